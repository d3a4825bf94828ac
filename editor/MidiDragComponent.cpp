#include "editor/MidiDragComponent.h"

#include "editor/Fonts.h"
#include "editor/Palette.h"

#include <cmath>
#include <limits>

namespace QV
{

namespace
{
constexpr int ticksPerQuarterNote = 960;
constexpr int ticksPerStep = 240;
constexpr int stepsPerBar = 16;
constexpr int ticksPerBar = ticksPerStep * stepsPerBar;
constexpr int slideExtraTicks = 60;
constexpr int minimumNoteTicks = 20;
constexpr int callChannel = 1;
constexpr int responseChannel = 2;
constexpr double fallbackTempo = 140.0;

// The largest tick a Standard MIDI File can reach: a delta time is at most four
// bytes of seven bits.
constexpr int latestTick = 0x0fffffff;

constexpr int combinedMode = 0;
constexpr int callOnlyMode = 1;
constexpr int responseOnlyMode = 2;
constexpr int layeredMode = 3;

const juce::Colour bodyColour { 0xff182232 };
const juce::Colour hoveredBodyColour { 0xff24344d };
const juce::Colour outlineColour { 0xff335277 };
const juce::Colour labelColour { 0xffd0e2ff };

bool isUsableTempo (double tempo) noexcept
{
    return tempo > 20.0 && tempo < 999.0; // false for NaN
}

int normalisedMode (int mode) noexcept
{
    return mode >= combinedMode && mode <= layeredMode ? mode : combinedMode;
}

/** A note's length in ticks: the gate's share of a step, more with a slide, never
    shorter than the minimum. A gate that is not finite or too large for a tick count
    (only a restored state can hold one) is limited before the conversion. */
int noteLengthTicks (const Step& step) noexcept
{
    auto ticks = step.gate * (float) ticksPerStep;

    if (std::isnan (ticks))
        ticks = 0.0f;

    ticks = juce::jlimit (-(float) latestTick, (float) latestTick, ticks);

    const auto length = (int) ticks + (step.slide ? slideExtraTicks : 0);
    return juce::jmax (minimumNoteTicks, length);
}

void addPhrase (juce::MidiMessageSequence& sequence, const std::vector<Step>& phrase,
                int startTick, int channel, int endTick)
{
    for (size_t i = 0; i < phrase.size(); ++i)
    {
        const auto& step = phrase[i];

        if (! step.active)
            continue;

        const auto onTick = startTick + ticksPerStep * (int) i;
        const auto note = GeneratorEngine::playedNote (step);
        const auto velocity = step.accent ? 1.0f : 0.75f;

        // A note-off after the end of the track would leave the note hanging in any
        // reader, so a note that outlasts the clip ends with it.
        auto offTick = juce::jmin (endTick, onTick + juce::jmin (noteLengthTicks (step), latestTick - onTick));

        // A long gate that runs into a later note of the same pitch ends where that note
        // starts; its own late note-off would otherwise cut the later note short.
        for (size_t later = i + 1; later < phrase.size(); ++later)
        {
            const auto laterOnTick = startTick + ticksPerStep * (int) later;

            if (laterOnTick >= offTick)
                break;

            const auto& next = phrase[later];

            if (next.active && GeneratorEngine::playedNote (next) == note)
            {
                offTick = laterOnTick;
                break;
            }
        }

        sequence.addEvent (juce::MidiMessage::noteOn (channel, note, velocity), onTick);
        sequence.addEvent (juce::MidiMessage::noteOff (channel, note), offTick);
    }
}
} // namespace

MidiDragComponent::MidiDragComponent() = default;

MidiDragComponent::~MidiDragComponent() = default;

juce::String MidiDragComponent::fileNameForMode (int mode)
{
    switch (normalisedMode (mode))
    {
        case callOnlyMode:
            return "Call_Phrase.mid";
        case responseOnlyMode:
            return "Response_Phrase.mid";
        case layeredMode:
            return "Layered_Pair.mid";
        default:
            return "Quorvel_Combined.mid";
    }
}

juce::String MidiDragComponent::labelForMode (int mode)
{
    switch (normalisedMode (mode))
    {
        case callOnlyMode:
            return "DRAG MIDI: CALL";
        case responseOnlyMode:
            return "DRAG MIDI: RESPONSE";
        case layeredMode:
            return "DRAG MIDI: LAYERED";
        default:
            return "DRAG MIDI: COMBINED";
    }
}

void MidiDragComponent::setPhrases (const std::vector<Step>& call, const std::vector<Step>& response, double tempo)
{
    callPhrase = call;
    responsePhrase = response;
    bpm = isUsableTempo (tempo) ? tempo : fallbackTempo;
    repaint();
}

juce::MidiFile MidiDragComponent::createMidiFile() const
{
    const auto mode = normalisedMode (exportMode);
    const auto callSteps = (int) callPhrase.size();
    const auto responseSteps = (int) responsePhrase.size();
    const auto totalSteps = mode == combinedMode ? callSteps + responseSteps : juce::jmax (callSteps, responseSteps);
    const auto bars = juce::jmax (1, (totalSteps + stepsPerBar - 1) / stepsPerBar);
    const auto endTick = wholeBars ? bars * ticksPerBar : std::numeric_limits<int>::max();

    juce::MidiMessageSequence sequence;

    // bpm only ever comes through setPhrases, which keeps it inside (20, 999).
    sequence.addEvent (juce::MidiMessage::tempoMetaEvent ((int) (60000000.0 / bpm)), 0.0);
    sequence.addEvent (juce::MidiMessage::timeSignatureMetaEvent (4, 4), 0.0);

    switch (mode)
    {
        case callOnlyMode:
            addPhrase (sequence, callPhrase, 0, callChannel, endTick);
            break;
        case responseOnlyMode:
            addPhrase (sequence, responsePhrase, 0, responseChannel, endTick);
            break;
        case layeredMode:
            addPhrase (sequence, callPhrase, 0, callChannel, endTick);
            addPhrase (sequence, responsePhrase, 0, responseChannel, endTick);
            break;
        default:
            addPhrase (sequence, callPhrase, 0, callChannel, endTick);
            addPhrase (sequence, responsePhrase, callSteps * ticksPerStep, responseChannel, endTick);
            break;
    }

    // Added last, so it follows every event of its own tick.
    if (wholeBars)
        sequence.addEvent (juce::MidiMessage::endOfTrack(), endTick);

    sequence.updateMatchedPairs();

    juce::MidiFile file;
    file.setTicksPerQuarterNote (ticksPerQuarterNote);
    file.addTrack (sequence);
    return file;
}

juce::File MidiDragComponent::writeExportFile() const
{
    const auto target = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile (fileNameForMode (exportMode));
    const auto midiFile = createMidiFile();

    // Written beside the target and moved over it in one step, so a drop target never
    // sees a half-written or stale file under the name.
    juce::TemporaryFile temporary (target);

    {
        juce::FileOutputStream out (temporary.getFile());

        if (! out.openedOk())
            return {};

        if (! midiFile.writeTo (out, 1))
            return {};

        out.flush();

        if (out.getStatus().failed())
            return {};
    }

    if (! temporary.overwriteTargetFileWithTemporary() || ! target.existsAsFile())
        return {};

    return target;
}

bool MidiDragComponent::startFileDrag (const juce::File& file)
{
    return juce::DragAndDropContainer::performExternalDragDropOfFiles ({ file.getFullPathName() }, false, this, nullptr);
}

//==============================================================================
void MidiDragComponent::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void MidiDragComponent::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

void MidiDragComponent::mouseDown (const juce::MouseEvent&)
{
    exportedThisGesture = false;
}

void MidiDragComponent::mouseDrag (const juce::MouseEvent& e)
{
    if (! e.mouseWasDraggedSinceMouseDown() || exportedThisGesture)
        return;

    // Once per gesture, also when the write fails: export problems stay silent and are
    // not retried on every mouse movement.
    exportedThisGesture = true;

    const auto file = writeExportFile();

    if (file != juce::File())
        startFileDrag (file);
}

void MidiDragComponent::mouseUp (const juce::MouseEvent&)
{
    exportedThisGesture = false;
}

void MidiDragComponent::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat().reduced (2.0f);

    g.setColour (hovered ? hoveredBodyColour : bodyColour);
    g.fillRoundedRectangle (area, 8.0f);
    g.setColour (hovered ? Palette::accentCyan : outlineColour);
    g.drawRoundedRectangle (area, 8.0f, 1.5f);

    // The grip: two columns of three dots at the left end.
    const auto cy = area.getHeight() / 2.0f + 2.0f;
    g.setColour (Palette::accentCyan);

    for (const auto left : { 14.0f, 19.0f })
        for (const auto top : { cy - 6.5f, cy - 1.5f, cy + 3.5f })
            g.fillEllipse (left, top, 3.0f, 3.0f);

    g.setFont (makeFont (13.0f, juce::Font::bold));
    g.setColour (hovered ? juce::Colours::white : labelColour);
    g.drawFittedText (labelForMode (exportMode),
                      area.withTrimmedLeft (28.0f).withTrimmedRight (10.0f).toNearestInt(),
                      juce::Justification::centred, 1);
}

void MidiDragComponent::resized()
{
}

juce::String MidiDragComponent::getTooltip()
{
    return "Click & drag this button directly into your DAW or desktop to export MIDI clip!";
}

} // namespace QV
