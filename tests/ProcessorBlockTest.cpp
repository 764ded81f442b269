/*
 * Runs whole blocks of audio through the processor and checks samples, latency and meters.
 * ProcessorHarness owns the processor and feeds it in blocks of the given sizes; process() works
 * in place, so tests that need the input keep a copy. Its third constructor argument, when false,
 * leaves out the preparation, for tests that must set a bus layout, a trace or an odd sample rate
 * first. Many numbers here follow from the look-ahead, 72 samples at 48 kHz, by which the output
 * trails the input.
 */
#include "ProcessorHarness.h"
#include "TestNames.h"
#include "UpStageTestSignals.h"

#include "processor/ParameterIds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using vx03test::ProcessorHarness;

namespace
{
// One vector per channel, each n samples long. The channels get different arguments, so the tests
// don't run on two copies of one signal.
std::vector<std::vector<float>> stereoNotes (int n, double rate = 48000.0)
{
    return { vx03test::notes (n, rate, 21), vx03test::notes (n, rate, 22, 290.0) };
}
} // namespace

// The grid is counted from the preparation, not from the host's blocks, so any block size gives
// the same samples.
TEST (ProcessorBlock, OutputIsIndependentOfTheHostBlockSize)
{
    const int n = 48000 * 5;
    auto steady = stereoNotes (n);
    // Copied before any processing, since process() overwrites its argument.
    auto ragged = steady;

    ProcessorHarness a, b;
    for (auto* h : { &a, &b })
    {
        h->setPlain (vx03::ids::colour, 2.0f);
        h->setPlain (vx03::ids::upFocus, -40.0f);
        h->setPlain (vx03::ids::upRange, 14.0f);
    }
    a.process (steady, { 512 });
    // The sizes include single samples, 63, 64 and 65, one more than 512, and 4096, so block edges
    // fall at many offsets.
    b.process (ragged, { 1, 7, 64, 100, 513, 4096, 3, 2047, 63, 65, 1000 });

    // Exact equality on purpose: a smoother or detector that restarted or stepped once per host
    // block would already differ in the last bits.
    EXPECT_EQ (steady[0], ragged[0]);
    EXPECT_EQ (steady[1], ragged[1]);
}

namespace
{
// In a namespace of this file's own: another file's RateCase has other fields.
struct RateCase
{
    double rate;
    int latency;
};

class ProcessorLatency : public ::testing::TestWithParam<RateCase> {};
} // namespace

TEST_P (ProcessorLatency, ReportsTheLookAheadAfterPreparation)
{
    ProcessorHarness h (GetParam().rate);
    EXPECT_EQ (h.processor->getLatencySamples(), GetParam().latency);
}

// The latency is 1.5 ms in whole samples: 44100 * 0.0015 = 66.15 gives 66, and 22050 gives 33.
INSTANTIATE_TEST_SUITE_P (Rates, ProcessorLatency, ::testing::Values (
    RateCase { 22050.0, 33 }, RateCase { 44100.0, 66 }, RateCase { 48000.0, 72 },
    RateCase { 96000.0, 144 }, RateCase { 192000.0, 288 }),
    [] (const ::testing::TestParamInfo<RateCase>& test) { return vx03test::rateName (test.param.rate); });

TEST (ProcessorBlock, UnpreparedOrUnusableRatePassesAudioUnchanged)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // -1 marks the run that is never prepared. NaN differs from -1 as well, so it does reach
    // prepareToPlay. 1e12 is finite but still has to be refused.
    for (double rate : { -1.0, 0.0, nan, std::numeric_limits<double>::infinity(), 1.0e12 })
    {
        ProcessorHarness h (48000.0, 512, false);
        if (rate != -1.0)
            h.processor->prepareToPlay (rate, 512);
        auto audio = stereoNotes (4096);
        const auto original = audio;
        h.process (audio, { 512 });
        EXPECT_EQ (audio, original) << rate;
        EXPECT_EQ (h.processor->getLatencySamples(), 0);
        // A count of 0 shows that the pass-through skips the meters too.
        EXPECT_EQ (h.processor->getMeters().peek().sampleCount, 0u);
    }

    // A usable rate afterwards prepares as usual.
    ProcessorHarness h (48000.0, 512, false);
    // The refused rate must leave nothing behind that blocks the next preparation.
    h.processor->prepareToPlay (0.0, 512);
    h.processor->prepareToPlay (44100.0, 512);
    EXPECT_EQ (h.processor->getLatencySamples(), 66);
}

