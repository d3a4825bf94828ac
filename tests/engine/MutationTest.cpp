/*
 * Tests GeneratorEngine::mutatePhrase target by target, mostly on the fixture's 16-step sample
 * phrase. Each test mutates a copy with a seeded Rng and checks which positions changed, what
 * ranges the new values fall in, and how many generator outputs the call used. Many tests rebuild
 * the expected pick by calling pickN on a second Rng with the same seed. That assumes mutatePhrase
 * draws its picks first, before any per-step roll. outputsBetween counts draws exactly, and the
 * last test pins the full result of each target for one seed.
 */
#include "DrawCounting.h"
#include "PhraseTestHelpers.h"

#include <engine/EngineInternal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <set>
#include <string>
#include <vector>

namespace QV
{
namespace
{
using test::describe;
using test::makePhrase;
using test::rest;
using testing::outputsBetween;

// Every target name the tests loop over. The test
// TargetsOtherThanTheFiveNamedOnesTakeTheGeneralRule shows that the last three act exactly like
// "Whole phrase". So only the first five have a rule of their own.
const std::vector<juce::String> allTargetNames { "Rhythm only", "Pitch only", "Articulation only",
                                                 "Ending only", "Motif only", "Whole phrase",
                                                 "Response only", "Call only", "Call + response linked" };

// How many positions a rule picks for each amount once it is clamped to 0..4. For example, amount
// 2 picks 3 positions and amount 4 picks 8. The tests index this table with amount 0..4 only.
constexpr int stepsForAmount[] { 1, 2, 3, 5, 8 };

// The candidate list for the general and rhythm rules, which pick from every index whether note or
// rest.
std::vector<int> allPositions (std::size_t length)
{
    std::vector<int> positions (length);

    for (std::size_t i = 0; i < length; ++i)
        positions[i] = static_cast<int> (i);

    return positions;
}

// The candidate list for the pitch and articulation rules, which only pick notes.
std::vector<int> activePositions (const std::vector<Step>& phrase)
{
    std::vector<int> positions;

    for (std::size_t i = 0; i < phrase.size(); ++i)
        if (phrase[i].active)
            positions.push_back (static_cast<int> (i));

    return positions;
}

// Indexes are taken from before, so after must be at least as long; mutatePhrase results keep the
// length of their input.
std::set<int> changedPositions (const std::vector<Step>& before, const std::vector<Step>& after)
{
    std::set<int> changed;

    for (std::size_t i = 0; i < before.size(); ++i)
        if (before[i] != after[i])
            changed.insert (static_cast<int> (i));

    return changed;
}

// Rests that still carry an old degree and gate, as rests of an edited phrase do, so that a
// step woken by a mutation shows whether it really took its new values.
std::vector<Step> withStaleRests (std::vector<Step> phrase)
{
    for (auto& step : phrase)
    {
        if (! step.active)
        {
            step.degree = 9;
            step.gate = 0.3f;
        }
    }

    return phrase;
}

// std::includes needs sorted ranges, which std::set iteration gives. An empty inner set counts as
// a subset, so a mutation that changes nothing passes.
bool isSubset (const std::set<int>& inner, const std::set<int>& outer)
{
    return std::includes (outer.begin(), outer.end(), inner.begin(), inner.end());
}

// Shared fixture holding default settings and a sample phrase. Each test copies the sample rather
// than editing it.
class MutationTest : public ::testing::Test
{
protected:
    // Takes the phrase by value so the fixture's sample stays the same across calls. Takes rng by
    // reference so the caller can compare the generator state afterwards.
    std::vector<Step> mutated (std::vector<Step> phrase, const juce::String& target, int amount, Rng& rng) const
    {
        GeneratorEngine::mutatePhrase (phrase, config, target, amount, rng);
        return phrase;
    }

    // Must stay declared before sample, because members are initialised in declaration order and
    // sample's initialiser reads config.
    const GeneratorConfig config {};

