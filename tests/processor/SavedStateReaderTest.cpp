// The saved-state reader on its own: it gives exactly the framework's tree for whatever the
// framework's writer produces, it carries the characters that XML forbids without ambiguity,
// and it refuses by its rules and nothing else.

#include "SavedStateHostileBlobs.h"
#include "SavedStateTestSupport.h"

#include "processor/SavedStateFormat.h"
#include "processor/StateXmlReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <random>

namespace QV
{
namespace
{
using statetest::frameXml;
using Blob = std::vector<std::uint8_t>;

// Frames a tree as the framework's own writer does. The tree becomes XML, copyXmlToBinary wraps
// that text in its binary header, and the block is copied into a byte vector, so the built trees
// reach both readers as the bytes a host would hand back.
Blob blobOf (const juce::ValueTree& tree)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*tree.createXml(), block);
    return statetest::bytesOf (block);
}

// This is the reference reading. getXmlFromBinary gives null for bytes it refuses, and that
// becomes an invalid tree, so a refusal by both readers compares equal in firstDifference.
juce::ValueTree readWithTheFramework (const Blob& blob)
{
    const auto xml = juce::AudioProcessor::getXmlFromBinary (blob.data(), (int) blob.size());
    return xml != nullptr ? juce::ValueTree::fromXml (*xml) : juce::ValueTree();
}

// The reader under test, given the same pointer and length that the framework's reader gets.
juce::ValueTree read (const Blob& blob)
{
    return StateXmlReader::readBlob (blob.data(), (int) blob.size());
}

// Lets text cases be written as bare XML: frameXml adds the header that read expects.
juce::ValueTree readXml (const std::string& xml)
{
    return read (frameXml (xml));
}

/** Where two trees differ, with the same type, the same properties in the same order with
    values of the same kind, and the same children in the same order; empty when they don't. */
std::string firstDifference (const juce::ValueTree& a, const juce::ValueTree& b, const juce::String& path = "/")
{
    // Two invalid trees pass this and every later check, since they have no type, properties or
    // children, so they count as the same.
    if (a.isValid() != b.isValid())
        return path.toStdString() + ": one tree is invalid";

    if (a.getType() != b.getType())
        return path.toStdString() + ": types " + a.getType().toString().toStdString() + " and " + b.getType().toString().toStdString();

    if (a.getNumProperties() != b.getNumProperties())
        return path.toStdString() + ": property counts differ";

    // Properties are matched by index, so the same properties in another order count as a
    // difference.
    for (int i = 0; i < a.getNumProperties(); ++i)
    {
        const auto name = a.getPropertyName (i);
        const auto& va = a.getProperty (name);
        // b's value is looked up by b's own name at this index, so a different name is reported by
        // the name check below.
        const auto& vb = b.getProperty (b.getPropertyName (i));

        // Binary values by hand: the framework's comparison of two empty blocks hands memcmp a
        // null pointer.
        const auto sameBinary = [] (const juce::MemoryBlock& x, const juce::MemoryBlock& y)
        { return x.getSize() == y.getSize() && (x.isEmpty() || std::memcmp (x.getData(), y.getData(), x.getSize()) == 0); };

        // The kinds must agree as well as the text. A property that one tree holds as binary or
        // string and the other as a number is a difference even when both print the same.
        if (name != b.getPropertyName (i) || va.isBinaryData() != vb.isBinaryData() || va.isString() != vb.isString()
            || (va.isBinaryData() ? ! sameBinary (*va.getBinaryData(), *vb.getBinaryData()) : va.toString() != vb.toString()))
            return path.toStdString() + ": property " + juce::String (i).toStdString() + " (" + name.toString().toStdString() + ")";
    }

    if (a.getNumChildren() != b.getNumChildren())
        return path.toStdString() + ": child counts differ";

    // Children are compared in order, depth first. The path grows by each child's index, so the
    // third child of the first child is reported under "/0/2/".
    for (int i = 0; i < a.getNumChildren(); ++i)
        if (auto d = firstDifference (a.getChild (i), b.getChild (i), path + juce::String (i) + "/"); ! d.empty())
            return d;

    // Empty means no difference was found; the tests compare the result against "".
    return {};
}

