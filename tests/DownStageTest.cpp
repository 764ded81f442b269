// The downward stage, driven directly on synthetic buffers: the processor prepares it but no
// block routine of the processor calls it.

#include "UpStageTestSignals.h"

#include "processor/stage/DownStage.h"

#include "FilterResponse.h"
#include "TestNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

using vx03::DownParams;
using vx03::DownStage;
using vx03::DownStats;

namespace
{
using Channels = std::vector<std::vector<float>>;

constexpr double pi = juce::MathConstants<double>::pi;

std::vector<float> sine (int n, double rate, double hz, double levelDb, double phase = 0.0)
{
    std::vector<float> x ((size_t) n);
    const double a = std::pow (10.0, levelDb / 20.0);
    for (int i = 0; i < n; ++i)
        x[(size_t) i] = (float) (a * std::sin (2.0 * pi * hz * i / rate + phase));
    return x;
}

double rmsDb (const std::vector<float>& x, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += (double) x[i] * x[i];
    return 10.0 * std::log10 (std::max (sum / (double) (to - from), 1.0e-30));
}

// The level of one frequency in a stretch of signal, in dB relative to a full-scale sine.
double toneDb (const std::vector<float>& x, size_t from, size_t to, double hz, double rate)
{
    double re = 0.0, im = 0.0;
    for (size_t i = from; i < to; ++i)
    {
        const double w = 0.5 - 0.5 * std::cos (2.0 * pi * (double) (i - from) / (double) (to - from));   // Hann
        re += w * x[i] * std::cos (2.0 * pi * hz * (double) i / rate);
        im += w * x[i] * std::sin (2.0 * pi * hz * (double) i / rate);
    }
    const double amplitude = 2.0 * std::sqrt (re * re + im * im) / (0.5 * (double) (to - from));
    return 20.0 * std::log10 (std::max (amplitude, 1.0e-15));
}

DownParams quietSettings()
{
    // Nothing reduced, nothing saturated, no makeup: the stage as close to a delay as it gets.
    DownParams p;
    p.thresholdDb = 0.0f;
    p.weightPercent = 0.0f;
    p.gainMode = 1.0f;   // Link
    return p;
}

/** A stage with the oversampler that the processor would build for the same rate. */
struct DownRig
{
    explicit DownRig (double rateHz, DownParams p = {}) : rate (rateHz), params (p)
    {
        oversampler = vx03::makeOversampler (vx03::oversamplingStagesFor (rate), DownStage::subBlockSize);
        stage.prepare (rate, params, *oversampler);
    }

    /** Processes the channels in place in calls whose sizes cycle through `sizes`; `watch`
        sees the stage after every call. */
    template <typename Watch>
    void run (Channels& channels, const std::vector<int>& sizes, Watch&& watch)
    {
        const int total = (int) channels.front().size();
        size_t which = 0;
        for (int done = 0; done < total;)
        {
            const int len = std::min (sizes[which++ % sizes.size()], total - done);
            float* pointers[2] = { channels[0].data() + done, channels.size() > 1 ? channels[1].data() + done : nullptr };
            juce::AudioBuffer<float> buffer (pointers, (int) channels.size(), len);
            DownStats stats;
            EXPECT_TRUE (stage.processTopDown (*oversampler, buffer, 0, len, (int) channels.size(), params, stats));
            watch (stats);
            done += len;
        }
    }

    void run (Channels& channels, const std::vector<int>& sizes = { DownStage::subBlockSize })
    {
        run (channels, sizes, [] (const DownStats&) {});
    }

    double rate;
    DownParams params;
    std::unique_ptr<juce::dsp::Oversampling<float>> oversampler;
    DownStage stage;
};

// File-local: another test file has a rate table of its own.
struct RateCase
{
    const char* name;
    double rate;
    int stages, latency;
};

} // namespace

//==============================================================================
class DownStageRates : public ::testing::TestWithParam<RateCase> {};

TEST_P (DownStageRates, OversamplingAndLatencyFollowTheRate)
{
    DownRig rig (GetParam().rate);
    EXPECT_EQ (rig.stage.getOversamplingStages(), GetParam().stages);
    EXPECT_EQ ((int) rig.oversampler->getOversamplingFactor(), 1 << GetParam().stages);
    EXPECT_EQ (rig.stage.getLatencySamples(), GetParam().latency);
}

// With bypass on, the output is the input delayed by exactly the oversampler's latency.
TEST_P (DownStageRates, DryPathDelaysAnImpulseByExactlyTheLatency)
{
    auto p = quietSettings();
    p.bypass = true;
    DownRig rig (GetParam().rate, p);

    const int n = 300, at = 37;
    Channels audio (2, std::vector<float> ((size_t) n));
    audio[0][at] = 1.0f;
    audio[1][at] = -0.5f;
    rig.run (audio, { 1, 5, 64, 100 });

    const int latency = GetParam().latency;
    for (int i = 0; i < n; ++i)
    {
        const float expected = i == at + latency ? 1.0f : 0.0f;
        ASSERT_NEAR (audio[0][(size_t) i], expected, 1.0e-6f) << i;
        ASSERT_NEAR (audio[1][(size_t) i], -0.5f * expected, 1.0e-6f) << i;
    }
}

// Nothing reduced and nothing saturated, the compressed path lines up with the dry one: a
// tone comes out as the input delayed by the latency, within -30 dB (one sample early or late
// would leave -18 dB; what is left is mostly the DC blocker's phase at low rates).
TEST_P (DownStageRates, WetPathLinesUpWithTheDryPath)
{
    DownRig rig (GetParam().rate, quietSettings());
    const int n = 16384;
    const double hz = GetParam().rate / 48.0;
    const auto input = sine (n, GetParam().rate, hz, -6.0);
    Channels audio { input, input };
    rig.run (audio);

    const int latency = GetParam().latency;
    double worst = 0.0;
    for (int i = n / 2; i < n; ++i)
        worst = std::max (worst, (double) std::abs (audio[0][(size_t) i] - input[(size_t) (i - latency)]));
    EXPECT_LT (20.0 * std::log10 (worst / 0.5), -30.0);
}

