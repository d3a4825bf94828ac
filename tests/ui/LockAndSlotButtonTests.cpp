// The padlock and preset-slot buttons: their drawing per state, what each mouse gesture
// reports, and the slot menu, including a choice that arrives after the button is gone.

#include "editor/CustomLookAndFeel.h"
#include "editor/LockIconButton.h"
#include "editor/Palette.h"
#include "editor/PresetSlotButton.h"
#include "support/UiTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace QV::UiTest;
namespace Palette = QV::Palette;

// paintButton is protected; the drawing tests call it with every flag combination.
struct PaintableLock : QV::LockIconButton
{
    // LockIconButton takes a name, and the click test reads "Lock" back through getName.
    PaintableLock() : QV::LockIconButton ("Lock") {}
    using QV::LockIconButton::paintButton;
};

// Default-constructed; occupied and the button text are set per test before painting.
struct PaintableSlot : QV::PresetSlotButton
{
    using QV::PresetSlotButton::paintButton;
};

// The image takes the button's current width and height, so setSize must come before this call.
template <typename ButtonType>
juce::Image paint (ButtonType& button, bool highlighted, bool down)
{
    // The highlighted and down flags go straight to paintButton, so each state can be drawn
    // without a real mouse.
    return render (button.getWidth(), button.getHeight(),
                   [&] (juce::Graphics& g)
                   { button.paintButton (g, highlighted, down); });
}

/** rgb of a pixel drawn over transparency, with its alpha near the expected one. */
testing::AssertionResult edgeIs (const juce::Image& image, int x, int y, juce::Colour rgb, int expectedAlpha)
{
    // Tolerances: rgb within 8, alpha within 24. An outlineAlpha of 161 therefore accepts alphas
    // 137 to 185.
    const auto p = pixelAt (image, x, y);

    // Both alphas are forced to 255 before comparing, so only the rgb is compared here and partial
    // coverage is checked separately against expectedAlpha.
    if (colourDistance (p.withAlpha ((juce::uint8) 255), rgb.withAlpha ((juce::uint8) 255)) > 8
        || std::abs (p.getAlpha() - expectedAlpha) > 24)
        return testing::AssertionFailure() << "edge pixel (" << x << ", " << y << ") is 0x" << p.toDisplayString (true)
                                           << ", expected rgb 0x" << rgb.toDisplayString (false) << " at alpha ~"
                                           << expectedAlpha;

    return testing::AssertionSuccess();
}

//==============================================================================
// Padlock, 28 x 24: area (2, 2, 24, 20), centre (14, 12).

struct LockCase
{
    const char* name;
    bool locked;
    bool highlighted;
    bool down;
    // Icon and outline are full ARGB values. The icon's alpha matters because the icon is expected
    // to be blended over the body.
    juce::uint32 icon;
    juce::uint32 outline;
    int outlineAlpha; // of the outermost column, x = 1
};

class LockDrawing : public testing::TestWithParam<LockCase>
{
protected:
    // The base is chosen by the locked state, brightened by 0.12 when highlighted, then darkened
    // by 0.15 when down. The darkening is not the inverse of the brightening, so a state with both
    // flags set gives a colour of its own.
    static juce::Colour expectedBody (const LockCase& c)
    {
        auto body = juce::Colour (c.locked ? 0xff182d3f : 0xff141c28);

        if (c.highlighted)
            body = body.brighter (0.12f);

        if (c.down)
            body = body.darker (0.15f);

        return body;
    }
};

