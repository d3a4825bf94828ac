#pragma once

#include "processor/PluginProcessor.h"
#include "tests/processor/StateFraming.h"

#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace QV::statetest
{

/** A playing host transport that the test moves block by block. */
class ScriptedPlayHead final : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (playing);
        info.setBpm (bpm);
        info.setPpqPosition (ppq);
        return info;
    }

    bool playing = true;
    double bpm = 120.0;
    double ppq = 0.0;
};

/** One MIDI event with its block and its sample within the block. */
struct RecordedEvent
{
    int block = 0;
    int sample = 0;
    std::vector<std::uint8_t> bytes;

    bool operator== (const RecordedEvent& other) const
    {
        return block == other.block && sample == other.sample && bytes == other.bytes;
    }
};

/** What a processor plays over a scripted transport, and whether its audio stayed finite. */
struct Performance
{
    std::vector<RecordedEvent> events;
    bool audioFinite = true;
};

inline Performance playTransport (QuorvelAudioProcessor& processor, int numBlocks, double startPpq = 0.0,
                                  double sampleRate = 48000.0, int blockSize = 512)
{
    ScriptedPlayHead playHead;
    playHead.ppq = startPpq;
    processor.setPlayHead (&playHead);
    processor.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    Performance result;

    for (int block = 0; block < numBlocks; ++block)
    {
        midi.clear();
        processor.processBlock (buffer, midi);

        for (const auto metadata : midi)
        {
            const auto* data = metadata.data;
            result.events.push_back ({ block, metadata.samplePosition,
                                       std::vector<std::uint8_t> (data, data + metadata.numBytes) });
        }

        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            for (int i = 0; i < blockSize; ++i)
                result.audioFinite = result.audioFinite && std::isfinite (buffer.getSample (channel, i));

        playHead.ppq += blockSize / sampleRate * playHead.bpm / 60.0;
    }

    processor.setPlayHead (nullptr);
    return result;
}

/** True when every event is a complete channel message with data bytes below 128 and a
    sample inside its block. */
inline bool isWellFormedMidi (const std::vector<RecordedEvent>& events, int blockSize = 512)
{
    for (const auto& e : events)
    {
        if (e.bytes.empty() || (e.bytes[0] & 0x80) == 0 || e.sample < 0 || e.sample >= blockSize)
            return false;

        for (size_t i = 1; i < e.bytes.size(); ++i)
            if (e.bytes[i] >= 0x80)
                return false;
    }

    return true;
}

//==============================================================================
inline std::vector<std::uint8_t> bytesOf (const juce::MemoryBlock& block)
{
    const auto* data = static_cast<const std::uint8_t*> (block.getData());
    return { data, data + block.getSize() };
}

inline std::vector<std::uint8_t> stateOf (QuorvelAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return bytesOf (block);
}

inline void restore (QuorvelAudioProcessor& processor, const std::vector<std::uint8_t>& blob)
{
    processor.setStateInformation (blob.data(), (int) blob.size());
}

/** Every parameter's value by its id, as the processor reads it. */
inline std::map<juce::String, float> parameterValues (QuorvelAudioProcessor& processor)
{
    std::map<juce::String, float> values;

    for (auto* parameter : processor.getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
            values[withId->paramID] = processor.apvts.getRawParameterValue (withId->paramID)->load();

    return values;
}

/** Moves a parameter to a value in its own range, as a host's automation would. */
inline void setParameter (QuorvelAudioProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.apvts.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

/** The XML text of a framed state. */
inline std::string xmlOf (const std::vector<std::uint8_t>& blob)
{
    if (blob.size() < 9)
        return {};

    return std::string (blob.begin() + 8, blob.end() - 1);
}

//==============================================================================
/** A phrase that uses every field of a step, different for every seed. */
inline std::vector<Step> distinctPhrase (int seed, int length)
{
    std::vector<Step> phrase ((size_t) length);

    for (int i = 0; i < length; ++i)
    {
        auto& step = phrase[(size_t) i];
        step.active = (i + seed) % 3 != 0;
        step.degree = (i * 5 + seed) % 14 - 2;
        step.midiNote = 36 + (i * 7 + seed * 3) % 60;
        step.gate = 0.1f + 0.037f * (float) ((i + seed) % 25);
        step.accent = (i + seed) % 4 == 1;
        step.slide = (i * seed) % 5 == 2;
        step.tie = (i + 2 * seed) % 7 == 3;
        step.octaveOffset = ((i + seed) % 3 - 1) * 12;
    }

    return phrase;
}

/** A whole state that differs from the defaults and from every other seed's in every part. */
inline StateSnapshot distinctSnapshot (int seed)
{
    StateSnapshot s;
    s.config.keyIndex = seed % 12;
    s.config.scaleIndex = (seed * 5) % 42;
    s.config.rootOctaveIndex = seed % 5;
    s.config.steps = 4 + 4 * (seed % 4);
    s.config.styleIndex = (seed * 7) % 46;
    s.config.responseStrategyIndex = (seed * 3) % 38;
    s.config.motifTypeIndex = (seed * 11) % 28;
    s.config.endingBehaviourIndex = seed % 11;
    s.config.mutationAmountIndex = seed % 4;
    s.config.callChannel = 1 + seed % 16;
    s.config.responseChannel = 1 + (seed + 5) % 16;
    s.perf.density = 0.05f + 0.01f * (float) (seed % 90);
    s.perf.noteLength = 0.3f + 0.013f * (float) (seed % 100);
    s.perf.octaveJump = 0.02f * (float) (seed % 50);
    s.perf.resolve = 0.9f - 0.01f * (float) (seed % 80);
    s.callPhrase = distinctPhrase (seed, 4 + seed % 13);
    s.responsePhrase = distinctPhrase (seed + 17, 3 + (seed * 3) % 14);
    s.lockStyle = (seed & 1) != 0;
    s.lockKeyScale = (seed & 2) != 0;
    s.lockMotif = (seed & 4) != 0;
    s.lockStrategy = (seed & 8) == 0;
    s.lockRhythm = (seed & 16) == 0;
    s.lockPitches = (seed % 3) == 0;
    s.muteAudio = (seed % 5) == 0;
    return s;
}

/** Makes a snapshot the processor's current state as an undo or slot load would. */
inline void makeCurrent (QuorvelAudioProcessor& processor, const StateSnapshot& snapshot)
{
    processor.restoreSnapshot (snapshot);
    processor.applyCurrentPerformance();
}

} // namespace QV::statetest
