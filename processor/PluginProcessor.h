#pragma once

#include "engine/GeneratorEngine.h"
#include "processor/PresetManager.h"
#include "processor/PreviewVoice.h"
#include "processor/StateSnapshot.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

namespace QV
{

/** What a history or preset-slot operation reports back to the window: the status text
    to show, and whether the window's controls need their full refresh first.
*/
struct OperationResult
{
    juce::String statusText;
    bool needsRefresh = false;
};

//==============================================================================
/** The plug-in's audio processor: owns the settings, the phrases, the history, the preset
    slots, the parameters and the preview voice, and plays the phrases as MIDI.

    Thread rules: everything marked "under stateLock" is read and written only while
    holding stateLock, from every thread. The flags that cross threads outside the lock
    are atomics. The audio thread takes stateLock once per block (twice when a queued
    new pair is carried out) and waits on no other lock.
*/
class QuorvelAudioProcessor : public juce::AudioProcessor
{
public:
    /** The longest phrase a restore or a phrase setter accepts; the audio thread's phrase
        storage is sized for it, so copying a phrase there never allocates. */
    static constexpr int maxPhraseLength = 64;

    /** One pending note-off. */
    struct ActiveNote
    {
        int channel = 1;
        int note = 0;
        int samplesRemaining = 0;
    };

    QuorvelAudioProcessor();
    ~QuorvelAudioProcessor() override;

    //==============================================================================
    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    //==============================================================================
    // The model, as the editor and the audio thread use it.
    GeneratorConfig getConfig() const;
    void setConfig (const GeneratorConfig& newConfig);
    std::vector<Step> getCallPhrase() const;
    std::vector<Step> getResponsePhrase() const;
    void setCallPhrase (const std::vector<Step>& phrase);
    void setResponsePhrase (const std::vector<Step>& phrase);

    /** Derives the performed phrases from the source phrases; the caller holds stateLock. */
    void rebuildPlayPhrases();

    /** rebuildPlayPhrases under stateLock. */
    void applyCurrentPerformance();

    /** Records an undo step and composes a new pair from a fresh random seed. */
    void generateNewPair();

    /** The piano roll's audition: posts a note (or a release) for the audio thread's next block. */
    void triggerPreviewNote (int midiNote, bool on);

    //==============================================================================
    // Snapshots, history and preset slots.
    StateSnapshot captureSnapshot() const;
    void restoreSnapshot (const StateSnapshot& snapshot);
    void pushUndo();

    OperationResult undo();
    OperationResult redo();
    OperationResult saveToPresetSlot (int slot);
    OperationResult loadPresetSlot (int slot);
    OperationResult describePresetSlot (int slot);

    /** Counts changes to the model (settings, phrases, locks, preview mute, slots, history),
        so that an open window can tell when something other than itself changed it. */
    std::uint32_t getModelVersion() const noexcept { return modelVersion.load(); }
    void bumpModelVersion() noexcept { ++modelVersion; }

    //==============================================================================
    // Flags that cross threads outside stateLock.
    std::atomic<bool> lockStyle { false }, lockKeyScale { false }, lockMotif { false },
        lockStrategy { false }, lockRhythm { false }, lockPitches { false };
    std::atomic<bool> muteCallMidi { false }, muteResponseMidi { false };
    std::atomic<bool> muteAudio { false };
    bool regenAtNextPhrase = false; // message thread only
    std::atomic<bool> regenQueued { false };
    std::atomic<bool> callNoteFlash { false }, responseNoteFlash { false };
    std::atomic<bool> panicRequested { false };

    juce::AudioProcessorValueTreeState apvts;

    // Under stateLock.
    GeneratorConfig config;
    PerformanceParams perf;
    std::vector<Step> callPhrase, responsePhrase;
    std::vector<Step> playCallPhrase, playResponsePhrase;

    mutable std::recursive_mutex stateLock;

    // Under stateLock.
    PresetManager presets;

    // Published by the audio thread for the editor.
    std::atomic<int> currentStep { -1 };
    std::atomic<int> currentLane { 0 };
    std::atomic<bool> hostPlaying { false };
    std::atomic<double> hostBpm { 140.0 };

private:
    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    std::atomic<std::uint32_t> modelVersion { 0 };

    // The members below are completed by the processor, step clock and voice sources.
    PreviewVoice voice;

    double hostSampleRate = 44100.0;
    int lastStepIndex = -1;
    double freeRunPosition = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorvelAudioProcessor)
};

} // namespace QV
