// The built VST3 bundle as a host sees it: loaded through JUCE's own VST3 hosting, its
// identity, buses and parameters, and the MIDI it sends while a transport plays through it.

#include "engine/GeneratorEngine.h"
#include "tests/processor/SavedStateHostileBlobs.h"
#include "tests/support/Vst3ComponentState.h"
#include "tests/support/Vst3Hosting.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <map>
#include <memory>
#include <thread>

#include <sys/resource.h>
#include <unistd.h>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr double bpm = 120.0;
constexpr int samplesPerStep = 6000; // a sixteenth at 120 bpm and 48 kHz

/** A host transport of the check's own, positioned by the samples played so far. */
class CheckTransport final : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setTimeInSamples (samples);
        info.setTimeInSeconds ((double) samples / sampleRate);
        info.setBpm (bpm);
        info.setTimeSignature (TimeSignature { 4, 4 });
        info.setPpqPosition ((double) samples * bpm / (60.0 * sampleRate));
        info.setIsPlaying (playing);
        return info;
    }

    juce::int64 samples = 0;
    bool playing = true;
};

struct Event
{
    juce::MidiMessage message;
    juce::int64 sample = 0;
};

class Vst3HostCheck : public ::testing::Test
{
public:
    static juce::AudioPluginInstance* plugin() { return instance.get(); }

protected:
    static void SetUpTestSuite()
    {
        const juce::File bundle (QUORVEL_VST3_BUNDLE);
        ASSERT_TRUE (bundle.isDirectory()) << bundle.getFullPathName();

        format = std::make_unique<juce::VST3PluginFormat>();
        juce::String error;
        instance = QV::vst3state::loadBundle (*format, bundle, description, error, sampleRate, blockSize);
        ASSERT_NE (instance, nullptr) << error;
    }

    static void TearDownTestSuite()
    {
        instance.reset();
        format.reset();
    }

    void SetUp() override { ASSERT_NE (instance, nullptr); }

    static inline std::unique_ptr<juce::VST3PluginFormat> format;
    static inline juce::PluginDescription description;
    static inline std::unique_ptr<juce::AudioPluginInstance> instance;
};

TEST_F (Vst3HostCheck, TheBundleNamesItsProductManufacturerAndKind)
{
    EXPECT_EQ (description.name, juce::String ("Quorvel MIDI"));
    EXPECT_EQ (description.manufacturerName, juce::String ("Tesmaro"));
    EXPECT_EQ (description.version, juce::String ("1.0.5"));
    EXPECT_EQ (description.pluginFormatName, juce::String ("VST3"));
    EXPECT_EQ (description.category, juce::String ("Instrument|Synth"));
    EXPECT_TRUE (description.isInstrument);
    EXPECT_EQ (instance->getName(), juce::String ("Quorvel MIDI"));
    EXPECT_TRUE (instance->acceptsMidi());
    EXPECT_TRUE (instance->producesMidi());
}

