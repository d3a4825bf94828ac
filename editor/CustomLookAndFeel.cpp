/*
 * Paints the plugin's own text buttons, popup menus, combo boxes, and linear and rotary sliders.
 * It uses the shared Palette plus a few file-local body and outline colours. The constructor
 * points framework colour ids at the palette, so the parts of boxes and menus that the framework
 * itself paints match the custom drawing. Each draw method works in float coordinates, usually
 * insets its area slightly, and draws a fill before an outline. State flags such as toggled, down,
 * highlighted and focused mostly choose colours; only the toggled button also gets a thicker
 * outline.
 */
#include "editor/CustomLookAndFeel.h"

#include "editor/Fonts.h"

#include <cmath>

namespace QV
{

namespace
{
// Body and outline colours of the controls that are not part of the shared palette.
const juce::Colour buttonToggledBody { 0xff193a4d };
const juce::Colour buttonDownBody { 0xff121924 };
const juce::Colour buttonHighlightBody { 0xff222e40 };
const juce::Colour buttonHighlightOutline { 0xff4a6282 };
const juce::Colour comboFocusedBody { 0xff1c283a };
// Fills the thumb of both horizontal and vertical sliders. The ring drawn around it takes the
// orientation's accent.
const juce::Colour sliderThumbBody { 0xff0d1520 };
// knobTrack strokes the unfilled arc. knobTop and knobBottom are the ends of the knob face's
// vertical gradient, and knobRim is its outline.
const juce::Colour knobTrack { 0xff1f2a3a };
const juce::Colour knobTop { 0xff1f2b3e };
const juce::Colour knobBottom { 0xff141c28 };
const juce::Colour knobRim { 0xff33445c };

constexpr float thumbDiameter = 13.0f;

// A square of the given side centred on the point, ready for fillEllipse or drawEllipse.
juce::Rectangle<float> circleAround (juce::Point<float> centre, float diameter)
{
    return juce::Rectangle<float> (diameter, diameter).withCentre (centre);
}
} // namespace

// Only the framework-drawn parts need these ids; the overridden methods below pick their colours
// directly.
CustomLookAndFeel::CustomLookAndFeel()
{
    setColour (juce::ResizableWindow::backgroundColourId, Palette::windowBackground);
    setColour (juce::ComboBox::backgroundColourId, Palette::controlBackground);
    setColour (juce::ComboBox::textColourId, Palette::textPrimary);
    setColour (juce::ComboBox::outlineColourId, Palette::panelOutline);
    setColour (juce::PopupMenu::backgroundColourId, Palette::panelBackground);
    setColour (juce::PopupMenu::textColourId, Palette::textPrimary);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, Palette::highlightBackground);
    setColour (juce::PopupMenu::highlightedTextColourId, Palette::accentCyan);
}

CustomLookAndFeel::~CustomLookAndFeel() = default;

//==============================================================================
void CustomLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                              const juce::Colour& backgroundColour,
                                              bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // The one-pixel inset keeps the outline stroke, 1.0 or 1.5 wide and centred on the edge,
    // inside the button's bounds.
    const auto area = button.getLocalBounds().toFloat().reduced (1.0f);
    const auto toggled = button.getToggleState();

    // The toggle state wins over down and highlighted, so a latched button reads as latched.
    auto body = backgroundColour;

    if (toggled)
        body = buttonToggledBody;
    else if (shouldDrawButtonAsDown)
        body = buttonDownBody;
    else if (shouldDrawButtonAsHighlighted)
        body = buttonHighlightBody;

    g.setColour (body);
    g.fillRoundedRectangle (area, 6.0f);

    if (toggled)
    {
        g.setColour (Palette::accentCyan);
        g.drawRoundedRectangle (area, 6.0f, 1.5f);
    }
    else
    {
        // Untoggled buttons get a 1.0 outline that brightens on hover. Toggled buttons get the
        // thicker 1.5 cyan outline drawn above.
        g.setColour (shouldDrawButtonAsHighlighted ? buttonHighlightOutline : Palette::panelOutline);
        g.drawRoundedRectangle (area, 6.0f, 1.0f);
    }
}

void CustomLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button,
                                        bool shouldDrawButtonAsHighlighted, bool /*shouldDrawButtonAsDown*/)
{
    const auto text = button.getButtonText();

    // A button with no text draws nothing here, leaving only its background.
    if (text.isEmpty())
        return;

    // Text colour follows the same priority as the body: toggled first, then hover, then normal.
    // The down state is ignored.
    if (button.getToggleState())
        g.setColour (Palette::accentCyan);
    else if (shouldDrawButtonAsHighlighted)
        g.setColour (juce::Colours::white);
    else
        g.setColour (Palette::textPrimary);

    g.setFont (makeFont (12.0f, juce::Font::bold));
    // Shrinks or truncates the label to a single line, centred in the full bounds.
    g.drawFittedText (text, button.getLocalBounds(), juce::Justification::centred, 1);
}

//==============================================================================
void CustomLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    const auto area = juce::Rectangle<int> (0, 0, width, height).toFloat();

    g.setColour (Palette::panelBackground);
    g.fillRoundedRectangle (area, 6.0f);
    g.setColour (Palette::panelOutline);
    g.drawRoundedRectangle (area, 6.0f, 1.0f);
}

void CustomLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area,
                                           bool isSeparator, bool isActive, bool isHighlighted,
                                           bool /*isTicked*/, bool /*hasSubMenu*/,
                                           const juce::String& text, const juce::String& /*shortcutKeyText*/,
                                           const juce::Drawable* /*icon*/, const juce::Colour* /*textColour*/)
{
    if (isSeparator)
    {
        g.setColour (Palette::panelOutline);
        // A 1-pixel rule inset 4 px at each end. jmax stops a very narrow item from giving a
        // negative width.
        g.fillRect (area.getX() + 4, area.getY(), juce::jmax (0, area.getWidth() - 8), 1);
        return;
    }

    // The highlight fill is drawn only for active items, so a disabled item under the mouse gets
    // no background.
    if (isActive && isHighlighted)
    {
        g.setColour (Palette::highlightBackground);
        g.fillRoundedRectangle (area.toFloat().reduced (2.0f), 4.0f);
    }

    // Any highlighted item takes the cyan text, even when inactive. Otherwise, inactive items are
    // muted.
    if (isHighlighted)
        g.setColour (Palette::accentCyan);
    else
        g.setColour (isActive ? Palette::textPrimary : Palette::textMuted);

    g.setFont (makeFont (13.0f));
    // Text is inset 10 px on the left and right and kept to one line.
    g.drawFittedText (text, area.reduced (10, 0), juce::Justification::centredLeft, 1);
}

