#include "editor/MidiDragComponent.h"
