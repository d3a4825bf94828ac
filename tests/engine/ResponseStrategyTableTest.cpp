// One row per response strategy: what each keeps from the call or its opening motif and what
// it changes. The call is built so that every source can be told apart: its rhythm is not
// periodic, its gates differ from step to step, and its degrees repeat with the motif's period
// (so the pull toward the call leaves the motif's pitch as the reference). The style is of the
// family "other" and the ending only sounds the last step, so nothing after the strategy but the
// pull changes the response.

#include "PhraseTestHelpers.h"

#include <engine/EngineInternal.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <iterator>
#include <ostream>
#include <string>

namespace QV
{
namespace
{
using test::describe;

enum class Rhythm
{
    call, // the call's own
    motif, // the motif's, repeated
    motifEvenKept, // the motif's on even steps; odd ones may fall silent
    motifTruncated, // the motif's up to step 10; later ones may fall silent
    motifSparser, // the motif's, thinned: even steps mostly kept, odd ones mostly dropped
    motifExtended, // the motif's, rests after a note may be filled
    motifBusier, // the motif's, any rest may be filled
    echo, // the call's two steps earlier
    delayed, // the call's three steps earlier, nothing on step 0
    fragmentThird, // the call's from step 5 on, a few dropped
    fragmentHalf, // the call's from step 8 on, a few dropped
    redrawn, // drawn anew: some call notes dropped, some rests filled
    halfSilent, // nothing in the first half, the motif's in the second
    hook, // the call's in the first half, the motif's in the second
    repeated // each early step whole from the call or from the motif
};

enum class Fields
{
    call,
    motif,
    extended, // filled steps tie and last at least a step
    harder, // the last four notes accented
    tighter, // notes short, 0.52 on even steps and 0.48 on odd ones
    accented, // even notes accented, rests never
    slid, // a sliding note lasts at least 1.05, rests never slide
    staccato, // every gate 0.42, no ties
    legato, // every gate 1.08, rests never tie
    delayed, // every step moved one later
    hook, // the call's in the first half, the motif's in the second
    repeated // from the same source as the step's rhythm
};

enum class Shift
{
    none,
    near,
    up,
    upMore,
    down,
    downMore,
    slightlyDown,
    mirrored
};

enum class Exact
{
    none,
    nearCall, // within one degree of the call
    driftUp, // against the falling call: at least one above from step 8 on
    newNotes, // mostly other degrees than the call's
    callNotes, // exactly the call's degrees, sounding or not
    echo, // within one of the source two steps earlier
    delayedEcho, // within one of the source three steps earlier
    fragmentThird, // within one of the source five steps later
    fragmentHalf, // within one of the source eight steps later
    rootAtEnd,
    fifthAtEnd,
    stableAtEnd,
    hook // the call's degrees in the first half, a step or two off the motif's in the second
};

struct Row
{
    int index;
    const char* name;
    Rhythm rhythm;
    Fields fields;
    Shift shift;
    Exact exact;
};

const Row rows[] {
    { 0, "Same rhythm + resolve", Rhythm::call, Fields::call, Shift::none, Exact::nearCall },
    { 1, "Same rhythm + new contour", Rhythm::call, Fields::call, Shift::none, Exact::driftUp },
    { 2, "Motif + simplify", Rhythm::motifEvenKept, Fields::motif, Shift::near, Exact::none },
    { 3, "Motif + extend", Rhythm::motifExtended, Fields::extended, Shift::near, Exact::none },
    { 4, "Motif + truncate", Rhythm::motifTruncated, Fields::motif, Shift::near, Exact::none },
    { 5, "Echo", Rhythm::echo, Fields::call, Shift::none, Exact::echo },
    { 6, "Answer upward", Rhythm::motif, Fields::motif, Shift::up, Exact::none },
    { 7, "Answer downward", Rhythm::motif, Fields::motif, Shift::down, Exact::none },
    { 8, "Higher answer", Rhythm::motif, Fields::motif, Shift::up, Exact::none },
    { 9, "Lower answer", Rhythm::motif, Fields::motif, Shift::down, Exact::none },
    { 10, "Invert contour", Rhythm::motif, Fields::motif, Shift::mirrored, Exact::none },
    { 11, "Mirror contour loosely", Rhythm::motif, Fields::motif, Shift::mirrored, Exact::none },
    { 12, "Copy rhythm / change notes", Rhythm::call, Fields::call, Shift::none, Exact::newNotes },
    { 13, "Copy notes / change rhythm", Rhythm::redrawn, Fields::call, Shift::none, Exact::callNotes },
    { 14, "Transpose motif up", Rhythm::motif, Fields::motif, Shift::upMore, Exact::none },
    { 15, "Transpose motif down", Rhythm::motif, Fields::motif, Shift::downMore, Exact::none },
    { 16, "Response resolves to root", Rhythm::motif, Fields::motif, Shift::near, Exact::rootAtEnd },
    { 17, "Response resolves to 5th", Rhythm::motif, Fields::motif, Shift::near, Exact::fifthAtEnd },
    { 18, "Response resolves lower", Rhythm::motif, Fields::motif, Shift::down, Exact::none },
    { 19, "Response resolves harder", Rhythm::motif, Fields::harder, Shift::near, Exact::stableAtEnd },
    { 20, "Repeat then break", Rhythm::repeated, Fields::repeated, Shift::near, Exact::none },
    { 21, "Tighter answer", Rhythm::motif, Fields::tighter, Shift::near, Exact::none },
    { 22, "Sparser answer", Rhythm::motifSparser, Fields::motif, Shift::near, Exact::none },
    { 23, "Busier answer", Rhythm::motifBusier, Fields::motif, Shift::near, Exact::none },
    { 24, "Accent the answer", Rhythm::motif, Fields::accented, Shift::near, Exact::none },
    { 25, "Slide the answer", Rhythm::motif, Fields::slid, Shift::near, Exact::none },
    { 26, "Staccato answer", Rhythm::motif, Fields::staccato, Shift::near, Exact::none },
    { 27, "Legato answer", Rhythm::motif, Fields::legato, Shift::near, Exact::none },
    { 28, "Delayed answer", Rhythm::delayed, Fields::delayed, Shift::none, Exact::delayedEcho },
    { 29, "Half-phrase answer", Rhythm::halfSilent, Fields::motif, Shift::near, Exact::none },
    { 30, "Fragment reply", Rhythm::fragmentThird, Fields::call, Shift::none, Exact::fragmentThird },
    { 31, "Tail answer", Rhythm::fragmentHalf, Fields::call, Shift::none, Exact::fragmentHalf },
    { 32, "Opposite register", Rhythm::motif, Fields::motif, Shift::upMore, Exact::none },
    { 33, "Same motif darker", Rhythm::motif, Fields::motif, Shift::slightlyDown, Exact::none },
    { 34, "Same motif brighter", Rhythm::motif, Fields::motif, Shift::up, Exact::none },
    { 35, "Question then closure", Rhythm::motif, Fields::motif, Shift::near, Exact::none },
    { 36, "Hook then fill", Rhythm::hook, Fields::hook, Shift::none, Exact::hook },
    { 37, "Call dominant / response tonic", Rhythm::motif, Fields::motif, Shift::near, Exact::none },
};

void PrintTo (const Row& row, std::ostream* os)
{
    *os << "strategy " << row.index;
}

//==============================================================================
constexpr int n = 16;
constexpr int trials = 400;

/** Sounds at 0 1 3 4 6 9 10 11 12 15; degrees 5 7 6 4 repeating; every gate its own. */
std::vector<Step> makeCall (const GeneratorConfig& config)
{
    const bool sounding[n] { true, true, false, true, true, false, true, false, false, true, true, true, true, false, false, true };
    const int degrees[4] { 5, 7, 6, 4 };
    std::vector<Step> call ((size_t) n);

    for (int i = 0; i < n; ++i)
    {
        auto& step = call[(size_t) i];
        step.active = sounding[i];
        step.degree = degrees[i % 4];
        step.gate = 0.3f + 0.05f * (float) i;
        step.accent = i % 3 == 0;
        step.slide = i % 5 == 1;
        step.tie = i % 4 == 2;
    }

    GeneratorEngine::updateMidiNotes (call, config);
    return call;
}

bool sameFields (const Step& a, const Step& b)
{
    return a.gate == b.gate && a.accent == b.accent && a.slide == b.slide && a.tie == b.tie;
}

/** Counts gathered over all trials of one row. */
struct Tally
{
    int kept = 0, dropped = 0, added = 0;
    int evenKept = 0, evenSeen = 0, oddKept = 0, oddSeen = 0;
    int fromCall = 0, fromMotif = 0;
    int changedNotes = 0, notes = 0;
    double shift = 0.0;
    int shifted = 0;
    double phaseSum[4] {};
    int phaseCount[4] {};
};

class ResponseStrategyTable : public ::testing::TestWithParam<Row>
{
protected:
    ResponseStrategyTable()
    {
        config.styleIndex = 38; // "Motif Study": family "other"
        config.endingBehaviourIndex = 11; // "Response same tension as call"
        config.scaleIndex = 0; // "Chromatic": the snap lands anywhere in the octave
        config.notePoolModeIndex = 3; // the whole scale, without a draw
        config.steps = n;
        call = makeCall (config);
    }

