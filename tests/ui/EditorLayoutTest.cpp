// The window's layout at its opening size and at both size limits, the visibility of the
// lanes per view mode, the split-lane choice and its echo through the piano roll, and
// PNG snapshots of every view.

#include "EditorTestFixture.h"

namespace QV::UiTest
{
namespace
{
using ViewMode = EditorTestAccess::ViewMode;
using SplitMode = EditorTestAccess::SplitMode;

// One row of the layout table: the window size, the view and split lane shown before the check,
// the control looked up by name, and the bounds it must have in its parent's coordinates. An empty
// rectangle, R(), means the control must end up with no area at all.
struct LayoutCase
{
    int width, height;
    ViewMode view;
    SplitMode split;
    const char* control;
    juce::Rectangle<int> expected;
};

// GoogleTest prints this when a row fails, so the failing size, view, lane and control can be read
// from the log. The two enums are cast to int because no printer exists for them.
std::ostream& operator<< (std::ostream& out, const LayoutCase& c)
{
    return out << c.width << "x" << c.height << " view " << (int) c.view << " split " << (int) c.split
               << " " << c.control;
}

// Short aliases so that each row of the case tables fits on one line.
constexpr auto steps = ViewMode::stepGrid;
constexpr auto roll = ViewMode::pianoRoll;
constexpr auto split = ViewMode::split;
constexpr auto both = SplitMode::bothLanes;
constexpr auto callLane = SplitMode::callLane;
constexpr auto responseLane = SplitMode::responseLane;

using R = juce::Rectangle<int>;

/** A real click: the button toggles through its radio group, which runs the handlers. */
void click (juce::Button& button)
{
    // The centre of the button's own bounds keeps the pointer inside the button at whatever width
    // the layout gives it, so the press and release both land on it.
    MouseDriver (button).click (button.getLocalBounds().toFloat().getCentre());
}

// At each size the lanes fill the height between the header strips, which end at y 222, and the
// bottom row. At 1080x720 the mutation row is at 648, so the lanes end at 638 and each grid gets
// (638 - 222 - 8) / 2 = 204 with an 8 px gap. The same sum gives 444 at 1200 high and 174 at 660
// high. In the split view each grid is 84 tall and the piano roll takes what remains. A single
// split lane is 140 tall, or 128 at the smallest size.
const LayoutCase layoutCases[] = {
    // The opening size.
    { 1080, 720, steps, both, "titleLabel", R (10, 8, 150, 36) },
    { 1080, 720, steps, both, "subtitleLabel", R (160, 10, 145, 32) },
    { 1080, 720, steps, both, "stepsViewButton", R (313, 10, 48, 32) },
    { 1080, 720, steps, both, "pianoRollViewButton", R (365, 10, 70, 32) },
    { 1080, 720, steps, both, "splitViewButton", R (439, 10, 44, 32) },
    { 1080, 720, split, both, "splitBothButton", R (493, 10, 40, 32) },
    { 1080, 720, split, both, "splitCallButton", R (537, 10, 36, 32) },
    { 1080, 720, split, both, "splitResponseButton", R (577, 10, 38, 32) },
    { 1080, 720, steps, both, "slotA", R (640, 10, 22, 32) },
    { 1080, 720, steps, both, "slotB", R (664, 10, 22, 32) },
    { 1080, 720, steps, both, "slotH", R (808, 10, 22, 32) },
    { 1080, 720, split, both, "slotA", R (640, 10, 22, 32) },
    { 1080, 720, steps, both, "undoButton", R (839, 10, 36, 32) },
    { 1080, 720, steps, both, "redoButton", R (879, 10, 36, 32) },
    { 1080, 720, steps, both, "panicButton", R (925, 10, 44, 32) },
    { 1080, 720, steps, both, "previewButton", R (977, 10, 91, 32) },
    { 1080, 720, steps, both, "styleBox", R (20, 66, 186, 28) },
    { 1080, 720, steps, both, "lockStyleButton", R (210, 66, 26, 28) },
    { 1080, 720, steps, both, "strategyBox", R (240, 66, 236, 28) },
    { 1080, 720, steps, both, "lockStrategyButton", R (480, 66, 26, 28) },
    { 1080, 720, steps, both, "keyBox", R (20, 104, 60, 28) },
    { 1080, 720, steps, both, "scaleBox", R (84, 104, 176, 28) },
    { 1080, 720, steps, both, "octaveBox", R (264, 104, 60, 28) },
    { 1080, 720, steps, both, "lockKeyScaleButton", R (328, 104, 26, 28) },
    { 1080, 720, steps, both, "stepsBox", R (358, 104, 96, 28) },
    { 1080, 720, steps, both, "newPairButton", R (20, 142, 106, 30) },
    { 1080, 720, steps, both, "diceButton", R (130, 142, 66, 30) },
    { 1080, 720, steps, both, "timingButton", R (200, 142, 91, 30) },
    { 1080, 720, steps, both, "motifBox", R (295, 142, 156, 30) },
    { 1080, 720, steps, both, "lockMotifButton", R (455, 142, 26, 30) },
    { 1080, 720, steps, both, "densitySlider", R (668, 64, 98, 60) },
    { 1080, 720, steps, both, "densityLabel", R (668, 124, 98, 14) },
    { 1080, 720, steps, both, "gateSlider", R (766, 64, 98, 60) },
    { 1080, 720, steps, both, "octJumpSlider", R (864, 64, 98, 60) },
    { 1080, 720, steps, both, "resolveSlider", R (962, 64, 100, 60) },
    { 1080, 720, steps, both, "cutoffSlider", R (668, 138, 131, 56) },
    { 1080, 720, steps, both, "resonanceSlider", R (799, 138, 131, 56) },
    { 1080, 720, steps, both, "decaySlider", R (930, 138, 132, 56) },
    { 1080, 720, steps, both, "decayLabel", R (930, 194, 132, 14) },
    { 1080, 720, steps, both, "mutationTargetBox", R (12, 648, 156, 34) },
    { 1080, 720, steps, both, "mutationAmountBox", R (172, 648, 86, 34) },
    { 1080, 720, steps, both, "mutateButton", R (262, 648, 76, 34) },
    { 1080, 720, steps, both, "dragModeBox", R (572, 648, 166, 34) },
    { 1080, 720, steps, both, "wholeBarsToggle", R (742, 648, 96, 34) },
    { 1080, 720, steps, both, "midiDrag", R (842, 648, 226, 34) },
    { 1080, 720, steps, both, "statusLabel", R (10, 688, 1060, 30) },
    { 1080, 720, steps, both, "callGrid", R (10, 222, 1060, 204) },
    { 1080, 720, steps, both, "responseGrid", R (10, 434, 1060, 204) },
    { 1080, 720, roll, both, "pianoRollView", R (10, 222, 1060, 416) },
    { 1080, 720, split, both, "callGrid", R (10, 222, 1060, 84) },
    { 1080, 720, split, both, "responseGrid", R (10, 310, 1060, 84) },
    { 1080, 720, split, both, "pianoRollView", R (10, 400, 1060, 238) },
    { 1080, 720, split, callLane, "callGrid", R (10, 222, 1060, 140) },
    { 1080, 720, split, callLane, "pianoRollView", R (10, 368, 1060, 270) },
    { 1080, 720, split, responseLane, "responseGrid", R (10, 222, 1060, 140) },
    { 1080, 720, split, responseLane, "pianoRollView", R (10, 368, 1060, 270) },
    { 1080, 720, steps, both, "endingBox", R() },
    { 1080, 720, split, both, "phraseModeBox", R() },

    // The largest size: the knob panel stays 410 wide at the right, the lanes take the rest.
    { 1920, 1200, steps, both, "titleLabel", R (10, 8, 150, 36) },
    { 1920, 1200, steps, both, "previewButton", R (1817, 10, 91, 32) },
    { 1920, 1200, steps, both, "panicButton", R (1765, 10, 44, 32) },
    { 1920, 1200, steps, both, "redoButton", R (1719, 10, 36, 32) },
    { 1920, 1200, steps, both, "undoButton", R (1679, 10, 36, 32) },
    { 1920, 1200, steps, both, "slotH", R (1648, 10, 22, 32) },
    { 1920, 1200, steps, both, "slotA", R (1480, 10, 22, 32) },
    { 1920, 1200, steps, both, "styleBox", R (20, 66, 186, 28) },
    { 1920, 1200, steps, both, "densitySlider", R (1508, 64, 98, 60) },
    { 1920, 1200, steps, both, "gateSlider", R (1606, 64, 98, 60) },
    { 1920, 1200, steps, both, "octJumpSlider", R (1704, 64, 98, 60) },
    { 1920, 1200, steps, both, "resolveSlider", R (1802, 64, 100, 60) },
    { 1920, 1200, steps, both, "cutoffSlider", R (1508, 138, 131, 56) },
    { 1920, 1200, steps, both, "decaySlider", R (1770, 138, 132, 56) },
    { 1920, 1200, steps, both, "mutationTargetBox", R (12, 1128, 156, 34) },
    { 1920, 1200, steps, both, "dragModeBox", R (1412, 1128, 166, 34) },
    { 1920, 1200, steps, both, "wholeBarsToggle", R (1582, 1128, 96, 34) },
    { 1920, 1200, steps, both, "midiDrag", R (1682, 1128, 226, 34) },
    { 1920, 1200, steps, both, "statusLabel", R (10, 1168, 1900, 30) },
    { 1920, 1200, steps, both, "callGrid", R (10, 222, 1900, 444) },
    { 1920, 1200, steps, both, "responseGrid", R (10, 674, 1900, 444) },
    { 1920, 1200, roll, both, "pianoRollView", R (10, 222, 1900, 896) },
    { 1920, 1200, split, both, "callGrid", R (10, 222, 1900, 84) },
    { 1920, 1200, split, both, "responseGrid", R (10, 310, 1900, 84) },
    { 1920, 1200, split, both, "pianoRollView", R (10, 400, 1900, 718) },
    { 1920, 1200, split, callLane, "callGrid", R (10, 222, 1900, 140) },
    { 1920, 1200, split, callLane, "pianoRollView", R (10, 368, 1900, 750) },

    // The smallest size: in the split view the split-lane buttons take the room of the
    // slots "A" to "E"; only "F", "G" and "H" keep their width.
    { 940, 660, steps, both, "previewButton", R (837, 10, 91, 32) },
    { 940, 660, steps, both, "undoButton", R (699, 10, 36, 32) },
    { 940, 660, steps, both, "slotH", R (668, 10, 22, 32) },
    { 940, 660, steps, both, "slotA", R (500, 10, 22, 32) },
    { 940, 660, split, both, "splitResponseButton", R (577, 10, 38, 32) },
    { 940, 660, split, both, "slotH", R (668, 10, 22, 32) },
    { 940, 660, split, both, "slotG", R (644, 10, 22, 32) },
    { 940, 660, split, both, "slotF", R (620, 10, 22, 32) },
    { 940, 660, steps, both, "densitySlider", R (528, 64, 98, 60) },
    { 940, 660, steps, both, "resolveSlider", R (822, 64, 100, 60) },
    { 940, 660, steps, both, "decaySlider", R (790, 138, 132, 56) },
    { 940, 660, steps, both, "lockStrategyButton", R (480, 66, 26, 28) },
    { 940, 660, steps, both, "mutateButton", R (262, 588, 76, 34) },
    { 940, 660, steps, both, "dragModeBox", R (432, 588, 166, 34) },
    { 940, 660, steps, both, "midiDrag", R (702, 588, 226, 34) },
    { 940, 660, steps, both, "statusLabel", R (10, 628, 920, 30) },
    { 940, 660, steps, both, "callGrid", R (10, 222, 920, 174) },
    { 940, 660, steps, both, "responseGrid", R (10, 404, 920, 174) },
    { 940, 660, roll, both, "pianoRollView", R (10, 222, 920, 356) },
    { 940, 660, split, both, "pianoRollView", R (10, 400, 920, 178) },
    { 940, 660, split, responseLane, "responseGrid", R (10, 222, 920, 128) },
    { 940, 660, split, responseLane, "pianoRollView", R (10, 356, 920, 222) },
};

// The lane is set while the split view is showing, and the requested view is set last. The layout
// that is checked is therefore the one made for that view, with the lane choice already in place.
void showView (QuorvelAudioProcessorEditor& editor, ViewMode view, SplitMode lanes)
{
    editor.setViewMode (ViewMode::split);
    editor.setSplitLaneMode (lanes);
    editor.setViewMode (view);
}
} // namespace

// Fixture for the layout table: the window comes from EditorWindowTest, and each test instance
// receives one LayoutCase row.
class EditorLayout : public EditorWindowTest,
                     public testing::WithParamInterface<LayoutCase>
{
};

TEST_P (EditorLayout, PlacesEachControlInItsStrip)
{
    const auto& c = GetParam();
    // The size is set before the view, so the last layout pass runs at this size with the
    // requested view and lane.
    editor->setSize (c.width, c.height);
    showView (*editor, c.view, c.split);

    // byName finds the control by its component name. Comparing whole rectangles catches a wrong
    // position as well as a wrong size.
    EXPECT_EQ (ui->byName (c.control).getBounds(), c.expected);
}

// One test instance per row. The operator<< above names the row in any failure message.
INSTANTIATE_TEST_SUITE_P (AllSizes, EditorLayout, testing::ValuesIn (layoutCases));

// The three sizes in the layout table are this opening size and the two corners of these limits.
TEST_F (EditorWindowTest, OpensAt1080x720WithItsResizeLimits)
{
    EXPECT_EQ (editor->getWidth(), 1080);
    EXPECT_EQ (editor->getHeight(), 720);
    EXPECT_TRUE (editor->isResizable());

    auto* limits = editor->getConstrainer();
    // ASSERT stops the test here if the editor has no constrainer, before the null pointer is
    // dereferenced below.
    ASSERT_NE (limits, nullptr);
    EXPECT_EQ (limits->getMinimumWidth(), 940);
    EXPECT_EQ (limits->getMinimumHeight(), 660);
    EXPECT_EQ (limits->getMaximumWidth(), 1920);
    EXPECT_EQ (limits->getMaximumHeight(), 1200);
}

// At 940 wide, slot A sits at x 500 with a 24 px pitch, so F, G and H land at 620, 644 and 668.
// The split-lane buttons reach to 615, and slots A to E get no width.
TEST_F (EditorWindowTest, SmallestSplitViewLeavesSlotsAToEWithoutWidth)
{
    editor->setSize (940, 660);
    editor->setViewMode (ViewMode::split);

    for (const char* name : { "slotA", "slotB", "slotC", "slotD", "slotE" })
        EXPECT_EQ (ui->byName (name).getWidth(), 0) << name;

    // Leaving the split view gives every slot its 22 px back at the same window size. The zero
    // widths come from the lane buttons, not from the window being small.
    editor->setViewMode (ViewMode::pianoRoll);

    for (int i = 0; i < PresetManager::numSlots; ++i)
        EXPECT_EQ (ui->slot (i).getWidth(), 22) << i;
}

// Checked for every pairing of the three sizes and the three views, not only for the two table
// rows that expect R() for these boxes.
TEST_F (EditorWindowTest, EndingAndPhraseModeBoxesAreNeverPlacedOrClickable)
{
    for (auto size : { juce::Point<int> (940, 660), juce::Point<int> (1080, 720), juce::Point<int> (1920, 1200) })
    {
        editor->setSize (size.x, size.y);

        for (auto view : { ViewMode::stepGrid, ViewMode::pianoRoll, ViewMode::split })
        {
            editor->setViewMode (view);

            for (auto* box : { &ui->endingBox(), &ui->phraseModeBox() })
            {
                EXPECT_TRUE (box->getBounds().isEmpty());
                // getComponentAt at the box's own position must find some other component, so even
                // a click aimed at it cannot reach the box.
                EXPECT_NE (editor->getComponentAt (box->getX(), box->getY()), box);
            }
        }
    }
}

//==============================================================================
struct VisibilityCase
{
    // The view and lane set before the check, followed by the visibility expected for each of the
    // three lanes.
    ViewMode view;
    SplitMode split;
    bool callGrid, responseGrid, pianoRoll;
    PianoRollComponent::ViewLane pianoRollLane; // checked only where the split view sets it
};

// Fixture for the visibility table below; each instance receives one VisibilityCase.
class EditorVisibility : public EditorWindowTest,
                         public testing::WithParamInterface<VisibilityCase>
{
};

TEST_P (EditorVisibility, ShowsTheLanesOfTheViewAndTogglesItsButtons)
{
    const auto& c = GetParam();
    showView (*editor, c.view, c.split);

    EXPECT_EQ (ui->callGrid().isVisible(), c.callGrid);
    EXPECT_EQ (ui->responseGrid().isVisible(), c.responseGrid);
    EXPECT_EQ (ui->pianoRoll().isVisible(), c.pianoRoll);

    // The three lane buttons are visible only in the split view, whatever lane is chosen.
    const bool isSplit = c.view == ViewMode::split;

    for (auto* button : { &ui->splitCallButton(), &ui->splitResponseButton(), &ui->splitBothButton() })
        EXPECT_EQ (button->isVisible(), isSplit);

    // The view buttons form a radio set: exactly the button of the current view is toggled on.
    EXPECT_EQ (ui->stepsViewButton().getToggleState(), c.view == ViewMode::stepGrid);
    EXPECT_EQ (ui->pianoRollViewButton().getToggleState(), c.view == ViewMode::pianoRoll);
    EXPECT_EQ (ui->splitViewButton().getToggleState(), isSplit);

    // The lane choice is kept (and shown on its buttons) in every view.
    EXPECT_EQ (ui->splitCallButton().getToggleState(), c.split == SplitMode::callLane);
    // The lane buttons keep their toggle state while hidden. A view without lanes, such as the
    // step grid, still reports the chosen lane.
    EXPECT_EQ (ui->splitResponseButton().getToggleState(), c.split == SplitMode::responseLane);
    EXPECT_EQ (ui->splitBothButton().getToggleState(), c.split == SplitMode::bothLanes);

    if (isSplit)
    {
        // The piano roll's lane is compared only in the split view. In the other views its lane is
        // not set by the editor, so the table's value is ignored there.
        EXPECT_EQ (ui->pianoRoll().getViewLane(), c.pianoRollLane);
    }
}

using Lane = PianoRollComponent::ViewLane;

// The step-grid rows show both grids and the piano-roll rows show neither, whatever the lane. Only
// the split view hides a grid, for example the response grid when the lane is callLane.
INSTANTIATE_TEST_SUITE_P (
    AllViews, EditorVisibility,
    testing::Values (VisibilityCase { ViewMode::stepGrid, SplitMode::bothLanes, true, true, false, Lane::bothLanes },
                     VisibilityCase { ViewMode::stepGrid, SplitMode::callLane, true, true, false, Lane::callLane },
                     VisibilityCase { ViewMode::pianoRoll, SplitMode::bothLanes, false, false, true, Lane::bothLanes },
                     VisibilityCase { ViewMode::pianoRoll, SplitMode::responseLane, false, false, true, Lane::responseLane },
                     VisibilityCase { ViewMode::split, SplitMode::bothLanes, true, true, true, Lane::bothLanes },
                     VisibilityCase { ViewMode::split, SplitMode::callLane, true, false, true, Lane::callLane },
                     VisibilityCase { ViewMode::split, SplitMode::responseLane, false, true, true, Lane::responseLane }));

TEST_F (EditorWindowTest, ViewAndSplitButtonsSwitchThroughTheirClickHandlers)
{
    // From the opening step view with the opening lane, bothLanes, so the piano roll is told
    // bothLanes.
    click (ui->splitViewButton());
    EXPECT_EQ (ui->viewMode(), ViewMode::split);
    EXPECT_EQ (ui->pianoRoll().getViewLane(), Lane::bothLanes);

    // Choosing the response lane hides the call grid and passes the lane on to the piano roll
    // through the click handler.
    click (ui->splitResponseButton());
    EXPECT_EQ (ui->splitLaneMode(), SplitMode::responseLane);
    EXPECT_FALSE (ui->callGrid().isVisible());
    EXPECT_EQ (ui->pianoRoll().getViewLane(), Lane::responseLane);

    // The current mode's button only lays the window out again.
    const auto before = ui->responseGrid().getBounds();
    // A second click on the split button, which is already on, must keep the lane and leave the
    // response grid where it was.
    click (ui->splitViewButton());
    EXPECT_EQ (ui->splitLaneMode(), SplitMode::responseLane);
    EXPECT_EQ (ui->responseGrid().getBounds(), before);
    EXPECT_FALSE (ui->callGrid().isVisible());

    // The step view shows both grids again even though the lane stays responseLane.
    click (ui->stepsViewButton());
    EXPECT_EQ (ui->viewMode(), ViewMode::stepGrid);
    EXPECT_TRUE (ui->callGrid().isVisible());
    EXPECT_FALSE (ui->pianoRoll().isVisible());

    click (ui->pianoRollViewButton());
    EXPECT_EQ (ui->viewMode(), ViewMode::pianoRoll);
}

/** Every layout pass of the window, with the view and the lane it was made for. The status
    line is placed by every pass: moved aside after each one, the next pass moves it back.
*/
class LayoutPassRecorder : private juce::ComponentListener
{
public:
    // The recorder listens to the status label and empties its bounds at once, so the first pass
    // after construction already counts.
    explicit LayoutPassRecorder (EditorTestAccess& access) : ui (access)
    {
        ui.statusLabel().addComponentListener (this);
        clear();
    }

