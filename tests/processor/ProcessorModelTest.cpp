// The processor's identity, parameters, buses and model operations.

#include "StepClockHarness.h"

#include <functional>

namespace QV::test
{
namespace
{

// Takes the phrase by value, so the caller's copy is untouched, and applies the engine's
// performance pass with the given seed. The result is what the processor should hold for playback.
std::vector<Step> performed (std::vector<Step> phrase, const GeneratorConfig& config,
                             const PerformanceParams& performance, std::uint32_t seed)
{
    GeneratorEngine::applyPerformance (phrase, config, performance, seed);
    return phrase;
}

// Takes stateLock, the recursive mutex held around the presets, before reading the undo stack
// size.
size_t undoEntries (QuorvelAudioProcessor& processor)
{
    const std::lock_guard<std::recursive_mutex> lock (processor.stateLock);
    return processor.presets.undoStack.size();
}

//==============================================================================
struct ParameterRow
{
    const char* id;
    const char* name;
    // defaultValue is in real units, not 0..1. A skew below 1 (cutoff 0.35, decay 0.5) gives the
    // low end of the range more of the normalised travel.
    float start, end, interval, skew, defaultValue;
};

TEST (ProcessorParameters, NineParametersWithTheirIdsNamesRangesAndDefaults)
{
    // Rows are in the processor's parameter order, since parameter i is compared with row i.
    const ParameterRow rows[] = {
        { "density", "Density", 0.0f, 1.0f, 0.01f, 1.0f, 0.5f },
        { "noteLength", "Gate Length", 0.25f, 2.0f, 0.01f, 1.0f, 1.0f },
        { "octaveJump", "Octave Jump", 0.0f, 1.0f, 0.01f, 1.0f, 0.0f },
        { "resolve", "Resolve", 0.0f, 1.0f, 0.01f, 1.0f, 0.5f },
        { "cutoff", "Filter Cutoff", 60.0f, 14000.0f, 1.0f, 0.35f, 1200.0f },
        { "resonance", "Resonance", 0.0f, 0.95f, 0.01f, 1.0f, 0.72f },
        { "decay", "Decay Time", 0.05f, 1.5f, 0.01f, 0.5f, 0.25f },
        { "drive", "Drive", 1.0f, 4.0f, 0.01f, 1.0f, 1.8f },
        { "syncMode", "Sync Mode", 0.0f, 2.0f, 1.0f, 1.0f, 0.0f },
    };

    QuorvelAudioProcessor processor;
    const auto& parameters = processor.getParameters();
    // Exactly nine parameters: none added, none missing.
    ASSERT_EQ (parameters.size(), (int) std::size (rows));

    for (size_t i = 0; i < std::size (rows); ++i)
    {
        const auto& row = rows[i];
        SCOPED_TRACE (row.id);

        // The cast to a ranged parameter is needed to read its range and default.
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (parameters[(int) i]);
        ASSERT_NE (parameter, nullptr);
        EXPECT_EQ (parameter->getParameterID(), juce::String (row.id));
        // 100 is the longest name allowed, long enough that no name is cut short.
        EXPECT_EQ (parameter->getName (100), juce::String (row.name));
        EXPECT_EQ (parameter->getVersionHint(), 1);
        EXPECT_EQ (parameter->getLabel(), juce::String());
        EXPECT_TRUE (parameter->isAutomatable());
        EXPECT_FALSE (parameter->isMetaParameter());
        EXPECT_EQ (parameter->getCategory(), juce::AudioProcessorParameter::genericParameter);

        const auto& range = parameter->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, row.start);
        EXPECT_FLOAT_EQ (range.end, row.end);
        EXPECT_FLOAT_EQ (range.interval, row.interval);
        EXPECT_FLOAT_EQ (range.skew, row.skew);
        EXPECT_FALSE (range.symmetricSkew);
        // getDefaultValue is normalised, so it is converted to real units before comparing. On a
        // fresh instance, the raw value held in the state must equal it too.
        EXPECT_NEAR (parameter->convertFrom0to1 (parameter->getDefaultValue()), row.defaultValue, 1.0e-4f);
        EXPECT_NEAR (processor.apvts.getRawParameterValue (row.id)->load(), row.defaultValue, 1.0e-4f);
    }

