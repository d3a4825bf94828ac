// What a newly opened window shows: its texts, tooltips, box contents and selections,
// the knobs' parameters, and the processor state it picks up at opening.

#include "EditorTestFixture.h"

namespace QV::UiTest
{

// Every text is compared exactly, so any change of wording or spacing in the window fails this
// case.
TEST_F (EditorWindowTest, NewWindowShowsItsInitialTexts)
{
    EXPECT_EQ (ui->titleLabel().getText(), "QUORVEL");
    EXPECT_EQ (ui->subtitleLabel().getText(), "TESMARO  |  v1.0.5");
    EXPECT_EQ (ui->newPairButton().getButtonText(), "NEW PAIR");
    EXPECT_EQ (ui->diceButton().getButtonText(), "DICE");
    EXPECT_EQ (ui->timingButton().getButtonText(), "NOW");
    EXPECT_EQ (ui->mutateButton().getButtonText(), "MUTATE");
    EXPECT_EQ (ui->panicButton().getButtonText(), "PANIC");
    EXPECT_EQ (ui->previewButton().getButtonText(), "PREVIEW: ON");
    EXPECT_EQ (ui->undoButton().getButtonText(), "Undo");
    EXPECT_EQ (ui->redoButton().getButtonText(), "Redo");
    EXPECT_EQ (ui->stepsViewButton().getButtonText(), "STEPS");
    EXPECT_EQ (ui->pianoRollViewButton().getButtonText(), "PIANO ROLL");
    EXPECT_EQ (ui->splitViewButton().getButtonText(), "SPLIT");
    EXPECT_EQ (ui->splitCallButton().getButtonText(), "CALL");
    EXPECT_EQ (ui->splitResponseButton().getButtonText(), "RESP");
    EXPECT_EQ (ui->splitBothButton().getButtonText(), "BOTH");
    EXPECT_EQ (ui->wholeBarsToggle().getButtonText(), "Whole Bars");
    EXPECT_EQ (ui->status(), "Ready. Place on track, generate Quorvel, and drag MIDI or run DAW transport.");

    // Slot captions are letters counted up from 'A': slot 0 shows A and slot 7 shows H; each slot
    // also holds its own index and starts unoccupied.
    for (int i = 0; i < PresetManager::numSlots; ++i)
    {
        EXPECT_EQ (ui->slot (i).getButtonText(), juce::String::charToString ((juce::juce_wchar) ('A' + i)));
        EXPECT_EQ (ui->slot (i).slotIndex, i);
        EXPECT_FALSE (ui->slot (i).occupied);
    }

    // Defaults at opening: whole bars on, the combined drag mode, the step view, both split lanes,
    // and the preview sounding.
    EXPECT_TRUE (ui->wholeBarsToggle().getToggleState());
    EXPECT_EQ (ui->dragModeBox().getText(), "Combined (Call + Resp)");
    EXPECT_TRUE (ui->stepsViewButton().getToggleState());
    EXPECT_TRUE (ui->splitBothButton().getToggleState());
    EXPECT_TRUE (ui->previewButton().getToggleState());

    // Nothing to undo or redo in a fresh instance.
    EXPECT_FALSE (ui->undoButton().isEnabled());
    EXPECT_FALSE (ui->redoButton().isEnabled());

    // The window refreshes on a 33 ms timer, about 30 ticks a second.
    EXPECT_TRUE (ui->isTimerRunning());
    EXPECT_EQ (ui->getTimerInterval(), 33);
}

TEST_F (EditorWindowTest, HeaderAndStatusLabelsUseTheirFontsAndColours)
{
    // Each row holds a reference to a live label, so the checks read the window's own fonts and
    // colours; of the knob captions only density's is checked.
    const struct
    {
        juce::Label& label;
        float height;
        bool bold;
        juce::Colour colour;
    } labels[] = {
        { ui->titleLabel(), 20.0f, true, Palette::textPrimary },
        { ui->subtitleLabel(), 10.5f, true, Palette::accentCyan },
        { ui->statusLabel(), 11.5f, false, Palette::textMuted },
        { ui->knob ("density").caption, 11.0f, true, Palette::textMuted },
    };

    for (const auto& l : labels)
    {
        // Streaming the label's text names the row that failed.
        EXPECT_FLOAT_EQ (l.label.getFont().getHeight(), l.height) << l.label.getText();
        EXPECT_EQ (l.label.getFont().isBold(), l.bold) << l.label.getText();
        EXPECT_EQ (l.label.findColour (juce::Label::textColourId), l.colour) << l.label.getText();
    }
}

TEST_F (EditorWindowTest, ControlsCarryTheirTooltips)
{
    // Buttons and combo boxes both bind to a SettableTooltipClient reference; slots 0 and 7 check
    // the letter within the text, and the last two rows expect no tooltip.
    const struct
    {
        juce::SettableTooltipClient& control;
        const char* tooltip;
    } tooltips[] = {
        { ui->undoButton(), "Undo last generation / change (24 steps)" },
        { ui->redoButton(), "Redo last undone change" },
        { ui->previewButton(), "Enable/disable internal 303 preview synth audio (mute when routing MIDI to other synths)" },
        { ui->panicButton(), "Panic: Send All Notes Off & All Sound Off on all 16 MIDI channels" },
        { ui->lockStyleButton(), "Lock Style from being rerolled" },
        { ui->lockKeyScaleButton(), "Lock Key & Scale from being rerolled" },
        { ui->lockMotifButton(), "Lock Motif type from being rerolled" },
        { ui->lockStrategyButton(), "Lock Response Strategy from being rerolled" },
        { ui->newPairButton(), "Generate a new connected Quorvel pair" },
        { ui->diceButton(), "Reroll unlocked generation settings (Dice)" },
        { ui->timingButton(), "Regeneration timing: NOW or at NEXT PHRASE boundary" },
        { ui->stepsViewButton(), "Switch to Step Sequencer Grid view" },
        { ui->pianoRollViewButton(), "Switch to Interactive Piano Roll Melody Editor" },
        { ui->splitViewButton(), "Switch to Split View (Step Grid + Piano Roll)" },
        { ui->splitBothButton(), "Split View: Show Both Quorvel lanes" },
        { ui->splitCallButton(), "Split View: Show Call lane" },
        { ui->splitResponseButton(), "Split View: Show Response lane" },
        { ui->slot (0), "Double-click to load Preset A (Cmd+click to save)" },
        { ui->slot (7), "Double-click to load Preset H (Cmd+click to save)" },
        { ui->mutateButton(), "" },
        { ui->styleBox(), "" },
    };

    for (const auto& t : tooltips)
        EXPECT_EQ (t.control.getTooltip(), t.tooltip);
}

TEST_F (EditorWindowTest, SettingBoxesListTheirTablesWithIdsFromOne)
{
    // The expected selections come from the processor's stored config.
    const auto settings = processor->getConfig();

    const struct
    {
        juce::ComboBox& box;
        const juce::StringArray& names;
        int field;
    } boxes[] = {
        { ui->styleBox(), GeneratorEngine::getStyles(), settings.styleIndex },
        { ui->strategyBox(), GeneratorEngine::getResponseStrategies(), settings.responseStrategyIndex },
        { ui->keyBox(), GeneratorEngine::getKeys(), settings.keyIndex },
        { ui->scaleBox(), GeneratorEngine::getScales(), settings.scaleIndex },
        { ui->octaveBox(), GeneratorEngine::getOctaves(), settings.rootOctaveIndex },
        { ui->motifBox(), GeneratorEngine::getMotifTypes(), settings.motifTypeIndex },
        { ui->endingBox(), GeneratorEngine::getEndingBehaviours(), settings.endingBehaviourIndex },
        { ui->phraseModeBox(), GeneratorEngine::getPhraseModes(), settings.phraseModeIndex },
        { ui->mutationTargetBox(), GeneratorEngine::getMutationTargets(), settings.mutationTargetIndex },
        { ui->mutationAmountBox(), GeneratorEngine::getMutationAmounts(), settings.mutationAmountIndex },
    };

    // ComboBox reads id 0 as no selection, so items are numbered from 1: table index i gets id i +
    // 1, and a stored index of 2 selects id 3.
    for (const auto& b : boxes)
    {
        // ASSERTs stop the case before names[b.field] is indexed in a table that is empty or does
        // not match the box.
        ASSERT_GT (b.names.size(), 0);
        ASSERT_EQ (b.box.getNumItems(), b.names.size());

        for (int i = 0; i < b.names.size(); ++i)
        {
            EXPECT_EQ (b.box.getItemId (i), i + 1);
            EXPECT_EQ (b.box.getItemText (i), b.names[i]);
        }

        EXPECT_EQ (b.box.getSelectedId(), b.field + 1);
        EXPECT_EQ (b.box.getText(), b.names[b.field]);
    }

    // Beyond matching the config, the key and mutation target have fixed defaults.
    EXPECT_EQ (ui->keyBox().getText(), "A");
    EXPECT_EQ (ui->mutationTargetBox().getText(), "Call + response linked");

    // The drag-mode box has no generator table behind it, so its four items are spelled out.
    const juce::StringArray dragModes { "Combined (Call + Resp)", "Call Only", "Response Only", "Layered" };
    ASSERT_EQ (ui->dragModeBox().getNumItems(), 4);

    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (ui->dragModeBox().getItemId (i), i + 1);
        EXPECT_EQ (ui->dragModeBox().getItemText (i), dragModes[i]);
    }
}

