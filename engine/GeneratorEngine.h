#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <random>
#include <vector>

namespace QV
{

//==============================================================================
/** One sixteenth-note step of a phrase. */
struct Step
{
    bool active = false;
    int degree = 0; // scale degree from the key's root; beyond the scale size it climbs octaves
    int midiNote = 60; // derived from degree by updateMidiNotes; 60 for a rest
    float gate = 0.82f; // note length as a fraction of one step
    bool accent = false;
    bool slide = false;
    bool tie = false;
    int octaveOffset = 0; // semitones added when the step is played or exported

    bool operator== (const Step& other) const noexcept
    {
        return active == other.active && degree == other.degree && midiNote == other.midiNote
               && gate == other.gate && accent == other.accent && slide == other.slide
               && tie == other.tie && octaveOffset == other.octaveOffset;
    }

    bool operator!= (const Step& other) const noexcept { return ! operator== (other); }
};

//==============================================================================
/** The generation settings: indices into the engine's tables, or plain numbers.
    The engine never rejects a value; each operation absorbs what is out of range.
*/
struct GeneratorConfig
{
    int keyIndex = 9; // "A"
    int scaleIndex = 15; // "Minor Pentatonic"
    int rootOctaveIndex = 2; // "C3"
    int steps = 16;
    int styleIndex = 0; // "Classic Acid"
    int responseStrategyIndex = 0; // "Same rhythm + resolve"
    int motifTypeIndex = 20; // "Acid nibble"
    int phraseModeIndex = 2; // "Call then response"
    int endingBehaviourIndex = 10; // "Response more resolved than call"
    int registerProfileIndex = 1;
    int densityPresetIndex = 2;
    int contourPresetIndex = 6;
    int repetitionPresetIndex = 1;
    int mutationAmountIndex = 2; // "Medium"
    int mutationTargetIndex = 8; // "Call + response linked"
    int notePoolModeIndex = 1;
    int articulationProfileIndex = 3;
    int gateFeelIndex = 4;
    int connectionFeelIndex = 2;
    int slideProfileIndex = 2;
    int accentProfileIndex = 6;
    int callChannel = 1;
    int responseChannel = 2;

    bool operator== (const GeneratorConfig& other) const noexcept
    {
        return keyIndex == other.keyIndex && scaleIndex == other.scaleIndex
               && rootOctaveIndex == other.rootOctaveIndex && steps == other.steps
               && styleIndex == other.styleIndex && responseStrategyIndex == other.responseStrategyIndex
               && motifTypeIndex == other.motifTypeIndex && phraseModeIndex == other.phraseModeIndex
               && endingBehaviourIndex == other.endingBehaviourIndex
               && registerProfileIndex == other.registerProfileIndex
               && densityPresetIndex == other.densityPresetIndex
               && contourPresetIndex == other.contourPresetIndex
               && repetitionPresetIndex == other.repetitionPresetIndex
               && mutationAmountIndex == other.mutationAmountIndex
               && mutationTargetIndex == other.mutationTargetIndex
               && notePoolModeIndex == other.notePoolModeIndex
               && articulationProfileIndex == other.articulationProfileIndex
               && gateFeelIndex == other.gateFeelIndex && connectionFeelIndex == other.connectionFeelIndex
               && slideProfileIndex == other.slideProfileIndex && accentProfileIndex == other.accentProfileIndex
               && callChannel == other.callChannel && responseChannel == other.responseChannel;
    }

    bool operator!= (const GeneratorConfig& other) const noexcept { return ! operator== (other); }
};

//==============================================================================
/** The four values that shape how a phrase is performed; they mirror the parameters of the same names. */
struct PerformanceParams
{
    float density = 0.5f;
    float noteLength = 1.0f;
    float octaveJump = 0.0f;
    float resolve = 0.5f;

    bool operator== (const PerformanceParams& other) const noexcept
    {
        return density == other.density && noteLength == other.noteLength
               && octaveJump == other.octaveJump && resolve == other.resolve;
    }

