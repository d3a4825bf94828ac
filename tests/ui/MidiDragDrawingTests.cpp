// The export button's drawing and hover state.

#include "editor/MidiDragComponent.h"
#include "editor/Palette.h"
#include "support/UiTestSupport.h"

#include <gtest/gtest.h>

namespace
{

using namespace QV::UiTest;
namespace Palette = QV::Palette;

// 240 x 40: area (2, 2, 236, 36), grip rows centred on y = 15, 20 and 25.
struct DragLookCase
{
    // Used as the instance suffix by the name generator of the suite below.
    const char* name;
    bool hovered;
    // The three colours are 32-bit ARGB values, turned into juce::Colour for comparison.
    juce::uint32 body;
    juce::uint32 outline;
    juce::uint32 label;
};

class MidiDragDrawing : public testing::TestWithParam<DragLookCase>
{
};

// Enters at (100, 20). The idle case then leaves at (300, 20), outside the 240-pixel width. The
// hover flag is asserted before rendering, so a colour mismatch below cannot come from a missed
// hover change.
TEST_P (MidiDragDrawing, BodyOutlineGripAndLabelFollowTheHover)
{
    const auto& c = GetParam();
    QV::MidiDragComponent drag;
    drag.setSize (240, 40);

    MouseDriver mouse (drag);
    mouse.enter ({ 100.0f, 20.0f });

    if (! c.hovered)
        mouse.exit ({ 300.0f, 20.0f });

    ASSERT_EQ (drag.hovered, c.hovered);

    const auto image = render (drag);
    const auto body = juce::Colour (c.body);

    // Both samples lie on row 20, where the body is plain. x = 232 is near the right edge and x =
    // 24 is just past the grip dots at 15 and 20.
    EXPECT_TRUE (pixelIs (image, 232, 20, body, 1));
    EXPECT_TRUE (pixelIs (image, 24, 20, body, 1)) << "right of the grip";

    // x = 238 is the right border of the (2, 2, 236, 36) area. The hue is compared with alpha
    // forced opaque, and the alpha alone must fall within 167..215.
    const auto edge = pixelAt (image, 238, 20);
    EXPECT_LE (colourDistance (edge.withAlpha ((juce::uint8) 255), juce::Colour (c.outline)), 6)
        << "outline 0x" << edge.toDisplayString (true);
    EXPECT_NEAR (edge.getAlpha(), 191, 24) << "thickness 1.5 across the border";

    // Dots are sampled at y 14, 19 and 24, one pixel above the row centres 15, 20 and 25. y = 17
    // between the first two rows must still show the body.
    for (const auto x : { 15, 20 })
    {
        for (const auto y : { 14, 19, 24 })
            EXPECT_TRUE (pixelIs (image, x, y, Palette::accentCyan, 2)) << "grip dot at " << x << ", " << y;

        EXPECT_TRUE (pixelIs (image, x, 17, body, 1)) << "gap between dots";
    }

    // Finds the pixel that differs most from the body inside the label region (x 30..227, y
    // 4..35). Anti-aliased glyph edges are blends nearer the body, so the farthest pixel is a
    // fully covered label pixel and should match the label colour.
    auto strongest = body;

    for (int y = 4; y < 36; ++y)
        for (int x = 30; x < 228; ++x)
            if (colourDistance (pixelAt (image, x, y), body) > colourDistance (strongest, body))
                strongest = pixelAt (image, x, y);

    EXPECT_LE (colourDistance (strongest, juce::Colour (c.label)), 6) << "label 0x" << strongest.toDisplayString (true);
}

INSTANTIATE_TEST_SUITE_P (Hover, MidiDragDrawing,
                          testing::Values (DragLookCase { "idle", false, 0xff182232, 0xff335277, 0xffd0e2ff },
                                           DragLookCase { "hovered", true, 0xff24344d, 0xff00e5ff, 0xffffffff }),
                          [] (const testing::TestParamInfo<DragLookCase>& info)
                          { return std::string (info.param.name); });

// Renders modes 0 to 3 on one component and compares all six pairs pixel by pixel.
TEST (MidiDragDrawingLabel, EachModeDrawsADifferentLabel)
{
    QV::MidiDragComponent drag;
    drag.setSize (240, 40);
    std::vector<juce::Image> images;

    for (int mode = 0; mode < 4; ++mode)
    {
        drag.exportMode = mode;
        images.push_back (render (drag));
    }

    // The modes differ in the label alone, which stays between the grip and the right end.
    const juce::Rectangle<int> labelBox (30, 2, 198, 36);

    for (size_t i = 0; i < images.size(); ++i)
    {
        for (size_t j = i + 1; j < images.size(); ++j)
        {
            // Counts differing pixels inside and outside labelBox. A pair passes only if some
            // differ inside and none differ outside.
            int insideLabel = 0, outsideLabel = 0;

            for (int y = 0; y < 40; ++y)
                for (int x = 0; x < 240; ++x)
                    if (images[i].getPixelAt (x, y) != images[j].getPixelAt (x, y))
                        ++(labelBox.contains (x, y) ? insideLabel : outsideLabel);

            EXPECT_GT (insideLabel, 0) << "modes " << i << " and " << j;
            EXPECT_EQ (outsideLabel, 0) << "modes " << i << " and " << j;
        }
    }
}

} // namespace
