// The preview voice on its own: pitch, envelope and glide timing, settings, mute and output bounds.

#include "processor/PreviewVoice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace QV::test
{
namespace
{
// Builds a voice at the given rate with cutoff 1200, resonance 0.72, drive 1.8 and the chosen
// decay, unmuted. Because it returns by value, each case owns a fresh voice in the same starting
// state.
PreviewVoice preparedVoice (double sampleRate, float decaySeconds)
{
    PreviewVoice voice;
    voice.setSampleRate (sampleRate);
    voice.updateSettings (1200.0f, 0.72f, decaySeconds, 1.8f, false);
    return voice;
}

/** Renders one sample at a time until the condition holds; returns the samples rendered,
        or -1 when it never held within the limit. */
int samplesUntil (PreviewVoice& voice, const std::function<bool()>& condition, int limit = 200000)
{
    // A one-sample buffer lets the condition be checked after every single sample, so the count is
    // exact to the sample.
    juce::AudioBuffer<float> one (1, 1);

    // Counting starts at 1, so the result includes the sample that made the condition true. The
    // limit of 200000 is over 4 s at 48 kHz, longer than any fall in these rows.
    for (int i = 1; i <= limit; ++i)
    {
        // Cleared each time because render adds to what is already in the buffer, as the output
        // test shows.
        one.clear();
        voice.render (one);

        if (condition())
            return i;
    }

    return -1;
}

// Advances the voice by a whole block when only its state afterwards matters.
void renderSamples (PreviewVoice& voice, int numSamples)
{
    juce::AudioBuffer<float> buffer (1, numSamples);
    buffer.clear();
    voice.render (buffer);
}

//==============================================================================
TEST (PreviewVoicePitch, NotesSoundAtTheirEqualTemperedFrequency)
{
    struct Row
    {
        int note;
        double frequency;
    };

    // Equal temperament around note 69: 440 * 2^((note - 69) / 12). So 57 and 81 are an octave
    // either side, 60 gives 261.6256, and 0 and 127 check both ends of the MIDI range.
    const Row rows[] = { { 69, 440.0 }, { 57, 220.0 }, { 81, 880.0 }, { 60, 261.6256 }, { 0, 8.1758 }, { 127, 12543.85 } };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.note);
        // An unaccented note with no slide starts straight at its pitch with no glide, so
        // currentFreq equals targetFreq at once.
        auto stepNote = preparedVoice (48000.0, 0.25f);
        stepNote.startNote (row.note, false, false, 0.75f);
        // The tolerance is 10 parts per million of the frequency, e.g. 0.0044 Hz at 440.
        EXPECT_NEAR (stepNote.targetFreq, row.frequency, row.frequency * 1.0e-5);
        EXPECT_EQ (stepNote.currentFreq, stepNote.targetFreq);

        auto audition = preparedVoice (48000.0, 0.25f);
        // An audition takes only a note; the expectations show it is held, unaccented, at level
        // 0.8 with the envelope full.
        audition.startAudition (row.note);
        EXPECT_NEAR (audition.targetFreq, row.frequency, row.frequency * 1.0e-5);
        EXPECT_EQ (audition.currentFreq, audition.targetFreq);
        EXPECT_TRUE (audition.noteHeld);
        EXPECT_FALSE (audition.noteAccent);
        EXPECT_EQ (audition.noteLevel, 0.8f);
        EXPECT_EQ (audition.envelope, 1.0f);
    }
}

