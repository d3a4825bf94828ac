#include "processor/PluginProcessor.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace QV
{

namespace
{
constexpr double defaultBpm = 140.0;
constexpr double quarterNotesPerStep = 0.25;
constexpr int panicChannels = 16;

int clampChannel (int channel) noexcept
{
    return juce::jlimit (1, 16, channel);
}

/** The integer part of a step position, modulo the step count; anything that is not a
        usable position counts as step 0. */
int wrapStepIndex (double stepPosition, int total) noexcept
{
    if (! (stepPosition >= 0.0))
        return 0;

    const auto wrapped = std::fmod (std::floor (stepPosition), (double) total);
    return juce::jlimit (0, total - 1, (int) wrapped);
}

juce::MidiMessage noteOffMessage (int channel, int note) noexcept
{
    return juce::MidiMessage::noteOff (channel, note, (juce::uint8) 0);
}
} // namespace

//==============================================================================
void QuorvelAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    const juce::ScopedNoDenormals noDenormals;

    buffer.clear();
    midiMessages.clear();

    const auto numSamples = buffer.getNumSamples();

    // No event can be placed in a block without samples; everything waits for the next one.
    if (numSamples <= 0)
        return;

    sendOwedNoteOffs (midiMessages);

    voice.updateSettings (readParameter (cutoffParameter),
                          readParameter (resonanceParameter),
                          readParameter (decayParameter),
                          readParameter (driveParameter),
                          muteAudio.load());

    // Truncated like an integer cast; values far outside the choices count as "Free".
    const auto syncValue = readParameter (syncModeParameter);
    const auto syncMode = (syncValue > -1.0f && syncValue < 2.0f) ? (int) syncValue : 2;

    const auto audition = pendingAudition.exchange (-1);

    if (audition >= 0)
        voice.startAudition (audition);
    else if (audition == -2)
        voice.releaseNote();

    const auto transport = readTransport();
    hostBpm.store (transport.bpm);
    hostPlaying.store (transport.playing);

    {
        const std::lock_guard<std::recursive_mutex> lock (stateLock);

        // Read under the lock: read before it, the values of parameters that a restore has
        // since replaced would overwrite the performance it restored.
        perf = PerformanceParams { readParameter (densityParameter),
                                   readParameter (noteLengthParameter),
                                   readParameter (octaveJumpParameter),
                                   readParameter (resolveParameter) };
        copyPlayPhrasesForBlock();
        blockCallChannel = config.callChannel;
        blockResponseChannel = config.responseChannel;
    }

    const auto callCount = (int) blockCallPhrase.size();
    const auto total = callCount + (int) blockResponsePhrase.size();

    if (total == 0)
    {
        // Nothing to play, but a panic and the notes still sounding must not wait for a phrase.
        carryOutPanic (midiMessages);
        endDueNotes (midiMessages, numSamples);
        return;
    }

    const auto freeRunning = syncMode != 0 && syncMode != 1;
    const auto playing = freeRunning || transport.playing;
    auto index = -1;

    if (freeRunning)
        index = freeRunStepIndex (transport.bpm, numSamples, total);
    else if (playing)
        index = timelineStepIndex (transport.ppqPosition, total);

    carryOutPanic (midiMessages);

    if (! playing)
        stopTransport (midiMessages, blockCallChannel, blockResponseChannel);
    else if (index >= 0 && index != lastStepIndex)
        startStep (index, callCount, transport.bpm, midiMessages);

    endDueNotes (midiMessages, numSamples);
    voice.render (buffer);
}

void QuorvelAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    // As the framework's bypass leaves a plug-in without inputs: silent audio, and the
    // incoming MIDI passed on untouched.
    buffer.clear();

    if (buffer.getNumSamples() <= 0)
        return;

    // No block ends a note while the host bypasses us, so the notes still sounding end here
    // rather than hang in the receiving instrument for the whole bypass. The clock itself
    // stays where it was and carries on when the bypass ends.
    for (int i = 0; i < numActiveNotes; ++i)
        midiMessages.addEvent (noteOffMessage (activeNotes[(size_t) i].channel, activeNotes[(size_t) i].note), 0);

    numActiveNotes = 0;
    noteOffsOwed = false;
    voice.resetVoice();
}

