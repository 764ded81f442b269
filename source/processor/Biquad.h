#pragma once

namespace vx03
{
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
        const float y = b0 * x + s1[channel];
        s1[channel] = b1 * x - a1 * y + s2[channel];
        s2[channel] = b2 * x - a2 * y;
        return y;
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

    bool hasFiniteState() const noexcept;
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
