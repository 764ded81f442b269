// The upward stage's look-ahead delay line.
#include "LookAheadDelay.h"

#include <algorithm>

namespace vx03
{
void LookAheadDelay::prepare (int latencySamples)
{
    const int newLatency = std::max (latencySamples, 1);
    // A run, everything it reaches back to, and the run before it, which stays readable while
    // this one goes in.
    const int newLength = newLatency + 2 * maxRun;
    line.resize (2 * 2 * (size_t) newLength + 4);

    latency = newLatency;
    length = newLength;
    clear();
}

void LookAheadDelay::clear() noexcept
{
    std::fill (line.begin(), line.end(), 0.0f);
    writeIndex = 0;
}

bool LookAheadDelay::isReady() const noexcept
{
    return line.size() >= 2 * 2 * (size_t) length + 4;
}

const float* LookAheadDelay::push (int n) noexcept
{
    n = std::clamp (n, 0, maxRun);
    float* const pairs = line.data();

    // The run was written at writeIndex, which may reach into the second copy; each of its
    // pairs goes to its place in the other copy too.
    const int inFirst = std::clamp (length - writeIndex, 0, n);
    const float* run = pairs + 2 * writeIndex;
    std::copy (run, run + 2 * inFirst, pairs + 2 * (writeIndex + length));
    std::copy (run + 2 * inFirst, run + 2 * n, pairs + 2 * (writeIndex + inFirst - length));

    int from = writeIndex - latency;
    if (from < 0)
        from += length;
    writeIndex = (writeIndex + n) % length;
    return pairs + 2 * from;
}

} // namespace vx03
