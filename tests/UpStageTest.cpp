#include "TestNames.h"
#include "UpStageReference.h"
#include "UpStageTestSignals.h"

#include "processor/stage/FastMath.h"
#include "processor/stage/UpStage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using vx03::UpParams;
using vx03::UpStage;
using vx03::UpStats;

namespace
{
constexpr double fs = 48000.0;

UpParams neutralParams()
{
    UpParams p;
    p.thresholdDb = -26.0f;
    p.floorDb = -50.0f;
    p.rangeDb = 8.0f;
    p.ratio = 2.0f;
    p.focus = 0.0f;
    p.detectorHpfHz = 0.0f;
    return p;
}

struct Run
{
    std::vector<float> left, right;
    std::vector<float> lift;   // per call
};

// Runs a stage over stereo (or mono when right is empty) input in calls of callSize samples.
Run runStage (UpStage& stage, const UpParams& p, std::vector<float> left, std::vector<float> right, int callSize)
{
    Run r;
    const bool stereo = ! right.empty();
    const int n = (int) left.size();
    for (int done = 0; done < n; done += callSize)
    {
        const int len = std::min (callSize, n - done);
        UpStats stats;
        stage.process (left.data() + done, stereo ? right.data() + done : nullptr, len, p, stats);
        r.lift.push_back (stats.peakLiftDb);
    }
    r.left = std::move (left);
    r.right = std::move (right);
    return r;
}

float peakOf (const std::vector<float>& x, size_t from, size_t to)
{
    float peak = 0.0f;
    for (size_t i = from; i < to; ++i)
        peak = std::max (peak, std::abs (x[i]));
    return peak;
}

} // namespace

//==============================================================================
TEST (FastMath, StaysWithinAFewMicroDecibelsOfTheExactForms)
{
    double worstDb = 0.0, worstGain = 0.0;
    for (float x = 1.0e-6f; x < 100.0f; x *= 1.0007f)
        worstDb = std::max (worstDb, std::abs ((double) vx03::fastmath::gainToDb (x) - 20.0 * std::log10 ((double) x)));
    for (float dB = 0.0f; dB <= 48.0f; dB += 0.0013f)
        worstGain = std::max (worstGain, std::abs (vx03::fastmath::dbToGain (dB) / std::pow (10.0, dB / 20.0) - 1.0));

    EXPECT_LT (worstDb, 1.0e-4);
    EXPECT_LT (worstGain, 1.0e-6);
}

struct ReferenceCase
{
    const char* name;
    UpParams params;
};

class UpStageAgainstReference : public ::testing::TestWithParam<ReferenceCase> {};

// The shipping stage is held to a sample-by-sample transcription with exact log10 and exp:
// the lift within 0.01 dB on every sample, the audio within the same margin.
TEST_P (UpStageAgainstReference, LiftWithinAHundredthOfADecibel)
{
    const auto p = GetParam().params;
    const int n = (int) fs * 3;
    auto left = vx03test::notes (n, fs, 11);
    auto right = vx03test::notes (n, fs, 12, 330.0);

    UpStage stage;
    stage.prepare (fs, p);
    vx03test::ReferenceUpStage reference;
    reference.prepare (fs, p);

    // One sample per call: the returned peak is the lift of that very sample.
    auto refL = left, refR = right;
    reference.process (refL.data(), refR.data(), n, p);
    const auto single = runStage (stage, p, left, right, 1);

    double worstLift = 0.0, worstAudio = 0.0;
    for (int i = 0; i < n; ++i)
    {
        worstLift = std::max (worstLift, (double) std::abs (single.lift[(size_t) i] - reference.liftTrace[(size_t) i]));
        // Relative to the local level (10 ms around the sample), not to a zero crossing.
        const auto from = (size_t) std::max (i - 480, 0), to = (size_t) std::min (i + 480, n);
        const double scale = std::max ({ peakOf (refL, from, to), peakOf (refR, from, to), 1.0e-4f });
        worstAudio = std::max ({ worstAudio,
                                 std::abs (single.left[(size_t) i] - refL[(size_t) i]) / scale,
                                 std::abs (single.right[(size_t) i] - refR[(size_t) i]) / scale });
    }
    EXPECT_LT (worstLift, 0.01);
    EXPECT_LT (worstAudio, 0.0012);   // 0.01 dB

    // However the calls are cut, the stage computes the same samples.
    UpStage chunked;
    chunked.prepare (fs, p);
    const auto blocks = runStage (chunked, p, left, right, 64);
    EXPECT_EQ (blocks.left, single.left);
    EXPECT_EQ (blocks.right, single.right);
}