//==============================================================================
TEST (SavedStateReader, ReadsThePlugInsOwnStatesExactlyAsTheFrameworkDoes)
{
    // Four states to save: a fresh one, one with an edited current snapshot, one with every preset
    // slot filled, and one restored from a tree carrying content the plug-in does not make itself.
    QuorvelAudioProcessor fresh, edited, full, withForeignContent;
    statetest::makeCurrent (edited, statetest::distinctSnapshot (3));

    for (int n = 0; n < PresetManager::numSlots; ++n)
    {
        // Each slot gets a snapshot from 40 + n and phrases from n and n + 9, so every slot
        // differs from the others. Each snapshot is made current, then saved into slot n.
        auto snapshot = statetest::distinctSnapshot (40 + n);
        snapshot.callPhrase = statetest::distinctPhrase (n, 16);
        snapshot.responsePhrase = statetest::distinctPhrase (n + 9, 16);
        statetest::makeCurrent (full, snapshot);
        full.saveToPresetSlot (n);
    }

    // Starts from the fresh state as the framework reads it. It adds a child whose text holds
    // quotes, angle brackets, an ampersand and a newline, sets a version property, and restores
    // the result into the fourth processor. Whatever of this the processor keeps is saved with its
    // state below.
    auto tree = readWithTheFramework (statetest::stateOf (fresh));
    juce::ValueTree notes ("HostNotes");
    notes.setProperty ("text", "a \"quoted\" <note> & more\n", nullptr);
    tree.appendChild (notes, nullptr);
    tree.setProperty ("version", 3, nullptr);
    statetest::restore (withForeignContent, blobOf (tree));

    // For each processor, the framework's reading of its saved bytes is the expected tree, and the
    // reader must match it property for property and child for child.
    for (auto* processor : { &fresh, &edited, &full, &withForeignContent })
    {
        const auto blob = statetest::stateOf (*processor);
        const auto expected = readWithTheFramework (blob);
        ASSERT_TRUE (expected.isValid());
        EXPECT_EQ (firstDifference (read (blob), expected), "");
    }
}

/** Text of random characters drawn from those that writers and readers treat specially. */
juce::String awkwardText (std::mt19937& rng)
{
    // Markup and quoting characters, whitespace, letters and digits, control characters that XML
    // 1.0 text cannot hold, C1 controls, noncharacters such as U+FDD0, U+FFFE and U+FFFF, a byte
    // order mark, U+FFFD, and characters beyond the Basic Multilingual Plane.
    static const juce::juce_wchar awkward[] = {
        '"', '\'', '<', '>', '&', ';', '#', 'x', '=', '/', ' ', '\t', '\n', '\r', 'a', 'Z', '0', '9',
        0x01, 0x02, 0x08, 0x0b, 0x0c, 0x0e, 0x1b, 0x1f, 0x7f, 0x80, 0x9f, 0xa0, 0xe9, 0xff,
        0x3b1, 0x4e2d, 0xfdd0, 0xfdef, 0xfeff, 0xfffd, 0xfffe, 0xffff, 0x10000, 0x1f600, 0x1f3b9, 0x10fffd
    };

    juce::String text;
    // Zero to twelve characters, so the empty string is among the values.
    const auto length = std::uniform_int_distribution<int> (0, 12) (rng);

    // Each character is drawn uniformly from the table. The distribution's bounds are inclusive,
    // hence the size minus one.
    for (int i = 0; i < length; ++i)
        text += juce::String::charToString (awkward[std::uniform_int_distribution<size_t> (0, std::size (awkward) - 1) (rng)]);

    // Spelled-out references and the escape's own bytes must stay the text they are.
    if (std::uniform_int_distribution<int> (0, 5) (rng) == 0)
        text += std::uniform_int_distribution<int> (0, 1) (rng) == 0 ? "&#1;" : juce::String::fromUTF8 ("\xef\xb7\x90"
                                                                                                        "A");

    return text;
}

