// The cost of one processBlock at 48 kHz while notes play and the preview voice sounds,
// as a share of the block's real-time duration ("rt_percent": 1 means 1% of one core).

#include "processor/PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace
{
// Measures the cost of processBlock while notes play. A play head stands in for a host transport:
// it always reports playing at a fixed tempo, and its sample position is advanced by hand after
// each block. Each run builds a processor and loads two busy phrases. It then plays four untimed
// seconds and checks that notes and sound came out. Only after that does it time the benchmark
// loop with its own clock and turn the total into a percentage of the audio's real-time length.
constexpr double sampleRate = 48000.0;

class BenchTransport final : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (true);
        info.setBpm (bpm);
        info.setTimeInSamples (samples);
        // Beats elapsed at the fixed tempo. For example, 48000 samples at 128 bpm give 48000 * 128
        // / 2880000 ≈ 2.13 quarter notes.
        info.setPpqPosition ((double) samples * bpm / (60.0 * sampleRate));
        return info;
    }

    double bpm = 128.0;
    juce::int64 samples = 0;
};

// The offset shifts every pattern, so the call (offset 0) and the response (offset 1) differ. With
// any offset, 12 of the 16 steps are active, degrees fall in 0 to 8, and gates in 0.6 to 1.0.
std::vector<QV::Step> busyPhrase (int offset)
{
    std::vector<QV::Step> phrase (16);

    for (int i = 0; i < 16; ++i)
    {
        auto& step = phrase[(size_t) i];
        step.active = (i + offset) % 4 != 3;
        step.degree = (i * 3 + offset) % 9;
        step.gate = 0.6f + 0.1f * (float) (i % 5);
        step.accent = (i + offset) % 3 == 0;
        step.slide = (i + offset) % 4 == 1;
    }

    return phrase;
}

void processBlockCost (benchmark::State& state)
{
    const auto blockSize = (int) state.range (0);

    QV::QuorvelAudioProcessor processor;
    BenchTransport transport;
    processor.setPlayHead (&transport);
    processor.prepareToPlay (sampleRate, blockSize);
    processor.setCallPhrase (busyPhrase (0));
    processor.setResponsePhrase (busyPhrase (1));

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);

    // A few seconds untimed first, to be sure that what is measured is the cost of playing.
    long long noteOns = 0;
    auto loudest = 0.0f;

    // Four seconds in whole blocks: 3000 blocks of 64 samples or 375 blocks of 512 samples.
    for (int block = 0; block < (int) (4.0 * sampleRate) / blockSize; ++block)
    {
        processor.processBlock (buffer, midi);
        transport.samples += blockSize;
        loudest = std::max (loudest, buffer.getMagnitude (0, blockSize));

        for (const auto metadata : midi)
            noteOns += metadata.getMessage().isNoteOn() ? 1 : 0;
    }

    // Fewer than 20 note-ons, or a peak below 0.01 on channel 0, fails the run instead of
    // reporting a figure.
    if (noteOns < 20 || loudest < 0.01f)
    {
        state.SkipWithError ("nothing played: the figure would not be the cost of playing");
        return;
    }

    const auto started = std::chrono::steady_clock::now();

    for (auto _ : state)
    {
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        transport.samples += blockSize;
    }

    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;
    processor.setPlayHead (nullptr);

    const auto realTimeSeconds = (double) state.iterations() * blockSize / sampleRate;
    // For example, a 64-sample block lasts about 1.33 ms, so a block that takes 13.3 µs on average
    // gives 1.0.
    state.counters["rt_percent"] = 100.0 * elapsed.count() / realTimeSeconds;
}

BENCHMARK (processBlockCost)->Arg (64)->Arg (512)->Unit (benchmark::kMicrosecond);
} // namespace

int main (int argc, char** argv)
{
    // The processor's parameter tree wants JUCE's message manager and singletons.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
