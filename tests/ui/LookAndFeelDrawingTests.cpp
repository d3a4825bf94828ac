// The look-and-feel's drawing, routine by routine, into images: a few interior pixels per
// state rather than whole-image goldens, so that font rasterising does not matter.

#include "editor/CustomLookAndFeel.h"
#include "editor/Palette.h"
#include "support/UiTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace
{

using namespace QV::UiTest;
namespace Palette = QV::Palette;

// Pixels whose alpha is at least this much are the core of a stroke or a glyph.
constexpr int inkAlpha = 160;

/** Every strongly inked pixel of area has rgb (drawn over transparency, the colour of an
    antialiased pixel keeps its rgb); and there is at least one. */
testing::AssertionResult inkIs (const juce::Image& image, juce::Rectangle<int> area, juce::Colour rgb, int tolerance = 4)
{
    // Only pixels with alpha at or above inkAlpha are counted and checked. Fainter antialiased
    // fringes are skipped.
    int inked = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = pixelAt (image, x, y);

            if (p.getAlpha() < inkAlpha)
                continue;

            ++inked;

            // Both alphas are forced to 255, so a core pixel with less than full coverage still
            // matches on rgb.
            if (colourDistance (p.withAlpha ((juce::uint8) 255), rgb.withAlpha ((juce::uint8) 255)) > tolerance)
                return testing::AssertionFailure() << "ink at (" << x << ", " << y << ") is 0x"
                                                   << p.toDisplayString (true) << ", expected rgb 0x"
                                                   << rgb.toDisplayString (false);
        }
    }

    // Without this check, an area that drew nothing would pass, because no pixel could fail the
    // colour test.
    if (inked == 0)
        return testing::AssertionFailure() << "nothing drawn in the area";

    return testing::AssertionSuccess();
}

/** The pixel's rgb (ignoring how much of it is covered) and an alpha near the expected one. */
testing::AssertionResult edgeIs (const juce::Image& image, int x, int y, juce::Colour rgb, int expectedAlpha,
                                 int alphaTolerance = 24)
{
    const auto p = pixelAt (image, x, y);

    // Tighter on rgb than the slot test's version (6 instead of 8). The alpha tolerance is a
    // parameter, with a default of 24.
    if (colourDistance (p.withAlpha ((juce::uint8) 255), rgb.withAlpha ((juce::uint8) 255)) > 6
        || std::abs (p.getAlpha() - expectedAlpha) > alphaTolerance)
        return testing::AssertionFailure() << "edge pixel (" << x << ", " << y << ") is 0x" << p.toDisplayString (true)
                                           << ", expected rgb 0x" << rgb.toDisplayString (false) << " at alpha ~"
                                           << expectedAlpha;

    return testing::AssertionSuccess();
}

bool isBlank (const juce::Image& image)
{
    // Tolerance 0 counts only pixels that exactly match transparent black. The image is blank when
    // that count equals every pixel.
    return countPixelsNear (image, image.getBounds(), juce::Colours::transparentBlack, 0)
           == image.getWidth() * image.getHeight();
}

class LookAndFeelDrawing : public testing::Test
{
protected:
    // Each test gets its own instance. The draw routines are called on it directly rather than
    // through a component's look-and-feel.
    QV::CustomLookAndFeel laf;
};

//==============================================================================
TEST_F (LookAndFeelDrawing, SetsTheFrameworkColoursOfBoxesAndMenus)
{
    // Each framework colour id paired with the palette colour the look-and-feel must return for
    // it.
    const std::pair<int, juce::Colour> expected[] {
        { juce::ResizableWindow::backgroundColourId, Palette::windowBackground },
        { juce::ComboBox::backgroundColourId, Palette::controlBackground },
        { juce::ComboBox::textColourId, Palette::textPrimary },
        { juce::ComboBox::outlineColourId, Palette::panelOutline },
        { juce::PopupMenu::backgroundColourId, Palette::panelBackground },
        { juce::PopupMenu::textColourId, Palette::textPrimary },
        { juce::PopupMenu::highlightedBackgroundColourId, Palette::highlightBackground },
        { juce::PopupMenu::highlightedTextColourId, Palette::accentCyan },
    };

    // The id is printed in hex on failure, since the ids are plain integers.
    for (const auto& [id, colour] : expected)
        EXPECT_EQ (laf.findColour (id), colour) << "colour id 0x" << juce::String::toHexString (id);

    // Everything else stays the dark scheme's.
    const juce::LookAndFeel_V4 plain;
    EXPECT_EQ (laf.findColour (juce::TextButton::buttonColourId), plain.findColour (juce::TextButton::buttonColourId));
    EXPECT_EQ (laf.findColour (juce::Slider::rotarySliderFillColourId), plain.findColour (juce::Slider::rotarySliderFillColourId));
}

