// The block routine's passes over its channels that rewrite and measure every sample.
#pragma once

namespace vx03
{
/** One channel's sum of squares (double) and largest magnitude. */
struct ChannelLevel
{
    double sumSquares = 0.0;
    float peak = 0.0f;
};

/** What a pass makes of each sample. */
enum class BlockPass
{
    zeroNonFinite,   // infinities and NaNs become 0
    clip             // held to +-64, as the framework's clip does it (the smaller of the sample
                     // and the top, then the larger of that and the bottom)
};

/** Rewrites every sample of one or two channels (numChannels, each of numSamples) and measures
    the result into levels[0 .. numChannels): the sum of squares in double, so that a huge but
    finite sample cannot overflow to infinity on its way to the meters, and the largest
    magnitude. With eightLanes, and where the processor has AVX2, the pass takes eight samples
    at a time instead of four: the same additions in the same order, the same bits. */
void rewriteAndMeasure (BlockPass pass, float* const* channels, int numChannels, int numSamples, bool eightLanes,
                        ChannelLevel* levels) noexcept;

/** Whether this build and processor have the eight-lane passes. */
bool eightLanePassesAvailable() noexcept;
} // namespace vx03