TEST (ProcessorBlock, NonFiniteInputIsZeroedBeforeAnythingSeesIt)
{
    // Each kind of bad sample is written to both channels, one sample apart: 1000 and 1001, then
    // 8919 and 8920, then 16838 and 16839. A replacement that zeroed both channels at once would
    // differ from the clean copy.
    const float bad[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity() };
    auto dirty = stereoNotes (48000);
    auto clean = dirty;
    for (size_t k = 0; k < 3; ++k)
        for (size_t ch = 0; ch < 2; ++ch)
        {
            dirty[ch][1000 + 7919 * k + ch] = bad[k];
            clean[ch][1000 + 7919 * k + ch] = 0.0f;
        }

    ProcessorHarness a, b;
    a.process (dirty, { 512 });
    b.process (clean, { 512 });
    // NaN never equals itself, so this comparison also fails if one is left in the output.
    EXPECT_EQ (dirty, clean);
}

TEST (ProcessorBlock, HugeInputIsClippedAndLeavesTheStageHealthy)
{
    ProcessorHarness h;
    std::vector<std::vector<float>> audio (2, std::vector<float> (9600));
    for (size_t i = 0; i < audio[0].size(); ++i)
    {
        // All of these are finite: the second channel climbs to 9599 * 1e34, about 9.6e37, still
        // below the largest float of about 3.4e38.
        audio[0][i] = (i % 3 == 0 ? -1.0f : 1.0f) * 1.0e30f;
        audio[1][i] = (float) i * 1.0e34f;
    }
    h.process (audio, { 512 });
    for (const auto& ch : audio)
        for (float y : ch)
            ASSERT_TRUE (std::isfinite (y) && std::abs (y) <= 64.0f) << y;

    // Quiet material afterwards is lifted as usual, once the burst has left the look-ahead.
    auto quiet = stereoNotes (48000);
    h.process (quiet, { 512 });
    // The first 72 samples still belong to the burst, which leaves the look-ahead only now.
    for (const auto& ch : quiet)
        for (size_t i = 72; i < ch.size(); ++i)
            ASSERT_TRUE (std::isfinite (ch[i]) && std::abs (ch[i]) < 1.0f) << i;
    // Finite output alone would also come from a stage stuck at no gain, so the lift has to be
    // seen working again.
    EXPECT_GT (h.processor->getMeters().peek().liftPeakDb, 1.0f);
}

TEST (ProcessorBlock, HugeInputWithGainKeepsTheMetersFinite)
{
    ProcessorHarness h;
    h.setPlain (vx03::ids::input, 24.0f);   // x 15.8: 3e38 overflows a float product
    std::vector<std::vector<float>> audio (2, std::vector<float> (1024, 3.0e38f));
    h.process (audio, { 512 });

    const auto m = h.processor->getMeters().take();
    EXPECT_TRUE (std::isfinite (m.inputPeakDb));
    // The largest float is about 770.6 dB, so a reading above 760 means the peak was held there
    // and not dropped to a low fallback.
    EXPECT_GT (m.inputPeakDb, 760.0f);   // held at the largest float
    // The sums are doubles: the square of 3.4e38 is about 1.2e77, far beyond a float but no
    // problem here.
    for (double sum : m.inputSumSquares)
        EXPECT_TRUE (std::isfinite (sum));
    EXPECT_TRUE (std::isfinite (m.outputPeakDb));
    EXPECT_TRUE (std::isfinite (m.louderMeanSquare (true)));
}

TEST (ProcessorBlock, OutputIsClippedTo64)
{
    ProcessorHarness h;
    h.setPlain (vx03::ids::output, 24.0f);
    h.setPlain (vx03::ids::gainMode, 0.0f);   // unlinked: +24 dB reaches the output
    // Twenty blocks of a steady level let the gain settle. 10 * 15.8 is about 158, well above the
    // limit of 64.
    h.processConstant (10.0f, 20);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), -10.0f, 512);
    h.processor->processBlock (buffer, midi);
    // Only the end of the block is checked, because the first 72 output samples still come from
    // the positive input before it.
    EXPECT_EQ (buffer.getSample (0, 511), -64.0f);
    EXPECT_EQ (buffer.getSample (1, 511), -64.0f);
}

