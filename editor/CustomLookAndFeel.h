/*
 * Declares the editor's look-and-feel: a LookAndFeel_V4 subclass whose overrides repaint text
 * buttons, popup menus, combo boxes and both kinds of slider. It also exposes the shared palette
 * colours as static members, so views holding only this class can reach them. Every other control
 * is drawn by the base class.
 */
#pragma once

#include "editor/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace QV
{

/** The window's dark theme with a cyan accent: the framework colours of the boxes and
    menus, and our own drawing of text buttons, popup menus, combo boxes and sliders.
    Everything else is LookAndFeel_V4's.
*/
class CustomLookAndFeel : public juce::LookAndFeel_V4
{
public:
    // The palette, reachable through the look-and-feel for views that only hold it.
    static inline const juce::Colour& windowBackground = Palette::windowBackground;
    // Each member is a reference to the Palette object of the same name, so it reads the palette's
    // colour rather than a copy of it.
    static inline const juce::Colour& panelBackground = Palette::panelBackground;
    static inline const juce::Colour& panelOutline = Palette::panelOutline;
    static inline const juce::Colour& controlBackground = Palette::controlBackground;
    static inline const juce::Colour& highlightBackground = Palette::highlightBackground;
    static inline const juce::Colour& textPrimary = Palette::textPrimary;
    static inline const juce::Colour& textMuted = Palette::textMuted;
    static inline const juce::Colour& accentCyan = Palette::accentCyan;
    static inline const juce::Colour& accentOrange = Palette::accentOrange;
    static inline const juce::Colour& accentGreen = Palette::accentGreen;
    static inline const juce::Colour& accentViolet = Palette::accentViolet;

    // Maps the framework colour ids of windows, combo boxes and popup menus to the palette.
    CustomLookAndFeel();
    ~CustomLookAndFeel() override;

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    void drawButtonText (juce::Graphics& g, juce::TextButton& button,
                         bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    void drawPopupMenuBackground (juce::Graphics& g, int width, int height) override;

    // Only the separator flag, the active and highlighted flags, and the text are used; the tick,
    // submenu, shortcut, icon and text-colour arguments are ignored.
    void drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area,
                            bool isSeparator, bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                            const juce::String& text, const juce::String& shortcutKeyText,
                            const juce::Drawable* icon, const juce::Colour* textColour) override;

    void drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH,
                       juce::ComboBox& box) override;

    // Orientation comes from the slider itself, not from the style argument. The minimum and
    // maximum positions are not drawn.
    void drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                           float sliderPos, float minSliderPos, float maxSliderPos,
                           juce::Slider::SliderStyle style, juce::Slider& slider) override;

    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                           float sliderPosProportional, float rotaryStartAngle,
                           float rotaryEndAngle, juce::Slider& slider) override;

private:
    // The JUCE macro forbids copying and tracks leaked instances in debug builds.
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomLookAndFeel)
};

} // namespace QV
