#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace QV
{

/** A padlock toggle beside a setting: closed (toggle state on) keeps the setting from
    being rerolled by the dice. Each click flips the state.
*/
class LockIconButton : public juce::Button
{
public:
    explicit LockIconButton (const juce::String& buttonName);
    ~LockIconButton() override;

protected:
    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LockIconButton)
};

} // namespace QV
