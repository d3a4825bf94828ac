#pragma once

#include "engine/GeneratorEngine.h"
#include "processor/PresetManager.h"
#include "processor/PreviewVoice.h"
#include "processor/StateSnapshot.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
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

    /** Copies a phrase cut to maxPhraseLength steps; into storage reserved for that many it
        never allocates, so the audio thread may use it. */
    static void assignCapped (std::vector<Step>& destination, const std::vector<Step>& source);

    /** A note-on of a channel and note that is still pending ends the pending one first,
        so there is at most one pending note per channel and note number. */
    static constexpr int maxPendingNotes = 16 * 128;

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
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using juce::AudioProcessor::processBlockBypassed;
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

    /** Records an undo step and composes a new pair from a fresh random seed, both in one
        hold of stateLock. */
    void generateNewPair();

    /** A seed for a new pair from this instance's own generator; never 0, which would send
        the engine to the shared generator. Takes stateLock (callers usually hold it already). */
    std::uint32_t drawPairSeed();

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

private:
    // The nine parameters in the order they are created; the audio thread reads their
    // raw values through pointers taken once at construction.
    enum ParameterIndex
    {
        densityParameter,
        noteLengthParameter,
        octaveJumpParameter,
        resolveParameter,
        cutoffParameter,
        resonanceParameter,
        decayParameter,
        driveParameter,
        syncModeParameter,
        numParameters
    };

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    std::array<std::atomic<float>*, numParameters> rawParameters {};
    std::array<float, numParameters> parameterDefaults {};

public:
    // Under stateLock.
    GeneratorConfig config;
    PerformanceParams perf;
    std::vector<Step> callPhrase, responsePhrase;
    std::vector<Step> playCallPhrase, playResponsePhrase;

    mutable std::recursive_mutex stateLock;

    // Under stateLock: this instance's own generator for new pairs, the dice and the mutation.
    // It is seeded once from the engine's locked draw of the shared generator, so that no
    // draw here, the audio thread's queued pairs included, touches what other instances share.
    juce::Random randomGenerator { (juce::int64) GeneratorEngine::drawSharedSeed() };

    /** For tests: runs on the recording thread right after pushUndo has released its own hold
        of stateLock, so a test can see whether the change that the step belongs to still holds
        the lock at that moment. Empty in the plug-in. */
    std::function<void()> afterUndoStepRecorded;

private:
    // The audio thread's; the message thread reaches the voice only through pendingAudition.
    PreviewVoice voice;
    std::atomic<int> pendingAudition { -1 }; // -1 empty, -2 release, 0..127 start that note

public:
    // Under stateLock.
    PresetManager presets;

    // Published by the audio thread for the editor.
    std::atomic<int> currentStep { -1 };
    std::atomic<int> currentLane { 0 };
    std::atomic<bool> hostPlaying { false };
    std::atomic<double> hostBpm { 140.0 };

private:
    /** The transport as one block sees it, after absent and bad values are replaced. */
    struct Transport
    {
        double bpm = 140.0;
        double ppqPosition = 0.0;
        bool playing = false;
    };

    float readParameter (ParameterIndex index) const noexcept;
    Transport readTransport() const noexcept;
    void copyPlayPhrasesForBlock();
    int timelineStepIndex (double ppqPosition, int total) const noexcept;
    int freeRunStepIndex (double bpm, int numSamples, int total) noexcept;
    void startStep (int index, int callCount, double bpm, juce::MidiBuffer& midi);
    void stopTransport (juce::MidiBuffer& midi, int callChannel, int responseChannel) noexcept;
    void carryOutPanic (juce::MidiBuffer& midi) noexcept;
    void endDueNotes (juce::MidiBuffer& midi, int numSamples) noexcept;
    void sendOwedNoteOffs (juce::MidiBuffer& midi) noexcept;
    void endPendingNote (int channel, int note, juce::MidiBuffer& midi) noexcept;
    void addPendingNote (const ActiveNote& note) noexcept;
    int noteLengthInSamples (const Step& step, double bpm) const noexcept;

    // Audio side only: the step clock's bookkeeping.
    double hostSampleRate = 44100.0;
    int lastStepIndex = -1;
    double freeRunPosition = 0.0;

    // Pending note-offs in the order their notes started; fixed storage, so that keeping
    // one never allocates and none is ever dropped.
    std::array<ActiveNote, maxPendingNotes> activeNotes {};
    int numActiveNotes = 0;

    // Set when prepareToPlay or releaseResources interrupts pending notes: their note-offs
    // are still owed and go out at the start of the next block.
    bool noteOffsOwed = false;

    // The block's copies of the performed phrases and lane channels, sized for the
    // longest phrase at construction.
    std::vector<Step> blockCallPhrase, blockResponsePhrase;
    int blockCallChannel = 1, blockResponseChannel = 2;

    std::atomic<std::uint32_t> modelVersion { 0 };

    // Under stateLock: the properties of a restored state's root and its children that are
    // neither parameters nor the plug-in's own nodes, kept apart from the parameter state
    // and saved again. A restore swaps it and frees the old one after releasing the lock.
    juce::ValueTree extraStateChildren;

    // Held for the whole of getStateInformation and setStateInformation, so that a save never
    // sees half of a restore and two restores never interleave. Only the state calls take
    // it (never the audio thread or the window), always before stateLock or the parameter
    // state's lock, and never while holding either.
    std::mutex stateIoLock;

    friend class SavedStateTestAccess;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorvelAudioProcessor)
};

} // namespace QV
