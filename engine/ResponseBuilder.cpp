/*
 * Builds an answering phrase, the response, to a call phrase. buildResponse sizes the response
 * from config.steps (2 to 16 steps) and seeds it with the call's leading steps. It resolves the
 * configured strategy name to a Strategy, and gathers values read once from the call into an
 * Answer. formByStrategy then rewrites the steps, and pullTowardCall draws some notes toward the
 * call. The result goes through the shared ending, articulation and MIDI steps. Many strategies go
 * through mapMotifToResponse, which repeats the call's opening motif and moves each note by a
 * DegreeRule. Most degree writes clamp to 0..10 through clampDegree. Every random draw comes from
 * the one Rng in call order.
 */
#include "EngineInternal.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace QV
{
namespace
{
// A restored call may carry any degree, so sums and offsets are taken in 64 bits and
// clamped afterwards; for degrees in range the result is the same as in plain ints.
using Wide = std::int64_t;

// Clamps in 64 bits first, so the narrowing cast always sees a value in lo..hi.
int clampDegree (Wide degree, int lo, int hi) noexcept
{
    return (int) std::clamp (degree, (Wide) lo, (Wide) hi);
}

/** Nearest integer, halves away from zero, of a value that may lie far outside the int range. */
Wide roundToWide (float value) noexcept
{
    // The result stays 64-bit, so a mirrored or averaged float far past the int range keeps its
    // size until clampDegree.
    return (Wide) std::round (value);
}

//==============================================================================
enum class Strategy
{
    sameRhythmResolve,
    sameRhythmNewContour,
    motifSimplify,
    motifExtend,
    motifTruncate,
    echo,
    delayedAnswer,
    answerUpward,
    answerDownward,
    mirrorContour,
    copyRhythmChangeNotes,
    copyNotesChangeRhythm,
    transposeUp,
    transposeDown,
    resolvesToRoot,
    resolvesToFifth,
    resolvesLower,
    resolvesHarder,
    repeatThenBreak,
    tighter,
    sparser,
    busier,
    accentAnswer,
    slideAnswer,
    staccato,
    legato,
    halfPhrase,
    fragmentReply,
    tailAnswer,
    oppositeRegister,
    darker,
    brighter,
    hookThenFill,
    // No entry in namedStrategies maps to this value; strategyFor returns it only when no name
    // matches.
    motifWobble
};

struct NamedStrategy
{
    const char* name;
    Strategy strategy;
};

// Several display names share one strategy, such as "Answer upward" and "Higher answer". The
// lookup returns the first match.
constexpr NamedStrategy namedStrategies[] {
    { "Same rhythm + resolve", Strategy::sameRhythmResolve },
    { "Same rhythm + new contour", Strategy::sameRhythmNewContour },
    { "Motif + simplify", Strategy::motifSimplify },
    { "Motif + extend", Strategy::motifExtend },
    { "Motif + truncate", Strategy::motifTruncate },
    { "Echo", Strategy::echo },
    { "Delayed answer", Strategy::delayedAnswer },
    { "Answer upward", Strategy::answerUpward },
    { "Higher answer", Strategy::answerUpward },
    { "Answer downward", Strategy::answerDownward },
    { "Lower answer", Strategy::answerDownward },
    { "Invert contour", Strategy::mirrorContour },
    { "Mirror contour loosely", Strategy::mirrorContour },
    { "Copy rhythm / change notes", Strategy::copyRhythmChangeNotes },
    { "Copy notes / change rhythm", Strategy::copyNotesChangeRhythm },
    { "Transpose motif up", Strategy::transposeUp },
    { "Transpose motif down", Strategy::transposeDown },
    { "Response resolves to root", Strategy::resolvesToRoot },
    { "Response resolves to 5th", Strategy::resolvesToFifth },
    { "Response resolves lower", Strategy::resolvesLower },
    { "Response resolves harder", Strategy::resolvesHarder },
    { "Repeat then break", Strategy::repeatThenBreak },
    { "Tighter answer", Strategy::tighter },
    { "Sparser answer", Strategy::sparser },
    { "Busier answer", Strategy::busier },
    { "Accent the answer", Strategy::accentAnswer },
    { "Slide the answer", Strategy::slideAnswer },
    { "Staccato answer", Strategy::staccato },
    { "Legato answer", Strategy::legato },
    { "Half-phrase answer", Strategy::halfPhrase },
    { "Fragment reply", Strategy::fragmentReply },
    { "Tail answer", Strategy::tailAnswer },
    { "Opposite register", Strategy::oppositeRegister },
    { "Same motif darker", Strategy::darker },
    { "Same motif brighter", Strategy::brighter },
    { "Hook then fill", Strategy::hookThenFill },
};

/** Whole-name, case-sensitive match; every other name answers with the wobbled motif. */
Strategy strategyFor (const juce::String& name) noexcept
{
    for (const auto& entry : namedStrategies)
        if (name == entry.name)
            return entry.strategy;

    return Strategy::motifWobble;
}

// Only an index with 0 <= index < list size reads the list. Negative or too-large indices fall
// back to the first strategy's name.
juce::String strategyNameFor (const GeneratorConfig& config)
{
    const auto& names = GeneratorEngine::getResponseStrategies();

    if (juce::isPositiveAndBelow (config.responseStrategyIndex, names.size()))
        return names[config.responseStrategyIndex];

    return "Same rhythm + resolve";
}

//==============================================================================
/** What every strategy reads: the call, the settings and the values taken from them once. */
struct Answer
{
    // Holds references, so the call and config must outlive the Answer. buildResponse keeps both
    // alive for the whole build.
    Answer (const std::vector<Step>& callToAnswer, const GeneratorConfig& settings) noexcept
        : call (callToAnswer), config (settings)
    {
    }

    const std::vector<Step>& call;
    const GeneratorConfig& config;
    // Overwritten by makeAnswer: n becomes the response length, m the motif length, and s the
    // scale size (1 when the scale has fewer than 2 degrees).
    int n = 2;
    int m = 2;
    int s = 1;
    // Either empty (empty call) or exactly m steps, because makeAnswer pads it.
    std::vector<Step> motif;
    // Mean of the active call degrees, or 0 with none. It is the centre used by the mirror rule.
    float callMean = 0.0f;
    // Degrees from getNotePool. When it is empty, randChoice answers 0, and mapMotifToResponse
    // skips its pool substitution.
    std::vector<int> pool;
    // True only when the call has at least two active steps and the last of them sits below the
    // first.
    bool callFalls = false;
    std::vector<int> stable;
    // Used as a probability directly in pullTowardCall, and scaled by 0.28 in mapMotifToResponse.
    float answerCohesion = 0.0f;

    /** Call step k, or a default step past the call's end. */
    Step callStep (int k) const noexcept
    {
        // Negative or past-end k gives a default Step. This lets strategies index the call by
        // response position even when the call is shorter than n.
        return juce::isPositiveAndBelow (k, (int) call.size()) ? call[(size_t) k] : Step {};
    }

    /** Motif step k mod m, or a default step for an empty motif. */
    Step motifStep (int k) const noexcept
    {
        // Because a non-empty motif has exactly m entries, k % m stays in range for any k >= 0.
        return motif.empty() ? Step {} : motif[(size_t) (k % m)];
    }

    bool callHasActiveStep (int k) const noexcept
    {
        // False for any position outside the call, so response steps past the call's end become
        // silent under applyCallRhythm.
        return juce::isPositiveAndBelow (k, (int) call.size()) && call[(size_t) k].active;
    }
};

int responseLength (int steps) noexcept
{
    // Example: 24 steps gives 16, 7 gives 7, and any count below 3 (including negatives) gives 2.
    // n is therefore never below 2, which repeatThenBreak's n - 2 index relies on.
    const int capped = std::min (steps, 16);
    return capped < 3 ? 2 : capped;
}

Answer makeAnswer (const std::vector<Step>& call, const GeneratorConfig& config, Rng& rng)
{
    Answer answer { call, config };
    answer.n = responseLength (config.steps);
    answer.answerCohesion = GeneratorEngine::getStyleProfile (config).answerCohesion;
    // Example: n 16 gives motif length 4, n 6 gives 3, and n 3 gives 2. m never exceeds n.
    answer.m = answer.n >= 8 ? 4 : std::max (answer.n / 2, 2);

    if (! call.empty())
    {
        // Takes up to m leading call steps and pads with the first call step. For example, a
        // 3-step call with m 4 gives motif call[0], call[1], call[2], call[0].
        const auto taken = std::min ((size_t) answer.m, call.size());
        answer.motif.assign (call.begin(), call.begin() + (std::ptrdiff_t) taken);
        answer.motif.resize ((size_t) answer.m, call.front());
    }

    Wide sum = 0;
    int count = 0;
    const Step* first = nullptr;
    const Step* last = nullptr;

    for (const auto& step : call)
    {
        if (step.active)
        {
            sum += step.degree;
            ++count;
            // Records the first and last active steps so callFalls can compare the opening and
            // closing degrees.
            first = first == nullptr ? &step : first;
            last = &step;
        }
    }

    answer.callMean = count > 0 ? (float) sum / (float) count : 0.0f;
    answer.pool = GeneratorEngine::getNotePool (config, rng);
    // first and last are non-null whenever count >= 2. The difference is taken in 64 bits.
    answer.callFalls = count >= 2 && (Wide) last->degree - (Wide) first->degree < 0;
    answer.stable = GeneratorEngine::stableDegreesForScale (config);

    const int size = scaleSize (config.scaleIndex);
    // A scale size of 0 or 1 becomes 1, so the modulo in mapMotifToResponse never divides by zero.
    answer.s = size < 2 ? 1 : size;
    return answer;
}

//==============================================================================
enum class DegreeRule
{
    up1to3,
    down1to2,
    mirror,
    up2to4,
    down2to3,
    down1to2Even,
    wobble,
    wobble4,
    registerShift,
    darker,
    brighter
};

// Returns an unclamped 64-bit degree. Each caller clamps it to 0..10 afterwards.
Wide applyRule (DegreeRule rule, int degree, const Answer& answer, Rng& rng) noexcept
{
    const Wide d = degree;

    switch (rule)
    {
        case DegreeRule::up1to3:
        {
            const int pick = randChoice ({ 1, 2, 3 }, rng);
            return d + pick;
        }
        case DegreeRule::down1to2:
        {
            // 1 is listed twice, so a one-degree drop is twice as likely as a two-degree drop.
            const int pick = randChoice ({ 1, 1, 2 }, rng);
            return d - pick;
        }
        case DegreeRule::mirror:
        {
            // Reflects the degree about the call's mean, then nudges it by -1..1. For example,
            // mean 3.5 with degree 5 gives 2, so the result is 1, 2 or 3 before clamping.
            const float mirrored = answer.callMean - ((float) degree - answer.callMean);
            const Wide nearest = roundToWide (mirrored);
            const int pick = randChoice ({ -1, 0, 1 }, rng);
            return nearest + pick;
        }
        case DegreeRule::up2to4:
        {
            const int pick = randChoice ({ 2, 3, 4 }, rng);
            return d + pick;
        }
        case DegreeRule::down2to3:
        {
            // As in down1to2, the smaller drop of 2 is weighted double against 3.
            const int pick = randChoice ({ 2, 2, 3 }, rng);
            return d - pick;
        }
        case DegreeRule::down1to2Even:
        {
            const int pick = randChoice ({ 1, 2 }, rng);
            return d - pick;
        }
        case DegreeRule::wobble:
        {
            const int pick = randChoice ({ -1, 0, 1 }, rng);
            return d + pick;
        }
        case DegreeRule::wobble4:
        {
            const int pick = randChoice ({ -1, 0, 0, 1 }, rng);
            return d + pick;
        }
        case DegreeRule::registerShift:
            // Register profile 2 drops the answer 3 degrees; every other profile raises it 3.
            return answer.config.registerProfileIndex == 2 ? d - 3 : d + 3;
        case DegreeRule::darker:
            return d - 1;
        case DegreeRule::brighter:
            return d + 1;
    }

    // Reached only for a value outside the listed enumerators; the degree then passes through
    // unchanged.
    return d;
}

/** Spreads the motif over the response, moving each note by the rule and now and then onto a pool tone. */
void mapMotifToResponse (std::vector<Step>& response, DegreeRule rule, const Answer& answer, Rng& rng)
{
    for (int i = 0; i < answer.n; ++i)
    {
        auto& step = response[(size_t) i];
        // Overwrites the whole seeded step, so gate, accent and slide come from the motif step
        // too.
        step = answer.motifStep (i);

        if (! step.active)
            continue;

        Wide a = applyRule (rule, step.degree, answer, rng);

        // Example: cohesion 0.5 gives a 14% chance of swapping in a pool tone.
        if (chance (answer.answerCohesion * 0.28f, rng) && ! answer.pool.empty())
        {
            const int poolDegree = randChoice (answer.pool, rng);
            // Keeps the multiple of s and replaces the position within the scale by the pool
            // degree. For example, a 9 with s 7 becomes 7 + pool, so pool 3 gives 10.
            a = a - (a % answer.s) + poolDegree;
        }

        step.degree = clampDegree (a, 0, 10);
    }
}

void applyCallRhythm (std::vector<Step>& response, const Answer& answer) noexcept
{
    // Copies only activity. Degrees and other fields stay as seeded from the call.
    for (int i = 0; i < answer.n; ++i)
        response[(size_t) i].active = answer.callHasActiveStep (i);
}

/** The first position of the last count steps, or 0 when the phrase is shorter. */
int lastSteps (const Answer& answer, int count) noexcept
{
    // Example: n 2 with count 3 gives 0, so the whole response counts as its ending.
    return std::max (answer.n - count, 0);
}

int fifthDegree (const GeneratorConfig& config) noexcept
{
    const int size = scaleSize (config.scaleIndex);
    // Uses degree 4 for scales of 5 or more degrees, otherwise the scale's top degree. For
    // example, a 3-degree scale gives 2.
    return size < 5 ? size - 1 : 4;
}

//==============================================================================
void sameRhythmResolve (std::vector<Step>& response, const Answer& answer, Rng& rng)
{
    applyCallRhythm (response, answer);

    for (int i = 0; i < answer.n; ++i)
    {
        auto& step = response[(size_t) i];

        if (step.active)
        {
            // 0 is listed twice, so half the notes keep the call degree exactly.
            const int pick = randChoice ({ -1, 0, 0, 1 }, rng);
            step.degree = clampDegree ((Wide) answer.callStep (i).degree + pick, 0, 10);
        }
    }
}

void sameRhythmNewContour (std::vector<Step>& response, const Answer& answer, Rng& rng)
{
    applyCallRhythm (response, answer);
    // Example: n 16 gives stride 4, so step 13 drifts by 3 degrees against the call's direction,
    // plus or minus 1.
    const int stride = std::max (2, answer.n / 4);

    for (int i = 0; i < answer.n; ++i)
    {
        auto& step = response[(size_t) i];

        if (step.active)
        {
            // Drift against the call's overall direction, one degree more per stride.
            const Wide q = i / stride;
            const int pick = randChoice ({ -1, 0, 1 }, rng);
            const Wide callDegree = answer.callStep (i).degree;
            const Wide moved = answer.callFalls ? callDegree + q + pick : callDegree - q + pick;
            step.degree = clampDegree (moved, 0, 10);
        }
    }
}

void echo (std::vector<Step>& response, const Answer& answer, bool delayed, Rng& rng)
{
    const int n = answer.n;

    for (int i = 0; i < n; ++i)
    {
        auto& step = response[(size_t) i];
        // Response step i takes call step (i - 2) mod n. For example, with n 8, step 0 reads call
        // step 6 and step 2 reads call step 0.
        const auto source = answer.callStep ((i + n - 2) % n);
        step.active = source.active;

        if (step.active)
        {
            const int pick = randChoice ({ -1, 0, 1 }, rng);
            step.degree = clampDegree ((Wide) source.degree + pick, 0, 10);
        }
    }

    if (delayed)
    {
        // Walks backward so each copy reads a step that has not been overwritten yet. The last
        // echoed step drops off, and step 0 becomes a rest.
        for (int k = n - 1; k >= 1; --k)
            response[(size_t) k] = response[(size_t) (k - 1)];

        response[0].active = false;
    }
}

void copyRhythmChangeNotes (std::vector<Step>& response, const Answer& answer, Rng& rng)
{
    applyCallRhythm (response, answer);

    for (auto& step : response)
    {
        if (step.active)
        {
            // With an empty pool this draws 0, then the lift applies.
            const int poolDegree = randChoice (answer.pool, rng);
            const int lift = randChoice ({ 0, 0, 2 }, rng);
            step.degree = clampDegree ((Wide) poolDegree + lift, 0, 10);
        }
    }
}

void copyNotesChangeRhythm (std::vector<Step>& response, const Answer& answer, Rng& rng)
{
    for (int i = 0; i < answer.n; ++i)
    {
        auto& step = response[(size_t) i];
        const auto source = answer.callStep (i);
        step.degree = source.degree;
        // The degree is kept unclamped from the call. Call-active steps survive with 68% chance
        // and rests turn into notes with 22% chance.
        step.active = chance (source.active ? 0.68f : 0.22f, rng);
    }
}

void fragment (std::vector<Step>& response, const Answer& answer, int start, Rng& rng)
{
    for (int i = 0; i < answer.n; ++i)
    {
        auto& step = response[(size_t) i];
        // Wraps modulo n, not the call length. Positions past the call's end read default steps.
        const auto source = answer.callStep ((start + i) % answer.n);

        if (source.active)
        {
            // An active source step still drops out 12% of the time. A silent one stays silent.
            step.active = chance (0.88f, rng);

            if (step.active)
            {
                const int pick = randChoice ({ -1, 0, 1 }, rng);
                step.degree = clampDegree ((Wide) source.degree + pick, 0, 10);
            }
        }
        else
        {
            step.active = false;
        }
    }
}

void hookThenFill (std::vector<Step>& response, const Answer& answer, Rng& rng)
{
    for (int i = 0; i < answer.n; ++i)
    {
        auto& step = response[(size_t) i];

        // The first n / 2 steps replay the call verbatim (for n 7, steps 0..2). The rest take the
        // motif moved by 1 or 2 degrees.
        if (i < answer.n / 2)
        {
            step = answer.callStep (i);
            continue;
        }

        step = answer.motifStep (i);

        if (step.active)
        {
            const int pick = randChoice ({ -2, -1, 1, 2 }, rng);
            step.degree = clampDegree ((Wide) step.degree + pick, 0, 10);
        }
    }
}

void repeatThenBreak (std::vector<Step>& response, const Answer& answer, Rng& rng)
{
    const int n = answer.n;
    mapMotifToResponse (response, DegreeRule::wobble, answer, rng);

    // Stops at n - 3 so the last two steps stay free for the break. Each earlier step reverts to
    // the call's step with 72% chance.
    for (int i = 0; i <= n - 3; ++i)
        if (chance (0.72f, rng))
            response[(size_t) i] = answer.callStep (i);

    auto& beforeLast = response[(size_t) (n - 2)];

    if (beforeLast.active)
    {
        // Moves up 2 or 3, or down 2, with each listed value equally likely.
        const int pick = randChoice ({ 2, 3, -2 }, rng);
        beforeLast.degree = clampDegree ((Wide) beforeLast.degree + pick, 0, 10);
    }

    auto& last = response[(size_t) (n - 1)];

    // The final note lands on a stable degree, written without clamping.
    if (last.active)
        last.degree = randChoice (answer.stable, rng);
}

void busier (std::vector<Step>& response, const Answer& answer, Rng& rng)
{
    mapMotifToResponse (response, DegreeRule::wobble, answer, rng);

    // Step 0 has no predecessor to copy, so a filled step 0 takes a pool degree instead.
    if (! response[0].active && chance (0.3f, rng))
    {
        response[0].active = true;
        response[0].degree = randChoice (answer.pool, rng);
    }

    for (int i = 1; i < answer.n; ++i)
    {
        auto& step = response[(size_t) i];

        if (! step.active && chance (0.3f, rng))
        {
            step.active = true;
            // The loop runs forward, so a step filled just now passes its degree on and runs of
            // fills repeat one pitch.
            step.degree = response[(size_t) (i - 1)].degree;
        }
    }
}

void formByStrategy (Strategy strategy, std::vector<Step>& response, const Answer& answer, Rng& rng)
{
    const int n = answer.n;

    switch (strategy)
    {
        case Strategy::sameRhythmResolve:
            sameRhythmResolve (response, answer, rng);
            break;

        case Strategy::sameRhythmNewContour:
            sameRhythmNewContour (response, answer, rng);
            break;

        case Strategy::motifSimplify:
            mapMotifToResponse (response, DegreeRule::wobble4, answer, rng);

            // Odd positions keep a note only with 35% chance; even positions are untouched.
            for (int i = 1; i < n; i += 2)
                if (response[(size_t) i].active)
                    response[(size_t) i].active = chance (0.35f, rng);
            break;

        case Strategy::motifExtend:
            mapMotifToResponse (response, DegreeRule::wobble, answer, rng);

            for (int i = 1; i < n; ++i)
            {
                auto& step = response[(size_t) i];

                // Fills a rest after a note with 42% chance, tied to that note and given a gate of
                // at least 1.0. Filled steps can chain.
                if (! step.active && response[(size_t) (i - 1)].active && chance (0.42f, rng))
                {
                    step.active = true;
                    step.degree = response[(size_t) (i - 1)].degree;
                    step.tie = true;
                    step.gate = std::max (step.gate, 1.0f);
                }
            }
            break;

        case Strategy::motifTruncate:
            mapMotifToResponse (response, DegreeRule::wobble, answer, rng);

            // Example: n 16 gives start 10, so steps 10..15 are each silenced with 65% chance.
            for (int i = (65 * n) / 100; i < n; ++i)
                if (chance (0.65f, rng))
                    response[(size_t) i].active = false;
            break;

        case Strategy::echo:
            echo (response, answer, false, rng);
            break;

        case Strategy::delayedAnswer:
            echo (response, answer, true, rng);
            break;

        case Strategy::answerUpward:
            mapMotifToResponse (response, DegreeRule::up1to3, answer, rng);
            break;

        case Strategy::answerDownward:
            mapMotifToResponse (response, DegreeRule::down1to2, answer, rng);
            break;

        case Strategy::mirrorContour:
            mapMotifToResponse (response, DegreeRule::mirror, answer, rng);
            break;

        case Strategy::copyRhythmChangeNotes:
            copyRhythmChangeNotes (response, answer, rng);
            break;

        case Strategy::copyNotesChangeRhythm:
            copyNotesChangeRhythm (response, answer, rng);
            break;

        case Strategy::transposeUp:
            mapMotifToResponse (response, DegreeRule::up2to4, answer, rng);
            break;

        case Strategy::transposeDown:
            mapMotifToResponse (response, DegreeRule::down2to3, answer, rng);
            break;

        case Strategy::resolvesToRoot:
            mapMotifToResponse (response, DegreeRule::wobble, answer, rng);

            // Active notes among the last three steps (all steps when n < 3) land on degree 0.
            for (int i = lastSteps (answer, 3); i < n; ++i)
                if (response[(size_t) i].active)
                    response[(size_t) i].degree = 0;
            break;

        case Strategy::resolvesToFifth:
        {
            mapMotifToResponse (response, DegreeRule::wobble, answer, rng);
            const int fifth = fifthDegree (answer.config);

            for (int i = lastSteps (answer, 3); i < n; ++i)
                if (response[(size_t) i].active)
                    response[(size_t) i].degree = fifth;
            break;
        }

        case Strategy::resolvesLower:
            mapMotifToResponse (response, DegreeRule::down1to2Even, answer, rng);

            // Lowers the last two notes one more degree after the rule's own 1- or 2-degree drop.
            for (int i = lastSteps (answer, 2); i < n; ++i)
                if (response[(size_t) i].active)
                    response[(size_t) i].degree = clampDegree ((Wide) response[(size_t) i].degree - 1, 0, 10);
            break;

        case Strategy::resolvesHarder:
            mapMotifToResponse (response, DegreeRule::wobble, answer, rng);

            for (int i = lastSteps (answer, 4); i < n; ++i)
            {
                auto& step = response[(size_t) i];

                if (step.active)
                {
                    // The last four notes land on unclamped stable degrees, and each is accented.
                    step.degree = randChoice (answer.stable, rng);
                    step.accent = true;
                }
            }
            break;

        case Strategy::repeatThenBreak:
            repeatThenBreak (response, answer, rng);
            break;

        case Strategy::tighter:
            mapMotifToResponse (response, DegreeRule::wobble, answer, rng);

            for (int i = 0; i < n; ++i)
            {
                auto& step = response[(size_t) i];

                if (step.active)
                {
                    // Alternates slightly longer even gates with shorter odd ones.
                    step.gate = (i % 2) == 0 ? 0.52f : 0.48f;
                    step.slide = chance (0.3f, rng);
                }
            }
            break;

        case Strategy::sparser:
            mapMotifToResponse (response, DegreeRule::wobble, answer, rng);

            for (int i = 0; i < n; ++i)
                if (response[(size_t) i].active)
                    response[(size_t) i].active = chance ((i % 2) == 0 ? 0.85f : 0.22f, rng);
            break;

        case Strategy::busier:
            busier (response, answer, rng);
            break;

        case Strategy::accentAnswer:
            mapMotifToResponse (response, DegreeRule::wobble, answer, rng);

            for (int i = 0; i < n; ++i)
            {
                auto& step = response[(size_t) i];

                // Rests lose any accent. Even notes are always accented and odd notes 22% of the
                // time.
                if (! step.active)
                    step.accent = false;
                else if ((i % 2) == 0)
                    step.accent = true;
                else
                    step.accent = chance (0.22f, rng);
            }
            break;

        case Strategy::slideAnswer:
            mapMotifToResponse (response, DegreeRule::wobble, answer, rng);

            for (auto& step : response)
            {
                if (step.active)
                {
                    step.slide = chance (0.34f, rng);

                    // A sliding note gets a gate of at least 1.05.
                    if (step.slide)
                        step.gate = std::max (step.gate, 1.05f);
                }
                else
                {
                    step.slide = false;
                }
            }
            break;

        case Strategy::staccato:
            mapMotifToResponse (response, DegreeRule::wobble, answer, rng);

            for (auto& step : response)
            {
                // Applies to rests as well as notes, clearing every tie.
                step.gate = 0.42f;
                step.tie = false;
            }
            break;

        case Strategy::legato:
            mapMotifToResponse (response, DegreeRule::wobble, answer, rng);

            for (auto& step : response)
            {
                step.gate = 1.08f;
                step.tie = step.active && chance (0.18f, rng);
            }
            break;

        case Strategy::halfPhrase:
            mapMotifToResponse (response, DegreeRule::wobble, answer, rng);

            // Silences the first n / 2 steps; for n 7, steps 0..2 go quiet.
            for (int i = 0; i < n / 2; ++i)
                response[(size_t) i].active = false;
            break;

        case Strategy::fragmentReply:
            // Starts reading the call a third of the way in. tailAnswer below starts halfway.
            fragment (response, answer, n / 3, rng);
            break;

        case Strategy::tailAnswer:
            fragment (response, answer, n / 2, rng);
            break;

        case Strategy::oppositeRegister:
            mapMotifToResponse (response, DegreeRule::registerShift, answer, rng);
            break;

        case Strategy::darker:
            mapMotifToResponse (response, DegreeRule::darker, answer, rng);
            break;

        case Strategy::brighter:
            mapMotifToResponse (response, DegreeRule::brighter, answer, rng);
            break;

        case Strategy::hookThenFill:
            hookThenFill (response, answer, rng);
            break;

        case Strategy::motifWobble:
            mapMotifToResponse (response, DegreeRule::wobble, answer, rng);
            break;
    }
}

/** Draws each answered note halfway toward the call note under it, by the style's cohesion. */
void pullTowardCall (std::vector<Step>& response, const Answer& answer, Rng& rng)
{
    for (int i = 0; i < answer.n; ++i)
    {
        auto& step = response[(size_t) i];

        // Needs an active note on both sides, and fires with the cohesion as its probability.
        if (step.active && answer.callHasActiveStep (i) && chance (answer.answerCohesion, rng))
        {
            const Wide sum = (Wide) answer.call[(size_t) i].degree + (Wide) step.degree;
            // Averages the call and response degrees, rounding halves away from zero. For example,
            // call 2 and response 5 give 3.5, which becomes 4.
            step.degree = clampDegree (roundToWide ((float) sum * 0.5f), 0, 10);
        }
    }
}

} // namespace

//==============================================================================
std::vector<Step> GeneratorEngine::buildResponse (const std::vector<Step>& call, const GeneratorConfig& config, Rng& rng)
{
    const int n = responseLength (config.steps);

    // Seeds the response with the call's leading steps, leaving any remainder as default steps.
    // This way, strategies that only set activity or degree keep the call's gates and flags.
    std::vector<Step> response ((size_t) n);
    std::copy_n (call.begin(), std::min (call.size(), response.size()), response.begin());

    const auto strategy = strategyFor (strategyNameFor (config));
    // makeAnswer runs after the strategy lookup and passes rng to getNotePool before any strategy
    // draw.
    const auto answer = makeAnswer (call, config, rng);

    formByStrategy (strategy, response, answer, rng);
    // Runs after every strategy, so even replayed call steps can be averaged again.
    pullTowardCall (response, answer, rng);

    applyEnding (response, config, "response", rng);
    postProcessArticulation (response, config, rng);
    // Runs last, so MIDI notes follow the degrees as the ending and articulation steps left them.
    updateMidiNotes (response, config);
    return response;
}

} // namespace QV