static UpParams withChanges (void (*change) (UpParams&))
{
    auto p = UpParams();
    change (p);
    return p;
}

INSTANTIATE_TEST_SUITE_P (Voicings, UpStageAgainstReference, ::testing::Values (
    ReferenceCase { "defaults", UpParams() },
    ReferenceCase { "attackFocusFixedRelease", withChanges ([] (UpParams& p) { p.focus = -100.0f; p.releaseMs = 120.0f; }) },
    ReferenceCase { "sustainFocusAuto", withChanges ([] (UpParams& p) { p.focus = 100.0f; }) },
    ReferenceCase { "attackFocusAuto", withChanges ([] (UpParams& p) { p.focus = -60.0f; p.ratio = 4.0f; p.rangeDb = 24.0f; }) },
    ReferenceCase { "warmUnfilteredDetector", withChanges ([] (UpParams& p) { p.character = 0; p.detectorHpfHz = 0.0f; }) },
    ReferenceCase { "biteHalfMixGains", withChanges ([] (UpParams& p) { p.character = 2; p.mix = 0.5f; p.inputDb = 6.0f; p.outputDb = -3.0f; }) },
    ReferenceCase { "unlinkedHighFloor", withChanges ([] (UpParams& p) { p.gainLink = false; p.inputDb = -6.0f; p.floorDb = -20.0f; p.thresholdDb = -10.0f; }) }),
    vx03test::NameOfCase());

//==============================================================================
struct SteadyCase
{
    float levelDb;
    float expectedLiftDb;   // the static curve's, written out
};

class UpStageSteadySine : public ::testing::TestWithParam<SteadyCase> {};

// A steady sine settles at the static curve: threshold -26, floor -50, range 8, ratio 1:2.
TEST_P (UpStageSteadySine, SettlesOnTheStaticCurve)
{
    const auto [levelDb, expected] = GetParam();
    const auto p = neutralParams();

    UpStage stage;
    stage.prepare (fs, p);
    const int n = (int) fs * 2;
    const auto run = runStage (stage, p, vx03test::steadySine (n, levelDb), {}, 64);

    EXPECT_NEAR (stage.getLiftDb(), expected, 0.01f);

    // The output over the last 100 ms stands at the input level plus the lift.
    const float outDb = 20.0f * std::log10 (peakOf (run.left, (size_t) n - 4800, (size_t) n));
    EXPECT_NEAR (outDb, levelDb + expected, 0.02f);
}

INSTANTIATE_TEST_SUITE_P (Levels, UpStageSteadySine, ::testing::Values (
    SteadyCase { -10.0f, 0.0f },        // far above the threshold
    SteadyCase { -23.0f, 0.0f },        // the top of the knee
    SteadyCase { -26.0f, 0.375f },      // on the threshold: slope * 9 / 12
    SteadyCase { -28.0f, 1.0416667f },  // inside the knee: 0.5 * 25 / 12
    SteadyCase { -36.0f, 5.0f },        // 10 dB under: half of it
    SteadyCase { -40.0f, 6.9583333f },  // inside the range knee: 7 - 0.5^2 / 6
    SteadyCase { -46.0f, 4.0f },        // full range, half way up the floor fade
    SteadyCase { -47.0f, 2.53125f },    // 3 dB above the floor: f = 0.375
    SteadyCase { -49.0f, 0.0f },        // the gate never opened
    SteadyCase { -60.0f, 0.0f }),
    [] (const ::testing::TestParamInfo<SteadyCase>& test)
    {
        return vx03test::identifierFrom (std::to_string ((int) test.param.levelDb)) + "dBFS";
    });

//==============================================================================
struct IdentityCase
{
    const char* name;
    UpParams params;
    float levelDb;
    bool steady = false;   // a steady sine rather than notes with decaying tails
};

class UpStageIdentity : public ::testing::TestWithParam<IdentityCase> {};

