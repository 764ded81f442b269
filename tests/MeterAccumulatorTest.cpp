/*
 * Tests the accumulator that gathers peaks, sums of squares and a sample count until take() hands
 * them over as a MeterSnapshot and starts afresh. The first two tests stay on one thread and check
 * merging, reset and the mean. The last lets a writer thread run against repeated takes and
 * compares the grand totals.
 */
#include "processor/MeterAccumulator.h"

#include <gtest/gtest.h>

#include <thread>

using vx03::MeterAccumulator;
using vx03::MeterSnapshot;

namespace
{
// The peaks rest at -120 and not at 0, because 0 dB is full scale and a maximum starting there
// would hide quieter peaks.
void expectReset (const MeterSnapshot& m)
{
    EXPECT_EQ (m.gainReductionDb, 0.0f);
    EXPECT_EQ (m.liftPeakDb, 0.0f);
    EXPECT_EQ (m.inputPeakDb, -120.0f);
    EXPECT_EQ (m.outputPeakDb, -120.0f);
    EXPECT_EQ (m.sampleCount, 0u);
    for (int ch = 0; ch < 2; ++ch)
    {
        EXPECT_EQ (m.inputSumSquares[ch], 0.0);
        EXPECT_EQ (m.outputSumSquares[ch], 0.0);
    }
    EXPECT_FALSE (m.hasSamples());
}
} // namespace

TEST (MeterAccumulator, TakeReturnsTheMaximaAndSumsAndResetsEverything)
{
    MeterAccumulator meters;
    expectReset (meters.take());

    meters.raiseLift (4.0f);
    meters.raiseLift (2.5f);   // a smaller value does not lower the maximum
    meters.raiseGainReduction (3.0f);
    meters.raiseInputPeak (-12.0f);
    meters.raiseInputPeak (-6.0f);
    meters.raiseOutputPeak (-130.0f);   // below the reset value: stays at -120
    meters.addSums (0, 2.0, 8.0);
    meters.addSums (1, 1.0, 4.0);
    meters.addSums (0, 1.0, 1.0);
    meters.addSamples (300);
    meters.addSamples (212);
    meters.setWeight (-40.0f);

    const auto m = meters.take();
    EXPECT_EQ (m.liftPeakDb, 4.0f);
    EXPECT_EQ (m.gainReductionDb, 3.0f);
    EXPECT_EQ (m.inputPeakDb, -6.0f);
    EXPECT_EQ (m.outputPeakDb, -120.0f);
    EXPECT_EQ (m.inputSumSquares[0], 3.0);
    EXPECT_EQ (m.inputSumSquares[1], 1.0);
    EXPECT_EQ (m.outputSumSquares[0], 9.0);
    EXPECT_EQ (m.outputSumSquares[1], 4.0);
    EXPECT_EQ (m.sampleCount, 512u);
    // The flag picks input or output, and the larger channel sum is divided by the count: max (3,
    // 1) / 512 here, max (9, 4) / 512 below.
    EXPECT_DOUBLE_EQ (m.louderMeanSquare (true), 3.0 / 512.0);
    EXPECT_DOUBLE_EQ (m.louderMeanSquare (false), 9.0 / 512.0);

    expectReset (meters.take());
    EXPECT_EQ (meters.getWeight(), -40.0f) << "the weight is read, not taken";
}

// The count is unsigned 32-bit: it wraps with defined behaviour, zero reads as no samples,
// and a count beyond the signed range still divides as the positive number it is.
TEST (MeterAccumulator, SampleCountWrapsAndDividesAsUnsigned)
{
    MeterAccumulator meters;
    meters.addSamples (0xffffffffu);
    meters.addSums (0, 0.0, 0xffffffffu * 0.25);
    auto m = meters.take();
    EXPECT_EQ (m.sampleCount, 0xffffffffu);
    EXPECT_DOUBLE_EQ (m.louderMeanSquare (false), 0.25);

    meters.addSamples (0xffffffffu);
    meters.addSamples (1);
    meters.addSums (1, 5.0, 5.0);
    m = meters.take();
    EXPECT_FALSE (m.hasSamples());
    // The sums are 5, but the count has wrapped to 0, so the mean must read 0 and not divide by
    // zero.
    EXPECT_EQ (m.louderMeanSquare (true), 0.0);
    EXPECT_EQ (m.louderMeanSquare (false), 0.0);
}

// Taking while the audio thread adds loses nothing and counts nothing twice.
TEST (MeterAccumulator, EverySampleIsTakenOnceWhileTheWriterRuns)
{
    MeterAccumulator meters;
    constexpr int blocks = 200000;

    std::thread writer ([&meters]
    {
        for (int i = 0; i < blocks; ++i)
        {
            // Sums and count are added by separate calls, so a take may fall between them. One
            // snapshot can therefore disagree with itself, and just the totals are compared.
            meters.addSums (i & 1, 1.0, 2.0);
            meters.addSamples (1);
            meters.raiseInputPeak ((float) (i % 1000) * 0.01f);
        }
    });

    std::uint64_t frames = 0;
    double inputSum = 0.0, outputSum = 0.0;
    const auto collect = [&]
    {
        const auto m = meters.take();
        frames += m.sampleCount;
        inputSum += m.inputSumSquares[0] + m.inputSumSquares[1];
        outputSum += m.outputSumSquares[0] + m.outputSumSquares[1];
    };

    while (frames < (std::uint64_t) blocks / 2)
        collect();
    // The join must come before the last collect: nothing is added after it, so that take picks up
    // the whole remainder.
    writer.join();
    collect();

    EXPECT_EQ (frames, (std::uint64_t) blocks);
    // Whole numbers of this size add exactly in a double, so equality holds however the takes
    // split them.
    EXPECT_EQ (inputSum, (double) blocks);
    EXPECT_EQ (outputSum, 2.0 * blocks);
}
