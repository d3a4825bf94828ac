/*
 * Builds the plug-in's parameters from one table and caches raw-value pointers and plain-unit
 * defaults for the audio thread. It also exposes the generator model to the window under
 * stateLock: the settings, the source phrases and their performed copies. Every setter that
 * changes settings or phrases follows the same sequence inside one hold: record undo where needed,
 * change the source, rebuild the performed phrases, then bump the model version so an open window
 * notices. The preview audition and owed note-offs reach the audio thread through an atomic and
 * flags rather than through the lock.
 */
#include "processor/PluginProcessor.h"

#include "editor/PluginEditor.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace QV
{

namespace
{
// One float parameter's identifier, display name, range, step, skew and default, as handed to the
// parameter layout.
struct FloatParameterInfo
{
    const char* id;
    const char* name;
    float start, end, interval, skew, defaultValue;
};

// In the order of the processor's ParameterIndex, syncMode last.
constexpr FloatParameterInfo floatParameters[] = {
    { "density", "Density", 0.0f, 1.0f, 0.01f, 1.0f, 0.5f },
    { "noteLength", "Gate Length", 0.25f, 2.0f, 0.01f, 1.0f, 1.0f },
    { "octaveJump", "Octave Jump", 0.0f, 1.0f, 0.01f, 1.0f, 0.0f },
    { "resolve", "Resolve", 0.0f, 1.0f, 0.01f, 1.0f, 0.5f },
    { "cutoff", "Filter Cutoff", 60.0f, 14000.0f, 1.0f, 0.35f, 1200.0f },
    { "resonance", "Resonance", 0.0f, 0.95f, 0.01f, 1.0f, 0.72f },
    { "decay", "Decay Time", 0.05f, 1.5f, 0.01f, 0.5f, 0.25f },
    { "drive", "Drive", 1.0f, 4.0f, 0.01f, 1.0f, 1.8f },
};

// Created after the float parameters, so its index is one past the table's last entry.
constexpr const char* syncModeId = "syncMode";
constexpr int syncModeDefaultIndex = 0;
// Every parameter ID is created with this same version hint.
constexpr int parameterVersionHint = 1;

// Rejects NaN, infinities, zero and negatives; prepareToPlay substitutes 44100 for any of them.
bool isUsableSampleRate (double sampleRate) noexcept
{
    return std::isfinite (sampleRate) && sampleRate > 0.0;
}

} // namespace

//==============================================================================
void QuorvelAudioProcessor::assignCapped (std::vector<Step>& destination, const std::vector<Step>& source)
{
    // Keeps at most maxPhraseLength steps: a 100-step source keeps its first 64, and a 10-step
    // source keeps all 10.
    const auto count = std::min (source.size(), (size_t) maxPhraseLength);
    // Assigning into a vector whose capacity already covers count reuses that storage, which is
    // why the block phrases are reserved in the constructor.
    destination.assign (source.begin(), source.begin() + (std::ptrdiff_t) count);
}

//==============================================================================
QuorvelAudioProcessor::QuorvelAudioProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, "Parameters", createParameterLayout())
{
    // An index below the table's size names floatParameters[i], and the one index past it (8 of 9)
    // names syncMode, so the table order must match ParameterIndex.
    for (size_t i = 0; i < (size_t) numParameters; ++i)
    {
        const auto* id = i < std::size (floatParameters) ? floatParameters[i].id : syncModeId;
        rawParameters[i] = apvts.getRawParameterValue (id);

        // The default exactly as the parameter store holds it for a parameter at its default.
        const auto* parameter = apvts.getParameter (id);
        // getDefaultValue gives the normalised 0..1 default; converting it back yields plain
        // units, the units the raw value holds, so readParameter can substitute it directly.
        parameterDefaults[i] = parameter->getNormalisableRange().convertFrom0to1 (parameter->getDefaultValue());
        jassert (rawParameters[i] != nullptr);
    }

    // Reserving the longest phrase here lets the audio thread copy phrases into these vectors
    // without allocating.
    blockCallPhrase.reserve ((size_t) maxPhraseLength);
    blockResponsePhrase.reserve ((size_t) maxPhraseLength);

    // A fixed nonzero seed instead of a drawn one; applyCurrentPerformance then derives the
    // performed copies from the new pair.
    GeneratorEngine::generatePair (config, callPhrase, responsePhrase, 42);
    applyCurrentPerformance();
}

