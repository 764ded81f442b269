// The start-up and stall trace: timed lines written to an attached stream.
#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>

namespace quordiag
{
/**
    A thread-safe writer of timestamped diagnostic lines for one processor instance, with the
    audio counters that the block timer fills and a watchdog thread.

    Without an attached stream every line is discarded; nothing in the shipping product attaches
    one or starts the thread. Started, the thread runs the stall watchdog (StallWatchdog.h). A process-wide stream factory lets a debugging build or a test
    collect the lines from the moment a trace is constructed.
*/
class StartupTrace : public juce::Thread
{
public:
    /** What the watchdog reads the time from and posts its pings through. Empty members take
        the real ones: the high-resolution millisecond counter and
        juce::MessageManager::callAsync (which returns false when nothing was posted). */
    struct Seams
    {
        std::function<double()> clockMs;
        std::function<bool (std::function<void()>)> postToMessageThread;
    };

    explicit StartupTrace (const juce::String& ownerName, Seams seams = {});
    ~StartupTrace() override;

    /** Writes one line: elapsed milliseconds, " ms  ", the message. Any thread. */
    void log (const juce::String& message);

    /** Writes every line with one shared time prefix and flushes once. Any thread. */
    void logLines (const juce::StringArray& lines);

    /** The line prefix: the milliseconds with one decimal, right-aligned to 8 characters
        (a longer number is written in full), then " ms  ". */
    static juce::String formatPrefix (double elapsedMs);

    /** Where new traces send their lines. Empty (the default): nowhere. */
    using StreamFactory = std::function<std::unique_ptr<juce::OutputStream>()>;
    static void setStreamFactory (StreamFactory factory);

    /** Attaches a stream to this trace (replacing any other). */
    void attachStream (std::unique_ptr<juce::OutputStream> newStream);

    /** The trace's last line: how long the thread took to stop, or, when it did not stop,
        that it did not; in that case the line is written only if the lock is free at once,
        since a thread killed while writing may never release it. The destructor calls it. */
    void logEnd (bool threadStopped, double stopMs);

    /** The one line that stands for a snapshot of a thread's stack on this platform. */
    static juce::StringArray snapshotThread (const juce::String& label);

    /** When the trace began, in milliseconds on its clock (the high-resolution counter unless
        a seam replaced it); a line's time is its moment minus this. */
    double getStartMs() const noexcept { return startMs; }

    /** Audio-thread block timing, all in microseconds: how long the block took to process, its
        length in time, and by how much the interval since the previous block's start exceeded
        that length (0 for the first block). No lock, no allocation. */
    void recordBlock (double processUs, double blockLengthUs, double gapUs) noexcept;

    //==============================================================================
    // Audio counters, taken by the watchdog.
    std::atomic<float> maxProcessUs { 0.0f };
    std::atomic<float> maxGapUs { 0.0f };
    std::atomic<int> lateBlocks { 0 };
    std::atomic<int> blocks { 0 };
    std::atomic<juce::int64> audioThreadHandle { 0 };
    std::atomic<juce::int64> messageThreadHandle { 0 };
    std::atomic<double> lastBlockMs { 0.0 };
    std::atomic<float> blockLengthMs { 0.0f };

private:
    friend class StallWatchdog;

    void run() override;
    void writeLocked (const juce::String& text);

    // Milliseconds on the trace's clock, which line times, block times and the watchdog share.
    double nowMs() const { return seams.clockMs(); }

    Seams seams;
    juce::CriticalSection lock;
    std::unique_ptr<juce::OutputStream> stream;
    double startMs;
    std::shared_ptr<std::atomic<bool>> alive;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StartupTrace)
};

} // namespace quordiag
