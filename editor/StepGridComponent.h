#pragma once

#include "engine/GeneratorEngine.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>
#include <vector>

namespace QV
{

/** One lane's phrase as a row of step cells, edited with the mouse.

    The grid works on its own copy of the phrase and the settings and never touches the
    processor: every mouse edit is reported through onEdited, every button through its
    callback, and the owner hands the result back with setPhrase.
*/
class StepGridComponent : public juce::Component
{
public:
    StepGridComponent (const juce::String& title, juce::Colour laneColour);
    ~StepGridComponent() override;

    //==============================================================================
    std::function<void()> onEdited; // after a mouse edit of the grid's phrase
    std::function<void (int)> onShift; // "<" gives -1, ">" gives +1
    std::function<void()> onInvert; // "Inv"
    std::function<void()> onReverse; // "Rev"
    std::function<void (int)> onTranspose; // "+8ve" gives +1, "-8ve" gives -1
    std::function<void (int)> onChannelChanged; // a channel 1..16 picked by the user
    std::function<void (bool)> onMuteChanged; // "MUTE" clicked: the new state

    //==============================================================================
    /** Hands the grid the lane's phrase and the settings, and repaints.

        While a step is being dragged the grid keeps editing its own copy, so the phrase
        handed in never receives the rest of that drag's edits; the settings are taken at
        once. At the release the newest phrase handed in replaces the copy, unless the drag
        reported an edit after it arrived: the owner then already holds the grid's copy.
    */
    void setPhrase (const std::vector<Step>& newPhrase, const GeneratorConfig& newConfig);

    const std::vector<Step>& getPhrase() const noexcept { return phrase; }
    const GeneratorConfig& getConfig() const noexcept { return config; }

    /** Sets the "MUTE" toggle without raising onMuteChanged (the owner shows the lane's mute). */
    void setMuted (bool shouldBeMuted);
    bool isMuted() const noexcept { return muted; }

    /** Moves every active step by whole octaves of the current scale: its degree by the
        scale's size per octave and its MIDI note recomputed from that degree, so the
        phrase that is shown and exported is the one that plays. Rests are left alone.
    */
    static void transposeByOctaves (std::vector<Step>& phrase, const GeneratorConfig& config, int octaves);

    //==============================================================================
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    int stepAt (juce::Point<int> position) const noexcept;
    void recomputeMidiNote (Step& step) const noexcept;
    void reportEdit();

    juce::String title;
    juce::Colour laneColour;
    std::vector<Step> phrase;
    GeneratorConfig config;

public:
    int playheadStep = -1;

private:
    bool muted = false;

public:
    float flash = 0.0f;
    juce::ComboBox channelBox;

private:
    juce::TextButton shiftLeftButton { "<" };
    juce::TextButton shiftRightButton { ">" };
    juce::TextButton octaveUpButton { "+8ve" };
    juce::TextButton octaveDownButton { "-8ve" };
    juce::TextButton invertButton { "Inv" };
    juce::TextButton reverseButton { "Rev" };
    juce::TextButton muteButton { "MUTE" };

    int dragIndex = -1;
    float dragStartY = 0.0f;
    int dragStartDegree = 0;

    // The newest phrase the owner handed in during a drag, applied at the release.
    std::optional<std::vector<Step>> pendingPhrase;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StepGridComponent)
};

} // namespace QV