/** A name of XML's own: a letter, underscore or colon, then those, digits, '-' and '.'. */
juce::String randomName (std::mt19937& rng)
{
    // The first set has no digit, '-' or '.', because those cannot start an XML name. Subtracting
    // 2 from sizeof drops the terminating zero and makes the inclusive bound the last index:
    // "abcXYZ_:" has 8 characters and sizeof 9, so the indices run 0 to 7.
    static const char first[] = "abcXYZ_:";
    static const char rest[] = "abcXYZ_:-.019";
    juce::String name = juce::String::charToString (first[std::uniform_int_distribution<size_t> (0, sizeof (first) - 2) (rng)]);
    // Names are one to seven characters long. Short ones repeat often, so properties and children
    // can share names.
    const auto length = std::uniform_int_distribution<int> (0, 6) (rng);

    for (int i = 0; i < length; ++i)
        name += juce::String::charToString (rest[std::uniform_int_distribution<size_t> (0, sizeof (rest) - 2) (rng)]);

    return name;
}

// Builds a tree of at most five levels. Children are added only while depth is below 4: up to five
// under the root and up to three under any other node.
juce::ValueTree randomTree (std::mt19937& rng, int depth)
{
    juce::ValueTree tree (randomName (rng));
    const auto numProperties = std::uniform_int_distribution<int> (0, 5) (rng);

    // setProperty with a name already used replaces the earlier value, so a tree can end with
    // fewer properties than were drawn.
    for (int i = 0; i < numProperties; ++i)
    {
        // One kind in ten makes binary data. Another one in ten makes a string whose name starts
        // with "base64:", the prefix the framework's writer puts on binary values, so text under
        // such names must still read back as text.
        const auto kind = std::uniform_int_distribution<int> (0, 9) (rng);

        if (kind == 0)
        {
            juce::MemoryBlock data;

            // Runs up to nine rounds, each appending one to three bytes of a zero byte, 0xff and
            // '<'. Blocks therefore hold bytes that would break text, and zero rounds leave an
            // empty block for sameBinary's empty path.
            for (int b = std::uniform_int_distribution<int> (0, 9) (rng); --b >= 0;)
                data.append ("\x00\xff\x3c", (size_t) std::uniform_int_distribution<int> (1, 3) (rng));

            tree.setProperty (randomName (rng), data, nullptr);
        }
        else if (kind == 1)
        {
            tree.setProperty ("base64:" + randomName (rng), awkwardText (rng), nullptr);
        }
        else
        {
            tree.setProperty (randomName (rng), awkwardText (rng), nullptr);
        }
    }

    if (depth < 4)
        for (int i = std::uniform_int_distribution<int> (0, depth == 0 ? 5 : 3) (rng); --i >= 0;)
            tree.appendChild (randomTree (rng, depth + 1), nullptr);

    return tree;
}

TEST (SavedStateReader, ReadsRandomTreesWrittenByTheFrameworkExactlyAsTheFrameworkDoes)
{
    // A fixed seed makes every run check the same 200 trees, so a failure reproduces.
    std::mt19937 rng (20240611u);

    for (int i = 0; i < 200; ++i)
    {
        const auto tree = randomTree (rng, 0);
        const auto blob = blobOf (tree);
        const auto expected = readWithTheFramework (blob);
        // A tree the framework cannot read back says nothing about the reader, so the test stops
        // there and prints the XML.
        ASSERT_TRUE (expected.isValid()) << statetest::xmlOf (blob);

        // ASSERT stops at the first tree that differs and prints its XML.
        const auto difference = firstDifference (read (blob), expected);
        ASSERT_EQ (difference, "") << statetest::xmlOf (blob);
    }
}

//==============================================================================
struct TextCase
{
    const char* name;
    // Unframed XML; readXml adds the frame.
    std::string xml;
    std::optional<juce::String> value; // of the root's attribute "a"; nothing: refused
};

void PrintTo (const TextCase& c, std::ostream* os)
{
    *os << c.name;
}

// Builds expected values one code point at a time, so noncharacters and characters beyond U+FFFF
// can be named directly.
juce::String fromCodePoints (std::initializer_list<juce::juce_wchar> codePoints)
{
    juce::String text;

    for (const auto c : codePoints)
        text += juce::String::charToString (c);

    return text;
}

class ReaderTextTest : public ::testing::TestWithParam<TextCase>
{
};

