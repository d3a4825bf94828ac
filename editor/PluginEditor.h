#pragma once

#include "editor/CustomLookAndFeel.h"
#include "editor/LockIconButton.h"
#include "editor/MidiDragComponent.h"
#include "editor/Palette.h"
#include "editor/PianoRollComponent.h"
#include "editor/PresetSlotButton.h"
#include "editor/StepGridComponent.h"
#include "processor/PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

namespace QV
{

class EditorTestAccess;

//==============================================================================
/** The plug-in window: the generation settings with their locks and the dice, the
    performance and preview knobs, the two step grids and the piano roll in three view
    modes, the preset slots, undo and redo, and the drag-out MIDI export.

    It keeps copies of nothing but what its controls show: every operation goes to the
    processor, and updateUiFromProcessor brings every control back in line with it.
    Texts, selections and toggles are always set without notification, so building or
    refreshing the window never runs an operation.
*/
class QuorvelAudioProcessorEditor : public juce::AudioProcessorEditor,
                                    private juce::Timer
{
public:
    enum class EditorViewMode
    {
        stepGrid = 0,
        pianoRoll = 1,
        split = 2
    };

    /** Same enumerators and values as PianoRollComponent::ViewLane. */
    enum class SplitLaneMode
    {
        callLane = 0,
        responseLane = 1,
        bothLanes = 2
    };

    explicit QuorvelAudioProcessorEditor (QuorvelAudioProcessor&);
    ~QuorvelAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    void setViewMode (EditorViewMode mode);
    void setSplitLaneMode (SplitLaneMode mode);

    /** Sets every control that shows processor state. Never called with stateLock held. */
    void updateUiFromProcessor();

private:
    friend class EditorTestAccess;

    void timerCallback() override;

    //==============================================================================
    // Construction helpers.
    void setUpHeader();
    void setUpSettingBoxes (const GeneratorConfig& settings);
    void setUpLockButtons();
    void setUpGenerationButtons();
    void setUpKnobs();
    void setUpViewButtons();
    void setUpLanes();
    void setUpBottomBar (const GeneratorConfig& settings);
    void clearCallbacks();

    /** The step-count box's item for a step count: 8, 12 and 16 have their own, anything else shows "4 Steps". */
    static int stepCountItemId (int steps) noexcept;

    // Layout helpers.
    void layOutHeader (juce::Rectangle<int> header);
    void layOutControls (juce::Rectangle<int> controls);
    void layOutLanes (juce::Rectangle<int> lanes);

    //==============================================================================
    // Operations.
    void togglePreviewMute();
    void requestPanic();
    void storeLock (std::atomic<bool>& flag, const juce::Button& button);
    void toggleRegenerationTiming();
    void newPair();
    void rerollUnlockedParameters();
    void mutatePhrases();
    void applySettingBoxes();
    void applyStepCount();
    void applyExportMode();
    void applyWholeBars();

    void laneEdited (bool isCall);
    void laneShifted (bool isCall, int steps);
    void laneTransposed (bool isCall, int octaves);
    void laneInverted (bool isCall);
    void laneReversed (bool isCall);
    void laneChannelChanged (bool isCall, int channel);
    void laneMuteChanged (bool isCall, bool muted);
    void pianoRollEdited (const std::vector<Step>& phrase, bool isCall);
    void pianoRollAudition (int midiNote, bool on);
    void pianoRollLaneChanged (PianoRollComponent::ViewLane lane);

    void showOperationResult (const OperationResult& result);
    void refreshLanes();
    void setStatus (const juce::String& text);

    /** Replaces one source phrase; a change of the window's own, so it is remembered as seen. */
    void setLanePhrase (bool isCall, const std::vector<Step>& phrase);

    /** Runs a change of the model that the window makes itself and shows without a full
        refresh, holding stateLock, and counts it as already seen, so the poll does not
        refresh for it. A change from elsewhere that arrived before it still shows.
    */
    template <typename Change>
    void applyOwnChange (Change&& change);

    void markModelSeen (std::uint32_t version) noexcept { lastSeenModelVersion = version; }

    //==============================================================================
    QuorvelAudioProcessor& processorRef;
    CustomLookAndFeel customLookAndFeel;

    juce::Label titleLabel, subtitleLabel;
    juce::TextButton undoButton { "Undo" }, redoButton { "Redo" };
    std::array<PresetSlotButton, PresetManager::numSlots> slotButtons;
    juce::TextButton previewButton { "PREVIEW: ON" };
    juce::TextButton panicButton { "PANIC" };

    juce::ComboBox styleBox, strategyBox, keyBox, scaleBox, octaveBox, motifBox, endingBox,
        phraseModeBox, stepsBox;
    LockIconButton lockStyleButton { "Lock" }, lockKeyScaleButton { "Lock" },
        lockMotifButton { "Lock" }, lockStrategyButton { "Lock" };
    juce::TextButton newPairButton { "NEW PAIR" }, diceButton { "DICE" }, timingButton { "NOW" };

    juce::Slider densitySlider, gateSlider, octJumpSlider, resolveSlider;
    juce::Label densityLabel, gateLabel, octJumpLabel, resolveLabel;
    juce::Slider cutoffSlider, resonanceSlider, decaySlider;
    juce::Label cutoffLabel, resonanceLabel, decayLabel;

    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    std::unique_ptr<SliderAttachment> densityAttachment, gateAttachment, octJumpAttachment,
        resolveAttachment, cutoffAttachment, resonanceAttachment, decayAttachment;

    StepGridComponent callGrid { "CALL LANE", Palette::accentCyan };
    StepGridComponent responseGrid { "RESPONSE LANE", Palette::accentOrange };
    PianoRollComponent pianoRollView;

    EditorViewMode viewMode = EditorViewMode::stepGrid;
    SplitLaneMode splitLaneMode = SplitLaneMode::bothLanes;

    juce::TextButton stepsViewButton { "STEPS" }, pianoRollViewButton { "PIANO ROLL" },
        splitViewButton { "SPLIT" };
    juce::TextButton splitCallButton { "CALL" }, splitResponseButton { "RESP" },
        splitBothButton { "BOTH" };

    juce::ComboBox mutationTargetBox, mutationAmountBox;
    juce::TextButton mutateButton { "MUTATE" };
    juce::ComboBox dragModeBox;
    juce::ToggleButton wholeBarsToggle { "Whole Bars" };
    MidiDragComponent midiDrag;
    juce::Label statusLabel;

    //==============================================================================
    // Beyond the controls: the tooltip window that makes the tooltips show, the model
    // version shown by the last full refresh, and the note the piano roll is auditioning.
    juce::TooltipWindow tooltipWindow { this, 700 };
    std::uint32_t lastSeenModelVersion = 0;
    int heldAuditionNote = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorvelAudioProcessorEditor)
};

} // namespace QV
