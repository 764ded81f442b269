// Biquad sections and their coefficient designs.
#include "Biquad.h"

#include <cmath>

namespace vx03
{
namespace
{
    // Turns a sample rate, a frequency and a Q or a gain in dB into the five float coefficients of
    // a second-order section. The designs share termsFor for the cosine and sine of the angular
    // frequency. The shelves and the peak pass six raw coefficients to normaliseCoefficients,
    // while the high-pass and low-pass divide by a0 in place.
    constexpr double twoPi = 6.283185307179586476925286766559;

    struct Terms
    {
        double cosW0, sinW0;
    };

    Terms termsFor (double sampleRate, double frequencyHz)
    {
        // Radians per sample: 12000 Hz at 48000 Hz gives pi / 2, so the cosine is 0 and the sine
        // 1. At half the sample rate the sine, and with it alpha, reaches 0.
        const double w0 = twoPi * frequencyHz / sampleRate;
        return { std::cos (w0), std::sin (w0) };
    }

    // Shelf alpha for slope S = 1: sin(w0) / 2 * sqrt((A + 1/A) * (1/S - 1) + 2) = sin(w0) / 2 * sqrt(2).
    double shelfAlpha (double sinW0) { return sinW0 / 2.0 * std::sqrt (2.0); }
}

// Needs a non-zero a0. The division is done in double, so rounding to float happens once per
// coefficient.
void normaliseCoefficients (Biquad& f, double b0, double b1, double b2, double a0, double a1, double a2)
{
    f.b0 = (float) (b0 / a0);
    f.b1 = (float) (b1 / a0);
    f.b2 = (float) (b2 / a0);
    f.a1 = (float) (a1 / a0);
    f.a2 = (float) (a2 / a0);
}

void highPassCoefficients (Biquad& f, double sampleRate, double frequencyHz, double q)
{
    const auto t = termsFor (sampleRate, frequencyHz);
    const double c = t.cosW0, alpha = t.sinW0 / (2.0 * q);
    const double a0 = 1.0 + alpha;
    // b0 + b1 + b2 comes to 0, which is what blocks a constant input.
    f.b0 = (float) ((1.0 + c) / 2.0 / a0);
    f.b1 = (float) (-(1.0 + c) / a0);
    f.b2 = f.b0;
    f.a1 = (float) (-2.0 * c / a0);
    f.a2 = (float) ((1.0 - alpha) / a0);
}

void lowPassCoefficients (Biquad& f, double sampleRate, double frequencyHz, double q)
{
    const auto t = termsFor (sampleRate, frequencyHz);
    const double c = t.cosW0, alpha = t.sinW0 / (2.0 * q);
    const double a0 = 1.0 + alpha;
    // The b terms and 1 + a1 + a2 both sum to 2 (1 - c) / a0, so a constant input passes at gain
    // 1.
    f.b0 = (float) ((1.0 - c) / 2.0 / a0);
    f.b1 = (float) ((1.0 - c) / a0);
    f.b2 = f.b0;
    f.a1 = (float) (-2.0 * c / a0);
    f.a2 = (float) ((1.0 - alpha) / a0);
}

void lowShelfCoefficients (Biquad& f, double sampleRate, double frequencyHz, double gainDb)
{
    const auto t = termsFor (sampleRate, frequencyHz);
    // A is the square root of the linear gain: 4 dB gives 1.259, and the shelf settles at A * A =
    // 1.585.
    const double A = std::pow (10.0, gainDb / 40.0);
    const double c = t.cosW0, alpha = shelfAlpha (t.sinW0);
    const double k = 2.0 * std::sqrt (A) * alpha;

    normaliseCoefficients (f,
                           A * ((A + 1.0) - (A - 1.0) * c + k),
                           2.0 * A * ((A - 1.0) - (A + 1.0) * c),
                           A * ((A + 1.0) - (A - 1.0) * c - k),
                           (A + 1.0) + (A - 1.0) * c + k,
                           -2.0 * ((A - 1.0) + (A + 1.0) * c),
                           (A + 1.0) + (A - 1.0) * c - k);
}

void highShelfCoefficients (Biquad& f, double sampleRate, double frequencyHz, double gainDb)
{
    const auto t = termsFor (sampleRate, frequencyHz);
    const double A = std::pow (10.0, gainDb / 40.0);
    const double c = t.cosW0, alpha = shelfAlpha (t.sinW0);
    const double k = 2.0 * std::sqrt (A) * alpha;

    normaliseCoefficients (f,
                           A * ((A + 1.0) + (A - 1.0) * c + k),
                           -2.0 * A * ((A - 1.0) + (A + 1.0) * c),
                           A * ((A + 1.0) + (A - 1.0) * c - k),
                           (A + 1.0) - (A - 1.0) * c + k,
                           2.0 * ((A - 1.0) - (A + 1.0) * c),
                           (A + 1.0) - (A - 1.0) * c - k);
}

void peakingCoefficients (Biquad& f, double sampleRate, double frequencyHz, double q, double gainDb)
{
    const auto t = termsFor (sampleRate, frequencyHz);
    const double A = std::pow (10.0, gainDb / 40.0);
    const double c = t.cosW0, alpha = t.sinW0 / (2.0 * q);

    // Negating gainDb turns A into 1 / A and swaps numerator and denominator, so a boost and an
    // equal cut cancel.
    normaliseCoefficients (f,
                           1.0 + alpha * A,
                           -2.0 * c,
                           1.0 - alpha * A,
                           1.0 + alpha / A,
                           -2.0 * c,
                           1.0 - alpha / A);
}

} // namespace vx03
