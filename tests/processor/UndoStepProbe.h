#pragma once

#include "processor/PluginProcessor.h"

#include <thread>

namespace QV::test
{

/** Watches every undo step the processor records and asks, right after the step is in and
    pushUndo has let go of stateLock, whether another thread could take the lock now. If it
    could, a queued pair or a restored state could land between the step and the change it
    belongs to. The answer does not depend on timing: the other thread only tries the lock
    once, while the recording thread waits for it. */
class UndoStepProbe
{
public:
    explicit UndoStepProbe (QuorvelAudioProcessor& processorToWatch) : processor (processorToWatch)
    {
        processor.afterUndoStepRecorded = [this]
        {
            ++steps;
            std::thread ([this]
                         {
                             if (processor.stateLock.try_lock())
                             {
                                 ++stepsLeftOpen;
                                 processor.stateLock.unlock();
                             } })
                .join();
        };
    }

    ~UndoStepProbe() { processor.afterUndoStepRecorded = nullptr; }

    int steps = 0;
    int stepsLeftOpen = 0; // steps after which another thread could have changed the model

private:
    QuorvelAudioProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE (UndoStepProbe)
};

} // namespace QV::test
