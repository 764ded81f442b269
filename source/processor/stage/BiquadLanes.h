// Biquad sections of both channels run side by side in SIMD lanes.
#pragma once

#include "Biquad.h"
#include "SimdLanes.h"

namespace vx03
{
/**
    Biquads side by side in the four lanes of a `simd::Float4`, for a run of samples: taken
    from the sections, stepped once per sample with the same arithmetic as `Biquad::process`,
    then put back. Lanes 0 and 1 are channels 0 and 1 of the first section; lanes 2 and 3 are
    either channels 0 and 1 of a second section or unused (zero state, zero input).
*/
struct BiquadLanes
{
    using Float4 = simd::Float4;

    Float4 b0, b1, b2, a1, a2;
    Float4 s1, s2;

    Float4 process (Float4 x) noexcept { return biquadStep (x, b0, b1, b2, a1, a2, s1, s2); }

    /** Both channels of one section in lanes 0 and 1. */
    static BiquadLanes ofStereo (const Biquad& f) noexcept
    {
        return { f.b0, f.b1, f.b2, f.a1, f.a2,
                 Float4 (f.s1[0], f.s1[1], 0.0f, 0.0f), Float4 (f.s2[0], f.s2[1], 0.0f, 0.0f) };
    }

    /** Both channels of `first` in lanes 0 and 1, both of `second` in lanes 2 and 3. */
    static BiquadLanes ofTwoStereo (const Biquad& first, const Biquad& second) noexcept
    {
        using simd::twoPairs;
        return { twoPairs (first.b0, second.b0), twoPairs (first.b1, second.b1), twoPairs (first.b2, second.b2),
                 twoPairs (first.a1, second.a1), twoPairs (first.a2, second.a2),
                 Float4 (first.s1[0], first.s1[1], second.s1[0], second.s1[1]),
                 Float4 (first.s2[0], first.s2[1], second.s2[0], second.s2[1]) };
    }

    /** The states of lanes 0 and 1 back into `f`. */
    void storeStereo (Biquad& f) const noexcept
    {
        alignas (16) float one[4], two[4];
        s1.store (one);
        s2.store (two);
        f.s1[0] = one[0]; f.s1[1] = one[1];
        f.s2[0] = two[0]; f.s2[1] = two[1];
    }

    /** The states of lanes 0 and 1 back into `first`, of lanes 2 and 3 into `second`. */
    void storeTwoStereo (Biquad& first, Biquad& second) const noexcept
    {
        alignas (16) float one[4], two[4];
        s1.store (one);
        s2.store (two);
        first.s1[0] = one[0]; first.s1[1] = one[1]; second.s1[0] = one[2]; second.s1[1] = one[3];
        first.s2[0] = two[0]; first.s2[1] = two[1]; second.s2[0] = two[2]; second.s2[1] = two[3];
    }
};

} // namespace vx03
