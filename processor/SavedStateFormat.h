#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <optional>

namespace QV
{

/** The saved state's limits and the conversions of its property text to numbers. A project
    file comes from outside: every byte of it is untrusted. The blob is parsed by
    StateXmlReader within these limits, and its numbers are converted here, because the
    framework's own conversions overflow on some text.

    What the plug-in promises for every blob: a blob that it accepts restores, in a fresh
    instance, the same model, slots and nine parameter values however the blob spelled its
    numbers; and saving is a fixed point: load a blob and save (s1), load s1 into a fresh
    instance and save (s2), and s2 equals s1 byte for byte, and the reader accepts s1.
*/
namespace SavedStateFormat
{
/** Far above anything this plug-in writes (about 170 kB with every slot full of the longest
    phrases), low enough that parsing the largest accepted blob stays a modest allocation. */
constexpr int maxBlobBytes = 8 * 1024 * 1024;

/** Our own trees are five levels deep; the tree code recurses once per level, so this keeps
    it far from the end of any thread's stack. */
constexpr int maxNestingDepth = 64;

/** Elements and attributes: each becomes several heap objects when parsed. */
constexpr int maxElements = 65536;
constexpr int maxAttributes = 262144;

/** Distinct element and property names in one blob (our own trees use about 70). Each new
    name enters the framework's string pool, whose insertion takes time in proportion to the
    pool's size; this also bounds the attributes of one element. */
constexpr int maxNames = 1024;

/** A property read as an int with the framework's conversion; nothing when the property is
    missing or its number has no int value. */
std::optional<int> toInt (const juce::var& value);

/** A property read as a double with the framework's conversion and narrowed to float;
    nothing when the property is missing or the number does not round to a finite float
    (so the text the framework writes for the largest float, 3.402823466385289e38, reads
    back as the largest float). */
std::optional<float> toFloat (const juce::var& value);

/** A parameter's "value" as toFloat reads it; nothing also when it is written with an
    exponent too long for the framework's conversion to read, which a parameter takes as
    missing. */
std::optional<float> toParameterValue (const juce::var& value);

/** A property read as a bool with the framework's conversion; nothing when it is missing. */
std::optional<bool> toBool (const juce::var& value);
} // namespace SavedStateFormat

} // namespace QV