    const Step& motif (int i) const { return call[(size_t) (i % 4)]; }
    const Step& callAt (int i) const { return call[(size_t) (((i % n) + n) % n)]; }

    void checkRhythm (Rhythm rhythm, const std::vector<Step>& r, Tally& t) const
    {
        for (int i = 0; i < n - 1; ++i)
        {
            const bool active = r[(size_t) i].active;
            const bool inMotif = motif (i).active;
            const bool inCall = call[(size_t) i].active;

            const auto expectSubsetOf = [&] (bool source)
            {
                EXPECT_TRUE (source || ! active) << "step " << i;

                if (source)
                    (active ? t.kept : t.dropped)++;
            };

            switch (rhythm)
            {
                case Rhythm::call:
                    EXPECT_EQ (active, inCall) << "step " << i;
                    break;
                case Rhythm::motif:
                    EXPECT_EQ (active, inMotif) << "step " << i;
                    break;
                case Rhythm::motifEvenKept:
                    if (i % 2 == 0)
                    {
                        EXPECT_EQ (active, inMotif) << "step " << i;
                    }
                    else
                    {
                        expectSubsetOf (inMotif);
                    }
                    break;
                case Rhythm::motifTruncated:
                    if (i < 10)
                    {
                        EXPECT_EQ (active, inMotif) << "step " << i;
                    }
                    else
                    {
                        expectSubsetOf (inMotif);
                    }
                    break;
                case Rhythm::motifSparser:
                    EXPECT_TRUE (inMotif || ! active) << "step " << i;

                    if (inMotif)
                    {
                        (i % 2 == 0 ? t.evenSeen : t.oddSeen)++;

                        if (active)
                            (i % 2 == 0 ? t.evenKept : t.oddKept)++;
                    }
                    break;
                case Rhythm::motifExtended:
                case Rhythm::motifBusier:
                    EXPECT_TRUE (active || ! inMotif) << "step " << i;

                    if (active && ! inMotif)
                    {
                        ++t.added;

                        if (rhythm == Rhythm::motifExtended)
                        {
                            EXPECT_TRUE (r[(size_t) (i - 1)].active) << "step " << i;
                        }
                    }
                    break;
                case Rhythm::echo:
                    EXPECT_EQ (active, callAt (i - 2).active) << "step " << i;
                    break;
                case Rhythm::delayed:
                    EXPECT_EQ (active, i > 0 && callAt (i - 3).active) << "step " << i;
                    break;
                case Rhythm::fragmentThird:
                    expectSubsetOf (callAt (i + 5).active);
                    break;
                case Rhythm::fragmentHalf:
                    expectSubsetOf (callAt (i + 8).active);
                    break;
                case Rhythm::redrawn:
                    if (inCall)
                        (active ? t.kept : t.dropped)++;
                    else if (active)
                        ++t.added;
                    break;
                case Rhythm::halfSilent:
                    EXPECT_EQ (active, i >= n / 2 && inMotif) << "step " << i;
                    break;
                case Rhythm::hook:
                    EXPECT_EQ (active, i < n / 2 ? inCall : inMotif) << "step " << i;
                    break;
                case Rhythm::repeated:
                    break; // checked with the fields, which tell the two sources apart
            }
        }
    }

