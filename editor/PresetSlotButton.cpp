#include "editor/PresetSlotButton.h"
