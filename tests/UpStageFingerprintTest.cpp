// Pins the stage's output bit for bit: a hash of every output sample, every returned peak lift
// and the final state, for material and parameter moves that reach every path of the stage.
// A change of arithmetic, however small, changes the hash; a refactor must leave it alone.
//
// The pinned values hold for x86-64 with SSE arithmetic and glibc's maths library (the CI
// machine). Contracted multiply-adds (-mfma, -march=native) or another maths library round
// differently, so the comparison is skipped there.

#include "UpStageTestSignals.h"

#include "processor/stage/UpStage.h"

#include "TestNames.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#if defined(__x86_64__) && defined(__GLIBC__) && ! defined(__FMA__)
 #define VX03_PINNED_ARITHMETIC 1
#else
 #define VX03_PINNED_ARITHMETIC 0
#endif

using vx03::UpParams;
using vx03::UpStage;
using vx03::UpStats;

namespace
{
struct Fnv1a
{
    std::uint64_t value = 0xcbf29ce484222325ull;

    void add (const void* data, size_t size)
    {
        const auto* bytes = static_cast<const unsigned char*> (data);
        for (size_t i = 0; i < size; ++i)
            value = (value ^ bytes[i]) * 0x100000001b3ull;
    }
    void add (float x) { add (&x, sizeof x); }
};

// Settings before a call: the call's index, the parameters to change in place.
using Automation = void (*) (int call, UpParams&);

struct FingerprintCase
{
    const char* name;
    double rate;
    bool stereo;
    Automation automate;
    std::uint64_t hash;
};

// Three seconds of notes with a handful of hostile samples: a NaN, an infinity and a short
// burst far above full scale near the end.
std::vector<float> material (double rate, juce::int64 seed, double frequencyHz)
{
    auto x = vx03test::notes ((int) (rate * 3.0), rate, seed, frequencyHz);
    const auto at = [&x] (double fraction) -> float& { return x[(size_t) ((double) x.size() * fraction)]; };
    at (0.31) = std::numeric_limits<float>::quiet_NaN();
    at (0.52) = -std::numeric_limits<float>::infinity();
    for (int i = 0; i < 24; ++i)
        (&at (0.9))[i] = (i % 2 ? 1.0f : -1.0f) * 2.0e6f;
    return x;
}

std::uint64_t fingerprint (const FingerprintCase& c, UpStage& stage)
{
    auto left = material (c.rate, 21, 220.0);
    auto right = material (c.rate, 22, 331.0);

    UpParams p;
    c.automate (-1, p);
    stage.prepare (c.rate, p);

    // Call sizes around and across the stage's 64-sample chunks and its delay line.
    const int sizes[] = { 64, 64, 17, 64, 1, 130, 64, 33, 512, 5, 64 };
    Fnv1a hash;
    const int total = (int) left.size();
    for (int done = 0, call = 0; done < total; ++call)
    {
        c.automate (call, p);
        const int n = std::min (sizes[call % 11], total - done);
        UpStats stats;
        stage.process (left.data() + done, c.stereo ? right.data() + done : nullptr, n, p, stats);
        hash.add (stats.peakLiftDb);
        done += n;
    }

    hash.add (left.data(), left.size() * sizeof (float));
    if (c.stereo)
        hash.add (right.data(), right.size() * sizeof (float));
    hash.add (stage.getLiftDb());
    hash.add (stage.getAutoRate());
    hash.add (stage.getHistogram(), sizeof (int) * UpStage::numHistogramBins);
    return hash.value;
}

// Every 40 calls (about 50 ms at 48 kHz) a step of the schedule.
int stepOf (int call) { return call < 0 ? 0 : call / 40; }

void defaults (int, UpParams&) {}

void attackFocusFixedRelease (int call, UpParams& p)
{
    p.focus = -100.0f + 15.0f * (float) (stepOf (call) % 7);
    p.releaseMs = stepOf (call) % 3 == 2 ? 1000.0f : 140.0f;
    p.rangeDb = 18.0f;
}

void sustainFocusAutoRelease (int call, UpParams& p)
{
    p.focus = 100.0f - 20.0f * (float) (stepOf (call) % 4);
    p.releaseMs = 1000.0f;
    p.ratio = 3.0f;
}

// The voicing weights glide from one character to the next most of the time.
void characterGlide (int call, UpParams& p)
{
    p.character = stepOf (call) % 3;
    p.focus = 30.0f;
}

// Neutral long enough to settle (the Warm and Bite filters are then left behind call by call),
// then Warm, Neutral again and Bite: the filters catch up as their weights begin to glide.
void characterAfterRests (int call, UpParams& p)
{
    const int order[] = { 1, 0, 1, 2 };
    p.character = order[(stepOf (call) / 4) % 4];
    p.rangeDb = 18.0f;
}

void gainsMixAndDryThrough (int call, UpParams& p)
{
    const int s = stepOf (call);
    p.inputDb = (float) (s % 5) * 3.0f - 6.0f;
    p.outputDb = (float) (s % 3) * -2.0f;
    p.gainLink = s % 4 != 3;
    p.mix = 0.25f * (float) (s % 5);
    p.dryThrough = s % 6 == 5;
    p.character = 2;
}

void detectorFilterAndCurve (int call, UpParams& p)
{
    const int s = stepOf (call);
    p.detectorHpfHz = s % 4 == 0 ? 0.0f : 40.0f * (float) (s % 4);
    p.thresholdDb = -40.0f + (float) (s % 5) * 6.0f;
    p.floorDb = -70.0f + (float) (s % 3) * 8.0f;
    p.rangeDb = (float) (s % 4) * 8.0f;
    p.ratio = 1.2f + 0.7f * (float) (s % 5);
    p.character = 0;
}

// Parameters outside every range and not finite, as a careless caller might send them.
void hostileParameters (int call, UpParams& p)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    p.focus = stepOf (call) % 2 ? nan : -250.0f;
    p.rangeDb = 1000.0f;
    p.ratio = stepOf (call) % 3 ? 0.2f : nan;
    p.mix = 3.0f;
    p.detectorHpfHz = 1.0e7f;
    p.character = stepOf (call) % 2 ? -4 : 9;
}

