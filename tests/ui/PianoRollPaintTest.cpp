// What the piano roll paints, checked with pixel probes on rendered images.

#include "editor/Palette.h"
#include "editor/PianoRollComponent.h"
#include "support/UiTestSupport.h"

#include <gtest/gtest.h>

namespace QV
{
namespace
{

using UiTest::countPixelsNear;
using UiTest::pixelIs;
using ViewLane = PianoRollComponent::ViewLane;

// Expected background colours of an empty note row, one per mix of in-scale or off-scale and white
// or black key; the tests compare probed pixels against these.
const juce::Colour rowInScaleWhite { 0xff16202d };
const juce::Colour rowInScaleBlack { 0xff131b26 };
const juce::Colour rowOffScaleWhite { 0xff101620 };
const juce::Colour rowOffScaleBlack { 0xff0d1219 };

// Only the key index is set, so every other setting keeps its default; the test cases below read
// the result as C minor pentatonic.
GeneratorConfig keyOfC()
{
    GeneratorConfig config;
    config.keyIndex = 0;
    return config;
}

// Builds an active step; gate and accent default to a full gate with no accent, so a bare call
// gives a plain note.
Step note (int midiNote, float gate = 1.0f, bool accent = false)
{
    Step step;
    step.active = true;
    step.midiNote = midiNote;
    step.gate = gate;
    step.accent = accent;
    return step;
}

// 542 x 300: 480 x 260 of notes; one note at 60 gives rows 53..65 of 20 pixels.
class PianoRollPaintTest : public testing::Test
{
protected:
    // The roll needs a size before painting; the note area inside it is taken to start at x 58, y
    // 36 in the helpers below.
    void SetUp() override { roll.setSize (542, 300); }

    // The response defaults to empty and the key is always C, so a test only names what it probes;
    // the lane is set before the phrases are handed in.
    void show (const std::vector<Step>& call, const std::vector<Step>& response = {}, ViewLane lane = ViewLane::callLane)
    {
        roll.setViewLane (lane);
        roll.setPhrases (call, response, keyOfC());
    }

    int columns() const
    {
        // Split view draws both phrases side by side, so the column count is their summed length;
        // otherwise only the shown lane's phrase counts, e.g. two 4-step phrases give 8 columns in
        // split view and 4 in either single view.
        const auto count = roll.getViewLane() == ViewLane::bothLanes ? roll.getCallPhrase().size() + roll.getResponsePhrase().size()
                                                                     : (roll.getViewLane() == ViewLane::callLane ? roll.getCallPhrase() : roll.getResponsePhrase()).size();
        // At least one column, so cell() never divides by zero for an empty phrase.
        return juce::jmax (1, (int) count);
    }

    // The middle of a row, a few pixels into a column, clear of the lines between them.
    juce::Point<int> cell (int column, int pitch, float intoColumn = 15.0f) const
    {
        // Row height is the note area's 260 pixels shared over every pitch from low to high note,
        // and the high note is drawn at the top: with rows 53..65 each is 20 pixels, so pitch 60
        // centres at 36 + (65 - 60 + 0.5) * 20 = 146.
        const auto rh = 260.0f / (float) (roll.getHighNote() - roll.getLowNote() + 1);
        // Column 5 of 16 then starts at 58 + 5 * 30 = 208, and the default 15 pixels in gives x
        // 223.
        const auto cw = 480.0f / (float) columns();
        return { (int) (58.0f + (float) column * cw + intoColumn), (int) (36.0f + ((float) (roll.getHighNote() - pitch) + 0.5f) * rh) };
    }

    juce::Image paint() { return UiTest::render (roll); }