QuorvelAudioProcessor::~QuorvelAudioProcessor() = default;

juce::AudioProcessorValueTreeState::ParameterLayout QuorvelAudioProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    // Each table entry becomes one float parameter, added in table order.
    for (const auto& info : floatParameters)
        layout.add (std::make_unique<juce::AudioParameterFloat> (
            juce::ParameterID { info.id, parameterVersionHint },
            info.name,
            juce::NormalisableRange<float> (info.start, info.end, info.interval, info.skew),
            info.defaultValue));

    // The choice parameter goes last, matching syncModeParameter's place; default index 0 is
    // "Timeline".
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { syncModeId, parameterVersionHint },
                                                              "Sync Mode",
                                                              juce::StringArray { "Timeline", "Restart", "Free" },
                                                              syncModeDefaultIndex));
    return layout;
}

float QuorvelAudioProcessor::readParameter (ParameterIndex index) const noexcept
{
    // The pointer was checked non-null at construction; the value is in plain units.
    const auto value = rawParameters[(size_t) index]->load();

    // A project can bring a value that is not a number; it must not reach the clock or the voice.
    return std::isfinite (value) ? value : parameterDefaults[(size_t) index];
}

//==============================================================================
const juce::String QuorvelAudioProcessor::getName() const
{
    return "Quorvel MIDI";
}

void QuorvelAudioProcessor::prepareToPlay (double sampleRate, int)
{
    // The voice checks the same value itself in setSampleRate.
    hostSampleRate = isUsableSampleRate (sampleRate) ? sampleRate : 44100.0;
    voice.setSampleRate (sampleRate);
    voice.resetVoice();

    // Forgetting a sounding note would leave it stuck downstream: its note-off stays owed.
    noteOffsOwed = noteOffsOwed || numActiveNotes > 0;
    // Restarts the step clock's bookkeeping for the next block.
    lastStepIndex = -1;
    freeRunPosition = 0.0;
}

void QuorvelAudioProcessor::releaseResources()
{
    // The same rule as in prepareToPlay: notes still pending become owed note-offs that the next
    // block sends.
    noteOffsOwed = noteOffsOwed || numActiveNotes > 0;
}

double QuorvelAudioProcessor::getTailLengthSeconds() const
{
    return 0.0;
}

bool QuorvelAudioProcessor::acceptsMidi() const
{
    return true;
}

bool QuorvelAudioProcessor::producesMidi() const
{
    return true;
}

bool QuorvelAudioProcessor::isMidiEffect() const
{
    // False despite accepting and producing MIDI; the constructor declares a stereo audio output.
    return false;
}

juce::AudioProcessorEditor* QuorvelAudioProcessor::createEditor()
{
    // The framework takes ownership of the window it asks for.
    return new QuorvelAudioProcessorEditor (*this);
}

bool QuorvelAudioProcessor::hasEditor() const
{
    return true;
}

int QuorvelAudioProcessor::getNumPrograms()
{
    return 1;
}

int QuorvelAudioProcessor::getCurrentProgram()
{
    return 0;
}

void QuorvelAudioProcessor::setCurrentProgram (int) {}

const juce::String QuorvelAudioProcessor::getProgramName (int)
{
    return {};
}

void QuorvelAudioProcessor::changeProgramName (int, const juce::String&) {}

bool QuorvelAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();
    // Only mono or stereo output is accepted; any other channel set is refused.
    return output == juce::AudioChannelSet::mono() || output == juce::AudioChannelSet::stereo();
}

//==============================================================================
GeneratorConfig QuorvelAudioProcessor::getConfig() const
{
    // Returns a copy, so the caller can keep reading it after the lock is released.
    const std::lock_guard<std::recursive_mutex> lock (stateLock);
    return config;
}