class UpStageFingerprint : public ::testing::TestWithParam<FingerprintCase> {};

TEST_P (UpStageFingerprint, OutputBitsAreUnchanged)
{
#if VX03_PINNED_ARITHMETIC
    // Every form of the block routine that this processor has.
    using Form = UpStage::Form;
    for (const auto& [form, name] : { std::pair (Form::baseline, "baseline"), std::pair (Form::avx2, "AVX2"),
                                     std::pair (Form::avx512, "AVX-512") })
    {
        UpStage stage;
        stage.limitForm (form);
        if (stage.getForm() != form)
            continue;
        const auto hash = fingerprint (GetParam(), stage);
        EXPECT_EQ (hash, GetParam().hash) << name << " form, new fingerprint: 0x" << std::hex << hash;
    }
#else
    GTEST_SKIP() << "the pinned fingerprints hold for x86-64 SSE arithmetic with glibc only";
#endif
}

INSTANTIATE_TEST_SUITE_P (Settings, UpStageFingerprint, ::testing::Values (
    FingerprintCase { "defaults48kHz",                 48000.0, true,  defaults,                 0xfbe2012088c9c05eull },
    FingerprintCase { "defaultsMono44kHz",             44100.0, false, defaults,                 0x1d8bda545712554dull },
    FingerprintCase { "attackFocusFixedRelease96kHz",  96000.0, true,  attackFocusFixedRelease,  0x2235316962e4718full },
    FingerprintCase { "sustainFocusAutoRelease48kHz",  48000.0, true,  sustainFocusAutoRelease,  0x7ac66aaf558b2ecbull },
    FingerprintCase { "characterGlide192kHz",         192000.0, true,  characterGlide,           0x1f6f1322cc749928ull },
    FingerprintCase { "characterGlideMono48kHz",       48000.0, false, characterGlide,           0x529742b9bb351822ull },
    FingerprintCase { "characterAfterRests48kHz",      48000.0, true,  characterAfterRests,      0x9fc9038af33b34ecull },
    FingerprintCase { "characterAfterRestsMono44kHz",  44100.0, false, characterAfterRests,      0xda92b11a95b69b51ull },
    FingerprintCase { "gainsMixAndDryThrough44kHz",    44100.0, true,  gainsMixAndDryThrough,    0x3cf977d2beaedbe0ull },
    FingerprintCase { "detectorFilterAndCurve48kHz",   48000.0, true,  detectorFilterAndCurve,   0x17602a57bf0020bcull },
    FingerprintCase { "detectorFilterAndCurve8kHz",     8000.0, true,  detectorFilterAndCurve,   0xa07de0d478f4a86aull },
    FingerprintCase { "hostileParameters48kHz",        48000.0, true,  hostileParameters,        0x2e8fd30e5d47c06full }),
    vx03test::NameOfCase());
} // namespace