// Every voicing at full weight, Slam, heavy reduction and Auto makeup on a loud input gives
// finite output within the clip, and a moderate tone comes out at a sane level: a filter
// designed above Nyquist would run away and leave nothing but resets.
TEST_P (DownStageRates, EveryVoicingStaysFiniteAndSane)
{
    const double rate = GetParam().rate;
    for (int colour = 0; colour < 3; ++colour)
    {
        DownParams hard;
        hard.colour = (float) colour;
        hard.weightPercent = 100.0f;
        hard.ratio = 4.0f;
        hard.thresholdDb = -30.0f;
        hard.inputDb = 24.0f;
        hard.gainMode = 2.0f;
        DownRig loud (rate, hard);
        const int n = std::max ((int) rate / 2, 2048);
        Channels audio { vx03test::notes (n, rate, 3 + colour, rate / 40.0), vx03test::notes (n, rate, 4, rate / 29.0) };
        loud.run (audio, { 64, 17, 200 });
        for (const auto& ch : audio)
            for (float y : ch)
                ASSERT_TRUE (std::isfinite (y) && std::abs (y) <= 64.0f) << colour << " " << y;

        DownParams moderate;
        moderate.colour = (float) colour;
        moderate.weightPercent = 100.0f;
        DownRig tone (rate, moderate);
        const auto input = sine (n, rate, rate / 48.0, -20.0);
        Channels toneAudio { input, input };
        tone.run (toneAudio);
        const double change = rmsDb (toneAudio[0], (size_t) n / 2, (size_t) n) - rmsDb (input, (size_t) n / 2, (size_t) n);
        EXPECT_LT (std::abs (change), 6.0) << "colour " << colour;
    }
}

INSTANTIATE_TEST_SUITE_P (Rates, DownStageRates, ::testing::Values (
    RateCase { "Hz8000", 8000.0, 2, 6 },
    RateCase { "Hz11025", 11025.0, 2, 6 },
    RateCase { "Hz16000", 16000.0, 2, 6 },
    RateCase { "Hz22050", 22050.0, 2, 6 },
    RateCase { "Hz44100", 44100.0, 2, 6 },
    RateCase { "Hz48000", 48000.0, 2, 6 },
    RateCase { "Hz60000", 60000.0, 2, 6 },
    RateCase { "Hz60001", 60001.0, 1, 4 },
    RateCase { "Hz96000", 96000.0, 1, 4 },
    RateCase { "Hz192000", 192000.0, 1, 4 }), vx03test::NameOfCase {});

// Rates no device runs at but the processor accepts (above 0, up to 10 MHz) still give finite,
// clipped output with every voicing at full weight.
TEST (DownStage, EveryAcceptedRateGivesFiniteOutput)
{
    for (double rate : { 1.0, 50.0, 1000.0, 7999.0, 384000.0, 1.0e6, 1.0e7 })
    {
        for (int colour = 0; colour < 3; ++colour)
        {
            DownParams p;
            p.colour = (float) colour;
            p.weightPercent = 100.0f;
            p.ratio = 4.0f;
            p.thresholdDb = -30.0f;
            DownRig rig (rate, p);
            Channels audio { vx03test::notes (4096, 48000.0, 50), vx03test::notes (4096, 48000.0, 51) };
            for (auto& ch : audio)
                for (auto& x : ch)
                    x *= 8.0f;
            rig.run (audio, { 64, 9 });
            for (const auto& ch : audio)
                for (float y : ch)
                    ASSERT_TRUE (std::isfinite (y) && std::abs (y) <= 64.0f) << rate << " " << colour << " " << y;
        }
    }
}

//==============================================================================
struct CurveCase
{
    const char* name;
    int ratioIndex;
    float overDb, reductionDb;
};

class DownStageCurve : public ::testing::TestWithParam<CurveCase> {};

TEST_P (DownStageCurve, StaticReductionAtAPoint)
{
    EXPECT_NEAR (DownStage::staticReductionDb (GetParam().overDb, GetParam().ratioIndex), GetParam().reductionDb, 1.0e-4f);
}

INSTANTIATE_TEST_SUITE_P (Points, DownStageCurve, ::testing::Values (
    CurveCase { "below_the_knee", 1, -4.0f, 0.0f },
    CurveCase { "knee_middle_4to1", 1, 0.0f, 16.0f * 0.75f / 16.0f },
    CurveCase { "inside_knee_2to1", 0, 2.0f, 36.0f * 0.5f / 16.0f },
    CurveCase { "above_knee_4to1", 1, 20.0f, 15.0f },
    CurveCase { "above_knee_8to1", 2, 8.0f, 7.0f },
    CurveCase { "above_knee_20to1", 3, 10.0f, 9.5f },
    CurveCase { "slam_knee_is_2dB", 4, 1.0f, 0.95f },
    CurveCase { "slam_below_its_knee", 4, -1.0f, 0.0f },
    CurveCase { "slam_extra_above_4dB", 4, 10.0f, 9.5f + 6.0f * 0.35f }), vx03test::NameOfCase {});

// The soft knee meets the straight lines on both sides in value and in slope, for every ratio.
TEST (DownStage, StaticCurveIsContinuousAtTheKnee)
{
    const double h = 1.0e-3;
    for (int index = 0; index <= DownStage::slamIndex; ++index)
    {
        const double halfKnee = index == DownStage::slamIndex ? 1.0 : 4.0;
        for (double edge : { -halfKnee, halfKnee })
        {
            const auto at = [index] (double over) { return (double) DownStage::staticReductionDb ((float) over, index); };
            EXPECT_NEAR (at (edge - h), at (edge + h), 3.0e-3) << index << " " << edge;
            const double slopeBelow = (at (edge - h) - at (edge - 2 * h)) / h;
            const double slopeAbove = (at (edge + 2 * h) - at (edge + h)) / h;
            EXPECT_NEAR (slopeBelow, slopeAbove, 0.01) << index << " " << edge;
        }
    }
}