//==============================================================================
QuorvelAudioProcessor::Transport QuorvelAudioProcessor::readTransport() const noexcept
{
    Transport transport;

    if (auto* playHead = getPlayHead())
    {
        if (const auto position = playHead->getPosition())
        {
            // A tempo that is not a positive finite number counts as absent, a position that
            // is not finite as 0.
            if (const auto bpm = position->getBpm(); bpm.hasValue() && std::isfinite (*bpm) && *bpm > 0.0)
                transport.bpm = *bpm;

            if (const auto ppq = position->getPpqPosition(); ppq.hasValue() && std::isfinite (*ppq))
                transport.ppqPosition = *ppq;

            transport.playing = position->getIsPlaying();
        }
    }

    return transport;
}

void QuorvelAudioProcessor::copyPlayPhrasesForBlock()
{
    // The block copies are reserved for maxPhraseLength steps, so this never reallocates.
    assignCapped (blockCallPhrase, playCallPhrase);
    assignCapped (blockResponsePhrase, playResponsePhrase);
}

int QuorvelAudioProcessor::timelineStepIndex (double ppqPosition, int total) const noexcept
{
    // The loop is anchored at the timeline's zero; pre-roll counts back from the loop's end.
    const auto loopLength = total * quarterNotesPerStep;
    auto withinLoop = std::fmod (ppqPosition, loopLength);

    if (withinLoop < 0.0)
        withinLoop += loopLength;

    return wrapStepIndex (withinLoop / quarterNotesPerStep, total);
}

int QuorvelAudioProcessor::freeRunStepIndex (double bpm, int numSamples, int total) noexcept
{
    const auto samplesPerStep = 60.0 / bpm * quarterNotesPerStep * hostSampleRate;
    const auto loopLength = total * samplesPerStep;

    freeRunPosition = loopLength > 0.0 ? std::fmod (freeRunPosition + numSamples, loopLength) : 0.0;

    return samplesPerStep > 0.0 ? wrapStepIndex (freeRunPosition / samplesPerStep, total) : 0;
}

void QuorvelAudioProcessor::startStep (int index, int callCount, double bpm, juce::MidiBuffer& midi)
{
    if (index == 0 && regenQueued.load())
    {
        generateNewPair();
        regenQueued.store (false);

        const std::lock_guard<std::recursive_mutex> lock (stateLock);
        copyPlayPhrasesForBlock();
    }

    const auto lane = index >= callCount ? 1 : 0;
    const auto stepInLane = lane == 1 ? index - callCount : index;
    currentStep.store (stepInLane);
    currentLane.store (lane);

    const auto& phrase = lane == 1 ? blockResponsePhrase : blockCallPhrase;

    if (stepInLane < (int) phrase.size() && phrase[(size_t) stepInLane].active)
    {
        const auto& step = phrase[(size_t) stepInLane];
        const auto note = GeneratorEngine::playedNote (step);
        const auto level = step.accent ? 1.0f : 0.75f;
        const auto channel = clampChannel (lane == 1 ? blockResponseChannel : blockCallChannel);

        // A gate longer than a step into the same pitch: the earlier note ends here, so that
        // its late note-off cannot cut the new one short.
        endPendingNote (channel, note, midi);

        if (! (lane == 1 ? muteResponseMidi : muteCallMidi).load())
        {
            midi.addEvent (juce::MidiMessage::noteOn (channel, note, (juce::uint8) juce::roundToInt (level * 127.0f)), 0);
            (lane == 1 ? responseNoteFlash : callNoteFlash).store (true);
        }

        voice.startNote (note, step.accent, step.slide, level);
        addPendingNote ({ channel, note, noteLengthInSamples (step, bpm) });
    }

    lastStepIndex = index;
}

