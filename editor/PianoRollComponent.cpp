/*
 * An editable piano roll for the call and response phrases. Rows are pitches from highNote down to
 * lowNote, and columns are steps. The lane buttons show the call, the response, or both, with
 * response columns placed after the call's. Mouse handlers turn a position into a pitch and a Cell
 * through pitchAt, columnAt and cellAt, edit that lane's Step vector in place, and report it
 * through onPhraseEdited. dragMode, set on press and cleared by endGesture, decides what mouseDrag
 * does. Phrases handed to setPhrases during a move or resize wait as pending copies until the
 * gesture ends. Auditioning goes through onAudition, one note at a time.
 */
#include "editor/PianoRollComponent.h"

#include "editor/Fonts.h"
#include "editor/Palette.h"

#include <cmath>

namespace QV
{

namespace
{
constexpr int keyboardLeft = 4;
constexpr int keyboardWidth = 54;
// Equals keyboardLeft + keyboardWidth, so the grid starts where the keys end. gridWidth subtracts
// 62, which is this 58 plus a 4-pixel right margin.
constexpr int gridLeft = 58;
// Sits below the 32-pixel title strip that paint draws. gridHeight subtracts 40, which is this 36
// plus a 4-pixel bottom margin.
constexpr int gridTop = 36;
// Pixels on either side of a note's right edge in which a press resizes the gate instead of moving
// the note.
constexpr float endZoneReach = 6.0f;

const juce::Colour bodyColour { 0xff0f141d };
const juce::Colour blackKeyColour { 0xff161b24 };
const juce::Colour outOfScaleWhiteKey { 0xff212b3a };
const juce::Colour keyOutlineColour { 0xff10151f };
const juce::Colour rowInScaleBlack { 0xff131b26 };
const juce::Colour rowInScaleWhite { 0xff16202d };
const juce::Colour rowOutOfScaleBlack { 0xff0d1219 };
const juce::Colour rowOutOfScaleWhite { 0xff101620 };
const juce::Colour rowLineColour { 0xff1e2938 };
const juce::Colour barLineColour { 0xff455a7a };
const juce::Colour beatLineColour { 0xff2e3e54 };
const juce::Colour stepLineColour { 0xff1a2330 };

// Clamps without asserting on an empty range: an empty phrase gives hi below lo.
int clampIndex (int value, int lo, int hi) noexcept
{
    // With lo 0 and hi -1, as mouseDrag produces for an empty response lane, any value at or above
    // 0 yields -1, which that caller's target < 0 test then rejects.
    return value < lo ? lo : (value > hi ? hi : value);
}

bool isBlackKey (int pitchClass) noexcept
{
    // Counting C as 0, these five pitch classes are the black keys of an octave.
    return pitchClass == 1 || pitchClass == 3 || pitchClass == 6 || pitchClass == 8 || pitchClass == 10;
}

} // namespace

//==============================================================================
PianoRollComponent::PianoRollComponent()
{
    // Pairs each button with its lane so that a single loop wires all three.
    const std::pair<juce::TextButton*, ViewLane> laneButtons[] = {
        { &callLaneButton, ViewLane::callLane },
        { &responseLaneButton, ViewLane::responseLane },
        { &bothLanesButton, ViewLane::bothLanes },
    };

    for (const auto& [button, lane] : laneButtons)
    {
        button->setClickingTogglesState (true);
        // All three share one group id, so switching one on switches the other two off.
        button->setRadioGroupId (1001);
        addAndMakeVisible (*button);
        // The radio group also clicks the button it switches off; only the one switched on counts.
        button->onClick = [this, button = button, lane = lane]
        {
            if (button->getToggleState())
                setViewLane (lane);
        };
    }

    // Set without notification, so construction neither calls setViewLane nor fires onLaneChanged.
    callLaneButton.setToggleState (true, juce::dontSendNotification);
}

PianoRollComponent::~PianoRollComponent()
{
    stopTimer();
    // Releases a still-sounding audition note through onAudition while that callback is still set;
    // the callbacks are cleared only afterwards.
    stopAudition();

    // These lambdas capture this, so they are dropped before the component goes away.
    callLaneButton.onClick = nullptr;
    responseLaneButton.onClick = nullptr;
    bothLanesButton.onClick = nullptr;
    onPhraseEdited = nullptr;
    onAudition = nullptr;
}

//==============================================================================
void PianoRollComponent::setViewLane (ViewLane lane)
{
    viewLane = lane;

    // dontSendNotification keeps the buttons' onClick from calling setViewLane again.
    callLaneButton.setToggleState (lane == ViewLane::callLane, juce::dontSendNotification);
    responseLaneButton.setToggleState (lane == ViewLane::responseLane, juce::dontSendNotification);
    bothLanesButton.setToggleState (lane == ViewLane::bothLanes, juce::dontSendNotification);

    // The pitch range is built only from the shown lanes, so switching lanes can change the rows.
    updatePitchRange();

    // Fires on every call, including one that passes the current lane.
    if (onLaneChanged)
        onLaneChanged (lane);

    repaint();
}

void PianoRollComponent::setPhrases (const std::vector<Step>& call, const std::vector<Step>& response,
                                     const GeneratorConfig& settings)
{
    // The settings apply at once, even mid-gesture, so scale shading and placeNote use the new key
    // and scale.
    config = settings;

    // The copies being edited stay until the gesture ends; what arrives meanwhile is shown then.
    if (dragMode == DragMode::noteMove || dragMode == DragMode::gateResize)
    {
        // Each arrival overwrites the last, so only the newest phrases wait for endGesture.
        pendingCallPhrase = call;
        pendingResponsePhrase = response;
        return;
    }

    callPhrase = call;
    responsePhrase = response;
    // Both lanes are replaced now, so any copies parked earlier are older and are dropped.
    pendingCallPhrase.reset();
    pendingResponsePhrase.reset();
    updatePitchRange();
    repaint();
}

//==============================================================================
float PianoRollComponent::gridWidth() const noexcept { return (float) juce::jmax (getWidth() - 62, 0); }
// Clamped at 0, so a component shorter than 40 pixels gets an empty grid rather than a negative
// height.
float PianoRollComponent::gridHeight() const noexcept { return (float) juce::jmax (getHeight() - 40, 0); }

float PianoRollComponent::rowHeight() const noexcept
{
    // The range is inclusive: the default 36 to 72 gives 37 rows, and with a 400-pixel component
    // each row is 360 / 37, about 9.7 pixels.
    const auto rows = juce::jmax (highNote - lowNote, 0) + 1;
    return gridHeight() / (float) rows;
}

int PianoRollComponent::shownStepCount() const noexcept
{
    switch (viewLane)
    {
        case ViewLane::responseLane:
            return (int) responsePhrase.size();
        case ViewLane::bothLanes:
            return (int) (callPhrase.size() + responsePhrase.size());
        case ViewLane::callLane:
        default:
            return (int) callPhrase.size();
    }
}

float PianoRollComponent::columnWidth() const noexcept
{
    // The jmax keeps an empty lane from dividing by zero; the grid then holds one column that no
    // cell backs.
    return gridWidth() / (float) juce::jmax (shownStepCount(), 1);
}

int PianoRollComponent::pitchAt (int y) const noexcept
{
    const auto rh = rowHeight();

    // A grid of no height has no rows; callers ignore events then.
    if (rh <= 0.0f)
        return highNote;

    // Row 0 is highNote. With highNote 72 and rh 10, a y 25 pixels below gridTop gives 72 - 2 =
    // 70. Points above or below the grid are clamped to the range.
    return clampIndex (highNote - (int) ((float) (y - gridTop) / rh), lowNote, highNote);
}

int PianoRollComponent::columnAt (int x) const noexcept
{
    const auto cw = columnWidth();

    if (cw <= 0.0f)
        return 0;

    // With gridWidth 320 and 16 steps, cw is 20, so an x 45 pixels into the grid gives column 2.
    // Points past the right edge land in the last column.
    return clampIndex ((int) ((float) (x - gridLeft) / cw), 0, juce::jmax (shownStepCount(), 1) - 1);
}

// Maps a shown column to its phrase, its index in that phrase and its lane. With both lanes shown
// and a 16-step call, column 20 becomes response index 4. The phrase pointer is null when the
// column has no step, as in an empty lane.
PianoRollComponent::Cell PianoRollComponent::cellAt (int column) noexcept
{
    Cell cell;

    switch (viewLane)
    {
        case ViewLane::responseLane:
            cell = { &responsePhrase, column, false };
            break;
        case ViewLane::bothLanes:
            if (column < (int) callPhrase.size())
                cell = { &callPhrase, column, true };
            else
                cell = { &responsePhrase, column - (int) callPhrase.size(), false };
            break;
        case ViewLane::callLane:
        default:
            cell = { &callPhrase, column, true };
            break;
    }

    if (cell.index < 0 || cell.index >= (int) cell.phrase->size())
        cell.phrase = nullptr;

    return cell;
}

bool PianoRollComponent::isInNoteGrid (juce::Point<int> position) const noexcept
{
    // Half-open on both axes: the right and bottom edges themselves are outside.
    return (float) position.x >= (float) gridLeft && (float) position.x < (float) gridLeft + gridWidth()
           && (float) position.y >= (float) gridTop && (float) position.y < (float) gridTop + gridHeight();
}

bool PianoRollComponent::isOnNote (const Step& step, int pitch) const noexcept
{
    // Tests against playedNote, the same pitch paint uses to place the note's row.
    return step.active && GeneratorEngine::playedNote (step) == pitch;
}

bool PianoRollComponent::isInEndZone (const Step& step, int column, int x) const noexcept
{
    const auto cw = columnWidth();
    // Uses paint's width formula: with cw 20 and gate 0.82 the width is 14.4, so the zone is the 6
    // pixels on either side of the column's left edge plus 14.4. The 6-pixel minimum keeps very
    // short gates grabbable.
    const auto end = (float) gridLeft + (float) column * cw + juce::jmax (cw * step.gate - 2.0f, 6.0f);
    return std::abs ((float) x - end) <= endZoneReach;
}

bool PianoRollComponent::isInScale (int pitchClass) const noexcept
{
    const auto key = juce::jlimit (0, 11, config.keyIndex);
    // Adding 12 before the second modulo makes a negative difference positive: pitch class 2 in
    // key 9 gives -7, then 5.
    const auto offset = ((pitchClass - key) % 12 + 12) % 12;

    // The scale's intervals are offsets above the key, so membership is a plain search.
    for (const auto interval : scaleIntervals (config.scaleIndex))
        if (interval == offset)
            return true;

    return false;
}

void PianoRollComponent::placeNote (Step& step, int pitch) const noexcept
{
    step.active = true;
    // The stored midiNote is rebuilt from the degree rather than copied from pitch.
    step.degree = GeneratorEngine::midiToDegree (pitch, config);
    step.midiNote = GeneratorEngine::degreeToMidi (step.degree, config);
    // Reset together with the new degree, so an offset from the step's earlier note does not carry
    // over.
    step.octaveOffset = 0;
}

void PianoRollComponent::updatePitchRange()
{
    // Sentinels outside the MIDI range: hi still below 0 afterwards means no active note among the
    // shown lanes.
    auto lo = 128;
    auto hi = -1;

    const auto include = [&] (const std::vector<Step>& phrase)
    {
        for (const auto& step : phrase)
        {
            if (! step.active)
                continue;

            const auto pitch = GeneratorEngine::playedNote (step);
            lo = juce::jmin (lo, pitch);
            hi = juce::jmax (hi, pitch);
        }
    };

    if (viewLane != ViewLane::responseLane)
        include (callPhrase);

    if (viewLane != ViewLane::callLane)
        include (responsePhrase);

    if (hi < 0)
    {
        // With no notes shown, a fixed range of 37 rows is used.
        lowNote = 36;
        highNote = 72;
        return;
    }

    // low is 12 when the lowest note is below 24, and otherwise 5 below the C of its octave. high
    // is 5 above the next C at or above the highest note, capped at 108. Lowest 50 and highest 67
    // give 43 and 77.
    const auto low = (lo / 12 < 2) ? 12 : 12 * (lo / 12) - 5;
    const auto octavesUp = (hi + 11) / 12;
    const auto high = octavesUp < 9 ? 12 * octavesUp + 5 : 108;

    highNote = high;
    // This keeps at least 13 rows. A single note at 60 gives low 55 and high 65, so lowNote
    // becomes 53.
    lowNote = juce::jmin (low, high - 12);

    // Notes only at MIDI 0 would put rows below it: keep the 13 rows, starting at 0.
    if (lowNote < 0)
    {
        // A lone note at 0 gives high 5 and lowNote -7, so the shift makes the range 0 to 12.
        highNote -= lowNote;
        lowNote = 0;
    }
}

void PianoRollComponent::startAudition (int note)
{
    // One note at a time: whatever still sounds is released before the next one starts.
    stopAudition();

    auditionNote = note;

    if (onAudition)
        onAudition (note, true);
}

void PianoRollComponent::stopAudition()
{
    // Cancels a pending double-click timer, so it cannot later cut short a newer note.
    stopTimer();

    if (auditionNote < 0)
        return;

    const auto note = auditionNote;
    // Cleared before the callback, so a nested call from onAudition finds nothing left to release.
    auditionNote = -1;

    if (onAudition)
        onAudition (note, false);
}

void PianoRollComponent::endGesture()
{
    stopAudition();

    // A note move can change pitches, while a gate resize or an audition cannot, so only a move
    // forces a refit by itself.
    auto refit = dragMode == DragMode::noteMove;

    dragMode = DragMode::idle;
    dragStepIndex = -1;
    dragOriginIndex = -1;
    dragOriginal.clear();

    // Phrases handed in during the gesture are newer than the copies it left, lane by lane.
    const auto takePending = [&refit] (std::optional<std::vector<Step>>& pending, std::vector<Step>& phrase)
    {
        if (! pending.has_value())
            return;

        phrase = std::move (*pending);
        pending.reset();
        // Phrases from outside may hold other pitches, so the range is rebuilt.
        refit = true;
    };

    takePending (pendingCallPhrase, callPhrase);
    takePending (pendingResponsePhrase, responsePhrase);

    if (refit)
        updatePitchRange();
}

void PianoRollComponent::reportEdit (const std::vector<Step>& phrase, bool isCall)
{
    // The owner stores this copy now, so a phrase of this lane handed in earlier is stale.
    (isCall ? pendingCallPhrase : pendingResponsePhrase).reset();

    if (onPhraseEdited)
        onPhraseEdited (phrase, isCall);
}

void PianoRollComponent::timerCallback()
{
    // Ends the note written by a double click once writtenNoteAuditionMs have passed; the repaint
    // clears its key highlight.
    stopAudition();
    repaint();
}

//==============================================================================
void PianoRollComponent::mouseMove (const juce::MouseEvent& e)
{
    auto cursor = juce::MouseCursor::NormalCursor;

    if (isInNoteGrid (e.getPosition()))
    {
        const auto column = columnAt (e.x);
        const auto cell = cellAt (column);

        if (cell.phrase != nullptr)
        {
            const auto& step = (*cell.phrase)[(size_t) cell.index];

            // The resize cursors show only on the note's own row; near the end zone a horizontal
            // cursor announces a gate resize.
            if (isOnNote (step, pitchAt (e.y)))
                cursor = isInEndZone (step, column, e.x) ? juce::MouseCursor::LeftRightResizeCursor
                                                         : juce::MouseCursor::UpDownLeftRightResizeCursor;
        }
    }

    setMouseCursor (cursor);
}

void PianoRollComponent::mouseDown (const juce::MouseEvent& e)
{
    // The strip left of the keyboard takes no presses.
    if (e.x < keyboardLeft)
        return;

    // The key column auditions a pitch without touching any phrase.
    if (e.x < gridLeft && (float) e.y >= (float) gridTop && (float) e.y < (float) gridTop + gridHeight())
    {
        dragMode = DragMode::keyboardAudition;
        startAudition (pitchAt (e.y));
        repaint();
        return;
    }

    if (! isInNoteGrid (e.getPosition()))
        return;

    const auto column = columnAt (e.x);
    const auto pitch = pitchAt (e.y);
    const auto cell = cellAt (column);

    if (cell.phrase == nullptr)
        return;

    auto& phrase = *cell.phrase;
    auto& step = phrase[(size_t) cell.index];

    // Right, Alt and Shift clicks each change one field of a sounding note and report it;
    // on a rest they do nothing.
    const auto editActiveStep = [&] (auto&& change)
    {
        if (! step.active)
            return;

        change();

        if (onPhraseEdited)
            onPhraseEdited (phrase, cell.isCall);

        repaint();
    };

    // Right button is tested before Alt, and Alt before Shift, so a right click with Shift held
    // toggles only the accent.
    if (e.mods.isRightButtonDown())
    {
        editActiveStep ([&]
                        { step.accent = ! step.accent; });
        return;
    }

    if (e.mods.isAltDown())
    {
        editActiveStep ([&]
                        { step.slide = ! step.slide; });
        return;
    }

    if (e.mods.isShiftDown())
    {
        editActiveStep ([&]
                        { step.active = false; });
        return;
    }

    if (isOnNote (step, pitch))
    {
        // A press on a note resizes near its end and moves it anywhere else; a press off a note
        // only auditions.
        if (isInEndZone (step, column, e.x))
        {
            // Gate resizing is silent, so a note still sounding from earlier is released.
            stopAudition();
            dragMode = DragMode::gateResize;
            dragStepIndex = cell.index;
            dragIsCall = cell.isCall;
            // The resize is measured from the gate at press time, not added up event by event.
            dragStartGate = step.gate;
            return;
        }

        dragMode = DragMode::noteMove;
        dragOriginIndex = cell.index;
        dragIsCall = cell.isCall;
        // A snapshot of the whole phrase, which each drag event restores before applying the move,
        // so passing over columns leaves no trace.
        dragOriginal = phrase;
        startAudition (pitch);
        return;
    }

    dragMode = DragMode::idle;
    // A press on a rest or on another row only auditions; writing a note takes a double click.
    startAudition (pitch);
}

void PianoRollComponent::mouseDrag (const juce::MouseEvent& e)
{
    const auto gw = gridWidth();
    const auto gh = gridHeight();
    // Unlike isInNoteGrid, the bottom edge counts as inside.
    const auto withinRows = (float) e.y >= (float) gridTop && (float) e.y <= (float) gridTop + gh;

    switch (dragMode)
    {
        case DragMode::keyboardAudition:
        {
            if (! withinRows || rowHeight() <= 0.0f)
                return;

            const auto pitch = pitchAt (e.y);

            // Moving within one row does not retrigger the note.
            if (pitch != auditionNote)
            {
                startAudition (pitch);
                repaint();
            }
            return;
        }

        case DragMode::noteMove:
        {
            const auto withinColumns = (float) e.x >= (float) gridLeft && (float) e.x <= (float) gridLeft + gw;

            // A grid resized to nothing mid-gesture has no rows or columns to land on.
            if (! withinRows || ! withinColumns || rowHeight() <= 0.0f || columnWidth() <= 0.0f)
                return;

            if (dragOriginIndex < 0 || dragOriginal.empty())
                return;

            const auto pitch = pitchAt (e.y);
            const auto column = columnAt (e.x);
            const auto callLength = (int) callPhrase.size();
            auto& phrase = dragIsCall ? callPhrase : responsePhrase;
            const auto length = (int) phrase.size();

            // A note never leaves its own lane.
            int target = 0;

            // With both lanes shown, a response note's column is moved back by the call's length
            // and clamped into the response: with two 16-step lanes, column 5 gives 0. Otherwise
            // the column is capped at the lane's last step, so a call note dragged to column 20
            // lands on 15.
            if (viewLane == ViewLane::bothLanes && ! dragIsCall)
                target = clampIndex (column - callLength, 0, length - 1);
            else
                target = juce::jmin (column, length - 1);

            const auto originalLength = (int) dragOriginal.size();

            if (target < 0 || dragOriginIndex >= length || dragOriginIndex >= originalLength
                || target >= length || target >= originalLength)
                return;

            // Each event starts again from the press-time phrase.
            phrase = dragOriginal;

            const auto& grabbed = dragOriginal[(size_t) dragOriginIndex];

            if (target != dragOriginIndex)
            {
                // The origin becomes a rest, or takes the note that sat at the target: grabbing
                // step 2 over an active step 5 puts the old step 5 at 2.
                phrase[(size_t) dragOriginIndex].active = false;

                if (dragOriginal[(size_t) target].active)
                    phrase[(size_t) dragOriginIndex] = dragOriginal[(size_t) target];
            }

            auto& moved = phrase[(size_t) target];
            placeNote (moved, pitch);
            // These fields come from the grabbed note, because the target slot may still hold
            // another note's values.
            moved.gate = grabbed.gate;
            moved.accent = grabbed.accent;
            moved.slide = grabbed.slide;
            moved.tie = grabbed.tie;

            // The note sounds again only when its pitch changes.
            if (moved.midiNote != auditionNote)
                startAudition (moved.midiNote);

            // Reported on every drag event, so the owner sees each intermediate position.
            reportEdit (phrase, dragIsCall);

            repaint();
            return;
        }

        case DragMode::gateResize:
        {
            auto& phrase = dragIsCall ? callPhrase : responsePhrase;
            const auto cw = columnWidth();

            if (dragStepIndex < 0 || dragStepIndex >= (int) phrase.size() || cw <= 0.0f)
                return;

            const auto dx = (float) e.getDistanceFromDragStartX();
            auto& step = phrase[(size_t) dragStepIndex];
            // With cw 20 and a starting gate of 0.82, a drag of 30 pixels gives 2.32, while 50
            // pixels gives 3.32, which is clamped to 2.5.
            step.gate = juce::jlimit (0.15f, 2.5f, dragStartGate + dx / cw);

            reportEdit (phrase, dragIsCall);

            repaint();
            return;
        }

        case DragMode::idle:
        default:
            return;
    }
}

void PianoRollComponent::mouseUp (const juce::MouseEvent&)
{
    // Every mode ends here, including a plain audition press.
    endGesture();
    repaint();
}

void PianoRollComponent::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (! isInNoteGrid (e.getPosition()))
        return;

