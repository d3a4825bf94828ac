// The exported Standard MIDI File, checked byte for byte and through an independent
// decoder of the track, and the drag gesture that writes it. None of it needs a display.

#include "editor/MidiDragComponent.h"
#include "support/UiTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <vector>

namespace
{

using Bytes = std::vector<std::uint8_t>;

// Values assigned to MidiDragComponent::exportMode. They are the same 0..3 that the drawing test
// loops over.
constexpr int combined = 0;
constexpr int callOnly = 1;
constexpr int responseOnly = 2;
constexpr int layered = 3;

//==============================================================================
// A decoder of our own, so that the tests do not read the file through the same
// framework code that wrote it.

struct Event
{
    // Absolute tick, the running sum of all delta times up to this event.
    int tick = 0;
    Bytes bytes; // status restored when running status was used
    // True when the file omitted the status byte and the previous channel status was reused.
    bool runningStatus = false;

    // A 0x9n message with velocity 0 counts as neither a note-on nor a note-off here. isNoteOff
    // only matches 0x8n.
    bool isNoteOn() const { return bytes.size() == 3 && (bytes[0] & 0xf0) == 0x90 && bytes[2] > 0; }
    bool isNoteOff() const { return bytes.size() == 3 && (bytes[0] & 0xf0) == 0x80; }
    bool isEndOfTrack() const { return bytes == Bytes { 0xff, 0x2f, 0x00 }; }
    // A tempo meta event has three data bytes after FF 51 03, so six bytes in all.
    bool isTempo() const { return bytes.size() == 6 && bytes[0] == 0xff && bytes[1] == 0x51; }
    // One-based: low nibble 0 gives channel 1.
    int channel() const { return (bytes[0] & 0x0f) + 1; }
    int note() const { return bytes[1]; }
    int velocity() const { return bytes[2]; }
};

struct DecodedFile
{
    // Left at -1 when decoding fails before the header fields are read.
    int format = -1;
    int tracks = -1;
    int division = -1;
    std::vector<Event> events;
    juce::String error; // empty when the file is well formed
};

// Parses exactly one MThd chunk followed by one MTrk chunk. Only note-on, note-off and meta events
// are accepted. The first problem sets error and returns, keeping whatever was decoded up to that
// point. The track length must reach exactly to the end of the data, so trailing bytes or a second
// chunk are rejected.
DecodedFile decode (const Bytes& data)
{
    DecodedFile out;
    size_t pos = 0;

    // True when n more bytes remain from pos, guarding every read below.
    const auto need = [&] (size_t n)
    { return pos + n <= data.size(); };
    // Big-endian 16-bit read, advancing pos by two.
    const auto read16 = [&]
    { const auto v = (data[pos] << 8) | data[pos + 1]; pos += 2; return v; };
    const auto read32 = [&]
    {
        const auto v = ((std::uint32_t) data[pos] << 24) | ((std::uint32_t) data[pos + 1] << 16)
                       | ((std::uint32_t) data[pos + 2] << 8) | (std::uint32_t) data[pos + 3];
        pos += 4;
        return v;
    };
    // Records the reason and returns a copy of the partial result.
    const auto fail = [&] (const char* why)
    { out.error = why; return out; };

    // 14 bytes: the 4-byte tag, the 4-byte length and three 16-bit header fields.
    if (! need (14) || Bytes (data.begin(), data.begin() + 4) != Bytes { 'M', 'T', 'h', 'd' })
        return fail ("no header chunk");

    pos = 4;

    // Any header length other than 6 is rejected, so extended headers fail.
    if (read32() != 6)
        return fail ("header length is not 6");

    out.format = read16();
    out.tracks = read16();
    out.division = read16();

    // 8 bytes: the MTrk tag and its 32-bit length.
    if (! need (8) || Bytes (data.begin() + (long) pos, data.begin() + (long) pos + 4) != Bytes { 'M', 'T', 'r', 'k' })
        return fail ("no track chunk");

    pos += 4;
    const auto length = read32();

    // pos is 22 here, so the file must be exactly 22 + length bytes long.
    if (pos + length != data.size())
        return fail ("track length does not match the data");

    int tick = 0;
    std::uint8_t lastStatus = 0;

    while (pos < data.size())
    {
        // Checked at the top of each pass, so any byte after an end-of-track fails.
        if (! out.events.empty() && out.events.back().isEndOfTrack())
            return fail ("events after the end of track");

        // Variable-length delta: 7 bits per byte, high bit set on all but the last, at most four
        // bytes (largest value 0x0fffffff). For example, 0x81 0x70 gives (1 << 7) | 0x70 = 240.
        std::uint32_t delta = 0;
        int vlqBytes = 0;

        for (;;)
        {
            if (! need (1) || ++vlqBytes > 4)
                return fail ("bad delta time");

            const auto b = data[pos++];
            delta = (delta << 7) | (b & 0x7fu);

            if ((b & 0x80) == 0)
                break;
        }

        tick += (int) delta;

        Event e;
        e.tick = tick;

        if (! need (1))
            return fail ("missing event");

        // Peeked without advancing. With running status this byte is the first data byte and must
        // still be read as the note.
        auto status = data[pos];

        if (status < 0x80)
        {
            // A data byte with no earlier channel status fails. A meta event also clears
            // lastStatus, so running status right after a meta event fails too.
            if (lastStatus == 0 || out.events.empty())
                return fail ("running status without a status");

            // Stores the restored status so that every decoded channel event holds a full
            // three-byte message.
            status = lastStatus;
            e.runningStatus = true;
        }
        else
        {
            ++pos;
        }

        e.bytes.push_back (status);

        // The meta length is read as a single byte, which covers the lengths 3, 4 and 0 of tempo,
        // time signature and end of track.
        if (status == 0xff)
        {
            if (! need (2))
                return fail ("short meta event");

            const auto type = data[pos++];
            const auto len = data[pos++];

            if (! need (len))
                return fail ("short meta event");

            e.bytes.push_back (type);
            e.bytes.push_back (len);
            e.bytes.insert (e.bytes.end(), data.begin() + (long) pos, data.begin() + (long) pos + len);
            pos += len;
            lastStatus = 0; // a meta event cancels running status
        }
        else
        {
            const auto hi = status & 0xf0;

            // Any other channel message, for example a controller or program change, fails the
            // decode. The export may hold only notes and meta events.
            if (hi != 0x80 && hi != 0x90)
                return fail ("unexpected message");

            if (! need (2))
                return fail ("short channel message");

            e.bytes.push_back (data[pos++]);
            e.bytes.push_back (data[pos++]);
            // Only channel messages set running status for the next event.
            lastStatus = status;
        }

        out.events.push_back (e);
    }

    // An empty track or one that stops without FF 2F 00 fails.
    if (out.events.empty() || ! out.events.back().isEndOfTrack())
        return fail ("the track does not end with an end of track");

    return out;
}

// Writes as a type-1 file. EXPECT_TRUE is used instead of ASSERT_TRUE because this function
// returns a value.
Bytes bytesOf (const juce::MidiFile& file)
{
    juce::MemoryOutputStream out;
    EXPECT_TRUE (file.writeTo (out, 1));
    const auto* p = static_cast<const std::uint8_t*> (out.getData());
    return Bytes (p, p + out.getDataSize());
}

DecodedFile decodeExport (const QV::MidiDragComponent& exporter)
{
    return decode (bytesOf (exporter.createMidiFile()));
}

// Keeps note-ons and note-offs in file order and drops meta events.
std::vector<Event> notes (const DecodedFile& f)
{
    std::vector<Event> result;

    for (const auto& e : f.events)
        if (e.isNoteOn() || e.isNoteOff())
            result.push_back (e);

    return result;
}

// Every note-on is ended by a note-off of its note and channel before the end of the track.
testing::AssertionResult noHangingNotes (const DecodedFile& f)
{
    // One counter per channel and pitch, indexed (channel - 1) * 128 + note. Channel 2, note 60 is
    // slot 188. A note-off clears the slot, ending every stacked note-on of that pitch.
    std::vector<int> sounding (16 * 128, 0);

    for (const auto& e : f.events)
    {
        if (e.isNoteOn())
            sounding[(size_t) ((e.channel() - 1) * 128 + e.note())]++;
        else if (e.isNoteOff())
            sounding[(size_t) ((e.channel() - 1) * 128 + e.note())] = 0;
    }

    for (size_t i = 0; i < sounding.size(); ++i)
        if (sounding[i] != 0)
            return testing::AssertionFailure() << "note " << (i % 128) << " on channel " << (i / 128 + 1) << " hangs";

    return testing::AssertionSuccess();
}

// The default gate of 0.82 is expected as 196 ticks below: 0.82 × 240 = 196.8, taken down to 196.
// Velocity and length depend on accent and slide.
QV::Step note (int midiNote, float gate = 0.82f, bool accent = false, bool slide = false, int octaveOffset = 0)
{
    QV::Step s;
    s.active = true;
    s.midiNote = midiNote;
    s.gate = gate;
    s.accent = accent;
    s.slide = slide;
    s.octaveOffset = octaveOffset;
    return s;
}

// Default-constructed steps, which the tests use as rests.
std::vector<QV::Step> rests (int count)
{
    return std::vector<QV::Step> ((size_t) count);
}

// A zero length gives an empty phrase and ignores first.
std::vector<QV::Step> phraseWithFirst (int length, const QV::Step& first)
{
    auto p = rests (length);

    if (length > 0)
        p[0] = first;

    return p;
}

// Holds a component with the mode and whole-bar setting fixed at construction. phrases returns
// *this so a test can set the phrases and then decode.
struct Exporter
{
    explicit Exporter (int mode = callOnly, bool wholeBars = true)
    {
        component.exportMode = mode;
        component.wholeBars = wholeBars;
    }