//==============================================================================
struct AttackCase
{
    const char* name;
    float ratio, attackMs;
    double expectedMs;   // the time constant with which the reduction sets in
};

class DownStageAttack : public ::testing::TestWithParam<AttackCase> {};

// A level step: the reduction reaches 1 - 1/e of its final value after one attack time
// constant; Slam attacks at 0.6 of "attack", but not faster than 0.3 ms.
TEST_P (DownStageAttack, ReductionSetsInWithTheAttackTime)
{
    auto p = quietSettings();
    p.thresholdDb = -30.0f;
    p.sidechainHz = 0.0f;
    p.ratio = GetParam().ratio;
    p.attackMs = GetParam().attackMs;
    DownRig rig (48000.0, p);

    const int n = 48000 / 4;
    Channels audio (2, std::vector<float> ((size_t) n, 0.5f));
    std::vector<float> reduction;
    rig.run (audio, { 1 }, [&] (const DownStats& s) { reduction.push_back (s.largestReductionDb); });

    const float target = (1.0f - std::exp (-1.0f)) * reduction.back();
    const auto reached = std::find_if (reduction.begin(), reduction.end(), [target] (float r) { return r >= target; });
    const double ms = (double) (reached - reduction.begin() + 1) * 1000.0 / 48000.0;
    EXPECT_NEAR (ms, GetParam().expectedMs, 0.05 * GetParam().expectedMs + 0.03);
}

INSTANTIATE_TEST_SUITE_P (Cases, DownStageAttack, ::testing::Values (
    AttackCase { "Ratio20to1", 3.0f, 25.0f, 25.0 },
    AttackCase { "SlamIsFaster", 4.0f, 25.0f, 15.0 },
    AttackCase { "SlamHasAFloor", 4.0f, 0.4f, 0.3 },
    AttackCase { "Ratio2to1Fast", 0.0f, 0.5f, 0.5 }), vx03test::NameOfCase {});

//==============================================================================
struct ModeCase
{
    const char* name;
    float gainMode, inputDb;
    double expectedChangeDb;   // output level minus input level, on a tone that is not reduced
};

class DownStageGainModes : public ::testing::TestWithParam<ModeCase> {};

TEST_P (DownStageGainModes, SetTheOutputLevelOfAnUnreducedTone)
{
    auto p = quietSettings();
    p.gainMode = GetParam().gainMode;
    p.inputDb = GetParam().inputDb;
    DownRig rig (48000.0, p);
    const int n = 48000 * 2;
    const auto input = sine (n, 48000.0, 1000.0, -40.0);
    Channels audio { input, input };
    rig.run (audio);
    const double change = rmsDb (audio[1], (size_t) n / 2, (size_t) n) - rmsDb (input, (size_t) n / 2, (size_t) n);
    EXPECT_NEAR (change, GetParam().expectedChangeDb, 0.1);
}

INSTANTIATE_TEST_SUITE_P (Modes, DownStageGainModes, ::testing::Values (
    ModeCase { "OffPassesTheInputGain", 0.0f, 12.0f, 12.0 },
    ModeCase { "LinkUndoesTheInputGain", 1.0f, 12.0f, 0.0 },
    ModeCase { "AutoMatchesTheDryLoudness", 2.0f, 12.0f, 0.0 },
    ModeCase { "OffWithACut", 0.0f, -9.0f, -9.0 }), vx03test::NameOfCase {});

// Heavy reduction: Auto brings the loudness back (within +-24 dB), the ceiling never takes
// the makeup under unity, and without Auto the makeup glides back to 0 dB.
TEST (DownStage, AutoMakeupFollowsTheLoudnessAndGlidesAwayWithoutIt)
{
    DownParams p;
    p.thresholdDb = -30.0f;
    p.ratio = 2.0f;   // 8:1
    p.weightPercent = 0.0f;
    p.gainMode = 2.0f;
    DownRig rig (48000.0, p);

    const int n = 48000 * 3;
    const auto input = sine (n, 48000.0, 1000.0, -6.0);
    Channels audio { input, input };
    float lowestOverall = 10.0f;
    rig.run (audio, { 64 }, [&] (const DownStats&)
    {
        if (rig.stage.getMakeupGain() > 1.0f)
            lowestOverall = std::min (lowestOverall, rig.stage.getMakeupGain() * rig.stage.getCeilingGain());
    });

    // -6 dBFS against a -30 dB threshold at 8:1 is 21 dB of reduction, which Auto makes up.
    EXPECT_GT (rig.stage.getMakeupDb(), 15.0f);
    EXPECT_LE (rig.stage.getMakeupDb(), 24.0f);
    EXPECT_GE (lowestOverall, 1.0f - 1.0e-5f);
    const double change = rmsDb (audio[0], (size_t) n - 4800, (size_t) n) - rmsDb (input, (size_t) n - 4800, (size_t) n);
    EXPECT_GT (change, -6.0);   // not the 21 dB that the reduction alone would take

    rig.params.gainMode = 1.0f;   // Link: no makeup target
    Channels more { input, input };
    rig.run (more);
    EXPECT_NEAR (rig.stage.getMakeupDb(), 0.0f, 0.05f);
    EXPECT_NEAR (rig.stage.getMakeupGain(), 1.0f, 0.01f);
    const double reduced = rmsDb (more[0], (size_t) n - 4800, (size_t) n) - rmsDb (input, (size_t) n - 4800, (size_t) n);
    EXPECT_LT (reduced, -15.0);
}

