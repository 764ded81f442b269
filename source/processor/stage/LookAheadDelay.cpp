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

    // Both lines first: should either fail to grow, the old length still fits both.
    for (auto& line : lines)
        line.resize ((size_t) newLatency + 1);

    latency = newLatency;
    length = newLatency + 1;
    clear();
}

void LookAheadDelay::clear() noexcept
{
    for (auto& line : lines)
        std::fill (line.begin(), line.end(), 0.0f);
    writeIndex = 0;
}

bool LookAheadDelay::isReady() const noexcept
{
    return std::min (lines[0].size(), lines[1].size()) >= (size_t) length;
}

void LookAheadDelay::process (const float* inLeft, const float* inRight, float* outLeft, float* outRight, int n) noexcept
{
    // With a line one longer than the delay, the first `latency` samples out come from the
    // line and the rest straight from the input; then the input goes into the line.
    const int fromLine = std::min (n, latency);

    int r = writeIndex - latency;
    if (r < 0)
        r += length;
    const auto copyOut = [&] (const float* line, const float* in, float* out)
    {
        const int first = std::min (fromLine, length - r);
        copySamples (line + r, out, first);
        copySamples (line, out + first, fromLine - first);
        copySamples (in, out + fromLine, n - fromLine);
    };
    copyOut (lines[0].data(), inLeft, outLeft);
    copyOut (lines[1].data(), inRight, outRight);

    // Only the last `length` samples of a long input survive in the line.
    const int count = std::min (n, length);
    const int start = (writeIndex + (n - count)) % length;
    const auto copyIn = [&] (const float* in, float* line)
    {
        const int first = std::min (count, length - start);
        copySamples (in + (n - count), line + start, first);
        copySamples (in + (n - count) + first, line, count - first);
    };
    copyIn (inLeft, lines[0].data());
    copyIn (inRight, lines[1].data());
    writeIndex = (writeIndex + n) % length;
}

} // namespace vx03
