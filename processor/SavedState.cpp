#include "processor/PluginProcessor.h"
#include "processor/SavedStateFormat.h"

#include <array>
#include <optional>
#include <utility>

namespace QV
{

namespace
{
using Lock = std::lock_guard<std::recursive_mutex>;

const juce::Identifier rootType ("Parameters");
const juce::Identifier parameterType ("PARAM");
const juce::Identifier parameterValue ("value");
const juce::Identifier currentSnapshotType ("CurrentSnapshot");
const juce::Identifier presetManagerType ("PresetManager");

juce::String slotTypeName (int slot)
{
    return "Slot_" + juce::String (slot);
}

bool isOwnNode (const juce::ValueTree& child)
{
    return child.hasType (currentSnapshotType) || child.hasType (presetManagerType);
}

/** A "value" that is not a finite number is treated as missing, so the parameter takes its
    default; only numbers that the framework converts safely reach the parameter state. */
void dropUnusableParameterValues (juce::ValueTree& parameter)
{
    while (parameter.hasProperty (parameterValue)
           && ! SavedStateFormat::toParameterValue (parameter.getProperty (parameterValue)).has_value())
        parameter.removeProperty (parameterValue, nullptr);
}
} // namespace

//==============================================================================
void QuorvelAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // Never hold the parameter state's lock and stateLock together.
    auto state = apvts.copyState();

    for (int i = state.getNumChildren(); --i >= 0;)
        if (isOwnNode (state.getChild (i)))
            state.removeChild (i, nullptr);

    StateSnapshot current;
    std::vector<std::pair<int, StateSnapshot>> occupiedSlots;
    juce::ValueTree extraChildren;

    {
        const Lock lock (stateLock);
        current = captureSnapshot();

        for (int n = 0; n < PresetManager::numSlots; ++n)
            if (presets.slotUsed[(size_t) n])
                occupiedSlots.emplace_back (n, presets.slots[(size_t) n]);

        extraChildren = extraStateChildren;
    }

    // The trees and the XML are built on copies, outside the lock the audio thread takes.
    const auto writeBlob = [&] (bool withExtraChildren)
    {
        auto tree = state.createCopy();

        if (withExtraChildren)
        {
            tree.copyPropertiesFrom (extraChildren, nullptr);

            for (const auto& child : extraChildren)
                tree.appendChild (child.createCopy(), nullptr);
        }

        tree.appendChild (PresetManager::snapshotToValueTree (current, currentSnapshotType.toString()), nullptr);

        juce::ValueTree presetNode (presetManagerType);

        for (const auto& [n, slot] : occupiedSlots)
            presetNode.appendChild (PresetManager::snapshotToValueTree (slot, slotTypeName (n)), nullptr);

        tree.appendChild (presetNode, nullptr);

        if (const auto xml = tree.createXml())
            copyXmlToBinary (*xml, destData);
    };

    writeBlob (true);

    // Foreign children that a restore accepted can be large enough that, with this plug-in's
    // own state added, the blob would exceed what a restore accepts. The project must stay
    // loadable, so they are left out rather than the whole state lost at the next load.
    const bool hasExtras = extraChildren.getNumChildren() > 0 || extraChildren.getNumProperties() > 0;

    if (hasExtras && ! SavedStateFormat::isAcceptableBlob (destData.getData(), (int) destData.getSize()))
        writeBlob (false);
}

void QuorvelAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // A project file is outside input: what the parser could not read safely changes nothing.
    if (! SavedStateFormat::isAcceptableBlob (data, sizeInBytes))
        return;

    auto tree = [&]
    {
        const auto xml = getXmlFromBinary (data, sizeInBytes);
        return xml != nullptr && xml->hasTagName (rootType.toString()) ? juce::ValueTree::fromXml (*xml) : juce::ValueTree();
    }();

    if (! tree.isValid())
        return;

    std::optional<StateSnapshot> current;

    if (const auto node = tree.getChildWithName (currentSnapshotType); node.isValid())
        current = PresetManager::valueTreeToSnapshot (node);

    const auto presetNode = tree.getChildWithName (presetManagerType);
    std::array<std::optional<StateSnapshot>, PresetManager::numSlots> loadedSlots;

    if (presetNode.isValid())
        for (int n = 0; n < PresetManager::numSlots; ++n)
            if (const auto slotNode = presetNode.getChildWithName (slotTypeName (n)); slotNode.isValid())
                loadedSlots[(size_t) n] = PresetManager::valueTreeToSnapshot (slotNode);

    // The parameter state takes any of its root's children with an "id" for a parameter, so
    // it gets the root's own "PARAM" children only. The root's properties and its other
    // children that are not ours are kept aside and saved again.
    juce::ValueTree parameterState (tree.getType());
    juce::ValueTree extraChildren (tree.getType());
    extraChildren.copyPropertiesFrom (tree, nullptr);

    const std::vector<juce::ValueTree> children (tree.begin(), tree.end());
    tree.removeAllChildren (nullptr);

    for (auto child : children)
    {
        if (child.hasType (parameterType))
        {
            dropUnusableParameterValues (child);
            parameterState.appendChild (child, nullptr);
        }
        else if (! isOwnNode (child))
        {
            extraChildren.appendChild (child, nullptr);
        }
    }

    apvts.replaceState (parameterState);

    const Lock lock (stateLock);

    if (current.has_value())
        restoreSnapshot (*current);

    if (presetNode.isValid())
    {
        for (int n = 0; n < PresetManager::numSlots; ++n)
        {
            // An absent slot is marked empty; its old content stays, unread.
            if (loadedSlots[(size_t) n].has_value())
                presets.slots[(size_t) n] = std::move (*loadedSlots[(size_t) n]);

            presets.slotUsed[(size_t) n] = loadedSlots[(size_t) n].has_value();
        }
    }

    extraStateChildren = extraChildren;
    applyCurrentPerformance();
    bumpModelVersion();
}

} // namespace QV
