// The upward stage's look-ahead delay line.
#pragma once

#include <vector>

namespace vx03
{
/**
    The stage's look-ahead: two channels delayed by a whole number of samples, so the gain
    computer sees each sample that many samples before it is lifted. The channels travel as
    L, R pairs, the form in which the stage works on them, in one line that is one sample
    longer than the delay; `prepare` is the only call that allocates.
*/
class LookAheadDelay
{
public:
    /** Sizes the line for a delay of `latencySamples` (at least 1) and clears it. May throw
        std::bad_alloc, in which case the delay still works as before. */
    void prepare (int latencySamples);

    /** Silence in both channels. */
    void clear() noexcept;

    /** False until a preparation has sized the line. */
    bool isReady() const noexcept;

    int getLatencySamples() const noexcept { return latency; }

    /** Writes the n sample pairs that left the line (the input of `latency` samples ago) to
        outPairs, and keeps the input pairs for the next calls. Any n >= 0; 2 n floats each. */
    void process (const float* inPairs, float* outPairs, int n) noexcept;

private:
    std::vector<float> line;   // L, R pairs
    int latency = 72, length = 73, writeIndex = 0;
};

} // namespace vx03
