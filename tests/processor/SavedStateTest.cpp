/*
 * Tests that a processor's saved state survives a restore into the same or a fresh instance
 * unchanged, pins the framed binary XML layout of the blob, and checks how hand-written or foreign
 * XML is read. The local helpers convert between a framed blob, a parsed XML element and a
 * ValueTree, so a test can inspect a saved tree, edit it and feed it back. Blobs come from
 * getStateInformation through stateOf and go back in through restore; frameXml builds blobs from
 * raw XML text. Each test uses its own processor instances, so no state carries over between
 * tests.
 */
#include "SavedStateTestSupport.h"

#include "processor/SavedStateFormat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace QV
{
namespace
{
using statetest::distinctPhrase;
using statetest::distinctSnapshot;
using statetest::frameXml;
using statetest::makeCurrent;
using statetest::parameterValues;
using statetest::restore;
using statetest::setParameter;
using statetest::stateOf;

// Reads the framework's framing (magic, length, text, zero byte) and returns null when the bytes
// do not parse.
std::unique_ptr<juce::XmlElement> parseState (const std::vector<std::uint8_t>& blob)
{
    return juce::AudioProcessor::getXmlFromBinary (blob.data(), (int) blob.size());
}

juce::ValueTree treeOf (const std::vector<std::uint8_t>& blob)
{
    const auto xml = parseState (blob);
    // A blob that does not parse gives an invalid tree, so the property and child checks below
    // fail instead of dereferencing null.
    return xml != nullptr ? juce::ValueTree::fromXml (*xml) : juce::ValueTree();
}

// Frames an edited tree the way the framework frames a saved state, so a hand-modified tree can be
// fed back through restore.
std::vector<std::uint8_t> blobOf (const juce::ValueTree& tree)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*tree.createXml(), block);
    return statetest::bytesOf (block);
}

// Child type names in stored order; the layout tests compare whole ordered lists, so order matters
// here.
juce::StringArray childTypes (const juce::ValueTree& tree)
{
    juce::StringArray types;

    for (const auto& child : tree)
        types.add (child.getType().toString());

    return types;
}

// Property names in the order the node stores them, which is the order they were written.
juce::StringArray propertyNames (const juce::ValueTree& tree)
{
    juce::StringArray names;

    for (int i = 0; i < tree.getNumProperties(); ++i)
        names.add (tree.getPropertyName (i).toString());

    return names;
}

/** A processor whose every saved part differs from a fresh instance's. */
void makeEverythingDistinct (QuorvelAudioProcessor& processor)
{
    // Seeds 21 and 22 go into slots 2 and 5, then seed 23 is left current; the layout test expects
    // exactly Slot_2 and Slot_5 under PresetManager because these are the only slots saved here.
    makeCurrent (processor, distinctSnapshot (21));
    processor.saveToPresetSlot (2);
    makeCurrent (processor, distinctSnapshot (22));
    processor.saveToPresetSlot (5);
    makeCurrent (processor, distinctSnapshot (23));

    // The parameters are set after the current snapshot is applied, so all nine have values the
    // test chose rather than what makeCurrent left.
    setParameter (processor, "density", 0.31f);
    setParameter (processor, "noteLength", 1.7f);
    setParameter (processor, "octaveJump", 0.4f);
    setParameter (processor, "resolve", 0.9f);
    setParameter (processor, "cutoff", 3300.0f);
    setParameter (processor, "resonance", 0.2f);
    setParameter (processor, "decay", 0.8f);
    setParameter (processor, "drive", 3.1f);
    setParameter (processor, "syncMode", 2.0f);
}

//==============================================================================
TEST (SavedStateRoundTrip, AFreshInstanceRestoredFromABlobReproducesTheWholeState)
{
    QuorvelAudioProcessor original;
    makeEverythingDistinct (original);
    const auto blob = stateOf (original);

    QuorvelAudioProcessor restored;
    restore (restored, blob);

    EXPECT_EQ (restored.captureSnapshot(), original.captureSnapshot());
    EXPECT_EQ (parameterValues (restored), parameterValues (original));
    EXPECT_EQ (restored.presets.slotUsed, original.presets.slotUsed);

    // Only slots 2 and 5 are compared because they are the only ones makeEverythingDistinct fills;
    // the used flags above already cover the rest.
    for (int n : { 2, 5 })
        EXPECT_EQ (restored.presets.slots[(size_t) n], original.presets.slots[(size_t) n]) << "slot " << n;

    EXPECT_EQ (restored.playCallPhrase, original.playCallPhrase);
    EXPECT_EQ (restored.playResponsePhrase, original.playResponsePhrase);
}