    const auto column = columnAt (e.x);
    const auto pitch = pitchAt (e.y);
    const auto cell = cellAt (column);

    if (cell.phrase == nullptr)
        return;

    auto& phrase = *cell.phrase;
    auto& step = phrase[(size_t) cell.index];

    // A double click on a note removes it; anywhere else in the cell it writes a note at the
    // clicked row.
    if (isOnNote (step, pitch))
    {
        step.active = false;
        stopAudition();
    }
    else
    {
        placeNote (step, pitch);
        // A written note gets this gate with no accent or slide, whatever the step held before.
        step.gate = 0.82f;
        step.accent = false;
        step.slide = false;

        // The gesture's own release has already come, so the written note is heard briefly.
        startAudition (step.midiNote);
        // The timer callback releases the note.
        startTimer (writtenNoteAuditionMs);
    }

    if (onPhraseEdited)
        onPhraseEdited (phrase, cell.isCall);

    // Removing a note can shrink the range, so it is rebuilt either way.
    updatePitchRange();
    repaint();
}

void PianoRollComponent::mouseExit (const juce::MouseEvent&)
{
    // Only the sound stops; any drag state stays until mouseUp.
    stopAudition();
}

void PianoRollComponent::visibilityChanged()
{
    // A hidden view can neither be heard ending its gesture nor show it.
    if (! isVisible())
    {
        // Pending phrases are applied and any held note is released.
        endGesture();
        repaint();
    }
}

