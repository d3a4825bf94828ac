/*
 * Builds and lays out the plugin editor window: a header with preset slots, undo and redo, preview
 * and panic; generator setting boxes with their locks; knobs bound to processor parameters; the
 * step grids and piano roll; and a bottom bar for mutation and MIDI export. Controls reach the
 * processor or editor methods through lambdas that capture this, installed only after each
 * control's state has been set without notification. The view mode and the split lane mode decide
 * which lanes are visible. resized passes a shrinking rectangle through layOutHeader,
 * layOutControls and layOutLanes. Teardown stops the timer, ends any held audition and drops
 * attachments and callbacks before the look-and-feel is detached.
 */
#include "editor/PluginEditor.h"

#include "editor/Fonts.h"
#include "editor/Palette.h"

namespace QV
{

namespace
{
// Radio group ids for the two button rows; being distinct and non-zero lets the view row and the
// split lane row each keep one button on independently.
constexpr int viewButtonGroup = 2001;
constexpr int splitLaneButtonGroup = 2002;

/** Fills a box with a name table, item id = table index + 1, and selects the field's item.
    A field with no item of that id leaves the box without a selection. */
void fillBox (juce::ComboBox& box, const juce::StringArray& names, int field)
{
    box.clear (juce::dontSendNotification);

    for (int i = 0; i < names.size(); ++i)
        box.addItem (names[i], i + 1);

    // A field of 3 selects id 4, the fourth name; a field of -1 asks for id 0, which selects
    // nothing.
    box.setSelectedId (field + 1, juce::dontSendNotification);
}

/** Take n from the left (or any side), then inset (2, 2): one control's cell. */
juce::Rectangle<int> cellFromLeft (juce::Rectangle<int>& row, int width)
{
    return row.removeFromLeft (width).reduced (2, 2);
}

// Mirror of cellFromLeft: successive calls take cells from the right edge inward, so the first
// call lands rightmost.
juce::Rectangle<int> cellFromRight (juce::Rectangle<int>& row, int width)
{
    return row.removeFromRight (width).reduced (2, 2);
}

// The caption takes the bottom 14 pixels of the column and the knob fills the rest above it.
void placeKnob (juce::Rectangle<int> column, juce::Slider& slider, juce::Label& caption)
{
    caption.setBounds (column.removeFromBottom (14));
    slider.setBounds (column);
}
} // namespace

//==============================================================================
QuorvelAudioProcessorEditor::QuorvelAudioProcessorEditor (QuorvelAudioProcessor& p)
    : juce::AudioProcessorEditor (p),
      processorRef (p)
{
    // Every callback is installed after its control's state is set, and every state is set
    // without notification, so building the window runs no operation.
    setLookAndFeel (&customLookAndFeel);
    // Both corners resizable, kept between 940 x 660 and 1920 x 1200, opening at 1080 x 720.
    setResizable (true, true);
    setResizeLimits (940, 660, 1920, 1200);
    setSize (1080, 720);

    setUpHeader();

    // One copy of the processor's settings seeds both the setting boxes and the bottom bar's
    // mutation boxes.
    const auto settings = processorRef.getConfig();
    setUpSettingBoxes (settings);
    setUpLockButtons();
    setUpGenerationButtons();
    setUpKnobs();
    setUpViewButtons();
    setUpLanes();
    // Runs after the view buttons and lanes exist, because it sets their toggles and visibility
    // and lays them out.
    setViewMode (EditorViewMode::stepGrid);
    setUpBottomBar (settings);

    // These boxes share one handler that reads all of them back, so changing any one applies the
    // whole set.
    for (auto* box : { &styleBox, &strategyBox, &keyBox, &scaleBox, &octaveBox, &motifBox,
                       &endingBox, &phraseModeBox, &mutationTargetBox, &mutationAmountBox })
        box->onChange = [this]
        { applySettingBoxes(); };

    // The step count box has its own handler, since its item ids map to step counts rather than
    // table indices.
    stepsBox.onChange = [this]
    { applyStepCount(); };

    updateUiFromProcessor();
    // A 33 ms interval, about thirty ticks a second.
    startTimer (33);
}

QuorvelAudioProcessorEditor::~QuorvelAudioProcessorEditor()
{
    // Stopped first so that no tick runs while the window is being taken apart.
    stopTimer();
    // Closes any open box menu before the boxes that own it are destroyed.
    juce::PopupMenu::dismissAllActiveMenus();

    // A key or note held down in the piano roll would otherwise keep sounding: its own
    // release comes only after the callback that carries it has been cleared.
    if (heldAuditionNote >= 0)
        pianoRollAudition (heldAuditionNote, false);

    // The attachments are released while the sliders they bind still exist.
    densityAttachment.reset();
    gateAttachment.reset();
    octJumpAttachment.reset();
    resolveAttachment.reset();
    cutoffAttachment.reset();
    resonanceAttachment.reset();
    decayAttachment.reset();

    // Done after the attachments are gone, so no lambda holding this is left on a control that
    // outlives the call.
    clearCallbacks();
    // The look-and-feel is a member of this editor, so it is detached from the window before it is
    // destroyed along with the editor.
    setLookAndFeel (nullptr);
}

// Maps a step count to its item in stepsBox: 8 gives 2, 12 gives 3, 16 gives 4, and 4 or any other
// count gives 1, the "4 Steps" item.
int QuorvelAudioProcessorEditor::stepCountItemId (int steps) noexcept
{
    switch (steps)
    {
        case 8:
            return 2;
        case 12:
            return 3;
        case 16:
            return 4;
        default:
            return 1;
    }
}

//==============================================================================
void QuorvelAudioProcessorEditor::setUpHeader()
{
    titleLabel.setText ("QUORVEL", juce::dontSendNotification);
    titleLabel.setFont (makeFont (20.0f, juce::Font::bold));
    titleLabel.setColour (juce::Label::textColourId, Palette::textPrimary);
    addAndMakeVisible (titleLabel);

    subtitleLabel.setText ("TESMARO  |  v1.0.5", juce::dontSendNotification);
    subtitleLabel.setFont (makeFont (10.5f, juce::Font::bold));
    subtitleLabel.setColour (juce::Label::textColourId, Palette::accentCyan);
    addAndMakeVisible (subtitleLabel);

    // Each slot is named by its index: index 0 gives "A", index 2 gives "C".
    for (int i = 0; i < (int) slotButtons.size(); ++i)
    {
        auto& slot = slotButtons[(size_t) i];
        const auto letter = juce::String::charToString ((juce::juce_wchar) ('A' + i));

        slot.setButtonText (letter);
        slot.slotIndex = i;
        slot.setTooltip ("Double-click to load Preset " + letter + " (Cmd+click to save)");
        addAndMakeVisible (slot);

        // The slot passes its own index as n, so one lambda serves every slot.
        slot.onSave = [this] (int n)
        { showOperationResult (processorRef.saveToPresetSlot (n)); };
        slot.onLoad = [this] (int n)
        { showOperationResult (processorRef.loadPresetSlot (n)); };
        slot.onInfo = [this] (int n)
        { showOperationResult (processorRef.describePresetSlot (n)); };
    }

    undoButton.setTooltip ("Undo last generation / change (24 steps)");
    redoButton.setTooltip ("Redo last undone change");
    addAndMakeVisible (undoButton);
    addAndMakeVisible (redoButton);
    undoButton.onClick = [this]
    { showOperationResult (processorRef.undo()); };
    redoButton.onClick = [this]
    { showOperationResult (processorRef.redo()); };

    // The toggle shows the opposite of muteAudio: on means the preview synth is heard.
    previewButton.setClickingTogglesState (true);
    previewButton.setToggleState (! processorRef.muteAudio.load(), juce::dontSendNotification);
    previewButton.setTooltip ("Enable/disable internal 303 preview synth audio (mute when routing MIDI to other synths)");
    addAndMakeVisible (previewButton);
    previewButton.onClick = [this]
    { togglePreviewMute(); };

    panicButton.setTooltip ("Panic: Send All Notes Off & All Sound Off on all 16 MIDI channels");
    addAndMakeVisible (panicButton);
    panicButton.onClick = [this]
    { requestPanic(); };
}

void QuorvelAudioProcessorEditor::setUpSettingBoxes (const GeneratorConfig& settings)
{
    fillBox (styleBox, GeneratorEngine::getStyles(), settings.styleIndex);
    fillBox (strategyBox, GeneratorEngine::getResponseStrategies(), settings.responseStrategyIndex);
    fillBox (keyBox, GeneratorEngine::getKeys(), settings.keyIndex);
    fillBox (scaleBox, GeneratorEngine::getScales(), settings.scaleIndex);
    fillBox (octaveBox, GeneratorEngine::getOctaves(), settings.rootOctaveIndex);
    fillBox (motifBox, GeneratorEngine::getMotifTypes(), settings.motifTypeIndex);
    fillBox (endingBox, GeneratorEngine::getEndingBehaviours(), settings.endingBehaviourIndex);
    fillBox (phraseModeBox, GeneratorEngine::getPhraseModes(), settings.phraseModeIndex);

    // endingBox and phraseModeBox are shown but never given bounds: they stay zero-sized.
    for (auto* box : { &styleBox, &strategyBox, &keyBox, &scaleBox, &octaveBox, &motifBox,
                       &endingBox, &phraseModeBox })
        addAndMakeVisible (*box);

    // Ids start at 1 in the order 4, 8, 12, 16, matching stepCountItemId.
    stepsBox.addItemList ({ "4 Steps", "8 Steps", "12 Steps", "16 Steps" }, 1);
    stepsBox.setSelectedId (stepCountItemId (settings.steps), juce::dontSendNotification);
    addAndMakeVisible (stepsBox);
}

void QuorvelAudioProcessorEditor::setUpLockButtons()
{
    // References pair each button with the processor's atomic flag, so one loop sets up all four
    // locks.
    struct LockSetUp
    {
        LockIconButton& button;
        std::atomic<bool>& flag;
        const char* tooltip;
    };

    const LockSetUp locks[] = {
        { lockStyleButton, processorRef.lockStyle, "Lock Style from being rerolled" },
        { lockKeyScaleButton, processorRef.lockKeyScale, "Lock Key & Scale from being rerolled" },
        { lockMotifButton, processorRef.lockMotif, "Lock Motif type from being rerolled" },
        { lockStrategyButton, processorRef.lockStrategy, "Lock Response Strategy from being rerolled" },
    };

    for (const auto& lock : locks)
    {
        // The state comes from the processor's flag, so a reopened window shows the locks in
        // force.
        lock.button.setToggleState (lock.flag.load(), juce::dontSendNotification);
        lock.button.setTooltip (lock.tooltip);
        addAndMakeVisible (lock.button);

        // Pointers to the members are captured instead of the loop entry, because the locks array
        // is gone once this function returns while the lambda lives on.
        auto* flag = &lock.flag;
        auto* button = &lock.button;
        lock.button.onClick = [this, flag, button]
        { storeLock (*flag, *button); };
    }
}

void QuorvelAudioProcessorEditor::setUpGenerationButtons()
{
    newPairButton.setTooltip ("Generate a new connected Quorvel pair");
    addAndMakeVisible (newPairButton);
    newPairButton.onClick = [this]
    { newPair(); };

    diceButton.setTooltip ("Reroll unlocked generation settings (Dice)");
    addAndMakeVisible (diceButton);
    diceButton.onClick = [this]
    { rerollUnlockedParameters(); };

    // The timing outlives the window, so a reopened window shows the one that is in force.
    timingButton.setButtonText (processorRef.regenAtNextPhrase ? "NEXT PHRASE" : "NOW");
    timingButton.setTooltip ("Regeneration timing: NOW or at NEXT PHRASE boundary");
    addAndMakeVisible (timingButton);
    timingButton.onClick = [this]
    { toggleRegenerationTiming(); };
}

void QuorvelAudioProcessorEditor::setUpKnobs()
{
    struct KnobSetUp
    {
        juce::Slider& slider;
        juce::Label& caption;
        const char* text;
        juce::Colour colour;
        const char* parameterId;
        // A reference to the member unique_ptr, so the loop stores each attachment straight into
        // its editor field.
        std::unique_ptr<SliderAttachment>& attachment;
    };

    const KnobSetUp knobs[] = {
        { densitySlider, densityLabel, "DENSITY", Palette::accentCyan, "density", densityAttachment },
        { gateSlider, gateLabel, "GATE", Palette::accentCyan, "noteLength", gateAttachment },
        { octJumpSlider, octJumpLabel, "OCT JUMP", Palette::accentOrange, "octaveJump", octJumpAttachment },
        { resolveSlider, resolveLabel, "RESOLVE", Palette::accentGreen, "resolve", resolveAttachment },
        { cutoffSlider, cutoffLabel, "CUTOFF", Palette::accentViolet, "cutoff", cutoffAttachment },
        { resonanceSlider, resonanceLabel, "RESONANCE", Palette::accentViolet, "resonance", resonanceAttachment },
        { decaySlider, decayLabel, "DECAY", Palette::accentViolet, "decay", decayAttachment },
    };

    for (const auto& knob : knobs)
    {
        knob.slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        knob.slider.setTextBoxStyle (juce::Slider::TextBoxBelow, true, 56, 16);
        knob.slider.setColour (juce::Slider::rotarySliderFillColourId, knob.colour);
        addAndMakeVisible (knob.slider);

        knob.caption.setText (knob.text, juce::dontSendNotification);
        knob.caption.setFont (makeFont (11.0f, juce::Font::bold));
        knob.caption.setJustificationType (juce::Justification::centred);
        knob.caption.setColour (juce::Label::textColourId, Palette::textMuted);
        addAndMakeVisible (knob.caption);
    }

    // Each attachment ties a slider to the parameter with that id, so the slider takes its range
    // and value from the parameter and sends its edits there.
    for (const auto& knob : knobs)
        knob.attachment = std::make_unique<SliderAttachment> (processorRef.apvts, knob.parameterId, knob.slider);
}

void QuorvelAudioProcessorEditor::setUpViewButtons()
{
    struct ViewButtonSetUp
    {
        juce::TextButton& button;
        EditorViewMode mode;
        const char* tooltip;
    };

    const ViewButtonSetUp viewButtons[] = {
        { stepsViewButton, EditorViewMode::stepGrid, "Switch to Step Sequencer Grid view" },
        { pianoRollViewButton, EditorViewMode::pianoRoll, "Switch to Interactive Piano Roll Melody Editor" },
        { splitViewButton, EditorViewMode::split, "Switch to Split View (Step Grid + Piano Roll)" },
    };

    for (const auto& view : viewButtons)
    {
        view.button.setClickingTogglesState (true);
        view.button.setRadioGroupId (viewButtonGroup);
        view.button.setTooltip (view.tooltip);
        addAndMakeVisible (view.button);

        // The radio group also clicks the button it switches off; only the one switched on counts.
        const auto mode = view.mode;
        // The button is captured by pointer so the lambda can check its own toggle when a click
        // arrives.
        auto* button = &view.button;
        view.button.onClick = [this, mode, button]
        {
            if (button->getToggleState())
                setViewMode (mode);
        };
    }

    // Matches the stepGrid mode the constructor sets afterwards; set without notification so no
    // view switch runs during setup.
    stepsViewButton.setToggleState (true, juce::dontSendNotification);

    struct SplitButtonSetUp
    {
        juce::TextButton& button;
        SplitLaneMode mode;
        const char* tooltip;
    };

    const SplitButtonSetUp splitButtons[] = {
        { splitBothButton, SplitLaneMode::bothLanes, "Split View: Show Both Quorvel lanes" },
        { splitCallButton, SplitLaneMode::callLane, "Split View: Show Call lane" },
        { splitResponseButton, SplitLaneMode::responseLane, "Split View: Show Response lane" },
    };

    for (const auto& split : splitButtons)
    {
        split.button.setClickingTogglesState (true);
        split.button.setRadioGroupId (splitLaneButtonGroup);
        split.button.setTooltip (split.tooltip);
        // Added hidden: setViewMode shows the split lane buttons only in the split view.
        addChildComponent (split.button);

        const auto mode = split.mode;
        auto* button = &split.button;
        split.button.onClick = [this, mode, button]
        {
            if (button->getToggleState())
                setSplitLaneMode (mode);
        };
    }

    // Both lanes is the starting split choice, matching the default splitLaneMode that setViewMode
    // applies on entering the split view.
    splitBothButton.setToggleState (true, juce::dontSendNotification);
}

void QuorvelAudioProcessorEditor::setUpLanes()
{
    for (auto* grid : { &callGrid, &responseGrid })
    {
        // isCall is captured by value, so each grid's callbacks tell the shared handlers which
        // lane they came from.
        const bool isCall = grid == &callGrid;
        addAndMakeVisible (*grid);

        grid->onEdited = [this, isCall]
        { laneEdited (isCall); };
        grid->onShift = [this, isCall] (int steps)
        { laneShifted (isCall, steps); };
        grid->onTranspose = [this, isCall] (int octaves)
        { laneTransposed (isCall, octaves); };
        grid->onInvert = [this, isCall]
        { laneInverted (isCall); };
        grid->onReverse = [this, isCall]
        { laneReversed (isCall); };
        grid->onChannelChanged = [this, isCall] (int channel)
        { laneChannelChanged (isCall, channel); };
        grid->onMuteChanged = [this, isCall] (bool muted)
        { laneMuteChanged (isCall, muted); };
    }

    // The piano roll's edits, auditions and lane changes all come back through editor methods; its
    // lane report is how the split lane buttons stay in step with it.
    addAndMakeVisible (pianoRollView);
    pianoRollView.onPhraseEdited = [this] (const std::vector<Step>& phrase, bool isCall)
    { pianoRollEdited (phrase, isCall); };
    pianoRollView.onAudition = [this] (int note, bool on)
    { pianoRollAudition (note, on); };
    pianoRollView.onLaneChanged = [this] (PianoRollComponent::ViewLane lane)
    { pianoRollLaneChanged (lane); };
}

void QuorvelAudioProcessorEditor::setUpBottomBar (const GeneratorConfig& settings)
{
    fillBox (mutationTargetBox, GeneratorEngine::getMutationTargets(), settings.mutationTargetIndex);
    fillBox (mutationAmountBox, GeneratorEngine::getMutationAmounts(), settings.mutationAmountIndex);
    addAndMakeVisible (mutationTargetBox);
    addAndMakeVisible (mutationAmountBox);

    addAndMakeVisible (mutateButton);
    mutateButton.onClick = [this]
    { mutatePhrases(); };

    // Ids 1 to 4 follow this list; id 1, the combined export, is chosen at start.
    dragModeBox.addItemList ({ "Combined (Call + Resp)", "Call Only", "Response Only", "Layered" }, 1);
    dragModeBox.setSelectedId (1, juce::dontSendNotification);
    addAndMakeVisible (dragModeBox);
    dragModeBox.onChange = [this]
    { applyExportMode(); };

    // Whole bars starts switched on without running applyWholeBars.
    wholeBarsToggle.setToggleState (true, juce::dontSendNotification);
    addAndMakeVisible (wholeBarsToggle);
    wholeBarsToggle.onClick = [this]
    { applyWholeBars(); };

    addAndMakeVisible (midiDrag);

    statusLabel.setText ("Ready. Place on track, generate Quorvel, and drag MIDI or run DAW transport.",
                         juce::dontSendNotification);
    statusLabel.setFont (makeFont (11.5f, juce::Font::plain));
    statusLabel.setColour (juce::Label::textColourId, Palette::textMuted);
    addAndMakeVisible (statusLabel);
}

// Empties the callbacks installed during setup that capture this, so none of them can run into a
// half-destroyed editor.
void QuorvelAudioProcessorEditor::clearCallbacks()
{
    for (auto* box : { &styleBox, &strategyBox, &keyBox, &scaleBox, &octaveBox, &motifBox,
                       &endingBox, &phraseModeBox, &stepsBox, &mutationTargetBox, &mutationAmountBox })
        box->onChange = nullptr;

    for (auto* button : { &undoButton, &redoButton, &previewButton, &panicButton, &newPairButton,
                          &diceButton, &timingButton, &mutateButton, &stepsViewButton,
                          &pianoRollViewButton, &splitViewButton, &splitCallButton,
                          &splitResponseButton, &splitBothButton })
        button->onClick = nullptr;

    for (auto& slot : slotButtons)
    {
        slot.onSave = nullptr;
        slot.onLoad = nullptr;
        slot.onInfo = nullptr;
    }

    for (auto* grid : { &callGrid, &responseGrid })
    {
        grid->onEdited = nullptr;
        grid->onShift = nullptr;
        grid->onTranspose = nullptr;
        grid->onInvert = nullptr;
        grid->onReverse = nullptr;
        grid->onChannelChanged = nullptr;
        grid->onMuteChanged = nullptr;
    }

    pianoRollView.onPhraseEdited = nullptr;
    pianoRollView.onAudition = nullptr;
}

//==============================================================================
void QuorvelAudioProcessorEditor::paint (juce::Graphics& g)
{
    const auto width = (float) getWidth();
    const auto height = (float) getHeight();

    g.fillAll (Palette::windowBackground);

    // The header is 52 pixels tall, or the whole window if that is shorter.
    const auto headerHeight = juce::jmin (height, 52.0f);
    g.setGradientFill (juce::ColourGradient (Palette::panelBackground, 0.0f, 0.0f,
                                             juce::Colour (0xff0f1520), 0.0f, headerHeight, false));
    g.fillRect (juce::Rectangle<float> (0.0f, 0.0f, width, headerHeight));

    g.setColour (Palette::panelOutline);
    g.drawLine (0.0f, headerHeight, width, headerHeight, 1.0f);

    // The controls panel starts at y 56, is 10 pixels in from each side and is at most 160 tall:
    // at 720 tall it gets min(624, 160) = 160, covering the controls rows that resized places at y
    // 58 to 214.
    const juce::Rectangle<float> panel (10.0f, 56.0f, juce::jmax (width - 20.0f, 0.0f),
                                        juce::jmin (juce::jmax (height - 96.0f, 0.0f), 160.0f));
    g.setColour (Palette::panelBackground);
    g.fillRoundedRectangle (panel, 8.0f);
    g.setColour (Palette::panelOutline);
    g.drawRoundedRectangle (panel, 8.0f, 1.0f);
}

void QuorvelAudioProcessorEditor::resized()
{
    // Ten pixels of margin on the left and right only; the layout below takes space from the top
    // first and then from the bottom, and gives whatever is left to the lanes.
    auto area = getLocalBounds().reduced (10, 0);

    layOutHeader (area.removeFromTop (52).reduced (0, 6));
    area.removeFromTop (6);
    layOutControls (area.removeFromTop (156).reduced (0, 6));
    area.removeFromTop (8);

    // At 1080 x 720 the status line takes y 686 to 720, the bottom bar 644 to 686, and after a 6
    // pixel gap the lanes get y 222 to 638, 416 pixels tall.
    statusLabel.setBounds (area.removeFromBottom (34).reduced (0, 2));

    auto bottomBar = area.removeFromBottom (42).reduced (0, 2);
    mutationTargetBox.setBounds (cellFromLeft (bottomBar, 160));
    mutationAmountBox.setBounds (cellFromLeft (bottomBar, 90));
    mutateButton.setBounds (cellFromLeft (bottomBar, 80));
    bottomBar.removeFromLeft (16);
    // Cells taken from the right run inward: the drag source sits at the far right, then the whole
    // bars toggle, then the drag mode box to their left.
    midiDrag.setBounds (cellFromRight (bottomBar, 230));
    wholeBarsToggle.setBounds (cellFromRight (bottomBar, 100));
    dragModeBox.setBounds (cellFromRight (bottomBar, 170));

    area.removeFromBottom (6);
    layOutLanes (area);
}

void QuorvelAudioProcessorEditor::layOutHeader (juce::Rectangle<int> header)
{
    titleLabel.setBounds (header.removeFromLeft (150).reduced (0, 2));
    subtitleLabel.setBounds (header.removeFromLeft (145).reduced (0, 4));
    header.removeFromLeft (6);
    stepsViewButton.setBounds (header.removeFromLeft (52).reduced (2, 4));
    pianoRollViewButton.setBounds (header.removeFromLeft (74).reduced (2, 4));
    splitViewButton.setBounds (header.removeFromLeft (48).reduced (2, 4));

    // The split lane buttons get bounds only in the split view; at other times they keep their old
    // bounds and stay hidden.
    if (viewMode == EditorViewMode::split)
    {
        header.removeFromLeft (6);
        splitBothButton.setBounds (header.removeFromLeft (44).reduced (2, 4));
        splitCallButton.setBounds (header.removeFromLeft (40).reduced (2, 4));
        splitResponseButton.setBounds (header.removeFromLeft (42).reduced (2, 4));
    }

    previewButton.setBounds (header.removeFromRight (95).reduced (2, 4));
    header.removeFromRight (4);
    panicButton.setBounds (header.removeFromRight (48).reduced (2, 4));
    header.removeFromRight (6);
    redoButton.setBounds (header.removeFromRight (40).reduced (2, 4));
    undoButton.setBounds (header.removeFromRight (40).reduced (2, 4));
    header.removeFromRight (6);

    // Taken from the right, "H" first, so that they read "A" to "H" from left to right.
    for (auto slot = slotButtons.rbegin(); slot != slotButtons.rend(); ++slot)
        slot->setBounds (header.removeFromRight (24).reduced (1, 4));
}

void QuorvelAudioProcessorEditor::layOutControls (juce::Rectangle<int> controls)
{
    // The knob panel is 410 wide less 8 on each side, 394 pixels, and the boxes and buttons share
    // what remains on the left.
    auto knobPanel = controls.removeFromRight (410).reduced (8, 0);
    auto left = controls.reduced (8, 0);

    auto row1 = left.removeFromTop (32);
    styleBox.setBounds (cellFromLeft (row1, 190));
    lockStyleButton.setBounds (cellFromLeft (row1, 30));
    strategyBox.setBounds (cellFromLeft (row1, 240));
    lockStrategyButton.setBounds (cellFromLeft (row1, 30));

    left.removeFromTop (6);
    auto row2 = left.removeFromTop (32);
    keyBox.setBounds (cellFromLeft (row2, 64));
    scaleBox.setBounds (cellFromLeft (row2, 180));
    octaveBox.setBounds (cellFromLeft (row2, 64));
    lockKeyScaleButton.setBounds (cellFromLeft (row2, 30));
    stepsBox.setBounds (cellFromLeft (row2, 100));

    left.removeFromTop (6);
    auto row3 = left.removeFromTop (34);
    newPairButton.setBounds (cellFromLeft (row3, 110));
    diceButton.setBounds (cellFromLeft (row3, 70));
    timingButton.setBounds (cellFromLeft (row3, 95));
    motifBox.setBounds (cellFromLeft (row3, 160));
    lockMotifButton.setBounds (cellFromLeft (row3, 30));

    auto knobRow1 = knobPanel.removeFromTop (74);
    // 394 / 4 = 98 for each of the first three knobs; resolve takes the remaining 100.
    const int width1 = knobRow1.getWidth() / 4;
    placeKnob (knobRow1.removeFromLeft (width1), densitySlider, densityLabel);
    placeKnob (knobRow1.removeFromLeft (width1), gateSlider, gateLabel);
    placeKnob (knobRow1.removeFromLeft (width1), octJumpSlider, octJumpLabel);
    placeKnob (knobRow1, resolveSlider, resolveLabel);

    // The second knob row gets the panel's remaining height, 70 pixels when the controls area is
    // 144 tall after its 74 pixel first row.
    auto knobRow2 = knobPanel;
    // 394 / 3 = 131 for cutoff and resonance; decay takes the remaining 132.
    const int width2 = knobRow2.getWidth() / 3;
    placeKnob (knobRow2.removeFromLeft (width2), cutoffSlider, cutoffLabel);
    placeKnob (knobRow2.removeFromLeft (width2), resonanceSlider, resonanceLabel);
    placeKnob (knobRow2, decaySlider, decayLabel);
}

void QuorvelAudioProcessorEditor::layOutLanes (juce::Rectangle<int> lanes)
{
    // A control this mode does not place keeps its bounds; the view mode has hidden it.
    switch (viewMode)
    {
        case EditorViewMode::stepGrid:
        {
            // Two equal grids with an 8 pixel gap: 416 pixels of lanes gives (416 - 8) / 2 = 204
            // each.
            const int gridHeight = (lanes.getHeight() - 8) / 2;
            callGrid.setBounds (lanes.removeFromTop (gridHeight));
            lanes.removeFromTop (8);
            responseGrid.setBounds (lanes.removeFromTop (gridHeight));
            break;
        }

        case EditorViewMode::pianoRoll:
            pianoRollView.setBounds (lanes);
            break;

        case EditorViewMode::split:
        {
            if (splitLaneMode == SplitLaneMode::bothLanes)
            {
                // With both lanes in the split view each grid has a fixed 84 pixels and the piano
                // roll takes the rest.
                callGrid.setBounds (lanes.removeFromTop (84));
                lanes.removeFromTop (4);
                responseGrid.setBounds (lanes.removeFromTop (84));
                lanes.removeFromTop (6);
            }
            else
            {
                auto& grid = splitLaneMode == SplitLaneMode::callLane ? callGrid : responseGrid;
                // A single grid gets 36 percent of the height, at most 140: 416 pixels gives 149,
                // so 140.
                grid.setBounds (lanes.removeFromTop (juce::jmin (lanes.getHeight() * 36 / 100, 140)));
                lanes.removeFromTop (6);
            }

            pianoRollView.setBounds (lanes);
            break;
        }
    }
}

//==============================================================================
void QuorvelAudioProcessorEditor::setViewMode (EditorViewMode mode)
{
    viewMode = mode;

    // Toggles are set without notification so that the radio group's click handlers do not call
    // back into this method.
    stepsViewButton.setToggleState (mode == EditorViewMode::stepGrid, juce::dontSendNotification);
    pianoRollViewButton.setToggleState (mode == EditorViewMode::pianoRoll, juce::dontSendNotification);
    splitViewButton.setToggleState (mode == EditorViewMode::split, juce::dontSendNotification);

    const bool isSplit = mode == EditorViewMode::split;
    splitCallButton.setVisible (isSplit);
    splitResponseButton.setVisible (isSplit);
    splitBothButton.setVisible (isSplit);

    // In the split view visibility depends on the lane choice, so it is left to setSplitLaneMode,
    // which also hands that choice to the piano roll.
    if (isSplit)
    {
        setSplitLaneMode (splitLaneMode);
    }
    else
    {
        // Outside the split view the grids are shown only in the step grid view and the piano roll
        // only in its own view.
        callGrid.setVisible (mode == EditorViewMode::stepGrid);
        responseGrid.setVisible (mode == EditorViewMode::stepGrid);
        pianoRollView.setVisible (mode == EditorViewMode::pianoRoll);
    }

    // The header and lane layouts depend on viewMode, so the window is laid out again for the new
    // mode.
    resized();
    repaint();
}

void QuorvelAudioProcessorEditor::setSplitLaneMode (SplitLaneMode mode)
{
    splitLaneMode = mode;

    splitCallButton.setToggleState (mode == SplitLaneMode::callLane, juce::dontSendNotification);
    splitResponseButton.setToggleState (mode == SplitLaneMode::responseLane, juce::dontSendNotification);
    splitBothButton.setToggleState (mode == SplitLaneMode::bothLanes, juce::dontSendNotification);

    // Outside the split view only the choice and its buttons are stored; setViewMode applies them
    // when the split view is entered.
    if (viewMode == EditorViewMode::split)
    {
        // The call grid is hidden only when the response lane alone is chosen, and the response
        // grid only when the call lane alone is chosen.
        callGrid.setVisible (mode != SplitLaneMode::responseLane);
        responseGrid.setVisible (mode != SplitLaneMode::callLane);
        pianoRollView.setVisible (true);
        // The cast maps by underlying number, so SplitLaneMode's values must match ViewLane's
        // callLane 0, responseLane 1, bothLanes 2.
        pianoRollView.setViewLane (static_cast<PianoRollComponent::ViewLane> (static_cast<int> (mode)));
    }

    resized();
    repaint();
}

void QuorvelAudioProcessorEditor::pianoRollLaneChanged (PianoRollComponent::ViewLane lane)
{
    // Outside the split view the piano roll's lane buttons change only what it shows; inside
    // it, the report of the lane just set here matches and ends the echo.
    if (viewMode != EditorViewMode::split)
        return;

    // The same numeric mapping as in setSplitLaneMode, in reverse.
    const auto mode = static_cast<SplitLaneMode> (static_cast<int> (lane));

    // The comparison is what stops the loop: setViewLane always reports its lane, and once the
    // modes match, nothing is set again.
    if (mode != splitLaneMode)
        setSplitLaneMode (mode);
}

} // namespace QV