    // syncMode is a choice of three entries, which is why its range runs 0 to 2 in steps of 1.
    auto* syncMode = dynamic_cast<juce::AudioParameterChoice*> (processor.apvts.getParameter ("syncMode"));
    ASSERT_NE (syncMode, nullptr);
    EXPECT_EQ (syncMode->choices, (juce::StringArray { "Timeline", "Restart", "Free" }));
    EXPECT_EQ (processor.apvts.state.getType().toString(), juce::String ("Parameters"));
}

TEST (ProcessorIdentity, NameMidiProgramsTailAndBuses)
{
    QuorvelAudioProcessor processor;

    EXPECT_EQ (processor.getName(), juce::String ("Quorvel MIDI"));
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_TRUE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);

    // For in-range and out-of-range indexes alike, the single program stays current, renaming has
    // no effect, and every program name is empty.
    for (const auto index : { -1, 0, 1, 7 })
    {
        processor.setCurrentProgram (index);
        processor.changeProgramName (index, "Renamed");
        EXPECT_EQ (processor.getCurrentProgram(), 0);
        EXPECT_EQ (processor.getProgramName (index), juce::String());
    }

    // No input bus, and one output bus named Output that is enabled and stereo by default.
    EXPECT_EQ (processor.getBusCount (true), 0);
    ASSERT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (false, 0)->getName(), juce::String ("Output"));
    EXPECT_TRUE (processor.getBus (false, 0)->isEnabledByDefault());
    EXPECT_EQ (processor.getBus (false, 0)->getDefaultLayout(), juce::AudioChannelSet::stereo());
}

TEST (ProcessorIdentity, AcceptsOnlyMonoOrStereoMainOutput)
{
    struct Row
    {
        const char* name;
        juce::AudioChannelSet output;
        juce::AudioChannelSet input;
        bool supported;
    };

    // Only the main output's channel set decides, and any input bus is ignored.
    // discreteChannels(2) is refused although it has two channels, so a channel count alone does
    // not pass.
    const Row rows[] = {
        { "stereo", juce::AudioChannelSet::stereo(), {}, true },
        { "mono", juce::AudioChannelSet::mono(), {}, true },
        { "stereo with an input the processor ignores", juce::AudioChannelSet::stereo(),
          juce::AudioChannelSet::quadraphonic(), true },
        { "disabled", juce::AudioChannelSet::disabled(), {}, false },
        { "quadraphonic", juce::AudioChannelSet::quadraphonic(), {}, false },
        { "5.1", juce::AudioChannelSet::create5point1(), {}, false },
        { "discrete 2", juce::AudioChannelSet::discreteChannels (2), {}, false },
    };

    QuorvelAudioProcessor processor;

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        juce::AudioProcessor::BusesLayout layout;
        layout.outputBuses.add (row.output);

        // A disabled input in a row means no input bus is added at all.
        if (! row.input.isDisabled())
            layout.inputBuses.add (row.input);

        EXPECT_EQ (processor.isBusesLayoutSupported (layout), row.supported);
    }
}

//==============================================================================
TEST (ProcessorModel, FreshInstanceHoldsThePairOfSeed42PerformedWithSeeds100And200)
{
    const GeneratorConfig defaults;
    std::vector<Step> call, response;
    // The default config with seed 42 is the pair every fresh instance is expected to start with.
    GeneratorEngine::generatePair (defaults, call, response, 42);
    ASSERT_FALSE (call.empty());

    // Two instances holding the same pair show the starting phrases do not depend on each
    // instance's own generator.
    for (int instance = 0; instance < 2; ++instance)
    {
        SCOPED_TRACE (instance);
        QuorvelAudioProcessor processor;

        EXPECT_EQ (processor.getConfig(), defaults);
        EXPECT_EQ (processor.perf, PerformanceParams {});
        EXPECT_EQ (processor.getCallPhrase(), call);
        EXPECT_EQ (processor.getResponsePhrase(), response);
        // The playback copies are the phrases performed with default performance parameters: seed
        // 100 for the call, 200 for the response.
        EXPECT_EQ (processor.playCallPhrase, performed (call, defaults, {}, 100));
        EXPECT_EQ (processor.playResponsePhrase, performed (response, defaults, {}, 200));
        EXPECT_EQ (undoEntries (processor), 0u);
        // Until a host reports otherwise: no step playing (-1), lane 0, host stopped, 140 BPM
        // assumed.
        EXPECT_EQ (processor.currentStep.load(), -1);
        EXPECT_EQ (processor.currentLane.load(), 0);
        EXPECT_FALSE (processor.hostPlaying.load());
        EXPECT_EQ (processor.hostBpm.load(), 140.0);
    }
}

