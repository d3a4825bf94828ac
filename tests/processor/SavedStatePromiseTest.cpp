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

/** Where a case's XML comes from, as plain data. The cases are listed while the program
    starts, before main has made the message system that a processor needs, so the XML of
    those taken from a processor is made in the test itself. */
struct XmlSource
{
    enum class Kind
    {
        fresh, // a fresh instance's state, with parameterId's value spelled as spelling if given
        distinct, // the state of an instance whose every saved part differs from a fresh one's
        literal // the XML in text
    };

    Kind kind = Kind::fresh;
    const char* parameterId = nullptr;
    const char* spelling = nullptr;
    const char* text = nullptr;
};

XmlSource fresh() { return { XmlSource::Kind::fresh }; }
XmlSource freshWithParameter (const char* id, const char* spelling) { return { XmlSource::Kind::fresh, id, spelling }; }
XmlSource distinct() { return { XmlSource::Kind::distinct }; }
XmlSource literal (const char* xml) { return { XmlSource::Kind::literal, nullptr, nullptr, xml }; }

std::string makeXml (const XmlSource& source)
{
    switch (source.kind)
    {
        case XmlSource::Kind::literal:
            return source.text;
        case XmlSource::Kind::distinct:
            return distinctXml();
        case XmlSource::Kind::fresh:
            break;
    }

    return source.parameterId != nullptr ? freshXmlWithParameter (source.parameterId, source.spelling) : freshXml();
}

struct PromiseCase
{
    const char* name;
    XmlSource xml;
    std::optional<XmlSource> sameAsXml; // another spelling of the same state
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
    const auto blob = frameXml (makeXml (c.xml));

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
        restore (other, frameXml (makeXml (*c.sameAsXml)));
        EXPECT_EQ (parameterValues (other), parameterValues (first));
        EXPECT_EQ (other.captureSnapshot(), first.captureSnapshot());
        EXPECT_EQ (stateOf (other), s1) << "the spelling of a number reaches the saved bytes";
    }
}

INSTANTIATE_TEST_SUITE_P (
    Blobs, SavedStatePromiseTest,
    ::testing::Values (
        PromiseCase { "AFreshState", fresh(), std::nullopt },
        PromiseCase { "AStateThatDiffersEverywhere", distinct(), std::nullopt },
        PromiseCase { "ResonanceSpelledWithATrailingZero", freshWithParameter ("resonance", "0.720"), fresh() },
        PromiseCase { "ResonanceSpelledWithSeventeenDigits", freshWithParameter ("resonance", "0.71999999952316284"), fresh() },
        PromiseCase { "CutoffInScientificNotation", freshWithParameter ("cutoff", "5e3"), freshWithParameter ("cutoff", "5000") },
        PromiseCase { "CutoffBetweenItsSteps", freshWithParameter ("cutoff", "4999.6"), freshWithParameter ("cutoff", "5000.0") },
        PromiseCase { "DriveBeyondItsRange", freshWithParameter ("drive", "1000"), freshWithParameter ("drive", "4") },
        PromiseCase { "SyncModeAsAFraction", freshWithParameter ("syncMode", "1.6"), freshWithParameter ("syncMode", "2") },
        PromiseCase { "ParameterNotANumber", freshWithParameter ("decay", "nan"), fresh() },
        PromiseCase { "GateSpelledTwoWays",
                      literal ("<Parameters><CurrentSnapshot><CallPhrase><Step gate=\"2.5e-1\"/></CallPhrase></CurrentSnapshot></Parameters>"),
                      literal ("<Parameters><CurrentSnapshot><CallPhrase><Step gate=\"0.25000\"/></CallPhrase></CurrentSnapshot></Parameters>") },
        PromiseCase { "ParametersMissingAndOutOfOrder",
                      literal ("<parameters><PARAM value=\"0.25\" id=\"resolve\"/><PARAM id=\"density\" value=\"0.9\"/></parameters>"),
                      std::nullopt },
        PromiseCase { "ParameterWithExtrasAndAFollowingDuplicate",
                      literal ("<Parameters note=\"n\"><PARAM id=\"drive\" value=\"2\" x=\"1\"><Sub a=\"&#1;\"/></PARAM>"
                               "<PARAM id=\"drive\" value=\"3\"/><PARAM id=\"unknown\" value=\"9\"/><HostNotes t=\"&lt;&amp;\"/></Parameters>"),
                      std::nullopt },
        PromiseCase { "CommentsProcessingInstructionsAndCdata",
                      literal ("<?xml version=\"1.0\"?>\n<!-- by hand -->\n<Parameters>\n  <?pi x?>text<![CDATA[<x/>]]>\n"
                               "  <CurrentSnapshot><Config steps = '12'/><Locks style=\"yes\"/></CurrentSnapshot>\n</Parameters>\n"),
                      std::nullopt },
        PromiseCase { "LargestFloatGate",
                      literal ("<Parameters><CurrentSnapshot><CallPhrase><Step gate=\"3.4028234663852886e38\"/></CallPhrase></CurrentSnapshot></Parameters>"),
                      literal ("<Parameters><CurrentSnapshot><CallPhrase><Step gate=\"3.402823466385289e38\"/></CallPhrase></CurrentSnapshot></Parameters>") }),
    [] (const auto& info)
    { return std::string (info.param.name); });

} // namespace
} // namespace QV
