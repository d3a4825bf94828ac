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
// The framing of juce::AudioProcessor::copyXmlToBinary.
constexpr std::uint32_t xmlBlobMagic = 0x21324356;
constexpr int framingBytes = 8;

bool isXmlSpace (unsigned char c) noexcept
{
    return c == ' ' || (c >= 9 && c <= 13);
}

// The parser's identifier characters, ASCII only: names in this format are never anything else.
bool isNameChar (unsigned char c) noexcept
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
           || c == '_' || c == '-' || c == ':' || c == '.';
}

int hexDigitValue (unsigned char c) noexcept
{
    if (c >= '0' && c <= '9')
        return c - '0';

    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;

    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;

    return -1;
}

/** The framework's UTF-8 pointer steps over as many bytes as a lead byte announces without
    looking at them, so a sequence cut short lets it step past a markup character or past the
    end of the text. Every announced byte must be there and be a continuation byte. */
bool hasCompleteUtf8Sequences (const unsigned char* p, const unsigned char* end) noexcept
{
    while (p < end)
    {
        const auto lead = *p++;

        if (lead < 0x80)
            continue;

        int announced = 0;

        for (unsigned bit = 0x40; bit > 0x08 && (lead & bit) != 0; bit >>= 1)
            ++announced;

        if (end - p < announced)
            return false;

        for (int i = 0; i < announced; ++i)
            if ((*p++ & 0xc0) != 0x80)
                return false;
    }

    return true;
}

/** Walks the XML text the way the framework's parser tokenises it, without recursion, and
    refuses everything outside plain, complete XML within the limits. For what it accepts,
    its element count and depth are the parser's. */
class XmlTextScan
{
public:
    XmlTextScan (const unsigned char* start, const unsigned char* finish) noexcept
        : p (start), end (finish) {}

    bool acceptsDocument() noexcept
    {
        if (! skipSpaceAndMarkup() || p == end || *p != '<' || startsWith ("<!"))
            return false; // no element, or a document type with its entity definitions

        bool isEmpty = false;

        if (! openTag (isEmpty))
            return false;

        int depth = isEmpty ? 0 : 1;

        // Whatever follows the root element is never read by the parser.
        while (depth > 0)
        {
            if (p == end)
                return false;

            if (*p == '&')
            {
                if (! reference())
                    return false;

                continue;
            }

            if (*p != '<')
            {
                ++p;
                continue;
            }

            if (startsWith ("</"))
            {
                if (! skipPast (">"))
                    return false;

                --depth;
                continue;
            }

            if (skipDelimited ("<!--", "-->") || skipDelimited ("<![CDATA[", "]]>") || skipDelimited ("<?", "?>"))
            {
                if (failed)
                    return false;

                continue;
            }

            if (startsWith ("<!") || ! openTag (isEmpty))
                return false;

            if (! isEmpty && ++depth > maxNestingDepth)
                return false;
        }

        return true;
    }

private:
    bool startsWith (const char* literal) const noexcept
    {
        const auto length = std::strlen (literal);
        return (size_t) (end - p) >= length && std::memcmp (p, literal, length) == 0;
    }

