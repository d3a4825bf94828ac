/*
 * Gives each step of a phrase its articulation (gate length, accent, slide and tie) and shapes the
 * phrase's last step. articulationForStep builds one step's values from the config in a fixed
 * order: a gate from the gate feel, then the connection feel, then the articulation profile, and
 * finally the slide and accent profiles, which overwrite earlier flags. postProcessArticulation
 * then runs one style-family pass over a whole phrase, and applyEnding sets the final step from
 * the named ending behaviour. The order of the rng draws in each function fixes which values a
 * given seed yields.
 */
#include "EngineInternal.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace QV
{

namespace
{
// Position within a repeating pattern; never negative, so a table lookup stays in bounds.
int positionIn (int stepIndex, int period) noexcept
{
    // The first % keeps C++'s sign, so adding period and taking % again maps negatives into range:
    // -1 with period 4 gives -1, then 3, then 3. The period must be above zero.
    return ((stepIndex % period) + period) % period;
}

bool isDownbeat (int stepIndex) noexcept
{
    // True for steps 0, 4, 8 and so on, and also for negative multiples of four, such as -4.
    return positionIn (stepIndex, 4) == 0;
}

// Indices 0 to 3 give fixed gates, 4 cycles a five-entry table and 5 is random. Any other index
// falls back to 0.82. Only index 5 draws from rng.
float gateForFeel (int stepIndex, int gateFeel, Rng& rng) noexcept
{
    static constexpr float mg[] { 0.55f, 0.7f, 0.85f, 1.0f, 1.15f };

    switch (gateFeel)
    {
        case 0:
            return 0.45f;
        case 1:
            return 0.6f;
        case 2:
            return 0.82f;
        case 3:
            return 1.15f;
        case 4:
            // Period 5 matches the table's five entries: step 7 gives position 2, so 0.85.
            return mg[positionIn (stepIndex, 5)];

        case 5:
        {
            const auto u = unitValue (rng);
            // The unit value is scaled by 0.8 above 0.45, so a draw of 0.5 gives 0.85.
            return 0.45f + 0.8f * u;
        }

        default:
            return 0.82f;
    }
}
} // namespace

void articulationForStep (int stepIndex, bool active, const GeneratorConfig& config,
                          float& gate, bool& accent, bool& slide, bool& tie, Rng& rng) noexcept
{
    // Every output is written first, so a rest returns a plain 0.82 gate with no flags.
    gate = 0.82f;
    accent = false;
    slide = false;
    tie = false;

    // Rests return before any draw, so they consume nothing from rng.
    if (! active)
        return;

    // The gate is worked on locally and stored only at the end, after every profile has shaped it.
    auto g = gateForFeel (stepIndex, config.gateFeelIndex, rng);

    // Gate feel 3 (1.15) under connection feel 1 is clamped to 0.85. Feels 2, 3 and 5 lift short
    // gates to at least 1.05. Feels 3, 4 and 5 may also draw a tie.
    switch (config.connectionFeelIndex)
    {
        case 0:
            g = std::min (g, 0.62f);
            break;

        case 1:
            g = std::clamp (g, 0.6f, 0.85f);
            break;

        case 2:
            g = std::max (g, 1.05f);
            break;

        case 3:
            g = std::max (g, 1.05f);
            tie = chance (0.25f, rng);
            break;

        case 4:
            tie = chance (0.18f, rng);
            break;

        case 5:
            g = std::max (g, 1.05f);
            tie = chance (0.12f, rng);
            break;

        default:
            break;
    }

    // Where a profile draws twice, the accent comes first and the slide second.
    switch (config.articulationProfileIndex)
    {
        case 1:
            g = std::min (g, 0.68f);
            accent = chance (0.25f, rng);
            break;

        case 2:
            g = std::max (g, 0.95f);

            // An existing tie from the connection feel is kept, and then no draw is made.
            if (! tie)
                tie = chance (0.12f, rng);

            break;

        case 3:
            g = std::max (g, 0.88f);
            accent = chance (0.35f, rng);
            slide = chance (0.28f, rng);
            break;

        case 4:
            g = std::min (g, 0.55f);
            slide = false;
            break;

        case 5:
            g = std::max (g, 1.05f);
            slide = chance (0.18f, rng);
            break;

        case 6:
            g = std::min (g, 0.5f);
            accent = chance (0.35f, rng);
            break;

        case 7:
            accent = chance (0.32f, rng);
            slide = chance (0.08f, rng);
            break;

        case 8:
            g = std::max (g, 0.95f);
            accent = chance (0.12f, rng);
            break;

        default:
            break;
    }

    // The slide and accent profiles replace what the articulation profile drew, after its draws.
    switch (config.slideProfileIndex)
    {
        // Cases 0 to 7 all overwrite slide, so the articulation profile's slide survives only for
        // an index outside that range.
        case 0:
            slide = false;
            break;
        case 1:
            slide = chance (0.06f, rng);
            break;
        case 2:
            slide = chance (0.16f, rng);
            break;
        case 3:
            slide = chance (0.28f, rng);
            break;
        case 4:
            slide = chance (0.42f, rng);
            break;

        case 5:
        {
            // Positions 2 and 3 of each four-step beat get the higher slide chance.
            const auto lateInBeat = positionIn (stepIndex, 4) >= 2;
            slide = chance (lateInBeat ? 0.32f : 0.04f, rng);
            break;
        }

        case 6:
        case 7:
            slide = chance (0.18f, rng);
            break;
        default:
            break;
    }

    switch (config.accentProfileIndex)
    {
        case 0:
            accent = false;
            break;
        case 1:
            accent = chance (0.14f, rng);
            break;
        case 2:
            accent = chance (0.24f, rng);
            break;
        case 3:
            accent = chance (0.38f, rng);
            break;

        case 4:
            // Only odd steps may take an accent. Even steps always lose theirs, and no draw is
            // made for them.
            if (stepIndex % 2 != 0)
                accent = chance (0.5f, rng);
            else
                accent = false;

            break;

        case 5:
            // No draw: the accent depends only on the step's position, so it lands on every fourth
            // step.
            accent = isDownbeat (stepIndex);
            break;

        case 6:
            // A downbeat is always accented without a draw. Other steps take a 12% draw.
            if (isDownbeat (stepIndex))
                accent = true;
            else
                accent = chance (0.12f, rng);

            break;

        case 7:
            accent = chance (0.22f, rng);
            break;
        default:
            break;
    }

    gate = g;
}

//==============================================================================
namespace
{
// For acid, active steps may be accented on each fourth index and on the root degree. A step may
// slide when the next step is 1 to 3 degrees away, and may tie when it is at most 2 away,
// including a repeated degree. A step with neither flag may have its gate shortened.
void acidPass (std::vector<Step>& phrase, Rng& rng)
{
    const auto n = phrase.size();

    for (std::size_t i = 0; i < n; ++i)
    {
        auto& step = phrase[i];

        if (! step.active)
            continue;

        if (i % 4 == 0 && chance (0.55f, rng))
            step.accent = true;

        if (step.degree == 0 && chance (0.45f, rng))
            step.accent = true;

        if (i + 1 < n && phrase[i + 1].active)
        {
            // Wide: restored degrees near the 32-bit limits must not overflow the difference.
            const auto distance = std::llabs (static_cast<long long> (phrase[i + 1].degree) - step.degree);

            if (distance >= 1 && distance <= 3 && chance (0.28f, rng))
                step.slide = true;

            if (distance <= 2 && chance (0.16f, rng))
            {
                step.tie = true;
                // A tied step keeps a gate of at least 1.05, so the note reaches the next step.
                step.gate = std::max (step.gate, 1.05f);
            }
        }

        if (! step.slide && ! step.tie && chance (0.35f, rng))
            step.gate = std::min (step.gate, 0.82f);
    }

    // Too many slides smear the line: keep at most a third, dropping the latest first.
    const auto limit = static_cast<std::size_t> (std::ceil (static_cast<float> (n) / 3.0f));
    // For a 16-step phrase the limit is ceil(16 / 3) = 6. With 8 slides, the last two sliding
    // steps, scanning back from the end, are cleared. An empty phrase gives a limit of 0, and the
    // loop never runs.
    auto slides = static_cast<std::size_t> (std::count_if (phrase.begin(), phrase.end(),
                                                           [] (const Step& s)
                                                           { return s.slide; }));

    for (auto i = n; i > 0 && slides > limit; --i)
    {
        auto& step = phrase[i - 1];

        if (step.slide)
        {
            step.slide = false;
            --slides;
        }
    }
}

void technoPass (std::vector<Step>& phrase, Rng& rng)
{
    for (std::size_t i = 0; i < phrase.size(); ++i)
    {
        auto& step = phrase[i];

        if (! step.active)
            continue;

        // Techno clears every slide on active steps, whatever the profiles drew.
        step.slide = false;

        if (i % 4 == 0 && chance (0.42f, rng))
            step.accent = true;

        if (chance (0.3f, rng))
            step.gate = std::min (step.gate, 0.62f);
    }
}

void housePass (std::vector<Step>& phrase, Rng& rng)
{
    for (std::size_t i = 0; i < phrase.size(); ++i)
    {
        auto& step = phrase[i];

        if (! step.active)
            continue;

        // House works mostly on odd (offbeat) steps: a possible accent and a longer gate.
        if (i % 2 != 0)
        {
            if (chance (0.36f, rng))
                step.accent = true;

            if (chance (0.4f, rng))
                step.gate = std::max (step.gate, 0.92f);
        }

        if (chance (0.1f, rng))
            step.tie = true;
    }
}
} // namespace

void GeneratorEngine::postProcessArticulation (std::vector<Step>& phrase, const GeneratorConfig& config, Rng& rng)
{
    // Families are compared as exact strings. Any other family leaves the phrase as it is and
    // draws nothing.
    const auto family = getStyleProfile (config).family;

    if (family == "acid")
        acidPass (phrase, rng);
    else if (family == "techno")
        technoPass (phrase, rng);
    else if (family == "house")
        housePass (phrase, rng);
}

//==============================================================================
void GeneratorEngine::applyEnding (std::vector<Step>& phrase, const GeneratorConfig& config,
                                   const juce::String& scope, Rng& rng)
{
    // An empty phrase has no last step to shape.
    if (phrase.empty())
        return;

    auto& last = phrase.back();

    // The ending always sounds: a final rest becomes an active root.
    if (! last.active)
    {
        last.active = true;
        last.degree = 0;
    }

    const auto& endings = getEndingBehaviours();
    // An index outside the list falls back to the named behaviour, which then matches only the
    // response step below.
    const auto name = juce::isPositiveAndBelow (config.endingBehaviourIndex, endings.size())
                          ? endings[config.endingBehaviourIndex]
                          : juce::String ("Response more resolved than call");

    // Only the second-to-last step is consulted, and only when the phrase has at least two steps.
    const Step* before = phrase.size() >= 2 ? &phrase[phrase.size() - 2] : nullptr;
    const auto followsNote = before != nullptr && before->active;

    // Wide, then clamped: a restored degree at the 32-bit limit must not overflow by one.
    const auto besideBefore = [before] (int direction)
    {
        // The result is clamped to 0..10: a previous degree of 10 rising by one stays 10, and 0
        // falling stays 0.
        return static_cast<int> (std::clamp<long long> (static_cast<long long> (before->degree) + direction, 0, 10));
    };

    if (name.contains ("Resolve to root"))
    {
        last.degree = 0;
    }
    else if (name.contains ("Resolve to 5th"))
    {
        const auto size = scaleSize (config.scaleIndex);
        // Scales with fewer than five degrees take their top degree instead: size 4 gives 3.
        last.degree = size < 5 ? size - 1 : 4;
    }
    else if (name.contains ("Rise into"))
    {
        // Names are tested in order and the first match wins. Without an active note before it, a
        // rise lands on degree 1.
        last.degree = followsNote ? besideBefore (1) : 1;
    }
    else if (name.contains ("Fall into"))
    {
        last.degree = followsNote ? besideBefore (-1) : 0;
    }
    else if (name.contains ("Hard stop"))
    {
        last.gate = 0.35f;
        last.tie = false;
    }
    else if (name.contains ("Fade energy"))
    {
        last.accent = false;
        last.gate = 0.55f;
    }
    else if (name.contains ("Strong cadence"))
    {
        // The repeated 0 weights the pick toward the root.
        last.degree = randChoice ({ 0, 0, 0, 2, 4 }, rng);
    }
    else if (name.contains ("Weak cadence") || name.contains ("Ambiguous"))
    {
        last.degree = randChoice ({ 1, 3, 5 }, rng);
    }

    // Only a response takes the second adjustment, which replaces any degree set above.
    if (scope != "response")
        return;

    if (name.contains ("more resolved"))
        last.degree = randChoice ({ 0, 0, 2, 4 }, rng);
    else if (name.contains ("more tense"))
        last.degree = randChoice ({ 1, 3, 5 }, rng);
}

} // namespace QV
