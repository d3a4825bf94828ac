/*
 * Draws one preset slot button and turns mouse gestures on it into the slot callbacks. The body
 * and outline colours depend on whether the slot is occupied and on whether the button is hovered
 * or pressed. A filled dot in the top corner marks an occupied slot. Each gesture, and each choice
 * in the right-button menu, passes only slotIndex to the callbacks, and an unset callback is
 * skipped.
 */
#include "editor/PresetSlotButton.h"

#include "editor/Fonts.h"
#include "editor/Palette.h"

namespace QV
{

namespace
{
const juce::Colour occupiedBody { 0xff1c2b3d };
const juce::Colour emptyBody { 0xff131a26 };
const juce::Colour occupiedHighlightOutline { 0xe600e5ff };
const juce::Colour occupiedOutline { 0x9900e5ff };
const juce::Colour emptyHighlightOutline { 0xff697383 };
const juce::Colour emptyOutline { 0x992d3c52 };
const juce::Colour emptyText { 0xa68a9eb8 };

// The ids start at 1 because showMenuAsync reports 0 when the menu is dismissed without a choice,
// and 0 matches neither branch.
enum MenuItem
{
    saveItem = 1,
    loadItem = 2
};
} // namespace

PresetSlotButton::PresetSlotButton()
    : juce::Button ({})
{
}

PresetSlotButton::~PresetSlotButton() = default;

juce::String PresetSlotButton::letter() const
{
    // For example, slotIndex 2 gives "C".
    return juce::String::charToString ((juce::juce_wchar) ('A' + slotIndex));
}

void PresetSlotButton::mouseDown (const juce::MouseEvent& e)
{
    // The base class is called first so the button keeps tracking its pressed and hover state. The
    // presses of a double-click also reach here, so a plain double-click runs onInfo before
    // mouseDoubleClick runs onLoad.
    juce::Button::mouseDown (e);

    // The right button is tested first, so a right-click with a modifier still opens the menu.
    if (e.mods.isRightButtonDown())
    {
        showSlotMenu();
        return;
    }

    if (e.mods.isAnyModifierKeyDown())
    {
        if (onSave)
            onSave (slotIndex);

        return;
    }

    if (onInfo)
        onInfo (slotIndex);
}

void PresetSlotButton::mouseDoubleClick (const juce::MouseEvent&)
{
    if (onLoad)
        onLoad (slotIndex);
}

void PresetSlotButton::showSlotMenu()
{
    juce::PopupMenu menu;
    menu.addItem (saveItem, "Save Current State to Slot " + letter(), true, false);

    if (occupied)
        menu.addItem (loadItem, "Load Preset Slot " + letter(), true, false);

    // The choice arrives after the menu has closed, possibly after the window (and this
    // button) has gone.
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this),
                        [safeButton = juce::Component::SafePointer<PresetSlotButton> (this)] (int result)
                        {
                            auto* button = safeButton.getComponent();

                            if (button == nullptr)
                                return;

                            if (result == saveItem && button->onSave)
                                button->onSave (button->slotIndex);
                            else if (result == loadItem && button->onLoad)
                                button->onLoad (button->slotIndex);
                        });
}

void PresetSlotButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // Reduced by 1.5 pixels so the outline stroke is not clipped at the component's edges.
    const auto area = getLocalBounds().toFloat().reduced (1.5f);

    auto body = occupied ? occupiedBody : emptyBody;

    if (shouldDrawButtonAsHighlighted)
        body = body.brighter (0.15f);

    // Both adjustments apply to a hovered, pressed button: it is brightened first, then darkened.
    if (shouldDrawButtonAsDown)
        body = body.darker (0.2f);

    g.setColour (body);
    g.fillRoundedRectangle (area, 4.0f);

    if (occupied)
    {
        g.setColour (shouldDrawButtonAsHighlighted ? occupiedHighlightOutline : occupiedOutline);
        g.drawRoundedRectangle (area, 4.0f, 1.2f);
    }
    else
    {
        g.setColour (shouldDrawButtonAsHighlighted ? emptyHighlightOutline : emptyOutline);
        g.drawRoundedRectangle (area, 4.0f, 1.0f);
    }

    g.setFont (makeFont (12.0f, occupied ? juce::Font::bold : juce::Font::plain));
    // Text on an empty slot takes the primary colour only while it is hovered.
    g.setColour (occupied || shouldDrawButtonAsHighlighted ? Palette::textPrimary : emptyText);
    g.drawText (getButtonText(), area.toNearestInt(), juce::Justification::centred, true);

    if (occupied)
    {
        g.setColour (Palette::accentCyan);
        // The dot is 3 pixels wide and starts 5.5 pixels left of the area's right edge, so it ends
        // 2.5 pixels inside that edge, at a fixed height.
        g.fillEllipse (area.getRight() - 5.5f, 4.5f, 3.0f, 3.0f);
    }
}

} // namespace QV
