#include "editor/StepGridComponent.h"