//==============================================================================
void CustomLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool /*isButtonDown*/,
                                      int /*buttonX*/, int /*buttonY*/, int /*buttonW*/, int /*buttonH*/,
                                      juce::ComboBox& box)
{
    const auto area = juce::Rectangle<int> (0, 0, width, height).toFloat().reduced (1.0f);
    // false asks whether the box itself holds focus, not one of its children.
    const auto focused = box.hasKeyboardFocus (false);

    g.setColour (focused ? comboFocusedBody : Palette::controlBackground);
    g.fillRoundedRectangle (area, 6.0f);
    g.setColour (focused ? Palette::accentCyan : Palette::panelOutline);
    g.drawRoundedRectangle (area, 6.0f, 1.0f);

    const auto w = (float) width;
    const auto midY = (float) height / 2.0f;

    juce::Path arrow;
    // A chevron 8 px wide and 4 px tall, ending 8 px from the right edge. For a 100×24 box it runs
    // (84, 10), (88, 14), (92, 10).
    arrow.startNewSubPath (w - 16.0f, midY - 2.0f);
    arrow.lineTo (w - 12.0f, midY + 2.0f);
    arrow.lineTo (w - 8.0f, midY - 2.0f);

    g.setColour (Palette::textMuted);
    g.strokePath (arrow, juce::PathStrokeType (1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

//==============================================================================
void CustomLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                          float sliderPos, float /*minSliderPos*/, float /*maxSliderPos*/,
                                          juce::Slider::SliderStyle /*style*/, juce::Slider& slider)
{
    const auto fx = (float) x;
    const auto fy = (float) y;
    const auto fw = (float) width;
    const auto fh = (float) height;

    // The slider knows its orientation better than the style argument (two- and three-value styles).
    if (slider.isHorizontal())
    {
        const auto cy = fy + fh / 2.0f;

        g.setColour (Palette::controlBackground);
        // The track is 4 px thick, centred on the slider's middle line and inset 6 px at both
        // ends.
        g.fillRoundedRectangle (fx + 6.0f, cy - 2.0f, juce::jmax (0.0f, fw - 12.0f), 4.0f, 2.0f);

        g.setColour (Palette::accentCyan);
        // The filled part runs from the track's left inset to the thumb's centre. A thumb left of
        // that inset gives zero width instead of a negative one.
        g.fillRoundedRectangle (fx + 6.0f, cy - 2.0f, juce::jmax (0.0f, sliderPos - (fx + 6.0f)), 4.0f, 2.0f);

        const auto thumb = circleAround ({ sliderPos, cy }, thumbDiameter);
        g.setColour (sliderThumbBody);
        g.fillEllipse (thumb);
        g.setColour (Palette::accentCyan);
        g.drawEllipse (thumb, 1.8f);
    }
    else
    {
        const auto cx = fx + fw / 2.0f;

        g.setColour (Palette::controlBackground);
        g.fillRoundedRectangle (cx - 2.0f, fy + 6.0f, 4.0f, juce::jmax (0.0f, fh - 12.0f), 2.0f);

        g.setColour (Palette::accentOrange);
        // Height from the thumb to the bottom inset. jmax drops it to zero if the thumb lies below
        // that point.
        g.fillRoundedRectangle (cx - 2.0f, sliderPos, 4.0f, juce::jmax (0.0f, fy + fh - 6.0f - sliderPos), 2.0f);

        const auto thumb = circleAround ({ cx, sliderPos }, thumbDiameter);
        g.setColour (sliderThumbBody);
        g.fillEllipse (thumb);
        g.setColour (Palette::accentOrange);
        g.drawEllipse (thumb, 1.8f);
    }
}

void CustomLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                          float sliderPosProportional, float rotaryStartAngle,
                                          float rotaryEndAngle, juce::Slider& slider)
{
    const auto area = juce::Rectangle<int> (x, y, width, height).toFloat().reduced (3.0f);
    const auto centre = area.getCentre();
    const auto cx = centre.x;
    const auto cy = centre.y;
    // Half the shorter side of the inset area, minus 3.5. For a 60×60 slider: the area is 54 wide,
    // so r = 27 − 3.5 = 23.5.
    const auto r = juce::jmin (area.getWidth(), area.getHeight()) / 2.0f - 3.5f;
    const juce::PathStrokeType arcStroke (3.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    juce::Path track;
    track.addCentredArc (cx, cy, r, r, 0.0f, rotaryStartAngle, rotaryEndAngle, true);
    g.setColour (knobTrack);
    g.strokePath (track, arcStroke);

    // Linear interpolation over the rotary range. For example, a start of −2.4 rad, an end of 2.4
    // rad and a position of 0.5 give 0, pointing straight up.
    const auto angle = rotaryStartAngle + sliderPosProportional * (rotaryEndAngle - rotaryStartAngle);

    // false means the colour is not looked up in parent components. A transparent result falls
    // back to the cyan accent.
    auto valueColour = slider.findColour (juce::Slider::rotarySliderFillColourId, false);

    if (valueColour.isTransparent())
        valueColour = Palette::accentCyan;

    juce::Path value;
    value.addCentredArc (cx, cy, r, r, 0.0f, rotaryStartAngle, angle, true);
    g.setColour (valueColour);
    g.strokePath (value, arcStroke);

    // The knob face sits 4 px inside the arcs and is drawn only when its radius exceeds 4. For r =
    // 23.5, k = 19.5 and the face is 39 px across.
    const auto k = r - 4.0f;

    if (k > 4.0f)
    {
        const auto knob = circleAround (centre, 2.0f * k);

        g.setGradientFill (juce::ColourGradient (knobTop, cx, cy - k, knobBottom, cx, cy + k, false));
        g.fillEllipse (knob);
        g.setColour (knobRim);
        g.drawEllipse (knob, 1.0f);

        // Angle 0 points straight up and angles grow clockwise, as for the arcs.
        const auto pointAt = [&] (float distance)
        {
            return juce::Point<float> (cx + distance * std::sin (angle), cy - distance * std::cos (angle));
        };

        g.setColour (valueColour);
        // The pointer spans 35% to 85% of the face radius, along the current value's angle.
        g.drawLine (juce::Line<float> (pointAt (0.35f * k), pointAt (0.85f * k)), 2.5f);
    }
}

} // namespace QV