    Exporter& phrases (const std::vector<QV::Step>& call, const std::vector<QV::Step>& response, double tempo = 120.0)
    {
        component.setPhrases (call, response, tempo);
        return *this;
    }

    DecodedFile decoded() const { return decodeExport (component); }

    QV::MidiDragComponent component;
};

//==============================================================================
TEST (MidiExportFile, SmallPhraseMatchesHandCheckedBytes)
{
    // Step 0: C4, gate 1.25 (300 ticks), unaccented. Step 1: E4, accented, slide, gate 0.82
    // (196 + 60 ticks). The second note-on and the second note-off reuse their status byte.
    Exporter ex (callOnly, true);
    // Gate 1.25 gives 1.25 × 240 = 300 ticks. The slide adds 60 to the 196-tick gate, so E4 runs
    // from 240 to 496.
    ex.phrases ({ note (60, 1.25f), note (64, 0.82f, true, true) }, {}, 120.0);

    // Division 0x03c0 is 960. The track length 0x24 = 36 bytes is 7 + 8 + 4 + 4 + 4 + 4 + 5. Delta
    // 0x9a 0x10 is (26 << 7) | 16 = 3344, and 496 + 3344 = 3840.
    const Bytes expected {
        'M', 'T', 'h', 'd', 0x00, 0x00, 0x00, 0x06, 0x00, 0x01, 0x00, 0x01, 0x03, 0xc0,
        'M', 'T', 'r', 'k', 0x00, 0x00, 0x00, 0x24,
        0x00, 0xff, 0x51, 0x03, 0x07, 0xa1, 0x20, // tempo 500000 us per quarter
        0x00, 0xff, 0x58, 0x04, 0x04, 0x02, 0x01, 0x60, // 4/4
        0x00, 0x90, 0x3c, 0x5f, // tick 0: C4 on, velocity 95
        0x81, 0x70, 0x40, 0x7f, // tick 240: E4 on, velocity 127 (running status)
        0x3c, 0x80, 0x3c, 0x00, // tick 300: C4 off
        0x81, 0x44, 0x40, 0x00, // tick 496: E4 off (running status)
        0x9a, 0x10, 0xff, 0x2f, 0x00 // tick 3840: end of track on the bar
    };

    // Compares the raw bytes of createMidiFile, not the decoder's reading of them.
    EXPECT_EQ (bytesOf (ex.component.createMidiFile()), expected);
}

TEST (MidiExportFile, HeaderIsFormatOneWithOneTrackAt960)
{
    // At 960 ticks per quarter, a sixteenth step is 240 ticks and a 4/4 bar is 3840, the figures
    // used in every test below.
    Exporter ex (combined);
    ex.phrases (phraseWithFirst (16, note (60)), phraseWithFirst (16, note (67)));

    const auto f = ex.decoded();
    ASSERT_TRUE (f.error.isEmpty()) << f.error;
    EXPECT_EQ (f.format, 1);
    EXPECT_EQ (f.tracks, 1);
    EXPECT_EQ (f.division, 960);

    // Tempo and then time signature must be the first two events, both at tick 0.
    ASSERT_GE (f.events.size(), 2u);
    EXPECT_EQ (f.events[0].tick, 0);
    EXPECT_TRUE (f.events[0].isTempo());
    EXPECT_EQ (f.events[1].tick, 0);
    EXPECT_EQ (f.events[1].bytes, (Bytes { 0xff, 0x58, 0x04, 0x04, 0x02, 0x01, 0x60 }));
}

//==============================================================================
struct TempoCase
{
    const char* name;
    double given;
    Bytes tempoData; // the three bytes after FF 51 03
};

class MidiExportTempo : public testing::TestWithParam<TempoCase>
{
};

// The expected bytes are 60,000,000 / bpm, truncated. 120 gives 0x07a120 = 500000. A tempo outside
// the open range (20, 999), or one that is not finite, falls back to 0x068a1b = 428571, which is
// the value for 140.
TEST_P (MidiExportTempo, WritesMicrosecondsPerQuarterOfTheAcceptedTempo)
{
    Exporter ex;
    ex.phrases ({ note (60) }, {}, GetParam().given);

    const auto f = ex.decoded();
    ASSERT_TRUE (f.error.isEmpty()) << f.error;
    ASSERT_TRUE (f.events[0].isTempo());
    EXPECT_EQ (Bytes (f.events[0].bytes.begin() + 3, f.events[0].bytes.end()), GetParam().tempoData);
}

INSTANTIATE_TEST_SUITE_P (
    Tempi, MidiExportTempo,
    testing::Values (TempoCase { "bpm120", 120.0, { 0x07, 0xa1, 0x20 } }, // 500000
                     TempoCase { "bpm140", 140.0, { 0x06, 0x8a, 0x1b } }, // 428571
                     TempoCase { "bpm174", 174.0, { 0x05, 0x42, 0xfb } }, // 344827.58 truncated
                     TempoCase { "justAbove20", 20.5, { 0x2c, 0xa8, 0xed } }, // just inside the range
                     TempoCase { "bpm998", 998.0, { 0x00, 0xea, 0xd8 } }, // 60120.24 truncated
                     TempoCase { "zero", 0.0, { 0x06, 0x8a, 0x1b } }, // absent host tempo
                     TempoCase { "negative", -120.0, { 0x06, 0x8a, 0x1b } }, // negative
                     TempoCase { "exactly20", 20.0, { 0x06, 0x8a, 0x1b } }, // bounds are excluded
                     TempoCase { "exactly999", 999.0, { 0x06, 0x8a, 0x1b } }, //
                     TempoCase { "bpm1000", 1000.0, { 0x06, 0x8a, 0x1b } }, //
                     TempoCase { "nan", std::numeric_limits<double>::quiet_NaN(), { 0x06, 0x8a, 0x1b } }, //
                     TempoCase { "infinite", std::numeric_limits<double>::infinity(), { 0x06, 0x8a, 0x1b } }),
    [] (const testing::TestParamInfo<TempoCase>& info)
    { return std::string (info.param.name); });

//==============================================================================
struct ModeCase
{
    const char* name;
    int mode;
    int callLength;
    int responseLength;
    std::vector<std::pair<int, int>> noteOns; // (tick, channel) in file order
};

class MidiExportModes : public testing::TestWithParam<ModeCase>
{
};

// Each phrase holds a single note on its first step. The call plays on channel 1 and the response
// on channel 2. In combined mode the response starts after the call's own length: 12 steps × 240 =
// 2880.
TEST_P (MidiExportModes, PlacesEachPhraseAtItsStartTickOnItsFixedChannel)
{
    const auto& c = GetParam();
    Exporter ex (c.mode);
    ex.phrases (phraseWithFirst (c.callLength, note (60)), phraseWithFirst (c.responseLength, note (60)));

    const auto f = ex.decoded();
    ASSERT_TRUE (f.error.isEmpty()) << f.error;

    std::vector<std::pair<int, int>> ons;

    for (const auto& e : f.events)
        if (e.isNoteOn())
            ons.emplace_back (e.tick, e.channel());

    EXPECT_EQ (ons, c.noteOns);
}

INSTANTIATE_TEST_SUITE_P (
    Modes, MidiExportModes,
    testing::Values (ModeCase { "combined16", combined, 16, 16, { { 0, 1 }, { 3840, 2 } } },
                     ModeCase { "combined12then8", combined, 12, 8, { { 0, 1 }, { 2880, 2 } } }, // the response follows the call's length
                     ModeCase { "callOnly", callOnly, 16, 16, { { 0, 1 } } },
                     ModeCase { "responseOnly", responseOnly, 16, 16, { { 0, 2 } } },
                     ModeCase { "layered16", layered, 16, 16, { { 0, 1 }, { 0, 2 } } }, // the call's note first at the same tick
                     ModeCase { "layered4and12", layered, 4, 12, { { 0, 1 }, { 0, 2 } } }),
    [] (const testing::TestParamInfo<ModeCase>& info)
    { return std::string (info.param.name); });

// Rests still take their steps, so steps 0, 3 and 7 start at 0, 720 and 1680.
TEST (MidiExportModes, StepsAreSixteenthsCountingRests)
{
    auto call = rests (8);
    call[0] = note (60);
    call[3] = note (62);
    call[7] = note (64);

    Exporter ex (callOnly);
    ex.phrases (call, {});

    std::vector<int> ticks;

    for (const auto& e : notes (ex.decoded()))
        if (e.isNoteOn())
            ticks.push_back (e.tick);

    EXPECT_EQ (ticks, (std::vector<int> { 0, 720, 1680 }));
}

// An unaccented note plays at velocity 95 and an accented one at 127.
TEST (MidiExportModes, VelocityFollowsTheAccent)
{
    Exporter ex (callOnly);
    ex.phrases ({ note (60, 0.82f, false), note (62, 0.82f, true) }, {});

    std::vector<int> velocities;

    for (const auto& e : notes (ex.decoded()))
        if (e.isNoteOn())
            velocities.push_back (e.velocity());

    EXPECT_EQ (velocities, (std::vector<int> { 95, 127 }));
}

//==============================================================================
struct LengthCase
{
    const char* name;
    float gate;
    bool slide;
    int expectedTicks;
};

class MidiExportLengths : public testing::TestWithParam<LengthCase>
{
};

// Whole bars are off, so no bar cuts the note. The cases give a length of gate × 240 truncated,
// plus 60 with slide, at least 20 and at most 0x0fffffff. For example, gate 0.05 gives 12 ticks,
// raised to 20, or 12 + 60 = 72 with slide. A NaN gate gives 20 alone and 60 with slide.
TEST_P (MidiExportLengths, NoteLastsTheGateShareOfAStep)
{
    const auto& c = GetParam();
    Exporter ex (callOnly, false);
    ex.phrases ({ note (60, c.gate, false, c.slide) }, {});

    const auto f = ex.decoded();
    ASSERT_TRUE (f.error.isEmpty()) << f.error;

    const auto n = notes (f);
    ASSERT_EQ (n.size(), 2u);
    EXPECT_TRUE (n[0].isNoteOn());
    EXPECT_TRUE (n[1].isNoteOff());
    EXPECT_EQ (n[1].tick - n[0].tick, c.expectedTicks);
    EXPECT_TRUE (noHangingNotes (f));
}

INSTANTIATE_TEST_SUITE_P (
    Gates, MidiExportLengths,
    testing::Values (LengthCase { "gate082", 0.82f, false, 196 },
                     LengthCase { "gate082Slide", 0.82f, true, 256 },
                     LengthCase { "gate005", 0.05f, false, 20 }, // 12 ticks lifted to the minimum
                     LengthCase { "gate005Slide", 0.05f, true, 72 },
                     LengthCase { "gateZero", 0.0f, false, 20 },
                     LengthCase { "gateNegative", -1.0f, false, 20 },
                     LengthCase { "gate25", 2.5f, false, 600 },
                     LengthCase { "gate25Slide", 2.5f, true, 660 },
                     LengthCase { "gateOne", 1.0f, false, 240 },
                     // Gates only a restored state could hold: limited to what a file can express.
                     LengthCase { "nan", std::numeric_limits<float>::quiet_NaN(), false, 20 },
                     LengthCase { "nanSlide", std::numeric_limits<float>::quiet_NaN(), true, 60 },
                     LengthCase { "minusInfinitySlide", -std::numeric_limits<float>::infinity(), true, 20 },
                     LengthCase { "huge", 1.0e30f, false, 0x0fffffff },
                     LengthCase { "infinitySlide", std::numeric_limits<float>::infinity(), true, 0x0fffffff }),
    [] (const testing::TestParamInfo<LengthCase>& info)
    { return std::string (info.param.name); });

// With whole bars, an infinite gate starting at 0 is cut at the one-bar end of 3840. The track
// ends there too.
TEST (MidiExportLengths, HugeGateWithWholeBarsEndsOnTheBar)
{
    Exporter ex (callOnly, true);
    ex.phrases ({ note (60, std::numeric_limits<float>::infinity()) }, {});

    const auto f = ex.decoded();
    ASSERT_TRUE (f.error.isEmpty()) << f.error;
    EXPECT_EQ (notes (f).back().tick, 3840);
    EXPECT_EQ (f.events.back().tick, 3840);
}

//==============================================================================
struct ClampCase
{
    const char* name;
    int midiNote;
    int octaveOffset;
    int expectedNote;
};

class MidiExportNotes : public testing::TestWithParam<ClampCase>
{
};

// The cases show octaveOffset added to midiNote and the sum clamped to 0..127, for example 120 +
// 24 becoming 127 and 10 - 24 becoming 0.
TEST_P (MidiExportNotes, NoteIsTheOffsetPitchClampedToTheMidiRange)
{
    const auto& c = GetParam();
    Exporter ex (callOnly);
    ex.phrases ({ note (c.midiNote, 0.82f, false, false, c.octaveOffset) }, {});

    const auto n = notes (ex.decoded());
    ASSERT_EQ (n.size(), 2u);
    EXPECT_EQ (n[0].note(), c.expectedNote);
    EXPECT_EQ (n[1].note(), c.expectedNote);
}

INSTANTIATE_TEST_SUITE_P (Clamps, MidiExportNotes,
                          testing::Values (ClampCase { "plain", 60, 0, 60 },
                                           ClampCase { "octaveUp", 60, 12, 72 },
                                           ClampCase { "twoOctavesDown", 60, -24, 36 },
                                           ClampCase { "aboveTheTop", 120, 24, 127 },
                                           ClampCase { "belowTheBottom", 10, -24, 0 },
                                           ClampCase { "top", 127, 0, 127 },
                                           ClampCase { "noteOutOfRange", 300, 0, 127 },
                                           ClampCase { "negativeNote", -5, 0, 0 }),
                          [] (const testing::TestParamInfo<ClampCase>& info)
                          { return std::string (info.param.name); });

//==============================================================================
struct EndCase
{
    const char* name;
    int mode;
    bool wholeBars;
    int callLength;
    int responseLength;
    int expectedEndTick;
};

class MidiExportEnd : public testing::TestWithParam<EndCase>
{
};

// With whole bars, the expected end is the phrase length in ticks rounded up to a multiple of
// 3840, at least one bar. Combined sums both phrases: 24 steps = 5760 becomes 7680. Call-only and
// layered use the longer phrase: 20 steps = 4800 becomes 7680. Without whole bars the end is the
// last note-off, and 0 when there are no notes.
TEST_P (MidiExportEnd, TrackEndsOnTheWholeBarOrAfterTheLastEvent)
{
    const auto& c = GetParam();
    Exporter ex (c.mode, c.wholeBars);

    // Every step active, so that without whole bars the last note-off decides the end.
    auto fill = [] (int length)
    {
        // Pitches step through 60..71, so neighbouring steps never share a pitch and no note is
        // cut short by the next.
        std::vector<QV::Step> p;

        for (int i = 0; i < length; ++i)
            p.push_back (note (60 + i % 12));

        return p;
    };

    ex.phrases (fill (c.callLength), fill (c.responseLength));

    const auto f = ex.decoded();
    ASSERT_TRUE (f.error.isEmpty()) << f.error;
    EXPECT_EQ (f.events.back().tick, c.expectedEndTick);
    EXPECT_TRUE (noHangingNotes (f));

    const auto endCount = std::count_if (f.events.begin(), f.events.end(), [] (const Event& e)
                                         { return e.isEndOfTrack(); });
    EXPECT_EQ (endCount, 1);
}

INSTANTIATE_TEST_SUITE_P (
    Ends, MidiExportEnd,
    testing::Values (EndCase { "combined16x16", combined, true, 16, 16, 7680 },
                     EndCase { "combined12x12", combined, true, 12, 12, 7680 },
                     EndCase { "combined8x8", combined, true, 8, 8, 3840 },
                     EndCase { "callOnly12", callOnly, true, 12, 12, 3840 },
                     EndCase { "callOnlyCountsTheLongerResponse", callOnly, true, 4, 20, 7680 },
                     EndCase { "responseOnly16", responseOnly, true, 16, 16, 3840 },
                     EndCase { "layered12x16", layered, true, 12, 16, 3840 },
                     EndCase { "layered17", layered, true, 17, 4, 7680 },
                     EndCase { "emptyIsOneBar", combined, true, 0, 0, 3840 },
                     EndCase { "emptyCallOnlyIsOneBar", callOnly, true, 0, 0, 3840 },
                     // Without whole bars the end follows the last note-off: 11 x 240 + 196.
                     EndCase { "callOnly12Open", callOnly, false, 12, 12, 2836 },
                     EndCase { "combined16x16Open", combined, false, 16, 16, 7636 },
                     EndCase { "layered12x16Open", layered, false, 12, 16, 3796 },
                     EndCase { "emptyOpen", combined, false, 0, 0, 0 }),
    [] (const testing::TestParamInfo<EndCase>& info)
    { return std::string (info.param.name); });

// Exactly three events: tempo, time signature and end of track, the last on the one-bar boundary.
TEST (MidiExportEnd, EmptyPhrasesHoldOnlyTempoSignatureAndEnd)
{
    Exporter ex (combined, true);
    ex.phrases ({}, {});

    const auto f = ex.decoded();
    ASSERT_TRUE (f.error.isEmpty()) << f.error;
    ASSERT_EQ (f.events.size(), 3u);
    EXPECT_TRUE (f.events[0].isTempo());
    EXPECT_EQ (f.events[1].bytes[1], 0x58);
    EXPECT_TRUE (f.events[2].isEndOfTrack());
    EXPECT_EQ (f.events[2].tick, 3840);
}

//==============================================================================
TEST (MidiExportOverlap, SamePitchRunningIntoTheNextStepIsEndedBeforeItsNoteOn)
{
    // Step 0 lasts 360 ticks, past step 1's start at 240, on the same pitch.
    Exporter ex (callOnly, true);
    // The first note (1.5 × 240 = 360 ticks) would still be sounding at tick 240 on the same
    // pitch.
    ex.phrases ({ note (60, 1.5f), note (60) }, {});

    const auto f = ex.decoded();
    ASSERT_TRUE (f.error.isEmpty()) << f.error;

    const auto n = notes (f);
    ASSERT_GE (n.size(), 3u);
    EXPECT_TRUE (n[0].isNoteOn());
    EXPECT_EQ (n[0].tick, 0);
    EXPECT_TRUE (n[1].isNoteOff());
    EXPECT_EQ (n[1].tick, 240);
    EXPECT_EQ (n[1].note(), 60);
    EXPECT_TRUE (n[2].isNoteOn());
    EXPECT_EQ (n[2].tick, 240);
    EXPECT_TRUE (noHangingNotes (f));

    // The earlier note's own late note-off is gone, so the later note keeps its whole gate.
    ASSERT_EQ (n.size(), 4u);
    EXPECT_TRUE (n[3].isNoteOff());
    EXPECT_EQ (n[3].tick, 240 + 196);
}

TEST (MidiExportOverlap, AGateSpanningSeveralStepsEndsAtTheNextNoteOfItsPitch)
{
    // Step 0 (gate 2.5, 600 ticks) passes another pitch at 240 and its own pitch at 480.
    Exporter ex (callOnly, true);
    // Expected order: 60 on at 0, 62 on at 240, 62 off at 436, 60 off at 480, 60 on at 480, 60 off
    // at 676. The pitch-62 note does not cut pitch 60.
    ex.phrases ({ note (60, 2.5f), note (62), note (60) }, {});

    const auto n = notes (ex.decoded());
    ASSERT_EQ (n.size(), 6u);
    EXPECT_TRUE (n[0].isNoteOn());
    EXPECT_EQ (n[0].note(), 60);
    const auto firstOff = std::find_if (n.begin(), n.end(), [] (const Event& e)
                                        { return e.isNoteOff() && e.note() == 60; });
    ASSERT_NE (firstOff, n.end());
    EXPECT_EQ (firstOff->tick, 480);
    EXPECT_TRUE (n.back().isNoteOff());
    EXPECT_EQ (n.back().tick, 480 + 196);
}

TEST (MidiExportOverlap, DifferentChannelsDoNotEndEachOther)
{
    // Layered: the same pitch on both lanes at tick 0 is two notes, not an overlap.
    Exporter ex (layered, true);
    // The same pitch on channels 1 and 2 at tick 0 keeps both note-ons, and both end at 196.
    ex.phrases ({ note (60) }, { note (60) });

    const auto n = notes (ex.decoded());
    ASSERT_EQ (n.size(), 4u);
    EXPECT_TRUE (n[0].isNoteOn());
    EXPECT_EQ (n[0].channel(), 1);
    EXPECT_TRUE (n[1].isNoteOn());
    EXPECT_EQ (n[1].channel(), 2);
    EXPECT_EQ (n[2].tick, 196);
    EXPECT_EQ (n[3].tick, 196);
}

//==============================================================================
struct LateCase
{
    const char* name;
    int mode;
    float gate;
    bool slide;
    int expectedOffTick;
};

class MidiExportLateNoteOff : public testing::TestWithParam<LateCase>
{
};

// The single note sits on step 15 (tick 3600). With whole bars, any note-off past 3840 is moved to
// 3840. A note-off before the bar keeps its tick: 3600 + 196 = 3796.
TEST_P (MidiExportLateNoteOff, NoteOffPastTheBarIsCutToTheEndOfTrack)
{
    const auto& c = GetParam();
    auto call = rests (16);
    auto response = rests (16);
    // Layered and call-only put the note in the call, and responseOnly puts it in the response.
    auto& last = (c.mode == responseOnly ? response : call)[15];
    last = note (62, c.gate, false, c.slide);

    Exporter ex (c.mode, true);
    ex.phrases (call, response);

    const auto f = ex.decoded();
    ASSERT_TRUE (f.error.isEmpty()) << f.error; // also: nothing follows the end of track
    EXPECT_EQ (f.events.back().tick, 3840);
    EXPECT_TRUE (noHangingNotes (f));

    const auto n = notes (f);
    ASSERT_EQ (n.size(), 2u);
    EXPECT_EQ (n[0].tick, 3600);
    EXPECT_EQ (n[1].tick, c.expectedOffTick);
}

INSTANTIATE_TEST_SUITE_P (
    LastSteps, MidiExportLateNoteOff,
    testing::Values (LateCase { "longGateSlide", callOnly, 2.5f, true, 3840 }, // would end at 4260
                     LateCase { "plainSlide", callOnly, 0.82f, true, 3840 }, // would end at 3856
                     LateCase { "response", responseOnly, 2.5f, false, 3840 }, // would end at 4200
                     LateCase { "layered", layered, 1.5f, false, 3840 }, // would end at 3960
                     LateCase { "exactlyOnTheBar", callOnly, 1.0f, false, 3840 }, // already on the bar
                     LateCase { "inside", callOnly, 0.82f, false, 3796 }),
    [] (const testing::TestParamInfo<LateCase>& info)
    { return std::string (info.param.name); });

// Without whole bars nothing is cut: 3600 + 2.5 × 240 + 60 = 4260, and the track ends on that
// note-off.
TEST (MidiExportLateNoteOff, WithoutWholeBarsTheTrackRunsOnToTheNoteOff)
{
    auto call = rests (16);
    call[15] = note (62, 2.5f, false, true);

    Exporter ex (callOnly, false);
    ex.phrases (call, {});

    const auto f = ex.decoded();
    ASSERT_TRUE (f.error.isEmpty()) << f.error;
    EXPECT_EQ (notes (f).back().tick, 4260);
    EXPECT_EQ (f.events.back().tick, 4260);
}

// The response starts at 3840, so step 15 is at 7440. Gate 2.0 plus slide gives 480 + 60 = 540,
// ending at 7980, which is cut to the two-bar end 7680.
TEST (MidiExportLateNoteOff, CombinedResponseTailIsCutOnTheSecondBar)
{
    auto response = rests (16);
    response[15] = note (67, 2.0f, true, true);

    Exporter ex (combined, true);
    ex.phrases (rests (16), response);

    const auto f = ex.decoded();
    ASSERT_TRUE (f.error.isEmpty()) << f.error;
    const auto n = notes (f);
    ASSERT_EQ (n.size(), 2u);
    EXPECT_EQ (n[0].tick, 3840 + 3600);
    EXPECT_EQ (n[1].tick, 7680);
    EXPECT_EQ (f.events.back().tick, 7680);
}

// The caller's vector is changed after setPhrases, and the export must still show the old pitch.
TEST (MidiExportPhrases, SetPhrasesCopiesThePhrases)
{
    std::vector<QV::Step> call { note (60) };
    Exporter ex (callOnly);
    ex.phrases (call, {});
    call[0].midiNote = 72;

    EXPECT_EQ (notes (ex.decoded()).front().note(), 60);
}

//==============================================================================
// The drag gesture. The file goes to the temporary folder, which the fixture points at a
// folder of its own; the drag hand-over is recorded instead of reaching the system.

class RecordingDragComponent : public QV::MidiDragComponent
{
public:
    // The file handed to the drag and its bytes read at that moment, so a test can check that the
    // file was complete before the drag began.
    struct Drag
    {
        juce::File file;
        juce::MemoryBlock contentAtDrag;
    };

