/*
 * Draws a padlock toggle button whose look follows its toggle state, hover and press. paintButton
 * reads getToggleState on each repaint. It fills a rounded body in a state-dependent shade and
 * draws an outline. On top it draws the padlock: a filled body with a keyhole punched out, and a
 * stroked shackle path whose legs and height change between locked and open.
 */
#include "editor/LockIconButton.h"

#include "editor/Palette.h"

namespace QV
{

namespace
{
const juce::Colour lockedBody { 0xff182d3f };
const juce::Colour unlockedBody { 0xff141c28 };
const juce::Colour lockedOutline { 0xe600e5ff };
const juce::Colour unlockedHighlightOutline { 0x8000e5ff };
const juce::Colour unlockedIcon { 0xb28a9eb8 };

constexpr float shackleHalfWidth = 4.2f;
} // namespace

LockIconButton::LockIconButton (const juce::String& buttonName)
    : juce::Button (buttonName)
{
    // Without this a click would fire the button but never change getToggleState, so the padlock
    // would never be drawn closed.
    setClickingTogglesState (true);
}

LockIconButton::~LockIconButton() = default;

void LockIconButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const auto locked = getToggleState();
    // The 2-pixel inset keeps the outline inside the bounds: a stroke is centred on the edge, so
    // the 1.4 width spills only 0.7 outward.
    const auto area = getLocalBounds().toFloat().reduced (2.0f);
    const auto cx = area.getCentreX();
    const auto cy = area.getCentreY();

    auto body = locked ? lockedBody : unlockedBody;

    if (shouldDrawButtonAsHighlighted)
        body = body.brighter (0.12f);

    // Hover and press can both apply: the shade is brightened first, then darkened.
    if (shouldDrawButtonAsDown)
        body = body.darker (0.15f);

    g.setColour (body);
    g.fillRoundedRectangle (area, 5.0f);

    // A locked padlock stays cyan under the mouse: only the body answers the hover.
    if (locked)
    {
        g.setColour (lockedOutline);
        g.drawRoundedRectangle (area, 5.0f, 1.4f);
    }
    else
    {
        g.setColour (shouldDrawButtonAsHighlighted ? unlockedHighlightOutline : Palette::panelOutline);
        g.drawRoundedRectangle (area, 5.0f, 1.0f);
    }

    const auto icon = locked ? Palette::accentCyan
                             : (shouldDrawButtonAsHighlighted ? Palette::textPrimary : unlockedIcon);

    g.setColour (icon);
    g.fillRoundedRectangle (cx - 6.5f, cy - 1.0f, 13.0f, 9.5f, 2.0f);

    // The keyhole is painted in the window background over the icon body, so it reads as a hole.
    g.setColour (Palette::windowBackground);
    g.fillEllipse (cx - 1.25f, cy + 1.2f, 2.5f, 2.5f);
    g.fillRect (juce::Rectangle<float> (cx - 0.75f, cy + 2.8f, 1.5f, 2.8f));

    // The open shackle is lifted by 2 pixels and its right leg stops above the body.
    const auto legTop = locked ? cy - 5.5f : cy - 7.5f;

    juce::Path shackle;
    shackle.startNewSubPath (cx - shackleHalfWidth, locked ? cy : cy - 1.5f);
    shackle.lineTo (cx - shackleHalfWidth, legTop);
    // JUCE measures arc angles clockwise from 12 o'clock, so -halfPi to halfPi runs from the left
    // leg's top over the crown to the right leg's top. The radius equals shackleHalfWidth, so the
    // arc meets both legs; false joins it to the leg instead of starting a new sub-path.
    shackle.addCentredArc (cx, legTop, shackleHalfWidth, shackleHalfWidth, 0.0f,
                           -juce::MathConstants<float>::halfPi, juce::MathConstants<float>::halfPi, false);
    // Open, the right leg runs only from cy - 7.5 to cy - 5, which leaves a 4-pixel gap above the
    // body's top at cy - 1.
    shackle.lineTo (cx + shackleHalfWidth, locked ? cy : cy - 5.0f);

    g.setColour (icon);
    g.strokePath (shackle, juce::PathStrokeType (1.9f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

} // namespace QV
