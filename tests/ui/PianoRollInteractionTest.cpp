// Gestures of the piano roll: pointer mapping, pitch range, moves, gate drags, writing,
// deleting, lanes, and the pairing of every audition start with its stop.

#include "editor/PianoRollComponent.h"
#include "support/UiTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace QV
{
namespace
{

using UiTest::modifiers;
using UiTest::MouseButton;
using UiTest::MouseDriver;
using ViewLane = PianoRollComponent::ViewLane;

// Key "C", octave "C3" (root 48), "Minor Pentatonic": the rows C, Eb, F, G and Bb are in the scale.
GeneratorConfig keyOfC()
{
    GeneratorConfig config;
    // Only the key changes; every other setting keeps its default. The test that uses the
    // untouched defaults therefore differs from these only in key and root.
    config.keyIndex = 0;
    return config;
}

// 542 x 300 gives a note grid of 480 x 260: 16 columns of 30 pixels; a single note 60
// fits the range to 53..65, 13 rows of 20 pixels.
constexpr int rollWidth = 542;
// The grid starts at x 58 and y 36, as at() uses, and leaves 4 pixels at the right and bottom. It
// ends at x 538 (58 + 480) and y 296 (36 + 260), which the boundary cases below rely on.
constexpr int rollHeight = 300;

// The degree is derived from the pitch in the test key, so degree and midiNote agree. The default
// gate of 0.82 is also the gate that a double click writes.
Step note (int midiNote, float gate = 0.82f)
{
    Step step;
    step.active = true;
    step.midiNote = midiNote;
    step.degree = GeneratorEngine::midiToDegree (midiNote, keyOfC());
    step.gate = gate;
    return step;
}

// Indices not listed keep a default-constructed Step, which the roll treats as a rest. An index
// must lie below length.
std::vector<Step> phraseWithNotes (std::initializer_list<std::pair<int, Step>> notes, int length = 16)
{
    std::vector<Step> phrase ((size_t) length);

    for (const auto& [index, step] : notes)
        phrase[(size_t) index] = step;

    return phrase;
}

// One onAudition callback: the note, and whether it starts (true) or stops (false).
struct Audition
{
    int note;
    bool on;
    bool operator== (const Audition& other) const { return note == other.note && on == other.on; }
};

// Lets gtest print a mismatching log as readable entries such as "on 60" instead of raw bytes.
std::ostream& operator<< (std::ostream& os, const Audition& a) { return os << (a.on ? "on " : "off ") << a.note; }

// Every start is followed by its stop before the next start, and nothing sounds at the end.
testing::AssertionResult auditionsArePaired (const std::vector<Audition>& log)
{
    // -1 means nothing sounds; every MIDI note is 0 or more, so the value cannot clash with a real
    // note.
    auto held = -1;

    for (size_t i = 0; i < log.size(); ++i)
    {
        if (log[i].on)
        {
            // A second start before a stop fails. For example, "on 60, on 63" fails at index 1.
            if (held >= 0)
                return testing::AssertionFailure() << "start of " << log[i].note << " at " << i << " while " << held << " sounds";

            held = log[i].note;
        }
        else
        {
            // A stop must name the held note. A stop while nothing is held also fails, because no
            // note equals -1. "on 60, off 60, on 63, off 63" passes.
            if (log[i].note != held)
                return testing::AssertionFailure() << "stop of " << log[i].note << " at " << i << " while " << held << " sounds";

            held = -1;
        }
    }

    if (held >= 0)
        return testing::AssertionFailure() << held << " is left sounding";

    return testing::AssertionSuccess();
}

// One onPhraseEdited callback: the whole phrase after the edit, and whether it belongs to the call
// lane.
struct Edit
{
    std::vector<Step> phrase;
    bool isCall;
};

// Public so that the gesture scripts of a table can drive it.
class PianoRollTest : public testing::Test
{
public:
    // Fixes the geometry every test relies on and routes the three callbacks into the logs. Each
    // test then sees only what its own gestures caused.
    void SetUp() override
    {
        roll.setSize (rollWidth, rollHeight);
        // Visibility matters: hiding the view ends a running gesture, as
        // HidingEndsTheGestureSoNewPhrasesAreTaken checks.
        roll.setVisible (true); // as the window shows it
        roll.onPhraseEdited = [this] (const std::vector<Step>& phrase, bool isCall)
        { edits.push_back ({ phrase, isCall }); };
        roll.onAudition = [this] (int n, bool on)
        { auditions.push_back ({ n, on }); };
        roll.onLaneChanged = [this] (ViewLane lane)
        { lanes.push_back (lane); };
    }

    // The logs are cleared after both setters run, so a lane report or edit that they fire is not
    // counted against the gesture that follows. setViewLane does report, as the lane-button test
    // shows.
    void show (const std::vector<Step>& call, const std::vector<Step>& response = {},
               ViewLane lane = ViewLane::callLane)
    {
        roll.setViewLane (lane);
        roll.setPhrases (call, response, keyOfC());
        edits.clear();
        auditions.clear();
        lanes.clear();
    }

    // Spreads the 260 grid pixels over the inclusive pitch range. The range 53..65 has 13 rows,
    // which gives 20 pixels each.
    float rowHeight() const { return 260.0f / (float) (roll.getHighNote() - roll.getLowNote() + 1); }
    // With 16 columns each column is 30 pixels. The split view uses 8 columns of 60.
    float columnWidth (int columns = 16) const { return 480.0f / (float) columns; }

    // A point inside a column, clear of the end zone of notes with a gate of 0.4 or more, in the middle of a row.
    juce::Point<float> at (int column, int pitch, float intoColumn = 3.0f, int columns = 16) const
    {
        // The highest note is the top row, and y is the middle of the pitch's row. For column 4
        // and pitch 60 with range 53..65: x = floor(58 + 4 * 30 + 3) = 181, and y = floor(36 + (65
        // - 60 + 0.5) * 20) = 146.
        return { std::floor (58.0f + (float) column * columnWidth (columns) + intoColumn),
                 std::floor (36.0f + ((float) (roll.getHighNote() - pitch) + 0.5f) * rowHeight()) };
    }

    // x 20 lies in the keyboard strip, which the keyboard cases show spans x 4 to 57 left of the
    // grid.
    juce::Point<float> key (int pitch) const { return { 20.0f, at (0, pitch).y }; }

    // Reads the roll's current call phrase, which can differ from the last logged edit while
    // phrases are held back.
    const Step& callStep (int index) const { return roll.getCallPhrase()[(size_t) index]; }

    // The logs outlive the view: its destructor still releases what it auditions.
    std::vector<Edit> edits;
    // Each list is appended in callback order, so a test can compare the exact sequence.
    std::vector<Audition> auditions;
    std::vector<ViewLane> lanes;
    PianoRollComponent roll;
    // Declared after roll because it is built from it; members are initialised in declaration
    // order.
    MouseDriver mouse { roll };
};

//==============================================================================
TEST_F (PianoRollTest, PitchRangeFitsTheShownNotes)
{
    // One row of the table: which lane is shown, the notes of each lane, an octave shift applied
    // to every note, and the pitch range the roll must fit.
    struct Case
    {
        const char* name;
        ViewLane lane;
        std::vector<int> callNotes, responseNotes;
        int octaveOffset;
        int expectedLow, expectedHigh;
    };

    const Case cases[] = {
        { "no notes", ViewLane::callLane, {}, {}, 0, 36, 72 },
        { "single 60", ViewLane::callLane, { 60 }, {}, 0, 53, 65 },
        { "57 and 69", ViewLane::callLane, { 57, 69 }, {}, 0, 43, 77 },
        { "highest 96", ViewLane::callLane, { 96 }, {}, 0, 89, 101 },
        { "highest 97", ViewLane::callLane, { 97 }, {}, 0, 91, 108 },
        { "highest 120", ViewLane::callLane, { 120 }, {}, 0, 96, 108 },
        { "5 and 50", ViewLane::callLane, { 5, 50 }, {}, 0, 12, 65 },
        { "only 12", ViewLane::callLane, { 12 }, {}, 0, 5, 17 },
        { "only 24", ViewLane::callLane, { 24 }, {}, 0, 17, 29 },
        { "only 0 keeps the rows at MIDI 0 and up", ViewLane::callLane, { 0 }, {}, 0, 0, 12 },
        { "shown pitch includes the octave offset", ViewLane::callLane, { 48 }, {}, 12, 53, 65 },
        { "response lane ignores the call", ViewLane::responseLane, { 60 }, {}, 0, 36, 72 },
        { "response lane", ViewLane::responseLane, { 60 }, { 40 }, 0, 31, 53 },
        { "both lanes", ViewLane::bothLanes, { 60 }, { 40 }, 0, 31, 65 },
    };

    // Each case calls show anew, so the range of the previous case cannot carry over.
    for (const auto& c : cases)
    {
        // Builds eight steps with the listed notes from index 0 on. Every note gets the case's
        // octave shift, so the range must follow the shifted pitch, not midiNote alone.
        const auto build = [&] (const std::vector<int>& notes)
        {
            std::vector<Step> phrase (8);
            phrase[7].midiNote = 100; // a rest never counts

            for (size_t i = 0; i < notes.size(); ++i)
            {
                phrase[i] = note (notes[i]);
                phrase[i].octaveOffset = c.octaveOffset;
            }

            return phrase;
        };

        // Both lanes are always handed in; only the lane setting decides which notes count.
        // "response lane ignores the call" thus falls back to the empty range 36..72.
        show (build (c.callNotes), build (c.responseNotes), c.lane);
        EXPECT_EQ (roll.getLowNote(), c.expectedLow) << c.name;
        EXPECT_EQ (roll.getHighNote(), c.expectedHigh) << c.name;
    }
}

TEST_F (PianoRollTest, SwitchingTheLaneRefitsTheRange)
{
    show (phraseWithNotes ({ { 0, note (60) } }), phraseWithNotes ({ { 0, note (40) } }));
    // The call lane alone gives the single-60 range 53..65.
    ASSERT_EQ (roll.getHighNote(), 65);

    // No new phrases are handed in: changing the lane alone must refit to the response note 40,
    // giving 31..53 as in the table.
    roll.setViewLane (ViewLane::responseLane);
    EXPECT_EQ (roll.getLowNote(), 31);
    EXPECT_EQ (roll.getHighNote(), 53);
}

TEST_F (PianoRollTest, KeyboardPressesAuditionTheRowUnderThePointer)
{
    struct Case
    {
        // A raw pixel in the view, not a cell of the grid.
        int x, y;
        int expectedNote; // -1: nothing
    };

    // Rows of 20 pixels from y 36: 65 at the top, 53 at the bottom.
    const Case cases[] = {
        { 20, 36, 65 },
        { 20, 55, 65 },
        { 20, 56, 64 },
        { 20, 175, 59 },
        { 20, 295, 53 },
        { 20, 296, -1 },
        { 20, 35, -1 },
        { 3, 100, -1 },
        { 4, 100, 62 },
        { 57, 100, 62 },
    };

    for (const auto& c : cases)
    {
        show (phraseWithNotes ({ { 4, note (60) } }));
        // A click is a press and a release, so a hit yields exactly one start and one stop.
        mouse.click ({ (float) c.x, (float) c.y });

        if (c.expectedNote < 0)
            EXPECT_TRUE (auditions.empty()) << "x " << c.x << ", y " << c.y;
        else
            EXPECT_EQ (auditions, (std::vector<Audition> { { c.expectedNote, true }, { c.expectedNote, false } })) << "x " << c.x << ", y " << c.y;

        // Playing the keyboard never edits the phrase.
        EXPECT_TRUE (edits.empty());
    }
}

TEST_F (PianoRollTest, DoubleClicksWriteIntoTheColumnUnderThePointer)
{
    struct Case
    {
        int x;
        int expectedColumn; // -1: outside the note grid
    };

    // With 30-pixel columns from x 58: 58..87 is column 0 and 88 starts column 1. (300 - 58) / 30
    // = 8.07 gives column 8, and 537 gives 15.97, so column 15. 538 is past the grid, and 40 is on
    // the keyboard, so neither writes.
    const Case cases[] = { { 58, 0 }, { 87, 0 }, { 88, 1 }, { 300, 8 }, { 537, 15 }, { 538, -1 }, { 40, -1 } };

    for (const auto& c : cases)
    {
        show (phraseWithNotes ({ { 4, note (60) } }));
        // Row 63 is Eb, in the scale, so the written note keeps exactly that pitch.
        mouse.doubleClick ({ (float) c.x, at (0, 63).y });

        if (c.expectedColumn < 0)
        {
            EXPECT_TRUE (edits.empty()) << "x " << c.x;
            continue;
        }

        ASSERT_EQ (edits.size(), 1u) << "x " << c.x;
        EXPECT_TRUE (edits[0].isCall);
        EXPECT_TRUE (edits[0].phrase[(size_t) c.expectedColumn].active) << "x " << c.x;
        EXPECT_EQ (edits[0].phrase[(size_t) c.expectedColumn].midiNote, 63) << "x " << c.x;
    }
}

//==============================================================================
TEST_F (PianoRollTest, MovedNoteTakesTheTargetCellAndKeepsItsArticulation)
{
    // Gate 0.5 puts the note's end zone away from a press 3 pixels into the column, so the press
    // starts a move, not a gate drag.
    auto grabbed = note (60, 0.5f);
    grabbed.accent = true;
    grabbed.tie = true;
    grabbed.octaveOffset = 0;
    show (phraseWithNotes ({ { 4, grabbed } }));

    mouse.down (at (4, 60));
    mouse.drag (at (5, 60));
    mouse.drag (at (6, 63));
    mouse.up (at (6, 63));

    // Each drag that changes the phrase reports one edit, one for column 5 and one for column 6 at
    // 63. The second therefore carries the final phrase.
    ASSERT_EQ (edits.size(), 2u);
    EXPECT_TRUE (edits[1].isCall);

    auto expected = phraseWithNotes ({ { 4, grabbed } });
    // The vacated cell keeps all its old fields with only active cleared; it is not reset to a
    // default Step.
    expected[4].active = false;
    expected[6] = grabbed;
    expected[6].midiNote = 63;
    expected[6].degree = GeneratorEngine::midiToDegree (63, keyOfC());
    EXPECT_EQ (roll.getCallPhrase(), expected);
    EXPECT_EQ (edits[1].phrase, expected);

    // The press sounds 60. The sideways drag to column 5 keeps the pitch and sounds nothing new.
    // The pitch change stops 60 before 63 starts, and the release stops 63.
    EXPECT_EQ (auditions, (std::vector<Audition> { { 60, true }, { 60, false }, { 63, true }, { 63, false } }));
}

TEST_F (PianoRollTest, MovedNoteLandsOnTheScaleRowItWillSoundOn)
{
    struct Case
    {
        // The pitch row the note is dragged to, which need not be a scale note.
        int row;
        int expectedNote;
        int expectedDegree;
    };

    // C minor pentatonic from 48: E (64) lies between Eb and F and takes the lower; F# (54) goes to F.
    const Case cases[] = {
        { 64, 63, 6 },
        { 62, 63, 6 },
        { 61, 60, 5 },
        { 54, 53, 2 },
        { 65, 65, 7 },
    };

    for (const auto& c : cases)
    {
        auto moved = note (60);
        // The step is stored as midiNote 48 shifted up an octave, so the move must start from the
        // shown pitch 60, not from 48.
        moved.octaveOffset = 12;
        moved.midiNote = 48; // shown, like the row it sits on, at 60
        moved.degree = 0;
        show (phraseWithNotes ({ { 4, moved } }));

        mouse.down (at (4, 60));
        mouse.drag (at (4, c.row));
        mouse.up (at (4, c.row));

        const auto& step = callStep (4);
        EXPECT_EQ (step.midiNote, c.expectedNote) << "row " << c.row;
        EXPECT_EQ (step.degree, c.expectedDegree) << "row " << c.row;
        // Landing folds the octave shift into the new midiNote and sets the shift to 0, so the
        // stored pitch is the pitch heard.
        EXPECT_EQ (step.octaveOffset, 0) << "row " << c.row;
        // Degree and pitch must agree, or playback from the degree would differ from the row the
        // note was put on.
        EXPECT_EQ (GeneratorEngine::degreeToMidi (step.degree, keyOfC()), step.midiNote) << "heard as shown, row " << c.row;
        // The last stop names the landing note, so the final row was auditioned.
        EXPECT_EQ (auditions.back(), (Audition { c.expectedNote, false })) << "the landing note is heard, row " << c.row;
        EXPECT_TRUE (auditionsArePaired (auditions));
    }
}

TEST_F (PianoRollTest, MovingOntoANoteSwapsAndMovingOnPutsItBack)
{
    const auto other = note (63, 0.4f);
    show (phraseWithNotes ({ { 4, note (60) }, { 6, other } }));

    mouse.down (at (4, 60));
    // The swap is visible while the drag is still running, before any release.
    mouse.drag (at (6, 60));

    EXPECT_EQ (callStep (4), other);
    EXPECT_EQ (callStep (6), note (60));

    // Moving past the other note puts it back in column 6 instead of leaving it displaced in
    // column 4.
    mouse.drag (at (8, 60));
    mouse.up (at (8, 60));

    EXPECT_FALSE (callStep (4).active);
    EXPECT_EQ (callStep (6), other);
    EXPECT_EQ (callStep (8), note (60));
    // One edit for the swap and one for the move on.
    EXPECT_EQ (edits.size(), 2u);
}

TEST_F (PianoRollTest, NoteStaysInItsOwnLaneInTheSplitView)
{
    struct Case
    {
        const char* name;
        int fromColumn, toColumn;
        bool isCall;
        int expectedIndex;
    };

    // Call steps are columns 0..3, response steps 4..7 (columns of 60 pixels).
    const Case cases[] = {
        { "call note into the response columns", 1, 6, true, 3 },
        { "call note to the far right", 1, 7, true, 3 },
        { "response note into the call columns", 6, 1, false, 0 },
        { "response note within its lane", 6, 5, false, 1 },
    };

    for (const auto& c : cases)
    {
        // Four steps per lane, so with both lanes shown each step is a 60-pixel column. Presses 10
        // pixels in stay clear of the end zone of a 0.82 gate.
        const auto call = phraseWithNotes ({ { 1, note (60) } }, 4);
        const auto response = phraseWithNotes ({ { 2, note (63) } }, 4);
        show (call, response, ViewLane::bothLanes);

        const auto pitch = c.isCall ? 60 : 63;
        mouse.down (at (c.fromColumn, pitch, 10.0f, 8));
        mouse.drag (at (c.toColumn, pitch, 10.0f, 8));
        mouse.up (at (c.toColumn, pitch, 10.0f, 8));

        ASSERT_EQ (edits.size(), 1u) << c.name;
        EXPECT_EQ (edits[0].isCall, c.isCall) << c.name;

        const auto& moved = c.isCall ? roll.getCallPhrase() : roll.getResponsePhrase();
        // A note dragged past its lane's edge is held at the lane's last or first step: index 3
        // for the call, 0 for the response.
        EXPECT_EQ (moved[(size_t) c.expectedIndex], note (pitch)) << c.name;
        // The lane the note did not belong to must come back exactly as handed in.
        EXPECT_EQ (c.isCall ? roll.getResponsePhrase() : roll.getCallPhrase(), c.isCall ? response : call) << c.name;
    }
}

TEST_F (PianoRollTest, MoveEventsOutsideTheGridChangeNothing)
{
    show (phraseWithNotes ({ { 4, note (60) } }));

    mouse.down (at (4, 60));
    // These three points are outside both the grid and its keyboard, and none of them moves the
    // note.
    mouse.drag ({ 539.0f, at (4, 60).y }); // right of the grid
    mouse.drag ({ 200.0f, 35.0f }); // above it
    mouse.drag ({ 57.0f, 100.0f }); // over the keyboard
    // The corner is clamped to the last column, 15, and the lowest row, 53, which is F and in the
    // scale.
    mouse.drag ({ 538.0f, 296.0f }); // the far corner is still accepted
    mouse.up ({ 538.0f, 296.0f });

    // Only the corner drag changed the phrase, so exactly one edit is reported.
    ASSERT_EQ (edits.size(), 1u);
    EXPECT_EQ (callStep (15).midiNote, 53);
    EXPECT_FALSE (callStep (4).active);
}

TEST_F (PianoRollTest, PhrasesHandedInDuringAMoveWaitForTheRelease)
{
    show (phraseWithNotes ({ { 4, note (60) } }));
    const auto outside = phraseWithNotes ({ { 0, note (65) } });

    auto keyOfD = keyOfC();
    keyOfD.keyIndex = 2; // root 50: D, F, G, A, C

    mouse.down (at (4, 60));
    mouse.drag (at (6, 60));
    // Phrases handed in mid-gesture are held back: the moved note stays in column 6. The new key
    // takes effect at once.
    roll.setPhrases (outside, outside, keyOfD);

    EXPECT_TRUE (callStep (6).active);
    EXPECT_EQ (roll.getConfig(), keyOfD);

    // The settings count at once: the next event lands on D minor pentatonic.
    mouse.drag (at (6, 64));
    // D minor pentatonic from 50 has 62 and 65 next to row 64. 65 is one row away and 62 two, so
    // the note lands on 65.
    EXPECT_EQ (callStep (6).midiNote, 65);
    mouse.up (at (6, 64));
    // The gesture edited its lane after the hand-in, so its own phrase survives the release.
    EXPECT_EQ (roll.getCallPhrase()[6].midiNote, 65);

    // With no gesture running, handed-in phrases replace the shown ones at once.
    roll.setPhrases (outside, outside, keyOfD);
    EXPECT_EQ (roll.getCallPhrase(), outside);
}

TEST_F (PianoRollTest, PhrasesHandedInDuringAGestureAreShownAtItsEndUnlessItEditedTheirLaneLater)
{
    // When the gesture edits its lane relative to setPhrases, if at all.
    enum class Edit
    {
        none,
        beforeHandIn,
        afterHandIn
    };

    struct Case
    {
        const char* name;
        bool gateDrag;
        bool onResponse;
        Edit edit;
    };

    const Case cases[] = {
        { "move without an edit", false, false, Edit::none },
        { "move edited before the hand-in", false, false, Edit::beforeHandIn },
        { "move edited after the hand-in", false, false, Edit::afterHandIn },
        { "gate drag edited after the hand-in", true, false, Edit::afterHandIn },
        { "response move edited after the hand-in", false, true, Edit::afterHandIn },
    };

    // Both lanes side by side: call steps in columns 0..3, response steps in 4..7.
    const auto call = phraseWithNotes ({ { 1, note (60) } }, 4);
    const auto response = phraseWithNotes ({ { 2, note (63) } }, 4);
    const auto outsideCall = phraseWithNotes ({ { 0, note (65) } }, 4);
    const auto outsideResponse = phraseWithNotes ({ { 3, note (67) } }, 4);

    for (const auto& c : cases)
    {
        show (call, response, ViewLane::bothLanes);

        // Column 1 holds call step 1 and column 6 holds response step 2 in the split view.
        const auto column = c.onResponse ? 6 : 1;
        const auto pitch = c.onResponse ? 63 : 60;
        // The gate drag grabs the note's right end (60 x 0.82 - 2 from the column's left).
        const auto press = at (column, pitch, c.gateDrag ? 47.0f : 10.0f, 8);
        // A gate drag goes 12 pixels further right. A move goes three rows up in the same column.
        const auto editPoint = c.gateDrag ? press + juce::Point<float> (12.0f, 0.0f)
                                          : at (column, pitch + 3, 10.0f, 8);

        mouse.down (press);

        if (c.edit == Edit::beforeHandIn)
            mouse.drag (editPoint);

        roll.setPhrases (outsideCall, outsideResponse, keyOfC());
        // The roll keeps showing the gesture's own copies until the release.
        EXPECT_NE (roll.getCallPhrase(), outsideCall) << c.name << ": the gesture keeps its copies";

        if (c.edit == Edit::afterHandIn)
            mouse.drag (editPoint);

        mouse.up (editPoint);

        // A press without a drag reports nothing.
        ASSERT_EQ (edits.size(), c.edit == Edit::none ? 0u : 1u) << c.name;
        const auto keptOwn = c.edit == Edit::afterHandIn;
        const auto& ownLane = c.onResponse ? roll.getResponsePhrase() : roll.getCallPhrase();
        const auto& otherLane = c.onResponse ? roll.getCallPhrase() : roll.getResponsePhrase();

        // The lane under the gesture keeps the gesture's result only if it was edited after the
        // hand-in. An edit made before the hand-in is replaced by the handed-in phrase.
        EXPECT_EQ (ownLane, keptOwn ? edits.back().phrase : (c.onResponse ? outsideResponse : outsideCall)) << c.name;
        // The lane the gesture did not touch always takes the handed-in phrase.
        EXPECT_EQ (otherLane, c.onResponse ? outsideCall : outsideResponse) << c.name;

        if (keptOwn)
        {
            EXPECT_EQ (edits.back().isCall, ! c.onResponse) << c.name;
        }
    }
}

TEST_F (PianoRollTest, MouseNeverMovesATransposedNoteAgainstTheGesture)
{
    enum class Gesture
    {
        press,
        nudge,
        twoRowsUp,
        oneRowDown
    };

    struct Case
    {
        const char* name;
        int degree;
        Gesture gesture;
        int expectedNote;
    };

    // The default A minor pentatonic from 57: degree 2 after "+8ve" twice is 12 (86), after
    // "-8ve" twice -8 (38). A row between two scale notes lands on the lower one, so one row
    // up from a note is that note again and one row down the next note below.
    const Case cases[] = {
        { "above: press", 12, Gesture::press, 86 },
        { "above: press with a sideways nudge", 12, Gesture::nudge, 86 },
        { "above: two rows up", 12, Gesture::twoRowsUp, 88 },
        { "above: one row down", 12, Gesture::oneRowDown, 84 },
        { "below: press", -8, Gesture::press, 38 },
        { "below: press with a sideways nudge", -8, Gesture::nudge, 38 },
        { "below: two rows up", -8, Gesture::twoRowsUp, 40 },
        { "below: one row down", -8, Gesture::oneRowDown, 36 },
    };

    const GeneratorConfig defaults;

    for (const auto& c : cases)
    {
        // The step is built from its degree. Degrees 12 and -8 lie far above or below the written
        // octave, so the played note comes from the degree.
        std::vector<Step> phrase (16);
        phrase[4].active = true;
        phrase[4].degree = c.degree;
        phrase[4].midiNote = GeneratorEngine::degreeToMidi (c.degree, defaults);
        const auto original = phrase;
        const auto start = phrase[4].midiNote;

        // The default config replaces the test key here, so show is not used; only the edit log
        // needs clearing.
        roll.setViewLane (ViewLane::callLane);
        roll.setPhrases (phrase, {}, defaults);
        edits.clear();

        const auto from = at (4, start);
        // A nudge stays in the same row and moves 2 pixels sideways, not enough to reach another
        // column.
        const auto to = c.gesture == Gesture::twoRowsUp    ? at (4, start + 2)
                        : c.gesture == Gesture::oneRowDown ? at (4, start - 1)
                        : c.gesture == Gesture::nudge      ? from + juce::Point<float> (2.0f, 0.0f)
                                                           : from;
        mouse.down (from);

        if (c.gesture != Gesture::press)
            mouse.drag (to);

        mouse.up (to);

        const auto& step = callStep (4);
        // playedNote is what is heard, which the gesture may only move in its own direction.
        EXPECT_EQ (GeneratorEngine::playedNote (step), c.expectedNote) << c.name;
        EXPECT_EQ (step.degree, GeneratorEngine::midiToDegree (c.expectedNote, defaults)) << c.name;

        // A press, or a nudge that stays on the note's row, must leave every field as it was, the
        // far degree included.
        if (c.gesture == Gesture::press || c.gesture == Gesture::nudge)
        {
            EXPECT_EQ (roll.getCallPhrase(), original) << c.name;
        }
    }
}

//==============================================================================
TEST_F (PianoRollTest, GateDragFollowsTheHorizontalDistanceInColumns)
{
    struct Case
    {
        float dx;
        float expectedGate;
    };

    // The gate changes by dx / 30 per column: 30 pixels adds 1 and 15 adds 0.5. The result is
    // clamped to 0.15 to 2.5. Even a zero drag reports one edit.
    const Case cases[] = { { 30.0f, 2.0f }, { 15.0f, 1.5f }, { -15.0f, 0.5f }, { 1000.0f, 2.5f }, { -1000.0f, 0.15f }, { 0.0f, 1.0f } };

    for (const auto& c : cases)
    {
        show (phraseWithNotes ({ { 4, note (60, 1.0f) } }));
        // Gate 1 in a 30-pixel column ends 30 * 1 - 2 = 28 pixels in.
        const auto grip = at (4, 60, 28.0f); // the note's right end

        mouse.down (grip);
        mouse.drag (grip + juce::Point<float> (c.dx, 0.0f));
        mouse.up (grip + juce::Point<float> (c.dx, 0.0f));

        EXPECT_FLOAT_EQ (callStep (4).gate, c.expectedGate) << "dx " << c.dx;
        // A gate drag never changes the pitch, even though the pointer passes over other columns.
        EXPECT_EQ (callStep (4).midiNote, 60);
        ASSERT_EQ (edits.size(), 1u) << "dx " << c.dx;
        EXPECT_TRUE (auditions.empty()) << "a gate drag is not heard";
    }
}

TEST_F (PianoRollTest, EndZoneIsSixPixelsAroundTheNotesRightEnd)
{
    struct Case
    {
        float gate;
        float intoColumn;
        bool expectGateDrag;
    };

    // Gate 1: the end lies 28 pixels into the column. Gate 1.3: 37, beyond the column.
    const Case cases[] = {
        { 1.0f, 22.0f, true },
        { 1.0f, 29.0f, true },
        { 1.0f, 21.0f, false },
        { 1.3f, 29.0f, false },
        { 0.1f, 6.0f, true }, // a short note keeps a 6 pixel grip
        { 0.1f, 12.0f, true },
        { 0.1f, 13.0f, false },
    };

    for (const auto& c : cases)
    {
        show (phraseWithNotes ({ { 4, note (60, c.gate) } }));
        const auto grip = at (4, 60, c.intoColumn);

        // Hovering must already show the cursor that matches what the following press grabs.
        mouse.move (grip);
        const auto expectedCursor = c.expectGateDrag ? juce::MouseCursor::LeftRightResizeCursor
                                                     : juce::MouseCursor::UpDownLeftRightResizeCursor;
        EXPECT_TRUE (roll.getMouseCursor() == expectedCursor) << "gate " << c.gate << ", " << c.intoColumn;

        mouse.down (grip);
        // A gate drag lengthens the note in place. A move instead sends it one column right.
        mouse.drag (grip + juce::Point<float> (30.0f, 0.0f));
        mouse.up (grip + juce::Point<float> (30.0f, 0.0f));

        if (c.expectGateDrag)
        {
            EXPECT_TRUE (callStep (4).active);
            EXPECT_GT (callStep (4).gate, c.gate) << "gate " << c.gate << ", " << c.intoColumn;
        }
        else
        {
            EXPECT_FALSE (callStep (4).active) << "gate " << c.gate << ", " << c.intoColumn;
            EXPECT_TRUE (callStep (5).active) << "moved instead, gate " << c.gate;
        }
    }
}

TEST_F (PianoRollTest, HoverShowsWhatAPressWouldGrab)
{
    show (phraseWithNotes ({ { 4, note (60, 1.0f) } }));

    // The grip, the note body, another row of the same column, an empty cell and the keyboard,
    // each with its hover cursor.
    const std::pair<juce::Point<float>, juce::MouseCursor::StandardCursorType> cases[] = {
        { at (4, 60, 28.0f), juce::MouseCursor::LeftRightResizeCursor },
        { at (4, 60, 5.0f), juce::MouseCursor::UpDownLeftRightResizeCursor },
        { at (4, 63, 5.0f), juce::MouseCursor::NormalCursor },
        { at (5, 60, 5.0f), juce::MouseCursor::NormalCursor },
        { key (60), juce::MouseCursor::NormalCursor },
    };

    for (const auto& [point, cursor] : cases)
    {
        mouse.move (point);
        EXPECT_TRUE (roll.getMouseCursor() == cursor) << point.toString();
    }
}

//==============================================================================
TEST_F (PianoRollTest, ModifiedClicksEditWithoutAudition)
{
    struct Case
    {
        const char* name;
        juce::ModifierKeys mods;
        bool onNote;
        bool expectActive, expectAccent, expectSlide;
        size_t expectedEdits;
    };

    const auto shift = modifiers (MouseButton::left, juce::ModifierKeys::shiftModifier);
    const auto alt = modifiers (MouseButton::left, juce::ModifierKeys::altModifier);
    const auto right = modifiers (MouseButton::right);

    // Shift deletes, right click sets accent, and alt sets slide. On an empty cell none of them
    // writes. Right click and alt each take precedence over shift.
    const Case cases[] = {
        { "shift on a note deletes it", shift, true, false, false, false, 1 },
        { "shift on an empty cell", shift, false, false, false, false, 0 },
        { "right on a note", right, true, true, true, false, 1 },
        { "right on an empty cell", right, false, false, false, false, 0 },
        { "alt on a note", alt, true, true, false, true, 1 },
        { "alt on an empty cell", alt, false, false, false, false, 0 },
        { "right wins over shift", modifiers (MouseButton::right, juce::ModifierKeys::shiftModifier), true, true, true, false, 1 },
        { "alt wins over shift", modifiers (MouseButton::left, juce::ModifierKeys::altModifier | juce::ModifierKeys::shiftModifier), true, true, false, true, 1 },
    };

    for (const auto& c : cases)
    {
        show (phraseWithNotes ({ { 4, note (60) } }));
        // At pitch 60 the note lies in column 4, and column 5 is the empty cell.
        mouse.click (c.onNote ? at (4, 60) : at (5, 60), c.mods);

        const auto& step = callStep (c.onNote ? 4 : 5);
        EXPECT_EQ (step.active, c.expectActive) << c.name;
        EXPECT_EQ (step.accent, c.expectAccent) << c.name;
        EXPECT_EQ (step.slide, c.expectSlide) << c.name;
        // Pitch must stay 60 whichever modifier is used, deletion included.
        EXPECT_EQ (step.midiNote, 60) << c.name << ": the other fields stay";
        EXPECT_EQ (edits.size(), c.expectedEdits) << c.name;
        EXPECT_TRUE (auditions.empty()) << c.name;
    }
}

TEST_F (PianoRollTest, PlainPressOffANoteAuditionsTheRowOnly)
{
    show (phraseWithNotes ({ { 4, note (60) } }));

    // A press on an empty cell only plays its row.
    mouse.click (at (5, 62)); // empty cell
    // A press on another row of the note's column also only plays that row and leaves the note
    // where it is.
    mouse.click (at (4, 63)); // another row of the note's column
    // A drag that starts off a note plays only its starting row and writes nothing.
    mouse.dragGesture (at (7, 62), at (9, 58));

    EXPECT_EQ (auditions, (std::vector<Audition> { { 62, true }, { 62, false }, { 63, true }, { 63, false }, { 62, true }, { 62, false } }));
    EXPECT_TRUE (edits.empty());
    EXPECT_EQ (roll.getCallPhrase(), phraseWithNotes ({ { 4, note (60) } }));
}

TEST_F (PianoRollTest, DoubleClickWritesRepitchesOrDeletes)
{
    struct Case
    {
        const char* name;
        int column, row;
        bool expectActive;
        int expectedNote;
    };

    // Row 64 is off the scale and is written as 63. A double click on another row of a note
    // repitches it; one on the note itself deletes it.
    const Case cases[] = {
        { "empty cell", 2, 63, true, 63 },
        { "empty cell off the scale", 2, 64, true, 63 },
        { "other row of a note", 4, 65, true, 65 },
        { "on the note", 4, 60, false, 60 },
    };

    for (const auto& c : cases)
    {
        auto existing = note (60, 0.5f);
        existing.accent = true;
        existing.slide = true;
        existing.tie = true;
        auto phrase = phraseWithNotes ({ { 4, existing } });
        // Column 2 already holds a rest with a tie, a short gate and an octave shift, to show
        // which fields a write replaces.
        phrase[2].tie = true;
        phrase[2].gate = 0.3f;
        phrase[2].octaveOffset = -12;
        show (phrase);

        mouse.doubleClick (at (c.column, c.row));

        ASSERT_EQ (edits.size(), 1u) << c.name;
        const auto& step = callStep (c.column);
        EXPECT_EQ (step.active, c.expectActive) << c.name;
        EXPECT_EQ (step.midiNote, c.expectedNote) << c.name;
        // The tie survives writing, repitching and deleting alike.
        EXPECT_TRUE (step.tie) << c.name;

        if (c.expectActive)
        {
            // A written or repitched note gets the default gate, no accent, no slide and no octave
            // shift.
            EXPECT_FLOAT_EQ (step.gate, 0.82f) << c.name;
            EXPECT_FALSE (step.accent) << c.name;
            EXPECT_FALSE (step.slide) << c.name;
            EXPECT_EQ (step.octaveOffset, 0) << c.name;
            EXPECT_EQ (step.degree, GeneratorEngine::midiToDegree (c.row, keyOfC())) << c.name;
        }
        else
        {
            auto deleted = existing;
            deleted.active = false;
            // Deleting clears only active; every other field remains for a later rewrite.
            EXPECT_EQ (step, deleted) << c.name;
        }

        // The written note sounds briefly; a deleted one not at all.
        if (c.expectActive)
        {
            EXPECT_EQ (auditions.back(), (Audition { c.expectedNote, true })) << c.name;
        }

        // The written note's stop comes from a delayed message, so the wait must outlast
        // writtenNoteAuditionMs before pairing is checked.
        UiTest::pumpMessages (PianoRollComponent::writtenNoteAuditionMs + 150);
        EXPECT_TRUE (auditionsArePaired (auditions)) << c.name;
    }
}

TEST_F (PianoRollTest, DoubleClickRefitsTheRange)
{
    show (phraseWithNotes ({ { 4, note (60) } }));
    mouse.doubleClick (at (8, 53));

    // The new 53 widens the range so that both 53 and 60 fit.
    EXPECT_EQ (roll.getLowNote(), 43);
    EXPECT_EQ (roll.getHighNote(), 65);
}

TEST_F (PianoRollTest, AWrittenNotesAuditionEndsBeforeTheNextOneStarts)
{
    show (phraseWithNotes ({ { 4, note (60) } }));

    mouse.doubleClick (at (2, 63));
    ASSERT_EQ (auditions.back(), (Audition { 63, true }));

    // A key press while the written note sounds must first stop it.
    mouse.down (key (58));
    EXPECT_EQ (auditions.back(), (Audition { 58, true }));
    // The stop of 63 is the entry just before the start of 58.
    EXPECT_EQ (auditions[auditions.size() - 2], (Audition { 63, false }));
    mouse.up (key (58));

    EXPECT_TRUE (auditionsArePaired (auditions));
}

//==============================================================================
TEST_F (PianoRollTest, KeyboardSweepPlaysEachKeyInTurn)
{
    show (phraseWithNotes ({ { 4, note (60) } }));

    mouse.down (key (65));
    mouse.drag (key (64));
    // The row is taken from y alone, even 400 pixels into the grid.
    mouse.drag (key (64) + juce::Point<float> (400.0f, 3.0f)); // x plays no part
    mouse.drag (key (63));
    // A point above the rows plays nothing.
    mouse.drag ({ 20.0f, 20.0f }); // above the rows: ignored
    mouse.drag (key (62));
    mouse.up (key (62));

    EXPECT_EQ (auditions, (std::vector<Audition> { { 65, true }, { 65, false }, { 64, true }, { 64, false }, { 63, true }, { 63, false }, { 62, true }, { 62, false } }));
}

TEST_F (PianoRollTest, EveryGestureLeavesNothingSounding)
{
    struct Case
    {
        const char* name;
        std::function<void (PianoRollTest&)> gesture;
    };

    // Each case hides, leaves, presses over, deletes or shrinks mid-gesture. Afterwards, the
    // audition log must end with nothing sounding.
    const Case cases[] = {
        { "view hidden during a keyboard sweep", [] (PianoRollTest& t)
          {
              t.mouse.down (t.key (60));
              t.roll.setVisible (false);
              t.mouse.drag (t.key (62));
              t.mouse.up (t.key (62));
          } },
        { "view hidden during a move", [] (PianoRollTest& t)
          {
              t.mouse.down (t.at (4, 60));
              t.mouse.drag (t.at (6, 63));
              t.roll.setVisible (false);
              t.mouse.drag (t.at (7, 65));
              t.mouse.up (t.at (7, 65));
          } },
        { "view hidden while a written note sounds", [] (PianoRollTest& t)
          {
              t.mouse.doubleClick (t.at (2, 63));
              t.roll.setVisible (false);
          } },
        { "mouse leaves mid-gesture", [] (PianoRollTest& t)
          {
              t.mouse.down (t.key (60));
              t.mouse.exit ({ -5.0f, 100.0f });
              t.mouse.drag (t.key (62));
              t.mouse.up (t.key (62));
          } },
        { "mouse leaves while a written note sounds", [] (PianoRollTest& t)
          {
              t.mouse.doubleClick (t.at (2, 63));
              t.mouse.exit ({ -5.0f, 100.0f });
          } },
        { "a press during a written note", [] (PianoRollTest& t)
          {
              t.mouse.doubleClick (t.at (2, 63));
              t.mouse.click (t.at (9, 62));
          } },
        { "a double click that deletes", [] (PianoRollTest& t)
          { t.mouse.doubleClick (t.at (4, 60)); } },
        { "grid shrunk to nothing mid-sweep", [] (PianoRollTest& t)
          {
              t.mouse.down (t.key (60));
              t.roll.setSize (rollWidth, 40);
              // With a height of 40 the grid has no rows, so y 36 falls on none.
              t.mouse.drag ({ 20.0f, 36.0f });
              t.mouse.up ({ 20.0f, 36.0f });
          } },
    };

    for (const auto& c : cases)
    {
        // Earlier cases hide or shrink the view, so each case restores visibility and size first.
        roll.setVisible (true);
        roll.setSize (rollWidth, rollHeight);
        show (phraseWithNotes ({ { 4, note (60) } }));

        c.gesture (*this);

        EXPECT_TRUE (auditionsArePaired (auditions)) << c.name;
        // Each gesture must have sounded something, so the pairing check cannot pass on an empty
        // log.
        EXPECT_FALSE (auditions.empty()) << c.name;
    }
}

TEST_F (PianoRollTest, HidingEndsTheGestureSoNewPhrasesAreTaken)
{
    show (phraseWithNotes ({ { 4, note (60) } }));
    const auto outside = phraseWithNotes ({ { 1, note (65) } });

    mouse.down (at (4, 60));
    mouse.drag (at (6, 63));
    // Hiding ends the move, so the phrases handed in next are taken at once.
    roll.setVisible (false);
    roll.setPhrases (outside, {}, keyOfC());
    EXPECT_EQ (roll.getCallPhrase(), outside);

    // The rest of the hidden gesture edits nothing.
    mouse.drag (at (8, 63));
    mouse.up (at (8, 63));
    EXPECT_EQ (roll.getCallPhrase(), outside);
    // The one edit is the drag made before hiding.
    EXPECT_EQ (edits.size(), 1u);
}

TEST_F (PianoRollTest, DestroyingTheViewReleasesItsAudition)
{
    struct Case
    {
        const char* name;
        std::function<void (MouseDriver&)> gesture;
    };

    const Case cases[] = {
        { "during a keyboard press", [] (MouseDriver& m)
          { m.down ({ 20.0f, 100.0f }); } },
        { "while a written note sounds", [] (MouseDriver& m)
          { m.doubleClick ({ 125.0f, 100.0f }); } },
    };

    for (const auto& c : cases)
    {
        std::vector<Audition> log;
        // A separate view with its own log, so the log can be read after the view is destroyed.
        auto view = std::make_unique<PianoRollComponent>();
        view->setSize (rollWidth, rollHeight);
        // An empty list gives 16 rests, so the range is the default 36..72.
        view->setPhrases (phraseWithNotes ({}), {}, keyOfC());
        view->onAudition = [&] (int n, bool on)
        { log.push_back ({ n, on }); };
        MouseDriver driver (*view);

        c.gesture (driver);
        ASSERT_FALSE (log.empty()) << c.name;
        // The last entry is a start, so something still sounds when the view is destroyed.
        ASSERT_TRUE (log.back().on) << c.name;

        // Destruction alone must report the stop.
        view.reset();
        EXPECT_TRUE (auditionsArePaired (log)) << c.name;
    }
}

TEST_F (PianoRollTest, GridResizedToNothingMidGestureIgnoresTheRest)
{
    struct Case
    {
        const char* name;
        // Gate 1 in a 30-pixel column ends 28 pixels in.
        float intoColumn; // 28 grips the note's end
        int width, height;
        juce::Point<float> dragTo;
    };

    // A width of 58 or a height of 40 leaves the grid with no area, given its 58 and 36 pixel
    // offsets and 4-pixel margins.
    const Case cases[] = {
        { "move, no width", 3.0f, 58, rollHeight, { 58.0f, 100.0f } },
        { "move, no height", 3.0f, rollWidth, 40, { 100.0f, 36.0f } },
        { "gate drag, no width", 28.0f, 58, rollHeight, { 58.0f, 100.0f } },
    };

    for (const auto& c : cases)
    {
        roll.setSize (rollWidth, rollHeight);
        const auto original = phraseWithNotes ({ { 4, note (60, 1.0f) } });
        show (original);

        mouse.down (at (4, 60, c.intoColumn));
        roll.setSize (c.width, c.height);
        mouse.drag (c.dragTo);
        mouse.up (c.dragTo);

        // Once the grid has no area, the rest of the gesture writes nothing.
        EXPECT_TRUE (edits.empty()) << c.name;
        EXPECT_EQ (roll.getCallPhrase(), original) << c.name;
        EXPECT_TRUE (auditionsArePaired (auditions)) << c.name;
    }
}

TEST_F (PianoRollTest, EmptyPhrasesIgnoreGridGestures)
{
    // With both lanes empty there are no cells, so nothing in the grid can be written or heard.
    show ({}, {}, ViewLane::bothLanes);

    mouse.doubleClick ({ 100.0f, 100.0f });
    mouse.dragGesture ({ 100.0f, 100.0f }, { 300.0f, 200.0f });
    mouse.click ({ 100.0f, 100.0f }, modifiers (MouseButton::right));
    mouse.click ({ 100.0f, 100.0f }, modifiers (MouseButton::left, juce::ModifierKeys::shiftModifier));

    EXPECT_TRUE (edits.empty());
    EXPECT_TRUE (auditions.empty());
}

//==============================================================================
TEST_F (PianoRollTest, LaneButtonsSwitchTheViewAndAlwaysReport)
{
    // Finds a lane button among the roll's children by its text; nullptr if none matches.
    const auto buttonFor = [&] (const juce::String& text) -> juce::Button*
    {
        for (auto* child : roll.getChildren())
            if (auto* b = dynamic_cast<juce::TextButton*> (child); b != nullptr && b->getButtonText() == text)
                return b;

        return nullptr;
    };

    show (phraseWithNotes ({ { 0, note (60) } }), phraseWithNotes ({ { 0, note (40) } }));
    auto* call = buttonFor ("CALL");
    auto* response = buttonFor ("RESPONSE");
    auto* both = buttonFor ("BOTH (SPLIT)");
    ASSERT_TRUE (call != nullptr && response != nullptr && both != nullptr);
    EXPECT_TRUE (call->getToggleState());

    response->triggerClick();
    // JUCE delivers triggerClick asynchronously, so the message loop must run before the effect
    // can be checked.
    UiTest::pumpMessages();
    EXPECT_EQ (lanes, (std::vector<ViewLane> { ViewLane::responseLane })) << "the button switched off reports nothing";
    EXPECT_EQ (roll.getViewLane(), ViewLane::responseLane);
    // The response lane alone fits 31..53, as in the range table.
    EXPECT_EQ (roll.getHighNote(), 53);
    EXPECT_TRUE (response->getToggleState());
    EXPECT_FALSE (call->getToggleState());

    // Clicking the selected button again still reports its lane, which gives the second
    // responseLane below.
    response->triggerClick();
    UiTest::pumpMessages();

    // Setting the lane in code also reports it and moves the toggle to the matching button.
    roll.setViewLane (ViewLane::bothLanes);
    EXPECT_TRUE (both->getToggleState());
    EXPECT_FALSE (response->getToggleState());

    EXPECT_EQ (lanes, (std::vector<ViewLane> { ViewLane::responseLane, ViewLane::responseLane, ViewLane::bothLanes }));

    // A shared radio group keeps exactly one button on.
    for (auto* b : { call, response, both })
        EXPECT_EQ (b->getRadioGroupId(), 1001);
}

TEST_F (PianoRollTest, LaneButtonsSitAtTheTopRight)
{
    struct Case
    {
        int width, height;
        juce::Rectangle<int> call, response, both;
    };

    // Buttons of widths 71, 91 and 86 sit right-aligned with 4-pixel gaps, 6 pixels from the edge:
    // 450 + 86 = 536 = 542 - 6. At width 100 the row starts at x 6, and the later buttons are cut
    // to 13 and 0. At height 20 they are cut to 8, leaving 6 pixels below.
    const Case cases[] = {
        { rollWidth, rollHeight, { 280, 6, 71, 20 }, { 355, 6, 91, 20 }, { 450, 6, 86, 20 } },
        { 268, 32, { 6, 6, 71, 20 }, { 81, 6, 91, 20 }, { 176, 6, 86, 20 } },
        { 100, rollHeight, { 6, 6, 71, 20 }, { 81, 6, 13, 20 }, { 98, 6, 0, 20 } },
        { rollWidth, 20, { 280, 6, 71, 8 }, { 355, 6, 91, 8 }, { 450, 6, 86, 8 } },
    };

    for (const auto& c : cases)
    {
        roll.setSize (c.width, c.height);
        const auto& children = roll.getChildren();
        // The three buttons are the only children, in the order call, response, both.
        ASSERT_EQ (children.size(), 3);
        EXPECT_EQ (children[0]->getBounds(), c.call) << c.width << " x " << c.height;
        EXPECT_EQ (children[1]->getBounds(), c.response) << c.width << " x " << c.height;
        EXPECT_EQ (children[2]->getBounds(), c.both) << c.width << " x " << c.height;
    }
}

} // namespace
} // namespace QV
