// libFuzzer target: every input is a blob handed to the saved-state reader alone (bytes to
// tree; no processor, no transport), so that it runs thousands of inputs a second.
//
// Beyond what the sanitizers catch and the time limit of each input, whatever the reader
// accepts must keep to its limits and write back through the framework's writer (createXml,
// framed as AudioProcessor::copyXmlToBinary frames it) to bytes that it accepts again as the
// same tree (equivalent, with the properties in the same order); and where the framework's
// own reader reads those bytes, which the framework wrote, it must give that tree too (it
// cannot read every name it writes). A broken rule stops the run like a crash.

#include "processor/SavedStateFormat.h"
#include "processor/StateXmlReader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace
{
void require (bool condition)
{
    if (! condition)
        std::abort();
}

// The framing of juce::AudioProcessor::copyXmlToBinary, which lives in a module this target
// does not build: magic, 32-bit length, the text on one line, a zero byte.
juce::MemoryBlock writeLikeTheFramework (const juce::ValueTree& tree)
{
    juce::MemoryBlock block;

    {
        juce::MemoryOutputStream out (block, false);
        out.writeInt (0x21324356);
        out.writeInt (0);
        tree.createXml()->writeTo (out, juce::XmlElement::TextFormat().singleLine());
        out.writeByte (0);
    }

    static_cast<std::uint32_t*> (block.getData())[1] = juce::ByteOrder::swapIfBigEndian ((std::uint32_t) block.getSize() - 9);
    return block;
}

juce::ValueTree readWithTheFramework (const juce::MemoryBlock& block)
{
    const auto xml = juce::parseXML (juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) block.getSize() - 9));
    return xml != nullptr ? juce::ValueTree::fromXml (*xml) : juce::ValueTree();
}

// The framework's comparison of two empty blocks hands memcmp a null pointer.
bool isSameBinary (const juce::MemoryBlock& a, const juce::MemoryBlock& b)
{
    return a.getSize() == b.getSize() && (a.isEmpty() || std::memcmp (a.getData(), b.getData(), a.getSize()) == 0);
}

/** What ValueTree::isEquivalentTo checks, and more: properties in the same order, each value
    of the same kind (text or binary data). */
bool isSameTree (const juce::ValueTree& a, const juce::ValueTree& b)
{
    if (a.getType() != b.getType() || a.getNumProperties() != b.getNumProperties() || a.getNumChildren() != b.getNumChildren())
        return false;

    for (int i = 0; i < a.getNumProperties(); ++i)
    {
        const auto& va = a.getProperty (a.getPropertyName (i));
        const auto& vb = b.getProperty (b.getPropertyName (i));

        if (a.getPropertyName (i) != b.getPropertyName (i) || va.isBinaryData() != vb.isBinaryData()
            || (va.isBinaryData() ? ! isSameBinary (*va.getBinaryData(), *vb.getBinaryData()) : va.toString() != vb.toString()))
            return false;
    }

    for (int i = 0; i < a.getNumChildren(); ++i)
        if (! isSameTree (a.getChild (i), b.getChild (i)))
            return false;

    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    using namespace QV;

    if (size > (std::size_t) std::numeric_limits<int>::max())
        return 0;

    const auto tree = StateXmlReader::readBlob (data, (int) size);

    if (! tree.isValid())
        return 0;

    require (StateXmlReader::isWithinLimits (tree));

    const auto written = writeLikeTheFramework (tree);

    // The framework writes every character outside ASCII as a reference of up to ten bytes, so
    // only a blob near the size limit can grow past it; the fuzzer's inputs are far smaller.
    if (written.getSize() > (size_t) SavedStateFormat::maxBlobBytes)
        return 0;

    const auto again = StateXmlReader::readBlob (written.getData(), (int) written.getSize());
    require (again.isValid() && isSameTree (again, tree));

    if (const auto theirs = readWithTheFramework (written); theirs.isValid())
        require (isSameTree (theirs, tree));

    return 0;
}