TEST (ProcessorModel, SetConfigTransposesAndRecordsUndoOnlyForKeyScaleOrOctave)
{
    struct Row
    {
        const char* name;
        std::function<void (GeneratorConfig&)> change;
        bool transposes;
    };

    // Changing key, scale or root octave moves the existing notes onto the new scale and records
    // one undo entry. Any other field, or no change at all, leaves the phrases and the undo stack
    // as they were.
    const Row rows[] = {
        { "key", [] (GeneratorConfig& c)
          { c.keyIndex = 2; },
          true },
        { "scale", [] (GeneratorConfig& c)
          { c.scaleIndex = 0; },
          true },
        { "root octave", [] (GeneratorConfig& c)
          { c.rootOctaveIndex = 3; },
          true },
        { "call channel", [] (GeneratorConfig& c)
          { c.callChannel = 5; },
          false },
        { "style", [] (GeneratorConfig& c)
          { c.styleIndex = 7; },
          false },
        { "steps", [] (GeneratorConfig& c)
          { c.steps = 4; },
          false },
        { "nothing", [] (GeneratorConfig&) {}, false },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        QuorvelAudioProcessor processor;
        const auto oldConfig = processor.getConfig();
        const auto oldCall = processor.getCallPhrase();
        const auto oldResponse = processor.getResponsePhrase();
        const auto versionBefore = processor.getModelVersion();

        auto newConfig = oldConfig;
        row.change (newConfig);
        // setConfig must bump the model version in every row, including "nothing".
        processor.setConfig (newConfig);

        auto expectedCall = oldCall;
        auto expectedResponse = oldResponse;

        if (row.transposes)
        {
            // The expected phrases go through the same engine transposition from the old config to
            // the new one.
            GeneratorEngine::transposePhraseToScale (expectedCall, oldConfig, newConfig);
            GeneratorEngine::transposePhraseToScale (expectedResponse, oldConfig, newConfig);
        }

        EXPECT_EQ (processor.getConfig(), newConfig);
        EXPECT_EQ (processor.getCallPhrase(), expectedCall);
        EXPECT_EQ (processor.getResponsePhrase(), expectedResponse);
        // Playback copies are rederived from the new config with the processor's current
        // performance parameters.
        EXPECT_EQ (processor.playCallPhrase, performed (expectedCall, newConfig, processor.perf, 100));
        EXPECT_EQ (processor.playResponsePhrase, performed (expectedResponse, newConfig, processor.perf, 200));
        EXPECT_NE (processor.getModelVersion(), versionBefore);

        const std::lock_guard<std::recursive_mutex> lock (processor.stateLock);
        ASSERT_EQ (processor.presets.undoStack.size(), row.transposes ? 1u : 0u);

        if (row.transposes)
        {
            // The undo entry keeps the config and both phrases from before the change.
            EXPECT_EQ (processor.presets.undoStack.back().config, oldConfig);
            EXPECT_EQ (processor.presets.undoStack.back().callPhrase, oldCall);
            EXPECT_EQ (processor.presets.undoStack.back().responsePhrase, oldResponse);
        }
    }
}

