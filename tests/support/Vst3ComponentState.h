#pragma once

// Component states as a VST3 host hands them to the plug-in: the plug-in's own blob followed by
// the trailer that JUCE's VST3 wrapper appends and strips again (8 zero bytes, a private
// section, that section's size as a little-endian 64-bit number, then "JUCEPrivateData"). The
// framework's own trailers, and crafted ones of every kind that once crashed or hung a host.

#include <juce_data_structures/juce_data_structures.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <optional>
#include <vector>

namespace QV::vst3state
{
inline constexpr const char* privateDataIdentifier = "JUCEPrivateData";
inline constexpr size_t identifierSize = 15;

/** The blob, 8 zero bytes, the section, the size field (the section's size unless given) and
    the identifier. */
inline juce::MemoryBlock withTrailer (const juce::MemoryBlock& blob, const juce::MemoryBlock& section,
                                      std::optional<std::uint64_t> sizeField = {})
{
    juce::MemoryOutputStream out;
    out.write (blob.getData(), blob.getSize());
    out.writeInt64 (0);
    out.write (section.getData(), section.getSize());
    out.writeInt64 ((juce::int64) sizeField.value_or ((std::uint64_t) section.getSize()));
    out.write (privateDataIdentifier, identifierSize);
    return out.getMemoryBlock();
}

/** The section the wrapper writes for a plug-in without a bypass parameter of its own. */
inline juce::MemoryBlock frameworkSection (bool bypass)
{
    juce::ValueTree tree (privateDataIdentifier);
    tree.setProperty ("Bypass", bypass, nullptr);
    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    return out.getMemoryBlock();
}

/** The plug-in's blob of a component state that ends with a trailer whose size fits. */
inline juce::MemoryBlock blobOf (const juce::MemoryBlock& componentState)
{
    const auto size = componentState.getSize();

    if (size < identifierSize + 16)
        return componentState;

    std::uint64_t sectionSize = 0;
    std::memcpy (&sectionSize, static_cast<const char*> (componentState.getData()) + size - identifierSize - 8, 8);
    sectionSize = juce::ByteOrder::swapIfBigEndian (sectionSize);

    if (sectionSize > size - identifierSize - 16)
        return componentState;

    return { componentState.getData(), (size_t) (size - identifierSize - 16 - sectionSize) };
}

//==============================================================================
// Private sections written byte by byte, in ValueTree::writeToStream's format, with counts
// and sizes no writer would give.

inline void writeTreeHeader (juce::MemoryOutputStream& out, const char* type, int numProperties)
{
    out.writeString (type);
    out.writeCompressedInt (numProperties);
}

inline void writeBypassTrue (juce::MemoryOutputStream& out)
{
    out.writeString ("Bypass");
    out.writeCompressedInt (1);
    out.writeByte (2); // true
}

/** A root holding Bypass = true and a chain of `depth` nested children. */
inline juce::MemoryBlock nestedChildren (int depth)
{
    juce::MemoryOutputStream out;
    writeTreeHeader (out, privateDataIdentifier, 1);
    writeBypassTrue (out);

    for (int level = 0; level < depth; ++level)
    {
        out.writeCompressedInt (1);
        writeTreeHeader (out, "c", 0);
    }

    out.writeCompressedInt (0);
    return out.getMemoryBlock();
}

/** A root holding Bypass = true that claims 2^31 - 1 children and holds none. */
inline juce::MemoryBlock hugeChildCount()
{
    juce::MemoryOutputStream out;
    writeTreeHeader (out, privateDataIdentifier, 1);
    writeBypassTrue (out);
    out.writeCompressedInt (std::numeric_limits<int>::max());
    return out.getMemoryBlock();
}

/** A root that claims 2^31 - 1 properties and holds one. */
inline juce::MemoryBlock hugePropertyCount()
{
    juce::MemoryOutputStream out;
    writeTreeHeader (out, privateDataIdentifier, std::numeric_limits<int>::max());
    writeBypassTrue (out);
    out.writeCompressedInt (0);
    return out.getMemoryBlock();
}

/** A root whose Bypass value claims the size given and holds the marker and bytes given. */
inline juce::MemoryBlock bypassValue (int claimedSize, std::initializer_list<std::uint8_t> markerAndBytes)
{
    juce::MemoryOutputStream out;
    writeTreeHeader (out, privateDataIdentifier, 1);
    out.writeString ("Bypass");
    out.writeCompressedInt (claimedSize);

    for (const auto byte : markerAndBytes)
        out.writeByte ((char) byte);

    out.writeCompressedInt (0);
    return out.getMemoryBlock();
}

/** A binary value (marker 8) said to be 2^31 - 1 bytes long. */
inline juce::MemoryBlock hugeBinaryValue() { return bypassValue (std::numeric_limits<int>::max(), { 8, 1, 0, 0, 0 }); }

/** An array (marker 7) that claims 2^31 - 1 elements. */
inline juce::MemoryBlock hugeArrayValue() { return bypassValue (6, { 7, 4, 0xff, 0xff, 0xff, 0x7f }); }

struct CraftedState
{
    const char* name;
    juce::MemoryBlock bytes;
    bool holdsTheBlob = true;
};

/** Every kind of crafted trailer, behind the plug-in blob given. */
inline std::vector<CraftedState> craftedStates (const juce::MemoryBlock& blob)
{
    const auto bypassOn = frameworkSection (true);
    const auto blockSize = (std::uint64_t) withTrailer (blob, bypassOn).getSize();
    const auto largestThatFits = blockSize - identifierSize - 16;

    juce::MemoryOutputStream bareTrailer; // the size field and identifier alone: no zero bytes
    bareTrailer.writeInt64 (0);
    bareTrailer.write (privateDataIdentifier, identifierSize);

    juce::MemoryBlock endsInLeadByte (blob);
    endsInLeadByte.append ("\xf4", 1);

    return {
        { "size field of 2^64 - 1", withTrailer (blob, bypassOn, ~(std::uint64_t) 0) },
        { "size field of 2^63", withTrailer (blob, bypassOn, (std::uint64_t) 1 << 63) },
        { "size field of the whole block", withTrailer (blob, bypassOn, blockSize) },
        { "size field one more than fits", withTrailer (blob, bypassOn, largestThatFits + 1) },
        { "bare trailer without its zero bytes", bareTrailer.getMemoryBlock(), false },
        { "200,000 nested children", withTrailer (blob, nestedChildren (200000)) },
        { "a child count of 2^31 - 1", withTrailer (blob, hugeChildCount()) },
        { "a property count of 2^31 - 1", withTrailer (blob, hugePropertyCount()) },
        { "a binary value of 2^31 - 1 bytes", withTrailer (blob, hugeBinaryValue()) },
        { "an array of 2^31 - 1 elements", withTrailer (blob, hugeArrayValue()) },
        { "a state ending in a UTF-8 lead byte", endsInLeadByte },
    };
}
} // namespace QV::vst3state
