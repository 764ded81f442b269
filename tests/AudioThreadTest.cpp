// Traps heap and mutex calls made by an armed thread. The allocation functions and
// pthread_mutex_lock of this executable are replaced by versions that forward to the C
// library and, only while the calling thread is armed, count the call. Every other thread and
// every unarmed moment of the test suite runs exactly as without the trap.

#include <cstdlib>   // defines __GLIBC__ where the C library is glibc

// Sanitizers bring allocators of their own, which replacing malloc here would bypass.
#if defined(__has_feature)
 #if __has_feature(thread_sanitizer) || __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
  #define VX03_SANITIZED_BUILD 1
 #endif
#endif
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
 #define VX03_SANITIZED_BUILD 1
#endif

#if defined(__linux__) && defined(__GLIBC__) && ! defined(VX03_SANITIZED_BUILD)

#include "GatedStream.h"
#include "ProcessorHarness.h"
#include "UpStageTestSignals.h"

#include "processor/stage/DownStage.h"
#include "processor/ParameterIds.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <dlfcn.h>
#include <malloc.h>
#include <new>
#include <pthread.h>
#include <thread>

extern "C"
{
void* __libc_malloc (size_t);
void* __libc_calloc (size_t, size_t);
void* __libc_realloc (void*, size_t);
void* __libc_memalign (size_t, size_t);
void __libc_free (void*);
}

namespace audiotrap
{
thread_local bool armed = false;
thread_local int allocationsBeforeFailure = -1;   // >= 0: operator new fails once, after that many
thread_local int failableAllocations = 0;         // calls of this thread's throwing operator new
std::atomic<int> allocations { 0 };
std::atomic<int> frees { 0 };
std::atomic<int> locks { 0 };

inline void countAllocation() noexcept { if (armed) allocations.fetch_add (1, std::memory_order_relaxed); }
inline void countFree (void* p) noexcept { if (armed && p != nullptr) frees.fetch_add (1, std::memory_order_relaxed); }
inline void countLock() noexcept { if (armed) locks.fetch_add (1, std::memory_order_relaxed); }

using LockFn = int (*) (pthread_mutex_t*);

inline LockFn resolve (std::atomic<LockFn>& slot, const char* name) noexcept
{
    auto fn = slot.load (std::memory_order_acquire);
    if (fn == nullptr)
    {
        fn = reinterpret_cast<LockFn> (dlsym (RTLD_NEXT, name));
        slot.store (fn, std::memory_order_release);
    }
    return fn;
}

std::atomic<LockFn> realLock { nullptr }, realTryLock { nullptr };

inline bool shouldFail() noexcept
{
    ++failableAllocations;
    if (allocationsBeforeFailure < 0)
        return false;
    if (allocationsBeforeFailure == 0)
    {
        allocationsBeforeFailure = -1;
        return true;
    }
    --allocationsBeforeFailure;
    return false;
}

struct Armed
{
    Armed() { allocations = 0; frees = 0; locks = 0; armed = true; }
    ~Armed() { armed = false; }
};
} // namespace audiotrap

extern "C"
{
void* malloc (size_t n) { audiotrap::countAllocation(); return __libc_malloc (n); }
void* calloc (size_t n, size_t size) { audiotrap::countAllocation(); return __libc_calloc (n, size); }
void* realloc (void* p, size_t n) { audiotrap::countAllocation(); return __libc_realloc (p, n); }
void* memalign (size_t alignment, size_t n) { audiotrap::countAllocation(); return __libc_memalign (alignment, n); }
void* aligned_alloc (size_t alignment, size_t n) { audiotrap::countAllocation(); return __libc_memalign (alignment, n); }
int posix_memalign (void** out, size_t alignment, size_t n)
{
    audiotrap::countAllocation();
    *out = __libc_memalign (alignment, n);
    return *out != nullptr ? 0 : ENOMEM;
}
void free (void* p) { audiotrap::countFree (p); __libc_free (p); }

int pthread_mutex_lock (pthread_mutex_t* m)
{
    audiotrap::countLock();
    return audiotrap::resolve (audiotrap::realLock, "pthread_mutex_lock") (m);
}
int pthread_mutex_trylock (pthread_mutex_t* m)
{
    audiotrap::countLock();
    return audiotrap::resolve (audiotrap::realTryLock, "pthread_mutex_trylock") (m);
}
}

