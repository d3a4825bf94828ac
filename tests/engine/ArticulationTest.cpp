// Step articulation, the family passes over a finished phrase, and endings. What each draws,
// and in which order, decides every later draw of the builder's generator.

#include "DrawCounting.h"

#include <algorithm>
#include <climits>
#include <set>

namespace QV
{
namespace
{

using testing::outputsBetween;
using testing::seededAt;

// Tests for articulationForStep, GeneratorEngine::postProcessArticulation and
// GeneratorEngine::applyEnding, checking both the values they write and how many generator outputs
// they consume, in what order. Most tests copy the seeded generator into a replay and draw the
// expected chances from the replay in the order the code under test must draw them. They then run
// the code on the original and require the two generators to end equal, so a wrong order or an
// extra or missing draw fails even when the flags happen to match. Articulation and Settings turn
// the out-parameters and config indices into values a case table can hold, and outputsBetween
// counts draws where no replay is built.
struct Articulation
{
    // Starts at -1, a gate no case expects, so a value the call failed to write cannot pass.
    float gate = -1.0f;
    bool accent = true, slide = true, tie = true; // deliberately not the resting values
};

// The braced case lists rely on this member order: gate feel, connection, profile, slide profile,
// accent profile. The defaults 4, 2, 3, 2, 6 are the ones the "Defaults" cases exercise.
struct Settings
{
    int gateFeel = 4, connection = 2, profile = 3, slideProfile = 2, accentProfile = 6;

