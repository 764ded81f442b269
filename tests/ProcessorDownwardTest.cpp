// How the processor carries the downward design: prepared on every preparation, its latency
// reported by the mode switch, and never heard.

#include "ProcessorHarness.h"
#include "TestNames.h"
#include "UpStageTestSignals.h"

#include "processor/ParameterIds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using vx03test::ProcessorHarness;

namespace
{
using Channels = std::vector<std::vector<float>>;

Channels stereoNotes (int n)
{
    return { vx03test::notes (n, 48000.0, 61), vx03test::notes (n, 48000.0, 62, 290.0) };
}

bool bitIdentical (const Channels& a, const Channels& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t ch = 0; ch < a.size(); ++ch)
        if (a[ch].size() != b[ch].size() || std::memcmp (a[ch].data(), b[ch].data(), a[ch].size() * sizeof (float)) != 0)
            return false;
    return true;
}
} // namespace

// The parameters that only the downward design reads, and "mode", change not one bit of what
// the product plays, whether they are set before the preparation or while audio runs.
TEST (ProcessorDownward, ProductAudioIgnoresTheDownwardParametersAndMode)
{
    struct Setting
    {
        const char* id;
        float value;
    };
    const Setting settings[] = {
        { vx03::ids::threshold, -30.0f }, { vx03::ids::weight, 100.0f }, { vx03::ids::attack, 0.5f },
        { vx03::ids::release, 1200.0f },  { vx03::ids::ratio, 4.0f },    { vx03::ids::mix, 0.0f },
        { vx03::ids::sidechain, 300.0f }, { vx03::ids::mode, 1.0f },
    };
    const int n = 48000 * 2;
    const std::vector<int> blocks { 512, 100, 7, 4096 };

    auto reference = stereoNotes (n);
    ProcessorHarness plain;
    plain.process (reference, blocks);

    const auto check = [&] (const char* what, auto&& set)
    {
        // Set before the preparation, which reads the downward parameters.
        ProcessorHarness before (48000.0, 512, false);
        set (before);
        before.processor->prepareToPlay (48000.0, 512);
        auto a = stereoNotes (n);
        before.process (a, blocks);
        EXPECT_TRUE (bitIdentical (a, reference)) << what << " before preparing";

        // Changed half-way through.
        ProcessorHarness during;
        auto b = stereoNotes (n);
        Channels first { std::vector<float> (b[0].begin(), b[0].begin() + n / 2), std::vector<float> (b[1].begin(), b[1].begin() + n / 2) };
        Channels second { std::vector<float> (b[0].begin() + n / 2, b[0].end()), std::vector<float> (b[1].begin() + n / 2, b[1].end()) };
        during.process (first, blocks);
        set (during);
        during.process (second, blocks);
        for (size_t ch = 0; ch < 2; ++ch)
        {
            first[ch].insert (first[ch].end(), second[ch].begin(), second[ch].end());
        }
        EXPECT_TRUE (bitIdentical (first, reference)) << what << " while playing";
    };

    for (const auto& s : settings)
        check (s.id, [&s] (ProcessorHarness& h) { h.setPlain (s.id, s.value); });
    check ("all of them", [&settings] (ProcessorHarness& h)
    {
        for (const auto& s : settings)
            h.setPlain (s.id, s.value);
    });
}

struct PreparationCase
{
    const char* name;
    double rate;
    int stages, latency;
};

class ProcessorDownwardRates : public ::testing::TestWithParam<PreparationCase> {};

// Every common rate prepares the downward stage on the processor's oversampler, and the mode
// switch reports that oversampler's latency in place of the look-ahead.
TEST_P (ProcessorDownwardRates, PreparationCompletesAndTheModeSwitchReportsItsLatency)
{
    const auto& c = GetParam();
    ProcessorHarness h (c.rate, 512);
    const auto& stage = h.processor->getDownStage();
    EXPECT_TRUE (stage.isPrepared());
    EXPECT_EQ (stage.getOversamplingStages(), c.stages);
    EXPECT_EQ (stage.getLatencySamples(), c.latency);
    EXPECT_NE (h.processor->getLatencySamples(), c.latency);   // the look-ahead is reported until then

    Channels audio { vx03test::notes (8192, c.rate, 70), vx03test::notes (8192, c.rate, 71) };
    h.process (audio, { 512 });
    for (const auto& ch : audio)
        for (float y : ch)
            ASSERT_TRUE (std::isfinite (y));

    h.processor->switchMode (0);
    EXPECT_EQ (h.processor->getLatencySamples(), c.latency);
}

INSTANTIATE_TEST_SUITE_P (Rates, ProcessorDownwardRates, ::testing::Values (
    PreparationCase { "Hz8000", 8000.0, 2, 6 },     PreparationCase { "Hz11025", 11025.0, 2, 6 },
    PreparationCase { "Hz16000", 16000.0, 2, 6 },   PreparationCase { "Hz22050", 22050.0, 2, 6 },
    PreparationCase { "Hz32000", 32000.0, 2, 6 },   PreparationCase { "Hz44100", 44100.0, 2, 6 },
    PreparationCase { "Hz48000", 48000.0, 2, 6 },   PreparationCase { "Hz88200", 88200.0, 1, 4 },
    PreparationCase { "Hz96000", 96000.0, 1, 4 },   PreparationCase { "Hz176400", 176400.0, 1, 4 },
    PreparationCase { "Hz192000", 192000.0, 1, 4 }),
    vx03test::NameOfCase {});
