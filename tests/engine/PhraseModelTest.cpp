// Pitch helpers, the scale table and the name tables that the builders match by text.

#include "DrawCounting.h"

#include <climits>
#include <set>

namespace QV
{
namespace
{

// Builds a config that differs from the default only in key, root octave and scale.
GeneratorConfig pitchConfig (int keyIndex, int rootOctaveIndex, int scaleIndex)
{
    GeneratorConfig config;
    config.keyIndex = keyIndex;
    config.rootOctaveIndex = rootOctaveIndex;
    config.scaleIndex = scaleIndex;
    return config;
}

// Indices into the key and octave tables; index 9 is "A" and octave index 2 is "C3", as the name
// table test checks.
constexpr int keyC = 0, keyA = 9, keyB = 11;
constexpr int octaveC1 = 0, octaveC3 = 2, octaveC5 = 4;
// Indices into the scale table, matched against the names in
// Scales.SizesOfTheScalesTheEngineSinglesOut.
constexpr int chromatic = 0, minorPentatonic = 15, minorTriad = 34, powerFifths = 35, rootAndFlatSeven = 36;

//==============================================================================
TEST (NameTables, HaveTheirSizesAndTheEntriesThatSettingsDefaultTo)
{
    // The table is held by reference, which stays valid because the getters return the same stored
    // table on every call.
    struct Case
    {
        const juce::StringArray& table;
        int size;
        int index;
        const char* text;
    };

    // Checks each table's size and an entry at or near its ends, so a shifted or shortened table
    // shows.
    const Case cases[] {
        { GeneratorEngine::getKeys(), 12, 9, "A" },
        { GeneratorEngine::getKeys(), 12, 11, "B" },
        { GeneratorEngine::getOctaves(), 5, 2, "C3" },
        { GeneratorEngine::getScales(), 42, 15, "Minor Pentatonic" },
        { GeneratorEngine::getStyles(), 46, 0, "Classic Acid" },
        { GeneratorEngine::getStyles(), 46, 45, "Call Lead / Response Support" },
        { GeneratorEngine::getResponseStrategies(), 38, 0, "Same rhythm + resolve" },
        { GeneratorEngine::getResponseStrategies(), 38, 37, "Call dominant / response tonic" },
        { GeneratorEngine::getMotifTypes(), 28, 20, "Acid nibble" },
        { GeneratorEngine::getMotifTypes(), 28, 27, "Answer tag" },
        { GeneratorEngine::getPhraseModes(), 15, 2, "Call then response" },
        { GeneratorEngine::getPhraseModes(), 15, 14, "Mutating call, stable response" },
        { GeneratorEngine::getEndingBehaviours(), 13, 10, "Response more resolved than call" },
        { GeneratorEngine::getEndingBehaviours(), 13, 12, "Response more tense than call" },
        { GeneratorEngine::getMutationAmounts(), 5, 2, "Medium" },
        { GeneratorEngine::getMutationAmounts(), 5, 4, "Brutal" },
        { GeneratorEngine::getMutationTargets(), 9, 8, "Call + response linked" },
        { GeneratorEngine::getMutationTargets(), 9, 0, "Rhythm only" },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (c.table.size(), c.size) << c.text;
        EXPECT_EQ (c.table[c.index], juce::String (c.text));
    }
}

TEST (NameTables, AreBuiltOnceAndHoldNoDuplicates)
{
    using Getter = const juce::StringArray& (*) ();
    // Pointers to every name getter, so each table passes the same checks.
    const Getter getters[] { GeneratorEngine::getKeys, GeneratorEngine::getOctaves, GeneratorEngine::getScales,
                             GeneratorEngine::getStyles, GeneratorEngine::getResponseStrategies,
                             GeneratorEngine::getMotifTypes, GeneratorEngine::getPhraseModes,
                             GeneratorEngine::getEndingBehaviours, GeneratorEngine::getMutationAmounts,
                             GeneratorEngine::getMutationTargets };

    for (const auto getter : getters)
    {
        const auto& table = getter();
        // A second call must return the same object, so each table is built once and kept.
        EXPECT_EQ (&getter(), &table);

        // A set drops duplicates, so equal sizes prove every name in the table is distinct.
        std::set<juce::String> distinct (table.begin(), table.end());
        EXPECT_EQ (static_cast<int> (distinct.size()), table.size()) << table[0];

        for (const auto& name : table)
        {
            EXPECT_TRUE (name.isNotEmpty());
            // Names must carry no leading or trailing whitespace.
            EXPECT_EQ (name, name.trim());
        }
    }
}

TEST (NameTables, KeysAreThePitchClassesFromC)
{
    const auto& keys = GeneratorEngine::getKeys();

    // Notes 12 to 23 lie in octave 0, whose name ends in the single digit 0; dropping it leaves
    // the pitch class, so 21 gives "A0" and then "A".
    for (int key = 0; key < 12; ++key)
        EXPECT_EQ (keys[key], GeneratorEngine::midiToName (key + 12).dropLastCharacters (1)) << key;
}

TEST (Scales, NamesListTheScaleTableInOrderAndEveryScaleIsWellFormed)
{
    const auto& names = GeneratorEngine::getScales();
    ASSERT_EQ (ALL_SCALES.size(), 42u);
    ASSERT_EQ (names.size(), 42);

    // Each scale must start at 0 and rise strictly below 12, giving distinct pitch classes within
    // one octave of the root.
    for (int i = 0; i < 42; ++i)
    {
        const auto& scale = ALL_SCALES[static_cast<std::size_t> (i)];
        EXPECT_EQ (names[i], juce::String (scale.name));
        ASSERT_FALSE (scale.intervals.empty()) << scale.name;
        EXPECT_EQ (scale.intervals.front(), 0) << scale.name;
        // scaleSize must agree with the number of intervals.
        EXPECT_EQ (scaleSize (i), static_cast<int> (scale.intervals.size()));

        for (std::size_t k = 1; k < scale.intervals.size(); ++k)
        {
            EXPECT_LT (scale.intervals[k - 1], scale.intervals[k]) << scale.name;
            EXPECT_LT (scale.intervals[k], 12) << scale.name;
        }
    }
}

TEST (Scales, SizesOfTheScalesTheEngineSinglesOut)
{
    struct Case
    {
        int index;
        const char* name;
        int size;
    };

    const Case cases[] {
        { 0, "Chromatic", 12 },
        { 1, "Major / Ionian", 7 },
        { 15, "Minor Pentatonic", 5 },
        { 16, "Blues Minor", 6 },
        { 23, "Diminished Half-Whole", 8 },
        { 34, "Minor Triad only", 3 },
        { 35, "Power Fifths", 2 },
        { 36, "Root + b7", 2 },
        { 41, "Diminished 7 arpeggio pool", 4 },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (GeneratorEngine::getScales()[c.index], juce::String (c.name));
        EXPECT_EQ (scaleSize (c.index), c.size) << c.name;
    }
}

TEST (Scales, AnyIndexOutsideTheTableMeansMinorPentatonic)
{
    for (const auto index : { -1, 42, 43, 1000, INT_MIN, INT_MAX })
    {
        // The same address shows an out-of-range index resolves to the Minor Pentatonic entry
        // itself.
        EXPECT_EQ (&scaleIntervals (index), &ALL_SCALES[15].intervals) << index;
        EXPECT_EQ (scaleSize (index), 5) << index;

        // The fallback must match the real Minor Pentatonic for degrees on both sides of the root.
        for (int degree = -20; degree <= 40; ++degree)
            EXPECT_EQ (GeneratorEngine::degreeToMidi (degree, pitchConfig (keyA, octaveC3, index)),
                       GeneratorEngine::degreeToMidi (degree, pitchConfig (keyA, octaveC3, minorPentatonic)))
                << "scale " << index << " degree " << degree;
    }
}

//==============================================================================
TEST (RootMidi, AddsTheKeyToTheOctaveStartAndClampsBoth)
{
    struct Case
    {
        int key, octave, expected;
    };

    // The root is 24 + 12 * octave + key, with octave clamped to 0..4 and key to 0..11: A in
    // octave 2 gives 24 + 24 + 9 = 57, and key 12 clamps to 11, giving 59.
    const Case cases[] {
        { keyA, octaveC3, 57 },
        { keyC, octaveC1, 24 },
        { keyC, 1, 36 },
        { keyC, 3, 60 },
        { keyB, octaveC5, 83 },
        { 12, octaveC3, 59 },
        { -3, octaveC3, 48 },
        { keyA, -1, 33 },
        { keyA, 5, 81 },
        { INT_MIN, INT_MIN, 24 },
        { INT_MAX, INT_MAX, 83 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (GeneratorEngine::rootMidi (pitchConfig (c.key, c.octave, minorPentatonic)), c.expected)
            << "key " << c.key << " octave " << c.octave;
}

TEST (DegreeToMidi, WalksTheScaleAndClimbsOrFallsByOctaves)
{
    struct Case
    {
        int key, octave, scale, degree, expected;
    };

    // A degree maps to root + 12 * floor(degree / size) + intervals[degree mod size]; in A minor
    // pentatonic, degree 7 gives 57 + 12 + 5 = 74, and -6 gives 57 - 24 + 10 = 43.
    const Case cases[] {
        // A minor pentatonic from A2 (57).
        { keyA, octaveC3, minorPentatonic, 0, 57 },
        { keyA, octaveC3, minorPentatonic, 4, 67 },
        { keyA, octaveC3, minorPentatonic, 5, 69 },
        { keyA, octaveC3, minorPentatonic, 7, 74 },
        // Below the root: floor division, so -1 is the top degree of the octave below.
        { keyA, octaveC3, minorPentatonic, -1, 55 },
        { keyA, octaveC3, minorPentatonic, -4, 48 },
        { keyA, octaveC3, minorPentatonic, -5, 45 },
        { keyA, octaveC3, minorPentatonic, -6, 43 },
        { keyA, octaveC3, minorPentatonic, -11, 31 },
        { keyC, octaveC3, chromatic, -1, 47 },
        { keyC, octaveC3, chromatic, -13, 35 },
        { keyC, octaveC3, powerFifths, 3, 67 },
        { keyC, octaveC3, powerFifths, -3, 31 },
        { keyC, octaveC3, minorTriad, 2, 55 },
        // Clamped to the MIDI range at both ends, in-range notes up to the edges unchanged.
        { keyB, octaveC5, chromatic, 44, 127 },
        { keyB, octaveC5, chromatic, 45, 127 },
        { keyC, octaveC1, chromatic, -24, 0 },
        { keyC, octaveC1, chromatic, -25, 0 },
        { keyA, octaveC3, minorPentatonic, 1000, 127 },
        { keyA, octaveC3, minorPentatonic, -1000, 0 },
        // Degrees only a restored state can bring must not wrap around.
        { keyA, octaveC3, minorPentatonic, INT_MAX, 127 },
        { keyA, octaveC3, minorPentatonic, INT_MAX - 1, 127 },
        { keyA, octaveC3, minorPentatonic, INT_MIN, 0 },
        { keyA, octaveC3, minorPentatonic, INT_MIN + 1, 0 },
        { keyC, octaveC1, chromatic, INT_MIN, 0 },
        { keyB, octaveC5, rootAndFlatSeven, INT_MAX, 127 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (GeneratorEngine::degreeToMidi (c.degree, pitchConfig (c.key, c.octave, c.scale)), c.expected)
            << "key " << c.key << " octave " << c.octave << " scale " << c.scale << " degree " << c.degree;
}

TEST (UpdateMidiNotes, RecomputesEveryNoteAndTouchesNothingElse)
{
    const auto config = pitchConfig (keyA, octaveC3, minorPentatonic);

    // Every field gets a non-default value, so any write besides midiNote would show.
    auto makeStep = [] (bool active, int degree)
    {
        Step step;
        step.active = active;
        step.degree = degree;
        step.midiNote = -5;
        step.gate = 1.3f;
        step.accent = true;
        step.slide = true;
        step.tie = true;
        step.octaveOffset = 12;
        return step;
    };

    std::vector<Step> phrase { makeStep (true, 0), makeStep (true, 5), makeStep (false, 5), makeStep (true, -1),
                               makeStep (false, INT_MIN), makeStep (true, INT_MAX), makeStep (true, INT_MIN),
                               makeStep (false, 0) };
    const auto before = phrase;
    // Active steps map their degree, so INT_MAX clamps to 127 and INT_MIN to 0; inactive steps get
    // 60 whatever their degree.
    const int expectedNotes[] { 57, 69, 60, 55, 60, 127, 0, 60 };

    GeneratorEngine::updateMidiNotes (phrase, config);

    ASSERT_EQ (phrase.size(), before.size());

    for (std::size_t i = 0; i < phrase.size(); ++i)
    {
        EXPECT_EQ (phrase[i].midiNote, expectedNotes[i]) << "step " << i;

        // Restoring only the old note and comparing whole steps proves updateMidiNotes changed
        // nothing else.
        auto unchanged = phrase[i];
        unchanged.midiNote = before[i].midiNote;
        EXPECT_EQ (unchanged, before[i]) << "step " << i;
    }

    std::vector<Step> empty;
    // An empty phrase must be accepted and left empty.
    GeneratorEngine::updateMidiNotes (empty, config);
    EXPECT_TRUE (empty.empty());
}

//==============================================================================
TEST (MidiToDegree, FindsTheNearestDegreeWithinTheOctave)
{
    struct Case
    {
        int key, octave, scale, note, expected;
    };

    // The note's offset from the root is split into an octave and a pitch class that goes to the
    // nearest interval; from root 48, note 59 has pitch class 11, nearest to 10, giving degree 4,
    // and note 35 is one octave lower at -2 with pitch class 11, giving -10 + 4 = -6.
    const Case cases[] {
        // C minor pentatonic from 48: intervals 0 3 5 7 10.
        { keyC, octaveC3, minorPentatonic, 48, 0 },
        { keyC, octaveC3, minorPentatonic, 49, 0 },
        { keyC, octaveC3, minorPentatonic, 51, 1 },
        { keyC, octaveC3, minorPentatonic, 52, 1 }, // pitch class 4 ties between 3 and 5: the lower wins
        { keyC, octaveC3, minorPentatonic, 54, 2 }, // 6 ties between 5 and 7
        { keyC, octaveC3, minorPentatonic, 59, 4 }, // 11 is nearest 10, never the root above
        { keyC, octaveC3, minorPentatonic, 60, 5 },
        { keyC, octaveC3, minorPentatonic, 47, -1 },
        { keyC, octaveC3, minorPentatonic, 36, -5 },
        { keyC, octaveC3, minorPentatonic, 35, -6 },
        { keyA, octaveC3, minorPentatonic, 57, 0 },
        { keyA, octaveC3, minorPentatonic, 69, 5 },
        { keyC, octaveC3, powerFifths, 59, 1 },
        { keyC, octaveC3, powerFifths, 51, 0 },
        { keyC, octaveC3, rootAndFlatSeven, 53, 0 }, // 5 ties between 0 and 10
        { keyC, octaveC3, rootAndFlatSeven, 54, 1 },
        { keyC, octaveC3, chromatic, 0, -48 },
        { keyC, octaveC3, chromatic, 127, 79 },
        // Notes far outside MIDI follow the note without overflowing.
        { keyC, octaveC3, minorPentatonic, -1, -21 },
        { keyA, octaveC3, chromatic, INT_MIN, INT_MIN },
        { keyA, octaveC3, chromatic, INT_MAX, 2147483590 },
        { keyC, octaveC1, minorPentatonic, INT_MAX, 894784843 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (GeneratorEngine::midiToDegree (c.note, pitchConfig (c.key, c.octave, c.scale)), c.expected)
            << "key " << c.key << " octave " << c.octave << " scale " << c.scale << " note " << c.note;
}

TEST (MidiToDegree, EveryNoteOfTheScaleComesBackToItself)
{
    // Round trip over every scale, four keys and degrees -30 to 50 from the same octave.
    for (int scale = 0; scale < 42; ++scale)
    {
        for (const auto key : { keyC, 4, keyA, keyB })
        {
            const auto config = pitchConfig (key, octaveC3, scale);

            for (int degree = -30; degree <= 50; ++degree)
            {
                const auto note = GeneratorEngine::degreeToMidi (degree, config);

                // Notes at 0 and 127 are skipped because clamping can map several degrees onto
                // them.
                if (note > 0 && note < 127)
                {
                    ASSERT_EQ (GeneratorEngine::midiToDegree (note, config), degree)
                        << "scale " << scale << " key " << key << " degree " << degree;
                }
            }
        }
    }
}

//==============================================================================
TEST (MidiToName, NamesThePitchClassAndOctaveFromMinusOne)
{
    struct Case
    {
        int note;
        const char* name;
    };

    // The octave number is note / 12 - 1, so 60 is C4 and 0 is C-1.
    const Case cases[] {
        { 0, "C-1" },
        { 11, "B-1" },
        { 12, "C0" },
        { 57, "A3" },
        { 60, "C4" },
        { 61, "C#4" },
        { 70, "A#4" },
        { 127, "G9" },
        // Out of range: clamped to the MIDI range rather than read past the name table.
        { -1, "C-1" },
        { -13, "C-1" },
        { INT_MIN, "C-1" },
        { 128, "G9" },
        { INT_MAX, "G9" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (GeneratorEngine::midiToName (c.note), juce::String (c.name)) << c.note;
}

} // namespace
} // namespace QV

// Lies outside namespace QV, so its names are fully qualified.
TEST (PlayedNote, AddsTheOctaveOffsetAndKeepsTheSumAMidiNote)
{
    struct Case
    {
        int midiNote, octaveOffset, expected;
    };

    // The last rows are sums only a restored state can bring; they must clamp, not overflow.
    const Case cases[] = {
        { 60, 0, 60 },
        { 57, 12, 69 },
        { 120, 24, 127 },
        { 5, -12, 0 },
        { INT_MAX, 1, 127 },
        { INT_MIN, -1, 0 },
        { INT_MAX, INT_MIN, 0 },
    };

    for (const auto& c : cases)
    {
        QV::Step step;
        step.midiNote = c.midiNote;
        step.octaveOffset = c.octaveOffset;
        EXPECT_EQ (QV::GeneratorEngine::playedNote (step), c.expected) << c.midiNote << " + " << c.octaveOffset;
    }
}