void* operator new (size_t n)
{
    if (audiotrap::shouldFail())
        throw std::bad_alloc();
    audiotrap::countAllocation();
    if (auto* p = __libc_malloc (n ? n : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[] (size_t n) { return operator new (n); }
void* operator new (size_t n, const std::nothrow_t&) noexcept { audiotrap::countAllocation(); return __libc_malloc (n ? n : 1); }
void* operator new[] (size_t n, const std::nothrow_t&) noexcept { return operator new (n, std::nothrow); }
void* operator new (size_t n, std::align_val_t a)
{
    if (audiotrap::shouldFail())
        throw std::bad_alloc();
    audiotrap::countAllocation();
    if (auto* p = __libc_memalign ((size_t) a, n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[] (size_t n, std::align_val_t a) { return operator new (n, a); }
#if ! defined(__cpp_sized_deallocation)
// <new> declares the sized forms only where sized deallocation is on; they are replaced anyway.
void operator delete (void*, size_t) noexcept;
void operator delete[] (void*, size_t) noexcept;
void operator delete (void*, size_t, std::align_val_t) noexcept;
void operator delete[] (void*, size_t, std::align_val_t) noexcept;
#endif
void operator delete (void* p) noexcept { audiotrap::countFree (p); __libc_free (p); }
void operator delete[] (void* p) noexcept { operator delete (p); }
void operator delete (void* p, size_t) noexcept { operator delete (p); }
void operator delete[] (void* p, size_t) noexcept { operator delete (p); }
void operator delete (void* p, std::align_val_t) noexcept { operator delete (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { operator delete (p); }
void operator delete (void* p, size_t, std::align_val_t) noexcept { operator delete (p); }
void operator delete[] (void* p, size_t, std::align_val_t) noexcept { operator delete (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { operator delete (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { operator delete (p); }

//==============================================================================
namespace
{
volatile void* sink = nullptr;
}

// Without this the test below could pass because the trap saw nothing at all.
TEST (AudioThread, TrapSeesAllocationsAndLocksOfTheArmedThreadOnly)
{
    {
        audiotrap::Armed armed;
        juce::MemoryBlock block (1000);
        sink = block.getData();
        juce::CriticalSection lock;
        const juce::ScopedLock sl (lock);
        EXPECT_GT (audiotrap::allocations.load(), 0);
        EXPECT_GT (audiotrap::locks.load(), 0);
    }

    // Another thread's allocations are not counted while this one is armed.
    std::atomic<bool> go { false };
    std::thread other ([&go]
    {
        while (! go.load())
            std::this_thread::yield();
        juce::MemoryBlock block (1000);
        sink = block.getData();
    });
    {
        audiotrap::Armed armed;
        go = true;
        other.join();
        EXPECT_EQ (audiotrap::allocations.load(), 0);
    }
}

// Steady state: blocks of many sizes, parameter changes between them (character, detector
// frequency, focus, release, bypass), a LEARN capture from request to completion, and meters.
TEST (AudioThread, ProcessBlockTakesNoLockAndAllocatesNothing)
{
    for (int channels : { 2, 1 })
    {
        vx03test::ProcessorHarness h (48000.0, 4096, false);
        if (channels == 1)
        {
            juce::AudioProcessor::BusesLayout mono;
            mono.inputBuses.add (juce::AudioChannelSet::mono());
            mono.outputBuses.add (juce::AudioChannelSet::mono());
            ASSERT_TRUE (h.processor->setBusesLayout (mono));
        }
        h.processor->prepareToPlay (48000.0, 4096);

        const auto source = vx03test::notes (4096, 48000.0, 77);
        juce::AudioBuffer<float> buffer (channels, 4096);
        juce::MidiBuffer midi;
        const int sizes[] = { 512, 1, 7, 64, 100, 513, 4096, 33 };

        int allocations = 0, frees = 0, locks = 0;
        for (int round = 0; round < 600; ++round)
        {
            switch (round % 50)
            {
                case 3:  h.setPlain (vx03::ids::colour, (float) (round / 50 % 3)); break;
                case 9:  h.setPlain (vx03::ids::upHpf, (float) (round % 300)); break;
                case 17: h.setPlain (vx03::ids::upFocus, (float) (round % 200 - 100)); break;
                case 23: h.setPlain (vx03::ids::upRelease, round % 100 < 50 ? 120.0f : 1000.0f); break;
                case 31: h.setPlain (vx03::ids::bypass, round % 100 < 50 ? 1.0f : 0.0f); break;
                default: break;
            }
            if (round == 40)
                h.processor->getLearn().request();

            const int n = sizes[round % 8];
            buffer.setSize (channels, n, false, false, true);
            for (int ch = 0; ch < channels; ++ch)
                buffer.copyFrom (ch, 0, source.data(), n);

            audiotrap::Armed armed;
            h.processor->processBlock (buffer, midi);
            allocations += audiotrap::allocations.load();
            frees += audiotrap::frees.load();
            locks += audiotrap::locks.load();
        }

        EXPECT_EQ (allocations, 0) << channels;
        EXPECT_EQ (frees, 0) << channels;
        EXPECT_EQ (locks, 0) << channels;
        EXPECT_TRUE (h.processor->getLearn().hasFinished());   // the capture ran to its end, trapped
    }
}

// Whichever allocation of a preparation fails, nothing reaches the host: the processor is left
// unprepared and passes audio through, and the next preparation succeeds. The allocations of
// one preparation are counted first, then each of exactly those fails in a fresh processor.
TEST (AudioThread, PreparationThatCannotAllocateLeavesAudioPassingThrough)
{
    struct Attempt
    {
        juce::MemoryBlock lines;   // outlives the processor, which logs while it closes
        vx03test::ProcessorHarness h { 48000.0, 512, false };

        Attempt() { h.processor->getTrace()->attachStream (std::make_unique<juce::MemoryOutputStream> (lines, false)); }

        // Prepares with the allocation after `allowed` others failing (none when negative)
        // and returns how many allocations the preparation made.
        int prepare (int allowed)
        {
            audiotrap::allocationsBeforeFailure = allowed;
            const int before = audiotrap::failableAllocations;
            EXPECT_NO_THROW (h.processor->prepareToPlay (48000.0, 512)) << allowed;
            const int made = audiotrap::failableAllocations - before;
            failed = allowed >= 0 && audiotrap::allocationsBeforeFailure == -1;
            audiotrap::allocationsBeforeFailure = -1;
            return made;
        }

        bool failed = false;
    };

    const std::vector<std::vector<float>> input { vx03test::notes (4096, 48000.0, 5), vx03test::notes (4096, 48000.0, 6) };

    Attempt().prepare (-1);   // whatever a first preparation in the process sets up once
    const int count = Attempt().prepare (-1);
    ASSERT_GT (count, 3);
    RecordProperty ("allocations", count);

    int passedThrough = 0;
    for (int allowed = 0; allowed <= count; ++allowed)
    {
        Attempt attempt;
        attempt.prepare (allowed);
        EXPECT_EQ (attempt.failed, allowed < count) << allowed;   // each of them, and only them

        // A failure inside the closing trace line comes after a complete preparation; any
        // other leaves the processor unprepared, passing audio through.
        const bool prepared = ! attempt.failed || ! attempt.lines.toString().contains ("prepareToPlay done");
        auto audio = input;
        attempt.h.process (audio, { 512 });
        EXPECT_EQ (audio == input, ! prepared) << allowed;
        if (prepared)
        {
            EXPECT_EQ (attempt.h.processor->getLatencySamples(), 72) << allowed;
        }
        passedThrough += audio == input ? 1 : 0;

        attempt.h.processor->prepareToPlay (48000.0, 512);
        EXPECT_EQ (attempt.h.processor->getLatencySamples(), 72);
        auto again = input;
        attempt.h.process (again, { 512 });
        EXPECT_NE (again, input);
    }
    EXPECT_GT (passedThrough, 3);   // failures in the preparation's own allocations
}

// The downward block routine, driven directly: calls of many sizes, mono and stereo, with the
// ratio (into and out of Slam), the side-chain filter and the gain mode changed between calls.
TEST (AudioThread, DownwardBlockRoutineTakesNoLockAndAllocatesNothing)
{
    for (int channels : { 2, 1 })
    {
        auto oversampler = vx03::makeOversampler (2, vx03::DownStage::subBlockSize);
        vx03::DownParams p;
        p.weightPercent = 100.0f;
        p.colour = 0.0f;
        p.thresholdDb = -30.0f;
        vx03::DownStage stage;
        stage.prepare (48000.0, p, *oversampler);

        const auto source = vx03test::notes (4096, 48000.0, 78);
        juce::AudioBuffer<float> buffer (2, 4096);
        const int sizes[] = { 512, 1, 7, 64, 100, 513, 4096, 33 };

        int allocations = 0, frees = 0, locks = 0;
        for (int round = 0; round < 300; ++round)
        {
            p.ratio = (float) (round / 7 % 5);
            p.sidechainHz = (float) (round % 3 * 120);
            p.gainMode = (float) (round / 11 % 3);

            const int n = sizes[round % 8];
            for (int ch = 0; ch < 2; ++ch)
                buffer.copyFrom (ch, 0, source.data(), n);

            vx03::DownStats stats;
            audiotrap::Armed armed;
            const bool done = stage.processTopDown (*oversampler, buffer, 4096 - n, n, channels, p, stats);
            allocations += audiotrap::allocations.load();
            frees += audiotrap::frees.load();
            locks += audiotrap::locks.load();
            EXPECT_TRUE (done);
        }

        EXPECT_EQ (allocations, 0) << channels;
        EXPECT_EQ (frees, 0) << channels;
        EXPECT_EQ (locks, 0) << channels;
    }
}

// The watchdog runs and is stuck inside a write, holding the trace's lock: blocks go on being
// processed without a lock taken or a byte allocated, so nothing it does can hold them up.
TEST (AudioThread, ProcessBlockNeverWaitsForTheWatchdog)
{
    vx03test::ProcessorHarness h (48000.0, 512);
    auto* trace = h.processor->getTrace();
    auto gate = std::make_shared<vx03test::GatedStream::Gate>();
    trace->attachStream (std::make_unique<vx03test::GatedStream> (gate));
    trace->startThread();
    const bool parked = gate->waitForWriter();   // its first statistics line, 100 ms on

    const auto source = vx03test::notes (512, 48000.0, 79);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    int allocations = 0, locks = 0;
    for (int round = 0; round < 200; ++round)
    {
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, source.data(), 512);
        audiotrap::Armed armed;
        h.processor->processBlock (buffer, midi);
        allocations += audiotrap::allocations.load();
        locks += audiotrap::locks.load();
    }
    const int counted = trace->blocks.load();

    gate->release();
    ASSERT_TRUE (parked);
    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (locks, 0);
    EXPECT_EQ (counted, 200);   // the watchdog, stuck, took none of them
}

#endif
