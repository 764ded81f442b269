// The block routine's rewrite-and-measure passes: what they make of each sample, what they
// measure, and that eight lanes at a time give the very bits of four at a time (the meters and
// the audio may not depend on the processor the plug-in runs on).

#include "processor/BlockPasses.h"

#include "TestNames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace
{
using vx03::BlockPass;
using vx03::ChannelLevel;

struct PassCase
{
    const char* name;
    BlockPass pass;
    int channels;
};

// Noise of every magnitude from 0.001 to 100 (beyond the clip), so that the sums of squares
// round at nearly every addition and any change of their order shows, with infinities, NaNs,
// signed zeros and subnormals strewn in.
std::vector<float> awkwardBlock (int n, unsigned seed)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> decades (-3.0f, 2.0f);
    const auto level = [&decades] (std::mt19937& r) { return (r() % 2 ? 1.0f : -1.0f) * std::pow (10.0f, decades (r)); };
    const float odd[] = { std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                          std::numeric_limits<float>::quiet_NaN(), -0.0f, 0.0f, 1.0e-40f, 64.0f, -64.0f, 3.0e38f };
    std::vector<float> x ((size_t) n);
    for (int i = 0; i < n; ++i)
        x[(size_t) i] = i % 7 == 3 ? odd[(size_t) (random() % std::size (odd))] : level (random);
    return x;
}

// What the pass makes of one sample.
float rewritten (BlockPass pass, float x)
{
    if (pass == BlockPass::zeroNonFinite)
        return std::isfinite (x) ? x : 0.0f;
    return std::isnan (x) ? x : std::max (std::min (x, 64.0f), -64.0f);
}

bool sameBits (double a, double b) { return std::memcmp (&a, &b, sizeof a) == 0; }
bool sameBits (float a, float b) { return std::memcmp (&a, &b, sizeof a) == 0; }

class BlockPasses : public ::testing::TestWithParam<PassCase> {};

// Every length from nothing to past two lanes' worth, and a whole block.
TEST_P (BlockPasses, RewriteAndMeasureEverySampleAlikeInFourAndEightLanes)
{
    const auto& c = GetParam();
    std::vector<int> lengths;
    for (int n = 0; n <= 40; ++n)
        lengths.push_back (n);
    lengths.push_back (512);

    for (const int n : lengths)
    {
        std::vector<float> input[2] = { awkwardBlock (n, 1u + (unsigned) n), awkwardBlock (n, 1000u + (unsigned) n) };
        if (c.pass == BlockPass::clip)
            for (auto& channel : input)
                for (auto& x : channel)
                    x = std::isnan (x) ? 1.0f : x;   // the clip runs on the stage's output, which has none

        std::vector<float> four[2] = { input[0], input[1] }, eight[2] = { input[0], input[1] };
        float* fourData[2] = { four[0].data(), four[1].data() };
        float* eightData[2] = { eight[0].data(), eight[1].data() };
        ChannelLevel fourLevels[2], eightLevels[2];
        vx03::rewriteAndMeasure (c.pass, fourData, c.channels, n, false, fourLevels);
        vx03::rewriteAndMeasure (c.pass, eightData, c.channels, n, true, eightLevels);

        for (int ch = 0; ch < c.channels; ++ch)
        {
            double sum = 0.0;
            float peak = 0.0f;
            for (int i = 0; i < n; ++i)
            {
                const float expected = rewritten (c.pass, input[ch][(size_t) i]);
                ASSERT_TRUE (sameBits (four[ch][(size_t) i], expected)) << "length " << n << ", sample " << i;
                ASSERT_TRUE (sameBits (eight[ch][(size_t) i], expected)) << "length " << n << ", sample " << i;
                sum += (double) expected * (double) expected;
                peak = std::max (peak, std::abs (expected));
            }
            EXPECT_NEAR (fourLevels[ch].sumSquares, sum, 1.0e-12 * sum) << "length " << n;
            EXPECT_EQ (fourLevels[ch].peak, peak) << "length " << n;
            EXPECT_TRUE (sameBits (eightLevels[ch].sumSquares, fourLevels[ch].sumSquares)) << "length " << n << ": "
                << eightLevels[ch].sumSquares << " against " << fourLevels[ch].sumSquares;
            EXPECT_TRUE (sameBits (eightLevels[ch].peak, fourLevels[ch].peak)) << "length " << n;
        }
    }
    if (! vx03::eightLanePassesAvailable())
        GTEST_SKIP() << "no eight-lane passes here: four lanes checked alone";
}

INSTANTIATE_TEST_SUITE_P (Passes, BlockPasses, ::testing::Values (
    PassCase { "zeroNonFiniteStereo", BlockPass::zeroNonFinite, 2 },
    PassCase { "zeroNonFiniteMono",   BlockPass::zeroNonFinite, 1 },
    PassCase { "clipStereo",          BlockPass::clip,          2 },
    PassCase { "clipMono",            BlockPass::clip,          1 }),
    vx03test::NameOfCase());
} // namespace
