// What the step grid paints, checked with pixel probes on rendered images.

#include "editor/Palette.h"
#include "editor/StepGridComponent.h"
#include "support/UiTestSupport.h"

#include <gtest/gtest.h>

namespace QV
{
namespace
{

using UiTest::countPixelsNear;
using UiTest::pixelIs;

// Pixel-probe tests for StepGridComponent's painting. Each test sets a phrase, the playhead, the
// muted state or the flash level, then renders the grid and compares sampled pixels or counts of
// near-matching pixels against expected colours. The constants and the cellX/probeX helpers turn
// step indices into image coordinates, so they only hold for the 492 x 200 size set in SetUp. The
// flash test also checks that each paint lowers grid.flash, so a paint changes state as well as
// drawing.
const juce::Colour body { 0xff121824 };
const juce::Colour lane = Palette::accentCyan;

// Four steps in a 492 x 200 grid: cells 117.75 wide, 120.75 apart, 158 high from y 38.
constexpr float cellWidth = 117.75f;
constexpr int badgeY = 38 + 82; // trunc (0.52 x 158)
constexpr int gateBarY = 189; // inside the bar drawn from 30 + 158

// Cell left edges sit 6 px from the left of the grid; for example, step 2 starts at 6 + 241.5 =
// 247.5.
float cellX (int step) { return 6.0f + 120.75f * (float) step; }
// Truncates to a whole pixel column, for example probeX (2, 5.0f) = (int) 252.5 = 252.
int probeX (int step, float offset) { return (int) (cellX (step) + offset); }

// Gives the colour a translucent overlay should leave on an opaque background, so expectations for
// alpha drawing can be compared exactly.
juce::Colour over (juce::Colour background, juce::Colour overlay) { return background.overlaidWith (overlay); }

class StepGridPaintTest : public testing::Test
{
protected:
    // Every layout constant above assumes this size, so a test that resizes the grid cannot use
    // them.
    void SetUp() override { grid.setSize (492, 200); }

    // A rest, then three notes: accent + slide with gate 0.5, slide only with gate 2, gate 0.
    static std::vector<Step> fourSteps()
    {
        std::vector<Step> phrase (4);
        phrase[1] = { true, 3, 64, 0.5f, true, true, false, 0 };
        phrase[2] = { true, 5, 69, 2.0f, false, true, false, 0 };
        phrase[3] = { true, 0, 57, 0.0f, false, false, false, 0 };
        return phrase;
    }

    // Renders through the component's own paint, which also advances the flash fade, so each call
    // can change grid.flash.
    juce::Image paint() { return UiTest::render (grid); }