TEST_P (LockDrawing, BodyOutlineAndIconFollowTheState)
{
    const auto& c = GetParam();
    PaintableLock lock;
    lock.setSize (28, 24);
    // dontSendNotification keeps onClick from running while the state is set up.
    lock.setToggleState (c.locked, juce::dontSendNotification);

    const auto image = paint (lock, c.highlighted, c.down);
    const auto icon = juce::Colour (c.icon);

    // (4, 12) is inside the area but left of the icon, so it shows the plain body within a
    // tolerance of 1.
    EXPECT_TRUE (pixelIs (image, 4, 12, expectedBody (c), 1)) << "body beside the padlock";
    EXPECT_TRUE (edgeIs (image, 1, 12, juce::Colour (c.outline), c.outlineAlpha));

    // The icon colour is laid over the body with overlaidWith, so an icon with partial alpha is
    // expected to show the body through it.
    EXPECT_TRUE (pixelIs (image, 9, 17, expectedBody (c).overlaidWith (icon), 2)) << "lock body";
    // The keyhole is expected in the window background in every state, whatever the body and icon
    // colours are.
    EXPECT_TRUE (pixelIs (image, 14, 14, Palette::windowBackground, 2)) << "keyhole";
    // A wider tolerance of 6 allows for antialiasing on the thin shackle stroke.
    EXPECT_TRUE (pixelIs (image, 9, 8, expectedBody (c).overlaidWith (icon), 6)) << "left leg of the shackle";

    // The closed shackle comes down to the body on the right; the open one stops 4 pixels above.
    if (c.locked)
        EXPECT_TRUE (pixelIs (image, 18, 9, expectedBody (c).overlaidWith (icon), 6)) << "right leg";
    else
        EXPECT_TRUE (pixelIs (image, 18, 9, expectedBody (c), 1)) << "gap under the open shackle";
}

// In the locked cases, highlight and down change only the body, so icon, outline and alpha repeat.
// In the unlocked cases, highlight switches the icon and outline values and drops the outer
// column's alpha from 128 to 64.
INSTANTIATE_TEST_SUITE_P (
    States, LockDrawing,
    testing::Values (
        LockCase { "locked", true, false, false, 0xff00e5ff, 0xff00e5ff, 161 },
        LockCase { "lockedHighlighted", true, true, false, 0xff00e5ff, 0xff00e5ff, 161 }, // only the body brightens
        LockCase { "lockedDown", true, true, true, 0xff00e5ff, 0xff00e5ff, 161 },
        LockCase { "unlocked", false, false, false, 0xb28a9eb8, 0xff2d3c52, 128 },
        LockCase { "unlockedHighlighted", false, true, false, 0xfff0f6fc, 0xff00e5ff, 64 },
        LockCase { "unlockedDown", false, false, true, 0xb28a9eb8, 0xff2d3c52, 128 },
        LockCase { "unlockedHighlightedDown", false, true, true, 0xfff0f6fc, 0xff00e5ff, 64 }),
    [] (const testing::TestParamInfo<LockCase>& info)
    { return std::string (info.param.name); });

// The button starts untoggled, and getClickingTogglesState makes each click flip the state.
TEST (LockButton, ClickFlipsTheToggleState)
{
    QV::LockIconButton lock ("Lock");
    EXPECT_EQ (lock.getName(), juce::String ("Lock"));
    EXPECT_TRUE (lock.getClickingTogglesState());

    int clicks = 0;
    lock.onClick = [&]
    { ++clicks; };

    // From an untoggled start, three clicks give true, false, true.
    const std::vector<bool> expected { true, false, true };

    for (size_t i = 0; i < expected.size(); ++i)
    {
        // In JUCE, triggerClick delivers the click through the message queue, so messages are
        // pumped before the state is read.
        lock.triggerClick();
        pumpMessages (20);
        EXPECT_EQ (lock.getToggleState(), expected[i]) << "after click " << i + 1;
    }

    // onClick runs once per click: three clicks give three calls.
    EXPECT_EQ (clicks, 3);
}

//==============================================================================
// Slot button, 30 x 24: area (1.5, 1.5, 27, 21).

struct SlotCase
{
    const char* name;
    bool occupied;
    bool highlighted;
    bool down;
};

class SlotDrawing : public testing::TestWithParam<SlotCase>
{
protected:
    // The base is chosen by occupied, brightened by 0.15 when highlighted, then darkened by 0.2
    // when down. These factors differ from the padlock's.
    static juce::Colour expectedBody (const SlotCase& c)
    {
        auto body = juce::Colour (c.occupied ? 0xff1c2b3d : 0xff131a26);

        if (c.highlighted)
            body = body.brighter (0.15f);

        if (c.down)
            body = body.darker (0.2f);

        return body;
    }

    // Only occupied and highlighted choose the outline, and down plays no part. Its alpha comes
    // from the chosen value itself.
    static juce::Colour expectedOutline (const SlotCase& c)
    {
        if (c.occupied)
            return juce::Colour (c.highlighted ? 0xe600e5ff : 0x9900e5ff);

        return juce::Colour (c.highlighted ? 0xff697383 : 0x992d3c52);
    }

