// Mouse gestures, buttons and the owner's setters of the step grid, driven with synthetic events.

#include "editor/Palette.h"
#include "editor/StepGridComponent.h"
#include "support/UiTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

namespace QV
{
namespace
{

using UiTest::modifiers;
using UiTest::MouseButton;
using UiTest::MouseDriver;

// 492 wide gives a grid width of 480: with 16 steps every step owns 30 pixels.
constexpr int gridWidth = 492;
// The grid's height leaves cell rows from y 38 to 195.
constexpr int gridHeight = 200;
// A y inside that cell band for every probe.
constexpr float rowY = 100.0f;

// Key "A", octave "C3", "Minor Pentatonic" (the default settings): degree -> MIDI note.
constexpr int noteOfDegree0 = 57;
// Degrees 4 and 11 give 67 and 84 in the tests below.
constexpr int noteOfDegree1 = 60;
constexpr int noteOfDegree3 = 64;
constexpr int noteOfDegree5 = 69;

// A step owns 30 pixels from x 6, so its centre is 6 + 30 * step + 15, e.g. 141 for step 4.
juce::Point<float> cellCentre (int step) { return { 6.0f + 30.0f * (float) step + 15.0f, rowY }; }

// Sixteen rests, each with its own gate so that a step can be told apart after a swap.
std::vector<Step> restPhrase (int length = 16)
{
    // Gates of 0.30, 0.31, ... make every rest distinct, so a moved rest is found by value.
    std::vector<Step> phrase ((size_t) length);

    for (int i = 0; i < length; ++i)
        phrase[(size_t) i].gate = 0.3f + 0.01f * (float) i;

    return phrase;
}

// Switches the given steps on with their degrees and derives every MIDI note from the default
// settings.
std::vector<Step> phraseWith (std::initializer_list<std::pair<int, int>> activeStepsAndDegrees, int length = 16)
{
    auto phrase = restPhrase (length);

    for (const auto& [index, degree] : activeStepsAndDegrees)
    {
        phrase[(size_t) index].active = true;
        phrase[(size_t) index].degree = degree;
    }

    GeneratorEngine::updateMidiNotes (phrase, GeneratorConfig {});
    return phrase;
}

// Looks only at the direct children and returns the first text button with that text, or nullptr
// when there is none.
juce::TextButton* findButton (juce::Component& parent, const juce::String& text)
{
    for (auto* child : parent.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            if (button->getButtonText() == text)
                return button;

    return nullptr;
}

class StepGridTest : public testing::Test
{
protected:
    void SetUp() override
    {
        grid.setSize (gridWidth, gridHeight);
        // Each report stores a copy of the phrase as it then stands, so reported holds every
        // intermediate state and its size counts the reports.
        grid.onEdited = [this]
        {
            reported.push_back (grid.getPhrase());
        };
    }

    void show (const std::vector<Step>& phrase, const GeneratorConfig& config = {})
    {
        grid.setPhrase (phrase, config);
        // Cleared after the hand-in, so each case counts only reports caused by its own gestures.
        reported.clear();
    }

    int edits() const { return (int) reported.size(); }
    const Step& stepAt (int index) const { return grid.getPhrase()[(size_t) index]; }

    StepGridComponent grid { "CALL LANE", Palette::accentCyan };
    // Sends synthetic events to the grid above.
    MouseDriver mouse { grid };
    std::vector<std::vector<Step>> reported;
};

//==============================================================================
TEST_F (StepGridTest, PointsMapToStepsByEvenWidthsAndNothingOutsideTheCells)
{
    struct Case
    {
        int x, y, expectedStep;
    };

    // Cells span x 6..485 and y 38..195; the gaps between drawn cells belong to a step too.
    const Case cases[] = {
        { 5, 100, -1 },
        { 6, 100, 0 },
        { 35, 100, 0 },
        { 36, 100, 1 },
        { 34, 100, 0 },
        { 65, 100, 1 },
        { 66, 100, 2 },
        { 485, 100, 15 },
        { 486, 100, -1 },
        { 100, 37, -1 },
        { 100, 38, 3 },
        { 100, 195, 3 },
        { 100, 196, -1 },
    };

    for (const auto& c : cases)
    {
        show (restPhrase());
        // A double click toggles the step under the point, so the one active step afterwards shows
        // which step the point maps to; the step index is (x - 6) / 30 rounded down, e.g. x 35
        // gives 0 and x 485 gives 15.
        mouse.doubleClick ({ (float) c.x, (float) c.y });

        int toggled = -1;

        for (int i = 0; i < 16; ++i)
            if (stepAt (i).active)
                toggled = i;

        EXPECT_EQ (toggled, c.expectedStep) << "x " << c.x << ", y " << c.y;
        // Points outside every cell change nothing and report nothing.
        EXPECT_EQ (edits(), c.expectedStep < 0 ? 0 : 1) << "x " << c.x << ", y " << c.y;
    }
}

TEST_F (StepGridTest, VerticalDragChangesTheDegreeByOnePerTenPixels)
{
    struct Case
    {
        int startDegree;
        float dy; // positive is downward
        int expectedDegree;
        int expectedNote;
        int expectedEdits;
    };

    // Upward drags raise one degree per full 10 pixels, and the result stays within 0..11: -25
    // gives +2, 9 pixels either way gives 0, -300 stops at 11.
    const Case cases[] = {
        { 3, -25.0f, 5, noteOfDegree5, 1 },
        { 3, 25.0f, 1, noteOfDegree1, 1 },
        { 3, -9.0f, 3, noteOfDegree3, 0 },
        { 3, 9.0f, 3, noteOfDegree3, 0 },
        { 3, -10.0f, 4, 67, 1 },
        { 3, -300.0f, 11, 84, 1 },
        { 3, 300.0f, 0, noteOfDegree0, 1 },
        { 14, 0.0f, 14, 91, 0 }, // a degree above the mouse's range stays where it is
    };

    for (const auto& c : cases)
    {
        show (phraseWith ({ { 4, c.startDegree } }));
        const auto from = cellCentre (4);

        mouse.down (from);
        mouse.drag (from + juce::Point<float> (0.0f, c.dy));
        mouse.up (from + juce::Point<float> (0.0f, c.dy));

        // Each case starts from a fresh phrase, so the log holds only this drag.
        EXPECT_EQ (stepAt (4).degree, c.expectedDegree) << "start " << c.startDegree << ", dy " << c.dy;
        EXPECT_EQ (stepAt (4).midiNote, c.expectedNote) << "start " << c.startDegree << ", dy " << c.dy;
        EXPECT_EQ (edits(), c.expectedEdits) << "start " << c.startDegree << ", dy " << c.dy;
    }
}

TEST_F (StepGridTest, PitchFollowsTheDragOutsideTheGridAndIgnoresRests)
{
    show (phraseWith ({ { 4, 3 } }));
    mouse.down (cellCentre (4));
    // 140 pixels up would be 14 degrees, so 3 stops at 11.
    mouse.drag ({ cellCentre (4).x, -40.0f }); // 140 pixels up, above the component
    mouse.up ({ cellCentre (4).x, -40.0f });
    EXPECT_EQ (stepAt (4).degree, 11);
    EXPECT_EQ (edits(), 1);

    show (phraseWith ({}));
    mouse.down (cellCentre (4));
    mouse.drag (cellCentre (4) + juce::Point<float> (0.0f, -60.0f));
    mouse.up (cellCentre (4));
    // Dragging over a rest leaves the phrase as it was and reports nothing.
    EXPECT_EQ (grid.getPhrase(), restPhrase());
    EXPECT_EQ (edits(), 0);
}

TEST_F (StepGridTest, DraggingAcrossCellsSwapsWholeSteps)
{
    struct Case
    {
        const char* name;
        std::vector<int> dragOverCells;
        std::vector<int> expectedOrder; // original indices at positions 0..6
        int expectedEdits;
    };

    // The dragged step moves one cell per drag event, swapping with each step it passes: over 3, 4
    // and 5 it lands at 5 after three swaps, while jumping to 5 in one event swaps 2 and 5
    // directly.
    const Case cases[] = {
        { "slowly over 3, 4 and 5", { 3, 4, 5 }, { 0, 1, 3, 4, 5, 2, 6 }, 3 },
        { "in one event to 5", { 5 }, { 0, 1, 5, 3, 4, 2, 6 }, 1 },
        { "out and back", { 3, 2 }, { 0, 1, 2, 3, 4, 5, 6 }, 2 },
        { "staying in its cell", { 2, 2 }, { 0, 1, 2, 3, 4, 5, 6 }, 0 },
    };

    for (const auto& c : cases)
    {
        // Accent, tie and octave offset on the moved steps make the comparison cover whole steps,
        // not just pitch.
        auto original = phraseWith ({ { 2, 3 }, { 3, 1 }, { 5, 7 } });
        original[2].accent = true;
        original[3].tie = true;
        original[5].octaveOffset = 12;
        show (original);

        mouse.down (cellCentre (2));

        for (const auto cell : c.dragOverCells)
            mouse.drag (cellCentre (cell));

        // Released at the last cell visited, so the release adds no move.
        mouse.up (cellCentre (c.dragOverCells.back()));

        for (size_t position = 0; position < c.expectedOrder.size(); ++position)
            EXPECT_EQ (stepAt ((int) position), original[(size_t) c.expectedOrder[position]])
                << c.name << ": position " << position;

        EXPECT_EQ (edits(), c.expectedEdits) << c.name;
    }
}

TEST_F (StepGridTest, DraggedStepCarriesItsVerticalGestureFromCellToCell)
{
    show (phraseWith ({ { 2, 3 }, { 3, 8 } }));

    mouse.down (cellCentre (2));
    // One event both crosses into cell 3 and rises 20 pixels.
    mouse.drag (cellCentre (3) + juce::Point<float> (0.0f, -20.0f));

    // One event: the swap is reported, then the pitch of the step that moved.
    ASSERT_EQ (edits(), 2);
    EXPECT_EQ (reported[0][3].degree, 3);
    EXPECT_EQ (reported[1][3].degree, 5);
    // The step that was at 3 now sits at 2, untouched.
    EXPECT_EQ (stepAt (2).degree, 8);

    // The vertical gesture is still measured from the press point: 5 pixels below it is less than
    // one degree, so the degree returns to its start, 3.
    mouse.drag (cellCentre (3) + juce::Point<float> (0.0f, 5.0f));
    mouse.up (cellCentre (3));
    EXPECT_EQ (stepAt (3).degree, 3);
    EXPECT_EQ (stepAt (3).midiNote, noteOfDegree3);
    // Three reports: the swap, the rise to 5 and the fall back to 3.
    EXPECT_EQ (edits(), 3);
}

TEST_F (StepGridTest, ModifiedClicksToggleAccentAndSlideOfActiveStepsOnly)
{
    struct Case
    {
        const char* name;
        juce::ModifierKeys mods;
        bool stepActive;
        bool expectAccent, expectSlide;
        int expectedEdits;
    };

    // A right click toggles the accent even with alt held; only a left click with alt toggles the
    // slide.
    const Case cases[] = {
        { "right click, active", modifiers (MouseButton::right), true, true, false, 1 },
        { "alt click, active", modifiers (MouseButton::left, juce::ModifierKeys::altModifier), true, false, true, 1 },
        { "right click with alt, active", modifiers (MouseButton::right, juce::ModifierKeys::altModifier), true, true, false, 1 },
        { "right click, rest", modifiers (MouseButton::right), false, false, false, 0 },
        { "alt click, rest", modifiers (MouseButton::left, juce::ModifierKeys::altModifier), false, false, false, 0 },
    };

    for (const auto& c : cases)
    {
        show (c.stepActive ? phraseWith ({ { 6, 2 } }) : restPhrase());
        mouse.click (cellCentre (6), c.mods);

        // On a rest neither flag changes and nothing is reported.
        EXPECT_EQ (stepAt (6).accent, c.expectAccent) << c.name;
        EXPECT_EQ (stepAt (6).slide, c.expectSlide) << c.name;
        EXPECT_EQ (edits(), c.expectedEdits) << c.name;
    }
}

TEST_F (StepGridTest, RightButtonHeldWhileMovingTogglesTheAccentAndMovesNothing)
{
    const auto original = phraseWith ({ { 2, 3 }, { 6, 4 } });
    show (original);

    // An earlier plain drag must not leave a drag behind for the next press.
    mouse.dragGesture (cellCentre (2), cellCentre (2) + juce::Point<float> (0.0f, 3.0f));
    // The plain 3-pixel drag crosses no degree and so reports nothing.
    ASSERT_EQ (edits(), 0);

    // With the right button down, moving across cells and upward neither swaps nor changes the
    // pitch; only the accent toggles.
    mouse.down (cellCentre (6), modifiers (MouseButton::right));
    mouse.drag (cellCentre (9));
    mouse.drag (cellCentre (9) + juce::Point<float> (0.0f, -50.0f));
    mouse.up (cellCentre (9));

    auto expected = original;
    expected[6].accent = true;
    EXPECT_EQ (grid.getPhrase(), expected);
    EXPECT_EQ (edits(), 1);
}

TEST_F (StepGridTest, DoubleClickSwitchesAStepAndRestoresAnInaudibleGate)
{
    struct Case
    {
        const char* name;
        bool active;
        float gate;
        bool accent;
        juce::ModifierKeys mods;
        bool expectActive;
        float expectGate;
        bool expectAccent;
        int expectedEdits;
    };

    const auto left = modifiers (MouseButton::left);
    const auto right = modifiers (MouseButton::right);

    // Switching on a rest whose gate is at or below 0.05 sets the gate to 0.82; 0.06 is kept;
    // switching off keeps gate and accent.
    const Case cases[] = {
        { "rest with gate 0.05", false, 0.05f, false, left, true, 0.82f, false, 1 },
        { "rest with gate 0.06", false, 0.06f, false, left, true, 0.06f, false, 1 },
        { "rest with gate 0", false, 0.0f, false, left, true, 0.82f, false, 1 },
        { "active step", true, 0.5f, true, left, false, 0.5f, true, 1 },
        { "right button on an active step", true, 0.5f, false, right, false, 0.5f, false, 3 },
    };

    for (const auto& c : cases)
    {
        auto phrase = restPhrase();
        phrase[7].active = c.active;
        phrase[7].degree = 3;
        // A rest's note of 60 does not match degree 3, so switching on must derive the note again.
        phrase[7].midiNote = c.active ? noteOfDegree3 : 60;
        phrase[7].gate = c.gate;
        phrase[7].accent = c.accent;
        show (phrase);

        mouse.doubleClick (cellCentre (7), c.mods);

        EXPECT_EQ (stepAt (7).active, c.expectActive) << c.name;
        EXPECT_FLOAT_EQ (stepAt (7).gate, c.expectGate) << c.name;
        EXPECT_EQ (stepAt (7).accent, c.expectAccent) << c.name;
        EXPECT_EQ (stepAt (7).degree, 3) << c.name;
        // Switched on: the note follows the degree; switched off: the fields stay.
        EXPECT_EQ (stepAt (7).midiNote, noteOfDegree3) << c.name;
        EXPECT_EQ (edits(), c.expectedEdits) << c.name;
    }
}

TEST_F (StepGridTest, WheelMovesOneDegreePerEventAndAFlatDeltaLowers)
{
    struct Case
    {
        int startDegree;
        float deltaY;
        int expectedDegree;
    };

    // Any positive delta raises one degree and zero or any negative delta lowers one, within
    // 0..11; a degree already above 11 stays.
    const Case cases[] = {
        { 3, 0.1f, 4 },
        { 3, 5.0f, 4 },
        { 3, -0.1f, 2 },
        { 3, -5.0f, 2 },
        { 3, 0.0f, 2 },
        { 0, 0.0f, 0 },
        { 0, -1.0f, 0 },
        { 11, 1.0f, 11 },
        { 14, 1.0f, 14 },
    };

    for (const auto& c : cases)
    {
        show (phraseWith ({ { 9, c.startDegree } }));
        mouse.wheel (cellCentre (9), c.deltaY, 0.5f);

        EXPECT_EQ (stepAt (9).degree, c.expectedDegree) << "start " << c.startDegree << ", delta " << c.deltaY;
        EXPECT_EQ (stepAt (9).midiNote, GeneratorEngine::degreeToMidi (c.expectedDegree, {}));
        // The wheel reports one edit per event even when the degree cannot move.
        EXPECT_EQ (edits(), 1);
    }
}

TEST_F (StepGridTest, MouseNeverMovesATransposedStepAgainstTheGesture)
{
    enum class Gesture
    {
        press,
        nudge,
        dragUp,
        dragDown,
        wheelUp,
        wheelDown
    };

    struct Case
    {
        const char* name;
        int startDegree;
        Gesture gesture;
        int expectedDegree;
        int expectedEdits;
    };

    // Degrees at the int limits test that a move does not overflow.
    constexpr auto top = std::numeric_limits<int>::max();
    constexpr auto bottom = std::numeric_limits<int>::min();

    // Degree 2 (62) after "+8ve" twice is 12 (86), after "-8ve" twice -8 (38): both outside
    // the mouse's 0..11. A gesture moves such a step only towards that range, a press alone
    // not at all; the wheel reports every event, as it does inside the range.
    const Case cases[] = {
        { "above: press", 12, Gesture::press, 12, 0 },
        { "above: press with a sideways nudge", 12, Gesture::nudge, 12, 0 },
        { "above: drag up", 12, Gesture::dragUp, 12, 0 },
        { "above: drag down", 12, Gesture::dragDown, 10, 1 },
        { "above: wheel up", 12, Gesture::wheelUp, 12, 1 },
        { "above: wheel down", 12, Gesture::wheelDown, 11, 1 },
        { "below: press", -8, Gesture::press, -8, 0 },
        { "below: press with a sideways nudge", -8, Gesture::nudge, -8, 0 },
        { "below: drag up", -8, Gesture::dragUp, -6, 1 },
        { "below: drag down", -8, Gesture::dragDown, -8, 0 },
        { "below: wheel up", -8, Gesture::wheelUp, -7, 1 },
        { "below: wheel down", -8, Gesture::wheelDown, -8, 1 },
        { "int range top: drag up", top, Gesture::dragUp, top, 0 },
        { "int range top: wheel up", top, Gesture::wheelUp, top, 1 },
        { "int range bottom: drag down", bottom, Gesture::dragDown, bottom, 0 },
        { "int range bottom: wheel down", bottom, Gesture::wheelDown, bottom, 1 },
    };

    for (const auto& c : cases)
    {
        show (phraseWith ({ { 4, c.startDegree } }));
        const auto from = cellCentre (4);

        switch (c.gesture)
        {
            case Gesture::press:
                mouse.click (from);
                break;
            case Gesture::nudge:
                mouse.down (from);
                // A 2-pixel sideways move inside cell 4 neither swaps nor changes the degree.
                mouse.drag (from + juce::Point<float> (2.0f, 0.0f));
                mouse.up (from + juce::Point<float> (2.0f, 0.0f));
                break;
            case Gesture::dragUp:
            case Gesture::dragDown:
            {
                const auto to = from + juce::Point<float> (0.0f, c.gesture == Gesture::dragUp ? -25.0f : 25.0f);
                mouse.down (from);
                mouse.drag (to);
                mouse.up (to);
                break;
            }
            case Gesture::wheelUp:
                mouse.wheel (from, 1.0f);
                break;
            case Gesture::wheelDown:
                mouse.wheel (from, -1.0f);
                break;
        }

        EXPECT_EQ (stepAt (4).degree, c.expectedDegree) << c.name;
        // The note is expected to follow the degree under the default settings.
        EXPECT_EQ (stepAt (4).midiNote, GeneratorEngine::degreeToMidi (c.expectedDegree, {})) << c.name;
        EXPECT_EQ (edits(), c.expectedEdits) << c.name;
    }
}

TEST_F (StepGridTest, WheelIsNeverHandedToTheParent)
{
    struct WheelRecorder : juce::Component
    {
        // Counts wheel events that reach the parent.
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { ++wheels; }
        int wheels = 0;
    };

    WheelRecorder parent;
    parent.setSize (600, 300);
    parent.addAndMakeVisible (grid);
    show (phraseWith ({ { 9, 3 } }));

    // A rest and a point outside the cells both take the event without passing it on or editing.
    mouse.wheel (cellCentre (8), 1.0f); // a rest
    mouse.wheel ({ 2.0f, 2.0f }, 1.0f); // outside the cells
    mouse.wheel (cellCentre (9), 1.0f);

    EXPECT_EQ (parent.wheels, 0);
    EXPECT_EQ (edits(), 1);
    // The grid is detached before the local parent goes out of scope.
    parent.removeChildComponent (&grid);
}

TEST_F (StepGridTest, EmptyPhraseIgnoresEveryGesture)
{
    show ({});

    mouse.click (cellCentre (0));
    mouse.click (cellCentre (0), modifiers (MouseButton::right));
    mouse.click (cellCentre (0), modifiers (MouseButton::left, juce::ModifierKeys::altModifier));
    mouse.dragGesture (cellCentre (0), cellCentre (5) + juce::Point<float> (0.0f, -80.0f));
    mouse.doubleClick (cellCentre (3));
    mouse.wheel (cellCentre (3), 1.0f);

    EXPECT_TRUE (grid.getPhrase().empty());
    EXPECT_EQ (edits(), 0);
}

//==============================================================================
TEST_F (StepGridTest, PhraseHandedInDuringADragReceivesNoneOfItsEdits)
{
    const auto own = phraseWith ({ { 3, 3 } });
    const auto outside = phraseWith ({ { 0, 1 }, { 3, 9 }, { 4, 2 } });
    show (own);

    // The press starts a drag, which works on its own copy of the phrase.
    mouse.down (cellCentre (3));
    grid.setPhrase (outside, {});
    // The phrase handed in during the drag is not shown yet.
    EXPECT_EQ (grid.getPhrase(), own); // the drag keeps its copy

    // The first move raises step 3 by two degrees; the second crosses to cell 5 and swaps.
    mouse.drag (cellCentre (3) + juce::Point<float> (0.0f, -25.0f));
    mouse.drag (cellCentre (5) + juce::Point<float> (0.0f, -25.0f));

    auto expected = own;
    // The expected result is the raise applied first, then the swap of 3 and 5.
    expected[3].degree = 5;
    expected[3].midiNote = noteOfDegree5;
    std::swap (expected[3], expected[5]);

    // Both edits are reported against the drag's copy, not the outside phrase.
    ASSERT_EQ (edits(), 2);
    EXPECT_EQ (reported.back(), expected);

    // The owner stored the drag's edits after the outside phrase arrived: they are the newest.
    mouse.up (cellCentre (5));
    // After the release the grid still shows the drag's result, since its last report came after
    // the hand-in.
    EXPECT_EQ (grid.getPhrase(), expected);
}

TEST_F (StepGridTest, PhraseHandedInAfterTheLastEditOfADragIsShownAtTheRelease)
{
    struct Case
    {
        const char* name;
        bool editBeforeHandIn;
    };

    const Case cases[] = { { "no edit in the drag", false }, { "edit before the hand-in", true } };

    for (const auto& c : cases)
    {
        const auto own = phraseWith ({ { 3, 3 } });
        const auto outside = phraseWith ({ { 0, 1 }, { 3, 9 } });
        show (own);

        mouse.down (cellCentre (3));

        if (c.editBeforeHandIn)
            mouse.drag (cellCentre (3) + juce::Point<float> (0.0f, -25.0f));

        grid.setPhrase (outside, {});

        // Moves that leave the degree as it is report nothing.
        mouse.drag (cellCentre (3) + juce::Point<float> (0.0f, c.editBeforeHandIn ? -27.0f : -3.0f));
        // While the button is held the grid still shows its own copy.
        EXPECT_NE (grid.getPhrase(), outside) << c.name;

        mouse.up (cellCentre (3));
        // At the release the phrase handed in last is shown, since no edit followed it.
        EXPECT_EQ (grid.getPhrase(), outside) << c.name;
        EXPECT_EQ (edits(), c.editBeforeHandIn ? 1 : 0) << c.name;
    }
}

TEST_F (StepGridTest, SettingsHandedInDuringADragApplyToItsNextEdit)
{
    show (phraseWith ({ { 3, 3 } }));

    GeneratorConfig keyOfC;
    keyOfC.keyIndex = 0; // root C3 = 48; degree 5 lies one octave up

    mouse.down (cellCentre (3));
    // The settings arrive during the drag; the next edit's note is derived from them.
    grid.setPhrase (phraseWith ({}), keyOfC);
    mouse.drag (cellCentre (3) + juce::Point<float> (0.0f, -25.0f));
    mouse.up (cellCentre (3));

    EXPECT_EQ (grid.getConfig(), keyOfC);
    ASSERT_EQ (edits(), 1);
    EXPECT_EQ (reported[0][3].degree, 5);
    // Degree 5 in the new key gives 60.
    EXPECT_EQ (reported[0][3].midiNote, 60);
}

TEST_F (StepGridTest, PhraseHandedInOutsideADragIsShownAtOnce)
{
    const auto outside = phraseWith ({ { 1, 4 } });
    show (phraseWith ({ { 3, 3 } }));

    // A right click ends without a drag, so the later hand-in is shown straight away.
    mouse.click (cellCentre (3), modifiers (MouseButton::right)); // no drag
    grid.setPhrase (outside, {});

    EXPECT_EQ (grid.getPhrase(), outside);
}

//==============================================================================
TEST_F (StepGridTest, EachButtonRaisesItsOwnCallbackOnce)
{
    struct Case
    {
        const char* text;
        const char* expectedLog;
    };

    const Case cases[] = {
        { "<", "shift -1;" },
        { ">", "shift 1;" },
        { "+8ve", "transpose 1;" },
        { "-8ve", "transpose -1;" },
        { "Inv", "invert;" },
        { "Rev", "reverse;" },
        { "MUTE", "mute 1;" },
    };

    for (const auto& c : cases)
    {
        StepGridComponent lane ("RESPONSE LANE", Palette::accentOrange);
        // Every callback writes to one log, so a button that raised a second callback would show
        // up in it.
        lane.setSize (1060, 204);
        juce::String log;
        lane.onShift = [&] (int n)
        { log << "shift " << n << ";"; };
        lane.onTranspose = [&] (int n)
        { log << "transpose " << n << ";"; };
        lane.onInvert = [&]
        { log << "invert;"; };
        lane.onReverse = [&]
        { log << "reverse;"; };
        lane.onMuteChanged = [&] (bool on)
        { log << "mute " << (int) on << ";"; };
        lane.onChannelChanged = [&] (int n)
        { log << "channel " << n << ";"; };
        lane.onEdited = [&]
        { log << "edited;"; };
        const auto phrase = phraseWith ({ { 0, 2 }, { 5, 4 } });
        lane.setPhrase (phrase, {});

        auto* button = findButton (lane, c.text);
        ASSERT_NE (button, nullptr) << c.text;
        button->triggerClick();
        // triggerClick delivers the click through the message loop, so the messages are pumped
        // before reading the log.
        UiTest::pumpMessages();

        EXPECT_EQ (log, juce::String (c.expectedLog)) << c.text;
        // The buttons only report; the phrase itself stays as handed in.
        EXPECT_EQ (lane.getPhrase(), phrase) << c.text << ": the owner does the transform";
    }
}

TEST_F (StepGridTest, MuteToggleReportsItsStateAndTheOwnerCanSetItSilently)
{
    std::vector<bool> reports;
    grid.onMuteChanged = [&] (bool on)
    { reports.push_back (on); };
    auto* mute = findButton (grid, "MUTE");
    ASSERT_NE (mute, nullptr);

    mute->triggerClick();
    UiTest::pumpMessages();
    EXPECT_TRUE (grid.isMuted());
    EXPECT_TRUE (mute->getToggleState());

    mute->triggerClick();
    UiTest::pumpMessages();
    EXPECT_FALSE (grid.isMuted());

    // Setting the state from the owner updates the toggle without a report, so the next click
    // reports false.
    grid.setMuted (true);
    EXPECT_TRUE (grid.isMuted());
    EXPECT_TRUE (mute->getToggleState());

    mute->triggerClick();
    UiTest::pumpMessages();
    EXPECT_FALSE (grid.isMuted());

    // Only the three clicks report.
    EXPECT_EQ (reports, (std::vector<bool> { true, false, false }));
}

TEST_F (StepGridTest, ButtonsCarryTheirTooltips)
{
    const std::pair<const char*, const char*> cases[] = {
        { "<", "Shift phrase 1 step left" },
        { ">", "Shift phrase 1 step right" },
        { "+8ve", "Transpose phrase +1 octave" },
        { "-8ve", "Transpose phrase -1 octave" },
        { "Inv", "Invert pitch contour around center" },
        { "Rev", "Reverse phrase playback order" },
        { "MUTE", "Mute MIDI output for this lane" },
    };

    for (const auto& [text, tooltip] : cases)
    {
        auto* button = findButton (grid, text);
        ASSERT_NE (button, nullptr) << text;
        EXPECT_EQ (button->getTooltip(), juce::String (tooltip)) << text;
        EXPECT_TRUE (button->isVisible()) << text;
    }

    // The mute button toggles its own state when clicked.
    EXPECT_TRUE (findButton (grid, "MUTE")->getClickingTogglesState());
    EXPECT_EQ (grid.channelBox.getTooltip(), "Select MIDI Output Channel for this lane to route to another track or instrument");
}

TEST_F (StepGridTest, ChannelBoxReportsOnlyTheUsersPick)
{
    std::vector<int> picked;
    grid.onChannelChanged = [&] (int n)
    { picked.push_back (n); };

    // Sixteen channels, with IDs 1..16, and channel 1 picked at the start.
    ASSERT_EQ (grid.channelBox.getNumItems(), 16);
    EXPECT_EQ (grid.channelBox.getSelectedId(), 1);

    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ (grid.channelBox.getItemId (i), i + 1);
        EXPECT_EQ (grid.channelBox.getItemText (i), "MIDI Out: Ch " + juce::String (i + 1));
    }

    // Only changes made with a synchronous notification reach the callback; the silent pick of 12
    // and the text that matches no item report nothing.
    grid.channelBox.setSelectedId (7, juce::sendNotificationSync);
    grid.channelBox.setSelectedId (12, juce::dontSendNotification);
    grid.channelBox.setSelectedId (16, juce::sendNotificationSync);
    grid.channelBox.setText ("no channel", juce::sendNotificationSync);

    EXPECT_EQ (picked, (std::vector<int> { 7, 16 }));
}

TEST_F (StepGridTest, ButtonRowIsFilledFromTheRight)
{
    struct Case
    {
        int width, height;
        std::vector<std::pair<const char*, juce::Rectangle<int>>> expected;
    };

    // From the right edge less 8: MUTE 54 wide, a 6-pixel gap, > and < 26 each, another gap, +8ve
    // and -8ve 42 each, another gap, then Rev and Inv 38 each; heights are the component height
    // less 6.
    const Case cases[] = {
        { 1060, 204, { { "MUTE", { 998, 3, 54, 26 } }, { ">", { 966, 3, 26, 26 } }, { "<", { 940, 3, 26, 26 } }, { "+8ve", { 892, 3, 42, 26 } }, { "-8ve", { 850, 3, 42, 26 } }, { "Rev", { 806, 3, 38, 26 } }, { "Inv", { 768, 3, 38, 26 } } } },
        // 92 pixels of row: "MUTE", a gap, ">" and what is left for "<".
        { 400, 20, { { "MUTE", { 338, 3, 54, 14 } }, { ">", { 306, 3, 26, 14 } }, { "<", { 300, 3, 6, 14 } }, { "+8ve", { 300, 3, 0, 14 } }, { "Inv", { 300, 3, 0, 14 } } } },
        { 307, 204, { { "MUTE", { 300, 3, 0, 26 } }, { ">", { 300, 3, 0, 26 } }, { "Inv", { 300, 3, 0, 26 } } } },
        { 1060, 4, { { "MUTE", { 998, 3, 54, 0 } } } },
    };

    for (const auto& c : cases)
    {
        grid.setSize (c.width, c.height);

        for (const auto& [text, bounds] : c.expected)
            EXPECT_EQ (findButton (grid, text)->getBounds(), bounds) << text << " at width " << c.width << ", height " << c.height;

        // The channel box keeps the same bounds at every size.
        EXPECT_EQ (grid.channelBox.getBounds(), juce::Rectangle<int> (172, 4, 120, 24));
    }
}

//==============================================================================
TEST (StepGridOctaveTransform, MovesDegreesByTheScaleSizeSoTheNoteFollowsTheDegree)
{
    struct Case
    {
        const char* name;
        int scaleIndex;
        int octaves;
        int degree;
        int expectedDegree;
        int expectedNote;
    };

    // Key "A", octave "C3": root 57.
    const Case cases[] = {
        { "pentatonic up", 15, 1, 3, 8, 76 },
        { "pentatonic down", 15, -1, 3, -2, 52 },
        { "pentatonic two up", 15, 2, 0, 10, 81 },
        { "chromatic up", 0, 1, 3, 15, 72 },
        { "power fifths up", 35, 1, 1, 3, 76 },
        { "scale out of range behaves as pentatonic", 42, 1, 3, 8, 76 },
        { "clamped at the top", 15, 1, 30, 35, 127 },
        { "clamped at the bottom", 15, -1, -20, -25, 0 },
    };

    for (const auto& c : cases)
    {
        GeneratorConfig config;
        config.scaleIndex = c.scaleIndex;

        std::vector<Step> phrase (3);
        phrase[1].active = true;
        phrase[1].degree = c.degree;
        phrase[1].gate = 0.4f;
        phrase[1].accent = true;
        phrase[1].octaveOffset = 12;
        GeneratorEngine::updateMidiNotes (phrase, config);

        // Only degree and note may change; gate, accent and octave offset stay.
        auto expected = phrase;
        expected[1].degree = c.expectedDegree;
        expected[1].midiNote = c.expectedNote;

        StepGridComponent::transposeByOctaves (phrase, config, c.octaves);
        EXPECT_EQ (phrase, expected) << c.name;

        // What is shown is what plays: deriving the notes again changes nothing.
        auto derived = phrase;
        // The note the transform stores must match what the engine derives from the new degree.
        GeneratorEngine::updateMidiNotes (derived, config);
        EXPECT_EQ (derived, phrase) << c.name;
    }
}

TEST (StepGridOctaveTransform, UpThenDownRestoresThePhraseAndRestsStay)
{
    GeneratorConfig config;
    // The step initialisers below rely on the field order of the step type.
    config.scaleIndex = 1; // seven degrees per octave

    std::vector<Step> phrase (4);
    phrase[0] = { true, 2, 0, 0.5f, false, true, false, 0 };
    phrase[1] = { false, 5, 60, 0.82f, false, false, false, 0 };
    phrase[2] = { true, -3, 0, 1.2f, true, false, true, -12 };
    GeneratorEngine::updateMidiNotes (phrase, config);
    const auto original = phrase;

    StepGridComponent::transposeByOctaves (phrase, config, 1);
    EXPECT_EQ (phrase[0].degree, 9);
    EXPECT_EQ (phrase[0].midiNote, original[0].midiNote + 12);
    // The rest in slot 1 is not touched.
    EXPECT_EQ (phrase[1], original[1]);

    StepGridComponent::transposeByOctaves (phrase, config, -1);
    // Up then down returns every step to its original state.
    EXPECT_EQ (phrase, original);
}

TEST (StepGridOctaveTransform, ExtremeDegreesSaturateInsteadOfWrapping)
{
    std::vector<Step> phrase (2);
    phrase[0] = { true, std::numeric_limits<int>::max() - 2, 127, 0.82f, false, false, false, 0 };
    phrase[1] = { true, std::numeric_limits<int>::min() + 2, 0, 0.82f, false, false, false, 0 };

    StepGridComponent::transposeByOctaves (phrase, {}, 1);
    // In the default pentatonic, max - 2 + 5 saturates at max and then -10 gives max - 10, while
    // min + 2 + 5 - 10 saturates at min.
    StepGridComponent::transposeByOctaves (phrase, {}, -2);

    EXPECT_EQ (phrase[0].degree, std::numeric_limits<int>::max() - 10);
    // The notes stay held at the ends of 0..127.
    EXPECT_EQ (phrase[0].midiNote, 127);
    EXPECT_EQ (phrase[1].degree, std::numeric_limits<int>::min());
    EXPECT_EQ (phrase[1].midiNote, 0);
}

} // namespace
} // namespace QV
