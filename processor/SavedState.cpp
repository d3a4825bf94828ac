// The host's project blob: getStateInformation writes it, setStateInformation reads it.
//
// What the plug-in promises for every blob (the tests and the state fuzzer check it):
// - a blob that it accepts restores, in a fresh instance, the same model, slots and nine
//   parameter values, however the blob spelled its numbers;
// - saving is a fixed point: load a blob and save (s1), load s1 into a fresh instance and save
//   (s2): s2 equals s1 byte for byte, and the reader accepts s1.
// So a restore hands the parameter state each parameter's value as the parameter itself holds
// it, never the blob's text, and a save never writes a blob that the reader refuses: foreign
// content that would take it over a limit is left out.

#include "processor/PluginProcessor.h"
#include "processor/SavedStateFormat.h"
#include "processor/StateXmlReader.h"

#include <array>
#include <optional>
#include <utility>

namespace QV
{

namespace
{
using Lock = std::lock_guard<std::recursive_mutex>;
using IoLock = std::lock_guard<std::mutex>;

const juce::Identifier rootType ("Parameters");
const juce::Identifier parameterType ("PARAM");
const juce::Identifier parameterId ("id");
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

/** The value a restore gives a parameter: the blob's number, or the default when it is
    missing or unusable, moved to the value that setting the parameter leaves unchanged.
    Setting a parameter snaps and maps its value; a value that it leaves unchanged is what the
    parameter then holds whatever it held before, so the bytes of the next save do not
    depend on the instance's earlier state. */
float restoredValue (const juce::RangedAudioParameter& parameter, const juce::ValueTree& child)
{
    const auto fromBlob = child.isValid() ? SavedStateFormat::toParameterValue (child.getProperty (parameterValue))
                                          : std::optional<float>();
    auto value = fromBlob.value_or (parameter.convertFrom0to1 (parameter.getDefaultValue()));

    // What the parameter state's setting leaves: the parameter stores its mapped value, and
    // the state reads that back through the same mapping.
    const auto settled = [&parameter] (float v)
    {
        const auto stored = parameter.convertFrom0to1 (parameter.convertTo0to1 (v));
        return parameter.convertFrom0to1 (parameter.convertTo0to1 (stored));
    };

    for (int i = 0; i < 4 && settled (value) != value; ++i)
        value = settled (value);

    return value;
}

/** A "PARAM" child with the parameter's id and value and nothing else. */
juce::ValueTree ownParameterChild (const juce::ValueTree& child)
{
    juce::ValueTree own (parameterType);

    for (const auto& name : { parameterId, parameterValue })
        if (child.hasProperty (name))
            own.setProperty (name, child.getProperty (name), nullptr);

    return own;
}

bool hasForeignContent (const juce::ValueTree& parameterState, const juce::ValueTree& extraChildren)
{
    if (extraChildren.getNumChildren() > 0 || extraChildren.getNumProperties() > 0)
        return true;

    for (const auto& child : parameterState)
    {
        const auto ownProperties = (child.hasProperty (parameterId) ? 1 : 0) + (child.hasProperty (parameterValue) ? 1 : 0);

        if (child.getNumChildren() > 0 || child.getNumProperties() > ownProperties)
            return true;
    }

    return false;
}
} // namespace

//==============================================================================
void QuorvelAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const IoLock ioLock (stateIoLock);

    // Never hold the parameter state's lock and stateLock together.
    const auto parameterState = apvts.copyState();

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
    const auto makeTree = [&] (bool withForeignContent)
    {
        juce::ValueTree tree (parameterState.getType());

        if (withForeignContent)
            tree.copyPropertiesFrom (extraChildren, nullptr);

        for (const auto& child : parameterState)
            tree.appendChild (withForeignContent ? child.createCopy() : ownParameterChild (child), nullptr);

        if (withForeignContent)
            for (const auto& child : extraChildren)
                tree.appendChild (child.createCopy(), nullptr);

        tree.appendChild (PresetManager::snapshotToValueTree (current, currentSnapshotType.toString()), nullptr);

        juce::ValueTree presetNode (presetManagerType);

        for (const auto& [n, slot] : occupiedSlots)
            presetNode.appendChild (PresetManager::snapshotToValueTree (slot, slotTypeName (n)), nullptr);

        tree.appendChild (presetNode, nullptr);
        return tree;
    };