TEST_F (LookAndFeelDrawing, ExposesTheSharedPalette)
{
    EXPECT_EQ (QV::CustomLookAndFeel::accentCyan, juce::Colour (0xff00e5ff));
    // Compares addresses: the class member must be the very Palette object, not a copy of it.
    EXPECT_EQ (&QV::CustomLookAndFeel::accentOrange, &Palette::accentOrange);
    EXPECT_EQ (QV::CustomLookAndFeel::windowBackground, juce::Colour (0xff0d1117));
    EXPECT_EQ (QV::CustomLookAndFeel::textMuted, juce::Colour (0xff8a9eb8));
}

//==============================================================================
struct ButtonCase
{
    const char* name;
    bool toggled;
    bool down;
    bool highlighted;
    // The expected fill at two interior points, near the left edge and near the top right.
    juce::uint32 body;
    juce::uint32 outline;
    int outlineAlpha; // coverage of the outermost pixel column: thickness 1.5 gives 3/4, 1.0 half
    juce::uint32 text;
};

class TextButtonDrawing : public LookAndFeelDrawing,
                          public testing::WithParamInterface<ButtonCase>
{
};

// In the normal case, the expected body equals passedIn, so an untoggled, idle button must fill
// with the colour it is handed.
TEST_P (TextButtonDrawing, BodyOutlineAndTextFollowTheState)
{
    const auto& c = GetParam();
    const juce::Colour passedIn (0xff334455);

    juce::TextButton button ("WWWWWW");
    button.setSize (120, 30);
    button.setToggleState (c.toggled, juce::dontSendNotification);

    // Background and text are rendered into separate images, so glyph pixels never mix with body
    // pixels in either check.
    const auto body = render (120, 30, [&] (juce::Graphics& g)
                              { laf.drawButtonBackground (g, button, passedIn, c.highlighted, c.down); });

    EXPECT_TRUE (pixelIs (body, 8, 15, juce::Colour (c.body), 1));
    EXPECT_TRUE (pixelIs (body, 112, 6, juce::Colour (c.body), 1));
    // Column 0 and row 0 are the outermost pixels, and their alpha shows the outline's thickness.
    EXPECT_TRUE (edgeIs (body, 0, 15, juce::Colour (c.outline), c.outlineAlpha));
    EXPECT_TRUE (edgeIs (body, 60, 0, juce::Colour (c.outline), c.outlineAlpha));

    const auto text = render (120, 30, [&] (juce::Graphics& g)
                              { laf.drawButtonText (g, button, c.highlighted, c.down); });

    EXPECT_TRUE (inkIs (text, text.getBounds(), juce::Colour (c.text)));
}

// Toggled buttons ignore down and highlight, so all four toggled rows match. Untoggled, highlight
// changes the outline and text, and down changes the body. Outline alpha is 191 toggled and 128
// otherwise.
INSTANTIATE_TEST_SUITE_P (
    States, TextButtonDrawing,
    testing::Values (
        ButtonCase { "normal", false, false, false, 0xff334455, 0xff2d3c52, 128, 0xfff0f6fc },
        ButtonCase { "highlighted", false, false, true, 0xff222e40, 0xff4a6282, 128, 0xffffffff },
        ButtonCase { "down", false, true, false, 0xff121924, 0xff2d3c52, 128, 0xfff0f6fc },
        ButtonCase { "downHighlighted", false, true, true, 0xff121924, 0xff4a6282, 128, 0xffffffff },
        ButtonCase { "toggled", true, false, false, 0xff193a4d, 0xff00e5ff, 191, 0xff00e5ff },
        ButtonCase { "toggledDown", true, true, false, 0xff193a4d, 0xff00e5ff, 191, 0xff00e5ff },
        ButtonCase { "toggledHighlighted", true, false, true, 0xff193a4d, 0xff00e5ff, 191, 0xff00e5ff },
        ButtonCase { "toggledDownHighlighted", true, true, true, 0xff193a4d, 0xff00e5ff, 191, 0xff00e5ff }),
    [] (const testing::TestParamInfo<ButtonCase>& info)
    { return std::string (info.param.name); });