TEST_F (EditorWindowTest, StepsBoxShowsTheStoredStepCount)
{
    // Only 4, 8, 12 and 16 have items; 6 and 0 show 4 Steps, the first item, rather than an empty
    // box.
    const struct
    {
        int steps;
        const char* shown;
    } cases[] = { { 4, "4 Steps" }, { 6, "4 Steps" }, { 8, "8 Steps" }, { 12, "12 Steps" }, { 16, "16 Steps" }, { 0, "4 Steps" } };

    // The box is filled at opening, so each case closes the window, changes the stored steps and
    // opens a new one.
    for (const auto& c : cases)
    {
        closeWindow();
        auto settings = processor->getConfig();
        settings.steps = c.steps;
        processor->setConfig (settings);
        openWindow();

        EXPECT_EQ (ui->stepsBox().getText(), c.shown) << c.steps;
    }

    // Four items with ids 1 to 4, so 16 Steps has id 4.
    ASSERT_EQ (ui->stepsBox().getNumItems(), 4);
    EXPECT_EQ (ui->stepsBox().getItemText (0), "4 Steps");
    EXPECT_EQ (ui->stepsBox().getItemId (3), 4);
}

// An index of 999 or -1 has no item, so the box selects nothing and shows no text, while untouched
// fields such as the scale still show their values.
TEST_F (EditorWindowTest, StoredIndexOutsideItsTableLeavesTheBoxEmpty)
{
    closeWindow();
    auto settings = processor->getConfig();
    settings.styleIndex = 999;
    settings.keyIndex = -1;
    processor->setConfig (settings);
    openWindow();

    EXPECT_EQ (ui->styleBox().getSelectedId(), 0);
    EXPECT_EQ (ui->styleBox().getText(), "");
    EXPECT_EQ (ui->keyBox().getSelectedId(), 0);
    EXPECT_EQ (ui->scaleBox().getText(), GeneratorEngine::getScales()[settings.scaleIndex]);
}