// Where nothing is to be lifted, the output is the input delayed by the look-ahead and scaled
// by the gains (by the output gain alone when linked).
TEST_P (UpStageIdentity, OutputIsTheDelayedGainStagedInput)
{
    const auto& c = GetParam();
    UpStage stage;
    stage.prepare (fs, c.params);
    const int n = 24000, lat = stage.getLatencySamples();
    const auto input = c.steady ? vx03test::steadySine (n, 0.0) : vx03test::notes (n, fs, 5);
    std::vector<float> scaled (input);
    for (auto& x : scaled)
        x *= vx03test::dbToGain (c.levelDb);

    const auto run = runStage (stage, c.params, scaled, {}, 64);
    const float k = c.params.gainLink ? vx03test::dbToGain (c.params.outputDb)
                                      : vx03test::dbToGain (c.params.outputDb + c.params.inputDb);
    for (int i = 0; i < n; ++i)
    {
        const float expected = i < lat ? 0.0f : k * scaled[(size_t) (i - lat)];
        ASSERT_NEAR (run.left[(size_t) i], expected, 1.0e-5f * std::max (std::abs (expected), 1.0e-3f)) << i;
    }
    for (auto lift : run.lift)
        ASSERT_EQ (lift, 0.0f);
}

INSTANTIATE_TEST_SUITE_P (Cases, UpStageIdentity, ::testing::Values (
    IdentityCase { "rangeZero", withChanges ([] (UpParams& p) { p.rangeDb = 0.0f; p.inputDb = 5.0f; p.outputDb = -2.0f; p.gainLink = false; }), 0.0f },
    IdentityCase { "ratioOne", withChanges ([] (UpParams& p) { p.ratio = 1.0f; }), 0.0f },
    IdentityCase { "underTheGate", withChanges ([] (UpParams& p) { p.thresholdDb = -10.0f; p.floorDb = -20.0f; }), -60.0f },
    IdentityCase { "loudAndLinked", withChanges ([] (UpParams& p) { p.inputDb = 12.0f; p.thresholdDb = -30.0f; }), -20.0f, true }),
    vx03test::NameOfCase());

TEST (UpStage, MixZeroGlidesToTheDelayedInput)
{
    auto p = UpParams();
    p.mix = 0.0f;
    UpStage stage;
    stage.prepare (fs, p);
    const auto input = vx03test::notes (9600, fs, 3);
    const auto run = runStage (stage, p, input, {}, 64);
    for (size_t i = 72; i < input.size(); ++i)
        ASSERT_FLOAT_EQ (run.left[i], input[i - 72]);
}

TEST (UpStage, DryThroughGlidesToTheDelayedInputWithin30ms)
{
    const auto p = neutralParams();
    UpStage stage;
    stage.prepare (fs, p);
    const int n = 48000;
    const auto input = vx03test::steadySine (n, -40.0);
    auto first = runStage (stage, p, { input.begin(), input.begin() + n / 2 }, {}, 64);
    ASSERT_GT (stage.getLiftDb(), 5.0f);   // lifted before the switch

    auto dry = p;
    dry.dryThrough = true;
    const auto second = runStage (stage, dry, { input.begin() + n / 2, input.end() }, {}, 64);

    // Right after the switch the lift is still heard; 10 time constants later it is gone.
    const size_t late = 14400;
    EXPECT_GT (std::abs (second.left[100]), 0.0f);
    for (size_t i = late; i < second.left.size(); ++i)
        ASSERT_NEAR (second.left[i], input[(size_t) n / 2 + i - 72], 1.0e-6f);
}

//==============================================================================
struct LatencyCase
{
    double rate;
    int latency;
};

class UpStageLatency : public ::testing::TestWithParam<LatencyCase> {};

TEST_P (UpStageLatency, LookAheadIsOneAndAHalfMilliseconds)
{
    UpStage stage;
    stage.prepare (GetParam().rate, UpParams());
    EXPECT_EQ (stage.getLatencySamples(), GetParam().latency);

    // An impulse comes out exactly that many samples later.
    auto p = UpParams();
    p.rangeDb = 0.0f;
    std::vector<float> x (1024, 0.0f);
    x[10] = 0.5f;
    const auto run = runStage (stage, p, x, {}, 64);
    for (size_t i = 0; i < x.size(); ++i)
        EXPECT_EQ (run.left[i], i == (size_t) (10 + GetParam().latency) ? 0.5f : 0.0f) << i;

    // Any signal, in calls shorter and longer than the line, comes out exactly that late.
    stage.prepare (GetParam().rate, p);
    const auto noise = vx03test::notes (5000, GetParam().rate, 8);
    std::vector<float> out (noise);
    for (int done = 0, k = 0; done < (int) out.size(); ++k)
    {
        const int len = std::min ((int) out.size() - done, k % 3 == 0 ? 64 : (k % 3 == 1 ? 5 : 29));
        UpStats stats;
        stage.process (out.data() + done, nullptr, len, p, stats);
        done += len;
    }
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_EQ (out[i], i < (size_t) GetParam().latency ? 0.0f : noise[i - (size_t) GetParam().latency]) << i;
}