//==============================================================================
namespace
{
// The voicings as designed: emphasis in dB, saturation bias, the 95 Hz shelf, 320 Hz peak,
// 3400 Hz peak and 11 kHz shelf in dB per unit of weight, and the drive factor.
struct VoicingCase
{
    const char* name;
    int colour;
    double emphasisDb, bias, lowShelfDb, lowPeakDb, highPeakDb, highShelfDb, drive;
};

const VoicingCase voicingCases[] {
    { "Warm",    0, 6.0, 0.34, 2.2, -1.0, 0.0, -1.2, 1.0 },
    { "Neutral", 1, 6.0, 0.20, 1.5, -1.2, 0.4,  0.0, 0.9 },
    { "Bite",    2, 6.0, 0.08, 0.8, -1.5, 1.6,  0.4, 1.15 },
};

/** The wet path's filters for a voicing at a weight, as their closed forms design them. */
struct WetPathDesigns
{
    vx03test::FilterDesign pre, de, lowShelf, lowPeak, highPeak, highShelf;

    WetPathDesigns (const VoicingCase& v, double weight, double fs)
        : pre      { vx03test::FilterKind::highShelf, fs, 2400.0, 0.0, -v.emphasisDb },
          de       { vx03test::FilterKind::highShelf, fs, 2400.0, 0.0, v.emphasisDb },
          lowShelf { vx03test::FilterKind::lowShelf, fs, 95.0, 0.0, v.lowShelfDb * weight },
          lowPeak  { vx03test::FilterKind::peaking, fs, 320.0, 0.9, v.lowPeakDb * weight },
          highPeak { vx03test::FilterKind::peaking, fs, 3400.0, 0.8, v.highPeakDb * weight },
          highShelf { vx03test::FilterKind::highShelf, fs, 11000.0, 0.0, v.highShelfDb * weight }
    {
    }

    /** dB from the saturator's output to the stage's: de-emphasis, the 3 Hz DC blocker, tone. */
    double afterSaturatorDb (double hz) const
    {
        double db = vx03test::toDb (vx03test::dcBlockerMagnitude (3.0, de.sampleRate, hz));
        for (const auto* d : { &de, &lowShelf, &lowPeak, &highPeak, &highShelf })
            db += vx03test::toDb (vx03test::closedFormMagnitude (*d, hz));
        return db;
    }

    double preDb (double hz) const { return vx03test::toDb (vx03test::closedFormMagnitude (pre, hz)); }
};

/** Amplitudes of the first and second harmonics of the biased tanh curve
    (tanh ((x + bias) drive) - tanh (bias drive)) / ((1 - tanh^2 (bias drive)) drive)
    driven by a sine of amplitude a, by a Fourier integral over one period. */
std::pair<double, double> saturatorHarmonics (double a, double bias, double drive)
{
    const double t = std::tanh (bias * drive), norm = 1.0 / ((1.0 - t * t) * drive);
    constexpr int steps = 4096;
    double c1 = 0.0, s1 = 0.0, c2 = 0.0, s2 = 0.0;
    for (int k = 0; k < steps; ++k)
    {
        const double th = 2.0 * pi * k / steps;
        const double y = (std::tanh ((a * std::sin (th) + bias) * drive) - t) * norm;
        c1 += y * std::cos (th);
        s1 += y * std::sin (th);
        c2 += y * std::cos (2.0 * th);
        s2 += y * std::sin (2.0 * th);
    }
    const double scale = 2.0 / steps;
    return { scale * std::hypot (c1, s1), scale * std::hypot (c2, s2) };
}
} // namespace

class DownStageVoicings : public ::testing::TestWithParam<VoicingCase> {};

// The stage's own filters against the closed forms of their designs, at rates where no
// frequency has to give way to Nyquist: the emphasis pair, the tone shapers scaled by the
// weight, the K-weighting of both loudness paths and the 3 Hz DC blocker (3 dB down at 3 Hz,
// as its analogue prototype s / (s + 2 pi 3) is).
TEST_P (DownStageVoicings, FilterDesignsMatchTheirClosedForms)
{
    const auto& v = GetParam();
    for (double fs : { 44100.0, 48000.0 })
    {
        SCOPED_TRACE (vx03test::rateName (fs));
        DownParams p;
        p.colour = (float) v.colour;
        p.weightPercent = 70.0f;
        DownRig rig (fs, p);
        const auto designs = rig.stage.getFilterDesigns();
        const WetPathDesigns expected (v, 0.7, fs);
        const vx03test::FilterDesign kShelf { vx03test::FilterKind::highShelf, fs, 1681.0, 0.0, 4.0 };
        const vx03test::FilterDesign kHighPass { vx03test::FilterKind::highPass, fs, 38.0, 0.5, 0.0 };

        const struct { const char* name; const vx03::Biquad& stage; vx03test::FilterDesign design; } filters[] {
            { "pre-emphasis",    designs.preEmphasis,    expected.pre },
            { "de-emphasis",     designs.deEmphasis,     expected.de },
            { "95 Hz shelf",     designs.toneLowShelf,   expected.lowShelf },
            { "320 Hz peak",     designs.toneLowPeak,    expected.lowPeak },
            { "3400 Hz peak",    designs.toneHighPeak,   expected.highPeak },
            { "11 kHz shelf",    designs.toneHighShelf,  expected.highShelf },
            { "dry K shelf",     designs.dryLoudness[0], kShelf },
            { "dry K high-pass", designs.dryLoudness[1], kHighPass },
            { "wet K shelf",     designs.wetLoudness[0], kShelf },
            { "wet K high-pass", designs.wetLoudness[1], kHighPass },
        };
        for (const auto& f : filters)
            for (double ratio : { 0.125, 0.5, 1.0, 2.0, 4.0 })
            {
                const double hz = f.design.f0 * ratio;
                if (hz < 0.45 * fs)
                {
                    EXPECT_NEAR (vx03test::toDb (vx03test::magnitudeOf (f.stage, hz, fs)),
                                 vx03test::toDb (vx03test::closedFormMagnitude (f.design, hz)), 0.01)
                        << f.name << " at " << hz << " Hz";
                }
            }

        const auto dcBlockerDb = [&] (double hz)
        {
            const auto z1 = std::polar (1.0, -2.0 * pi * hz / fs);
            return vx03test::toDb (std::abs ((1.0 - z1) / (1.0 - (double) designs.dcBlockerCoeff * z1)));
        };
        for (double hz : { 1.0, 3.0, 10.0, 30.0 })
            EXPECT_NEAR (dcBlockerDb (hz), vx03test::toDb (hz / std::hypot (hz, 3.0)), 0.01) << hz << " Hz";
    }
}

