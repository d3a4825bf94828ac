#pragma once

// Project blobs crafted against readers of saved states: text that one reader takes for markup
// and another for plain characters, and numbers and attributes that change over a save. Plain
// C++ only, so that the VST3 host check (which cannot link the plug-in) can use them too.

#include "tests/processor/StateFraming.h"

#include <cstdint>
#include <string>
#include <vector>

namespace QV::hostileblobs
{

using Blob = std::vector<std::uint8_t>;

inline std::string repeat (const std::string& text, int count)
{
    std::string result;
    result.reserve (text.size() * (size_t) count);

    for (int i = 0; i < count; ++i)
        result += text;

    return result;
}

/** An ASCII character in the overlong UTF-8 form of the given width (2 to 4 bytes), which a
    lenient decoder reads as the character itself and a strict one refuses. */
inline std::string overlong (char c, int width = 2)
{
    const auto code = (unsigned char) c;

    if (width == 3)
        return { (char) 0xe0, (char) (0x80 | (code >> 6)), (char) (0x80 | (code & 0x3f)) };

    if (width == 4)
        return { (char) 0xf0, (char) 0x80, (char) (0x80 | (code >> 6)), (char) (0x80 | (code & 0x3f)) };

    return { (char) (0xc0 | (code >> 6)), (char) (0x80 | (code & 0x3f)) };
}

/** Elements opened with an overlong '<', so nested only for a reader that decodes it. */
inline std::string overlongNesting (int depth, int width = 2)
{
    return repeat (overlong ('<', width) + "D>", depth);
}

/** Many elements opened with an overlong '<' of the given width. */
inline Blob overlongOpenings (int count, int width)
{
    return statetest::frameXml ("<Parameters>" + overlongNesting (count, width) + "</Parameters>");
}

/** An overlong '"' that ends the attribute for a lenient decoder only: for it, deep nesting
    follows; for everyone else the rest is the attribute's text. */
inline Blob overlongQuoteClosingAnAttribute (int depth)
{
    return statetest::frameXml ("<Parameters a=\"" + overlong ('"') + ">" + repeat ("<D>", depth) + "\"/>");
}

/** A CDATA section that an overlong "]]" ends early for a lenient decoder, which then reads
    "</Parameters>" inside an attribute and goes on into what follows; a scan that ends the
    section at the real "]]>" stops at that "</Parameters>" and never looks at the rest. */
inline Blob closingTagInsideAnAttribute (const std::string& rest)
{
    return statetest::frameXml ("<Parameters><![CDATA[" + overlong (']') + overlong (']') + "><X a=\"]]></Parameters>" + rest);
}

/** The same, with the rest ending in an unfinished character reference, a zero byte and a
    lead byte whose sequence runs past the end. */
inline Blob unscannedTailEndingInAReference()
{
    auto blob = closingTagInsideAnAttribute ("\"/><Y b=\"&#x");
    blob.pop_back(); // the framing's zero byte: the text itself ends in these four bytes
    blob.insert (blob.end(), { 0, 'x', 0xf7 });
    const auto textLength = (std::uint32_t) (blob.size() - 8);

    for (int i = 0; i < 4; ++i)
        blob[(size_t) (4 + i)] = (std::uint8_t) (textLength >> (8 * i));

    return blob;
}

/** Elements nested far beyond the depth limit behind overlong '<'. */
inline Blob overlongNestingBeyondTheLimit (int depth)
{
    return statetest::frameXml ("<Parameters>" + overlongNesting (depth) + repeat (overlong ('<') + "/D>", depth) + "</Parameters>");
}

/** A document type hidden in a processing instruction that an overlong '?' ends for a lenient
    decoder (for it, the real "?>" then ends the document type); its entity is then expanded
    through an overlong '&' into a setting. */
inline Blob documentTypeBehindAnOverlongQuestionMark()
{
    return statetest::frameXml ("<?x " + overlong ('?') + "><!DOCTYPE Parameters [<!ENTITY e \"12\">] ?>"
                                                          "<Parameters><CurrentSnapshot><Config steps=\""
                                + overlong ('&') + "e;\"/></CurrentSnapshot></Parameters>");
}

/** A processing instruction followed by text inside an element. */
inline Blob processingInstructionThenText()
{
    return statetest::frameXml ("<Parameters><?x?>a</Parameters>");
}

/** A code point beyond Unicode (U+110000 written out in four bytes) in a parameter's attribute. */
inline Blob codePointBeyondUnicode()
{
    return statetest::frameXml ("<Parameters><PARAM id=\"drive\" value=\"3\" note=\"\xf4\x90\x80\x80\"/></Parameters>");
}

/** Two attributes of one name: readers disagree on which one counts. */
inline Blob duplicateValueAttribute()
{
    return statetest::frameXml ("<Parameters><PARAM id=\"drive\" value=\"3\" value=\"1\"/></Parameters>");
}

inline Blob duplicateIdAttribute()
{
    return statetest::frameXml ("<Parameters><PARAM id=\"cutoff\" value=\"5000\" id=\"resonance\"/></Parameters>");
}

/** Two "PARAM" children for one parameter. */
inline Blob duplicateParameterChild()
{
    return statetest::frameXml ("<Parameters><PARAM id=\"cutoff\" value=\"5000\"/><PARAM id=\"cutoff\" value=\"1200\"/></Parameters>");
}

/** A step whose gate is the largest float, as the framework writes a double. */
inline Blob largestFloatGate()
{
    return statetest::frameXml ("<Parameters><CurrentSnapshot><CallPhrase><Step active=\"1\" gate=\"3.4028234663852886e38\"/>"
                                "</CallPhrase></CurrentSnapshot></Parameters>");
}

} // namespace QV::hostileblobs
