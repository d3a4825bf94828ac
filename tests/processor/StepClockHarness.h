#pragma once

#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>
#include <ostream>
#include <vector>

namespace QV::test
{

/** A host transport of the tests' own: no position at all, or a position with an optional
    tempo and an optional musical position. */
class FakePlayHead final : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! reportsPosition)
            return {};

        PositionInfo info;
        info.setIsPlaying (playing);

        if (bpm.has_value())
            info.setBpm (*bpm);

        if (ppq.has_value())
            info.setPpqPosition (*ppq);

        return info;
    }

    bool reportsPosition = true;
    bool playing = true;
    std::optional<double> bpm = 120.0;
    std::optional<double> ppq = 0.0;
};

//==============================================================================
/** One MIDI event as the tests compare it, with its sample counted from the harness's start. */
struct MidiEvent
{
    enum class Kind
    {
        noteOn,
        noteOff,
        controller,
        other
    };

    Kind kind = Kind::other;
    int channel = 0;
    int number = 0; // note or controller number
    int value = 0; // velocity or controller value
    long long sample = 0;

    bool operator== (const MidiEvent& other) const
    {
        return kind == other.kind && channel == other.channel && number == other.number && value == other.value
               && sample == other.sample;
    }
};

inline MidiEvent noteOn (int channel, int note, int velocity, long long sample)
{
    return { MidiEvent::Kind::noteOn, channel, note, velocity, sample };
}

inline MidiEvent noteOff (int channel, int note, long long sample)
{
    return { MidiEvent::Kind::noteOff, channel, note, 0, sample };
}

inline MidiEvent controller (int channel, int number, long long sample)
{
    return { MidiEvent::Kind::controller, channel, number, 0, sample };
}

inline std::ostream& operator<< (std::ostream& out, const MidiEvent& event)
{
    static const char* const names[] = { "on", "off", "cc", "other" };
    return out << names[(int) event.kind] << "(ch " << event.channel << ", " << event.number << ", " << event.value
               << " @" << event.sample << ")";
}

//==============================================================================
inline Step noteStep (int degree, float gate = 0.5f, bool accent = false, bool slide = false)
{
    Step step;
    step.active = true;
    step.degree = degree;
    step.gate = gate;
    step.accent = accent;
    step.slide = slide;
    return step;
}

/** A phrase of rests with notes at the given positions. */
inline std::vector<Step> phraseOf (int length, const std::map<int, Step>& notes = {})
{
    std::vector<Step> phrase ((size_t) length);

    for (const auto& [position, step] : notes)
        phrase[(size_t) position] = step;

    return phrase;
}

//==============================================================================
/** A processor driven block by block like a host drives it. With followTransport the play
    head's position advances with the samples processed, from startPpq on. */
class StepClockHarness
{
public:
    explicit StepClockHarness (double sampleRateToUse = 48000.0, int blockSizeToUse = 512, int numChannels = 2)
        : sampleRate (sampleRateToUse), blockSize (blockSizeToUse), buffer (numChannels, blockSizeToUse)
    {
        processor.setPlayHead (&playHead);
        processor.prepareToPlay (sampleRate, blockSize);
        midi.ensureSize (8192);

        // A queued pair draws its seed from the instance's generator: the same pair every run.
        processor.randomGenerator.setSeed (20240611);
    }

    ~StepClockHarness() { processor.setPlayHead (nullptr); }

    void setParameter (const juce::String& id, float plainValue)
    {
        auto* parameter = processor.apvts.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
    }

    void setPhrases (const std::vector<Step>& call, const std::vector<Step>& response)
    {
        processor.setCallPhrase (call);
        processor.setResponsePhrase (response);
    }

    /** Processes one block and returns its MIDI, positioned from the harness's start. */
    std::vector<MidiEvent> process (int numSamples)
    {
        if (followTransport)
            playHead.ppq = startPpq + (double) samplesElapsed / sampleRate * playHead.bpm.value_or (140.0) / 60.0;

        buffer.setSize (buffer.getNumChannels(), numSamples, false, false, true);
        processor.processBlock (buffer, midi);
        return takeBlockMidi (numSamples);
    }

    std::vector<MidiEvent> process() { return process (blockSize); }

    /** One block while the host bypasses the processor, with the MIDI that arrives in it; the
        transport moves on meanwhile. Returns the block's MIDI as the host gets it back. */
    std::vector<MidiEvent> processBypassed (const juce::MidiBuffer& incoming = {})
    {
        buffer.setSize (buffer.getNumChannels(), blockSize, false, false, true);
        midi = incoming;
        processor.processBlockBypassed (buffer, midi);
        return takeBlockMidi (blockSize);
    }

    /** Processes the given number of whole blocks and returns all their MIDI. */
    std::vector<MidiEvent> run (int numBlocks)
    {
        std::vector<MidiEvent> all;

        for (int i = 0; i < numBlocks; ++i)
        {
            const auto events = process();
            all.insert (all.end(), events.begin(), events.end());
        }

        return all;
    }

    float peakOfLastBlock() const
    {
        auto peak = 0.0f;

        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            peak = std::max (peak, buffer.getMagnitude (channel, 0, buffer.getNumSamples()));

        return peak;
    }

    double sampleRate;
    int blockSize;
    FakePlayHead playHead;
    bool followTransport = true;
    double startPpq = 0.0;
    long long samplesElapsed = 0;

    QuorvelAudioProcessor processor;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;

private:
    /** The block's MIDI, positioned from the harness's start; the block's samples then count as elapsed. */
    std::vector<MidiEvent> takeBlockMidi (int numSamples)
    {
        std::vector<MidiEvent> events;

        for (const auto metadata : midi)
        {
            const auto message = metadata.getMessage();
            MidiEvent event;
            event.channel = message.getChannel();
            event.sample = samplesElapsed + metadata.samplePosition;

            if (message.isNoteOn())
                event = { MidiEvent::Kind::noteOn, event.channel, message.getNoteNumber(), message.getVelocity(), event.sample };
            else if (message.isNoteOff())
                event = { MidiEvent::Kind::noteOff, event.channel, message.getNoteNumber(), message.getVelocity(), event.sample };
            else if (message.isController())
                event = { MidiEvent::Kind::controller, event.channel, message.getControllerNumber(),
                          message.getControllerValue(), event.sample };

            events.push_back (event);
        }

        samplesElapsed += numSamples;
        return events;
    }
};

inline std::vector<MidiEvent> ofKind (const std::vector<MidiEvent>& events, MidiEvent::Kind kind)
{
    std::vector<MidiEvent> result;

    for (const auto& event : events)
        if (event.kind == kind)
            result.push_back (event);

    return result;
}

} // namespace QV::test
