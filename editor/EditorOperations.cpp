/*
 * Carries the editor's controls into the processor and the processor's state back into the
 * controls. Changes to the model are made while holding the processor's recursive stateLock.
 * applyOwnChange bumps the model version after its change, and the reroll and mutate operations
 * bump it themselves. updateUiFromProcessor copies settings, phrases and history under one hold,
 * redraws from the copies and records the version it showed. The timer polls the processor's
 * atomics for the playhead, note flashes and the queued-pair state. It refreshes the window
 * whenever the version differs from the last one seen, so changes made elsewhere reach the window.
 */
#include "editor/PluginEditor.h"

#include <algorithm>
#include <iterator>
#include <mutex>

namespace QV
{

namespace
{
using Lock = std::scoped_lock<std::recursive_mutex>;

// A negative draw wraps to a large unsigned seed. For example, −1 becomes 4294967295.
std::uint32_t unsignedSeed (juce::Random& random)
{
    return static_cast<std::uint32_t> (random.nextInt());
}

template <typename Transform>
void transformLane (QuorvelAudioProcessor& processor, bool isCall, Transform&& transform)
{
    // Read, change and write back in one hold, so that a queued pair landing in between
    // is not overwritten by the transformed old phrase.
    const Lock lock (processor.stateLock);
    // The transform works on a copy of the lane, written back through the setter. Because the
    // mutex is recursive, this thread can lock it again inside the getters and setters.
    auto phrase = isCall ? processor.getCallPhrase() : processor.getResponsePhrase();
    transform (phrase, processor.config);

    if (isCall)
        processor.setCallPhrase (phrase);
    else
        processor.setResponsePhrase (phrase);
}
} // namespace

//==============================================================================
template <typename Change>
void QuorvelAudioProcessorEditor::applyOwnChange (Change&& change)
{
    // Under the lock every writer's count is in order with its change, so a count that
    // still matches the last refresh means nothing but this change is unseen.
    const Lock lock (processorRef.stateLock);
    const bool upToDate = processorRef.getModelVersion() == lastSeenModelVersion;

    change();
    // Bumped inside the same hold as the change, so any reader that sees the new count also sees
    // the change.
    processorRef.bumpModelVersion();

    // If another writer got in first, the version stays unseen, and the timer's next tick
    // refreshes the whole window.
    if (upToDate)
        markModelSeen (processorRef.getModelVersion());
}

//==============================================================================
void QuorvelAudioProcessorEditor::timerCallback()
{
    const int step = processorRef.currentStep.load();
    const int lane = processorRef.currentLane.load();

    // A negative step clears both grid playheads. Lane 0 routes the step to the call grid, any
    // other lane to the response grid. For example, step 5 on lane 1 gives callStep −1 and
    // responseStep 5.
    const int callStep = (step < 0 || lane != 0) ? -1 : step;
    const int responseStep = (step >= 0 && lane != 0) ? step : -1;

    // Repainting only on a change keeps each timer tick cheap while the playhead stays on one
    // step.
    if (callGrid.playheadStep != callStep)
    {
        callGrid.playheadStep = callStep;
        callGrid.repaint();
    }

    if (responseGrid.playheadStep != responseStep)
    {
        responseGrid.playheadStep = responseStep;
        responseGrid.repaint();
    }

    // The piano roll takes the raw step and lane, so it needs no split of its own.
    if (pianoRollView.playheadStep != step || pianoRollView.playheadLane != lane)
    {
        pianoRollView.playheadStep = step;
        pianoRollView.playheadLane = lane;
        pianoRollView.repaint();
    }

    // exchange reads and clears the flag in one step. Several notes between two ticks therefore
    // collapse into a single flash.
    if (processorRef.callNoteFlash.exchange (false))
    {
        callGrid.flash = 1.0f;
        callGrid.repaint();
    }

    if (processorRef.responseNoteFlash.exchange (false))
    {
        responseGrid.flash = 1.0f;
        responseGrid.repaint();
    }

    // The label reads QUEUED only after newPair queued a pair. Once the processor clears
    // regenQueued, the label is restored and the window refreshed. The early return skips the
    // version check, which that refresh has just settled.
    if (! processorRef.regenQueued.load() && newPairButton.getButtonText() == "QUEUED")
    {
        newPairButton.setButtonText ("NEW PAIR");
        updateUiFromProcessor();
        return;
    }

    // A restored state, or a queued pair this window did not wait for, changed the model
    // behind the window's back: show it before the next edit could write stale phrases back.
    if (processorRef.getModelVersion() != lastSeenModelVersion)
        updateUiFromProcessor();
}

void QuorvelAudioProcessorEditor::updateUiFromProcessor()
{
    // Filled under the lock and used after it, so the controls are set without holding the
    // processor's state.
    GeneratorConfig settings;
    std::vector<Step> call, response;
    bool undoEmpty = true, redoEmpty = true;
    std::array<bool, PresetManager::numSlots> slotUsed {};
    std::uint32_t version = 0;

    {
        // One hold, so that the settings, the phrases and the history shown belong together.
        const Lock lock (processorRef.stateLock);
        version = processorRef.getModelVersion();
        settings = processorRef.config;
        call = processorRef.callPhrase;
        response = processorRef.responsePhrase;
        undoEmpty = processorRef.presets.undoStack.empty();
        redoEmpty = processorRef.presets.redoStack.empty();

        // Copies only as many slots as both arrays hold.
        for (size_t i = 0; i < slotUsed.size() && i < processorRef.presets.slotUsed.size(); ++i)
            slotUsed[i] = processorRef.presets.slotUsed[i];
    }

    // This list and the list of boxes below are kept in the same order. Item ids are index + 1,
    // because id 0 means no selection in a ComboBox. For example, scaleIndex 5 selects id 6.
    const int boxFields[] = { settings.styleIndex, settings.responseStrategyIndex, settings.keyIndex,
                              settings.scaleIndex, settings.rootOctaveIndex, settings.motifTypeIndex,
                              settings.endingBehaviourIndex, settings.phraseModeIndex,
                              settings.mutationTargetIndex, settings.mutationAmountIndex };
    juce::ComboBox* const boxes[] = { &styleBox, &strategyBox, &keyBox, &scaleBox, &octaveBox,
                                      &motifBox, &endingBox, &phraseModeBox, &mutationTargetBox,
                                      &mutationAmountBox };

    for (size_t i = 0; i < std::size (boxes); ++i)
        boxes[i]->setSelectedId (boxFields[i] + 1, juce::dontSendNotification);

    stepsBox.setSelectedId (stepCountItemId (settings.steps), juce::dontSendNotification);

    // Lock and mute flags are atomics, read directly outside the hold.
    lockStyleButton.setToggleState (processorRef.lockStyle.load(), juce::dontSendNotification);
    lockKeyScaleButton.setToggleState (processorRef.lockKeyScale.load(), juce::dontSendNotification);
    lockMotifButton.setToggleState (processorRef.lockMotif.load(), juce::dontSendNotification);
    lockStrategyButton.setToggleState (processorRef.lockStrategy.load(), juce::dontSendNotification);

    const bool previewOn = ! processorRef.muteAudio.load();
    previewButton.setToggleState (previewOn, juce::dontSendNotification);
    previewButton.setButtonText (previewOn ? "PREVIEW: ON" : "PREVIEW: MUTED");

    callGrid.setPhrase (call, settings);
    responseGrid.setPhrase (response, settings);
    callGrid.setMuted (processorRef.muteCallMidi.load());
    responseGrid.setMuted (processorRef.muteResponseMidi.load());

    pianoRollView.setPhrases (call, response, settings);

    // Clamped so that an out-of-range stored channel still selects one of the 16 items.
    callGrid.channelBox.setSelectedId (juce::jlimit (1, 16, settings.callChannel), juce::dontSendNotification);
    responseGrid.channelBox.setSelectedId (juce::jlimit (1, 16, settings.responseChannel), juce::dontSendNotification);

    midiDrag.setPhrases (call, response, processorRef.hostBpm.load());

    undoButton.setEnabled (! undoEmpty);
    redoButton.setEnabled (! redoEmpty);

    for (size_t i = 0; i < slotButtons.size(); ++i)
    {
        slotButtons[i].occupied = slotUsed[i];
        slotButtons[i].repaint();
    }

    // Records the version read under the lock, not the current one, so a change made after the
    // hold still counts as unseen on the next tick.
    markModelSeen (version);
}

void QuorvelAudioProcessorEditor::refreshLanes()
{
    // Refreshes only the drag source and the undo and redo buttons; the grids and piano roll are
    // left as they are.
    midiDrag.setPhrases (processorRef.getCallPhrase(), processorRef.getResponsePhrase(),
                         processorRef.hostBpm.load());

    bool undoEmpty = true, redoEmpty = true;

    {
        const Lock lock (processorRef.stateLock);
        undoEmpty = processorRef.presets.undoStack.empty();
        redoEmpty = processorRef.presets.redoStack.empty();
    }

    undoButton.setEnabled (! undoEmpty);
    redoButton.setEnabled (! redoEmpty);
}

void QuorvelAudioProcessorEditor::setStatus (const juce::String& text)
{
    statusLabel.setText (text, juce::dontSendNotification);
}

void QuorvelAudioProcessorEditor::showOperationResult (const OperationResult& result)
{
    if (result.needsRefresh)
        updateUiFromProcessor();

    setStatus (result.statusText);
}

//==============================================================================
void QuorvelAudioProcessorEditor::togglePreviewMute()
{
    // The button's current toggle state is taken as the preview setting: on means audio is not
    // muted.
    const bool on = previewButton.getToggleState();
    applyOwnChange ([this, on]
                    { processorRef.muteAudio = ! on; });
    previewButton.setButtonText (on ? "PREVIEW: ON" : "PREVIEW: MUTED");
}

void QuorvelAudioProcessorEditor::requestPanic()
{
    // Only raises the flag. The model version is not bumped, since no stored setting changes.
    processorRef.panicRequested = true;
    setStatus ("Panic: All notes off sent on all 16 MIDI channels");
}

void QuorvelAudioProcessorEditor::storeLock (std::atomic<bool>& flag, const juce::Button& button)
{
    const bool locked = button.getToggleState();
    applyOwnChange ([&flag, locked]
                    { flag = locked; });
}

void QuorvelAudioProcessorEditor::toggleRegenerationTiming()
{
    // Flips between a new pair at once and one queued for the next phrase boundary. The label
    // shows the mode now in force.
    processorRef.regenAtNextPhrase = ! processorRef.regenAtNextPhrase;
    timingButton.setButtonText (processorRef.regenAtNextPhrase ? "NEXT PHRASE" : "NOW");
}

void QuorvelAudioProcessorEditor::newPair()
{
    // A pair is queued only while the host plays. When stopped, a new pair is generated at once
    // even in next-phrase mode.
    if (processorRef.regenAtNextPhrase && processorRef.hostPlaying.load())
    {
        processorRef.regenQueued = true;
        newPairButton.setButtonText ("QUEUED");
        setStatus ("Regeneration queued for next phrase boundary...");
        return;
    }

    processorRef.generateNewPair();
    updateUiFromProcessor();
    setStatus ("Generated new Quorvel pair");
}

void QuorvelAudioProcessorEditor::rerollUnlockedParameters()
{
    {
        // The undo step is recorded inside the same hold as the change, so a queued pair
        // on the audio thread cannot land between them and be lost from the history.
        const Lock lock (processorRef.stateLock);
        processorRef.pushUndo();

        // The instance's own generator, under the lock: never the one all instances share.
        auto& random = processorRef.randomGenerator;
        auto& config = processorRef.config;

        // Each unlocked field is drawn uniformly from its list's size. The key/scale lock gates
        // only the scale index; the key index is left as it is.
        if (! processorRef.lockStyle.load())
            config.styleIndex = random.nextInt (GeneratorEngine::getStyles().size());

        if (! processorRef.lockKeyScale.load())
            config.scaleIndex = random.nextInt (GeneratorEngine::getScales().size());

        if (! processorRef.lockMotif.load())
            config.motifTypeIndex = random.nextInt (GeneratorEngine::getMotifTypes().size());

        if (! processorRef.lockStrategy.load())
            config.responseStrategyIndex = random.nextInt (GeneratorEngine::getResponseStrategies().size());

        // With rhythm or pitches locked, the call and then the response are built from one seed
        // drawn from the instance generator. Otherwise generatePair makes both from drawPairSeed.
        if (processorRef.lockRhythm.load() || processorRef.lockPitches.load())
        {
            Rng rng (unsignedSeed (random));
            processorRef.callPhrase = GeneratorEngine::buildCall (config, rng);
            processorRef.responsePhrase = GeneratorEngine::buildResponse (processorRef.callPhrase, config, rng);
        }
        else
        {
            GeneratorEngine::generatePair (config, processorRef.callPhrase, processorRef.responsePhrase,
                                           processorRef.drawPairSeed());
        }

        // Play phrases are rebuilt and the version bumped before the hold ends, so the audio
        // thread and the timer never see the new phrases without them.
        processorRef.rebuildPlayPhrases();
        processorRef.bumpModelVersion();
    }

    updateUiFromProcessor();
    setStatus ("Rerolled unlocked parameters");
}

void QuorvelAudioProcessorEditor::mutatePhrases()
{
    // The box's text, compared as exact strings, picks the branch below.
    const auto target = mutationTargetBox.getText();

    {
        const Lock lock (processorRef.stateLock);
        processorRef.pushUndo();

        Rng rng (unsignedSeed (processorRef.randomGenerator));
        const auto& config = processorRef.config;
        const int amount = config.mutationAmountIndex;
        auto& call = processorRef.callPhrase;
        auto& response = processorRef.responsePhrase;

        const auto mutate = [&] (std::vector<Step>& phrase, const juce::String& text)
        {
            GeneratorEngine::mutatePhrase (phrase, config, text, amount, rng);
        };

        if (target == "Ending only")
        {
            // The ending is taken from the response, or from the call when there is no response.
            mutate (response.empty() ? call : response, target);
        }
        else if (target == "Motif only")
        {
            mutate (call, target);

            if (! response.empty())
                mutate (response, target);
        }
        else if (target == "Response only")
        {
            mutate (response, target);
        }
        else if (target == "Call only")
        {
            mutate (call, target);
        }
        else if (target == "Call + response linked")
        {
            // The call is mutated as "Call only", then the response is rebuilt from the mutated
            // call with the same generator.
            mutate (call, "Call only");
            response = GeneratorEngine::buildResponse (call, config, rng);
        }
        else
        {
            // "Rhythm only", "Pitch only", "Articulation only", "Whole phrase" and any
            // other text: the call, then the response.
            mutate (call, target);
            mutate (response, target);
        }

        processorRef.rebuildPlayPhrases();
        processorRef.bumpModelVersion();
    }

    updateUiFromProcessor();
    setStatus ("Mutated phrase (" + mutationTargetBox.getText() + ")");
}

void QuorvelAudioProcessorEditor::applySettingBoxes()
{
    // Starts from the processor's config, so fields without a box, such as steps and channels, are
    // kept. Box ids map back to index = id − 1; an unselected box (id 0) gives −1.
    auto settings = processorRef.getConfig();

    settings.styleIndex = styleBox.getSelectedId() - 1;
    settings.responseStrategyIndex = strategyBox.getSelectedId() - 1;
    settings.keyIndex = keyBox.getSelectedId() - 1;
    settings.scaleIndex = scaleBox.getSelectedId() - 1;
    settings.rootOctaveIndex = octaveBox.getSelectedId() - 1;
    settings.motifTypeIndex = motifBox.getSelectedId() - 1;
    settings.endingBehaviourIndex = endingBox.getSelectedId() - 1;
    settings.phraseModeIndex = phraseModeBox.getSelectedId() - 1;
    settings.mutationTargetIndex = mutationTargetBox.getSelectedId() - 1;
    settings.mutationAmountIndex = mutationAmountBox.getSelectedId() - 1;

    processorRef.setConfig (settings);
    updateUiFromProcessor();

    // Key and scale are read back from the processor, not the boxes, so the status names what it
    // now holds. A negative index skips the status.
    int keyIndex = -1, scaleIndex = -1;

    {
        const Lock lock (processorRef.stateLock);
        keyIndex = processorRef.config.keyIndex;
        scaleIndex = processorRef.config.scaleIndex;
    }

    if (keyIndex < 0 || scaleIndex < 0)
        return;

    setStatus ("Transposed phrase to " + GeneratorEngine::getKeys()[keyIndex] + " "
               + GeneratorEngine::getScales()[scaleIndex]);
}

void QuorvelAudioProcessorEditor::applyStepCount()
{
    // Items 1 to 4 give 4, 8, 12 or 16 steps. An id of 0 is clamped to item 1, which gives 4
    // steps.
    const int itemId = juce::jlimit (1, 4, stepsBox.getSelectedId());

    auto settings = processorRef.getConfig();
    settings.steps = itemId * 4;

    // setConfig records nothing for a step count, so the new pair's undo step is the only one.
    processorRef.setConfig (settings);
    processorRef.generateNewPair();
    updateUiFromProcessor();
}

void QuorvelAudioProcessorEditor::applyExportMode()
{
    const int itemId = dragModeBox.getSelectedId();
    // Items 2 to 4 give modes 1 to 3; any other id gives mode 0. For example, item 3 gives mode 2.
    midiDrag.exportMode = (itemId >= 2 && itemId <= 4) ? itemId - 1 : 0;
    midiDrag.repaint();
}

void QuorvelAudioProcessorEditor::applyWholeBars()
{
    midiDrag.wholeBars = wholeBarsToggle.getToggleState();
}

//==============================================================================
void QuorvelAudioProcessorEditor::setLanePhrase (bool isCall, const std::vector<Step>& phrase)
{
    // The phrase is captured by reference. The lambda runs inside applyOwnChange before this
    // method returns, so the reference is still valid.
    applyOwnChange ([this, isCall, &phrase]
                    {
        if (isCall)
            processorRef.setCallPhrase (phrase);
        else
            processorRef.setResponsePhrase (phrase); });
}

void QuorvelAudioProcessorEditor::laneEdited (bool isCall)
{
    // The grid's phrase is written to the processor, and the piano roll is then redrawn from the
    // processor's copies.
    const auto& grid = isCall ? callGrid : responseGrid;
    setLanePhrase (isCall, grid.getPhrase());

    pianoRollView.setPhrases (processorRef.getCallPhrase(), processorRef.getResponsePhrase(),
                              processorRef.getConfig());
    refreshLanes();
}

void QuorvelAudioProcessorEditor::laneShifted (bool isCall, int steps)
{
    transformLane (processorRef, isCall, [steps] (std::vector<Step>& phrase, const GeneratorConfig&)
                   { GeneratorEngine::shift (phrase, steps); });
    updateUiFromProcessor();
}

void QuorvelAudioProcessorEditor::laneTransposed (bool isCall, int octaves)
{
    // By whole octaves of the scale, degrees included, so that a later edit of a step
    // keeps the octave and what plays is what the grid shows.
    transformLane (processorRef, isCall, [octaves] (std::vector<Step>& phrase, const GeneratorConfig& config)
                   { StepGridComponent::transposeByOctaves (phrase, config, octaves); });
    updateUiFromProcessor();
}

void QuorvelAudioProcessorEditor::laneInverted (bool isCall)
{
    transformLane (processorRef, isCall, [] (std::vector<Step>& phrase, const GeneratorConfig& config)
                   { GeneratorEngine::invert (phrase, config); });
    updateUiFromProcessor();
}

void QuorvelAudioProcessorEditor::laneReversed (bool isCall)
{
    transformLane (processorRef, isCall, [] (std::vector<Step>& phrase, const GeneratorConfig&)
                   { std::reverse (phrase.begin(), phrase.end()); });
    updateUiFromProcessor();
}

void QuorvelAudioProcessorEditor::laneChannelChanged (bool isCall, int channel)
{
    // Clamped before storing, so the config only ever holds channels 1 to 16.
    const int clamped = juce::jlimit (1, 16, channel);

    applyOwnChange ([this, isCall, clamped]
                    {
        if (isCall)
            processorRef.config.callChannel = clamped;
        else
            processorRef.config.responseChannel = clamped; });

    setStatus (juce::String (isCall ? "Call" : "Response") + " MIDI Output routed to Channel "
               + juce::String (clamped));
}

void QuorvelAudioProcessorEditor::laneMuteChanged (bool isCall, bool muted)
{
    applyOwnChange ([this, isCall, muted]
                    {
        if (isCall)
            processorRef.muteCallMidi = muted;
        else
            processorRef.muteResponseMidi = muted; });
}

void QuorvelAudioProcessorEditor::pianoRollEdited (const std::vector<Step>& phrase, bool isCall)
{
    const auto settings = processorRef.getConfig();
    setLanePhrase (isCall, phrase);

    (isCall ? callGrid : responseGrid).setPhrase (phrase, settings);
    refreshLanes();
    setStatus ("Melody modified in Piano Roll");
}

void QuorvelAudioProcessorEditor::pianoRollAudition (int midiNote, bool on)
{
    // Remembers the held audition note, or −1 once it is released.
    heldAuditionNote = on ? midiNote : -1;
    processorRef.triggerPreviewNote (midiNote, on);
}

} // namespace QV