    // An empty slot that is not highlighted gets a dimmer text value. Occupied or highlighted
    // slots use the primary text colour.
    static juce::Colour expectedText (const SlotCase& c)
    {
        return c.occupied || c.highlighted ? Palette::textPrimary : juce::Colour (0xa68a9eb8);
    }
};

TEST_P (SlotDrawing, BodyOutlineTextAndDotFollowTheState)
{
    const auto& c = GetParam();
    PaintableSlot slot;
    slot.setSize (30, 24);
    slot.setButtonText ("W");
    // occupied is a plain public field, so setting it triggers nothing.
    slot.occupied = c.occupied;

    const auto image = paint (slot, c.highlighted, c.down);
    const auto body = expectedBody (c);

    // (4, 12) lies inside the area, left of the letter, so it shows the body alone.
    EXPECT_TRUE (pixelIs (image, 4, 12, body, 1));

    // Column 1 is half body (the area starts at 1.5) under the whole outline stroke.
    EXPECT_TRUE (pixelIs (image, 1, 12, body.withMultipliedAlpha (0.5f).overlaidWith (expectedOutline (c)), 10));

    // The dot near the top right corner marks an occupied slot.
    EXPECT_TRUE (pixelIs (image, 24, 5, c.occupied ? Palette::accentCyan : body, 2));

    // Glyph cores carry the text colour over the body.
    auto strongest = body;

    // The scan searches 14 x 16 pixels around the letter for the pixel farthest from the body. If
    // nothing is drawn, strongest stays the body and the check below fails.
    for (int y = 4; y < 20; ++y)
        for (int x = 8; x < 22; ++x)
            if (colourDistance (pixelAt (image, x, y), body) > colourDistance (strongest, body))
                strongest = pixelAt (image, x, y);

    // A distance of 8 allows for a glyph core that is not fully covered.
    EXPECT_LE (colourDistance (strongest, body.overlaidWith (expectedText (c))), 8)
        << "strongest ink 0x" << strongest.toDisplayString (true);
}

// emptyDown and occupiedDown set highlighted too, as a pressed button under the mouse would.
// occupiedDownOnly covers down without highlight.
INSTANTIATE_TEST_SUITE_P (
    States, SlotDrawing,
    testing::Values (SlotCase { "empty", false, false, false },
                     SlotCase { "emptyHighlighted", false, true, false },
                     SlotCase { "emptyDown", false, true, true },
                     SlotCase { "occupied", true, false, false },
                     SlotCase { "occupiedHighlighted", true, true, false },
                     SlotCase { "occupiedDown", true, true, true },
                     SlotCase { "occupiedDownOnly", true, false, true }),
    [] (const testing::TestParamInfo<SlotCase>& info)
    { return std::string (info.param.name); });

TEST (SlotDrawingText, OccupiedLetterIsBoldEmptyIsPlain)
{
    // Sums the colour distance of every pixel in the letter region. The result grows with how much
    // ink the letter lays down.
    const auto inkOf = [] (bool occupied)
    {
        PaintableSlot slot;
        slot.setSize (30, 24);
        slot.setButtonText ("H");
        slot.occupied = occupied;

        // Drawn highlighted, so that both letters have the same colour and only the weight differs.
        const auto image = paint (slot, true, false);
        // The body is read from the image itself, so a change in body colour between states does
        // not affect the sum.
        const auto body = pixelAt (image, 4, 12);
        int ink = 0; // total distance from the body: the amount of text colour laid down

        for (int y = 4; y < 20; ++y)
            for (int x = 8; x < 22; ++x)
                ink += colourDistance (pixelAt (image, x, y), body);

        return ink;
    };

    const auto bold = inkOf (true);
    const auto plain = inkOf (false);
    // plain / 5 is integer division. With plain = 1000, bold must exceed 1200, so the bold letter
    // needs over 20% more ink.
    EXPECT_GT (bold, plain + plain / 5) << "bold " << bold << ", plain " << plain;
}

//==============================================================================
// Gestures. The presses call the handlers directly; the menu needs a display.