    bool startsWithIgnoringCase (const char* literal) const noexcept
    {
        const auto length = std::strlen (literal);

        if ((size_t) (end - p) < length)
            return false;

        for (size_t i = 0; i < length; ++i)
            if (juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) p[i]) != (juce::juce_wchar) literal[i])
                return false;

        return true;
    }

    bool skipPast (const char* terminator) noexcept
    {
        const auto length = std::strlen (terminator);
        const auto* found = std::search (p, end, terminator, terminator + length);

        if (found == end)
            return false;

        p = found + length;
        return true;
    }

    // Skips one comment, CDATA section or processing instruction when one starts here; an
    // unterminated one sets failed.
    bool skipDelimited (const char* opening, const char* closing) noexcept
    {
        if (! startsWith (opening))
            return false;

        p += std::strlen (opening);
        failed = ! skipPast (closing);
        return true;
    }

    // What the parser's whitespace skip passes over: whitespace, comments and processing
    // instructions, anywhere between tokens.
    bool skipSpaceAndMarkup() noexcept
    {
        for (;;)
        {
            while (p < end && isXmlSpace (*p))
                ++p;

            if (skipDelimited ("<!--", "-->") || skipDelimited ("<?", "?>"))
            {
                if (failed)
                    return false;

                continue;
            }

            return true;
        }
    }

    // Only the references the parser resolves without looking further ahead than their
    // own ';': the predefined entities and character references to Unicode characters.
    bool reference() noexcept
    {
        ++p;

        for (const auto* name : { "amp;", "quot;", "apos;", "lt;", "gt;" })
        {
            if (startsWithIgnoringCase (name))
            {
                p += std::strlen (name);
                return true;
            }
        }

        if (p == end || *p != '#')
            return false;

        ++p;
        const bool hex = p < end && (*p == 'x' || *p == 'X');
        const int maxDigits = hex ? 8 : 12;
        std::uint64_t code = 0;
        int digits = 0;

        if (hex)
            ++p;

        for (; p < end; ++p, ++digits)
        {
            const auto value = hex ? hexDigitValue (*p) : (*p >= '0' && *p <= '9' ? *p - '0' : -1);

            if (value < 0)
                break;

            code = code * (hex ? 16u : 10u) + (std::uint64_t) value;
        }

        if (digits == 0 || digits > maxDigits || p == end || *p != ';' || code > 0x10ffff)
            return false;

        ++p;
        return true;
    }

    bool quotedValue() noexcept
    {
        const auto quote = *p++;

        for (;;)
        {
            if (p == end)
                return false;

            if (*p == quote)
            {
                ++p;
                return true;
            }

            if (*p == '&')
            {
                if (! reference())
                    return false;
            }
            else
            {
                ++p;
            }
        }
    }

    bool name() noexcept
    {
        const auto* start = p;

        while (p < end && isNameChar (*p))
            ++p;

        return p != start;
    }

    // From '<' to the end of the start tag, after its '>' or "/>".
    bool openTag (bool& isEmpty) noexcept
    {
        ++p;

        if ((p < end && ! isNameChar (*p) && ! skipSpaceAndMarkup()) || ! name())
            return false;

        if (++elements > maxElements)
            return false;

        for (;;)
        {
            if (! skipSpaceAndMarkup() || p == end)
                return false;

            if (startsWith ("/>"))
            {
                p += 2;
                isEmpty = true;
                return true;
            }

            if (*p == '>')
            {
                ++p;
                isEmpty = false;
                return true;
            }

            if (! name() || ! skipSpaceAndMarkup() || p == end || *p != '=')
                return false;

            ++p;

            if (! skipSpaceAndMarkup() || p == end || (*p != '"' && *p != '\'') || ! quotedValue())
                return false;

            if (++attributes > maxAttributes)
                return false;
        }
    }

    const unsigned char* p;
    const unsigned char* const end;
    int elements = 0, attributes = 0;
    bool failed = false;
};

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
bool isAcceptableBlob (const void* data, int sizeInBytes) noexcept
{
    if (data == nullptr || sizeInBytes <= framingBytes || sizeInBytes > maxBlobBytes)
        return false;

    const auto* bytes = static_cast<const unsigned char*> (data);

    if (juce::ByteOrder::littleEndianInt (bytes) != xmlBlobMagic)
        return false;

    const auto declaredLength = (int) juce::ByteOrder::littleEndianInt (bytes + 4);

    if (declaredLength <= 0)
        return false;

    // The parser gets the declared length clipped to the block, and stops at a zero byte.
    const auto* text = bytes + framingBytes;
    const auto* end = text + std::min (sizeInBytes - framingBytes, declaredLength);
    end = std::find (text, end, (unsigned char) 0);

    return hasCompleteUtf8Sequences (text, end) && XmlTextScan (text, end).acceptsDocument();
}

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

    if (! std::isfinite (number) || std::abs (number) > (double) std::numeric_limits<float>::max())
        return {};

    return (float) number;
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
