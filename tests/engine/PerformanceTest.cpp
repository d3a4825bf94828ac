/*
 * Tests for GeneratorEngine::applyPerformance, which post-processes a phrase by thinning or
 * filling steps by density, scaling gates by note length, adding octave jumps and resolving the
 * last step. The helpers perf and performed build the parameters and run the engine on a copy, so
 * each test can perform the same source phrase under many seeds or settings. Many tests sweep
 * hundreds of seeds and check that random outcomes occur at an expected rate within a tolerance.
 * Others check that neutral, out-of-range, NaN and infinite settings give fixed, seed-independent
 * results. Two parameterised suites cover gate clamping and the resolution of the last step.
 */
#include "PhraseTestHelpers.h"

#include <engine/EngineInternal.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <limits>
#include <map>
#include <set>
#include <utility>

namespace QV
{
namespace
{
using test::describe;
using test::makePhrase;
using test::rest;

// Non-finite values used to check that NaN or infinite parameters end in neutral or clamped
// results rather than spreading into the phrase.
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

// Builds the parameters one field at a time from a default PerformanceParams, whose values
// DefaultValuesOnlyNormalise treats as the neutral settings.
PerformanceParams perf (float density, float noteLength, float octaveJump, float resolve)
{
    PerformanceParams p;
    p.density = density;
    p.noteLength = noteLength;
    p.octaveJump = octaveJump;
    p.resolve = resolve;
    return p;
}

// Takes the phrase by value so the caller's source is untouched and can be performed again with
// another seed; the config is default-constructed unless a test needs a particular scale.
std::vector<Step> performed (std::vector<Step> phrase, const PerformanceParams& p, std::uint32_t seed,
                             const GeneratorConfig& config = {})
{
    GeneratorEngine::applyPerformance (phrase, config, p, seed);
    return phrase;
}

// Sixteen steps with notes and rests on and off the downbeats.
class PerformanceTest : public ::testing::Test
{
protected:
    // The same default config is used for both applyPerformance and updateMidiNotes, so expected
    // MIDI notes are computed against the same key, octave and scale.
    const GeneratorConfig config {};
    // Downbeats are the indices where i % 4 == 0; here 0, 8 and 12 hold notes and 4 is a rest.
    const std::vector<Step> source = makePhrase ({ 0, 2, rest, 3, rest, 1, 4, rest, 2, rest, rest, 5, 0, 3, rest, 1 });
};

//==============================================================================
TEST_F (PerformanceTest, DefaultValuesOnlyNormaliseAndNeverDependOnTheSeed)
{
    // Each edit below plants one kind of bad value that the neutral settings are expected to
    // normalise.
    auto input = source;
    input[1].octaveOffset = 24;
    input[2].octaveOffset = -12; // on a rest as well
    input[3].gate = 3.0f;
    input[5].gate = 0.05f;
    input[6].midiNote = 0; // stale note
    input[7].gate = 2.7f; // an inactive step's gate is clamped too

    // Expected starts from the edited input, so active flags, degrees and accents must come
    // through unchanged and only offsets, gates and MIDI notes are corrected.
    auto expected = input;

    for (auto& step : expected)
        step.octaveOffset = 0;

    // Gates are clamped to the range 0.1 to 2.5: 3.0 and 2.7 fall to 2.5, and 0.05 rises to 0.1.
    expected[3].gate = 2.5f;
    expected[5].gate = 0.1f;
    expected[7].gate = 2.5f;
    // Recomputing notes from degrees replaces the stale note on step 6, matching the recomputation
    // applyPerformance is expected to do.
    GeneratorEngine::updateMidiNotes (expected, config);

    // The seeds include 0 and the largest uint32; with default parameters no draw may change
    // anything, so every seed gives the same phrase.
    for (const std::uint32_t seed : { 1u, 100u, 200u, 0u, 0xffffffffu })
    {
        EXPECT_EQ (describe (performed (input, PerformanceParams(), seed)), describe (expected)) << "seed " << seed;
    }
}

TEST_F (PerformanceTest, EmptyPhraseStaysEmpty)
{
    std::vector<Step> phrase;
    // Every stage gets a strong setting, so any stage that indexed into the phrase without
    // checking its size would fail here.
    GeneratorEngine::applyPerformance (phrase, config, perf (1.0f, 2.0f, 1.0f, 1.0f), 100);
    EXPECT_TRUE (phrase.empty());
}

TEST_F (PerformanceTest, SameInputsAndSeedGiveTheSameResult)
{
    // Density below 0.5 makes thinning draw, and the note length and octave jump make their stages
    // act; a resolve of 0.5 lies in the band that leaves the last step as it is.
    const auto p = perf (0.2f, 1.3f, 0.7f, 0.5f);

    for (const std::uint32_t seed : { 100u, 200u, 7u })
    {
        // Two separate calls must agree, so results depend only on the inputs and seed and on no
        // state kept between calls.
        EXPECT_EQ (describe (performed (source, p, seed)), describe (performed (source, p, seed)));
    }

    // With draws in play the two lanes' seeds lead to different phrases.
    EXPECT_NE (describe (performed (source, p, 100)), describe (performed (source, p, 200)));
}

//==============================================================================
TEST_F (PerformanceTest, ThinningNeverRemovesDownbeatsAndRemovesOthersAtThreeQuarters)
{
    // Every step is a note, so all twelve off-beat steps are eligible for thinning.
    const auto allNotes = makePhrase ({ 0, 1, 2, 3, 4, 5, 6, 7, 8, 7, 6, 5, 4, 3, 2, 1 });
    int removed = 0;
    int eligible = 0;

    // 400 seeds times 12 eligible steps give 4800 samples, enough to hold the measured rate within
    // 0.03 of 0.75.
    for (std::uint32_t seed = 1; seed <= 400; ++seed)
    {
        // Density 0 gives the highest removal chance, 1.5 * (0.5 - 0) = 0.75; an octave jump of 0
        // keeps offsets out of the comparison.
        const auto result = performed (allNotes, perf (0.0f, 1.0f, 0.0f, 0.5f), seed);

        for (std::size_t i = 0; i < result.size(); ++i)
        {
            // Downbeats must survive for every seed, so a single failure stops the test.
            if (i % 4 == 0)
            {
                ASSERT_TRUE (result[i].active) << "downbeat " << i << " seed " << seed;
                continue;
            }

            ++eligible;
            removed += result[i].active ? 0 : 1;

            // Thinning silences a step and leaves everything else about it.
            EXPECT_EQ (result[i].degree, allNotes[i].degree);
        }
    }

    // The removal rate across all seeds and off-beat steps must match the chance derived from
    // density.
    EXPECT_NEAR (static_cast<double> (removed) / eligible, 0.75, 0.03);
}

TEST_F (PerformanceTest, ThinningChanceFollowsDensity)
{
    // p = 1.5 * (0.5 - density): 0.3 removes at 0.3, 0.45 at 0.075.
    const auto allNotes = makePhrase ({ 0, 1, 2, 3, 4, 5, 6, 7, 8, 7, 6, 5, 4, 3, 2, 1 });

    for (const auto& [density, expectedRate] : { std::pair { 0.3f, 0.3 }, std::pair { 0.45f, 0.075 } })
    {
        int removed = 0;
        int eligible = 0;

        // 600 seeds times 12 off-beat steps give 7200 samples for the tighter tolerance of 0.025.
        for (std::uint32_t seed = 1; seed <= 600; ++seed)
        {
            const auto result = performed (allNotes, perf (density, 1.0f, 0.0f, 0.5f), seed);

            // Step 0 is a downbeat, so starting at 1 skips nothing eligible; the i % 4 test
            // excludes steps 4, 8 and 12.
            for (std::size_t i = 1; i < result.size(); ++i)
            {
                if (i % 4 != 0)
                {
                    ++eligible;
                    removed += result[i].active ? 0 : 1;
                }
            }
        }

        EXPECT_NEAR (static_cast<double> (removed) / eligible, expectedRate, 0.025) << "density " << density;
    }
}

TEST_F (PerformanceTest, FillingCopiesTheStepBeforeAndGivesStepZeroTheRoot)
{
    // Rests at the start and a run of rests, so filled steps can chain.
    const auto input = makePhrase ({ rest, 3, rest, rest, rest, 6, rest, rest, 2, rest, rest, rest, rest, 5, rest, rest });
    // Input notes sit at steps 1, 5, 8 and 13, leaving twelve rests per seed, 4800 in all.
    int filled = 0;
    int rests = 0;
    // Holds the lengths of runs of consecutive filled rests; a run of three shows a filled step
    // can feed the fill after it.
    std::set<int> chainLengths;

    for (std::uint32_t seed = 1; seed <= 400; ++seed)
    {
        // Density 1 gives the highest fill chance, measured below at about 0.7 per rest.
        const auto result = performed (input, perf (1.0f, 1.0f, 0.0f, 0.5f), seed);
        // The run length restarts at every note and at every rest that stays silent.
        int chain = 0;

        for (std::size_t i = 0; i < result.size(); ++i)
        {
            if (input[i].active)
            {
                ASSERT_EQ (describe (result[i]), describe (input[i])) << "a note is never changed by filling";
                chain = 0;
                continue;
            }

            ++rests;

            if (! result[i].active)
            {
                chain = 0;
                continue;
            }

            ++filled;
            chainLengths.insert (++chain);
            // A filled step gets a gate of 0.75, which a note length of 1 leaves unchanged.
            EXPECT_EQ (result[i].gate, 0.75f);
            // The degree comes from the previous step of the result, which in a run is itself a
            // copy; step 0 has no predecessor and takes degree 0.
            EXPECT_EQ (result[i].degree, i == 0 ? 0 : result[i - 1].degree) << "step " << i << " seed " << seed;
        }
    }

    // Filled rests over all rests must come close to the fill chance at density 1.
    EXPECT_NEAR (static_cast<double> (filled) / rests, 0.7, 0.03);
    EXPECT_TRUE (chainLengths.count (3) > 0) << "a filled step extends again into the next rest";
}

TEST_F (PerformanceTest, FilledRestAfterFilledRestTakesTheDegreeAgainEvenAfterARestThatStayed)
{
    // A rest that is not filled still hands its (stored) degree to the next filled step.
    auto input = makePhrase ({ 4, rest, rest });
    // Gives the rest at step 1 a stored degree distinct from the note before it, so the source of
    // step 2's degree can be told apart.
    input[1].degree = 9;

    bool sawSkip = false;

    for (std::uint32_t seed = 1; seed <= 200; ++seed)
    {
        const auto result = performed (input, perf (1.0f, 1.0f, 0.0f, 0.5f), seed);

        // Step 1 stayed silent while step 2 was filled, so step 2 can only have read the 9 stored
        // on step 1.
        if (! result[1].active && result[2].active)
        {
            sawSkip = true;
            EXPECT_EQ (result[2].degree, 9);
        }

        // When step 1 is filled it copies 4 from step 0, replacing its stored 9.
        if (result[1].active)
        {
            EXPECT_EQ (result[1].degree, 4);
        }
    }

    // With each rest filled about 70% of the time, 200 seeds make the silent-then-filled pattern
    // common.
    EXPECT_TRUE (sawSkip);
}

TEST_F (PerformanceTest, OutOfRangeDensityActsOnEveryEligibleStepWithoutDrawing)
{
    // Eight steps with downbeats at 0 and 4; rests at 2, 5 and 6.
    const auto input = makePhrase ({ 2, 3, rest, 4, 5, rest, rest, 1 });

    for (const std::uint32_t seed : { 1u, 2u, 3u, 100u })
    {
        // A density far below zero removes every off-beat note outright, so steps 1, 3 and 7 go
        // silent and only the downbeat notes 0 and 4 remain.
        const auto thinned = performed (input, perf (-3.0f, 1.0f, 0.0f, 0.5f), seed);
        EXPECT_EQ (test::degreesOf (thinned), (std::vector<int> { 2, rest, rest, rest, 5, rest, rest, rest }));

        // A density far above one fills every rest: step 2 copies 3 from step 1, step 5 copies 5
        // from step 4, and step 6 copies the filled 5 from step 5.
        const auto filled = performed (input, perf (5.0f, 1.0f, 0.0f, 0.5f), seed);
        EXPECT_EQ (test::degreesOf (filled), (std::vector<int> { 2, 3, 3, 4, 5, 5, 5, 1 }));

        // Infinite density follows the same rules.
        EXPECT_EQ (describe (performed (input, perf (-inf, 1.0f, 0.0f, 0.5f), seed)), describe (thinned));
        EXPECT_EQ (describe (performed (input, perf (inf, 1.0f, 0.0f, 0.5f), seed)), describe (filled));
    }
}

TEST_F (PerformanceTest, NanPerformanceValuesActAsNeutralSettings)
{
    auto input = source;
    // An offset the neutral settings are expected to clear.
    input[2].octaveOffset = 12;

    for (const std::uint32_t seed : { 100u, 200u })
    {
        const auto neutral = performed (input, PerformanceParams(), seed);
        // Four NaN parameters must give exactly the result of the default parameters.
        EXPECT_EQ (describe (performed (input, perf (nan, nan, nan, nan), seed)), describe (neutral));
    }

    // A NaN density must not disturb the later octave draws either.
    EXPECT_EQ (describe (performed (input, perf (nan, 1.0f, 1.0f, 0.5f), 100)),
               describe (performed (input, perf (0.5f, 1.0f, 1.0f, 0.5f), 100)));
}

//==============================================================================
struct GateCase
{
    // Gate stored on both steps before the engine runs.
    float gate;
    // Note length multiplier passed to the engine.
    float noteLength;
    // Gate expected after scaling and clamping.
    float expected;
};

class PerformanceGateTest : public ::testing::TestWithParam<GateCase>
{
};

TEST_P (PerformanceGateTest, GateIsScaledAndAlwaysEndsFiniteWithinRange)
{
    const auto c = GetParam();

    // Both a note and a rest, with the density left alone so the gate stage alone acts.
    auto input = makePhrase ({ 2, rest });
    // A rest gets the gate too, since the gate stage also clamps inactive steps.
    input[0].gate = c.gate;
    input[1].gate = c.gate;

    // A density of 0.5 neither thins nor fills, an octave jump of 0 adds no offsets and a resolve
    // of 0.5 leaves the last step, so only the gate stage changes the steps.
    const auto result = performed (input, perf (0.5f, c.noteLength, 0.0f, 0.5f), 100);

    for (const auto& step : result)
    {
        // Exact equality works because the expected values are float products such as 1.05f *
        // 1.5f, so the gate must be gate times note length, then clamped.
        EXPECT_EQ (step.gate, c.expected) << "gate " << c.gate << " x " << c.noteLength;
        // Whatever the inputs, every gate must end inside 0.1 to 2.5.
        EXPECT_TRUE (step.gate >= 0.1f && step.gate <= 2.5f);
    }
}

// Worked cases: 1.3 * 2 = 2.6 clamps to 2.5; 0.35 * 0.25 = 0.0875 rises to 0.1; a NaN gate becomes
// 0.82, so NaN * 2 gives 1.64; a NaN note length becomes 1, so 3.0 gives 3.0 and clamps to 2.5.
INSTANTIATE_TEST_SUITE_P (
    Cases,
    PerformanceGateTest,
    ::testing::Values (GateCase { 1.3f, 2.0f, 2.5f },
                       GateCase { 0.35f, 0.25f, 0.1f },
                       GateCase { 0.82f, 1.0f, 0.82f },
                       GateCase { 1.05f, 1.5f, 1.05f * 1.5f },
                       GateCase { 0.82f, 0.25f, 0.82f * 0.25f },
                       GateCase { 0.4f, 0.25f, 0.1f },
                       GateCase { 0.5f, 0.0f, 0.1f },
                       GateCase { 0.5f, -2.0f, 0.1f },
                       GateCase { -1.0f, 1.0f, 0.1f },
                       GateCase { 0.5f, 1.0e30f, 2.5f },
                       GateCase { 1.0e30f, 1.0e30f, 2.5f },
                       GateCase { 0.5f, inf, 2.5f },
                       GateCase { 0.5f, -inf, 0.1f },
                       GateCase { inf, 1.0f, 2.5f },
                       GateCase { -inf, 1.0f, 0.1f },
                       // Undefined products: a NaN operand takes its default, zero times infinity is the shortest gate.
                       GateCase { nan, 1.0f, 0.82f },
                       GateCase { nan, 2.0f, 0.82f * 2.0f },
                       GateCase { 0.82f, nan, 0.82f },
                       GateCase { 3.0f, nan, 2.5f },
                       GateCase { nan, nan, 0.82f },
                       GateCase { 0.0f, inf, 0.1f },
                       GateCase { inf, 0.0f, 0.1f }));

TEST_F (PerformanceTest, FilledStepGetsItsGateBeforeTheGateStage)
{
    const auto input = makePhrase ({ 1, rest });
    // A density of 5 fills step 1 and a note length of 2 doubles its gate.
    const auto result = performed (input, perf (5.0f, 2.0f, 0.0f, 0.5f), 1);
    ASSERT_TRUE (result[1].active);
    // The fill sets 0.75 and the gate stage then doubles it to 1.5; if scaling ran before filling,
    // the filled step would keep 0.75.
    EXPECT_EQ (result[1].gate, 1.5f);
}

//==============================================================================
TEST_F (PerformanceTest, OctaveJumpsLandOnActiveStepsOnlyWithEqualTargets)
{
    auto input = source;

    for (auto& step : input)
        step.octaveOffset = 7; // every offset is overwritten

    // Counts how often each octave offset appears on active steps across all seeds.
    std::map<int, int> counts;
    int activeSteps = 0;

    for (std::uint32_t seed = 1; seed <= 400; ++seed)
    {
        // An octave jump of 1.0 lets offsets be drawn on active steps; density 0.5 leaves the set
        // of active steps fixed.
        const auto result = performed (input, perf (0.5f, 1.0f, 1.0f, 0.5f), seed);

        for (std::size_t i = 0; i < result.size(); ++i)
        {
            if (! result[i].active)
            {
                // Rests must end with offset 0 even though the input set 7 on every step.
                ASSERT_EQ (result[i].octaveOffset, 0);
                continue;
            }

            ++activeSteps;
            ++counts[result[i].octaveOffset];
            EXPECT_EQ (result[i].midiNote, input[i].midiNote) << "the offset is added at playback, not to the note";
        }
    }

    // Exactly four offsets appear: 0, -12, 12 and 24.
    ASSERT_EQ (counts.size(), 4u);
    // At an octave jump of 1.0, about 65% of active steps receive a jump.
    EXPECT_NEAR (1.0 - static_cast<double> (counts[0]) / activeSteps, 0.65, 0.03);

    for (const int offset : { -12, 12, 24 })
    {
        // The three targets share the jumps equally, each about 0.65 / 3, or 0.217 of active
        // steps.
        EXPECT_NEAR (static_cast<double> (counts[offset]) / activeSteps, 0.65 / 3.0, 0.03) << offset;
    }
}

TEST_F (PerformanceTest, OctaveJumpAtOrAboveTheTopJumpsEveryActiveStep)
{
    // A jump of 2 or more, including infinity, moves every active step and no rest.
    for (const float jump : { 2.0f, inf })
    {
        const auto result = performed (source, perf (0.5f, 1.0f, jump, 0.5f), 100);

        for (const auto& step : result)
        {
            EXPECT_EQ (step.octaveOffset != 0, step.active) << describe (step);
        }
    }

    // Zero, negative and negative infinite jumps leave every offset at 0.
    for (const float jump : { 0.0f, -1.0f, -inf })
        for (const auto& step : performed (source, perf (0.5f, 1.0f, jump, 0.5f), 100))
        {
            EXPECT_EQ (step.octaveOffset, 0);
        }
}

//==============================================================================
struct ResolveCase
{
    // Resolve amount under test.
    float resolve;
    // Scale index; the rows show the scale changes the degree chosen at low resolve values.
    int scaleIndex;
    // Whether the last input step is a rest rather than a note.
    bool lastIsRest;
    bool expectActive;
    int expectDegree;
    bool expectAccent;
};

// Checks one resolve setting against the expected state of the last step.
class PerformanceResolveTest : public ::testing::TestWithParam<ResolveCase>
{
};

TEST_P (PerformanceResolveTest, LastStepIsResolvedOrLeftOpen)
{
    const auto c = GetParam();
    // A local config replaces the fixture default so each row can choose its scale.
    GeneratorConfig config;
    config.scaleIndex = c.scaleIndex;

    // The first three notes fix the shape; the last is a note or a rest, and the next line stores
    // degree 3 on it either way.
    auto input = makePhrase ({ 3, 2, 1, c.lastIsRest ? rest : 3 }, config);
    input.back().degree = 3; // a rest keeps a degree too

    // Octave jumps at full strength: only a resolved root must lose its jump.
    const auto result = performed (input, perf (0.5f, 1.0f, 5.0f, c.resolve), 100, config);
    const auto& last = result.back();

    EXPECT_EQ (last.active, c.expectActive);
    EXPECT_EQ (last.degree, c.expectDegree);
    EXPECT_EQ (last.accent, c.expectAccent);

    // Above 0.7 the last step becomes the root, and its octave offset must also be cleared.
    if (c.resolve > 0.7f)
    {
        EXPECT_EQ (last.octaveOffset, 0);
    }

    // An active step's MIDI note comes from its degree, while an inactive step holds 60.
    EXPECT_EQ (last.midiNote, last.active ? GeneratorEngine::degreeToMidi (last.degree, config) : 60);
}

// Above 0.7 the last step becomes an active, accented root even from a rest; from 0.3 to 0.7, and
// for NaN, it is left as is; below 0.3 its degree changes, and every row fits min(4, scale size -
// 1), so 4 for pentatonic, major and the out-of-range index, 1 for power fifths, 2 for the triad
// and 3 for the diminished 7 pool.
INSTANTIATE_TEST_SUITE_P (
    Cases,
    PerformanceResolveTest,
    ::testing::Values (ResolveCase { 0.71f, 15, true, true, 0, true },
                       ResolveCase { 0.71f, 15, false, true, 0, true },
                       ResolveCase { 1.0f, 15, false, true, 0, true },
                       ResolveCase { 9.0f, 15, true, true, 0, true },
                       ResolveCase { inf, 15, true, true, 0, true },
                       ResolveCase { 0.7f, 15, true, false, 3, false },
                       ResolveCase { 0.5f, 15, false, true, 3, false },
                       ResolveCase { 0.3f, 15, false, true, 3, false },
                       ResolveCase { nan, 15, true, false, 3, false },
                       ResolveCase { 0.29f, 15, true, false, 4, false },
                       ResolveCase { 0.29f, 15, false, true, 4, false },
                       ResolveCase { 0.0f, 15, false, true, 4, false },
                       ResolveCase { -4.0f, 15, false, true, 4, false },
                       ResolveCase { -inf, 15, false, true, 4, false },
                       ResolveCase { 0.29f, 1, false, true, 4, false }, // "Major / Ionian"
                       ResolveCase { 0.29f, 99, false, true, 4, false }, // out of range: "Minor Pentatonic"
                       ResolveCase { 0.29f, 35, false, true, 1, false }, // "Power Fifths"
                       ResolveCase { 0.29f, 34, false, true, 2, false }, // "Minor Triad only"
                       ResolveCase { 0.29f, 41, false, true, 3, false })); // "Diminished 7 arpeggio pool"

//==============================================================================
TEST_F (PerformanceTest, HugeDegreesAndLongPhrasesAreHandled)
{
    // 32 steps check that the downbeat rule and both density extremes hold past sixteen steps,
    // with the extreme degrees INT_MAX and INT_MIN at steps 0 and 4.
    auto input = makePhrase ({ INT_MAX, rest, rest, rest, INT_MIN, rest, 3, rest, 4, 5, 6, 7, 8, 9, 10, 11,
                               0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15 });

    // Filling copies INT_MAX into step 1 and INT_MIN into step 5, and their MIDI notes must clamp
    // to 127 and 0 without overflow.
    const auto filled = performed (input, perf (5.0f, 1.0f, 1.0f, 0.5f), 100);
    EXPECT_EQ (filled[1].degree, INT_MAX);
    EXPECT_EQ (filled[1].midiNote, 127);
    EXPECT_EQ (filled[5].degree, INT_MIN);
    EXPECT_EQ (filled[5].midiNote, 0);

    // Under heavy thinning only downbeat notes survive, so downbeats 4 and 16 onward keep their
    // input state and every off-beat step goes silent.
    const auto thinned = performed (input, perf (-5.0f, 1.0f, 0.0f, 0.5f), 100);

    for (std::size_t i = 0; i < thinned.size(); ++i)
    {
        EXPECT_EQ (thinned[i].active, i % 4 == 0 && input[i].active) << "step " << i;
    }
}

} // namespace
} // namespace QV
