#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <optional>

namespace QV
{

/** The rules for reading a saved state, which comes from a project file and so from outside:
    every byte of it is untrusted.

    The framework's XML parser recurses once per nesting level, and a few malformed inputs
    make it step past the end of its text; its number conversions overflow on some inputs.
    So a blob is scanned before it is parsed, and property values are converted here.
*/
namespace SavedStateFormat
{
/** Far above anything this plug-in writes (about 170 kB with every slot full of the longest
    phrases), low enough that parsing the largest accepted blob stays a modest allocation. */
constexpr int maxBlobBytes = 8 * 1024 * 1024;

/** Our own trees are five levels deep; the parser and the tree code recurse once per level,
    so this keeps them far from the end of any thread's stack. */
constexpr int maxNestingDepth = 64;

/** Elements and attributes: each becomes several heap objects when parsed. */
constexpr int maxElements = 65536;
constexpr int maxAttributes = 262144;

/** True for a blob in the framework's binary XML framing whose XML text is plain, complete
    XML within the limits above: UTF-8 that the parser cannot run past, no document type
    (and so no entity definitions), only the predefined and numeric character references,
    quoted attribute values, and elements nested at most maxNestingDepth deep.
    Anything else is refused as a whole before the framework's parser sees it. */
bool isAcceptableBlob (const void* data, int sizeInBytes) noexcept;

/** A property read as an int with the framework's conversion; nothing when the property is
    missing or its number has no int value. */
std::optional<int> toInt (const juce::var& value);

/** A property read as a double with the framework's conversion and narrowed to float;
    nothing when the property is missing or the number is not finite as a float. */
std::optional<float> toFloat (const juce::var& value);

/** A parameter's "value" as the parameter state will read it with the framework's own
    conversion; nothing when it is missing, not finite as a float, or written with an exponent
    too long for that conversion to read safely. */
std::optional<float> toParameterValue (const juce::var& value);

/** A property read as a bool with the framework's conversion; nothing when it is missing. */
std::optional<bool> toBool (const juce::var& value);
} // namespace SavedStateFormat

} // namespace QV