    void checkFields (Fields fields, const std::vector<Step>& r, Tally& t) const
    {
        for (int i = 0; i < n; ++i)
        {
            const auto& step = r[(size_t) i];
            const auto& m = motif (i);
            const bool even = i % 2 == 0;

            switch (fields)
            {
                case Fields::call:
                    EXPECT_TRUE (sameFields (step, call[(size_t) i])) << "step " << i;
                    break;
                case Fields::motif:
                    EXPECT_TRUE (sameFields (step, m)) << "step " << i;
                    break;
                case Fields::extended:
                    if (step.active && ! m.active)
                    {
                        EXPECT_TRUE (step.tie) << "step " << i;
                        EXPECT_EQ (step.gate, std::max (m.gate, 1.0f)) << "step " << i;
                        EXPECT_EQ (step.accent, m.accent) << "step " << i;
                        EXPECT_EQ (step.slide, m.slide) << "step " << i;
                    }
                    else
                    {
                        EXPECT_TRUE (sameFields (step, m)) << "step " << i;
                    }
                    break;
                case Fields::harder:
                    EXPECT_EQ (step.accent, (i >= n - 4 && step.active) || m.accent) << "step " << i;
                    EXPECT_EQ (step.gate, m.gate) << "step " << i;
                    EXPECT_EQ (step.slide, m.slide) << "step " << i;
                    EXPECT_EQ (step.tie, m.tie) << "step " << i;
                    break;
                case Fields::tighter:
                    EXPECT_EQ (step.gate, step.active ? (even ? 0.52f : 0.48f) : m.gate) << "step " << i;
                    EXPECT_EQ (step.accent, m.accent) << "step " << i;
                    EXPECT_EQ (step.tie, m.tie) << "step " << i;

                    if (! step.active)
                    {
                        EXPECT_EQ (step.slide, m.slide) << "step " << i;
                    }
                    break;
                case Fields::accented:
                    if (! step.active)
                    {
                        EXPECT_FALSE (step.accent) << "step " << i;
                    }
                    else if (even)
                    {
                        EXPECT_TRUE (step.accent) << "step " << i;
                    }

                    EXPECT_EQ (step.gate, m.gate) << "step " << i;
                    EXPECT_EQ (step.slide, m.slide) << "step " << i;
                    EXPECT_EQ (step.tie, m.tie) << "step " << i;
                    break;
                case Fields::slid:
                    EXPECT_FALSE (! step.active && step.slide) << "step " << i;
                    EXPECT_EQ (step.gate, step.slide ? std::max (m.gate, 1.05f) : m.gate) << "step " << i;
                    EXPECT_EQ (step.accent, m.accent) << "step " << i;
                    EXPECT_EQ (step.tie, m.tie) << "step " << i;
                    break;
                case Fields::staccato:
                    EXPECT_EQ (step.gate, 0.42f) << "step " << i;
                    EXPECT_FALSE (step.tie) << "step " << i;
                    EXPECT_EQ (step.accent, m.accent) << "step " << i;
                    EXPECT_EQ (step.slide, m.slide) << "step " << i;
                    break;
                case Fields::legato:
                    EXPECT_EQ (step.gate, 1.08f) << "step " << i;
                    EXPECT_FALSE (! step.active && step.tie) << "step " << i;
                    EXPECT_EQ (step.accent, m.accent) << "step " << i;
                    EXPECT_EQ (step.slide, m.slide) << "step " << i;
                    break;
                case Fields::delayed:
                    EXPECT_TRUE (sameFields (step, call[(size_t) std::max (i - 1, 0)])) << "step " << i;
                    break;
                case Fields::hook:
                    EXPECT_TRUE (sameFields (step, i < n / 2 ? call[(size_t) i] : m)) << "step " << i;
                    break;
                case Fields::repeated:
                {
                    const auto& c = call[(size_t) i];
                    const bool fromCall = sameFields (step, c) && (i == n - 1 || step.active == c.active);
                    const bool fromMotif = sameFields (step, m) && (i == n - 1 || step.active == m.active);

                    if (i <= n - 3)
                    {
                        EXPECT_TRUE (fromCall || fromMotif) << "step " << i;

                        // The first four call steps are the motif itself.
                        if (i >= 4)
                            (fromCall ? t.fromCall : t.fromMotif)++;
                    }
                    else
                    {
                        EXPECT_TRUE (fromMotif) << "step " << i;
                    }
                    break;
                }
            }
        }
    }

