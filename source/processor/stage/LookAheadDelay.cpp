// The upward stage's look-ahead delay line.
#include "LookAheadDelay.h"

#include "SimdLanes.h"

#include <algorithm>

namespace vx03
{
using simd::copySamples;

void LookAheadDelay::prepare (int latencySamples)
{
    const int newLatency = std::max (latencySamples, 1);
    line.resize (2 * ((size_t) newLatency + 1));

    latency = newLatency;
    length = newLatency + 1;
    clear();
}

void LookAheadDelay::clear() noexcept
{
    std::fill (line.begin(), line.end(), 0.0f);
    writeIndex = 0;
}

bool LookAheadDelay::isReady() const noexcept
{
    return line.size() >= 2 * (size_t) length;
}

void LookAheadDelay::process (const float* inPairs, float* outPairs, int n) noexcept
{
    // With a line one longer than the delay, the first `latency` pairs out come from the line
    // and the rest straight from the input; then the input goes into the line.
    float* const pairs = line.data();
    const int fromLine = std::min (n, latency);

    int r = writeIndex - latency;
    if (r < 0)
        r += length;
    const int first = std::min (fromLine, length - r);
    copySamples (pairs + 2 * r, outPairs, 2 * first);
    copySamples (pairs, outPairs + 2 * first, 2 * (fromLine - first));
    copySamples (inPairs, outPairs + 2 * fromLine, 2 * (n - fromLine));

    // Only the last `length` pairs of a long input survive in the line.
    const int count = std::min (n, length);
    const int start = (writeIndex + (n - count)) % length;
    const int firstIn = std::min (count, length - start);
    copySamples (inPairs + 2 * (n - count), pairs + 2 * start, 2 * firstIn);
    copySamples (inPairs + 2 * (n - count + firstIn), pairs, 2 * (count - firstIn));
    writeIndex = (writeIndex + n) % length;
}

} // namespace vx03