// Flags set on the processor while no window exists must show in the next window.
TEST_F (EditorWindowTest, OpeningPicksUpPreviewMuteLocksAndTiming)
{
    closeWindow();
    processor->muteAudio = true;
    processor->lockStyle = true;
    processor->lockMotif = true;
    processor->regenAtNextPhrase = true;
    openWindow();

    EXPECT_FALSE (ui->previewButton().getToggleState());
    EXPECT_EQ (ui->previewButton().getButtonText(), "PREVIEW: MUTED");
    EXPECT_TRUE (ui->lockStyleButton().getToggleState());
    // Locks left unset stay off.
    EXPECT_FALSE (ui->lockKeyScaleButton().getToggleState());
    EXPECT_TRUE (ui->lockMotifButton().getToggleState());
    EXPECT_FALSE (ui->lockStrategyButton().getToggleState());

    // The timing outlives the window; a reopened window shows the one in force.
    EXPECT_EQ (ui->timingButton().getButtonText(), "NEXT PHRASE");
    // With next-phrase timing the new-pair button still reads NEW PAIR at opening.
    EXPECT_EQ (ui->newPairButton().getButtonText(), "NEW PAIR");
}

TEST_F (EditorWindowTest, OpeningShowsTheProcessorsPhrasesAndChannels)
{
    closeWindow();
    auto settings = processor->getConfig();
    // Channel 0 is shown as 1 and channel 23 as 16.
    settings.callChannel = 0;
    settings.responseChannel = 23;
    processor->setConfig (settings);
    openWindow();

    // Each view of the phrases, the grids, the piano roll and the drag source, holds the
    // processor's current call and response.
    EXPECT_EQ (ui->callGrid().getPhrase(), processor->getCallPhrase());
    EXPECT_EQ (ui->responseGrid().getPhrase(), processor->getResponsePhrase());
    EXPECT_EQ (ui->pianoRoll().getCallPhrase(), processor->getCallPhrase());
    EXPECT_EQ (ui->pianoRoll().getResponsePhrase(), processor->getResponsePhrase());
    EXPECT_EQ (ui->midiDrag().callPhrase, processor->getCallPhrase());
    EXPECT_EQ (ui->midiDrag().responsePhrase, processor->getResponsePhrase());

    // Channels outside 1..16 are shown clamped.
    EXPECT_EQ (ui->callGrid().channelBox.getSelectedId(), 1);
    EXPECT_EQ (ui->responseGrid().channelBox.getSelectedId(), 16);
}

