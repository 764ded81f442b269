// The upward stage's look-ahead delay line.
#pragma once

#include <vector>

namespace vx03
{
/**
    The stage's look-ahead: two channels delayed by a whole number of samples, so the gain
    computer sees each sample that many samples before it is lifted. The channels travel as
    L, R pairs, the form in which the stage works on them. The stage writes its input straight
    into the line and reads the delayed samples straight out of it: the line is kept twice over,
    so that every run of samples it hands out or takes in lies in one piece. `prepare` is the
    only call that allocates.
*/
class LookAheadDelay
{
public:
    /** The most samples that one `push` may take. */
    static constexpr int maxRun = 64;

    /** Sizes the line for a delay of `latencySamples` (at least 1) and clears it. May throw
        std::bad_alloc, in which case the delay still works as before. */
    void prepare (int latencySamples);

    /** Silence in both channels. */
    void clear() noexcept;

    /** False until a preparation has sized the line. */
    bool isReady() const noexcept;

    int getLatencySamples() const noexcept { return latency; }

    /** Where the next run of input pairs is to be written: room for 2 maxRun floats. */
    float* nextInput() noexcept { return line.data() + 2 * writeIndex; }

    /** Takes the n pairs (n <= maxRun) written at `nextInput` into the line and returns those
        same n samples as they were `latency` samples earlier: 2 n floats in one piece, and
        the line stays readable for at least 8 pairs after them (whatever it holds there), for
        passes that run past n up to a multiple of their lanes. Valid until the second `push`
        after this one. */
    const float* push (int n) noexcept;

private:
    std::vector<float> line;   // L, R pairs: `length` of them, then the same again
    int latency = 72, length = 72 + 2 * maxRun, writeIndex = 0;
};

} // namespace vx03
