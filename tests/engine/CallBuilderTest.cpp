// The call builder: its length rules, the bounds every generated phrase keeps, the family
// rules, the fall-backs for settings out of range, and the motif tables as they show in the
// notes that come out.

#include "PhraseTestHelpers.h"

#include <engine/EngineInternal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>

namespace QV
{
namespace
{
using test::describe;

constexpr int styleClassicAcid = 0;
constexpr int styleHypnoAcid = 4;
constexpr int styleDrivingTechno = 10;
constexpr int styleMinimalTechno = 12;
constexpr int styleJackinHouse = 20;
constexpr int style90sRave = 30;
constexpr int styleDetroit = 35;
constexpr int styleMotifStudy = 38;

constexpr int scaleChromatic = 0;
constexpr int poolWholeScale = 3;

std::vector<Step> callFor (const GeneratorConfig& config, std::uint32_t seed)
{
    Rng rng (seed);
    return GeneratorEngine::buildCall (config, rng);
}

/** A varied but reproducible spread of settings, including values a restored state may bring. */
GeneratorConfig sampledConfig (Rng& picker)
{
    const auto pick = [&picker] (std::initializer_list<int> values)
    { return randChoice (values, picker); };

    GeneratorConfig config;
    config.keyIndex = randInt (0, 11, picker);
    config.scaleIndex = randInt (-1, 42, picker);
    config.steps = pick ({ 4, 8, 12, 16, 4, 8, 12, 16, 0, 2, 3, 5, 9, 100 });
    config.styleIndex = randInt (-1, 46, picker);
    config.motifTypeIndex = randInt (-1, 28, picker);
    config.endingBehaviourIndex = randInt (-1, 13, picker);
    config.registerProfileIndex = pick ({ 0, 1, 2, 3 });
    config.densityPresetIndex = randInt (-1, 6, picker);
    config.contourPresetIndex = randInt (-1, 8, picker);
    config.repetitionPresetIndex = randInt (-1, 5, picker);
    config.notePoolModeIndex = randInt (-1, 8, picker);
    config.articulationProfileIndex = randInt (0, 8, picker);
    config.gateFeelIndex = randInt (0, 5, picker);
    config.connectionFeelIndex = randInt (0, 5, picker);
    config.slideProfileIndex = randInt (0, 7, picker);
    config.accentProfileIndex = randInt (0, 7, picker);
    return config;
}

std::string familyOf (const GeneratorConfig& config)
{
    return GeneratorEngine::getStyleProfile (config).family.toStdString();
}

//==============================================================================
TEST (CallBuilder, LengthIsTheStepCountCappedAtSixteenAndTwoForAnythingBelowThree)
{
    struct Case
    {
        int steps, expected;
    };

    const Case cases[] {
        { INT_MIN, 2 },
        { -5, 2 },
        { 0, 2 },
        { 1, 2 },
        { 2, 2 },
        { 3, 3 },
        { 4, 4 },
        { 5, 5 },
        { 8, 8 },
        { 9, 9 },
        { 12, 12 },
        { 16, 16 },
        { 17, 16 },
        { 100, 16 },
        { INT_MAX, 16 },
    };

    for (const auto& c : cases)
    {
        GeneratorConfig config;
        config.steps = c.steps;

        for (std::uint32_t seed = 0; seed < 20; ++seed)
        {
            const auto call = callFor (config, seed);
            ASSERT_EQ ((int) call.size(), c.expected) << "steps " << c.steps;
            EXPECT_TRUE (call.back().active) << "steps " << c.steps << ", seed " << seed;
        }
    }
}

TEST (CallBuilder, StepCountsThatMeanTheSameLengthAndMotifGiveTheSamePhrase)
{
    // Below 5 the motif has two cells without a draw and the phrase two steps below 3; above
    // 16 the phrase is capped while the motif is drawn exactly as for 16.
    const std::vector<std::vector<int>> groups {
        { 2, 1, 0, -1, -16, INT_MIN },
        { 16, 17, 100, INT_MAX },
    };

    for (const auto& group : groups)
    {
        for (std::uint32_t seed = 0; seed < 40; ++seed)
        {
            GeneratorConfig config;
            config.steps = group.front();
            Rng expectedRng (seed);
            const auto expected = GeneratorEngine::buildCall (config, expectedRng);

            for (const int steps : group)
            {
                config.steps = steps;
                Rng rng (seed);
                EXPECT_EQ (GeneratorEngine::buildCall (config, rng), expected) << "steps " << steps << ", seed " << seed;
                EXPECT_EQ (rng, expectedRng) << "steps " << steps << ", seed " << seed;
            }
        }
    }
}

TEST (CallBuilder, EveryPhraseKeepsItsNotesGatesAndDegreesInRange)
{
    Rng picker (20240);

    for (int trial = 0; trial < 3000; ++trial)
    {
        const auto config = sampledConfig (picker);
        const auto seed = (std::uint32_t) picker();
        const auto call = callFor (config, seed);
        const int n = (int) call.size();
        const int tailStart = (3 * n) / 4;
        const bool wideRegister = config.registerProfileIndex == 2;

        SCOPED_TRACE ("trial " + std::to_string (trial) + ": " + describe (call));
        ASSERT_TRUE (call.back().active);

        for (int i = 0; i < n; ++i)
        {
            const auto& step = call[(size_t) i];
            const bool last = i == n - 1;

            EXPECT_EQ (step.midiNote, step.active ? GeneratorEngine::degreeToMidi (step.degree, config) : 60);
            EXPECT_GE (step.gate, 0.35f);
            EXPECT_LE (step.gate, 1.25f);
            EXPECT_EQ (step.octaveOffset, 0);
            EXPECT_GE (step.degree, 0);

            // Variation stays within 8 (11 in the wide register), the tail may add one more
            // and the ending may rise to 10.
            if (wideRegister)
            {
                EXPECT_LE (step.degree, 11);
            }
            else if (last)
            {
                EXPECT_LE (step.degree, 10);
            }
            else if (i < tailStart)
            {
                EXPECT_LE (step.degree, 8);
            }
            else
            {
                EXPECT_LE (step.degree, 9);
            }
        }
    }
}

TEST (CallBuilder, FamiliesKeepTheirSlideRules)
{
    struct Case
    {
        int styleIndex;
        const char* family;
    };

    const Case cases[] {
        { styleClassicAcid, "acid" },
        { styleHypnoAcid, "acid" },
        { styleDrivingTechno, "techno" },
        { styleMinimalTechno, "techno" },
    };

    for (const auto& c : cases)
    {
        Rng picker ((std::uint32_t) c.styleIndex);
        const bool techno = std::string (c.family) == "techno";
        long slidesSeen = 0;

        for (int trial = 0; trial < 400; ++trial)
        {
            auto config = sampledConfig (picker);
            config.styleIndex = c.styleIndex;
            config.slideProfileIndex = 4; // slides are common, so the rules have work to do
            ASSERT_EQ (familyOf (config), c.family);

            const auto call = callFor (config, (std::uint32_t) trial);
            const auto slides = std::count_if (call.begin(), call.end(), [] (const Step& s)
                                               { return s.slide; });
            const auto slidingNotes = std::count_if (call.begin(), call.end(), [] (const Step& s)
                                                     { return s.active && s.slide; });
            slidesSeen += slides;
            SCOPED_TRACE (std::string (c.family) + ": " + describe (call));

            // Techno clears the slides of its notes; a copy silenced on the way keeps its flag.
            if (techno)
            {
                EXPECT_EQ (slidingNotes, 0);
            }
            else
            {
                EXPECT_LE (slides, (long) std::ceil ((float) call.size() / 3.0f));
            }
        }

        EXPECT_GT (slidesSeen, 100) << c.family;
    }
}

TEST (CallBuilder, TheFirstStepStaysWithinTheRegisterCeilingAndReachesIt)
{
    // Step 0 is the first motif cell as it was clamped: nothing later raises it. A pool of the
    // whole chromatic scale makes the ceiling reachable from the first cell.
    struct Case
    {
        int registerProfileIndex, ceiling;
    };

    const Case cases[] { { 0, 6 }, { 1, 8 }, { 2, 11 }, { 3, 6 }, { -1, 6 } };

    for (const auto& c : cases)
    {
        GeneratorConfig config;
        config.styleIndex = styleMotifStudy;
        config.scaleIndex = scaleChromatic;
        config.notePoolModeIndex = poolWholeScale;
        config.contourPresetIndex = 0;
        config.registerProfileIndex = c.registerProfileIndex;

        int highest = 0;

        for (std::uint32_t seed = 0; seed < 3000; ++seed)
            highest = std::max (highest, callFor (config, seed).front().degree);

        EXPECT_EQ (highest, c.ceiling) << "register " << c.registerProfileIndex;
    }
}

TEST (CallBuilder, SettingsOutOfRangeActAsTheirFallBackEntry)
{
    using Setter = std::function<void (GeneratorConfig&, int)>;

    struct Case
    {
        const char* field;
        Setter set;
        int outOfRange, fallBack;
    };

    const Setter motif = [] (GeneratorConfig& c, int v)
    { c.motifTypeIndex = v; };
    const Setter style = [] (GeneratorConfig& c, int v)
    { c.styleIndex = v; };
    const Setter density = [] (GeneratorConfig& c, int v)
    { c.densityPresetIndex = v; };
    const Setter contour = [] (GeneratorConfig& c, int v)
    { c.contourPresetIndex = v; };
    const Setter reg = [] (GeneratorConfig& c, int v)
    { c.registerProfileIndex = v; };
    const Setter scale = [] (GeneratorConfig& c, int v)
    { c.scaleIndex = v; };
    const Setter ending = [] (GeneratorConfig& c, int v)
    { c.endingBehaviourIndex = v; };
    const Setter pool = [] (GeneratorConfig& c, int v)
    { c.notePoolModeIndex = v; };

    const Case cases[] {
        { "motif", motif, -1, 20 },
        { "motif", motif, 28, 20 },
        { "motif", motif, INT_MAX, 20 },
        { "style", style, 46, 0 },
        { "style", style, INT_MIN, 0 },
        { "density", density, -3, 0 },
        { "density", density, 6, 5 },
        { "contour", contour, -1, 0 },
        { "contour", contour, 8, 7 },
        { "contour", contour, INT_MAX, 7 },
        { "register", reg, 3, 0 },
        { "register", reg, -1, 0 },
        { "scale", scale, 42, 15 },
        { "ending", ending, 13, 10 },
        { "pool", pool, 8, 3 },
    };

    for (const auto& c : cases)
    {
        for (std::uint32_t seed = 0; seed < 60; ++seed)
        {
            GeneratorConfig config;
            config.steps = (int) (4 + 4 * (seed % 4));
            config.styleIndex = (int) (seed % 46);
            config.motifTypeIndex = (int) (seed % 28);

            c.set (config, c.fallBack);
            Rng expectedRng (seed);
            const auto expected = GeneratorEngine::buildCall (config, expectedRng);

            c.set (config, c.outOfRange);
            Rng rng (seed);
            EXPECT_EQ (GeneratorEngine::buildCall (config, rng), expected) << c.field << " " << c.outOfRange << ", seed " << seed;
            EXPECT_EQ (rng, expectedRng) << c.field << " " << c.outOfRange << ", seed " << seed;
        }
    }
}

TEST (CallBuilder, RhythmKeywordsSetHowOftenALaterMotifCellSounds)
{
    // Four steps: two motif cells, laid out once each. Step 1 is cell 1, which sounds at the
    // rate of its rhythm rule, kept by the rest roll with 1 - 0.22 * 0.32 and by the activation
    // roll with 1 - 0.308 * 0.308 (a few rests are filled back in, under 0.02).
    struct Case
    {
        int motifTypeIndex;
        float cellRate;
    };

    const Case cases[] {
        { 0, 1.0f }, // "Pulse"
        { 1, 1.0f }, // "Offbeat": odd cells
        { 2, 0.55f }, // "Syncopated"
        { 3, 0.65f }, // "Push": no keyword
        { 4, 0.45f }, // "Sparse"
        { 6, 0.45f }, // "Rest-heavy"
        { 5, 0.82f }, // "Dense"
        { 9, 0.82f }, // "Rolling"
        { 8, 0.25f }, // "Stabbed"
        { 23, 0.25f }, // "Rave stab figure"
        { 20, 0.65f }, // "Acid nibble"
    };

    for (const auto& c : cases)
    {
        GeneratorConfig config;
        config.steps = 4;
        config.styleIndex = styleMotifStudy;
        config.densityPresetIndex = 5;
        config.repetitionPresetIndex = 0;
        config.motifTypeIndex = c.motifTypeIndex;

        constexpr int trials = 6000;
        int sounding = 0;

        for (std::uint32_t seed = 0; seed < (std::uint32_t) trials; ++seed)
            sounding += callFor (config, seed)[1].active ? 1 : 0;

        const float expected = c.cellRate * (1.0f - 0.22f * 0.32f) * (1.0f - 0.308f * 0.308f);
        EXPECT_NEAR ((float) sounding / trials, expected, 0.035f) << "motif " << c.motifTypeIndex;
    }
}

TEST (CallBuilder, AnOffbeatMotifOnlySoundsItsFirstStepWhenEveryCellWasSilenced)
{
    // Cell 0 of "Offbeat" is off; it sounds only when the rest roll also silenced cell 1, and
    // then as the root (or a chord tone from the anchor roll).
    GeneratorConfig config;
    config.steps = 4;
    config.styleIndex = styleMotifStudy;
    config.motifTypeIndex = 1;

    int sounding = 0;

    for (std::uint32_t seed = 0; seed < 4000; ++seed)
    {
        const auto first = callFor (config, seed).front();

        if (first.active)
        {
            ++sounding;
            EXPECT_TRUE (first.degree == 0 || first.degree == 2 || first.degree == 4) << "seed " << seed;
        }
    }

    EXPECT_GT (sounding, 0);
    EXPECT_LT (sounding, 4000 / 8);
}

TEST (CallBuilder, ContourKeywordsAndPresetsSetTheMotifsDirection)
{
    // With two cells, the second derives from the first: the upward preset adds only the
    // rising part of the contour's second value, the downward one only the falling part.
    struct Case
    {
        int motifTypeIndex, contourPreset;
        float meanStep;
    };

    const Case cases[] {
        { 11, 1, 1.0f }, // "Stepwise rise", upward
        { 19, 1, 2.0f }, // "Arp fragment", upward
        { 15, 1, 3.0f }, // "Leap then settle", upward: 2, 3 or 4
        { 10, 1, 0.0f }, // "Repeated note", upward
        { 12, 1, 0.0f }, // "Stepwise fall", upward: the fall does not count
        { 12, 2, -1.0f }, // "Stepwise fall", downward
        { 14, 2, -1.0f }, // "Drop then rise", downward
        { 11, 2, 0.0f }, // "Stepwise rise", downward: the rise does not count
        { 16, 1, 1.0f }, // "Pivot note", upward
        { 20, 2, 0.0f }, // "Acid nibble": 0, 0, 1, 0
    };

    for (const auto& c : cases)
    {
        GeneratorConfig config;
        config.steps = 4;
        config.styleIndex = styleMotifStudy;
        config.registerProfileIndex = 2;
        config.repetitionPresetIndex = 0;
        config.motifTypeIndex = c.motifTypeIndex;
        config.contourPresetIndex = c.contourPreset;

        double sum = 0.0;
        int count = 0;

        for (std::uint32_t seed = 0; seed < 16000; ++seed)
        {
            const auto call = callFor (config, seed);

            // Both cells sounding and away from the register's floor and ceiling.
            if (call[0].active && call[1].active && call[0].degree >= 3 && call[0].degree <= 7)
            {
                sum += call[1].degree - call[0].degree;
                ++count;
            }
        }

        ASSERT_GT (count, 300) << "motif " << c.motifTypeIndex;
        EXPECT_NEAR (sum / count, c.meanStep, 0.4) << "motif " << c.motifTypeIndex << ", preset " << c.contourPreset;
    }
}

TEST (CallBuilder, TechnoAccentsItsDownbeatsAndOtherFamiliesDoNot)
{
    // With the accent profile off and no articulation profile, only the family rules accent.
    GeneratorConfig config;
    config.articulationProfileIndex = 0;
    config.accentProfileIndex = 0;
    config.endingBehaviourIndex = 2;

    for (const int style : { styleDrivingTechno, styleDetroit, style90sRave })
    {
        config.styleIndex = style;
        int downbeatAccents = 0;

        for (std::uint32_t seed = 0; seed < 300; ++seed)
        {
            const auto call = callFor (config, seed);

            for (size_t i = 0; i < call.size(); ++i)
            {
                if (call[i].accent)
                {
                    EXPECT_EQ (i % 4, 0u) << "style " << style << ": " << describe (call);
                    ++downbeatAccents;
                }
            }
        }

        if (style == styleDrivingTechno)
        {
            EXPECT_GT (downbeatAccents, 300);
        }
        else
        {
            EXPECT_EQ (downbeatAccents, 0) << "style " << style;
        }
    }
}

TEST (CallBuilder, HouseLengthensOddStepsAndOnlyThem)
{
    // Gate feel 0 and connection feel 0 give every note 0.45 (0.82 for one that was a rest when
    // it was articulated); only the bounce (0.95) and the house pass (0.92) lengthen a note.
    GeneratorConfig config;
    config.styleIndex = styleJackinHouse;
    config.gateFeelIndex = 0;
    config.connectionFeelIndex = 0;
    config.articulationProfileIndex = 0;
    config.endingBehaviourIndex = 2;

    int lengthened = 0;

    for (std::uint32_t seed = 0; seed < 300; ++seed)
    {
        const auto call = callFor (config, seed);

        for (size_t i = 0; i < call.size(); ++i)
        {
            if (! call[i].active)
                continue;

            const float gate = call[i].gate;

            if (gate == 0.45f || gate == 0.82f)
                continue;

            EXPECT_EQ (i % 2, 1u) << describe (call);
            EXPECT_TRUE (gate == 0.95f || gate == 0.92f) << describe (call);
            ++lengthened;
        }
    }

    EXPECT_GT (lengthened, 100);
}

TEST (CallBuilder, OnlyTheRawPresetsZeroAndOneRestateTheOpening)
{
    // Presets -1 and 0 share the repetition value 0.88, but only 0 restates. With four steps
    // the opening is two steps long, and a restated step 2 repeats step 0 in activity and degree.
    struct Case
    {
        int repetitionPresetIndex;
        float lowest, highest;
    };

    const Case cases[] { { 0, 0.9f, 1.0f }, { -1, 0.0f, 0.8f } };

    for (const auto& c : cases)
    {
        GeneratorConfig config;
        config.styleIndex = styleMotifStudy;
        config.steps = 4;
        config.repetitionPresetIndex = c.repetitionPresetIndex;

        constexpr int trials = 3000;
        int repeated = 0;

        for (std::uint32_t seed = 0; seed < (std::uint32_t) trials; ++seed)
        {
            const auto call = callFor (config, seed);
            const bool same = call[2].active == call[0].active && (! call[2].active || call[2].degree == call[0].degree);
            repeated += same ? 1 : 0;
        }

        EXPECT_GE ((float) repeated / trials, c.lowest) << "repetition " << c.repetitionPresetIndex;
        EXPECT_LE ((float) repeated / trials, c.highest) << "repetition " << c.repetitionPresetIndex;
    }
}

TEST (CallBuilder, OnlyTheRawPresetFourVariesByThreeDegrees)
{
    // Presets 4 and 5 share the repetition value 0.18, but only 4 varies a step by up to three
    // degrees. Step 2 repeats the first cell, so a jump of three from step 0 is mostly a variation.
    struct Case
    {
        int repetitionPresetIndex;
        float lowest, highest;
    };

    const Case cases[] { { 4, 0.1f, 1.0f }, { 5, 0.0f, 0.05f } };

    for (const auto& c : cases)
    {
        GeneratorConfig config;
        config.styleIndex = styleMotifStudy;
        config.steps = 4;
        config.registerProfileIndex = 2;
        config.repetitionPresetIndex = c.repetitionPresetIndex;

        int sounding = 0;
        int jumps = 0;

        for (std::uint32_t seed = 0; seed < 4000; ++seed)
        {
            const auto call = callFor (config, seed);

            if (call[0].active && call[2].active)
            {
                ++sounding;
                jumps += std::abs (call[2].degree - call[0].degree) == 3 ? 1 : 0;
            }
        }

        ASSERT_GT (sounding, 1000);
        EXPECT_GE ((float) jumps / (float) sounding, c.lowest) << "repetition " << c.repetitionPresetIndex;
        EXPECT_LE ((float) jumps / (float) sounding, c.highest) << "repetition " << c.repetitionPresetIndex;
    }
}

} // namespace
} // namespace QV
