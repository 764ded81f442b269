// Small helpers shared by the upward and downward stages.
#pragma once

#include "SimdLanes.h"

#include <algorithm>
#include <cmath>

// Small pieces of arithmetic that the dynamics stages share.
namespace vx03::stagemath
{
/** +100 dBFS: far above anything a host delivers in earnest, low enough that squares, filter
    states and gained copies of it stay finite. */
inline constexpr float maxInput = 1.0e5f;

/** The sample (a float or four lanes) held within +-maxInput; NaN becomes 0. */
template <typename V>
inline V clampInput (V x) noexcept
{
    using namespace simd;
    return zeroUnless (ordered (x), min (max (x, V (-maxInput)), V (maxInput)));
}

/** x becomes 0 where it lies below `below`, as a branch the compiler keeps: for a per-sample
    chain that lies below it either rarely or for long stretches, where a select would put the
    comparison on every step of the chain and a branch is nearly always predicted. */
inline void zeroBelow (float& x, float below) noexcept
{
    if (x < below)
    {
        x = 0.0f;
       #if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || (defined(__i386__) && defined(__SSE__)))
        asm volatile ("" : "+x" (x));   // not to be turned into a select
       #endif
    }
}

/** A parameter value held within [lo, hi]; a value that is not finite gives the fallback. */
inline float finiteWithin (float value, float fallback, float lo, float hi) noexcept
{
    return std::isfinite (value) ? std::clamp (value, lo, hi) : fallback;
}

/** A designed frequency kept below Nyquist, where a fixed one would not be at low rates. */
inline double belowNyquist (double hz, double sampleRate) noexcept
{
    return std::min (hz, 0.45 * sampleRate);
}

/** The one-pole coefficient exp(-1 / (ms * 0.001 * fs)). */
inline float timeCoeff (double ms, double sampleRate) noexcept
{
    return (float) std::exp (-1.0 / (ms * 0.001 * sampleRate));
}

/** A peak detector's hold: a new peak is taken at once and held for `holdSamples`, after which
    the held value follows the input. */
struct PeakHold
{
    float held = 0.0f;
    int counter = 0;

    float next (float v, int holdSamples) noexcept
    {
        if (v >= held)
        {
            held = v;
            counter = holdSamples;
        }
        else if (counter <= 0)
        {
            held = v;
        }
        else
        {
            --counter;
        }
        return held;
    }
};
} // namespace vx03::stagemath