void QuorvelAudioProcessor::setConfig (const GeneratorConfig& newConfig)
{
    const std::lock_guard<std::recursive_mutex> lock (stateLock);

    // Only a key, scale or root-octave change records an undo step and moves the existing notes;
    // any other setting just replaces config.
    if (newConfig.scaleIndex != config.scaleIndex || newConfig.keyIndex != config.keyIndex
        || newConfig.rootOctaveIndex != config.rootOctaveIndex)
    {
        pushUndo();
        // Transposition reads the old settings still held in config, so it must run before config
        // is overwritten below.
        GeneratorEngine::transposePhraseToScale (callPhrase, config, newConfig);
        GeneratorEngine::transposePhraseToScale (responsePhrase, config, newConfig);
    }

    config = newConfig;
    // Rebuilt after the assignment so the performed copies use the new settings.
    rebuildPlayPhrases();
    bumpModelVersion();
}

std::vector<Step> QuorvelAudioProcessor::getCallPhrase() const
{
    const std::lock_guard<std::recursive_mutex> lock (stateLock);
    return callPhrase;
}

std::vector<Step> QuorvelAudioProcessor::getResponsePhrase() const
{
    const std::lock_guard<std::recursive_mutex> lock (stateLock);
    return responsePhrase;
}

void QuorvelAudioProcessor::setCallPhrase (const std::vector<Step>& phrase)
{
    const std::lock_guard<std::recursive_mutex> lock (stateLock);
    // A phrase longer than maxPhraseLength is cut, so the stored phrase always fits the audio
    // thread's storage.
    assignCapped (callPhrase, phrase);
    rebuildPlayPhrases();
    bumpModelVersion();
}

void QuorvelAudioProcessor::setResponsePhrase (const std::vector<Step>& phrase)
{
    const std::lock_guard<std::recursive_mutex> lock (stateLock);
    assignCapped (responsePhrase, phrase);
    rebuildPlayPhrases();
    bumpModelVersion();
}

void QuorvelAudioProcessor::rebuildPlayPhrases()
{
    // The performed copies always start again from the source phrases, so performance changes
    // never pile up on one another.
    playCallPhrase = callPhrase;
    playResponsePhrase = responsePhrase;
    // Each lane gets its own last argument, 100 for the call and 200 for the response.
    GeneratorEngine::applyPerformance (playCallPhrase, config, perf, 100);
    GeneratorEngine::applyPerformance (playResponsePhrase, config, perf, 200);
}

void QuorvelAudioProcessor::applyCurrentPerformance()
{
    const std::lock_guard<std::recursive_mutex> lock (stateLock);
    rebuildPlayPhrases();
}

void QuorvelAudioProcessor::generateNewPair()
{
    // The undo step and the new pair in one hold: a queued pair or a restore landing between
    // them would leave the same state twice in the history and its own state in none.
    const std::lock_guard<std::recursive_mutex> lock (stateLock);
    pushUndo();
    // drawPairSeed takes stateLock again; the recursive mutex lets it do so from inside this hold.
    GeneratorEngine::generatePair (config, callPhrase, responsePhrase, drawPairSeed());
    rebuildPlayPhrases();
    bumpModelVersion();
}

std::uint32_t QuorvelAudioProcessor::drawPairSeed()
{
    const std::lock_guard<std::recursive_mutex> lock (stateLock);

    // Redraws until the value is nonzero; the cast keeps the full 32-bit pattern of the signed
    // draw.
    for (;;)
        if (const auto seed = static_cast<std::uint32_t> (randomGenerator.nextInt()); seed != 0)
            return seed;
}

void QuorvelAudioProcessor::triggerPreviewNote (int midiNote, bool on)
{
    // The mailbox reserves negative values for "empty" and "release"; keep a start a note.
    pendingAudition.store (on ? juce::jlimit (0, 127, midiNote) : -2);
}

} // namespace QV

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // The host wrapper takes ownership of the released pointer.
    return std::make_unique<QV::QuorvelAudioProcessor>().release();
}
