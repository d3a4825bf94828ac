/*
 * Tests of the processor's undo and redo history and its eight preset slots, run on a fresh
 * QuorvelAudioProcessor per test. States are made current with makeCurrent and distinctSnapshot,
 * then checked against captureSnapshot and against the presets' undoStack, redoStack, slots and
 * slotUsed, which the tests read directly. Besides fixed cases, one test drives 3000 random
 * operations against HistoryModel, a small model of the expected stacks and slots, and compares
 * the two after every step. Others check that every change raises the model version while reads do
 * not, and that each undo step is recorded inside the same state-lock hold as its change.
 */
#include "SavedStateTestSupport.h"
#include "StepClockHarness.h"
#include "UndoStepProbe.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>

namespace QV
{
namespace
{
using statetest::distinctSnapshot;
using statetest::makeCurrent;

// The counts read the stacks directly, so a test can see the history's size without calling undo
// or redo, which would change it.
class HistoryTest : public ::testing::Test
{
protected:
    size_t undoCount() const { return processor.presets.undoStack.size(); }
    size_t redoCount() const { return processor.presets.redoStack.size(); }

    QuorvelAudioProcessor processor;
};

//==============================================================================
TEST_F (HistoryTest, TwentyFivePushesKeepTheNewestTwentyFourAndNoRedo)
{
    // The snapshot is taken before each push, so recorded[i] is exactly what push number i stores.
    std::vector<StateSnapshot> recorded;

    for (int i = 0; i < 25; ++i)
    {
        makeCurrent (processor, distinctSnapshot (i));
        recorded.push_back (processor.captureSnapshot());
        processor.pushUndo();
    }

    // Twenty-five pushes into a history capped at 24 drop only the oldest, recorded[0], so the
    // front is recorded[1] and the back recorded[24].
    ASSERT_EQ (undoCount(), 24u);
    EXPECT_EQ (redoCount(), 0u);
    EXPECT_EQ (processor.presets.undoStack.front(), recorded[1]) << "the first recorded state is gone";
    EXPECT_EQ (processor.presets.undoStack.back(), recorded[24]);
}

TEST_F (HistoryTest, UndoWalksBackThroughEveryRecordedStateAndRedoForward)
{
    std::vector<StateSnapshot> states;

    // States 0 to 23 are pushed and state 24 is only made current, so undo starts from states[24]
    // with 24 steps behind it.
    for (int i = 0; i < 25; ++i)
    {
        makeCurrent (processor, distinctSnapshot (i));
        states.push_back (processor.captureSnapshot());

        if (i < 24)
            processor.pushUndo();
    }

    ASSERT_EQ (undoCount(), 24u);

    // Each undo puts the current state on the redo stack and takes the top of the undo stack: the
    // first gives states[23] and the 24th gives states[0].
    for (int i = 23; i >= 0; --i)
    {
        const auto result = processor.undo();
        EXPECT_EQ (result.statusText, "Undo applied");
        EXPECT_TRUE (result.needsRefresh);
        ASSERT_EQ (processor.captureSnapshot(), states[(size_t) i]) << "undo number " << 24 - i;
    }

    EXPECT_EQ (undoCount(), 0u);
    EXPECT_EQ (redoCount(), 24u);

    // After the 24 undos the current state is states[0], so redo number i brings back states[i],
    // ending at states[24] with every step back on the undo stack.
    for (int i = 1; i <= 24; ++i)
    {
        const auto result = processor.redo();
        EXPECT_EQ (result.statusText, "Redo applied");
        EXPECT_TRUE (result.needsRefresh);
        ASSERT_EQ (processor.captureSnapshot(), states[(size_t) i]) << "redo number " << i;
    }

    EXPECT_EQ (undoCount(), 24u);
    EXPECT_EQ (redoCount(), 0u);
}

TEST_F (HistoryTest, UndoThenRedoRestoresTheWholeStateAndItsPerformedPhrases)
{
    // Records the constructor's state, so the undo below has a step to return to.
    processor.pushUndo();
    makeCurrent (processor, distinctSnapshot (7));
    processor.lockStyle = true; // a lock set after the last recorded step is part of the state too
    const auto before = processor.captureSnapshot();
    const auto playCallBefore = processor.playCallPhrase;
    const auto playResponseBefore = processor.playResponsePhrase;

    processor.undo();
    // Makes sure the undo really changed something, so that the equality after the redo proves a
    // restore rather than no change at all.
    ASSERT_NE (processor.captureSnapshot(), before);
    processor.redo();

    EXPECT_EQ (processor.captureSnapshot(), before);
    EXPECT_TRUE (processor.lockStyle.load());
    // The performed phrases the audio thread plays must also come back, not just the snapshot's
    // stored phrases.
    EXPECT_EQ (processor.playCallPhrase, playCallBefore);
    EXPECT_EQ (processor.playResponsePhrase, playResponseBefore);
}

TEST_F (HistoryTest, APushAfterUndosDiscardsEverythingThatCouldBeRedone)
{
    // Five pushes followed by three undos leave two undo steps and three redo steps.
    for (int i = 0; i < 5; ++i)
    {
        makeCurrent (processor, distinctSnapshot (i));
        processor.pushUndo();
    }

    processor.undo();
    processor.undo();
    processor.undo();
    ASSERT_EQ (redoCount(), 3u);

    // A new pair records one undo step, which brings the undo count from two to three, and clears
    // all three redo steps.
    processor.generateNewPair();

    EXPECT_EQ (redoCount(), 0u);
    EXPECT_EQ (undoCount(), 3u);
}

// With both stacks empty, undo and redo still report success and ask for a refresh, but the state
// and the model version stay as they were.
TEST_F (HistoryTest, UndoAndRedoOfAnEmptyHistoryChangeNothingButStillAskForARefresh)
{
    const auto before = processor.captureSnapshot();
    const auto version = processor.getModelVersion();

    const auto undone = processor.undo();
    const auto redone = processor.redo();

    EXPECT_EQ (undone.statusText, "Undo applied");
    EXPECT_EQ (redone.statusText, "Redo applied");
    EXPECT_TRUE (undone.needsRefresh);
    EXPECT_TRUE (redone.needsRefresh);
    EXPECT_EQ (processor.captureSnapshot(), before);
    EXPECT_EQ (processor.getModelVersion(), version);
}

TEST_F (HistoryTest, ARestoredSnapshotBringsItsOwnPerformanceValuesUntilTheNextBlock)
{
    auto low = distinctSnapshot (3);
    // The snapshot carries density 0.2 while the parameter is later moved to 0.7, so the two
    // values can be told apart.
    low.perf.density = 0.2f;
    makeCurrent (processor, low);
    processor.pushUndo();

    auto* density = processor.apvts.getParameter ("density");
    density->setValueNotifyingHost (density->convertTo0to1 (0.7f));
    statetest::playTransport (processor, 1); // the block copies the parameters into perf
    ASSERT_FLOAT_EQ (processor.captureSnapshot().perf.density, 0.7f);

    processor.undo();

    auto expectedCall = low.callPhrase;
    // The expected phrase is derived from the snapshot's own config and perf, with density 0.2,
    // and seed 100 for the call lane.
    GeneratorEngine::applyPerformance (expectedCall, low.config, low.perf, 100);
    EXPECT_EQ (processor.playCallPhrase, expectedCall) << "the undo derives with the snapshot's 0.2";

    statetest::playTransport (processor, 1);
    EXPECT_FLOAT_EQ (processor.captureSnapshot().perf.density, 0.7f) << "from the next block on perf follows the parameter";
}

// Once the history is full, a push drops the front entry, and the test checks that the new back
// entry reuses that entry's phrase storage (same data pointers) rather than getting new buffers.
TEST_F (HistoryTest, AFullHistoryRefillsTheStorageOfTheEntryItDrops)
{
    for (int i = 0; i < 24; ++i)
    {
        makeCurrent (processor, distinctSnapshot (i));
        processor.pushUndo();
    }

    const auto* oldestCallStorage = processor.presets.undoStack.front().callPhrase.data();
    const auto* oldestResponseStorage = processor.presets.undoStack.front().responsePhrase.data();

    makeCurrent (processor, distinctSnapshot (99));
    processor.pushUndo();

    EXPECT_EQ (processor.presets.undoStack.back(), processor.captureSnapshot());
    EXPECT_EQ (processor.presets.undoStack.back().callPhrase.data(), oldestCallStorage);
    EXPECT_EQ (processor.presets.undoStack.back().responsePhrase.data(), oldestResponseStorage);
    // The reused storage can hold the longest phrase, so refilling it never needs to grow it.
    EXPECT_GE (processor.presets.undoStack.back().callPhrase.capacity(), (size_t) QuorvelAudioProcessor::maxPhraseLength);
}

//==============================================================================
struct SlotCase
{
    // Used as the suffix of the instantiated test's name.
    const char* name;
    // May lie outside 0 to 7; such slots read as empty and show '?' as their letter.
    int slot;
    // Whether the test saves a snapshot into the slot before describing and loading it.
    bool occupied;
    const char* loadText;
    const char* describeText;
};

class PresetSlotTest : public HistoryTest, public ::testing::WithParamInterface<SlotCase>
{
};

// Describing never asks for a refresh or bumps the version. A load of an occupied slot records one
// undo step, bumps the version and can be undone; a load of an empty slot changes nothing.
TEST_P (PresetSlotTest, LoadAndDescribeReportTheSlotAndChangeOnlyWhatTheyShould)
{
    const auto& c = GetParam();
    const auto saved = distinctSnapshot (11);

    if (c.occupied)
    {
        makeCurrent (processor, saved);
        processor.saveToPresetSlot (c.slot);
    }

    makeCurrent (processor, distinctSnapshot (12));
    const auto before = processor.captureSnapshot();
    const auto undoBefore = undoCount();
    const auto version = processor.getModelVersion();

    const auto described = processor.describePresetSlot (c.slot);
    EXPECT_EQ (described.statusText, c.describeText);
    EXPECT_FALSE (described.needsRefresh);
    EXPECT_EQ (processor.getModelVersion(), version);

    const auto loaded = processor.loadPresetSlot (c.slot);
    EXPECT_EQ (loaded.statusText, c.loadText);
    EXPECT_EQ (loaded.needsRefresh, c.occupied);

    if (c.occupied)
    {
        EXPECT_EQ (processor.captureSnapshot(), saved);
        EXPECT_EQ (undoCount(), undoBefore + 1);
        EXPECT_GT (processor.getModelVersion(), version);

        processor.undo();
        EXPECT_EQ (processor.captureSnapshot(), before) << "undo returns to the state before the load";
        EXPECT_TRUE (processor.presets.slotUsed[(size_t) c.slot]) << "the slot stays occupied";
    }
    else
    {
        EXPECT_EQ (processor.captureSnapshot(), before);
        EXPECT_EQ (undoCount(), undoBefore);
        EXPECT_EQ (processor.getModelVersion(), version);
    }
}

// Slots 0 to 7 show as letters A to H; slots -1 and 8 show '?' and behave as empty.
INSTANTIATE_TEST_SUITE_P (
    Slots, PresetSlotTest,
    ::testing::Values (
        SlotCase { "OccupiedA", 0, true, "Loaded Preset Slot A", "Preset A: Occupied - Double-click to load, Cmd+click to save" },
        SlotCase { "OccupiedH", 7, true, "Loaded Preset Slot H", "Preset H: Occupied - Double-click to load, Cmd+click to save" },
        SlotCase { "EmptyC", 2, false, "Preset Slot C is empty. Cmd+click to save current state.", "Preset C: Empty - Double-click to load, Cmd+click to save" },
        SlotCase { "EmptyD", 3, false, "Preset Slot D is empty. Cmd+click to save current state.", "Preset D: Empty - Double-click to load, Cmd+click to save" },
        SlotCase { "BelowRange", -1, false, "Preset Slot ? is empty. Cmd+click to save current state.", "Preset ?: Empty - Double-click to load, Cmd+click to save" },
        SlotCase { "AboveRange", 8, false, "Preset Slot ? is empty. Cmd+click to save current state.", "Preset ?: Empty - Double-click to load, Cmd+click to save" }),
    [] (const auto& info)
    { return std::string (info.param.name); });

TEST_F (HistoryTest, SavingReplacesTheSlotWithoutTouchingTheHistory)
{
    // Leaves one redo step and no undo step, so the test can see that saving touches neither
    // stack.
    processor.pushUndo();
    processor.undo();
    ASSERT_EQ (redoCount(), 1u);

    makeCurrent (processor, distinctSnapshot (1));
    processor.saveToPresetSlot (1);
    const auto second = distinctSnapshot (2);
    makeCurrent (processor, second);
    const auto version = processor.getModelVersion();
    // The second save into slot 1 replaces the first save's snapshot.
    const auto result = processor.saveToPresetSlot (1);

    EXPECT_EQ (result.statusText, "Saved current state to Preset Slot B");
    EXPECT_TRUE (result.needsRefresh);
    EXPECT_GT (processor.getModelVersion(), version);
    EXPECT_TRUE (processor.presets.slotUsed[1]);
    EXPECT_EQ (processor.presets.slots[1], second);
    EXPECT_EQ (undoCount(), 0u);
    EXPECT_EQ (redoCount(), 1u) << "a save is no undo step and keeps what can be redone";
}

TEST_F (HistoryTest, SavingOutsideTheEightSlotsStoresNothing)
{
    // Each index lies outside 0 to 7, and the status still reports a save, with '?' as the slot
    // letter.
    for (const int slot : { -1, 8, 1000 })
    {
        const auto result = processor.saveToPresetSlot (slot);
        EXPECT_EQ (result.statusText, "Saved current state to Preset Slot ?");
    }

    // None of the eight slots may become used by those saves.
    for (const bool used : processor.presets.slotUsed)
        EXPECT_FALSE (used);
}

TEST_F (HistoryTest, ASlotKeepsTheLocksAndPreviewMuteOfTheMomentOfSaving)
{
    processor.lockStyle = true;
    processor.lockPitches = true;
    processor.muteAudio = true;
    // The locks and the preview mute are saved as part of the slot's snapshot.
    processor.saveToPresetSlot (4);

    processor.lockStyle = false;
    processor.lockPitches = false;
    processor.muteAudio = false;
    // The load must bring back the saved true values, not keep the false ones set just before it.
    processor.loadPresetSlot (4);

    EXPECT_TRUE (processor.lockStyle.load());
    EXPECT_TRUE (processor.lockPitches.load());
    EXPECT_TRUE (processor.muteAudio.load());
}

//==============================================================================
/** Every change to the model made by these operations is counted; reading is not. */
TEST_F (HistoryTest, EveryChangeToTheModelBumpsTheModelVersion)
{
    // Slot 0 and one undo step are prepared so that load and undo below each have something to
    // change; each later change leaves the next one something to undo or redo.
    processor.saveToPresetSlot (0);
    processor.pushUndo();

    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        { "pushUndo", [this]
          { processor.pushUndo(); } },
        { "undo", [this]
          { processor.undo(); } },
        { "redo", [this]
          { processor.redo(); } },
        { "save", [this]
          { processor.saveToPresetSlot (3); } },
        { "load", [this]
          { processor.loadPresetSlot (0); } },
        { "restoreSnapshot", [this]
          { processor.restoreSnapshot (distinctSnapshot (5)); } },
        { "setStateInformation", [this]
          { statetest::restore (processor, statetest::stateOf (processor)); } },
    };

