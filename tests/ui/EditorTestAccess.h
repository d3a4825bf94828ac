/*
 * Gives the window tests direct references to the editor's private controls, its view modes and
 * its poll, so a test can drive and inspect the live components rather than copies of them. The
 * one member is a reference to the editor, so an access object must be destroyed before that
 * editor; the fixture's closeWindow resets it first. Most accessors map one to one onto members.
 * knob pairs a slider with its caption by parameter id, and byName turns member names, slot
 * letters included, into components for the layout tables.
 */
#pragma once

// Access to the editor window's controls and private operations for the window tests.
// The editor names this class its friend; nothing else reaches inside it.

#include "editor/PluginEditor.h"

#include <map>

namespace QV
{

// The reference member leaves copy construction in place but deletes assignment, so copies all act
// on the same editor.
class EditorTestAccess
{
public:
    using Editor = QuorvelAudioProcessorEditor;
    using ViewMode = Editor::EditorViewMode;
    using SplitMode = Editor::SplitLaneMode;

    explicit EditorTestAccess (Editor& e) : editor (e) {}

    // Runs the editor's poll at once on the calling thread, so a test sees a refresh without
    // waiting for the timer or pumping the message loop.
    void timerCallback() { editor.timerCallback(); }
    // These two let tests check that opening a window started the poll timer, and with which
    // period.
    bool isTimerRunning() const { return editor.isTimerRunning(); }
    int getTimerInterval() const { return editor.getTimerInterval(); }
    ViewMode viewMode() const { return editor.viewMode; }
    SplitMode splitLaneMode() const { return editor.splitLaneMode; }

    juce::Label& titleLabel() { return editor.titleLabel; }
    juce::Label& subtitleLabel() { return editor.subtitleLabel; }
    juce::Label& statusLabel() { return editor.statusLabel; }
    // Returns a copy of the label text, so a comparison sees the text as it was at the moment of
    // the call.
    juce::String status() const { return editor.statusLabel.getText(); }

    juce::TextButton& undoButton() { return editor.undoButton; }
    juce::TextButton& redoButton() { return editor.redoButton; }
    // The index is cast and used as given, so it must lie within the editor's slot array.
    PresetSlotButton& slot (int index) { return editor.slotButtons[(size_t) index]; }
    juce::TextButton& previewButton() { return editor.previewButton; }
    juce::TextButton& panicButton() { return editor.panicButton; }

    juce::ComboBox& styleBox() { return editor.styleBox; }
    juce::ComboBox& strategyBox() { return editor.strategyBox; }
    juce::ComboBox& keyBox() { return editor.keyBox; }
    juce::ComboBox& scaleBox() { return editor.scaleBox; }
    juce::ComboBox& octaveBox() { return editor.octaveBox; }
    juce::ComboBox& motifBox() { return editor.motifBox; }
    juce::ComboBox& endingBox() { return editor.endingBox; }
    juce::ComboBox& phraseModeBox() { return editor.phraseModeBox; }
    juce::ComboBox& stepsBox() { return editor.stepsBox; }
    juce::ComboBox& mutationTargetBox() { return editor.mutationTargetBox; }
    juce::ComboBox& mutationAmountBox() { return editor.mutationAmountBox; }
    juce::ComboBox& dragModeBox() { return editor.dragModeBox; }

    LockIconButton& lockStyleButton() { return editor.lockStyleButton; }
    LockIconButton& lockKeyScaleButton() { return editor.lockKeyScaleButton; }
    LockIconButton& lockMotifButton() { return editor.lockMotifButton; }
    LockIconButton& lockStrategyButton() { return editor.lockStrategyButton; }

    juce::TextButton& newPairButton() { return editor.newPairButton; }
    juce::TextButton& diceButton() { return editor.diceButton; }
    juce::TextButton& timingButton() { return editor.timingButton; }
    juce::TextButton& mutateButton() { return editor.mutateButton; }
    juce::ToggleButton& wholeBarsToggle() { return editor.wholeBarsToggle; }
    MidiDragComponent& midiDrag() { return editor.midiDrag; }

    StepGridComponent& callGrid() { return editor.callGrid; }
    StepGridComponent& responseGrid() { return editor.responseGrid; }
    // true selects the call grid, false the response grid, matching the lane flags the tests pass.
    StepGridComponent& grid (bool isCall) { return isCall ? editor.callGrid : editor.responseGrid; }
    PianoRollComponent& pianoRoll() { return editor.pianoRollView; }

    juce::TextButton& stepsViewButton() { return editor.stepsViewButton; }
    juce::TextButton& pianoRollViewButton() { return editor.pianoRollViewButton; }
    juce::TextButton& splitViewButton() { return editor.splitViewButton; }
    juce::TextButton& splitCallButton() { return editor.splitCallButton; }
    juce::TextButton& splitResponseButton() { return editor.splitResponseButton; }
    juce::TextButton& splitBothButton() { return editor.splitBothButton; }

