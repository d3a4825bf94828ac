#include "processor/PluginProcessor.h"
