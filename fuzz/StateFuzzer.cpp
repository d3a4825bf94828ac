// libFuzzer target: every input is a project blob handed to setStateInformation.
//
// Beyond what the sanitizers catch, each input must leave a plug-in that plays finite audio
// and well-formed MIDI, and whatever it accepted must be saved so that it reads back to the
// same bytes. A broken rule stops the run like a crash.

#include "tests/processor/SavedStateTestSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace
{
void require (bool condition)
{
    if (! condition)
        std::abort();
}

/** Two instances for the whole run, each brought back to a fresh instance's state before an
    input, so that an input's outcome does not depend on the ones before it. */
struct Instances
{
    QV::QuorvelAudioProcessor processor, reread;
    std::vector<std::uint8_t> freshState = QV::statetest::stateOf (processor);

    void reset()
    {
        QV::statetest::restore (processor, freshState);
        QV::statetest::restore (reread, freshState);
    }
};

std::unique_ptr<Instances> instances;
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // JUCE stays up for the whole run and shuts down before the static objects it uses are
    // destroyed: those exist once the first instances do, so the exit handler comes after.
    juce::initialiseJuce_GUI();
    instances = std::make_unique<Instances>();
    std::atexit ([]
                 {
                     instances.reset();
                     juce::shutdownJuce_GUI(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    using namespace QV;

    if (size > (std::size_t) std::numeric_limits<int>::max())
        return 0;

    instances->reset();
    auto& processor = instances->processor;
    const auto versionBefore = processor.getModelVersion();
    const auto& stateBefore = instances->freshState;

    processor.setStateInformation (data, (int) size);

    const bool accepted = processor.getModelVersion() != versionBefore;
    const auto saved = statetest::stateOf (processor);

    if (! accepted)
    {
        require (saved == stateBefore); // a rejected blob changes nothing
    }
    else
    {
        auto& reread = instances->reread;
        statetest::restore (reread, saved);
        require (reread.captureSnapshot() == processor.captureSnapshot());
        require (reread.presets.slotUsed == processor.presets.slotUsed);
        require (statetest::stateOf (reread) == saved);
    }

    const auto played = statetest::playTransport (processor, 8);
    require (played.audioFinite);
    require (statetest::isWellFormedMidi (played.events));
    return 0;
}
