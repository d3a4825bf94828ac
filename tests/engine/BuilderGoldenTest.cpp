// Pinned phrases: a handful of settings and seeds whose calls and responses are fixed step for
// step and field for field. Saved projects derive their phrases again from the same seeds, so
// any change in what the builders draw, or in which order, must show here.

#include "DrawCounting.h"

#include <engine/EngineInternal.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <ostream>
#include <string>

namespace QV
{
namespace
{
using QV::testing::outputsBetween;

/** Every field of every step: "#" or "." for active, degree/note, gate, A S T flags, octave offset. */
std::string pinned (const std::vector<Step>& phrase)
{
    std::string text;

    for (const auto& step : phrase)
    {
        char buffer[96];
        std::snprintf (buffer, sizeof (buffer), "%s%s%d/%d@%.9g%s%s%s%s", text.empty() ? "" : " ",
                       step.active ? "#" : ".", step.degree, step.midiNote, (double) step.gate,
                       step.accent ? "A" : "", step.slide ? "S" : "", step.tie ? "T" : "",
                       step.octaveOffset != 0 ? ("^" + std::to_string (step.octaveOffset)).c_str() : "");
        text += buffer;
    }

    return text;
}

struct Golden
{
    const char* name;
    GeneratorConfig config;
    std::uint32_t seed;
    int callOutputs, responseOutputs; // generator outputs each builder consumes
    const char* call;
    const char* response;
};

GeneratorConfig defaults() { return {}; }

/** Four steps with articulation that draws nothing, so every draw is the builders' own. With
    seed 7 the call takes 30 outputs: two rhythm rolls (both on), the start degree 1 (after none
    rejected) and offset +1, then cell 0's rest, anchor and generic rolls fail and the pool gives
    4 (lift 0, no leap); cell 1 walks -1 (one rejection) and leaps -3 to 0; the layout keeps
    step 0, silences steps 1 and 3, drifts step 3 by the tail roll, and the restatement copies
    steps 0 and 1 over 2 and 3; the ending sounds the root. The response takes 8: steps 0 and 2
    go up 1 and 2 (one rejection each), neither snaps, and only step 2 is pulled, to 5.
*/
GeneratorConfig plainFourSteps()
{
    GeneratorConfig c;
    c.steps = 4;
    c.styleIndex = 38; // "Motif Study": family "other"
    c.responseStrategyIndex = 6; // "Answer upward"
    c.endingBehaviourIndex = 0; // "Resolve to root"
    c.notePoolModeIndex = 2; // {0, 1, 2, 4}
    c.gateFeelIndex = 2; // 0.82
    c.connectionFeelIndex = 6; // no change
    c.articulationProfileIndex = 0;
    c.slideProfileIndex = 0;
    c.accentProfileIndex = 5; // downbeats, without a draw
    return c;
}

GeneratorConfig technoLeaps()
{
    GeneratorConfig c;
    c.steps = 12;
    c.styleIndex = 10; // "Driving Techno"
    c.motifTypeIndex = 15; // "Leap then settle"
    c.contourPresetIndex = 7; // leaps
    c.registerProfileIndex = 2; // wide
    c.repetitionPresetIndex = 0; // restates with 0.9
    c.notePoolModeIndex = 0; // five shuffled degrees
    c.densityPresetIndex = 4;
    c.responseStrategyIndex = 20; // "Repeat then break"
    c.endingBehaviourIndex = 3; // "Rise into next phrase"
    return c;
}

GeneratorConfig houseBusy()
{
    GeneratorConfig c;
    c.steps = 8;
    c.styleIndex = 20; // "Jackin House"
    c.motifTypeIndex = 22; // "House bounce"
    c.contourPresetIndex = 1; // upward
    c.repetitionPresetIndex = 4; // varies by up to three
    c.densityPresetIndex = 5;
    c.keyIndex = 2; // "D"
    c.scaleIndex = 5; // "Dorian"
    c.responseStrategyIndex = 23; // "Busier answer"
    c.endingBehaviourIndex = 7; // "Strong cadence"
    return c;
}

GeneratorConfig raveEverything()
{
    GeneratorConfig c;
    c.steps = 16;
    c.styleIndex = 37; // "Hooverish Riff": family "rave"
    c.motifTypeIndex = 2; // "Syncopated"
    c.contourPresetIndex = 2; // downward
    c.densityPresetIndex = 3;
    c.repetitionPresetIndex = 3;
    c.registerProfileIndex = 2;
    c.scaleIndex = 0; // "Chromatic"
    c.rootOctaveIndex = 4; // "C5"
    c.responseStrategyIndex = 10; // "Invert contour"
    c.endingBehaviourIndex = 12; // "Response more tense than call"
    c.gateFeelIndex = 5; // a drawn gate
    c.connectionFeelIndex = 3;
    c.articulationProfileIndex = 2;
    c.slideProfileIndex = 5;
    c.accentProfileIndex = 4;
    return c;
}

GeneratorConfig acidDelayed()
{
    GeneratorConfig c;
    c.steps = 12;
    c.styleIndex = 4; // "Hypno Acid"
    c.motifTypeIndex = 18; // "Three-note hook"
    c.contourPresetIndex = 0; // free
    c.repetitionPresetIndex = 1;
    c.densityPresetIndex = 4;
    c.scaleIndex = 3; // "Harmonic Minor"
    c.responseStrategyIndex = 28; // "Delayed answer"
    c.endingBehaviourIndex = 8; // "Weak cadence"
    return c;
}

const Golden goldens[] {
    { "defaults", defaults(), 42, 120, 26,
      ".0/60@0.819999993 .0/60@0.819999993 #2/62@0.819999993 .0/60@0.819999993 .0/60@0.819999993 #2/62@0.819999993 .0/60@0.819999993 .0/60@0.819999993 #2/62@0.819999993A .0/60@0.819999993 .0/60@0.819999993 #2/62@1.04999995 .0/60@0.819999993 .0/60@0.819999993 #2/62@1.14999998S #0/57@0.819999993A",
      ".0/60@0.819999993 .0/60@0.819999993 #3/64@0.819999993 .0/60@0.819999993 .0/60@0.819999993 #2/62@0.819999993 .0/60@0.819999993 .0/60@0.819999993 #2/62@0.819999993A .0/60@0.819999993 .0/60@0.819999993 #3/64@0.819999993 .0/60@0.819999993 .0/60@0.819999993 #3/64@1.14999998S #0/57@0.819999993A" },
    { "plainFourSteps", plainFourSteps(), 7, 30, 8,
      "#4/67@0.819999993A .0/60@0.819999993 #4/67@0.819999993 #0/57@0.819999993",
      "#5/69@0.819999993A .0/60@0.819999993 #5/69@0.819999993A #0/57@0.819999993" },
    { "technoLeaps", technoLeaps(), 145, 141, 74,
      "#0/57@1.04999995A #2/62@1.04999995 #3/64@1.04999995 #0/57@1.04999995A #0/57@1.14999998A #2/62@1.04999995 #3/64@1.04999995A #0/57@0.620000005 #1/60@1.04999995A #2/62@0.620000005 #3/64@0.620000005 #4/67@1.04999995",
      "#0/57@1.04999995A #2/62@0.620000005 #3/64@1.04999995 #0/57@0.620000005A #0/57@1.14999998A #2/62@0.620000005 #3/64@1.04999995A #0/57@1.04999995A #1/60@1.04999995A #2/62@0.620000005 #5/69@0.620000005 #6/72@0.620000005A" },
    { "houseBusy", houseBusy(), 342, 91, 53,
      "#3/55@1.04999995A #1/52@1.04999995A #6/60@1.04999995A #4/57@1.04999995 #4/57@1.04999995AT #7/62@1.04999995T #5/59@1.04999995A #0/50@1.04999995A",
      "#3/55@1.04999995A #2/53@1.04999995A #5/59@1.04999995AT #4/57@1.04999995A #4/57@1.04999995A #4/57@1.04999995A #3/55@1.04999995A #0/50@1.04999995A" },
    { "raveEverything", raveEverything(), 161, 132, 66,
      "#4/85@1.17381835 #0/81@1.13612616A #4/85@1.04999995S #1/82@1.17381835 #1/82@1.13612616A #5/86@1.04999995S #2/83@1.17381835 #1/82@1.13612616A #4/85@1.04999995S #2/83@1.17381835 .1/60@1.13612616A #5/86@1.04999995S #0/81@1.17381835 #1/82@1.13612616A #3/84@1.04999995S #0/81@1.17381835",
      "#3/84@1.17381835 #2/83@1.13612616A #2/83@1.04999995S #3/84@1.17381835 #1/82@1.17381835 #5/86@1.13612616A #1/82@1.04999995S #3/84@1.17381835 #3/84@1.17381835 #3/84@1.13612616A #1/82@1.04999995S #4/85@1.17381835 #0/81@1.17381835 #5/86@1.13612616A #4/85@1.04999995S #5/86@1.17381835" },
    { "acidDelayed", acidDelayed(), 16, 154, 57,
      "#1/59@1.04999995AS #3/62@1.04999995AS #5/65@1.04999995 #7/69@1.04999995 #1/59@1.14999998A #4/64@1.04999995AS #6/68@1.04999995 #6/68@1.04999995 #1/59@1.04999995AST #3/62@0.819999993A #5/65@0.819999993 #5/65@1.04999995",
      ".4/60@1.04999995AS #4/64@1.04999995AST #6/68@1.04999995AS #4/64@1.04999995S #2/60@1.04999995 #4/64@1.14999998A #7/69@1.04999995A #3/62@1.04999995 #4/64@1.04999995 #7/69@1.04999995AT #6/68@0.819999993A #5/65@0.819999993" },
};

void PrintTo (const Golden& golden, std::ostream* os)
{
    *os << golden.name;
}

class BuilderGolden : public ::testing::TestWithParam<Golden>
{
};

TEST_P (BuilderGolden, CallAndResponseArePinned)
{
    const auto& golden = GetParam();
    Rng rng (golden.seed);

    auto before = rng;
    const auto call = GeneratorEngine::buildCall (golden.config, rng);
    EXPECT_EQ (pinned (call), golden.call);
    EXPECT_EQ (outputsBetween (before, rng, 1000), golden.callOutputs);

    before = rng;
    const auto response = GeneratorEngine::buildResponse (call, golden.config, rng);
    EXPECT_EQ (pinned (response), golden.response);
    EXPECT_EQ (outputsBetween (before, rng, 1000), golden.responseOutputs);
}

INSTANTIATE_TEST_SUITE_P (Pinned, BuilderGolden, ::testing::ValuesIn (goldens),
                          [] (const ::testing::TestParamInfo<Golden>& info)
                          { return std::string (info.param.name); });

//==============================================================================
// Answers to a call that a restored state brings: five steps, one rest, a degree at the
// 32-bit limit, with the default settings but for the strategy and the length.
struct RestoredGolden
{
    const char* name;
    int strategyIndex, steps;
    std::uint32_t seed;
    int outputs;
    const char* response;
};

std::vector<Step> restoredCall (const GeneratorConfig& config)
{
    std::vector<Step> call (5);
    call[0] = { true, 3, 0, 0.5f, true, false, false, 0 };
    call[1] = { false, 7, 0, 0.9f, false, false, false, 0 };
    call[2] = { true, INT_MAX, 0, 1.1f, false, true, false, 0 };
    call[3] = { true, 0, 0, 0.7f, false, false, true, 0 };
    call[4] = { true, 9, 0, 0.82f, false, false, false, 0 };
    GeneratorEngine::updateMidiNotes (call, config);
    return call;
}

const RestoredGolden restoredGoldens[] {
    { "mirror", 11, 12, 5, 44,
      "#7/74@0.5A .7/60@0.899999976 #0/57@1.10000002AS #10/81@0.699999988T #10/81@0.5A .7/60@0.899999976 #0/57@1.10000002S #10/81@0.699999988T #10/81@0.5A .7/60@0.899999976 #0/57@1.10000002S #0/57@0.699999988AT" },
    { "fragment", 30, 8, 6, 24,
      "#7/74@0.5A #1/60@0.899999976 #10/81@1.10000002S .0/60@0.699999988T .9/60@0.819999993 .0/60@0.819999993 #3/64@0.819999993 #4/67@0.819999993" },
    { "hookThenFill", 36, 16, 7, 27,
      "#3/64@0.5A .7/60@0.899999976 #10/81@1.10000002S #0/57@0.699999988T #9/79@0.819999993A .0/60@0.819999993 .0/60@0.819999993 .0/60@0.819999993 #5/69@0.5A .7/60@0.899999976 #10/81@1.10000002S #2/62@0.699999988T #1/60@0.5A .7/60@0.899999976 #10/81@1.10000002S #2/62@0.699999988T" },
    { "newContour", 1, 4, 8, 14,
      "#3/64@0.5A .7/60@0.899999976 #10/81@1.10000002S #0/57@0.699999988T" },
    { "copyNotes", 13, 12, 9, 39,
      "#3/64@0.5A #7/74@0.899999976 #10/81@1.10000002S #0/57@0.699999988AT #9/79@0.819999993 #0/57@0.819999993 .0/60@0.819999993 .0/60@0.819999993 #0/57@0.819999993A .0/60@0.819999993 #0/57@0.819999993 #0/57@0.819999993" },
};

void PrintTo (const RestoredGolden& golden, std::ostream* os)
{
    *os << golden.name;
}

class RestoredCallGolden : public ::testing::TestWithParam<RestoredGolden>
{
};

TEST_P (RestoredCallGolden, ResponseIsPinned)
{
    const auto& golden = GetParam();
    GeneratorConfig config;
    config.responseStrategyIndex = golden.strategyIndex;
    config.steps = golden.steps;

    Rng rng (golden.seed);
    const auto before = rng;
    const auto response = GeneratorEngine::buildResponse (restoredCall (config), config, rng);
    EXPECT_EQ (pinned (response), golden.response);
    EXPECT_EQ (outputsBetween (before, rng, 1000), golden.outputs);
}

INSTANTIATE_TEST_SUITE_P (Pinned, RestoredCallGolden, ::testing::ValuesIn (restoredGoldens),
                          [] (const ::testing::TestParamInfo<RestoredGolden>& info)
                          { return std::string (info.param.name); });

//==============================================================================
// Fingerprints: for every motif type and every response strategy, twelve phrases over a spread
// of settings (lengths, styles, pools, registers, contours, repetitions, densities, scales,
// endings and articulation), hashed. Any drift in a keyword rule, a table value or the order
// of draws changes the hash of the rows it reaches.
std::uint64_t hashed (const std::string& text, std::uint64_t hash)
{
    for (const unsigned char c : text)
    {
        hash ^= c;
        hash *= 1099511628211ull;
    }

    return hash;
}

constexpr std::uint64_t emptyHash = 14695981039346656037ull;
constexpr int phrasesPerRow = 12;

GeneratorConfig spreadConfig (int row, int k, int motifTypeIndex, int strategyIndex)
{
    static constexpr int lengths[] { 16, 12, 8, 4, 2, 5 };

    GeneratorConfig c;
    c.steps = lengths[k % 6];
    c.styleIndex = (k * 7 + row) % 46;
    c.notePoolModeIndex = k % 8;
    c.registerProfileIndex = k % 3;
    c.contourPresetIndex = (k + row) % 8;
    c.repetitionPresetIndex = k % 5;
    c.densityPresetIndex = (k * 5) % 6;
    c.scaleIndex = (k * 11 + row) % 42;
    c.endingBehaviourIndex = (k + 2 * row) % 13;
    c.motifTypeIndex = motifTypeIndex;
    c.responseStrategyIndex = strategyIndex;

    if (k % 4 == 3)
    {
        c.gateFeelIndex = 5;
        c.connectionFeelIndex = 3;
        c.articulationProfileIndex = 7;
        c.slideProfileIndex = 5;
        c.accentProfileIndex = 4;
    }

    return c;
}

const std::uint64_t callFingerprints[] {
    0x51a20c07a2f072e5ull,
    0x10058a54a9a65cf4ull,
    0x42ac0699099ad81eull,
    0x665576a43b45972bull,
    0x7eec9452eda0d01dull,
    0x2ca5af5ef0b31ed3ull,
    0xedfcf69a9d895b4cull,
    0x1113e7b15b21e37aull,
    0xca952b266ad239e1ull,
    0x8a6466a6914ea9b6ull,
    0x352145ef13476e00ull,
    0xb74b71f88937fe26ull,
    0x728c757673db21e3ull,
    0x123e7982dacb7afaull,
    0x7da38d1d70288923ull,
    0x8ad21f4869f2ba11ull,
    0x1fed994395fde613ull,
    0xcdae7ab668a6ed89ull,
    0x1074e15556781710ull,
    0x5ea0ef56039c2c00ull,
    0x0ab4bf85d802d707ull,
    0xf95011965361e559ull,
    0x99bc40c4380263feull,
    0x81faacc411294552ull,
    0x32207e87c68a6f26ull,
    0xf498757176db5665ull,
    0xd8b527febd608695ull,
    0x4635a80b8a2b0052ull,
};

const std::uint64_t responseFingerprints[] {
    0x4a0e02bb24d3e302ull,
    0x6892cedf02bcd47full,
    0x087548562aa3f52dull,
    0x2d7c6e35e4e894daull,
    0x6e0c9a4d6d1df200ull,
    0x612c76913977391aull,
    0x1952f71b7ada55ebull,
    0xfb431adffe4e694full,
    0x4aea31eb5170e5a1ull,
    0x660d27d4b4c2c88eull,
    0x6bb7abe326bf4d5cull,
    0x9c3273f8ec43d3beull,
    0xb47db18e355d6dd7ull,
    0xa2dd863fcf6a942aull,
    0xf0af2d4873816f77ull,
    0x462d09aadce79fa4ull,
    0x5a3315e42e2a56b7ull,
    0x6f7bf10eee7331b7ull,
    0x9e470be1d0be2ef1ull,
    0x1d6b63d5630f2abeull,
    0x45e0201e96d81751ull,
    0x9ec9ef06cc8c279full,
    0x82c289213823d7efull,
    0xe39fd3a83efbafa7ull,
    0x91d4b0d61eeaa906ull,
    0x3e4419b59ba97f9aull,
    0xcbc426f1997a8565ull,
    0x682ebf329d64c397ull,
    0x74bf9bd777b49b37ull,
    0x67dbcc0944cec47aull,
    0xf1ff7d0136426d3eull,
    0x921ce1d1000b6869ull,
    0x76bf93b591466cfbull,
    0xc3c153e82055ed6bull,
    0x885e31b499fe8951ull,
    0x6e52494ca5db74c6ull,
    0x4eb23a2fc34962a6ull,
    0x3a741138f1f97dfaull,
};

TEST (BuilderFingerprint, EveryMotifTypeBuildsItsPinnedCalls)
{
    ASSERT_EQ (std::size (callFingerprints), (size_t) GeneratorEngine::getMotifTypes().size());

    for (int row = 0; row < (int) std::size (callFingerprints); ++row)
    {
        auto hash = emptyHash;

        for (int k = 0; k < phrasesPerRow; ++k)
        {
            Rng rng ((std::uint32_t) (1000 * row + k));
            const auto config = spreadConfig (row, k, row, (k + row) % 38);
            hash = hashed (pinned (GeneratorEngine::buildCall (config, rng)) + "|", hash);
        }

        EXPECT_EQ (hash, callFingerprints[row]) << "motif type " << row << " \"" << GeneratorEngine::getMotifTypes()[row] << "\"";
    }
}

TEST (BuilderFingerprint, EveryStrategyBuildsItsPinnedResponses)
{
    ASSERT_EQ (std::size (responseFingerprints), (size_t) GeneratorEngine::getResponseStrategies().size());

    for (int row = 0; row < (int) std::size (responseFingerprints); ++row)
    {
        auto hash = emptyHash;

        for (int k = 0; k < phrasesPerRow; ++k)
        {
            Rng rng ((std::uint32_t) (1000 * row + k));
            const auto config = spreadConfig (row, k, (k * 3 + row) % 28, row);
            const auto call = GeneratorEngine::buildCall (config, rng);
            hash = hashed (pinned (GeneratorEngine::buildResponse (call, config, rng)) + "|", hash);
        }

        EXPECT_EQ (hash, responseFingerprints[row]) << "strategy " << row << " \"" << GeneratorEngine::getResponseStrategies()[row] << "\"";
    }
}

} // namespace
} // namespace QV
