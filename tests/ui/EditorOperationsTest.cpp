// Every user operation of the window, one table: what it does to the undo and redo
// history, what it writes into the status line, what it changes in the processor, and
// that the window then shows the processor's state.
//
// The processor's own random generator, seeded by the fixture, is copied before each
// operation, so the draws of the new pair, the dice and the mutation can be replayed here in
// the order the window makes them.

#include "EditorTestFixture.h"
#include "processor/UndoStepProbe.h"

#include <algorithm>
#include <functional>

namespace QV::UiTest
{
class EditorOperations;

namespace
{
// Written into the status label just before each act, so a case that expects this text shows that
// the act wrote nothing to the status line.
const juce::String statusMarker = "(status untouched)";

// How the redo depth must move across the act: the runner checks cleared as zero, kept as equal,
// grew as one more and shrank as one less than before.
enum class Redo
{
    cleared,
    kept,
    grew,
    shrank
};

// One row of the table. Arrange runs before the snapshot and before the generator is copied. Act
// is the operation under test. The check gets the snapshot taken after arrange, so it compares
// against the state the act started from.
struct OperationCase
{
    const char* name;
    // May be null; the runner calls it only when set.
    std::function<void (EditorOperations&)> arrange;
    std::function<void (EditorOperations&)> act;
    // Undo depth after minus undo depth before, so the Undo row expects -1.
    int undoChange;
    Redo redo;
    // An empty status, as the ScaleChange row gets, makes the runner accept any status that starts
    // with the text for a transposition to A.
    juce::String status; // statusMarker: the operation leaves the status line alone
    std::function<void (EditorOperations&, const StateSnapshot& before)> check;
};

// Lets googletest print a case by its name in failure messages.
std::ostream& operator<< (std::ostream& out, const OperationCase& c) { return out << c.name; }

// One draw of the copied generator, cast to unsigned, so a negative int becomes a large seed
// rather than being rejected.
std::uint32_t replaySeed (juce::Random& replay) { return static_cast<std::uint32_t> (replay.nextInt()); }

/** A pair's seed is never 0, which would hand the draw to the shared generator. */
std::uint32_t replayPairSeed (juce::Random& replay)
{
    auto seed = replaySeed (replay);

    // Each retry uses up one more draw, so the replay stays in step with the window only if it
    // retries exactly the same way.
    while (seed == 0)
        seed = replaySeed (replay);

    return seed;
}

/** Picks an item of a box the way the user does: the selection, then its change handler. */
void pick (juce::ComboBox& box, int itemId)
{
    // Set without notification so that the handler runs once, through the explicit call below, and
    // not a second time from the box itself.
    box.setSelectedId (itemId, juce::dontSendNotification);
    box.onChange();
}

/** A lock or toggle button clicked by the user: the state flips, then the handler runs. */
void click (juce::Button& button)
{
    // Flipped without notification for the same reason: the handler below runs once and sees the
    // new state.
    button.setToggleState (! button.getToggleState(), juce::dontSendNotification);
    button.onClick();
}
} // namespace

// Adds the replay helpers to the window fixture and takes each table row as its parameter; the
// helpers read generatorBefore, which the runner fills just before the act.
class EditorOperations : public EditorWindowTest,
                         public testing::WithParamInterface<OperationCase>
{
public:
    GeneratorConfig config() const { return processor->getConfig(); }
    std::vector<Step> call() const { return processor->getCallPhrase(); }
    std::vector<Step> response() const { return processor->getResponsePhrase(); }

    /** Chosen as the user does, so the setting reaches the settings too. */
    void selectMutationTarget (const juce::String& text)
    {
        // Item ids are one-based, so a text at index 2 is picked as id 3; a text missing from the
        // list fails here instead of picking id 0, which means no selection.
        const int index = GeneratorEngine::getMutationTargets().indexOf (text);
        // An ASSERT returns only from this helper, so the case carries on to its act, but the test
        // is still marked failed.
        ASSERT_GE (index, 0) << text;
        pick (ui->mutationTargetBox(), index + 1);
    }

    /** The expected dice result from the state before it, with the same draws. */
    StateSnapshot expectedDice (StateSnapshot state) const
    {
        // Replays from a copy, so generatorBefore stays at the act's first draw for any later
        // replay in the same check.
        auto replay = generatorBefore;
        auto& c = state.config;

        // Each unlocked field takes one draw in this fixed order, and a locked field takes none.
        // With only the style lock set, the first draw goes to the scale index. The replay matches
        // the window only if these ranges and this order are the ones the window uses.
        if (! state.lockStyle)
            c.styleIndex = replay.nextInt (46);
        if (! state.lockKeyScale)
            c.scaleIndex = replay.nextInt (42);
        if (! state.lockMotif)
            c.motifTypeIndex = replay.nextInt (28);
        if (! state.lockStrategy)
            c.responseStrategyIndex = replay.nextInt (38);

        // With a rhythm or pitch lock, one plain seed (zero is not retried) drives a single Rng.
        // The call is built from it first, then the response is built from that call, continuing
        // the same draws.
        if (state.lockRhythm || state.lockPitches)
        {
            Rng rng (replaySeed (replay));
            state.callPhrase = GeneratorEngine::buildCall (c, rng);
            state.responsePhrase = GeneratorEngine::buildResponse (state.callPhrase, c, rng);
        }
        else
        {
            // Without those locks, the next draws give a nonzero pair seed, which goes to
            // generatePair with the config as rerolled above.
            GeneratorEngine::generatePair (c, state.callPhrase, state.responsePhrase, replayPairSeed (replay));
        }

        return state;
    }

    /** Which phrases a target mutates, and with which text; "linked" rebuilds the response. */
    StateSnapshot expectedMutation (StateSnapshot state, const juce::String& target) const
    {
        // A fresh copy, so this replay starts at the same draw the operation started from.
        auto replay = generatorBefore;
        // One seed feeds a single Rng shared by every mutation in this operation, so the order of
        // the mutate calls below fixes which draws each phrase gets.
        Rng rng (replaySeed (replay));
        const auto& c = state.config;
        auto& callPhrase = state.callPhrase;
        auto& responsePhrase = state.responsePhrase;
        // Every mutation uses the mutation amount from the config as it stood before the act.
        const auto mutate = [&] (std::vector<Step>& p, const juce::String& text)
        { GeneratorEngine::mutatePhrase (p, c, text, c.mutationAmountIndex, rng); };

        // Linked: the call is mutated as if the target were call only, then the response is
        // rebuilt from the mutated call with the same Rng.
        if (target == "Call + response linked")
        {
            mutate (callPhrase, "Call only");
            responsePhrase = GeneratorEngine::buildResponse (callPhrase, c, rng);
        }
        else if (target == "Call only")
        {
            mutate (callPhrase, target);
        }
        else if (target == "Response only")
        {
            mutate (responsePhrase, target);
        }
        else if (target == "Ending only")
        {
            // When the response is empty, the ending of the call is mutated instead, as the
            // MutateEndingOnlyWithEmptyResponse row sets up.
            mutate (responsePhrase.empty() ? callPhrase : responsePhrase, target);
        }
        else if (target == "Motif only")
        {
            // The call is always mutated first; the response is mutated only if it has steps, so
            // an empty response takes no draws.
            mutate (callPhrase, target);
            if (! responsePhrase.empty())
                mutate (responsePhrase, target);
        }
        else
        {
            // Every other target, such as rhythm, pitch, articulation or whole phrase, mutates
            // both phrases, call first.
            mutate (callPhrase, target);
            mutate (responsePhrase, target);
        }

        return state;
    }

    // Compares the config and both phrases only; locks and the other snapshot fields are left to
    // each case's own checks.
    static void expectSamePhrases (const StateSnapshot& actual, const StateSnapshot& expected)
    {
        EXPECT_EQ (actual.config, expected.config);
        EXPECT_EQ (actual.callPhrase, expected.callPhrase);
        EXPECT_EQ (actual.responsePhrase, expected.responsePhrase);
    }

    /** The processor's random generator as it stood just before the operation; copied from
        it before every operation, so the fixed seed here is never drawn from. */
    juce::Random generatorBefore { 0 };
};

namespace
{
// Builds a mutate row. Arrange picks the target through its box, so the choice reaches the
// settings through the window's handler. With emptyResponse, arrange first clears the response
// directly on the processor. Every target expects one undo step, a cleared redo, a status naming
// the target, and a state that differs from before.
OperationCase mutateCase (const char* name, const char* target, bool emptyResponse = false)
{
    return { name,
             [target, emptyResponse] (EditorOperations& t)
             {
                 if (emptyResponse)
                     t.processor->setResponsePhrase ({});
                 t.selectMutationTarget (target);
             },
             [] (EditorOperations& t)
             { t.ui->mutateButton().onClick(); },
             1,
             Redo::cleared,
             juce::String ("Mutated phrase (") + target + ")",
             [target] (EditorOperations& t, const StateSnapshot& before)
             {
                 const auto after = t.processor->captureSnapshot();
                 EditorOperations::expectSamePhrases (after, t.expectedMutation (before, target));
                 // Guards against a replay that matches only because neither the window nor the
                 // replay changed anything.
                 EXPECT_NE (after, before) << "the mutation changed nothing";
             } };
}

// Builds a row for a settings box, given as a pointer to an accessor of EditorTestAccess.
// expectedChange applies the config change the pick should make. transposes says whether both
// phrases follow the mapping from the old scale to the new one or stay as they were. A row with an
// undo step expects redo cleared; a row without one expects it kept.
OperationCase settingCase (const char* name, juce::ComboBox& (EditorTestAccess::*box)(), int itemId,
                           int undoChange, const char* status,
                           std::function<void (GeneratorConfig&)> expectedChange, bool transposes)
{
    // No arrange; the act calls the accessor on t.ui and picks itemId in the box it returns.
    return { name,
             nullptr,
             [box, itemId] (EditorOperations& t)
             { pick (((*t.ui).*box)(), itemId); },
             undoChange,
             undoChange > 0 ? Redo::cleared : Redo::kept,
             status,
             [expectedChange, transposes] (EditorOperations& t, const StateSnapshot& before)
             {
                 // Applies expectedChange to a copy of the old config; for example octave item 4
                 // gives rootOctaveIndex 3, and style item 5 gives styleIndex 4.
                 auto expected = before.config;
                 expectedChange (expected);
                 EXPECT_EQ (t.config(), expected);

                 auto call = before.callPhrase;
                 auto response = before.responsePhrase;

                 // The expected transposition maps from the old config to the new one through
                 // GeneratorEngine directly, apart from whatever path the window takes.
                 if (transposes)
                 {
                     GeneratorEngine::transposePhraseToScale (call, before.config, expected);
                     GeneratorEngine::transposePhraseToScale (response, before.config, expected);
                 }

                 EXPECT_EQ (t.call(), call);
                 EXPECT_EQ (t.response(), response);
             } };
}

// Builds the table once in a function-local static and returns it by reference, so ValuesIn and
// the name generator see the same rows.
const std::vector<OperationCase>& operationCases()
{
    using T = EditorOperations;
    using A = EditorTestAccess;

    // Shared check for operations that must leave the config and both phrases exactly as they
    // were.
    const auto phrasesUnchanged = [] (T& t, const StateSnapshot& before)
    {
        EXPECT_EQ (t.call(), before.callPhrase);
        EXPECT_EQ (t.response(), before.responsePhrase);
        EXPECT_EQ (t.config(), before.config);
    };

    // A pair made at once. The expected phrases come from one pair seed of the copied generator,
    // with the config unchanged. The call must differ from before, and the button must not show a
    // queued state.
    const auto newPairFromOwnGenerator = [] (T& t, const StateSnapshot& before)
    {
        auto replay = t.generatorBefore;
        StateSnapshot expected = before;
        GeneratorEngine::generatePair (before.config, expected.callPhrase, expected.responsePhrase, replayPairSeed (replay));
        T::expectSamePhrases (t.processor->captureSnapshot(), expected);
        EXPECT_NE (t.call(), before.callPhrase);
        EXPECT_EQ (t.ui->newPairButton().getButtonText(), "NEW PAIR");
    };

    static const std::vector<OperationCase> cases {
        { "NewPairNow", nullptr, [] (T& t)
          { t.ui->newPairButton().onClick(); },
          1, Redo::cleared, "Generated new Quorvel pair", newPairFromOwnGenerator },

        { "NewPairNextPhraseWhileStopped", [] (T& t)
          { t.ui->timingButton().onClick(); },
          [] (T& t)
          { t.ui->newPairButton().onClick(); },
          1, Redo::cleared, "Generated new Quorvel pair", newPairFromOwnGenerator },

        { "NewPairNextPhraseWhilePlaying",
          [] (T& t)
          {
              // The timing button switches regeneration to the next phrase boundary before the
              // host starts running.
              t.ui->timingButton().onClick();
              t.runBlock (true, 1.0); // step 4: the host now plays
          },
          [] (T& t)
          { t.ui->newPairButton().onClick(); },
          0, Redo::kept, "Regeneration queued for next phrase boundary...",
          [phrasesUnchanged] (T& t, const StateSnapshot& before)
          {
              // Queued while playing: nothing changes yet, no undo step is recorded, and the
              // processor holds the queue flag until a boundary.
              phrasesUnchanged (t, before);
              EXPECT_TRUE (t.processor->regenQueued.load());
              EXPECT_EQ (t.ui->newPairButton().getButtonText(), "QUEUED");
          } },

        { "DiceWithoutLocks", nullptr, [] (T& t)
          { t.ui->diceButton().onClick(); },
          1, Redo::cleared, "Rerolled unlocked parameters",
          [] (T& t, const StateSnapshot& before)
          {
              // With no locks, all four indices are redrawn, but the dice never draws the key
              // index.
              const auto after = t.processor->captureSnapshot();
              T::expectSamePhrases (after, t.expectedDice (before));
              EXPECT_EQ (after.config.keyIndex, before.config.keyIndex);
              // Box ids are the index plus one, so these lines show that the window took the new
              // draws into its boxes.
              EXPECT_EQ (t.ui->styleBox().getSelectedId(), after.config.styleIndex + 1);
              EXPECT_EQ (t.ui->scaleBox().getSelectedId(), after.config.scaleIndex + 1);
              EXPECT_EQ (t.ui->motifBox().getSelectedId(), after.config.motifTypeIndex + 1);
              EXPECT_EQ (t.ui->strategyBox().getSelectedId(), after.config.responseStrategyIndex + 1);
          } },

        { "DiceWithAllFourLocks",
          [] (T& t)
          {
              // Each click flips a lock and runs its handler, so the processor receives all four
              // locks before the dice.
              click (t.ui->lockStyleButton());
              click (t.ui->lockKeyScaleButton());
              click (t.ui->lockMotifButton());
              click (t.ui->lockStrategyButton());
          },
          [] (T& t)
          { t.ui->diceButton().onClick(); },
          1, Redo::cleared, "Rerolled unlocked parameters",
          [] (T& t, const StateSnapshot& before)
          {
              // With all four locks, no index is drawn, so the first draws go straight to the pair
              // seed: the config stays the same but the phrases still change.
              const auto after = t.processor->captureSnapshot();
              EXPECT_EQ (after.config, before.config);
              T::expectSamePhrases (after, t.expectedDice (before));
              EXPECT_NE (after.callPhrase, before.callPhrase);
              EXPECT_TRUE (after.lockStyle && after.lockKeyScale && after.lockMotif && after.lockStrategy);
          } },

        { "DiceWithStyleLockOnly", [] (T& t)
          { click (t.ui->lockStyleButton()); },
          [] (T& t)
          { t.ui->diceButton().onClick(); },
          1, Redo::cleared, "Rerolled unlocked parameters",
          [] (T& t, const StateSnapshot& before)
          {
              // The style lock keeps the style index, so the replay starts with the scale draw
              // instead.
              const auto after = t.processor->captureSnapshot();
              EXPECT_EQ (after.config.styleIndex, before.config.styleIndex);
              T::expectSamePhrases (after, t.expectedDice (before));
          } },

        { "DiceWithRhythmLock", [] (T& t)
          { t.processor->lockRhythm = true; },
          [] (T& t)
          { t.ui->diceButton().onClick(); },
          1, Redo::cleared, "Rerolled unlocked parameters",
          [] (T& t, const StateSnapshot& before)
          { T::expectSamePhrases (t.processor->captureSnapshot(), t.expectedDice (before)); } },

        mutateCase ("MutateRhythmOnly", "Rhythm only"),
        mutateCase ("MutatePitchOnly", "Pitch only"),
        mutateCase ("MutateArticulationOnly", "Articulation only"),
        mutateCase ("MutateEndingOnly", "Ending only"),
        mutateCase ("MutateEndingOnlyWithEmptyResponse", "Ending only", true),
        mutateCase ("MutateMotifOnly", "Motif only"),
        mutateCase ("MutateMotifOnlyWithEmptyResponse", "Motif only", true),
        mutateCase ("MutateWholePhrase", "Whole phrase"),
        mutateCase ("MutateResponseOnly", "Response only"),
        mutateCase ("MutateCallOnly", "Call only"),
        mutateCase ("MutateLinked", "Call + response linked"),

        settingCase (
            "KeyChange", &A::keyBox, 1, 1, "Transposed phrase to C Minor Pentatonic",
            [] (GeneratorConfig& c)
            { c.keyIndex = 0; },
            true),
        settingCase (
            "ScaleChange", &A::scaleBox, 1, 1, nullptr,
            [] (GeneratorConfig& c)
            { c.scaleIndex = 0; },
            true),
        settingCase (
            "OctaveChange", &A::octaveBox, 4, 1, "Transposed phrase to A Minor Pentatonic",
            [] (GeneratorConfig& c)
            { c.rootOctaveIndex = 3; },
            true),
        settingCase (
            "StyleChange", &A::styleBox, 5, 0, "Transposed phrase to A Minor Pentatonic",
            [] (GeneratorConfig& c)
            { c.styleIndex = 4; },
            false),
        settingCase (
            "MotifChange", &A::motifBox, 1, 0, "Transposed phrase to A Minor Pentatonic",
            [] (GeneratorConfig& c)
            { c.motifTypeIndex = 0; },
            false),
        settingCase (
            "MutationAmountChange", &A::mutationAmountBox, 1, 0, "Transposed phrase to A Minor Pentatonic",
            [] (GeneratorConfig& c)
            { c.mutationAmountIndex = 0; },
            false),

        { "ResponseChannel", nullptr, [] (T& t)
          { pick (t.ui->responseGrid().channelBox, 7); },
          0, Redo::kept, "Response MIDI Output routed to Channel 7",
          [] (T& t, const StateSnapshot& before)
          {
              // Channel boxes use the channel number as the item id, with no plus-one offset; only
              // the response channel changes, and no undo step is recorded.
              auto expected = before.config;
              expected.responseChannel = 7;
              EXPECT_EQ (t.config(), expected);
              EXPECT_EQ (t.call(), before.callPhrase);
              EXPECT_EQ (t.response(), before.responsePhrase);
          } },

        { "CallChannel", nullptr, [] (T& t)
          { pick (t.ui->callGrid().channelBox, 16); },
          0, Redo::kept, "Call MIDI Output routed to Channel 16",
          [] (T& t, const StateSnapshot&)
          { EXPECT_EQ (t.config().callChannel, 16); } },

        { "EightSteps", nullptr, [] (T& t)
          { pick (t.ui->stepsBox(), 2); },
          1, Redo::cleared, statusMarker,
          [] (T& t, const StateSnapshot& before)
          {
              // Steps item 2 means 8 steps, and both phrases are resized to match.
              EXPECT_EQ (t.config().steps, 8);
              EXPECT_EQ (t.call().size(), 8u);
              EXPECT_EQ (t.response().size(), 8u);
              EXPECT_EQ (t.ui->stepsBox().getText(), "8 Steps");

              // The one undo step holds the new step count with the old phrases.
              const std::scoped_lock lock (t.processor->stateLock);
              // The back of undoStack is the newest step, the one this act recorded.
              const auto& step = t.processor->presets.undoStack.back();
              EXPECT_EQ (step.config.steps, 8);
              EXPECT_EQ (step.callPhrase, before.callPhrase);
          } },

        { "GridDoubleClickTogglesAStep", nullptr,
          [] (T& t)
          {
              // MouseDriver sends the double click through the grid's own mouse handling, not
              // through a callback, so the hit test from position to step is covered too.
              MouseDriver mouse (t.ui->callGrid());
              mouse.doubleClick ({ 30.0f, 100.0f }); // step 0 of 16 in a 1060-wide grid
          },
          0, Redo::kept, statusMarker,
          [] (T& t, const StateSnapshot& before)
          {
              // Only step 0 flips its active flag. The other steps, the response and the piano
              // roll's copy must all match.
              auto expected = before.callPhrase;
              expected[0].active = ! expected[0].active;
              const auto after = t.call();
              ASSERT_EQ (after.size(), expected.size());
              EXPECT_EQ (after[0].active, expected[0].active);
              EXPECT_TRUE (std::equal (after.begin() + 1, after.end(), expected.begin() + 1));
              EXPECT_EQ (t.response(), before.responsePhrase);
              EXPECT_EQ (t.ui->pianoRoll().getCallPhrase(), after);
          } },

        { "GridShiftRight", nullptr, [] (T& t)
          { t.ui->callGrid().onShift (1); },
          0, Redo::kept, statusMarker,
          [] (T& t, const StateSnapshot& before)
          {
              // The expected result comes from GeneratorEngine::shift on a copy, so the grid
              // callback must produce the same result as the engine's shift.
              auto expected = before.callPhrase;
              GeneratorEngine::shift (expected, 1);
              EXPECT_EQ (t.call(), expected);
              EXPECT_EQ (t.response(), before.responsePhrase);
          } },

        { "GridShiftLeftResponse", nullptr, [] (T& t)
          { t.ui->responseGrid().onShift (-1); },
          0, Redo::kept, statusMarker,
          [] (T& t, const StateSnapshot& before)
          {
              // The rotation by one place is written out by hand on reverse iterators; this row
              // does not check the call.
              auto expected = before.responsePhrase;
              std::rotate (expected.rbegin(), expected.rbegin() + 1, expected.rend());
              EXPECT_EQ (t.response(), expected);
          } },

        { "GridOctaveUp", nullptr, [] (T& t)
          { t.ui->responseGrid().onTranspose (1); },
          0, Redo::kept, statusMarker,
          [] (T& t, const StateSnapshot& before)
          {
              const auto after = t.response();
              ASSERT_EQ (after.size(), before.responsePhrase.size());
              // The number of intervals in the scale the phrase was made in is one octave in
              // degrees. With 5 intervals, degree 2 moves to 7, and its MIDI note is recomputed
              // from the new degree.
              const auto scaleSize = (int) ALL_SCALES[(size_t) before.config.scaleIndex].intervals.size();

              for (size_t i = 0; i < after.size(); ++i)
              {
                  const auto& old = before.responsePhrase[i];

                  // Inactive steps must come back entirely unchanged, including degree and note.
                  if (! old.active)
                  {
                      EXPECT_EQ (after[i], old);
                      continue;
                  }

                  // One octave of the scale: a degree later edited in a grid keeps the octave.
                  EXPECT_EQ (after[i].degree, old.degree + scaleSize);
                  EXPECT_EQ (after[i].midiNote, GeneratorEngine::degreeToMidi (old.degree + scaleSize, before.config));
                  // The octave moves through the degree, so octaveOffset keeps its old value.
                  EXPECT_EQ (after[i].octaveOffset, old.octaveOffset);
              }
          } },

        { "GridInvert", nullptr, [] (T& t)
          { t.ui->callGrid().onInvert(); },
          0, Redo::kept, statusMarker,
          [] (T& t, const StateSnapshot& before)
          {
              // Inverted under the config from before the act, which the act does not change.
              auto expected = before.callPhrase;
              GeneratorEngine::invert (expected, before.config);
              EXPECT_EQ (t.call(), expected);
          } },

        { "GridReverse", nullptr, [] (T& t)
          { t.ui->responseGrid().onReverse(); },
          0, Redo::kept, statusMarker,
          [] (T& t, const StateSnapshot& before)
          {
              auto expected = before.responsePhrase;
              std::reverse (expected.begin(), expected.end());
              EXPECT_EQ (t.response(), expected);
              EXPECT_EQ (t.call(), before.callPhrase);
          } },

        { "PianoRollEdit", nullptr,
          [] (T& t)
          {
              // Edits step 1 of a copy of the call, with the MIDI note and its matching degree,
              // then passes it to the piano roll's edit callback the way a user edit arrives.
              auto edited = t.call();
              edited[1].active = true;
              edited[1].midiNote = 61;
              edited[1].degree = GeneratorEngine::midiToDegree (61, t.config());
              t.ui->pianoRoll().onPhraseEdited (edited, true);
          },
          0, Redo::kept, "Melody modified in Piano Roll",
          [] (T& t, const StateSnapshot& before)
          {
              const auto after = t.call();
              // The edit lands in the call without an undo step, since the row expects an undo
              // change of 0.
              EXPECT_EQ (after[1].midiNote, 61);
              EXPECT_TRUE (after[1].active);
              EXPECT_EQ (t.response(), before.responsePhrase);
          } },

        { "SaveSlotB", nullptr, [] (T& t)
          { t.ui->slot (1).onSave (1); },
          0, Redo::kept, "Saved current state to Preset Slot B",
          [phrasesUnchanged] (T& t, const StateSnapshot& before)
          {
              // Saving fills slot B only, leaves slot A empty, and records no undo step.
              phrasesUnchanged (t, before);
              EXPECT_TRUE (t.ui->slot (1).occupied);
              EXPECT_FALSE (t.ui->slot (0).occupied);
          } },

        { "LoadSlotB",
          [] (T& t)
          {
              // Saves slot B, then empties the call directly on the processor, so the history
              // holds no step for that change; updateUiFromProcessor brings the window to this
              // state before the act.
              t.ui->slot (1).onSave (1);
              t.processor->setCallPhrase ({}); // a change after the save, outside the history
              t.editor->updateUiFromProcessor();
          },
          [] (T& t)
          { t.ui->slot (1).onLoad (1); },
          1, Redo::cleared, "Loaded Preset Slot B",
          [] (T& t, const StateSnapshot& before)
          {
              // Loading brings back the saved non-empty call and records one undo step; the
              // response was not touched after the save, so it equals the snapshot.
              EXPECT_FALSE (t.call().empty());
              EXPECT_EQ (t.response(), before.responsePhrase);
              EXPECT_TRUE (t.ui->slot (1).occupied);
          } },

        { "LoadEmptySlotC", nullptr, [] (T& t)
          { t.ui->slot (2).onLoad (2); },
          0, Redo::kept, "Preset Slot C is empty. Cmd+click to save current state.", phrasesUnchanged },

        { "DescribeSlotH", nullptr, [] (T& t)
          { t.ui->slot (7).onInfo (7); },
          0, Redo::kept, "Preset H: Empty - Double-click to load, Cmd+click to save", phrasesUnchanged },

        { "Undo", nullptr, [] (T& t)
          { t.ui->undoButton().onClick(); },
          -1, Redo::grew, "Undo applied",
          [] (T& t, const StateSnapshot& before)
          { EXPECT_NE (t.call(), before.callPhrase); } },

        { "Redo", nullptr, [] (T& t)
          { t.ui->redoButton().onClick(); },
          1, Redo::shrank, "Redo applied",
          [] (T& t, const StateSnapshot& before)
          { EXPECT_NE (t.call(), before.callPhrase); } },

        { "Panic", nullptr, [] (T& t)
          { t.ui->panicButton().onClick(); },
          0, Redo::kept, "Panic: All notes off sent on all 16 MIDI channels",
          [] (T& t, const StateSnapshot&)
          { EXPECT_TRUE (t.processor->panicRequested.load()); } },

        { "PreviewMute", nullptr, [] (T& t)
          { click (t.ui->previewButton()); },
          0, Redo::kept, statusMarker,
          [] (T& t, const StateSnapshot&)
          {
              // The click turns the preview toggle off, which the processor receives as muted
              // audio.
              EXPECT_TRUE (t.processor->muteAudio.load());
              EXPECT_EQ (t.ui->previewButton().getButtonText(), "PREVIEW: MUTED");
          } },

        { "StyleLock", nullptr, [] (T& t)
          { click (t.ui->lockStyleButton()); },
          0, Redo::kept, statusMarker,
          [phrasesUnchanged] (T& t, const StateSnapshot& before)
          {
              phrasesUnchanged (t, before);
              // Only the style lock is set; the key and scale lock stays off.
              EXPECT_TRUE (t.processor->lockStyle.load());
              EXPECT_FALSE (t.processor->lockKeyScale.load());
          } },

        { "KeyScaleLock", nullptr, [] (T& t)
          { click (t.ui->lockKeyScaleButton()); },
          0, Redo::kept, statusMarker,
          [] (T& t, const StateSnapshot&)
          { EXPECT_TRUE (t.processor->lockKeyScale.load()); } },

        { "TimingToNextPhrase", nullptr, [] (T& t)
          { t.ui->timingButton().onClick(); },
          0, Redo::kept, statusMarker,
          [] (T& t, const StateSnapshot&)
          {
              // Switching timing does not regenerate anything; it only sets the flag and relabels
              // the button.
              EXPECT_TRUE (t.processor->regenAtNextPhrase);
              EXPECT_EQ (t.ui->timingButton().getButtonText(), "NEXT PHRASE");
          } },

        { "CallLaneMute", nullptr, [] (T& t)
          { t.ui->callGrid().onMuteChanged (true); },
          0, Redo::kept, statusMarker,
          [] (T& t, const StateSnapshot&)
          {
              // Muting the call lane leaves the response lane unmuted.
              EXPECT_TRUE (t.processor->muteCallMidi.load());
              EXPECT_FALSE (t.processor->muteResponseMidi.load());
          } },

        { "ExportModeLayered", nullptr, [] (T& t)
          { pick (t.ui->dragModeBox(), 4); },
          0, Redo::kept, statusMarker,
          [phrasesUnchanged] (T& t, const StateSnapshot& before)
          {
              phrasesUnchanged (t, before);
              // Drag mode item 4 maps to exportMode 3, the item id minus one.
              EXPECT_EQ (t.ui->midiDrag().exportMode, 3);
          } },

        { "WholeBarsOff", nullptr, [] (T& t)
          { click (t.ui->wholeBarsToggle()); },
          0, Redo::kept, statusMarker,
          [] (T& t, const StateSnapshot&)
          { EXPECT_FALSE (t.ui->midiDrag().wholeBars); } },
    };

    return cases;
}
} // namespace

// Runs each row in order: it builds a shared history, arranges, marks the status line, takes the
// snapshot and both depths, copies the generator, acts, then checks the history, the status, the
// row's own check and finally that the window matches the processor.
TEST_P (EditorOperations, ChangesHistoryStatusAndModelAsSpecified)
{
    const auto& c = GetParam();

    // Start with one step to undo and one to redo, so both directions can be seen.
    processor->generateNewPair();
    // Two pairs and one undo leave one step to undo and one to redo, so every redo expectation can
    // be seen to change or not.
    processor->generateNewPair();
    ui->undoButton().onClick();
    ASSERT_EQ (undoDepth(), 1u);
    ASSERT_EQ (redoDepth(), 1u);

    // Arrange runs before the marker and the snapshot, so its changes and status text become part
    // of the baseline.
    if (c.arrange)
        c.arrange (*this);

    // The marker is written after arrange, so a row expecting statusMarker shows that only the act
    // left the line alone.
    ui->statusLabel().setText (statusMarker, juce::dontSendNotification);
    const auto before = processor->captureSnapshot();
    const auto undoBefore = (int) undoDepth();
    const auto redoBefore = (int) redoDepth();

    {
        const std::scoped_lock lock (processor->stateLock);
        // Copied under stateLock after arrange, so every replay starts exactly at the act's first
        // draw.
        generatorBefore = processor->randomGenerator;
    }

    c.act (*this);

    // For example, Undo goes from depth 1 to 0, a change of -1.
    EXPECT_EQ ((int) undoDepth() - undoBefore, c.undoChange);

    switch (c.redo)
    {
        case Redo::cleared:
            EXPECT_EQ (redoDepth(), 0u);
            break;
        case Redo::kept:
            EXPECT_EQ ((int) redoDepth(), redoBefore);
            break;
        case Redo::grew:
            EXPECT_EQ ((int) redoDepth(), redoBefore + 1);
            break;
        case Redo::shrank:
            EXPECT_EQ ((int) redoDepth(), redoBefore - 1);
            break;
    }

    // An empty expected status, as in ScaleChange, falls through to the prefix check below.
    if (c.status.isNotEmpty())
    {
        EXPECT_EQ (ui->status(), c.status);
    }
    else
    {
        EXPECT_TRUE (ui->status().startsWith ("Transposed phrase to A ")) << ui->status();
    }

    // Runs after the history and status checks, with the snapshot taken just before the act.
    c.check (*this, before);

    // Whatever changed, the window shows the processor's state now.
    EXPECT_EQ (ui->callGrid().getPhrase(), processor->getCallPhrase());
    EXPECT_EQ (ui->responseGrid().getPhrase(), processor->getResponsePhrase());
    EXPECT_EQ (ui->midiDrag().callPhrase, processor->getCallPhrase());
    EXPECT_EQ (ui->midiDrag().responsePhrase, processor->getResponsePhrase());
    // Each button is enabled exactly when its stack holds at least one step.
    EXPECT_EQ (ui->undoButton().isEnabled(), undoDepth() > 0);
    EXPECT_EQ (ui->redoButton().isEnabled(), redoDepth() > 0);

    const auto settings = processor->getConfig();
    // Box ids are the index plus one; channel boxes are compared against the channel clamped to 1
    // to 16.
    EXPECT_EQ (ui->keyBox().getSelectedId(), settings.keyIndex + 1);
    EXPECT_EQ (ui->scaleBox().getSelectedId(), settings.scaleIndex + 1);
    EXPECT_EQ (ui->callGrid().channelBox.getSelectedId(), juce::jlimit (1, 16, settings.callChannel));
    EXPECT_EQ (ui->responseGrid().channelBox.getSelectedId(), juce::jlimit (1, 16, settings.responseChannel));
}

// Creates one test per row, named by the row's name field.
INSTANTIATE_TEST_SUITE_P (EveryOperation, EditorOperations, testing::ValuesIn (operationCases()),
                          [] (const testing::TestParamInfo<OperationCase>& info)
                          { return std::string (info.param.name); });

//==============================================================================
TEST_F (EditorWindowTest, UndoOfAStepCountChangeRestoresThePhrasesButKeepsTheCount)
{
    const auto oldCall = processor->getCallPhrase();
    // Item 2 sets 8 steps and records one undo step.
    pick (ui->stepsBox(), 2);
    ui->undoButton().onClick();

    EXPECT_EQ (processor->getCallPhrase(), oldCall);
    // The count stays 8 because the undo step was recorded with the new count and the old phrases,
    // as the EightSteps row also checks.
    EXPECT_EQ (processor->getConfig().steps, 8);
    EXPECT_EQ (ui->stepsBox().getText(), "8 Steps");
}

TEST_F (EditorWindowTest, UndoShowsTheRestoredStepCountPreviewMuteAndLocks)
{
    // Closes the window so the setup below happens without it, and the reopened window reads the
    // state fresh.
    closeWindow();
    auto settings = processor->getConfig();
    settings.steps = 12;
    processor->setConfig (settings);
    processor->muteAudio = true;
    processor->lockStrategy = true;
    // The undo step records 12 steps, muted audio and the strategy lock; the changes after it make
    // the current state 16 steps, unmuted and unlocked.
    processor->pushUndo();
    processor->muteAudio = false;
    processor->lockStrategy = false;
    settings.steps = 16;
    processor->setConfig (settings);
    openWindow();

    ASSERT_EQ (ui->stepsBox().getText(), "16 Steps");
    ui->undoButton().onClick();

    EXPECT_EQ (ui->stepsBox().getText(), "12 Steps");
    // Muted shows as the preview toggle being off, with the MUTED label.
    EXPECT_FALSE (ui->previewButton().getToggleState());
    EXPECT_EQ (ui->previewButton().getButtonText(), "PREVIEW: MUTED");
    EXPECT_TRUE (ui->lockStrategyButton().getToggleState());
}

TEST_F (EditorWindowTest, StyleLockSurvivesUndoAndRedo)
{
    // The lock is set before the new pair; it must still hold after undo and redo cross that step.
    click (ui->lockStyleButton());
    ui->newPairButton().onClick();
    ui->undoButton().onClick();
    ui->redoButton().onClick();

    EXPECT_TRUE (processor->lockStyle.load());
    EXPECT_TRUE (ui->lockStyleButton().getToggleState());
}

TEST_F (EditorWindowTest, SettingBoxWithoutSelectionWritesMinusOneAndSkipsTheStatus)
{
    // Id 0 means no item is selected; the handler's index becomes -1 and no status is written.
    ui->keyBox().setSelectedId (0, juce::dontSendNotification);
    ui->statusLabel().setText (statusMarker, juce::dontSendNotification);
    ui->keyBox().onChange();

    EXPECT_EQ (processor->getConfig().keyIndex, -1);
    EXPECT_EQ (ui->status(), statusMarker);
}

TEST_F (EditorWindowTest, ExportModeFollowsTheDragModeBoxIds)
{
    // Pairs of item id and expected exportMode: the id minus one, with id 0 (no selection) also
    // giving 0.
    const std::pair<int, int> cases[] = { { 1, 0 }, { 2, 1 }, { 3, 2 }, { 4, 3 }, { 0, 0 } };

    for (const auto& [itemId, mode] : cases)
    {
        // Reset to 99 on every row, so each row shows that the pick actually wrote the mode.
        ui->midiDrag().exportMode = 99;
        pick (ui->dragModeBox(), itemId);
        EXPECT_EQ (ui->midiDrag().exportMode, mode) << itemId;
    }
}

TEST_F (EditorWindowTest, NewPairWhileQueuedStaysQueuedAndTimingDoesNotCancelIt)
{
    // Next-phrase timing with a playing host, so both clicks on NEW PAIR only queue.
    ui->timingButton().onClick();
    runBlock (true, 1.0);
    ui->newPairButton().onClick();
    ui->newPairButton().onClick();
    // Switching timing back to NOW keeps the queue set; the history stays empty because neither
    // queued pair has landed.
    ui->timingButton().onClick();

    EXPECT_EQ (ui->timingButton().getButtonText(), "NOW");
    EXPECT_EQ (ui->newPairButton().getButtonText(), "QUEUED");
    EXPECT_TRUE (processor->regenQueued.load());
    EXPECT_EQ (undoDepth(), 0u);
}

TEST_F (EditorWindowTest, EveryOperationRecordsItsUndoStepInTheHoldOfStateLockThatMakesTheChange)
{
    // A queued pair or a restore landing between an operation's undo step and its change would
    // leave the same state twice in the history and lose the landed one from it.
    struct Row
    {
        const char* name;
        std::function<void (EditorWindowTest&)> act;
    };

    // The rows run in order on one processor, so state carries over: the rhythm lock set in the
    // third row stays set for every later row.
    const Row rows[] = {
        { "NEW PAIR", [] (EditorWindowTest& t)
          { t.ui->newPairButton().onClick(); } },
        { "DICE", [] (EditorWindowTest& t)
          { t.ui->diceButton().onClick(); } },
        { "DICE with the rhythm lock", [] (EditorWindowTest& t)
          {
              t.processor->lockRhythm = true;
              t.ui->diceButton().onClick();
          } },
        { "MUTATE", [] (EditorWindowTest& t)
          { t.ui->mutateButton().onClick(); } },
        { "MUTATE the whole phrase", [] (EditorWindowTest& t)
          {
              pick (t.ui->mutationTargetBox(), GeneratorEngine::getMutationTargets().indexOf ("Whole phrase") + 1);
              t.ui->mutateButton().onClick();
          } },
        { "step count", [] (EditorWindowTest& t)
          { pick (t.ui->stepsBox(), 2); } },
        { "key", [] (EditorWindowTest& t)
          { pick (t.ui->keyBox(), 1); } },
        { "slot load", [] (EditorWindowTest& t)
          {
              t.ui->slot (1).onSave (1);
              t.ui->slot (1).onLoad (1);
          } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        // A fresh probe for each row, so its counts cover only that row's act.
        test::UndoStepProbe probe (*processor);

        row.act (*this);

        // Each operation records exactly one undo step, and none is left open outside the lock
        // hold that applies its change.
        EXPECT_EQ (probe.steps, 1);
        EXPECT_EQ (probe.stepsLeftOpen, 0) << "another thread could change the model between the undo step and its change";
    }
}

} // namespace QV::UiTest