TEST_F (Vst3HostCheck, OneStereoOutputAndNoInput)
{
    EXPECT_EQ (instance->getBusCount (true), 0);
    ASSERT_EQ (instance->getBusCount (false), 1);
    EXPECT_EQ (instance->getBus (false, 0)->getName(), juce::String ("Output"));
    EXPECT_EQ (instance->getBus (false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ (instance->getTotalNumInputChannels(), 0);
    EXPECT_EQ (instance->getTotalNumOutputChannels(), 2);
}

TEST_F (Vst3HostCheck, NineParametersAtTheirDefaultsAndTheWrappersBypassNothingMore)
{
    struct Row
    {
        const char* name;
        juce::NormalisableRange<float> range;
        float defaultValue;
    };

    const Row rows[] = {
        { "Density", { 0.0f, 1.0f, 0.01f }, 0.5f },
        { "Gate Length", { 0.25f, 2.0f, 0.01f }, 1.0f },
        { "Octave Jump", { 0.0f, 1.0f, 0.01f }, 0.0f },
        { "Resolve", { 0.0f, 1.0f, 0.01f }, 0.5f },
        { "Filter Cutoff", { 60.0f, 14000.0f, 1.0f, 0.35f }, 1200.0f },
        { "Resonance", { 0.0f, 0.95f, 0.01f }, 0.72f },
        { "Decay Time", { 0.05f, 1.5f, 0.01f, 0.5f }, 0.25f },
        { "Drive", { 1.0f, 4.0f, 0.01f }, 1.8f },
        { "Sync Mode", { 0.0f, 2.0f, 1.0f }, 0.0f },
    };

    const auto& parameters = instance->getParameters();
    ASSERT_EQ (parameters.size(), (int) std::size (rows) + 1);

    for (size_t i = 0; i < std::size (rows); ++i)
    {
        SCOPED_TRACE (rows[i].name);
        EXPECT_EQ (parameters[(int) i]->getName (100), juce::String (rows[i].name));
        EXPECT_NEAR (parameters[(int) i]->getValue(), rows[i].range.convertTo0to1 (rows[i].defaultValue), 1.0e-4f);
        EXPECT_TRUE (parameters[(int) i]->isAutomatable());
    }

    EXPECT_EQ (parameters[(int) std::size (rows)], instance->getBypassParameter());
}

TEST_F (Vst3HostCheck, PlaysTheFirstPairOnItsChannelsWithEveryNoteEnded)
{
    // A fresh instance holds the pair of seed 42, performed with seeds 100 and 200.
    const QV::GeneratorConfig config;
    std::vector<QV::Step> call, response;
    QV::GeneratorEngine::generatePair (config, call, response, 42);
    QV::GeneratorEngine::applyPerformance (call, config, {}, 100);
    QV::GeneratorEngine::applyPerformance (response, config, {}, 200);
    const auto total = (int) (call.size() + response.size());
    ASSERT_GT (total, 0);

    CheckTransport transport;
    instance->setPlayHead (&transport);
    instance->prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    std::vector<Event> events;
    auto loudest = 0.0f;
    const auto barsPlayed = 4;
    const auto blocksPlaying = barsPlayed * 4 * 4 * samplesPerStep / blockSize;

    for (int block = 0; block < blocksPlaying + 20; ++block)
    {
        transport.playing = block < blocksPlaying;
        buffer.clear();
        midi.clear();
        instance->processBlock (buffer, midi);

        for (const auto metadata : midi)
            events.push_back ({ metadata.getMessage(), transport.samples + metadata.samplePosition });

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < blockSize; ++i)
            {
                ASSERT_TRUE (std::isfinite (buffer.getSample (channel, i)));
                loudest = std::max (loudest, std::abs (buffer.getSample (channel, i)));
            }

        transport.samples += blockSize;
    }

    instance->releaseResources();
    instance->setPlayHead (nullptr);
    EXPECT_GT (loudest, 0.01f) << "the preview voice sounds";

    // Every step starts at the first block that begins inside it.
    struct ExpectedOn
    {
        int channel, note, velocity;
        juce::int64 sample;
    };

    std::vector<ExpectedOn> expectedOns;

    for (int k = 0; k < barsPlayed * 16; ++k)
    {
        const auto index = k % total;
        const auto lane = index < (int) call.size() ? 0 : 1;
        const auto& step = lane == 0 ? call[(size_t) index] : response[(size_t) index - call.size()];

        if (step.active)
            expectedOns.push_back ({ lane + 1, juce::jlimit (0, 127, step.midiNote + step.octaveOffset),
                                     step.accent ? 127 : 95,
                                     (juce::int64) blockSize * ((k * samplesPerStep + blockSize - 1) / blockSize) });
    }

    ASSERT_GT (expectedOns.size(), (size_t) barsPlayed * 4) << "the first pair plays notes";
    std::vector<Event> ons;

    for (const auto& event : events)
        if (event.message.isNoteOn())
            ons.push_back (event);

    ASSERT_EQ (ons.size(), expectedOns.size());

    for (size_t i = 0; i < ons.size(); ++i)
    {
        SCOPED_TRACE (::testing::Message() << "note-on " << i);
        EXPECT_EQ (ons[i].message.getChannel(), expectedOns[i].channel);
        EXPECT_EQ (ons[i].message.getNoteNumber(), expectedOns[i].note);
        EXPECT_EQ (ons[i].message.getVelocity(), expectedOns[i].velocity);
        EXPECT_NEAR ((double) ons[i].sample, (double) expectedOns[i].sample, 1.0);
    }

    // Every note-on is ended before its pitch starts again, and nothing is left sounding.
    std::map<std::pair<int, int>, juce::int64> sounding;
    const auto stopSample = (juce::int64) blocksPlaying * blockSize;

    for (const auto& event : events)
    {
        const auto& message = event.message;
        const auto key = std::make_pair (message.getChannel(), message.getNoteNumber());
        EXPECT_TRUE (message.getChannel() == 1 || message.getChannel() == 2) << message.getDescription();

        if (message.isNoteOn())
        {
            EXPECT_EQ (sounding.count (key), 0u) << "started while sounding: " << message.getDescription();
            sounding[key] = event.sample;
        }
        else if (message.isNoteOff())
        {
            ASSERT_EQ (sounding.count (key), 1u) << "ended while silent: " << message.getDescription();
            EXPECT_GE (event.sample, sounding[key]);
            EXPECT_LE (event.sample, sounding[key] + 3 * samplesPerStep) << "longer than the longest gate";
            sounding.erase (key);
        }
        else if (message.isController())
        {
            EXPECT_EQ (message.getControllerNumber(), 123) << "only the stop's All Notes Off";
            EXPECT_NEAR ((double) event.sample, (double) stopSample, 1.0);
        }
        else
        {
            ADD_FAILURE() << "unexpected message " << message.getDescription();
        }
    }

    EXPECT_TRUE (sounding.empty()) << sounding.size() << " notes never ended";
}

//==============================================================================
/** A host state holding the plug-in blob behind the framework's trailer without private data. */
juce::MemoryBlock hostStateHolding (const QV::hostileblobs::Blob& pluginBlob)
{
    using namespace QV::vst3state;
    return hostStateFor (withTrailer ({ pluginBlob.data(), pluginBlob.size() }, {}));
}

/** Ends the program when a check takes far longer than it ever should, so a hang fails. */
class Watchdog
{
public:
    explicit Watchdog (std::chrono::seconds limit)
        : thread ([this, limit]
                  {
                      if (done.get_future().wait_for (limit) == std::future_status::timeout)
                      {
                          std::fprintf (stderr, "the plug-in hangs on a restore\n");
                          std::_Exit (1);
                      } })
    {
    }

    ~Watchdog()
    {
        done.set_value();
        thread.join();
    }

private:
    std::promise<void> done;
    std::thread thread;
};

//==============================================================================
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUORVEL_HOST_CHECK_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define QUORVEL_HOST_CHECK_ASAN 1
#endif

/** A restore that asks for a gigabyte or more fails, rather than passing wherever the memory
    is there to be had. AddressSanitizer reserves far more address space than that for itself,
    so under it the limit is its own option, which the process inherits from the check. */
void refuseAllocationsOfAGigabyte()
{
#if ! QUORVEL_HOST_CHECK_ASAN
    juce::StringArray fields;
    fields.addTokens (juce::File ("/proc/self/statm").loadFileAsString(), " ", {});
    const auto mapped = (rlim_t) fields[0].getLargeIntValue() * (rlim_t) sysconf (_SC_PAGESIZE);
    const rlimit limit { mapped + ((rlim_t) 1 << 30), RLIM_INFINITY };
    setrlimit (RLIMIT_AS, &limit);
#endif
}

const juce::NormalisableRange<float> cutoffRange { 60.0f, 14000.0f, 1.0f, 0.35f };

/** Run in a process of its own: restores the component state given (after one that switches
    the host bypass on, if asked), and tells on stderr what the instance then holds: the host
    bypass, the filter cutoff, whether a save and reload keeps the state, and whether the state
    saved is the one restored. A crash, a sanitizer report or a hang ends it otherwise. */
[[noreturn]] void restoreInAProcessOfItsOwn (const juce::MemoryBlock& componentState, bool bypassBefore)
{
    const Watchdog watchdog (std::chrono::seconds (60));
    refuseAllocationsOfAGigabyte();
    auto& plugin = *Vst3HostCheck::plugin();

    if (bypassBefore)
        QV::vst3state::restoreComponentState (plugin, QV::vst3state::withTrailer ({}, QV::vst3state::frameworkSection (true)));

    QV::vst3state::restoreComponentState (plugin, componentState);
    const auto first = QV::vst3state::componentStateOf (plugin);
    QV::vst3state::restoreComponentState (plugin, first);
    const auto second = QV::vst3state::componentStateOf (plugin);

    std::fprintf (stderr, "restored: bypass %d, cutoff %.0f, stable %d, unchanged %d\n",
                  plugin.getBypassParameter()->getValue() >= 0.5f ? 1 : 0,
                  (double) cutoffRange.convertFrom0to1 (plugin.getParameters()[4]->getValue()),
                  second == first ? 1 : 0, first == componentState ? 1 : 0);
    std::fflush (stderr);
    std::_Exit (0);
}

class Vst3HostCheckTrailer : public Vst3HostCheck
{
protected:
    static void SetUpTestSuite()
    {
        // Each row runs in a fresh copy of this program, so that a crash or a hang fails that row alone.
        GTEST_FLAG_SET (death_test_style, "threadsafe");
#if QUORVEL_HOST_CHECK_ASAN
        const auto* options = std::getenv ("ASAN_OPTIONS");
        const auto withLimit = juce::String (options != nullptr ? options : "") + ":max_allocation_size_mb=1000";
        setenv ("ASAN_OPTIONS", withLimit.toRawUTF8(), 1);
#endif
        Vst3HostCheck::SetUpTestSuite();
    }

    // A plug-in blob that moves the cutoff to 5,000 Hz, so a row shows whether it reached the plug-in.
    const juce::MemoryBlock blob { QV::hostileblobs::duplicateParameterChild().data(),
                                   QV::hostileblobs::duplicateParameterChild().size() };
};

TEST_F (Vst3HostCheckTrailer, TheFrameworksOwnTrailersRestoreTheHostBypassAndThePlugInsState)
{
    using namespace QV::vst3state;
    const struct
    {
        const char* name;
        juce::MemoryBlock state;
        bool bypassBefore;
        const char* expected;
    } rows[] = {
        { "size 0, bypass was off", withTrailer (blob, {}), false, "bypass 0, cutoff 5000, stable 1" },
        { "size 0, bypass was on", withTrailer (blob, {}), true, "bypass 1, cutoff 5000, stable 1" },
        { "bypass on", withTrailer (blob, frameworkSection (true)), false, "bypass 1, cutoff 5000, stable 1" },
        { "bypass off", withTrailer (blob, frameworkSection (false)), true, "bypass 0, cutoff 5000, stable 1" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        EXPECT_EXIT (restoreInAProcessOfItsOwn (row.state, row.bypassBefore), ::testing::ExitedWithCode (0),
                     row.expected);
    }
}

TEST_F (Vst3HostCheckTrailer, AStateThePlugInSavedLoadsUnchanged)
{
    auto& plugin = *instance;
    juce::MemoryBlock before;
    plugin.getStateInformation (before);

    QV::vst3state::restoreComponentState (plugin, QV::vst3state::withTrailer (blob, QV::vst3state::frameworkSection (true)));
    const auto saved = QV::vst3state::componentStateOf (plugin);
    plugin.setStateInformation (before.getData(), (int) before.getSize());

    EXPECT_EXIT (restoreInAProcessOfItsOwn (saved, false), ::testing::ExitedWithCode (0),
                 "bypass 1, cutoff 5000, stable 1, unchanged 1");
}

TEST_F (Vst3HostCheckTrailer, CraftedTrailersAreIgnoredWithoutACrashOrAHang)
{
    // The private section is ignored and the plug-in still gets its blob, whole or with the
    // trailer that was not taken behind it (the length field of its framing ends the blob).
    for (const auto& crafted : QV::vst3state::craftedStates (blob))
    {
        SCOPED_TRACE (crafted.name);
        EXPECT_EXIT (restoreInAProcessOfItsOwn (crafted.bytes, false), ::testing::ExitedWithCode (0),
                     crafted.holdsTheBlob ? "restored: bypass 0, cutoff 5000, stable 1"
                                          : "restored: bypass 0, cutoff 1200, stable 1");
    }
}

// Last in the file: it restores the state it found, so the checks before it see a fresh instance.
TEST_F (Vst3HostCheck, HostileProjectsThroughTheHostsStateCallsLeaveAStableState)
{
    using namespace QV::hostileblobs;
    const std::pair<const char*, Blob> projects[] = {
        { "overlong '<' opening 200,000 elements", overlongOpenings (200000, 2) },
        { "overlong '\"' ending an attribute", overlongQuoteClosingAnAttribute (200000) },
        { "root end tag inside an attribute", closingTagInsideAnAttribute ("\">" + repeat ("<D>", 200000)) },
        { "unread tail ending in a cut reference", unscannedTailEndingInAReference() },
        { "document type behind an overlong '?'", documentTypeBehindAnOverlongQuestionMark() },
        { "processing instruction then text", processingInstructionThenText() },
        { "code point beyond Unicode", codePointBeyondUnicode() },
        { "largest float gate", largestFloatGate() },
        { "duplicate attribute", duplicateValueAttribute() },
        { "duplicate parameter child", duplicateParameterChild() },
    };

    juce::MemoryBlock before;
    instance->getStateInformation (before);

    {
        const Watchdog watchdog (std::chrono::seconds (120));

        for (const auto& [name, blob] : projects)
        {
            SCOPED_TRACE (name);
            const auto hostState = hostStateHolding (blob);
            instance->setStateInformation (hostState.getData(), (int) hostState.getSize());

            juce::MemoryBlock first, second;
            instance->getStateInformation (first);
            instance->setStateInformation (first.getData(), (int) first.getSize());
            instance->getStateInformation (second);
            EXPECT_EQ (second, first) << "a save and reload changed the state";
        }
    }

    // The projects reached the plug-in: of the last one's two cutoff children, the first counts.
    const juce::NormalisableRange<float> cutoffRange { 60.0f, 14000.0f, 1.0f, 0.35f };
    EXPECT_NEAR (instance->getParameters()[4]->getValue(), cutoffRange.convertTo0to1 (5000.0f), 1.0e-4f);

    // It still plays sound numbers.
    instance->prepareToPlay (sampleRate, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    for (int block = 0; block < 20; ++block)
    {
        buffer.clear();
        midi.clear();
        instance->processBlock (buffer, midi);

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < blockSize; ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (channel, i)));
    }

    instance->releaseResources();
    instance->setStateInformation (before.getData(), (int) before.getSize());
    juce::MemoryBlock after;
    instance->getStateInformation (after);
    EXPECT_EQ (after, before);
}

} // namespace
