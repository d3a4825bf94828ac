/*
 * These tests check three in-place phrase transforms on GeneratorEngine: shift rotates whole
 * steps, invert mirrors active degrees about their mean, and transposePhraseToScale moves notes
 * between key, scale and root-octave settings. Small wrappers copy the phrase, apply the engine
 * call and return the result, so expectations compare values through describe. Transposition cases
 * also check scale membership and that each degree is consistent with midiToDegree under the
 * target settings.
 */
#include "PhraseTestHelpers.h"

#include <engine/EngineInternal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <vector>

namespace QV
{
namespace
{
using test::describe;
using test::makePhrase;
using test::rest;

// Every step distinguishable, so a rotation shows exactly where each one went.
std::vector<Step> numbered (int length)
{
    // Fields cycle with different periods: active is off every third step, accent and octave flip
    // every other step, slide repeats every four and tie every five. Degree, note and gate all
    // grow with i, so any misplaced or altered field changes the describe output.
    std::vector<Step> phrase (static_cast<std::size_t> (length));

    for (int i = 0; i < length; ++i)
    {
        auto& step = phrase[static_cast<std::size_t> (i)];
        step.active = i % 3 != 2;
        step.degree = i;
        step.midiNote = 40 + i;
        step.gate = 0.5f + 0.01f * static_cast<float> (i);
        step.accent = i % 2 == 0;
        step.slide = i % 4 == 1;
        step.tie = i % 5 == 3;
        step.octaveOffset = i % 2 == 0 ? 12 : 0;
    }

    return phrase;
}

// The phrase is taken by value, so the caller's copy stays intact and one input can feed several
// expectations.
std::vector<Step> shifted (std::vector<Step> phrase, int steps)
{
    GeneratorEngine::shift (phrase, steps);
    return phrase;
}

// With the default config, the notes invert recomputes come from degreeToMidi under a
// default-constructed config, which the note checks below rely on.
std::vector<Step> inverted (std::vector<Step> phrase, const GeneratorConfig& config = {})
{
    GeneratorEngine::invert (phrase, config);
    return phrase;
}

std::vector<Step> transposed (std::vector<Step> phrase, const GeneratorConfig& from, const GeneratorConfig& to)
{
    GeneratorEngine::transposePhraseToScale (phrase, from, to);
    return phrase;
}

// Only key, scale and root octave vary between cases; every other config field keeps its default.
GeneratorConfig settings (int key, int scale, int octave)
{
    GeneratorConfig config;
    config.keyIndex = key;
    config.scaleIndex = scale;
    config.rootOctaveIndex = octave;
    return config;
}

// The double modulo folds notes below the root into 0..11 as well. For example, fromRoot -3 gives
// ((-3 % 12) + 12) % 12 = 9.
bool isScaleTone (int midiNote, const GeneratorConfig& config)
{
    const int fromRoot = midiNote - GeneratorEngine::rootMidi (config);
    const int pitchClass = ((fromRoot % 12) + 12) % 12;
    const auto& intervals = scaleIntervals (config.scaleIndex);
    return std::find (intervals.begin(), intervals.end(), pitchClass) != intervals.end();
}

//==============================================================================
TEST (ShiftTest, RotatesWholeStepsSoThatStepNBecomesTheFirst)
{
    const auto phrase = numbered (16);

    const auto once = shifted (phrase, 1);
    // Shifting by 1 makes step 1 the first step and wraps step 0 to the end; shifting by -1 does
    // the reverse.
    EXPECT_EQ (describe (once.front()), describe (phrase[1]));
    EXPECT_EQ (describe (once.back()), describe (phrase[0]));

    const auto back = shifted (phrase, -1);
    EXPECT_EQ (describe (back.front()), describe (phrase.back()));
    EXPECT_EQ (describe (back[1]), describe (phrase[0]));

    // For a shift of 5, position i must hold the original step (i + 5) % 16.
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ (describe (shifted (phrase, 5)[static_cast<std::size_t> (i)]),
                   describe (phrase[static_cast<std::size_t> ((i + 5) % 16)]));
    }
}

TEST (ShiftTest, ShiftsComposeAndWrapAroundThePhraseLength)
{
    struct Case
    {
        int length;
        int steps;
        int sameAs;
    };

    // Shift amounts reduce to a non-negative remainder of the length. For example, -33 on 16 steps
    // is -3 × 16 + 15, giving 15. INT_MIN is -2^31, which is divisible by 16 and leaves 4 on 12
    // steps, so the reduction must work without negating INT_MIN.
    for (const auto& c : { Case { 16, 17, 1 }, Case { 16, -1, 15 }, Case { 16, 16, 0 }, Case { 16, -16, 0 },
                           Case { 16, 32, 0 }, Case { 16, -33, 15 }, Case { 12, 13, 1 }, Case { 3, -7, 2 },
                           Case { 1, 5, 0 }, Case { 20, 21, 1 },
                           Case { 16, INT_MAX, INT_MAX % 16 }, Case { 16, INT_MIN, 0 }, Case { 12, INT_MIN, 4 } })
    {
        const auto phrase = numbered (c.length);
        EXPECT_EQ (describe (shifted (phrase, c.steps)), describe (shifted (phrase, c.sameAs)))
            << c.length << " steps shifted by " << c.steps;
    }

    const auto phrase = numbered (16);

    // Shifting by a and then by b must equal one shift by a + b, including totals past the length
    // such as 15 + 15 and -9 + -9.
    for (const auto& [a, b] : { std::pair { 3, 5 }, std::pair { -2, 7 }, std::pair { 15, 15 }, std::pair { -9, -9 } })
    {
        EXPECT_EQ (describe (shifted (shifted (phrase, a), b)), describe (shifted (phrase, a + b))) << a << " then " << b;
    }
}

TEST (ShiftTest, EmptyPhraseAndZeroShiftChangeNothing)
{
    // An empty phrase has no length to reduce by, so this also requires the shift to avoid a
    // modulo by zero.
    EXPECT_TRUE (shifted ({}, 3).empty());

    auto stale = numbered (8);
    // Step 2's note no longer matches its degree, and a zero shift must still hand back every
    // field exactly as stored.
    stale[2].midiNote = 3; // no recomputation either
    EXPECT_EQ (describe (shifted (stale, 0)), describe (stale));
}

//==============================================================================
TEST (InvertTest, MirrorsActiveDegreesAroundTheirMean)
{
    struct Case
    {
        std::vector<Step> input;
        std::vector<int> expected;
    };

    // Each active degree d becomes 2 × mean - d, where the mean is taken over active steps only.
    // The result is rounded half away from zero and then clamped to 0..10. Take 0, 0, 0, 1: twice
    // the mean is 0.5, so each 0 becomes 0.5, which rounds to 1, and the 1 becomes -0.5, which
    // rounds to -1 and clamps to 0.
    const std::vector<Case> cases {
        { makePhrase ({ 0, 2, 7 }), { 6, 4, 0 } }, // mean 3; -1 clamps to 0
        { makePhrase ({ 5 }), { 5 } }, // a single note keeps its degree
        { makePhrase ({ 0, rest, 4, rest }), { 4, rest, 0, rest } }, // rests neither count nor change
        { makePhrase ({ 0, 12 }), { 10, 0 } }, // the ceiling is 10
        { makePhrase ({ 0, 0, 0, 1 }), { 1, 1, 1, 0 } }, // mean 0.25: 0.5 rounds away from zero
        { makePhrase ({ 2, 2, 2, 3 }), { 3, 3, 3, 2 } }, // mean 2.25: 2.5 -> 3 and 1.5 -> 2
        { makePhrase ({ 1, 2 }), { 2, 1 } },
        { makePhrase ({ 0, INT_MAX }), { 10, 0 } }, // no overflow in the sum
        { makePhrase ({ INT_MIN, 0 }), { 0, 0 } },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (test::degreesOf (inverted (c.input)), c.expected) << describe (c.input);
    }
}

TEST (InvertTest, RestsKeepTheirStoredDegreeAndNotesAreRecomputed)
{
    // The rest is given degree 8, and step 0 is given a stale note of 0, to see which fields
    // invert rewrites.
    auto input = makePhrase ({ 1, rest, 3 });
    input[1].degree = 8;
    input[0].midiNote = 0;

    const auto result = inverted (input);
    EXPECT_EQ (result[1].degree, 8);
    EXPECT_EQ (result[1].midiNote, 60);
    // Degrees 1 and 3 swap around their mean of 2, and both active notes are recomputed from the
    // new degrees rather than kept.
    EXPECT_EQ (result[0].midiNote, GeneratorEngine::degreeToMidi (3, {}));
    EXPECT_EQ (result[2].midiNote, GeneratorEngine::degreeToMidi (1, {}));
}

// Rounding and clamping lose information. Each of these phrases has an integer 2 × mean and
// mirrors inside 0..10 (0, 2, 4 has 2 × mean = 4 and maps to 4, 2, 0), so two inversions give back
// the original.
TEST (InvertTest, InvertingTwiceRestoresPhrasesThatNeedNoClampOrRounding)
{
    for (const auto& phrase : { makePhrase ({ 0, 2, 4 }), makePhrase ({ 3, rest, 5, 7, rest, 1 }),
                                makePhrase ({ 2, 6 }), makePhrase ({ 4, 4, 4 }) })
        EXPECT_EQ (describe (inverted (inverted (phrase))), describe (phrase));
}

TEST (InvertTest, SilentPhraseIsLeftUntouched)
{
    // With no active steps there is no mean, so nothing may change, not even the stale note 17.
    auto silent = makePhrase ({ rest, rest });
    silent[0].midiNote = 17;
    EXPECT_EQ (describe (inverted (silent)), describe (silent));
    EXPECT_TRUE (inverted ({}).empty());
}

//==============================================================================
TEST (TransposeTest, KeyMovesByTheSmallerInterval)
{
    // Both configs are minor pentatonic at octave index 2; only the key differs, A (9) versus C
    // (0).
    const auto aMinor = settings (9, 15, 2);
    const auto cMinor = settings (0, 15, 2);

    // A3 (57, degree 0) goes up three semitones to C4, degree 5 under root C3.
    auto up = transposed (makePhrase ({ 0 }, aMinor), aMinor, cMinor);
    // Going from A to C is either +3 or -9 semitones, and the smaller +3 wins. Note 60 is twelve
    // semitones above the new root 48, which is one octave of a five-degree scale, hence degree 5.
    EXPECT_EQ (up[0].midiNote, 60);
    EXPECT_EQ (up[0].degree, 5);

    // C3 (48) goes down three semitones to A2, one octave below the new root.
    auto down = transposed (makePhrase ({ 0 }, cMinor), cMinor, aMinor);
    EXPECT_EQ (down[0].midiNote, 45);
    EXPECT_EQ (down[0].degree, -5);

    // Six semitones apart moves up, seven moves down.
    EXPECT_EQ (transposed (makePhrase ({ 0 }, cMinor), cMinor, settings (6, 0, 2))[0].midiNote, 54);
    EXPECT_EQ (transposed (makePhrase ({ 0 }, cMinor), cMinor, settings (7, 15, 2))[0].midiNote, 43);
}

TEST (TransposeTest, NotesOutsideTheNewScaleGoToTheirNeighbourOrTheNearestTone)
{
    struct Case
    {
        int toScale;
        int pitchClass;
        int expected;
    };

    // Under the chromatic scale with root 48, each test note's pitch class equals its degree.
    const auto chromatic = settings (0, 0, 2); // root C3 = 48, so degree = pitch class

    for (const auto& c : { Case { 14, 3, 4 }, // Major Pentatonic: minor third to major third
                           Case { 14, 5, 4 }, // no neighbour, nearest
                           Case { 14, 10, 9 }, // neighbour 11 not in the scale, nearest 9
                           Case { 14, 0, 0 }, Case { 14, 7, 7 },
                           Case { 22, 7, 8 }, // Whole Tone: a tie between 6 and 8 goes up
                           Case { 22, 5, 6 }, // Whole Tone: 4 and 6 tie, 6 wins
                           Case { 35, 11, 7 }, // Power Fifths: never wraps to the root above
                           Case { 35, 1, 0 }, // neighbour 2 not in the scale, nearest is the root
                           Case { 1, 1, 2 }, // Major: neighbour 1 -> 2
                           Case { 1, 8, 9 }, // Major: neighbour 8 -> 9
                           Case { 1, 10, 11 }, // Major: neighbour 10 -> 11
                           Case { 2, 11, 10 }, // Natural Minor: neighbour 11 -> 10
                           Case { 41, 5, 6 }, // Diminished 7: 3 and 6 are 2 and 1 away
                           Case { 99, 4, 3 } }) // out of range: Minor Pentatonic, neighbour 3
    {
        // The same pitch class is tested in two octaves, so the snap must give the same offset
        // above 48 and above 60.
        const auto input = makePhrase ({ c.pitchClass, c.pitchClass + 12 }, chromatic);
        const auto to = settings (0, c.toScale, 2);
        const auto result = transposed (input, chromatic, to);

        EXPECT_EQ (result[0].midiNote, 48 + c.expected) << "scale " << c.toScale << " pc " << c.pitchClass;
        EXPECT_EQ (result[1].midiNote, 60 + c.expected) << "scale " << c.toScale << " pc " << c.pitchClass;
        EXPECT_EQ (result[0].degree, GeneratorEngine::midiToDegree (result[0].midiNote, to));
    }
}

TEST (TransposeTest, RootOctaveMovesByWholeOctavesAndClampsAtTheTop)
{
    // The settings differ only in root octave index, 2 versus 3, so active notes must rise by
    // exactly 12 semitones and keep their degrees.
    const auto c3 = settings (9, 15, 2);
    const auto c4 = settings (9, 15, 3);
    const auto input = makePhrase ({ 0, 3, 24, 25, rest }, c3);
    const auto result = transposed (input, c3, c4);

    EXPECT_EQ (result[0].midiNote, input[0].midiNote + 12);
    EXPECT_EQ (result[1].midiNote, input[1].midiNote + 12);
    EXPECT_EQ (result[0].degree, 0);
    EXPECT_EQ (result[1].degree, 3);
    EXPECT_EQ (result[2].midiNote, 127); // 115 + 12
    // 117 + 12 = 129 lies past the MIDI range and clamps to 127.
    EXPECT_EQ (result[3].midiNote, 127); // 117 + 12, clamped
    EXPECT_EQ (describe (result[4]), describe (input[4]));
}

TEST (TransposeTest, ActiveNotesLandOnScaleTonesUnlessClamped)
{
    // Eight settings spread over keys, scales and octaves; every ordered pair is transposed,
    // including each setting onto itself.
    const std::vector<GeneratorConfig> configs { settings (9, 15, 2), settings (0, 1, 0), settings (6, 22, 4),
                                                 settings (11, 35, 1), settings (3, 19, 3), settings (0, 0, 2),
                                                 settings (4, 41, 2), settings (7, 16, 0) };
    // High degrees such as 20 and 30, and the negative -3, push notes toward the MIDI limits,
    // where a clamped note may fall off the scale.
    const auto degrees = makePhrase ({ 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 20, 30, rest, -3 });

    for (const auto& from : configs)
    {
        auto input = degrees;
        GeneratorEngine::updateMidiNotes (input, from);

        for (const auto& to : configs)
        {
            const auto result = transposed (input, from, to);

            // Transposing onto identical settings must be a complete no-op.
            if (from == to)
            {
                EXPECT_EQ (describe (result), describe (input));
                continue;
            }

            for (std::size_t i = 0; i < result.size(); ++i)
            {
                const auto& step = result[i];

                if (! step.active)
                {
                    EXPECT_EQ (describe (step), describe (input[i]));
                    continue;
                }

                // Notes pinned at 0 or 127 are exempt from the scale check, because a clamped
                // limit need not be a scale tone.
                if (step.midiNote != 0 && step.midiNote != 127)
                {
                    EXPECT_TRUE (isScaleTone (step.midiNote, to)) << step.midiNote;
                }

                EXPECT_EQ (step.degree, GeneratorEngine::midiToDegree (step.midiNote, to));

                // Only the note and the degree change.
                auto expected = input[i];
                expected.midiNote = step.midiNote;
                expected.degree = step.degree;
                EXPECT_EQ (describe (step), describe (expected));
            }
        }
    }
}

TEST (TransposeTest, SameOrEquivalentSettingsChangeNothing)
{
    struct Case
    {
        GeneratorConfig from;
        GeneratorConfig to;
    };

    // Indices out of range sound as their clamped or default entry, so nothing may move.
    for (const auto& c : { Case { settings (9, 15, 2), settings (9, 15, 2) },
                           Case { settings (14, 15, 2), settings (11, 15, 2) },
                           Case { settings (-3, 15, 2), settings (0, 15, 2) },
                           Case { settings (9, 15, 7), settings (9, 15, 4) },
                           Case { settings (9, 15, -1), settings (9, 15, 0) },
                           Case { settings (9, 42, 2), settings (9, 15, 2) },
                           Case { settings (9, -1, 2), settings (9, 99, 2) } })
    {
        // Each pair sounds identical once its indices are clamped or defaulted, so the phrase must
        // come back unchanged, including step 1's off-degree note of 50.
        auto input = makePhrase ({ 0, 1, rest, 4, 9 }, c.from);
        input[1].midiNote = 50; // not the note the degree gives, so any re-snap would show
        EXPECT_EQ (describe (transposed (input, c.from, c.to)), describe (input));
    }

    // An empty phrase must stay empty even when every setting changes.
    EXPECT_TRUE (transposed ({}, settings (0, 15, 2), settings (5, 1, 3)).empty());
}

TEST (TransposeTest, OutOfRangeIndicesMoveByTheirClampedDifference)
{
    const auto cMinor = settings (0, 15, 2);

    // Key 14 sounds as B (11): to C it moves up one semitone, not down two.
    auto input = makePhrase ({ 0 }, settings (11, 15, 2));
    // Key 11 at octave index 2 puts degree 0 at 59, one semitone below C4 at 60.
    EXPECT_EQ (input[0].midiNote, 59);
    EXPECT_EQ (transposed (input, settings (14, 15, 2), cMinor)[0].midiNote, 60);

    // Octave 9 sounds as "C5": going to "C4" is one octave down, not five.
    auto high = makePhrase ({ 0 }, settings (0, 15, 4));
    // Octave index 4 puts C at 72, which is also where the clamped octave 9 sounds, so the input
    // is consistent with its from settings.
    EXPECT_EQ (high[0].midiNote, 72);
    EXPECT_EQ (transposed (high, settings (0, 15, 9), settings (0, 15, 3))[0].midiNote, 60);
}

TEST (TransposeTest, ExtremeStoredNotesAreClampedBeforeTheySnap)
{
    auto input = makePhrase ({ 0, 0 });
    // INT_MAX plus a 23-semitone shift cannot be computed in int, so the engine must clamp these
    // stored notes without overflowing on the way.
    input[0].midiNote = INT_MAX;
    input[1].midiNote = INT_MIN;

    // C3 to B5 shifts by 23 semitones; the sums clamp to 127 and 0 before snapping to the new scale.
    const auto to = settings (11, 15, 4); // root 83
    const auto result = transposed (input, settings (0, 15, 2), to);
    EXPECT_EQ (result[0].midiNote, 126); // 127 is pitch class 8 above B, nearest tone 7
    EXPECT_EQ (result[0].degree, GeneratorEngine::midiToDegree (126, to));
    EXPECT_EQ (result[1].midiNote, 0); // 83 - 84 clamps to 0
}

} // namespace
} // namespace QV
