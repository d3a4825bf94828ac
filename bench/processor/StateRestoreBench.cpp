// The time to restore a full saved state (every slot and the current state filled with the
// longest phrases the engine builds), and how much of it goes to reading the blob: with the
// saved-state reader, and with the framework's XML reader (getXmlFromBinary, then
// ValueTree::fromXml), which the restore used before. Each is repeated; the medians of the
// repetitions, measured in one run of the program, compare them.

#include "processor/StateXmlReader.h"
#include "tests/processor/SavedStateTestSupport.h"

#include <benchmark/benchmark.h>

namespace
{
std::vector<std::uint8_t> fullState()
{
    QV::QuorvelAudioProcessor processor;

    for (int n = 0; n <= QV::PresetManager::numSlots; ++n)
    {
        auto snapshot = QV::statetest::distinctSnapshot (50 + n);
        snapshot.callPhrase = QV::statetest::distinctPhrase (n, 16);
        snapshot.responsePhrase = QV::statetest::distinctPhrase (n + 30, 16);
        QV::statetest::makeCurrent (processor, snapshot);

        if (n < QV::PresetManager::numSlots)
            processor.saveToPresetSlot (n);
    }

    return QV::statetest::stateOf (processor);
}

void restoreFullState (benchmark::State& state)
{
    const auto blob = fullState();
    QV::QuorvelAudioProcessor processor;

    for (auto _ : state)
        processor.setStateInformation (blob.data(), (int) blob.size());

    state.counters["blob_bytes"] = (double) blob.size();
}

void readFullStateWithTheStateReader (benchmark::State& state)
{
    const auto blob = fullState();

    for (auto _ : state)
        benchmark::DoNotOptimize (QV::StateXmlReader::readBlob (blob.data(), (int) blob.size()));
}

void readFullStateWithTheFrameworkReader (benchmark::State& state)
{
    const auto blob = fullState();

    for (auto _ : state)
    {
        const auto xml = juce::AudioProcessor::getXmlFromBinary (blob.data(), (int) blob.size());
        benchmark::DoNotOptimize (juce::ValueTree::fromXml (*xml));
    }
}

BENCHMARK (restoreFullState)->Unit (benchmark::kMicrosecond)->Repetitions (25)->ReportAggregatesOnly (true);
BENCHMARK (readFullStateWithTheStateReader)->Unit (benchmark::kMicrosecond)->Repetitions (25)->ReportAggregatesOnly (true);
BENCHMARK (readFullStateWithTheFrameworkReader)->Unit (benchmark::kMicrosecond)->Repetitions (25)->ReportAggregatesOnly (true);
} // namespace
