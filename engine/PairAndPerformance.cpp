#include "EngineInternal.h"

#include <cmath>
#include <mutex>
#include <utility>

namespace QV
{

namespace
{
// Every step whose position is a multiple of this is a downbeat, which thinning never removes.
constexpr std::size_t stepsPerBeat = 4;

constexpr float filledGate = 0.75f;
constexpr float minimumGate = 0.1f;
constexpr float maximumGate = 2.5f;

//==============================================================================
void applyDensity (std::vector<Step>& phrase, float density, Rng& rng) noexcept
{
    // A NaN density fails both comparisons and so leaves the rhythm alone, like 0.5.
    const float centred = density - 0.5f;

    if (centred < 0.0f)
    {
        const float removeChance = centred * -1.5f;

        for (std::size_t i = 0; i < phrase.size(); ++i)
            if (i % stepsPerBeat != 0 && phrase[i].active && chance (removeChance, rng))
                phrase[i].active = false;
    }
    else if (centred > 0.0f)
    {
        const float fillChance = centred * 1.4f;

        if (! phrase[0].active && chance (fillChance, rng))
        {
            phrase[0].active = true;
            phrase[0].degree = 0;
            phrase[0].gate = filledGate;
        }

        for (std::size_t i = 1; i < phrase.size(); ++i)
        {
            if (! phrase[i].active && chance (fillChance, rng))
            {
                phrase[i].active = true;
                phrase[i].degree = phrase[i - 1].degree;
                phrase[i].gate = filledGate;
            }
        }
    }
}

/** The scaled gate, always finite and within 0.1..2.5. A restored state may carry a NaN gate
    or length; NaN would pass any pair of comparisons, so each takes its default instead, and
    the one product that is still undefined (zero times infinity) counts as the shortest gate.
*/
float scaledGate (float gate, float noteLength) noexcept
{
    const float safeGate = std::isnan (gate) ? Step().gate : gate;
    const float safeLength = std::isnan (noteLength) ? PerformanceParams().noteLength : noteLength;
    const float product = safeGate * safeLength;

    if (! (product >= minimumGate))
        return minimumGate;

    if (product > maximumGate)
        return maximumGate;

    return product;
}

void applyOctaveJumps (std::vector<Step>& phrase, float octaveJump, Rng& rng) noexcept
{
    // NaN would still cost one draw per active step inside chance; it means no jumps instead.
    const float jumpChance = std::isnan (octaveJump) ? 0.0f : octaveJump * 0.65f;

    for (auto& step : phrase)
    {
        if (step.active && chance (jumpChance, rng))
            step.octaveOffset = randChoice ({ -12, 12, 24 }, rng);
        else
            step.octaveOffset = 0;
    }
}

/** A generator seeded with the seed. Seeding the Mersenne Twister is most of what a
    performance costs, and the processor derives its performed phrases with the same two
    seeds every time (100 for the call, 200 for the response), so those two seeded states are
    made once and copied: the result is the same generator, without the wait on the audio thread.
*/
Rng seededGenerator (std::uint32_t seed) noexcept
{
    static const Rng callLane (100u);
    static const Rng responseLane (200u);

    if (seed == 100u)
        return callLane;

    if (seed == 200u)
        return responseLane;

    return Rng (seed);
}

void applyResolve (std::vector<Step>& phrase, const GeneratorConfig& config, float resolve) noexcept
{
    auto& last = phrase.back();

    if (resolve > 0.7f)
    {
        last.active = true;
        last.degree = 0;
        last.accent = true;
        last.octaveOffset = 0;
    }
    else if (resolve < 0.3f)
    {
        const int size = scaleSize (config.scaleIndex);
        last.degree = size < 5 ? size - 1 : 4;
    }
}

/** The generator behind seed 0 and the first seed of every instance, and its lock.
    juce::Random is not safe to draw from on two threads at once, and a host project often
    holds several instances; a lock of any one instance would not keep the others out.
*/
struct SharedGenerator
{
    std::mutex lock;
    juce::Random random; // seeded from the clock, the same way on every JUCE version
};

SharedGenerator& sharedGenerator()
{
    static SharedGenerator shared;
    return shared;
}
} // namespace

//==============================================================================
std::uint32_t GeneratorEngine::drawSharedSeed()
{
    auto& shared = sharedGenerator();
    const std::lock_guard<std::mutex> lock (shared.lock);
    return static_cast<std::uint32_t> (shared.random.nextInt());
}

juce::Random GeneratorEngine::copyOfSharedGenerator()
{
    auto& shared = sharedGenerator();
    const std::lock_guard<std::mutex> lock (shared.lock);
    return shared.random;
}

void GeneratorEngine::generatePair (const GeneratorConfig& config, std::vector<Step>& call,
                                    std::vector<Step>& response, std::uint32_t seed)
{
    if (seed == 0)
        seed = drawSharedSeed();

    Rng rng (seed);
    auto newCall = buildCall (config, rng);
    auto newResponse = buildResponse (newCall, config, rng);

    // Both are built before either is replaced, so a failure leaves the caller's pair whole.
    call = std::move (newCall);
    response = std::move (newResponse);
}

void GeneratorEngine::applyPerformance (std::vector<Step>& phrase, const GeneratorConfig& config,
                                        const PerformanceParams& performance, std::uint32_t seed) noexcept
{
    if (phrase.empty())
        return;

    auto rng = seededGenerator (seed);

    applyDensity (phrase, performance.density, rng);

    for (auto& step : phrase)
        step.gate = scaledGate (step.gate, performance.noteLength);

    applyOctaveJumps (phrase, performance.octaveJump, rng);
    applyResolve (phrase, config, performance.resolve);
    updateMidiNotes (phrase, config);
}

} // namespace QV
