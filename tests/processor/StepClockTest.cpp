// The step clock and its MIDI output, driven through a fake host transport.

#include "StepClockHarness.h"

#include <limits>

namespace QV::test
{
namespace
{
// Quiet NaN and infinity feed the rows that pass positions, tempos, sample rates and gates that
// are not usable numbers.
constexpr auto nan = std::numeric_limits<double>::quiet_NaN();
constexpr auto inf = std::numeric_limits<double>::infinity();

// Cycles noteStep's first argument through 0 to 4, so neighbouring steps never share it. For
// example, length 12 gives 0,1,2,3,4,0,1,2,3,4,0,1, and every step is active with the same gate.
std::vector<Step> allActive (int length, float gate = 0.5f)
{
    std::vector<Step> phrase;

    for (int i = 0; i < length; ++i)
        phrase.push_back (noteStep (i % 5, gate));

    return phrase;
}

/** Plays exactly the given step on a lane: writes the performed phrases directly, as a
        derivation would leave them, so that notes and offsets outside the engine's range
        can reach the clock. */
void setPlayedStep (QuorvelAudioProcessor& processor, int lane, const Step& step)
{
    // The lock is recursive, so this holds even if the phrase writes below take stateLock again on
    // the same thread.
    const std::lock_guard<std::recursive_mutex> lock (processor.stateLock);
    // Both played phrases are reset to 16 empty steps first. The lane that is not under test then
    // plays only rests, and the written step is the only note in the loop.
    processor.playCallPhrase = phraseOf (16);
    processor.playResponsePhrase = phraseOf (16);
    (lane == 0 ? processor.playCallPhrase : processor.playResponsePhrase)[0] = step;
}

// The note is read back under the same lock that guards the played phrases. It is midiNote plus
// octaveOffset without clamping, so it equals the sent note number only while that sum lies in
// 0..127.
int playedNote (const QuorvelAudioProcessor& processor, int lane, int step)
{
    const std::lock_guard<std::recursive_mutex> lock (processor.stateLock);
    const auto& phrase = lane == 0 ? processor.playCallPhrase : processor.playResponsePhrase;
    // Tests call this only after setPhrases, because it indexes the played phrase directly and a
    // step beyond the phrase length would read out of range.
    return phrase[(size_t) step].midiNote + phrase[(size_t) step].octaveOffset;
}

// Builds the 32 events a panic is expected to produce, all at one sample. For each channel 1 to
// 16, controller 123 comes first and then controller 120. Callers compare with EXPECT_EQ, so this
// order is part of the expectation.
std::vector<MidiEvent> panicEvents (long long sample)
{
    std::vector<MidiEvent> events;

    for (int channel = 1; channel <= 16; ++channel)
    {
        events.push_back (controller (channel, 123, sample));
        events.push_back (controller (channel, 120, sample));
    }

    return events;
}

/** Every note-on is followed by its note-off on the same channel and note before that
        note starts again, and nothing ends that is not sounding. */
void expectBalancedNotes (const std::vector<MidiEvent>& events)
{
    // Keyed by channel and note number, each count is how many notes of that key are sounding now;
    // a correct stream keeps every count at 0 or 1.
    std::map<std::pair<int, int>, int> sounding;

    for (const auto& event : events)
    {
        const auto key = std::make_pair (event.channel, event.number);

        if (event.kind == MidiEvent::Kind::noteOn)
        {
            // Postfix increment compares the count before this note-on, so a second note-on of a
            // key that is already sounding fails here and still leaves the count at 2.
            EXPECT_EQ (sounding[key]++, 0) << "note-on of a sounding note: " << event;
        }
        else if (event.kind == MidiEvent::Kind::noteOff)
        {
            // Likewise, a note-off must find exactly one sounding note of its key. A note-off with
            // nothing sounding drops the count to -1 and is reported.
            EXPECT_EQ (sounding[key]--, 1) << "note-off of a silent note: " << event;
        }
    }

    // Any count left above zero after the last event is a note whose note-off never arrived.
    for (const auto& [key, count] : sounding)
        EXPECT_EQ (count, 0) << "note " << key.second << " on channel " << key.first << " never ended";
}

// Walks every sample of every channel and stops at the first NaN or infinity. A buffer with no
// channels or no samples counts as finite.
bool isFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (channel, i)))
                return false;

    return true;
}

//==============================================================================
TEST (StepClockIndex, PositionTempoAndPlayStateGiveTheStepLaneAndPublishedTransport)
{
    // Each row sets one play-head state and names the step, lane and published transport expected
    // after a single block. Where a row passes std::nullopt, that field is absent.
    struct Row
    {
        const char* name;
        int syncMode;
        bool hasPlayHead, reportsPosition, playing;
        std::optional<double> bpm, ppq;
        int callLength, responseLength;
        int step, lane;
        bool publishedPlaying;
        double publishedBpm;
    };

    // At 120 bpm a step is a quarter beat, so a 16-step lane spans 4 beats and call plus response
    // loop every 8. For example, 3.75 gives step 15 of the call, 4 gives step 0 of the response,
    // and -0.25 wraps to the response's last step. The 8 and 4 step rows loop every 3 beats, so
    // 2.5 is global step 10, which is response step 2. 1e12+1 is 4e12+4 steps, which is 4 modulo
    // 32. The host tempo is published only when it is positive and finite, and the rows expect 140
    // otherwise.
    const Row rows[] = {
        { "timeline at 0", 0, true, true, true, 120.0, 0.0, 16, 16, 0, 0, true, 120.0 },
        { "timeline at 3.75", 0, true, true, true, 120.0, 3.75, 16, 16, 15, 0, true, 120.0 },
        { "timeline at 4", 0, true, true, true, 120.0, 4.0, 16, 16, 0, 1, true, 120.0 },
        { "timeline at 8 loops", 0, true, true, true, 120.0, 8.0, 16, 16, 0, 0, true, 120.0 },
        { "timeline pre-roll", 0, true, true, true, 120.0, -0.25, 16, 16, 15, 1, true, 120.0 },
        { "restart at 3.75", 1, true, true, true, 120.0, 3.75, 16, 16, 15, 0, true, 120.0 },
        { "restart pre-roll", 1, true, true, true, 120.0, -0.25, 16, 16, 15, 1, true, 120.0 },
        { "8 + 4 steps at 2.5", 0, true, true, true, 120.0, 2.5, 8, 4, 2, 1, true, 120.0 },
        { "8 + 4 steps at -4", 0, true, true, true, 120.0, -4.0, 8, 4, 0, 1, true, 120.0 },
        { "huge position", 0, true, true, true, 120.0, 1.0e12 + 1.0, 16, 16, 4, 0, true, 120.0 },
        { "position absent", 0, true, true, true, 120.0, std::nullopt, 16, 16, 0, 0, true, 120.0 },
        { "position not a number", 0, true, true, true, 120.0, nan, 16, 16, 0, 0, true, 120.0 },
        { "position infinite", 0, true, true, true, 120.0, -inf, 16, 16, 0, 0, true, 120.0 },
        { "stopped", 0, true, true, false, 120.0, 3.75, 16, 16, -1, 0, false, 120.0 },
        { "no play head", 0, false, true, true, 120.0, 3.75, 16, 16, -1, 0, false, 140.0 },
        { "no position", 0, true, false, true, 120.0, 3.75, 16, 16, -1, 0, false, 140.0 },
        { "tempo absent", 0, true, true, true, std::nullopt, 1.0, 16, 16, 4, 0, true, 140.0 },
        { "tempo zero", 0, true, true, true, 0.0, 1.0, 16, 16, 4, 0, true, 140.0 },
        { "tempo negative", 0, true, true, true, -120.0, 1.0, 16, 16, 4, 0, true, 140.0 },
        { "tempo not a number", 0, true, true, true, nan, 1.0, 16, 16, 4, 0, true, 140.0 },
        { "tempo infinite", 0, true, true, true, inf, 1.0, 16, 16, 4, 0, true, 140.0 },
        { "tiny tempo kept", 0, true, true, true, 1.0e-300, 1.0, 16, 16, 4, 0, true, 1.0e-300 },
        { "free with the host stopped", 2, true, true, false, 120.0, 3.75, 16, 16, 0, 0, false, 120.0 },
    };

    // A fresh harness per row keeps one row's clock and pending notes out of the next.
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        StepClockHarness harness;
        harness.setPhrases (allActive (row.callLength), allActive (row.responseLength));
        harness.setParameter ("syncMode", (float) row.syncMode);
        // With followTransport off, the position read is the row's ppq in every block, so the step
        // depends on that value alone.
        harness.followTransport = false;
        harness.playHead.reportsPosition = row.reportsPosition;
        harness.playHead.playing = row.playing;
        harness.playHead.bpm = row.bpm;
        harness.playHead.ppq = row.ppq;

        // Rows without a play head clear it after the setters above, so those setters cannot bring
        // it back. The rows then expect a stopped transport and step -1.
        if (! row.hasPlayHead)
            harness.processor.setPlayHead (nullptr);

        harness.process();

        EXPECT_EQ (harness.processor.currentStep.load(), row.step);
        EXPECT_EQ (harness.processor.currentLane.load(), row.lane);
        EXPECT_EQ (harness.processor.hostPlaying.load(), row.publishedPlaying);
        EXPECT_EQ (harness.processor.hostBpm.load(), row.publishedBpm);
    }
}