    PianoRollComponent roll;
};

TEST_F (PianoRollPaintTest, RowsAndKeysShowTheScaleAndBlackKeys)
{
    std::vector<Step> phrase (16);
    phrase[0] = note (60);
    show (phrase);
    const auto image = paint();

    struct Case
    {
        int pitch;
        juce::Colour key, row;
    };

    // C minor pentatonic: C, Eb, F, G, Bb.
    const Case cases[] = {
        { 60, Palette::panelOutline, rowInScaleWhite },
        { 61, juce::Colour (0xff161b24), rowOffScaleBlack },
        { 62, juce::Colour (0xff212b3a), rowOffScaleWhite },
        { 63, juce::Colour (0xff161b24), rowInScaleBlack },
        { 64, juce::Colour (0xff212b3a), rowOffScaleWhite },
        { 65, Palette::panelOutline, rowInScaleWhite },
    };

    for (const auto& c : cases)
    {
        // Column 5 holds no note, so the probe there sees the bare row colour.
        const auto p = cell (5, c.pitch);
        // x 8 lies in the keyboard strip on the left, where each row's key is drawn.
        EXPECT_TRUE (pixelIs (image, 8, p.y, c.key)) << "key " << c.pitch;
        EXPECT_TRUE (pixelIs (image, p.x, p.y, c.row)) << "row " << c.pitch;
    }

    // Only C keys are labelled: "C4" in white on the right of the key.
    EXPECT_GT (countPixelsNear (image, { 30, cell (0, 60).y - 8, 24, 16 }, juce::Colours::white, 60), 0);
    // D (62) is not a C, so its key must carry no white label text.
    EXPECT_EQ (countPixelsNear (image, { 30, cell (0, 62).y - 8, 24, 16 }, juce::Colours::white, 60), 0);
}

TEST_F (PianoRollPaintTest, AuditionedKeyLightsUp)
{
    std::vector<Step> phrase (16);
    phrase[0] = note (60);
    show (phrase);

    UiTest::MouseDriver mouse (roll);
    const auto key = cell (0, 62);
    // A press at x 20 on the keyboard strip auditions the key in D's row.
    mouse.down ({ 20.0f, (float) key.y });
    EXPECT_TRUE (pixelIs (paint(), 8, key.y, Palette::accentCyan));

    mouse.up ({ 20.0f, (float) key.y });
    // After the release the key falls back to the same white-key colour the table above gives for
    // 62.
    EXPECT_TRUE (pixelIs (paint(), 8, key.y, juce::Colour (0xff212b3a)));
}

TEST_F (PianoRollPaintTest, NotesAreDrawnInTheirLaneColourFromTheirFirstColumn)
{
    struct Case
    {
        const char* name;
        ViewLane lane;
        int column;
        int pitch;
        juce::Colour colour;
    };

    // Call 60 at step 1, response 63 at step 2; in the split view the response starts at column 4.
    const Case cases[] = {
        { "call view", ViewLane::callLane, 1, 60, Palette::accentCyan },
        { "response view", ViewLane::responseLane, 2, 63, Palette::accentOrange },
        { "split view, call", ViewLane::bothLanes, 1, 60, Palette::accentCyan },
        { "split view, response", ViewLane::bothLanes, 6, 63, Palette::accentOrange },
    };

    for (const auto& c : cases)
    {
        // Fresh 4-step phrases per case, so both lanes have equal length and split view has 8
        // columns of 60 pixels.
        std::vector<Step> call (4), response (4);
        call[1] = note (60);
        response[2] = note (63);
        show (call, response, c.lane);

        const auto image = paint();
        // 60 and 63 are both in scale; 60 sits on a white key and 63 on a black one.
        const auto rowColour = c.pitch == 60 ? rowInScaleWhite : rowInScaleBlack;
        // Three quarters into the column, e.g. 90 pixels into a 120-pixel column, so the probe
        // lands inside the note body and clear of its edges.
        const auto p = cell (c.column, c.pitch, 0.75f * 480.0f / (float) columns());

        // A note is the lane colour at alpha 0xd9 over its row, so the expected pixel is that
        // blend, allowed 4 levels of difference.
        EXPECT_TRUE (pixelIs (image, p.x, p.y, rowColour.overlaidWith (c.colour.withAlpha ((juce::uint8) 0xd9)), 4)) << c.name;
    }
}

TEST_F (PianoRollPaintTest, AccentedNotesAreBrighterWithAnOrangeDot)
{
    std::vector<Step> phrase (16);
    phrase[2] = note (60, 1.0f, true);
    phrase[4] = note (60, 1.0f, false);
    show (phrase);
    const auto image = paint();

    // 22 pixels into a 30-pixel column, past the accent dot near the note's left end.
    const auto accented = cell (2, 60, 22.0f);
    const auto plain = cell (4, 60, 22.0f);
    EXPECT_TRUE (pixelIs (image, accented.x, accented.y, rowInScaleWhite.overlaidWith (Palette::accentCyan.brighter (0.3f).withAlpha ((juce::uint8) 0xd9)), 4));
    EXPECT_TRUE (pixelIs (image, plain.x, plain.y, rowInScaleWhite.overlaidWith (Palette::accentCyan.withAlpha ((juce::uint8) 0xd9)), 4));

    // The dot: 5 pixels, 3 into the note, on the middle of its 18 pixel height (row 60 starts at 136).
    const auto dotArea = [] (int column)
    { return juce::Rectangle<int> (58 + column * 30 + 1 + 2, 137 + 9 - 4, 7, 7); };
    // Orange near the dot's place only in column 2, whose note is accented.
    EXPECT_GT (countPixelsNear (image, dotArea (2), Palette::accentOrange, 40), 0);
    EXPECT_EQ (countPixelsNear (image, dotArea (4), Palette::accentOrange, 40), 0);
}

TEST_F (PianoRollPaintTest, NotesBelowTheRangeAreNotDrawn)
{
    std::vector<Step> phrase (16);
    phrase[0] = note (5);
    phrase[1] = note (50);
    show (phrase);
    // The lowest shown pitch stays at 12 here, so note 5 lies below the range.
    ASSERT_EQ (roll.getLowNote(), 12);

    const auto image = paint();
    // With 16 columns of 30 pixels from x 58, these boxes sit 2 pixels inside columns 0 and 1.
    const juce::Rectangle<int> firstColumn (60, 36, 26, 260);
    const juce::Rectangle<int> secondColumn (90, 36, 26, 260);

    EXPECT_EQ (countPixelsNear (image, firstColumn, Palette::accentCyan, 60), 0);
    EXPECT_GT (countPixelsNear (image, secondColumn, Palette::accentCyan, 60), 0);
}

TEST_F (PianoRollPaintTest, PlayheadFollowsTheLaneInTheSplitViewOnly)
{
    struct Case
    {
        const char* name;
        ViewLane lane;
        int step, playingLane;
        int expectedColumn;
    };

    const Case cases[] = {
        { "call view, call playing", ViewLane::callLane, 3, 0, 3 },
        { "call view, response playing", ViewLane::callLane, 3, 1, 3 },
        { "split view, call playing", ViewLane::bothLanes, 1, 0, 1 },
        { "split view, response playing", ViewLane::bothLanes, 1, 1, 5 },
    };

    for (const auto& c : cases)
    {
        std::vector<Step> call (4), response (4);
        call[0] = note (60);
        show (call, response, c.lane);
        // The playhead fields are written straight after the phrases are handed in.
        roll.playheadStep = c.step;
        roll.playheadLane = c.playingLane;

        const auto image = paint();
        // The playing column is tinted with white at alpha 0x33 over its rows.
        const auto under = juce::Colours::white.withAlpha ((juce::uint8) 0x33);

        for (int column = 0; column < columns(); ++column)
        {
            // Row 62 holds no note in any case, so each probe sees either the bare off-scale white
            // row or its tinted form.
            const auto p = cell (column, 62);
            const auto expected = column == c.expectedColumn ? rowOffScaleWhite.overlaidWith (under) : rowOffScaleWhite;
            EXPECT_TRUE (pixelIs (image, p.x, p.y, expected)) << c.name << ", column " << column;
        }
    }

    // A playhead beyond the shown columns is not drawn.
    roll.playheadStep = 4;
    // Step 4 with 4 columns in the call view lies past the last column, 3.
    roll.playheadLane = 1;
    show (std::vector<Step> (4), std::vector<Step> (4), ViewLane::callLane);
    const auto image = paint();

    for (int column = 0; column < 4; ++column)
        EXPECT_TRUE (pixelIs (image, cell (column, 62).x, cell (column, 62).y, rowOffScaleWhite)) << column;
}

TEST_F (PianoRollPaintTest, TitleBarCarriesTheTitle)
{
    const auto image = paint();

    // The middle of the title bar is plain panel background, away from the title text.
    EXPECT_TRUE (pixelIs (image, 240, 16, Palette::panelBackground));
    // More than 20 text-coloured pixels mark the title on the left of the bar.
    EXPECT_GT (countPixelsNear (image, { 12, 4, 220, 24 }, Palette::textPrimary, 60), 20);
}

TEST_F (PianoRollPaintTest, SnapshotOfBothLanes)
{
    GeneratorConfig config = keyOfC();
    std::vector<Step> call (16), response (16);

    for (int i = 0; i < 16; ++i)
    {
        // Every third call step stays a rest; the rest vary degree, gate (0.4 to 0.9), accent
        // (each fourth step) and slide (when i % 5 == 1) so that most note styles show up in one
        // picture.
        if (i % 3 != 2)
        {
            call[(size_t) i] = note (GeneratorEngine::degreeToMidi ((i * 2) % 9 + 4, config), 0.4f + 0.1f * (float) (i % 6), i % 4 == 0);
            call[(size_t) i].slide = i % 5 == 1;
        }

        // The response rests on every fourth step and falls through degrees 8 down to 2.
        if (i % 4 != 3)
            response[(size_t) i] = note (GeneratorEngine::degreeToMidi (8 - (i % 7), config), 0.82f, i % 5 == 0);
    }

    // A wider, shorter size than the fixture's, and the playhead on the response lane, for the
    // saved picture.
    roll.setSize (1060, 238);
    show (call, response, ViewLane::bothLanes);
    roll.playheadStep = 6;
    roll.playheadLane = 1;

    EXPECT_TRUE (UiTest::saveSnapshot (roll, "PianoRollComponent"));
    // The saved picture must exist on disk afterwards.
    EXPECT_TRUE (UiTest::snapshotFolder().getChildFile ("PianoRollComponent.png").existsAsFile());
}

} // namespace
} // namespace QV
