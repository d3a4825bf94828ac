/*
 * Turns a generator config into a style profile of chances and weights, and into the scale degrees
 * a phrase may use. getStyleProfile looks up the style name by index and picks a family from the
 * first family keyword the lowercased name contains. It then applies every modifier keyword the
 * name holds. The other two functions read only the scale size, so every degree they return lies
 * below it.
 */
#include "EngineInternal.h"

#include <algorithm>

namespace QV
{

namespace
{
// Checks run in this order and the first match wins, so a name containing both "acid" and "techno"
// gets the acid profile. A name with no keyword gets "other".
StyleProfile familyProfile (const juce::String& lowerCaseName)
{
    // family, anchor, wobble, rest, fill, answer cohesion, leap, tail variation, bounce
    if (lowerCaseName.contains ("acid"))
        return { "acid", 0.28f, 0.26f, 0.20f, 0.20f, 0.66f, 0.22f, 0.70f, 0.20f };

    if (lowerCaseName.contains ("techno"))
        return { "techno", 0.35f, 0.12f, 0.24f, 0.20f, 0.70f, 0.14f, 0.70f, 0.20f };

    if (lowerCaseName.contains ("house"))
        return { "house", 0.32f, 0.20f, 0.20f, 0.20f, 0.62f, 0.12f, 0.70f, 0.30f };

    if (lowerCaseName.contains ("rave") || lowerCaseName.contains ("electro") || lowerCaseName.contains ("hoover"))
        return { "rave", 0.25f, 0.20f, 0.20f, 0.20f, 0.60f, 0.24f, 0.70f, 0.22f };

    return { "other", 0.22f, 0.20f, 0.20f, 0.20f, 0.60f, 0.18f, 0.70f, 0.20f };
}
} // namespace

StyleProfile GeneratorEngine::getStyleProfile (const GeneratorConfig& config)
{
    const auto& styles = getStyles();
    // An index outside the style list falls back, through this name, to the acid family.
    const auto name = juce::isPositiveAndBelow (config.styleIndex, styles.size()) ? styles[config.styleIndex]
                                                                                  : juce::String ("Classic Acid");
    const auto lowerCaseName = name.toLowerCase();

    auto profile = familyProfile (lowerCaseName);

    // Independent modifiers: a name carrying several gets each, in this order.
    if (lowerCaseName.contains ("raw"))
        profile.fillChance += 0.08f;

    // Sets rest and tail outright but lowers the leap. For a techno name the leap goes from 0.14
    // to 0.06.
    if (lowerCaseName.contains ("hypno"))
    {
        profile.leapChance -= 0.08f;
        profile.tailVariation = 0.55f;
        profile.restChance = 0.10f;
    }

    // Sets rather than adds, so it overrides the 0.10 from hypno. Busy and sparse still adjust it
    // afterwards: minimal plus sparse gives 0.28 + 0.12 = 0.40.
    if (lowerCaseName.contains ("minimal"))
        profile.restChance = 0.28f;

    if (lowerCaseName.contains ("busy"))
        profile.restChance -= 0.06f;

    if (lowerCaseName.contains ("sparse"))
        profile.restChance += 0.12f;

    return profile;
}

std::vector<int> GeneratorEngine::stableDegreesForScale (const GeneratorConfig& config)
{
    const auto size = scaleSize (config.scaleIndex);

    // Takes every second degree from the root. Seven or more notes give 0, 2, 4, 6; five or six
    // give 0, 2, 4; three or four give 0, 2; anything smaller, even zero, gives only the root.
    if (size >= 7)
        return { 0, 2, 4, 6 };

    if (size >= 5)
        return { 0, 2, 4 };

    if (size >= 3)
        return { 0, 2 };

    return { 0 };
}

std::vector<int> GeneratorEngine::getNotePool (const GeneratorConfig& config, Rng& rng)
{
    const auto size = scaleSize (config.scaleIndex);

    std::vector<int> all (static_cast<std::size_t> (size));

    for (int degree = 0; degree < size; ++degree)
        all[static_cast<std::size_t> (degree)] = degree;

    std::vector<int> pool;

    switch (config.notePoolModeIndex)
    {
        case 0:
            pool = pickN (all, std::min (size, 5), rng);
            break;

        case 1:
            pool = pickN (all, std::min (size, 4), rng);
            // Adds a middle degree to the draw. Size 7 gives 3, and size 1 gives min(0, 0) = 0.
            pool.push_back (std::min (size / 2, size - 1));
            break;

        case 2:
            pool = { 0, 1, 2, 4 };
            break;

        case 4:
            // Repeating degree 0 weights picks from this pool toward the root.
            pool = { 0, 0, 0, 1, 2, 4 };
            break;

        case 5:
            pool = { 0, 0, 4, 4, 1, 2 };
            break;

        case 6:
            pool = { 0, 2, 4 };
            break;

        case 7:
            pool = { 0, 2, 4, 6 };
            break;

        // Index 3 and any unlisted index use every degree of the scale.
        default:
            pool = all;
            break;
    }

    // Fixed pools are written for large scales; degrees the scale lacks are dropped, duplicates kept.
    pool.erase (std::remove_if (pool.begin(), pool.end(), [size] (int degree)
                                { return degree >= size; }),
                pool.end());

    // The root stands in when every degree was dropped or none was drawn, so callers get at least
    // one degree.
    if (pool.empty())
        pool.push_back (0);

    return pool;
}

} // namespace QV
