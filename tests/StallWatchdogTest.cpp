#include "GatedStream.h"
#include "TraceCapture.h"

#include "processor/diagnostics/StallWatchdog.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
// A millisecond counter that moves only when told to; `creepMs` is added on every reading, as
// a real counter moves a little between two readings. Read by the test's thread only.
struct FakeClock
{
    double ms = 5000.0;
    double creepMs = 0.0;

    double read() { return ms += creepMs; }
    void advance (double by) { ms += by; }
};

// A message thread that runs what was posted only when told to, and may refuse posts.
struct FakeMessageThread
{
    std::mutex mutex;
    std::vector<std::function<void()>> queue;
    bool accepting = true;

    bool post (std::function<void()> fn)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        if (! accepting)
            return false;
        queue.push_back (std::move (fn));
        return true;
    }

    void runPending()
    {
        std::vector<std::function<void()>> now;
        {
            const std::lock_guard<std::mutex> lock (mutex);
            now.swap (queue);
        }
        for (auto& fn : now)
            fn();
    }
};

/** A trace with a fake clock and a fake message thread, and its watchdog stepped by hand:
    one turn is the check, the message thread's chance to answer, 10 ms, the statistics. */
struct WatchdogRig
{
    explicit WatchdogRig (double creepMs = 0.0)
    {
        clock->creepMs = creepMs;
        quordiag::StartupTrace::Seams seams;
        seams.clockMs = [c = clock] { return c->read(); };
        seams.postToMessageThread = [m = messageThread] (std::function<void()> fn) { return m->post (std::move (fn)); };
        trace = std::make_unique<quordiag::StartupTrace> ("Test", seams);
        watchdog = std::make_unique<quordiag::StallWatchdog> (*trace);
    }

    void turn (bool audio = true, bool answer = true)
    {
        if (audio)
            trace->recordBlock (100.0, 10000.0, 0.0);
        watchdog->checkForStalls();
        if (answer)
            messageThread->runPending();
        clock->advance (quordiag::StallWatchdog::periodMs);
        watchdog->writeStatistics();
    }

    void turns (int count, bool audio = true, bool answer = true)
    {
        for (int i = 0; i < count; ++i)
            turn (audio, answer);
    }

    juce::StringArray linesStartingWith (const juce::String& prefix) const
    {
        juce::StringArray found;
        for (auto& m : capture.messages())
            if (m.startsWith (prefix))
                found.add (m);
        return found;
    }

    TraceCapture capture;   // before the trace, so it sees every line
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::shared_ptr<FakeMessageThread> messageThread = std::make_shared<FakeMessageThread>();
    std::unique_ptr<quordiag::StartupTrace> trace;
    std::unique_ptr<quordiag::StallWatchdog> watchdog;
};
} // namespace

TEST (StallWatchdog, SnapshotIsOneFixedLineForAnyLabel)
{
    for (const char* label : { "main (message) thread", "audio thread (last to run the plug-in)", "", "x: y" })
        EXPECT_EQ (quordiag::StartupTrace::snapshotThread (label),
                   juce::StringArray (juce::String (label) + ": snapshots are macOS only")) << label;
}