TEST (ProcessorBlock, ChannelsBeyondTheSecondAreCleared)
{
    ProcessorHarness h;
    std::vector<std::vector<float>> audio (4, vx03test::notes (4096, 48000.0, 1));
    h.process (audio, { 512 });
    for (size_t ch = 2; ch < 4; ++ch)
        for (float y : audio[ch])
            ASSERT_EQ (y, 0.0f);
    // Makes sure that the first channel wasn't cleared along with the extra ones.
    EXPECT_NE (audio[0], std::vector<float> (4096, 0.0f));
}

TEST (ProcessorBlock, MonoLayoutProcessesOneChannelAndMetersItTwice)
{
    ProcessorHarness h (48000.0, 512, false);
    juce::AudioProcessor::BusesLayout mono;
    mono.inputBuses.add (juce::AudioChannelSet::mono());
    mono.outputBuses.add (juce::AudioChannelSet::mono());
    // The layout has to be set before prepareToPlay, hence the harness without preparation.
    ASSERT_TRUE (h.processor->setBusesLayout (mono));
    h.processor->prepareToPlay (48000.0, 512);

    std::vector<std::vector<float>> audio { vx03test::notes (4800, 48000.0, 2) };
    h.process (audio, { 480 });
    const auto m = h.processor->getMeters().take();
    EXPECT_GT (m.inputSumSquares[0], 0.0);
    // The single channel fills both meter slots, so readers of a stereo pair need no special case.
    // The count stays at 4800 samples and isn't doubled.
    EXPECT_EQ (m.inputSumSquares[0], m.inputSumSquares[1]);
    EXPECT_EQ (m.outputSumSquares[0], m.outputSumSquares[1]);
    EXPECT_EQ (m.sampleCount, 4800u);
}

TEST (ProcessorBlock, MetersFollowTheBlock)
{
    ProcessorHarness h;
    h.setPlain (vx03::ids::input, 6.0f);
    auto& meters = h.processor->getMeters();

    // Silence: no logarithm of 0, but the sums and the count still move.
    h.processConstant (0.0f, 2);
    auto m = meters.take();
    // -120 is the meter's floor, reported in place of the minus infinity that silence would give.
    EXPECT_EQ (m.inputPeakDb, -120.0f);
    EXPECT_EQ (m.outputPeakDb, -120.0f);
    EXPECT_EQ (m.sampleCount, 1024u);

    // A constant 0.25 with +6 dB of input gain meters about -6 dBFS in, twice per channel squared.
    h.processConstant (0.25f, 1);
    // 6 dB as a factor: 10^(6/20) = 1.995. The input is metered after this gain, so 0.25 becomes
    // 0.499, or -6.04 dB, and 512 samples sum to about 127.4.
    const double g = std::pow (10.0, 0.3);
    m = meters.take();
    EXPECT_NEAR (m.inputPeakDb, 20.0 * std::log10 (0.25 * g), 1.0e-4);
    EXPECT_NEAR (m.inputSumSquares[1], 512.0 * std::pow (0.25 * g, 2.0), 1.0e-3);
    EXPECT_NEAR (m.louderMeanSquare (true), std::pow (0.25 * g, 2.0), 1.0e-6);
    EXPECT_EQ (meters.getWeight(), -120.0f);

    // A quiet signal is lifted, and the lift is published.
    h.processConstant (0.004f, 200);
    // 0.004 is -48 dB, or -42 dB after the input gain. That lies between the default up floor of
    // -50 and up threshold of -26, where the stage lifts.
    EXPECT_GT (meters.take().liftPeakDb, 3.0f);
}

struct LayoutCase
{
    juce::AudioChannelSet in, out;
    bool supported;
};