    // Copies only the five indices into a default-constructed GeneratorConfig, so every other
    // field keeps its default.
    GeneratorConfig config() const
    {
        GeneratorConfig c;
        c.gateFeelIndex = gateFeel;
        c.connectionFeelIndex = connection;
        c.articulationProfileIndex = profile;
        c.slideProfileIndex = slideProfile;
        c.accentProfileIndex = accentProfile;
        return c;
    }
};

// Settings under which no stage draws: the fixed gate of feel 2 and nothing else.
constexpr Settings quiet { 2, 9, 0, 0, 0 };

// The generator is taken by reference and advanced in place, so callers can compare it afterwards
// with a saved copy or a replay.
Articulation articulate (int step, bool active, const Settings& settings, Rng& rng)
{
    Articulation a;
    articulationForStep (step, active, settings.config(), a.gate, a.accent, a.slide, a.tie, rng);
    return a;
}

//==============================================================================
TEST (ArticulationForStep, AnInactiveStepRestsAndDrawsNothing)
{
    // Includes the random gate feel 5, which draws when active, so an inactive step must skip even
    // that draw.
    const Settings cases[] { {}, { 5, 3, 3, 4, 7 }, { 5, 5, 2, 5, 1 }, quiet };

    for (const auto& settings : cases)
    {
        for (int step = 0; step < 8; ++step)
        {
            // A fresh generator for each step means rng == before compares only against what this
            // one call could have moved.
            auto rng = seededAt (31);
            const auto before = rng;
            const auto a = articulate (step, false, settings, rng);

            EXPECT_EQ (a.gate, 0.82f);
            EXPECT_FALSE (a.accent);
            EXPECT_FALSE (a.slide);
            EXPECT_FALSE (a.tie);
            EXPECT_EQ (rng, before);
        }
    }
}

TEST (ArticulationForStep, GateFollowsFeelThenConnectionThenProfile)
{
    struct Case
    {
        int gateFeel, connection, profile, step;
        float expected;
    };

    // The cases describe feel 4 as position-dependent: steps 0 to 4 give 0.55 to 1.15, step 7
    // repeats the step 2 value and step 14 the step 4 value, which fits a cycle of five. Feels 6
    // and -1 fall back to feel 2's 0.82. Connection 9 leaves the feel's gate as it is. Connection
    // 1 raises 0.45 to 0.6, lowers 1.15 to 0.85 and keeps 0.82. Profile 3 lifts 0.62 and 0.45 to
    // 0.88 but keeps the defaults' 1.05.
    const Case cases[] {
        // Gate feels alone.
        { 0, 9, 0, 0, 0.45f },
        { 1, 9, 0, 0, 0.6f },
        { 2, 9, 0, 0, 0.82f },
        { 3, 9, 0, 0, 1.15f },
        { 6, 9, 0, 0, 0.82f },
        { -1, 9, 0, 0, 0.82f },
        { 4, 9, 0, 0, 0.55f },
        { 4, 9, 0, 1, 0.7f },
        { 4, 9, 0, 2, 0.85f },
        { 4, 9, 0, 3, 1.0f },
        { 4, 9, 0, 4, 1.15f },
        { 4, 9, 0, 7, 0.85f },
        { 4, 9, 0, 14, 1.15f },
        { 4, 9, 0, -1, 1.15f }, // a negative position counts back from the pattern's end
        // Connection feels.
        { 3, 0, 0, 0, 0.62f },
        { 0, 0, 0, 0, 0.45f },
        { 0, 1, 0, 0, 0.6f },
        { 2, 1, 0, 0, 0.82f },
        { 3, 1, 0, 0, 0.85f },
        { 0, 2, 0, 0, 1.05f },
        { 3, 2, 0, 0, 1.15f },
        { 0, 3, 0, 0, 1.05f },
        { 3, 4, 0, 0, 1.15f },
        { 0, 4, 0, 0, 0.45f },
        { 0, 5, 0, 0, 1.05f },
        // Articulation profiles after the connection feel.
        { 3, 0, 3, 0, 0.88f },
        { 3, 9, 1, 0, 0.68f },
        { 0, 9, 2, 0, 0.95f },
        { 0, 9, 3, 0, 0.88f },
        { 2, 9, 4, 0, 0.55f },
        { 0, 9, 5, 0, 1.05f },
        { 2, 9, 6, 0, 0.5f },
        { 3, 9, 7, 0, 1.15f },
        { 0, 9, 8, 0, 0.95f },
        { 3, 9, -1, 0, 1.15f },
        { 3, 9, 9, 0, 1.15f },
        // Defaults: gate feel 4, connection 2, profile 3.
        { 4, 2, 3, 0, 1.05f },
        { 4, 2, 3, 1, 1.05f },
        { 4, 2, 3, 3, 1.05f },
        { 4, 2, 3, 4, 1.15f },
    };

    for (const auto& c : cases)
    {
        // Five seeds per case show the gate of these feels does not depend on the generator.
        for (std::uint32_t seed = 1; seed <= 5; ++seed)
        {
            auto rng = seededAt (seed);
            const auto a = articulate (c.step, true, { c.gateFeel, c.connection, c.profile, 2, 6 }, rng);
            EXPECT_EQ (a.gate, c.expected) << "feel " << c.gateFeel << " connection " << c.connection
                                           << " profile " << c.profile << " step " << c.step;
        }
    }
}

TEST (ArticulationForStep, RandomGateFeelScalesOneUnitValueInSinglePrecision)
{
    // Both trackers start outside the expected range, so the first gate sets each of them.
    auto low = 2.0f, high = 0.0f;

    for (std::uint32_t seed = 1; seed <= 2000; ++seed)
    {
        auto rng = seededAt (seed);
        auto replay = rng;
        // Draws the one unit value from the replay that feel 5 should consume. For example, u =
        // 0.5 must give 0.45 + 0.4 = 0.85.
        const auto u = unitValue (replay);
        const auto a = articulate (3, true, { 5, 9, 0, 0, 0 }, rng);

        // The exact float comparison requires the product and sum to be done in single precision,
        // as written here.
        ASSERT_EQ (a.gate, 0.45f + 0.8f * u) << "seed " << seed;
        // Equal generators show the random gate is the only draw when connection 9 and zeroed
        // profiles add none.
        ASSERT_EQ (rng, replay) << "seed " << seed;
        low = std::min (low, a.gate);
        high = std::max (high, a.gate);
    }

    // The first two checks hold the gate inside 0.45 to 1.25; the last two require 2000 seeds to
    // reach near both ends, so a narrowed scale fails.
    EXPECT_GE (low, 0.45f);
    EXPECT_LE (high, 1.25f);
    EXPECT_LT (low, 0.5f);
    EXPECT_GT (high, 1.2f);
}

TEST (ArticulationForStep, ConsumesOneOutputPerChanceOfEveryStage)
{
    struct Case
    {
        Settings settings;
        int step, outputs;
    };

    // Some stages draw only on certain steps. Accent profile 4 draws on step 3 but not on step 2,
    // and accent profile 6 draws on step 9 but not on step 8. Slide profile 8 and accent profile
    // -1 draw nothing. The busiest case, { 5, 3, 3, 5, 7 } on step 6, takes six outputs.
    const Case cases[] {
        // Defaults: accent and slide of profile 3, the slide again, the accent off the downbeats.
        { {}, 0, 3 },
        { {}, 1, 4 },
        { {}, 4, 3 },
        { {}, 7, 4 },
        { quiet, 0, 0 },
        { { 5, 9, 0, 0, 0 }, 0, 1 },
        { { 2, 0, 0, 0, 0 }, 0, 0 },
        { { 2, 1, 0, 0, 0 }, 0, 0 },
        { { 2, 3, 0, 0, 0 }, 0, 1 },
        { { 2, 4, 0, 0, 0 }, 0, 1 },
        { { 2, 5, 0, 0, 0 }, 0, 1 },
        { { 2, 9, 1, 0, 0 }, 0, 1 },
        { { 2, 9, 3, 0, 0 }, 0, 2 },
        { { 2, 9, 4, 0, 0 }, 0, 0 },
        { { 2, 9, 5, 0, 0 }, 0, 1 },
        { { 2, 9, 6, 0, 0 }, 0, 1 },
        { { 2, 9, 7, 0, 0 }, 0, 2 },
        { { 2, 9, 8, 0, 0 }, 0, 1 },
        { { 2, 9, 0, 1, 0 }, 0, 1 },
        { { 2, 9, 0, 5, 0 }, 1, 1 },
        { { 2, 9, 0, 7, 0 }, 0, 1 },
        { { 2, 9, 0, 8, 0 }, 0, 0 },
        { { 2, 9, 0, 0, 3 }, 0, 1 },
        { { 2, 9, 0, 0, 4 }, 2, 0 },
        { { 2, 9, 0, 0, 4 }, 3, 1 },
        { { 2, 9, 0, 0, 5 }, 1, 0 },
        { { 2, 9, 0, 0, 6 }, 8, 0 },
        { { 2, 9, 0, 0, 6 }, 9, 1 },
        { { 2, 9, 0, 0, -1 }, 1, 0 },
        { { 5, 3, 3, 5, 7 }, 6, 6 },
    };

    for (const auto& c : cases)
    {
        // Twenty seeds per case require the count to be the same whatever the earlier chances
        // returned.
        for (std::uint32_t seed = 1; seed <= 20; ++seed)
        {
            auto rng = seededAt (seed);
            const auto before = rng;
            articulate (c.step, true, c.settings, rng);
            EXPECT_EQ (outputsBetween (before, rng, 10), c.outputs)
                << "feel " << c.settings.gateFeel << " connection " << c.settings.connection << " profile "
                << c.settings.profile << " slide " << c.settings.slideProfile << " accent "
                << c.settings.accentProfile << " step " << c.step;
        }
    }
}

// Selects which of the three output flags a case checks.
enum class Decided
{
    accent,
    slide,
    tie
};

// Each case is one decision that must equal chance (p) drawn from the replay, or a fixed value
// that costs no draw. Across 300 seeds a drawn decision must take both values, so a probability of
// 0 or 1 would fail.
TEST (ArticulationForStep, EachSingleDecisionIsOneChanceOrAFixedValue)
{
    struct Case
    {
        Settings settings;
        int step;
        Decided what;
        float probability; // below zero: no draw, the value is 'fixed'
        // The value a no-draw case must always produce.
        bool fixed;
    };

    // Slide profile 5 draws 0.04 on steps 0, 1 and 5 and 0.32 on steps 2, 3 and 14, which fits the
    // second half of each group of four. Accent profile 5 fixes true on steps 0 and 12 and false
    // on step 2. Accent profile 6 fixes true on step 4 and draws 0.12 on step 5. Slide and accent
    // profiles of 9 leave the profile's own chance in force.
    const Case cases[] {
        { { 2, 3, 0, 0, 0 }, 0, Decided::tie, 0.25f, false },
        { { 2, 4, 0, 0, 0 }, 0, Decided::tie, 0.18f, false },
        { { 2, 5, 0, 0, 0 }, 0, Decided::tie, 0.12f, false },
        { { 2, 2, 0, 0, 0 }, 0, Decided::tie, -1.0f, false },
        { { 2, 9, 2, 0, 0 }, 0, Decided::tie, 0.12f, false },
        { { 2, 9, 1, 9, 9 }, 0, Decided::accent, 0.25f, false },
        { { 2, 9, 6, 9, 9 }, 0, Decided::accent, 0.35f, false },
        { { 2, 9, 8, 9, 9 }, 0, Decided::accent, 0.12f, false },
        { { 2, 9, 5, 9, 9 }, 0, Decided::slide, 0.18f, false },
        { { 2, 9, 4, 9, 9 }, 0, Decided::slide, -1.0f, false },
        // The slide profile replaces the profile's slide; outside 0..7 it keeps it.
        { { 2, 9, 0, 0, 0 }, 0, Decided::slide, -1.0f, false },
        { { 2, 9, 0, 1, 0 }, 0, Decided::slide, 0.06f, false },
        { { 2, 9, 0, 2, 0 }, 0, Decided::slide, 0.16f, false },
        { { 2, 9, 0, 3, 0 }, 0, Decided::slide, 0.28f, false },
        { { 2, 9, 0, 4, 0 }, 0, Decided::slide, 0.42f, false },
        { { 2, 9, 0, 5, 0 }, 0, Decided::slide, 0.04f, false },
        { { 2, 9, 0, 5, 0 }, 1, Decided::slide, 0.04f, false },
        { { 2, 9, 0, 5, 0 }, 2, Decided::slide, 0.32f, false },
        { { 2, 9, 0, 5, 0 }, 3, Decided::slide, 0.32f, false },
        { { 2, 9, 0, 5, 0 }, 5, Decided::slide, 0.04f, false },
        { { 2, 9, 0, 5, 0 }, 14, Decided::slide, 0.32f, false },
        { { 2, 9, 0, 6, 0 }, 0, Decided::slide, 0.18f, false },
        { { 2, 9, 0, 7, 0 }, 0, Decided::slide, 0.18f, false },
        { { 2, 9, 0, 8, 0 }, 0, Decided::slide, -1.0f, false },
        // The accent profile replaces the profile's accent.
        { { 2, 9, 0, 0, 0 }, 0, Decided::accent, -1.0f, false },
        { { 2, 9, 0, 0, 1 }, 0, Decided::accent, 0.14f, false },
        { { 2, 9, 0, 0, 2 }, 0, Decided::accent, 0.24f, false },
        { { 2, 9, 0, 0, 3 }, 0, Decided::accent, 0.38f, false },
        { { 2, 9, 0, 0, 4 }, 1, Decided::accent, 0.5f, false },
        { { 2, 9, 0, 0, 4 }, 4, Decided::accent, -1.0f, false },
        { { 2, 9, 0, 0, 4 }, 6, Decided::accent, -1.0f, false },
        { { 2, 9, 0, 0, 5 }, 0, Decided::accent, -1.0f, true },
        { { 2, 9, 0, 0, 5 }, 12, Decided::accent, -1.0f, true },
        { { 2, 9, 0, 0, 5 }, 2, Decided::accent, -1.0f, false },
        { { 2, 9, 0, 0, 6 }, 4, Decided::accent, -1.0f, true },
        { { 2, 9, 0, 0, 6 }, 5, Decided::accent, 0.12f, false },
        { { 2, 9, 0, 0, 7 }, 0, Decided::accent, 0.22f, false },
        { { 2, 9, 0, 0, 8 }, 0, Decided::accent, -1.0f, false },
    };

    for (const auto& c : cases)
    {
        // Collects every value the flag takes across seeds, for the spread check after the loop.
        std::set<bool> outcomes;

        for (std::uint32_t seed = 1; seed <= 300; ++seed)
        {
            auto rng = seededAt (seed);
            auto replay = rng;
            // A fixed case draws nothing from the replay, so the rng == replay check then proves
            // the call drew nothing as well.
            const auto expected = c.probability < 0.0f ? c.fixed : chance (c.probability, replay);
            const auto a = articulate (c.step, true, c.settings, rng);
            const auto actual = c.what == Decided::accent ? a.accent : c.what == Decided::slide ? a.slide
                                                                                                : a.tie;

            ASSERT_EQ (actual, expected) << "profile " << c.settings.profile << " slide "
                                         << c.settings.slideProfile << " accent " << c.settings.accentProfile
                                         << " connection " << c.settings.connection << " step " << c.step
                                         << " seed " << seed;
            ASSERT_EQ (rng, replay);
            outcomes.insert (actual);
        }

        // Fixed cases must be constant for all 300 seeds; drawn ones must show both true and
        // false.
        EXPECT_EQ (outcomes.size(), c.probability < 0.0f ? 1u : 2u) << "p " << c.probability;
    }
}

TEST (ArticulationForStep, ProfileDrawsTheAccentBeforeTheSlide)
{
    struct Case
    {
        int profile;
        float accentChance, slideChance;
    };

    // Each case gives two different chances, so drawing the slide before the accent would give the
    // wrong flags for some seeds.
    for (const auto& c : { Case { 3, 0.35f, 0.28f }, Case { 7, 0.32f, 0.08f } })
    {
        for (std::uint32_t seed = 1; seed <= 300; ++seed)
        {
            auto rng = seededAt (seed);
            auto replay = rng;
            const auto accent = chance (c.accentChance, replay);
            const auto slide = chance (c.slideChance, replay);
            // Slide and accent profiles of 9 keep the profile's own chances, leaving only these
            // two draws.
            const auto a = articulate (0, true, { 2, 9, c.profile, 9, 9 }, rng);

            ASSERT_EQ (a.accent, accent) << "profile " << c.profile << " seed " << seed;
            ASSERT_EQ (a.slide, slide) << "profile " << c.profile << " seed " << seed;
            ASSERT_EQ (rng, replay);
        }
    }
}

TEST (ArticulationForStep, ATieFromTheConnectionFeelIsNotDrawnAgain)
{
    std::set<bool> firstTies;

    for (std::uint32_t seed = 1; seed <= 300; ++seed)
    {
        auto rng = seededAt (seed);
        auto replay = rng;
        // Connection feel 3 ties with chance 0.25 first; profile 2's 0.12 tie is drawn only when
        // that first chance failed.
        const auto connectionTie = chance (0.25f, replay);
        // When the connection already tied, the replay skips the second draw, so rng == replay
        // shows the call skipped it too.
        const auto expected = connectionTie ? true : chance (0.12f, replay);
        const auto a = articulate (0, true, { 2, 3, 2, 0, 0 }, rng);

        ASSERT_EQ (a.tie, expected) << "seed " << seed;
        ASSERT_EQ (rng, replay) << "seed " << seed;
        firstTies.insert (connectionTie);
    }

    // Both branches must occur among the seeds, so the skip and the second draw are both
    // exercised.
    EXPECT_EQ (firstTies.size(), 2u);
}

TEST (ArticulationForStep, DefaultsAccentDownbeatsAndRedrawTheSlide)
{
    for (std::uint32_t seed = 1; seed <= 300; ++seed)
    {
        for (const auto step : { 0, 1, 4, 6 })
        {
            auto rng = seededAt (seed);
            auto replay = rng;
            replay.discard (2); // the profile's accent and slide, both replaced
            const auto slide = chance (0.16f, replay);
            // Steps 0 and 4 are multiples of four, so accent profile 6 fixes the accent and draws
            // nothing more. Steps 1 and 6 draw 0.12, which gives three outputs on downbeats and
            // four elsewhere, as in the count table above.
            const auto accent = step % 4 == 0 ? true : chance (0.12f, replay);
            const auto a = articulate (step, true, {}, rng);

            ASSERT_EQ (a.slide, slide) << "step " << step << " seed " << seed;
            ASSERT_EQ (a.accent, accent) << "step " << step << " seed " << seed;
            ASSERT_FALSE (a.tie);
            ASSERT_EQ (rng, replay);
        }
    }
}

//==============================================================================
std::vector<Step> activePhrase (std::initializer_list<int> degrees, float gate = 0.9f)
{
    std::vector<Step> phrase;

    for (const auto degree : degrees)
    {
        Step step;
        step.active = true;
        step.degree = degree;
        step.gate = gate;
        phrase.push_back (step);
    }

    return phrase;
}

// Sets only the style index; every other field keeps its GeneratorConfig default.
GeneratorConfig styled (int styleIndex)
{
    GeneratorConfig config;
    config.styleIndex = styleIndex;
    return config;
}

// Style indices as the generator numbers them; the tests use them only as given.
constexpr int classicAcid = 0, drivingTechno = 10, deepHouse = 21, ravestab = 32, electroPulse = 33,
              hooverish = 37, detroit = 35, callLead = 45;

// Checks only the pitch and activity fields, because the passes may change gate, accent, slide and
// tie.
void expectPitchAndActivityUnchanged (const std::vector<Step>& after, const std::vector<Step>& before)
{
    ASSERT_EQ (after.size(), before.size());

    for (std::size_t i = 0; i < after.size(); ++i)
    {
        EXPECT_EQ (after[i].active, before[i].active) << "step " << i;
        EXPECT_EQ (after[i].degree, before[i].degree) << "step " << i;
        EXPECT_EQ (after[i].midiNote, before[i].midiNote) << "step " << i;
        EXPECT_EQ (after[i].octaveOffset, before[i].octaveOffset) << "step " << i;
    }
}

TEST (PostProcessArticulation, AcidKeepsTheFirstThirdOfTheSlides)
{
    struct Case
    {
        int steps, limit;
    };

    // The limits fit a third of the step count rounded up. For example, 16 steps keep 6 slides, 8
    // keep 3, and 2 keep 1.
    const Case cases[] { { 16, 6 }, { 12, 4 }, { 8, 3 }, { 4, 2 }, { 3, 1 }, { 2, 1 }, { 1, 1 } };

    for (const auto& c : cases)
    {
        for (const auto inactiveEvery : { 0, 1, 2 }) // none, all, or every second step a rest
        {
            for (std::uint32_t seed = 1; seed <= 20; ++seed)
            {
                std::vector<Step> phrase (static_cast<std::size_t> (c.steps));

                for (int i = 0; i < c.steps; ++i)
                {
                    auto& step = phrase[static_cast<std::size_t> (i)];
                    // With inactiveEvery 1 neither clause holds, so every step rests. With 2, odd
                    // steps rest.
                    step.active = inactiveEvery == 0 || (inactiveEvery == 2 && i % 2 == 0);
                    step.degree = i * 5;
                    step.slide = true;
                }

                auto rng = seededAt (seed);
                GeneratorEngine::postProcessArticulation (phrase, styled (classicAcid), rng);

                // The same limit holds with any pattern of rests and for every seed, so the kept
                // slides are counted by position, not by active step.
                for (int i = 0; i < c.steps; ++i)
                    ASSERT_EQ (phrase[static_cast<std::size_t> (i)].slide, i < c.limit)
                        << c.steps << " steps, rests " << inactiveEvery << ", step " << i << ", seed " << seed;
            }
        }
    }
}

TEST (PostProcessArticulation, AcidSlidesOnlyIntoNearDegreesAndTiesOnlyIntoVeryNearOnes)
{
    struct Case
    {
        int first, second;
        bool canSlide, canTie;
    };

    // The cases describe the rule by distance between degrees. A distance of 0 can only tie, 1 or
    // 2 can do both, 3 can only slide, and 4 or more can do neither. The INT_MAX and INT_MIN pairs
    // require extreme opposite degrees to count as far apart, and equal extremes to count as
    // distance 0.
    const Case cases[] {
        { 0, 0, false, true },
        { 0, 1, true, true },
        { 3, 1, true, true },
        { 0, 3, true, false },
        { 7, 4, true, false },
        { 0, 4, false, false },
        { 0, 9, false, false },
        { INT_MAX, INT_MIN, false, false },
        { INT_MIN, INT_MAX, false, false },
        { INT_MAX, INT_MAX, false, true },
    };

    for (const auto& c : cases)
    {
        // With 400 seeds, "can" means both values appeared, and "cannot" means the flag never
        // changed from false.
        std::set<bool> slides, ties;

        for (std::uint32_t seed = 1; seed <= 400; ++seed)
        {
            auto phrase = activePhrase ({ c.first, c.second });
            auto rng = seededAt (seed);
            GeneratorEngine::postProcessArticulation (phrase, styled (classicAcid), rng);

            slides.insert (phrase[0].slide);
            ties.insert (phrase[0].tie);

            if (phrase[0].tie)
            {
                // A tied step must have its gate lengthened to at least 1.05.
                EXPECT_GE (phrase[0].gate, 1.05f);
            }

            EXPECT_FALSE (phrase[1].slide); // nothing follows the last step
            EXPECT_FALSE (phrase[1].tie);
        }

        EXPECT_EQ (slides.size(), c.canSlide ? 2u : 1u) << c.first << " -> " << c.second;
        EXPECT_EQ (ties.size(), c.canTie ? 2u : 1u) << c.first << " -> " << c.second;
    }
}

TEST (PostProcessArticulation, AcidDrawsStepByStepInItsOrder)
{
    // Degrees 0, 2, 7: step 0 is a downbeat root moving by two, step 1 leaps by five, step 2 is last.
    for (std::uint32_t seed = 1; seed <= 300; ++seed)
    {
        auto phrase = activePhrase ({ 0, 2, 7 });
        auto rng = seededAt (seed);
        auto replay = rng;

        // Step 0 is both a downbeat and degree 0, so both accent chances are drawn even when the
        // first already succeeded.
        const auto downbeatAccent = chance (0.55f, replay);
        const auto rootAccent = chance (0.45f, replay);
        const auto slide0 = chance (0.28f, replay);
        const auto tie0 = chance (0.16f, replay);
        // The short-circuit keeps the replay from drawing the shortening roll when a slide or tie
        // won, matching the code's own skip.
        const auto shorten0 = ! slide0 && ! tie0 && chance (0.35f, replay);
        // Steps 1 and 2 get no slide, tie or accent draws here, only the shortening roll each.
        const auto shorten1 = chance (0.35f, replay);
        const auto shorten2 = chance (0.35f, replay);

        GeneratorEngine::postProcessArticulation (phrase, styled (classicAcid), rng);

        ASSERT_EQ (rng, replay) << "seed " << seed;
        EXPECT_EQ (phrase[0].accent, downbeatAccent || rootAccent);
        EXPECT_EQ (phrase[0].slide, slide0);
        EXPECT_EQ (phrase[0].tie, tie0);
        // A tie sets the gate to 1.05 and shortening sets it to 0.82; otherwise the 0.9 from
        // activePhrase stays.
        EXPECT_EQ (phrase[0].gate, tie0 ? 1.05f : shorten0 ? 0.82f
                                                           : 0.9f);
        EXPECT_FALSE (phrase[1].accent);
        EXPECT_EQ (phrase[1].gate, shorten1 ? 0.82f : 0.9f);
        EXPECT_EQ (phrase[2].gate, shorten2 ? 0.82f : 0.9f);
    }
}

TEST (PostProcessArticulation, AcidCarriedFlagsSkipTheShorteningRoll)
{
    // A single step already tied at gate 1.2 stands for flags carried in from earlier stages.
    auto phrase = activePhrase ({ 5 }, 1.2f);
    phrase[0].tie = true;
    auto rng = seededAt (1);
    auto replay = rng;
    chance (0.55f, replay); // the downbeat accent; degree 5 gets no root accent

    GeneratorEngine::postProcessArticulation (phrase, styled (classicAcid), rng);

    // Only the downbeat accent was drawn, so the carried tie must skip the shortening roll, and
    // the gate must stay 1.2.
    EXPECT_EQ (rng, replay);
    EXPECT_EQ (phrase[0].gate, 1.2f);
}

TEST (PostProcessArticulation, TechnoDropsSlidesAccentsDownbeatsAndShortens)
{
    for (std::uint32_t seed = 1; seed <= 300; ++seed)
    {
        auto phrase = activePhrase ({ 0, 1, 2, 3, 4, 5, 6, 7, 8 }, 0.9f);

        for (auto& step : phrase)
            step.slide = true;

        // Step 4 is a downbeat, so resting it shows that a rest loses the extra downbeat roll.
        phrase[2].active = false;
        phrase[4].active = false;
        const auto before = phrase;

        auto rng = seededAt (seed);
        const auto start = rng;
        GeneratorEngine::postProcessArticulation (phrase, styled (drivingTechno), rng);

        // Seven active steps roll once each, the active downbeats 0 and 8 once more.
        EXPECT_EQ (outputsBetween (start, rng, 20), 9);
        expectPitchAndActivityUnchanged (phrase, before);

        for (std::size_t i = 0; i < phrase.size(); ++i)
        {
            const auto& step = phrase[i];
            // Slides are cleared on every active step and left as set on rests.
            EXPECT_EQ (step.slide, ! step.active) << "step " << i;

            if (i % 4 != 0 || ! step.active)
            {
                EXPECT_FALSE (step.accent) << "step " << i;
            }

            // An active step is either shortened to 0.62 or keeps its 0.9; a rest keeps 0.9.
            EXPECT_TRUE (step.gate == 0.9f || (step.active && step.gate == 0.62f)) << "step " << i;
            EXPECT_FALSE (step.tie);
        }
    }
}

TEST (PostProcessArticulation, HouseAccentsAndLengthensOffbeatsAndTiesAnywhere)
{
    std::set<std::size_t> tiedPositions;

    for (std::uint32_t seed = 1; seed <= 300; ++seed)
    {
        auto phrase = activePhrase ({ 0, 1, 2, 3, 4, 5, 6 }, 0.5f);
        phrase[3].active = false;
        const auto before = phrase;

        auto rng = seededAt (seed);
        const auto start = rng;
        GeneratorEngine::postProcessArticulation (phrase, styled (deepHouse), rng);

        // Six active steps roll a tie each; the active odd steps 1 and 5 roll twice more.
        EXPECT_EQ (outputsBetween (start, rng, 20), 10);
        expectPitchAndActivityUnchanged (phrase, before);

        for (std::size_t i = 0; i < phrase.size(); ++i)
        {
            const auto& step = phrase[i];
            // Only active odd positions count as offbeats, which are the only steps that may get
            // an accent or the lengthened gate.
            const auto offbeat = i % 2 != 0 && step.active;

            if (! offbeat)
            {
                EXPECT_FALSE (step.accent) << "step " << i;
                EXPECT_EQ (step.gate, 0.5f) << "step " << i;
            }
            else
            {
                // A lengthened offbeat gets 0.92; otherwise it keeps the 0.5 it started with.
                EXPECT_TRUE (step.gate == 0.5f || step.gate == 0.92f) << "step " << i;
            }

            EXPECT_FALSE (step.slide);

            if (step.tie)
                tiedPositions.insert (i);
        }

        // The rest at position 3 never ties, while every active position, including the last, ties
        // for some seed.
        EXPECT_FALSE (phrase[3].tie);
    }

    EXPECT_EQ (tiedPositions, (std::set<std::size_t> { 0, 1, 2, 4, 5, 6 }));
}

TEST (PostProcessArticulation, OtherFamiliesAndEmptyPhrasesAreLeftAlone)
{
    auto sample = activePhrase ({ 0, 1, 0, 2, 0, 3 }, 1.1f);
    sample[1].slide = true;
    sample[2].active = false;
    sample[2].slide = true;
    sample[4].accent = true;

    // For these styles both the phrase, compared through Step equality, and the generator must
    // come back untouched.
    for (const auto style : { ravestab, electroPulse, hooverish, detroit, callLead })
    {
        auto phrase = sample;
        auto rng = seededAt (6);
        const auto before = rng;
        GeneratorEngine::postProcessArticulation (phrase, styled (style), rng);
        EXPECT_EQ (phrase, sample) << "style " << style;
        EXPECT_EQ (rng, before) << "style " << style;
    }

    // Only the three families that do draw are worth checking on an empty phrase.
    for (const auto style : { classicAcid, drivingTechno, deepHouse })
    {
        std::vector<Step> empty;
        auto rng = seededAt (6);
        const auto before = rng;
        GeneratorEngine::postProcessArticulation (empty, styled (style), rng);
        EXPECT_TRUE (empty.empty());
        EXPECT_EQ (rng, before) << "style " << style;
    }
}

//==============================================================================
GeneratorConfig ending (int endingIndex, int scaleIndex = 15)
{
    // Scale 15 is the default, and it is the scale the fixed-ending cases mostly use.
    GeneratorConfig config;
    config.endingBehaviourIndex = endingIndex;
    config.scaleIndex = scaleIndex;
    return config;
}

// Ending behaviour indices; 13, -1 and INT_MIN in the cases fall outside this list.
constexpr int resolveToRoot = 0, resolveToFifth = 1, leaveHanging = 2, riseInto = 3, fallInto = 4, hardStop = 5,
              fadeEnergy = 6, strongCadence = 7, weakCadence = 8, ambiguous = 9, moreResolved = 10,
              sameTension = 11, moreTense = 12;

TEST (ApplyEnding, FixedEndingsShapeOnlyTheLastStepWithoutDrawing)
{
    constexpr int restBefore = INT_MIN + 7; // marks a rest as the step before the last
    constexpr int restLast = INT_MIN + 8; // marks a rest as the last step

    struct Case
    {
        int endingIndex, scale;
        const char* scope;
        int before, last;
        int degree;
        float gate;
        bool accent, tie;
    };

    // resolveToFifth gives degree 4 in scales 15, 0 and -1, but 1, 2 and 3 in scales 35, 34 and
    // 41. riseInto and fallInto move one degree from the step before and stay within 0 to 10: 3
    // rises to 4, 9 to 10, and 10 stays 10; 0 falls to 0 and 15 to 10. A resting last step is
    // activated with gate 0.82 and no flags. hardStop sets gate 0.35 and clears the tie;
    // fadeEnergy sets 0.55 and clears the accent.
    const Case cases[] {
        { resolveToRoot, 15, "call", 3, 6, 0, 0.9f, true, true },
        { resolveToRoot, 15, "response", 3, restLast, 0, 0.82f, false, false },
        { resolveToFifth, 15, "call", 3, 6, 4, 0.9f, true, true },
        { resolveToFifth, 0, "response", 3, 6, 4, 0.9f, true, true },
        { resolveToFifth, 35, "call", 3, 6, 1, 0.9f, true, true },
        { resolveToFifth, 34, "call", 3, 6, 2, 0.9f, true, true },
        { resolveToFifth, 41, "call", 3, 6, 3, 0.9f, true, true },
        { resolveToFifth, -1, "call", 3, 6, 4, 0.9f, true, true },
        { leaveHanging, 15, "call", 3, 6, 6, 0.9f, true, true },
        { leaveHanging, 15, "response", 3, restLast, 0, 0.82f, false, false },
        { riseInto, 15, "call", 3, 6, 4, 0.9f, true, true },
        { riseInto, 15, "response", 3, restLast, 4, 0.82f, false, false },
        { riseInto, 15, "call", restBefore, 6, 1, 0.9f, true, true },
        { riseInto, 15, "call", 10, 6, 10, 0.9f, true, true },
        { riseInto, 15, "call", 9, 6, 10, 0.9f, true, true },
        { riseInto, 15, "call", -5, 6, 0, 0.9f, true, true },
        { riseInto, 15, "call", INT_MAX, 6, 10, 0.9f, true, true },
        { fallInto, 15, "call", 3, 6, 2, 0.9f, true, true },
        { fallInto, 15, "call", 0, 6, 0, 0.9f, true, true },
        { fallInto, 15, "call", 15, 6, 10, 0.9f, true, true },
        { fallInto, 15, "call", restBefore, 6, 0, 0.9f, true, true },
        { fallInto, 15, "call", INT_MIN, 6, 0, 0.9f, true, true },
        { hardStop, 15, "call", 3, 6, 6, 0.35f, true, false },
        { hardStop, 15, "response", 3, restLast, 0, 0.35f, false, false },
        { fadeEnergy, 15, "call", 3, 6, 6, 0.55f, false, true },
        { moreResolved, 15, "call", 3, 6, 6, 0.9f, true, true },
        { moreTense, 15, "call", 3, restLast, 0, 0.82f, false, false },
        { sameTension, 15, "call", 3, 6, 6, 0.9f, true, true },
        { sameTension, 15, "response", 3, 6, 6, 0.9f, true, true },
        { 13, 15, "call", 3, 6, 6, 0.9f, true, true },
        { -1, 15, "call", 3, 6, 6, 0.9f, true, true },
        // Only the exact scope "response" turns on the response rules.
        { moreTense, 15, "Response", 3, 6, 6, 0.9f, true, true },
        { moreResolved, 15, "response ", 3, 6, 6, 0.9f, true, true },
        { moreResolved, 15, "", 3, 6, 6, 0.9f, true, true },
    };

    for (const auto& c : cases)
    {
        // Step 0 is fixed so its comparison with before[0] shows that only the last step changes.
        std::vector<Step> phrase (3);
        phrase[0].active = true;
        phrase[0].degree = 5;
        phrase[0].gate = 0.7f;
        phrase[1].active = c.before != restBefore;
        // A resting step before the last keeps degree 4, so a rise that read it would give 5
        // instead of the expected 1.
        phrase[1].degree = c.before == restBefore ? 4 : c.before;

        auto& last = phrase[2];

        if (c.last != restLast)
        {
            last.active = true;
            last.degree = c.last;
            last.gate = 0.9f;
            last.accent = true;
            last.tie = true;
        }
        else
        {
            last.degree = 8; // a rest's stale degree must not survive its activation
        }

        const auto before = phrase;
        auto rng = seededAt (13);
        const auto start = rng;

        GeneratorEngine::applyEnding (phrase, ending (c.endingIndex, c.scale), c.scope, rng);

        SCOPED_TRACE ("ending " + std::to_string (c.endingIndex) + " scale " + std::to_string (c.scale) + " scope '"
                      + c.scope + "' before " + std::to_string (c.before) + " last " + std::to_string (c.last));
        // None of these endings may draw, whatever the scope.
        EXPECT_EQ (rng, start);
        EXPECT_EQ (phrase[0], before[0]);
        EXPECT_EQ (phrase[1], before[1]);
        EXPECT_TRUE (phrase[2].active);
        EXPECT_EQ (phrase[2].degree, c.degree);
        EXPECT_EQ (phrase[2].gate, c.gate);
        EXPECT_EQ (phrase[2].accent, c.accent);
        EXPECT_EQ (phrase[2].tie, c.tie);
        EXPECT_EQ (phrase[2].slide, before[2].slide);
        EXPECT_EQ (phrase[2].midiNote, before[2].midiNote);
    }
}

TEST (ApplyEnding, RiseAndFallOnAOneStepPhraseHaveNoStepBefore)
{
    // With no step before, the one step rises to 1 and falls to 0, as with a resting step before
    // it.
    for (const auto& [index, expected] : { std::pair { riseInto, 1 }, std::pair { fallInto, 0 } })
    {
        auto phrase = activePhrase ({ 6 });
        auto rng = seededAt (2);
        GeneratorEngine::applyEnding (phrase, ending (index), "call", rng);
        EXPECT_EQ (phrase[0].degree, expected) << "ending " << index;
    }
}

TEST (ApplyEnding, CadencesAndResponseRulesPickFromTheirLists)
{
    struct Case
    {
        int endingIndex;
        const char* scope;
        std::vector<int> choices;
    };

    // randChoice on the replay must pick the same list entry. Repeated entries weight the result:
    // strong cadences pick 0 three times in five. Response scope uses { 0, 0, 2, 4 } for
    // moreResolved and also for 13, -1 and INT_MIN, but { 1, 3, 5 } for moreTense.
    const Case cases[] {
        { strongCadence, "call", { 0, 0, 0, 2, 4 } },
        { strongCadence, "response", { 0, 0, 0, 2, 4 } },
        { weakCadence, "call", { 1, 3, 5 } },
        { ambiguous, "call", { 1, 3, 5 } },
        { ambiguous, "response", { 1, 3, 5 } },
        { moreResolved, "response", { 0, 0, 2, 4 } },
        { moreTense, "response", { 1, 3, 5 } },
        { 13, "response", { 0, 0, 2, 4 } },
        { -1, "response", { 0, 0, 2, 4 } },
        { INT_MIN, "response", { 0, 0, 2, 4 } },
    };

    for (const auto& c : cases)
    {
        std::set<int> seen;

        for (std::uint32_t seed = 1; seed <= 200; ++seed)
        {
            auto phrase = activePhrase ({ 2, 7 });
            auto rng = seededAt (seed);
            auto replay = rng;
            const auto expected = randChoice (c.choices, replay);

            GeneratorEngine::applyEnding (phrase, ending (c.endingIndex), c.scope, rng);

            ASSERT_EQ (phrase[1].degree, expected) << "ending " << c.endingIndex << " " << c.scope << " seed " << seed;
            ASSERT_EQ (rng, replay) << "ending " << c.endingIndex << " " << c.scope << " seed " << seed;
            // Only the last step's degree is chosen; the step before keeps 2.
            ASSERT_EQ (phrase[0].degree, 2);
            seen.insert (expected);
        }

        // Across 200 seeds every distinct entry of the list must be picked at least once.
        EXPECT_EQ (seen, std::set<int> (c.choices.begin(), c.choices.end())) << "ending " << c.endingIndex;
    }
}

TEST (ApplyEnding, AnEmptyPhraseStaysEmptyWithoutDrawing)
{
    // Covers every ending index from -1 to 13 with the response scope, including the ones that
    // draw on a phrase with steps.
    for (int index = -1; index <= 13; ++index)
    {
        std::vector<Step> phrase;
        auto rng = seededAt (4);
        const auto before = rng;
        GeneratorEngine::applyEnding (phrase, ending (index), "response", rng);
        EXPECT_TRUE (phrase.empty());
        EXPECT_EQ (rng, before) << "ending " << index;
    }
}

} // namespace
} // namespace QV