INSTANTIATE_TEST_SUITE_P (Rates, UpStageLatency, ::testing::Values (
    LatencyCase { 8000.0, 12 }, LatencyCase { 22050.0, 33 }, LatencyCase { 44100.0, 66 }, LatencyCase { 48000.0, 72 }, LatencyCase { 88200.0, 132 },
    LatencyCase { 96000.0, 144 }, LatencyCase { 192000.0, 288 }, LatencyCase { 300.0, 1 }),
    [] (const ::testing::TestParamInfo<LatencyCase>& test) { return vx03test::rateName (test.param.rate); });

//==============================================================================
TEST (UpStage, ReleaseAt999Point5IsAutoAndJustBelowIsFixed)
{
    // From silence to a level that wants 5 dB: Auto rises at 20..120 dB/s, a 999.4 ms
    // release only reaches 1 - e^-0.1 of the way in 100 ms.
    const auto liftAfter100ms = [] (float releaseMs)
    {
        auto p = neutralParams();
        p.releaseMs = releaseMs;
        UpStage stage;
        stage.prepare (fs, p);
        runStage (stage, p, vx03test::steadySine (4800, -36.0), {}, 64);
        return stage.getLiftDb();
    };
    EXPECT_GT (liftAfter100ms (1000.0f), 1.5f);
    EXPECT_GT (liftAfter100ms (999.5f), 1.5f);
    EXPECT_NEAR (liftAfter100ms (999.4f), 5.0f * (1.0f - std::exp (-0.1f)), 0.1f);
}

TEST (UpStage, MonoMatchesTheLeftOfAnIdenticalStereoPair)
{
    const auto p = UpParams();
    const auto input = vx03test::notes (48000, fs, 9);
    UpStage mono, stereo;
    mono.prepare (fs, p);
    stereo.prepare (fs, p);
    const auto m = runStage (mono, p, input, {}, 64);
    const auto s = runStage (stereo, p, input, input, 64);
    EXPECT_EQ (m.left, s.left);
    EXPECT_EQ (m.lift, s.lift);
}

TEST (UpStage, ZeroSamplesReturnNoLiftAndTouchNothing)
{
    const auto p = neutralParams();
    UpStage stage;
    stage.prepare (fs, p);
    runStage (stage, p, vx03test::steadySine (48000, -36.0), {}, 64);
    const float before = stage.getLiftDb();
    UpStats stats;
    stats.peakLiftDb = 99.0f;
    float sample = 1.0f;
    stage.process (&sample, nullptr, 0, p, stats);
    EXPECT_EQ (stats.peakLiftDb, 0.0f);
    EXPECT_EQ (sample, 1.0f);
    EXPECT_EQ (stage.getLiftDb(), before);
}

TEST (UpStage, HistogramTakesOneEntryPer32SamplesAcrossCallsOfAnyLength)
{
    auto p = neutralParams();
    const float dc = vx03test::dbToGain (-35.5);   // the middle of bin 60
    UpStage stage;
    stage.prepare (fs, p);

    std::vector<float> x (3200, dc);
    int done = 0;
    for (int len : { 1, 7, 13, 31, 64, 100, 333 })
    {
        len = std::min (len, (int) x.size() - done);
        UpStats stats;
        stage.process (x.data() + done, nullptr, len, p, stats);
        done += len;
    }
    const auto rest = runStage (stage, p, { x.begin() + done, x.end() }, {}, 50);
    juce::ignoreUnused (rest);

    int total = 0;
    for (int b = 0; b < UpStage::numHistogramBins; ++b)
        total += stage.getHistogram()[b];
    EXPECT_EQ (stage.getHistogram()[60], 100);
    EXPECT_EQ (total, 100);

    // Levels at or below -95 dBFS are never entered; prepare empties the histogram.
    stage.prepare (fs, p);
    runStage (stage, p, std::vector<float> (3200, vx03test::dbToGain (-96.0)), {}, 64);
    for (int b = 0; b < UpStage::numHistogramBins; ++b)
        EXPECT_EQ (stage.getHistogram()[b], 0);
}

TEST (UpStage, HistogramDecaysByAnEighth)
{
    UpStage stage;
    stage.prepare (fs, UpParams());
    stage.getHistogram()[40] = 1000;
    stage.getHistogram()[41] = 7;
    stage.decayHistogram();
    EXPECT_EQ (stage.getHistogram()[40], 875);
    EXPECT_EQ (stage.getHistogram()[41], 7);
    stage.decayHistogram();
    EXPECT_EQ (stage.getHistogram()[40], 766);
}

