// libFuzzer target: every input is a component state that a host hands the built VST3
// (IComponent::setState, through JUCE's VST3 hosting), so its bytes pass through the framework's
// VST3 wrapper, which strips its private trailer, before they reach the saved-state reader.
//
// Beyond what the sanitizers catch, the instance must keep a stable state: what it saves after
// the restore, restored again, saves the same bytes. Each input starts from the state of a fresh
// instance, restored the same way, so that no input's verdict depends on the ones before it.

#include "tests/support/Vst3ComponentState.h"
#include "tests/support/Vst3Hosting.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace
{
struct Host
{
    juce::VST3PluginFormat format;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    juce::MemoryBlock freshState;
};

std::unique_ptr<Host> host;
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    juce::initialiseJuce_GUI();
    host = std::make_unique<Host>();

    juce::PluginDescription description;
    juce::String error;
    host->plugin = QV::vst3state::loadBundle (host->format, juce::File (QUORVEL_VST3_BUNDLE), description, error);

    if (host->plugin == nullptr)
    {
        std::fprintf (stderr, "cannot load %s: %s\n", QUORVEL_VST3_BUNDLE, error.toRawUTF8());
        std::abort();
    }

    host->plugin->getStateInformation (host->freshState);
    std::atexit ([]
                 {
                     host.reset();
                     juce::shutdownJuce_GUI(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    using namespace QV::vst3state;
    auto& plugin = *host->plugin;

    restoreComponentState (plugin, { data, size });
    const auto first = componentStateOf (plugin);
    restoreComponentState (plugin, first);

    if (componentStateOf (plugin) != first)
        std::abort(); // a save and reload changed the state

    plugin.setStateInformation (host->freshState.getData(), (int) host->freshState.getSize());
    return 0;
}
