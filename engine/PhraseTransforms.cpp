/*
 * Applies random edits and whole-phrase transforms to a step phrase in place. mutatePhrase scales
 * an amount to a number of steps, routes to one of six mutation helpers by target name, and then
 * recomputes MIDI notes from the new degrees. invert follows the same degree-first path. shift
 * only rotates the steps. transposePhraseToScale runs the other way: it moves each stored MIDI
 * note by the key and octave change, snaps it onto the new scale, and derives the degree from the
 * resulting note.
 */
#include "EngineInternal.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace QV
{

namespace
{
// How many steps one mutation touches, by amount ("Tiny" .. "Brutal").
constexpr std::array<int, 5> stepsPerAmount { 1, 2, 3, 5, 8 };

// Highest degree that an offset-based mutation (offsetDegree) may produce.
constexpr int mutationCeiling = 11;
// The ceiling for inverted degrees, one below the mutation ceiling.
constexpr int inversionCeiling = 10;

/** degree + delta clamped to 0..ceiling; a restored degree may sit at either end of int. */
int offsetDegree (int degree, int delta, int ceiling) noexcept
{
    // Summing in 64 bits means a restored degree near INT_MAX plus a positive delta clamps to the
    // ceiling instead of overflowing. For example, degree INT_MAX with delta 2 gives
    // mutationCeiling.
    const auto wide = static_cast<std::int64_t> (degree) + delta;
    return static_cast<int> (std::clamp<std::int64_t> (wide, 0, ceiling));
}

// Every index 0..length-1. It is the draw pool for mutations that may also touch silent steps.
std::vector<int> allPositions (std::size_t length)
{
    std::vector<int> positions (length);

    for (std::size_t i = 0; i < length; ++i)
        positions[i] = static_cast<int> (i);

    return positions;
}

// Indices of active steps only, in phrase order, so pickN never picks a silent step from this
// list.
std::vector<int> activePositions (const std::vector<Step>& phrase)
{
    std::vector<int> positions;
    positions.reserve (phrase.size());

    for (std::size_t i = 0; i < phrase.size(); ++i)
        if (phrase[i].active)
            positions.push_back (static_cast<int> (i));

    return positions;
}

// Caps the requested count at what is available. For example, 8 steps to touch with 5 active steps
// gives 5.
int countFor (int stepsToTouch, std::size_t available) noexcept
{
    return static_cast<int> (std::min (static_cast<std::size_t> (stepsToTouch), available));
}

//==============================================================================
void mutateEnding (std::vector<Step>& phrase, int stepsToTouch, Rng& rng)
{
    // Works on the tail of the phrase: stepsToTouch + 1 steps, capped at the phrase length.
    const auto len = phrase.size();
    // Example: length 16 with amount index 2 (3 steps) gives count 4, so i runs 12..15. Because
    // count never exceeds len, len - count cannot wrap.
    const auto count = std::min (static_cast<std::size_t> (stepsToTouch) + 1, len);

    for (auto i = len - count; i < len; ++i)
    {
        // Each tail step is rewritten only with 65% chance, so the number of changed steps varies
        // from call to call.
        if (! chance (0.65f, rng))
            continue;

        auto& step = phrase[i];
        const bool isLast = i == len - 1;
        step.active = true;
        // 0 appears twice in the list, so it is drawn twice as often as 4 or 1.
        step.degree = std::clamp (randChoice ({ 0, 4, 1, 0 }, rng), 0, mutationCeiling);
        // Only the final step gets a full gate and an accent. Earlier tail steps get a shorter
        // gate and lose any accent.
        step.gate = isLast ? 1.0f : 0.75f;
        step.accent = isLast;
    }
}

void mutateMotif (std::vector<Step>& phrase, int stepsToTouch, Rng& rng)
{
    // Works from the start of the phrase on the first stepsToTouch + 1 steps, capped at the phrase
    // length.
    const auto count = std::min (static_cast<std::size_t> (stepsToTouch) + 1, phrase.size());

    for (std::size_t i = 0; i < count; ++i)
    {
        auto& step = phrase[i];

        if (step.active)
        {
            // Active steps move by 1 or 2 degrees either way, never by 0, and may also flip accent
            // and slide.
            step.degree = offsetDegree (step.degree, randChoice ({ -2, -1, 1, 2 }, rng), mutationCeiling);

            if (chance (0.4f, rng))
                step.accent = ! step.accent;

            if (chance (0.3f, rng))
                step.slide = ! step.slide;
        }
        else if (chance (0.35f, rng))
        {
            // A silent step is revived with 35% chance on degree 0, 2 or 4. Its accent and slide
            // keep whatever they held.
            step.active = true;
            step.degree = randChoice ({ 0, 2, 4 }, rng);
            step.gate = 0.82f;
        }
    }
}

void mutateRhythm (std::vector<Step>& phrase, int stepsToTouch, Rng& rng)
{
    const auto len = phrase.size();
    // Positions come from all steps, so silent steps can be filled as well as active ones thinned.
    const auto chosen = pickN (allPositions (len), countFor (stepsToTouch, len), rng);

    for (const int position : chosen)
    {
        const auto p = static_cast<std::size_t> (position);
        // The 60% draw is taken before branching, so every chosen position consumes it whichever
        // branch runs.
        const bool hit = chance (0.6f, rng);
        auto& step = phrase[p];

        // An active step is either silenced, or, on a miss, swapped one place later when that
        // neighbour is silent. The swap moves the whole Step, so a later chosen index may now hold
        // the moved step.
        if (step.active)
        {
            if (hit)
                step.active = false;
            else if (p + 1 < len && ! phrase[p + 1].active)
                std::swap (step, phrase[p + 1]);
        }
        else if (hit)
        {
            step.active = true;
            step.gate = 0.82f;
            step.accent = chance (0.25f, rng);
            // A revived step repeats the preceding active degree, or degree 0 at the start or
            // after a rest.
            step.degree = (p > 0 && phrase[p - 1].active) ? phrase[p - 1].degree : 0;
        }
    }
}

void mutatePitch (std::vector<Step>& phrase, int stepsToTouch, Rng& rng)
{
    auto candidates = activePositions (phrase);

    // With no active step, step 0 is forced on at degree 0 so there is always one note to move.
    // mutatePhrase's empty check makes phrase[0] exist.
    if (candidates.empty())
    {
        phrase[0].active = true;
        phrase[0].degree = 0;
        candidates.push_back (0);
    }

    const auto chosen = pickN (candidates, countFor (stepsToTouch, candidates.size()), rng);

    for (const int position : chosen)
    {
        auto& step = phrase[static_cast<std::size_t> (position)];
        // Shifts by 1 to 3 degrees either way, never by 0.
        step.degree = offsetDegree (step.degree, randChoice ({ -3, -2, -1, 1, 2, 3 }, rng), mutationCeiling);
    }
}

void mutateArticulation (std::vector<Step>& phrase, int stepsToTouch, Rng& rng)
{
    static constexpr std::array<float, 4> gates { 0.35f, 0.65f, 0.85f, 1.25f };

    const auto candidates = activePositions (phrase);

    // Unlike mutatePitch, nothing is seeded when every step is silent.
    if (candidates.empty())
        return;

    const auto chosen = pickN (candidates, countFor (stepsToTouch, candidates.size()), rng);

    for (const int position : chosen)
    {
        auto& step = phrase[static_cast<std::size_t> (position)];
        // randInt (0, 3) covers exactly the four gate lengths.
        step.gate = gates[static_cast<std::size_t> (randInt (0, 3, rng))];
        step.accent = chance (0.35f, rng);
        step.slide = chance (0.3f, rng);
    }
}

void mutateWhole (std::vector<Step>& phrase, int stepsToTouch, Rng& rng)
{
    static constexpr std::array<float, 3> gates { 0.4f, 0.75f, 1.0f };

    const auto len = phrase.size();
    const auto chosen = pickN (allPositions (len), countFor (stepsToTouch, len), rng);

    for (const int position : chosen)
    {
        auto& step = phrase[static_cast<std::size_t> (position)];
        // Silencing an active step is less likely (25%) than reviving a silent one (45%).
        const bool hit = chance (step.active ? 0.25f : 0.45f, rng);

        if (step.active)
        {
            if (hit)
            {
                step.active = false;
                continue;
            }

            // An active step that survives is retuned by 1 or 2 degrees and re-gated, and may flip
            // accent and slide.
            step.degree = offsetDegree (step.degree, randChoice ({ -2, -1, 1, 2 }, rng), mutationCeiling);
            step.gate = gates[static_cast<std::size_t> (randInt (0, 2, rng))];

            if (chance (0.35f, rng))
                step.accent = ! step.accent;

            if (chance (0.25f, rng))
                step.slide = ! step.slide;
        }
        else if (hit)
        {
            step.active = true;
            step.degree = randChoice ({ 0, 2, 4, 7 }, rng);
            step.gate = 0.82f;
            step.accent = chance (0.3f, rng);
        }
    }
}

//==============================================================================
// The pitch class a transposed note moves to when its own is not in the new scale; -1 for none.
constexpr std::array<int, 12> neighbourPitchClass { -1, 2, 1, 4, 3, -1, 7, -1, 9, 8, 11, 10 };

// Linear search, because a scale holds only a handful of intervals.
bool scaleContains (const std::vector<int>& intervals, int pitchClass) noexcept
{
    return std::find (intervals.begin(), intervals.end(), pitchClass) != intervals.end();
}

// Tries the pitch class itself first, then its table neighbour, then the nearest scale interval. A
// pitch class already in the scale never moves.
int targetPitchClass (const std::vector<int>& intervals, int pitchClass) noexcept
{
    if (scaleContains (intervals, pitchClass))
        return pitchClass;

    const int neighbour = neighbourPitchClass[static_cast<std::size_t> (pitchClass)];

    if (neighbour >= 0 && scaleContains (intervals, neighbour))
        return neighbour;

    // Nearest within the octave; "<=" hands a tie to the later, higher interval.
    int best = pitchClass;
    // Any scale interval beats this starting distance. With an empty interval list, the pitch
    // class comes back unchanged.
    int bestDistance = 999;

    for (const int interval : intervals)
    {
        // Example, when the first two tries fail: pitch class 5 with intervals {0, 3, 7} gives
        // distances 5, 2 and 2. The tie goes to 7.
        const int distance = std::abs (pitchClass - interval);

        if (distance <= bestDistance)
        {
            best = interval;
            bestDistance = distance;
        }
    }

    return best;
}

// The key and the root octave as every pitch computation sees them.
int effectiveKey (const GeneratorConfig& config) noexcept { return std::clamp (config.keyIndex, 0, 11); }
// Root octave clamped to 0..4, read the same way by both configs in transposePhraseToScale.
int effectiveOctave (const GeneratorConfig& config) noexcept { return std::clamp (config.rootOctaveIndex, 0, 4); }

// Two indices name the same scale when the lookup, with its fallback, lands on the same entry.
bool sameScale (const GeneratorConfig& a, const GeneratorConfig& b) noexcept
{
    return &scaleIntervals (a.scaleIndex) == &scaleIntervals (b.scaleIndex);
}

// Rounds toward negative infinity, where C++ truncates toward zero. For example, -1/12 gives 0 in
// C++ and is corrected to -1, while -12/12 stays -1 because there is no remainder.
int floorDivide (int value, int divisor) noexcept
{
    const int quotient = value / divisor;
    return (value % divisor != 0 && value < 0) ? quotient - 1 : quotient;
}
} // namespace

//==============================================================================
void GeneratorEngine::mutatePhrase (std::vector<Step>& phrase, const GeneratorConfig& config,
                                    const juce::String& target, int amountIndex, Rng& rng)
{
    // Needed because mutatePitch writes phrase[0] when no step is active.
    if (phrase.empty())
        return;

    // The clamp keeps the table index in range. For example, amount index 3 touches 5 steps and 9
    // touches 8.
    const int stepsToTouch = stepsPerAmount[static_cast<std::size_t> (std::clamp (amountIndex, 0, 4))];

    // Exact string match. Any unrecognised target falls through to mutateWhole.
    if (target == "Ending only")
        mutateEnding (phrase, stepsToTouch, rng);
    else if (target == "Motif only")
        mutateMotif (phrase, stepsToTouch, rng);
    else if (target == "Rhythm only")
        mutateRhythm (phrase, stepsToTouch, rng);
    else if (target == "Pitch only")
        mutatePitch (phrase, stepsToTouch, rng);
    else if (target == "Articulation only")
        mutateArticulation (phrase, stepsToTouch, rng);
    else
        mutateWhole (phrase, stepsToTouch, rng);

    // Mutations change only degrees and flags, so MIDI notes are rebuilt from the degrees
    // afterwards.
    updateMidiNotes (phrase, config);
}

void GeneratorEngine::shift (std::vector<Step>& phrase, int steps) noexcept
{
    if (phrase.empty() || steps == 0)
        return;

    const auto len = static_cast<std::int64_t> (phrase.size());
    // Normalises any step count into 0..len-1. For example, len 8 with steps 3 makes element 3 the
    // new first step (content moves earlier). Steps -3 gives ((-3 % 8) + 8) % 8 = 5, moving
    // content 3 places later.
    const auto start = ((static_cast<std::int64_t> (steps) % len) + len) % len;
    std::rotate (phrase.begin(), phrase.begin() + static_cast<std::ptrdiff_t> (start), phrase.end());
}

void GeneratorEngine::invert (std::vector<Step>& phrase, const GeneratorConfig& config) noexcept
{
    // The mean uses active steps only, and the sum is taken in 64 bits so restored huge degrees
    // cannot overflow.
    std::int64_t sum = 0;
    int count = 0;

    for (const auto& step : phrase)
    {
        if (step.active)
        {
            sum += step.degree;
            ++count;
        }
    }

    // With no active step the phrase, including its MIDI notes, is left untouched.
    if (count == 0)
        return;

    // Example: active degrees 2, 4 and 9 give mean 5, and they mirror to 8, 6 and 1.
    const float mean = static_cast<float> (sum) / static_cast<float> (count);

    for (auto& step : phrase)
    {
        if (! step.active)
            continue;

        // Clamped while still a float: a huge restored degree mirrors to a value no int holds.
        const float mirrored = std::round (mean - (static_cast<float> (step.degree) - mean));
        step.degree = static_cast<int> (std::clamp (mirrored, 0.0f, static_cast<float> (inversionCeiling)));
    }

    updateMidiNotes (phrase, config);
}

void GeneratorEngine::transposePhraseToScale (std::vector<Step>& phrase, const GeneratorConfig& oldConfig,
                                              const GeneratorConfig& newConfig) noexcept
{
    // Indices out of range are compared and subtracted as the pitch helpers read them, so a
    // stored value that sounds the same as the new one moves nothing.
    const int oldKey = effectiveKey (oldConfig);
    // Both configs are clamped the same way, so the shift below never exceeds what the pitch
    // helpers can sound.
    const int newKey = effectiveKey (newConfig);
    const int oldOctave = effectiveOctave (oldConfig);
    const int newOctave = effectiveOctave (newConfig);

    // The early return leaves MIDI notes and degrees alone when scale, key and octave all match.
    if (phrase.empty()
        || (sameScale (oldConfig, newConfig) && oldKey == newKey && oldOctave == newOctave))
        return;

    // The key moves by the smaller interval, at most a tritone either way.
    int keyShift = newKey - oldKey;

    // Wraps the key change into -6..6. For example, key 2 to key 11 is +9, which becomes -3. Key
    // 11 to key 2 is -9, which becomes +3.
    if (keyShift >= 7)
        keyShift -= 12;
    else if (keyShift < -6)
        keyShift += 12;

    // Each octave index step adds 12 semitones on top of the key shift.
    const int semitones = keyShift + 12 * (newOctave - oldOctave);
    const int root = rootMidi (newConfig);
    const auto& intervals = scaleIntervals (newConfig.scaleIndex);

    for (auto& step : phrase)
    {
        if (! step.active)
            continue;

        // The 64-bit sum keeps a restored out-of-range midiNote from overflowing before the clamp
        // to 0..127.
        const auto moved = static_cast<int> (std::clamp<std::int64_t> (static_cast<std::int64_t> (step.midiNote) + semitones, 0, 127));
        // Splits the moved note into an octave and a 0..11 pitch class relative to the new root.
        // For example, root 48 with moved 45 gives fromRoot -3, octave -1 and pitch class 9.
        const int fromRoot = moved - root;
        const int octave = floorDivide (fromRoot, 12);
        const int pitchClass = fromRoot - octave * 12;

        // The snapped pitch class can cross the root's octave edge, so the result is clamped to
        // 0..127 again.
        step.midiNote = std::clamp (root + 12 * octave + targetPitchClass (intervals, pitchClass), 0, 127);
        // Here the degree follows the MIDI note, the reverse of the mutate and invert path.
        step.degree = midiToDegree (step.midiNote, newConfig);
    }
}

} // namespace QV
