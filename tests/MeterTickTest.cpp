#include "ProcessorHarness.h"

#include "editor/MeterTick.h"
#include "processor/ParameterIds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

using vx03::MeterSnapshot;
using vx03ui::MeterTickState;

namespace
{
constexpr std::uint32_t framesPerTick = 768;   // 16 ms at 48 kHz

/** What a tick takes when the audio is a steady sine of the given peak in both channels of
    the input and the output. */
MeterSnapshot sine (float peakDb)
{
    MeterSnapshot m;
    m.inputPeakDb = m.outputPeakDb = peakDb;
    const double meanSquare = std::pow (10.0, peakDb / 10.0) / 2.0;
    for (int ch = 0; ch < 2; ++ch)
        m.inputSumSquares[ch] = m.outputSumSquares[ch] = meanSquare * framesPerTick;
    m.sampleCount = framesPerTick;
    return m;
}

MeterSnapshot silence()
{
    MeterSnapshot m;
    m.sampleCount = framesPerTick;
    return m;
}

MeterSnapshot withInputPeak (MeterSnapshot m, float db)  { m.inputPeakDb = db;  return m; }
MeterSnapshot withOutputPeak (MeterSnapshot m, float db) { m.outputPeakDb = db; return m; }
MeterSnapshot withLift (MeterSnapshot m, float db)       { m.liftPeakDb = db;   return m; }

struct Check
{
    int tick;
    const char* what;
    float (*read) (const MeterTickState&);
    float expected;
    float tolerance = 0.0f;
};

float inputPeak (const MeterTickState& s)    { return s.inputPeak; }
float inputHold (const MeterTickState& s)    { return s.inputHold; }
float outputCurve (const MeterTickState& s)  { return s.outputCurve; }
float quietTicks (const MeterTickState& s)   { return (float) s.quietTicks; }
float audioPresent (const MeterTickState& s) { return s.audioPresent() ? 1.0f : 0.0f; }
float vuLevel (const MeterTickState& s)      { return s.vuLevel; }
float vuNeedle (const MeterTickState& s)     { return s.vuNeedle; }
float liftLevel (const MeterTickState& s)    { return s.liftLevel; }
float liftNeedle (const MeterTickState& s)   { return s.liftNeedle; }
float liftLed (const MeterTickState& s)      { return (float) s.liftLedHold; }
float rightLed (const MeterTickState& s)     { return (float) s.rightLedHold; }
float gainReduction (const MeterTickState& s) { return s.gainReduction; }
float grNeedle (const MeterTickState& s)     { return s.grNeedle; }
float leftLed (const MeterTickState& s)      { return (float) s.leftLedHold; }

struct Scenario
{
    const char* name;
    std::function<MeterSnapshot (int tick)> feed;
    std::vector<Check> checks;
    bool compressorIn = true;
    bool sourceIsInput = false;
};

void PrintTo (const Scenario& s, std::ostream* os) { *os << s.name; }

class MeterBallisticsTable : public ::testing::TestWithParam<Scenario> {};
} // namespace

