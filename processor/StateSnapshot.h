#pragma once

#include "engine/GeneratorEngine.h"

#include <vector>

namespace QV
{

/** One complete state of what the user edits, apart from the automatable parameters:
    the unit of undo, redo, the preset slots and the saved current state. The phrases
    are always the source phrases, never the performed copies.
*/
struct StateSnapshot
{
    GeneratorConfig config;
    PerformanceParams perf;
    std::vector<Step> callPhrase;
    std::vector<Step> responsePhrase;
    bool lockStyle = false;
    bool lockKeyScale = false;
    bool lockMotif = false;
    bool lockStrategy = false;
    bool lockRhythm = false;
    bool lockPitches = false;
    bool muteAudio = false;

    bool operator== (const StateSnapshot& other) const
    {
        return config == other.config && perf == other.perf && callPhrase == other.callPhrase
               && responsePhrase == other.responsePhrase && lockStyle == other.lockStyle
               && lockKeyScale == other.lockKeyScale && lockMotif == other.lockMotif
               && lockStrategy == other.lockStrategy && lockRhythm == other.lockRhythm
               && lockPitches == other.lockPitches && muteAudio == other.muteAudio;
    }

    bool operator!= (const StateSnapshot& other) const { return ! operator== (other); }
};

} // namespace QV
