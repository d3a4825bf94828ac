#pragma once

#include "engine/GeneratorEngine.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace QV
{

/** The export button: dragging it writes the phrases as a one-track Standard MIDI File
    into the temporary folder and hands that file to the system's drag and drop.
*/
class MidiDragComponent : public juce::Component,
                          public juce::TooltipClient
{
public:
    MidiDragComponent();
    ~MidiDragComponent() override;

    /** Copies the phrases; a tempo outside (20, 999), NaN included, is replaced by 140. */
    void setPhrases (const std::vector<Step>& call, const std::vector<Step>& response, double tempo);

    /** The file for the current phrases, mode and bar setting. */
    juce::MidiFile createMidiFile() const;

    /** The file name of an export mode (out-of-range modes use the combined one). */
    static juce::String fileNameForMode (int mode);

    /** The label of an export mode (out-of-range modes use the combined one). */
    static juce::String labelForMode (int mode);

    /** Writes the current export to its file in the temporary folder, replacing any
        earlier one in a single step; returns the file, or a null File when the write did
        not complete. */
    juce::File writeExportFile() const;

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    juce::String getTooltip() override;

    std::vector<Step> callPhrase;
    std::vector<Step> responsePhrase;
    double bpm = 140.0;
    int exportMode = 0; // 0 combined, 1 call only, 2 response only, 3 layered
    bool wholeBars = true;
    bool hovered = false;

protected:
    /** Hands the written file to the system's drag and drop; the target may only copy it. */
    virtual bool startFileDrag (const juce::File& file);

private:
    bool exportedThisGesture = false; // one export per press, however many drag callbacks follow

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiDragComponent)
};

} // namespace QV