    std::vector<Drag> drags;

protected:
    // Records the drag instead of starting a system drag, and reports success.
    bool startFileDrag (const juce::File& file) override
    {
        juce::MemoryBlock content;
        file.loadFileAsData (content);
        drags.push_back ({ file, content });
        return true;
    }
};

class MidiDragExport : public testing::Test
{
protected:
    // Saves any current TMPDIR, creates a uniquely named folder under the temporary directory,
    // then points TMPDIR at that folder. The tests expect each export to land in this folder.
    void SetUp() override
    {
        if (const auto* old = std::getenv ("TMPDIR"))
            previousTmp = std::string (old);

        folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getChildFile ("quorvel-drag-test-" + juce::Uuid().toString());
        ASSERT_TRUE (folder.createDirectory());
        setenv ("TMPDIR", folder.getFullPathName().toRawUTF8(), 1);

        drag.setSize (240, 40);
        drag.setPhrases ({ note (60), note (64) }, { note (67) }, 120.0);
    }

    // Restores TMPDIR exactly as it was, unsetting it when it had no value before, then removes
    // the folder and anything the test left in it.
    void TearDown() override
    {
        if (previousTmp)
            setenv ("TMPDIR", previousTmp->c_str(), 1);
        else
            unsetenv ("TMPDIR");

        folder.deleteRecursively();
    }

