#pragma once

#include <cstdint>
#include <cstring>

namespace vx03::fastmath
{
inline std::int32_t bitsOf (float x) noexcept
{
    std::int32_t i;
    std::memcpy (&i, &x, sizeof i);
    return i;
}

inline float floatOf (std::int32_t i) noexcept
{
    float x;
    std::memcpy (&x, &i, sizeof x);
    return x;
}

/** log2 for positive normal floats; absolute error below 1e-6 (6e-6 dB after scaling by
    20 log10 2). The mantissa is reduced to [sqrt 0.5, sqrt 2) so the polynomial stays short. */
inline float log2 (float x) noexcept
{
    const std::int32_t i = bitsOf (x);
    const std::int32_t offset = i - 0x3f3504f3;          // bit pattern of sqrt 0.5
    const std::int32_t exponent = offset >> 23;
    const float t = floatOf (i - (exponent * (1 << 23))) - 1.0f;

    // log2 (1 + t) / t, fitted on Chebyshev nodes over the reduced range.
    const float t2 = t * t;
    const float p01 = 1.4426964328793506f - 0.7213640497180123f * t;
    const float p23 = 0.48062906169110703f - 0.3593501064342227f * t;
    const float p45 = 0.2956346089217401f - 0.2695124078035196f * t;
    const float p6 = 0.17213275817076443f;
    const float p = p01 + t2 * (p23 + t2 * (p45 + t2 * p6));
    return (float) exponent + t * p;
}

/** 2^y for y in roughly -120..120; relative error below 2e-7. */
inline float exp2 (float y) noexcept
{
    std::int32_t whole = (std::int32_t) y;
    if (y < (float) whole)
        --whole;
    const float f = y - (float) whole;

    const float f2 = f * f;
    const float p01 = 0.9999998960219685f + 0.6931546159213408f * f;
    const float p23 = 0.24014078682932125f + 0.0558632583941163f * f;
    const float p45 = 0.008946224939517038f + 0.0018951086432811616f * f;
    const float p = p01 + f2 * (p23 + f2 * p45);
    return floatOf (bitsOf (p) + whole * (1 << 23));
}

/** 20 log10 x for positive normal x. */
inline float gainToDb (float x) noexcept
{
    return 6.0205999132796239f * log2 (x);
}

/** 10^(dB / 20). */
inline float dbToGain (float dB) noexcept
{
    return exp2 (dB * 0.16609640474436813f);
}

} // namespace vx03::fastmath
