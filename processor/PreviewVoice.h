#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

namespace QV
{

//==============================================================================
/** The monophonic preview synthesiser: a band-limited sawtooth with glide, a decay
    envelope, a four-stage saturating ladder low-pass whose cutoff follows the envelope,
    and a drive stage.

    Everything here belongs to the audio thread (and to prepareToPlay, which never runs
    during a block). The fields are public so that the processor's step clock and the
    tests can see the state the voice is in; nothing else touches them.
*/
class PreviewVoice
{
public:
    /** Sets the rate the voice renders at; a rate that is not a positive finite number
        counts as 44100. */
    void setSampleRate (double newSampleRate) noexcept;

    /** Takes the block's settings from the raw parameter values, clamped to what the
        filter and the envelope can take. */
    void updateSettings (float cutoff, float resonance, float decaySeconds, float drive, bool muted) noexcept;

    /** The piano roll's audition: sounds the note at once at its pitch, without glide. */
    void startAudition (int midiNote) noexcept;

    /** A step's note: glides legato when it slides into a note still held, else retriggers. */
    void startNote (int midiNote, bool accent, bool slide, float level) noexcept;

    /** Releases the gate, whichever note is sounding. */
    void releaseNote() noexcept;

    /** Silences the voice at once: phase, pitch, glide, envelope, gate and filter. */
    void resetVoice() noexcept;

    /** Adds the voice to channel 0 and, when there is one, channel 1 of the buffer, unless
        muted; while muted nothing advances. */
    void render (juce::AudioBuffer<float>& buffer) noexcept;

    static double midiNoteToFrequency (int midiNote) noexcept;

    //==============================================================================
    double synthSampleRate = 44100.0;
    double oscPhase = 0.0;
    double currentFreq = 220.0;
    double targetFreq = 220.0;
    double glideIncrement = 0.0;
    bool glideActive = false;
    float envelope = 0.0f;
    float decayPerSample = 0.001f;
    bool noteHeld = false;
    bool noteAccent = false;
    float noteLevel = 0.8f;
    float synthCutoff = 800.0f;
    float synthResonance = 0.7f;
    float synthDrive = 1.8f;
    std::array<float, 4> ladderStage { 0.0f, 0.0f, 0.0f, 0.0f };
    bool synthMuted = false;

private:
    float renderSample (bool held) noexcept;
};

} // namespace QV