TEST_F (LookAndFeelDrawing, ButtonWithoutTextDrawsOnlyItsBody)
{
    juce::TextButton button;
    button.setSize (80, 24);

    // Even highlighted and down, a button without text must leave the image fully transparent.
    const auto text = render (80, 24, [&] (juce::Graphics& g)
                              { laf.drawButtonText (g, button, true, true); });
    EXPECT_TRUE (isBlank (text));

    const auto body = render (80, 24, [&] (juce::Graphics& g)
                              { laf.drawButtonBackground (g, button, juce::Colours::red, false, false); });
    // The background is still drawn for a button without text.
    EXPECT_FALSE (isBlank (body));
}

TEST_F (LookAndFeelDrawing, ButtonTextIgnoresTheButtonsOwnTextColours)
{
    juce::TextButton button ("WWWWWW");
    button.setSize (120, 30);
    // Both of the button's text colour ids are set to red, yet the ink must match the primary text
    // colour.
    button.setColour (juce::TextButton::textColourOffId, juce::Colours::red);
    button.setColour (juce::TextButton::textColourOnId, juce::Colours::red);

    const auto text = render (120, 30, [&] (juce::Graphics& g)
                              { laf.drawButtonText (g, button, false, false); });
    EXPECT_TRUE (inkIs (text, text.getBounds(), Palette::textPrimary));
}

//==============================================================================
TEST_F (LookAndFeelDrawing, PopupMenuBackgroundIsAPanelWithAnOutline)
{
    const auto image = render (160, 100, [&] (juce::Graphics& g)
                               { laf.drawPopupMenuBackground (g, 160, 100); });

    // Two body pixels, one in the middle and one 3 pixels in from the left edge.
    EXPECT_TRUE (pixelIs (image, 80, 50, Palette::panelBackground, 1));
    EXPECT_TRUE (pixelIs (image, 3, 50, Palette::panelBackground, 1));
    // The outline straddles the border: half of the outermost pixels is outline over the body.
    const auto border = Palette::panelBackground.interpolatedWith (Palette::panelOutline, 0.5f);
    // Tolerance 3 allows for rounding in the half-and-half blend.
    EXPECT_TRUE (pixelIs (image, 0, 50, border, 3));
    EXPECT_TRUE (pixelIs (image, 80, 0, border, 3));
    EXPECT_TRUE (pixelIs (image, 159, 50, border, 3));
    // Rounded corners leave the very corner empty.
    EXPECT_EQ (pixelAt (image, 0, 0).getAlpha(), 0);
}

struct MenuItemCase
{
    const char* name;
    bool active;
    bool highlighted;
    bool ticked;
    // Whether a highlight is expected. It differs from highlighted for inactive items, which get
    // none.
    bool highlightBackground;
    juce::uint32 text;
};

class PopupMenuItemDrawing : public LookAndFeelDrawing,
                             public testing::WithParamInterface<MenuItemCase>
{
};

