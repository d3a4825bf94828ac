#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace QV
{

/** One of the preset slot buttons "A" to "H". A plain press reports the slot's
    information, a press with a keyboard modifier saves into it, a double-click loads it,
    and the right button opens a menu to save or (when occupied) load.
*/
class PresetSlotButton : public juce::Button
{
public:
    PresetSlotButton();
    ~PresetSlotButton() override;

    int slotIndex = 0; // 0 to 7; the letter is 'A' + slotIndex
    bool occupied = false; // the slot holds a saved state
    std::function<void (int)> onSave;
    std::function<void (int)> onLoad;
    std::function<void (int)> onInfo;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;

protected:
    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    juce::String letter() const;
    void showSlotMenu();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetSlotButton)
};

} // namespace QV