// Quiet tones, which the saturator passes at its slope of 1, come out shaped by the voicing's
// tone filters at the weight: the product of the closed forms of the emphasis pair, the DC
// blocker and the four shapers.
TEST_P (DownStageVoicings, QuietTonesComeOutShapedByTheVoicingAtTheWeight)
{
    const auto& v = GetParam();
    const double fs = 48000.0;
    auto p = quietSettings();
    p.colour = (float) v.colour;
    p.weightPercent = 70.0f;
    DownRig rig (fs, p);

    const double tones[] { 95.0, 320.0, 1000.0, 3400.0, 11000.0 };
    const int n = 48000;
    std::vector<float> input ((size_t) n, 0.0f);
    for (double hz : tones)
    {
        const auto tone = sine (n, fs, hz, -50.0);
        for (size_t i = 0; i < input.size(); ++i)
            input[i] += tone[i];
    }
    Channels audio { input, input };
    rig.run (audio);

    const WetPathDesigns expected (v, 0.7, fs);
    for (double hz : tones)
    {
        const double gainDb = toneDb (audio[0], (size_t) n / 2, (size_t) n, hz, fs) - toneDb (input, (size_t) n / 2, (size_t) n, hz, fs);
        EXPECT_NEAR (gainDb, expected.preDb (hz) + expected.afterSaturatorDb (hz), 0.02) << hz << " Hz";
    }
}

// A moderate tone gains the second harmonic that the biased tanh curve gives at the voicing's
// bias and drive (weight^1.3 x 1.1 x the drive factor): at 400 Hz, where the emphasis barely
// acts, and at 3 kHz, where the pre-emphasis shelf takes the tone down before the curve and
// the de-emphasis lifts its harmonic more than the tone.
TEST_P (DownStageVoicings, SaturationFollowsTheBiasDriveAndEmphasis)
{
    const auto& v = GetParam();
    const double fs = 48000.0, weight = 0.7, a = 0.1;
    const double drive = std::pow (weight, 1.3) * 1.1 * v.drive;
    const WetPathDesigns expected (v, weight, fs);

    for (double hz : { 400.0, 3000.0 })
    {
        auto p = quietSettings();
        p.colour = (float) v.colour;
        p.weightPercent = (float) (100.0 * weight);
        DownRig rig (fs, p);
        const int n = 48000;
        const auto input = sine (n, fs, hz, vx03test::toDb (a));
        Channels audio { input, input };
        rig.run (audio);

        const auto [h1, h2] = saturatorHarmonics (a * std::pow (10.0, expected.preDb (hz) / 20.0), v.bias, drive);
        const double predicted = vx03test::toDb (h2 / h1) + expected.afterSaturatorDb (2.0 * hz) - expected.afterSaturatorDb (hz);
        const double measured = toneDb (audio[0], (size_t) n / 2, (size_t) n, 2.0 * hz, fs) - toneDb (audio[0], (size_t) n / 2, (size_t) n, hz, fs);
        EXPECT_NEAR (measured, predicted, 0.05) << hz << " Hz";
    }
}

INSTANTIATE_TEST_SUITE_P (Voicings, DownStageVoicings, ::testing::ValuesIn (voicingCases), vx03test::NameOfCase {});

//==============================================================================
struct BallisticsCase
{
    const char* name;
    double rate;
    int loudSamples;   // a level step of 0.5 (24 dB over a -30 dB threshold at 4:1), then silence
    float releaseMs;
    int totalSamples;
};

class DownStageBallistics : public ::testing::TestWithParam<BallisticsCase> {};

// The detector holds a peak for 15 ms (whole samples, rounded down); the reduction is the
// larger of a fast stage (attack, release) and a slow one that follows 0.55 of it with 90 ms
// up and 2.5 x the release (at most 2.5 s) down. Sample by sample, against a transcription of
// that in double precision with the stage's float coefficients.
TEST_P (DownStageBallistics, HoldThenTheLargerOfTheFastAndSlowStages)
{
    const auto& c = GetParam();
    auto p = quietSettings();
    p.thresholdDb = -30.0f;
    p.ratio = 1.0f;
    p.sidechainHz = 0.0f;
    p.attackMs = 0.5f;
    p.releaseMs = c.releaseMs;
    DownRig rig (c.rate, p);

    Channels audio (2, std::vector<float> ((size_t) c.totalSamples, 0.0f));
    for (auto& ch : audio)
        std::fill (ch.begin(), ch.begin() + c.loudSamples, 0.5f);
    std::vector<float> total;
    rig.run (audio, { 1 }, [&] (const DownStats& s) { total.push_back (s.largestReductionDb); });

    const auto coeff = [&] (double ms) { return (double) (float) std::exp (-1.0 / (ms * 0.001 * c.rate)); };
    const double attack = coeff (0.5), release = coeff (c.releaseMs), slowAttack = coeff (90.0),
                 slowRelease = coeff (std::min (2.5 * c.releaseMs, 2500.0));
    const int holdSamples = (int) (0.015 * c.rate);
    const double loudReduction = DownStage::staticReductionDb (20.0f * std::log10 (0.5f) + 30.0f, 1);

    double held = 0.0, fast = 0.0, slow = 0.0, worst = 0.0;
    int counter = 0, firstFall = -1, slowOnTop = 0;
    for (int i = 0; i < c.totalSamples; ++i)
    {
        const double level = i < c.loudSamples ? 0.5 : 0.0;
        if (level >= held) { held = level; counter = holdSamples; }
        else if (counter <= 0) held = level;
        else --counter;

        const double r = held > 0.0 ? loudReduction : 0.0;
        fast = r + (fast - r) * (r > fast ? attack : release);
        slow = 0.55 * r + (slow - 0.55 * r) * (0.55 * r > slow ? slowAttack : slowRelease);
        const double expected = std::max (fast, slow);
        slowOnTop += slow > fast + 0.01 * loudReduction ? 1 : 0;
        worst = std::max (worst, std::abs (total[(size_t) i] - expected) / loudReduction);
        if (firstFall < 0 && i >= c.loudSamples && total[(size_t) i] < total[(size_t) c.loudSamples - 1])
            firstFall = i - c.loudSamples;
    }
    EXPECT_EQ (firstFall, holdSamples);
    EXPECT_LT (worst, 1.0e-3);
    EXPECT_GT (slowOnTop, 500);   // long enough for the slow stage to show
}