TEST_P (PopupMenuItemDrawing, HighlightOnlyForActiveItemsAndTextColourByState)
{
    const auto& c = GetParam();
    const juce::Rectangle<int> area (0, 0, 220, 24);
    // Passed as the item's text colour. No expectation is ever red, so the drawing must ignore it.
    const auto passedColour = juce::Colours::red;

    // A shortcut text is passed too, and the blank right-hand area below shows it is not drawn.
    const auto image = render (220, 24, [&] (juce::Graphics& g)
                               { laf.drawPopupMenuItem (g, area, false, c.active, c.highlighted, c.ticked, false,
                                                        "WWWW", "Ctrl+W", nullptr, &passedColour); });

    // Left of the text: the highlight background or nothing.
    if (c.highlightBackground)
        EXPECT_TRUE (pixelIs (image, 5, 12, Palette::highlightBackground, 1));
    else
        EXPECT_EQ (pixelAt (image, 5, 12).getAlpha(), 0);

    // Text starts 10 pixels in; no shortcut text at the right.
    if (c.highlightBackground)
    {
        // The highlight must show between the glyphs in the text region, not only beside them.
        EXPECT_GT (countPixelsNear (image, { 10, 0, 60, 24 }, Palette::highlightBackground, 1), 0);
        // At x = 200, the highlight still shows and no shortcut text covers it.
        EXPECT_TRUE (pixelIs (image, 200, 12, Palette::highlightBackground, 1));
    }
    else
    {
        EXPECT_TRUE (inkIs (image, { 10, 0, 80, 24 }, juce::Colour (c.text)));
        // The first 9 columns stay empty, so nothing is drawn left of the text's start.
        EXPECT_TRUE (isBlank (image.getClippedImage ({ 0, 0, 9, 24 })));
        EXPECT_TRUE (isBlank (image.getClippedImage ({ 120, 0, 100, 24 })));
    }

    // Over the highlight, the text colour is the ink farthest from the background.
    if (c.highlightBackground)
    {
        // Same search as the slot test: the pixel farthest from the highlight is taken as the
        // glyph core.
        auto strongest = Palette::highlightBackground;

        for (int y = 4; y < 20; ++y)
            for (int x = 10; x < 90; ++x)
                if (colourDistance (pixelAt (image, x, y), Palette::highlightBackground)
                    > colourDistance (strongest, Palette::highlightBackground))
                    strongest = pixelAt (image, x, y);

        EXPECT_LE (colourDistance (strongest, juce::Colour (c.text)), 8)
            << "strongest ink 0x" << strongest.toDisplayString (true);
    }
}

// inactiveHighlighted expects no highlight background but the same text value as the active
// highlighted row. inactive expects a third value. Ticked rows expect exactly what their unticked
// rows do.
INSTANTIATE_TEST_SUITE_P (
    States, PopupMenuItemDrawing,
    testing::Values (MenuItemCase { "plain", true, false, false, false, 0xfff0f6fc },
                     MenuItemCase { "highlighted", true, true, false, true, 0xff00e5ff },
                     MenuItemCase { "inactiveHighlighted", false, true, false, false, 0xff00e5ff },
                     MenuItemCase { "inactive", false, false, false, false, 0xff8a9eb8 },
                     MenuItemCase { "ticked", true, false, true, false, 0xfff0f6fc },
                     MenuItemCase { "tickedHighlighted", true, true, true, true, 0xff00e5ff }),
    [] (const testing::TestParamInfo<MenuItemCase>& info)
    { return std::string (info.param.name); });

TEST_F (LookAndFeelDrawing, TickedItemLooksLikeAnyOther)
{
    const juce::Rectangle<int> area (0, 0, 220, 24);
    const auto draw = [&] (bool ticked)
    {
        return render (220, 24, [&] (juce::Graphics& g)
                       { laf.drawPopupMenuItem (g, area, false, true, false, ticked, false, "Minor", {}, nullptr, nullptr); });
    };

    const auto plain = draw (false);
    const auto ticked = draw (true);

    // A quick count of fully transparent pixels first. The loop below then requires every pixel to
    // match.
    EXPECT_EQ (countPixelsNear (ticked, ticked.getBounds(), juce::Colours::transparentBlack, 0),
               countPixelsNear (plain, plain.getBounds(), juce::Colours::transparentBlack, 0));

    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 220; ++x)
            ASSERT_EQ (plain.getPixelAt (x, y), ticked.getPixelAt (x, y)) << "at " << x << ", " << y;
}

