#include "EngineInternal.h"

#include <algorithm>
#include <climits>
#include <utility>

namespace QV
{

int randInt (int lo, int hi, Rng& rng) noexcept
{
    // Wide arithmetic: lo = INT_MIN, hi = INT_MAX spans 2^32 values, which no int holds.
    const auto lower = static_cast<std::int64_t> (lo);
    const auto range = static_cast<std::int64_t> (hi) - lower + 1;

    // One value needs no draw; an inverted range has no value to choose, so it answers lo
    // without touching the generator rather than looping or indexing out of bounds.
    if (range <= 1)
        return lo;

    const auto largest = static_cast<std::uint64_t> (range - 1);
    int bits = 0;

    while ((largest >> bits) != 0)
        ++bits;

    const auto mask = (std::uint64_t { 1 } << bits) - 1;

    for (;;)
    {
        const auto u = static_cast<std::uint64_t> (static_cast<std::uint32_t> (rng())) & mask;

        if (u < static_cast<std::uint64_t> (range))
            return static_cast<int> (lower + static_cast<std::int64_t> (u));
    }
}

float unitValue (Rng& rng) noexcept
{
    // The conversion rounds to nearest, so an output close to 2^32 gives exactly 1.0f;
    // saved projects depend on this exact value, so it stays as it is.
    const auto u = static_cast<std::uint32_t> (rng());
    return static_cast<float> (u) * 0x1p-32f;
}

bool chance (float p, Rng& rng) noexcept
{
    if (p <= 0.0f)
        return false;

    if (p >= 1.0f)
        return true;

    const auto f = unitValue (rng);
    return p > f;
}

int randChoice (const int* values, std::size_t count, Rng& rng) noexcept
{
    if (values == nullptr || count == 0)
        return 0;

    const auto last = static_cast<int> (std::min<std::size_t> (count - 1, static_cast<std::size_t> (INT_MAX)));
    const auto index = randInt (0, last, rng);
    return values[static_cast<std::size_t> (index)];
}

int randChoice (std::initializer_list<int> values, Rng& rng) noexcept
{
    return randChoice (values.begin(), values.size(), rng);
}

int randChoice (const std::vector<int>& values, Rng& rng) noexcept
{
    return randChoice (values.data(), values.size(), rng);
}

std::vector<int> pickN (const std::vector<int>& values, int n, Rng& rng)
{
    std::vector<int> result (values);
    const auto size = result.size();

    for (std::size_t k = 0; k + 1 < size; ++k)
    {
        const auto span = std::min<std::size_t> (size - 1 - k, static_cast<std::size_t> (INT_MAX));
        const auto j = static_cast<std::size_t> (randInt (0, static_cast<int> (span), rng));

        if (j != 0)
            std::swap (result[k], result[k + j]);
    }

    // A negative count keeps nothing rather than being read as a huge size.
    if (n < 0)
        result.clear();
    else if (static_cast<std::size_t> (n) < size)
        result.resize (static_cast<std::size_t> (n));

    return result;
}

} // namespace QV
