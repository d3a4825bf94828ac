/*
 * Shows one lane's phrase as a row of cells, with a header row of controls for the output channel,
 * shifting, transposing, inverting, reversing and muting. The header controls forward to the
 * owner's callbacks. Mouse edits change the grid's own copy of the phrase and report each change
 * through onEdited. While a step is being dragged, setPhrase holds an incoming phrase in
 * pendingPhrase, and mouseUp applies it. Any edit reported during the drag discards a phrase held
 * from before that edit. The activity dot fades by one step on each paint. Cells are drawn with a
 * playhead highlight and marks for accent, slide and gate.
 */
#include "editor/StepGridComponent.h"

#include "editor/Fonts.h"
#include "editor/Palette.h"

#include <limits>

namespace QV
{

namespace
{
// The cells start below the title row and keep a margin of 6 pixels on each side.
constexpr int gridLeft = 6;
// Both the hit test and paint use the height less 42 for the cells, so the cells end 4 pixels
// above the bottom of the component.
constexpr int gridTop = 38;
constexpr float cellGap = 3.0f;

// Degrees set with the mouse stay inside the first octave of a twelve-note scale, or where
// the step already was when it lay outside it.
constexpr int lowestMouseDegree = 0;
constexpr int highestMouseDegree = 11;

/** A degree asked for by the mouse, limited to the mouse's range widened to take in the
    step's degree before the gesture: a step transposed beyond that range stays where it is
    until the gesture moves it back towards it, and never jumps the other way.
*/
int mouseDegree (juce::int64 wanted, int before) noexcept
{
    // Example: a step at degree 14 gives the range 0 to 14, so asking for 16 gives 14 and asking
    // for 5 gives 5. A step at degree -3 gives the range -3 to 11.
    const auto lowest = (juce::int64) juce::jmin (lowestMouseDegree, before);
    const auto highest = (juce::int64) juce::jmax (highestMouseDegree, before);
    return (int) juce::jlimit (lowest, highest, wanted);
}

// One degree per this many pixels of vertical drag.
constexpr float pixelsPerDegree = 10.0f;

// Fixed colours for the parts of the grid that do not take the lane colour.
const juce::Colour bodyColour { 0xff121824 };
const juce::Colour mutedOutlineColour { 0xff4a3535 };
const juce::Colour mutedTitleColour { 0xff735555 };
const juce::Colour mutedDotColour { 0xff4a3535 };
const juce::Colour playheadActiveCell { 0xff1f3d54 };
const juce::Colour playheadInactiveCell { 0xff1c2331 };
const juce::Colour activeCell { 0xff182233 };
const juce::Colour inactiveCell { 0xff0f141d };
const juce::Colour inactiveOutline { 0xff222d3d };
const juce::Colour restMarkColour { 0xff3a4c66 };

} // namespace

//==============================================================================
StepGridComponent::StepGridComponent (const juce::String& titleToUse, juce::Colour laneColourToUse)
    : title (titleToUse),
      laneColour (laneColourToUse)
{
    // Each item id equals its channel number, so getSelectedId gives the channel directly, and 0
    // means that nothing is selected.
    for (int channel = 1; channel <= 16; ++channel)
        channelBox.addItem ("MIDI Out: Ch " + juce::String (channel), channel);

    channelBox.setSelectedId (1, juce::dontSendNotification);
    channelBox.setTooltip ("Select MIDI Output Channel for this lane to route to another track or instrument");
    addAndMakeVisible (channelBox);

    shiftLeftButton.setTooltip ("Shift phrase 1 step left");
    shiftRightButton.setTooltip ("Shift phrase 1 step right");
    octaveUpButton.setTooltip ("Transpose phrase +1 octave");
    octaveDownButton.setTooltip ("Transpose phrase -1 octave");
    invertButton.setTooltip ("Invert pitch contour around center");
    reverseButton.setTooltip ("Reverse phrase playback order");

    for (auto* button : { &shiftLeftButton, &shiftRightButton, &octaveUpButton, &octaveDownButton, &invertButton, &reverseButton })
        addAndMakeVisible (*button);

    // With click toggling on, the toggle state has already changed by the time onClick reads it.
    muteButton.setClickingTogglesState (true);
    muteButton.setTooltip ("Mute MIDI output for this lane");
    addAndMakeVisible (muteButton);

    channelBox.onChange = [this]
    {
        const auto channel = channelBox.getSelectedId();

        // A box emptied by text has no id; only a real channel leaves the grid.
        if (channel >= 1 && channel <= 16 && onChannelChanged)
            onChannelChanged (channel);
    };

    // The shift buttons move the phrase by one step, with negative meaning left. The octave
    // buttons transpose by plus or minus one octave.
    shiftLeftButton.onClick = [this]
    {
        if (onShift)
            onShift (-1);
    };
    shiftRightButton.onClick = [this]
    {
        if (onShift)
            onShift (1);
    };
    octaveUpButton.onClick = [this]
    {
        if (onTranspose)
            onTranspose (1);
    };
    octaveDownButton.onClick = [this]
    {
        if (onTranspose)
            onTranspose (-1);
    };
    invertButton.onClick = [this]
    {
        if (onInvert)
            onInvert();
    };
    reverseButton.onClick = [this]
    {
        if (onReverse)
            onReverse();
    };
    muteButton.onClick = [this]
    {
        muted = muteButton.getToggleState();
        repaint();

        // The owner sets the lane's MIDI mute from this; the drawing alone would mute nothing.
        if (onMuteChanged)
            onMuteChanged (muted);
    };
}

StepGridComponent::~StepGridComponent()
{
    // Every callback is cleared before the members are destroyed, so no lambda that captures this
    // and no owner callback can run during teardown.
    channelBox.onChange = nullptr;

    for (auto* button : { &shiftLeftButton, &shiftRightButton, &octaveUpButton, &octaveDownButton, &invertButton, &reverseButton, &muteButton })
        button->onClick = nullptr;

    onEdited = nullptr;
    onShift = nullptr;
    onInvert = nullptr;
    onReverse = nullptr;
    onTranspose = nullptr;
    onChannelChanged = nullptr;
    onMuteChanged = nullptr;
}

//==============================================================================
void StepGridComponent::setPhrase (const std::vector<Step>& newPhrase, const GeneratorConfig& newConfig)
{
    // The settings are stored even during a drag, so notes recomputed later in the drag already
    // use the new settings.
    config = newConfig;

    // During a drag, replacing the phrase would move steps out from under dragIndex, so the new
    // phrase waits for mouseUp.
    if (dragIndex >= 0)
    {
        pendingPhrase = newPhrase;
        return;
    }

    phrase = newPhrase;
    // The reset drops any older held phrase, so it cannot later overwrite this newer one.
    pendingPhrase.reset();
    repaint();
}

void StepGridComponent::setMuted (bool shouldBeMuted)
{
    muted = shouldBeMuted;
    // Without notification, so a mute state set by the owner is not reported back through
    // onMuteChanged.
    muteButton.setToggleState (shouldBeMuted, juce::dontSendNotification);
    repaint();
}

void StepGridComponent::transposeByOctaves (std::vector<Step>& phraseToChange, const GeneratorConfig& settings, int octaves)
{
    // Rests are skipped and keep their degree and note. Example: in a scale with 7 degrees, degree
    // 3 moved up one octave becomes 10.
    const auto degreesPerOctave = scaleSize (settings.scaleIndex);

    for (auto& step : phraseToChange)
    {
        if (! step.active)
            continue;

        // Wide arithmetic: a restored degree near the 32-bit limits saturates instead of wrapping.
        const auto moved = (juce::int64) step.degree + (juce::int64) octaves * degreesPerOctave;
        step.degree = (int) juce::jlimit ((juce::int64) std::numeric_limits<int>::min(),
                                          (juce::int64) std::numeric_limits<int>::max(), moved);
        step.midiNote = GeneratorEngine::degreeToMidi (step.degree, settings);
    }
}

//==============================================================================
int StepGridComponent::stepAt (juce::Point<int> position) const noexcept
{
    // The same extents as paint, clamped to 0 so a very small component hits nothing.
    const auto gw = juce::jmax (getWidth() - 12, 0);
    const auto ch = juce::jmax (getHeight() - 42, 0);
    const auto n = (int) phrase.size();

    if (n == 0 || position.x < gridLeft || position.y < gridTop
        || position.x >= gridLeft + gw || position.y >= gridTop + ch)
        return -1;

    // The hit test divides the width evenly and ignores the gaps between the drawn cells.
    const auto pitch = (float) gw / (float) n;
    // Example: a grid 480 pixels wide with 16 steps gives a pitch of 30, so x = 100 gives (100 -
    // 6) / 30, which is step 3. The jmin guards against float rounding at the right edge.
    const auto index = (int) ((float) (position.x - gridLeft) / pitch);
    return juce::jmin (index, n - 1);
}

void StepGridComponent::recomputeMidiNote (Step& step) const noexcept
{
    // Uses the settings from the last setPhrase.
    step.midiNote = GeneratorEngine::degreeToMidi (step.degree, config);
}

void StepGridComponent::reportEdit()
{
    // The owner stores the grid's copy now, so a phrase handed in earlier in this drag is stale.
    pendingPhrase.reset();

    if (onEdited)
        onEdited();

    repaint();
}

//==============================================================================
void StepGridComponent::mouseDown (const juce::MouseEvent& e)
{
    // A right-click toggles accent and an Alt-click toggles slide, and only on active steps.
    // Neither starts a drag.
    const auto index = stepAt (e.getPosition());

    if (index < 0)
        return;

    auto& step = phrase[(size_t) index];

    if (e.mods.isRightButtonDown())
    {
        if (step.active)
        {
            step.accent = ! step.accent;
            reportEdit();
        }
        return;
    }

    if (e.mods.isAltDown())
    {
        if (step.active)
        {
            step.slide = ! step.slide;
            reportEdit();
        }
        return;
    }

    // Only a plain press starts a drag. The start position and start degree are kept so the pitch
    // can follow the pointer's total offset.
    dragIndex = index;
    dragStartY = (float) e.y;
    dragStartDegree = step.degree;
}

void StepGridComponent::mouseDrag (const juce::MouseEvent& e)
{
    // dragIndex is -1 when no drag is in progress.
    if (dragIndex < 0 || dragIndex >= (int) phrase.size())
        return;

    const auto target = stepAt (e.getPosition());

    // Dragging over another cell swaps the held step into it, and dragIndex follows the step. Each
    // swap is reported as an edit.
    if (target >= 0 && target != dragIndex)
    {
        std::swap (phrase[(size_t) dragIndex], phrase[(size_t) target]);
        dragIndex = target;
        reportEdit();
    }

    if (dragIndex < 0 || dragIndex >= (int) phrase.size())
        return;

    auto& step = phrase[(size_t) dragIndex];

    // Rests can be moved along the row, but they cannot be repitched.
    if (! step.active)
        return;

    // Upward movement gives positive degrees, and the cast truncates towards zero. Example: a
    // start y of 100 and a current y of 65 gives 3.5, which becomes 3. A current y of 135 gives
    // -3.
    const auto degrees = (juce::int64) ((dragStartY - (float) e.y) / pixelsPerDegree);
    const auto newDegree = mouseDegree ((juce::int64) dragStartDegree + degrees, dragStartDegree);

    // A movement of less than one degree reports nothing.
    if (newDegree != step.degree)
    {
        step.degree = newDegree;
        recomputeMidiNote (step);
        reportEdit();
    }
}

void StepGridComponent::mouseUp (const juce::MouseEvent&)
{
    // The held phrase still exists only if no edit was reported after it arrived. It replaces
    // whatever the grid showed during the drag.
    dragIndex = -1;

    if (pendingPhrase.has_value())
    {
        phrase = std::move (*pendingPhrase);
        pendingPhrase.reset();
        repaint();
    }
}

void StepGridComponent::mouseDoubleClick (const juce::MouseEvent& e)
{
    const auto index = stepAt (e.getPosition());

    if (index < 0)
        return;

    auto& step = phrase[(size_t) index];
    // Turning a step off keeps its degree, accent, slide and gate.
    step.active = ! step.active;

    if (step.active)
    {
        // A rest silenced to nothing would come back inaudible.
        if (step.gate <= 0.05f)
            step.gate = 0.82f;

        // The note is recomputed because the settings may have changed while the step was a rest.
        recomputeMidiNote (step);
    }

    reportEdit();
}

void StepGridComponent::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // Never handed on to the parent: the grid owns the wheel while the pointer is over it.
    const auto index = stepAt (e.getPosition());