TEST_F (LookAndFeelDrawing, SeparatorIsOneLineAlongTheTopInset4)
{
    // The separator flag is set with highlighted true and text "Hidden", so any text or highlight
    // would show below the line.
    const auto image = render (100, 10, [&] (juce::Graphics& g)
                               { laf.drawPopupMenuItem (g, { 0, 0, 100, 10 }, true, true, true, false, false, "Hidden",
                                                        {}, nullptr, nullptr); });

    // Row 0 from x = 4 to x = 95 is outline; x = 3 and x = 96 are empty. On a 100-pixel width,
    // that is an inset of 4 at each end.
    EXPECT_TRUE (pixelIs (image, 4, 0, Palette::panelOutline, 1));
    EXPECT_TRUE (pixelIs (image, 95, 0, Palette::panelOutline, 1));
    EXPECT_EQ (pixelAt (image, 3, 0).getAlpha(), 0);
    EXPECT_EQ (pixelAt (image, 96, 0).getAlpha(), 0);
    EXPECT_TRUE (isBlank (image.getClippedImage ({ 0, 1, 100, 9 }))) << "no text and no highlight";
}

//==============================================================================
TEST_F (LookAndFeelDrawing, ComboBoxWithoutFocusHasTheControlBodyAndAMutedChevron)
{
    juce::ComboBox box;
    box.setSize (160, 30);

    // First drawn with the pressed flag set and the arrow rectangle at (130, 0, 30, 30).
    const auto image = render (160, 30, [&] (juce::Graphics& g)
                               { laf.drawComboBox (g, 160, 30, true, 130, 0, 30, 30, box); });

    EXPECT_TRUE (pixelIs (image, 20, 15, Palette::controlBackground, 1));
    EXPECT_TRUE (edgeIs (image, 0, 15, Palette::panelOutline, 128));

    // The chevron: down-right from (144, 13) to (148, 17), then up to (152, 13).
    EXPECT_TRUE (pixelIs (image, 145, 14, Palette::textMuted, 24));
    EXPECT_TRUE (pixelIs (image, 150, 14, Palette::textMuted, 24));
    // Above the vertex, between the chevron's arms, there is only body.
    EXPECT_TRUE (pixelIs (image, 147, 11, Palette::controlBackground, 1)) << "open above the vertex";
    EXPECT_TRUE (pixelIs (image, 140, 15, Palette::controlBackground, 1));

    // The pressed flag and the arrow button's rectangle play no part.
    const auto released = render (160, 30, [&] (juce::Graphics& g)
                                  { laf.drawComboBox (g, 160, 30, false, 0, 0, 10, 10, box); });

    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 160; ++x)
            ASSERT_EQ (image.getPixelAt (x, y), released.getPixelAt (x, y));
}

//==============================================================================
struct LinearCase
{
    const char* name;
    juce::Slider::SliderStyle sliderStyle;
    // The style passed to drawLinearSlider, which may disagree with the slider's own style.
    juce::Slider::SliderStyle styleArgument;
    // The expected orientation. Every case matches it to sliderStyle, not to styleArgument.
    bool horizontal;
};

class LinearSliderDrawing : public LookAndFeelDrawing,
                            public testing::WithParamInterface<LinearCase>
{
};