// Every 100 ms for the first 20 s, then a line that says so, then only a heartbeat every 10 s
// and windows in which something was slow.
TEST (StallWatchdog, StatisticsEveryTenthOfASecondThenOnlyWhatIsSlow)
{
    WatchdogRig rig;
    rig.turns (2000);   // 20 s

    const auto early = rig.linesStartingWith ("S ");
    ASSERT_EQ (early.size(), 200);
    EXPECT_EQ (early[0], "S audio_ms 0.100 late 0 gap_ms 0.00 msg_ms 0.0 blocks 10");
    EXPECT_EQ (early[199], early[1]);
    EXPECT_TRUE (rig.linesStartingWith ("from here on").isEmpty());

    rig.turns (1200);   // to 32 s: the quiet phase and one heartbeat at 30 s
    EXPECT_EQ (rig.linesStartingWith ("from here on: a line only when something is slow, plus a heartbeat every 10 s").size(), 1);
    EXPECT_EQ (rig.linesStartingWith ("S ").size(), 201);

    rig.trace->recordBlock (6000.0, 10000.0, 3500.0);   // late, and 3.5 ms behind
    rig.turns (10);
    const auto slow = rig.linesStartingWith ("SLOW ");
    ASSERT_EQ (slow.size(), 1);
    EXPECT_EQ (slow[0], "SLOW audio_ms 6.000 late 1 gap_ms 3.50 msg_ms 0.0 blocks 11");

    rig.turns (900);   // to 41 s: the heartbeat at 40 s
    EXPECT_EQ (rig.linesStartingWith ("S ").size(), 202);
    EXPECT_EQ (rig.linesStartingWith ("SLOW ").size(), 1);
    EXPECT_TRUE (rig.linesStartingWith ("STALL").isEmpty());
}

TEST (StallWatchdog, AudioStallIsReportedOnceAndEndsWhenBlocksReturn)
{
    WatchdogRig rig;
    rig.turns (100);
    rig.turns (30, false);   // 300 ms without a block of 10 ms
    rig.turns (5);

    const auto stalls = rig.linesStartingWith ("STALL");
    ASSERT_EQ (stalls.size(), 2);
    EXPECT_EQ (stalls[0], "STALL 1: audio stopped 40 ms ago, message thread answering. Snapshots:");
    EXPECT_EQ (stalls[1], "STALL 1 over (audio is back)");
}

TEST (StallWatchdog, NoAudioEverIsNoStallHoweverLong)
{
    WatchdogRig rig;
    rig.turns (6000, false);
    EXPECT_TRUE (rig.linesStartingWith ("STALL").isEmpty());
    // 200 windows in the first 20 s, then the heartbeats at 30, 40 and 50 s.
    EXPECT_EQ (rig.linesStartingWith ("S audio_ms 0.000 late 0 gap_ms 0.00 msg_ms 0.0 blocks 0").size(), 203);
}

// Audio that stopped 2 s or more ago has stopped: no stall, however long nothing comes.
TEST (StallWatchdog, ABlockTwoSecondsOldIsNoStall)
{
    WatchdogRig rig;
    rig.trace->lastBlockMs = rig.clock->read() - 2000.0;
    rig.trace->blockLengthMs = 10.0f;
    rig.turns (500, false);
    EXPECT_TRUE (rig.linesStartingWith ("STALL").isEmpty());
}

// The late ping is answered, and the next ping goes out in the same turn: the stall is over
// then, although (as with a real clock) the new ping has already waited a hair's breadth.
TEST (StallWatchdog, MessageStallEndsWhenTheLatePingIsAnswered)
{
    WatchdogRig rig (0.001);
    rig.turns (50);
    rig.turns (8, true, false);   // the message thread is busy for 80 ms
    rig.turns (5);

    const auto stalls = rig.linesStartingWith ("STALL");
    ASSERT_EQ (stalls.size(), 2);
    EXPECT_TRUE (stalls[0].startsWith ("STALL 1: audio flowing, message thread not answering for ")) << stalls[0];
    EXPECT_TRUE (stalls[0].endsWith (" ms. Snapshots:")) << stalls[0];
    EXPECT_EQ (stalls[1], "STALL 1 over (message thread answering again)");
}

// A post that fails leaves nothing to wait for: no false stall, no delay in the statistics,
// and pings resume when posting works again.
TEST (StallWatchdog, FailedPostsAreNotMistakenForAStall)
{
    WatchdogRig rig;
    rig.messageThread->accepting = false;
    rig.turns (300);
    EXPECT_TRUE (rig.linesStartingWith ("STALL").isEmpty());
    EXPECT_EQ (rig.linesStartingWith ("S audio_ms 0.100 late 0 gap_ms 0.00 msg_ms - blocks 10").size(), 30);

    rig.messageThread->accepting = true;
    rig.turns (100);
    EXPECT_EQ (rig.linesStartingWith ("S audio_ms 0.100 late 0 gap_ms 0.00 msg_ms 0.0 blocks 10").size(), 10);
    EXPECT_TRUE (rig.linesStartingWith ("STALL").isEmpty());
}

