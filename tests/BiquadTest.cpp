// Each coefficient design against the closed-form magnitude of its analogue prototype. The
// designs are the bilinear transform of those prototypes prewarped at f0, so at a frequency f
// the digital response equals the prototype's at W = tan (pi f / fs) / tan (pi f0 / fs):
//   low-pass   1 / (s^2 + s/Q + 1)               high-pass  s^2 / (s^2 + s/Q + 1)
//   peaking    (s^2 + s A/Q + 1) / (s^2 + s/(A Q) + 1)
//   low shelf  A (s^2 + s sqrt(A)/Q + A) / (A s^2 + s sqrt(A)/Q + 1)
//   high shelf A (A s^2 + s sqrt(A)/Q + 1) / (s^2 + s sqrt(A)/Q + A)
// with A = 10^(gain / 40) and, for the shelves (slope 1), 1/Q = sqrt 2.

#include "processor/stage/Biquad.h"

#include "TestNames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace
{
enum class Kind { lowPass, highPass, lowShelf, highShelf, peaking };

struct DesignCase
{
    const char* name;
    Kind kind;
    double sampleRate, f0, q, gainDb;
};

vx03::Biquad design (const DesignCase& c)
{
    vx03::Biquad f;
    switch (c.kind)
    {
        case Kind::lowPass:   vx03::lowPassCoefficients (f, c.sampleRate, c.f0, c.q); break;
        case Kind::highPass:  vx03::highPassCoefficients (f, c.sampleRate, c.f0, c.q); break;
        case Kind::lowShelf:  vx03::lowShelfCoefficients (f, c.sampleRate, c.f0, c.gainDb); break;
        case Kind::highShelf: vx03::highShelfCoefficients (f, c.sampleRate, c.f0, c.gainDb); break;
        case Kind::peaking:   vx03::peakingCoefficients (f, c.sampleRate, c.f0, c.q, c.gainDb); break;
    }
    return f;
}

double closedFormMagnitude (const DesignCase& c, double hz)
{
    constexpr double pi = 3.14159265358979323846;
    const double w = std::tan (pi * hz / c.sampleRate) / std::tan (pi * c.f0 / c.sampleRate);
    const std::complex<double> s (0.0, w);
    const double A = std::pow (10.0, c.gainDb / 40.0), rootA = std::sqrt (A), shelfQ = 1.0 / std::sqrt (2.0);
    switch (c.kind)
    {
        case Kind::lowPass:   return std::abs (1.0 / (s * s + s / c.q + 1.0));
        case Kind::highPass:  return std::abs (s * s / (s * s + s / c.q + 1.0));
        case Kind::peaking:   return std::abs ((s * s + s * (A / c.q) + 1.0) / (s * s + s / (A * c.q) + 1.0));
        case Kind::lowShelf:  return std::abs (A * (s * s + s * (rootA / shelfQ) + A) / (A * s * s + s * (rootA / shelfQ) + 1.0));
        case Kind::highShelf: return std::abs (A * (A * s * s + s * (rootA / shelfQ) + 1.0) / (s * s + s * (rootA / shelfQ) + A));
    }
    return 0.0;
}

// |H (e^jw)| of the stored (float) coefficients.
double magnitudeOf (const vx03::Biquad& f, double hz, double sampleRate)
{
    const auto z1 = std::polar (1.0, -2.0 * 3.14159265358979323846 * hz / sampleRate);
    const auto z2 = z1 * z1;
    return std::abs (((double) f.b0 + (double) f.b1 * z1 + (double) f.b2 * z2) / (1.0 + (double) f.a1 * z1 + (double) f.a2 * z2));
}

double toDb (double gain) { return 20.0 * std::log10 (gain); }

class BiquadDesign : public ::testing::TestWithParam<DesignCase> {};

TEST_P (BiquadDesign, MagnitudeMatchesTheClosedForm)
{
    const auto& c = GetParam();
    const auto f = design (c);

    for (double ratio : { 0.125, 0.5, 1.0, 2.0, 4.0 })
    {
        const double hz = c.f0 * ratio;
        if (hz >= 0.49 * c.sampleRate)
            continue;
        EXPECT_NEAR (toDb (magnitudeOf (f, hz, c.sampleRate)), toDb (closedFormMagnitude (c, hz)), 0.01) << hz << " Hz";
    }

    // A sine at f0 through the second channel settles at that magnitude (from its RMS over
    // a second, which many whole periods make exact to well under 0.01 dB).
    auto running = f;
    const double w = 2.0 * 3.14159265358979323846 * c.f0 / c.sampleRate;
    const int settle = (int) c.sampleRate / 2, measure = (int) c.sampleRate;
    double sumSquares = 0.0;
    for (int i = 0; i < settle + measure; ++i)
    {
        const double y = running.process ((float) std::sin (w * i), 1);
        if (i >= settle)
            sumSquares += y * y;
    }
    EXPECT_NEAR (toDb (std::sqrt (2.0 * sumSquares / measure)), toDb (closedFormMagnitude (c, c.f0)), 0.02);
    EXPECT_EQ (running.s1[0], 0.0f);   // channel 0 saw nothing
}

// The stage's own designs at three rates, and cuts, boosts and Qs around them.
INSTANTIATE_TEST_SUITE_P (Designs, BiquadDesign, ::testing::Values (
    DesignCase { "detectorHighPass90HzAt48kHz",  Kind::highPass,   48000.0,   90.0, 0.7071, 0.0 },
    DesignCase { "biteHighPass350HzAt44kHz",     Kind::highPass,   44100.0,  350.0, 0.7071, 0.0 },
    DesignCase { "resonantHighPassAt8kHz",       Kind::highPass,    8000.0, 1000.0, 2.0,    0.0 },
    DesignCase { "warmLowPass4200HzAt48kHz",     Kind::lowPass,    48000.0, 4200.0, 0.7071, 0.0 },
    DesignCase { "warmLowPassAtNyquistOf8kHz",   Kind::lowPass,     8000.0, 3600.0, 0.7071, 0.0 },
    DesignCase { "warmShelf220HzAt48kHz",        Kind::lowShelf,   48000.0,  220.0, 0.0,    2.5 },
    DesignCase { "lowShelfCutAt192kHz",          Kind::lowShelf,  192000.0,  500.0, 0.0,   -9.0 },
    DesignCase { "highShelfBoostAt48kHz",        Kind::highShelf,  48000.0, 3000.0, 0.0,    6.0 },
    DesignCase { "highShelfCutAt96kHz",          Kind::highShelf,  96000.0, 8000.0, 0.0,   -4.0 },
    DesignCase { "bitePeak2800HzAt48kHz",        Kind::peaking,    48000.0, 2800.0, 0.9,    4.0 },
    DesignCase { "narrowPeakCutAt96kHz",         Kind::peaking,    96000.0, 1000.0, 4.0,  -12.0 }),
    vx03test::NameOfCase());
} // namespace