TEST_P (LinearSliderDrawing, OrientationComesFromTheSlider)
{
    const auto& c = GetParam();
    juce::Slider slider (c.sliderStyle, juce::Slider::NoTextBox);

    if (c.horizontal)
    {
        slider.setSize (200, 30);
        // Position 100 on a 200-pixel track puts the thumb at the middle, so x = 50 and x = 150
        // fall on either side of it.
        const auto image = render (200, 30, [&] (juce::Graphics& g)
                                   { laf.drawLinearSlider (g, 0, 0, 200, 30, 100.0f, 0.0f, 0.0f, c.styleArgument, slider); });

        EXPECT_TRUE (pixelIs (image, 50, 14, Palette::accentCyan, 1)) << "filled left of the thumb";
        EXPECT_TRUE (pixelIs (image, 150, 14, Palette::controlBackground, 1)) << "track right of the thumb";
        EXPECT_TRUE (pixelIs (image, 100, 15, juce::Colour (0xff0d1520), 1)) << "thumb body";
        // Tolerance 8 allows for antialiasing of the thumb outline's stroke.
        EXPECT_TRUE (pixelIs (image, 100, 8, Palette::accentCyan, 8)) << "thumb outline";
        EXPECT_EQ (pixelAt (image, 50, 8).getAlpha(), 0) << "the track is 4 high";
    }
    else
    {
        slider.setSize (30, 200);
        const auto image = render (30, 200, [&] (juce::Graphics& g)
                                   { laf.drawLinearSlider (g, 0, 0, 30, 200, 100.0f, 0.0f, 0.0f, c.styleArgument, slider); });

        // Vertical sliders fill from the bottom in orange. Horizontal ones fill from the left in
        // cyan.
        EXPECT_TRUE (pixelIs (image, 14, 150, Palette::accentOrange, 1)) << "filled below the thumb";
        EXPECT_TRUE (pixelIs (image, 14, 50, Palette::controlBackground, 1)) << "track above the thumb";
        EXPECT_TRUE (pixelIs (image, 15, 100, juce::Colour (0xff0d1520), 1)) << "thumb body";
        EXPECT_TRUE (pixelIs (image, 8, 100, Palette::accentOrange, 8)) << "thumb outline";
        EXPECT_EQ (pixelAt (image, 8, 150).getAlpha(), 0) << "the track is 4 wide";
    }
}

// The last two cases pass the opposite style argument. The expected orientation still follows the
// slider's own style.
INSTANTIATE_TEST_SUITE_P (
    Styles, LinearSliderDrawing,
    testing::Values (LinearCase { "horizontal", juce::Slider::LinearHorizontal, juce::Slider::LinearHorizontal, true },
                     LinearCase { "bar", juce::Slider::LinearBar, juce::Slider::LinearBar, true },
                     LinearCase { "twoValue", juce::Slider::TwoValueHorizontal, juce::Slider::TwoValueHorizontal, true },
                     LinearCase { "threeValue", juce::Slider::ThreeValueHorizontal, juce::Slider::ThreeValueHorizontal, true },
                     LinearCase { "vertical", juce::Slider::LinearVertical, juce::Slider::LinearVertical, false },
                     LinearCase { "verticalWithHorizontalArgument", juce::Slider::LinearVertical, juce::Slider::LinearHorizontal, false },
                     LinearCase { "horizontalWithVerticalArgument", juce::Slider::LinearHorizontal, juce::Slider::LinearVertical, true }),
    [] (const testing::TestParamInfo<LinearCase>& info)
    { return std::string (info.param.name); });

TEST_F (LookAndFeelDrawing, LinearSliderAtTheTrackStartHasNoFill)
{
    juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    slider.setSize (200, 30);

    // Position 6 puts the thumb near the left end. Checking from x = 20 keeps the thumb's own cyan
    // outline out of the count.
    const auto image = render (200, 30, [&] (juce::Graphics& g)
                               { laf.drawLinearSlider (g, 0, 0, 200, 30, 6.0f, 0.0f, 0.0f, juce::Slider::LinearHorizontal, slider); });

    // No cyan anywhere past x = 20, so the track start has no fill at all.
    EXPECT_EQ (countPixelsNear (image, { 20, 0, 180, 30 }, Palette::accentCyan, 4), 0);
    EXPECT_TRUE (pixelIs (image, 100, 14, Palette::controlBackground, 1));
}

//==============================================================================
class RotaryDrawing : public LookAndFeelDrawing
{
protected:
    // Start and end angles are symmetric about straight up, so position 0.5 gives angle 0, as the
    // draw call in RotaryValueColour relies on.
    static constexpr float start = -2.4f;
    static constexpr float end = 2.4f;

    // Resizes the fixture's slider to the image size before drawing, so the slider and image
    // always agree.
    juce::Image draw (int size, float position)
    {
        slider.setSize (size, size);
        return render (size, size, [&] (juce::Graphics& g)
                       { laf.drawRotarySlider (g, 0, 0, size, size, position, start, end, slider); });
    }

