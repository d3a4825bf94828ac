// The locks of a restore: the audio thread's stateLock is never held while what the restore
// replaced is freed, a restore keeps saves out for all of its length, and a block that waits
// for the lock during a restore cannot undo what the restore set.

#include "SavedStateTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

namespace QV
{

/** Reaches the processor's kept foreign content and its state-call lock. */
class SavedStateTestAccess
{
public:
    static juce::ValueTree& foreignContent (QuorvelAudioProcessor& p) { return p.extraStateChildren; }
    static std::mutex& stateIoLock (QuorvelAudioProcessor& p) { return p.stateIoLock; }
};

namespace
{
/** True when another thread could take the lock right now. */
template <typename Mutex>
bool isFreeForOthers (Mutex& mutex)
{
    return std::async (std::launch::async, [&mutex]
                       {
                           const bool taken = mutex.try_lock();

                           if (taken)
                               mutex.unlock();

                           return taken; })
        .get();
}

/** An object kept in the foreign content whose destructor notes which locks were held. */
struct DestructionProbe final : public juce::DynamicObject
{
    explicit DestructionProbe (QuorvelAudioProcessor& p) : processor (p) {}

    ~DestructionProbe() override
    {
        destroyed = true;
        stateLockWasFree = isFreeForOthers (processor.stateLock);
        stateCallsWereHeldOff = ! isFreeForOthers (SavedStateTestAccess::stateIoLock (processor));
    }

    QuorvelAudioProcessor& processor;
    static inline bool destroyed = false, stateLockWasFree = false, stateCallsWereHeldOff = false;
};

TEST (SavedStateLocking, WhatARestoreReplacesIsFreedOutsideStateLockAndWhileSavesWait)
{
    QuorvelAudioProcessor processor;
    statetest::restore (processor, statetest::frameXml ("<Parameters><HostNotes text=\"kept\"/></Parameters>"));

    auto& foreign = SavedStateTestAccess::foreignContent (processor);
    ASSERT_TRUE (foreign.getChildWithName ("HostNotes").isValid());
    foreign.setProperty ("probe", juce::var (new DestructionProbe (processor)), nullptr);

    QuorvelAudioProcessor other;
    statetest::restore (processor, statetest::stateOf (other));

    ASSERT_TRUE (DestructionProbe::destroyed) << "the old foreign content is still alive";
    EXPECT_TRUE (DestructionProbe::stateLockWasFree) << "freed while the audio thread's lock was held";
    EXPECT_TRUE (DestructionProbe::stateCallsWereHeldOff) << "freed after the restore let saves in";
    EXPECT_FALSE (foreign.getChildWithName ("HostNotes").isValid());
}

TEST (SavedStateLocking, ABlockWaitingOnTheLockDuringARestoreKeepsTheRestoredPerformance)
{
    // A state whose performance values, which mirror the parameters, differ from a fresh one's.
    QuorvelAudioProcessor source;
    statetest::setParameter (source, "density", 0.3f);
    statetest::setParameter (source, "noteLength", 0.5f);
    statetest::setParameter (source, "octaveJump", 0.1f);
    statetest::setParameter (source, "resolve", 0.2f);
    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    source.prepareToPlay (48000.0, 64);
    source.processBlock (buffer, midi);
    const auto restoredPerformance = source.captureSnapshot().perf;
    const auto blob = statetest::stateOf (source);

    QuorvelAudioProcessor processor;
    processor.prepareToPlay (48000.0, 64);
    ASSERT_NE (processor.captureSnapshot().perf, restoredPerformance);

    // The block starts while the lock is held and so waits for it; the restore then runs on
    // the thread that holds it. Whenever the block reads the parameters, it must leave the
    // restored performance once it has the lock. (The pause only gives a faulty block the
    // time to read the old parameters before the restore.)
    std::unique_lock<std::recursive_mutex> hold (processor.stateLock);
    std::thread audio ([&processor]
                       {
                           juce::AudioBuffer<float> audioBuffer (2, 64);
                           juce::MidiBuffer audioMidi;
                           processor.processBlock (audioBuffer, audioMidi); });
    std::this_thread::sleep_for (std::chrono::milliseconds (100));
    statetest::restore (processor, blob);
    hold.unlock();
    audio.join();

    EXPECT_EQ (processor.captureSnapshot().perf, restoredPerformance);
    EXPECT_EQ (statetest::stateOf (processor), blob);
}

} // namespace
} // namespace QV