    // Notes and rests in both halves, some already accented or sliding so toggles show.
    std::vector<Step> sample = [this]
    {
        // Ten of the sixteen steps are notes: 0, 1, 3, 5, 6, 8, 11, 12, 13 and 15.
        auto phrase = withStaleRests (makePhrase ({ 0, 2, rest, 3, rest, 1, 4, rest, 2, rest, rest, 5, 0, 3, rest, 1 }, config));
        phrase[3].accent = true;
        phrase[6].slide = true;
        phrase[11].gate = 1.05f;
        return phrase;
    }();
};

//==============================================================================
TEST_F (MutationTest, EmptyPhraseIsLeftAloneWithoutDrawing)
{
    // The empty name is added so the general rule is covered too.
    auto targets = allTargetNames;
    targets.push_back ("");

    for (const auto& target : targets)
    {
        for (const int amount : { 0, 2, 4 })
        {
            // A fresh generator per case, so a draw in one case cannot hide in the next.
            Rng rng (5);
            const Rng before = rng;
            std::vector<Step> phrase;
            GeneratorEngine::mutatePhrase (phrase, config, target, amount, rng);
            EXPECT_TRUE (phrase.empty());
            // Comparing generator states proves that not a single output was consumed on an empty
            // phrase.
            EXPECT_TRUE (rng == before) << target;
        }
    }
}

TEST_F (MutationTest, AmountOutsideTheTableIsClamped)
{
    struct Case
    {
        int given;
        int actsAs;
    };

    for (const auto& target : allTargetNames)
    {
        // Above 4 acts as 4 and below 0 acts as 0, including the int extremes, so no arithmetic on
        // the amount may overflow.
        for (const auto& c : { Case { 7, 4 }, Case { 5, 4 }, Case { INT_MAX, 4 }, Case { -1, 0 }, Case { INT_MIN, 0 } })
        {
            for (std::uint32_t seed = 1; seed <= 20; ++seed)
            {
                Rng given (seed);
                Rng reference (seed);
                EXPECT_EQ (describe (mutated (sample, target, c.given, given)),
                           describe (mutated (sample, target, c.actsAs, reference)))
                    << target << " amount " << c.given;
                // Equal states mean the clamped call drew exactly as many outputs as the
                // reference, not merely produced the same steps.
                EXPECT_TRUE (given == reference);
            }
        }
    }
}

TEST_F (MutationTest, TargetsOtherThanTheFiveNamedOnesTakeTheGeneralRule)
{
    // The names are compared exactly: a different case or a trailing space is another name.
    for (const juce::String target : { "", "Response only", "Call only", "Call + response linked",
                                       "anything", "ending only", "Pitch only " })
    {
        // Twenty seeds make a coincidental match between two different rules unlikely.
        for (std::uint32_t seed = 1; seed <= 20; ++seed)
        {
            Rng given (seed);
            Rng reference (seed);
            EXPECT_EQ (describe (mutated (sample, target, 3, given)),
                       describe (mutated (sample, "Whole phrase", 3, reference)))
                << "'" << target << "'";
            // The generator states must match as well, so the general rule really ran rather than
            // some rule that gives the same steps.
            EXPECT_TRUE (given == reference);
        }
    }
}

TEST_F (MutationTest, EveryTargetRecomputesTheMidiNotes)
{
    // Every midiNote is set to a value that matches no degree, so a step that is not recomputed
    // shows up.
    auto stale = sample;

    for (auto& step : stale)
        step.midiNote = 3;

    for (const auto& target : allTargetNames)
    {
        Rng rng (11);
        const auto result = mutated (stale, target, 2, rng);

        for (const auto& step : result)
        {
            // Notes get degreeToMidi of their degree, and rests always get 60 whatever degree they
            // keep.
            EXPECT_EQ (step.midiNote, step.active ? GeneratorEngine::degreeToMidi (step.degree, config) : 60) << target;
        }
    }
}

//==============================================================================
TEST_F (MutationTest, GeneralRuleTouchesOnlyThePickedPositions)
{
    // Covers every amount on 60 seeds. For example, amount 3 picks 5 of the 16 positions and
    // nothing else may change.
    for (int amount = 0; amount <= 4; ++amount)
    {
        for (std::uint32_t seed = 1; seed <= 60; ++seed)
        {
            Rng rng (seed);
            Rng copy (seed);
            // Replays the pick on a same-seed copy to learn which positions the mutation had
            // available.
            const auto chosen = pickN (allPositions (sample.size()), stepsForAmount[amount], copy);
            const auto result = mutated (sample, "Whole phrase", amount, rng);

            ASSERT_TRUE (isSubset (changedPositions (sample, result), std::set<int> (chosen.begin(), chosen.end())))
                << "amount " << amount << " seed " << seed;

            for (const int p : chosen)
            {
                const auto& step = result[static_cast<std::size_t> (p)];

                // A note that stays a note gets one of three gates and moves by at most two
                // degrees.
                if (step.active && sample[static_cast<std::size_t> (p)].active)
                {
                    EXPECT_TRUE (step.gate == 0.4f || step.gate == 0.75f || step.gate == 1.0f) << step.gate;
                    EXPECT_LE (std::abs (step.degree - sample[static_cast<std::size_t> (p)].degree), 2);
                }
                else if (step.active)
                {
                    EXPECT_TRUE (step.degree == 0 || step.degree == 2 || step.degree == 4 || step.degree == 7);
                    EXPECT_EQ (step.gate, 0.82f);
                }
            }
        }
    }
}

TEST_F (MutationTest, GeneralRuleSilencesActiveStepsAndFillsRestsAtTheirRates)
{
    // Brutal on a 4-step phrase picks every position, so each step meets exactly one roll.
    const auto notes = makePhrase ({ 3, 3, 3, 3 }, config);
    const auto rests = makePhrase ({ rest, rest, rest, rest }, config);
    int silenced = 0;
    int filled = 0;
    // 1000 seeds × 4 steps gives 4000 rolls per rate, so a tolerance of 0.02 is about 80 steps.
    const int trials = 1000;

    for (std::uint32_t seed = 1; seed <= trials; ++seed)
    {
        Rng a (seed);
        Rng b (seed);

        for (const auto& step : mutated (notes, "Whole phrase", 4, a))
            silenced += step.active ? 0 : 1;

        for (const auto& step : mutated (rests, "Whole phrase", 4, b))
            filled += step.active ? 1 : 0;
    }

    // For example, 1000 silenced steps out of 4000 gives exactly 0.25.
    EXPECT_NEAR (silenced / (4.0 * trials), 0.25, 0.02);
    EXPECT_NEAR (filled / (4.0 * trials), 0.45, 0.02);
}

// A rhythm pick can change its own position and the next one. At p = 15, p + 1 is 16, which no
// step has, so adding it is harmless.
TEST_F (MutationTest, RhythmOnlyTouchesPickedPositionsAndTheStepAfterThem)
{
    for (int amount = 0; amount <= 4; ++amount)
    {
        for (std::uint32_t seed = 1; seed <= 60; ++seed)
        {
            Rng rng (seed);
            Rng copy (seed);
            const auto chosen = pickN (allPositions (sample.size()), stepsForAmount[amount], copy);
            std::set<int> reach;

            for (const int p : chosen)
            {
                reach.insert (p);
                reach.insert (p + 1);
            }

            const auto result = mutated (sample, "Rhythm only", amount, rng);
            ASSERT_TRUE (isSubset (changedPositions (sample, result), reach)) << "amount " << amount << " seed " << seed;

            // Rhythm moves notes around but never invents pitches.
            for (const auto& step : result)
                if (step.active)
                {
                    // Every note in the result must carry a degree that some note of the input
                    // already had.
                    EXPECT_NE (std::find_if (sample.begin(), sample.end(), [&] (const Step& s)
                                             { return s.active && s.degree == step.degree; }),
                               sample.end());
                }
        }
    }
}

TEST_F (MutationTest, RhythmOnlyMovesAMissedNoteIntoTheRestAfterIt)
{
    // A single note at position 0 followed by rests, so the only possible move is into position 1.
    const auto input = makePhrase ({ 6, rest, rest, rest }, config);
    std::set<std::string> outcomes;

    for (std::uint32_t seed = 1; seed <= 400; ++seed)
    {
        Rng rng (seed);
        Rng copy (seed);

        // Only seeds whose one pick is position 0 are tested; the rest are skipped.
        if (pickN (allPositions (4), 1, copy) != std::vector<int> { 0 })
            continue;

        const auto result = mutated (input, "Rhythm only", 0, rng);
        auto moved = input;
        // The expected "moved" result is the note and the rest swapped, so the rest's fields
        // travel to position 0.
        std::swap (moved[0], moved[1]);
        const auto silent = makePhrase ({ rest, rest, rest, rest }, config);

        const bool isMoved = describe (result) == describe (moved);
        // Silenced is judged by degrees only, so it does not depend on what gate or flags a
        // silenced step keeps.
        const bool isSilenced = test::degreesOf (result) == test::degreesOf (silent);
        EXPECT_TRUE (isMoved || isSilenced) << describe (result);
        outcomes.insert (isMoved ? "moved" : "silenced");
    }

    // Both outcomes must appear across the seeds, so neither branch is dead.
    EXPECT_EQ (outcomes.size(), 2u);
}

TEST_F (MutationTest, RhythmOnlyNeverMovesTheLastStep)
{
    // Rests before the note: a wrap-around would move it to the front.
    const auto input = makePhrase ({ rest, rest, rest, 6 }, config);
    int seen = 0;

    for (std::uint32_t seed = 1; seed <= 400; ++seed)
    {
        Rng rng (seed);
        Rng copy (seed);

        if (pickN (allPositions (4), 1, copy) != std::vector<int> { 3 })
            continue;

        // Counts the seeds that picked position 3, so the checks below cannot pass by never
        // running.
        ++seen;
        const auto result = mutated (input, "Rhythm only", 0, rng);

        for (std::size_t i = 0; i < 3; ++i)
        {
            // The first three steps stay rests, which shows the note was not moved to the front.
            EXPECT_FALSE (result[i].active);
        }

        if (result[3].active)
        {
            // If the last note survives at all, it survives unchanged.
            EXPECT_EQ (describe (result[3]), describe (input[3]));
        }
    }

    EXPECT_GT (seen, 50);
}

TEST_F (MutationTest, RhythmOnlyFillsARestFromTheNoteBeforeOrWithTheRoot)
{
    // Brutal reaches every position of a 3-step phrase; neither rest follows a note.
    const auto input = withStaleRests (makePhrase ({ rest, rest, 5 }, config));
    std::set<int> filledDegrees;
    bool sawAccent = false;

    // Brutal mode reaches both rests on every seed, so each filled rest shows which source it
    // took.
    for (std::uint32_t seed = 1; seed <= 300; ++seed)
    {
        Rng rng (seed);
        const auto result = mutated (input, "Rhythm only", 4, rng);

        for (std::size_t i = 0; i < 2; ++i)
        {
            if (result[i].active)
            {
                filledDegrees.insert (result[i].degree);
                // A filled rest gets the same fixed gate as a rest woken by the general rule.
                EXPECT_EQ (result[i].gate, 0.82f);
                sawAccent = sawAccent || result[i].accent;
            }
        }
    }

    // Only the root appears, so the stale degree 9 in the rests is never copied forward.
    EXPECT_EQ (filledDegrees, std::set<int> { 0 }) << "a rest before never lends its stored degree";
    EXPECT_TRUE (sawAccent);

    // Second case: a note directly before the rest, so the fill should copy it.
    const auto afterNote = makePhrase ({ 7, rest }, config);

    for (std::uint32_t seed = 1; seed <= 100; ++seed)
    {
        Rng rng (seed);
        const auto result = mutated (afterNote, "Rhythm only", 4, rng);

        // Position 1 filled copies the note at 0, unless the note was silenced first.
        if (result[1].active && result[0].active)
        {
            EXPECT_EQ (result[1].degree, 7);
        }
    }
}

//==============================================================================
TEST_F (MutationTest, PitchOnlyMovesOnlyPickedActiveStepsWithinCeiling)
{
    for (int amount = 0; amount <= 4; ++amount)
    {
        for (std::uint32_t seed = 1; seed <= 60; ++seed)
        {
            Rng rng (seed);
            Rng copy (seed);
            const auto candidates = activePositions (sample);
            // The min keeps the pick count within the number of notes. The sample has ten notes,
            // so even amount 4, which picks 8, fits here.
            const auto chosen = pickN (candidates, std::min (stepsForAmount[amount], static_cast<int> (candidates.size())), copy);
            const auto result = mutated (sample, "Pitch only", amount, rng);

            ASSERT_TRUE (isSubset (changedPositions (sample, result), std::set<int> (chosen.begin(), chosen.end())));

            for (const int p : chosen)
            {
                const auto& before = sample[static_cast<std::size_t> (p)];
                const auto& after = result[static_cast<std::size_t> (p)];
                const int moved = after.degree - before.degree;
                EXPECT_TRUE (after.active);
                EXPECT_EQ (after.gate, before.gate);
                // A picked note must really move, by 1 to 3 degrees, unless the floor at 0 held
                // it.
                EXPECT_TRUE ((moved != 0 && std::abs (moved) <= 3) || after.degree == 0) << before.degree << " -> " << after.degree;
            }
        }
    }
}

TEST_F (MutationTest, PitchOnlyOnASilentPhraseWakesStepZero)
{
    // All eight steps are rests carrying stale degree 9, so Pitch only has no note to pick.
    const auto silent = withStaleRests (makePhrase ({ rest, rest, rest, rest, rest, rest, rest, rest }, config));
    std::set<int> degrees;

    for (std::uint32_t seed = 1; seed <= 200; ++seed)
    {
        Rng rng (seed);
        const auto result = mutated (silent, "Pitch only", 4, rng);

        // With no notes available, step 0 is always woken.
        ASSERT_TRUE (result[0].active);
        degrees.insert (result[0].degree);
        EXPECT_EQ (result[0].midiNote, GeneratorEngine::degreeToMidi (result[0].degree, config));

        for (std::size_t i = 1; i < result.size(); ++i)
        {
            // Every other step keeps all of its fields, stale values included.
            EXPECT_EQ (describe (result[i]), describe (silent[i]));
        }
    }

    // Moves of -3..-1 stop at the floor 0.
    EXPECT_EQ (degrees, (std::set<int> { 0, 1, 2, 3 }));
}

TEST_F (MutationTest, AddedDegreesAreClampedWithoutOverflow)
{
    struct Case
    {
        juce::String target;
        int degree;
        int expected;
    };

    // Motif and the general rule move by at most 2, pitch by at most 3; all clamp to 0..11.
    for (const auto& c : { Case { "Pitch only", INT_MAX, 11 }, Case { "Pitch only", INT_MIN, 0 },
                           Case { "Motif only", INT_MAX, 11 }, Case { "Motif only", INT_MIN, 0 },
                           Case { "Whole phrase", INT_MAX, 11 }, Case { "Whole phrase", INT_MIN, 0 } })
    {
        for (std::uint32_t seed = 1; seed <= 30; ++seed)
        {
            Rng rng (seed);
            // One-step phrase with amount 0, so the single step is always the one picked. The
            // general rule may silence it, which the check below allows.
            const auto result = mutated (makePhrase ({ c.degree }, config), c.target, 0, rng);

            if (result[0].active)
            {
                EXPECT_EQ (result[0].degree, c.expected) << c.target << " from " << c.degree;
            }
        }
    }

    // Degrees near both ends under brutal pitch moves must stay within 0..11.
    for (std::uint32_t seed = 1; seed <= 100; ++seed)
    {
        Rng rng (seed);

        for (const auto& step : mutated (makePhrase ({ 11, 10, 0, 1 }, config), "Pitch only", 4, rng))
        {
            EXPECT_TRUE (step.degree >= 0 && step.degree <= 11) << step.degree;
        }
    }
}

//==============================================================================
TEST_F (MutationTest, ArticulationOnlyDrawsThreeTimesPerPickedNote)
{
    for (int amount = 0; amount <= 4; ++amount)
    {
        for (std::uint32_t seed = 1; seed <= 40; ++seed)
        {
            Rng rng (seed);
            Rng copy (seed);
            const auto candidates = activePositions (sample);
            // The same pick replay as in the pitch test; copy now sits where mutatePhrase stood
            // after picking.
            const auto chosen = pickN (candidates, std::min (stepsForAmount[amount], static_cast<int> (candidates.size())), copy);
            const auto result = mutated (sample, "Articulation only", amount, rng);

            // One gate pick of four (never redrawn), the accent and the slide.
            EXPECT_EQ (outputsBetween (copy, rng), 3 * static_cast<int> (chosen.size()));
            ASSERT_TRUE (isSubset (changedPositions (sample, result), std::set<int> (chosen.begin(), chosen.end())));

            for (const int p : chosen)
            {
                auto expected = sample[static_cast<std::size_t> (p)];
                const auto& step = result[static_cast<std::size_t> (p)];
                EXPECT_TRUE (step.gate == 0.35f || step.gate == 0.65f || step.gate == 0.85f || step.gate == 1.25f);
                // Everything but gate, accent and slide is copied from the input, so any other
                // change fails the describe comparison.
                expected.gate = step.gate;
                expected.accent = step.accent;
                expected.slide = step.slide;
                EXPECT_EQ (describe (step), describe (expected)) << "only gate, accent and slide change";
            }
        }
    }
}

TEST_F (MutationTest, ArticulationOnlyOnASilentPhraseDrawsNothingButRecomputesNotes)
{
    auto silent = makePhrase ({ rest, rest, rest }, config);
    // A rest with a wrong midiNote; the expected result resets it to 60.
    silent[1].midiNote = 99;
    auto expected = silent;
    expected[1].midiNote = 60;

    Rng rng (3);
    const Rng before = rng;
    EXPECT_EQ (describe (mutated (silent, "Articulation only", 4, rng)), describe (expected));
    // There are no notes to pick, so no output is drawn, yet the notes are still recomputed.
    EXPECT_TRUE (rng == before);
}

//==============================================================================
TEST_F (MutationTest, EndingOnlyReachesTheLastAmountPlusOneSteps)
{
    struct Case
    {
        int length;
        int amount;
        // reach is stepsForAmount[amount] + 1, capped at the length. On 16 steps, amount 0 gives
        // 1+1=2 and amount 4 gives 8+1=9. Length 4 with amount 4 caps 9 to 4, and length 2 with
        // amount 3 caps 6 to 2.
        int reach;
    };

    // Every step a rest: a hit shows as a new note and costs exactly one more output.
    for (const auto& c : { Case { 16, 0, 2 }, Case { 16, 2, 4 }, Case { 16, 4, 9 }, Case { 4, 4, 4 },
                           Case { 24, 4, 9 }, Case { 1, 0, 1 }, Case { 2, 3, 2 } })
    {
        // Default-constructed steps are rests, so every active step in the result is a hit.
        const std::vector<Step> silent (static_cast<std::size_t> (c.length));
        std::set<int> hitPositions;

        for (std::uint32_t seed = 1; seed <= 200; ++seed)
        {
            Rng rng (seed);
            const Rng before = rng;
            const auto result = mutated (silent, "Ending only", c.amount, rng);
            int hits = 0;

            for (int i = 0; i < c.length; ++i)
            {
                const auto& step = result[static_cast<std::size_t> (i)];

                if (! step.active)
                    continue;

                ++hits;
                hitPositions.insert (i);
                const bool isLast = i == c.length - 1;
                // Hits land on one of three degrees. The final step is held at gate 1 and
                // accented, while earlier hits get gate 0.75 and no accent.
                EXPECT_TRUE (step.degree == 0 || step.degree == 4 || step.degree == 1);
                EXPECT_EQ (step.gate, isLast ? 1.0f : 0.75f);
                EXPECT_EQ (step.accent, isLast);
            }

            // One roll per reached step and one more per hit. For example, reach 4 with 2 hits
            // uses 6 outputs.
            EXPECT_EQ (outputsBetween (before, rng), c.reach + hits);
        }

        std::set<int> expected;

        for (int i = c.length - c.reach; i < c.length; ++i)
            expected.insert (i);

        // Over 200 seeds every reached position must be hit at least once, and nothing outside the
        // reach.
        EXPECT_EQ (hitPositions, expected) << "length " << c.length << " amount " << c.amount;
    }
}

TEST_F (MutationTest, EndingOnlyClearsTheAccentOfAnEarlierHitStep)
{
    // Every step starts accented, so a hit that fails to clear the accent stays visible.
    auto input = makePhrase ({ 1, 2, 3, 5 }, config);

    for (auto& step : input)
        step.accent = true;

    for (std::uint32_t seed = 1; seed <= 100; ++seed)
    {
        Rng rng (seed);
        const auto result = mutated (input, "Ending only", 4, rng);

        // The last step is excluded because a hit there keeps its accent. A gate of 0.75 elsewhere
        // is taken to mean a hit.
        for (std::size_t i = 0; i + 1 < result.size(); ++i)
            if (result[i].gate == 0.75f)
            {
                EXPECT_FALSE (result[i].accent);
            }
    }
}

TEST_F (MutationTest, MotifOnlyReachesTheFirstAmountPlusOneSteps)
{
    // Motif reaches the first stepsForAmount[amount] + 1 steps: 2, 3 and 9 for amounts 0, 1 and 4.
    for (const auto& [amount, reach] : { std::pair { 0, 2 }, std::pair { 1, 3 }, std::pair { 4, 9 } })
    {
        std::set<int> touched;

        for (std::uint32_t seed = 1; seed <= 200; ++seed)
        {
            Rng rng (seed);
            const auto result = mutated (sample, "Motif only", amount, rng);
            const auto changed = changedPositions (sample, result);
            touched.insert (changed.begin(), changed.end());

            for (std::size_t i = 0; i < result.size(); ++i)
            {
                // Only notes that changed are checked here; rests that woke are checked in the
                // next test.
                if (changed.count (static_cast<int> (i)) == 0 || ! sample[i].active)
                    continue;

                // A note always moves by one or two degrees, unless the floor holds it.
                const int moved = std::abs (result[i].degree - sample[i].degree);
                EXPECT_TRUE ((moved >= 1 && moved <= 2) || result[i].degree == 0);
            }
        }

        std::set<int> expected;

        for (int i = 0; i < reach; ++i)
            expected.insert (i);

        // Over 200 seeds the union of changes must cover exactly that prefix of the phrase.
        EXPECT_EQ (touched, expected) << "amount " << amount;
    }
}

TEST_F (MutationTest, MotifOnlyWakesRestsOnChordTones)
{
    const auto silent = withStaleRests (makePhrase ({ rest, rest, rest, rest }, config));
    std::set<int> degrees;

    for (std::uint32_t seed = 1; seed <= 200; ++seed)
    {
        Rng rng (seed);

        // Amount 4 reaches all four rests on every seed.
        for (const auto& step : mutated (silent, "Motif only", 4, rng))
        {
            if (step.active)
            {
                degrees.insert (step.degree);
                EXPECT_EQ (step.gate, 0.82f);
            }
        }
    }

    // All three degrees must appear, and no other; the stale 9 never survives a wake.
    EXPECT_EQ (degrees, (std::set<int> { 0, 2, 4 }));
}

//==============================================================================
// One seed and one phrase must give the same mutation on every platform.
TEST_F (MutationTest, MutationsArePinnedPerTarget)
{
    struct Case
    {
        juce::String target;
        int amount;
        std::string expected;
    };

    const Case cases[] {
        Case { "Rhythm only", 2, "0 2 2A 3A .@0.300000012 1 4S .@0.300000012 . .@0.300000012 .@0.300000012 .@1.04999995 0 3 .@0.300000012 1" },
        Case { "Rhythm only", 4, "0 2 2A .@0.300000012 3A 1 4S .@0.300000012 . .@0.300000012 .@0.300000012 .@1.04999995 0 . .@0.300000012 1" },
        Case { "Pitch only", 2, "0 1 .@0.300000012 2A .@0.300000012 1 4S .@0.300000012 2 .@0.300000012 .@0.300000012 5@1.04999995 0 4 .@0.300000012 1" },
        Case { "Articulation only", 2, "0 2@0.349999994 .@0.300000012 3@0.649999976AS .@0.300000012 1 4S .@0.300000012 2 .@0.300000012 .@0.300000012 5@1.04999995 0 3@1.25 .@0.300000012 1" },
        Case { "Ending only", 2, "0 2 .@0.300000012 3A .@0.300000012 1 4S .@0.300000012 2 .@0.300000012 .@0.300000012 5@1.04999995 1@0.75 3 .@0.300000012 0@1A" },
        Case { "Ending only", 4, "0 2 .@0.300000012 3A .@0.300000012 1 4S 1@0.75 2 .@0.300000012 0@0.75 0@0.75 0@0.75 0@0.75 .@0.300000012 1" },
        Case { "Motif only", 2, "0 0A 2 5S .@0.300000012 1 4S .@0.300000012 2 .@0.300000012 .@0.300000012 5@1.04999995 0 3 .@0.300000012 1" },
        Case { "Whole phrase", 2, "0 2 .@0.300000012 3A .@0.300000012 1 4S .@0.300000012 3@1 .@0.300000012 .@0.300000012 .@1.04999995 0 3 .@0.300000012 1" },
        Case { "Whole phrase", 4, ". 2 .@0.300000012 5@1 .@0.300000012 1 4S .@0.300000012 3@1 4 .@0.300000012 .@1.04999995 0 5@0.75A .@0.300000012 ." },
        Case { "Call + response linked", 1, "0 2 .@0.300000012 3A .@0.300000012 1 4S .@0.300000012 3@1 .@0.300000012 .@0.300000012 .@1.04999995 0 3 .@0.300000012 1" },
    };

    for (const auto& c : cases)
    {
        // Every case uses one fixed seed. The expected strings are test::compact output, so any
        // change to a draw, its order or a value table changes them.
        Rng rng (2024);
        EXPECT_EQ (test::compact (mutated (sample, c.target, c.amount, rng)), c.expected) << c.target << " " << c.amount;
    }
}

} // namespace
} // namespace QV