TEST (PreviewVoiceEnvelope, HeldNotesFallToTheFloorAndReleasedNotesToSilence)
{
    struct Row
    {
        double sampleRate;
        float decay;
        int toFloor, fromFloorToSilence, fromFullToSilence;
    };

    // A linear envelope gives these numbers. At 0.25 s and 48000 Hz the fall is 1/12000 a sample,
    // so 1 to the 0.15 floor takes 0.85 * 12000 = 10200 samples. Released, the rows imply a fall
    // four times faster: 3000 samples from full and 0.15 * 3000 = 450 from the floor. At 0.5 s and
    // 44100 Hz the same arithmetic on 22050 gives 18743, 5512 and 827.
    const Row rows[] = {
        { 48000.0, 0.25f, 10200, 450, 3000 },
        { 44100.0, 0.5f, 18743, 827, 5512 },
        { 48000.0, 0.005f, 850, 38, 250 }, // below the 10 ms floor: 0.001 a sample
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (::testing::Message() << row.sampleRate << " Hz, decay " << row.decay);

        auto held = preparedVoice (row.sampleRate, row.decay);
        held.startNote (69, false, false, 0.75f);
        // Two samples of slack absorb float rounding in the repeated per-sample subtraction.
        EXPECT_NEAR (samplesUntil (held, [&]
                                   { return held.envelope <= 0.15f; }),
                     row.toFloor, 2);
        // 5000 more samples show the envelope stays at exactly 0.15 while the note is held, rather
        // than sinking below it.
        renderSamples (held, 5000);
        EXPECT_EQ (held.envelope, 0.15f) << "the floor holds";

        // Releasing from the floor measures the released slope alone, from a known level.
        held.releaseNote();
        EXPECT_NEAR (samplesUntil (held, [&]
                                   { return held.envelope <= 0.0001f; }),
                     row.fromFloorToSilence, 2);
        EXPECT_EQ (held.oscPhase, 0.0) << "silence restarts the saw at phase 0";

        auto released = preparedVoice (row.sampleRate, row.decay);
        released.startNote (69, false, false, 0.75f);
        // Released right after starting, so the whole fall from 1 to silence runs at the released
        // rate.
        released.releaseNote();
        EXPECT_NEAR (samplesUntil (released, [&]
                                   { return released.envelope <= 0.0001f; }),
                     row.fromFullToSilence, 2);

        // After silence the voice adds nothing, so a cleared block stays exactly zero.
        juce::AudioBuffer<float> after (1, 256);
        after.clear();
        released.render (after);
        EXPECT_EQ (after.getMagnitude (0, 0, 256), 0.0f);
    }
}