// At most 30 reports, at least 500 ms apart, in a trace's life; the 30th still gets its end.
TEST (StallWatchdog, ReportsAreCappedAndSpacedButTheLastStillEnds)
{
    WatchdogRig rig;
    for (int stall = 0; stall < 32; ++stall)
    {
        rig.turns (8, true, false);   // 80 ms unanswered
        rig.turns (52);
    }

    const auto reports = rig.linesStartingWith ("STALL");
    ASSERT_EQ (reports.size(), 60);
    EXPECT_TRUE (reports[58].startsWith ("STALL 30: audio flowing, message thread not answering for "));
    EXPECT_EQ (reports[59], "STALL 30 over (message thread answering again)");

    // Two stalls closer than 500 ms give one report.
    WatchdogRig close;
    close.turns (50);
    close.turns (5, true, false);
    close.turns (10);
    close.turns (5, true, false);
    close.turns (10);
    EXPECT_EQ (close.linesStartingWith ("STALL").size(), 2);
}

//==============================================================================
// The real thing: the thread starts, the message thread answers its pings, and the
// destructor stops it at once.
TEST (StallWatchdog, RealThreadStartsAndStopsPromptly)
{
    TraceCapture capture;
    {
        quordiag::StartupTrace trace ("Real");
        trace.startThread();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (350);
        EXPECT_TRUE (trace.isThreadRunning());
    }

    juce::StringArray statistics;
    for (auto& m : capture.messages())
        if (m.startsWith ("S "))
            statistics.add (m);
    ASSERT_GE (statistics.size(), 2);
    int answered = 0;
    for (auto& line : statistics)
        answered += line.contains ("msg_ms -") ? 0 : 1;
    EXPECT_GE (answered, 1);

    const auto last = capture.messages()[capture.messages().size() - 1];
    ASSERT_TRUE (last.startsWith ("trace end (plug-in closed; trace thread took ")) << last;
    const double stopMs = last.fromFirstOccurrenceOf ("took ", false, false).getDoubleValue();
    EXPECT_LT (stopMs, 500.0);
}

//==============================================================================
using vx03test::GatedStream;

TEST (StallWatchdog, EndLineSaysWhetherTheThreadStopped)
{
    auto gate = std::make_shared<GatedStream::Gate>();
    gate->release();
    quordiag::StartupTrace trace ("Test");
    trace.attachStream (std::make_unique<GatedStream> (gate));

    trace.logEnd (true, 1.5);
    trace.logEnd (false, 2000.0);
    EXPECT_TRUE (gate->written().contains (" ms  trace end (plug-in closed; trace thread took 1.5 ms to stop)\n"));
    EXPECT_TRUE (gate->written().contains (" ms  trace end (plug-in closed; trace thread did not stop within 2000 ms)\n"));
}

// A thread killed while it wrote keeps the lock for ever: the end line is then given up rather
// than waited for.
TEST (StallWatchdog, EndLineNeverWaitsForAHeldLock)
{
    auto gate = std::make_shared<GatedStream::Gate>();
    quordiag::StartupTrace trace ("Test");
    trace.attachStream (std::make_unique<GatedStream> (gate));

    std::thread writer ([&trace] { trace.log ("a line that holds the lock"); });
    const bool parked = gate->waitForWriter();

    const auto before = juce::Time::getMillisecondCounterHiRes();
    trace.logEnd (false, 2000.0);
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - before, 1000.0);

    gate->release();
    writer.join();
    ASSERT_TRUE (parked);
    EXPECT_TRUE (gate->written().contains ("a line that holds the lock"));
    EXPECT_FALSE (gate->written().contains ("did not stop"));
}
