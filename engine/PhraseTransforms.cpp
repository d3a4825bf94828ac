#include "EngineInternal.h"