TEST (StepClockIndex, FreeModeCountsSamplesAtTheTempoWhateverTheHostDoes)
{
    // 120 bpm at 48 kHz: 6000 samples a step, 32 steps a loop of 192000 samples.
    struct Row
    {
        // The number of 512-sample blocks processed in total before the row's check.
        int blocksProcessed;
        int step, lane;
    };

    // Samples equal blocks times 512. 11 blocks give 5632, still step 0. 12 give 6144, step 1. 188
    // give 96256, global step 16, which is response step 0. 374 give 191488, step 31. 375 give
    // exactly 192000, which wraps to step 0 of the call.
    const Row rows[] = { { 1, 0, 0 }, { 11, 0, 0 }, { 12, 1, 0 }, { 188, 0, 1 }, { 374, 15, 1 }, { 375, 0, 0 }, { 376, 0, 0 }, { 387, 1, 0 } };

    StepClockHarness harness;
    harness.setPhrases (allActive (16), allActive (16));
    harness.setParameter ("syncMode", 2.0f);
    // The host reports stopped, so this checks that free mode runs on anyway and that hostPlaying
    // stays false.
    harness.playHead.playing = false;

    std::vector<MidiEvent> events;
    int processed = 0;

    // Rows are in increasing block order, so one harness keeps running and each row only processes
    // the blocks it still needs.
    for (const auto& row : rows)
    {
        while (processed < row.blocksProcessed)
        {
            const auto block = harness.process();
            events.insert (events.end(), block.begin(), block.end());
            ++processed;
        }

        SCOPED_TRACE (row.blocksProcessed);
        EXPECT_EQ (harness.processor.currentStep.load(), row.step);
        EXPECT_EQ (harness.processor.currentLane.load(), row.lane);
        EXPECT_FALSE (harness.processor.hostPlaying.load());
    }

    // A step starts in the first block whose end lies in it; the stop messages never come.
    const auto ons = ofKind (events, MidiEvent::Kind::noteOn);
    // At least 34 note-ons are needed: 32 for the first loop, one more for the loop's restart, and
    // one beyond it.
    ASSERT_GE (ons.size(), 34u);
    EXPECT_EQ (ons[0].sample, 0);
    // Step 1 is due at 6000, and the first block whose end passes it is the 12th, which starts at
    // 11 * 512 = 5632.
    EXPECT_EQ (ons[1].sample, 11 * 512);
    // ons[32] is step 0 of the second loop, due at 192000. It starts in the block from 374 * 512 =
    // 191488, which ends exactly at 192000.
    EXPECT_EQ (ons[32].sample, 374 * 512);
    // A stopped host sends no stop messages in free mode, so the stream holds no controllers at
    // all.
    EXPECT_TRUE (ofKind (events, MidiEvent::Kind::controller).empty());
}

TEST (StepClockIndex, FreeModeStartsAStepUpToOneBlockBeforeTimelineWould)
{
    // The free clock adds a block's samples before it picks the step, so a step sounds from the
    // start of the block that reaches it; the timeline plays the step under a block's start.
    // 120 bpm at 48 kHz: step 2 is due at sample 12000.
    struct Row
    {
        // Each row gives a block size and the sample at which step 2's note-on is expected in free
        // mode and in timeline mode.
        const char* name;
        int blockSize;
        long long freeNoteOn, timelineNoteOn;
    };

    // With 512-sample blocks, 12000 falls inside the block 11776..12288, so free mode plays at
    // 11776 and timeline waits for the block start 12288. With 1000-sample blocks, the block
    // 11000..12000 ends on the step, so free mode is a whole block early and timeline plays at
    // 12000.
    const Row rows[] = {
        { "the step inside a block", 512, 11776, 12288 },
        { "a block that ends on the step: a whole block early", 1000, 11000, 12000 },
    };

    for (const auto& row : rows)
    {
        // Each row runs free mode (2) and timeline mode (0) in turn, each on a fresh harness.
        for (const auto& [syncMode, expectedNoteOn] : { std::make_pair (2, row.freeNoteOn),
                                                        std::make_pair (0, row.timelineNoteOn) })
        {
            SCOPED_TRACE (::testing::Message() << row.name << ", sync mode " << syncMode);
            StepClockHarness harness (48000.0, row.blockSize);
            harness.setParameter ("syncMode", (float) syncMode);
            harness.setPhrases (phraseOf (16, { { 2, noteStep (2, 0.5f) } }), phraseOf (16));
            // Read after setPhrases so the number matches what the played phrase holds.
            const auto note = playedNote (harness.processor, 0, 2);

            std::vector<MidiEvent> events;

            // 18000 samples cover step 2's start at 12000. With both lanes otherwise empty,
            // exactly one note-on is expected.
            while (harness.samplesElapsed < 18000)
            {
                const auto block = harness.process();
                events.insert (events.end(), block.begin(), block.end());
            }

            EXPECT_EQ (ofKind (events, MidiEvent::Kind::noteOn), (std::vector<MidiEvent> { noteOn (1, note, 95, expectedNoteOn) }));
        }
    }
}