    // The pixel at distance d from the centre of a 100-pixel knob in direction a (0 up, clockwise).
    static juce::Point<int> at (float a, float d)
    {
        // Uses sin for x and minus cos for y, so angle 0 points up and positive angles turn
        // clockwise. Example: at (0, 43.5) gives (50, floor 6.5) = (50, 6).
        return { (int) std::floor (50.0f + d * std::sin (a)), (int) std::floor (50.0f - d * std::cos (a)) };
    }

    // One slider per test, shared by draw and by each test's setColour calls.
    juce::Slider slider { juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox };
};

// Knob of 100: area 94, arc radius r = 43.5, knob radius k = 39.5.
constexpr float arcRadius = 43.5f;
// 4 pixels inside the arc radius. The pointer and rim checks are measured as fractions of it.
constexpr float knobRadius = 39.5f;

struct RotaryCase
{
    const char* name;
    std::optional<juce::uint32> fill; // the slider's own fill colour, when set
    juce::uint32 expectedValue;
};

class RotaryValueColour : public RotaryDrawing,
                          public testing::WithParamInterface<RotaryCase>
{
};

TEST_P (RotaryValueColour, ValueArcAndPointerUseTheFillColourOrCyan)
{
    // Every case in the table sets a fill, including the two transparent ones.
    if (GetParam().fill)
        slider.setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (*GetParam().fill));

    const auto image = draw (100, 0.5f); // value angle 0: the pointer points straight up
    const auto value = juce::Colour (GetParam().expectedValue);

    // -1.2 lies between the start angle -2.4 and the value angle 0, so it falls on the value arc.
    // +1.2 lies past the value and shows only the track.
    const auto onValueArc = at (-1.2f, arcRadius);
    const auto onTrackOnly = at (1.2f, arcRadius);
    EXPECT_TRUE (pixelIs (image, onValueArc.x, onValueArc.y, value, 40));
    EXPECT_TRUE (pixelIs (image, onTrackOnly.x, onTrackOnly.y, juce::Colour (0xff1f2a3a), 40));

    // Pointer from 0.35 k to 0.85 k above the centre.
    EXPECT_TRUE (pixelIs (image, 49, 50 - (int) (0.6f * knobRadius), value, 40));
    // 0.2 k = 7.9, truncated to 7, so y = 43. That is below the pointer's start at 0.35 k, where
    // only the knob body shows.
    EXPECT_TRUE (pixelIs (image, 49, 50 - (int) (0.2f * knobRadius), juce::Colour (0xff1f2b3e), 24)) << "knob body below the pointer";
}

// Both transparent fills give cyan whatever their rgb, so the choice depends on alpha alone.
INSTANTIATE_TEST_SUITE_P (
    Fills, RotaryValueColour,
    testing::Values (RotaryCase { "violet", 0xffc084fc, 0xffc084fc },
                     RotaryCase { "green", 0xff00ff88, 0xff00ff88 },
                     RotaryCase { "transparentGivesCyan", 0x00000000, 0xff00e5ff },
                     RotaryCase { "transparentRedGivesCyan", 0x00ff0000, 0xff00e5ff }),
    [] (const testing::TestParamInfo<RotaryCase>& info)
    { return std::string (info.param.name); });

TEST_F (RotaryDrawing, FillColourIsNotInheritedFromTheParent)
{
    juce::Component parent;
    parent.setColour (juce::Slider::rotarySliderFillColourId, juce::Colours::red);
    parent.addChildComponent (slider);
    parent.setLookAndFeel (&laf);
    // The slider's own fill is transparent and the parent's is red. The value arc must come out
    // cyan, not red.
    slider.setColour (juce::Slider::rotarySliderFillColourId, juce::Colours::transparentBlack);

    // Position 1.0 fills the whole arc, so the point straight up lies on the value arc.
    const auto image = draw (100, 1.0f);
    const auto p = at (0.0f, arcRadius);
    EXPECT_TRUE (pixelIs (image, p.x, p.y, Palette::accentCyan, 40));

    // Clears the parent's pointer before the test ends.
    parent.setLookAndFeel (nullptr);
}