TEST (PreviewVoiceGlide, ASlideIntoAHeldNoteGlidesIn60MsElseRetriggers)
{
    struct Row
    {
        const char* name;
        int first, second;
        bool slide, releaseFirst;
        int glideSamples; // 0: the second note retriggers
    };

    // 60 ms at 48000 Hz is 2880 samples, up or down alike. A slide glides only while the previous
    // note is still held; otherwise the new note retriggers like one with no slide.
    const Row rows[] = {
        { "slide up into a held note", 57, 69, true, false, 2880 },
        { "slide down into a held note", 81, 69, true, false, 2880 },
        { "slide after the note ended", 57, 69, true, true, 0 },
        { "no slide", 57, 69, false, false, 0 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        auto voice = preparedVoice (48000.0, 0.25f);
        voice.startNote (row.first, false, false, 0.75f);
        // 1000 samples let the envelope fall below 1, so a retrigger (back to 1.0) can be told
        // from a legato start (left unchanged).
        renderSamples (voice, 1000);

        if (row.releaseFirst)
            voice.releaseNote();

        const auto envelopeBefore = voice.envelope;
        const auto frequencyBefore = voice.currentFreq;
        // Every row starts the second note accented at level 1.0, so the accent and level
        // expectations hold whether it glides or retriggers.
        voice.startNote (row.second, true, row.slide, 1.0f);
        EXPECT_TRUE (voice.noteAccent);
        EXPECT_EQ (voice.noteLevel, 1.0f);
        EXPECT_TRUE (voice.noteHeld);

        if (row.glideSamples == 0)
        {
            EXPECT_FALSE (voice.glideActive);
            EXPECT_EQ (voice.envelope, 1.0f);
            EXPECT_EQ (voice.currentFreq, voice.targetFreq);
            continue;
        }

        EXPECT_TRUE (voice.glideActive);
        EXPECT_EQ (voice.envelope, envelopeBefore) << "legato keeps the envelope";
        // A glide starts from the pitch that was sounding and moves toward targetFreq over the
        // following samples.
        EXPECT_EQ (voice.currentFreq, frequencyBefore);

        EXPECT_NEAR (samplesUntil (voice, [&]
                                   { return ! voice.glideActive; }),
                     row.glideSamples, 1);
        EXPECT_EQ (voice.currentFreq, voice.targetFreq);
        // The envelope keeps decaying through the glide; only its restart is skipped.
        EXPECT_LT (voice.envelope, envelopeBefore);
    }
}

TEST (PreviewVoiceSettings, ValuesAreClampedToWhatTheVoiceTakes)
{
    struct Row
    {
        float cutoff, resonance, decay, drive;
        float expectedCutoff, expectedResonance, expectedDecayPerSample, expectedDrive;
    };

    // The first row is in range and kept as given. The second is above range: cutoff to 16000,
    // resonance to 0.96, drive to 5, and 1.5 s gives 1/72000. The third is below: cutoff to 40,
    // resonance to 0, drive to 1. Decays of 0.01 s and -2 s both come out at 0.001 a sample, even
    // though 0.01 s at 48000 Hz would give 1/480.
    const Row rows[] = {
        { 1200.0f, 0.72f, 0.25f, 1.8f, 1200.0f, 0.72f, 1.0f / 12000.0f, 1.8f },
        { 20000.0f, 2.0f, 1.5f, 10.0f, 16000.0f, 0.96f, 1.0f / 72000.0f, 5.0f },
        { 10.0f, -1.0f, 0.01f, 0.0f, 40.0f, 0.0f, 0.001f, 1.0f },
        { 60.0f, 0.95f, -2.0f, 4.0f, 60.0f, 0.95f, 0.001f, 4.0f },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (::testing::Message() << row.cutoff << " " << row.resonance << " " << row.decay << " " << row.drive);
        auto voice = preparedVoice (48000.0, 0.25f);
        // Every row passes true for the last argument, so each also shows the mute flag is stored
        // alongside the clamped values.
        voice.updateSettings (row.cutoff, row.resonance, row.decay, row.drive, true);
        EXPECT_EQ (voice.synthCutoff, row.expectedCutoff);
        EXPECT_FLOAT_EQ (voice.synthResonance, row.expectedResonance);
        EXPECT_FLOAT_EQ (voice.decayPerSample, row.expectedDecayPerSample);
        EXPECT_EQ (voice.synthDrive, row.expectedDrive);
        EXPECT_TRUE (voice.synthMuted);
    }

    // A sample rate that is zero, negative, NaN or infinite falls back to 44100.
    for (const auto rate : { 0.0, -48000.0, std::nan (""), HUGE_VAL })
    {
        PreviewVoice voice;
        voice.setSampleRate (rate);
        EXPECT_EQ (voice.synthSampleRate, 44100.0) << rate;
    }
}

TEST (PreviewVoiceState, ResetSilencesButKeepsTheNoteAndFilterSettings)
{
    // A 0.4 s decay makes the kept rate, 1/(0.4 * 48000) = 1/19200, differ from the 0.25 s used
    // elsewhere.
    auto voice = preparedVoice (48000.0, 0.4f);
    voice.startNote (50, false, false, 0.75f);
    // The slid second note leaves a glide running and the filter stages moving, so the reset has
    // state to clear.
    voice.startNote (62, true, true, 1.0f);
    renderSamples (voice, 500);

    voice.resetVoice();

    EXPECT_EQ (voice.oscPhase, 0.0);
    EXPECT_EQ (voice.currentFreq, 220.0);
    EXPECT_EQ (voice.targetFreq, 220.0);
    EXPECT_EQ (voice.glideIncrement, 0.0);
    EXPECT_FALSE (voice.glideActive);
    EXPECT_EQ (voice.envelope, 0.0f);
    EXPECT_FALSE (voice.noteHeld);
    EXPECT_EQ (voice.ladderStage, (std::array<float, 4> {}));
    // The last note's accent and level survive the reset, as do the decay rate and cutoff.
    EXPECT_TRUE (voice.noteAccent);
    EXPECT_EQ (voice.noteLevel, 1.0f);
    EXPECT_FLOAT_EQ (voice.decayPerSample, 1.0f / (0.4f * 48000.0f));
    EXPECT_EQ (voice.synthCutoff, 1200.0f);
}

TEST (PreviewVoiceState, MutingFreezesTheVoiceAndUnmutingResumesIt)
{
    auto voice = preparedVoice (48000.0, 0.25f);
    voice.startNote (69, false, false, 0.75f);
    renderSamples (voice, 2000);
    const auto envelope = voice.envelope;
    const auto phase = voice.oscPhase;
    const auto stages = voice.ladderStage;

    voice.updateSettings (1200.0f, 0.72f, 0.25f, 1.8f, true);
    juce::AudioBuffer<float> buffer (2, 4096);
    buffer.clear();
    // Muted, render writes nothing and advances nothing: envelope, phase and filter stages stay
    // exactly as they were.
    voice.render (buffer);

    EXPECT_EQ (buffer.getMagnitude (0, 4096), 0.0f);
    EXPECT_EQ (voice.envelope, envelope);
    EXPECT_EQ (voice.oscPhase, phase);
    EXPECT_EQ (voice.ladderStage, stages);

    voice.updateSettings (1200.0f, 0.72f, 0.25f, 1.8f, false);
    voice.render (buffer);
    EXPECT_GT (buffer.getMagnitude (0, 4096), 0.0f);
    // Unmuted, 4096 samples at 1/12000 lower the envelope by about 0.341 from the frozen value, so
    // no time passed while muted.
    EXPECT_NEAR (voice.envelope, envelope - 4096.0f / 12000.0f, 1.0e-3f);
}

TEST (PreviewVoiceOutput, WritesTheFirstTwoChannelsAndAddsToWhatIsThere)
{
    // With one, two or three channels, the first two each get the voice's mono signal and any
    // further channel is left alone.
    for (const auto numChannels : { 1, 2, 3 })
    {
        SCOPED_TRACE (numChannels);
        auto voice = preparedVoice (44100.0, 0.25f);
        voice.startNote (45, false, false, 0.75f);

        juce::AudioBuffer<float> buffer (numChannels, 512);
        buffer.clear();

        // A 0.5 placed at sample 0 of every channel shows that render adds to existing contents
        // instead of overwriting them.
        for (int channel = 0; channel < numChannels; ++channel)
            buffer.setSample (channel, 0, 0.5f);

        voice.render (buffer);

        // An identically prepared voice rendered into a cleared mono buffer gives the signal the
        // first two channels must match exactly.
        auto reference = preparedVoice (44100.0, 0.25f);
        reference.startNote (45, false, false, 0.75f);
        juce::AudioBuffer<float> expected (1, 512);
        expected.clear();
        reference.render (expected);
        // A silent reference would let every comparison below pass trivially.
        ASSERT_GT (expected.getMagnitude (0, 0, 512), 0.0f);

        for (int i = 0; i < 512; ++i)
        {
            const auto offset = i == 0 ? 0.5f : 0.0f;
            EXPECT_EQ (buffer.getSample (0, i), expected.getSample (0, i) + offset);

            if (numChannels > 1)
            {
                EXPECT_EQ (buffer.getSample (1, i), expected.getSample (0, i) + offset);
            }

            if (numChannels > 2)
            {
                EXPECT_EQ (buffer.getSample (2, i), offset);
            }
        }
    }

    juce::AudioBuffer<float> none (0, 64);
    auto voice = preparedVoice (44100.0, 0.25f);
    voice.startNote (45, false, false, 0.75f);
    voice.render (none); // no channels: nothing to write, nothing breaks
}

TEST (PreviewVoiceOutput, StaysFiniteAndBoundedOverEverySetting)
{
    // The drive's tanh and the envelope bound every sample by the accented level.
    constexpr auto bound = 1.3f * 0.35f;
    // The loudest sample over all cases, checked at the end so an all-silent voice cannot pass the
    // bound.
    auto loudest = 0.0f;

    // 3*3*3*3*2*3*2 = 972 combinations, each rendered once held and once released.
    for (const auto sampleRate : { 22050.0, 44100.0, 96000.0 })
        for (const auto cutoff : { 40.0f, 1200.0f, 16000.0f })
            for (const auto resonance : { 0.0f, 0.5f, 0.96f })
                for (const auto drive : { 1.0f, 2.5f, 5.0f })
                    for (const auto decay : { 0.05f, 1.5f })
                        for (const auto note : { 0, 69, 127 })
                            for (const auto accent : { false, true })
                            {
                                auto voice = preparedVoice (sampleRate, decay);
                                voice.updateSettings (cutoff, resonance, decay, drive, false);
                                voice.startNote (note, accent, false, accent ? 1.0f : 0.75f);
                                // Sliding to the mirrored note (0 to 127, 69 to 58) keeps a glide
                                // across up to the whole MIDI range running during the render.
                                voice.startNote (127 - note, accent, true, accent ? 1.0f : 0.75f);

                                for (const auto held : { true, false })
                                {
                                    if (! held)
                                        voice.releaseNote();

                                    juce::AudioBuffer<float> buffer (2, 1024);
                                    buffer.clear();
                                    // Only channel 0 is checked; the output test shows channel 1
                                    // carries the same samples.
                                    voice.render (buffer);

                                    for (int i = 0; i < 1024; ++i)
                                    {
                                        const auto sample = buffer.getSample (0, i);
                                        ASSERT_TRUE (std::isfinite (sample));
                                        ASSERT_LE (std::abs (sample), bound);
                                        loudest = std::max (loudest, std::abs (sample));
                                    }
                                }

                                // After every case the oscillator phase stays wrapped within [0,
                                // 1).
                                ASSERT_GE (voice.oscPhase, 0.0);
                                ASSERT_LT (voice.oscPhase, 1.0);
                            }

    EXPECT_GT (loudest, 0.1f);
}

} // namespace
} // namespace QV::test