    /** Every knob with its caption, in construction order. */
    struct Knob
    {
        // Both fields refer into the editor and are valid only while that editor lives.
        juce::Slider& slider;
        juce::Label& caption;
    };

    // Compares the id with six names in turn. Any other id yields the decay pair, and "decay"
    // itself is never compared.
    Knob knob (const juce::String& parameterId)
    {
        if (parameterId == "density")
            return { editor.densitySlider, editor.densityLabel };
        if (parameterId == "noteLength")
            return { editor.gateSlider, editor.gateLabel };
        if (parameterId == "octaveJump")
            return { editor.octJumpSlider, editor.octJumpLabel };
        if (parameterId == "resolve")
            return { editor.resolveSlider, editor.resolveLabel };
        if (parameterId == "cutoff")
            return { editor.cutoffSlider, editor.cutoffLabel };
        if (parameterId == "resonance")
            return { editor.resonanceSlider, editor.resonanceLabel };
        return { editor.decaySlider, editor.decayLabel };
    }

    /** A control by its member name, for the layout tables. */
    juce::Component& byName (const juce::String& name)
    {
        // The map is rebuilt on every call. It holds each named control except the slot buttons,
        // which the loop below resolves by letter.
        const std::map<juce::String, juce::Component*> controls {
            { "titleLabel", &editor.titleLabel },
            { "subtitleLabel", &editor.subtitleLabel },
            { "undoButton", &editor.undoButton },
            { "redoButton", &editor.redoButton },
            { "previewButton", &editor.previewButton },
            { "panicButton", &editor.panicButton },
            { "styleBox", &editor.styleBox },
            { "strategyBox", &editor.strategyBox },
            { "keyBox", &editor.keyBox },
            { "scaleBox", &editor.scaleBox },
            { "octaveBox", &editor.octaveBox },
            { "motifBox", &editor.motifBox },
            { "endingBox", &editor.endingBox },
            { "phraseModeBox", &editor.phraseModeBox },
            { "stepsBox", &editor.stepsBox },
            { "lockStyleButton", &editor.lockStyleButton },
            { "lockKeyScaleButton", &editor.lockKeyScaleButton },
            { "lockMotifButton", &editor.lockMotifButton },
            { "lockStrategyButton", &editor.lockStrategyButton },
            { "newPairButton", &editor.newPairButton },
            { "diceButton", &editor.diceButton },
            { "timingButton", &editor.timingButton },
            { "densitySlider", &editor.densitySlider },
            { "gateSlider", &editor.gateSlider },
            { "octJumpSlider", &editor.octJumpSlider },
            { "resolveSlider", &editor.resolveSlider },
            { "densityLabel", &editor.densityLabel },
            { "resolveLabel", &editor.resolveLabel },
            { "cutoffSlider", &editor.cutoffSlider },
            { "resonanceSlider", &editor.resonanceSlider },
            { "decaySlider", &editor.decaySlider },
            { "decayLabel", &editor.decayLabel },
            { "callGrid", &editor.callGrid },
            { "responseGrid", &editor.responseGrid },
            { "pianoRollView", &editor.pianoRollView },
            { "stepsViewButton", &editor.stepsViewButton },
            { "pianoRollViewButton", &editor.pianoRollViewButton },
            { "splitViewButton", &editor.splitViewButton },
            { "splitCallButton", &editor.splitCallButton },
            { "splitResponseButton", &editor.splitResponseButton },
            { "splitBothButton", &editor.splitBothButton },
            { "mutationTargetBox", &editor.mutationTargetBox },
            { "mutationAmountBox", &editor.mutationAmountBox },
            { "mutateButton", &editor.mutateButton },
            { "dragModeBox", &editor.dragModeBox },
            { "wholeBarsToggle", &editor.wholeBarsToggle },
            { "midiDrag", &editor.midiDrag },
            { "statusLabel", &editor.statusLabel },
        };

        // Slot names are "slot" followed by a letter counted from 'A', so "slotC" gives i = 2.
        // Slots are matched before the map lookup, so a slot name never reaches the assertion.
        for (int i = 0; i < PresetManager::numSlots; ++i)
            if (name == "slot" + juce::String::charToString ((juce::juce_wchar) ('A' + i)))
                return editor.slotButtons[(size_t) i];

        const auto found = controls.find (name);
        // A name found neither among the slots nor in the map stops a debug build here.
        jassert (found != controls.end());
        return *found->second;
    }

private:
    // Not owned. The editor must outlive this object, which is why the fixture resets ui before
    // editor.
    Editor& editor;
};

} // namespace QV