    bool operator!= (const PerformanceParams& other) const noexcept { return ! operator== (other); }
};

//==============================================================================
/** A scale: its name and its semitone intervals above the root (ascending, the first always 0). */
struct ScaleDefinition
{
    const char* name;
    std::vector<int> intervals;
};

/** The 42 scales, in the order the settings index them. */
extern const std::vector<ScaleDefinition> ALL_SCALES;

/** The intervals of the scale at index, or of "Minor Pentatonic" when the index is out of range. */
const std::vector<int>& scaleIntervals (int scaleIndex) noexcept;

/** The number of intervals of that scale, at least 1. */
int scaleSize (int scaleIndex) noexcept;

//==============================================================================
/** A style name reduced to its family and a few probability weights. */
struct StyleProfile
{
    juce::String family; // "acid", "techno", "house", "rave" or "other"
    float anchorChance = 0.0f;
    float wobbleChance = 0.0f;
    float restChance = 0.0f;
    float fillChance = 0.0f;
    float answerCohesion = 0.0f;
    float leapChance = 0.0f;
    float tailVariation = 0.0f;
    float bounceChance = 0.0f;
};

/** The generator behind every random decision of the engine: the standard 32-bit Mersenne Twister. */
using Rng = std::mt19937;

//==============================================================================
/** The phrase generator. Every operation is a static function; the only state is constant
    tables and the shared generator behind drawSharedSeed, and everything else random comes
    from a generator that the caller passes or that the operation seeds itself.
*/
class GeneratorEngine
{
public:
    GeneratorEngine() = delete;

    // Name tables, each the same list on every call.
    static const juce::StringArray& getKeys();
    static const juce::StringArray& getOctaves();
    static const juce::StringArray& getScales();
    static const juce::StringArray& getStyles();
    static const juce::StringArray& getResponseStrategies();
    static const juce::StringArray& getMotifTypes();
    static const juce::StringArray& getPhraseModes();
    static const juce::StringArray& getEndingBehaviours();
    static const juce::StringArray& getMutationAmounts();
    static const juce::StringArray& getMutationTargets();

    // Pitch helpers.
    static int rootMidi (const GeneratorConfig& config) noexcept;
    static int degreeToMidi (int degree, const GeneratorConfig& config) noexcept;
    static void updateMidiNotes (std::vector<Step>& phrase, const GeneratorConfig& config) noexcept;
    static int midiToDegree (int midiNote, const GeneratorConfig& config) noexcept;
    static juce::String midiToName (int midiNote);

    /** The note a step sounds and exports: midiNote plus octaveOffset, within 0..127. Summed
        wide, since a restored state can bring values whose sum leaves the int range. */
    static int playedNote (const Step& step) noexcept;

    // Style profiles and note pools.
    static StyleProfile getStyleProfile (const GeneratorConfig& config);
    static std::vector<int> stableDegreesForScale (const GeneratorConfig& config);
    static std::vector<int> getNotePool (const GeneratorConfig& config, Rng& rng);

    // Articulation and endings.
    static void postProcessArticulation (std::vector<Step>& phrase, const GeneratorConfig& config, Rng& rng);
    static void applyEnding (std::vector<Step>& phrase, const GeneratorConfig& config,
                             const juce::String& scope, Rng& rng);

    // Builders.
    static std::vector<Step> buildCall (const GeneratorConfig& config, Rng& rng);
    static std::vector<Step> buildResponse (const std::vector<Step>& call, const GeneratorConfig& config, Rng& rng);

    /** One draw of the engine's shared generator, taken as unsigned. That generator is a
        single juce::Random for the whole process, seeded from the clock when first used; every
        instance shares it, so each draw is made under one lock of the whole process, held for
        the draw alone. The framework's system generator would not do: newer JUCE versions keep
        one per thread. */
    static std::uint32_t drawSharedSeed();

    /** For tests: a copy of the shared generator as it stands, taken under the same lock, so
        that its next values, and so the seeds of the next draws, can be foretold. */
    static juce::Random copyOfSharedGenerator();

    // Pair generation and performance shaping.
    static void generatePair (const GeneratorConfig& config, std::vector<Step>& call,
                              std::vector<Step>& response, std::uint32_t seed);
    static void applyPerformance (std::vector<Step>& phrase, const GeneratorConfig& config,
                                  const PerformanceParams& performance, std::uint32_t seed) noexcept;

    // Mutation and phrase transforms.
    static void mutatePhrase (std::vector<Step>& phrase, const GeneratorConfig& config,
                              const juce::String& target, int amountIndex, Rng& rng);
    static void shift (std::vector<Step>& phrase, int steps) noexcept;
    static void invert (std::vector<Step>& phrase, const GeneratorConfig& config) noexcept;
    static void transposePhraseToScale (std::vector<Step>& phrase, const GeneratorConfig& oldConfig,
                                        const GeneratorConfig& newConfig) noexcept;
};

} // namespace QV