TEST (SavedStateRoundTrip, ARestoredInstancePlaysTheSameMidi)
{
    QuorvelAudioProcessor original;
    makeEverythingDistinct (original);
    setParameter (original, "syncMode", 0.0f); // the host's timeline, which the script moves
    // The blob is taken after these changes, so the restored instance gets the same sync mode and
    // mute flag.
    original.muteAudio = false;

    QuorvelAudioProcessor restored;
    restore (restored, stateOf (original));

    // Both instances are driven by identical scripted transports for 400 blocks of 512 samples at
    // 48 kHz from ppq 0, so events can be compared by block and sample.
    const auto expected = statetest::playTransport (original, 400);
    const auto actual = statetest::playTransport (restored, 400);

    // Guards against a vacuous pass where neither instance plays anything.
    ASSERT_FALSE (expected.events.empty());
    EXPECT_EQ (actual.events, expected.events);
}

TEST (SavedStateRoundTrip, RestoringAStateAndSavingAgainGivesTheSameBytes)
{
    QuorvelAudioProcessor fresh;
    QuorvelAudioProcessor changed;
    makeEverythingDistinct (changed);

    // Covers both the defaults and a fully changed state, since either could serialise differently
    // after a restore.
    for (auto* processor : { &fresh, &changed })
    {
        const auto blob = stateOf (*processor);
        // Restoring into the same instance and saving again must give back the exact bytes, so a
        // restore adds, drops and reorders nothing.
        restore (*processor, blob);
        EXPECT_EQ (stateOf (*processor), blob);

        QuorvelAudioProcessor other;
        restore (other, blob);
        EXPECT_EQ (stateOf (other), blob) << "a second instance writes what it read";
    }
}

TEST (SavedStateRoundTrip, TwoFreshInstancesWriteIdenticalBlobs)
{
    QuorvelAudioProcessor a, b;
    EXPECT_EQ (stateOf (a), stateOf (b));
}

