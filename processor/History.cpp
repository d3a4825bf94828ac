/*
 * Keeps the processor's undo and redo history and its preset slots, all as StateSnapshot copies of
 * the editable state. Every read and write holds the recursive stateLock, so a method may call
 * another that takes it again, as loadPresetSlot does through pushUndo and restoreSnapshot. A
 * caller pushes an undo step before a change. Undo and redo each move the current state onto the
 * other stack before restoring the entry they pop. Each change to history, slots or current state
 * bumps the model version.
 */
#include "processor/PluginProcessor.h"

#include <algorithm>

namespace QV
{

namespace
{
using Lock = std::lock_guard<std::recursive_mutex>;

/** Copies the current state into existing storage; with enough capacity it allocates nothing.
    The caller holds stateLock. */
void copyStateInto (const QuorvelAudioProcessor& processor, StateSnapshot& snapshot)
{
    snapshot.config = processor.config;
    snapshot.perf = processor.perf;
    QuorvelAudioProcessor::assignCapped (snapshot.callPhrase, processor.callPhrase);
    QuorvelAudioProcessor::assignCapped (snapshot.responsePhrase, processor.responsePhrase);
    snapshot.lockStyle = processor.lockStyle.load();
    snapshot.lockKeyScale = processor.lockKeyScale.load();
    snapshot.lockMotif = processor.lockMotif.load();
    snapshot.lockStrategy = processor.lockStrategy.load();
    snapshot.lockRhythm = processor.lockRhythm.load();
    snapshot.lockPitches = processor.lockPitches.load();
    snapshot.muteAudio = processor.muteAudio.load();
}

/** History entries get room for the longest phrase, so that an entry recycled later on the
    audio thread (a queued new pair) is refilled without allocating. */
void reserveHistoryStorage (StateSnapshot& snapshot)
{
    snapshot.callPhrase.reserve ((size_t) QuorvelAudioProcessor::maxPhraseLength);
    snapshot.responsePhrase.reserve ((size_t) QuorvelAudioProcessor::maxPhraseLength);
}

StateSnapshot historyEntryOf (const QuorvelAudioProcessor& processor)
{
    StateSnapshot entry;
    reserveHistoryStorage (entry);
    copyStateInto (processor, entry);
    return entry;
}

bool isSlotNumber (int slot) noexcept
{
    // The only range check for slot numbers; every slot method goes through it before indexing.
    return slot >= 0 && slot < PresetManager::numSlots;
}

// Slot 2 gives "C".
juce::String slotLetter (int slot)
{
    // Only the eight buttons call these; any other number has no letter to show.
    return isSlotNumber (slot) ? juce::String::charToString ((juce::juce_wchar) ('A' + slot)) : juce::String ("?");
}
} // namespace

//==============================================================================
StateSnapshot QuorvelAudioProcessor::captureSnapshot() const
{
    const Lock lock (stateLock);
    StateSnapshot snapshot;
    copyStateInto (*this, snapshot);
    return snapshot;
}

void QuorvelAudioProcessor::restoreSnapshot (const StateSnapshot& snapshot)
{
    const Lock lock (stateLock);
    config = snapshot.config;
    perf = snapshot.perf;
    assignCapped (callPhrase, snapshot.callPhrase);
    assignCapped (responsePhrase, snapshot.responsePhrase);
    lockStyle = snapshot.lockStyle;
    lockKeyScale = snapshot.lockKeyScale;
    lockMotif = snapshot.lockMotif;
    lockStrategy = snapshot.lockStrategy;
    lockRhythm = snapshot.lockRhythm;
    lockPitches = snapshot.lockPitches;
    muteAudio = snapshot.muteAudio;
    // A restore counts as a model change even when the snapshot equals the current state.
    bumpModelVersion();
}

void QuorvelAudioProcessor::pushUndo()
{
    {
        const Lock lock (stateLock);
        auto& undoStack = presets.undoStack;
        auto& redoStack = presets.redoStack;

        // The history holds exactly what appending and dropping the oldest would leave; the
        // storage of an entry that leaves is refilled rather than freed and allocated again.
        if (undoStack.size() >= (size_t) PresetManager::maxHistory)
        {
            // At the limit the oldest entry is overwritten with the current state and rotated to
            // the back. With entries a, b, c and a depth of three, the stack becomes b, c, now.
            copyStateInto (*this, undoStack.front());
            std::rotate (undoStack.begin(), undoStack.begin() + 1, undoStack.end());
        }
        else if (! redoStack.empty())
        {
            // Redo entries are cleared below anyway, so this one's storage is taken over instead
            // of building a new entry.
            undoStack.push_back (std::move (redoStack.back()));
            redoStack.pop_back();
            reserveHistoryStorage (undoStack.back());
            copyStateInto (*this, undoStack.back());
        }
        else
        {
            undoStack.push_back (historyEntryOf (*this));
        }

        // Trims from the oldest end if the stack was already longer than the limit; the branches
        // above never make it longer.
        while (undoStack.size() > (size_t) PresetManager::maxHistory)
            undoStack.pop_front();

        // A new step starts a new line of history, so nothing can be redone past it.
        redoStack.clear();
        bumpModelVersion();
    }

    // Runs after this method's own lock is released. When loadPresetSlot calls it, that caller's
    // lock is still held.
    if (afterUndoStepRecorded)
        afterUndoStepRecorded();
}

OperationResult QuorvelAudioProcessor::undo()
{
    {
        const Lock lock (stateLock);
        auto& undoStack = presets.undoStack;

        if (! undoStack.empty())
        {
            // The current state goes onto redo before the restore overwrites it, so redo can
            // return to it.
            presets.redoStack.push_back (historyEntryOf (*this));
            // Moved out before pop_back destroys the entry.
            const auto previous = std::move (undoStack.back());
            undoStack.pop_back();
            // restoreSnapshot takes stateLock again, which the recursive mutex allows.
            restoreSnapshot (previous);
            applyCurrentPerformance();
        }
    }

    return { "Undo applied", true };
}

OperationResult QuorvelAudioProcessor::redo()
{
    {
        const Lock lock (stateLock);
        auto& redoStack = presets.redoStack;

        if (! redoStack.empty())
        {
            // No limit check: undo and redo only move entries, and the two stacks together
            // never hold more than the history's depth.
            presets.undoStack.push_back (historyEntryOf (*this));
            const auto next = std::move (redoStack.back());
            redoStack.pop_back();
            restoreSnapshot (next);
            applyCurrentPerformance();
        }
    }

    return { "Redo applied", true };
}

OperationResult QuorvelAudioProcessor::saveToPresetSlot (int slot)
{
    {
        const Lock lock (stateLock);

        // A number outside the slot range saves nothing, and the message then names slot "?".
        if (isSlotNumber (slot))
        {
            // captureSnapshot takes stateLock a second time inside this one.
            presets.slots[(size_t) slot] = captureSnapshot();
            presets.slotUsed[(size_t) slot] = true;
            bumpModelVersion();
        }
    }

    return { "Saved current state to Preset Slot " + slotLetter (slot), true };
}

OperationResult QuorvelAudioProcessor::loadPresetSlot (int slot)
{
    {
        const Lock lock (stateLock);

        if (! isSlotNumber (slot) || ! presets.slotUsed[(size_t) slot])
            return { "Preset Slot " + slotLetter (slot) + " is empty. Cmd+click to save current state.", false };

        // Copied before pushUndo, which records the state being replaced so that one undo returns
        // to it.
        const auto snapshot = presets.slots[(size_t) slot];
        pushUndo();
        restoreSnapshot (snapshot);
        applyCurrentPerformance();
    }

    return { "Loaded Preset Slot " + slotLetter (slot), true };
}

OperationResult QuorvelAudioProcessor::describePresetSlot (int slot)
{
    bool occupied = false;

    {
        const Lock lock (stateLock);
        // Only the lookup needs the lock; the message is built after it is released.
        occupied = isSlotNumber (slot) && presets.slotUsed[(size_t) slot];
    }

    // The result is marked as not succeeded whether or not the slot is occupied.
    return { "Preset " + slotLetter (slot) + ": " + (occupied ? "Occupied" : "Empty")
                 + " - Double-click to load, Cmd+click to save",
             false };
}

} // namespace QV
