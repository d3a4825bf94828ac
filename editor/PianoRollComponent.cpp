#include "editor/PianoRollComponent.h"
