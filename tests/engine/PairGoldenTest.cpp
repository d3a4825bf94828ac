/*
 * Tests pair generation and performance shaping in GeneratorEngine: generatePair must be
 * deterministic for a seed and must build the call and then the response from one generator. Seed
 * 0 takes its seed from a process-wide shared generator, and concurrent draws from that generator
 * must each take a distinct value. Tests that use seed 0 first read the upcoming values from
 * copyOfSharedGenerator. So they need no other draw between reading the copy and calling generate.
 * Golden strings then pin the pair and its performed form for three configs.
 */
#include "PhraseTestHelpers.h"

#include <engine/EngineInternal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

namespace QV
{
namespace
{
using test::compact;
using test::describe;

struct Pair
{
    std::vector<Step> call;
    std::vector<Step> response;
};

// Starts both phrases empty, so the result depends only on the config and the seed.
Pair generate (const GeneratorConfig& config, std::uint32_t seed)
{
    Pair pair;
    GeneratorEngine::generatePair (config, pair.call, pair.response, seed);
    return pair;
}

// Takes the phrase by value so one pair can be performed with different seeds. The performance
// seed is separate from the generation seed.
std::vector<Step> performed (std::vector<Step> phrase, const GeneratorConfig& config,
                             const PerformanceParams& performance, std::uint32_t seed)
{
    GeneratorEngine::applyPerformance (phrase, config, performance, seed);
    return phrase;
}

// Sets only these four fields; all others keep their defaults.
PerformanceParams perf (float density, float noteLength, float octaveJump, float resolve)
{
    PerformanceParams p;
    p.density = density;
    p.noteLength = noteLength;
    p.octaveJump = octaveJump;
    p.resolve = resolve;
    return p;
}

// The indexes select entries of the engine's tables; the comments name the entry each one stands
// for.
GeneratorConfig technoEight()
{
    GeneratorConfig config;
    config.keyIndex = 0; // "C"
    config.scaleIndex = 2; // "Natural Minor / Aeolian"
    config.rootOctaveIndex = 1; // "C2"
    config.steps = 8;
    config.styleIndex = 10; // "Driving Techno"
    config.responseStrategyIndex = 5; // "Echo"
    config.motifTypeIndex = 11; // "Stepwise rise"
    config.endingBehaviourIndex = 7; // "Strong cadence"
    return config;
}

GeneratorConfig houseTwelve()
{
    GeneratorConfig config;
    config.keyIndex = 6; // "F#"
    config.scaleIndex = 5; // "Dorian"
    config.rootOctaveIndex = 3; // "C4"
    config.steps = 12;
    config.styleIndex = 26; // "Shuffly House"
    config.responseStrategyIndex = 3; // "Motif + extend"
    config.motifTypeIndex = 22; // "House bounce"
    config.endingBehaviourIndex = 12; // "Response more tense than call"
    config.registerProfileIndex = 2;
    config.notePoolModeIndex = 0;
    return config;
}

// Default settings plus two configs that change length, key, scale and style.
const std::vector<GeneratorConfig> sampleConfigs { GeneratorConfig(), technoEight(), houseTwelve() };

//==============================================================================
TEST (PairTest, SameSettingsAndSeedGiveTheSamePair)
{
    for (const auto& config : sampleConfigs)
    {
        // Includes a seed with only the top bit set and the largest seed, so the full unsigned
        // range is covered.
        for (const std::uint32_t seed : { 1u, 42u, 0x80000000u, 0xffffffffu })
        {
            const auto first = generate (config, seed);
            const auto second = generate (config, seed);
            EXPECT_EQ (describe (first.call), describe (second.call));
            EXPECT_EQ (describe (first.response), describe (second.response));
        }

        // Guards against a seed that is ignored.
        EXPECT_NE (describe (generate (config, 1).call), describe (generate (config, 2).call));
    }
}

TEST (PairTest, PairReplacesBothPhrasesWithTheConfiguredLength)
{
    for (const auto& config : sampleConfigs)
    {
        // Both phrases start at the wrong sizes and with a stale active step, so the result must
        // be built from scratch.
        std::vector<Step> call (3);
        std::vector<Step> response (20);
        call[0].active = true;
        GeneratorEngine::generatePair (config, call, response, 9);

        const auto expected = generate (config, 9);
        // Only the call's size is checked directly; the response is checked through the describe
        // comparison below.
        EXPECT_EQ (call.size(), static_cast<std::size_t> (config.steps));
        EXPECT_EQ (describe (call), describe (expected.call));
        EXPECT_EQ (describe (response), describe (expected.response));
    }
}

TEST (PairTest, ResponseContinuesTheGeneratorThatBuiltTheCall)
{
    for (const auto& config : sampleConfigs)
    {
        // One generator runs through buildCall and then buildResponse. A match with generatePair
        // shows the response draws from where the call stopped.
        Rng rng (77);
        const auto call = GeneratorEngine::buildCall (config, rng);
        const auto response = GeneratorEngine::buildResponse (call, config, rng);

        const auto pair = generate (config, 77);
        EXPECT_EQ (describe (pair.call), describe (call));
        EXPECT_EQ (describe (pair.response), describe (response));
    }
}

TEST (PairTest, SeedZeroTakesOneDrawOfTheSharedGeneratorAsUnsigned)
{
    // The shared generator's next values are read from a copy of its state.
    for (const auto& config : sampleConfigs)
    {
        auto upcoming = GeneratorEngine::copyOfSharedGenerator();
        // The int value is cast to unsigned just as seed 0 is expected to do.
        const auto firstSeed = static_cast<std::uint32_t> (upcoming.nextInt());
        const auto secondSeed = static_cast<std::uint32_t> (upcoming.nextInt());

        const auto first = generate (config, 0);
        const auto second = generate (config, 0);

        // The first seed-0 pair uses the first upcoming value and the second pair the next, so
        // each generate consumes exactly one value.
        EXPECT_EQ (describe (first.call), describe (generate (config, firstSeed).call));
        EXPECT_EQ (describe (first.response), describe (generate (config, firstSeed).response));
        EXPECT_EQ (describe (second.call), describe (generate (config, secondSeed).call));
        EXPECT_EQ (describe (second.response), describe (generate (config, secondSeed).response));
    }
}

TEST (PairTest, NegativeDrawOfTheSharedGeneratorIsUsedAsItsUnsignedValue)
{
    // Draw until the next value is negative, so the conversion to unsigned is exercised.
    while (GeneratorEngine::copyOfSharedGenerator().nextInt() >= 0)
        GeneratorEngine::drawSharedSeed();

    const int raw = GeneratorEngine::copyOfSharedGenerator().nextInt();
    ASSERT_LT (raw, 0);

    const auto pair = generate (GeneratorConfig(), 0);
    // For example, a raw value of -1 must act as seed 0xffffffff.
    EXPECT_EQ (describe (pair.call), describe (generate (GeneratorConfig(), static_cast<std::uint32_t> (raw)).call));
}

TEST (PairTest, SharedSeedDrawsOnManyThreadsAtOnceTakeEachValueOfTheSharedGeneratorOnce)
{
    // Instances on different threads draw at the same time; unguarded, two draws could read
    // the same state and give the same seed, or lose a step of the generator.
    constexpr int numThreads = 4;
    constexpr int drawsPerThread = 20000;
    // Copied before any thread starts, so it still holds the values the threads are about to take.
    auto upcoming = GeneratorEngine::copyOfSharedGenerator();

    std::vector<std::vector<std::uint32_t>> drawn ((size_t) numThreads);
    {
        std::vector<std::thread> threads;

        for (auto& seeds : drawn)
            threads.emplace_back ([&seeds]
                                  {
                                      for (int i = 0; i < drawsPerThread; ++i)
                                          seeds.push_back (GeneratorEngine::drawSharedSeed()); });

        for (auto& thread : threads)
            thread.join();
    }

    std::vector<std::uint32_t> all, expected;

    for (const auto& seeds : drawn)
        all.insert (all.end(), seeds.begin(), seeds.end());

    // The next 80000 values, which is 4 threads × 20000 draws.
    for (size_t i = 0; i < all.size(); ++i)
        expected.push_back (static_cast<std::uint32_t> (upcoming.nextInt()));

    // Threads interleave in any order, so both lists are sorted. Equal lists mean no value was
    // taken twice and none was skipped.
    std::sort (all.begin(), all.end());
    std::sort (expected.begin(), expected.end());
    EXPECT_EQ (all, expected);
}

//==============================================================================
// Pinned results: any change to a draw, its order or a table shows here.
struct GoldenCase
{
    const char* name;
    GeneratorConfig config;
    std::uint32_t seed;
    PerformanceParams performance;
    std::string call;
    std::string response;
    std::string performedCall; // seed 100
    std::string performedResponse; // seed 200
};

// clang-format off
const GoldenCase goldenCases[] {
    // The first case leaves the performance at its defaults; the second uses the same pair with
    // shaped performance.
    GoldenCase { "DefaultSeed42", GeneratorConfig(), 42, PerformanceParams(),
      ". . 2 . . 2 . . 2A . . 2@1.04999995 . . 2@1.14999998S 0A",
      ". . 3 . . 2 . . 2A . . 3 . . 3@1.14999998S 0A",
      ". . 2 . . 2 . . 2A . . 2@1.04999995 . . 2@1.14999998S 0A",
      ". . 3 . . 2 . . 2A . . 3 . . 3@1.14999998S 0A" },
    GoldenCase { "DefaultSeed42Shaped", GeneratorConfig(), 42, perf (0.25f, 1.4f, 0.6f, 0.8f),
      ". . 2 . . 2 . . 2A . . 2@1.04999995 . . 2@1.14999998S 0A",
      ". . 3 . . 2 . . 2A . . 3 . . 3@1.14999998S 0A",
      ".@1.148 .@1.148 2@1.148 .@1.148 .@1.148 2@1.148 .@1.148 .@1.148 2@1.148A^24 .@1.148 .@1.148 .@1.46999991 .@1.148 .@1.148 2@1.6099999S^24 0@1.148A",
      ".@1.148 .@1.148 3@1.148^-12 .@1.148 .@1.148 2@1.148 .@1.148 .@1.148 2@1.148A .@1.148 .@1.148 .@1.148 .@1.148 .@1.148 .@1.6099999S 0@1.148A" },
    GoldenCase { "DefaultSeed7Filled", GeneratorConfig(), 7, perf (0.9f, 0.6f, 0.3f, 0.1f),
      ".@1.04999995A 0 1 .@1.04999995 . 0 1 4@1.04999995 . 0A 1@1.04999995S . 1@1.04999995A 0 1@1.14999998S 0",
      ".@1.04999995A 0 1 .@1.04999995 . 0@1.04999995T 2 4@1.04999995 . 0AS 1@1.04999995S . 1A 0A 1@1.14999998S 0",
      "0@0.450000018A 0@0.492000014 1@0.492000014^24 .@0.629999995 3@0.450000018^24 0@0.492000014^24 1@0.492000014 4@0.629999995 4@0.450000018 0@0.492000014A^-12 1@0.629999995S 1@0.450000018^-12 1@0.629999995A 0@0.492000014 1@0.689999998S 4@0.492000014^12",
      ".@0.629999995A 0@0.492000014 1@0.492000014 1@0.450000018 1@0.450000018 0@0.629999995T 2@0.492000014^12 4@0.629999995 4@0.450000018 0@0.492000014AS 1@0.629999995S .@0.492000014 1@0.492000014A 0@0.492000014A 1@0.689999998S 4@0.492000014" },
    GoldenCase { "TechnoEight", technoEight(), 1234, perf (0.1f, 1.0f, 1.0f, 0.5f),
      ". .@1.04999995A 0@1.04999995 . . . 0@1.04999995 0@0.620000005",
      "1 0@0.620000005A .@1.04999995 . 1A . .@1.04999995 4@0.620000005",
      ". .@1.04999995A .@1.04999995 . . . 0@1.04999995^-12 .@0.620000005",
      "1^-12 0@0.620000005A^-12 .@1.04999995 . 1A^12 . .@1.04999995 .@0.620000005" },
    GoldenCase { "HouseTwelve", houseTwelve(), 99, perf (0.75f, 2.0f, 0.4f, 0.2f),
      ". 1@1.04999995 . . . 1@1.04999995AS . . . 1@1.14999998 . 0@0.920000017",
      ". 1@1.04999995 1@1T 1@1T . 2@1.04999995 2@1T . . 2@1.04999995A . 5@0.920000017",
      ".@1.63999999 1@2.0999999^-12 .@1.63999999 0@1.5^12 .@1.63999999 1@2.0999999AS .@1.63999999 .@1.63999999 .@1.63999999 1@2.29999995^24 1@1.5 4@1.84000003^-12",
      ".@1.63999999 1@2.0999999^-12 1@2T 1@2T .@1.63999999 2@2.0999999 2@2T^12 2@1.5 2@1.5 2@2.0999999A .@1.63999999 4@1.84000003" },
};
// clang-format on

class PairGoldenTest : public ::testing::TestWithParam<GoldenCase>
{
};

// The call and response are checked as generated, and then after performance with seeds 100 and
// 200.
TEST_P (PairGoldenTest, PairAndPerformedPhrasesArePinned)
{
    const auto& c = GetParam();
    const auto pair = generate (c.config, c.seed);

    EXPECT_EQ (compact (pair.call), c.call);
    EXPECT_EQ (compact (pair.response), c.response);
    EXPECT_EQ (compact (performed (pair.call, c.config, c.performance, 100)), c.performedCall);
    EXPECT_EQ (compact (performed (pair.response, c.config, c.performance, 200)), c.performedResponse);
}

// Each case is named after its name field, so a failure shows which case broke.
INSTANTIATE_TEST_SUITE_P (Pinned, PairGoldenTest, ::testing::ValuesIn (goldenCases),
                          [] (const auto& info)
                          { return std::string (info.param.name); });

// One string per step, so a mismatch points at the exact step instead of the whole phrase.
std::vector<std::string> describeSteps (const std::vector<Step>& phrase)
{
    std::vector<std::string> steps;

    for (const auto& step : phrase)
        steps.push_back (describe (step));

    return steps;
}

TEST (FirstPairTest, FirstPairOfEveryNewInstanceIsPinnedNoteForNote)
{
    // Seed 42 with the default settings, played with the default performance values.
    const GeneratorConfig config;
    const auto pair = generate (config, 42);

    // clang-format off
    const std::vector<std::string> expectedCall {
        ".0/60 g0.819999993 ---",
        ".0/60 g0.819999993 ---",
        "#2/62 g0.819999993 ---",
        ".0/60 g0.819999993 ---",
        ".0/60 g0.819999993 ---",
        "#2/62 g0.819999993 ---",
        ".0/60 g0.819999993 ---",
        ".0/60 g0.819999993 ---",
        "#2/62 g0.819999993 A--",
        ".0/60 g0.819999993 ---",
        ".0/60 g0.819999993 ---",
        "#2/62 g1.04999995 ---",
        ".0/60 g0.819999993 ---",
        ".0/60 g0.819999993 ---",
        "#2/62 g1.14999998 -S-",
        "#0/57 g0.819999993 A--",
    };
    // Same format as the call above, one entry per step of the 16-step default.
    const std::vector<std::string> expectedResponse {
        ".0/60 g0.819999993 ---",
        ".0/60 g0.819999993 ---",
        "#3/64 g0.819999993 ---",
        ".0/60 g0.819999993 ---",
        ".0/60 g0.819999993 ---",
        "#2/62 g0.819999993 ---",
        ".0/60 g0.819999993 ---",
        ".0/60 g0.819999993 ---",
        "#2/62 g0.819999993 A--",
        ".0/60 g0.819999993 ---",
        ".0/60 g0.819999993 ---",
        "#3/64 g0.819999993 ---",
        ".0/60 g0.819999993 ---",
        ".0/60 g0.819999993 ---",
        "#3/64 g1.14999998 -S-",
        "#0/57 g0.819999993 A--",
    };
    // clang-format on

    EXPECT_EQ (describeSteps (performed (pair.call, config, PerformanceParams(), 100)), expectedCall);
    // The response is performed with seed 200, as in the golden cases.
    EXPECT_EQ (describeSteps (performed (pair.response, config, PerformanceParams(), 200)), expectedResponse);
}

} // namespace
} // namespace QV