    if (index < 0)
        return;

    auto& step = phrase[(size_t) index];

    if (! step.active)
        return;

    // Each wheel event moves the step by one degree, whatever the size of the delta, and it uses
    // the same limits as dragging.
    step.degree = mouseDegree ((juce::int64) step.degree + (wheel.deltaY > 0.0f ? 1 : -1), step.degree);
    recomputeMidiNote (step);
    reportEdit();
}

//==============================================================================
void StepGridComponent::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();

    g.setColour (bodyColour);
    g.fillRoundedRectangle (bounds, 8.0f);
    g.setColour (muted ? mutedOutlineColour : Palette::panelOutline);
    g.drawRoundedRectangle (bounds, 8.0f, 1.0f);

    g.setFont (makeFont (14.0f, juce::Font::bold));
    g.setColour (muted ? mutedTitleColour : laneColour);
    g.drawText (muted ? title + " (MUTED)" : title, juce::Rectangle<int> (12, 6, 140, 24), juce::Justification::centredLeft, true);

    // Example: a flash of 1.0 is shown on seven paints (1.0, 0.85, 0.7, 0.55, 0.4, 0.25, 0.1) and
    // then reaches 0.
    const auto flashing = flash > 0.05f;

    if (muted)
        g.setColour (mutedDotColour);
    else if (flashing)
        g.setColour (laneColour.interpolatedWith (juce::Colours::white, flash));
    else
        g.setColour (laneColour.withAlpha ((juce::uint8) 0x40));

    // The dot sits just right of the title box, which ends at x = 152.
    g.fillEllipse (156.0f, 14.0f, 8.0f, 8.0f);

    if (flashing)
    {
        g.setColour (laneColour.withAlpha (flash * 0.45f));
        g.fillEllipse (153.0f, 11.0f, 14.0f, 14.0f);

        // Nothing else repaints for the flash: it fades by one step per paint.
        flash = juce::jmax (flash - 0.15f, 0.0f);
    }

    const auto n = (int) phrase.size();

    // An empty phrase draws only the header.
    if (n == 0)
        return;

    const auto gw = juce::jmax (getWidth() - 12, 0);
    const auto ch = juce::jmax (getHeight() - 42, 0);
    // Example: a grid 480 pixels wide with 16 steps and 15 gaps of 3 pixels gives cells (480 - 45)
    // / 16 = 27.19 pixels wide.
    const auto cw = ((float) gw - cellGap * (float) (n - 1)) / (float) n;
    const auto chf = (float) ch;
    const auto cellWidth = (int) cw;

    for (int i = 0; i < n; ++i)
    {
        const auto& step = phrase[(size_t) i];
        const auto x = (float) gridLeft + (float) i * (cw + cellGap);
        const auto cellX = (int) x;
        // A playheadStep outside 0 to n - 1 highlights no cell.
        const auto isPlayhead = i == playheadStep;
        const juce::Rectangle<float> cell (x, (float) gridTop, cw, chf);

        if (isPlayhead)
            g.setColour (step.active ? playheadActiveCell : playheadInactiveCell);
        else
            g.setColour (step.active ? activeCell : inactiveCell);

        g.fillRoundedRectangle (cell, 6.0f);

        if (isPlayhead)
        {
            g.setColour (juce::Colours::white);
            g.drawRoundedRectangle (cell, 6.0f, 2.0f);
        }
        else
        {
            g.setColour (step.active ? laneColour.withAlpha ((juce::uint8) 0x99) : inactiveOutline);
            g.drawRoundedRectangle (cell, 6.0f, 1.0f);
        }

        g.setFont (makeFont (10.0f));
        g.setColour (Palette::textMuted);
        // Step numbers are shown from 1, in a row just inside the top of the cells.
        g.drawText (juce::String (i + 1), juce::Rectangle<int> (cellX, 41, cellWidth, 12), juce::Justification::centred, true);

        if (! step.active)
        {
            g.setFont (makeFont (11.0f));
            g.setColour (restMarkColour);
            g.drawText ("-", juce::Rectangle<int> (cellX, gridTop + (int) (0.35f * chf), cellWidth, 16), juce::Justification::centred, true);
            continue;
        }

        const auto shownNote = GeneratorEngine::playedNote (step);
        g.setFont (makeFont (12.0f, juce::Font::bold));
        g.setColour (isPlayhead ? juce::Colours::white : Palette::textPrimary);
        g.drawText (GeneratorEngine::midiToName (shownNote), juce::Rectangle<int> (cellX, gridTop + (int) (0.28f * chf), cellWidth, 16), juce::Justification::centred, true);

        const auto yb = gridTop + (int) (0.52f * chf);
        // Each badge takes 45% of the cell's inner width. When both are set, the slide badge moves
        // to the right half of the cell.
        const auto bw = 0.45f * (cw - 6.0f);

        if (step.accent)
        {
            g.setColour (Palette::accentOrange);
            g.fillRoundedRectangle (x + 3.0f, (float) yb, bw, 9.0f, 2.0f);
            g.setColour (juce::Colours::black);
            g.setFont (makeFont (7.5f, juce::Font::bold));
            g.drawText ("ACC", juce::Rectangle<int> ((int) (x + 3.0f), yb, (int) bw, 9), juce::Justification::centred, true);
        }

        if (step.slide)
        {
            const auto sx = step.accent ? x + cw / 2.0f : x + 3.0f;
            g.setColour (Palette::accentCyan);
            g.fillRoundedRectangle (sx, (float) yb, bw, 9.0f, 2.0f);
            g.setColour (juce::Colours::black);
            g.setFont (makeFont (7.5f, juce::Font::bold));
            g.drawText ("SLD", juce::Rectangle<int> ((int) sx, yb, (int) bw, 9), juce::Justification::centred, true);
        }

        g.setColour (laneColour);
        // The gate bar sits 8 pixels above the cell's bottom. Its length scales with the gate,
        // capped at 1, and is never less than 2 pixels. Example: a cell 27.19 pixels wide with a
        // gate of 0.5 gives 10.6 pixels.
        g.fillRoundedRectangle (x + 3.0f, 30.0f + chf, juce::jmax (2.0f, (cw - 6.0f) * juce::jmin (step.gate, 1.0f)), 3.5f, 1.5f);
    }
}

void StepGridComponent::resized()
{
    channelBox.setBounds (172, 4, 120, 24);

    // The button row starts at x = 300, and its right edge never lies left of that, so a narrow
    // grid leaves an empty row. The height is at most 26 pixels.
    const auto rowRight = juce::jmax (300, getWidth() - 8);
    const auto rowHeight = juce::jmax (juce::jmin (getHeight(), 32) - 6, 0);
    juce::Rectangle<int> row (300, 3, rowRight - 300, rowHeight);

    // Buttons are taken from the right with 6-pixel gaps, so from left to right they read: invert,
    // reverse, octave down, octave up, shift left, shift right, mute.
    muteButton.setBounds (row.removeFromRight (54));
    row.removeFromRight (6);
    shiftRightButton.setBounds (row.removeFromRight (26));
    shiftLeftButton.setBounds (row.removeFromRight (26));
    row.removeFromRight (6);
    octaveUpButton.setBounds (row.removeFromRight (42));
    octaveDownButton.setBounds (row.removeFromRight (42));
    row.removeFromRight (6);
    reverseButton.setBounds (row.removeFromRight (38));
    invertButton.setBounds (row.removeFromRight (38));
}

} // namespace QV
