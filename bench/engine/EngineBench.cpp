// Timings of the engine's operations on the settings a session actually uses, with the heap
// allocations of each iteration counted: the performance shaping runs on the audio thread when
// a queued pair is carried out, so it must not allocate at all.

#include <engine/GeneratorEngine.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

namespace
{
std::atomic<std::uint64_t> allocationCount { 0 };

void* countedAllocation (std::size_t size)
{
    allocationCount.fetch_add (1, std::memory_order_relaxed);
    return std::malloc (size == 0 ? 1 : size);
}

// Kept out of line: inlined into a caller, GCC pairs the free with the new-expression there
// and warns of a mismatch that is not one, since every operator new here is malloc.
[[gnu::noinline]] void release (void* memory) noexcept
{
    std::free (memory);
}
} // namespace

void* operator new (std::size_t size)
{
    if (auto* memory = countedAllocation (size))
        return memory;

    throw std::bad_alloc();
}

void* operator new[] (std::size_t size)
{
    return operator new (size);
}

void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    return countedAllocation (size);
}

void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    return countedAllocation (size);
}

void operator delete (void* memory) noexcept { release (memory); }
void operator delete[] (void* memory) noexcept { release (memory); }
void operator delete (void* memory, std::size_t) noexcept { release (memory); }
void operator delete[] (void* memory, std::size_t) noexcept { release (memory); }
void operator delete (void* memory, const std::nothrow_t&) noexcept { release (memory); }
void operator delete[] (void* memory, const std::nothrow_t&) noexcept { release (memory); }

namespace
{
using namespace QV;

/** Counts the allocations made while it lives and reports them per iteration. */
class AllocationCounter
{
public:
    explicit AllocationCounter (benchmark::State& s) : state (s), start (allocationCount.load()) {}

    ~AllocationCounter()
    {
        const auto made = static_cast<double> (allocationCount.load() - start);
        state.counters["allocs/iter"] = benchmark::Counter (made, benchmark::Counter::kAvgIterations);
    }

private:
    benchmark::State& state;
    const std::uint64_t start;
};

std::vector<Step> sourceCall()
{
    std::vector<Step> call;
    std::vector<Step> response;
    GeneratorEngine::generatePair (GeneratorConfig(), call, response, 7);
    return call;
}

//==============================================================================
void generatePair (benchmark::State& state)
{
    const GeneratorConfig config; // sixteen steps
    std::vector<Step> call;
    std::vector<Step> response;
    std::uint32_t seed = 1;

    AllocationCounter counter (state);

    for (auto _ : state)
    {
        GeneratorEngine::generatePair (config, call, response, seed++);
        benchmark::DoNotOptimize (call.data());
        benchmark::DoNotOptimize (response.data());
    }
}

// Arguments: density in hundredths (thinning at 20, filling at 80) and the seed (100 and 200 are
// the lanes' seeds, any other is seeded afresh); always with octave jumps, a longer gate and a
// resolved ending.
void applyPerformance (benchmark::State& state)
{
    const GeneratorConfig config;
    const auto source = sourceCall();
    auto phrase = source;

    PerformanceParams performance;
    performance.density = static_cast<float> (state.range (0)) / 100.0f;
    performance.noteLength = 1.2f;
    performance.octaveJump = 0.6f;
    performance.resolve = 0.8f;
    const auto seed = static_cast<std::uint32_t> (state.range (1));

    AllocationCounter counter (state);

    for (auto _ : state)
    {
        std::copy (source.begin(), source.end(), phrase.begin());
        GeneratorEngine::applyPerformance (phrase, config, performance, seed);
        benchmark::DoNotOptimize (phrase.data());
        benchmark::ClobberMemory();
    }
}

void mutatePhrase (benchmark::State& state)
{
    const GeneratorConfig config;
    const auto source = sourceCall();
    const auto& targets = GeneratorEngine::getMutationTargets();
    const auto target = targets[static_cast<int> (state.range (0))];
    auto phrase = source;
    Rng rng (12345);

    state.SetLabel (target.toStdString());
    AllocationCounter counter (state);

    for (auto _ : state)
    {
        std::copy (source.begin(), source.end(), phrase.begin());
        GeneratorEngine::mutatePhrase (phrase, config, target, config.mutationAmountIndex, rng);
        benchmark::DoNotOptimize (phrase.data());
        benchmark::ClobberMemory();
    }
}

void transposePhraseToScale (benchmark::State& state)
{
    const GeneratorConfig aMinorPentatonic;
    GeneratorConfig cDorian;
    cDorian.keyIndex = 0;
    cDorian.scaleIndex = 5;
    cDorian.rootOctaveIndex = 3;

    const auto source = sourceCall();
    auto phrase = source;

    AllocationCounter counter (state);

    for (auto _ : state)
    {
        std::copy (source.begin(), source.end(), phrase.begin());
        GeneratorEngine::transposePhraseToScale (phrase, aMinorPentatonic, cDorian);
        benchmark::DoNotOptimize (phrase.data());
        benchmark::ClobberMemory();
    }
}
} // namespace

BENCHMARK (generatePair)->Unit (benchmark::kMicrosecond);
BENCHMARK (applyPerformance)->Args ({ 20, 100 })->Args ({ 80, 200 })->Args ({ 20, 7 })->Unit (benchmark::kMicrosecond);
// "Rhythm only", "Pitch only", "Articulation only", "Ending only", "Motif only" and the general rule.
BENCHMARK (mutatePhrase)->DenseRange (0, 5)->Unit (benchmark::kMicrosecond);
BENCHMARK (transposePhraseToScale)->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN();