// A refused case needs only an invalid tree. An accepted one must give exactly the expected text
// for the root's attribute "a".
TEST_P (ReaderTextTest, EveryCharacterReadsAsWhatItIs)
{
    const auto& c = GetParam();
    const auto tree = readXml (c.xml);

    if (! c.value.has_value())
    {
        EXPECT_FALSE (tree.isValid());
        return;
    }

    ASSERT_TRUE (tree.isValid());
    EXPECT_EQ (tree.getProperty ("a").toString(), *c.value);
}

const std::string escape = "\xef\xb7\x90"; // U+FDD0, which also introduces the reader's own escapes

// Accepted cases show that decimal and hexadecimal references, even with leading zeros, reach
// controls, whitespace and noncharacters as themselves, and that the escape character reads as
// itself whether referenced or written out, even at the end. Refused cases cover the escape
// character or a reference inside a name, an upper-case hex marker, references to zero, to a
// surrogate, beyond U+10FFFF or with too large a number, a missing semicolon, a raw control
// character, and UTF-8 that is overlong, encodes a surrogate or goes beyond U+10FFFF.
INSTANTIATE_TEST_SUITE_P (
    Characters, ReaderTextTest,
    ::testing::Values (
        TextCase { "ControlCharacterReference", "<R a=\"&#1;\"/>", juce::String::charToString (1) },
        TextCase { "HexControlCharacterReference", "<R a=\"&#x1F;&#x0b;\"/>", fromCodePoints ({ 0x1f, 0x0b }) },
        TextCase { "ReferencesWithLeadingZeros", "<R a=\"&#0001;&#x00001;\"/>", fromCodePoints ({ 1, 1 }) },
        TextCase { "NoncharacterReferences", "<R a=\"&#65534;&#xFFFF;\"/>", fromCodePoints ({ 0xfffe, 0xffff }) },
        TextCase { "WhitespaceReferencesStayAsWritten", "<R a=\"&#9;&#10;&#13;\"/>", juce::String ("\t\n\r") },
        TextCase { "TheEscapeCharacterByReference", "<R a=\"&#xFDD0;&#64976;m\"/>", fromCodePoints ({ 0xfdd0, 0xfdd0, 'm' }) },
        TextCase { "TheEscapeCharacterWrittenOut", "<R a=\"" + escape + "A" + escape + escape + "m\"/>",
                   fromCodePoints ({ 0xfdd0, 'A', 0xfdd0, 0xfdd0, 'm' }) },
        TextCase { "TheEscapeCharacterAtTheEnd", "<R a=\"x" + escape + "\"/>", fromCodePoints ({ 'x', 0xfdd0 }) },
        TextCase { "ASpelledOutReferenceIsText", "<R a=\"&amp;#1;\"/>", juce::String ("&#1;") },
        TextCase { "ReferencesInCdataAndCommentsAreText", "<!--&#1;--><R a=\"b\"><![CDATA[&#1;" + escape + "]]></R>", juce::String ("b") },
        TextCase { "PredefinedEntities", "<R a=\"&lt;&gt;&amp;&quot;&apos;\"/>", juce::String ("<>&\"'") },
        TextCase { "EncodingDeclarationIsOverridden", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><R a=\"\xc3\xa9\"/>",
                   fromCodePoints ({ 0xe9 }) },
        TextCase { "TheEscapeCharacterInAName", "<R" + escape + " a=\"1\"/>", std::nullopt },
        TextCase { "TheEscapeCharacterInAnAttributeName", "<R a" + escape + "=\"1\"/>", std::nullopt },
        TextCase { "AReferenceInAName", "<R&#1; a=\"1\"/>", std::nullopt },
        TextCase { "UpperCaseHexMarker", "<R a=\"&#X41;\"/>", std::nullopt },
        TextCase { "ReferenceToZero", "<R a=\"&#0;\"/>", std::nullopt },
        TextCase { "ReferenceToASurrogate", "<R a=\"&#xD800;\"/>", std::nullopt },
        TextCase { "ReferenceBeyondUnicode", "<R a=\"&#x110000;\"/>", std::nullopt },
        TextCase { "ReferenceWithAHugeNumber", "<R a=\"&#99999999999999999999999;\"/>", std::nullopt },
        TextCase { "ReferenceWithoutSemicolon", "<R a=\"&#1\"/>", std::nullopt },
        TextCase { "RawControlCharacter", "<R a=\"\x01\"/>", std::nullopt },
        TextCase { "OverlongUtf8", "<R a=\"\xc1\x81\"/>", std::nullopt },
        TextCase { "EncodedSurrogate", "<R a=\"\xed\xa0\x80\"/>", std::nullopt },
        TextCase { "CodePointBeyondUnicodeWrittenOut", "<R a=\"\xf4\x90\x80\x80\"/>", std::nullopt }),
    [] (const auto& info)
    { return std::string (info.param.name); });