TEST (StepClockIndex, RestartPlaysExactlyWhatTimelinePlays)
{
    // Renders 400 blocks of 480 samples at 44100 Hz and keeps both the MIDI and the first
    // channel's audio. The render is returned for comparison between sync modes.
    const auto render = [] (int syncMode)
    {
        StepClockHarness harness (44100.0, 480);
        harness.setPhrases (allActive (12, 1.3f), allActive (8, 0.4f));
        harness.setParameter ("syncMode", (float) syncMode);
        // Starting at -1 beat gives a pre-roll before the loop, and the relocation to 17.3 at
        // block 150 jumps the position mid-run. Restart mode must match timeline through both.
        harness.startPpq = -1.0;

        std::vector<MidiEvent> events;
        std::vector<float> audio;

        for (int block = 0; block < 400; ++block)
        {
            if (block == 150)
                harness.startPpq = 17.3; // the host relocates

            const auto midi = harness.process();
            events.insert (events.end(), midi.begin(), midi.end());
            audio.insert (audio.end(), harness.buffer.getReadPointer (0),
                          harness.buffer.getReadPointer (0) + harness.buffer.getNumSamples());
        }

        return std::make_pair (events, audio);
    };

    const auto timeline = render (0);
    // A timeline render with no events would make the comparison below pass trivially, so it is
    // checked for content first.
    EXPECT_FALSE (timeline.first.empty());
    EXPECT_EQ (render (1), timeline);
}

