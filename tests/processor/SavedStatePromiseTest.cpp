// What the plug-in promises for every blob it accepts, whatever wrote it:
// - in a fresh instance it restores the same model, slots and nine parameter values, however
//   the blob spelled its numbers;
// - saving is a fixed point: load the blob and save (s1); load s1 into a fresh instance and
//   save (s2); s2 equals s1 byte for byte, and the reader accepts s1;
// - and the saved bytes do not depend on what the instance held before the restore.

#include "SavedStateTestSupport.h"

#include "processor/StateXmlReader.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>

namespace QV
{
namespace
{
using statetest::frameXml;
using statetest::parameterValues;
using statetest::restore;
using statetest::setParameter;
using statetest::stateOf;
using Blob = std::vector<std::uint8_t>;

/** The XML of a fresh instance's state with one parameter's value spelled as given. */
std::string freshXmlWithParameter (const std::string& id, const std::string& spelling)
{
    QuorvelAudioProcessor fresh;
    auto xml = statetest::xmlOf (stateOf (fresh));
    const auto idAt = xml.find ("id=\"" + id + "\"");
    const auto valueStart = xml.find ("value=\"", idAt) + 7;
    const auto valueEnd = xml.find ('"', valueStart);
    xml.replace (valueStart, valueEnd - valueStart, spelling);
    return xml;
}

/** A processor whose every saved part differs from a fresh instance's. */
void makeEverythingDistinct (QuorvelAudioProcessor& processor)
{
    statetest::makeCurrent (processor, statetest::distinctSnapshot (21));
    processor.saveToPresetSlot (2);
    statetest::makeCurrent (processor, statetest::distinctSnapshot (23));

    setParameter (processor, "density", 0.31f);
    setParameter (processor, "cutoff", 3300.0f);
    setParameter (processor, "resonance", 0.2f);
    setParameter (processor, "drive", 3.1f);
    setParameter (processor, "syncMode", 2.0f);
}

struct PromiseCase
{
    const char* name;
    std::string xml;
    std::optional<std::string> sameAsXml; // another spelling of the same state
};

void PrintTo (const PromiseCase& c, std::ostream* os)
{
    *os << c.name;
}

class SavedStatePromiseTest : public ::testing::TestWithParam<PromiseCase>
{
};

TEST_P (SavedStatePromiseTest, AcceptedBlobsRestoreTheSameStateAndSaveToAFixedPoint)
{
    const auto& c = GetParam();
    const auto blob = frameXml (c.xml);

    QuorvelAudioProcessor first;
    const auto versionBefore = first.getModelVersion();
    restore (first, blob);
    ASSERT_NE (first.getModelVersion(), versionBefore) << "the blob was not accepted";

    const auto s1 = stateOf (first);
    EXPECT_TRUE (StateXmlReader::readBlob (s1.data(), (int) s1.size()).isValid()) << "saved a blob the reader refuses";

    QuorvelAudioProcessor second;
    restore (second, s1);
    EXPECT_EQ (second.captureSnapshot(), first.captureSnapshot());
    EXPECT_EQ (second.presets.slotUsed, first.presets.slotUsed);
    EXPECT_EQ (second.presets.slots, first.presets.slots);
    EXPECT_EQ (parameterValues (second), parameterValues (first));
    EXPECT_EQ (stateOf (second), s1) << "saving is not a fixed point";

    // Whatever the instance held before the restore, it saves the same bytes: after this blob
    // and a fresh state in turn (as a fuzzer reusing an instance gives them), and after its
    // parameters took other values, some of them read from another blob's text. The model and
    // slots stay a fresh instance's, as blobs that leave them alone keep them.
    const std::function<void (QuorvelAudioProcessor&)> histories[] = {
        [&] (QuorvelAudioProcessor& p)
        {
            const auto freshState = stateOf (p);
            restore (p, blob);
            restore (p, freshState);
        },
        [] (QuorvelAudioProcessor& p)
        {
            restore (p, frameXml (freshXmlWithParameter ("resonance", "0.50")));
            setParameter (p, "cutoff", 5000.0f);
            setParameter (p, "drive", 4.0f);
            setParameter (p, "syncMode", 1.0f);
        },
    };

    for (const auto& history : histories)
    {
        QuorvelAudioProcessor used;
        history (used);
        restore (used, blob);
        EXPECT_EQ (stateOf (used), s1) << "the bytes depend on the instance's earlier state";
    }

    if (c.sameAsXml.has_value())
    {
        QuorvelAudioProcessor other;
        restore (other, frameXml (*c.sameAsXml));
        EXPECT_EQ (parameterValues (other), parameterValues (first));
        EXPECT_EQ (other.captureSnapshot(), first.captureSnapshot());
        EXPECT_EQ (stateOf (other), s1) << "the spelling of a number reaches the saved bytes";
    }
}

std::string freshXml()
{
    QuorvelAudioProcessor fresh;
    return statetest::xmlOf (stateOf (fresh));
}

std::string distinctXml()
{
    QuorvelAudioProcessor processor;
    makeEverythingDistinct (processor);
    return statetest::xmlOf (stateOf (processor));
}

INSTANTIATE_TEST_SUITE_P (
    Blobs, SavedStatePromiseTest,
    ::testing::Values (
        PromiseCase { "AFreshState", freshXml(), std::nullopt },
        PromiseCase { "AStateThatDiffersEverywhere", distinctXml(), std::nullopt },
        PromiseCase { "ResonanceSpelledWithATrailingZero", freshXmlWithParameter ("resonance", "0.720"), freshXml() },
        PromiseCase { "ResonanceSpelledWithSeventeenDigits", freshXmlWithParameter ("resonance", "0.71999999952316284"), freshXml() },
        PromiseCase { "CutoffInScientificNotation", freshXmlWithParameter ("cutoff", "5e3"), freshXmlWithParameter ("cutoff", "5000") },
        PromiseCase { "CutoffBetweenItsSteps", freshXmlWithParameter ("cutoff", "4999.6"), freshXmlWithParameter ("cutoff", "5000.0") },
        PromiseCase { "DriveBeyondItsRange", freshXmlWithParameter ("drive", "1000"), freshXmlWithParameter ("drive", "4") },
        PromiseCase { "SyncModeAsAFraction", freshXmlWithParameter ("syncMode", "1.6"), freshXmlWithParameter ("syncMode", "2") },
        PromiseCase { "ParameterNotANumber", freshXmlWithParameter ("decay", "nan"), freshXml() },
        PromiseCase { "GateSpelledTwoWays",
                      "<Parameters><CurrentSnapshot><CallPhrase><Step gate=\"2.5e-1\"/></CallPhrase></CurrentSnapshot></Parameters>",
                      std::string ("<Parameters><CurrentSnapshot><CallPhrase><Step gate=\"0.25000\"/></CallPhrase></CurrentSnapshot></Parameters>") },
        PromiseCase { "ParametersMissingAndOutOfOrder",
                      "<parameters><PARAM value=\"0.25\" id=\"resolve\"/><PARAM id=\"density\" value=\"0.9\"/></parameters>",
                      std::nullopt },
        PromiseCase { "ParameterWithExtrasAndAFollowingDuplicate",
                      "<Parameters note=\"n\"><PARAM id=\"drive\" value=\"2\" x=\"1\"><Sub a=\"&#1;\"/></PARAM>"
                      "<PARAM id=\"drive\" value=\"3\"/><PARAM id=\"unknown\" value=\"9\"/><HostNotes t=\"&lt;&amp;\"/></Parameters>",
                      std::nullopt },
        PromiseCase { "CommentsProcessingInstructionsAndCdata",
                      "<?xml version=\"1.0\"?>\n<!-- by hand -->\n<Parameters>\n  <?pi x?>text<![CDATA[<x/>]]>\n"
                      "  <CurrentSnapshot><Config steps = '12'/><Locks style=\"yes\"/></CurrentSnapshot>\n</Parameters>\n",
                      std::nullopt },
        PromiseCase { "LargestFloatGate",
                      "<Parameters><CurrentSnapshot><CallPhrase><Step gate=\"3.4028234663852886e38\"/></CallPhrase></CurrentSnapshot></Parameters>",
                      std::string ("<Parameters><CurrentSnapshot><CallPhrase><Step gate=\"3.402823466385289e38\"/></CallPhrase></CurrentSnapshot></Parameters>") }),
    [] (const auto& info)
    { return std::string (info.param.name); });

} // namespace
} // namespace QV
