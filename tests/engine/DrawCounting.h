#pragma once

#include "EngineInternal.h"

#include <gtest/gtest.h>

namespace QV::testing
{

/** How many outputs took the generator from 'before' to 'after', or -1 if none up to the limit does. */
inline int outputsBetween (const Rng& before, const Rng& after, int limit = 10000)
{
    auto replay = before;

    for (int k = 0; k <= limit; ++k)
    {
        if (replay == after)
            return k;

        replay();
    }

    return -1;
}

/** A generator that has already produced 'skip' outputs of the given seed. */
inline Rng seededAt (std::uint32_t seed, unsigned long long skip = 0)
{
    Rng rng (seed);
    rng.discard (skip);
    return rng;
}

} // namespace QV::testing
