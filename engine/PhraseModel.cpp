/*
 * Holds the scale table and the name lists that the settings index, and converts between scale
 * degrees and MIDI notes. scaleIntervals and scaleSize turn any scale index into a usable table,
 * falling back to the default scale when the index is out of range. degreeToMidi and midiToDegree
 * are near inverses built on floor division, so negative degrees land below the root. All pitch
 * arithmetic runs in 64 bits and is clamped at the end, so restored values near the int limits
 * saturate instead of wrapping. Each name list is a function-local static, built on first call and
 * returned by reference afterwards.
 */
#include "EngineInternal.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace QV
{

// The position in this list is what scaleIndex means, and each entry starts at 0 and rises.
// Inserting or reordering entries changes which scale every stored index selects and where
// defaultScaleIndex points.
const std::vector<ScaleDefinition> ALL_SCALES {
    { "Chromatic", { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 } },
    { "Major / Ionian", { 0, 2, 4, 5, 7, 9, 11 } },
    { "Natural Minor / Aeolian", { 0, 2, 3, 5, 7, 8, 10 } },
    { "Harmonic Minor", { 0, 2, 3, 5, 7, 8, 11 } },
    { "Melodic Minor", { 0, 2, 3, 5, 7, 9, 11 } },
    { "Dorian", { 0, 2, 3, 5, 7, 9, 10 } },
    { "Phrygian", { 0, 1, 3, 5, 7, 8, 10 } },
    { "Mixolydian", { 0, 2, 4, 5, 7, 9, 10 } },
    { "Locrian", { 0, 1, 3, 5, 6, 8, 10 } },
    { "Lydian", { 0, 2, 4, 6, 7, 9, 11 } },
    { "Lydian Dominant", { 0, 2, 4, 6, 7, 9, 10 } },
    { "Aeolian b5", { 0, 2, 3, 5, 6, 8, 10 } },
    { "Dorian b2", { 0, 1, 3, 5, 7, 9, 10 } },
    { "Mixolydian b6", { 0, 2, 4, 5, 7, 8, 10 } },
    { "Major Pentatonic", { 0, 2, 4, 7, 9 } },
    { "Minor Pentatonic", { 0, 3, 5, 7, 10 } },
    { "Blues Minor", { 0, 3, 5, 6, 7, 10 } },
    { "Blues Major", { 0, 2, 3, 4, 7, 9 } },
    { "Phrygian Dominant", { 0, 1, 4, 5, 7, 8, 10 } },
    { "Double Harmonic", { 0, 1, 4, 5, 7, 8, 11 } },
    { "Hungarian Minor", { 0, 2, 3, 6, 7, 8, 11 } },
    { "Romanian Minor", { 0, 2, 3, 6, 7, 9, 10 } },
    { "Whole Tone", { 0, 2, 4, 6, 8, 10 } },
    { "Diminished Half-Whole", { 0, 1, 3, 4, 6, 7, 9, 10 } },
    { "Diminished Whole-Half", { 0, 2, 3, 5, 6, 8, 9, 11 } },
    { "Persian", { 0, 1, 4, 5, 6, 8, 11 } },
    { "Arabic", { 0, 2, 4, 5, 6, 8, 10 } },
    { "Byzantine", { 0, 1, 4, 5, 7, 8, 11 } },
    { "Hirajoshi", { 0, 2, 3, 7, 8 } },
    { "In Sen", { 0, 1, 5, 7, 10 } },
    { "Japanese Pentatonic", { 0, 1, 5, 7, 8 } },
    { "Kumoi", { 0, 2, 3, 7, 9 } },
    { "Pelog-ish", { 0, 1, 3, 7, 8 } },
    { "Egyptian Pentatonic", { 0, 2, 5, 7, 10 } },
    { "Minor Triad only", { 0, 3, 7 } },
    { "Power Fifths", { 0, 7 } },
    { "Root + b7", { 0, 10 } },
    { "Root + 5th + b7", { 0, 7, 10 } },
    { "Root + 2nd + 5th", { 0, 2, 7 } },
    { "Minor 7 arpeggio pool", { 0, 3, 7, 10 } },
    { "Dominant 7 arpeggio pool", { 0, 4, 7, 10 } },
    { "Diminished 7 arpeggio pool", { 0, 3, 6, 9 } },
};

namespace
{
// Must stay the position of "Minor Pentatonic" in ALL_SCALES, since every out-of-range scale index
// falls back to it.
constexpr int defaultScaleIndex = 15; // "Minor Pentatonic"

// The MIDI note at which each root octave starts: "C1" is 24, "C3" 48.
constexpr int octaveOffsets[] { 24, 36, 48, 60, 72 };

// Indexed by note % 12, so the list starts at C and spells every black key as a sharp.
constexpr const char* noteNames[] { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };

// Rounds towards minus infinity, so degree -1 lies in the octave below the root; divisor > 0.
std::int64_t floorDivide (std::int64_t value, std::int64_t divisor) noexcept
{
    // Plain division truncates towards zero, which would put degree -1 in the root's octave. For
    // example, -1 / 5 gives (-1 - 5 + 1) / 5 = -1 here, not 0.
    return value >= 0 ? value / divisor : (value - divisor + 1) / divisor;
}

std::int64_t floorModulo (std::int64_t value, std::int64_t divisor) noexcept
{
    // Always gives 0..divisor-1 for a positive divisor. For example, -1 modulo 5 gives (-1 + 5) %
    // 5 = 4, the top degree of the octave below.
    return ((value % divisor) + divisor) % divisor;
}

int clampToInt (std::int64_t value) noexcept
{
    // Saturates instead of wrapping when octave * scale size leaves the int range.
    return static_cast<int> (std::clamp<std::int64_t> (value, INT_MIN, INT_MAX));
}

int clampToMidi (std::int64_t value) noexcept
{
    // Saturates to the valid MIDI note range, however far outside it the 64-bit value lies.
    return static_cast<int> (std::clamp<std::int64_t> (value, 0, 127));
}
} // namespace

//==============================================================================
const std::vector<int>& scaleIntervals (int scaleIndex) noexcept
{
    const auto numScales = static_cast<int> (ALL_SCALES.size());

    // Both negative and too-large indices take the fallback, so the returned reference always
    // points into the static table.
    if (scaleIndex < 0 || scaleIndex >= numScales)
        scaleIndex = defaultScaleIndex;

    return ALL_SCALES[static_cast<std::size_t> (scaleIndex)].intervals;
}

int scaleSize (int scaleIndex) noexcept
{
    // Keeps the size a positive divisor for floorDivide and floorModulo in the degree conversions.
    return std::max (1, static_cast<int> (scaleIntervals (scaleIndex).size()));
}

//==============================================================================
const juce::StringArray& GeneratorEngine::getKeys()
{
    // Each key's position is its semitone offset above C, which rootMidi adds directly.
    static const juce::StringArray keys {
        "C",
        "C#",
        "D",
        "D#",
        "E",
        "F",
        "F#",
        "G",
        "G#",
        "A",
        "A#",
        "B",
    };
    return keys;
}

const juce::StringArray& GeneratorEngine::getOctaves()
{
    // Positions line up with octaveOffsets, and the labels agree with midiToName: 24 is named
    // "C1".
    static const juce::StringArray octaves {
        "C1",
        "C2",
        "C3",
        "C4",
        "C5",
    };
    return octaves;
}

const juce::StringArray& GeneratorEngine::getScales()
{
    // Built from ALL_SCALES once, so the names shown always match the table that scaleIndex reads.
    static const juce::StringArray scales = []
    {
        juce::StringArray names;

        for (const auto& scale : ALL_SCALES)
            names.add (scale.name);

        return names;
    }();

    return scales;
}

const juce::StringArray& GeneratorEngine::getStyles()
{
    // styleIndex selects from this list; the default 0 is "Classic Acid".
    static const juce::StringArray styles {
        "Classic Acid",
        "Raw Acid",
        "Squelchy Acid",
        "Dark Acid",
        "Hypno Acid",
        "Sparse Acid",
        "Busy Acid",
        "Acid Stabs",
        "Acid Runner",
        "Acid Question/Answer",
        "Driving Techno",
        "Hypnotic Techno",
        "Minimal Techno",
        "Raw Warehouse",
        "Tool Techno",
        "Dub Techno",
        "Industrial Techno",
        "Percussive Techno",
        "Loop Techno",
        "Broken Techno",
        "Jackin House",
        "Deep House",
        "Minimal House",
        "Classic House",
        "Tech House",
        "Bass House",
        "Shuffly House",
        "Organ House-ish",
        "House Stabline",
        "House Bounce",
        "90s Rave",
        "Dark Rave",
        "Rave Stab",
        "Electro Pulse",
        "Breaky Electro",
        "Detroit-ish",
        "Proto-Trance",
        "Hooverish Riff",
        "Motif Study",
        "Rooted Groove",
        "Repetitive Hook",
        "Wide Answer",
        "Tight Answer",
        "Tension Builder",
        "Resolver",
        "Call Lead / Response Support",
    };
    return styles;
}

const juce::StringArray& GeneratorEngine::getResponseStrategies()
{
    // responseStrategyIndex selects from this list by position.
    static const juce::StringArray strategies {
        "Same rhythm + resolve",
        "Same rhythm + new contour",
        "Motif + simplify",
        "Motif + extend",
        "Motif + truncate",
        "Echo",
        "Answer upward",
        "Answer downward",
        "Higher answer",
        "Lower answer",
        "Invert contour",
        "Mirror contour loosely",
        "Copy rhythm / change notes",
        "Copy notes / change rhythm",
        "Transpose motif up",
        "Transpose motif down",
        "Response resolves to root",
        "Response resolves to 5th",
        "Response resolves lower",
        "Response resolves harder",
        "Repeat then break",
        "Tighter answer",
        "Sparser answer",
        "Busier answer",
        "Accent the answer",
        "Slide the answer",
        "Staccato answer",
        "Legato answer",
        "Delayed answer",
        "Half-phrase answer",
        "Fragment reply",
        "Tail answer",
        "Opposite register",
        "Same motif darker",
        "Same motif brighter",
        "Question then closure",
        "Hook then fill",
        "Call dominant / response tonic",
    };
    return strategies;
}

const juce::StringArray& GeneratorEngine::getMotifTypes()
{
    // motifTypeIndex selects by position; the default 20 is "Acid nibble".
    static const juce::StringArray motifTypes {
        "Pulse",
        "Offbeat",
        "Syncopated",
        "Push",
        "Sparse",
        "Dense",
        "Rest-heavy",
        "Four-on-floor companion",
        "Stabbed",
        "Rolling",
        "Repeated note",
        "Stepwise rise",
        "Stepwise fall",
        "Rise then drop",
        "Drop then rise",
        "Leap then settle",
        "Pivot note",
        "Two-note hook",
        "Three-note hook",
        "Arp fragment",
        "Acid nibble",
        "Techno cell",
        "House bounce",
        "Rave stab figure",
        "Drone anchor",
        "Pedal point motif",
        "Call tag",
        "Answer tag",
    };
    return motifTypes;
}

const juce::StringArray& GeneratorEngine::getPhraseModes()
{
    // phraseModeIndex selects by position; the default 2 is "Call then response".
    static const juce::StringArray phraseModes {
        "Call only",
        "Response only",
        "Call then response",
        "Response then call",
        "Alternate full bars",
        "Alternate half bars",
        "Call, call, response",
        "Call, response, response",
        "A / B / A / C",
        "Hook then answer",
        "Question then answer",
        "Continuous phrase loop",
        "Call with response fill",
        "Response only on every 2nd pass",
        "Mutating call, stable response",
    };
    return phraseModes;
}

const juce::StringArray& GeneratorEngine::getEndingBehaviours()
{
    // endingBehaviourIndex selects by position; the default 10 is "Response more resolved than
    // call".
    static const juce::StringArray endings {
        "Resolve to root",
        "Resolve to 5th",
        "Leave hanging",
        "Rise into next phrase",
        "Fall into next phrase",
        "Hard stop",
        "Fade energy",
        "Strong cadence",
        "Weak cadence",
        "Ambiguous ending",
        "Response more resolved than call",
        "Response same tension as call",
        "Response more tense than call",
    };
    return endings;
}

const juce::StringArray& GeneratorEngine::getMutationAmounts()
{
    // Positions 0..4, from "Tiny" to "Brutal"; mutationAmountIndex defaults to 2, "Medium".
    static const juce::StringArray amounts {
        "Tiny",
        "Small",
        "Medium",
        "Strong",
        "Brutal",
    };
    return amounts;
}

const juce::StringArray& GeneratorEngine::getMutationTargets()
{
    // mutationTargetIndex selects by position; the default 8 is "Call + response linked".
    static const juce::StringArray targets {
        "Rhythm only",
        "Pitch only",
        "Articulation only",
        "Ending only",
        "Motif only",
        "Whole phrase",
        "Response only",
        "Call only",
        "Call + response linked",
    };
    return targets;
}

//==============================================================================
int GeneratorEngine::rootMidi (const GeneratorConfig& config) noexcept
{
    // Both indices are clamped, so the table is never read out of bounds and the root stays within
    // 24..83. For example, the defaults (octave 2, key 9) give 48 + 9 = 57.
    return octaveOffsets[std::clamp (config.rootOctaveIndex, 0, 4)] + std::clamp (config.keyIndex, 0, 11);
}

int GeneratorEngine::degreeToMidi (int degree, const GeneratorConfig& config) noexcept
{
    // Wide arithmetic: a restored degree near the 32-bit limits must clamp, not wrap.
    const auto& intervals = scaleIntervals (config.scaleIndex);
    const auto size = static_cast<std::int64_t> (scaleSize (config.scaleIndex));
    // With the default A minor pentatonic at C3 (root 57, size 5), degree 7 gives octave 1 and
    // index 2 (interval 7), so 12 + 57 + 7 = 76. Degree -1 gives octave -1 and index 4 (interval
    // 10), so -12 + 57 + 10 = 55.
    const auto octave = floorDivide (degree, size);
    const auto index = static_cast<std::size_t> (floorModulo (degree, size));
    const auto interval = index < intervals.size() ? intervals[index] : 0;

    return clampToMidi (octave * 12 + rootMidi (config) + interval);
}

void GeneratorEngine::updateMidiNotes (std::vector<Step>& phrase, const GeneratorConfig& config) noexcept
{
    // A rest gets 60 whatever its degree, so the degree it keeps is not reflected in midiNote
    // until the step becomes active again.
    for (auto& step : phrase)
        step.midiNote = step.active ? degreeToMidi (step.degree, config) : 60;
}

int GeneratorEngine::midiToDegree (int midiNote, const GeneratorConfig& config) noexcept
{
    const auto& intervals = scaleIntervals (config.scaleIndex);
    // Computed wide so that any int note minus the root cannot overflow before the floor division.
    const auto relative = static_cast<std::int64_t> (midiNote) - rootMidi (config);
    const auto octave = floorDivide (relative, 12);
    const auto pitchClass = floorModulo (relative, 12);

    // Distances stay inside the octave: pitch class 11 is never compared with the root above,
    // and a tie keeps the lower degree.
    std::int64_t best = 0;
    // Any real distance is at most 11, so the first interval always replaces this starting value.
    std::int64_t bestDistance = 999;

    for (std::size_t i = 0; i < intervals.size(); ++i)
    {
        const auto distance = std::llabs (pitchClass - intervals[i]);

        // The comparison is strict, so a tie keeps the earlier, lower degree. For example, pitch
        // class 4 lies one semitone from both 3 and 5 in minor pentatonic, and degree 1 wins.
        if (distance < bestDistance)
        {
            best = static_cast<std::int64_t> (i);
            bestDistance = distance;
        }
    }

    // With root 57 in minor pentatonic, note 68 is pitch class 11, whose nearest interval is 10
    // (degree 4), giving 4. Note 56 is octave -1 with the same pitch class, giving 4 - 5 = -1.
    return clampToInt (best + octave * scaleSize (config.scaleIndex));
}

juce::String GeneratorEngine::midiToName (int midiNote)
{
    const auto note = std::clamp (midiNote, 0, 127);
    // The octave label is note / 12 - 1, so 60 is named "C4" and 0 is "C-1".
    return juce::String (noteNames[note % 12]) + juce::String (note / 12 - 1);
}

int GeneratorEngine::playedNote (const Step& step) noexcept
{
    // Widened before adding, since midiNote and octaveOffset are both plain ints that a restored
    // state can set anywhere.
    const auto sum = static_cast<std::int64_t> (step.midiNote) + step.octaveOffset;
    return static_cast<int> (std::clamp<std::int64_t> (sum, 0, 127));
}

} // namespace QV
