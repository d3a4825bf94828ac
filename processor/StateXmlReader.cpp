#include "processor/StateXmlReader.h"

#include "processor/SavedStateFormat.h"

#include <expat.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace QV
{
namespace StateXmlReader
{
namespace
{
// The framing of juce::AudioProcessor::copyXmlToBinary.
constexpr std::uint32_t blobMagic = 0x21324356;
constexpr int framingBytes = 8;

//==============================================================================
// The escapes that carry the characters XML forbids but the framework's writer spells as
// numeric references: U+FDD0 (in UTF-8 EF B7 90) followed by one ASCII selector.
constexpr std::uint32_t escapeCode = 0xfdd0;
constexpr char escapeBytes[] = "\xef\xb7\x90";
constexpr std::uint32_t noCode = 0xffffffffu;

bool isForbiddenControl (std::uint32_t code) noexcept
{
    return (code >= 0x01 && code <= 0x08) || code == 0x0b || code == 0x0c || (code >= 0x0e && code <= 0x1f);
}

// The selectors are letters and digits only, so that no escape can end a comment, a CDATA
// section or a processing instruction, wherever in the text its reference stood.
constexpr char controlSelectors[] = "0123456789ABCDEFGHIJKLMNOPQRSTUV"; // by code point

// The selector of a code point that travels as an escape, or 0 for one that does not.
char selectorFor (std::uint32_t code) noexcept
{
    if (isForbiddenControl (code))
        return controlSelectors[code];

    if (code == escapeCode)
        return 'm';

    if (code == 0xfffe)
        return 'y';

    if (code == 0xffff)
        return 'z';

    return 0;
}

std::uint32_t codeFor (char selector) noexcept
{
    if (selector == 'm')
        return escapeCode;

    if (selector == 'y')
        return 0xfffe;

    if (selector == 'z')
        return 0xffff;

    for (std::uint32_t code = 0; code < 32; ++code)
        if (controlSelectors[code] == selector && isForbiddenControl (code))
            return code;

    return noCode;
}

bool startsWithEscape (const char* p, const char* end) noexcept
{
    return end - p >= 3 && std::memcmp (p, escapeBytes, 3) == 0;
}

int digitValue (char c, bool hex) noexcept
{
    if (c >= '0' && c <= '9')
        return c - '0';

    if (hex && c >= 'a' && c <= 'f')
        return c - 'a' + 10;

    if (hex && c >= 'A' && c <= 'F')
        return c - 'A' + 10;

    return -1;
}

/** The text with every numeric reference to a code point of the escape table, and every
    U+FDD0 written out, replaced by its escape. Works on bytes: '&', '#', digits and ';' are
    single bytes in UTF-8 and never part of a longer sequence, so this sees every reference
    that expat sees; the same text inside a comment, a CDATA section or a processing
    instruction, which is no reference, changes too, but is never read. Empty when nothing
    needed replacing. */
std::string withEscapes (const char* text, size_t length)
{
    std::string escaped;
    size_t copied = 0;

    const auto replace = [&] (size_t from, size_t to, char selector)
    {
        if (escaped.empty())
            escaped.reserve (length + 16);

        escaped.append (text + copied, from - copied);
        escaped.append (escapeBytes, 3);
        escaped += selector;
        copied = to;
    };

    // Only '&' and the escape's lead byte can start what is replaced.
    const auto isCandidate = [] (char c)
    { return c == '&' || c == escapeBytes[0]; };

    for (size_t i = 0; i < length;)
    {
        i = (size_t) (std::find_if (text + i, text + length, isCandidate) - text);

        if (i == length)
            break;

        if (startsWithEscape (text + i, text + length))
        {
            replace (i, i + 3, 'm');
            i += 3;
            continue;
        }

        if (text[i] != '&' || i + 1 >= length || text[i + 1] != '#')
        {
            ++i;
            continue;
        }

        // "&#" digits ";" or "&#x" hex digits ";"; the value saturates above Unicode.
        auto j = i + 2;
        const bool hex = j < length && text[j] == 'x';

        if (hex)
            ++j;

        const auto digitsStart = j;
        std::uint32_t code = 0;

        for (; j < length; ++j)
        {
            const auto digit = digitValue (text[j], hex);

            if (digit < 0)
                break;

            code = std::min<std::uint32_t> (code * (hex ? 16u : 10u) + (std::uint32_t) digit, 0x110000u);
        }

        if (j > digitsStart && j < length && text[j] == ';')
        {
            if (const auto selector = selectorFor (code))
            {
                replace (i, j + 1, selector);
                i = j + 1;
                continue;
            }
        }

        i += 2;
    }

    if (! escaped.empty())
        escaped.append (text + copied, length - copied);

    return escaped;
}

void appendUtf8 (std::string& out, std::uint32_t code)
{
    if (code < 0x80)
    {
        out += (char) code;
    }
    else
    {
        // Only U+FDD0, U+FFFE and U+FFFF are escaped above ASCII: three bytes each.
        out += (char) (0xe0 | (code >> 12));
        out += (char) (0x80 | ((code >> 6) & 0x3f));
        out += (char) (0x80 | (code & 0x3f));
    }
}

/** Text from expat with its escapes turned back into their characters; false when an escape
    is malformed, which only a fault of this reader could cause. */
bool unescape (const char* text, juce::String& result)
{
    const auto* end = text + std::strlen (text);
    const auto* first = std::search (text, end, escapeBytes, escapeBytes + 3);

    if (first == end)
    {
        result = juce::String::fromUTF8 (text, (int) (end - text));
        return true;
    }

    std::string decoded (text, first);

    for (const auto* p = first; p < end;)
    {
        if (! startsWithEscape (p, end))
        {
            decoded += *p++;
            continue;
        }

        const auto code = p + 3 < end ? codeFor (p[3]) : noCode;

        if (code == noCode)
            return false;

        appendUtf8 (decoded, code);
        p += 4;
    }

    result = juce::String::fromUTF8 (decoded.data(), (int) decoded.size());
    return true;
}

/** Whether the framework's decoder of binary values may be given this text. It reads the
    size before the '.' as an int and allocates that many bytes before it looks at the
    characters, so the size must be plain decimal digits, as the framework writes it (no sign,
    no space, nothing its number reading could take differently), and no more than the
    characters after the '.' can fill. Text without a '.' it refuses at once. */
bool isSafeForTheBinaryDecoder (const juce::String& value)
{
    const auto dot = value.indexOfChar ('.');

    if (dot < 0)
        return true;

    if (dot == 0 || dot > 9)
        return false;

    std::int64_t size = 0;

    for (int i = 0; i < dot; ++i)
    {
        const auto c = value[i];

        if (c < '0' || c > '9')
            return false;

        size = size * 10 + (c - '0');
    }

    const auto characters = (std::int64_t) (value.length() - dot - 1);
    return size <= (characters * 6 + 7) / 8;
}

//==============================================================================
/** Builds the tree from expat's callbacks, without recursion: the open elements are a stack. */
class TreeBuilder
{
public:
    explicit TreeBuilder (XML_Parser p) : parser (p) {}

    static void XMLCALL startElement (void* userData, const XML_Char* name, const XML_Char** attributes)
    {
        static_cast<TreeBuilder*> (userData)->start (name, attributes);
    }

    static void XMLCALL endElement (void* userData, const XML_Char*)
    {
        static_cast<TreeBuilder*> (userData)->end();
    }

    static void XMLCALL startDocumentType (void* userData, const XML_Char*, const XML_Char*, const XML_Char*, int)
    {
        // A document type can declare entities; no saved state has one.
        static_cast<TreeBuilder*> (userData)->fail();
    }

    bool isComplete() const noexcept { return complete && ! failed; }
    juce::ValueTree takeRoot() { return std::move (root); }

private:
    void fail()
    {
        if (! failed)
            XML_StopParser (parser, XML_FALSE);

        failed = true;
    }

    void start (const XML_Char* name, const XML_Char** attributes)
    {
        if (failed || complete)
            return;

        const auto* type = identifierFor (name);

        if (type == nullptr || ++numElements > SavedStateFormat::maxElements
            || (int) open.size() >= SavedStateFormat::maxNestingDepth)
        {
            fail();
            return;
        }

        juce::ValueTree node { *type };

        if (! readAttributes (node, attributes))
        {
            fail();
            return;
        }

        if (open.empty())
            root = node;
        else
            open.back().appendChild (node, nullptr);

        open.push_back (std::move (node));
    }

    void end()
    {
        if (failed || complete)
            return;

        open.pop_back();

        // What follows the root element is not read, as the framework's reader never did.
        if (open.empty())
        {
            complete = true;
            XML_StopParser (parser, XML_FALSE);
        }
    }

    /** The identifier of a name, made once per blob: every new name costs the framework's
        string pool time in proportion to its size, so their number is limited. Null when the
        limit is reached, or for a name holding an escape (expat refuses U+FDD0 in names, so
        that would be a fault of this reader). */
    const juce::Identifier* identifierFor (const char* name)
    {
        const std::string_view key (name);

        if (const auto found = identifiers.find (key); found != identifiers.end())
            return &found->second;

        if ((int) identifiers.size() >= SavedStateFormat::maxNames || key.empty()
            || key.find (std::string_view (escapeBytes, 3)) != std::string_view::npos)
            return nullptr;

        juce::Identifier identifier (juce::String::fromUTF8 (name, (int) key.size()));

        // The key views the pooled text, which lives as long as the identifier in the map.
        const std::string_view storedKey (identifier.getCharPointer().getAddress(), key.size());
        return &identifiers.emplace (storedKey, std::move (identifier)).first->second;
    }

    // The properties as ValueTree::fromXml makes them: an attribute "base64:N" whose value
    // decodes becomes the binary property N, every other attribute a string property.
    bool readAttributes (juce::ValueTree& node, const XML_Char** attributes)
    {
        static constexpr std::string_view binaryPrefix ("base64:");
        int count = 0;
        bool anyBinary = false;

        for (auto** a = attributes; *a != nullptr; a += 2)
        {
            if (++numAttributes > SavedStateFormat::maxAttributes)
                return false;

            ++count;
            juce::String value;

            if (! unescape (a[1], value))
                return false;

            const std::string_view attributeName (a[0]);
            const bool isBinary = attributeName.substr (0, binaryPrefix.size()) == binaryPrefix;
            juce::MemoryBlock binary;

            if (isBinary && ! isSafeForTheBinaryDecoder (value))
                return false;

            if (isBinary && binary.fromBase64Encoding (value))
            {
                const auto* propertyName = identifierFor (a[0] + binaryPrefix.size());

                if (propertyName == nullptr)
                    return false;

                anyBinary = true;
                node.setProperty (*propertyName, juce::var (std::move (binary)), nullptr);
            }
            else if (const auto* propertyName = identifierFor (a[0]))
            {
                node.setProperty (*propertyName, std::move (value), nullptr);
            }
            else
            {
                return false;
            }
        }

        // Expat refuses two attributes of one name; "N" beside a binary "base64:N" would name
        // one property twice, which a tree cannot hold.
        return ! anyBinary || node.getNumProperties() == count;
    }

    XML_Parser parser;
    std::unordered_map<std::string_view, juce::Identifier> identifiers;
    std::vector<juce::ValueTree> open;
    juce::ValueTree root;
    int numElements = 0, numAttributes = 0;
    bool complete = false, failed = false;
};

struct ParserDeleter
{
    void operator() (XML_Parser parser) const noexcept { XML_ParserFree (parser); }
};

juce::ValueTree readText (const char* text, size_t length)
{
    // The framework's writer never writes a byte-order mark.
    if (length >= 3 && (unsigned char) text[0] == 0xef && (unsigned char) text[1] == 0xbb && (unsigned char) text[2] == 0xbf)
        return {};

    const auto escaped = withEscapes (text, length);

    if (! escaped.empty())
    {
        text = escaped.data();
        length = escaped.size();
    }

    // The document's own encoding declaration is overridden: a saved state is UTF-8.
    const std::unique_ptr<std::remove_pointer_t<XML_Parser>, ParserDeleter> parser (XML_ParserCreate ("UTF-8"));

    if (parser == nullptr || length > (size_t) std::numeric_limits<int>::max())
        return {};

    TreeBuilder builder (parser.get());
    XML_SetUserData (parser.get(), &builder);
    XML_SetElementHandler (parser.get(), TreeBuilder::startElement, TreeBuilder::endElement);
    XML_SetStartDoctypeDeclHandler (parser.get(), TreeBuilder::startDocumentType);
    XML_Parse (parser.get(), text, (int) length, XML_TRUE);

    return builder.isComplete() ? builder.takeRoot() : juce::ValueTree();
}

//==============================================================================
struct TreeCounts
{
    int elements = 0, attributes = 0;
    std::unordered_set<const char*> names; // identifiers are pooled: one text, one address
};

bool countName (TreeCounts& counts, const juce::Identifier& name)
{
    counts.names.insert (name.getCharPointer().getAddress());
    return (int) counts.names.size() <= SavedStateFormat::maxNames;
}

bool isWithinLimits (const juce::ValueTree& tree, int depth, TreeCounts& counts)
{
    if (depth > SavedStateFormat::maxNestingDepth || ++counts.elements > SavedStateFormat::maxElements
        || ! countName (counts, tree.getType()))
        return false;

    counts.attributes += tree.getNumProperties();

    if (counts.attributes > SavedStateFormat::maxAttributes)
        return false;

    for (int i = 0; i < tree.getNumProperties(); ++i)
        if (! countName (counts, tree.getPropertyName (i)))
            return false;

    for (const auto& child : tree)
        if (! isWithinLimits (child, depth + 1, counts))
            return false;

    return true;
}
} // namespace

//==============================================================================
juce::ValueTree readBlob (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= framingBytes || sizeInBytes > SavedStateFormat::maxBlobBytes)
        return {};

    const auto* bytes = static_cast<const char*> (data);

    if (juce::ByteOrder::littleEndianInt (bytes) != blobMagic)
        return {};

    const auto declaredLength = (int) juce::ByteOrder::littleEndianInt (bytes + 4);

    if (declaredLength <= 0)
        return {};

    // As the framework reads it: the declared length clipped to the block, up to a zero byte.
    const auto* text = bytes + framingBytes;
    const auto* end = text + std::min (sizeInBytes - framingBytes, declaredLength);
    end = std::find (text, end, '\0');

    return readText (text, (size_t) (end - text));
}

bool isWithinLimits (const juce::ValueTree& tree)
{
    TreeCounts counts;
    return tree.isValid() && isWithinLimits (tree, 1, counts);
}

} // namespace StateXmlReader
} // namespace QV
