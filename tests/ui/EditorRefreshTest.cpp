// The 33 ms poll and the full refresh: playheads and note flashes, a queued pair landing
// at global step 0, changes made behind the window's back (a restored state, a pair that a
// reopened window did not queue), the lock rule during a refresh, and the teardown.

#include "EditorTestFixture.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

namespace QV::UiTest
{
namespace
{
/** A phrase no operation of the processor makes: every step a rest but the first. */
std::vector<Step> markerPhrase (int length)
{
    std::vector<Step> phrase ((size_t) length);
    phrase[0].active = true;
    phrase[0].degree = 3;
    phrase[0].midiNote = 67;
    return phrase;
}

float peakLevel (const juce::AudioBuffer<float>& buffer)
{
    return buffer.getMagnitude (0, buffer.getNumSamples());
}
} // namespace

//==============================================================================
TEST_F (EditorWindowTest, PollMovesThePlayheadsOfTheLaneThatPlays)
{
    const struct
    {
        int step, lane;
        int callGrid, responseGrid;
    } cases[] = {
        { 5, 1, -1, 5 },
        { 5, 0, 5, -1 },
        { 0, 0, 0, -1 },
        { 15, 1, -1, 15 },
        { -1, 0, -1, -1 },
        { -1, 1, -1, -1 },
    };

    for (const auto& c : cases)
    {
        processor->currentStep = c.step;
        processor->currentLane = c.lane;
        ui->timerCallback();

        EXPECT_EQ (ui->callGrid().playheadStep, c.callGrid) << c.step << "/" << c.lane;
        EXPECT_EQ (ui->responseGrid().playheadStep, c.responseGrid) << c.step << "/" << c.lane;
        EXPECT_EQ (ui->pianoRoll().playheadStep, c.step);
        EXPECT_EQ (ui->pianoRoll().playheadLane, c.lane);
    }
}

TEST_F (EditorWindowTest, PollTakesEachNoteFlashOnce)
{
    processor->callNoteFlash = true;
    ui->timerCallback();

    EXPECT_FLOAT_EQ (ui->callGrid().flash, 1.0f);
    EXPECT_FLOAT_EQ (ui->responseGrid().flash, 0.0f);
    EXPECT_FALSE (processor->callNoteFlash.load());

    ui->callGrid().flash = 0.0f;
    processor->responseNoteFlash = true;
    ui->timerCallback();

    EXPECT_FLOAT_EQ (ui->callGrid().flash, 0.0f);
    EXPECT_FLOAT_EQ (ui->responseGrid().flash, 1.0f);
    EXPECT_FALSE (processor->responseNoteFlash.load());
}

TEST_F (EditorWindowTest, PlaybackThroughProcessBlockReachesThePlayheads)
{
    // 120 bpm, 16 call steps then 16 response steps: 4.0 quarter notes is response step 0.
    runBlock (true, 4.0 + 5 * 0.25);
    ui->timerCallback();

    EXPECT_EQ (ui->callGrid().playheadStep, -1);
    EXPECT_EQ (ui->responseGrid().playheadStep, 5);
    EXPECT_EQ (ui->pianoRoll().playheadLane, 1);

    runBlock (false, 0.0);
    ui->timerCallback();

    EXPECT_EQ (ui->callGrid().playheadStep, -1);
    EXPECT_EQ (ui->responseGrid().playheadStep, -1);
    EXPECT_EQ (ui->pianoRoll().playheadStep, -1);
}

TEST_F (EditorWindowTest, PollWithNothingChangedLeavesTheViewsAlone)
{
    // A refresh would put the processor's phrase back into the grid.
    const auto marker = markerPhrase (16);
    ui->callGrid().setPhrase (marker, processor->getConfig());

    for (int i = 0; i < 3; ++i)
        ui->timerCallback();

    EXPECT_EQ (ui->callGrid().getPhrase(), marker);
}

//==============================================================================
TEST_F (EditorWindowTest, QueuedPairLandsAtGlobalStepZeroAndThePollShowsIt)
{
    ui->timingButton().onClick();
    runBlock (true, 1.0); // global step 4
    ui->newPairButton().onClick();

    const auto oldCall = processor->getCallPhrase();
    ASSERT_EQ (ui->newPairButton().getButtonText(), "QUEUED");

    // Still queued: the poll keeps the button as it is.
    runBlock (true, 2.0);
    ui->timerCallback();
    EXPECT_EQ (ui->newPairButton().getButtonText(), "QUEUED");
    EXPECT_EQ (processor->getCallPhrase(), oldCall);
    EXPECT_EQ (undoDepth(), 0u);

    // The loop comes round to global step 0: the audio thread makes the pair.
    runBlock (true, 8.0);
    EXPECT_FALSE (processor->regenQueued.load());
    EXPECT_NE (processor->getCallPhrase(), oldCall);
    EXPECT_EQ (undoDepth(), 1u);

    ui->timerCallback();

    EXPECT_EQ (ui->newPairButton().getButtonText(), "NEW PAIR");
    EXPECT_EQ (ui->callGrid().getPhrase(), processor->getCallPhrase());
    EXPECT_EQ (ui->responseGrid().getPhrase(), processor->getResponsePhrase());
    EXPECT_EQ (ui->pianoRoll().getCallPhrase(), processor->getCallPhrase());
    EXPECT_EQ (ui->midiDrag().callPhrase, processor->getCallPhrase());
    EXPECT_TRUE (ui->undoButton().isEnabled());
    EXPECT_EQ (ui->status(), "Regeneration queued for next phrase boundary...");
}

TEST_F (EditorWindowTest, ReopenedWindowShowsAPairQueuedByAnEarlierWindow)
{
    ui->timingButton().onClick();
    runBlock (true, 1.0);
    ui->newPairButton().onClick();
    closeWindow();

    openWindow();
    EXPECT_EQ (ui->newPairButton().getButtonText(), "NEW PAIR");
    EXPECT_EQ (ui->timingButton().getButtonText(), "NEXT PHRASE");

    runBlock (true, 0.0);
    ASSERT_FALSE (processor->regenQueued.load());
    ui->timerCallback();

    EXPECT_EQ (ui->callGrid().getPhrase(), processor->getCallPhrase());
    EXPECT_EQ (ui->responseGrid().getPhrase(), processor->getResponsePhrase());
    EXPECT_TRUE (ui->undoButton().isEnabled());
}

TEST_F (EditorWindowTest, RestoredStateReachesTheWindowBeforeTheNextEdit)
{
    QuorvelAudioProcessor other;
    other.generateNewPair();
    auto settings = other.getConfig();
    settings.callChannel = 9;
    other.setConfig (settings);
    other.setCallPhrase (markerPhrase (16));
    other.muteAudio = true;

    juce::MemoryBlock saved;
    other.getStateInformation (saved);

    // The host restores the project while the window is open.
    processor->setStateInformation (saved.getData(), (int) saved.getSize());
    const auto restoredCall = processor->getCallPhrase();
    const auto restoredResponse = processor->getResponsePhrase();
    ASSERT_EQ (restoredCall, markerPhrase (16));

    ui->timerCallback();

    EXPECT_EQ (ui->callGrid().getPhrase(), restoredCall);
    EXPECT_EQ (ui->responseGrid().getPhrase(), restoredResponse);
    EXPECT_EQ (ui->callGrid().channelBox.getSelectedId(), 9);
    EXPECT_EQ (ui->previewButton().getButtonText(), "PREVIEW: MUTED");

    // A grid edit now edits the restored phrase, not the one the window showed before.
    MouseDriver mouse (ui->callGrid());
    mouse.doubleClick ({ 30.0f + 65.5f, 100.0f }); // step 1

    auto expected = restoredCall;
    expected[1].active = true;
    const auto after = processor->getCallPhrase();
    ASSERT_EQ (after.size(), expected.size());
    EXPECT_EQ (after[0], expected[0]);
    EXPECT_TRUE (after[1].active);
    EXPECT_TRUE (std::equal (after.begin() + 2, after.end(), expected.begin() + 2));
    EXPECT_EQ (processor->getResponsePhrase(), restoredResponse);
}

TEST_F (EditorWindowTest, OwnEditsDoNotTriggerASecondRefreshButOutsideChangesDo)
{
    // The window's own grid edit is already shown: the poll leaves the views alone.
    ui->responseGrid().onShift (1);
    MouseDriver mouse (ui->callGrid());
    mouse.doubleClick ({ 30.0f, 100.0f });
    ui->callGrid().onChannelChanged (4);
    ui->callGrid().onMuteChanged (true);

    const auto marker = markerPhrase (16);
    ui->callGrid().setPhrase (marker, processor->getConfig());
    ui->timerCallback();
    EXPECT_EQ (ui->callGrid().getPhrase(), marker);

    // A change from elsewhere is shown at the next poll.
    auto outside = processor->getResponsePhrase();
    std::reverse (outside.begin(), outside.end());
    processor->setResponsePhrase (outside);
    ui->timerCallback();

    EXPECT_EQ (ui->responseGrid().getPhrase(), outside);
    EXPECT_EQ (ui->callGrid().getPhrase(), processor->getCallPhrase());
}

TEST_F (EditorWindowTest, RefreshShowsTheLaneMidiMutesAndChannelsWithoutRunningTheirHandlers)
{
    processor->muteResponseMidi = true;
    auto settings = processor->getConfig();
    settings.responseChannel = 5;
    processor->setConfig (settings);
    ui->statusLabel().setText ("-", juce::dontSendNotification);

    editor->updateUiFromProcessor();

    EXPECT_TRUE (ui->responseGrid().isMuted());
    EXPECT_FALSE (ui->callGrid().isMuted());
    EXPECT_EQ (ui->responseGrid().channelBox.getSelectedId(), 5);
    EXPECT_EQ (ui->status(), "-");
    EXPECT_EQ (processor->getConfig(), settings);
    EXPECT_TRUE (processor->muteResponseMidi.load());
}

TEST_F (EditorWindowTest, LaneMuteSilencesThatLanesMidi)
{
    ui->callGrid().onMuteChanged (true);

    bool sawCallChannel = false;
    for (double ppq = 0.0; ppq < 4.0; ppq += 0.25)
        for (const auto metadata : runBlock (true, ppq))
            if (metadata.getMessage().isNoteOn() && metadata.getMessage().getChannel() == processor->getConfig().callChannel)
                sawCallChannel = true;

    EXPECT_FALSE (sawCallChannel);
}

TEST_F (EditorWindowTest, DragExportTempoFollowsTheHostWithinItsRange)
{
    const std::pair<double, double> cases[] = { { 20.0, 140.0 }, { 999.0, 140.0 }, { 20.5, 20.5 }, { 128.0, 128.0 }, { std::nan (""), 140.0 } };

    for (const auto& [host, shown] : cases)
    {
        processor->hostBpm = host;
        editor->updateUiFromProcessor();
        EXPECT_DOUBLE_EQ (ui->midiDrag().bpm, shown) << host;
    }
}

//==============================================================================
// The refresh must not hold stateLock while it sets the controls: a control's listener,
// like any other code called from there, may need the lock on another thread.
class LockProbe : public juce::ComponentListener
{
public:
    explicit LockProbe (std::recursive_mutex& l) : lock (l) {}