    for (const auto& [name, change] : changes)
    {
        const auto version = processor.getModelVersion();
        // Runs in list order: redo follows the undo, and load reads slot 0 saved at the start.
        change();
        EXPECT_GT (processor.getModelVersion(), version) << name;
    }

    // Reads, and a load of the never-saved slot 6, must leave the version alone.
    const auto version = processor.getModelVersion();
    processor.describePresetSlot (0);
    processor.loadPresetSlot (6);
    processor.captureSnapshot();
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    EXPECT_EQ (processor.getModelVersion(), version);
}

//==============================================================================
/** The history as a list of state tags, and the slots, as the operations should leave them. */
struct HistoryModel
{
    // The tag of the processor's current state.
    int current = 0;
    // Mirror the processor's stacks in order: index 0 is the oldest entry and back() is the next
    // one taken.
    std::vector<int> undo, redo;
    // Maps a slot number to the tag saved in it; a missing key means the slot is empty.
    std::map<int, int> slots;

    // Mirrors pushUndo: the current tag goes on top, only the oldest entry is dropped past 24, and
    // redo is emptied.
    void push()
    {
        undo.push_back (current);

        if (undo.size() > 24)
            undo.erase (undo.begin());

        redo.clear();
    }
};

TEST_F (HistoryTest, ARandomSequenceOfOperationsMatchesASmallModel)
{
    // The style index tags each state; changing only it records no undo step.
    const auto tagOf = [] (const StateSnapshot& s)
    { return s.config.styleIndex; };
    const auto setTag = [this] (int tag)
    {
        auto config = processor.getConfig();
        config.styleIndex = tag;
        processor.setConfig (config);
    };

    HistoryModel model;
    setTag (0);
    // A fixed seed makes every run replay the same 3000 operations, so a failure can be
    // reproduced.
    std::mt19937 rng (20240611u);
    int nextTag = 1;

    for (int operation = 0; operation < 3000; ++operation)
    {
        // Choices 0 and 1 both take the recorded edit, so it comes up twice as often as each other
        // operation.
        const auto choice = std::uniform_int_distribution<int> (0, 6) (rng);
        const auto slot = std::uniform_int_distribution<int> (0, 7) (rng);

        switch (choice)
        {
            case 0: // an edit that records its step first, as the editor's operations do
            case 1:
                processor.pushUndo();
                model.push();
                model.current = nextTag;
                setTag (nextTag++);
                break;
            case 2:
                processor.undo();

                // An undo of an empty history leaves the model as it is, matching the processor's
                // empty-history behaviour.
                if (! model.undo.empty())
                {
                    model.redo.push_back (model.current);
                    model.current = model.undo.back();
                    model.undo.pop_back();
                }
                break;
            case 3:
                processor.redo();

                if (! model.redo.empty())
                {
                    model.undo.push_back (model.current);
                    model.current = model.redo.back();
                    model.redo.pop_back();
                }
                break;
            case 4:
                processor.saveToPresetSlot (slot);
                model.slots[slot] = model.current;
                break;
            case 5:
                processor.loadPresetSlot (slot);

                // Loading an empty slot records nothing, as PresetSlotTest checks; an occupied
                // slot pushes the current tag first.
                if (model.slots.count (slot) != 0)
                {
                    model.push();
                    model.current = model.slots[slot];
                }
                break;
            default: // an edit that records nothing
                model.current = nextTag;
                setTag (nextTag++);
                break;
        }

        ASSERT_EQ (tagOf (processor.captureSnapshot()), model.current) << "after operation " << operation;
        ASSERT_EQ (undoCount(), model.undo.size()) << "after operation " << operation;
        ASSERT_EQ (redoCount(), model.redo.size()) << "after operation " << operation;
        // Undo and redo only move entries between the two stacks and a push empties redo, so
        // together they never hold more than 24.
        ASSERT_LE (undoCount() + redoCount(), 24u);

        // Compares the stacks entry by entry, not just their sizes, so a wrong order or a wrong
        // dropped entry also fails.
        for (size_t i = 0; i < model.undo.size(); ++i)
            ASSERT_EQ (tagOf (processor.presets.undoStack[i]), model.undo[i]) << "after operation " << operation;

        for (size_t i = 0; i < model.redo.size(); ++i)
            ASSERT_EQ (tagOf (processor.presets.redoStack[i]), model.redo[i]) << "after operation " << operation;

        for (int n = 0; n < 8; ++n)
        {
            ASSERT_EQ ((bool) processor.presets.slotUsed[(size_t) n], model.slots.count (n) != 0);

            if (model.slots.count (n) != 0)
            {
                ASSERT_EQ (tagOf (processor.presets.slots[(size_t) n]), model.slots[n]);
            }
        }
    }
}

TEST (HistoryHolds, EveryUndoStepIsRecordedInTheHoldOfStateLockThatMakesItsChange)
{
    // A queued pair or a restore landing between an undo step and its change would leave the
    // same state twice in the history and the landed state in none.
    struct Row
    {
        const char* name;
        std::function<void (test::StepClockHarness&)> act;
    };

    const Row rows[] = {
        { "new pair", [] (test::StepClockHarness& h)
          { h.processor.generateNewPair(); } },
        { "queued pair on the audio thread", [] (test::StepClockHarness& h)
          {
              // Makes the audio thread generate the pair at step 0 of the block processed next.
              h.processor.regenQueued = true;
              h.process(); // global step 0
          } },
        { "key change", [] (test::StepClockHarness& h)
          {
              auto config = h.processor.getConfig();
              config.keyIndex = 3;
              h.processor.setConfig (config);
          } },
        { "slot load", [] (test::StepClockHarness& h)
          {
              // The save is not an undo step, so only the load should record the row's single
              // step.
              h.processor.saveToPresetSlot (2);
              h.processor.loadPresetSlot (2);
          } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        // A fresh harness and probe per row, so the step counts belong to that row's action alone.
        test::StepClockHarness harness;
        test::UndoStepProbe probe (harness.processor);

        row.act (harness);

        EXPECT_EQ (probe.steps, 1);
        EXPECT_EQ (probe.stepsLeftOpen, 0) << "another thread could change the model between the undo step and its change";
    }
}

TEST_F (HistoryTest, RestoresKeepAtMostTheLongestPhraseTheAudioThreadHolds)
{
    auto snapshot = distinctSnapshot (1);
    // A 500-step call phrase is longer than the processor holds, so the restore must cut it to
    // maxPhraseLength, while the response phrase is kept whole.
    snapshot.callPhrase = statetest::distinctPhrase (1, 500);
    makeCurrent (processor, snapshot);

    EXPECT_EQ (processor.getCallPhrase().size(), (size_t) QuorvelAudioProcessor::maxPhraseLength);
    EXPECT_EQ (processor.getResponsePhrase(), snapshot.responsePhrase);
}

} // namespace
} // namespace QV