    void checkPitch (const Row& row, const std::vector<Step>& r, Tally& t) const
    {
        for (int i = 0; i < n - 1; ++i)
        {
            const auto& step = r[(size_t) i];
            const auto& c = call[(size_t) i];
            const auto& m = motif (i);

            // The shift of a mapped note from the motif's degree, away from the rules for the end.
            if (row.shift != Shift::none && i < n - 4 && step.active && m.active)
            {
                t.shift += step.degree - m.degree;
                ++t.shifted;
                t.phaseSum[i % 4] += step.degree;
                t.phaseCount[i % 4]++;
            }

            // Where the call rests, no pull moves the note afterwards.
            const bool unpulled = step.active && ! c.active;

            switch (row.exact)
            {
                case Exact::none:
                    break;
                case Exact::nearCall:
                    if (step.active)
                    {
                        EXPECT_LE (std::abs (step.degree - c.degree), 1) << "step " << i;
                    }
                    break;
                case Exact::driftUp:
                    if (step.active && i < 4)
                    {
                        EXPECT_LE (std::abs (step.degree - c.degree), 1) << "step " << i;
                    }
                    if (step.active && i >= 8)
                    {
                        EXPECT_GE (step.degree, c.degree + 1) << "step " << i;
                    }
                    break;
                case Exact::newNotes:
                    if (step.active)
                    {
                        ++t.notes;
                        t.changedNotes += step.degree != c.degree ? 1 : 0;
                    }
                    break;
                case Exact::callNotes:
                    EXPECT_EQ (step.degree, c.degree) << "step " << i;
                    break;
                case Exact::echo:
                    if (unpulled)
                    {
                        EXPECT_LE (std::abs (step.degree - callAt (i - 2).degree), 1) << "step " << i;
                    }
                    break;
                case Exact::delayedEcho:
                    if (unpulled)
                    {
                        EXPECT_LE (std::abs (step.degree - callAt (i - 3).degree), 1) << "step " << i;
                    }
                    break;
                case Exact::fragmentThird:
                    if (unpulled)
                    {
                        EXPECT_LE (std::abs (step.degree - callAt (i + 5).degree), 1) << "step " << i;
                    }
                    break;
                case Exact::fragmentHalf:
                    if (unpulled)
                    {
                        EXPECT_LE (std::abs (step.degree - callAt (i + 8).degree), 1) << "step " << i;
                    }
                    break;
                case Exact::rootAtEnd:
                    if (unpulled && i >= n - 3)
                    {
                        EXPECT_EQ (step.degree, 0) << "step " << i;
                    }
                    break;
                case Exact::fifthAtEnd:
                    if (unpulled && i >= n - 3)
                    {
                        EXPECT_EQ (step.degree, 4) << "step " << i;
                    }
                    break;
                case Exact::stableAtEnd:
                    if (unpulled && i >= n - 4)
                    {
                        EXPECT_TRUE (step.degree == 0 || step.degree == 2 || step.degree == 4 || step.degree == 6) << "step " << i;
                    }
                    break;
                case Exact::hook:
                    if (i < n / 2)
                    {
                        EXPECT_EQ (step.degree, c.degree) << "step " << i;
                    }
                    else if (unpulled)
                    {
                        EXPECT_TRUE (step.degree != m.degree && std::abs (step.degree - m.degree) <= 2) << "step " << i;
                    }
                    break;
            }
        }
    }

