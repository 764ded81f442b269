// Fast log2 and exp2, and dB conversions, for one value or four lanes.
#pragma once

#include "SimdLanes.h"

namespace vx03::fastmath
{
/** log2 for positive normal values (a float or four lanes); absolute error below 1e-6
    (6e-6 dB after scaling by 20 log10 2). The mantissa is reduced to [sqrt 0.5, sqrt 2) so the
    polynomial stays short. */
template <typename V>
VX03_LANES_INLINE V log2 (V x) noexcept
{
    using namespace simd;
    using I = typename IntLanes<V>::Type;

    const I i = bitsOf (x);
    const I exponent = shiftRight (i - I (0x3f3504f3), 23);   // 0x3f3504f3: the bits of sqrt 0.5
    const V t = floatOf (i - shiftLeft (exponent, 23)) - V (1.0f);

    // log2 (1 + t) / t, fitted on Chebyshev nodes over the reduced range.
    const V t2 = t * t;
    const V p01 = V (1.4426964328793506f) - V (0.7213640497180123f) * t;
    const V p23 = V (0.48062906169110703f) - V (0.3593501064342227f) * t;
    const V p45 = V (0.2956346089217401f) - V (0.2695124078035196f) * t;
    const V p6 = V (0.17213275817076443f);
    const V p = p01 + t2 * (p23 + t2 * (p45 + t2 * p6));
    return toFloat (exponent) + t * p;
}

/** 2^y for y in roughly -120..120 (a float or four lanes); relative error below 2e-7. */
template <typename V>
VX03_LANES_INLINE V exp2 (V y) noexcept
{
    using namespace simd;
    using I = typename IntLanes<V>::Type;

    I whole = truncate (y);
    whole = whole + maskBits (y < toFloat (whole));   // minus one below a negative y: the floor
    const V f = y - toFloat (whole);

    const V f2 = f * f;
    const V p01 = V (0.9999998960219685f) + V (0.6931546159213408f) * f;
    const V p23 = V (0.24014078682932125f) + V (0.0558632583941163f) * f;
    const V p45 = V (0.008946224939517038f) + V (0.0018951086432811616f) * f;
    const V p = p01 + f2 * (p23 + f2 * p45);
    return floatOf (bitsOf (p) + shiftLeft (whole, 23));
}

/** 20 log10 x for positive normal x. */
template <typename V>
VX03_LANES_INLINE V gainToDb (V x) noexcept
{
    return V (6.0205999132796239f) * log2 (x);
}

/** 10^(dB / 20). */
template <typename V>
VX03_LANES_INLINE V dbToGain (V dB) noexcept
{
    return exp2 (dB * V (0.16609640474436813f));
}

} // namespace vx03::fastmath