    // The bytes of the component's current phrases, written as type 1 like the export. Calling it
    // after setPhrases reflects the new phrases.
    juce::MemoryBlock expectedBytes() const
    {
        juce::MemoryOutputStream out;
        drag.createMidiFile().writeTo (out, 1);
        return out.getMemoryBlock();
    }

    juce::Array<juce::File> filesInFolder() const
    {
        // Lists only the top level, counting both files and directories.
        return folder.findChildFiles (juce::File::findFilesAndDirectories, false);
    }

    // A full press, move from (20, 20) to (80, 25), and release.
    void dragOnce()
    {
        QV::UiTest::MouseDriver mouse (drag);
        mouse.dragGesture ({ 20.0f, 20.0f }, { 80.0f, 25.0f });
    }

    std::optional<std::string> previousTmp;
    juce::File folder;
    RecordingDragComponent drag;
};

// In call-only mode the file is Call_Phrase.mid. Its bytes at drag time and on disk must both
// equal a fresh rendering, and nothing else may remain in the folder.
TEST_F (MidiDragExport, DragWritesTheFileWholeAndHandsItOver)
{
    drag.exportMode = callOnly;
    dragOnce();

    const auto target = folder.getChildFile ("Call_Phrase.mid");
    ASSERT_EQ (drag.drags.size(), 1u);
    EXPECT_EQ (drag.drags[0].file, target);
    EXPECT_EQ (drag.drags[0].contentAtDrag, expectedBytes());

    juce::MemoryBlock onDisk;
    ASSERT_TRUE (target.loadFileAsData (onDisk));
    EXPECT_EQ (onDisk, expectedBytes());
    EXPECT_EQ (filesInFolder().size(), 1) << "no partial files are left beside the export";
}

// A zero-length move between press and release must neither write a file nor start a drag.
TEST_F (MidiDragExport, MovementNotYetADragWritesNothing)
{
    QV::UiTest::MouseDriver mouse (drag);
    mouse.down ({ 20.0f, 20.0f });
    mouse.drag ({ 20.0f, 20.0f }); // the framework does not count it as a drag yet
    mouse.up ({ 20.0f, 20.0f });

    EXPECT_TRUE (drag.drags.empty());
    EXPECT_TRUE (filesInFolder().isEmpty());
}

// firstBytes is taken before the phrases change. The single recorded drag must hold those bytes,
// so the export happened on the first move and later moves in the same gesture did not export
// again.
TEST_F (MidiDragExport, OneExportPerGestureAndAFreshOneForTheNext)
{
    drag.exportMode = combined;
    QV::UiTest::MouseDriver mouse (drag);

    mouse.down ({ 20.0f, 20.0f });
    mouse.drag ({ 30.0f, 20.0f });
    const auto firstBytes = expectedBytes();

    drag.setPhrases ({ note (48) }, {}, 120.0);
    mouse.drag ({ 40.0f, 20.0f });
    mouse.drag ({ 50.0f, 20.0f });
    mouse.up ({ 50.0f, 20.0f });

    ASSERT_EQ (drag.drags.size(), 1u);
    EXPECT_EQ (drag.drags[0].contentAtDrag, firstBytes);

    // Dragging again in the same mode replaces the file with the current phrases.
    dragOnce();
    // The second gesture must be recorded as a second drag, separate from the first.
    ASSERT_EQ (drag.drags.size(), 2u);

    juce::MemoryBlock onDisk;
    ASSERT_TRUE (folder.getChildFile ("Quorvel_Combined.mid").loadFileAsData (onDisk));
    EXPECT_EQ (onDisk, expectedBytes());
    EXPECT_NE (onDisk, firstBytes);
    EXPECT_EQ (filesInFolder().size(), 1);
}

struct ModeFile
{
    int mode;
    const char* fileName;
    const char* label;
};

class MidiDragExportModes : public MidiDragExport,
                            public testing::WithParamInterface<ModeFile>
{
};

// Checks each mode's file name through a drag and its label through the static labelForMode.
TEST_P (MidiDragExportModes, EachModeHasItsFileNameAndLabel)
{
    drag.exportMode = GetParam().mode;
    dragOnce();

    ASSERT_EQ (drag.drags.size(), 1u);
    EXPECT_EQ (drag.drags[0].file.getFileName(), juce::String (GetParam().fileName));
    EXPECT_EQ (QV::MidiDragComponent::labelForMode (GetParam().mode), juce::String (GetParam().label));
}

// Instance names come from the file name without its extension and underscores, for example
// "QuorvelCombined".
INSTANTIATE_TEST_SUITE_P (Modes, MidiDragExportModes,
                          testing::Values (ModeFile { combined, "Quorvel_Combined.mid", "DRAG MIDI: COMBINED" },
                                           ModeFile { callOnly, "Call_Phrase.mid", "DRAG MIDI: CALL" },
                                           ModeFile { responseOnly, "Response_Phrase.mid", "DRAG MIDI: RESPONSE" },
                                           ModeFile { layered, "Layered_Pair.mid", "DRAG MIDI: LAYERED" }),
                          [] (const testing::TestParamInfo<ModeFile>& info)
                          { return juce::String (info.param.fileName).upToFirstOccurrenceOf (".", false, false).removeCharacters ("_").toStdString(); });

// The one remaining entry in the folder is the blocking directory itself.
TEST_F (MidiDragExport, FailedWriteStartsNoDragAndLeavesNothingBehind)
{
    // A directory in the way of the target: the finished file cannot be moved there.
    const auto blocker = folder.getChildFile ("Call_Phrase.mid");
    ASSERT_TRUE (blocker.getChildFile ("keep").create().wasOk());

    drag.exportMode = callOnly;
    dragOnce();

    EXPECT_TRUE (drag.drags.empty());
    EXPECT_TRUE (blocker.isDirectory());
    EXPECT_EQ (filesInFolder().size(), 1) << "the partial file is removed";
}

// TMPDIR names a folder that does not exist, so no export may start and the real folder stays
// empty.
TEST_F (MidiDragExport, MissingTemporaryFolderStartsNoDrag)
{
    setenv ("TMPDIR", folder.getChildFile ("gone").getFullPathName().toRawUTF8(), 1);
    dragOnce();

    EXPECT_TRUE (drag.drags.empty());
    EXPECT_TRUE (filesInFolder().isEmpty());
}

// The stale text is longer than nothing, so leftover bytes would show up as a mismatch. The file
// must equal the new export exactly.
TEST_F (MidiDragExport, StaleFileOfTheSameNameIsReplacedNotAppendedTo)
{
    const auto target = folder.getChildFile ("Layered_Pair.mid");
    ASSERT_TRUE (target.replaceWithText ("an older export that is much longer than nothing at all"));

    drag.exportMode = layered;
    dragOnce();

    juce::MemoryBlock onDisk;
    ASSERT_TRUE (target.loadFileAsData (onDisk));
    EXPECT_EQ (onDisk, expectedBytes());
    ASSERT_EQ (drag.drags.size(), 1u);
}

// The tooltip must match this exact text.
TEST (MidiDragTooltip, NamesTheGesture)
{
    QV::MidiDragComponent drag;
    EXPECT_EQ (drag.getTooltip(), juce::String ("Click & drag this button directly into your DAW or desktop to export MIDI clip!"));
}

} // namespace
