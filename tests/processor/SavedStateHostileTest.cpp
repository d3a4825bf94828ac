/*
 * Runs a table of broken, hostile or unusual saved-state blobs through the processor's
 * setStateInformation and checks how each one is handled. Every blob is first restored in a forked
 * child, so a crash or hang fails only its own row. The same blob is then restored in the test
 * process itself. A blob with no check must leave the saved bytes and model version exactly as
 * they were. A blob with a check must change the version, pass the check, save into a blob the
 * reader accepts, and reload in a fresh processor to the same model, slots, parameters and bytes.
 * In every case the undo history stays the same, and the processor still plays finite audio and
 * well-formed MIDI afterwards.
 */
#include "SavedStateHostileBlobs.h"
#include "SavedStateTestSupport.h"

#include "processor/SavedStateFormat.h"
#include "processor/StateXmlReader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <limits>
#include <map>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace QV
{
namespace
{
using statetest::frameXml;
using statetest::parameterValues;
using statetest::restore;
using statetest::setParameter;
using statetest::stateOf;

using hostileblobs::repeat;
using Blob = std::vector<std::uint8_t>;

// The root counts as one level, so depth - 1 Deep elements are nested inside it. For example,
// depth 3 gives <Parameters><Deep><Deep></Deep></Deep></Parameters>, which is three levels. Depth
// 1 gives an empty root.
std::string nested (int depth)
{
    return "<Parameters>" + repeat ("<Deep>", depth - 1) + repeat ("</Deep>", depth - 1) + "</Parameters>";
}

// Wraps the inner markup in the root and its CurrentSnapshot child, which is where the model's
// Config, Locks and phrases are read from.
std::string withCurrent (const std::string& inner)
{
    return "<Parameters><CurrentSnapshot>" + inner + "</CurrentSnapshot></Parameters>";
}

// Uses distinctSnapshot (30), which differs from the fixture's distinctSnapshot (8), so restoring
// this blob visibly changes the model.
Blob validBlob()
{
    QuorvelAudioProcessor source;
    source.restoreSnapshot (statetest::distinctSnapshot (30));
    return stateOf (source);
}

// Writes the value little-endian over four bytes starting at 'at'. For example, 200 becomes C8 00
// 00 00. The table uses offset 0 for the magic word and offset 4 for the length field. The blob is
// taken by value, so each case edits its own copy, and at + 4 must not exceed its size.
Blob withWord (Blob blob, size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        blob[at + (size_t) i] = (std::uint8_t) (value >> (8 * i));

    return blob;
}

// Returns the plain value in the parameter's own range, not the 0 to 1 normalised one. That is why
// the checks compare against values such as 1200 for cutoff.
float parameterValue (QuorvelAudioProcessor& p, const char* id)
{
    return p.apvts.getRawParameterValue (id)->load();
}

// Saves the processor and parses its bytes back into a tree. If parsing fails, the result is an
// invalid tree, so the getChildWithName lookups in the checks find nothing instead of
// dereferencing null.
juce::ValueTree savedTree (QuorvelAudioProcessor& p)
{
    const auto blob = stateOf (p);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (blob.data(), (int) blob.size());
    return xml != nullptr ? juce::ValueTree::fromXml (*xml) : juce::ValueTree();
}

/** The restore, run first in a child process: a blob that crashes or hangs it fails its own
    row instead of taking the whole program down or stopping it. The child only restores, so
    whatever it does, the parent's state is untouched. */
::testing::AssertionResult restoresInAChildProcess (QuorvelAudioProcessor& p, const void* data, int size)
{
    // The child gets its own copy of the processor's memory, so nothing the restore does in it
    // reaches the parent.
    const auto child = fork();

    if (child < 0)
        return ::testing::AssertionFailure() << "fork failed";

    if (child == 0)
    {
        p.setStateInformation (data, size);
        // _Exit skips destructors and exit handlers, including the test framework's, so the only
        // thing the child reports is its exit status.
        std::_Exit (0);
    }

    // Generous: every restore here takes well under a second.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (60);
    // The parent polls without blocking every 5 ms until the child has finished or the 60-second
    // deadline has passed.
    int status = 0;

    while (waitpid (child, &status, WNOHANG) == 0)
    {
        if (std::chrono::steady_clock::now() > deadline)
        {
            // After the kill, the blocking waitpid reaps the child so no zombie process is left
            // behind.
            kill (child, SIGKILL);
            waitpid (child, &status, 0);
            return ::testing::AssertionFailure() << "the restore hangs";
        }

        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }

    // A crash shows up as a signal, for example SIGSEGV or SIGABRT. Any exit other than a normal
    // status 0 is a failure too.
    if (WIFSIGNALED (status))
        return ::testing::AssertionFailure() << "the restore crashes with signal " << WTERMSIG (status);

    if (! WIFEXITED (status) || WEXITSTATUS (status) != 0)
        return ::testing::AssertionFailure() << "the restore ends with status " << status;

    return ::testing::AssertionSuccess();
}

/** A normal saved state with text inserted right after the root's start tag. */
Blob validBlobWithInsideTheRoot (const std::string& inserted)
{
    // Finds the first '>' after "<Parameters", which is the end of the root's start tag, and
    // inserts the text right after it. Because of this, the inserted text becomes the first
    // content of the root.
    auto xml = statetest::xmlOf (validBlob());
    const auto rootEnd = xml.find ('>', xml.find ("<Parameters"));
    xml.insert (rootEnd + 1, inserted);
    return frameXml (xml);
}

/** Foreign content inside a parameter's child: "extras" placed inside
    <PARAM id="drive" value="3">...</PARAM>, the rest of the blob being minimal. */
Blob parameterWithExtras (const std::string& extras)
{
    // Keeps drive's value at 3, which differs from its value after a reset. This lets a check tell
    // whether the PARAM child was still read despite the extras.
    return frameXml ("<Parameters><PARAM id=\"drive\" value=\"3\">" + extras + "</PARAM></Parameters>");
}

// Gives every attribute a distinct name, a0, a1 and so on, so only the attribute count is under
// test and no name repeats. For example, 2 gives <E a0="" a1=""/>.
std::string elementWithAttributes (int count)
{
    std::string element = "<E";

    for (int i = 0; i < count; ++i)
        element += " a" + std::to_string (i) + "=\"\"";

    return element + "/>";
}

//==============================================================================
/** One hostile or odd project: its bytes, and either nothing (the blob must change nothing at
    all) or what the restore must leave. Data null stands for a host that passes no bytes. */
struct HostileCase
{
    // This name is used both when printing the case and as the test's own name.
    const char* name;
    std::function<Blob()> makeBlob;
    // The check runs only after the version has been seen to change. It should assert what the
    // restore must have read.
    std::function<void (QuorvelAudioProcessor&)> checkAccepted; // empty: rejected
    // When true, a null pointer is passed with the blob's real size.
    bool nullData = false;
    // For example, -100000 added to a blob of a few thousand bytes passes a negative count.
    int sizeAdjustment = 0; // added to the byte count passed
};

// Lets the test framework print a case as its name rather than dumping the struct's bytes.
void PrintTo (const HostileCase& c, std::ostream* os)
{
    *os << c.name;
}

class HostileBlobTest : public ::testing::TestWithParam<HostileCase>
{
protected:
    void SetUp() override
    {
        // Gives the processor a model, a filled slot 3, an undo entry and four parameters away
        // from their defaults. A restore that wrongly resets any of these then shows up as a
        // changed state, a changed undo stack or a failed check.
        statetest::makeCurrent (processor, statetest::distinctSnapshot (8));
        processor.saveToPresetSlot (3);
        processor.pushUndo();
        setParameter ("density", 0.66f);
        setParameter ("cutoff", 5000.0f);
        setParameter ("decay", 1.0f);
        setParameter ("drive", 3.0f);
    }

    void setParameter (const char* id, float value)
    {
        auto* parameter = processor.apvts.getParameter (id);
        // The value is given in the parameter's plain range and converted to 0 to 1, because
        // setValueNotifyingHost expects a normalised value.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    QuorvelAudioProcessor processor;
};

TEST_P (HostileBlobTest, NeverCrashesAndEitherChangesNothingOrReadsWhatItShould)
{
    const auto& c = GetParam();
    // The blob is built fresh for each run, so the cases that edit a valid blob start from an
    // unmodified copy.
    const auto blob = c.makeBlob();
    const auto* data = c.nullData ? nullptr : blob.data();
    // Only sizeAdjustment can make the count differ from the blob's real length. The
    // NegativeByteCount case uses it to make the count negative.
    const auto size = (int) blob.size() + c.sizeAdjustment;
    // The state, version and undo stack are taken before any restore, so the comparisons below
    // measure what the restore changed.
    const auto stateBefore = stateOf (processor);
    const auto versionBefore = processor.getModelVersion();
    const auto undoBefore = processor.presets.undoStack;

    // The child runs first, so a blob that would crash or hang never reaches the restore in this
    // process.
    ASSERT_TRUE (restoresInAChildProcess (processor, data, size));
    // The same restore now runs for real. Every check below reads this processor.
    processor.setStateInformation (data, size);

    EXPECT_EQ (processor.presets.undoStack, undoBefore) << "no restore touches the history";

    if (! c.checkAccepted)
    {
        EXPECT_EQ (stateOf (processor), stateBefore) << "a rejected blob changes nothing";
        EXPECT_EQ (processor.getModelVersion(), versionBefore);
    }
    else
    {
        EXPECT_NE (processor.getModelVersion(), versionBefore) << "the blob was not read";
        c.checkAccepted (processor);

        // The promise: what was read is saved so that a fresh instance reads back the same
        // model, slots and parameters, and saving again writes the same bytes.
        const auto saved = stateOf (processor);
        // The saved blob is read with the reader directly, independent of any processor.
        EXPECT_TRUE (StateXmlReader::readBlob (saved.data(), (int) saved.size()).isValid()) << "saved a blob the reader refuses";

        QuorvelAudioProcessor again;
        restore (again, saved);
        EXPECT_EQ (again.captureSnapshot(), processor.captureSnapshot());
        EXPECT_EQ (again.presets.slotUsed, processor.presets.slotUsed);
        EXPECT_EQ (parameterValues (again), parameterValues (processor));

        // Only used slots are compared, since the content of an unused slot carries no meaning.
        for (size_t n = 0; n < processor.presets.slots.size(); ++n)
        {
            if (processor.presets.slotUsed[n])
            {
                EXPECT_EQ (again.presets.slots[n], processor.presets.slots[n]) << "slot " << n;
            }
        }

        EXPECT_EQ (stateOf (again), saved) << "saving is not a fixed point";
    }

    // Whatever the project held, the plug-in still plays sound numbers and valid MIDI.
    processor.muteAudio = false;
    // Plays the restored processor, then requires that every sample is finite and that the emitted
    // events form valid MIDI.
    const auto played = statetest::playTransport (processor, 64);
    EXPECT_TRUE (played.audioFinite);
    EXPECT_TRUE (statetest::isWellFormedMidi (played.events));
}

// Each entry gives a name, a blob maker and a check, where an empty check means the blob must be
// rejected. Some entries add nullData and sizeAdjustment, in that order. The framing cases edit
// the magic word at bytes 0 to 3 or the length field at bytes 4 to 7. A length field larger than
// the block is still accepted and must yield distinctSnapshot (30).
const HostileCase hostileCases[] = {
    // The framing.
    { "Empty", []
      { return Blob(); },
      {} },
    { "NoBytesAtAll", []
      { return validBlob(); },
      {},
      true },
    { "NegativeByteCount", []
      { return validBlob(); },
      {},
      false,
      -100000 },
    { "EightBytes", []
      { auto b = validBlob(); b.resize (8); return b; },
      {} },
    { "WrongMagic", []
      { return withWord (validBlob(), 0, 0x21324357); },
      {} },
    { "LengthZero", []
      { return withWord (validBlob(), 4, 0); },
      {} },
    { "LengthNegative", []
      { return withWord (validBlob(), 4, 0xffffffffu); },
      {} },
    { "TruncatedInTheMiddle", []
      { auto b = validBlob(); b.resize (b.size() / 2); return b; },
      {} },
    { "LengthFieldShorterThanTheText", []
      { return withWord (validBlob(), 4, 200); },
      {} },
    { "LengthFieldLargerThanTheBlock", []
      { return withWord (validBlob(), 4, 0x7fffffff); },
      [] (QuorvelAudioProcessor& p)
      { EXPECT_EQ (p.captureSnapshot(), statetest::distinctSnapshot (30)); } },
    { "OverTheSizeLimit", []
      { return frameXml ("<Parameters big=\"" + std::string ((size_t) SavedStateFormat::maxBlobBytes, 'x') + "\"/>"); },
      {} },

    // The XML.
    { "NotXml", []
      { return frameXml ("\x01\x02 this is not xml at all"); },
      {} },
    { "ByteOrderMarkBeforeTheRoot", []
      { return frameXml ("\xef\xbb\xbf<Parameters/>"); },
      {} },
    { "WrongRoot", []
      { return frameXml ("<Settings><CurrentSnapshot/></Settings>"); },
      {} },
    { "UnclosedElements", []
      { return frameXml ("<Parameters><CurrentSnapshot><Config steps=\"4\"/>"); },
      {} },
    { "UnterminatedAttribute", []
      { return frameXml ("<Parameters a=\"1/>"); },
      {} },
    { "AttributeWithoutQuotes", []
      { return frameXml ("<Parameters><CurrentSnapshot><Config steps=4/></CurrentSnapshot></Parameters>"); },
      {} },
    { "NestedTenThousandDeep", []
      { return frameXml (nested (10000)); },
      {} },
    { "NestedOneBeyondTheLimit", []
      { return frameXml (nested (SavedStateFormat::maxNestingDepth + 1)); },
      {} },
    { "NestedAtTheLimit", []
      { return frameXml (nested (SavedStateFormat::maxNestingDepth)); },
      [] (QuorvelAudioProcessor& p)
      { EXPECT_TRUE (savedTree (p).getChildWithName ("Deep").isValid()); } },
    { "DocumentTypeWithExpandingEntities",
      []
      { return frameXml ("<!DOCTYPE P [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">"
                         "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;\">]><Parameters x=\"&c;\"/>"); },
      {} },
    { "SelfReferencingEntity", []
      { return frameXml ("<!DOCTYPE P [<!ENTITY a \"&a;\">]><Parameters>&a;</Parameters>"); },
      {} },
    { "EntityNameHidingMarkup", []
      { return frameXml ("<Parameters>&<Deep>" + repeat ("<Deep>", 5000) + ";</Parameters>"); },
      {} },
    { "BareAmpersandInAValue", []
      { return frameXml ("<Parameters><PARAM id=\"density\" value=\"0.1 & 2\"/><X a=\";\"/></Parameters>"); },
      {} },
    { "UnknownEntity", []
      { return frameXml ("<Parameters>&nbsp;</Parameters>"); },
      {} },
    { "CharacterReferenceCutAtTheEnd", []
      { return frameXml ("<Parameters a=\"&#x"); },
      {} },
    { "CharacterReferenceBeyondUnicode", []
      { return frameXml ("<Parameters a=\"&#x110000;\"/>"); },
      {} },
    { "Utf8SequenceCutAtTheEnd", []
      { return frameXml ("<Parameters><X a=\"\xf1"); },
      {} },
    { "Utf8SequenceSwallowingMarkup", []
      { return frameXml ("<Parameters><X a=\"\xf1\"/></Parameters>"); },
      {} },
    { "ZeroByteInsideTheText", []
      { auto b = frameXml ("<Parameters><CurrentSnapshot/></Parameters>"); b[20] = 0; return b; },
      {} },
    { "AMillionSteps", []
      { return frameXml (withCurrent ("<CallPhrase>" + repeat ("<Step/>", 1000000) + "</CallPhrase>")); },
      {} },
    { "TooManyAttributes", []
      { return frameXml ("<Parameters" + repeat (" a=\"\"", SavedStateFormat::maxAttributes + 1) + "/>"); },
      {} },

    // Readable XML that is not what this plug-in writes.
    { "CommentsDeclarationAndProcessingInstructions",
      []
      { return frameXml ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- saved -->\n<Parameters>\n  <!-- a <note> -->\n"
                         "  <CurrentSnapshot>\n    <Config steps = '4'/>\n  </CurrentSnapshot>\n<?pi x?></Parameters>\n"); },
      [] (QuorvelAudioProcessor& p)
      { EXPECT_EQ (p.getConfig().steps, 4); } },
    { "CharacterReferencesAndCdataAreKept",
      []
      { return frameXml ("<Parameters><Notes t=\"&amp;&lt;&gt;&quot;&apos;&#65;&#x42;\"><![CDATA[<x>&]]></Notes></Parameters>"); },
      [] (QuorvelAudioProcessor& p)
      { EXPECT_EQ (savedTree (p).getChildWithName ("Notes").getProperty ("t").toString(), "&<>\"'AB"); } },
    { "TrailingBytesAfterTheRoot", []
      { return frameXml (withCurrent ("<Config steps=\"12\"/>") + "<<garbage &"); },
      [] (QuorvelAudioProcessor& p)
      { EXPECT_EQ (p.getConfig().steps, 12); } },

    // The numbers and the types.
    { "NonFiniteNumbersTakeTheirDefaults",
      []
      { return frameXml ("<Parameters><PARAM id=\"cutoff\" value=\"nan\"/><PARAM id=\"drive\" value=\"1e39\"/>"
                         "<PARAM id=\"decay\" value=\"-inf\"/><PARAM id=\"resonance\" value=\"0e99999999999\"/><CurrentSnapshot>"
                         "<Performance density=\"nan\" noteLength=\"inf\" octaveJump=\"-inf\" resolve=\"1e999\"/>"
                         "<CallPhrase><Step gate=\"NaN\"/><Step gate=\"1e99999999999\"/><Step gate=\"1e39\"/></CallPhrase>"
                         "</CurrentSnapshot></Parameters>"); },
      [] (QuorvelAudioProcessor& p)
      {
          // Non-finite or overflowing performance values fall back to the defaults. The three
          // steps are still created, but each takes a default Step because its gate cannot be
          // used.
          EXPECT_EQ (p.captureSnapshot().perf, PerformanceParams());
          EXPECT_EQ (p.getCallPhrase(), std::vector<Step> (3));
          // 1200, 1.8, 0.25 and 0.72 are the parameters' defaults. "0e99999999999" is zero in
          // value but is still refused, because its exponent cannot be read.
          EXPECT_FLOAT_EQ (parameterValue (p, "cutoff"), 1200.0f);
          EXPECT_FLOAT_EQ (parameterValue (p, "drive"), 1.8f);
          EXPECT_FLOAT_EQ (parameterValue (p, "decay"), 0.25f);
          EXPECT_FLOAT_EQ (parameterValue (p, "resonance"), 0.72f) << "an exponent the framework cannot read";
      } },
    { "AbsurdIntegersAreTakenAsTheFrameworkReadsThem",
      []
      { return frameXml (withCurrent ("<Config keyIndex=\"-2147483648\" scaleIndex=\"2147483647\" steps=\"99999999999\" "
                                      "rootOctaveIndex=\"-99999\" callChannel=\"-2147483648\" responseChannel=\"4294967297\"/>"
                                      "<CallPhrase><Step active=\"1\" degree=\"2147483647\" midiNote=\"-2147483648\" octaveOffset=\"2147483647\"/>"
                                      "<Step active=\"1\" degree=\"-2147483648\" midiNote=\"2147483647\" octaveOffset=\"2147483647\" gate=\"3e38\" slide=\"1\"/>"
                                      "</CallPhrase><ResponsePhrase><Step active=\"1\" gate=\"-5\"/><Step active=\"1\" gate=\"1e-99999999999\"/></ResponsePhrase>")); },
      [] (QuorvelAudioProcessor& p)
      {
          const auto config = p.getConfig();
          EXPECT_EQ (config.keyIndex, std::numeric_limits<int>::min());
          EXPECT_EQ (config.scaleIndex, std::numeric_limits<int>::max());
          // 99999999999 is 23 × 4294967296 + 1215752191, so keeping its low 32 bits gives
          // 1215752191.
          EXPECT_EQ (config.steps, 1215752191) << "the framework's wrap of 99999999999";
          EXPECT_EQ (config.rootOctaveIndex, -99999);
          // 4294967297 is 2^32 + 1, so the same wrap gives 1.
          EXPECT_EQ (config.responseChannel, 1);
          const auto call = p.getCallPhrase();
          ASSERT_EQ (call.size(), 2u);
          EXPECT_EQ (call[0].degree, std::numeric_limits<int>::max());
          EXPECT_EQ (call[0].midiNote, std::numeric_limits<int>::min());
          EXPECT_FLOAT_EQ (call[1].gate, 3e38f);
          const auto response = p.getResponsePhrase();
          ASSERT_EQ (response.size(), 2u);
          EXPECT_FLOAT_EQ (response[0].gate, -5.0f);
          // 1e-99999999999 underflows to exactly 0, whereas the negative gate -5 is kept as it is.
          EXPECT_EQ (response[1].gate, 0.0f);
      } },
    { "PropertiesOfTheWrongType",
      []
      { return frameXml (withCurrent ("<Config steps=\"\" styleIndex=\"seven\"/><Locks style=\"TRUE\" motif=\"no\" rhythm=\"2\"/>"
                                      "<CallPhrase><Step active=\"banana\" degree=\"abc\" gate=\"x\" accent=\"yes\"/></CallPhrase>"
                                      "<ResponsePhrase><Step base64:gate=\""
                                      + juce::MemoryBlock ("abcd", 4).toBase64Encoding().toStdString() + "\"/></ResponsePhrase>")); },
      [] (QuorvelAudioProcessor& p)
      {
          const auto s = p.captureSnapshot();
          // The empty string and "seven" both read as 0. Among the flags, "TRUE", "2" and "yes"
          // read as true, while "no" and "banana" read as false.
          EXPECT_EQ (s.config.steps, 0);
          EXPECT_EQ (s.config.styleIndex, 0);
          EXPECT_TRUE (s.lockStyle);
          EXPECT_FALSE (s.lockMotif);
          EXPECT_TRUE (s.lockRhythm);
          ASSERT_EQ (s.callPhrase.size(), 1u);
          EXPECT_FALSE (s.callPhrase[0].active);
          EXPECT_EQ (s.callPhrase[0].degree, 0);
          EXPECT_EQ (s.callPhrase[0].gate, 0.0f);
          EXPECT_TRUE (s.callPhrase[0].accent);
          ASSERT_EQ (s.responsePhrase.size(), 1u);
          EXPECT_EQ (s.responsePhrase[0].gate, 0.0f) << "a binary value converts to 0";
      } },
    { "TenThousandStepsKeepTheLongestPhrase",
      []
      { return frameXml (withCurrent ("<CallPhrase>" + repeat ("<Step active=\"1\" midiNote=\"70\"/>", 10000) + "</CallPhrase>")); },
      [] (QuorvelAudioProcessor& p)
      { EXPECT_EQ (p.getCallPhrase().size(), (size_t) QuorvelAudioProcessor::maxPhraseLength); } },

    // The parameter state.
    { "ChildrenWithAnIdDoNotCaptureParameters",
      []
      { return frameXml ("<Parameters><Foo id=\"cutoff\" value=\"100\"/><PARAM id=\"resolve\" value=\"0.25\"/>"
                         "<CurrentSnapshot id=\"density\" value=\"0.9\"/><PresetManager id=\"drive\" value=\"3.5\"/></Parameters>"); },
      [] (QuorvelAudioProcessor& p)
      {
          // The framework gives a parameter without its "PARAM" child its default.
          EXPECT_FLOAT_EQ (parameterValue (p, "resolve"), 0.25f);
          // Density stays at its default because its value sits on CurrentSnapshot, not on a PARAM
          // child. Cutoff and drive likewise ignore the Foo and PresetManager children. Foo itself
          // is still kept and saved back with its value "100".
          EXPECT_FLOAT_EQ (parameterValue (p, "density"), 0.5f);
          EXPECT_FLOAT_EQ (parameterValue (p, "cutoff"), 1200.0f);
          EXPECT_FLOAT_EQ (parameterValue (p, "drive"), 1.8f);
          EXPECT_EQ (savedTree (p).getChildWithName ("Foo").getProperty ("value").toString(), "100");
      } },
    { "ParameterValuesOutsideTheirRangeAreClamped",
      []
      { return frameXml ("<Parameters><PARAM id=\"drive\" value=\"1000\"/><PARAM id=\"syncMode\" value=\"-7\"/></Parameters>"); },
      [] (QuorvelAudioProcessor& p)
      {
          // 1000 is clamped to drive's top of 4, and -7 is clamped to syncMode's bottom of 0.
          EXPECT_FLOAT_EQ (parameterValue (p, "drive"), 4.0f);
          EXPECT_FLOAT_EQ (parameterValue (p, "syncMode"), 0.0f);
      } },

    // Text that a lenient UTF-8 decoder reads as markup and a scan reads as characters.
    { "OverlongLessThanOpeningTwoHundredThousandElements", []
      { return hostileblobs::overlongOpenings (200000, 2); },
      {} },
    { "ThreeByteOverlongLessThanOpeningTwoHundredThousandElements", []
      { return hostileblobs::overlongOpenings (200000, 3); },
      {} },
    { "FourByteOverlongLessThanOpeningTwoHundredThousandElements", []
      { return hostileblobs::overlongOpenings (200000, 4); },
      {} },
    { "OverlongQuoteEndingAnAttributeForALenientReaderOnly", []
      { return hostileblobs::overlongQuoteClosingAnAttribute (200000); },
      {} },
    { "RootEndTagInsideWhatALenientReaderTakesForAnAttribute", []
      { return hostileblobs::closingTagInsideAnAttribute ("\">" + repeat ("<D>", 200000)); },
      {} },
    { "UnreadTailEndingInAnUnfinishedReferenceAndACutSequence", []
      { return hostileblobs::unscannedTailEndingInAReference(); },
      {} },
    { "AThousandLevelsBehindOverlongLessThan", []
      { return hostileblobs::overlongNestingBeyondTheLimit (1000); },
      {} },
    { "DocumentTypeBehindAnOverlongQuestionMarkExpandedThroughAnOverlongAmpersand", []
      { return hostileblobs::documentTypeBehindAnOverlongQuestionMark(); },
      {} },
    { "ProcessingInstructionThenTextInTheRoot", []
      { return hostileblobs::processingInstructionThenText(); },
      [] (QuorvelAudioProcessor& p)
      {
          // The blob is accepted even though its root holds only a processing instruction and
          // text. The version still changes, while the model keeps the fixture's snapshot.
          EXPECT_EQ (p.captureSnapshot(), statetest::distinctSnapshot (8)) << "no snapshot: the model stays";
          EXPECT_FLOAT_EQ (parameterValue (p, "density"), 0.5f) << "no parameter child: the default";
      } },
    { "ProcessingInstructionThenTextInsideANormalState", []
      { return validBlobWithInsideTheRoot ("<?x?>a"); },
      [] (QuorvelAudioProcessor& p)
      { EXPECT_EQ (p.captureSnapshot(), statetest::distinctSnapshot (30)); } },

    // What loads must save into what loads.
    { "CodePointBeyondUnicodeInAParameterAttribute", []
      { return hostileblobs::codePointBeyondUnicode(); },
      {} },
    { "ParameterExtrasJustUnderTheElementLimit", []
      { return parameterWithExtras (repeat ("<E/>", SavedStateFormat::maxElements - 12)); },
      [] (QuorvelAudioProcessor& p)
      {
          // Drive still reads as 3 despite the PARAM child holding thousands of foreign elements.
          // The test body then requires that these survive a save and a reload, so the saved form
          // must also stay inside the limits.
          EXPECT_FLOAT_EQ (parameterValue (p, "drive"), 3.0f);
          EXPECT_GT (stateOf (p).size(), 100u);
      } },
    { "ParameterExtrasJustUnderTheAttributeLimit", []
      { return parameterWithExtras (repeat (elementWithAttributes (500), (SavedStateFormat::maxAttributes - 20) / 500)); },
      [] (QuorvelAudioProcessor& p)
      { EXPECT_FLOAT_EQ (parameterValue (p, "drive"), 3.0f); } },
    { "ParameterExtrasJustUnderTheSizeLimit", []
      { return parameterWithExtras ("<E note=\"" + std::string ((size_t) SavedStateFormat::maxBlobBytes - 200, 'x') + "\"/>"); },
      [] (QuorvelAudioProcessor& p)
      { EXPECT_FLOAT_EQ (parameterValue (p, "drive"), 3.0f); } },
    { "LargestFloatGate", []
      { return hostileblobs::largestFloatGate(); },
      [] (QuorvelAudioProcessor& p)
      {
          // The text is FLT_MAX written as a double. It must be kept exactly rather than treated
          // as out of range.
          const auto call = p.getCallPhrase();
          ASSERT_EQ (call.size(), 1u);
          EXPECT_EQ (call[0].gate, std::numeric_limits<float>::max());
      } },

    // Two answers to one question.
    { "DuplicateValueAttribute", []
      { return hostileblobs::duplicateValueAttribute(); },
      {} },
    { "DuplicateIdAttribute", []
      { return hostileblobs::duplicateIdAttribute(); },
      {} },
    { "DuplicateParameterChildTheFirstCounts", []
      { return hostileblobs::duplicateParameterChild(); },
      [] (QuorvelAudioProcessor& p)
      { EXPECT_FLOAT_EQ (parameterValue (p, "cutoff"), 5000.0f); } },
};

// Each instantiated test is named after its case's name, so every name in the table must be unique
// and made only of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P (Projects, HostileBlobTest, ::testing::ValuesIn (hostileCases),
                          [] (const auto& info)
                          { return std::string (info.param.name); });

} // namespace
} // namespace QV
