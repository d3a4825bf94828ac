// The audio thread's steady state allocates nothing: every allocation function of the
// program is replaced by one that counts while the test thread is inside processBlock.

#include "tests/processor/StepClockHarness.h"

#include <atomic>
#include <cstdlib>
#include <limits>
#include <new>

namespace
{
// Thread-local, so only the thread that sets it through allocationsIn is counted; allocations made
// meanwhile by other threads leave the count alone.
thread_local bool countingAllocations = false;
void* volatile allocationSink = nullptr; // keeps the counter's own probes from being optimised away
// Shared by every thread, but only incremented while the calling thread's flag is on. Relaxed
// order is enough because allocationsIn reads it on the same thread that added to it.
std::atomic<long long> allocationCount { 0 };

// Each replaced allocation function calls this before it allocates, so a request that then fails
// is still counted.
void noteAllocation() noexcept
{
    if (countingAllocations)
        allocationCount.fetch_add (1, std::memory_order_relaxed);
}
} // namespace

#if defined(__GLIBC__)
// JUCE's own containers allocate with malloc and realloc, so those count too.
extern "C"
{
    // glibc's internal entry points. The replacements forward to these rather than to malloc and
    // friends, which would call straight back into themselves.
    void* __libc_malloc (size_t size);
    void* __libc_calloc (size_t count, size_t size);
    void* __libc_realloc (void* pointer, size_t size);
    void __libc_free (void* pointer);

    // Catches allocations that never pass through operator new, such as C code and containers that
    // call malloc directly.
    void* malloc (size_t size) noexcept
    {
        noteAllocation();
        return __libc_malloc (size);
    }

    void* calloc (size_t count, size_t size) noexcept
    {
        noteAllocation();
        return __libc_calloc (count, size);
    }

    // Every call is counted, including one that could resize in place without taking new memory.
    void* realloc (void* pointer, size_t size) noexcept
    {
        noteAllocation();
        return __libc_realloc (pointer, size);
    }

    // Freeing is never counted; the test measures allocations only.
    void free (void* pointer) noexcept
    {
        __libc_free (pointer);
    }
}

namespace
{
// A zero-byte request becomes one byte, so that a successful operator new returns a distinct
// non-null pointer.
void* rawAllocate (std::size_t size) noexcept
{
    return __libc_malloc (size == 0 ? 1 : size);
}
} // namespace
#else
namespace
{
// On other C libraries only operator new and delete are replaced, so plain malloc calls go
// uncounted there.
void* rawAllocate (std::size_t size) noexcept
{
    return std::malloc (size == 0 ? 1 : size);
}
} // namespace
#endif

namespace
{
// Used by the throwing forms, which must never return null, so a failure becomes std::bad_alloc.
void* countedAllocate (std::size_t size)
{
    noteAllocation();

    if (auto* pointer = rawAllocate (size))
        return pointer;

    throw std::bad_alloc();
}

// The nothrow forms return null on failure instead of throwing.
void* countedAllocateNoThrow (std::size_t size) noexcept
{
    noteAllocation();
    return rawAllocate (size);
}

// posix_memalign needs a power of two that is a multiple of sizeof(void*). Raising the alignment
// to sizeof(void*) covers smaller requests: on a 64-bit build, an alignment of 4 becomes 8. Its
// memory may be released with free, which the aligned deletes rely on.
void* countedAllocateAligned (std::size_t size, std::align_val_t alignment) noexcept
{
    noteAllocation();
    void* pointer = nullptr;
    const auto bytes = std::max ((std::size_t) alignment, sizeof (void*));
    return posix_memalign (&pointer, bytes, size == 0 ? 1 : size) == 0 ? pointer : nullptr;
}
} // namespace

