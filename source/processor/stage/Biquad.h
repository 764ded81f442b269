// Biquad sections and their coefficient designs.
#pragma once

#include <cmath>

namespace vx03
{
/** One sample through a second-order section in transposed direct form II, for a float or
    for lanes of channels side by side: y = b0 x + s1; s1 = b1 x - a1 y + s2; s2 = b2 x - a2 y. */
template <typename V>
inline V biquadStep (V x, V b0, V b1, V b2, V a1, V a2, V& s1, V& s2) noexcept
{
    const V y = b0 * x + s1;
    s1 = b1 * x - a1 * y + s2;
    s2 = b2 * x - a2 * y;
    return y;
}

/**
    One second-order section in transposed direct form II for up to two channels.
    Coefficients are already divided by a0; a default section passes the signal unchanged.
*/
struct Biquad
{
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;

    // First states of channels 0 and 1, then second states of channels 0 and 1.
    float s1[2] {};
    float s2[2] {};

    float process (float x, int channel) noexcept
    {
        return biquadStep (x, b0, b1, b2, a1, a2, s1[channel], s2[channel]);
    }

    void processPair (float& left, float& right) noexcept
    {
        left = process (left, 0);
        right = process (right, 1);
    }

    void resetState() noexcept
    {
        s1[0] = s1[1] = s2[0] = s2[1] = 0.0f;
    }

    bool hasFiniteState() const noexcept { return std::isfinite (s1[0] + s1[1] + s2[0] + s2[1]); }
};

// Audio EQ Cookbook designs, computed in double and stored normalised by a0. The filter
// states are left as they are.
void highPassCoefficients (Biquad&, double sampleRate, double frequencyHz, double q);
void lowPassCoefficients (Biquad&, double sampleRate, double frequencyHz, double q);
void lowShelfCoefficients (Biquad&, double sampleRate, double frequencyHz, double gainDb);   // slope S = 1
void highShelfCoefficients (Biquad&, double sampleRate, double frequencyHz, double gainDb);  // slope S = 1
void peakingCoefficients (Biquad&, double sampleRate, double frequencyHz, double q, double gainDb);
void normaliseCoefficients (Biquad&, double b0, double b1, double b2, double a0, double a1, double a2);

} // namespace vx03
