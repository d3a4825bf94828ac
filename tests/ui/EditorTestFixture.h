#pragma once

// A real editor window on a real processor, and the few helpers the window tests share:
// history depths read under the lock, a host transport, and blocks run through the processor.

#include "EditorTestAccess.h"
#include "support/UiTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>

namespace QV::UiTest
{

/** A host transport the test sets by hand. */
class FakePlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setPpqPosition (ppq);
        info.setIsPlaying (playing);
        return info;
    }

    double bpm = 120.0;
    double ppq = 0.0;
    bool playing = false;
};

class EditorWindowTest : public testing::Test
{
public:
    // Public, so that the lambdas of the operation tables can drive the window too.
    using ViewMode = EditorTestAccess::ViewMode;
    using SplitMode = EditorTestAccess::SplitMode;

    void SetUp() override
    {
        processor = std::make_unique<QuorvelAudioProcessor>();

        // New pairs, the dice and the mutation draw from the instance's generator: seeded, so
        // that every run composes the same phrases.
        processor->randomGenerator.setSeed (generatorSeed);
        processor->setPlayHead (&playHead);
        processor->prepareToPlay (44100.0, blockSize);
        openWindow();
    }

    void TearDown() override
    {
        closeWindow();
        processor.reset();
    }

    void openWindow()
    {
        editor = std::make_unique<QuorvelAudioProcessorEditor> (*processor);
        ui = std::make_unique<EditorTestAccess> (*editor);
    }

    void closeWindow()
    {
        ui.reset();
        editor.reset();
    }

    size_t undoDepth() const
    {
        const std::scoped_lock lock (processor->stateLock);
        return processor->presets.undoStack.size();
    }

    size_t redoDepth() const
    {
        const std::scoped_lock lock (processor->stateLock);
        return processor->presets.redoStack.size();
    }

    /** One block with the transport as given. */
    juce::MidiBuffer runBlock (bool playing, double ppq)
    {
        playHead.playing = playing;
        playHead.ppq = ppq;

        juce::AudioBuffer<float> audio (2, blockSize);
        juce::MidiBuffer midi;
        processor->processBlock (audio, midi);
        return midi;
    }

    static constexpr int blockSize = 512;
    static constexpr juce::int64 generatorSeed = 31415926;

    FakePlayHead playHead;
    std::unique_ptr<QuorvelAudioProcessor> processor;
    std::unique_ptr<QuorvelAudioProcessorEditor> editor;
    std::unique_ptr<EditorTestAccess> ui;
};

} // namespace QV::UiTest
