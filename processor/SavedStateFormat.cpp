#include "processor/SavedStateFormat.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace QV
{
namespace SavedStateFormat
{
namespace
{
/** The framework's conversion of text to an int (leading whitespace, an optional minus,
    digits, wrapping on overflow), without the overflow of its negation of the lowest int. */
int frameworkIntValue (const juce::String& text) noexcept
{
    auto t = text.getCharPointer().findEndOfWhitespace();
    const bool negative = *t == '-';

    if (negative)
        ++t;

    std::uint32_t magnitude = 0;

    for (;;)
    {
        const auto c = t.getAndAdvance();

        if (c < '0' || c > '9')
            break;

        magnitude = magnitude * 10u + (std::uint32_t) (c - '0');
    }

    return (int) (negative ? 0u - magnitude : magnitude);
}

/** Where the framework's conversion of text to a double reads an exponent, whether it has
    more significant digits than its int accumulator holds; and whether the digits before the
    exponent hold anything but zeros, and the signs. */
struct ExponentScan
{
    bool overlong = false;
    bool negativeExponent = false;
    bool nonZeroMantissa = false;
    bool negative = false;
};

ExponentScan scanExponent (const juce::String& text) noexcept
{
    ExponentScan scan;
    auto t = text.getCharPointer().findEndOfWhitespace();
    scan.negative = *t == '-';

    if (*t == '-' || *t == '+')
        ++t;

    bool pointSeen = false;

    for (;; ++t)
    {
        const auto c = *t;

        if (c >= '0' && c <= '9')
            scan.nonZeroMantissa = scan.nonZeroMantissa || c != '0';
        else if (c == '.' && ! pointSeen)
            pointSeen = true;
        else
            break;
    }

    if (*t == 'e' || *t == 'E')
    {
        ++t;
        scan.negativeExponent = *t == '-';

        if (*t == '-' || *t == '+')
            ++t;

        int significantDigits = 0;

        for (; *t >= '0' && *t <= '9'; ++t)
            if (significantDigits > 0 || *t != '0')
                ++significantDigits;

        scan.overlong = significantDigits > 9;
    }

    return scan;
}

/** The framework's conversion of text to a double, except that an exponent too long for
    its int accumulator (where it overflows) gives the value's limit: infinity or zero. */
double frameworkDoubleValue (const juce::String& text) noexcept
{
    const auto scan = scanExponent (text);

    if (scan.overlong)
    {
        const auto magnitude = scan.nonZeroMantissa && ! scan.negativeExponent ? std::numeric_limits<double>::infinity() : 0.0;
        return scan.negative ? -magnitude : magnitude;
    }

    return text.getDoubleValue();
}

bool isMissing (const juce::var& value) noexcept
{
    return value.isVoid() || value.isUndefined();
}
} // namespace

//==============================================================================
std::optional<int> toInt (const juce::var& value)
{
    if (isMissing (value))
        return {};

    if (value.isString())
        return frameworkIntValue (value.toString());

    if (value.isDouble())
    {
        const auto number = (double) value;

        if (! (number > -2147483649.0 && number < 2147483648.0))
            return {};

        return (int) number;
    }

    return (int) value;
}

std::optional<float> toFloat (const juce::var& value)
{
    if (isMissing (value))
        return {};

    const auto number = value.isString() ? frameworkDoubleValue (value.toString()) : (double) value;

    // Halfway between the largest float and 2^128: from there on (and for NaN) a number
    // rounds to infinity. Below it, anything beyond the largest float rounds to it.
    constexpr auto roundsToInfinity = 0x1.ffffffp127;

    if (! (std::abs (number) < roundsToInfinity))
        return {};

    constexpr auto largest = (double) std::numeric_limits<float>::max();
    return (float) juce::jlimit (-largest, largest, number);
}

std::optional<float> toParameterValue (const juce::var& value)
{
    if (value.isString() && scanExponent (value.toString()).overlong)
        return {};

    return toFloat (value);
}

std::optional<bool> toBool (const juce::var& value)
{
    if (isMissing (value))
        return {};

    if (value.isString())
    {
        const auto text = value.toString();
        return frameworkIntValue (text) != 0 || text.trim().equalsIgnoreCase ("true")
               || text.trim().equalsIgnoreCase ("yes");
    }

    return (bool) value;
}

} // namespace SavedStateFormat
} // namespace QV
