#include <gtest/gtest.h>

#include "TraceCapture.h"

TEST (StartupTrace, PrefixIsRightAlignedToEightCharacters)
{
    // The number is padded to eight characters and " ms  " follows. 12.34 shows the rounding to
    // one decimal; 1234567.8 has nine characters and pushes the suffix along.
    const std::pair<double, const char*> cases[] = {
        { 12.3, "    12.3 ms  " },
        { 0.0, "     0.0 ms  " },
        { 12.34, "    12.3 ms  " },
        { 999999.9, "999999.9 ms  " },
        { 123456.7, "123456.7 ms  " },
        { 1234567.8, "1234567.8 ms  " }, // longer numbers are written in full
    };

    for (auto [ms, expected] : cases)
        EXPECT_EQ (quordiag::StartupTrace::formatPrefix (ms), juce::String (expected)) << ms;
}

// Lines logged while a trace has no stream are dropped, not kept for a stream attached later,
// and a stream factory installed after the trace was made is never asked for one.
TEST (StartupTrace, WithoutAStreamNothingIsWritten)
{
    juce::MemoryBlock written;
    {
        quordiag::StartupTrace trace ("Test");
        TraceCapture installedLater;

        trace.log ("nobody hears this");
        trace.logLines ({ "a", "b" });
        EXPECT_FALSE (trace.isThreadRunning());
        EXPECT_EQ (installedLater.text(), "");

        trace.attachStream (std::make_unique<juce::MemoryOutputStream> (written, true));
        trace.log ("heard");
    }

    const auto lines = juce::StringArray::fromLines (written.toString().trimEnd());
    ASSERT_EQ (lines.size(), 2) << written.toString();
    EXPECT_EQ (lines[0].fromFirstOccurrenceOf (" ms  ", false, false), "heard");
    EXPECT_TRUE (lines[1].fromFirstOccurrenceOf (" ms  ", false, false).startsWith ("trace end"));
}

TEST (StartupTrace, LinesCarryTimeAndMessageAndEndWithTheTraceEndLine)
{
    TraceCapture capture;
    {
        // The inner scope destroys the trace before the capture is read, as the end line is
        // written on destruction.
        quordiag::StartupTrace trace ("Test");
        EXPECT_EQ (trace.getThreadName(), "Test startup trace");
        trace.log ("prepareToPlay done");
        trace.logLines ({ "one", "two", "three" });
        trace.logLines ({});
    }

    const auto lines = capture.lines();
    // One from log, three from the batch, none from the empty batch and one end line.
    ASSERT_EQ (lines.size(), 5);
    EXPECT_TRUE (capture.text().endsWithChar ('\n'));

    for (auto& line : lines)
    {
        EXPECT_EQ (line.indexOf (" ms  "), 8) << line;
        EXPECT_TRUE (line.substring (0, 8).trim().containsOnly ("0123456789.")) << line;
    }

    EXPECT_EQ (capture.messages()[0], "prepareToPlay done");
    EXPECT_EQ (juce::StringArray (capture.messages().begin() + 1, 3), juce::StringArray ({ "one", "two", "three" }));
    // One batch shares one time prefix.
    EXPECT_EQ (lines[1].substring (0, 13), lines[2].substring (0, 13));
    // Thirteen characters are the whole prefix: eight for the number, five for " ms  ".
    EXPECT_EQ (lines[2].substring (0, 13), lines[3].substring (0, 13));

    EXPECT_TRUE (lines[4].fromFirstOccurrenceOf (" ms  ", false, false)
                     .startsWith ("trace end (plug-in closed; trace thread took "));
    EXPECT_TRUE (lines[4].endsWith (" ms to stop)"));

    // log flushes per line, logLines once per batch (also when empty), the end line once.
    EXPECT_EQ (capture.flushes(), 4);
}

TEST (StartupTrace, BlockTimerKeepsMaximaAndCounts)
{
    quordiag::StartupTrace trace ("Test");
    trace.recordBlock (100.0, 10000.0, 0.0);
    trace.recordBlock (6000.0, 10000.0, 250.0); // late: more than half its own length
    // Smaller than the block before it in both time and gap, so a maximum that merely kept the
    // latest value would fail.
    trace.recordBlock (50.0, 10000.0, 20.0);

    EXPECT_FLOAT_EQ (trace.maxProcessUs.load(), 6000.0f);
    EXPECT_FLOAT_EQ (trace.maxGapUs.load(), 250.0f);
    EXPECT_EQ (trace.lateBlocks.load(), 1);
    EXPECT_EQ (trace.blocks.load(), 3);
    // The length goes in as 10000 microseconds and is kept in milliseconds.
    EXPECT_FLOAT_EQ (trace.blockLengthMs.load(), 10.0f);
    EXPECT_GT (trace.lastBlockMs.load(), 0.0);
}