//==============================================================================
TEST (UpStage, NonFiniteParametersFallBackAndNeverPoisonTheState)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    UpParams bad;
    bad.inputDb = nan; bad.outputDb = inf; bad.thresholdDb = nan; bad.floorDb = -inf; bad.rangeDb = inf;
    bad.ratio = nan; bad.focus = inf; bad.releaseMs = nan; bad.detectorHpfHz = inf; bad.mix = nan;
    bad.character = 1000;

    const auto input = vx03test::notes (48000, fs, 4);
    UpStage stage;
    stage.prepare (fs, bad);
    const auto run = runStage (stage, bad, input, input, 64);
    for (float y : run.left)
        ASSERT_TRUE (std::isfinite (y));

    // Non-finite fields read as their defaults; out-of-range ones are clamped.
    UpParams fallback;
    fallback.character = 2;
    UpStage clean;
    clean.prepare (fs, fallback);
    const auto expected = runStage (clean, fallback, input, input, 64);
    EXPECT_EQ (run.left, expected.left);
}

TEST (UpStage, HugeInputKeepsTheStateFiniteAndRecovers)
{
    const auto p = neutralParams();
    UpStage stage;
    stage.prepare (fs, p);

    std::vector<float> burst (4800);
    for (size_t i = 0; i < burst.size(); ++i)
        burst[i] = (i % 2 ? 1.0f : -1.0f) * 3.0e38f;
    const auto loud = runStage (stage, p, burst, burst, 64);
    for (float y : loud.left)
        ASSERT_TRUE (std::isfinite (y));

    // Afterwards the stage settles on the same lift as one that never saw the burst.
    const auto sine = vx03test::steadySine (96000, -36.0);
    const auto after = runStage (stage, p, sine, sine, 64);
    for (float y : after.left)
        ASSERT_TRUE (std::isfinite (y));
    EXPECT_NEAR (stage.getLiftDb(), 5.0f, 0.01f);
}

// While Warm and Bite are silent the stage leaves their filters a call behind and lets them
// catch up in the next call. Filters driven so, through runs of every length and rests of any
// length, give the very bits of filters that ran on every sample as it came.
TEST (Voicing, FiltersLeftBehindCatchUpToTheBit)
{
    using vx03::Voicing;
    using vx03::simd::bitsOf;
    using Float4 = vx03::simd::Float4;

    std::vector<float> pairs;   // a lift signal as L, R pairs
    for (float x : vx03test::notes (30000, fs, 4))
    {
        pairs.push_back (3.0f * x);
        pairs.push_back (-2.0f * x);
    }

    Voicing always, resting;
    for (auto* v : { &always, &resting })
    {
        v->prepare (fs);
        v->reset();
    }

    const Float4 weights (0.3f, 0.3f, 0.7f, 0.7f), neutral (0.5f);
    const int sizes[] = { 64, 17, 64, 1, 33, 64, 64, 5, 64, 48 };
    int heard = 0;
    for (int done = 0, call = 0; done < 30000; ++call)
    {
        const int n = std::min (sizes[call % 10], 30000 - done);
        const float* x = pairs.data() + 2 * done;

        // What the stage does at the start of a call: the detector's loop takes the filters
        // through what they were left behind on.
        if (resting.samplesBehind() > 0)
        {
            auto run = resting.start();
            for (int i = 0; i < resting.samplesBehind(); ++i)
                run.advance (Float4::loadPairTwice (resting.behindSignal() + 2 * i));
            resting.finish (run);
            resting.caughtUp();
        }

        // Silent in runs of 1 to 9 calls, now and then.
        const bool silent = (call / 3) % 4 != 0 && call % 7 != 0;
        auto a = always.start();
        auto b = resting.start();
        for (int i = 0; i < n; ++i)
        {
            const Float4 expected = a.wet (Float4::loadPairTwice (x + 2 * i), weights, neutral);
            if (silent)
                continue;
            const Float4 got = b.wet (Float4::loadPairTwice (x + 2 * i), weights, neutral);
            ASSERT_EQ (bitsOf (expected.first()), bitsOf (got.first())) << done + i;
            ASSERT_EQ (bitsOf (expected.second()), bitsOf (got.second())) << done + i;
            ++heard;
        }
        always.finish (a);
        if (silent)
            resting.fallBehind (x, n);
        else
            resting.finish (b);
        done += n;
    }
    EXPECT_GT (heard, 5000);
}