    void componentEnablementChanged (juce::Component&) override
    {
        ++calls;

        std::thread other ([this]
                           {
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds (2);

            while (std::chrono::steady_clock::now() < giveUp)
            {
                if (lock.try_lock())
                {
                    lock.unlock();
                    return;
                }

                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }

            ++heldDuringCall; });

        other.join();
    }

    std::recursive_mutex& lock;
    int calls = 0;
    std::atomic<int> heldDuringCall { 0 };
};

TEST_F (EditorWindowTest, RefreshesNeverHoldTheLockWhileSettingControls)
{
    LockProbe probe (processor->stateLock);
    ui->undoButton().addComponentListener (&probe);
    ui->redoButton().addComponentListener (&probe);

    // Each step flips the enablement of "Undo" or "Redo" inside a refresh.
    ui->diceButton().onClick(); // undo on
    ui->undoButton().onClick(); // undo off, redo on
    ui->redoButton().onClick(); // undo on, redo off
    ui->mutateButton().onClick(); // (no change)
    ui->undoButton().onClick(); // redo on
    ui->newPairButton().onClick(); // redo off
    ui->callGrid().onReverse(); // (no change)

    {
        const std::scoped_lock lock (processor->stateLock);
        processor->presets.undoStack.clear();
    }
    processor->bumpModelVersion();
    ui->timerCallback(); // undo off, from the poll

    ui->undoButton().removeComponentListener (&probe);
    ui->redoButton().removeComponentListener (&probe);

    EXPECT_EQ (probe.calls, 8);
    EXPECT_EQ (probe.heldDuringCall.load(), 0);
}

//==============================================================================
// Phrases that reach the processor from elsewhere while a note of the piano roll is held.
enum class Landing
{
    queuedPair, // the audio thread carries out a queued new pair at the phrase boundary
    hostRestore // the host restores a project state
};

class PhrasesLandingDuringAGesture : public EditorWindowTest,
                                     public testing::WithParamInterface<Landing>
{
public:
    /** A point in the piano roll's both-lanes view: a column counted across both lanes, a row's middle. */
    juce::Point<float> rollPoint (int column, int pitch)
    {
        auto& roll = ui->pianoRoll();
        const auto columns = (float) (roll.getCallPhrase().size() + roll.getResponsePhrase().size());
        const auto columnWidth = (float) (roll.getWidth() - 62) / columns;
        const auto rowHeight = (float) (roll.getHeight() - 40) / (float) (roll.getHighNote() - roll.getLowNote() + 1);
        return { std::floor (58.0f + (float) column * columnWidth + 3.0f),
                 std::floor (36.0f + ((float) (roll.getHighNote() - pitch) + 0.5f) * rowHeight) };
    }
};

TEST_P (PhrasesLandingDuringAGesture, SurviveThePianoRollGestureAndItsNextEdit)
{
    // A call whose only note, E4 (64) on step 2, is long enough to be grabbed for a move.
    auto oldCall = markerPhrase (16);
    oldCall[0].active = false;
    oldCall[2] = { true, 3, 64, 1.0f, false, false, false, 0 };
    processor->setCallPhrase (oldCall);
    const auto oldResponse = processor->getResponsePhrase();

    // What the host will restore: phrases no operation of the processor makes.
    juce::MemoryBlock saved;
    {
        QuorvelAudioProcessor other;
        auto restoredResponse = markerPhrase (16);
        restoredResponse[5] = restoredResponse[0];
        restoredResponse[9] = { true, 4, 67, 0.5f, false, false, false, 0 };
        other.setCallPhrase (markerPhrase (16));
        other.setResponsePhrase (restoredResponse);
        other.getStateInformation (saved);
    }

    editor->setViewMode (ViewMode::split); // both lanes, the piano roll below the grids
    ui->timerCallback();
    ASSERT_EQ (ui->pianoRoll().getCallPhrase(), oldCall);
    ASSERT_EQ (ui->pianoRoll().getViewLane(), PianoRollComponent::ViewLane::bothLanes);

    if (GetParam() == Landing::queuedPair)
    {
        ui->timingButton().onClick();
        runBlock (true, 1.0); // global step 4
        ui->newPairButton().onClick();
        ASSERT_EQ (ui->newPairButton().getButtonText(), "QUEUED");
    }

    // Hold the call note; the new phrases land and the poll shows them.
    MouseDriver mouse (ui->pianoRoll());
    mouse.down (rollPoint (2, 64));

    if (GetParam() == Landing::queuedPair)
        runBlock (true, 8.0); // the loop comes round to global step 0
    else
        processor->setStateInformation (saved.getData(), (int) saved.getSize());

    // The queued pair comes from a random seed: what follows holds for every pair it can be.
    const auto landedResponse = processor->getResponsePhrase();

    if (GetParam() == Landing::hostRestore)
    {
        ASSERT_NE (landedResponse, oldResponse);
    }

    ui->timerCallback();

    // Drag the held note a row down and let go: the edit is stored over the landed call.
    mouse.drag (rollPoint (2, 63));
    mouse.up (rollPoint (2, 63));

    const auto editedCall = processor->getCallPhrase();
    EXPECT_EQ (ui->pianoRoll().getCallPhrase(), editedCall);
    EXPECT_TRUE (editedCall[2].active);
    EXPECT_EQ (ui->pianoRoll().getResponsePhrase(), landedResponse);

    // The next edit in the roll: a right click accents a note of the landed response (every
    // response the builder makes from the default settings has one).
    const auto accented = std::find_if (landedResponse.begin(), landedResponse.end(),
                                        [] (const Step& s)
                                        { return s.active; });
    ASSERT_NE (accented, landedResponse.end());
    const auto index = (int) std::distance (landedResponse.begin(), accented);
    const auto callLength = (int) ui->pianoRoll().getCallPhrase().size();
    mouse.click (rollPoint (callLength + index, GeneratorEngine::playedNote (*accented)), modifiers (MouseButton::right));

    auto expectedResponse = landedResponse;
    expectedResponse[(size_t) index].accent = ! expectedResponse[(size_t) index].accent;
    EXPECT_EQ (processor->getResponsePhrase(), expectedResponse);
    EXPECT_EQ (processor->getCallPhrase(), editedCall);

    // The history: the queued pair recorded the phrases it replaced; a restore and the roll's
    // edits record nothing.
    const std::scoped_lock lock (processor->stateLock);
    const auto& history = processor->presets.undoStack;
    EXPECT_TRUE (processor->presets.redoStack.empty());

    if (GetParam() == Landing::queuedPair)
    {
        ASSERT_EQ (history.size(), 1u);
        EXPECT_EQ (history.back().callPhrase, oldCall);
        EXPECT_EQ (history.back().responsePhrase, oldResponse);
    }
    else
    {
        EXPECT_TRUE (history.empty());
    }
}

INSTANTIATE_TEST_SUITE_P (BothLandings, PhrasesLandingDuringAGesture,
                          testing::Values (Landing::queuedPair, Landing::hostRestore),
                          [] (const testing::TestParamInfo<Landing>& info)
                          { return info.param == Landing::queuedPair ? std::string ("QueuedPair") : std::string ("HostRestore"); });

//==============================================================================
TEST_F (EditorWindowTest, ClosingTheWindowReleasesAHeldAudition)
{
    editor->setViewMode (EditorTestAccess::ViewMode::pianoRoll);

    // A key of the piano roll's keyboard held down while the window closes.
    MouseDriver mouse (ui->pianoRoll());
    mouse.down ({ 30.0f, 150.0f });

    juce::AudioBuffer<float> audio (2, blockSize);
    juce::MidiBuffer midi;
    processor->processBlock (audio, midi);
    ASSERT_GT (peakLevel (audio), 0.01f) << "the audition should sound";

    closeWindow();

    // Half a second on: a released note has died away, a held one would still sound.
    for (int i = 0; i < 44; ++i)
        processor->processBlock (audio, midi);

    EXPECT_LT (peakLevel (audio), 1.0e-3f);
}

TEST_F (EditorWindowTest, ClosingTheWindowWithAnOpenSlotMenuClosesTheMenu)
{
    ScopedDesktopWindow window (*editor);
    ASSERT_TRUE (window.isOnDesktop());

    // Checked without running the message loop: a menu of a process that is not in the
    // foreground (as under Xvfb) closes itself at the next poll of its own.
    MouseDriver mouse (ui->slot (0));
    mouse.down ({ 5.0f, 5.0f }, modifiers (MouseButton::right));
    ASSERT_NE (activeMenuWindow(), nullptr);

    closeWindow();
    EXPECT_EQ (activeMenuWindow(), nullptr);

    // The dismissed menu's callback finds its button gone and saves nothing.
    pumpMessages();
    EXPECT_EQ (undoDepth(), 0u);
    const std::scoped_lock lock (processor->stateLock);
    EXPECT_FALSE (processor->presets.slotUsed[0]);
}

} // namespace QV::UiTest
