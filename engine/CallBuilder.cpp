/*
 * Builds the call phrase for one lane. It picks a motif length, rhythm and contour from the motif
 * type name, then derives each motif cell's degree and articulation. It tiles those cells across
 * the phrase with variation, thinning and family-specific touches, and may restate the opening.
 * applyEnding runs before postProcessArticulation, and updateMidiNotes runs last, so the MIDI
 * notes come from the final degrees.
 */
#include "EngineInternal.h"

#include <algorithm>
#include <array>

namespace QV
{
namespace
{
// These tables are indexed by the clamped density preset (0..5) and repetition preset (0..4). A
// higher repetition preset gives a lower chance of keeping a cell unchanged.
constexpr std::array<float, 6> densityValues { 0.24f, 0.36f, 0.52f, 0.66f, 0.80f, 0.92f };
constexpr std::array<float, 5> repetitionValues { 0.88f, 0.72f, 0.50f, 0.32f, 0.18f };

// The motif arrays always hold four entries. Only the first m are read.
constexpr int maxMotifLength = 4;
using MotifContour = std::array<int, maxMotifLength>;
using MotifRhythm = std::array<bool, maxMotifLength>;

//==============================================================================
/** How a cell's degree follows the motif's contour. */
enum class ContourWay
{
    free,
    upward,
    downward,
    randomWalk,
    leaps
};

// Presets 0, 3, 4 and 5, and anything unknown, use the free way.
ContourWay contourWayFor (int preset) noexcept
{
    switch (preset)
    {
        case 1:
            return ContourWay::upward;
        case 2:
            return ContourWay::downward;
        case 6:
            return ContourWay::randomWalk;
        case 7:
            return ContourWay::leaps;
        default:
            return ContourWay::free;
    }
}

/** How much a family wants to sound each of the four positions within a beat. */
std::array<float, 4> preferredStepActivation (const juce::String& family) noexcept
{
    if (family == "acid")
        return { 0.82f, 0.35f, 0.72f, 0.28f };
    if (family == "techno")
        return { 0.86f, 0.18f, 0.58f, 0.22f };
    if (family == "house")
        return { 0.72f, 0.48f, 0.62f, 0.34f };
    if (family == "rave")
        return { 0.78f, 0.42f, 0.68f, 0.38f };
    return { 0.70f, 0.35f, 0.60f, 0.30f };
}

//==============================================================================
juce::String motifNameFor (const GeneratorConfig& config)
{
    const auto& names = GeneratorEngine::getMotifTypes();

    if (juce::isPositiveAndBelow (config.motifTypeIndex, names.size()))
        return names[config.motifTypeIndex].toLowerCase();

    return "acid nibble";
}

// Fewer than 5 steps give 2 cells, 5 to 8 give 2 to 4, and more give 3 or 4. This never exceeds
// maxMotifLength.
int motifLengthFor (int rawSteps, Rng& rng) noexcept
{
    if (rawSteps < 5)
        return 2;
    if (rawSteps <= 8)
        return randChoice ({ 2, 3, 4 }, rng);
    return randChoice ({ 3, 4 }, rng);
}

enum class RhythmRule
{
    pulse,
    offbeat,
    syncopated,
    sparse,
    dense,
    stab,
    plain
};

// Substrings are tested in order, so a name containing both "pulse" and "sparse" counts as pulse.
RhythmRule rhythmRuleFor (const juce::String& motifName)
{
    if (motifName.contains ("pulse"))
        return RhythmRule::pulse;
    if (motifName.contains ("offbeat"))
        return RhythmRule::offbeat;
    if (motifName.contains ("sync"))
        return RhythmRule::syncopated;
    if (motifName.contains ("sparse") || motifName.contains ("rest"))
        return RhythmRule::sparse;
    if (motifName.contains ("dense") || motifName.contains ("rolling"))
        return RhythmRule::dense;
    if (motifName.contains ("stab"))
        return RhythmRule::stab;
    return RhythmRule::plain;
}

MotifRhythm makeRhythm (const juce::String& motifName, int m, Rng& rng)
{
    const auto rule = rhythmRuleFor (motifName);
    MotifRhythm rhythm {};

    for (int k = 0; k < m; ++k)
    {
        bool on = false;

        switch (rule)
        {
            case RhythmRule::pulse:
                on = true;
                break;
            case RhythmRule::offbeat:
                on = (k % 2) == 1;
                break;
            case RhythmRule::syncopated:
                on = chance (k == 0 ? 0.78f : 0.55f, rng);
                break;
            case RhythmRule::sparse:
                on = chance (0.45f, rng);
                break;
            case RhythmRule::dense:
                on = chance (0.82f, rng);
                break;
            case RhythmRule::stab:
                on = k == 0 || chance (0.25f, rng);
                break;
            case RhythmRule::plain:
                on = chance (0.65f, rng);
                break;
        }

        rhythm[(size_t) k] = on;
    }

    // If every cell came out silent, the first one sounds, so the rhythm is never empty.
    if (std::none_of (rhythm.begin(), rhythm.begin() + m, [] (bool on)
                      { return on; }))
        rhythm[0] = true;

    return rhythm;
}

MotifContour makeContour (const juce::String& motifName, int m, Rng& rng)
{
    // Named contours return all four offsets whatever m is. Only the first m are used.
    if (motifName.contains ("repeated"))
        return { 0, 0, 0, 0 };
    if (motifName.contains ("stepwise rise"))
        return { 0, 1, 2, 3 };
    if (motifName.contains ("stepwise fall"))
        return { 0, -1, -2, -3 };
    if (motifName.contains ("rise then drop"))
        return { 0, 1, 2, 0 };
    if (motifName.contains ("drop then rise"))
        return { 0, -1, -2, 0 };

    if (motifName.contains ("leap"))
    {
        const int x = randChoice ({ 2, 3, 4 }, rng);
        return { 0, x, 1, 0 };
    }

    if (motifName.contains ("pivot"))
        return { 0, 1, 0, -1 };
    if (motifName.contains ("two-note"))
        return { 0, 1, 0, 1 };
    if (motifName.contains ("three-note"))
        return { 0, 1, 2, 1 };
    if (motifName.contains ("arp"))
        return { 0, 2, 4, 2 };
    if (motifName.contains ("acid") || motifName.contains ("techno") || motifName.contains ("house"))
        return { 0, 0, 1, 0 };

    // When no name matches, each of the first m cells draws -1, 0 or 1. The rest stay zero.
    MotifContour contour {};

    for (int k = 0; k < m; ++k)
        contour[(size_t) k] = randChoice ({ -1, 0, 1 }, rng);

    return contour;
}

//==============================================================================
/** The cell degree that neither the anchor, the walk nor a leap decides. */
struct DegreeContext
{
    // The pool is held by reference and must outlive the context. Here it is a local of buildCall.
    const std::vector<int>& pool;
    int half;
};

int genericDegree (int c, int cur, const DegreeContext& context, Rng& rng) noexcept
{
    // Most often the degree follows the current degree plus the contour offset with a small
    // wobble. Otherwise a pool degree is drawn, sometimes lifted by half the start degree.
    if (chance (0.65f, rng))
    {
        const int wobble = randChoice ({ -1, 0, 0, 1 }, rng);
        return c + cur + wobble;
    }

    const int poolDegree = randChoice (context.pool, rng);
    const int lift = randChoice ({ 0, 0, context.half }, rng);
    return poolDegree + lift;
}

/** The degree from the contour by the way of the preset; walk and leaps are handled by the caller. */
int contourDegree (ContourWay way, int c, int cur, const DegreeContext& context, Rng& rng) noexcept
{
    if (way == ContourWay::upward)
    {
        const int wobble = randChoice ({ -1, 0, 1 }, rng);
        // Upward ignores negative contour offsets, and downward ignores positive ones, so the line
        // only drifts one way apart from the wobble.
        return cur + std::max (c, 0) + wobble;
    }

    if (way == ContourWay::downward)
    {
        const int wobble = randChoice ({ -1, 0, 1 }, rng);
        return cur + std::min (c, 0) + wobble;
    }

    return genericDegree (c, cur, context, rng);
}

} // namespace

//==============================================================================
std::vector<Step> GeneratorEngine::buildCall (const GeneratorConfig& config, Rng& rng)
{
    const auto profile = getStyleProfile (config);
    const auto motifName = motifNameFor (config);
    const auto& family = profile.family;

    // The motif length comes from the raw step count, but the phrase length below is capped.
    const int m = motifLengthFor (config.steps, rng);
    const auto rhythm = makeRhythm (motifName, m, rng);
    const auto contour = makeContour (motifName, m, rng);
    const auto pool = getNotePool (config, rng);

    const int cappedSteps = std::min (config.steps, 16);
    // Steps are capped at 16 with a minimum of 2: 1 step gives 2, and 40 steps give 16.
    const int n = cappedSteps < 3 ? 2 : cappedSteps;
    const float density = densityValues[(size_t) std::clamp (config.densityPresetIndex, 0, 5)];
    const float repetition = repetitionValues[(size_t) std::clamp (config.repetitionPresetIndex, 0, 4)];
    const auto way = contourWayFor (std::clamp (config.contourPresetIndex, 0, 7));
    // Register profile 2 allows degrees up to 11, profile 1 up to 8, and any other up to 6.
    const int ceiling = config.registerProfileIndex == 2 ? 11 : (config.registerProfileIndex == 1 ? 8 : 6);
    const float leapFactor = way == ContourWay::leaps ? 1.45f : 1.0f;
    // Lower density adds more rests: density 0.24 gives a boost of 0.19.
    const float restBoost = (1.0f - density) * 0.25f;

    int start = 0;

    if (config.registerProfileIndex == 2)
        start = randChoice ({ 0, 1, 2, 3 }, rng);
    else if (config.registerProfileIndex == 1)
        start = randChoice ({ 0, 1, 2 }, rng);

    // Half the start degree is the lift a pool pick may get: a start of 3 gives 1.
    const DegreeContext degreeContext { pool, std::max (start / 2, 0) };
    const int startOffset = randChoice ({ 0, 0, 1, -1 }, rng);
    // cur can begin at -1. The first cell's degree is clamped to 0 anyway.
    int cur = start + startOffset;

    // The motif: one step per cell.
    std::vector<Step> cells;
    cells.reserve ((size_t) m);

    for (int k = 0; k < m; ++k)
    {
        bool on = rhythm[(size_t) k];

        // The rest chance is drawn for every cell, even silent ones, before the sounding cell's
        // 68% survival draw.
        if (chance (profile.restChance + restBoost, rng) && on)
            on = chance (0.68f, rng);

        const int c = contour[(size_t) k];
        int degree = 0;

        if (k == 0)
        {
            if (chance (profile.anchorChance, rng))
            {
                degree = randChoice ({ 0, 0, 1, 2 }, rng);
            }
            else
            {
                // The walk and the leaps need a previous cell; the first one is derived freely.
                const auto firstWay = (way == ContourWay::randomWalk || way == ContourWay::leaps) ? ContourWay::free : way;
                degree = contourDegree (firstWay, c, cur, degreeContext, rng);
            }
        }
        else if (way == ContourWay::randomWalk)
        {
            const int walk = randChoice ({ -1, 0, 1 }, rng);
            cur += walk;
            degree = cur;
        }
        else if (way == ContourWay::leaps && chance (0.35f, rng))
        {
            const int jump = randChoice ({ -3, -2, 2, 3 }, rng);
            cur += jump;
            degree = cur;
        }
        else
        {
            degree = contourDegree (way, c, cur, degreeContext, rng);
        }

        if (chance (profile.leapChance * leapFactor, rng))
        {
            const int leap = randChoice ({ -3, 3 }, rng);
            degree += leap;
        }

        if (family == "acid" && chance (profile.wobbleChance, rng))
        {
            const int wobble = randChoice ({ -1, 0, 1 }, rng);
            degree += wobble;
        }

        if (family == "house")
        {
            const bool bounce = chance (profile.bounceChance, rng);

            if (bounce && (k % 2) == 1)
            {
                const int lift = randChoice ({ 0, 1 }, rng);
                degree += lift;
            }
        }

        if (family == "techno" && chance (profile.anchorChance * 0.4f, rng))
            degree = randChoice ({ 0, 0, 2, 4 }, rng);

        // The clamp runs after every adjustment, and cur takes the clamped value, so a walk
        // continues from inside the register.
        degree = std::clamp (degree, 0, ceiling);
        cur = degree;

        Step cell;
        cell.active = on;
        // Rests store degree 0. Their articulation is indexed by cell number, not phrase position.
        cell.degree = on ? degree : 0;
        articulationForStep (k, on, config, cell.gate, cell.accent, cell.slide, cell.tie, rng);
        cells.push_back (cell);
    }

    // Rest draws can silence every cell. The first cell is then forced back on as a root.
    if (std::none_of (cells.begin(), cells.end(), [] (const Step& cell)
                      { return cell.active; }))
    {
        cells[0].active = true;
        cells[0].degree = 0;
    }

    // The motif laid over the whole phrase.
    const auto weights = preferredStepActivation (family);
    const int varyCeiling = config.registerProfileIndex == 2 ? 11 : 8;
    // The last quarter of the phrase gets extra variation: 16 steps start it at 12.
    const int tailStart = (3 * n) / 4;

    std::vector<Step> phrase;
    phrase.reserve ((size_t) n);

    for (int i = 0; i < n; ++i)
    {
        Step step = cells[(size_t) (i % m)];

        if (i >= 1)
        {
            // The first step is never varied. A failed repetition draw nudges a sounding cell
            // within 0..varyCeiling, and may wake a rest.
            if (! chance (repetition, rng))
            {
                if (step.active)
                {
                    const int delta = config.repetitionPresetIndex == 4 ? randChoice ({ -3, -2, -1, 0, 1, 2, 3 }, rng)
                                                                        : randChoice ({ -2, -1, 0, 1, 2 }, rng);
                    step.degree = std::clamp (step.degree + delta, 0, varyCeiling);
                }

                const bool fill = chance (profile.fillChance + (1.0f - repetition) * 0.25f, rng);

                if (fill && ! step.active)
                    step.active = chance (0.38f, rng);
            }

            if (i >= tailStart && step.active && chance (profile.tailVariation, rng))
            {
                const int delta = randChoice ({ -1, 0, 1 }, rng);
                step.degree = std::clamp (step.degree + delta, 0, 10);
            }
        }

        // With weight 0.82 and density 0.52, act is 0.328 + 0.312 = 0.64. The clamp keeps some
        // chance of sounding or of dropping.
        const float act = std::clamp (weights[(size_t) (i % 4)] * 0.4f + density * 0.6f, 0.05f, 0.98f);

        if (chance (1.0f - act, rng))
            step.active = step.active && chance (act, rng);

        if (step.active)
        {
            const bool anchor = chance (profile.anchorChance * 0.4f, rng);

            // An anchor can replace the degree only where the motif restarts.
            if (anchor && (i % m) == 0)
                step.degree = randChoice ({ 0, 0, 2, 4 }, rng);
        }

        if (family == "house" && (i % 2) == 1 && step.active && chance (profile.bounceChance, rng))
            step.gate = std::max (step.gate, 0.95f);

        if (family == "techno" && (i % 4) == 0 && step.active && chance (0.4f, rng))
            step.accent = true;

        phrase.push_back (step);
    }

    // The two most repetitive presets may restate the opening over the rest of the phrase.
    if (config.repetitionPresetIndex == 0 || config.repetitionPresetIndex == 1)
    {
        // h is at least 1, because n is at least 2 and m at least 2. With n = 16 and m = 3, steps
        // from 3 onward may copy step j % 3. Those source steps are never overwritten, and each
        // copy redraws its articulation for its own position.
        const int h = std::min (n / 2, m);
        const float restateChance = config.repetitionPresetIndex == 0 ? 0.9f : 0.72f;

        for (int j = h; j < n; ++j)
        {
            if (chance (restateChance, rng))
            {
                auto& step = phrase[(size_t) j];
                step = phrase[(size_t) (j % h)];
                articulationForStep (j, step.active, config, step.gate, step.accent, step.slide, step.tie, rng);
            }
        }
    }

    // The ending is set before the family pass, so the pass sees the final last step.
    applyEnding (phrase, config, "call", rng);
    postProcessArticulation (phrase, config, rng);
    updateMidiNotes (phrase, config);
    return phrase;
}

} // namespace QV
