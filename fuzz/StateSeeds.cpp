// Writes the fuzzers' seed corpus into the folder given: blobs as this plug-in saves them,
// and a few that people edit by hand, so that mutation starts from every part of the format.
// Given a second folder, it also writes there the component states a VST3 host hands the
// plug-in: those blobs behind each trailer the framework's wrapper writes.

#include "tests/processor/SavedStateTestSupport.h"
#include "tests/support/Vst3ComponentState.h"

#include <cstdio>
#include <string>

namespace
{
using QV::QuorvelAudioProcessor;
using namespace QV::statetest;

// Returns false when the file cannot be written, which stops main's chain of writes.
bool writeSeed (const juce::File& folder, const juce::String& name, const std::vector<std::uint8_t>& blob)
{
    return folder.getChildFile (name).replaceWithData (blob.data(), blob.size());
}

// Seed 0 with no slots saves what an untouched instance saves. Any positive seed also moves the
// current state away from the default.
std::vector<std::uint8_t> savedState (int seed, bool withSlots)
{
    QuorvelAudioProcessor processor;

    if (withSlots)
    {
        // Fills every third slot (0, 3, 6 and so on), each from its own seed, so the blob holds
        // used and unused slots side by side.
        for (int n = 0; n < QV::PresetManager::numSlots; n += 3)
        {
            makeCurrent (processor, distinctSnapshot (seed + n));
            processor.saveToPresetSlot (n);
        }
    }

    // Runs after the slots are saved, so it sets only the current state. With seed 12 the current
    // state is built from the same seed as slot 0.
    if (seed > 0)
        makeCurrent (processor, distinctSnapshot (seed));

    return stateOf (processor);
}
} // namespace

int main (int argc, char** argv)
{
    // Exit code 2 means bad usage, while 1 means a folder or file could not be written.
    if (argc != 2 && argc != 3)
    {
        std::fprintf (stderr, "usage: %s SEED_FOLDER [VST3_SEED_FOLDER]\n", argv[0]);
        return 2;
    }

    // The processors and file calls below need JUCE up for the whole of main.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));

    if (! folder.createDirectory())
        return 1;

    // Text as a person might edit it: an XML comment, a single-quoted attribute, entity and
    // character references, CDATA, text where numbers are expected, and elements with no
    // attributes.
    const std::string handEdited =
        "<?xml version=\"1.0\"?>\n<!-- repaired by hand -->\n<Parameters>\n"
        "  <PARAM id=\"density\" value=\"0.25\"/>\n  <PARAM id=\"syncMode\" value=\"2\"/>\n"
        "  <HostNotes text=\"a &amp; b &#65;\"><![CDATA[x]]></HostNotes>\n"
        "  <CurrentSnapshot>\n    <Config steps='8' keyIndex=\"3\"/>\n    <Performance density=\"nan\"/>\n"
        "    <Locks style=\"yes\"/>\n    <CallPhrase><Step active=\"1\" degree=\"4\" gate=\"1e-2\"/><Step/></CallPhrase>\n"
        "  </CurrentSnapshot>\n  <PresetManager><Slot_7><CallPhrase><Note/></CallPhrase></Slot_7></PresetManager>\n"
        "</Parameters>\n";

    // The && chain stops at the first failed write, leaving ok false.
    bool ok = writeSeed (folder, "fresh.bin", savedState (0, false))
              && writeSeed (folder, "edited.bin", savedState (5, false))
              && writeSeed (folder, "slots.bin", savedState (12, true))
              && writeSeed (folder, "hand-edited.bin", frameXml (handEdited))
              && writeSeed (folder, "empty-root.bin", frameXml ("<Parameters/>"));

    // VST3 seeds are written only when every plain seed was written.
    if (ok && argc == 3)
    {
        using namespace QV::vst3state;
        const juce::File vst3Folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]));
        const auto writeComponentState = [&] (const juce::String& name, const juce::MemoryBlock& state)
        {
            return vst3Folder.getChildFile (name).replaceWithData (state.getData(), state.getSize());
        };

        // Built with the same arguments as fresh.bin and slots.bin.
        const auto fresh = savedState (0, false);
        const auto slots = savedState (12, true);
        const juce::MemoryBlock freshBlob (fresh.data(), fresh.size()), slotsBlob (slots.data(), slots.size());

        // The same blobs come in four shapes: a trailer with bypass off, one with bypass on, an
        // empty trailer section, and no trailer at all.
        ok = vst3Folder.createDirectory()
             && writeComponentState ("fresh-bypass-off.bin", withTrailer (freshBlob, frameworkSection (false)))
             && writeComponentState ("slots-bypass-on.bin", withTrailer (slotsBlob, frameworkSection (true)))
             && writeComponentState ("fresh-size-0.bin", withTrailer (freshBlob, {}))
             && writeComponentState ("no-trailer.bin", freshBlob);
    }

    return ok ? 0 : 1;
}