TEST_F (RotaryDrawing, AtTheMinimumTheValueArcIsEmptyAndThePointerAtTheStart)
{
    slider.setColour (juce::Slider::rotarySliderFillColourId, Palette::accentViolet);
    const auto image = draw (100, 0.0f);

    // 0.08 radians past the start, only the track colour shows.
    const auto nearStart = at (start + 0.08f, arcRadius);
    EXPECT_TRUE (pixelIs (image, nearStart.x, nearStart.y, juce::Colour (0xff1f2a3a), 40));

    const auto atStart = at (start, arcRadius);
    // A 7 x 7 box around the arc's starting point holds no violet, so an empty arc draws no end
    // cap.
    EXPECT_EQ (countPixelsNear (image, juce::Rectangle<int> (atStart.x - 3, atStart.y - 3, 7, 7), Palette::accentViolet, 40), 0)
        << "no cap of an empty arc";

    const auto pointer = at (start, 0.6f * knobRadius);
    EXPECT_TRUE (pixelIs (image, pointer.x, pointer.y, Palette::accentViolet, 48));
    // The region above the centre holds no violet, so the pointer does not fall back to pointing
    // up at position 0.
    EXPECT_EQ (countPixelsNear (image, { 40, 0, 20, 40 }, Palette::accentViolet, 40), 0) << "nothing points up";
}

TEST_F (RotaryDrawing, AtTheMaximumTheValueArcCoversTheTrack)
{
    slider.setColour (juce::Slider::rotarySliderFillColourId, Palette::accentGreen);
    const auto image = draw (100, 1.0f);

    // Points near both ends and at the top, so the fill covers the whole sweep.
    for (const auto a : { start + 0.1f, 0.0f, end - 0.1f })
    {
        const auto p = at (a, arcRadius);
        EXPECT_TRUE (pixelIs (image, p.x, p.y, Palette::accentGreen, 40)) << "angle " << a;
    }
}

TEST_F (RotaryDrawing, KnobBodyIsAVerticalGradientWithARim)
{
    const auto image = draw (100, 0.5f);

    // Both points are 30 pixels above and below the centre at x = 70, inside the knob.
    const auto top = pixelAt (image, 70, 50 - 30);
    const auto bottom = pixelAt (image, 70, 50 + 30);
    EXPECT_GT (top.getBrightness(), bottom.getBrightness()) << "lighter at the top";
    EXPECT_TRUE (pixelIs (image, 50, 50 - 36, juce::Colour (0xff1f2b3e), 6));
    EXPECT_TRUE (pixelIs (image, 50, 50 + 36, juce::Colour (0xff141c28), 6));
    // x = 50 + 39 = 89. The int cast truncates 39.5 and places the pixel on the rim.
    EXPECT_TRUE (pixelIs (image, 50 + (int) knobRadius, 50, juce::Colour (0xff33445c), 40)) << "rim";
}

struct KnobSizeCase
{
    int size;
    bool hasBody;
};

class RotaryKnobSize : public RotaryDrawing,
                       public testing::WithParamInterface<KnobSizeCase>
{
};

TEST_P (RotaryKnobSize, SmallKnobsDrawOnlyTheArcs)
{
    const auto size = GetParam().size;
    const auto image = draw (size, 0.5f);
    const auto centre = size / 2;

    // The centre lies inside the knob body only when one is drawn; the arcs never reach it.
    EXPECT_EQ (pixelAt (image, centre, centre).getAlpha() > 0, GetParam().hasBody);
    // Even with no body, something must be drawn, so the arcs are always present.
    EXPECT_FALSE (isBlank (image));
}

// Arc radius = (size - 6) / 2 - 3.5: 8 at 29 pixels, 9 at 31.
INSTANTIATE_TEST_SUITE_P (Sizes, RotaryKnobSize,
                          testing::Values (KnobSizeCase { 20, false },
                                           KnobSizeCase { 29, false },
                                           KnobSizeCase { 31, true },
                                           KnobSizeCase { 60, true }),
                          [] (const testing::TestParamInfo<KnobSizeCase>& info)
                          { return "size" + std::to_string (info.param.size); });

} // namespace
