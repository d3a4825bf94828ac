#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace QV
{

/** The reader of saved states. A project file comes from outside, so every byte of a blob is
    untrusted: it is parsed by expat, which neither recurses nor over-reads, checks UTF-8
    strictly and refuses duplicate attributes, straight into the tree that the restore uses.
    The framework's own XML reader never sees a blob.

    For every blob that the framework's writer produces (ValueTree::createXml framed by
    AudioProcessor::copyXmlToBinary) from a tree of Unicode text that keeps to the limits in
    SavedStateFormat, the tree is exactly the one ValueTree::fromXml would make of
    AudioProcessor::getXmlFromBinary.

    A blob is refused as a whole (an invalid tree) when:
    - it is not in the framing: 8 bytes or fewer, another magic number, a length field that is
      not positive; the text is the length field's bytes, clipped to the block and cut at the
      first zero byte, as the framework reads it;
    - the block is larger than SavedStateFormat::maxBlobBytes;
    - the text starts with a byte-order mark, or is not well-formed XML 1.0 in UTF-8 up to the
      end of its root element (expat's rules: strict UTF-8, no duplicate attribute, every
      character a character of XML; what follows the root element is not read);
    - it has a document type declaration, and so any entity other than the five predefined;
    - its elements nest deeper than maxNestingDepth, or it has more than maxElements elements
      or more than maxAttributes attributes;
    - more than maxNames distinct element and property names;
    - one element has an attribute "base64:N" whose value decodes and also an attribute N
      (both would be the property N), or an attribute named just "base64:" whose value decodes;
    - the value of a "base64:" attribute has a '.' and its size before the '.' is not one to
      nine decimal digits, or is larger than the characters after it can fill: the
      framework's decoder would allocate a size of the blob's choosing;
    - a character reference names a code point that is not a Unicode scalar value (a
      surrogate, or above U+10FFFF) or is U+0000.

    The framework's writer spells the control characters below U+0020 other than tab, line
    feed and carriage return, and the noncharacters U+FFFE and U+FFFF, as numeric references,
    which XML 1.0 forbids. Those references are carried through expat as two-character escapes:
    U+FDD0 and a letter or digit, turned back into their characters afterwards; U+FDD0 itself,
    wherever it occurs, is escaped the same way. U+FDD0 is neither a name character nor white
    space, and a letter or digit ends no comment, CDATA section or processing instruction, so
    no escape can form or end markup, and no text reads as an escape unless it was one.
*/
namespace StateXmlReader
{
/** The tree of a blob in the framework's binary XML framing, or an invalid tree when the
    blob is refused. Its root may have any type: the caller checks it. */
juce::ValueTree readBlob (const void* data, int sizeInBytes);

/** True when a tree, written with the framework's writer, keeps to the reader's nesting,
    element, attribute and name limits (the size limit is a matter of the written bytes). */
bool isWithinLimits (const juce::ValueTree& tree);
} // namespace StateXmlReader

} // namespace QV
