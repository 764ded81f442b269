// The three voicings of the lifted signal: Warm, Neutral and Bite.
#include "Voicing.h"

#include "StageMath.h"

#include <algorithm>

namespace vx03
{
void Voicing::prepare (double fs) noexcept
{
    using stagemath::belowNyquist;
    lowPassCoefficients (warmLowPass, fs, belowNyquist (4200.0, fs), 0.7071);
    lowShelfCoefficients (warmShelf, fs, belowNyquist (220.0, fs), 2.5);
    highPassCoefficients (biteHighPass, fs, belowNyquist (350.0, fs), 0.7071);
    // The cap only acts at sample rates below 7 kHz; at 48 kHz, 0.4 fs is 19200, so 2800 stands.
    peakingCoefficients (bitePeak, fs, std::min (0.4 * fs, 2800.0), 0.9, 4.0);
}

void Voicing::reset() noexcept
{
    for (auto* f : { &warmLowPass, &warmShelf, &biteHighPass, &bitePeak })
        f->resetState();
    // The old pairs stay in `behind`; the count alone marks them as pending.
    behindCount = 0;
}

void Voicing::fallBehind (const float* liftPairs, int n) noexcept
{
    // Bounds the copy to the 128 floats of `behind`; a negative n copies nothing. A run still
    // pending would be overwritten.
    behindCount = std::clamp (n, 0, maxBehind);
    std::copy (liftPairs, liftPairs + 2 * behindCount, behind);
}

} // namespace vx03
