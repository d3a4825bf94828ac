// Every thread that touches the model at once: the audio thread plays a moving transport and
// carries out queued new pairs, an editor thread runs the window's operations, and two host
// threads save and restore the state and automate parameters. Built with ThreadSanitizer this
// finds data races; in any build a watchdog turns a deadlock into a failure.

#include "tests/processor/SavedStateTestSupport.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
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

void runAudio (QuorvelAudioProcessor& processor, const std::atomic<bool>& stop, Counters& counters)
{
    statetest::ScriptedPlayHead playHead;
    playHead.bpm = 600.0; // fast, so that global step 0 and its queued pairs come often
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
        switch (pick (14))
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
                processor.setCallPhrase (statetest::distinctPhrase (pick (100), 1 + pick (16)));
                break;
            case 2:
                processor.setResponsePhrase (statetest::distinctPhrase (pick (100), 1 + pick (16)));
                break;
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
                processor.triggerPreviewNote (40 + pick (40), pick (2) == 0);
                break;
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

    // This thread is the message thread meanwhile: the parameter state's timer runs on it.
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

} // namespace
} // namespace QV
