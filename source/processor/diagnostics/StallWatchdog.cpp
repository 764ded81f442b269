// The start-up trace's watchdog: stalls of the audio and message threads, and statistics.
#include "StallWatchdog.h"

#include <cmath>

namespace quordiag
{
namespace
{
    // Measures how old the newest audio block is and how long the message thread takes to answer a
    // ping, and turns both into stall reports and statistics lines. Each check settles the
    // previous ping, posts the next one, then compares both ages with the limits below. The delays
    // it gathers go to the statistics pass, which joins them with the audio counters and starts a
    // new window. That pass relies on the elapsed time and quiet-phase flag left by the check, so
    // the check comes first in a turn. Plain members suffice because one thread runs both; block
    // times and ping answers arrive through atomics.
    constexpr double quietPhaseAfterMs = 20000.0;
    constexpr double heartbeatMs = 10000.0;
    constexpr double statisticsEveryMs = 100.0;
    constexpr double lateAfterMs = 20.0;           // a ping or a block this late counts
    constexpr double audioGoneAfterMs = 2000.0;    // no block for this long: audio has stopped, no stall
    constexpr double audioBackWithinMs = 40.0;
    constexpr double reportsApartMs = 500.0;

    // Rounded to the nearest integer, halves to the even neighbour.
    juce::String roundedMs (double ms)
    {
        return juce::String ((juce::int64) std::nearbyint (ms));
    }
} // namespace

StallWatchdog::StallWatchdog (StartupTrace& owner)
    : trace (owner), answer (std::make_shared<std::atomic<double>> (notPosted))
{
}

void StallWatchdog::postPing()
{
    // Every ping gets its own slot, shared with the posted callback, so the callback can still
    // write to it after the watchdog has gone.
    auto slot = std::make_shared<std::atomic<double>> (waiting);
    postedMs = trace.nowMs();

    const bool posted = trace.seams.postToMessageThread (
        [slot, alive = trace.alive, handle = &trace.messageThreadHandle, clock = trace.seams.clockMs]
        {
            // The callback may run after the trace has been destroyed. handle points into the
            // trace, so alive, which the callback co-owns, must be tested before it is used.
            if (! alive->load())
                return;
            handle->store (0, std::memory_order_relaxed);
            slot->exchange (clock());
        });

    // A ping that was never posted is not waited for: the next turn tries again.
    if (! posted)
        slot->store (notPosted);
    answer = std::move (slot);
}

void StallWatchdog::checkForStalls()
{
    const double startMs = trace.getStartMs();
    const double u = trace.nowMs() - startMs;
    sinceStartMs = u;

    if (u >= quietPhaseAfterMs && ! quietPhase)
    {
        // Counting heartbeats from here puts the first one about 10 s into the quiet phase, near
        // 30 s after the start.
        quietPhase = true;
        trace.log ("from here on: a line only when something is slow, plus a heartbeat every 10 s");
        lastHeartbeatMs = u;
    }

    // The ping.
    bool pingAnswered = false;
    const double w = answer->load();
    if (w != waiting)
    {
        // A negative value here is notPosted: there is no delay to record, only a new attempt to
        // post.
        if (w >= 0.0)
        {
            longestMessageDelayMs = std::max (longestMessageDelayMs, w - postedMs);
            pingAnswered = true;
        }
        postPing();
    }
    else
    {
        // An open ping counts with its age so far, so a message thread that hangs across several
        // statistics windows shows up in each of them.
        const double d = trace.nowMs() - postedMs;
        longestMessageDelayMs = std::max (longestMessageDelayMs, d);
        if (d > lateAfterMs)
            messageLate = true;
    }

    // The audio callback.
    const double lastBlockMs = trace.lastBlockMs.load (std::memory_order_relaxed);
    if (lastBlockMs != lastBlockSeenMs)
    {
        audioSeen = true;
        lastBlockSeenMs = lastBlockMs;
    }
    const double now = trace.nowMs();
    const double K = lastBlockMs > 0.0 ? now - lastBlockMs : 0.0;
    // The slot is read again because postPing may just have replaced it; a fresh ping then gives
    // an age near 0, and a failed post gives exactly 0.
    const double L = answer->load() == waiting ? now - postedMs : 0.0;

    const double blockLengthMs = trace.blockLengthMs.load (std::memory_order_relaxed);
    // With 30 ms blocks, audio counts as stalled when the last block is more than 50 ms and less
    // than 2000 ms old.
    const bool audioStallHolds = audioSeen && blockLengthMs + lateAfterMs < K && K < audioGoneAfterMs;
    const bool messageStallHolds = ! audioStallHolds && L > lateAfterMs;

    // A stall that lasts is reported again under a new number once more than 500 ms have passed,
    // until maxReports is reached. The initial lastReportMs lies far enough back to let the first
    // report through.
    if ((audioStallHolds || messageStallHolds) && reports < maxReports && u - lastReportMs > reportsApartMs)
    {
        ++reports;
        lastReportMs = u;

        trace.log ("STALL " + juce::String (reports) + ": "
                   + (audioStallHolds ? "audio stopped " + roundedMs (K) + " ms ago" : juce::String ("audio flowing"))
                   + ", message thread "
                   + (L > lateAfterMs ? "not answering for " + roundedMs (L) + " ms" : juce::String ("answering"))
                   + ". Snapshots:");

        juce::StringArray snapshots;
        if (trace.messageThreadHandle.load (std::memory_order_relaxed) != 0)
            snapshots.addArray (StartupTrace::snapshotThread ("main (message) thread"));
        if (audioStallHolds && trace.audioThreadHandle.load (std::memory_order_relaxed) != 0)
            snapshots.addArray (StartupTrace::snapshotThread ("audio thread (last to run the plug-in)"));
        if (! trace.threadShouldExit())
            trace.logLines (snapshots);

        stallInProgress = true;
        audioStall = audioStallHolds;
    }

    if (stallInProgress)
    {
        // A message stall ends as soon as the late ping is found answered: the next ping goes
        // out in the same turn, so the time waited alone would hardly ever read 0.
        const bool over = audioStall ? K < audioBackWithinMs : (pingAnswered || L <= 0.0);
        // An audio stall that outlasts 2000 ms stays in progress, and its closing line waits until
        // a new block arrives.
        if (over)
        {
            stallInProgress = false;
            trace.log ("STALL " + juce::String (reports) + " over ("
                       + (audioStall ? "audio is back" : "message thread answering again") + ")");
        }
    }

    if (K >= audioGoneAfterMs)
        audioSeen = false;
}

void StallWatchdog::writeStatistics()
{
    const double sinceStart = trace.nowMs() - trace.getStartMs();
    if (sinceStart - lastStatisticsMs < statisticsEveryMs)
        return;
    lastStatisticsMs = sinceStart;

    // The counters are reset even when no line follows, so a quiet window's numbers are dropped
    // and not added to the next.
    const float P = trace.maxProcessUs.exchange (0.0f);
    const float G = trace.maxGapUs.exchange (0.0f);
    const int late = trace.lateBlocks.exchange (0);
    const int blocks = trace.blocks.exchange (0);

    // One late block, a gap above 2 ms or a message delay above 20 ms makes the window slow; a
    // long processing time counts only through the late blocks.
    const bool slow = late > 0 || G / 1000.0f > 2.0f || longestMessageDelayMs > lateAfterMs || messageLate;

    bool write = ! quietPhase;
    if (quietPhase)
    {
        // Slow lines leave the heartbeat timer alone, so heartbeats keep their own rhythm.
        if (sinceStartMs - lastHeartbeatMs >= heartbeatMs)
        {
            write = true;
            lastHeartbeatMs = sinceStartMs;
        }
        else
        {
            write = slow;
        }
    }

    if (write)
        trace.log (juce::String (slow && quietPhase ? "SLOW " : "S ")
                   + "audio_ms " + juce::String (P / 1000.0f, 3)
                   + " late " + juce::String (late)
                   + " gap_ms " + juce::String (G / 1000.0f, 2)
                   + " msg_ms " + (longestMessageDelayMs < 0.0 ? juce::String ("-") : juce::String (longestMessageDelayMs, 1))
                   + " blocks " + juce::String (blocks));

    // A ping still open re-enters the next window at the next check, with its full age since
    // posting.
    longestMessageDelayMs = -1.0;
    messageLate = false;
}

} // namespace quordiag
