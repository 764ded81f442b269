// The look-ahead line: what each push hands back, and for how long it stays readable.
#include "TestNames.h"

#include "processor/stage/LookAheadDelay.h"

#include <gtest/gtest.h>

#include <string>

using vx03::LookAheadDelay;

namespace
{
struct LatencyCase
{
    std::string name;
    int latency;   // samples
};

class LookAheadRuns : public ::testing::TestWithParam<LatencyCase> {};

// Sample t of the input is (t + 1, -(t + 1)) as an L, R pair, so a delayed run shows exactly
// which samples it holds, with silence before the first.
float leftAt (long t) { return t < 0 ? 0.0f : (float) (t + 1); }

// The block routine reads a chunk's delayed run after the next chunk's input has gone in, so a
// run must hold its samples until the second push after it, whatever the latency: shorter
// than a run (where a run reaches back into its own input), about one, or far longer.
TEST_P (LookAheadRuns, EveryRunHoldsItsDelayedSamplesUntilTheSecondPushAfterIt)
{
    const int latency = GetParam().latency;
    LookAheadDelay line;
    line.prepare (latency);
    ASSERT_EQ (line.getLatencySamples(), latency);

    const int sizes[] = { 64, 64, 17, 1, 64, 33, 64, 64, 5, 64, 40, 64 };
    long written = 0;
    const float* previous = nullptr;
    long previousStart = 0;
    int previousSize = 0;

    const auto expectRun = [latency] (const float* run, long start, int n, const char* when)
    {
        for (int i = 0; i < n; ++i)
        {
            const float expected = leftAt (start + i - latency);
            ASSERT_EQ (run[2 * i], expected) << when << ", sample " << start + i;
            ASSERT_EQ (run[2 * i + 1], -expected) << when << ", sample " << start + i;
        }
    };

    for (int round = 0; round < 40; ++round)
    {
        const int n = sizes[round % 12];
        float* input = line.nextInput();
        for (int i = 0; i < n; ++i)
        {
            input[2 * i] = leftAt (written + i);
            input[2 * i + 1] = -leftAt (written + i);
        }
        const float* run = line.push (n);
        expectRun (run, written, n, "as handed out");
        if (previous != nullptr)
            expectRun (previous, previousStart, previousSize, "after the next run went in");

        previous = run;
        previousStart = written;
        previousSize = n;
        written += n;
    }
}

INSTANTIATE_TEST_SUITE_P (Latencies, LookAheadRuns, ::testing::Values (
    LatencyCase { "oneSample", 1 },
    LatencyCase { "twelveSamples", 12 },
    LatencyCase { "oneRun", 64 },
    LatencyCase { "seventyTwoSamples", 72 },
    LatencyCase { "twoHundredEightyEightSamples", 288 }),
    vx03test::NameOfCase());
} // namespace
