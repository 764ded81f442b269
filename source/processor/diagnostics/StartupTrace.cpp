// The start-up and stall trace: timed lines written to an attached stream.
#include "StartupTrace.h"

#include "StallWatchdog.h"

#include <juce_events/juce_events.h>

namespace quordiag
{
namespace
{
    // Writes timestamped lines to an optional stream and collects block timings for the watchdog
    // loop that runs on the trace's own thread. A new trace takes its stream from the process-wide
    // factory, and one can be attached later; without a stream, lines are dropped. Writers share
    // one lock, while the audio thread touches only atomics. Destruction first disables
    // outstanding pings, then stops the thread, and writes the closing line last.
    juce::SpinLock factoryLock;
    StartupTrace::StreamFactory& streamFactory()
    {
        // Built on first use, so a factory can be set during static initialisation of other code.
        // Callers hold factoryLock while they use the reference.
        static StartupTrace::StreamFactory factory;
        return factory;
    }

    // Runs before startMs is initialised, because the constructor reads the start time through the
    // completed clock.
    StartupTrace::Seams withDefaults (StartupTrace::Seams seams)
    {
        if (! seams.clockMs)
            seams.clockMs = [] { return juce::Time::getMillisecondCounterHiRes(); };
        if (! seams.postToMessageThread)
            seams.postToMessageThread = [] (std::function<void()> fn) { return juce::MessageManager::callAsync (std::move (fn)); };
        return seams;
    }

    constexpr int stopTimeoutMs = 2000;
} // namespace

StartupTrace::StartupTrace (const juce::String& ownerName, Seams traceSeams)
    : juce::Thread (ownerName + " startup trace"),
      seams (withDefaults (std::move (traceSeams))),
      startMs (seams.clockMs()),
      alive (std::make_shared<std::atomic<bool>> (true))
{
    StreamFactory factory;
    {
        const juce::SpinLock::ScopedLockType sl (factoryLock);
        // Copied under the spin lock but called after its release, so opening a stream keeps no
        // other thread spinning.
        factory = streamFactory();
    }

    if (factory)
        stream = factory();
}

StartupTrace::~StartupTrace()
{
    // Cleared before the thread stops, so a ping delivered from now on returns without touching
    // this trace.
    alive->exchange (false);
    signalThreadShouldExit();
    notify();

    const auto before = nowMs();
    // The loop uses this object's members, so it must end before they are destroyed. A false
    // result means the thread was killed after the timeout.
    const bool stopped = stopThread (stopTimeoutMs);
    const auto after = nowMs();

    logEnd (stopped, after - before);
}

void StartupTrace::logEnd (bool threadStopped, double stopMs)
{
    if (threadStopped)
    {
        log ("trace end (plug-in closed; trace thread took " + juce::String (stopMs, 1) + " ms to stop)");
        return;
    }

    // The thread was killed, perhaps while it held the lock: never wait for it.
    const juce::ScopedTryLock tl (lock);
    if (tl.isLocked() && stream != nullptr)
        writeLocked (formatPrefix (nowMs() - startMs) + "trace end (plug-in closed; trace thread did not stop within "
                     + juce::String (stopTimeoutMs) + " ms)\n");
}

juce::StringArray StartupTrace::snapshotThread (const juce::String& label)
{
    return { label + ": snapshots are macOS only" };
}

void StartupTrace::setStreamFactory (StreamFactory factory)
{
    const juce::SpinLock::ScopedLockType sl (factoryLock);
    streamFactory() = std::move (factory);
}

void StartupTrace::attachStream (std::unique_ptr<juce::OutputStream> newStream)
{
    const juce::ScopedLock sl (lock);
    // The old stream is destroyed under the lock, so no writer can be using it. A null stream
    // turns output off.
    stream = std::move (newStream);
}

juce::String StartupTrace::formatPrefix (double elapsedMs)
{
    // For example, 12.34 becomes four spaces, then "12.3 ms" and two spaces.
    return juce::String (elapsedMs, 1).paddedLeft (' ', 8) + " ms  ";
}

// Callers hold the lock and have checked that stream is not null. The flush after each write keeps
// finished lines if the process dies soon after.
void StartupTrace::writeLocked (const juce::String& text)
{
    stream->writeText (text, false, false, nullptr);
    stream->flush();
}

void StartupTrace::log (const juce::String& message)
{
    const juce::ScopedLock sl (lock);
    if (stream == nullptr)
        return;

    // The time is read while the lock is held, so lines from different threads appear in the order
    // of their times.
    writeLocked (formatPrefix (nowMs() - startMs) + message + "\n");
}

void StartupTrace::logLines (const juce::StringArray& lines)
{
    const juce::ScopedLock sl (lock);
    if (stream == nullptr)
        return;

    const auto prefix = formatPrefix (nowMs() - startMs);
    juce::String text;
    for (const auto& line : lines)
        text << prefix << line << "\n";

    writeLocked (text);
}

void StartupTrace::recordBlock (double processUs, double blockLengthUs, double gapUs) noexcept
{
    // Relaxed load-compare-store: a watchdog exchange in between may lose one maximum, which
    // a diagnostic can afford; the audio thread never loops or waits here.
    if ((float) processUs > maxProcessUs.load (std::memory_order_relaxed))
        maxProcessUs.store ((float) processUs, std::memory_order_relaxed);
    if ((float) gapUs > maxGapUs.load (std::memory_order_relaxed))
        maxGapUs.store ((float) gapUs, std::memory_order_relaxed);
    // Late means more than half the block's length: for a 10 ms block, 5000 us is still on time
    // and 5001 us is late.
    if (processUs > 0.5 * blockLengthUs)
        lateBlocks.fetch_add (1, std::memory_order_relaxed);
    blocks.fetch_add (1, std::memory_order_relaxed);
    audioThreadHandle.store (0, std::memory_order_relaxed);
    // This is the moment of recording, after processing, and the watchdog takes a changed value as
    // proof of a new block.
    lastBlockMs.store (nowMs(), std::memory_order_relaxed);
    blockLengthMs.store ((float) (blockLengthUs / 1000.0), std::memory_order_relaxed);
}

void StartupTrace::run()
{
    // Living on the thread's stack, the watchdog starts with fresh state and ends with the loop.
    // notify cuts the wait short, and one last statistics pass follows before the exit test.
    StallWatchdog watchdog (*this);
    while (! threadShouldExit())
    {
        watchdog.checkForStalls();
        wait (StallWatchdog::periodMs);
        watchdog.writeStatistics();
    }
}

} // namespace quordiag