TEST (ProcessorBlock, AcceptsMatchingMonoOrStereoOnly)
{
    using S = juce::AudioChannelSet;
    // Input and output must match and be mono or stereo. Equal layouts with three, four or no
    // channels are refused as well.
    const LayoutCase cases[] = {
        { S::mono(), S::mono(), true },   { S::stereo(), S::stereo(), true },
        { S::mono(), S::stereo(), false }, { S::stereo(), S::mono(), false },
        { S::createLCR(), S::createLCR(), false }, { S::quadraphonic(), S::quadraphonic(), false },
        { S::disabled(), S::disabled(), false },
    };
    // One processor serves all rows, since checkBusesLayoutSupported only asks and applies
    // nothing.
    VX03AudioProcessor processor;
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.supported)
            << c.in.getDescription() << " -> " << c.out.getDescription();
    }
}

TEST (ProcessorBlock, BypassAndCompressorOutPassTheDelayedInput)
{
    // Two ways to the same dry signal: bypass switched on, or the compressor switched off.
    for (auto* id : { vx03::ids::bypass, vx03::ids::compress })
    {
        ProcessorHarness h;
        h.setPlain (id, id == vx03::ids::bypass ? 1.0f : 0.0f);
        auto audio = stereoNotes (48000);
        const auto input = audio;
        // The output is compared with the input 72 samples earlier, so a host's delay compensation
        // still fits in both states. Half a second is about 17 time constants, which leaves some
        // 6e-8 of the glide, below the relative tolerance of 1e-6; the added 1e-9 covers samples
        // near 0.
        h.process (audio, { 512 });
        // Dry-through glides in with a 30 ms one-pole; after half a second it is complete.
        for (size_t i = 24000; i < input[0].size(); ++i)
            ASSERT_NEAR (audio[0][i], input[0][i - 72], 1.0e-6f * std::abs (input[0][i - 72]) + 1.0e-9f) << id << " " << i;
    }
}

// A host that pushes a NaN or an infinity into a parameter gets no NaN back: the snapshot falls
// back to the parameter's default or clamps to its range.
TEST (ProcessorBlock, NonFiniteParameterValuesNeverReachTheAudio)
{
    ProcessorHarness h;
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    auto& params = h.processor->getParameterTree();
    // Alternates the bad values along the list: input gets NaN, output infinity, upThreshold NaN
    // and so on.
    int k = 0;
    for (auto* id : { vx03::ids::input, vx03::ids::output, vx03::ids::upThreshold, vx03::ids::upFloor,
                      vx03::ids::upRange, vx03::ids::upRatio, vx03::ids::upFocus, vx03::ids::upRelease,
                      vx03::ids::upHpf, vx03::ids::upMix, vx03::ids::colour })
        params.getParameter (id)->setValue (k++ % 2 == 0 ? nan : inf);

    auto audio = stereoNotes (48000);
    h.process (audio, { 512 });
    for (const auto& ch : audio)
        for (float y : ch)
            ASSERT_TRUE (std::isfinite (y) && std::abs (y) <= 64.0f);
    const auto m = h.processor->getMeters().take();
    EXPECT_TRUE (std::isfinite (m.liftPeakDb));
    EXPECT_TRUE (std::isfinite (m.outputSumSquares[0]));
}

TEST (ProcessorBlock, PreparationIsTraced)
{
    // Declared before the harness, so it outlives the processor whose trace writes into it.
    juce::MemoryBlock lines;
    ProcessorHarness h (48000.0, 512, false);
    // Attached before the preparation, or its lines would be missed. The second argument, false,
    // starts the block afresh instead of appending.
    h.processor->getTrace()->attachStream (std::make_unique<juce::MemoryOutputStream> (lines, false));
    h.processor->prepareToPlay (44100.5, 256);
    const auto text = lines.toString();
    // The search starts at " ms" because the time in front of it differs from run to run. 44100.5
    // keeps its fraction, while 48000 below is written without a decimal point.
    EXPECT_TRUE (text.contains (" ms  prepareToPlay 44100.5 Hz, block 256\n")) << text;
    EXPECT_TRUE (text.contains (" ms  prepareToPlay done\n")) << text;
    h.processor->prepareToPlay (48000.0, 512);
    EXPECT_TRUE (lines.toString().contains (" ms  prepareToPlay 48000 Hz, block 512\n")) << lines.toString();
    // Detaches the stream while the memory block it writes to still exists.
    h.processor->getTrace()->attachStream (nullptr);
}