// Each place holds a reference, then its terminator one character short ("]>", "->", ">"), then an
// element <X/>, and only later a real terminator. If a reference became a character that completed
// the terminator, <X/> would become a child, so the root must have no children and keep a = "b".
TEST (SavedStateReader, NoEscapedCharacterFormsOrEndsMarkup)
{
    // Each character that travels through expat as an escape, spelled as a reference where
    // it is no reference, and next to the characters that end those places.
    for (const int code : { 1, 2, 8, 11, 12, 14, 27, 29, 31, 0xfdd0, 0xfffe, 0xffff })
    {
        // Decimal spelling: 31 gives "&#31;" and 0xfdd0 gives "&#64976;".
        const auto reference = "&#" + std::to_string (code) + ";";

        for (const auto& xml : { "<R a=\"b\"><![CDATA[" + reference + "]><X/><![CDATA[]]></R>",
                                 "<R a=\"b\"><!--" + reference + "-><X/>--></R>",
                                 "<R a=\"b\"><?p " + reference + "><X/><?q ?></R>" })
        {
            SCOPED_TRACE (xml);
            const auto tree = readXml (xml);
            // ASSERT keeps the checks below from running on an invalid tree.
            ASSERT_TRUE (tree.isValid());
            EXPECT_EQ (tree.getNumChildren(), 0);
            EXPECT_EQ (tree.getProperty ("a").toString(), "b");
        }
    }
}

//==============================================================================
struct RuleCase
{
    const char* name;
    // A function, so each case's bytes are built when its test runs.
    std::function<Blob()> makeBlob;
    // Whether the reader must give a valid tree.
    bool accepted;
};

void PrintTo (const RuleCase& c, std::ostream* os)
{
    *os << c.name;
}

class ReaderRuleTest : public ::testing::TestWithParam<RuleCase>
{
};

// Only validity is checked; what an accepted blob reads as is left to the other tests.
TEST_P (ReaderRuleTest, RefusesByItsRulesAndAcceptsTheirNeighbours)
{
    const auto& c = GetParam();
    const auto blob = c.makeBlob();
    EXPECT_EQ (read (blob).isValid(), c.accepted);
}

// Depth opening <D> tags, then as many closing ones: nested (2) gives "<D><D></D></D>".
std::string nested (int depth)
{
    return hostileblobs::repeat ("<D>", depth) + hostileblobs::repeat ("</D>", depth);
}

// For example, elementsWithAttributes (2, 2) gives <E a0="" a1=""/><E a0="" a1=""/>, so the
// attribute total is elements times attributesEach.
std::string elementsWithAttributes (int elements, int attributesEach)
{
    std::string attributes;

    for (int i = 0; i < attributesEach; ++i)
        attributes += " a" + std::to_string (i) + "=\"\"";

    return hostileblobs::repeat ("<E" + attributes + "/>", elements);
}

// Each element gets a new name, E0 up to E(count - 1), so the number of distinct names grows by
// one per element.
std::string distinctlyNamedElements (int count)
{
    std::string text;

    for (int i = 0; i < count; ++i)
        text += "<E" + std::to_string (i) + "/>";

    return text;
}

// Writes value little-endian over the four bytes starting at at: 1000 is 0x3e8, written as e8 03
// 00 00. The cases overwrite the first word and the word at offset 4.
Blob withWord (Blob blob, size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        blob[at + (size_t) i] = (std::uint8_t) (value >> (8 * i));

    return blob;
}

