#include "editor/CustomLookAndFeel.h"
