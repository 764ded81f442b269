// The upward stage's static lift curve: soft knee, ratio, range and the fade toward the floor.
#pragma once

#include "SimdLanes.h"

#include <algorithm>

namespace vx03
{
/**
    The static lift curve of the upward stage: how many dB it adds to a level held long enough
    (while its gate is open).

    With u = threshold - level (dB below the threshold) and slope = 1 - 1/ratio:
    - lift = slope u for u >= 3, slope (u + 3)^2 / 12 for -3 < u < 3 (a 6 dB soft knee centred
      on the threshold), 0 above;
    - range R: above R + 1.5 the lift is R, between R - 1.5 and R + 1.5 it is
      lift - (lift - (R - 1.5))^2 / 6 (a 3 dB knee), then it is held to 0..R;
    - floor fade: f = clamp ((level - lowerEdge) / 8, 0, 1) with lowerEdge = min (threshold - 6,
      floor), and the result is lift f^2 (3 - 2f), so nothing at or below the lower edge is
      lifted and the full lift is reached 8 dB above it.
*/
struct LiftCurve
{
    float thresholdDb = -26.0f;
    float lowerEdgeDb = -50.0f;
    float slope = 0.5f;      // dB of lift per dB below the threshold
    float rangeDb = 12.0f;   // at least 0

    static LiftCurve of (float thresholdDb, float floorDb, float rangeDb, float ratio) noexcept
    {
        return { thresholdDb, std::min (thresholdDb - 6.0f, floorDb),
                 1.0f - 1.0f / std::max (ratio, 1.0f), std::max (rangeDb, 0.0f) };
    }
};

/** The curve's lift in dB at a level in dBFS, for one level (float) or four (`simd::Float4`);
    both give the same bits. Divisions are multiplications by reciprocals. */
template <typename V>
VX03_LANES_INLINE V staticLiftDb (V levelDb, const LiftCurve& c) noexcept
{
    using namespace simd;
    const V zero (0.0f), one (1.0f), three (3.0f);
    const V sixth (1.0f / 6.0f), twelfth (1.0f / 12.0f);
    const V slope (c.slope), range (c.rangeDb);
    const V rangeKneeLow (c.rangeDb - 1.5f), rangeKneeHigh (c.rangeDb + 1.5f);

    // Nothing is lifted at or above 3 dB over the threshold, nor at or below the lower edge:
    // levels that are all there need no arithmetic (and get the +0 that it would give).
    const V u = V (c.thresholdDb) - levelDb;
    const V fade = (levelDb - V (c.lowerEdgeDb)) * V (0.125f);
    if (! anyLane (both (u > V (-3.0f), fade > zero)))
        return zero;

    // Threshold knee.
    const V q = u + three;
    const V knee = slope * q * q * twelfth;
    V lift = select (u >= three, slope * u, zeroUnless (u > V (-3.0f), knee));

    // Range knee.
    const V over = lift - rangeKneeLow;
    const V soft = lift - over * over * sixth;
    lift = select (lift > rangeKneeHigh, range, select (lift > rangeKneeLow, soft, lift));
    lift = max (min (lift, range), zero);

    // Floor fade.
    const V f = min (max (fade, zero), one);
    return lift * f * f * (three - V (2.0f) * f);
}

} // namespace vx03
