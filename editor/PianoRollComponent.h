#pragma once

#include "engine/GeneratorEngine.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>
#include <vector>

namespace QV
{

/** The call phrase, the response phrase or both side by side as notes on a piano roll.

    Like the step grids it edits its own copies and reports every edit through
    onPhraseEdited; auditions leave as note-on / note-off requests through onAudition,
    and every request to start a note is followed by one to stop it.
*/
class PianoRollComponent : public juce::Component,
                           private juce::Timer
{
public:
    enum class ViewLane
    {
        callLane = 0,
        responseLane = 1,
        bothLanes = 2
    };

    PianoRollComponent();
    ~PianoRollComponent() override;

    //==============================================================================
    std::function<void (const std::vector<Step>&, bool isCall)> onPhraseEdited;
    std::function<void (int midiNote, bool on)> onAudition;
    std::function<void (ViewLane)> onLaneChanged;

    /** Shows the given lanes, refits the pitch range and always reports the lane. */
    void setViewLane (ViewLane lane);

    /** Takes the settings at once, and the phrases when no note is being moved or resized.

        During a move or a gate drag the roll keeps editing its own copies, and the newest
        phrases handed in wait for the release. A lane that the gesture edited after they
        arrived keeps the gesture's copy there: the owner already holds it.
    */
    void setPhrases (const std::vector<Step>& call, const std::vector<Step>& response,
                     const GeneratorConfig& settings);

    ViewLane getViewLane() const noexcept { return viewLane; }
    const std::vector<Step>& getCallPhrase() const noexcept { return callPhrase; }
    const std::vector<Step>& getResponsePhrase() const noexcept { return responsePhrase; }
    const GeneratorConfig& getConfig() const noexcept { return config; }
    int getLowNote() const noexcept { return lowNote; }
    int getHighNote() const noexcept { return highNote; }

    /** How long a note written by a double click is heard: its press and release are over
        before the double click arrives, so no release of the gesture would end it.
    */
    static constexpr int writtenNoteAuditionMs = 250;

    //==============================================================================
    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void visibilityChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    enum class DragMode
    {
        idle = 0,
        keyboardAudition = 1,
        noteMove = 2,
        gateResize = 3
    };

    struct Cell
    {
        std::vector<Step>* phrase = nullptr;
        int index = -1;
        bool isCall = true;
    };

    void timerCallback() override;

    float gridWidth() const noexcept;
    float gridHeight() const noexcept;
    float rowHeight() const noexcept;
    float columnWidth() const noexcept;
    int shownStepCount() const noexcept;
    int pitchAt (int y) const noexcept;
    int columnAt (int x) const noexcept;
    Cell cellAt (int column) noexcept;
    bool isInNoteGrid (juce::Point<int> position) const noexcept;
    bool isOnNote (const Step& step, int pitch) const noexcept;
    bool isInEndZone (const Step& step, int column, int x) const noexcept;
    bool isInScale (int pitchClass) const noexcept;
    void placeNote (Step& step, int pitch) const noexcept;
    void updatePitchRange();
    void startAudition (int note);
    void stopAudition();
    void endGesture();
    void reportEdit (const std::vector<Step>& phrase, bool isCall);

    ViewLane viewLane = ViewLane::callLane;
    std::vector<Step> callPhrase;
    std::vector<Step> responsePhrase;
    GeneratorConfig config;

public:
    int playheadStep = -1;
    int playheadLane = 0;

private:
    int lowNote = 36;
    int highNote = 72;
    juce::TextButton callLaneButton { "CALL" };
    juce::TextButton responseLaneButton { "RESPONSE" };
    juce::TextButton bothLanesButton { "BOTH (SPLIT)" };
    DragMode dragMode = DragMode::idle;
    int dragStepIndex = -1;
    bool dragIsCall = true;
    int auditionNote = -1;
    int dragOriginIndex = -1;
    float dragStartGate = 0.82f;
    std::vector<Step> dragOriginal;

    // The newest phrases handed in during a move or a gate drag, one per lane, applied at its end.
    std::optional<std::vector<Step>> pendingCallPhrase;
    std::optional<std::vector<Step>> pendingResponsePhrase;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PianoRollComponent)
};

} // namespace QV
