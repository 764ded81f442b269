// The upward stage built without optimisation, as a debug build has it: there the compiler
// inlines only what it must, so a piece of lane arithmetic that the forms built for AVX2 and
// AVX-512 call out of line would show here, as a crash or as output that parts from the
// baseline form's. Every form this processor has is held to the baseline, bit for bit.

#include "processor/stage/UpStage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace
{
using vx03::UpParams;
using vx03::UpStage;

struct FormsCase
{
    const char* name;
    int blockSize;
    bool stereo;
};

// Noise under a slow swell, with a NaN and a burst far above full scale; the character, the
// input gain and dry-through change on the way, so that the weights and the gains glide.
std::vector<float> runStage (UpStage::Form form, const FormsCase& c, bool& formAvailable)
{
    UpStage stage;
    stage.limitForm (form);
    formAvailable = stage.getForm() == form;
    if (! formAvailable)
        return {};

    UpParams p;
    p.thresholdDb = -30.0f;
    p.floorDb = -70.0f;
    p.rangeDb = 24.0f;
    p.detectorHpfHz = 120.0f;
    stage.prepare (48000.0, p);

    std::vector<float> out;
    std::vector<float> left ((size_t) c.blockSize), right ((size_t) c.blockSize);
    std::uint32_t random = 1;
    const int total = 48000;
    for (int done = 0, call = 0; done < total; done += c.blockSize, ++call)
    {
        p.character = (done / 6000) % 3;
        p.inputDb = (done / 9000) % 2 == 0 ? 0.0f : 6.0f;
        p.dryThrough = (done / 20000) % 2 == 1;
        p.focus = (done / 16000) % 2 == 0 ? 30.0f : -60.0f;
        p.releaseMs = (done / 12000) % 2 == 0 ? 1000.0f : 150.0f;
        for (int i = 0; i < c.blockSize; ++i)
        {
            random = random * 1664525u + 1013904223u;
            const float swell = 0.5f * (1.0f + std::sin (0.0004f * (float) (done + i)));
            left[(size_t) i] = swell * swell * swell * ((float) (random >> 8) / 8388608.0f - 1.0f);
            right[(size_t) i] = -0.7f * left[(size_t) i];
        }
        if (call == 40)
            left[0] = std::numeric_limits<float>::quiet_NaN();
        if (call == 70)
            right[0] = 3.0e6f;

        vx03::UpStats stats;
        stage.process (left.data(), c.stereo ? right.data() : nullptr, c.blockSize, p, stats);
        out.insert (out.end(), left.begin(), left.end());
        if (c.stereo)
            out.insert (out.end(), right.begin(), right.end());
        out.push_back (stats.peakLiftDb);
    }
    return out;
}

class StageFormsUnoptimised : public ::testing::TestWithParam<FormsCase> {};

TEST_P (StageFormsUnoptimised, EveryFormGivesTheBaselineFormsBits)
{
    bool available = false;
    const auto baseline = runStage (UpStage::Form::baseline, GetParam(), available);
    ASSERT_TRUE (available);

    int compared = 0;
    for (const auto& [form, name] : { std::pair (UpStage::Form::avx2, "AVX2"), std::pair (UpStage::Form::avx512, "AVX-512") })
    {
        const auto wide = runStage (form, GetParam(), available);
        if (! available)
            continue;
        ASSERT_EQ (wide.size(), baseline.size());
        size_t differing = 0;
        for (size_t i = 0; i < wide.size(); ++i)
            differing += std::memcmp (&wide[i], &baseline[i], sizeof (float)) != 0 ? 1 : 0;
        EXPECT_EQ (differing, 0u) << name << " form: " << differing << " values differ";
        ++compared;
    }
    if (compared == 0)
        GTEST_SKIP() << "this processor has no wide form";
}

INSTANTIATE_TEST_SUITE_P (Calls, StageFormsUnoptimised, ::testing::Values (
    FormsCase { "stereoOneSample",     1,   true },
    FormsCase { "stereo37",            37,  true },
    FormsCase { "stereo64",            64,  true },
    FormsCase { "mono100",             100, false },
    FormsCase { "stereo512",           512, true }),
    [] (const ::testing::TestParamInfo<FormsCase>& info) { return std::string (info.param.name); });
} // namespace
