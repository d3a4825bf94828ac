// Style families and weights, stable degrees and note pools.

#include "DrawCounting.h"

#include <algorithm>
#include <climits>
#include <set>

namespace QV
{
namespace
{

using testing::seededAt;

// Builds a default config that differs only in the style index, so each profile is looked up with
// every other setting left at its default.
GeneratorConfig withStyle (int styleIndex)
{
    GeneratorConfig config;
    config.styleIndex = styleIndex;
    return config;
}

// Sets only the scale and the note-pool mode, the two inputs the stable-degree and note-pool cases
// vary; everything else stays default.
GeneratorConfig withPool (int scaleIndex, int notePoolModeIndex)
{
    GeneratorConfig config;
    config.scaleIndex = scaleIndex;
    config.notePoolModeIndex = notePoolModeIndex;
    return config;
}

// The case tables below are written with these scale indices, so they must stay in step with the
// order of the engine's scale list.
constexpr int chromatic = 0, major = 1, minorPentatonic = 15, bluesMinor = 16, diminishedHalfWhole = 23;
constexpr int minorTriad = 34, powerFifths = 35, rootAndFlatSeven = 36, diminishedSeventh = 41;

//==============================================================================
TEST (StyleProfile, EveryStyleHasItsFamilyAndWeights)
{
    // One expected style: its position in the style list, its display name, its family and the
    // eight weights of its profile.
    struct Row
    {
        int index;
        const char* name;
        const char* family;
        float anchor, wobble, rest, fill, cohesion, leap, tail, bounce;
    };

    // Rows run in index order from 0 to 45. Within a family most rows repeat the family's base
    // weights, and the columns that differ are per-style modifiers. For example, Sparse Acid's
    // rest is 0.20 + 0.12 = 0.32, and Hypno Acid's leap is 0.22 - 0.08 = 0.14.
    const Row rows[] {
        { 0, "Classic Acid", "acid", 0.28f, 0.26f, 0.20f, 0.20f, 0.66f, 0.22f, 0.70f, 0.20f },
        { 1, "Raw Acid", "acid", 0.28f, 0.26f, 0.20f, 0.28f, 0.66f, 0.22f, 0.70f, 0.20f },
        { 2, "Squelchy Acid", "acid", 0.28f, 0.26f, 0.20f, 0.20f, 0.66f, 0.22f, 0.70f, 0.20f },
        { 3, "Dark Acid", "acid", 0.28f, 0.26f, 0.20f, 0.20f, 0.66f, 0.22f, 0.70f, 0.20f },
        { 4, "Hypno Acid", "acid", 0.28f, 0.26f, 0.10f, 0.20f, 0.66f, 0.14f, 0.55f, 0.20f },
        { 5, "Sparse Acid", "acid", 0.28f, 0.26f, 0.32f, 0.20f, 0.66f, 0.22f, 0.70f, 0.20f },
        { 6, "Busy Acid", "acid", 0.28f, 0.26f, 0.14f, 0.20f, 0.66f, 0.22f, 0.70f, 0.20f },
        { 7, "Acid Stabs", "acid", 0.28f, 0.26f, 0.20f, 0.20f, 0.66f, 0.22f, 0.70f, 0.20f },
        { 8, "Acid Runner", "acid", 0.28f, 0.26f, 0.20f, 0.20f, 0.66f, 0.22f, 0.70f, 0.20f },
        { 9, "Acid Question/Answer", "acid", 0.28f, 0.26f, 0.20f, 0.20f, 0.66f, 0.22f, 0.70f, 0.20f },
        { 10, "Driving Techno", "techno", 0.35f, 0.12f, 0.24f, 0.20f, 0.70f, 0.14f, 0.70f, 0.20f },
        { 11, "Hypnotic Techno", "techno", 0.35f, 0.12f, 0.10f, 0.20f, 0.70f, 0.06f, 0.55f, 0.20f },
        { 12, "Minimal Techno", "techno", 0.35f, 0.12f, 0.28f, 0.20f, 0.70f, 0.14f, 0.70f, 0.20f },
        { 13, "Raw Warehouse", "house", 0.32f, 0.20f, 0.20f, 0.28f, 0.62f, 0.12f, 0.70f, 0.30f },
        { 14, "Tool Techno", "techno", 0.35f, 0.12f, 0.24f, 0.20f, 0.70f, 0.14f, 0.70f, 0.20f },
        { 15, "Dub Techno", "techno", 0.35f, 0.12f, 0.24f, 0.20f, 0.70f, 0.14f, 0.70f, 0.20f },
        { 16, "Industrial Techno", "techno", 0.35f, 0.12f, 0.24f, 0.20f, 0.70f, 0.14f, 0.70f, 0.20f },
        { 17, "Percussive Techno", "techno", 0.35f, 0.12f, 0.24f, 0.20f, 0.70f, 0.14f, 0.70f, 0.20f },
        { 18, "Loop Techno", "techno", 0.35f, 0.12f, 0.24f, 0.20f, 0.70f, 0.14f, 0.70f, 0.20f },
        { 19, "Broken Techno", "techno", 0.35f, 0.12f, 0.24f, 0.20f, 0.70f, 0.14f, 0.70f, 0.20f },
        { 20, "Jackin House", "house", 0.32f, 0.20f, 0.20f, 0.20f, 0.62f, 0.12f, 0.70f, 0.30f },
        { 21, "Deep House", "house", 0.32f, 0.20f, 0.20f, 0.20f, 0.62f, 0.12f, 0.70f, 0.30f },
        { 22, "Minimal House", "house", 0.32f, 0.20f, 0.28f, 0.20f, 0.62f, 0.12f, 0.70f, 0.30f },
        { 23, "Classic House", "house", 0.32f, 0.20f, 0.20f, 0.20f, 0.62f, 0.12f, 0.70f, 0.30f },
        { 24, "Tech House", "house", 0.32f, 0.20f, 0.20f, 0.20f, 0.62f, 0.12f, 0.70f, 0.30f },
        { 25, "Bass House", "house", 0.32f, 0.20f, 0.20f, 0.20f, 0.62f, 0.12f, 0.70f, 0.30f },
        { 26, "Shuffly House", "house", 0.32f, 0.20f, 0.20f, 0.20f, 0.62f, 0.12f, 0.70f, 0.30f },
        { 27, "Organ House-ish", "house", 0.32f, 0.20f, 0.20f, 0.20f, 0.62f, 0.12f, 0.70f, 0.30f },
        { 28, "House Stabline", "house", 0.32f, 0.20f, 0.20f, 0.20f, 0.62f, 0.12f, 0.70f, 0.30f },
        { 29, "House Bounce", "house", 0.32f, 0.20f, 0.20f, 0.20f, 0.62f, 0.12f, 0.70f, 0.30f },
        { 30, "90s Rave", "rave", 0.25f, 0.20f, 0.20f, 0.20f, 0.60f, 0.24f, 0.70f, 0.22f },
        { 31, "Dark Rave", "rave", 0.25f, 0.20f, 0.20f, 0.20f, 0.60f, 0.24f, 0.70f, 0.22f },
        { 32, "Rave Stab", "rave", 0.25f, 0.20f, 0.20f, 0.20f, 0.60f, 0.24f, 0.70f, 0.22f },
        { 33, "Electro Pulse", "rave", 0.25f, 0.20f, 0.20f, 0.20f, 0.60f, 0.24f, 0.70f, 0.22f },
        { 34, "Breaky Electro", "rave", 0.25f, 0.20f, 0.20f, 0.20f, 0.60f, 0.24f, 0.70f, 0.22f },
        { 35, "Detroit-ish", "other", 0.22f, 0.20f, 0.20f, 0.20f, 0.60f, 0.18f, 0.70f, 0.20f },
        { 36, "Proto-Trance", "other", 0.22f, 0.20f, 0.20f, 0.20f, 0.60f, 0.18f, 0.70f, 0.20f },
        { 37, "Hooverish Riff", "rave", 0.25f, 0.20f, 0.20f, 0.20f, 0.60f, 0.24f, 0.70f, 0.22f },
        { 38, "Motif Study", "other", 0.22f, 0.20f, 0.20f, 0.20f, 0.60f, 0.18f, 0.70f, 0.20f },
        { 39, "Rooted Groove", "other", 0.22f, 0.20f, 0.20f, 0.20f, 0.60f, 0.18f, 0.70f, 0.20f },
        { 40, "Repetitive Hook", "other", 0.22f, 0.20f, 0.20f, 0.20f, 0.60f, 0.18f, 0.70f, 0.20f },
        { 41, "Wide Answer", "other", 0.22f, 0.20f, 0.20f, 0.20f, 0.60f, 0.18f, 0.70f, 0.20f },
        { 42, "Tight Answer", "other", 0.22f, 0.20f, 0.20f, 0.20f, 0.60f, 0.18f, 0.70f, 0.20f },
        { 43, "Tension Builder", "other", 0.22f, 0.20f, 0.20f, 0.20f, 0.60f, 0.18f, 0.70f, 0.20f },
        { 44, "Resolver", "other", 0.22f, 0.20f, 0.20f, 0.20f, 0.60f, 0.18f, 0.70f, 0.20f },
        { 45, "Call Lead / Response Support", "other", 0.22f, 0.20f, 0.20f, 0.20f, 0.60f, 0.18f, 0.70f, 0.20f },
    };

    // Pins the list at 46 entries, so adding or removing a style fails here first rather than
    // through an out-of-range row index.
    ASSERT_EQ (GeneratorEngine::getStyles().size(), 46);

    for (const auto& row : rows)
    {
        // Labels every failure inside this iteration with the style's name, so a wrong weight
        // points straight at its row.
        SCOPED_TRACE (row.name);
        EXPECT_EQ (GeneratorEngine::getStyles()[row.index], juce::String (row.name));

        // EXPECT_FLOAT_EQ allows a few ulps of difference; the exact single-precision results are
        // pinned by the next test.
        const auto profile = GeneratorEngine::getStyleProfile (withStyle (row.index));
        EXPECT_EQ (profile.family, juce::String (row.family));
        EXPECT_FLOAT_EQ (profile.anchorChance, row.anchor);
        EXPECT_FLOAT_EQ (profile.wobbleChance, row.wobble);
        EXPECT_FLOAT_EQ (profile.restChance, row.rest);
        EXPECT_FLOAT_EQ (profile.fillChance, row.fill);
        EXPECT_FLOAT_EQ (profile.answerCohesion, row.cohesion);
        EXPECT_FLOAT_EQ (profile.leapChance, row.leap);
        EXPECT_FLOAT_EQ (profile.tailVariation, row.tail);
        EXPECT_FLOAT_EQ (profile.bounceChance, row.bounce);
    }
}

// The expected values are float expressions rather than literals, so they only match if the engine
// applies each modifier in float arithmetic.
TEST (StyleProfile, ModifiersAreAppliedInSinglePrecision)
{
    // 0.14f - 0.08f is one ulp away from the literal 0.06f; a draw landing between the two
    // would flip, so the computed value is the one that counts.
    const auto hypnotic = GeneratorEngine::getStyleProfile (withStyle (11));
    // Hypnotic Techno is the techno base leap of 0.14f minus 0.08f.
    EXPECT_EQ (hypnotic.leapChance, 0.14f - 0.08f);
    EXPECT_NE (hypnotic.leapChance, 0.06f);

    // Raw Acid adds 0.08f to the base fill, Sparse Acid adds 0.12f to the base rest, and Busy Acid
    // subtracts 0.06f from it; each result is compared exactly.
    EXPECT_EQ (GeneratorEngine::getStyleProfile (withStyle (1)).fillChance, 0.2f + 0.08f);
    EXPECT_EQ (GeneratorEngine::getStyleProfile (withStyle (5)).restChance, 0.2f + 0.12f);
    EXPECT_EQ (GeneratorEngine::getStyleProfile (withStyle (6)).restChance, 0.2f - 0.06f);
}

// Every field of an out-of-range style must equal Classic Acid's own profile exactly, not just
// approximately.
TEST (StyleProfile, AnIndexOutsideTheStylesMeansClassicAcid)
{
    const auto classic = GeneratorEngine::getStyleProfile (withStyle (0));

    // Covers one index below the valid range, the first two indices past the 46 styles, and both
    // int extremes. The lookup must therefore range-check without wrapping, indexing negatively or
    // overflowing.
    for (const auto index : { -1, 46, 47, INT_MIN, INT_MAX })
    {
        const auto profile = GeneratorEngine::getStyleProfile (withStyle (index));
        EXPECT_EQ (profile.family, classic.family) << index;
        EXPECT_EQ (profile.anchorChance, classic.anchorChance) << index;
        EXPECT_EQ (profile.wobbleChance, classic.wobbleChance) << index;
        EXPECT_EQ (profile.restChance, classic.restChance) << index;
        EXPECT_EQ (profile.fillChance, classic.fillChance) << index;
        EXPECT_EQ (profile.answerCohesion, classic.answerCohesion) << index;
        EXPECT_EQ (profile.leapChance, classic.leapChance) << index;
        EXPECT_EQ (profile.tailVariation, classic.tailVariation) << index;
        EXPECT_EQ (profile.bounceChance, classic.bounceChance) << index;
    }
}

//==============================================================================
TEST (StableDegrees, FollowTheSizeOfTheScale)
{
    // A scale index paired with the stable degrees it should give, in order.
    struct Case
    {
        int scale;
        std::vector<int> expected;
    };

    // Stable degrees are even degrees counted up from 0, and their number shrinks with the scale.
    // Going by the sizes the shuffle test uses, twelve degrees give four, five or six give three,
    // three give two, and two give only the root. Indices -1 and 42 lie outside the scale list and
    // get minor pentatonic's answer.
    const Case cases[] {
        { chromatic, { 0, 2, 4, 6 } },
        { major, { 0, 2, 4, 6 } },
        { diminishedHalfWhole, { 0, 2, 4, 6 } },
        { bluesMinor, { 0, 2, 4 } },
        { minorPentatonic, { 0, 2, 4 } },
        { diminishedSeventh, { 0, 2 } },
        { minorTriad, { 0, 2 } },
        { powerFifths, { 0 } },
        { rootAndFlatSeven, { 0 } },
        { -1, { 0, 2, 4 } },
        { 42, { 0, 2, 4 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (GeneratorEngine::stableDegreesForScale (withPool (c.scale, 1)), c.expected) << "scale " << c.scale;
}

//==============================================================================
TEST (NotePool, FixedModesDropDegreesTheScaleLacksAndDrawNothing)
{
    // A fixed pool mode and the exact pool it must return for a given scale, repeated entries
    // included.
    struct Case
    {
        int scale, mode;
        std::vector<int> expected;
    };

    // Each fixed mode 2 to 7 names a set list of degrees, and any degree at or past the scale size
    // is dropped. Mode 4 is 0, 0, 0, 1, 2, 4: minor triad (three degrees) loses the 4, and power
    // fifths loses both 2 and 4, leaving 0, 0, 0, 1. Mode 3 takes the whole scale, as chromatic's
    // twelve entries show.
    const Case cases[] {
        { powerFifths, 2, { 0, 1 } },
        { powerFifths, 3, { 0, 1 } },
        { powerFifths, 4, { 0, 0, 0, 1 } },
        { powerFifths, 5, { 0, 0, 1 } },
        { powerFifths, 6, { 0 } },
        { powerFifths, 7, { 0 } },
        { minorTriad, 2, { 0, 1, 2 } },
        { minorTriad, 4, { 0, 0, 0, 1, 2 } },
        { minorTriad, 5, { 0, 0, 1, 2 } },
        { minorTriad, 7, { 0, 2 } },
        { minorPentatonic, 2, { 0, 1, 2, 4 } },
        { minorPentatonic, 3, { 0, 1, 2, 3, 4 } },
        { minorPentatonic, 4, { 0, 0, 0, 1, 2, 4 } },
        { minorPentatonic, 5, { 0, 0, 4, 4, 1, 2 } },
        { minorPentatonic, 6, { 0, 2, 4 } },
        { minorPentatonic, 7, { 0, 2, 4 } },
        { chromatic, 7, { 0, 2, 4, 6 } },
        { chromatic, 3, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 } },
        // Unknown modes take the whole scale, unknown scales are minor pentatonic.
        { chromatic, 8, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 } },
        { powerFifths, -1, { 0, 1 } },
        { minorTriad, INT_MIN, { 0, 1, 2 } },
        { minorPentatonic, INT_MAX, { 0, 1, 2, 3, 4 } },
        { -1, 7, { 0, 2, 4 } },
        { 42, 4, { 0, 0, 0, 1, 2, 4 } },
    };

    for (const auto& c : cases)
    {
        // Every case starts from the same seed, and the comparison after the call requires fixed
        // modes to leave the generator state exactly as it was.
        auto rng = seededAt (21);
        const auto before = rng;
        EXPECT_EQ (GeneratorEngine::getNotePool (withPool (c.scale, c.mode), rng), c.expected)
            << "scale " << c.scale << " mode " << c.mode;
        EXPECT_EQ (rng, before) << "scale " << c.scale << " mode " << c.mode;
    }
}

// In modes 0 and 1 the first picked entries must equal pickN over all degrees, run on the same
// generator state. Mode 0 picks up to five degrees and mode 1 up to four. Mode 1 then appends the
// middle degree, size / 2: 5 gives 2, 3 gives 1, 6 gives 3 and 12 gives 6.
TEST (NotePool, ShuffledModesPickDistinctDegreesByTheShuffle)
{
    struct Case
    {
        int scale, mode;
        int size; // degrees in the scale
        int picked; // distinct degrees taken from the shuffle
        int appended; // the middle degree mode 1 adds, or -1
    };

    const Case cases[] {
        { chromatic, 0, 12, 5, -1 },
        { minorPentatonic, 0, 5, 5, -1 },
        { powerFifths, 0, 2, 2, -1 },
        { minorPentatonic, 1, 5, 4, 2 },
        { powerFifths, 1, 2, 2, 1 },
        { minorTriad, 1, 3, 3, 1 },
        { bluesMinor, 1, 6, 4, 3 },
        { chromatic, 1, 12, 4, 6 },
        { -1, 1, 5, 4, 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("scale " + std::to_string (c.scale) + " mode " + std::to_string (c.mode));

        std::vector<int> all;

        for (int degree = 0; degree < c.size; ++degree)
            all.push_back (degree);

        std::set<std::vector<int>> orders;

        for (std::uint32_t seed = 1; seed <= 40; ++seed)
        {
            auto rng = seededAt (seed);
            // The replay copy runs pickN from the identical start, so the state check below
            // requires getNotePool to consume exactly the draws pickN does, no more and no fewer.
            auto replay = rng;
            auto expected = pickN (all, c.picked, replay);

            if (c.appended >= 0)
                expected.push_back (c.appended);

            const auto pool = GeneratorEngine::getNotePool (withPool (c.scale, c.mode), rng);
            ASSERT_EQ (pool, expected) << "seed " << seed;
            ASSERT_EQ (rng, replay) << "seed " << seed;

            // Only the shuffled part must be distinct. The appended degree may repeat one of them;
            // minor triad, for instance, picks 0, 1 and 2 in some order and then appends 1.
            const std::set<int> distinct (pool.begin(), pool.begin() + c.picked);
            EXPECT_EQ (static_cast<int> (distinct.size()), c.picked);
            EXPECT_GE (*distinct.begin(), 0);
            EXPECT_LT (*distinct.rbegin(), c.size);
            orders.insert (pool);
        }

        // At least two different pools over 40 seeds shows the result really depends on the seed.
        // Power fifths in mode 0 has only two possible orders.
        EXPECT_GT (orders.size(), 1u);
    }
}

// A scale of n degrees costs n - 1 integer draws, randInt(0, span) for span running from n - 1
// down to 1. This holds even when fewer degrees are picked: chromatic picks five in mode 0 but
// still spends eleven draws.
TEST (NotePool, TheShuffleAdvancesTheGeneratorBySizeMinusOneIntegerDraws)
{
    for (const auto scale : { chromatic, minorPentatonic, minorTriad, powerFifths })
    {
        const auto size = scaleSize (scale);
        auto rng = seededAt (99);
        auto replay = rng;

        for (int span = size - 1; span >= 1; --span)
            randInt (0, span, replay);

        // The returned pool is ignored here; only how far the generator advanced is compared.
        GeneratorEngine::getNotePool (withPool (scale, 0), rng);
        EXPECT_EQ (rng, replay) << "scale " << scale;
    }
}

} // namespace
} // namespace QV
