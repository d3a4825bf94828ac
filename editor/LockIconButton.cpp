#include "editor/LockIconButton.h"
