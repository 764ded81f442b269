#pragma once

// Closed-form magnitudes of the cookbook designs and of a first-order DC blocker, and the
// magnitude of stored (float) biquad coefficients. The designs are the bilinear transform of
// analogue prototypes prewarped at f0, so at a frequency f the digital response equals the
// prototype's at W = tan (pi f / fs) / tan (pi f0 / fs):
//   low-pass   1 / (s^2 + s/Q + 1)               high-pass  s^2 / (s^2 + s/Q + 1)
//   peaking    (s^2 + s A/Q + 1) / (s^2 + s/(A Q) + 1)
//   low shelf  A (s^2 + s sqrt(A)/Q + A) / (A s^2 + s sqrt(A)/Q + 1)
//   high shelf A (A s^2 + s sqrt(A)/Q + 1) / (s^2 + s sqrt(A)/Q + A)
// with A = 10^(gain / 40) and, for the shelves (slope 1), 1/Q = sqrt 2.

#include "processor/stage/Biquad.h"

#include <cmath>
#include <complex>

namespace vx03test
{
enum class FilterKind { lowPass, highPass, lowShelf, highShelf, peaking };

struct FilterDesign
{
    FilterKind kind;
    double sampleRate, f0, q, gainDb;   // q unused by the shelves, gainDb by the passes
};

inline constexpr double filterPi = 3.14159265358979323846;

inline double closedFormMagnitude (const FilterDesign& d, double hz)
{
    const double w = std::tan (filterPi * hz / d.sampleRate) / std::tan (filterPi * d.f0 / d.sampleRate);
    const std::complex<double> s (0.0, w);
    const double A = std::pow (10.0, d.gainDb / 40.0), rootA = std::sqrt (A), shelfQ = 1.0 / std::sqrt (2.0);
    switch (d.kind)
    {
        case FilterKind::lowPass:   return std::abs (1.0 / (s * s + s / d.q + 1.0));
        case FilterKind::highPass:  return std::abs (s * s / (s * s + s / d.q + 1.0));
        case FilterKind::peaking:   return std::abs ((s * s + s * (A / d.q) + 1.0) / (s * s + s / (A * d.q) + 1.0));
        case FilterKind::lowShelf:  return std::abs (A * (s * s + s * (rootA / shelfQ) + A) / (A * s * s + s * (rootA / shelfQ) + 1.0));
        case FilterKind::highShelf: return std::abs (A * (A * s * s + s * (rootA / shelfQ) + 1.0) / (s * s + s * (rootA / shelfQ) + A));
    }
    return 0.0;
}

/** The first-order DC blocker y = x - x1 + c y1 with its pole at exp (-2 pi fc / fs). */
inline double dcBlockerMagnitude (double cornerHz, double sampleRate, double hz)
{
    const double c = std::exp (-2.0 * filterPi * cornerHz / sampleRate);
    const auto z1 = std::polar (1.0, -2.0 * filterPi * hz / sampleRate);
    return std::abs ((1.0 - z1) / (1.0 - c * z1));
}

/** |H (e^jw)| of the stored (float) coefficients. */
inline double magnitudeOf (const vx03::Biquad& f, double hz, double sampleRate)
{
    const auto z1 = std::polar (1.0, -2.0 * filterPi * hz / sampleRate);
    const auto z2 = z1 * z1;
    return std::abs (((double) f.b0 + (double) f.b1 * z1 + (double) f.b2 * z2) / (1.0 + (double) f.a1 * z1 + (double) f.a2 * z2));
}

inline double toDb (double gain) { return 20.0 * std::log10 (gain); }
} // namespace vx03test