// Pads the attribute value so the framed blob is exactly size bytes. The shell "<R a=\"\"/>" is 9
// characters and offset 6 falls between its quotes. The other 9 subtracted are the frame's bytes,
// so ofSize (100) inserts 82 'x' into a 91-character text.
Blob ofSize (size_t size)
{
    const std::string shell = "<R a=\"\"/>";
    auto xml = shell;
    xml.insert (6, std::string (size - 9 - shell.size(), 'x'));
    return frameXml (xml);
}

using SavedStateFormat::maxAttributes;
using SavedStateFormat::maxElements;
using SavedStateFormat::maxNames;
using SavedStateFormat::maxNestingDepth;

// Refused cases sit beside accepted neighbours. A length beyond the block is clipped, while a
// zero, negative or text-cutting length is refused. Text may end at a zero byte after the root but
// not inside it. Binary attributes are held to the framework's "1.MB" form. Each limit has one
// case exactly at it and one just past it. The root counts toward the element, nesting and name
// limits, so the at-the-limit cases put one less than the limit inside R.
INSTANTIATE_TEST_SUITE_P (
    Rules, ReaderRuleTest,
    ::testing::Values (
        RuleCase { "JustALessThan", []
                   { return frameXml ("<"); },
                   false },
        RuleCase { "EightBytes", []
                   { auto b = frameXml ("<R/>"); b.resize (8); return b; },
                   false },
        RuleCase { "OtherMagic", []
                   { return withWord (frameXml ("<R/>"), 0, 0x21324355); },
                   false },
        RuleCase { "LengthZero", []
                   { return withWord (frameXml ("<R/>"), 4, 0); },
                   false },
        RuleCase { "LengthNegative", []
                   { return withWord (frameXml ("<R/>"), 4, 0x80000000u); },
                   false },
        RuleCase { "LengthBeyondTheBlockIsClipped", []
                   { return withWord (frameXml ("<R/>"), 4, 1000); },
                   true },
        RuleCase { "LengthCuttingTheText", []
                   { return withWord (frameXml ("<R></R>"), 4, 5); },
                   false },
        RuleCase { "TextEndsAtAZeroByte", []
                   { auto b = frameXml ("<R/><"); b[12] = 0; return b; },
                   true },
        RuleCase { "ZeroByteInsideTheRoot", []
                   { auto b = frameXml ("<R></R>"); b[11] = 0; return b; },
                   false },
        RuleCase { "BlobAtTheSizeLimit", []
                   { return ofSize ((size_t) SavedStateFormat::maxBlobBytes); },
                   true },
        RuleCase { "BlobOverTheSizeLimit", []
                   { return ofSize ((size_t) SavedStateFormat::maxBlobBytes + 1); },
                   false },
        RuleCase { "ByteOrderMark", []
                   { return frameXml ("\xef\xbb\xbf<R/>"); },
                   false },
        RuleCase { "DocumentType", []
                   { return frameXml ("<!DOCTYPE R><R/>"); },
                   false },
        RuleCase { "DocumentTypeWithAnEntity", []
                   { return frameXml ("<!DOCTYPE R [<!ENTITY e \"1\">]><R a=\"&e;\"/>"); },
                   false },
        RuleCase { "UndeclaredEntity", []
                   { return frameXml ("<R a=\"&e;\"/>"); },
                   false },
        RuleCase { "DuplicateAttribute", []
                   { return frameXml ("<R a=\"1\" a=\"2\"/>"); },
                   false },
        RuleCase { "BinaryAttributeBesideItsPlainName", []
                   { return frameXml ("<R a=\"1\" base64:a=\"1.MB\"/>"); },
                   false },
        RuleCase { "BinaryAttributeThatDoesNotDecodeBesideItsPlainName", []
                   { return frameXml ("<R a=\"1\" base64:a=\"?\"/>"); },
                   true },
        RuleCase { "BinaryAttributeWithAHugeSize", []
                   { return frameXml ("<R base64:a=\"99999999999.MB\"/>"); },
                   false },
        RuleCase { "BinaryAttributeWithAHugeSizeBehindWhitespaceAndASign", []
                   { return frameXml ("<R base64:a=\"\t +9999999999 .MB\"/>"); },
                   false },
        RuleCase { "BinaryAttributeWithANegativeSize", []
                   { return frameXml ("<R base64:a=\"-1.MB\"/>"); },
                   false },
        RuleCase { "BinaryAttributeWithMoreBytesThanItsCharacters", []
                   { return frameXml ("<R base64:a=\"3.MB\"/>"); },
                   false },
        RuleCase { "BinaryAttributeAsTheFrameworkWritesIt", []
                   { return frameXml ("<R base64:a=\"1.MB\"/>"); },
                   true },
        RuleCase { "BinaryAttributeWithSpaceBeforeItsSize", []
                   { return frameXml ("<R base64:a=\" 1.MB\"/>"); },
                   false },
        RuleCase { "BinaryAttributeWithoutASize", []
                   { return frameXml ("<R base64:a=\".MB\"/>"); },
                   false },
        RuleCase { "BinaryAttributeWithoutAName", []
                   { return frameXml ("<R base64:=\"1.MB\"/>"); },
                   false },
        RuleCase { "UnclosedRoot", []
                   { return frameXml ("<R><D/>"); },
                   false },
        RuleCase { "WhatFollowsTheRootIsNotRead", []
                   { return frameXml ("<R/><<\xff\xfe&"); },
                   true },
        RuleCase { "CommentsAndProcessingInstructionsAnywhere", []
                   { return frameXml ("<?xml version=\"1.0\"?><!--c--><?p?><R><?x?>a<!--d--><D/></R>"); },
                   true },
        RuleCase { "NestedAtTheLimit", []
                   { return frameXml ("<R>" + nested (maxNestingDepth - 1) + "</R>"); },
                   true },
        RuleCase { "NestedBeyondTheLimit", []
                   { return frameXml ("<R>" + nested (maxNestingDepth) + "</R>"); },
                   false },
        RuleCase { "ElementsAtTheLimit", []
                   { return frameXml ("<R>" + hostileblobs::repeat ("<E/>", maxElements - 1) + "</R>"); },
                   true },
        RuleCase { "ElementsBeyondTheLimit", []
                   { return frameXml ("<R>" + hostileblobs::repeat ("<E/>", maxElements) + "</R>"); },
                   false },
        RuleCase { "AttributesAtTheLimit", []
                   { return frameXml ("<R>" + elementsWithAttributes (maxAttributes / 256, 256) + "</R>"); },
                   true },
        RuleCase { "AttributesBeyondTheLimit", []
                   { return frameXml ("<R a0=\"\">" + elementsWithAttributes (maxAttributes / 256, 256) + "</R>"); },
                   false },
        RuleCase { "NamesAtTheLimit", []
                   { return frameXml ("<R>" + distinctlyNamedElements (maxNames - 1) + "</R>"); },
                   true },
        RuleCase { "NamesBeyondTheLimit", []
                   { return frameXml ("<R>" + distinctlyNamedElements (maxNames) + "</R>"); },
                   false }),
    [] (const auto& info)
    { return std::string (info.param.name); });

