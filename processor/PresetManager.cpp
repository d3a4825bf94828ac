/*
 * Converts state snapshots to and from the saved tree. A snapshot node holds "Config",
 * "Performance" and "Locks" children, plus one child per phrase with one "Step" child per step.
 * The three field tables drive both writing and reading, so a property name and its member cannot
 * drift apart between the two directions. Reading is tolerant: missing children, missing
 * properties and unconvertible values fall back to defaults, and phrases are capped at the
 * processor's maxPhraseLength.
 */
#include "processor/PresetManager.h"

#include "processor/PluginProcessor.h"
#include "processor/SavedStateFormat.h"

#include <algorithm>

namespace QV
{

namespace
{
// Pairs a saved property name with the GeneratorConfig member it fills, through a pointer to
// member.
struct IntField
{
    const char* name;
    int GeneratorConfig::*field;
};

// The saved "Config" properties, in the order they are written.
const IntField configFields[] = {
    { "keyIndex", &GeneratorConfig::keyIndex },
    { "scaleIndex", &GeneratorConfig::scaleIndex },
    { "rootOctaveIndex", &GeneratorConfig::rootOctaveIndex },
    { "steps", &GeneratorConfig::steps },
    { "styleIndex", &GeneratorConfig::styleIndex },
    { "responseStrategyIndex", &GeneratorConfig::responseStrategyIndex },
    { "motifTypeIndex", &GeneratorConfig::motifTypeIndex },
    { "phraseModeIndex", &GeneratorConfig::phraseModeIndex },
    { "endingBehaviourIndex", &GeneratorConfig::endingBehaviourIndex },
    { "registerProfileIndex", &GeneratorConfig::registerProfileIndex },
    { "densityPresetIndex", &GeneratorConfig::densityPresetIndex },
    { "contourPresetIndex", &GeneratorConfig::contourPresetIndex },
    { "repetitionPresetIndex", &GeneratorConfig::repetitionPresetIndex },
    { "mutationAmountIndex", &GeneratorConfig::mutationAmountIndex },
    { "mutationTargetIndex", &GeneratorConfig::mutationTargetIndex },
    { "notePoolModeIndex", &GeneratorConfig::notePoolModeIndex },
    { "articulationProfileIndex", &GeneratorConfig::articulationProfileIndex },
    { "gateFeelIndex", &GeneratorConfig::gateFeelIndex },
    { "connectionFeelIndex", &GeneratorConfig::connectionFeelIndex },
    { "slideProfileIndex", &GeneratorConfig::slideProfileIndex },
    { "accentProfileIndex", &GeneratorConfig::accentProfileIndex },
    { "callChannel", &GeneratorConfig::callChannel },
    { "responseChannel", &GeneratorConfig::responseChannel },
};

// The same pairing for PerformanceParams floats, which are written as doubles and read back as
// floats.
struct FloatField
{
    const char* name;
    float PerformanceParams::*field;
};

const FloatField performanceFields[] = {
    { "density", &PerformanceParams::density },
    { "noteLength", &PerformanceParams::noteLength },
    { "octaveJump", &PerformanceParams::octaveJump },
    { "resolve", &PerformanceParams::resolve },
};

// Flags stored on the snapshot itself, all saved under the "Locks" child.
struct LockField
{
    const char* name;
    bool StateSnapshot::*field;
};

const LockField lockFields[] = {
    { "style", &StateSnapshot::lockStyle },
    { "keyScale", &StateSnapshot::lockKeyScale },
    { "motif", &StateSnapshot::lockMotif },
    { "strategy", &StateSnapshot::lockStrategy },
    { "rhythm", &StateSnapshot::lockRhythm },
    { "pitches", &StateSnapshot::lockPitches },
    { "muteAudio", &StateSnapshot::muteAudio },
};

// Returns fallback when the property is absent or the conversion yields no value; readFloat and
// readBool follow the same rule.
int readInt (const juce::ValueTree& node, const char* name, int fallback)
{
    return SavedStateFormat::toInt (node.getProperty (name)).value_or (fallback);
}

float readFloat (const juce::ValueTree& node, const char* name, float fallback)
{
    return SavedStateFormat::toFloat (node.getProperty (name)).value_or (fallback);
}

bool readBool (const juce::ValueTree& node, const char* name, bool fallback)
{
    return SavedStateFormat::toBool (node.getProperty (name)).value_or (fallback);
}
} // namespace

static juce::ValueTree phraseToValueTree (const std::vector<Step>& phrase, const juce::String& typeName)
{
    juce::ValueTree node (typeName);

    for (size_t i = 0; i < phrase.size(); ++i)
    {
        const auto& step = phrase[i];
        juce::ValueTree stepNode ("Step");
        stepNode.setProperty ("idx", (int) i, nullptr);
        stepNode.setProperty ("active", step.active, nullptr);
        stepNode.setProperty ("degree", step.degree, nullptr);
        stepNode.setProperty ("midiNote", step.midiNote, nullptr);
        // Stored as a double; reading converts it back to a float.
        stepNode.setProperty ("gate", (double) step.gate, nullptr);
        stepNode.setProperty ("accent", step.accent, nullptr);
        stepNode.setProperty ("slide", step.slide, nullptr);
        stepNode.setProperty ("tie", step.tie, nullptr);
        stepNode.setProperty ("octaveOffset", step.octaveOffset, nullptr);
        node.appendChild (stepNode, nullptr);
    }

    return node;
}

static std::vector<Step> valueTreeToPhrase (const juce::ValueTree& tree)
{
    // The audio thread's phrase storage holds this many steps; a project cannot ask for more.
    const auto count = std::min (tree.getNumChildren(), QuorvelAudioProcessor::maxPhraseLength);
    // A default Step supplies the value for each missing or unusable property.
    const Step defaults;
    std::vector<Step> phrase;
    // Reserving the capped count means the push_back calls below never reallocate.
    phrase.reserve ((size_t) std::max (count, 0));

    // Child order alone gives the step order, whatever the children's type or "idx".
    for (int i = 0; i < count; ++i)
    {
        // A child of any type is read; a node without step properties yields a default step.
        const auto stepNode = tree.getChild (i);
        Step step;
        step.active = readBool (stepNode, "active", defaults.active);
        step.degree = readInt (stepNode, "degree", defaults.degree);
        step.midiNote = readInt (stepNode, "midiNote", defaults.midiNote);
        step.gate = readFloat (stepNode, "gate", defaults.gate);
        step.accent = readBool (stepNode, "accent", defaults.accent);
        step.slide = readBool (stepNode, "slide", defaults.slide);
        step.tie = readBool (stepNode, "tie", defaults.tie);
        step.octaveOffset = readInt (stepNode, "octaveOffset", defaults.octaveOffset);
        phrase.push_back (step);
    }

    return phrase;
}

//==============================================================================
PresetManager::PresetManager()
    : slots ((size_t) numSlots), slotUsed ((size_t) numSlots, false)
{
}

juce::ValueTree PresetManager::snapshotToValueTree (const StateSnapshot& snapshot, const juce::String& typeName)
{
    juce::ValueTree node (typeName);

    juce::ValueTree configNode ("Config");

    // Each config integer is stored as a property, in table order.
    for (const auto& f : configFields)
        configNode.setProperty (f.name, snapshot.config.*f.field, nullptr);

    // Children are appended in a fixed order, but reading looks them up by name, so their order
    // does not matter when loading.
    node.appendChild (configNode, nullptr);

    juce::ValueTree performanceNode ("Performance");

    for (const auto& f : performanceFields)
        performanceNode.setProperty (f.name, (double) (snapshot.perf.*f.field), nullptr);

    node.appendChild (performanceNode, nullptr);

    juce::ValueTree locksNode ("Locks");

    // muteAudio is stored alongside the locks in the same child.
    for (const auto& f : lockFields)
        locksNode.setProperty (f.name, snapshot.*f.field, nullptr);

    node.appendChild (locksNode, nullptr);

    // Both phrases are written at whatever length the snapshot holds; the cap applies only when
    // reading.
    node.appendChild (phraseToValueTree (snapshot.callPhrase, "CallPhrase"), nullptr);
    node.appendChild (phraseToValueTree (snapshot.responsePhrase, "ResponsePhrase"), nullptr);
    return node;
}

StateSnapshot PresetManager::valueTreeToSnapshot (const juce::ValueTree& tree)
{
    StateSnapshot snapshot;

    if (! tree.isValid())
        return snapshot;

    // A missing child reads as one without properties: every value takes its default.
    const auto configNode = tree.getChildWithName ("Config");

    for (const auto& f : configFields)
        snapshot.config.*f.field = readInt (configNode, f.name, snapshot.config.*f.field);

    const auto performanceNode = tree.getChildWithName ("Performance");

    for (const auto& f : performanceFields)
        snapshot.perf.*f.field = readFloat (performanceNode, f.name, snapshot.perf.*f.field);

    const auto locksNode = tree.getChildWithName ("Locks");

    // Unlike config and performance, a missing or unusable lock always reads as false rather than
    // as the snapshot's initial value.
    for (const auto& f : lockFields)
        snapshot.*f.field = readBool (locksNode, f.name, false);

    // A missing phrase child has no children to read, so that phrase comes back empty.
    snapshot.callPhrase = valueTreeToPhrase (tree.getChildWithName ("CallPhrase"));
    snapshot.responsePhrase = valueTreeToPhrase (tree.getChildWithName ("ResponsePhrase"));
    return snapshot;
}

} // namespace QV