//==============================================================================
void PianoRollComponent::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto gw = gridWidth();
    const auto gh = gridHeight();
    const auto rh = rowHeight();
    const auto cw = columnWidth();
    // Computed with the same formulas as rowHeight and columnWidth, so painting and hit testing
    // agree.
    const auto rows = juce::jmax (highNote - lowNote, 0) + 1;
    const auto columns = juce::jmax (shownStepCount(), 1);

    g.setColour (bodyColour);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 8.0f);
    g.setColour (Palette::panelOutline);
    g.drawRoundedRectangle (0.0f, 0.0f, w, h, 8.0f, 1.0f);

    g.setColour (Palette::panelBackground);
    // The title strip is 32 pixels high and ends above gridTop.
    g.fillRoundedRectangle (0.0f, 0.0f, w, juce::jmin (h, 32.0f), 6.0f);

    g.setColour (Palette::textPrimary);
    g.setFont (makeFont (13.0f, juce::Font::bold));
    g.drawText ("PIANO ROLL MELODY EDITOR", juce::Rectangle<float> (12.0f, 4.0f, 220.0f, 24.0f), juce::Justification::centredLeft, true);

    for (int r = 0; r < rows; ++r)
    {
        const auto note = highNote - r;
        const auto pitchClass = ((note % 12) + 12) % 12;
        const auto y = (float) gridTop + (float) r * rh;
        const auto black = isBlackKey (pitchClass);
        const auto inScale = isInScale (pitchClass);

        // The key that is sounding is highlighted.
        if (note == auditionNote)
            g.setColour (Palette::accentCyan);
        else if (black)
            g.setColour (blackKeyColour);
        else
            g.setColour (inScale ? Palette::panelOutline : outOfScaleWhiteKey);

        const juce::Rectangle<float> key ((float) keyboardLeft, y, (float) keyboardWidth, rh);
        g.fillRect (key);
        g.setColour (keyOutlineColour);
        g.drawRect (key, 0.5f);

        if (pitchClass == 0)
        {
            g.setColour (juce::Colours::white);
            g.setFont (makeFont (9.0f, juce::Font::bold));
            // The octave number is note / 12 - 1, so 60 is labelled C4.
            g.drawText ("C" + juce::String (note / 12 - 1), juce::Rectangle<float> ((float) keyboardLeft, y, 50.0f, rh), juce::Justification::centredRight, true);
        }
    }

    for (int r = 0; r < rows; ++r)
    {
        const auto note = highNote - r;
        const auto pitchClass = ((note % 12) + 12) % 12;
        const auto y = (float) gridTop + (float) r * rh;
        const auto black = isBlackKey (pitchClass);

        if (isInScale (pitchClass))
            g.setColour (black ? rowInScaleBlack : rowInScaleWhite);
        else
            g.setColour (black ? rowOutOfScaleBlack : rowOutOfScaleWhite);

        g.fillRect (juce::Rectangle<float> ((float) gridLeft, y, gw, rh));

        if (gw > 0.0f)
        {
            g.setColour (rowLineColour);
            // The row line is snapped to a whole pixel.
            g.fillRect (juce::Rectangle<float> ((float) gridLeft, (float) (int) y, gw, 1.0f));
        }
    }

    // columns + 1 lines, so the grid's right edge is also drawn; every 16th line is a bar and
    // every 4th a beat.
    for (int c = 0; c <= columns; ++c)
    {
        const auto x = (float) gridLeft + (float) c * cw;

        if (c % 16 == 0)
            g.setColour (barLineColour);
        else if (c % 4 == 0)
            g.setColour (beatLineColour);
        else
            g.setColour (stepLineColour);

        g.drawLine (x, (float) gridTop, x, (float) gridTop + gh, c % 16 == 0 ? 1.5f : 1.0f);
    }

    // firstColumn shifts the response behind the call when both lanes are shown.
    const auto drawNotes = [&] (const std::vector<Step>& phrase, juce::Colour laneColour, int firstColumn)
    {
        for (size_t i = 0; i < phrase.size(); ++i)
        {
            const auto& step = phrase[i];
            const auto pitch = GeneratorEngine::playedNote (step);

            if (! step.active || pitch < lowNote || pitch > highNote)
                continue;

            const auto x = (float) gridLeft + (float) (firstColumn + (int) i) * cw + 1.0f;
            const auto y = (float) gridTop + (float) (highNote - pitch) * rh + 1.0f;
            // The same width formula as isInEndZone, 6 pixels at least.
            const auto nw = juce::jmax (cw * step.gate - 2.0f, 6.0f);
            const auto nh = rh - 2.0f;

            g.setColour ((step.accent ? laneColour.brighter (0.3f) : laneColour).withAlpha ((juce::uint8) 0xd9));
            g.fillRoundedRectangle (x, y, nw, nh, 3.5f);

            if (step.accent)
            {
                g.setColour (juce::Colours::white);
                g.drawRoundedRectangle (x, y, nw, nh, 3.5f, 1.5f);
                g.setColour (Palette::accentOrange);
                g.fillEllipse (x + 3.0f, y + nh / 2.0f - 2.5f, 5.0f, 5.0f);
            }
            else
            {
                g.setColour (laneColour.brighter (0.5f));
                g.drawRoundedRectangle (x, y, nw, nh, 3.5f, 1.0f);
            }

            if (step.slide)
            {
                g.setColour (Palette::accentCyan);
                g.drawLine (x + nw - 6.0f, y + 0.2f * nh, x + nw + 4.0f, y + 0.8f * nh, 2.0f);
            }

            // Pitch names are drawn only on notes wide enough to hold them.
            if (nw > 16.0f)
            {
                g.setColour (juce::Colours::black);
                // The text height is three quarters of a row, at most 10.
                g.setFont (makeFont (juce::jmin (0.75f * rh, 10.0f), juce::Font::bold));
                g.drawText (GeneratorEngine::midiToName (pitch), juce::Rectangle<float> (x + 3.0f, y, juce::jmax (nw - 6.0f, 0.0f), juce::jmax (nh, 0.0f)), juce::Justification::centredLeft, true);
            }
        }
    };

    switch (viewLane)
    {
        case ViewLane::responseLane:
            drawNotes (responsePhrase, Palette::accentOrange, 0);
            break;
        case ViewLane::bothLanes:
            drawNotes (callPhrase, Palette::accentCyan, 0);
            drawNotes (responsePhrase, Palette::accentOrange, (int) callPhrase.size());
            break;
        case ViewLane::callLane:
        default:
            drawNotes (callPhrase, Palette::accentCyan, 0);
            break;
    }

    if (playheadStep >= 0)
    {
        auto column = playheadStep;

        // A nonzero playheadLane counts as the response, which sits after the call's columns in
        // the combined view.
        if (viewLane == ViewLane::bothLanes && playheadLane != 0)
            column += (int) callPhrase.size();

        // A playhead past the shown columns is not drawn.
        if (column < columns)
        {
            const auto x = (float) gridLeft + (float) column * cw;
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x33));
            g.fillRect (juce::Rectangle<float> (x, (float) gridTop, cw, gh));
            g.setColour (juce::Colours::white);
            g.drawLine (x, (float) gridTop, x, (float) gridTop + gh, 2.0f);

            juce::Path marker;
            marker.addTriangle (x - 5.0f, (float) gridTop, x + 5.0f, (float) gridTop, x, (float) gridTop + 8.0f);
            g.fillPath (marker);
        }
    }
}

void PianoRollComponent::resized()
{
    auto strip = juce::Rectangle<int> (0, 0, getWidth(), juce::jmin (getHeight(), 32)).reduced (4);
    // The right 260 pixels of the title strip, exactly the 75 + 95 + 90 the three buttons take.
    auto piece = strip.removeFromRight (260);

    callLaneButton.setBounds (piece.removeFromLeft (75).reduced (2));
    responseLaneButton.setBounds (piece.removeFromLeft (95).reduced (2));
    bothLanesButton.setBounds (piece.removeFromLeft (90).reduced (2));
}

} // namespace QV