int QuorvelAudioProcessor::noteLengthInSamples (const Step& step, double bpm) const noexcept
{
    // In double precision and limited before the conversion: a tiny tempo or a huge gate
    // gives lengths far beyond an int, and a gate that is not a number counts as 0.
    const auto stepSeconds = 60.0 / bpm * quarterNotesPerStep;
    const auto gate = std::isfinite (step.gate) ? (double) step.gate : 0.0;
    const auto gateSamples = std::trunc (gate * stepSeconds * hostSampleRate);
    const auto slideSamples = step.slide ? std::trunc (stepSeconds * 0.25 * hostSampleRate) : 0.0;
    const auto minimumSamples = std::trunc (hostSampleRate * 0.02);

    auto length = gateSamples + slideSamples;

    if (std::isnan (length) || length < minimumSamples)
        length = minimumSamples;

    return (int) juce::jlimit (0.0, (double) std::numeric_limits<int>::max(), length);
}

void QuorvelAudioProcessor::stopTransport (juce::MidiBuffer& midi, int callChannel, int responseChannel) noexcept
{
    currentStep.store (-1);
    lastStepIndex = -1;

    if (numActiveNotes == 0)
        return;

    for (int i = 0; i < numActiveNotes; ++i)
        midi.addEvent (noteOffMessage (activeNotes[(size_t) i].channel, activeNotes[(size_t) i].note), 0);

    numActiveNotes = 0;
    midi.addEvent (juce::MidiMessage::allNotesOff (clampChannel (callChannel)), 0);
    midi.addEvent (juce::MidiMessage::allNotesOff (clampChannel (responseChannel)), 0);
    voice.resetVoice();
}

void QuorvelAudioProcessor::carryOutPanic (juce::MidiBuffer& midi) noexcept
{
    if (! panicRequested.exchange (false))
        return;

    for (int channel = 1; channel <= panicChannels; ++channel)
    {
        midi.addEvent (juce::MidiMessage::allNotesOff (channel), 0);
        midi.addEvent (juce::MidiMessage::allSoundOff (channel), 0);
    }

    numActiveNotes = 0;
    voice.resetVoice();
}

void QuorvelAudioProcessor::endDueNotes (juce::MidiBuffer& midi, int numSamples) noexcept
{
    auto kept = 0;

    for (int i = 0; i < numActiveNotes; ++i)
    {
        auto pending = activeNotes[(size_t) i];
        const auto before = pending.samplesRemaining;
        pending.samplesRemaining = before - numSamples;

        if (pending.samplesRemaining <= 0)
        {
            midi.addEvent (noteOffMessage (pending.channel, pending.note), juce::jlimit (0, numSamples - 1, before));
            voice.releaseNote();
        }
        else
        {
            activeNotes[(size_t) kept++] = pending;
        }
    }

    numActiveNotes = kept;
}

void QuorvelAudioProcessor::sendOwedNoteOffs (juce::MidiBuffer& midi) noexcept
{
    if (! noteOffsOwed)
        return;

    for (int i = 0; i < numActiveNotes; ++i)
    {
        midi.addEvent (noteOffMessage (activeNotes[(size_t) i].channel, activeNotes[(size_t) i].note), 0);
        voice.releaseNote();
    }

    numActiveNotes = 0;
    noteOffsOwed = false;
}

void QuorvelAudioProcessor::endPendingNote (int channel, int note, juce::MidiBuffer& midi) noexcept
{
    const auto first = activeNotes.begin();
    const auto last = first + numActiveNotes;
    const auto found = std::find_if (first, last, [&] (const ActiveNote& pending)
                                     { return pending.channel == channel && pending.note == note; });

    if (found == last)
        return;

    midi.addEvent (noteOffMessage (channel, note), 0);
    std::copy (found + 1, last, found);
    --numActiveNotes;
}

void QuorvelAudioProcessor::addPendingNote (const ActiveNote& note) noexcept
{
    // Every channel and note number has at most one entry (endPendingNote runs first), so
    // the storage never fills.
    jassert (numActiveNotes < maxPendingNotes);

    if (numActiveNotes < maxPendingNotes)
        activeNotes[(size_t) numActiveNotes++] = note;
}

} // namespace QV