//==============================================================================
TEST_F (EditorWindowTest, KnobsAreAttachedToTheirParameters)
{
    // Seven knobs, each with its parameter id, caption and fill colour.
    const struct
    {
        const char* parameterId;
        const char* caption;
        juce::Colour colour;
    } knobs[] = {
        { "density", "DENSITY", Palette::accentCyan },
        { "noteLength", "GATE", Palette::accentCyan },
        { "octaveJump", "OCT JUMP", Palette::accentOrange },
        { "resolve", "RESOLVE", Palette::accentGreen },
        { "cutoff", "CUTOFF", Palette::accentViolet },
        { "resonance", "RESONANCE", Palette::accentViolet },
        { "decay", "DECAY", Palette::accentViolet },
    };

    for (const auto& k : knobs)
    {
        auto knob = ui->knob (k.parameterId);
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (processor->apvts.getParameter (k.parameterId));
        // ASSERT, because the range checks below dereference parameter.
        ASSERT_NE (parameter, nullptr) << k.parameterId;

        EXPECT_EQ (knob.caption.getText(), k.caption);
        EXPECT_EQ (knob.caption.getJustificationType(), juce::Justification::centred);
        EXPECT_EQ (knob.slider.findColour (juce::Slider::rotarySliderFillColourId), k.colour) << k.parameterId;
        EXPECT_EQ (knob.slider.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
        EXPECT_EQ (knob.slider.getTextBoxPosition(), juce::Slider::TextBoxBelow);
        EXPECT_FALSE (knob.slider.isTextBoxEditable());
        EXPECT_EQ (knob.slider.getTextBoxWidth(), 56);
        EXPECT_EQ (knob.slider.getTextBoxHeight(), 16);

        const auto& range = parameter->getNormalisableRange();
        EXPECT_DOUBLE_EQ (knob.slider.getMinimum(), range.start) << k.parameterId;
        EXPECT_DOUBLE_EQ (knob.slider.getMaximum(), range.end) << k.parameterId;
        // The slider starts at the parameter's normalised value converted back into the
        // parameter's own range.
        EXPECT_NEAR (knob.slider.getValue(), parameter->convertFrom0to1 (parameter->getValue()), 1.0e-4);

        // Turning the knob sets the parameter.
        const auto target = range.start + 0.75 * (range.end - range.start);
        knob.slider.setValue (target, juce::sendNotificationSync);
        EXPECT_NEAR (processor->apvts.getRawParameterValue (k.parameterId)->load(),
                     range.snapToLegalValue ((float) target), 1.0e-3)
            << k.parameterId;
    }

    // "drive" and "syncMode" have no knob.
    int sliders = 0;

    // Only direct children of the editor are counted; a slider nested deeper would not be seen.
    for (auto* child : editor->getChildren())
        if (dynamic_cast<juce::Slider*> (child) != nullptr)
            ++sliders;

    EXPECT_EQ (sliders, 7);
}

TEST_F (EditorWindowTest, BuildingTheWindowRunsNoOperation)
{
    // A window built over a state with history, locks and a muted preview changes none of it.
    processor->generateNewPair();
    processor->lockStrategy = true;
    processor->muteAudio = true;
    closeWindow();

    // The state is captured with the window closed, so anything the opening or its first timer
    // tick changes shows as a difference.
    const auto before = processor->captureSnapshot();
    const auto undoBefore = undoDepth();

    openWindow();
    // One timer tick is run by hand, without the message loop, so the periodic refresh is covered.
    ui->timerCallback();

    EXPECT_EQ (processor->captureSnapshot(), before);
    EXPECT_EQ (undoDepth(), undoBefore);
    EXPECT_FALSE (processor->panicRequested.load());
    EXPECT_FALSE (processor->regenQueued.load());
    // Undo is enabled because generateNewPair left history, yet the status still shows the opening
    // text.
    EXPECT_TRUE (ui->undoButton().isEnabled());
    EXPECT_EQ (ui->status(), "Ready. Place on track, generate Quorvel, and drag MIDI or run DAW transport.");
}

TEST_F (EditorWindowTest, ProcessorOpensThisWindow)
{
    closeWindow();
    ASSERT_TRUE (processor->hasEditor());

    // Closed as a plug-in wrapper closes it: the processor lets go of the window, then it goes.
    struct CloseAsWrapper
    {
        juce::AudioProcessor* owner;

        // Deleting through this deleter tells the processor first, as a wrapper does, so its
        // active editor is cleared before the window is destroyed.
        void operator() (juce::AudioProcessorEditor* window) const
        {
            owner->editorBeingDeleted (window);
            std::default_delete<juce::AudioProcessorEditor>() (window);
        }
    };

    // A host opens and closes the window more than once in one processor's life.
    for (int opening = 1; opening <= 2; ++opening)
    {
        // createEditorIfNeeded makes the window and registers it as the processor's active editor;
        // the unique_ptr then owns it with CloseAsWrapper as its deleter.
        std::unique_ptr<juce::AudioProcessorEditor, CloseAsWrapper> created (processor->createEditorIfNeeded(),
                                                                             CloseAsWrapper { processor.get() });
        auto* window = dynamic_cast<QuorvelAudioProcessorEditor*> (created.get());

        ASSERT_NE (window, nullptr) << "opening " << opening;
        EXPECT_EQ (processor->getActiveEditor(), window) << "opening " << opening;
        // 1080 is the window's width at opening.
        EXPECT_EQ (window->getWidth(), 1080) << "opening " << opening;
        EXPECT_EQ (EditorTestAccess (*window).newPairButton().getButtonText(), "NEW PAIR") << "opening " << opening;

        // The framework checks at the window's destruction that its processor no longer
        // counts it as open; a failed check is only logged, so the log is read here.
        testing::internal::CaptureStderr();
        created.reset();
        const juce::String log (testing::internal::GetCapturedStderr());

        // After each close no editor stays active, so the second opening starts from the same
        // point as the first.
        EXPECT_EQ (processor->getActiveEditor(), nullptr) << "opening " << opening;
        EXPECT_FALSE (log.contains ("JUCE Assertion failure")) << "opening " << opening << ": " << log;
    }
}

} // namespace QV::UiTest