INSTANTIATE_TEST_SUITE_P (Cases, DownStageBallistics, ::testing::Values (
    BallisticsCase { "LongStepFastRelease", 48000.0, 48000, 5.0f, 48000 + 4800 },
    BallisticsCase { "StepOfOneSlowAttack", 48000.0, 4320, 5.0f, 4320 + 4800 },
    BallisticsCase { "LongReleaseCappedAt2500ms", 44100.0, 22050, 1200.0f, 22050 + 3 * 44100 }), vx03test::NameOfCase {});

//==============================================================================
struct CeilingCase
{
    const char* name;
    float peak;            // of a 1 kHz sine whose samples land on its peaks
    float expectedLimit;   // max (0.5, 1.06 x the dry peak)
};

class DownStageCeiling : public ::testing::TestWithParam<CeilingCase> {};

// Auto's makeup, built up over heavy reduction, outlives the reduction when the threshold
// goes up and Auto goes off: while it glides down, the ceiling holds the output's peaks at
// 1.06 x the dry peak, or at 0.5 for quieter material.
TEST_P (DownStageCeiling, HoldsLeftoverMakeupToItsLimit)
{
    DownParams p;
    p.thresholdDb = -40.0f;
    p.ratio = 3.0f;   // 20:1
    p.weightPercent = 0.0f;
    p.attackMs = 0.5f;
    p.releaseMs = 5.0f;
    p.sidechainHz = 0.0f;
    p.gainMode = 2.0f;
    DownRig rig (48000.0, p);

    const int n = 48000 * 3;
    const float a = GetParam().peak;
    auto input = vx03test::steadySine (n, vx03test::toDb (a));
    Channels audio { input, input };
    rig.run (audio);
    ASSERT_GT (rig.stage.getMakeupDb(), 20.0f);

    rig.params.thresholdDb = 24.0f;
    rig.params.gainMode = 1.0f;
    const int m = 48000 / 2;
    Channels after { std::vector<float> (input.begin(), input.begin() + m), std::vector<float> (input.begin(), input.begin() + m) };
    int call = 0;
    rig.run (after, { 64 }, [&] (const DownStats&)
    {
        if (++call * 64 > 4800 && call * 64 <= 19200)   // 100 to 400 ms in
        {
            EXPECT_LT (rig.stage.getCeilingGain(), 0.95f) << call;
        }
    });

    float peak = 0.0f;
    for (int i = 4800; i < 19200; ++i)
        peak = std::max (peak, std::abs (after[0][(size_t) i]));
    EXPECT_NEAR (peak, GetParam().expectedLimit, 1.0e-3f * GetParam().expectedLimit);
}

INSTANTIATE_TEST_SUITE_P (Cases, DownStageCeiling, ::testing::Values (
    CeilingCase { "QuietMaterialAtHalfScale", 0.25f, 0.5f },
    CeilingCase { "LoudMaterialSixPercentOverItsDryPeak", 0.8f, 0.848f }), vx03test::NameOfCase {});

//==============================================================================
struct ReductionCase
{
    const char* name;
    float compress, mixPercent, sidechainHz, toneHz;
    bool reduces;      // the output is well under the input
    bool detects;      // the call reports a reduction
};

class DownStageReduction : public ::testing::TestWithParam<ReductionCase> {};

TEST_P (DownStageReduction, FollowsTheSwitchesTheMixAndTheSideChain)
{
    const auto& c = GetParam();
    auto p = quietSettings();
    p.thresholdDb = -30.0f;
    p.ratio = 1.0f;   // 4:1
    p.compress = c.compress;
    p.mixPercent = c.mixPercent;
    p.sidechainHz = c.sidechainHz;
    DownRig rig (48000.0, p);

    const int n = 48000;
    const auto input = sine (n, 48000.0, c.toneHz, -6.0);
    Channels audio { input, input };
    float reduction = 0.0f;
    rig.run (audio, { 64 }, [&] (const DownStats& s) { reduction = s.largestReductionDb; });

    const double change = rmsDb (audio[0], (size_t) n / 2, (size_t) n) - rmsDb (input, (size_t) n / 2, (size_t) n);
    if (c.reduces)
        EXPECT_LT (change, -12.0);
    else
        EXPECT_NEAR (change, 0.0, 0.5);
    if (c.detects)
        EXPECT_GT (reduction, 12.0f);
    else
        EXPECT_LT (reduction, 6.0f);
}

