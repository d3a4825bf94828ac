// libFuzzer target: every input is a project blob handed to setStateInformation of a fresh
// instance, so that no input's verdict depends on the ones before it.
//
// Beyond what the sanitizers catch, each input must leave a plug-in that plays finite audio
// and well-formed MIDI, and must keep the saved-state promise: a rejected blob changes
// nothing; an accepted one saves a blob (s1) that the reader accepts and that restores the same
// model, slots and nine parameter values in a fresh instance, which saves s1 again byte for
// byte. A broken rule stops the run like a crash.

#include "tests/processor/SavedStateTestSupport.h"

#include "processor/StateXmlReader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>

namespace
{
void require (bool condition)
{
    if (! condition)
        std::abort();
}

std::vector<float> parameterValues (QV::QuorvelAudioProcessor& processor)
{
    std::vector<float> values;

    for (auto* parameter : processor.getParameters())
        values.push_back (parameter->getValue());

    return values;
}

/** What a fresh instance saves: the same for every fresh instance. */
std::unique_ptr<std::vector<std::uint8_t>> freshState;
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // JUCE stays up for the whole run and shuts down before the static objects it uses are
    // destroyed: those exist once the first instance does, so the exit handler comes after.
    juce::initialiseJuce_GUI();
    {
        QV::QuorvelAudioProcessor fresh;
        freshState = std::make_unique<std::vector<std::uint8_t>> (QV::statetest::stateOf (fresh));
    }
    std::atexit ([]
                 {
                     freshState.reset();
                     juce::shutdownJuce_GUI(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    using namespace QV;

    if (size > (std::size_t) std::numeric_limits<int>::max())
        return 0;

    QuorvelAudioProcessor processor;
    const auto versionBefore = processor.getModelVersion();

    processor.setStateInformation (data, (int) size);

    const bool accepted = processor.getModelVersion() != versionBefore;
    const auto saved = statetest::stateOf (processor);

    if (! accepted)
    {
        require (saved == *freshState); // a rejected blob changes nothing
    }
    else
    {
        require (StateXmlReader::readBlob (saved.data(), (int) saved.size()).isValid());

        QuorvelAudioProcessor reread;
        statetest::restore (reread, saved);
        require (reread.captureSnapshot() == processor.captureSnapshot());
        require (reread.presets.slotUsed == processor.presets.slotUsed);
        require (reread.presets.slots == processor.presets.slots);
        require (parameterValues (reread) == parameterValues (processor));
        require (statetest::stateOf (reread) == saved);
    }

    const auto played = statetest::playTransport (processor, 8);
    require (played.audioFinite);
    require (statetest::isWellFormedMidi (played.events));
    return 0;
}
