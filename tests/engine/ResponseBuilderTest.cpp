// The response builder: any call (empty, short, long, or carrying degrees a restored state
// may bring) gives a response of the configured length; the strategy fall-backs; the
// pull toward the call and its rounding; and the cases where a strategy meets a short phrase.

#include "DrawCounting.h"
#include "PhraseTestHelpers.h"

#include <engine/EngineInternal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <set>
#include <string>

namespace QV
{
namespace
{
using QV::testing::outputsBetween;
using test::describe;
using test::makePhrase;
using test::rest;

// These style indices are picked for their families; the pull test further down pins each family's
// cohesion.
constexpr int styleClassicAcid = 0;
constexpr int styleDrivingTechno = 10;
constexpr int styleJackinHouse = 20;
constexpr int styleMotifStudy = 38; // family "other": the articulation pass leaves the response alone

constexpr int scalePowerFifths = 35; // two tones: stable degrees {0}, a pool of {0} in mode 6
// Used with scale 35, this pool mode gives the one-tone pool {0} that the draw-count test relies
// on.
constexpr int poolChordTones = 6;
constexpr int endingSameTension = 11; // in a response: only makes the last step sound

// Valid strategy indices run from 0 to 37, and 38 is the first index out of range.
constexpr int strategyCount = 38;

// Strategies are looked up by name, so the tests do not depend on list order; a missing name fails
// here and yields -1, which buildResponse treats like strategy 0.
int strategy (const char* name)
{
    const int index = GeneratorEngine::getResponseStrategies().indexOf (name);
    EXPECT_GE (index, 0) << name;
    return index;
}

std::vector<Step> responseFor (const std::vector<Step>& call, const GeneratorConfig& config, std::uint32_t seed)
{
    // A fresh generator per call makes each response a function of call, config and seed alone.
    Rng rng (seed);
    return GeneratorEngine::buildResponse (call, config, rng);
}

/** A response that only its strategy and the pull shape: style "other", an ending that only sounds the last step. */
GeneratorConfig plainConfig (const char* strategyName, int steps = 16)
{
    GeneratorConfig config;
    config.styleIndex = styleMotifStudy;
    config.endingBehaviourIndex = endingSameTension;
    config.responseStrategyIndex = strategy (strategyName);
    config.steps = steps;
    return config;
}

// Builds an active step with an explicit gate and accent; unlike makePhrase, it leaves midiNote at
// Step's default.
Step note (int degree, float gate = 0.82f, bool accent = false)
{
    Step step;
    step.active = true;
    step.degree = degree;
    step.gate = gate;
    step.accent = accent;
    return step;
}

// Builds a rest that keeps a chosen gate, so tests can see whether copied rests carry their gate.
Step restWith (float gate)
{
    Step step;
    step.gate = gate;
    return step;
}

//==============================================================================
TEST (ResponseBuilder, AnyCallGivesTheConfiguredLengthWithASoundingLastStep)
{
    struct Case
    {
        int steps, expected;
    };

    // The requested length is clamped to 2..16: zero, negatives and INT_MIN give 2, while 100 and
    // INT_MAX give 16.
    const Case lengths[] { { 16, 16 }, { 12, 12 }, { 8, 8 }, { 4, 4 }, { 3, 3 }, { 2, 2 }, { 0, 2 }, { -7, 2 }, { INT_MIN, 2 }, { 100, 16 }, { INT_MAX, 16 } };

    // The calls run from empty up to 40 steps, longer than any response.
    const std::vector<std::vector<Step>> calls {
        {},
        makePhrase ({ 4 }),
        makePhrase ({ rest }),
        makePhrase ({ 3, rest, 5 }),
        makePhrase ({ 0, 2, rest, 3, rest, 1, 4, rest, 2, rest, rest, 5, 0, 3, rest, 1 }),
        std::vector<Step> (40, note (7)),
    };

    for (const auto& length : lengths)
    {
        for (const auto& call : calls)
        {
            for (int index = 0; index < strategyCount; ++index)
            {
                GeneratorConfig config;
                config.steps = length.steps;
                config.responseStrategyIndex = index;
                // The style cycles through indices 0..45 alongside the strategy.
                config.styleIndex = index % 46;

                const auto response = responseFor (call, config, (std::uint32_t) index);
                SCOPED_TRACE ("steps " + std::to_string (length.steps) + ", call of " + std::to_string (call.size())
                              + ", strategy " + std::to_string (index) + ": " + describe (response));

                ASSERT_EQ ((int) response.size(), length.expected);
                EXPECT_TRUE (response.back().active);

                for (const auto& step : response)
                {
                    // An active step must carry the note that degreeToMidi gives for its degree,
                    // and a rest carries 60.
                    EXPECT_EQ (step.midiNote, step.active ? GeneratorEngine::degreeToMidi (step.degree, config) : 60);

                    if (step.active)
                    {
                        // For the default register, every sounding degree stays within 0..10.
                        EXPECT_GE (step.degree, 0);
                        EXPECT_LE (step.degree, 10);
                    }
                }
            }
        }
    }
}

TEST (ResponseBuilder, GeneratedPairsKeepDegreesGatesAndFamilyRules)
{
    Rng picker (777);

    // Random configurations cover every style, scale, strategy, motif, ending, register, pool and
    // slide profile.
    for (int trial = 0; trial < 2500; ++trial)
    {
        GeneratorConfig config;
        config.steps = randChoice ({ 4, 8, 12, 16, 2, 5, 100 }, picker);
        config.styleIndex = randInt (0, 45, picker);
        config.scaleIndex = randInt (0, 41, picker);
        config.responseStrategyIndex = randInt (0, strategyCount - 1, picker);
        config.motifTypeIndex = randInt (0, 27, picker);
        config.endingBehaviourIndex = randInt (0, 12, picker);
        config.registerProfileIndex = randInt (0, 2, picker);
        config.notePoolModeIndex = randInt (0, 7, picker);
        config.slideProfileIndex = randInt (0, 7, picker);

        // The call and the response share rng, so the response's draws continue where the call's
        // stopped.
        Rng rng ((std::uint32_t) picker());
        const auto call = GeneratorEngine::buildCall (config, rng);

        // A restored state may ask for another length than the call has.
        auto otherConfig = config;
        otherConfig.steps = randChoice ({ 4, 8, 12, 16 }, picker);
        const auto response = GeneratorEngine::buildResponse (call, otherConfig, rng);
        const auto family = GeneratorEngine::getStyleProfile (config).family;
        // Register profile 2 allows degree 11; the others cap at 10.
        const int ceiling = config.registerProfileIndex == 2 ? 11 : 10;

        SCOPED_TRACE ("trial " + std::to_string (trial) + ", strategy " + std::to_string (config.responseStrategyIndex) + ": "
                      + describe (response));
        // The length follows otherConfig, capped at 16, while the call keeps config's length;
        // every choice here is at least 4, so the lower clamp never applies.
        ASSERT_EQ (response.size(), (size_t) std::min (otherConfig.steps, 16));
        EXPECT_TRUE (response.back().active);

        int slides = 0;

        for (const auto& step : response)
        {
            EXPECT_GE (step.degree, 0);
            EXPECT_LE (step.degree, ceiling);
            EXPECT_GE (step.gate, 0.35f);
            EXPECT_LE (step.gate, 1.25f);
            // midiNote is checked against config, which differs from otherConfig only in its step
            // count.
            EXPECT_EQ (step.midiNote, step.active ? GeneratorEngine::degreeToMidi (step.degree, config) : 60);

            if (family == "techno")
            {
                // In the techno family no sounding step slides.
                EXPECT_FALSE (step.active && step.slide);
            }

            slides += step.slide ? 1 : 0;
        }

        if (family == "acid")
        {
            // In the acid family slides are capped at a third of the length, rounded up: at most 6
            // of 16 steps, or 3 of 8.
            EXPECT_LE (slides, (int) std::ceil ((float) response.size() / 3.0f));
        }
    }
}

// An out-of-range index must give the same response as strategy 0 and leave the generator in the
// same state.
TEST (ResponseBuilder, StrategyIndexOutOfRangeActsAsTheFirstStrategy)
{
    for (const int index : { -1, strategyCount, INT_MAX, INT_MIN })
    {
        for (std::uint32_t seed = 0; seed < 60; ++seed)
        {
            GeneratorConfig config;
            config.styleIndex = (int) (seed % 46);
            config.steps = (int) (4 + 4 * (seed % 4));

            Rng callRng (seed);
            const auto call = GeneratorEngine::buildCall (config, callRng);

            config.responseStrategyIndex = 0;
            // Both runs start from a copy of the generator as the call left it.
            auto expectedRng = callRng;
            const auto expected = GeneratorEngine::buildResponse (call, config, expectedRng);

            config.responseStrategyIndex = index;
            auto rng = callRng;
            EXPECT_EQ (GeneratorEngine::buildResponse (call, config, rng), expected) << "index " << index << ", seed " << seed;
            EXPECT_EQ (rng, expectedRng) << "index " << index << ", seed " << seed;
        }
    }
}

TEST (ResponseBuilder, NamesWithoutARuleOfTheirOwnAnswerWithTheWobbledMotif)
{
    // These two strategy names must produce identical responses and consume identical draws.
    const int question = strategy ("Question then closure");
    const int dominant = strategy ("Call dominant / response tonic");

    for (std::uint32_t seed = 0; seed < 200; ++seed)
    {
        GeneratorConfig config;
        config.styleIndex = (int) (seed % 46);
        config.steps = (int) (4 + 4 * (seed % 4));
        config.notePoolModeIndex = (int) (seed % 8);

        Rng callRng (seed);
        const auto call = GeneratorEngine::buildCall (config, callRng);

        config.responseStrategyIndex = question;
        auto questionRng = callRng;
        const auto asQuestion = GeneratorEngine::buildResponse (call, config, questionRng);

        config.responseStrategyIndex = dominant;
        auto dominantRng = callRng;
        EXPECT_EQ (GeneratorEngine::buildResponse (call, config, dominantRng), asQuestion) << "seed " << seed;
        EXPECT_EQ (dominantRng, questionRng) << "seed " << seed;
    }
}

//==============================================================================
TEST (ResponseBuilder, AShortResponseReadsOnlyTheStartOfALongCall)
{
    const auto call = makePhrase ({ 2, rest, 4, 4, rest, 3, 5, rest, 1, 1, 1, 1, 1, 1, 1, 1 });

    // These three strategies keep the call's rhythm over the response's length, so only the first
    // eight call steps matter.
    for (const char* name : { "Same rhythm + resolve", "Copy rhythm / change notes", "Same rhythm + new contour" })
    {
        const auto config = plainConfig (name, 8);

        for (std::uint32_t seed = 0; seed < 50; ++seed)
        {
            const auto response = responseFor (call, config, seed);
            ASSERT_EQ (response.size(), 8u);

            // The last step is skipped because a response always sounds there.
            for (size_t i = 0; i + 1 < response.size(); ++i)
                EXPECT_EQ (response[i].active, call[i].active) << name << ", step " << i << ": " << describe (response);
        }
    }
}

TEST (ResponseBuilder, EchoOfAShortCallRestsWhereItsSourceLiesBeyondTheCall)
{
    // Sixteen steps over a four-step call: position i echoes call step (i + 14) mod 16, which
    // exists only for i = 2 to 5.
    const auto call = makePhrase ({ 3, 5, 4, 6 });
    const auto config = plainConfig ("Echo");

    for (std::uint32_t seed = 0; seed < 100; ++seed)
    {
        const auto response = responseFor (call, config, seed);

        // For example, i = 2 reads call step (2 + 14) mod 16 = 0, and i = 5 reads step 3; i = 6
        // reads step 4, which lies past the four-step call. The last step is skipped because it
        // always sounds.
        for (int i = 0; i < 15; ++i)
            EXPECT_EQ (response[(size_t) i].active, i >= 2 && i <= 5) << "step " << i << ": " << describe (response);
    }
}

TEST (ResponseBuilder, CopiedNotesBeyondAShortCallAreRootsSoundingAtTheRestRate)
{
    const auto call = makePhrase ({ 3, 5, 4, 6 });
    const auto config = plainConfig ("Copy notes / change rhythm");

    int sounding = 0;
    int positions = 0;

    for (std::uint32_t seed = 0; seed < 2000; ++seed)
    {
        const auto response = responseFor (call, config, seed);

        // The first four positions copy the call's degrees.
        for (size_t i = 0; i < 4; ++i)
            EXPECT_EQ (response[i].degree, call[i].degree);

        // Positions 4..14 lie beyond the call: they hold the root, and over 2000 seeds (22000
        // positions) they sound close to 22% of the time.
        for (size_t i = 4; i < 15; ++i)
        {
            EXPECT_EQ (response[i].degree, 0);
            sounding += response[i].active ? 1 : 0;
            ++positions;
        }
    }

    EXPECT_NEAR ((float) sounding / (float) positions, 0.22f, 0.015f);
}

TEST (ResponseBuilder, AnEmptyCallAnswersWithRestsAndTheEndingAlone)
{
    struct Case
    {
        int ending;
        std::set<int> lastDegrees;
    };

    // Ending 10 lets the last step land on 0, 2 or 4, while the same-tension ending gives only the
    // root.
    const Case cases[] {
        { endingSameTension, { 0 } },
        { 10, { 0, 2, 4 } }, // "Response more resolved than call"
    };

    for (const auto& c : cases)
    {
        auto config = plainConfig ("Answer upward");
        config.endingBehaviourIndex = c.ending;

        for (std::uint32_t seed = 0; seed < 100; ++seed)
        {
            const auto response = responseFor ({}, config, seed);
            ASSERT_EQ (response.size(), 16u);

            // Every step before the last is a default Step.
            for (size_t i = 0; i < 15; ++i)
                EXPECT_EQ (response[i], Step {}) << "step " << i;

            EXPECT_TRUE (response.back().active);
            EXPECT_EQ (c.lastDegrees.count (response.back().degree), 1u) << response.back().degree;
        }
    }
}

TEST (ResponseBuilder, AMotifShorterThanFourRepeatsTheCallsFirstStep)
{
    // A three-step call makes a motif of its three steps and a copy of the first, so every
    // fourth position carries the first step's gate and accent.
    const std::vector<Step> call { note (4, 0.3f, true), restWith (0.6f), note (2, 0.9f) };
    const auto config = plainConfig ("Answer upward");

    for (std::uint32_t seed = 0; seed < 100; ++seed)
    {
        const auto response = responseFor (call, config, seed);

        for (size_t i = 0; i < 15; ++i)
        {
            // For example, i = 3, 7 and 11 map to call[0], and i = 5 maps to call[1], the rest
            // with gate 0.6.
            const auto& source = call[i % 4 == 3 ? 0 : i % 4];
            EXPECT_EQ (response[i].active, source.active) << "step " << i;
            EXPECT_EQ (response[i].gate, source.gate) << "step " << i;
            EXPECT_EQ (response[i].accent, source.accent) << "step " << i;
        }
    }
}

TEST (ResponseBuilder, DelayedAnswerOverTwoStepsIsARestThenTheFirstStep)
{
    // Two steps echo themselves; the delay moves the first one into the second place.
    const std::vector<Step> call { note (5, 0.3f, true), restWith (0.9f) };
    const auto config = plainConfig ("Delayed answer", 2);

    std::set<int> seen;

    for (std::uint32_t seed = 0; seed < 100; ++seed)
    {
        const auto response = responseFor (call, config, seed);
        ASSERT_EQ (response.size(), 2u);

        // The first place rests, and the second holds the call's first step with its gate of 0.3
        // and its accent.
        EXPECT_FALSE (response[0].active);
        EXPECT_TRUE (response[1].active);
        EXPECT_EQ (response[1].gate, 0.3f);
        EXPECT_TRUE (response[1].accent);
        // That step's degree lands within one of the call's 5, and all of 4, 5 and 6 appear across
        // the seeds.
        EXPECT_GE (response[1].degree, 4);
        EXPECT_LE (response[1].degree, 6);
        seen.insert (response[1].degree);
    }

    EXPECT_EQ (seen.size(), 3u);
}

TEST (ResponseBuilder, HalfPhraseAnswerRestsThroughTheFirstHalf)
{
    const auto call = makePhrase ({ 2, 4, 3, 5, 2, 4, 3, 5, 2, 4, 3, 5, 2, 4, 3, 5 });

    for (const int steps : { 16, 8, 4, 2 })
    {
        const auto config = plainConfig ("Half-phrase answer", steps);

        for (std::uint32_t seed = 0; seed < 50; ++seed)
        {
            const auto response = responseFor (call, config, seed);

            for (int i = 0; i < steps; ++i)
                EXPECT_EQ (response[(size_t) i].active, i >= steps / 2) << "steps " << steps << ", step " << i;
        }
    }
}

TEST (ResponseBuilder, ResolvingToTheRootCoversEveryStepOfATwoStepResponse)
{
    // One call step of degree 6: the motif is two copies of it. Step 1 lies beyond the call and
    // keeps its root; step 0 is the root or, pulled toward the call, halfway to 6.
    const std::vector<Step> call { note (6) };
    const auto config = plainConfig ("Response resolves to root", 2);

    std::set<int> first;

    for (std::uint32_t seed = 0; seed < 200; ++seed)
    {
        const auto response = responseFor (call, config, seed);
        ASSERT_TRUE (response[0].active);
        EXPECT_EQ (response[1].degree, 0);
        first.insert (response[0].degree);
    }

    // The value 3 is 6 halved; no other first degree occurs.
    EXPECT_EQ (first, (std::set<int> { 0, 3 }));
}

TEST (ResponseBuilder, ResolvingHarderOnASingleStableDegreeAccentsRoots)
{
    // "Power Fifths" has the stable degrees {0}; positions 12 to 15 lie beyond the four-step
    // call, so no pull moves them.
    auto config = plainConfig ("Response resolves harder");
    config.scaleIndex = scalePowerFifths;
    const auto call = makePhrase ({ 1, 1, 1, 1 }, config);

    for (std::uint32_t seed = 0; seed < 100; ++seed)
    {
        const auto response = responseFor (call, config, seed);

        for (size_t i = 12; i < 16; ++i)
        {
            ASSERT_TRUE (response[i].active);
            EXPECT_EQ (response[i].degree, 0) << "step " << i;
            EXPECT_TRUE (response[i].accent) << "step " << i;
        }

        // Only positions 12..15 carry an accent, since none of the call's steps has one.
        for (size_t i = 0; i < 12; ++i)
            EXPECT_FALSE (response[i].accent) << "step " << i;
    }
}

TEST (ResponseBuilder, TheSameRhythmDriftsAgainstTheCallsDirection)
{
    // Sixteen steps drift one degree more every four; with the pull halfway back, rounded away
    // from zero, positions 12 to 14 still end at least one degree on the far side.
    struct Case
    {
        const char* direction;
        std::vector<Step> call;
        int sign;
    };

    const Case cases[] {
        { "rising", makePhrase ({ 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 7 }), -1 },
        { "falling", makePhrase ({ 6, 6, 5, 5, 5, 4, 4, 4, 3, 3, 3, 3, 2, 2, 2, 1 }), 1 },
        { "level", makePhrase ({ 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5 }), -1 },
    };

    const auto config = plainConfig ("Same rhythm + new contour");

    for (const auto& c : cases)
    {
        for (std::uint32_t seed = 0; seed < 200; ++seed)
        {
            const auto response = responseFor (c.call, config, seed);

            // The first four positions stay within one degree of the call.
            for (size_t i = 0; i < 4; ++i)
                EXPECT_LE (std::abs (response[i].degree - c.call[i].degree), 1) << c.direction << ", step " << i;

            // By positions 12..14 the drift has outgrown the pull, so each step lies at least one
            // degree away in the sign's direction; a level call drifts downward, like a rising
            // one.
            for (size_t i = 12; i < 15; ++i)
                EXPECT_GE ((response[i].degree - c.call[i].degree) * c.sign, 1) << c.direction << ", step " << i;
        }
    }
}

//==============================================================================
TEST (ResponseBuilder, ThePullMeetsTheCallHalfwayRoundingHalvesAwayFromZero)
{
    // The last three steps resolve to the root, then each is pulled toward the call note under
    // it with the style's cohesion: halfway, halves rounded away from zero.
    struct Pull
    {
        int callDegree, pulled;
    };

    // The root is 0, so halfway to 5 is 2.5, which rounds to 3; halfway to 7 is 3.5, which rounds
    // to 4; halfway to 1 is 0.5, which rounds to 1.
    const Pull pulls[] { { 5, 3 }, { 7, 4 }, { 1, 1 } };

    struct Family
    {
        int styleIndex;
        float cohesion;
    };

    // Cohesion is the chance that any one step gets pulled, and it differs by family.
    const Family families[] {
        { styleDrivingTechno, 0.70f },
        { styleClassicAcid, 0.66f },
        { styleJackinHouse, 0.62f },
        { styleMotifStudy, 0.60f },
    };

    // The call's last three degrees, 5, 7 and 1, sit under response positions 13..15.
    auto call = makePhrase ({ 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 5, 7, 1 });

    for (const auto& family : families)
    {
        auto config = plainConfig ("Response resolves to root");
        config.styleIndex = family.styleIndex;

        constexpr int trials = 6000;
        int pulledCount = 0;

        for (std::uint32_t seed = 0; seed < (std::uint32_t) trials; ++seed)
        {
            const auto response = responseFor (call, config, seed);

            for (size_t k = 0; k < 3; ++k)
            {
                const auto& step = response[13 + k];
                ASSERT_TRUE (step.active);
                // Each of those steps is either the root or the pulled value, never anything else.
                ASSERT_TRUE (step.degree == 0 || step.degree == pulls[k].pulled)
                    << "style " << family.styleIndex << ", call degree " << pulls[k].callDegree << ": " << step.degree;
                pulledCount += step.degree == pulls[k].pulled ? 1 : 0;
            }
        }

        // Over 18000 steps per style, the share that was pulled must be within 0.015 of the
        // family's cohesion.
        EXPECT_NEAR ((float) pulledCount / (3.0f * trials), family.cohesion, 0.015f) << "style " << family.styleIndex;
    }
}

TEST (ResponseBuilder, PlainShiftsOfTheMotifDrawOnlyTheSnapAndThePull)
{
    // "Power Fifths" and chord-tone pool mode give the one-tone pool {0}: its pick draws nothing,
    // and on even degrees the snap changes nothing. Odd call degrees of 5 then leave each shift
    // one result without the pull and one with it (halfway, halves away from zero).
    struct Case
    {
        const char* name;
        int registerProfileIndex;
        std::set<int> unpulled, pulled;
    };

    // The pulled value is halfway from the shifted degree to the call's 5: darker 4 becomes 4.5,
    // rounded to 5; brighter 6 becomes 5.5, rounded to 6; opposite register gives 8, becoming 6.5
    // and then 7, or 2, becoming 3.5 and then 4.
    const Case cases[] {
        { "Same motif darker", 1, { 4 }, { 5 } },
        { "Same motif brighter", 1, { 6 }, { 6 } },
        { "Opposite register", 1, { 8 }, { 7 } },
        { "Opposite register", 2, { 2 }, { 4 } },
    };

    // Eight steps, a motif of four; the call sounds at 0, 2, 3, 4 and 7, the motif at 0, 2 and 3.
    GeneratorConfig base;
    base.scaleIndex = scalePowerFifths;
    const auto call = makePhrase ({ 5, rest, 5, 5, 5, rest, rest, 5 }, base);
    // Each position where the call sounds costs one pull draw.
    const std::set<size_t> pulledPositions { 0, 2, 3, 4, 7 };
    // These positions sound in the response: the motif's positions 0, 2 and 3, repeated at 4, 6
    // and 7.
    const std::set<size_t> mappedPositions { 0, 2, 3, 4, 6, 7 };
    // One snap draw per mapped position plus one pull draw per sounding call step gives 6 + 5 = 11
    // outputs.
    const int draws = (int) (mappedPositions.size() + pulledPositions.size());

    for (const auto& c : cases)
    {
        auto config = plainConfig (c.name, 8);
        config.scaleIndex = scalePowerFifths;
        config.notePoolModeIndex = poolChordTones;
        config.registerProfileIndex = c.registerProfileIndex;

        for (std::uint32_t seed = 0; seed < 200; ++seed)
        {
            Rng rng (seed);
            const auto before = rng;
            const auto response = GeneratorEngine::buildResponse (call, config, rng);
            // The response must spend exactly those 11 outputs and no more.
            EXPECT_EQ (outputsBetween (before, rng, 100), draws) << c.name << ", seed " << seed;

            for (size_t i = 0; i < 8; ++i)
            {
                EXPECT_EQ (response[i].active, mappedPositions.count (i) == 1) << c.name << ", step " << i;

                if (response[i].active)
                {
                    const auto& allowed = pulledPositions.count (i) == 1 ? c.pulled : c.unpulled;
                    // A pulled position may also keep its unpulled degree when the pull does not
                    // fire.
                    const bool unchanged = pulledPositions.count (i) == 1 && c.unpulled.count (response[i].degree) == 1;
                    EXPECT_TRUE (allowed.count (response[i].degree) == 1 || unchanged)
                        << c.name << ", register " << c.registerProfileIndex << ", step " << i << ": " << response[i].degree;
                }
            }
        }
    }

    // A drawing rule spends at least one more output per mapped step.
    auto wobbled = plainConfig ("Question then closure", 8);
    wobbled.scaleIndex = scalePowerFifths;
    wobbled.notePoolModeIndex = poolChordTones;

    for (std::uint32_t seed = 0; seed < 50; ++seed)
    {
        Rng rng (seed);
        const auto before = rng;
        GeneratorEngine::buildResponse (call, wobbled, rng);
        // A strategy that draws its own notes spends at least one more output for each of the six
        // mapped steps, so 17 or more in all.
        EXPECT_GE (outputsBetween (before, rng, 100), draws + (int) mappedPositions.size()) << "seed " << seed;
    }
}

TEST (ResponseBuilder, RestoredHugeDegreesNeverOverflowAndOnlyCopiesKeepThem)
{
    // Degrees a restored state may bring. Computed degrees stay in 0..10; only the strategies
    // that copy call steps whole keep a call's degree as it was.
    std::vector<Step> call;

    // Each extreme degree appears on both a sounding step and a rest.
    for (const int degree : { INT_MAX, INT_MIN, INT_MAX - 1, -5, 3, INT_MAX, INT_MIN + 1, 40 })
    {
        call.push_back (note (degree, 1.0f));
        call.push_back (restWith (0.5f));
        call.back().degree = degree;
    }

    std::set<int> callDegrees;

    for (const auto& step : call)
        callDegrees.insert (step.degree);

    for (int index = 0; index < strategyCount; ++index)
    {
        for (const int steps : { 16, 8, 4, 2 })
        {
            for (std::uint32_t seed = 0; seed < 30; ++seed)
            {
                GeneratorConfig config;
                config.responseStrategyIndex = index;
                config.steps = steps;
                config.styleIndex = (int) (seed % 46);
                config.registerProfileIndex = (int) (seed % 3);

                const auto response = responseFor (call, config, seed);
                // With these step counts the length is steps itself, since none falls below 2.
                ASSERT_EQ ((int) response.size(), std::max (steps, 2));

                for (const auto& step : response)
                {
                    // Any degree outside 0..10 must be one copied unchanged from the call.
                    const bool computed = step.degree >= 0 && step.degree <= 10;
                    EXPECT_TRUE (computed || callDegrees.count (step.degree) == 1)
                        << "strategy " << index << ": " << describe (response);
                    // Even with such degrees, every MIDI note stays within 0..127.
                    EXPECT_GE (step.midiNote, 0);
                    EXPECT_LE (step.midiNote, 127);
                }
            }
        }
    }
}

} // namespace
} // namespace QV