INSTANTIATE_TEST_SUITE_P (Cases, DownStageReduction, ::testing::Values (
    ReductionCase { "CompressOn", 1.0f, 100.0f, 0.0f, 1000.0, true, true },
    ReductionCase { "CompressOff", 0.0f, 100.0f, 0.0f, 1000.0, false, false },
    ReductionCase { "MixZero", 1.0f, 0.0f, 0.0f, 1000.0, false, true },
    ReductionCase { "SideChainIgnoresALowTone", 1.0f, 100.0f, 300.0f, 40.0, false, false },
    ReductionCase { "SideChainPassesAHighTone", 1.0f, 100.0f, 300.0f, 3000.0, true, true }), vx03test::NameOfCase {});

//==============================================================================
struct SaturationCase
{
    const char* name;
    float weightPercent;
    double levelDb;
    bool coloured;   // a second harmonic above -60 dBc
};

class DownStageSaturation : public ::testing::TestWithParam<SaturationCase> {};

// The biased tanh adds even harmonics to loud material at weight, has slope 1 at 0 so quiet
// material passes clean, and stays out altogether below a weight of 0.002.
TEST_P (DownStageSaturation, ColoursLoudMaterialOnlyWhenWeighted)
{
    const auto& c = GetParam();
    auto p = quietSettings();
    p.weightPercent = c.weightPercent;
    p.colour = 0.0f;   // Warm: the largest bias
    DownRig rig (48000.0, p);

    const int n = 32768;
    const auto input = sine (n, 48000.0, 750.0, c.levelDb);
    Channels audio { input, input };
    rig.run (audio);

    const double fundamental = toneDb (audio[0], (size_t) n / 2, (size_t) n, 750.0, 48000.0);
    const double second = toneDb (audio[0], (size_t) n / 2, (size_t) n, 1500.0, 48000.0);
    if (c.coloured)
        EXPECT_GT (second - fundamental, -60.0);
    else
        EXPECT_LT (second - fundamental, -80.0);
}

INSTANTIATE_TEST_SUITE_P (Cases, DownStageSaturation, ::testing::Values (
    SaturationCase { "LoudAtFullWeight", 100.0f, -3.0, true },
    SaturationCase { "QuietAtFullWeight", 100.0f, -80.0, false },
    SaturationCase { "LoudUnweighted", 0.0f, -3.0, false },
    SaturationCase { "LoudUnderTheWeightFloor", 0.1f, -3.0, false }), vx03test::NameOfCase {});

//==============================================================================
// A call may be of any length and start anywhere on the grid: it is cut on the grid, so the
// samples come out as they would in 64-sample calls, also while the Slam blend glides after
// the ratio has changed to Slam. (Not bit for bit: JUCE's oversampler flushes its tiniest
// filter states to zero at the end of every block it is given, which leaves differences of
// about 1e-5.)
TEST (DownStage, CallsOfAnyLengthGiveTheSameSamples)
{
    DownParams p;
    p.thresholdDb = -24.0f;
    p.ratio = 1.0f;   // 4:1
    p.colour = 2.0f;
    p.weightPercent = 80.0f;
    const int n = 48000;
    Channels steady { vx03test::notes (n, 48000.0, 8), vx03test::notes (n, 48000.0, 9, 310.0) };
    auto ragged = steady;

    DownRig a (48000.0, p), b (48000.0, p);
    a.run (steady, { 64 });
    b.run (ragged, { 1, 7, 100, 1000, 63, 65, 4096, 3 });
    ASSERT_EQ (b.stage.getSlamBlend(), 0.0f);

    // Then Slam, on a loud tone that its blend drives harder: the blend moves only at the
    // starts of the grid, which the ragged calls cross.
    Channels steadySlam { vx03test::steadySine (n, -6.0), vx03test::notes (n, 48000.0, 11, 310.0) };
    auto raggedSlam = steadySlam;
    a.params.ratio = b.params.ratio = 4.0f;
    a.run (steadySlam, { 64 });

    const std::vector<int> sizes { 5, 200, 64, 1, 129, 31 };
    int phase = n % DownStage::subBlockSize, call = 0, movedInsideACall = 0;
    float blend = b.stage.getSlamBlend();
    b.run (raggedSlam, sizes, [&] (const DownStats&)
    {
        const int len = sizes[(size_t) call++ % sizes.size()];
        const float now = b.stage.getSlamBlend();
        if (now != blend && phase != 0 && phase + len > DownStage::subBlockSize)
            ++movedInsideACall;
        EXPECT_GE (now, blend);
        blend = now;
        phase = (phase + len) % DownStage::subBlockSize;
    });
    EXPECT_GT (movedInsideACall, 10);
    EXPECT_EQ (b.stage.getSlamBlend(), 1.0f);
    EXPECT_EQ (a.stage.getSlamBlend(), 1.0f);

    double worst = 0.0, slamEffect = 0.0;
    for (size_t ch = 0; ch < 2; ++ch)
        for (size_t i = 0; i < (size_t) n; ++i)
            worst = std::max ({ worst, (double) std::abs (steady[ch][i] - ragged[ch][i]),
                                (double) std::abs (steadySlam[ch][i] - raggedSlam[ch][i]) });
    EXPECT_LT (worst, 1.0e-4);   // a grid that stood still or was crossed leaves 1e-3 and more

    // And Slam did change the sound: 4:1 on the same notes comes out otherwise.
    DownRig stayed (48000.0, p);
    Channels first { vx03test::notes (n, 48000.0, 8), vx03test::notes (n, 48000.0, 9, 310.0) };
    Channels notSlam { vx03test::steadySine (n, -6.0), vx03test::notes (n, 48000.0, 11, 310.0) };
    stayed.run (first);
    stayed.run (notSlam);
    for (size_t i = 0; i < (size_t) n; ++i)
        slamEffect = std::max (slamEffect, (double) std::abs (notSlam[0][i] - steadySlam[0][i]));
    EXPECT_GT (slamEffect, 0.01);
}