// Checks the same limits on a tree before it is written. treeWith builds root R with children: the
// first names of them are named E0, E1 and so on, the rest E, each with propertiesEach properties.
// Under the root hangs a chain of D elements, making depth levels in all.
TEST (SavedStateReader, TheLimitsOfATreeToBeWrittenAreTheReadersLimits)
{
    const auto treeWith = [] (int children, int propertiesEach, int depth, int names)
    {
        juce::ValueTree root ("R");

        for (int i = 0; i < children; ++i)
        {
            juce::ValueTree child (i < names ? "E" + juce::String (i) : juce::String ("E"));

            for (int p = 0; p < propertiesEach; ++p)
                child.setProperty ("a" + juce::String (p), 1, nullptr);

            root.appendChild (child, nullptr);
        }

        auto node = root;

        for (int level = 1; level < depth; ++level)
        {
            node.appendChild (juce::ValueTree ("D"), nullptr);
            // ValueTree copies share their data, so appending through node also grows root, and
            // node then moves down to the new D.
            node = node.getChild (node.getNumChildren() - 1);
        }

        return root;
    };

    // The root plus maxElements - 1 children meets the element limit, as in ElementsAtTheLimit.
    EXPECT_TRUE (StateXmlReader::isWithinLimits (treeWith (maxElements - 1, 0, 1, 1)));
    EXPECT_FALSE (StateXmlReader::isWithinLimits (treeWith (maxElements, 0, 1, 1)));
    EXPECT_TRUE (StateXmlReader::isWithinLimits (treeWith (maxAttributes / 256, 256, 1, 1)));
    EXPECT_FALSE (StateXmlReader::isWithinLimits (treeWith (maxAttributes / 256 + 1, 256, 1, 1)));
    EXPECT_TRUE (StateXmlReader::isWithinLimits (treeWith (0, 0, maxNestingDepth, 0)));
    EXPECT_FALSE (StateXmlReader::isWithinLimits (treeWith (0, 0, maxNestingDepth + 1, 0)));
    // The children's distinct names plus R make maxNames names, as in NamesAtTheLimit; one more
    // distinct child goes past the limit.
    EXPECT_TRUE (StateXmlReader::isWithinLimits (treeWith (maxNames - 1, 0, 1, maxNames - 1)));
    EXPECT_FALSE (StateXmlReader::isWithinLimits (treeWith (maxNames, 0, 1, maxNames)));
    // An invalid tree is never within the limits.
    EXPECT_FALSE (StateXmlReader::isWithinLimits (juce::ValueTree()));
}