//==============================================================================
TEST (SavedStateLayout, TheBlobIsTheFrameworksBinaryXmlOnOneLine)
{
    QuorvelAudioProcessor processor;
    const auto blob = stateOf (processor);

    // Nine bytes is the smallest framed blob: a 4-byte magic, a 4-byte length and the terminating
    // zero.
    ASSERT_GT (blob.size(), 9u);
    // Reads a little-endian 32-bit word at a byte offset, matching how frameXml writes its two
    // header words.
    const auto word = [&blob] (size_t at)
    { return (std::uint32_t) blob[at] | (std::uint32_t) blob[at + 1] << 8 | (std::uint32_t) blob[at + 2] << 16 | (std::uint32_t) blob[at + 3] << 24; };

    EXPECT_EQ (word (0), 0x21324356u);
    // The length word counts only the XML text: a 1000-byte blob holds 1000 - 8 - 1 = 991 bytes of
    // text.
    EXPECT_EQ (word (4), (std::uint32_t) blob.size() - 9);
    EXPECT_EQ (blob.back(), 0);

    // xmlOf drops the 8 header bytes and the final zero.
    const auto xml = statetest::xmlOf (blob);
    EXPECT_EQ (xml.find ('\n'), std::string::npos);
    // rfind with position 0 is a starts-with check, requiring the declaration and the root tag on
    // a single line.
    EXPECT_EQ (xml.rfind ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Parameters", 0), 0u) << xml.substr (0, 60);
}

TEST (SavedStateLayout, TheTreeHoldsParametersThenTheCurrentStateThenTheSlots)
{
    QuorvelAudioProcessor processor;
    makeEverythingDistinct (processor);
    const auto tree = treeOf (stateOf (processor));

    ASSERT_TRUE (tree.hasType ("Parameters"));
    const auto types = childTypes (tree);
    // Eleven children: nine PARAM nodes, one CurrentSnapshot and one PresetManager.
    ASSERT_EQ (types.size(), 11);

    juce::StringArray ids;

    for (int i = 0; i < 9; ++i)
    {
        EXPECT_EQ (types[i], "PARAM");
        EXPECT_EQ (propertyNames (tree.getChild (i)), juce::StringArray ("id", "value"));
        ids.add (tree.getChild (i).getProperty ("id").toString());
    }

    // Sorting makes the check independent of the order the parameters are written; every id starts
    // lowercase, so case-sensitive sorting gives plain alphabetical order.
    ids.sort (false);
    EXPECT_EQ (ids, juce::StringArray ("cutoff", "decay", "density", "drive", "noteLength", "octaveJump", "resolve", "resonance", "syncMode"));
    EXPECT_EQ (types[9], "CurrentSnapshot");
    EXPECT_EQ (types[10], "PresetManager");
    // Only occupied slots are written, each named Slot_ followed by its index.
    EXPECT_EQ (childTypes (tree.getChild (10)), juce::StringArray ("Slot_2", "Slot_5"));
}

TEST (SavedStateLayout, ASnapshotNodeHasItsFiveChildrenWithTheirPropertiesInOrder)
{
    QuorvelAudioProcessor processor;
    const auto snapshot = distinctSnapshot (4);
    // The node type is whatever name is passed in, which is how the same layout serves both the
    // current state and each slot.
    const auto node = PresetManager::snapshotToValueTree (snapshot, "Slot_3");

    EXPECT_TRUE (node.hasType ("Slot_3"));
    EXPECT_EQ (childTypes (node), juce::StringArray ("Config", "Performance", "Locks", "CallPhrase", "ResponsePhrase"));

    EXPECT_EQ (propertyNames (node.getChild (0)),
               juce::StringArray ({ "keyIndex", "scaleIndex", "rootOctaveIndex", "steps", "styleIndex",
                                    "responseStrategyIndex", "motifTypeIndex", "phraseModeIndex",
                                    "endingBehaviourIndex", "registerProfileIndex", "densityPresetIndex",
                                    "contourPresetIndex", "repetitionPresetIndex", "mutationAmountIndex",
                                    "mutationTargetIndex", "notePoolModeIndex", "articulationProfileIndex",
                                    "gateFeelIndex", "connectionFeelIndex", "slideProfileIndex",
                                    "accentProfileIndex", "callChannel", "responseChannel" }));
    EXPECT_EQ (propertyNames (node.getChild (1)), juce::StringArray ("density", "noteLength", "octaveJump", "resolve"));
    EXPECT_EQ (propertyNames (node.getChild (2)), juce::StringArray ({ "style", "keyScale", "motif", "strategy", "rhythm", "pitches", "muteAudio" }));

    const auto call = node.getChild (3);
    // The call phrase gets one Step child per step, so its length is carried by the number of
    // children.
    ASSERT_EQ (call.getNumChildren(), (int) snapshot.callPhrase.size());

    for (int i = 0; i < call.getNumChildren(); ++i)
    {
        const auto step = call.getChild (i);
        EXPECT_TRUE (step.hasType ("Step"));
        EXPECT_EQ (propertyNames (step), juce::StringArray ({ "idx", "active", "degree", "midiNote", "gate", "accent", "slide", "tie", "octaveOffset" }));
        // idx is written as the step's position; the step reading cases show it is not used when
        // reading back.
        EXPECT_EQ ((int) step.getProperty ("idx"), i);
    }

    // The types the framework writes: ints, doubles and bools.
    EXPECT_TRUE (node.getChild (0).getProperty ("steps").isInt());
    EXPECT_TRUE (node.getChild (1).getProperty ("density").isDouble());
    EXPECT_TRUE (node.getChild (2).getProperty ("style").isBool());
    EXPECT_TRUE (call.getChild (0).getProperty ("gate").isDouble());
    // Reading the node back must reproduce the snapshot, including float gates stored as doubles.
    EXPECT_EQ (PresetManager::valueTreeToSnapshot (node), snapshot);
}

TEST (SavedStateLayout, AnInvalidTreeReadsAsADefaultSnapshot)
{
    // An invalid tree reads as a default-constructed snapshot rather than failing.
    EXPECT_EQ (PresetManager::valueTreeToSnapshot (juce::ValueTree()), StateSnapshot());
}

//==============================================================================
/** Restores written by hand, as users repair projects, and what each must leave. */
class SavedStateReadingTest : public ::testing::Test
{
protected:
    static juce::String snapshotXml (const juce::String& type, const juce::String& inner)
    {
        return "<" + type + ">" + inner + "</" + type + ">";
    }

    // Frames the text exactly as the framework would, so these tests exercise the real restore
    // path.
    void restoreXml (const juce::String& xml) { restore (processor, frameXml (xml.toStdString())); }

    QuorvelAudioProcessor processor;
};

TEST_F (SavedStateReadingTest, ARootNamedInLowerCaseIsAccepted)
{
    // The root tag's case is not checked on reading; only the saving side writes the capitalised
    // name.
    restoreXml ("<parameters>" + snapshotXml ("CurrentSnapshot", "<Config steps=\"12\"/>") + "</parameters>");
    EXPECT_EQ (processor.getConfig().steps, 12);
}

TEST_F (SavedStateReadingTest, OnlyTheSlotsInTheTreeAreOccupied)
{
    // Every slot is filled first, so any slot still marked used afterwards would show that the
    // restore failed to clear it.
    for (int n = 0; n < 8; ++n)
        processor.saveToPresetSlot (n);

    restoreXml ("<Parameters><PresetManager>" + snapshotXml ("Slot_2", "<Config steps=\"4\"/>")
                + snapshotXml ("Slot_5", "<Config steps=\"8\"/>") + "</PresetManager></Parameters>");

    // Eight flags, one per slot; only the slots named in the tree are marked used.
    const std::vector<bool> expected { false, false, true, false, false, true, false, false };
    EXPECT_EQ (processor.presets.slotUsed, expected);
    EXPECT_EQ (processor.presets.slots[2].config.steps, 4);
    EXPECT_EQ (processor.presets.slots[5].config.steps, 8);
}

TEST_F (SavedStateReadingTest, ATreeWithoutSlotsOrCurrentStateKeepsThem)
{
    makeCurrent (processor, distinctSnapshot (3));
    processor.saveToPresetSlot (6);
    const auto current = processor.captureSnapshot();
    const auto slots = processor.presets.slots;
    const auto used = processor.presets.slotUsed;

    // A root with no children must change neither the current state nor the slots.
    restoreXml ("<Parameters/>");

    EXPECT_EQ (processor.captureSnapshot(), current);
    EXPECT_EQ (processor.presets.slotUsed, used);
    EXPECT_EQ (processor.presets.slots, slots);
}

TEST_F (SavedStateReadingTest, AnEmptyPresetManagerEmptiesEverySlotButKeepsTheirContent)
{
    processor.saveToPresetSlot (1);
    const auto content = processor.presets.slots[1];

    // A PresetManager node with no slots clears every used flag, but the slot contents stay in
    // memory untouched.
    restoreXml ("<Parameters><PresetManager/></Parameters>");

    for (const bool used : processor.presets.slotUsed)
        EXPECT_FALSE (used);

    EXPECT_EQ (processor.presets.slots[1], content);
}

TEST_F (SavedStateReadingTest, ACurrentSnapshotWithoutChildrenRestoresTheDefaults)
{
    makeCurrent (processor, distinctSnapshot (9));
    restoreXml ("<Parameters><CurrentSnapshot/></Parameters>");

    // A CurrentSnapshot node with no children resets everything to the defaults, including the
    // phrases, so the call phrase comes back empty.
    EXPECT_EQ (processor.captureSnapshot(), StateSnapshot());
    EXPECT_TRUE (processor.playCallPhrase.empty());
}

struct StepReadCase
{
    const char* name;
    const char* phraseXml;
    std::vector<Step> expected;
};

// Every field not set here keeps Step's default, which the expected values below rely on.
Step makeStep (bool active, int degree, int midiNote, float gate)
{
    Step step;
    step.active = active;
    step.degree = degree;
    step.midiNote = midiNote;
    step.gate = gate;
    return step;
}

class StepReadingTest : public SavedStateReadingTest, public ::testing::WithParamInterface<StepReadCase>
{
};

TEST_P (StepReadingTest, StepsAreReadInChildOrderWithTheirDefaults)
{
    const auto& c = GetParam();
    restoreXml (juce::String ("<Parameters><CurrentSnapshot>") + c.phraseXml + "</CurrentSnapshot></Parameters>");
    EXPECT_EQ (processor.getCallPhrase(), c.expected);
}

// Each case is named for what it shows: a missing CallPhrase gives an empty call phrase; an absent
// note reads as 60 and an absent gate as 0.82; steps follow child order whatever their idx; any
// child type counts as a step; and the framework's conversions make "yes" true, "7.9" become 7, "
// 64x" become 64 and "1e-1" become 0.1.
INSTANTIATE_TEST_SUITE_P (
    Phrases, StepReadingTest,
    ::testing::Values (
        StepReadCase { "MissingPhraseIsEmpty", "<ResponsePhrase><Step/></ResponsePhrase>", {} },
        StepReadCase { "MissingNoteAndGateTakeDefaults", "<CallPhrase><Step active=\"1\" degree=\"3\"/></CallPhrase>", { makeStep (true, 3, 60, 0.82f) } },
        StepReadCase { "IdxIsNotRead", "<CallPhrase><Step idx=\"1\" degree=\"1\"/><Step idx=\"0\" degree=\"2\"/></CallPhrase>", { makeStep (false, 1, 60, 0.82f), makeStep (false, 2, 60, 0.82f) } },
        StepReadCase { "ChildrenOfAnyTypeAreSteps", "<CallPhrase><Note degree=\"5\" gate=\"0.25\"/></CallPhrase>", { makeStep (false, 5, 60, 0.25f) } },
        StepReadCase { "FrameworkConversionsOfOddText", "<CallPhrase><Step active=\"yes\" degree=\"7.9\" midiNote=\" 64x\" gate=\"1e-1\"/></CallPhrase>", { makeStep (true, 7, 64, 0.1f) } }),
    [] (const auto& info)
    { return std::string (info.param.name); });

TEST_F (SavedStateReadingTest, SettingsAreTakenUnchangedAndPhraseLengthsComeFromThePhrases)
{
    juce::String steps;

    for (int i = 0; i < 16; ++i)
        steps << "<Step/>";

    // Values outside any musical range, such as channel 0 or 99 and style -4, are kept as written,
    // and steps="8" sits beside 16-step phrases.
    restoreXml ("<Parameters><CurrentSnapshot><Config steps=\"8\" callChannel=\"0\" responseChannel=\"99\" styleIndex=\"-4\"/>"
                "<CallPhrase>"
                + steps + "</CallPhrase><ResponsePhrase>" + steps + "</ResponsePhrase></CurrentSnapshot></Parameters>");

    const auto config = processor.getConfig();
    EXPECT_EQ (config.steps, 8);
    EXPECT_EQ (config.callChannel, 0);
    EXPECT_EQ (config.responseChannel, 99);
    EXPECT_EQ (config.styleIndex, -4);
    // The phrase lengths follow their Step children (16), not the steps setting (8).
    EXPECT_EQ (processor.getCallPhrase().size(), 16u);
    EXPECT_EQ (processor.getResponsePhrase().size(), 16u);
}

TEST_F (SavedStateReadingTest, ARestoreLeavesTheHistoryAlone)
{
    makeCurrent (processor, distinctSnapshot (1));
    // Two pushes and one undo leave both the undo and the redo stack non-empty, so a restore
    // clearing either would show.
    processor.pushUndo();
    makeCurrent (processor, distinctSnapshot (2));
    processor.pushUndo();
    processor.undo();
    const auto undo = processor.presets.undoStack;
    const auto redo = processor.presets.redoStack;

    QuorvelAudioProcessor other;
    makeEverythingDistinct (other);
    restore (processor, stateOf (other));

    EXPECT_EQ (processor.presets.undoStack, undo);
    EXPECT_EQ (processor.presets.redoStack, redo);
}

TEST_F (SavedStateReadingTest, ChangesAfterARestoreAreSavedWithExactlyOneOfEachOwnNode)
{
    QuorvelAudioProcessor other;
    makeEverythingDistinct (other);
    // The restored tree already carries its own CurrentSnapshot and PresetManager, so saving again
    // must replace them rather than append a second copy.
    restore (processor, stateOf (other));

    const auto edited = distinctPhrase (40, 9);
    processor.setCallPhrase (edited);
    const auto blob = stateOf (processor);
    const auto types = childTypes (treeOf (blob));
    EXPECT_EQ (std::count (types.begin(), types.end(), juce::String ("CurrentSnapshot")), 1);
    EXPECT_EQ (std::count (types.begin(), types.end(), juce::String ("PresetManager")), 1);

    QuorvelAudioProcessor fresh;
    restore (fresh, blob);
    // Confirms the node that was saved is the edited one, not the stale node carried in from the
    // restore.
    EXPECT_EQ (fresh.getCallPhrase(), edited);
}

TEST_F (SavedStateReadingTest, ForeignRootChildrenAreKeptAndSavedAgain)
{
    // Starts from a real saved tree so the foreign content sits next to genuine parameters.
    auto tree = treeOf (stateOf (processor));
    juce::ValueTree foreign ("HostNotes");
    foreign.setProperty ("text", "keep me", nullptr);
    foreign.appendChild (juce::ValueTree ("Inner"), nullptr);
    tree.appendChild (foreign, nullptr);
    tree.appendChild (juce::ValueTree ("CurrentSnapshot"), nullptr); // a second one is dropped on save
    // A property on the root is foreign content too and must survive a save.
    tree.setProperty ("rootNote", 5, nullptr);
    restore (processor, blobOf (tree));

    const auto saved = treeOf (stateOf (processor));
    const auto types = childTypes (saved);
    // Foreign children keep their place after the parameters, the processor's own two nodes come
    // last, and the extra CurrentSnapshot is gone.
    EXPECT_EQ (types.joinIntoString (","), "PARAM,PARAM,PARAM,PARAM,PARAM,PARAM,PARAM,PARAM,PARAM,HostNotes,CurrentSnapshot,PresetManager");
    EXPECT_TRUE (saved.getChildWithName ("HostNotes").isEquivalentTo (foreign));
    EXPECT_EQ (saved.getProperty ("rootNote").toString(), "5");

    // A restore replaces them, as it replaces the whole parameter state.
    QuorvelAudioProcessor fresh;
    restore (processor, stateOf (fresh));
    EXPECT_FALSE (treeOf (stateOf (processor)).getChildWithName ("HostNotes").isValid());
}

TEST_F (SavedStateReadingTest, ForeignContentTooLargeToSaveAgainIsLeftOutSoTheProjectStaysLoadable)
{
    // The root attribute alone takes up most of maxBlobBytes, so the incoming blob still fits, but
    // keeping it beside a full current state would push the saved blob past the limit.
    const auto filler = std::string ((size_t) SavedStateFormat::maxBlobBytes - 2000, 'x');
    restore (processor, frameXml ("<Parameters note=\"" + filler + "\"><Huge text=\"" + filler.substr (0, 1000) + "\"/>"
                                                                                                                  "<CurrentSnapshot><Config steps=\"12\"/></CurrentSnapshot></Parameters>"));
    ASSERT_EQ (processor.getConfig().steps, 12) << "the blob itself is within the limits";
    // A distinct current state enlarges what must be saved, so the foreign content is what has to
    // give way.
    makeCurrent (processor, distinctSnapshot (4));

    const auto blob = stateOf (processor);
    // The saved blob must fit the limit and restore cleanly, with the oversized foreign child and
    // root attribute both dropped.
    EXPECT_LE (blob.size(), (size_t) SavedStateFormat::maxBlobBytes);

    QuorvelAudioProcessor reloaded;
    restore (reloaded, blob);
    EXPECT_EQ (reloaded.captureSnapshot(), processor.captureSnapshot());
    EXPECT_FALSE (treeOf (blob).getChildWithName ("Huge").isValid());
    EXPECT_FALSE (treeOf (blob).hasProperty ("note"));
}

} // namespace
} // namespace QV
