// The upward stage's look-ahead delay line.
#pragma once

#include <vector>

namespace vx03
{
/**
    The stage's look-ahead: two channels delayed by a whole number of samples, so the gain
    computer sees each sample that many samples before it is lifted. The lines are one sample
    longer than the delay; `prepare` is the only call that allocates.
*/
class LookAheadDelay
{
public:
    /** Sizes both lines for a delay of `latencySamples` (at least 1) and clears them. May throw
        std::bad_alloc, in which case the delay still works as before. */
    void prepare (int latencySamples);

    /** Silence in both lines. */
    void clear() noexcept;

    /** False until a preparation has sized both lines. */
    bool isReady() const noexcept;

    int getLatencySamples() const noexcept { return latency; }

    /** Writes the n samples of each channel that left the line (the input of `latency`
        samples ago) to outLeft and outRight, and keeps the input for the next calls. Any n >= 0. */
    void process (const float* inLeft, const float* inRight, float* outLeft, float* outRight, int n) noexcept;

private:
    std::vector<float> lines[2];
    int latency = 72, length = 73, writeIndex = 0;
};

} // namespace vx03