    // The title string and lane colour are what the muted test looks for in the title area.
    StepGridComponent grid { "CALL LANE", lane };
};

TEST_F (StepGridPaintTest, CellsAreFilledByStateAndPlayhead)
{
    struct Case
    {
        int playhead;
        int step;
        juce::Colour fill;
    };

    // A playhead of -1 means no cell is playing. The last case checks that a playhead on step 1
    // leaves the rest at step 0 in its plain fill.
    const Case cases[] = {
        { -1, 0, juce::Colour (0xff0f141d) },
        { -1, 1, juce::Colour (0xff182233) },
        { 0, 0, juce::Colour (0xff1c2331) },
        { 1, 1, juce::Colour (0xff1f3d54) },
        { 1, 0, juce::Colour (0xff0f141d) },
    };

    grid.setPhrase (fourSteps(), {});

    for (const auto& c : cases)
    {
        grid.playheadStep = c.playhead;
        const auto image = paint();
        // The probe sits 8 px in from the right edge at y 150, below the badges and text and above
        // the gate bar, so it reads only the cell fill.
        EXPECT_TRUE (pixelIs (image, probeX (c.step, cellWidth - 8.0f), 150, c.fill)) << "playhead " << c.playhead << ", step " << c.step;
    }

    grid.playheadStep = 0;
    // Column 6 is the cell's left edge, so it samples the outline rather than the fill.
    EXPECT_TRUE (pixelIs (paint(), 6, 150, juce::Colours::white)) << "the playhead cell's outline";
    // Column 3 lies left of the first cell and must still show the component body.
    EXPECT_TRUE (pixelIs (paint(), 3, 150, body));
}

TEST_F (StepGridPaintTest, BadgesAndGateBarShowTheStepsArticulation)
{
    grid.setPhrase (fourSteps(), {});
    const auto image = paint();
    const auto activeFill = juce::Colour (0xff182233);

    EXPECT_TRUE (pixelIs (image, probeX (1, 5.0f), badgeY + 4, Palette::accentOrange)) << "accent badge";
    // With an accent present, the slide badge moves to the right half of the cell. Step 1 gives 6
    // + 120.75 + 58.875 + 3 = 188.6, which truncates to 188.
    EXPECT_TRUE (pixelIs (image, probeX (1, cellWidth / 2.0f + 3.0f), badgeY + 4, Palette::accentCyan)) << "slide badge beside the accent";
    // Without an accent, the slide badge takes the accent's left slot.
    EXPECT_TRUE (pixelIs (image, probeX (2, 5.0f), badgeY + 4, Palette::accentCyan)) << "slide badge alone";
    EXPECT_TRUE (pixelIs (image, probeX (3, 5.0f), badgeY + 4, activeFill)) << "no badge";
    // Counts dark text pixels within tolerance 40 in a 50 x 9 strip from the badge top.
    EXPECT_GT (countPixelsNear (image, { probeX (1, 3.0f), badgeY, 50, 9 }, juce::Colours::black, 40), 0) << "ACC text";

    // Gate bars: half the inner width, the whole of it (gates above 1 are capped), at least 2 pixels.
    EXPECT_TRUE (pixelIs (image, probeX (1, 10.0f), gateBarY, lane));
    // Gate 0.5 fills about half of the inner width, so 62 px in is already past the bar.
    EXPECT_TRUE (pixelIs (image, probeX (1, 62.0f), gateBarY, activeFill));
    EXPECT_TRUE (pixelIs (image, probeX (2, 110.0f), gateBarY, lane));
    // Gate 0 still draws a sliver: 4 px in is lit and 8 px in is not.
    EXPECT_TRUE (pixelIs (image, probeX (3, 4.0f), gateBarY, lane));
    EXPECT_TRUE (pixelIs (image, probeX (3, 8.0f), gateBarY, activeFill));
    EXPECT_TRUE (pixelIs (image, probeX (0, 10.0f), gateBarY, juce::Colour (0xff0f141d))) << "a rest has no gate bar";
}

TEST_F (StepGridPaintTest, RestsShowADashAndNotesTheirName)
{
    grid.setPhrase (fourSteps(), {});
    const auto image = paint();
    const auto nameRow = 38 + 44; // trunc (0.28 x 158)
    const auto dashRow = 38 + 55; // trunc (0.35 x 158)

    // The rest cell shows a dash in this colour and, on the next line, no note name.
    EXPECT_GT (countPixelsNear (image, { probeX (0, 0.0f), dashRow, 117, 16 }, juce::Colour (0xff3a4c66), 40), 0);
    EXPECT_EQ (countPixelsNear (image, { probeX (0, 0.0f), nameRow, 117, 12 }, Palette::textPrimary, 40), 0);
    EXPECT_GT (countPixelsNear (image, { probeX (1, 0.0f), nameRow, 117, 16 }, Palette::textPrimary, 40), 0);
    // The step number is drawn in muted text near the top of the cell, from y 41.
    EXPECT_GT (countPixelsNear (image, { probeX (1, 0.0f), 41, 117, 12 }, Palette::textMuted, 40), 0) << "step number";
}

TEST_F (StepGridPaintTest, MutedLaneChangesTitleOutlineAndDot)
{
    const auto laneTitlePixels = [&] (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
    {
        return countPixelsNear (image, area, colour, 40);
    };

    const juce::Rectangle<int> titleStart (12, 6, 60, 24);
    const juce::Rectangle<int> titleSuffix (100, 6, 52, 24); // where " (MUTED)" lies
    const juce::Colour mutedTitle { 0xff735555 };

    auto image = paint();
    EXPECT_GT (laneTitlePixels (image, titleStart, lane), 0);
    EXPECT_EQ (laneTitlePixels (image, titleSuffix, lane), 0);
    // Unmuted, the dot at (160, 18) is the lane colour at alpha 0x40 over the body.
    EXPECT_TRUE (pixelIs (image, 160, 18, over (body, lane.withAlpha ((juce::uint8) 0x40))));

    grid.setMuted (true);
    image = paint();
    EXPECT_EQ (laneTitlePixels (image, titleStart, lane), 0);
    EXPECT_GT (laneTitlePixels (image, titleStart, mutedTitle), 0);
    EXPECT_GT (laneTitlePixels (image, titleSuffix, mutedTitle), 0);
    // Muting swaps the translucent lane dot for a solid muted colour.
    EXPECT_TRUE (pixelIs (image, 160, 18, juce::Colour (0xff4a3535)));
}

TEST_F (StepGridPaintTest, OutlineTurnsRedWhenMuted)
{
    // The outline straddles the top edge, so row 0 holds it over the body at about half strength.
    const auto edgeOf = [&] (juce::Colour outline)
    { return over (body, outline.withAlpha (0.5f)); };
    const auto mutedEdge = edgeOf (juce::Colour (0xff4a3535));
    const auto plainEdge = edgeOf (Palette::panelOutline);

    auto edge = UiTest::pixelAt (paint(), 200, 0);
    EXPECT_LT (UiTest::colourDistance (edge, plainEdge), UiTest::colourDistance (edge, mutedEdge));

    grid.setMuted (true);
    edge = UiTest::pixelAt (paint(), 200, 0);
    EXPECT_LT (UiTest::colourDistance (edge, mutedEdge), UiTest::colourDistance (edge, plainEdge));
}

TEST_F (StepGridPaintTest, FlashLightsTheDotAndFadesByOneStepPerPaint)
{
    struct Case
    {
        bool muted;
        juce::Colour dot;
    };

    // The dot underneath the halo is white when unmuted and the muted colour when muted.
    const Case cases[] = { { false, juce::Colours::white }, { true, juce::Colour (0xff4a3535) } };

    for (const auto& c : cases)
    {
        grid.setMuted (c.muted);
        grid.flash = 1.0f;
        const auto image = paint();

        // The halo is drawn over the dot.
        EXPECT_TRUE (pixelIs (image, 160, 18, over (c.dot, lane.withAlpha (0.45f)), 4)) << "muted " << c.muted;
        // At x 154 the probe is beside the dot, so it sees only the halo over the body. Tolerance
        // is 4 per channel.
        EXPECT_TRUE (pixelIs (image, 154, 18, over (body, lane.withAlpha (0.45f)), 4)) << "halo, muted " << c.muted;
        // Flash is reset to 1.0 in each case, so one paint always leaves 0.85.
        EXPECT_FLOAT_EQ (grid.flash, 0.85f);
    }

    grid.setMuted (false);
    grid.flash = 1.0f;
    // Each paint subtracts 0.15. From 0.1 the next step would go negative, so the value stops at 0
    // and stays there.
    const float expected[] = { 0.85f, 0.7f, 0.55f, 0.4f, 0.25f, 0.1f, 0.0f, 0.0f };

    for (const auto level : expected)
    {
        paint();
        EXPECT_NEAR (grid.flash, level, 1.0e-5f);
    }

    EXPECT_TRUE (pixelIs (paint(), 154, 18, body)) << "no halo once faded";

    // At 0.05 or below the flash is over: no halo and no further fading.
    grid.flash = 0.05f;
    const auto image = paint();
    EXPECT_FLOAT_EQ (grid.flash, 0.05f);
    EXPECT_TRUE (pixelIs (image, 154, 18, body));
}

TEST_F (StepGridPaintTest, EmptyPhraseDrawsNoCells)
{
    grid.setPhrase ({}, {});
    const auto image = paint();

    // Tolerance 0 over 480 x 158 means all 75840 pixels of the cell area must be exactly the body
    // colour.
    EXPECT_EQ (countPixelsNear (image, { 6, 38, 480, 158 }, body, 0), 480 * 158);
}

TEST_F (StepGridPaintTest, SnapshotOfAFullLane)
{
    GeneratorConfig config;
    std::vector<Step> phrase (16);

    for (int i = 0; i < 16; ++i)
    {
        auto& step = phrase[(size_t) i];
        // Steps 2, 5, 8, 11 and 14 are rests, so the playhead at 5 sits on a rest.
        step.active = i % 3 != 2;
        step.degree = (i * 3) % 9;
        // Gates run from 0.3 to 1.05 at step 15, which exercises the cap above 1.
        step.gate = 0.3f + 0.05f * (float) i;
        step.accent = i % 4 == 0;
        step.slide = i % 5 == 1;
    }

    // The steps set only degrees, so the phrase goes through GeneratorEngine::updateMidiNotes with
    // the same config later given to setPhrase.
    GeneratorEngine::updateMidiNotes (phrase, config);
    grid.setSize (1060, 204);
    grid.setPhrase (phrase, config);
    grid.playheadStep = 5;
    grid.flash = 0.8f;

    // A wider 1060 x 204 size fits 16 steps. The snapshot is written under the snapshot folder,
    // and the next line checks that the file exists.
    EXPECT_TRUE (UiTest::saveSnapshot (grid, "StepGridComponent"));
    EXPECT_TRUE (UiTest::snapshotFolder().getChildFile ("StepGridComponent.png").existsAsFile());
}

} // namespace
} // namespace QV
