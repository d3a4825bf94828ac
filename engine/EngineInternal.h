#pragma once

// The engine's internal helpers: the random draw primitives on which every generated
// phrase depends, and the pieces that several builders share. Tests include this header
// to count draws; nothing outside the engine and its tests should.

#include "GeneratorEngine.h"

#include <cstddef>
#include <initializer_list>
#include <vector>

namespace QV
{

//==============================================================================
// Random draws. Each consumes the generator exactly as its definition says, including
// the cases that consume nothing; one draw per statement, never two in one expression.

/** An int in lo..hi: masked rejection over the lowest bits; no draw when the range holds one value.
    An inverted range (hi < lo) holds none: it gives lo, also without a draw. */
int randInt (int lo, int hi, Rng& rng) noexcept;

/** One output u formed as a unit value: float (u) * 2^-32, in single precision. */
float unitValue (Rng& rng) noexcept;

/** p <= 0 is false and p >= 1 true, both without a draw; otherwise p > unitValue. */
bool chance (float p, Rng& rng) noexcept;

/** One value of a list; an empty list gives 0 and a one-element list its value, both without a draw. */
int randChoice (const int* values, std::size_t count, Rng& rng) noexcept;
int randChoice (std::initializer_list<int> values, Rng& rng) noexcept;
int randChoice (const std::vector<int>& values, Rng& rng) noexcept;

/** A shuffled copy of the list, cut to its first n values when n is smaller than its size (none when n < 0). */
std::vector<int> pickN (const std::vector<int>& values, int n, Rng& rng);

//==============================================================================
// Articulation of one step from the five articulation settings; always overwrites the
// four outputs and draws only for an active step.
void articulationForStep (int stepIndex, bool active, const GeneratorConfig& config,
                          float& gate, bool& accent, bool& slide, bool& tie, Rng& rng) noexcept;

} // namespace QV