    // The listener is removed before the recorder goes away, so the label is not left holding a
    // pointer to it. The recorder must not outlive the window's controls.
    ~LayoutPassRecorder() override { ui.statusLabel().removeComponentListener (this); }

    // Emptying the label's bounds also fires componentMovedOrResized, but with empty bounds, which
    // the callback ignores.
    void clear()
    {
        passes.clear();
        ui.statusLabel().setBounds ({});
    }

    std::vector<std::pair<ViewMode, SplitMode>> passes;

private:
    // Each non-empty placement of the status label counts as one layout pass of the window. The
    // callback records the modes in force at that moment.
    void componentMovedOrResized (juce::Component& label, bool, bool) override
    {
        // Skips the callback caused by setBounds ({}) below and by clear(). Without this check,
        // resetting the label would record a second, false pass.
        if (label.getBounds().isEmpty())
            return;

        // The pair is read at the time of the pass. A pass made partway through a switch, with the
        // new view and the old lane, would show up here as a wrong pair.
        passes.emplace_back (ui.viewMode(), ui.splitLaneMode());
        label.setBounds ({});
    }

    // Held by reference; the EditorTestAccess passed in must outlive the recorder.
    EditorTestAccess& ui;
};

TEST_F (EditorWindowTest, EachRealClickOnAViewOrLaneButtonSwitchesOnlyToItsOwnMode)
{
    struct Case
    {
        ViewMode startView;
        SplitMode startLane;
        const char* button;
        ViewMode expectedView;
        SplitMode expectedLane;
    };

    // The radio groups also click the button they switch off; that click must switch nothing.
    const Case cases[] = {
        { steps, responseLane, "stepsViewButton", steps, responseLane },
        { steps, responseLane, "pianoRollViewButton", roll, responseLane },
        { steps, responseLane, "splitViewButton", split, responseLane },
        { roll, responseLane, "stepsViewButton", steps, responseLane },
        { roll, responseLane, "pianoRollViewButton", roll, responseLane },
        { roll, responseLane, "splitViewButton", split, responseLane },
        { split, responseLane, "stepsViewButton", steps, responseLane },
        { split, responseLane, "pianoRollViewButton", roll, responseLane },
        { split, responseLane, "splitViewButton", split, responseLane },
        { split, both, "splitCallButton", split, callLane },
        { split, both, "splitResponseButton", split, responseLane },
        { split, both, "splitBothButton", split, both },
        { split, callLane, "splitCallButton", split, callLane },
        { split, callLane, "splitResponseButton", split, responseLane },
        { split, callLane, "splitBothButton", split, both },
        { split, responseLane, "splitCallButton", split, callLane },
        { split, responseLane, "splitResponseButton", split, responseLane },
        { split, responseLane, "splitBothButton", split, both },
    };

    // The lanes the piano roll is given, as it reports them to the window.
    std::vector<Lane> lanes;
    // The editor's own handler is kept and called from the wrapper, so the window still reacts to
    // lane reports while they are also recorded. It is put back at the end of the test.
    auto editorHandler = ui->pianoRoll().onLaneChanged;
    ui->pianoRoll().onLaneChanged = [&] (Lane lane)
    {
        lanes.push_back (lane);
        editorHandler (lane);
    };

    // Created after the handler is wrapped, and cleared per case below, so only passes caused by
    // each click are counted.
    LayoutPassRecorder layout (*ui);

    for (const auto& c : cases)
    {
        const auto name = juce::String (c.button) + " from view " + juce::String ((int) c.startView)
                          + ", lane " + juce::String ((int) c.startLane);
        // The lane is set before the view, so a split start shows the starting lane at once.
        editor->setSplitLaneMode (c.startLane);
        editor->setViewMode (c.startView);
        // Cleared after the set-up calls, so their passes and lane reports do not count towards
        // the click.
        lanes.clear();
        layout.clear();

        // The dynamic_cast to a reference throws std::bad_cast if the named component is not a
        // Button, instead of clicking something else.
        click (dynamic_cast<juce::Button&> (ui->byName (c.button)));

        EXPECT_EQ (ui->viewMode(), c.expectedView) << name;
        EXPECT_EQ (ui->splitLaneMode(), c.expectedLane) << name;

        // One switch: every layout pass is for the mode clicked, and the piano roll is told
        // the lane only when the split view shows it.
        EXPECT_FALSE (layout.passes.empty()) << name;

        // Any pass carrying the starting mode, or a mode the radio group passed through on the
        // way, breaks this equality.
        for (const auto& pass : layout.passes)
            EXPECT_EQ (pass, std::make_pair (c.expectedView, c.expectedLane)) << name;

        // The lane is converted by its underlying value, so this expects SplitMode and ViewLane to
        // give their lanes the same values. For example, clicking splitCallButton from split with
        // both lanes expects exactly one report, callLane. A switch to the step or piano-roll view
        // expects none.
        const auto expectedLanes = c.expectedView == split ? std::vector<Lane> { (Lane) (int) c.expectedLane }
                                                           : std::vector<Lane> {};
        EXPECT_EQ (lanes, expectedLanes) << name;

        EXPECT_EQ (ui->stepsViewButton().getToggleState(), c.expectedView == steps) << name;
        EXPECT_EQ (ui->pianoRollViewButton().getToggleState(), c.expectedView == roll) << name;
        EXPECT_EQ (ui->splitViewButton().getToggleState(), c.expectedView == split) << name;
        EXPECT_EQ (ui->splitCallButton().getToggleState(), c.expectedLane == callLane) << name;
        EXPECT_EQ (ui->splitResponseButton().getToggleState(), c.expectedLane == responseLane) << name;
        EXPECT_EQ (ui->splitBothButton().getToggleState(), c.expectedLane == both) << name;
    }

    // Restores the editor's handler, so the wrapper, which refers to this test's locals, is not
    // left installed.
    ui->pianoRoll().onLaneChanged = editorHandler;
}

TEST_F (EditorWindowTest, HiddenGridKeepsItsFormerBounds)
{
    // In the split view with both lanes, the call grid is placed at 10, 222, 1060 by 84.
    editor->setViewMode (ViewMode::split);
    const auto callBounds = ui->callGrid().getBounds();

    editor->setSplitLaneMode (SplitMode::responseLane);

    EXPECT_FALSE (ui->callGrid().isVisible());
    // Hiding the call grid does not lay it out again, so it keeps the split-both rectangle. The
    // response grid moves up into the lane's 140 px.
    EXPECT_EQ (ui->callGrid().getBounds(), callBounds);
    EXPECT_EQ (ui->responseGrid().getBounds(), R (10, 222, 1060, 140));
}

TEST_F (EditorWindowTest, PianoRollLaneButtonsSwitchTheSplitViewOnce)
{
    editor->setViewMode (ViewMode::split);

    // Counts every lane report the piano roll makes while the editor's handler still runs.
    int reports = 0;
    auto editorHandler = ui->pianoRoll().onLaneChanged;
    ui->pianoRoll().onLaneChanged = [&] (Lane lane)
    {
        ++reports;
        editorHandler (lane);
    };

    // What the piano roll's "RESPONSE" button does.
    ui->pianoRoll().setViewLane (Lane::responseLane);

    // Its report, then the echo of the editor's own setViewLane, which changes nothing.
    EXPECT_EQ (reports, 2);
    EXPECT_EQ (ui->splitLaneMode(), SplitMode::responseLane);
    EXPECT_FALSE (ui->callGrid().isVisible());
    EXPECT_TRUE (ui->responseGrid().isVisible());
    EXPECT_TRUE (ui->splitResponseButton().getToggleState());
    EXPECT_FALSE (ui->splitBothButton().getToggleState());
    // The same 140-tall lane rectangle that setSplitLaneMode gives, so the lane set from the piano
    // roll leads to the same layout.
    EXPECT_EQ (ui->responseGrid().getBounds(), R (10, 222, 1060, 140));
}

TEST_F (EditorWindowTest, PianoRollLaneOutsideTheSplitViewDoesNotCarryOver)
{
    // Outside the split view the piano roll's lane button changes only the piano roll.
    editor->setViewMode (ViewMode::pianoRoll);
    ui->pianoRoll().setViewLane (Lane::responseLane);

    EXPECT_EQ (ui->splitLaneMode(), SplitMode::bothLanes);
    EXPECT_EQ (ui->pianoRoll().getViewLane(), Lane::responseLane);

    // Entering the split view applies the window's own lane, still bothLanes, to the piano roll
    // and drops the responseLane chosen earlier.
    click (ui->splitViewButton());
    EXPECT_EQ (ui->pianoRoll().getViewLane(), Lane::bothLanes);
    EXPECT_TRUE (ui->callGrid().isVisible());
}

TEST_F (EditorWindowTest, EveryNewWindowStartsInTheStepGridView)
{
    editor->setViewMode (ViewMode::split);
    editor->setSplitLaneMode (SplitMode::callLane);

    // The view and lane chosen above are not carried into the next window, even within one test
    // process.
    closeWindow();
    openWindow();

    EXPECT_EQ (ui->viewMode(), ViewMode::stepGrid);
    EXPECT_EQ (ui->splitLaneMode(), SplitMode::bothLanes);
    // The radio button matches the reset lane, not only the editor's internal state.
    EXPECT_TRUE (ui->splitBothButton().getToggleState());
}

//==============================================================================
TEST_F (EditorWindowTest, PaintsHeaderAndControlsPanel)
{
    // Renders the editor at its opening size of 1080x720 into an image, so pixels can be read at
    // fixed coordinates.
    const auto image = render (*editor);

    // The header's gradient starts at the panel colour; the line under it is the outline.
    EXPECT_TRUE (pixelIs (image, 1075, 1, Palette::panelBackground, 4));
    EXPECT_TRUE (pixelIs (image, 1075, 52, Palette::windowBackground.interpolatedWith (Palette::panelOutline, 0.5f), 4));
    // Window background outside the panel, panel colour inside it, outline at its top edge.
    EXPECT_TRUE (pixelIs (image, 4, 300, Palette::windowBackground));
    // x 600, y 210 lies inside the controls panel and above the lanes, which start at y 222.
    EXPECT_TRUE (pixelIs (image, 600, 210, Palette::panelBackground));
    EXPECT_TRUE (pixelIs (image, 600, 56, Palette::panelBackground.interpolatedWith (Palette::panelOutline, 0.5f), 4));
    // y 218 falls between the panel's bottom and the lanes, where the window background shows
    // through.
    EXPECT_TRUE (pixelIs (image, 600, 218, Palette::windowBackground));
}

TEST_F (EditorWindowTest, SavesASnapshotOfEveryView)
{
    // Each entry pairs a view and lane with the file name its snapshot is saved under.
    const struct
    {
        ViewMode view;
        SplitMode split;
        const char* name;
    } views[] = {
        { ViewMode::stepGrid, SplitMode::bothLanes, "editor-step-grid" },
        { ViewMode::pianoRoll, SplitMode::bothLanes, "editor-piano-roll" },
        { ViewMode::split, SplitMode::bothLanes, "editor-split-both" },
        { ViewMode::split, SplitMode::responseLane, "editor-split-response" },
    };

    for (const auto& v : views)
    {
        // Uses showView so each snapshot has the lane set while the split view was showing, as in
        // the layout table.
        showView (*editor, v.view, v.split);
        EXPECT_TRUE (saveSnapshot (*editor, v.name)) << v.name;
        // Checks the file itself as well, since the return value of saveSnapshot alone does not
        // show that a .png was written to snapshotFolder().
        EXPECT_TRUE (snapshotFolder().getChildFile (juce::String (v.name) + ".png").existsAsFile());
    }
}

} // namespace QV::UiTest