//==============================================================================
TEST (StepClockNotes, NoteOffsLandOnTheirSampleAcrossBlocksRatesAndTempos)
{
    // Each row plays one note at step 0 from sample 0. It fixes the harness rate, the rate given
    // to prepareToPlay, the tempo, the block size, the gate and slide, and the exact sample
    // expected for the note-off.
    struct Row
    {
        const char* name;
        double sampleRate;
        double preparedRate;
        double bpm;
        int blockSize;
        float gate;
        bool slide;
        long long noteOff;
    };

    // At 120 bpm and 48 kHz a step is 6000 samples, so half a gate is 3000. A 0.05 gate would be
    // 300 samples, but the minimum is 20 ms, which is 960 samples. At 44100 Hz a step is 5512.5
    // samples, so a 0.125 gate is about 689, raised to 882. A quarter gate is 1378. At 16384 Hz
    // half a gate is 1024, a block end, and the row expects 1023. At 60 bpm a step is 12000, so a
    // gate of 2 is 24000.
    const Row rows[] = {
        { "half gate", 48000.0, 48000.0, 120.0, 512, 0.5f, false, 3000 },
        { "half gate with slide", 48000.0, 48000.0, 120.0, 512, 0.5f, true, 4500 },
        { "shortest gate gets 20 ms", 48000.0, 48000.0, 120.0, 512, 0.05f, false, 960 },
        { "100 samples into the third block", 48000.0, 48000.0, 120.0, 1450, 0.5f, false, 3000 },
        { "due exactly at a block end", 16384.0, 16384.0, 120.0, 512, 0.5f, false, 1023 },
        { "ends inside its first block", 44100.0, 44100.0, 120.0, 1024, 0.125f, false, 882 },
        { "rate 0 counts as 44100", 44100.0, 0.0, 120.0, 1024, 0.125f, false, 882 },
        { "rate not a number counts as 44100", 44100.0, nan, 120.0, 1024, 0.125f, false, 882 },
        { "quarter gate at 44100", 44100.0, 44100.0, 120.0, 512, 0.25f, false, 1378 },
        { "slide at 44100", 44100.0, 44100.0, 120.0, 512, 0.5f, true, 4134 },
        { "two-step gate at 60 bpm", 48000.0, 48000.0, 60.0, 512, 2.0f, false, 24000 },
        { "small blocks at 96000", 96000.0, 96000.0, 120.0, 64, 0.25f, false, 3000 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        StepClockHarness harness (row.sampleRate, row.blockSize);
        // This overrides the harness rate with the row's prepared rate. The rows with rate 0 and
        // NaN expect the same 882 as a real 44100, so an unusable rate is treated as 44100.
        harness.processor.prepareToPlay (row.preparedRate, row.blockSize);
        harness.playHead.bpm = row.bpm;
        harness.setPhrases (phraseOf (16, { { 0, noteStep (2, row.gate, false, row.slide) } }), phraseOf (16));
        const auto note = playedNote (harness.processor, 0, 0);

        std::vector<MidiEvent> events;

        // Processing continues until a whole block past the expected note-off, so a late note-off
        // would still show up in the comparison.
        while (harness.samplesElapsed <= row.noteOff + row.blockSize)
        {
            const auto block = harness.process();
            events.insert (events.end(), block.begin(), block.end());
        }

        const std::vector<MidiEvent> expected { noteOn (1, note, 95, 0), noteOff (1, note, row.noteOff) };
        EXPECT_EQ (events, expected);
    }
}

TEST (StepClockNotes, VelocityChannelAndNoteAreClampedPerLane)
{
    struct Row
    {
        // Each row sets one lane's step and the two configured channels. It gives the channel,
        // note and velocity expected after clamping: channels to 1..16, notes to 0..127, and
        // velocity 95, or 127 with accent.
        int lane;
        bool accent;
        int midiNote, octaveOffset;
        int callChannel, responseChannel;
        int channel, note, velocity;
    };

    // For example, 120 + 24 = 144 clamps to 127 and 10 - 24 = -14 clamps to 0. Channel 17 becomes
    // 16, while 0 and -100 become 1. The last row expects note 127 with both fields at the int
    // maximum.
    const Row rows[] = {
        { 0, false, 60, 0, 1, 2, 1, 60, 95 },
        { 0, true, 60, 0, 1, 2, 1, 60, 127 },
        { 0, false, 120, 24, 3, 2, 3, 127, 95 },
        { 0, false, 10, -24, 1, 2, 1, 0, 95 },
        { 0, false, 60, 0, 0, 2, 1, 60, 95 },
        { 0, false, 60, 0, 17, 2, 16, 60, 95 },
        { 0, false, 60, 0, -100, 2, 1, 60, 95 },
        { 1, true, 64, 12, 1, 9, 9, 76, 127 },
        { 1, false, 64, 0, 1, 17, 16, 64, 95 },
        { 1, false, 64, 0, 1, 0, 1, 64, 95 },
        { 0, false, std::numeric_limits<int>::max(), std::numeric_limits<int>::max(), 1, 2, 1, 127, 95 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (::testing::Message() << "lane " << row.lane << " note " << row.midiNote << "+"
                                           << row.octaveOffset << " channels " << row.callChannel << "/"
                                           << row.responseChannel);
        StepClockHarness harness;
        auto config = harness.processor.getConfig();
        config.callChannel = row.callChannel;
        config.responseChannel = row.responseChannel;
        harness.processor.setConfig (config);

        Step step;
        step.active = true;
        step.midiNote = row.midiNote;
        step.octaveOffset = row.octaveOffset;
        step.accent = row.accent;
        step.gate = 0.5f;
        // setPlayedStep writes the played phrase directly, so notes and offsets outside the
        // engine's range reach the clock unchanged.
        setPlayedStep (harness.processor, row.lane, step);
        // Beat 4 is the response lane's step 0 with a 16-step call, so the row's lane plays its
        // step in the first block.
        harness.startPpq = row.lane == 0 ? 0.0 : 4.0;

        const auto events = harness.run (8);
        const std::vector<MidiEvent> expected { noteOn (row.channel, row.note, row.velocity, 0),
                                                noteOff (row.channel, row.note, 3000) };
        EXPECT_EQ (events, expected);
        // exchange(false) reads the flag and clears it, so each row sees only its own lane's
        // flash.
        EXPECT_EQ (harness.processor.callNoteFlash.exchange (false), row.lane == 0);
        EXPECT_EQ (harness.processor.responseNoteFlash.exchange (false), row.lane == 1);
    }
}

TEST (StepClockNotes, ANoteOfAPitchStillPendingEndsThePendingOneFirst)
{
    // Gates of two steps: the note of step 0 is still pending when step 1 starts.
    StepClockHarness harness;
    // A gate of 2 steps lasts 12000 samples, but step 1 starts at the block start 12 * 512 = 6144,
    // while step 0's note of the same pitch is still pending.
    harness.setPhrases (phraseOf (16, { { 0, noteStep (3, 2.0f) }, { 1, noteStep (3, 2.0f) } }), phraseOf (16));
    const auto note = playedNote (harness.processor, 0, 0);

    const auto events = harness.run (40);
    // The pending note ends at 6144, just before the new note-on at the same sample. The new note
    // then keeps its own full 12000 samples, ending at 18144.
    const std::vector<MidiEvent> expected { noteOn (1, note, 95, 0), noteOff (1, note, 12 * 512),
                                            noteOn (1, note, 95, 12 * 512), noteOff (1, note, 12 * 512 + 12000) };
    EXPECT_EQ (events, expected);
}

TEST (StepClockNotes, RestsAndARepeatedIndexStartNothing)
{
    StepClockHarness harness;
    harness.setPhrases (phraseOf (16, { { 0, noteStep (0, 0.5f) } }), phraseOf (16));
    harness.followTransport = false;
    // At 0.25 beats a step, beat 1 is step 4, which is empty in this phrase. The position is held
    // there, so no note starts and the voice stays silent.
    harness.playHead.ppq = 1.0; // step 4, a rest

    EXPECT_TRUE (harness.run (3).empty());
    EXPECT_EQ (harness.processor.currentStep.load(), 4);
    EXPECT_EQ (harness.peakOfLastBlock(), 0.0f);

    // 0.1 beats stays inside step 0. Twenty blocks at the same index start one note, whose
    // 3000-sample gate ends within them.
    harness.playHead.ppq = 0.1; // step 0 for many blocks: one note
    const auto events = harness.run (20);
    EXPECT_EQ (ofKind (events, MidiEvent::Kind::noteOn).size(), 1u);
    EXPECT_EQ (ofKind (events, MidiEvent::Kind::noteOff).size(), 1u);
}

//==============================================================================
TEST (StepClockTransport, StoppingWithNotesPendingEndsThemOnceAndSilencesTheVoice)
{
    StepClockHarness harness;
    harness.setPhrases (phraseOf (16, { { 0, noteStep (0, 2.0f) }, { 1, noteStep (2, 2.0f) } }), phraseOf (16));
    const auto first = playedNote (harness.processor, 0, 0);
    const auto second = playedNote (harness.processor, 0, 1);

    // 13 blocks reach 6656 samples, past step 1's start at 6144. With 12000-sample gates, both
    // notes are sounding and neither has ended.
    const auto playing = harness.run (13);
    EXPECT_EQ (ofKind (playing, MidiEvent::Kind::noteOn).size(), 2u);
    EXPECT_TRUE (ofKind (playing, MidiEvent::Kind::noteOff).empty());
    EXPECT_GT (harness.peakOfLastBlock(), 0.0f);

    harness.playHead.playing = false;
    const auto stopAt = harness.samplesElapsed;
    // On stop, every pending note gets its note-off at the stop block's start. Then controller 123
    // goes out once on each of the two lane channels, 1 and 2, the defaults in use here.
    const std::vector<MidiEvent> expected { noteOff (1, first, stopAt), noteOff (1, second, stopAt),
                                            controller (1, 123, stopAt), controller (2, 123, stopAt) };
    EXPECT_EQ (harness.process(), expected);
    EXPECT_EQ (harness.processor.currentStep.load(), -1);
    EXPECT_EQ (harness.peakOfLastBlock(), 0.0f);

    EXPECT_TRUE (harness.run (4).empty()) << "a stop with nothing pending sends nothing";

    // Back to play: the step under the position starts at once.
    harness.playHead.playing = true;
    // At 120 bpm a 48 kHz sample is 2/48000 beats. Setting the start to minus the elapsed beats
    // puts the position at beat 0 for the next block.
    harness.startPpq = -harness.samplesElapsed / 48000.0 * 2.0; // position 0 now
    const auto restarted = harness.process();
    ASSERT_EQ (restarted.size(), 1u);
    // The note-on sits at that block's start; process has already advanced samplesElapsed by 512.
    EXPECT_EQ (restarted[0], noteOn (1, first, 95, harness.samplesElapsed - 512));
}

TEST (StepClockTransport, PanicSilencesEveryChannelOnceAndForgetsPendingNotes)
{
    // Each row requests a panic in a different state: playing, stopped after the stop has ended
    // the note, or with both phrases emptied.
    struct Row
    {
        const char* name;
        bool playing;
        bool emptyPhrases;
    };

    const Row rows[] = {
        { "while playing", true, false },
        { "while stopped", false, false },
        { "with both phrases empty", true, true },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        StepClockHarness harness;
        // A two-step gate keeps step 0's note pending through the panic in the playing row.
        harness.setPhrases (phraseOf (16, { { 0, noteStep (0, 2.0f) } }), phraseOf (16));
        harness.followTransport = false;
        harness.playHead.ppq = 0.0;

        ASSERT_EQ (ofKind (harness.process(), MidiEvent::Kind::noteOn).size(), 1u);
        harness.playHead.playing = row.playing;

        if (! row.playing)
            harness.process(); // the stop ends the note

        if (row.emptyPhrases)
            harness.setPhrases ({}, {});

        // The request is a flag that the next block consumes; the test expects it to be cleared
        // afterwards.
        harness.processor.panicRequested = true;
        const auto panicAt = harness.samplesElapsed; // read before the block moves it on
        // Only the 32 panic controllers are expected. The pending note gets no separate note-off,
        // since the panic forgets it.
        EXPECT_EQ (harness.process(), panicEvents (panicAt));
        EXPECT_FALSE (harness.processor.panicRequested.load());
        EXPECT_EQ (harness.peakOfLastBlock(), 0.0f);

        // The pending note is forgotten, and the step playing does not start again.
        EXPECT_TRUE (harness.run (40).empty());
    }
}

TEST (StepClockTransport, AQueuedNewPairLandsAtGlobalStepZeroWithOneUndoEntry)
{
    StepClockHarness harness;
    // Beat 7.5 is global step 30 of the default 32-step loop, two steps before it wraps to call
    // step 0, which is where the queued pair is applied.
    harness.startPpq = 7.5; // two steps before the loop's end
    const auto oldCall = harness.processor.getCallPhrase();
    // A copy of the generator is taken before anything runs, so it can replay the same next draw
    // and predict the pair the audio thread generates.
    auto replay = harness.processor.randomGenerator;
    harness.processor.regenQueued = true;

    // Stopped, nothing happens however long.
    harness.playHead.playing = false;
    harness.run (20);
    EXPECT_TRUE (harness.processor.regenQueued.load());

    harness.playHead.playing = true;
    // The start is shifted so the position is again beat 7.5 at the current sample, because time
    // passed while stopped.
    harness.startPpq = 7.5 - harness.samplesElapsed / 48000.0 * 2.0;
    harness.run (20); // steps 30 and 31
    EXPECT_TRUE (harness.processor.regenQueued.load());
    EXPECT_EQ (harness.processor.currentLane.load(), 1);

    const auto versionBefore = harness.processor.getModelVersion();
    std::vector<MidiEvent> atZero;

    // Blocks are processed until the lane leaves the response. atZero keeps the block that crossed
    // into call step 0, the one expected to generate and play the pair.
    while (harness.processor.currentLane.load() == 1)
        atZero = harness.process();

    EXPECT_FALSE (harness.processor.regenQueued.load());
    EXPECT_EQ (harness.processor.currentStep.load(), 0);
    // A new model version and a changed call phrase show the pair was applied, not merely
    // dequeued.
    EXPECT_NE (harness.processor.getModelVersion(), versionBefore);
    EXPECT_NE (harness.processor.getCallPhrase(), oldCall);

    // The audio thread drew the pair's seed from the instance's own generator.
    std::vector<Step> expectedCall, expectedResponse;
    // The seed is the copied generator's next draw, cast to 32 bits. Matching phrases show the
    // audio thread drew exactly one value from the instance's own generator.
    GeneratorEngine::generatePair (harness.processor.getConfig(), expectedCall, expectedResponse,
                                   (std::uint32_t) replay.nextInt());
    EXPECT_EQ (harness.processor.getCallPhrase(), expectedCall);
    EXPECT_EQ (harness.processor.getResponsePhrase(), expectedResponse);

    {
        const std::lock_guard<std::recursive_mutex> lock (harness.processor.stateLock);
        // Exactly one undo entry holding the old call means the replacement was recorded once.
        ASSERT_EQ (harness.processor.presets.undoStack.size(), 1u);
        EXPECT_EQ (harness.processor.presets.undoStack.back().callPhrase, oldCall);
    }

    // The block that generated the pair already plays step 0 of the new call.
    const auto& newStep = harness.processor.playCallPhrase[0];
    const auto ons = ofKind (atZero, MidiEvent::Kind::noteOn);

    // The generated step may be a rest, so the expected note-ons depend on it. An active step is
    // expected with its note clamped to 0..127.
    if (newStep.active)
    {
        ASSERT_EQ (ons.size(), 1u);
        EXPECT_EQ (ons[0].number, juce::jlimit (0, 127, newStep.midiNote + newStep.octaveOffset));
    }
    else
    {
        EXPECT_TRUE (ons.empty());
    }

    // After 400 more blocks, more than a whole loop of 375, a second pass through step 0 must not
    // regenerate.
    harness.run (400);
    const std::lock_guard<std::recursive_mutex> lock (harness.processor.stateLock);
    EXPECT_EQ (harness.processor.presets.undoStack.size(), 1u) << "the queue is carried out once";
}

TEST (StepClockTransport, AMutedLaneSendsNoNoteOnButStillItsNoteOffAndSounds)
{
    struct Row
    {
        const char* name;
        bool muteCall, muteResponse;
        int lane;
        bool noteOnSent;
    };

    // Each row mutes call, response or nothing, and plays step 0 of one lane. Only a muted lane
    // loses its note-on. Its note-off still goes out.
    const Row rows[] = {
        { "call muted, call plays", true, false, 0, false },
        { "call muted, response plays", true, false, 1, true },
        { "response muted, response plays", false, true, 1, false },
        { "nothing muted", false, false, 0, true },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        StepClockHarness harness;
        harness.setPhrases (phraseOf (16, { { 0, noteStep (0, 0.5f) } }), phraseOf (16, { { 0, noteStep (4, 0.5f) } }));
        harness.processor.muteCallMidi = row.muteCall;
        harness.processor.muteResponseMidi = row.muteResponse;
        // Beat 0 starts the call and beat 4 starts the response, each on its own channel, lane
        // plus one.
        harness.startPpq = row.lane == 0 ? 0.0 : 4.0;
        const auto note = playedNote (harness.processor, row.lane, 0);
        const auto channel = row.lane + 1;

        const auto first = harness.process();
        EXPECT_GT (harness.peakOfLastBlock(), 0.0f) << "the voice plays a muted lane too";
        const auto rest = harness.run (7);

        std::vector<MidiEvent> expected;

        if (row.noteOnSent)
            expected.push_back (noteOn (channel, note, 95, 0));

        EXPECT_EQ (first, expected);
        EXPECT_EQ (rest, (std::vector<MidiEvent> { noteOff (channel, note, 3000) }));
        // The lane's flash is expected to follow the note-on, so a muted lane shows no flash.
        EXPECT_EQ ((row.lane == 0 ? harness.processor.callNoteFlash : harness.processor.responseNoteFlash).load(),
                   row.noteOnSent);
    }
}

TEST (StepClockTransport, PrepareAndReleaseKeepPendingNoteOffsOwedUntilTheNextBlock)
{
    struct Row
    {
        const char* name;
        bool prepare, release;
        bool playsOn;
        bool emptyPhrases;
    };

    // Each row calls releaseResources, prepareToPlay or both while a two-step note is pending. It
    // then either stops the host, or plays on with the same note at the held position, sometimes
    // with both phrases emptied.
    const Row rows[] = {
        { "prepare, then stopped", true, false, false, false },
        { "release, then stopped", false, true, false, false },
        { "release and prepare, then stopped", true, true, false, false },
        { "prepare, then playing the same note", true, false, true, false },
        { "prepare, then both phrases empty", true, false, true, true },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        StepClockHarness harness;
        harness.setPhrases (phraseOf (16, { { 0, noteStep (0, 2.0f) } }), phraseOf (16));
        harness.followTransport = false;
        const auto note = playedNote (harness.processor, 0, 0);

        ASSERT_EQ (harness.process(), (std::vector<MidiEvent> { noteOn (1, note, 95, 0) }));

        if (row.release)
            harness.processor.releaseResources();

        if (row.prepare)
            harness.processor.prepareToPlay (48000.0, 512);

        if (row.emptyPhrases)
            harness.setPhrases ({}, {});

        // A zero-sample block emits nothing, not even the owed note-off; that is kept for the next
        // block that has samples.
        EXPECT_TRUE (harness.process (0).empty()) << "a block without samples carries nothing";

        harness.playHead.playing = row.playsOn;
        const auto at = harness.samplesElapsed;
        // The owed note-off comes at the next real block's start. When playing on with phrases,
        // the step under the held position starts again at the same sample.
        std::vector<MidiEvent> expected { noteOff (1, note, at) };

        if (row.playsOn && ! row.emptyPhrases)
            expected.push_back (noteOn (1, note, 95, at));

        EXPECT_EQ (harness.process(), expected);

        // Owed once: what follows is only the new note's own end, if any.
        const auto later = harness.run (40);
        // Over 40 blocks, the only later note-off is the restarted note's own end. The owed one is
        // not sent a second time, and no stop controllers follow.
        EXPECT_EQ (ofKind (later, MidiEvent::Kind::noteOff).size(), (row.playsOn && ! row.emptyPhrases) ? 1u : 0u);
        EXPECT_TRUE (ofKind (later, MidiEvent::Kind::controller).empty());
    }
}

TEST (StepClockTransport, BothPhrasesEmptyGiveSilenceButPendingNotesStillEnd)
{
    StepClockHarness silent;
    // With both phrases empty there is no step to index, so the step stays -1 and nothing sounds
    // over 50 blocks.
    silent.setPhrases ({}, {});
    EXPECT_TRUE (silent.run (50).empty());
    EXPECT_EQ (silent.processor.currentStep.load(), -1);
    EXPECT_EQ (silent.peakOfLastBlock(), 0.0f);

    StepClockHarness emptied;
    emptied.setPhrases (phraseOf (16, { { 0, noteStep (0, 0.5f) } }), phraseOf (16));
    const auto note = playedNote (emptied.processor, 0, 0);
    ASSERT_EQ (emptied.process().size(), 1u);

    emptied.setPhrases ({}, {});
    // Emptying the phrases does not drop the pending note; its note-off still arrives at its own
    // 3000.
    EXPECT_EQ (emptied.run (10), (std::vector<MidiEvent> { noteOff (1, note, 3000) }));
    EXPECT_EQ (emptied.peakOfLastBlock(), 0.0f);
}

TEST (StepClockBypass, AHostBypassEndsTheSoundingNoteAtOnceAndPassesItsMidiThrough)
{
    // Step 0's note would last 12000 samples; step 2 (from 12000 on) has the next note.
    struct Row
    {
        const char* name;
        int bypassedBlocks;
        long long nextNoteOn; // the clock carries on: the first step that starts after the bypass
    };

    // The bypass starts at sample 512. Four bypassed blocks end at 2560, inside step 0, so step 0
    // must not restart and the next note is step 2, at the block start 24 * 512. Twenty-five
    // blocks end at 13312, past step 2's start at 12000, so step 2 starts in the first processed
    // block at 26 * 512.
    const Row rows[] = {
        { "bypass ends within the step that was sounding", 4, 24 * 512 },
        { "bypass ends two steps later", 25, 26 * 512 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        StepClockHarness harness;
        harness.setPhrases (phraseOf (16, { { 0, noteStep (0, 2.0f) }, { 2, noteStep (2, 0.5f) } }), phraseOf (16));
        const auto first = playedNote (harness.processor, 0, 0);
        const auto next = playedNote (harness.processor, 0, 2);

        ASSERT_EQ (harness.process(), (std::vector<MidiEvent> { noteOn (1, first, 95, 0) }));
        ASSERT_GT (harness.peakOfLastBlock(), 0.0f);

        // What arrives while bypassed goes out as it came, after the note's end at sample 0.
        juce::MidiBuffer incoming;
        // Incoming MIDI goes only into the first bypassed block. The later bypassed blocks get
        // none, and they are expected to emit nothing.
        incoming.addEvent (juce::MidiMessage::noteOn (5, 40, (juce::uint8) 100), 17);
        incoming.addEvent (juce::MidiMessage::controllerEvent (3, 7, 0), 100);

        const auto bypassAt = harness.samplesElapsed;
        // The ended note's note-off comes first at the bypass block's start, followed by the
        // incoming events at their own offsets within that block.
        EXPECT_EQ (harness.processBypassed (incoming),
                   (std::vector<MidiEvent> { noteOff (1, first, bypassAt), noteOn (5, 40, 100, bypassAt + 17),
                                             controller (3, 7, bypassAt + 100) }));
        EXPECT_EQ (harness.peakOfLastBlock(), 0.0f);

        for (int block = 1; block < row.bypassedBlocks; ++block)
        {
            EXPECT_TRUE (harness.processBypassed().empty()) << "bypassed block " << block;
            EXPECT_EQ (harness.peakOfLastBlock(), 0.0f) << "bypassed block " << block;
        }

        // No late note-off for the ended note, no restart of its step, and the voice stays
        // silent until the next step starts.
        std::vector<MidiEvent> after;

        // Between the bypass and the next note-on, no event may appear and every block must stay
        // silent.
        while (harness.samplesElapsed < row.nextNoteOn)
        {
            const auto block = harness.process();
            after.insert (after.end(), block.begin(), block.end());
            EXPECT_EQ (harness.peakOfLastBlock(), 0.0f) << "at " << harness.samplesElapsed;
        }

        EXPECT_TRUE (after.empty());
        EXPECT_EQ (harness.process(), (std::vector<MidiEvent> { noteOn (1, next, 95, row.nextNoteOn) }));
        EXPECT_GT (harness.peakOfLastBlock(), 0.0f);
        // The next note then ends after its own half gate of 3000 samples.
        EXPECT_EQ (harness.run (10), (std::vector<MidiEvent> { noteOff (1, next, row.nextNoteOn + 3000) }));
    }
}

TEST (StepClockBypass, TheFreeClockStopsWhileBypassedAndCarriesOnFromWhereItStopped)
{
    // 120 bpm at 48 kHz: step 2 is due 12000 processed samples in, so it starts in the 24th
    // block that is processed (11776..12288 of the processed samples), however long the bypass
    // between the 8th and the 9th lasted. 400 blocks are more than a loop of 375.
    for (const auto bypassedBlocks : { 1, 30, 400 })
    {
        SCOPED_TRACE (bypassedBlocks);
        StepClockHarness harness;
        harness.setParameter ("syncMode", 2.0f);
        harness.setPhrases (phraseOf (16, { { 0, noteStep (0, 0.5f) }, { 2, noteStep (2, 0.5f) } }), phraseOf (16));
        const auto first = playedNote (harness.processor, 0, 0);
        const auto next = playedNote (harness.processor, 0, 2);

        // Eight blocks reach 4096 processed samples, covering step 0's note and its 3000-sample
        // end.
        ASSERT_EQ (harness.run (8), (std::vector<MidiEvent> { noteOn (1, first, 95, 0), noteOff (1, first, 3000) }));

        for (int block = 0; block < bypassedBlocks; ++block)
            EXPECT_TRUE (harness.processBypassed().empty()) << "bypassed block " << block;

        // Step 0 is still reported after up to 400 bypassed blocks, more than one 375-block loop,
        // so the free clock advanced only on processed samples.
        EXPECT_EQ (harness.processor.currentStep.load(), 0);

        const auto resumedAt = harness.samplesElapsed;
        // Step 2 starts in processed block 23, counting from 0. After the 8 blocks already
        // processed, that is 15 blocks after the resume.
        const auto stepTwoAt = resumedAt + (23 - 8) * 512;
        EXPECT_EQ (harness.run (22), (std::vector<MidiEvent> { noteOn (1, next, 95, stepTwoAt), noteOff (1, next, stepTwoAt + 3000) }));
    }
}

//==============================================================================
TEST (StepClockRobustness, ParameterValuesThatAreNotNumbersCountAsDefaults)
{
    // Renders 300 blocks and collects the MIDI and the second channel's audio. When a bad value is
    // given, it is first stored raw into every ranged parameter, and every block's buffer must
    // stay finite.
    const auto render = [] (std::optional<float> badValue)
    {
        StepClockHarness harness;
        harness.setPhrases (allActive (16, 1.2f), allActive (16, 0.3f));

        // A restored project can leave such a value in the raw parameter store.
        if (badValue.has_value())
            for (auto* parameter : harness.processor.getParameters())
                if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
                    harness.processor.apvts.getRawParameterValue (ranged->getParameterID())->store (*badValue);

        std::vector<MidiEvent> events;
        std::vector<float> audio;

        for (int block = 0; block < 300; ++block)
        {
            const auto midi = harness.process();
            events.insert (events.end(), midi.begin(), midi.end());
            EXPECT_TRUE (isFinite (harness.buffer));
            audio.insert (audio.end(), harness.buffer.getReadPointer (1),
                          harness.buffer.getReadPointer (1) + harness.buffer.getNumSamples());
        }

        return std::make_pair (events, audio);
    };

    const auto defaults = render (std::nullopt);
    // A default render without events would make every comparison below trivially equal.
    ASSERT_FALSE (defaults.first.empty());

    for (const auto bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity() })
    {
        SCOPED_TRACE (bad);
        // Each bad value must produce exactly the default render: the same MIDI and bit-identical
        // audio.
        EXPECT_EQ (render (bad), defaults);
    }
}

TEST (StepClockRobustness, ExtremeTemposAndGatesNeverOverflowALength)
{
    // Each row plays one note with an extreme tempo or gate. It gives the note-off sample
    // expected, or -1 when the note must still be pending after 200 blocks and end only at a stop.
    struct Row
    {
        const char* name;
        int syncMode;
        double bpm;
        float gate;
        long long noteOff; // -1: still pending after the run, ended by the stop
    };

    // A tempo of 1e-300 and a gate of 1e30 steps give note lengths beyond any sample count.
    // Infinite, NaN and negative gates fall back to the 20 ms minimum, which is 960 samples at 48
    // kHz.
    const Row rows[] = {
        { "tiny tempo on the timeline", 0, 1.0e-300, 0.5f, -1 },
        { "tiny tempo free running", 2, 1.0e-300, 0.5f, -1 },
        { "huge gate", 0, 120.0, 1.0e30f, -1 },
        { "infinite gate counts as none", 0, 120.0, std::numeric_limits<float>::infinity(), 960 },
        { "gate not a number counts as none", 0, 120.0, std::numeric_limits<float>::quiet_NaN(), 960 },
        { "negative gate", 0, 120.0, -3.0f, 960 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        StepClockHarness harness;
        harness.setParameter ("syncMode", (float) row.syncMode);
        harness.playHead.bpm = row.bpm;
        harness.followTransport = false;

        Step step;
        step.active = true;
        step.midiNote = 60;
        step.gate = row.gate;
        // setPlayedStep puts the raw gate straight into the played phrase, so values the engine
        // would never derive still reach the clock.
        setPlayedStep (harness.processor, 0, step);

        auto events = harness.run (200);

        for (const auto& event : events)
            EXPECT_NE (event.kind, MidiEvent::Kind::controller);

        EXPECT_TRUE (isFinite (harness.buffer));
        ASSERT_FALSE (events.empty());
        EXPECT_EQ (events[0], noteOn (1, 60, 95, 0));

        if (row.noteOff >= 0)
        {
            EXPECT_EQ (events, (std::vector<MidiEvent> { noteOn (1, 60, 95, 0), noteOff (1, 60, row.noteOff) }));
            continue;
        }

        EXPECT_EQ (events.size(), 1u);

        // The stop check is made only in host-synced modes. In free mode the earlier test showed a
        // stopped host ends nothing.
        if (row.syncMode != 2)
        {
            harness.playHead.playing = false;
            const auto stop = harness.process();
            ASSERT_FALSE (stop.empty());
            // The pending note ends at the start of the stop block, which process has already
            // advanced past by 512.
            EXPECT_EQ (stop[0], noteOff (1, 60, harness.samplesElapsed - 512));
        }
    }
}

TEST (StepClockRobustness, HugeTempoFreeRunningStaysBalancedAndFinite)
{
    StepClockHarness harness;
    harness.setPhrases (allActive (16, 2.5f), allActive (16, 2.5f));
    harness.setParameter ("syncMode", 2.0f);
    std::vector<MidiEvent> events;

    // Tempos run from absurdly high down to 999 bpm on one harness, so notes pending from one
    // tempo carry into the next.
    for (const auto bpm : { 1.0e300, 3.0e4, 999.0 })
    {
        SCOPED_TRACE (bpm);
        harness.playHead.bpm = bpm;

        for (int block = 0; block < 200; ++block)
        {
            const auto midi = harness.process();
            events.insert (events.end(), midi.begin(), midi.end());
            ASSERT_TRUE (isFinite (harness.buffer));
        }

        EXPECT_GE (harness.processor.currentStep.load(), 0);
    }

    // More than 100 note-ons show the clock kept stepping rather than stalling at the huge tempos.
    EXPECT_GT (ofKind (events, MidiEvent::Kind::noteOn).size(), 100u);

    // Switching to timeline mode makes the host stop apply, so every pending note ends before the
    // balance check.
    harness.setParameter ("syncMode", 0.0f);
    harness.playHead.playing = false;
    const auto stop = harness.process();
    events.insert (events.end(), stop.begin(), stop.end());
    expectBalancedNotes (events);
    EXPECT_TRUE (harness.run (40).empty()) << "every note has ended";
}

TEST (StepClockRobustness, ABlockWithoutSamplesChangesNothing)
{
    StepClockHarness harness;
    harness.setPhrases (phraseOf (16, { { 0, noteStep (0, 0.5f) } }), phraseOf (16));
    const auto note = playedNote (harness.processor, 0, 0);

    harness.processor.panicRequested = true;
    // Both requests wait through the zero-sample block. The panic flag is still set and no step
    // has started, because such a block changes nothing.
    harness.processor.triggerPreviewNote (60, true);
    EXPECT_TRUE (harness.process (0).empty());
    EXPECT_TRUE (harness.processor.panicRequested.load());
    EXPECT_EQ (harness.processor.currentStep.load(), -1);

    const auto first = harness.process();
    // The first real block carries the 32 panic controllers and then step 0's note-on, which makes
    // 33 events.
    EXPECT_EQ (first.size(), 33u) << "the panic, then step 0";

    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE (harness.process (0).empty());

    EXPECT_EQ (harness.run (8), (std::vector<MidiEvent> { noteOff (1, note, 3000) }));
}

TEST (StepClockVoice, AuditionRequestsApplyAtTheNextBlock)
{
    // Each row sends preview note requests, a note and start or release, between two stopped
    // blocks. It says whether the next block should sound.
    struct Row
    {
        const char* name;
        std::vector<std::pair<int, bool>> requests;
        bool audible;
    };

    const Row rows[] = {
        { "start", { { 69, true } }, true },
        { "start and release in one block", { { 69, true }, { 69, false } }, false },
        { "release only", { { 69, false } }, false },
        { "note beyond the keyboard", { { 300, true } }, true },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        StepClockHarness harness;
        harness.playHead.playing = false;
        // One stopped block is processed first, so the requests arrive after the processor has
        // already run.
        harness.process();

        // Requests within one block apply in order, so a start followed by its release leaves the
        // voice silent.
        for (const auto& [note, on] : row.requests)
            harness.processor.triggerPreviewNote (note, on);

        EXPECT_TRUE (harness.process().empty()) << "an audition sends no MIDI";
        EXPECT_EQ (harness.peakOfLastBlock() > 0.0f, row.audible);
        EXPECT_TRUE (isFinite (harness.buffer));
    }
}

TEST (StepClockVoice, EveryDueNoteOffReleasesTheVoiceWhicheverNoteItPlays)
{
    // Step 0's note ends at 12000 while step 1's, started at 6144, runs to 18144.
    StepClockHarness harness;
    // Gates of two steps make each note 12000 samples long. The two notes differ in pitch, so step
    // 1's note-on does not end step 0's note.
    harness.setPhrases (phraseOf (16, { { 0, noteStep (0, 2.0f) }, { 1, noteStep (2, 2.0f) } }), phraseOf (16));

    std::vector<MidiEvent> events;

    // 15360 is a block start past 12000. By then only step 0's note has ended, yet the voice must
    // already be silent.
    while (harness.samplesElapsed < 15360)
    {
        const auto block = harness.process();
        events.insert (events.end(), block.begin(), block.end());
    }

    EXPECT_EQ (ofKind (events, MidiEvent::Kind::noteOff).size(), 1u);
    EXPECT_EQ (harness.peakOfLastBlock(), 0.0f);
}

TEST (StepClockVoice, ARepeatedPitchSoundsItsFullLengthWhileAnEarlierOtherPitchStillReleasesTheGate)
{
    // Gates of one and a half steps: step 0's note is due to end at 9000, step 1's runs from
    // 6144 to 15144. A repeated pitch ends the earlier note at 6144 instead, so nothing of it
    // is due later to cut the second note short; a different pitch keeps its own end at 9000,
    // and every due note-off releases the one voice.
    struct Row
    {
        const char* name;
        int secondDegree;
        bool soundingAt12800;
    };

    // With the same pitch, the voice is held until step 1's end at 15144, so the block from 12800
    // sounds. With another pitch, step 0's note-off at 9000 releases the one voice, so that block
    // is silent.
    const Row rows[] = {
        { "same pitch", 0, true },
        { "other pitch", 2, false },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        StepClockHarness harness;
        harness.setPhrases (phraseOf (16, { { 0, noteStep (0, 1.5f) }, { 1, noteStep (row.secondDegree, 1.5f) } }),
                            phraseOf (16));
        const auto first = playedNote (harness.processor, 0, 0);
        const auto second = playedNote (harness.processor, 0, 1);

        std::vector<MidiEvent> events;
        std::map<long long, bool> sounding; // by block start

        for (int block = 0; block < 40; ++block)
        {
            const auto start = harness.samplesElapsed;
            const auto midi = harness.process();
            events.insert (events.end(), midi.begin(), midi.end());
            // Silence is recorded per block start, so the checks below can look up blocks such as
            // 12800, 14848 and 16896.
            sounding[start] = harness.peakOfLastBlock() > 0.0f;
        }

        const auto expected = row.secondDegree == 0
                                  ? std::vector<MidiEvent> { noteOn (1, first, 95, 0), noteOff (1, first, 6144),
                                                             noteOn (1, second, 95, 6144), noteOff (1, second, 15144) }
                                  : std::vector<MidiEvent> { noteOn (1, first, 95, 0), noteOn (1, second, 95, 6144),
                                                             noteOff (1, first, 9000), noteOff (1, second, 15144) };
        EXPECT_EQ (events, expected);

        EXPECT_EQ (sounding[12800], row.soundingAt12800);

        if (row.soundingAt12800)
        {
            // Held through the block of its own note-off, released there.
            for (long long start = 0; start <= 14848; start += 512)
                EXPECT_TRUE (sounding[start]) << "block at " << start;
        }

        // The block from 16896 lies wholly after 15144, so it must be silent in both rows.
        EXPECT_FALSE (sounding[16896]) << "released by the second note's own end at the latest";
    }
}

TEST (StepClockVoice, PreviewMuteSilencesTheOutputButNotTheMidi)
{
    // The third constructor argument gives a single output channel, so muting and unmuting are
    // checked on a mono output.
    StepClockHarness harness (48000.0, 512, 1);
    harness.setPhrases (allActive (16), allActive (16));
    // With the audio muted, 100 blocks must still emit MIDI while the output stays at zero.
    harness.processor.muteAudio = true;

    const auto events = harness.run (100);
    EXPECT_FALSE (events.empty());
    EXPECT_EQ (harness.peakOfLastBlock(), 0.0f);

    harness.processor.muteAudio = false;
    harness.run (2);
    EXPECT_GT (harness.peakOfLastBlock(), 0.0f) << "a mono output gets the voice";
}

} // namespace
} // namespace QV::test