    const auto write = [&destData] (const juce::ValueTree& tree)
    {
        destData.reset();

        if (const auto xml = tree.createXml())
            copyXmlToBinary (*xml, destData);
    };

    if (! hasForeignContent (parameterState, extraChildren))
    {
        write (makeTree (false));
        return;
    }

    // Foreign content that a restore accepted can be large enough that, with this plug-in's
    // own state added, the blob would be refused at the next load. The project must stay
    // loadable, so the foreign content is left out rather than the whole state lost.
    const auto tree = makeTree (true);

    if (StateXmlReader::isWithinLimits (tree))
    {
        write (tree);

        if (StateXmlReader::readBlob (destData.getData(), (int) destData.getSize()).isValid())
            return;
    }

    write (makeTree (false));
}

void QuorvelAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const IoLock ioLock (stateIoLock);

    // A project file is outside input: a blob that the reader refuses changes nothing.
    auto tree = StateXmlReader::readBlob (data, sizeInBytes);

    if (! tree.isValid() || ! tree.getType().toString().equalsIgnoreCase (rootType.toString()))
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

    // The parameter state gets the first "PARAM" child of each parameter and nothing else,
    // and every parameter gets one. The root's properties and its other children that are
    // not ours (other "PARAM" children among them) are kept aside and saved again.
    juce::ValueTree parameterState (tree.getType());
    juce::ValueTree extraChildren (tree.getType());
    extraChildren.copyPropertiesFrom (tree, nullptr);

    const std::vector<juce::ValueTree> children (tree.begin(), tree.end());
    tree.removeAllChildren (nullptr);

    for (auto child : children)
    {
        const auto* parameter = child.hasType (parameterType) ? apvts.getParameter (child.getProperty (parameterId).toString())
                                                              : nullptr;

        if (parameter != nullptr && ! parameterState.getChildWithProperty (parameterId, child.getProperty (parameterId)).isValid())
        {
            child.setProperty (parameterValue, (double) restoredValue (*parameter, child), nullptr);
            parameterState.appendChild (child, nullptr);
        }
        else if (! isOwnNode (child))
        {
            extraChildren.appendChild (child, nullptr);
        }
    }

    for (auto* p : getParameters())
    {
        const auto* parameter = dynamic_cast<const juce::RangedAudioParameter*> (p);

        if (parameter == nullptr || parameterState.getChildWithProperty (parameterId, parameter->paramID).isValid())
            continue;

        juce::ValueTree child (parameterType);
        child.setProperty (parameterId, parameter->paramID, nullptr);
        child.setProperty (parameterValue, (double) restoredValue (*parameter, {}), nullptr);
        parameterState.appendChild (child, nullptr);
    }

    apvts.replaceState (parameterState);

    // What the restore replaces is swapped out under the lock and freed after it is released,
    // so the audio thread never waits while old trees and phrases are destroyed.
    {
        const Lock lock (stateLock);

        if (current.has_value())
            restoreSnapshot (*current);

        if (presetNode.isValid())
        {
            for (int n = 0; n < PresetManager::numSlots; ++n)
            {
                // An absent slot is marked empty; its old content stays, unread.
                if (loadedSlots[(size_t) n].has_value())
                    std::swap (presets.slots[(size_t) n], *loadedSlots[(size_t) n]);

                presets.slotUsed[(size_t) n] = loadedSlots[(size_t) n].has_value();
            }
        }

        std::swap (extraStateChildren, extraChildren);
        applyCurrentPerformance();
        bumpModelVersion();
    }
}

} // namespace QV