TEST_P (MeterBallisticsTable, FollowsTheTakenMeters)
{
    const auto& scenario = GetParam();
    int lastTick = 0;
    for (const auto& c : scenario.checks)
        lastTick = std::max (lastTick, c.tick);

    MeterTickState s;
    for (int tick = 0; tick <= lastTick; ++tick)
    {
        vx03ui::stepMeters (s, scenario.feed (tick), scenario.compressorIn, scenario.sourceIsInput);

        // What holds on every tick of every scenario.
        ASSERT_GE (s.inputHold, s.inputPeak) << "tick " << tick;
        ASSERT_GE (s.inputPeak, -120.0f) << "tick " << tick;
        ASSERT_TRUE (s.quietTicks >= 0 && s.quietTicks <= 90) << "tick " << tick;
        ASSERT_TRUE (s.inputHoldTicks >= 0 && s.inputHoldTicks <= 91) << "tick " << tick;
        ASSERT_TRUE (s.vuNeedle >= -24.0f && s.vuNeedle <= 6.0f) << "tick " << tick;
        for (float v : { s.gainReduction, s.inputCurve, s.outputCurve, s.liftLevel, s.liftNeedle, s.grNeedle, s.vuLevel })
            ASSERT_TRUE (std::isfinite (v)) << "tick " << tick;

        for (const auto& c : scenario.checks)
        {
            if (c.tick == tick)
            {
                EXPECT_NEAR (c.read (s), c.expected, c.tolerance) << c.what << " at tick " << tick;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Ticks, MeterBallisticsTable, ::testing::Values (
    // A -3 dBFS input spike, then silence: the peak falls 0.6 dB per tick; the hold stays for
    // 90 ticks, then falls 0.5 dB per tick; -3 is not above -1, so no LED.
    Scenario { "SpikeThenSilence",
               [] (int tick) { return tick == 0 ? withInputPeak (silence(), -3.0f) : silence(); },
               { { 0, "input peak", inputPeak, -3.0f }, { 1, "input peak", inputPeak, -3.6f, 1.0e-5f },
                 { 91, "input peak", inputPeak, -57.6f, 1.0e-3f },
                 { 0, "hold", inputHold, -3.0f }, { 90, "hold", inputHold, -3.0f },
                 { 91, "hold", inputHold, -3.5f }, { 92, "hold", inputHold, -4.0f },
                 { 400, "hold", inputHold, -120.0f }, { 0, "right LED", rightLed, 0.0f } },
               true, true },

    // A steady sine peaking at -18 dBFS reads 0 VU; one at full scale stops at +6.
    Scenario { "SineAtMinus18", [] (int) { return sine (-18.0f); },
               { { 0, "VU level", vuLevel, -18.0f, 0.01f }, { 200, "VU needle", vuNeedle, 0.0f, 0.01f } } },
    Scenario { "SineAtFullScale", [] (int) { return sine (0.0f); },
               { { 0, "VU level", vuLevel, 0.0f, 0.01f }, { 200, "VU needle", vuNeedle, 6.0f, 0.01f } } },
    Scenario { "SineFollowsTheChosenSource",
               [] (int) { auto m = sine (-18.0f); m.outputSumSquares[1] *= 100.0; return m; },
               { { 200, "VU needle", vuNeedle, 0.0f, 0.01f } }, true, true },
    Scenario { "LouderChannelCounts",
               [] (int) { auto m = sine (-38.0f); m.outputSumSquares[1] *= 100.0; return m; },
               { { 200, "VU needle", vuNeedle, 0.0f, 0.01f } } },

    // 90 ticks at or below -70 dBFS mean no audio: the needle falls to -24 whatever the sums say.
    Scenario { "QuietInputMeansNoAudio", [] (int) { return withInputPeak (sine (-6.0f), -70.0f); },
               { { 88, "quiet ticks", quietTicks, 89.0f }, { 88, "audio present", audioPresent, 1.0f },
                 { 89, "audio present", audioPresent, 0.0f }, { 300, "VU needle", vuNeedle, -24.0f, 0.01f },
                 { 100000, "quiet ticks", quietTicks, 90.0f } } },
    Scenario { "OneLouderTickBringsAudioBack",
               [] (int tick) { return withInputPeak (silence(), tick == 150 ? -69.0f : -80.0f); },
               { { 149, "audio present", audioPresent, 0.0f }, { 150, "quiet ticks", quietTicks, 0.0f },
                 { 150, "audio present", audioPresent, 1.0f }, { 239, "audio present", audioPresent, 1.0f },
                 { 240, "audio present", audioPresent, 0.0f } } },

    // No frames since the last tick: the VU level stays, the needle goes on toward it.
    Scenario { "TickWithoutSamplesKeepsTheLevel",
               [] (int tick) { return tick == 0 ? sine (-18.0f) : MeterSnapshot {}; },
               { { 60, "VU level", vuLevel, -18.0f, 0.01f }, { 60, "VU needle", vuNeedle, 0.0f, 0.01f } } },

    // An output peak above -1 dBFS holds the right meter's LED for 30 ticks.
    Scenario { "OutputPeakLightsTheLed",
               [] (int tick) { return tick == 0 ? withOutputPeak (silence(), -0.5f) : silence(); },
               { { 0, "right LED", rightLed, 30.0f }, { 29, "right LED", rightLed, 1.0f },
                 { 30, "right LED", rightLed, 0.0f }, { 1, "output curve", outputCurve, -59.235f, 0.01f } } },

    // Lift rises by 0.55 and falls by 0.1 of the way per tick; the needle follows by 0.23.
    Scenario { "LiftRisesFastFallsSlowly",
               [] (int tick) { return withLift (silence(), tick == 0 ? 10.0f : 0.0f); },
               { { 0, "lift", liftLevel, 5.5f, 1.0e-5f }, { 0, "lift needle", liftNeedle, 1.265f, 1.0e-5f },
                 { 1, "lift", liftLevel, 4.95f, 1.0e-5f } } },
    Scenario { "LiftAboveFifteenLightsItsLed", [] (int) { return withLift (silence(), 20.0f); },
               { { 0, "lift LED", liftLed, 0.0f }, { 1, "lift LED", liftLed, 30.0f },
                 { 100, "lift needle", liftNeedle, 20.0f, 0.01f } } },

    // With the compressor out the lift needle goes to 0, but the LED still follows the lift.
    Scenario { "CompressorOutSendsTheLiftNeedleHome", [] (int) { return withLift (silence(), 20.0f); },
               { { 100, "lift needle", liftNeedle, 0.0f }, { 1, "lift LED", liftLed, 30.0f } }, false },

    Scenario { "GainReduction",
               [] (int) { auto m = silence(); m.gainReductionDb = 20.0f; return m; },
               { { 0, "gain reduction", gainReduction, 11.0f, 1.0e-5f }, { 1, "left LED", leftLed, 30.0f },
                 { 100, "GR needle", grNeedle, 20.0f, 0.01f } } },

    // Values that are not finite never stick: they count as silence and as no lift.
    Scenario { "NonFiniteValuesAreIgnored",
               [] (int tick)
               {
                   auto m = tick % 2 == 0 ? sine (-18.0f) : MeterSnapshot {};
                   if (tick % 2 == 1)
                   {
                       const auto nan = std::numeric_limits<float>::quiet_NaN();
                       m.inputPeakDb = m.outputPeakDb = m.liftPeakDb = m.gainReductionDb = nan;
                       m.outputSumSquares[0] = std::numeric_limits<double>::infinity();
                       m.sampleCount = 10;
                   }
                   return m;
               },
               { { 201, "VU needle", vuNeedle, 0.0f, 0.01f }, { 201, "lift", liftLevel, 0.0f },
                 { 201, "input peak", inputPeak, -18.6f, 1.0e-4f } } }),
    [] (const ::testing::TestParamInfo<Scenario>& p) { return std::string (p.param.name); });

// The tick counter keeps within one period of every cadence: over many periods and across
// each wrap it picks exactly the ticks an unbounded count would.
TEST (MeterTickCount, CadencesKeepTheirStepAcrossTheWrap)
{
    int n = 0;
    for (long long unbounded = 0; unbounded < 100000; ++unbounded)
    {
        ASSERT_TRUE (n >= 0 && n < vx03ui::tickCyclePeriod);
        ASSERT_EQ (n % 6 == 0, unbounded % 6 == 0) << unbounded;               // key caps
        ASSERT_EQ (n % 2 == 0, unbounded % 2 == 0) << unbounded;               // harmonic bar
        ASSERT_EQ ((n + 1) % 5 == 0, (unbounded + 1) % 5 == 0) << unbounded;   // dimming
        ASSERT_EQ ((n + 1) % 2 == 0, (unbounded + 1) % 2 == 0) << unbounded;   // meter panels
        n = vx03ui::nextTickCount (n);
    }
    EXPECT_EQ (vx03ui::nextTickCount (-5), 0) << "a stray value restarts the cycle";
    EXPECT_EQ (vx03ui::nextTickCount (std::numeric_limits<int>::max()), 0);
}

// The whole exchange: a sine through the processor, the meters taken every 16 ms as the
// editor's timer takes them, and the needle reads it as the scale says.
TEST (MeterTick, ProcessedSineReadsItsLevelOnTheNeedle)
{
    const struct { float peakDb; float needle; } cases[] { { -18.0f, 0.0f }, { -28.0f, -10.0f }, { -1.0f, 6.0f } };
    for (const auto& c : cases)
    {
        vx03test::ProcessorHarness h;
        h.setPlain (vx03::ids::compress, 0.0f);   // out: the output is the input, delayed

        const auto amplitude = (float) std::pow (10.0, c.peakDb / 20.0);
        juce::AudioBuffer<float> buffer (2, (int) framesPerTick);
        juce::MidiBuffer midi;
        MeterTickState s;
        for (int tick = 0, done = 0; tick < 150; ++tick)
        {
            for (int i = 0; i < (int) framesPerTick; ++i, ++done)
            {
                const auto x = amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * done / 48000.0);
                buffer.setSample (0, i, x);
                buffer.setSample (1, i, x);
            }
            h.processor->processBlock (buffer, midi);
            vx03ui::stepMeters (s, h.processor->getMeters().take(), false);
        }
        EXPECT_NEAR (s.vuNeedle, c.needle, 0.05f) << c.peakDb << " dBFS";
        EXPECT_NEAR (s.inputPeak, c.peakDb, 0.05f) << c.peakDb << " dBFS";
        EXPECT_TRUE (s.audioPresent());
    }
}