//==============================================================================
TEST (SavedStateNumbers, EveryFloatWrittenAsTheFrameworkWritesADoubleReadsBackAsItself)
{
    // Signed zeros, the largest finite magnitude in both signs, the smallest normal and smallest
    // subnormal values, and neighbours of 1e6 and 1e-5.
    std::vector<float> floats { 0.0f, -0.0f, 0.72f, 1.0f / 3.0f, 1200.0f, std::numeric_limits<float>::max(),
                                -std::numeric_limits<float>::max(), std::numeric_limits<float>::min(),
                                std::numeric_limits<float>::denorm_min(), std::nextafter (1.0e6f, 0.0f), 1.0e6f,
                                1.0e-5f, std::nextafter (1.0e-5f, 1.0f) };

    // Every exponent, with mantissas spread over each binade.
    for (std::uint32_t bits = 0; bits < 0x7f800000u; bits += 0x7f801u)
    {
        // The step 0x7f801 is just under a sixteenth of one binade's 0x800000 patterns. That gives
        // about sixteen values per exponent, with the mantissa shifting a little each time, up to
        // the last pattern below infinity's 0x7f800000. memcpy reads the bits as a float.
        float f;
        std::memcpy (&f, &bits, sizeof (f));
        floats.push_back (f);
        floats.push_back (-f);
    }

    for (const auto f : floats)
    {
        // A juce::var holding a double, turned to text, is how the framework writes a number. The
        // float widens to double first, so the text spells the double of the float's exact value.
        const auto text = juce::var ((double) f).toString();
        const auto back = SavedStateFormat::toFloat (text);
        ASSERT_TRUE (back.has_value()) << text;
        // Float equality treats 0.0 and -0.0 as equal, so this check does not see the sign of
        // zero.
        EXPECT_EQ (*back, f) << text;
    }
}

TEST (SavedStateNumbers, EveryNumberThatRoundsToAFiniteFloatIsAccepted)
{
    // Text that rounds to a finite float is accepted, including the largest float's spelling and
    // text just below halfway to 2^128. Halfway and beyond round to infinity and are refused, as
    // is nan, while 1e-50 underflows to 0.
    const auto largest = std::numeric_limits<float>::max();
    EXPECT_EQ (SavedStateFormat::toFloat ("3.402823466385289e38"), largest);
    EXPECT_EQ (SavedStateFormat::toFloat ("-3.402823466385289e38"), -largest);
    EXPECT_EQ (SavedStateFormat::toFloat ("3.4028235677973362e38"), largest) << "just below halfway to 2^128";
    EXPECT_EQ (SavedStateFormat::toFloat ("3.4028235677973366e38"), std::nullopt) << "halfway rounds to infinity";
    EXPECT_EQ (SavedStateFormat::toFloat ("1e39"), std::nullopt);
    EXPECT_EQ (SavedStateFormat::toFloat ("nan"), std::nullopt);
    EXPECT_EQ (SavedStateFormat::toFloat ("1e-50"), 0.0f);
}

} // namespace
} // namespace QV