struct Recorder
{
    // Each callback records its verb with the slot number it was given, so tests check both the
    // order of requests and which index was passed.
    void attach (QV::PresetSlotButton& b)
    {
        b.onSave = [this] (int slot)
        { calls.push_back ("save " + std::to_string (slot)); };
        b.onLoad = [this] (int slot)
        { calls.push_back ("load " + std::to_string (slot)); };
        b.onInfo = [this] (int slot)
        { calls.push_back ("info " + std::to_string (slot)); };
    }

    std::vector<std::string> calls;
};

class SlotGestures : public testing::Test
{
protected:
    void SetUp() override
    {
        // Held in a unique_ptr so tests can delete the button while its menu is still open.
        slot = std::make_unique<QV::PresetSlotButton>();
        // Index 2 is what every recorded call in these tests carries, unless a test changes it.
        slot->slotIndex = 2;
        slot->setButtonText ("C");
        // The bounds put the press point (15, 12) inside the button.
        slot->setBounds (0, 0, 30, 24);
        recorder.attach (*slot);
    }

    void TearDown() override
    {
        // Closes any menu a test left open and pumps until it has gone, so no menu carries over
        // into the next test.
        juce::PopupMenu::dismissAllActiveMenus();
        pumpMessages (30);
    }

    std::unique_ptr<QV::PresetSlotButton> slot;
    Recorder recorder;
};

struct PressCase
{
    const char* name;
    MouseButton button;
    // A ModifierKeys flag set. modifiers() combines it with the mouse button.
    int keys;
    bool occupied;
    // Plain strings: a table of JUCE objects would outlive JUCE's leak detector.
    std::vector<std::string> expectedCalls;
    std::vector<std::string> expectedMenu; // empty: no menu opens
};

// The exact item texts of the menu for the fixture's slot, shared by the press table and the
// choice tests.
const std::string saveC = "Save Current State to Slot C";
const std::string loadC = "Load Preset Slot C";

// Converts the open menu's item texts to std::string, so they compare directly with the table's
// expectedMenu.
std::vector<std::string> openMenuItems()
{
    std::vector<std::string> items;

    for (const auto& text : activeMenuItemTexts())
        items.push_back (text.toStdString());

    return items;
}

// The menu is read and chosen from right after it opens: without a window manager the
// framework may close an open menu for want of keyboard focus at any later moment.

class SlotPress : public SlotGestures,
                  public testing::WithParamInterface<PressCase>
{
};

// Only a mouse-down is sent. Calls and the menu are checked at once, so the handlers must act on
// the press itself, with no release.
TEST_P (SlotPress, ModifiersDecideBetweenInfoSaveAndMenu)
{
    const auto& c = GetParam();
    slot->occupied = c.occupied;

    MouseDriver mouse (*slot);
    mouse.down ({ 15.0f, 12.0f }, modifiers (c.button, c.keys));

    EXPECT_EQ (recorder.calls, c.expectedCalls);
    EXPECT_EQ (openMenuItems(), c.expectedMenu);
    // A menu window must exist exactly when items are expected, so an empty menu window would fail
    // too.
    EXPECT_EQ (activeMenuWindow() != nullptr, ! c.expectedMenu.empty());
}

using MK = juce::ModifierKeys;

// Left and middle presses report info when plain and save with shift, ctrl, alt or command. A
// right press never calls a handler: it opens a menu, which always holds the save item and adds
// load only for an occupied slot, whatever modifiers are held.
INSTANTIATE_TEST_SUITE_P (
    Presses, SlotPress,
    testing::Values (
        PressCase { "plainEmpty", MouseButton::left, 0, false, { "info 2" }, {} },
        PressCase { "plainOccupied", MouseButton::left, 0, true, { "info 2" }, {} },
        PressCase { "shiftEmpty", MouseButton::left, MK::shiftModifier, false, { "save 2" }, {} },
        PressCase { "shiftOccupied", MouseButton::left, MK::shiftModifier, true, { "save 2" }, {} },
        PressCase { "ctrlEmpty", MouseButton::left, MK::ctrlModifier, false, { "save 2" }, {} },
        PressCase { "ctrlOccupied", MouseButton::left, MK::ctrlModifier, true, { "save 2" }, {} },
        PressCase { "altEmpty", MouseButton::left, MK::altModifier, false, { "save 2" }, {} },
        PressCase { "altOccupied", MouseButton::left, MK::altModifier, true, { "save 2" }, {} },
        PressCase { "commandOccupied", MouseButton::left, MK::commandModifier, true, { "save 2" }, {} },
        PressCase { "middleWithShift", MouseButton::middle, MK::shiftModifier, true, { "save 2" }, {} },
        PressCase { "middlePlain", MouseButton::middle, 0, true, { "info 2" }, {} },
        PressCase { "rightEmpty", MouseButton::right, 0, false, {}, { saveC } },
        PressCase { "rightOccupied", MouseButton::right, 0, true, {}, { saveC, loadC } },
        PressCase { "rightShiftEmpty", MouseButton::right, MK::shiftModifier, false, {}, { saveC } },
        PressCase { "rightShiftOccupied", MouseButton::right, MK::shiftModifier, true, {}, { saveC, loadC } },
        PressCase { "rightCtrlOccupied", MouseButton::right, MK::ctrlModifier, true, {}, { saveC, loadC } },
        PressCase { "rightAltOccupied", MouseButton::right, MK::altModifier, true, {}, { saveC, loadC } }),
    [] (const testing::TestParamInfo<PressCase>& info)
    { return std::string (info.param.name); });

