/*
 * Writes time-stamped text lines to an optional stream and collects block timing figures in
 * atomics. The stream comes from a process-wide factory when the object is built, or later through
 * attachStream(); without one, log() and logLines() return with nothing written. Text output is
 * serialised by one lock, while recordBlock() takes no lock and touches only atomics.
 */
#include "StartupTrace.h"

namespace quordiag
{
namespace
{
    juce::SpinLock factoryLock;
    StartupTrace::StreamFactory& streamFactory()
    {
        static StartupTrace::StreamFactory factory;
        return factory;
    }
} // namespace

StartupTrace::StartupTrace (const juce::String& ownerName)
    : juce::Thread (ownerName + " startup trace"),
      startMs (juce::Time::getMillisecondCounterHiRes()),
      alive (std::make_shared<std::atomic<bool>> (true))
{
    // The factory is copied under the spin lock and called after its release, so slow work such as
    // opening a file never makes another thread spin.
    StreamFactory factory;
    {
        const juce::SpinLock::ScopedLockType sl (factoryLock);
        factory = streamFactory();
    }

    if (factory)
        stream = factory();
}

StartupTrace::~StartupTrace()
{
    // The exit flag is set before the wake-up, so a thread woken in run() finds it set and leaves
    // its loop.
    alive->exchange (false);
    signalThreadShouldExit();
    notify();

    const auto before = juce::Time::getMillisecondCounterHiRes();
    stopThread (2000);
    const auto after = juce::Time::getMillisecondCounterHiRes();

    log ("trace end (plug-in closed; trace thread took " + juce::String (after - before, 1) + " ms to stop)");
}

void StartupTrace::setStreamFactory (StreamFactory factory)
{
    const juce::SpinLock::ScopedLockType sl (factoryLock);
    streamFactory() = std::move (factory);
}

void StartupTrace::attachStream (std::unique_ptr<juce::OutputStream> newStream)
{
    const juce::ScopedLock sl (lock);
    stream = std::move (newStream);
}

juce::String StartupTrace::formatPrefix (double elapsedMs)
{
    // One decimal, padded to eight characters: 12.34 gives four spaces, then "12.3 ms" and two
    // spaces.
    return juce::String (elapsedMs, 1).paddedLeft (' ', 8) + " ms  ";
}

void StartupTrace::writeLocked (const juce::String& text)
{
    // The caller must hold the lock and have checked that the stream is not null.
    stream->writeText (text, false, false, nullptr);
    stream->flush();
}

void StartupTrace::log (const juce::String& message)
{
    const juce::ScopedLock sl (lock);
    if (stream == nullptr)
        return;

    writeLocked (formatPrefix (juce::Time::getMillisecondCounterHiRes() - startMs) + message + "\n");
}

void StartupTrace::logLines (const juce::StringArray& lines)
{
    const juce::ScopedLock sl (lock);
    if (stream == nullptr)
        return;

    // One prefix for the whole batch, written in one go: the lines share a time and no other
    // thread's line lands between them.
    const auto prefix = formatPrefix (juce::Time::getMillisecondCounterHiRes() - startMs);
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
    // A block counts as late above half its own length: past 5000 us for a block of 10000 us.
    if (processUs > 0.5 * blockLengthUs)
        lateBlocks.fetch_add (1, std::memory_order_relaxed);
    blocks.fetch_add (1, std::memory_order_relaxed);
    audioThreadHandle.store (0, std::memory_order_relaxed);
    lastBlockMs.store (juce::Time::getMillisecondCounterHiRes(), std::memory_order_relaxed);
    blockLengthMs.store ((float) (blockLengthUs / 1000.0), std::memory_order_relaxed);
}

void StartupTrace::run()
{
    // The thread body only waits to be told to exit; nothing starts the thread.
    while (! threadShouldExit())
        wait (-1);
}

} // namespace quordiag