// clang-format off
void* operator new (std::size_t size) { return countedAllocate (size); }
// The array forms share the scalar path, so each new[] call counts once, whatever its length.
void* operator new[] (std::size_t size) { return countedAllocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return countedAllocateNoThrow (size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return countedAllocateNoThrow (size); }
void* operator new (std::size_t size, std::align_val_t alignment)
{
    if (auto* pointer = countedAllocateAligned (size, alignment))
        return pointer;

    throw std::bad_alloc();
}
// Delegates to the scalar aligned form, which throws when the allocation fails.
void* operator new[] (std::size_t size, std::align_val_t alignment) { return operator new (size, alignment); }
void* operator new (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept { return countedAllocateAligned (size, alignment); }
void* operator new[] (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept { return countedAllocateAligned (size, alignment); }

// Every delete goes through std::free, which on glibc reaches the replaced free. Sized and aligned
// forms ignore their extra arguments, because all memory came from malloc or posix_memalign.
void operator delete (void* pointer) noexcept { std::free (pointer); }
void operator delete[] (void* pointer) noexcept { std::free (pointer); }
void operator delete (void* pointer, std::size_t) noexcept { std::free (pointer); }
void operator delete[] (void* pointer, std::size_t) noexcept { std::free (pointer); }
void operator delete (void* pointer, const std::nothrow_t&) noexcept { std::free (pointer); }
void operator delete[] (void* pointer, const std::nothrow_t&) noexcept { std::free (pointer); }
void operator delete (void* pointer, std::align_val_t) noexcept { std::free (pointer); }
void operator delete[] (void* pointer, std::align_val_t) noexcept { std::free (pointer); }
void operator delete (void* pointer, std::size_t, std::align_val_t) noexcept { std::free (pointer); }
void operator delete[] (void* pointer, std::size_t, std::align_val_t) noexcept { std::free (pointer); }
void operator delete (void* pointer, std::align_val_t, const std::nothrow_t&) noexcept { std::free (pointer); }
void operator delete[] (void* pointer, std::align_val_t, const std::nothrow_t&) noexcept { std::free (pointer); }
// clang-format on

namespace QV::test
{
namespace
{
/** Counts the allocations made on this thread while the function runs. */
template <typename Function>
long long allocationsIn (Function&& function)
{
    // The difference covers only this thread's work inside function, because the flag is raised
    // just around the call.
    const auto before = allocationCount.load();
    countingAllocations = true;
    function();
    countingAllocations = false;
    return allocationCount.load() - before;
}

// A counter that missed some route would let the session test pass while the processor still
// allocated. Each lambda exercises one route: new[], a vector, a heap-stored String, a HeapBlock,
// and a growing MidiBuffer.
TEST (AudioThreadAllocations, TheCounterSeesEveryKindOfAllocation)
{
    // Storing the pointer into the volatile sink keeps the optimiser from removing the allocation.
    EXPECT_GE (allocationsIn ([]
                              { allocationSink = std::make_unique<int[]> (100).get(); }),
               1);
    EXPECT_GE (allocationsIn ([]
                              { allocationSink = std::vector<double> (100).data(); }),
               1);
    EXPECT_GE (allocationsIn ([]
                              { juce::String ("long enough to live on the heap, not in a small buffer").hash(); }),
               1);
    EXPECT_GE (allocationsIn ([]
                              { juce::HeapBlock<char> block (1000); }),
               1);
    EXPECT_GE (allocationsIn ([]
                              {
                                  // A fresh MidiBuffer starts empty, so its first addEvent must
                                  // grow its storage.
                                  juce::MidiBuffer midi;
                                  midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0); }),
               1);
    // Raising and lowering the flag must itself cost nothing, or every later count would be off.
    EXPECT_EQ (allocationsIn ([] {}), 0);
}

struct Totals
{
    long long allocations = 0;
    // MIDI sends all-notes-off and all-sound-off as controller messages, so those are counted
    // here.
    int noteOns = 0, noteOffs = 0, controllers = 0, blocks = 0;
    int bypassedNoteOffs = 0, bypassedBlocks = 0;
};

/** Thousands of blocks of every kind a session brings: overlapping notes starting and ending, slides,
    an audition, mutes, a panic, stops with notes sounding, prepare and release, blocks
    without samples, odd tempos, a parameter value that is not a number, and host bypasses
    with notes sounding and with MIDI arriving. */
Totals runSession (int syncMode)
{
    // Setup before the loop may allocate freely; only calls wrapped in allocationsIn are counted.
    QuorvelAudioProcessor processor;
    FakePlayHead playHead;
    processor.setPlayHead (&playHead);
    processor.prepareToPlay (48000.0, 512);

    std::vector<Step> call, response;

    // Gates over one and a half steps: a note is always sounding when the transport stops.
    for (int i = 0; i < 16; ++i)
    {
        // With these expressions the gates run from 1.5 to 2.3 steps, so the notes overlap.
        call.push_back (noteStep (i % 6, 1.5f + 0.1f * (float) (i % 9), i % 4 == 0, i % 3 == 1));
        response.push_back (noteStep ((i * 3) % 8, 1.6f, i % 2 == 0, i % 4 == 3));
    }

    processor.setCallPhrase (call);
    processor.setResponsePhrase (response);
    // processBlock treats every value other than 0 and 1 as free-running, so mode 2 follows its
    // own sample clock instead of the play head.
    processor.apvts.getRawParameterValue ("syncMode")->store ((float) syncMode);

    // Sized for the largest block length, so later resizes never need more memory.
    juce::AudioBuffer<float> buffer (2, 1024);
    juce::MidiBuffer midi;
    // Reserved up front, so that addEvent inside a counted call never grows the buffer. Any growth
    // there would be counted as the processor's allocation.
    midi.ensureSize (32768);

    Totals totals;
    double samplesElapsed = 0.0;
    // Cycled by block number; 333 checks a length that is not a power of two.
    const int blockSizes[] = { 512, 64, 333, 1024, 128 };
    auto* cutoff = processor.apvts.getRawParameterValue ("cutoff");

    for (int block = 0; block < 6000; ++block)
    {
        switch (block)
        {
            case 300:
                processor.triggerPreviewNote (64, true);
                break;
            case 340:
                processor.triggerPreviewNote (64, false);
                break;
            case 500:
                // One of two panics, here and at block 2410. Each sends 16 channels times 2
                // controller messages, 32 in all.
                processor.panicRequested = true;
                break;
            case 700:
                processor.muteCallMidi = true;
                break;
            case 900:
                processor.muteCallMidi = false;
                processor.muteAudio = true;
                break;
            case 950:
                processor.muteAudio = false;
                break;
            case 1000:
                // A stop with long gates still sounding; in the timeline modes this adds one
                // all-notes-off per lane.
                playHead.playing = false;
                break;
            case 1080:
                playHead.playing = true;
                break;
            case 1200:
                processor.prepareToPlay (44100.0, 512);
                break;
            case 1400:
                processor.releaseResources();
                processor.prepareToPlay (48000.0, 512);
                break;
            case 1600:
                cutoff->store (std::numeric_limits<float>::quiet_NaN());
                break;
            case 1700:
                cutoff->store (3000.0f);
                break;
            case 2000:
                // readTransport accepts any positive finite tempo, so this tiny one reaches the
                // note-length arithmetic. 0 and NaN are rejected there.
                playHead.bpm = 1.0e-300;
                break;
            case 2100:
                playHead.bpm = 0.0;
                break;
            case 2200:
                playHead.bpm = std::numeric_limits<double>::quiet_NaN();
                break;
            case 2300:
                playHead.bpm = 300.0;
                break;
            case 2400:
                playHead.bpm = 97.0;
                playHead.playing = false;
                break;
            case 2410:
                playHead.playing = true;
                processor.panicRequested = true;
                break;
            case 3000:
                // A note number outside MIDI's 0 to 127 range.
                processor.triggerPreviewNote (500, true);
                break;
            case 3500:
                playHead.ppq = std::numeric_limits<double>::infinity();
                break;
            default:
                break;
        }

        // Every 97th block has no samples, starting with block 0. processBlock returns before
        // producing any MIDI for those.
        const auto numSamples = block % 97 == 0 ? 0 : blockSizes[block % 5];

        // Uses a fixed 48 kHz even while the processor runs at 44.1 kHz. A NaN tempo makes the
        // position NaN, which readTransport also replaces with 0.
        if (block != 3500)
            playHead.ppq = samplesElapsed / 48000.0 * playHead.bpm.value_or (140.0) / 60.0;

        // The last argument avoids reallocating; with 1024 samples already reserved, no size in
        // the cycle needs more.
        buffer.setSize (2, numSamples, false, false, true);

        // Bypassed now and then, for a single block or for a stretch; the host hands in what
        // arrived meanwhile, which the bypass passes on.
        const auto bypassed = (block >= 2600 && block < 2640) || block % 250 == 125;

        if (bypassed)
        {
            midi.clear();
            // processBlockBypassed only appends to the buffer, so the growth in event count beyond
            // this one controller is its note-offs.
            midi.addEvent (juce::MidiMessage::controllerEvent (4, 1, 64), 0);
            const auto incoming = midi.getNumEvents();

            totals.allocations += allocationsIn ([&]
                                                 { processor.processBlockBypassed (buffer, midi); });
            // This MIDI is never added to the controller tally, so the controller check below
            // counts only what processBlock emitted.
            totals.bypassedNoteOffs += midi.getNumEvents() - incoming;
            ++totals.bypassedBlocks;
            samplesElapsed += numSamples;
            ++totals.blocks;
            continue;
        }

        // processBlock clears the buffer first, so the loop below sees only this block's events.
        totals.allocations += allocationsIn ([&]
                                             { processor.processBlock (buffer, midi); });

        for (const auto metadata : midi)
        {
            const auto message = metadata.getMessage();
            totals.noteOns += message.isNoteOn() ? 1 : 0;
            totals.noteOffs += message.isNoteOff() ? 1 : 0;
            totals.controllers += message.isController() ? 1 : 0;
        }

        samplesElapsed += numSamples;
        ++totals.blocks;
    }

    // Detached before the local play head goes out of scope.
    processor.setPlayHead (nullptr);
    return totals;
}

TEST (AudioThreadAllocations, SteadyStateProcessBlockAllocatesNothingInAnySyncMode)
{
    for (const auto syncMode : { 0, 1, 2 })
    {
        SCOPED_TRACE (::testing::Message() << "sync mode " << syncMode);
        // Each mode builds a fresh processor, so no state carries over from the previous mode.
        const auto totals = runSession (syncMode);

        EXPECT_EQ (totals.allocations, 0);

        // The session really played: notes started and ended, panics and stops went out, and
        // bypasses ended the notes that were sounding.
        EXPECT_GT (totals.noteOns, 250);
        EXPECT_GT (totals.noteOffs, 250);
        EXPECT_GT (totals.bypassedBlocks, 60);
        EXPECT_GT (totals.bypassedNoteOffs, 10);
        // Two panics make 64 controllers. In modes 0 and 1 the stops at blocks 1000 and 2400 add 2
        // each, making 68. Free-running ignores the transport's playing flag, so no stop happens
        // and the count stays at 64.
        EXPECT_EQ (totals.controllers, syncMode == 2 ? 64 : 68) << "two panics, and two stops with notes sounding";
    }
}

} // namespace
} // namespace QV::test