TEST (DownStage, RefusesArgumentsOutsideTheBufferOrItsPreparation)
{
    struct Call
    {
        const char* name;
        int start, numSamples, channels;
    };
    const Call bad[] = {
        { "no channels", 0, 16, 0 },
        { "three channels", 0, 16, 3 },
        { "more channels than the buffer", 0, 16, 2 },   // the buffer below has one
        { "negative start", -1, 16, 1 },
        { "negative length", 0, -1, 1 },
        { "past the end", 100, 29, 1 },
        { "length overflowing the end", 1, std::numeric_limits<int>::max(), 1 },
    };

    DownRig rig (48000.0);
    juce::AudioBuffer<float> buffer (1, 128);
    for (const auto& call : bad)
    {
        for (int i = 0; i < 128; ++i)
            buffer.setSample (0, i, 0.25f);
        DownStats stats;
        stats.inputPeak = 7.0f;
        EXPECT_FALSE (rig.stage.processTopDown (*rig.oversampler, buffer, call.start, call.numSamples, call.channels,
                                                rig.params, stats)) << call.name;
        EXPECT_EQ (stats.inputPeak, 0.0f) << call.name;
        for (int i = 0; i < 128; ++i)
            ASSERT_EQ (buffer.getSample (0, i), 0.25f) << call.name;
    }

    // The edge of the buffer is fine, and so is nothing at all.
    DownStats stats;
    EXPECT_TRUE (rig.stage.processTopDown (*rig.oversampler, buffer, 100, 28, 1, rig.params, stats));
    EXPECT_TRUE (rig.stage.processTopDown (*rig.oversampler, buffer, 128, 0, 1, rig.params, stats));

    // An unprepared stage, and an oversampler other than the one it was prepared with.
    DownStage unprepared;
    EXPECT_FALSE (unprepared.processTopDown (*rig.oversampler, buffer, 0, 16, 1, rig.params, stats));
    auto other = vx03::makeOversampler (1, DownStage::subBlockSize);
    EXPECT_FALSE (rig.stage.processTopDown (*other, buffer, 0, 16, 1, rig.params, stats));
}

// Mono writes the first channel only and leaves every other channel alone.
TEST (DownStage, MonoTouchesOnlyTheFirstChannel)
{
    DownParams p;
    p.thresholdDb = -20.0f;
    DownRig mono (48000.0, p), stereo (48000.0, p);
    const int n = 4800;
    const auto input = vx03test::notes (n, 48000.0, 12);

    juce::AudioBuffer<float> buffer (2, n);
    buffer.copyFrom (0, 0, input.data(), n);
    buffer.copyFrom (1, 0, input.data(), n);
    DownStats stats;
    ASSERT_TRUE (mono.stage.processTopDown (*mono.oversampler, buffer, 0, n, 1, p, stats));
    EXPECT_EQ (stats.inputSumSquares[0], stats.inputSumSquares[1]);

    Channels both { input, input };
    stereo.run (both, { n });
    for (int i = 0; i < n; ++i)
    {
        ASSERT_EQ (buffer.getSample (1, i), input[(size_t) i]) << i;
        ASSERT_EQ (buffer.getSample (0, i), both[0][(size_t) i]) << i;   // the same input in both: the same output
    }
}

// Values that are not finite take their defaults, so they sound exactly like the defaults
// (a NaN choice index must not reach an integer conversion).
TEST (DownStage, NonFiniteParametersActAsTheirDefaults)
{
    const float bad[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity() };
    DownParams broken;
    int k = 0;
    for (float* field : { &broken.inputDb, &broken.outputDb, &broken.thresholdDb, &broken.weightPercent, &broken.attackMs,
                          &broken.releaseMs, &broken.ratio, &broken.mixPercent, &broken.sidechainHz, &broken.compress,
                          &broken.colour, &broken.gainMode })
        *field = bad[k++ % 3];

    const int n = 48000;
    Channels a { vx03test::notes (n, 48000.0, 30), vx03test::notes (n, 48000.0, 31) };
    auto b = a;
    DownRig defaults (48000.0), nanRig (48000.0, broken);
    defaults.run (a, { 64, 300 });
    nanRig.run (b, { 64, 300 });
    EXPECT_EQ (a, b);
}

// Non-finite or absurd input is held at the door (+100 dBFS) and the output is clipped;
// afterwards the stage behaves as a freshly prepared one does. (Linked gain: Auto's two-second
// loudness windows take the better part of a minute to forget a burst at +100 dBFS.)
TEST (DownStage, NonFiniteAndHugeInputLeaveTheStageHealthy)
{
    DownParams p;
    p.weightPercent = 100.0f;
    p.colour = 0.0f;
    p.gainMode = 1.0f;
    DownRig rig (48000.0, p), fresh (48000.0, p);

    const int n = 9600;
    Channels garbage (2, std::vector<float> ((size_t) n));
    const float bad[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity(), 1.0e30f, -3.0e38f };
    for (int i = 0; i < n; ++i)
    {
        garbage[0][(size_t) i] = bad[i % 5];
        garbage[1][(size_t) i] = (float) i * 1.0e34f;
    }
    rig.run (garbage);
    for (const auto& ch : garbage)
        for (float y : ch)
            ASSERT_TRUE (std::isfinite (y) && std::abs (y) <= 64.0f) << y;

    // Ten seconds later the garbage has left every envelope: both stages sound alike.
    const int m = 48000 * 10;
    Channels music { vx03test::notes (m, 48000.0, 40), vx03test::notes (m, 48000.0, 41) };
    auto reference = music;
    rig.run (music);
    fresh.run (reference);
    for (size_t ch = 0; ch < 2; ++ch)
        EXPECT_NEAR (rmsDb (music[ch], (size_t) m - 48000, (size_t) m), rmsDb (reference[ch], (size_t) m - 48000, (size_t) m), 0.1);
}
