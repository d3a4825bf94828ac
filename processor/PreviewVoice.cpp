/*
 * A monophonic saw voice for previewing notes. startNote or startAudition sets the pitch and
 * either retriggers or glides, releaseNote lets the envelope fall, and render adds the voice into
 * the buffer. Each sample runs the glide, the envelope, a polyBLEP-corrected saw, a four-stage
 * ladder filter whose cutoff follows the envelope, and finally tanh drive.
 */
#include "processor/PreviewVoice.h"

#include <algorithm>
#include <cmath>

namespace QV
{

namespace
{
// Held notes decay to this level and sustain there; only a release takes the envelope to zero.
constexpr float envelopeFloor = 0.15f;
constexpr float silenceThreshold = 0.0001f;
constexpr double glideSeconds = 0.06;
} // namespace

void PreviewVoice::setSampleRate (double newSampleRate) noexcept
{
    synthSampleRate = (std::isfinite (newSampleRate) && newSampleRate > 0.0) ? newSampleRate : 44100.0;
}

void PreviewVoice::updateSettings (float cutoff, float resonance, float decaySeconds, float drive, bool muted) noexcept
{
    synthCutoff = juce::jlimit (40.0f, 16000.0f, cutoff);
    synthResonance = juce::jlimit (0.0f, 0.96f, resonance);
    // Spreads one full envelope unit over the decay time. At 0.25 s and 44100 Hz that is about
    // 0.0000907 per sample, so a held note falls from 1 to the floor in about 9400 samples. A time
    // of 0.01 s or less uses a fixed 0.001.
    decayPerSample = decaySeconds > 0.01f ? (float) (1.0 / ((double) decaySeconds * synthSampleRate)) : 0.001f;
    synthDrive = juce::jlimit (1.0f, 5.0f, drive);
    synthMuted = muted;
}

double PreviewVoice::midiNoteToFrequency (int midiNote) noexcept
{
    // Equal temperament around note 69 at 440 Hz, so note 57 gives 220 Hz.
    return 440.0 * std::pow (2.0, (midiNote - 69) / 12.0);
}

void PreviewVoice::startAudition (int midiNote) noexcept
{
    targetFreq = midiNoteToFrequency (midiNote);
    currentFreq = targetFreq;
    noteAccent = false;
    envelope = 1.0f;
    glideActive = false;
    noteLevel = 0.8f;
    noteHeld = true;
}

void PreviewVoice::startNote (int midiNote, bool accent, bool slide, float level) noexcept
{
    targetFreq = 440.0f * std::pow (2.0f, (float) (midiNote - 69) / 12.0f);
    noteAccent = accent;

    // A slide only glides while a note is still held; otherwise the note retriggers the envelope
    // at the new pitch.
    if (noteHeld && slide)
    {
        // Legato: the envelope carries on and the pitch moves over the glide time.
        glideIncrement = (targetFreq - currentFreq) / (double) (float) (synthSampleRate * glideSeconds);
        glideActive = true;
    }
    else
    {
        currentFreq = targetFreq;
        envelope = 1.0f;
        noteHeld = true;
        glideActive = false;
    }

    noteLevel = level;
}

void PreviewVoice::releaseNote() noexcept
{
    noteHeld = false;
}

void PreviewVoice::resetVoice() noexcept
{
    oscPhase = 0.0;
    currentFreq = 220.0;
    targetFreq = 220.0;
    glideIncrement = 0.0;
    glideActive = false;
    envelope = 0.0f;
    noteHeld = false;
    ladderStage.fill (0.0f);
}

void PreviewVoice::render (juce::AudioBuffer<float>& buffer) noexcept
{
    const auto numChannels = buffer.getNumChannels();

    // A muted or channel-less buffer is left untouched, and the voice state does not advance.
    if (synthMuted || numChannels == 0)
        return;

    auto* left = buffer.getWritePointer (0);
    // A mono buffer receives the signal on channel 0 only.
    auto* right = numChannels > 1 ? buffer.getWritePointer (1) : nullptr;
    const auto held = noteHeld;

    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const auto sample = renderSample (held);
        left[i] += sample;

        if (right != nullptr)
            right[i] += sample;
    }
}

float PreviewVoice::renderSample (bool held) noexcept
{
    if (glideActive)
    {
        currentFreq += glideIncrement;

        // Stops exactly at the target in either direction, so the glide never overshoots.
        if ((glideIncrement > 0.0 && currentFreq >= targetFreq) || (glideIncrement < 0.0 && currentFreq <= targetFreq))
        {
            currentFreq = targetFreq;
            glideActive = false;
        }
    }

    if (held)
    {
        envelope = std::max (envelope - decayPerSample, envelopeFloor);
    }
    else
    {
        // Released notes fall four times faster than the held decay.
        envelope = std::max (envelope - 4.0f * decayPerSample, 0.0f);

        if (envelope <= silenceThreshold)
        {
            // Silent: the next note starts the saw from phase 0.
            oscPhase = 0.0;
            return 0.0f;
        }
    }

    const auto dt = currentFreq / synthSampleRate;
    oscPhase += dt;

    if (oscPhase >= 1.0)
        oscPhase -= 1.0;

    auto correction = 0.0;

    // polyBLEP correction: the two branches smooth the wrap discontinuity over one sample on each
    // side of it, reducing aliasing.
    if (oscPhase < dt)
    {
        const auto t = oscPhase / dt;
        correction = 2.0 * t - t * t - 1.0;
    }
    else if (oscPhase > 1.0 - dt)
    {
        const auto t = (oscPhase - 1.0) / dt;
        correction = t * t + 2.0 * t + 1.0;
    }

    const auto x = (float) (2.0 * oscPhase - 1.0 - correction);

    const auto sampleRate = (float) synthSampleRate;
    const auto sweep = noteAccent ? 3500.0f : 1800.0f;
    // For example, cutoff 1200, unaccented, with the envelope at 1, gives 1200 + 1800 = 3000 Hz;
    // the upper bound is 0.45 of the sample rate, 19845 Hz at 44100.
    const auto fc = std::max (60.0f, std::min (synthCutoff + sweep * envelope, 0.45f * sampleRate));
    const auto g = juce::jlimit (0.01f, 0.99f, 2.0f * std::sin (juce::MathConstants<float>::pi * fc / sampleRate));

    // Feedback from the last stage, scaled up slightly as g falls, sets the resonance; tanh on the
    // input keeps the loop bounded.
    const auto k = ((1.0f - g) * 0.5f + 1.0f) * synthResonance;
    auto input = std::tanh (x - k * ladderStage[3]);

    for (auto& stage : ladderStage)
    {
        stage += g * (input - stage);
        input = stage;
    }

    const auto y = std::tanh (synthDrive * ladderStage[3]);
    // An accent raises the level by 1.3, and 0.35 scales the overall output level.
    return envelope * y * noteLevel * (noteAccent ? 1.3f : 1.0f) * 0.35f;
}

} // namespace QV