TEST_F (SlotGestures, DoubleClickReportsTheInfoTwiceThenLoads)
{
    slot->occupied = true;
    MouseDriver mouse (*slot);
    // Each of the two presses reports info on its own, and the double-click then adds a load. That
    // makes three calls in order.
    mouse.doubleClick ({ 15.0f, 12.0f });

    EXPECT_EQ (recorder.calls, (std::vector<std::string> { "info 2", "info 2", "load 2" }));
}

TEST_F (SlotGestures, DoubleClickLoadsAnEmptySlotToo)
{
    // The slot decides nothing itself: the processor answers for an empty slot.
    MouseDriver mouse (*slot);
    mouse.doubleClick ({ 15.0f, 12.0f });

    EXPECT_EQ (recorder.calls, (std::vector<std::string> { "info 2", "info 2", "load 2" }));
}

TEST_F (SlotGestures, ShiftDoubleClickSavesTwiceThenLoads)
{
    MouseDriver mouse (*slot);
    // Shift makes each press save, but the double-click still loads rather than saving a third
    // time.
    mouse.doubleClick ({ 15.0f, 12.0f }, modifiers (MouseButton::left, MK::shiftModifier));

    EXPECT_EQ (recorder.calls, (std::vector<std::string> { "save 2", "save 2", "load 2" }));
}

// With no onSave, onLoad or onInfo set, every gesture must run without calling an empty function.
// Each right press still opens a menu, and each choice must close it. SUCCEED marks the test
// passed once nothing has failed or crashed.
TEST_F (SlotGestures, ButtonWithoutCallbacksIgnoresEveryGesture)
{
    // This button's slotIndex is never set here, and its menu texts name slot A, not the fixture's
    // C.
    QV::PresetSlotButton bare;
    bare.setBounds (0, 0, 30, 24);
    bare.occupied = true;
    MouseDriver mouse (bare);

    mouse.click ({ 15.0f, 12.0f });
    mouse.click ({ 15.0f, 12.0f }, modifiers (MouseButton::left, MK::shiftModifier));
    mouse.doubleClick ({ 15.0f, 12.0f });
    mouse.down ({ 15.0f, 12.0f }, modifiers (MouseButton::right));
    ASSERT_TRUE (chooseActiveMenuItem ("Load Preset Slot A"));
    pumpMessages (30);
    // The load choice must close the menu, or the second right press below would meet a menu that
    // is still open.
    ASSERT_TRUE (activeMenuWindow() == nullptr);

    mouse.down ({ 15.0f, 12.0f }, modifiers (MouseButton::right));
    ASSERT_TRUE (chooseActiveMenuItem ("Save Current State to Slot A"));
    pumpMessages (30);
    SUCCEED();
}

//==============================================================================
struct MenuChoiceCase
{
    const char* name;
    // The empty string is how the table marks a dismissal. It is never searched for as an item.
    std::string item; // empty: the menu is dismissed
    std::vector<std::string> expectedCalls;
};

class SlotMenuChoice : public SlotGestures,
                       public testing::WithParamInterface<MenuChoiceCase>
{
};