    static void checkTally (const Row& row, const Tally& t)
    {
        const auto rate = [] (int part, int whole)
        { return whole > 0 ? (float) part / (float) whole : -1.0f; };

        switch (row.rhythm)
        {
            case Rhythm::motifEvenKept:
                EXPECT_NEAR (rate (t.kept, t.kept + t.dropped), 0.35f, 0.06f);
                break;
            case Rhythm::motifTruncated:
                EXPECT_NEAR (rate (t.dropped, t.kept + t.dropped), 0.65f, 0.06f);
                break;
            case Rhythm::motifSparser:
                EXPECT_NEAR (rate (t.evenKept, t.evenSeen), 0.85f, 0.05f);
                EXPECT_NEAR (rate (t.oddKept, t.oddSeen), 0.22f, 0.05f);
                break;
            case Rhythm::motifExtended:
            case Rhythm::motifBusier:
                EXPECT_GT (t.added, trials / 2);
                break;
            case Rhythm::fragmentThird:
            case Rhythm::fragmentHalf:
                EXPECT_NEAR (rate (t.kept, t.kept + t.dropped), 0.88f, 0.04f);
                break;
            case Rhythm::redrawn:
                EXPECT_NEAR (rate (t.kept, t.kept + t.dropped), 0.68f, 0.05f);
                EXPECT_GT (t.added, trials / 2);
                break;
            default:
                break;
        }

        if (row.fields == Fields::repeated)
        {
            EXPECT_NEAR (rate (t.fromCall, t.fromCall + t.fromMotif), 0.72f, 0.05f);
        }

        if (row.exact == Exact::newNotes)
        {
            EXPECT_GT (rate (t.changedNotes, t.notes), 0.6f);
        }

        const double shift = t.shifted > 0 ? t.shift / t.shifted : 0.0;

        switch (row.shift)
        {
            case Shift::none:
                break;
            case Shift::near:
                EXPECT_LT (std::abs (shift), 0.6);
                break;
            case Shift::up:
                EXPECT_GT (shift, 0.5);
                break;
            case Shift::upMore:
                EXPECT_GT (shift, 1.0);
                break;
            case Shift::down:
                EXPECT_LT (shift, -0.3);
                break;
            case Shift::downMore:
                EXPECT_LT (shift, -0.75);
                break;
            case Shift::slightlyDown:
                EXPECT_LT (shift, -0.15);
                EXPECT_GT (shift, -0.9);
                break;
            case Shift::mirrored:
                // The motif's highest note (phase 1) now lies below its lowest (phase 3).
                ASSERT_GT (t.phaseCount[1], 0);
                ASSERT_GT (t.phaseCount[3], 0);
                EXPECT_LT (t.phaseSum[1] / t.phaseCount[1], t.phaseSum[3] / t.phaseCount[3]);
                break;
        }
    }