TEST (ProcessorModel, PhraseSettersReplaceOnePhraseKeepAtMostMaxStepsAndDeriveBoth)
{
    struct Row
    {
        const char* name;
        bool call;
        int length;
        size_t keptLength;
    };

    // maxPhraseLength is 64: a phrase of 100 keeps its first 64 steps, and an empty call is stored
    // empty.
    const Row rows[] = {
        { "call of 8", true, 8, 8 },
        { "response of 12", false, 12, 12 },
        { "call of the maximum", true, QuorvelAudioProcessor::maxPhraseLength, 64 },
        { "response too long", false, 100, 64 },
        { "empty call", true, 0, 0 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        QuorvelAudioProcessor processor;
        // The other phrase is captured to show a setter replaces only its own.
        const auto otherBefore = row.call ? processor.getResponsePhrase() : processor.getCallPhrase();
        const auto versionBefore = processor.getModelVersion();

        std::vector<Step> phrase;

        // Steps differ from one another, so a reorder or wrong cut would show; only the first
        // keptLength are expected.
        for (int i = 0; i < row.length; ++i)
            phrase.push_back (noteStep (i % 7, 0.5f + 0.01f * (float) i));

        if (row.call)
            processor.setCallPhrase (phrase);
        else
            processor.setResponsePhrase (phrase);

        const auto expected = std::vector<Step> (phrase.begin(), phrase.begin() + (std::ptrdiff_t) row.keptLength);
        const auto replaced = row.call ? processor.getCallPhrase() : processor.getResponsePhrase();
        const auto other = row.call ? processor.getResponsePhrase() : processor.getCallPhrase();

        EXPECT_EQ (replaced, expected);
        EXPECT_EQ (other, otherBefore);
        EXPECT_EQ (processor.playCallPhrase, performed (processor.getCallPhrase(), processor.getConfig(), {}, 100));
        EXPECT_EQ (processor.playResponsePhrase,
                   performed (processor.getResponsePhrase(), processor.getConfig(), {}, 200));
        // Phrase setters record no undo entry.
        EXPECT_EQ (undoEntries (processor), 0u);
        EXPECT_NE (processor.getModelVersion(), versionBefore);
    }
}

TEST (ProcessorModel, PerformanceParametersReachPerfAtTheNextBlockAndPlayOnlyAfterDerivation)
{
    StepClockHarness harness;
    const auto callBefore = harness.processor.playCallPhrase;

    harness.setParameter ("density", 1.0f);
    harness.setParameter ("noteLength", 2.0f);
    harness.setParameter ("octaveJump", 1.0f);
    harness.setParameter ("resolve", 0.9f);
    // Setting parameters alone leaves perf untouched; it changes only when a block is processed.
    EXPECT_EQ (harness.processor.perf, PerformanceParams {});

    // One block copies the four raw parameter values into perf.
    harness.process();
    const auto raw = [&] (const char* id)
    { return harness.processor.apvts.getRawParameterValue (id)->load(); };
    // Built from the raw values in PerformanceParams order: density, note length, octave jump,
    // resolve. Resolve lands within 1e-6 of 0.9 because its interval is 0.01.
    const PerformanceParams moved { raw ("density"), raw ("noteLength"), raw ("octaveJump"), raw ("resolve") };
    EXPECT_NEAR (moved.resolve, 0.9f, 1.0e-6f);
    EXPECT_EQ (harness.processor.perf, moved);
    // The block updates perf but leaves the playback phrase as it was; that changes only when
    // applyCurrentPerformance rederives it.
    EXPECT_EQ (harness.processor.playCallPhrase, callBefore);

    harness.processor.applyCurrentPerformance();
    // Rederivation uses the new perf and seed 100 for the call.
    EXPECT_EQ (harness.processor.playCallPhrase,
               performed (harness.processor.getCallPhrase(), harness.processor.getConfig(), moved, 100));
    EXPECT_NE (harness.processor.playCallPhrase, callBefore);
}

TEST (ProcessorModel, GenerateNewPairRecordsOneUndoEntryAndDerivesThePairOfItsOwnGenerator)
{
    // The seed comes from the instance's own generator, drawn again while it comes out 0 (0
    // would send the engine to the generator that every instance shares).
    struct Row
    {
        const char* name;
        juce::int64 generatorSeed;
        int zeroDraws;
    };

    // The replay loop asserts that the second seed makes the first two nextInt draws 0, so the
    // redraw runs twice before a usable seed comes out.
    const Row rows[] = {
        { "a first draw that is not 0", 1234, 0 },
        { "two draws of 0 first", 107048004364969, 2 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        QuorvelAudioProcessor processor;
        processor.randomGenerator.setSeed (row.generatorSeed);
        const auto oldCall = processor.getCallPhrase();
        const auto oldResponse = processor.getResponsePhrase();
        const auto versionBefore = processor.getModelVersion();

        // A generator with the same seed replays the draws the processor is expected to make.
        juce::Random replay (row.generatorSeed);

        for (int i = 0; i < row.zeroDraws; ++i)
            ASSERT_EQ (replay.nextInt(), 0);

        // The first non-zero draw, as a uint32, is the seed generateNewPair should pass to the
        // engine.
        const auto seed = static_cast<std::uint32_t> (replay.nextInt());
        ASSERT_NE (seed, 0u);
        std::vector<Step> expectedCall, expectedResponse;
        GeneratorEngine::generatePair (processor.getConfig(), expectedCall, expectedResponse, seed);

        // Comparing the shared generator's seed before and after shows generateNewPair leaves it
        // alone.
        const auto sharedBefore = GeneratorEngine::copyOfSharedGenerator().getSeed();
        processor.generateNewPair();

        EXPECT_EQ (GeneratorEngine::copyOfSharedGenerator().getSeed(), sharedBefore)
            << "the shared generator is not drawn from";
        EXPECT_EQ (processor.getCallPhrase(), expectedCall);
        EXPECT_EQ (processor.getResponsePhrase(), expectedResponse);
        EXPECT_NE (processor.getModelVersion(), versionBefore);
        // The new pair must differ from the old in at least one phrase.
        EXPECT_FALSE (processor.getCallPhrase() == oldCall && processor.getResponsePhrase() == oldResponse);
        EXPECT_EQ (processor.playCallPhrase, performed (processor.getCallPhrase(), processor.getConfig(), {}, 100));
        EXPECT_EQ (processor.playResponsePhrase,
                   performed (processor.getResponsePhrase(), processor.getConfig(), {}, 200));

        const std::lock_guard<std::recursive_mutex> lock (processor.stateLock);
        // Exactly one undo entry, holding both phrases from before generation.
        ASSERT_EQ (processor.presets.undoStack.size(), 1u);
        EXPECT_EQ (processor.presets.undoStack.back().callPhrase, oldCall);
        EXPECT_EQ (processor.presets.undoStack.back().responsePhrase, oldResponse);
    }
}

TEST (ProcessorModel, EachInstanceSeedsItsOwnGeneratorWithOneDrawOfTheSharedOne)
{
    // The shared generator's next values are read from a copy of it.
    auto upcoming = GeneratorEngine::copyOfSharedGenerator();
    // The seeds the two instances should take, in order of construction; nothing else may draw
    // from the shared generator in between.
    const auto firstSeed = static_cast<std::uint32_t> (upcoming.nextInt());
    const auto secondSeed = static_cast<std::uint32_t> (upcoming.nextInt());

    // first is constructed before second, so it takes the first draw.
    QuorvelAudioProcessor first;
    QuorvelAudioProcessor second;
    // Generators seeded with those values give the sequences each instance's own generator must
    // reproduce.
    juce::Random expectedFirst ((juce::int64) firstSeed), expectedSecond ((juce::int64) secondSeed);

    // Matching four draws, not one, shows each instance's whole sequence follows its seed.
    for (int draw = 0; draw < 4; ++draw)
    {
        EXPECT_EQ (first.randomGenerator.nextInt(), expectedFirst.nextInt()) << "draw " << draw;
        EXPECT_EQ (second.randomGenerator.nextInt(), expectedSecond.nextInt()) << "draw " << draw;
    }
}

} // namespace
} // namespace QV::test