TEST_P (SlotMenuChoice, ChoosingAnItemRunsItsRequestOnce)
{
    slot->occupied = true;
    MouseDriver mouse (*slot);
    mouse.down ({ 15.0f, 12.0f }, modifiers (MouseButton::right));
    // ASSERT stops the test here, so no choice is attempted on a menu that did not open.
    ASSERT_NE (activeMenuWindow(), nullptr);

    if (GetParam().item.empty())
        EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
    else
        ASSERT_TRUE (chooseActiveMenuItem (GetParam().item));

    // The result of a menu choice arrives through the message queue, so pumping is needed before
    // the calls are read.
    pumpMessages (50);
    EXPECT_EQ (activeMenuWindow(), nullptr);
    // Exactly one call for a chosen item and none for a dismissal, so a choice may not also fire
    // any press handler.
    EXPECT_EQ (recorder.calls, GetParam().expectedCalls);
}

INSTANTIATE_TEST_SUITE_P (Choices, SlotMenuChoice,
                          testing::Values (MenuChoiceCase { "save", saveC, { "save 2" } },
                                           MenuChoiceCase { "load", loadC, { "load 2" } },
                                           MenuChoiceCase { "dismissed", {}, {} }),
                          [] (const testing::TestParamInfo<MenuChoiceCase>& info)
                          { return std::string (info.param.name); });

TEST_F (SlotGestures, MenuChoiceReadsTheSlotNumberWhenChosen)
{
    MouseDriver mouse (*slot);
    mouse.down ({ 15.0f, 12.0f }, modifiers (MouseButton::right));

    // The index changes after the menu opens and before the choice. Expecting "save 5" shows that
    // the index is read when the item is chosen, not when the menu opens.
    slot->slotIndex = 5;
    ASSERT_TRUE (chooseActiveMenuItem (saveC));
    pumpMessages (50);

    EXPECT_EQ (recorder.calls, (std::vector<std::string> { "save 5" }));
}

TEST_F (SlotGestures, ChoiceAfterTheButtonIsDeletedDoesNothing)
{
    slot->occupied = true;
    MouseDriver mouse (*slot);
    mouse.down ({ 15.0f, 12.0f }, modifiers (MouseButton::right));
    ASSERT_NE (activeMenuWindow(), nullptr);

    // Deletes the button but not the recorder, so any request that still ran would show up in
    // calls.
    slot.reset();

    // Chosen before the menu notices that its target has gone.
    ASSERT_TRUE (chooseActiveMenuItem (loadC));
    pumpMessages (50);

    EXPECT_TRUE (recorder.calls.empty());
    EXPECT_EQ (activeMenuWindow(), nullptr);
}

TEST_F (SlotGestures, MenuOutlivingItsButtonClosesWithoutARequest)
{
    slot->occupied = true;
    MouseDriver mouse (*slot);
    mouse.down ({ 15.0f, 12.0f }, modifiers (MouseButton::right));
    ASSERT_NE (activeMenuWindow(), nullptr);

    slot.reset();
    // Three hundred pumps give the menu time to close on its own after its button is gone.
    pumpMessages (300); // the menu's own timer closes it

    EXPECT_EQ (activeMenuWindow(), nullptr);
    EXPECT_TRUE (recorder.calls.empty());
}

TEST_F (SlotGestures, MenuIsDrawnByTheDefaultLookAndFeelNotTheWindows)
{
    QV::CustomLookAndFeel laf;
    // The custom look-and-feel is set on the slot so the test can check that the menu does not
    // pick it up.
    slot->setLookAndFeel (&laf);

    MouseDriver mouse (*slot);
    mouse.down ({ 15.0f, 12.0f }, modifiers (MouseButton::right));

    auto* menu = activeMenuWindow();
    ASSERT_NE (menu, nullptr);
    EXPECT_EQ (&menu->getLookAndFeel(), &juce::LookAndFeel::getDefaultLookAndFeel());
    // The cast gives both sides the same pointer type for the comparison.
    EXPECT_NE (&menu->getLookAndFeel(), static_cast<juce::LookAndFeel*> (&laf));

    juce::PopupMenu::dismissAllActiveMenus();
    pumpMessages (30);
    // Clears the slot's pointer before the local look-and-feel is destroyed at the end of the
    // test, while the fixture's slot still exists.
    slot->setLookAndFeel (nullptr);
}

} // namespace
