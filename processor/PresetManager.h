#pragma once

#include "processor/StateSnapshot.h"

#include <juce_data_structures/juce_data_structures.h>

#include <deque>
#include <vector>

namespace QV
{

/** The undo and redo history and the eight preset slots "A" to "H".
    Every member is guarded by the processor's stateLock.
*/
class PresetManager
{
public:
    static constexpr int numSlots = 8;
    static constexpr int maxHistory = 24;

    PresetManager();

    std::vector<StateSnapshot> slots; // exactly numSlots
    std::vector<bool> slotUsed; // exactly numSlots; an unused slot's content is never read
    std::deque<StateSnapshot> undoStack; // newest at the back
    std::deque<StateSnapshot> redoStack; // most recently undone at the back

    /** A snapshot node of the saved tree, of the given type. */
    static juce::ValueTree snapshotToValueTree (const StateSnapshot& snapshot, const juce::String& typeName);

    /** A snapshot read tolerantly from a snapshot node: a missing or unusable value takes its
        default, and each phrase keeps at most QuorvelAudioProcessor::maxPhraseLength steps.
        An invalid tree gives a default snapshot. */
    static StateSnapshot valueTreeToSnapshot (const juce::ValueTree& tree);
};

} // namespace QV
