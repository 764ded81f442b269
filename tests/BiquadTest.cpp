// Each coefficient design against the closed-form magnitude of its analogue prototype
// (FilterResponse.h).

#include "FilterResponse.h"
#include "TestNames.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using vx03test::closedFormMagnitude;
using vx03test::FilterKind;
using vx03test::magnitudeOf;
using vx03test::toDb;
using Kind = FilterKind;

// One row holds everything both sides of the comparison need. Fields that a kind has no use for
// are 0.0 in the table: q for the shelves, gainDb for the low and high passes.
struct DesignCase
{
    const char* name;
    Kind kind;
    double sampleRate, f0, q, gainDb;

    vx03test::FilterDesign design() const { return { kind, sampleRate, f0, q, gainDb }; }
};

// The shelf designs take no q and the pass designs no gain, so changing those fields in a row
// changes nothing on this side. A kind without a case here would come back as a
// default-constructed filter.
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

class BiquadDesign : public ::testing::TestWithParam<DesignCase> {};

TEST_P (BiquadDesign, MagnitudeMatchesTheClosedForm)
{
    const auto& c = GetParam();
    const auto f = design (c);

    // From three octaves below f0 to two above, so both sides of the corner or peak are covered.
    for (double ratio : { 0.125, 0.5, 1.0, 2.0, 4.0 })
    {
        const double hz = c.f0 * ratio;
        // Points close to or above Nyquist are left out. At 8000 Hz the limit is 3920 Hz, so the
        // 3600 Hz low-pass is checked at 450, 1800 and 3600 Hz but not at 7200 or 14400.
        if (hz >= 0.49 * c.sampleRate)
            continue;
        EXPECT_NEAR (toDb (magnitudeOf (f, hz, c.sampleRate)), toDb (closedFormMagnitude (c.design(), hz)), 0.01) << hz << " Hz";
    }

    // A sine at f0 through the second channel settles at that magnitude (from its RMS over
    // a second, which many whole periods make exact to well under 0.01 dB).
    auto running = f;
    const double w = 2.0 * 3.14159265358979323846 * c.f0 / c.sampleRate;
    // Rates and f0 are whole numbers of Hz, so the measured second holds exactly f0 periods; a
    // fractional f0 would leave a partial period in the RMS.
    const int settle = (int) c.sampleRate / 2, measure = (int) c.sampleRate;
    double sumSquares = 0.0;
    for (int i = 0; i < settle + measure; ++i)
    {
        const double y = running.process ((float) std::sin (w * i), 1);
        if (i >= settle)
            sumSquares += y * y;
    }
    // A sine of amplitude A has a mean square of A * A / 2, hence the factor 2. An output
    // amplitude of 0.7071 gives 0.25, and the root of 0.5 is 0.7071 again, about -3 dB.
    EXPECT_NEAR (toDb (std::sqrt (2.0 * sumSquares / measure)), toDb (closedFormMagnitude (c.design(), c.f0)), 0.02);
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
