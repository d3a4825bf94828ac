// Every thread that touches the model at once: the audio thread plays a moving transport and
// carries out queued new pairs, an editor thread runs the window's operations, and two host
// threads save and restore the state and automate parameters. Then two instances at once, as a
// host project holds them, each with its audio thread landing queued pairs while other threads
// ask for new pairs and roll the dice. Built with ThreadSanitizer this finds data races; in any
// build a watchdog turns a deadlock into a failure.

#include "tests/processor/SavedStateTestSupport.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <random>
#include <thread>

namespace QV
{
namespace
{
using Clock = std::chrono::steady_clock;

double stressSeconds()
{
    if (const char* text = std::getenv ("QUORVEL_STRESS_SECONDS"))
        return juce::jlimit (0.1, 600.0, juce::String (text).getDoubleValue());

    return 3.0;
}

struct Counters
{
    std::atomic<long> blocks { 0 }, editorOperations { 0 }, saves { 0 }, restores { 0 };
};

void runAudio (QuorvelAudioProcessor& processor, const std::atomic<bool>& stop, Counters& counters,
               double bpm = 600.0)
{
    statetest::ScriptedPlayHead playHead;
    playHead.bpm = bpm; // fast, so that global step 0 and its queued pairs come often
    processor.setPlayHead (&playHead);
    processor.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;

    while (! stop.load())
    {
        midi.clear();
        processor.processBlock (buffer, midi);
        playHead.ppq += 256.0 / 48000.0 * playHead.bpm / 60.0;
        ++counters.blocks;
    }

    processor.setPlayHead (nullptr);
}

void runEditor (QuorvelAudioProcessor& processor, const std::atomic<bool>& stop, Counters& counters)
{
    std::mt19937 rng (7u);
    const auto pick = [&rng] (int count)
    { return std::uniform_int_distribution<int> (0, count - 1) (rng); };

    while (! stop.load())
    {
        const auto operation = pick (14);

        switch (operation)
        {
            case 0:
            {
                auto config = processor.getConfig();
                config.keyIndex = pick (12); // records an undo step and transposes
                config.styleIndex = pick (46);
                processor.setConfig (config);
                break;
            }
            case 1:
            case 2:
            {
                // One draw per statement: the order of a call's arguments is unspecified.
                const auto tag = pick (100);
                const auto length = 1 + pick (16);
                const auto phrase = statetest::distinctPhrase (tag, length);

                if (operation == 1)
                    processor.setCallPhrase (phrase);
                else
                    processor.setResponsePhrase (phrase);

                break;
            }
            case 3:
                processor.generateNewPair();
                break;
            case 4:
                processor.undo();
                break;
            case 5:
                processor.redo();
                break;
            case 6:
                processor.saveToPresetSlot (pick (8));
                break;
            case 7:
                processor.loadPresetSlot (pick (8));
                break;
            case 8:
                processor.describePresetSlot (pick (8));
                break;
            case 9:
                processor.regenQueued = true;
                break;
            case 10:
                processor.lockStyle = pick (2) == 0;
                processor.muteAudio = pick (2) == 0;
                break;
            case 11:
            {
                const auto note = 40 + pick (40);
                processor.triggerPreviewNote (note, pick (2) == 0);
                break;
            }
            case 12:
                processor.panicRequested = true;
                break;
            default:
                processor.pushUndo();
                processor.applyCurrentPerformance();
                break;
        }

        ++counters.editorOperations;
    }
}

void runHost (QuorvelAudioProcessor& processor, const std::atomic<bool>& stop, Counters& counters, unsigned seed)
{
    std::mt19937 rng (seed);
    std::vector<std::vector<std::uint8_t>> blobs;

    // States of other instances, and one restore that the reader refuses.
    for (int i = 0; i < 3; ++i)
    {
        QuorvelAudioProcessor other;
        statetest::makeCurrent (other, statetest::distinctSnapshot ((int) seed + i));
        other.saveToPresetSlot (i);
        blobs.push_back (statetest::stateOf (other));
    }

    blobs.push_back (statetest::frameXml ("<Parameters><CurrentSnapshot>"));

    while (! stop.load())
    {
        const auto choice = std::uniform_int_distribution<int> (0, 3) (rng);

        if (choice == 0)
        {
            statetest::restore (processor, blobs[(size_t) std::uniform_int_distribution<int> (0, 3) (rng)]);
            ++counters.restores;
        }
        else if (choice == 1)
        {
            // A host saves a state and hands it back, as it does on a project reload.
            statetest::restore (processor, statetest::stateOf (processor));
            ++counters.saves;
            ++counters.restores;
        }
        else if (choice == 2)
        {
            auto* parameter = processor.getParameters()[std::uniform_int_distribution<int> (0, 8) (rng)];
            parameter->setValueNotifyingHost (std::uniform_real_distribution<float> (0.0f, 1.0f) (rng));
        }
        else
        {
            juce::MemoryBlock block;
            processor.getStateInformation (block);
            ++counters.saves;
        }
    }
}

/** Lets the workers run for the stress time while this thread serves as the message thread
    (the parameter state's timer runs on it), then stops them and waits for every one. */
void runUntilStopped (std::vector<std::future<void>>& workers, std::atomic<bool>& stop)
{
    const auto end = Clock::now() + std::chrono::duration<double> (stressSeconds());

    while (Clock::now() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    stop = true;

    // A deadlock would leave a worker waiting for ever; that is a failure, not a hang.
    const auto deadline = Clock::now() + std::chrono::seconds (60);

    for (auto& worker : workers)
    {
        if (worker.wait_until (deadline) != std::future_status::ready)
        {
            std::fprintf (stderr, "StateStress: a worker did not finish within 60 s of the stop: deadlock\n");
            std::fflush (stderr);
            std::_Exit (3);
        }
    }
}

TEST (StateStress, AllThreadsTogetherNeitherRaceNorDeadlock)
{
    QuorvelAudioProcessor processor;
    std::atomic<bool> stop { false };
    Counters counters;

    std::vector<std::future<void>> workers;
    workers.push_back (std::async (std::launch::async, [&]
                                   { runAudio (processor, stop, counters); }));
    workers.push_back (std::async (std::launch::async, [&]
                                   { runEditor (processor, stop, counters); }));
    workers.push_back (std::async (std::launch::async, [&]
                                   { runHost (processor, stop, counters, 100u); }));
    workers.push_back (std::async (std::launch::async, [&]
                                   { runHost (processor, stop, counters, 200u); }));

    runUntilStopped (workers, stop);

    EXPECT_GT (counters.blocks.load(), 0);
    EXPECT_GT (counters.editorOperations.load(), 0);
    EXPECT_GT (counters.saves.load(), 0);
    EXPECT_GT (counters.restores.load(), 0);

    const std::lock_guard<std::recursive_mutex> lock (processor.stateLock);
    EXPECT_LE (processor.presets.undoStack.size() + processor.presets.redoStack.size(), (size_t) PresetManager::maxHistory);
    EXPECT_EQ (processor.presets.slots.size(), (size_t) PresetManager::numSlots);
    EXPECT_EQ (processor.presets.slotUsed.size(), (size_t) PresetManager::numSlots);
    EXPECT_LE (processor.callPhrase.size(), (size_t) QuorvelAudioProcessor::maxPhraseLength);
    EXPECT_LE (processor.responsePhrase.size(), (size_t) QuorvelAudioProcessor::maxPhraseLength);
}

//==============================================================================
/** What the window's dice does to the model, without the window (a window lives on the
    message thread only): the unlocked settings rerolled and a new pair composed, every draw
    from the instance's own generator, all in one hold of stateLock. */
void rollDice (QuorvelAudioProcessor& processor)
{
    const std::lock_guard<std::recursive_mutex> lock (processor.stateLock);
    processor.pushUndo();

    auto& random = processor.randomGenerator;
    auto& config = processor.config;
    config.styleIndex = random.nextInt (GeneratorEngine::getStyles().size());
    config.scaleIndex = random.nextInt (GeneratorEngine::getScales().size());
    config.motifTypeIndex = random.nextInt (GeneratorEngine::getMotifTypes().size());
    config.responseStrategyIndex = random.nextInt (GeneratorEngine::getResponseStrategies().size());
    GeneratorEngine::generatePair (config, processor.callPhrase, processor.responsePhrase, processor.drawPairSeed());
    processor.rebuildPlayPhrases();
}

/** A window's thread on one instance: NEW PAIR, the dice and queued pairs, over and over. */
void runNewPairs (QuorvelAudioProcessor& processor, const std::atomic<bool>& stop, Counters& counters, unsigned seed)
{
    std::mt19937 rng (seed);

    while (! stop.load())
    {
        const auto operation = std::uniform_int_distribution<int> (0, 2) (rng);

        if (operation == 0)
            processor.generateNewPair();
        else if (operation == 1)
            rollDice (processor);
        else
            processor.regenQueued = true;

        ++counters.editorOperations;
    }
}

TEST (StateStress, TwoInstancesDrawingNewPairsAtOnceDoNotRace)
{
    // Instances made on two threads at once: each seeds its own generator while the other does.
    std::unique_ptr<QuorvelAudioProcessor> first, second;
    {
        auto made = std::async (std::launch::async, []
                                { return std::make_unique<QuorvelAudioProcessor>(); });
        second = std::make_unique<QuorvelAudioProcessor>();
        first = made.get();
    }

    QuorvelAudioProcessor* const instances[] = { first.get(), second.get() };
    std::array<Counters, 2> counters;
    std::atomic<bool> stop { false };
    std::vector<std::future<void>> workers;

    for (size_t i = 0; i < counters.size(); ++i)
    {
        auto& processor = *instances[i];
        auto& count = counters[i];
        const auto seed = 11u * (unsigned) (i + 1);

        // Faster still than the other test, so that both audio threads land queued pairs often.
        workers.push_back (std::async (std::launch::async, [&processor, &count, &stop]
                                       { runAudio (processor, stop, count, 2000.0); }));
        workers.push_back (std::async (std::launch::async, [&processor, &count, &stop, seed]
                                       { runNewPairs (processor, stop, count, seed); }));
    }

    runUntilStopped (workers, stop);

    for (const auto& count : counters)
    {
        EXPECT_GT (count.blocks.load(), 0);
        EXPECT_GT (count.editorOperations.load(), 0);
    }

    for (auto* processor : instances)
    {
        const std::lock_guard<std::recursive_mutex> lock (processor->stateLock);
        EXPECT_LE (processor->presets.undoStack.size(), (size_t) PresetManager::maxHistory);
        EXPECT_FALSE (processor->callPhrase.empty());
    }
}

} // namespace
} // namespace QV
