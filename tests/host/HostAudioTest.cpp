#include "HostFixture.h"
#include "../TestNames.h"

#include <cmath>

namespace
{
struct RateCase
{
    double rate;
    int latency;   // 1.5 ms of look-ahead, rounded
};

class HostLatency : public ::testing::TestWithParam<RateCase> {};

// The plug-in announces a latency change through the component handler, which the host acts on
// from its message loop, as a real host does.
int latencyAfterMessages (juce::AudioPluginInstance& plugin, int expected)
{
    for (int i = 0; i < 100 && plugin.getLatencySamples() != expected; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    return plugin.getLatencySamples();
}
} // namespace

TEST_P (HostLatency, HostSeesTheLookAheadAsLatency)
{
    const auto [rate, latency] = GetParam();
    auto plugin = HostedPlugin::load (rate, 512);
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (rate, 512);
    EXPECT_EQ (latencyAfterMessages (*plugin, latency), latency);
    plugin->releaseResources();
}

INSTANTIATE_TEST_SUITE_P (Rates, HostLatency, ::testing::Values (
    RateCase { 44100.0, 66 }, RateCase { 48000.0, 72 }, RateCase { 96000.0, 144 }, RateCase { 192000.0, 288 }),
    [] (const ::testing::TestParamInfo<RateCase>& test) { return vx03test::rateName (test.param.rate); });

// Material well above the threshold is not lifted: the host gets its input back, delayed by the
// reported latency and otherwise untouched.
TEST (HostAudio, LoudSignalPassesUnchangedButForTheDelay)
{
    const double rate = 48000.0;
    const int block = 512, blocks = 40;
    auto plugin = HostedPlugin::load (rate, block);
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (rate, block);
    const int latency = latencyAfterMessages (*plugin, 72);
    ASSERT_EQ (latency, 72);

    // -6 dBFS, starting on its peak so the detector never sees a quiet onset.
    const auto input = [] (int ch, int i)
    {
        return 0.5f * (float) std::cos (2.0 * juce::MathConstants<double>::pi * (ch == 0 ? 1000.0 : 750.0) * i / 48000.0);
    };

    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    double worst = 0.0;
    for (int b = 0; b < blocks; ++b)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < block; ++i)
                buffer.setSample (ch, i, input (ch, b * block + i));
        plugin->processBlock (buffer, midi);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < block; ++i)
            {
                const int t = b * block + i - latency;
                const float expected = t < 0 ? 0.0f : input (ch, t);
                worst = std::max (worst, (double) std::abs (buffer.getSample (ch, i) - expected));
            }
    }
    EXPECT_LT (worst, 1.0e-6);
    plugin->releaseResources();
}
