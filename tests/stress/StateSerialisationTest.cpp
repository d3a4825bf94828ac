// Saves and restores from host threads while the audio thread plays. Two states A and B
// differ in every saved part; their restores and saves must not mix: every save holds the
// whole of A or the whole of B, and so does the live state at the end. The verdict is the
// same on every run: the loops are bounded by counts, and with the state calls serialised no
// interleaving can mix the two.

#include "tests/processor/SavedStateTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace QV
{
namespace
{
using Blob = std::vector<std::uint8_t>;
using statetest::setParameter;

/** A state that differs from the other seed's in every part: the nine parameters, the model
    and the slots. Its performance values are the parameters' own, so the audio thread, which
    copies the parameters into them every block, changes nothing that a save writes. */
Blob distinctState (int seed)
{
    QuorvelAudioProcessor source;
    const bool odd = (seed & 1) != 0;
    setParameter (source, "density", odd ? 0.3f : 0.8f);
    setParameter (source, "noteLength", odd ? 0.5f : 1.7f);
    setParameter (source, "octaveJump", odd ? 0.1f : 0.9f);
    setParameter (source, "resolve", odd ? 0.2f : 0.7f);
    setParameter (source, "cutoff", odd ? 400.0f : 9000.0f);
    setParameter (source, "resonance", odd ? 0.1f : 0.9f);
    setParameter (source, "decay", odd ? 0.1f : 1.2f);
    setParameter (source, "drive", odd ? 1.2f : 3.6f);
    setParameter (source, "syncMode", odd ? 1.0f : 2.0f);

    auto snapshot = statetest::distinctSnapshot (seed);
    snapshot.perf.density = source.apvts.getRawParameterValue ("density")->load();
    snapshot.perf.noteLength = source.apvts.getRawParameterValue ("noteLength")->load();
    snapshot.perf.octaveJump = source.apvts.getRawParameterValue ("octaveJump")->load();
    snapshot.perf.resolve = source.apvts.getRawParameterValue ("resolve")->load();

    statetest::makeCurrent (source, statetest::distinctSnapshot (seed + 100));
    source.saveToPresetSlot (odd ? 1 : 6);
    statetest::makeCurrent (source, snapshot);

    // As a fresh instance saves it after a restore: the bytes that every restore of it saves.
    QuorvelAudioProcessor reader;
    statetest::restore (reader, statetest::stateOf (source));
    return statetest::stateOf (reader);
}

/** The audio thread: a playing transport, block after block, until told to stop. */
class AudioThread
{
public:
    explicit AudioThread (QuorvelAudioProcessor& p) : processor (p), thread ([this]
                                                                             { run(); }) {}

    ~AudioThread()
    {
        stop = true;
        thread.join();
    }

private:
    void run()
    {
        statetest::ScriptedPlayHead playHead;
        processor.setPlayHead (&playHead);
        processor.prepareToPlay (48000.0, 64);
        juce::AudioBuffer<float> buffer (2, 64);
        juce::MidiBuffer midi;

        while (! stop)
        {
            midi.clear();
            processor.processBlock (buffer, midi);
            playHead.ppq += 64.0 / 48000.0 * playHead.bpm / 60.0;
        }

        processor.setPlayHead (nullptr);
    }

    QuorvelAudioProcessor& processor;
    std::atomic<bool> stop { false };
    std::thread thread;
};

struct Outcome
{
    int saves = 0, mixedSaves = 0;
    bool liveStateWhole = false;
};

/** Restoring threads take turns with A and B; one thread saves until they are done. */
Outcome restoreAndSaveAtOnce (int restoringThreads, int restoresEach)
{
    const auto a = distinctState (1);
    const auto b = distinctState (2);
    EXPECT_NE (a, b);

    QuorvelAudioProcessor processor;
    statetest::restore (processor, a);
    EXPECT_EQ (statetest::stateOf (processor), a) << "a restore of A must save as A";

    Outcome outcome;
    {
        const AudioThread audio (processor);
        std::atomic<int> restorersLeft { restoringThreads };
        std::vector<std::thread> restorers;

        for (int t = 0; t < restoringThreads; ++t)
        {
            restorers.emplace_back ([&, t]
                                    {
                                        for (int i = 0; i < restoresEach; ++i)
                                            statetest::restore (processor, (i + t) % 2 == 0 ? b : a);

                                        --restorersLeft; });
        }

        while (restorersLeft > 0 || outcome.saves < 50)
        {
            const auto saved = statetest::stateOf (processor);
            ++outcome.saves;
            outcome.mixedSaves += saved != a && saved != b ? 1 : 0;
        }

        for (auto& restorer : restorers)
            restorer.join();
    }

    const auto live = statetest::stateOf (processor);
    outcome.liveStateWhole = live == a || live == b;
    return outcome;
}

TEST (StateSerialisation, ASaveDuringRestoresHoldsOneWholeState)
{
    const auto outcome = restoreAndSaveAtOnce (1, 1500);
    EXPECT_EQ (outcome.mixedSaves, 0) << "of " << outcome.saves << " saves";
    EXPECT_TRUE (outcome.liveStateWhole);
}

TEST (StateSerialisation, TwoRestoringThreadsLeaveOneWholeState)
{
    for (int round = 0; round < 10; ++round)
    {
        const auto outcome = restoreAndSaveAtOnce (2, 150);
        EXPECT_EQ (outcome.mixedSaves, 0) << "of " << outcome.saves << " saves, round " << round;
        ASSERT_TRUE (outcome.liveStateWhole) << "round " << round;
    }
}

} // namespace
} // namespace QV
