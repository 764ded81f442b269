// The start-up trace's watchdog: stalls of the audio and message threads, and statistics.
#pragma once

#include "StartupTrace.h"

#include <atomic>
#include <memory>

namespace quordiag
{
/**
    The start-up trace's thread body: every 10 ms it pings the message thread, watches the time
    of the last processed block, reports stalls of either ("STALL n: ..." and, once it ends,
    "STALL n over (...)"), and writes a statistics line of the audio counters about every
    100 ms; after 20 s only slow windows and a heartbeat every 10 s.

    One turn of the loop is checkForStalls, a wait of up to periodMs, then writeStatistics; the
    trace's thread runs it, and a test may step it with the trace's injected clock and poster.
    It takes the audio counters by atomic exchange and never makes the audio thread wait.
*/
class StallWatchdog
{
public:
    static constexpr int periodMs = 10;
    static constexpr int maxReports = 30;

    explicit StallWatchdog (StartupTrace& owner);

    /** Quiet-phase start, the ping, the audio check, stall reports and their ends. */
    void checkForStalls();

    /** The statistics window, when at least 100 ms have passed since the last one. */
    void writeStatistics();

private:
    static constexpr double notPosted = -2.0, waiting = -1.0;

    void postPing();

    StartupTrace& trace;

    // Holds notPosted before the first ping (or after a post failed), waiting while a ping
    // waits for its answer, and the answer time (ms) once answered.
    std::shared_ptr<std::atomic<double>> answer;
    double postedMs = 0.0;

    double longestMessageDelayMs = -1.0;   // of the statistics window; -1: none
    bool messageLate = false;

    bool audioSeen = false;
    double lastBlockSeenMs = 0.0;

    int reports = 0;
    double lastReportMs = -1.0e9;
    bool stallInProgress = false, audioStall = false;

    bool quietPhase = false;
    double sinceStartMs = 0.0;   // as this turn's check read it
    double lastHeartbeatMs = 0.0, lastStatisticsMs = 0.0;

    JUCE_DECLARE_NON_COPYABLE (StallWatchdog)
};

} // namespace quordiag