    GeneratorConfig config;
    std::vector<Step> call;
};

TEST_P (ResponseStrategyTable, KeepsAndChangesWhatItsStrategySays)
{
    const auto& row = GetParam();
    ASSERT_EQ (GeneratorEngine::getResponseStrategies()[row.index], juce::String (row.name));
    config.responseStrategyIndex = row.index;

    Tally tally;

    for (std::uint32_t seed = 0; seed < (std::uint32_t) trials; ++seed)
    {
        Rng rng (seed);
        const auto response = GeneratorEngine::buildResponse (call, config, rng);
        ASSERT_EQ (response.size(), (size_t) n);
        SCOPED_TRACE ("seed " + std::to_string (seed) + ": " + describe (response));

        checkRhythm (row.rhythm, response, tally);
        checkFields (row.fields, response, tally);
        checkPitch (row, response, tally);

        if (::testing::Test::HasFailure())
            return;
    }

    checkTally (row, tally);
}

INSTANTIATE_TEST_SUITE_P (AllStrategies, ResponseStrategyTable, ::testing::ValuesIn (rows),
                          [] (const ::testing::TestParamInfo<Row>& info)
                          { return "strategy" + std::to_string (info.param.index); });

TEST (ResponseStrategyTableRows, CoverEveryStrategyOnce)
{
    ASSERT_EQ (std::size (rows), (size_t) GeneratorEngine::getResponseStrategies().size());

    for (size_t i = 0; i < std::size (rows); ++i)
        EXPECT_EQ (rows[i].index, (int) i);
}

} // namespace
} // namespace QV
