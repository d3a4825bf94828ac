// The draw primitives decide every saved project's phrases, so these tests pin both the values
// they return and exactly how many generator outputs each one consumes.

#include "DrawCounting.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <set>

namespace QV
{
namespace
{

using testing::outputsBetween;
using testing::seededAt;

// The draw helpers read this generator's raw 32-bit outputs directly, so its sequence must match
// the standard algorithm exactly for saved phrases to replay the same.
TEST (Generator, IsTheStandardThirtyTwoBitMersenneTwister)
{
    // The published check value: the 10000th output for the default seed 5489.
    Rng rng;
    // Skipping 9999 outputs makes the next call return the 10000th one.
    rng.discard (9999);
    EXPECT_EQ (rng(), 4123659995u);
}

//==============================================================================
TEST (RandInt, RangesWithoutAChoiceReturnLowWithoutDrawing)
{
    // Each case is a range with at most one answer, either a single value or an inverted range.
    struct Case
    {
        int lo, hi, expected;
    };

    const Case cases[] {
        { 0, 0, 0 },
        { 5, 5, 5 },
        { -7, -7, -7 },
        { INT_MIN, INT_MIN, INT_MIN },
        { INT_MAX, INT_MAX, INT_MAX },
        // Inverted ranges hold no value: they answer lo and leave the generator alone.
        { 3, 2, 3 },
        { INT_MAX, INT_MIN, INT_MAX },
    };

    // Every case gets a fresh generator, and its copy from before the call must still compare
    // equal afterwards, which proves that no output was consumed.
    for (const auto& c : cases)
    {
        auto rng = seededAt (11);
        const auto before = rng;
        EXPECT_EQ (randInt (c.lo, c.hi, rng), c.expected) << c.lo << ".." << c.hi;
        EXPECT_EQ (rng, before) << c.lo << ".." << c.hi;
    }
}

// For a range whose size is a power of two, the mask is size minus one, so randInt never needs a
// redraw and spends one output per value.
TEST (RandInt, PowerOfTwoRangesTakeTheLowBitsOfExactlyOneOutput)
{
    struct Case
    {
        int lo, hi;
        std::uint32_t mask;
    };

    // For example, 10..17 holds eight values, so the mask is 0x7, and a raw output ending in
    // binary 101 gives 10 + 5 = 15. The last three ranges hold 2^31 and 2^32 values, where hi - lo
    // + 1 no longer fits in an int.
    const Case cases[] {
        { 0, 1, 0x1u },
        { 0, 3, 0x3u },
        { 10, 17, 0x7u },
        { -8, 7, 0xfu },
        { 0, 255, 0xffu },
        { 0, INT_MAX, 0x7fffffffu },
        { INT_MIN, -1, 0x7fffffffu },
        { INT_MIN, INT_MAX, 0xffffffffu },
    };

    for (const auto& c : cases)
    {
        auto rng = seededAt (2024);

        for (int i = 0; i < 200; ++i)
        {
            // replay performs the expected draw by hand, and after randInt the real generator must
            // equal it, which pins the cost at one output.
            auto replay = rng;
            const auto raw = static_cast<std::uint32_t> (replay());
            // The sum is widened to 64 bits so that INT_MIN plus a mask of 0xffffffff cannot
            // overflow; across the full int range the result still fits in an int.
            const auto expected = static_cast<std::int64_t> (c.lo) + (raw & c.mask);

            ASSERT_EQ (randInt (c.lo, c.hi, rng), expected) << c.lo << ".." << c.hi << " draw " << i;
            ASSERT_EQ (rng, replay) << c.lo << ".." << c.hi << " draw " << i;
        }
    }
}

// When the size is not a power of two, the mask is the smallest run of low ones covering size
// minus one, and any masked value at or above the size is rejected.
TEST (RandInt, OtherRangesRedrawWhileTheMaskedValueIsOutOfRange)
{
    struct Case
    {
        int lo, hi;
        std::uint32_t mask;
    };

    // randInt (0, 2) looks at two bits and redraws whenever both are set.
    const Case cases[] {
        { 0, 2, 0x3u },
        { 1, 5, 0x7u },
        { -3, 9, 0xfu },
        { 100, 116, 0x1fu },
        { -1000000, 1000000, 0x1fffffu },
    };

    for (const auto& c : cases)
    {
        // For -1000000..1000000 the range is 2000001, just below the mask 0x1fffff + 1 = 2097152,
        // so rejections are rare but possible.
        const auto range = static_cast<std::uint32_t> (c.hi - c.lo + 1);
        auto rng = seededAt (77);
        int redraws = 0;
        std::set<int> seen;

        for (int i = 0; i < 3000; ++i)
        {
            auto replay = rng;
            // This mirrors randInt's rejection loop: each rejected value costs one more output,
            // and replay stops right after the accepted one.
            auto masked = static_cast<std::uint32_t> (replay()) & c.mask;

            while (masked >= range)
            {
                ++redraws;
                masked = static_cast<std::uint32_t> (replay()) & c.mask;
            }

            const auto value = randInt (c.lo, c.hi, rng);
            ASSERT_EQ (value, c.lo + static_cast<int> (masked)) << c.lo << ".." << c.hi << " draw " << i;
            ASSERT_EQ (rng, replay) << c.lo << ".." << c.hi << " draw " << i;
            seen.insert (value);
        }

        // Three thousand draws must include at least one rejection, so the redraw path is really
        // exercised for every case.
        EXPECT_GT (redraws, 0) << c.lo << ".." << c.hi;

        // Only small ranges can be expected to show every value within 3000 draws; the
        // two-million-wide case is skipped.
        if (range <= 32)
        {
            EXPECT_EQ (seen.size(), range) << c.lo << ".." << c.hi;
        }
    }
}

//==============================================================================
TEST (Chance, CertainProbabilitiesAnswerWithoutDrawing)
{
    constexpr auto inf = std::numeric_limits<float>::infinity();

    struct Case
    {
        float p;
        bool expected;
    };

    // A probability at or below zero, including negative zero and minus infinity, always answers
    // false, and one at or above one always answers true, with no draw in either case.
    const Case cases[] { { 0.0f, false }, { -0.0f, false }, { -0.25f, false }, { -inf, false }, { 1.0f, true }, { 1.5f, true }, { inf, true } };

    for (const auto& c : cases)
    {
        auto rng = seededAt (5);
        const auto before = rng;
        EXPECT_EQ (chance (c.p, rng), c.expected) << c.p;
        EXPECT_EQ (rng, before) << c.p;
    }
}

// For a probability strictly between 0 and 1, chance turns one output into a unit value in [0, 1]
// and answers p > f.
TEST (Chance, OpenProbabilitiesCompareWithOneUnitValue)
{
    const float probabilities[] { 1.0e-9f, 0.12f, 0.5f, 0.82f, 0.99999994f };

    for (const auto p : probabilities)
    {
        auto rng = seededAt (9);
        int hits = 0;

        for (int i = 0; i < 1000; ++i)
        {
            auto replay = rng;
            // The output is converted to float before the multiply, so any rounding is single
            // precision; 0x1p-32f is exactly 2^-32, so the scaling itself adds no error.
            const auto f = static_cast<float> (static_cast<std::uint32_t> (replay())) * 0x1p-32f;
            const auto result = chance (p, rng);

            // The comparison is strict: a unit value equal to p answers false.
            ASSERT_EQ (result, p > f) << p << " draw " << i;
            ASSERT_EQ (rng, replay) << p << " draw " << i;
            hits += result ? 1 : 0;
        }

        // Besides the exact per-draw match, the overall hit rate must stay within 0.05 of p.
        EXPECT_NEAR (hits / 1000.0, p, 0.05) << p;
    }
}

TEST (Chance, UnitValueIsRoundedToSinglePrecisionBeforeTheComparison)
{
    // Outputs found by search whose float conversion rounds up: to 1.0f, and onto 0.5f exactly.
    // In double precision both would stay below, and the comparison would flip.
    struct Case
    {
        std::uint32_t seed;
        unsigned long long skip;
        std::uint32_t raw;
        float unit;
        float p;
    };

    const Case cases[] {
        { 293, 8197, 0xffffffceu, 1.0f, 0.99999994f },
        { 2313, 26925, 0x7fffffe8u, 0.5f, 0.5f },
    };

    for (const auto& c : cases)
    {
        // The three generators start from the same state, so the raw check, unitValue and chance
        // all see the same output.
        auto peek = seededAt (c.seed, c.skip);
        ASSERT_EQ (peek(), c.raw);

        auto forUnit = seededAt (c.seed, c.skip);
        EXPECT_EQ (unitValue (forUnit), c.unit);

        auto forChance = seededAt (c.seed, c.skip);
        // The rounded unit value is not below p (1.0f against 0.99999994f, and 0.5f against 0.5f),
        // so p > f is false, and chance still spends exactly one output.
        EXPECT_FALSE (chance (c.p, forChance)) << c.p;
        EXPECT_EQ (outputsBetween (seededAt (c.seed, c.skip), forChance), 1);
    }
}

//==============================================================================
TEST (RandChoice, ListsWithoutAChoiceDrawNothing)
{
    const std::vector<int> empty;
    const std::vector<int> single { 42 };
    const int negative[] { -7 };

    auto rng = seededAt (3);
    const auto before = rng;

    // Every overload, including the vector, braced-list and pointer-with-count forms, returns 0
    // for no entries and the only entry for one, without drawing.
    EXPECT_EQ (randChoice (empty, rng), 0);
    EXPECT_EQ (randChoice ({}, rng), 0);
    EXPECT_EQ (randChoice (nullptr, 0, rng), 0);
    EXPECT_EQ (randChoice (single, rng), 42);
    EXPECT_EQ (randChoice ({ 42 }, rng), 42);
    EXPECT_EQ (randChoice (negative, 1, rng), -7);
    // After all six calls the generator is unchanged.
    EXPECT_EQ (rng, before);
}

// All three overloads must pick values[randInt (0, size - 1)] and advance the generator exactly as
// that one randInt call does.
TEST (RandChoice, PicksTheEntryAtARandIntIndexInEveryForm)
{
    const std::vector<int> values { 10, 20, 30 };
    auto fromVector = seededAt (8);
    auto fromList = fromVector;
    auto fromPointer = fromVector;
    auto replay = fromVector;
    std::set<int> seen;

    for (int i = 0; i < 300; ++i)
    {
        const auto expected = values[static_cast<std::size_t> (randInt (0, 2, replay))];
        const auto picked = randChoice (values, fromVector);

        ASSERT_EQ (picked, expected) << "draw " << i;
        ASSERT_EQ (randChoice ({ 10, 20, 30 }, fromList), expected) << "draw " << i;
        ASSERT_EQ (randChoice (values.data(), values.size(), fromPointer), expected) << "draw " << i;
        ASSERT_EQ (fromVector, replay);
        ASSERT_EQ (fromList, replay);
        ASSERT_EQ (fromPointer, replay);
        seen.insert (picked);
    }

    // Over 300 picks each of the three entries appears.
    EXPECT_EQ (seen.size(), 3u);
}

//==============================================================================
TEST (PickN, ListsOfFewerThanTwoDrawNothing)
{
    struct Case
    {
        std::vector<int> values;
        int n;
        std::vector<int> expected;
    };

    // With fewer than two entries nothing is shuffled; the list is only cut to n, so {7} with n =
    // 0 gives an empty result.
    const Case cases[] {
        { {}, 0, {} },
        { {}, 3, {} },
        { { 7 }, 1, { 7 } },
        { { 7 }, 5, { 7 } },
        { { 7 }, 0, {} },
    };

    for (const auto& c : cases)
    {
        auto rng = seededAt (4);
        const auto before = rng;
        EXPECT_EQ (pickN (c.values, c.n, rng), c.expected) << "n " << c.n;
        EXPECT_EQ (rng, before);
    }
}

// pickN shuffles forward: at position k it draws an offset in 0..size-1-k and swaps k with k +
// offset, and the last position takes no draw.
TEST (PickN, EachPositionSwapsWithTheOffsetDrawnForIt)
{
    // Worked by hand for {a, b, c}: offset j0 in 0..2 swaps positions 0 and j0, then j1 in
    // 0..1 swaps positions 1 and 1 + j1.
    const std::vector<int> expectedByOffsets[3][2] {
        { { 10, 20, 30 }, { 10, 30, 20 } },
        { { 20, 10, 30 }, { 20, 30, 10 } },
        { { 30, 20, 10 }, { 30, 10, 20 } },
    };

    std::set<std::pair<int, int>> offsetsSeen;

    // Two hundred seeds are enough to reach all six offset pairs, as checked after the loop.
    for (std::uint32_t seed = 1; seed <= 200; ++seed)
    {
        auto rng = seededAt (seed);
        auto replay = rng;
        const auto j0 = randInt (0, 2, replay);
        const auto j1 = randInt (0, 1, replay);

        EXPECT_EQ (pickN ({ 10, 20, 30 }, 3, rng), expectedByOffsets[j0][j1]) << "seed " << seed;
        // The generator must end exactly where the two offset draws leave it, so pickN spends
        // nothing beyond them.
        EXPECT_EQ (rng, replay) << "seed " << seed;
        offsetsSeen.insert ({ j0, j1 });
    }

    EXPECT_EQ (offsetsSeen.size(), 6u);
}

TEST (PickN, CountCutsTheShuffledOrderWithoutChangingTheDraws)
{
    const std::vector<int> values { 0, 1, 2, 3, 4 };

    for (std::uint32_t seed = 1; seed <= 50; ++seed)
    {
        // Four draws with spans 4, 3, 2 and 1 are what a five-entry shuffle costs.
        auto replay = seededAt (seed);

        for (int span = 4; span >= 1; --span)
            randInt (0, span, replay);

        auto fullRng = seededAt (seed);
        // A count of 7 is larger than the list, so the whole shuffled list comes back.
        const auto full = pickN (values, 7, fullRng);
        EXPECT_EQ (fullRng, replay);

        auto sorted = full;
        std::sort (sorted.begin(), sorted.end());
        // Sorted, the result equals the input, which shows it is a permutation.
        EXPECT_EQ (sorted, values) << "seed " << seed;

        struct Cut
        {
            int n;
            std::size_t kept;
        };

        // A negative count keeps nothing; it is never read as a huge size.
        for (const auto cut : { Cut { 5, 5 }, Cut { 2, 2 }, Cut { 0, 0 }, Cut { -1, 0 }, Cut { INT_MIN, 0 } })
        {
            // Every cut spends the same four draws as the full shuffle and keeps that shuffle's
            // prefix, so even a count of zero or below still draws on a list of two or more.
            auto rng = seededAt (seed);
            const auto picked = pickN (values, cut.n, rng);
            EXPECT_EQ (picked, std::vector<int> (full.begin(), full.begin() + static_cast<std::ptrdiff_t> (cut.kept)))
                << "seed " << seed << " n " << cut.n;
            EXPECT_EQ (rng, replay) << "seed " << seed << " n " << cut.n;
        }
    }
}

} // namespace
} // namespace QV
