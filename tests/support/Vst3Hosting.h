#pragma once

// The built VST3 as a host holds it, through JUCE's own VST3 hosting: what the host keeps for the
// plug-in is the component's state in base64 (the plug-in's blob followed by the wrapper's
// trailer), which the hosting hands to IComponent::setState byte for byte.

#include <juce_audio_processors/juce_audio_processors.h>

namespace QV::vst3state
{
inline juce::MemoryBlock hostStateFor (const juce::MemoryBlock& componentState)
{
    juce::XmlElement state ("VST3PluginState");
    state.createNewChildElement ("IComponent")->addTextElement (componentState.toBase64Encoding());

    juce::MemoryBlock hostState;
    juce::AudioProcessor::copyXmlToBinary (state, hostState);
    return hostState;
}

/** The component state within what the hosting saves of the instance. */
inline juce::MemoryBlock componentStateOf (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock hostState, component;
    plugin.getStateInformation (hostState);

    if (const auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
        if (const auto* child = xml->getChildByName ("IComponent"))
            component.fromBase64Encoding (child->getAllSubText());

    return component;
}

inline void restoreComponentState (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& componentState)
{
    const auto hostState = hostStateFor (componentState);
    plugin.setStateInformation (hostState.getData(), (int) hostState.getSize());
}

/** The one plug-in in the bundle, loaded at the rate and block size given. */
inline std::unique_ptr<juce::AudioPluginInstance> loadBundle (juce::VST3PluginFormat& format, const juce::File& bundle,
                                                              juce::PluginDescription& description, juce::String& error,
                                                              double sampleRate = 48000.0, int blockSize = 512)
{
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, bundle.getFullPathName());

    if (types.size() != 1)
    {
        error = "the bundle holds " + juce::String (types.size()) + " plug-ins";
        return {};
    }

    description = *types[0];
    return format.createInstanceFromDescription (description, sampleRate, blockSize, error);
}
} // namespace QV::vst3state
