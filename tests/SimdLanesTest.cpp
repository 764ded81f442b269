// The stage's arithmetic is written once over a lane type. These tests hold every form of it
// to the others bit for bit: one float at a time, the portable four-lane form that builds
// without SSE2, the SSE2 form this machine runs, and the eight lanes of the block routine's
// wider forms. A primitive that rounded, ordered or chose differently in one form would make
// the shipping output depend on the target.

#include "processor/stage/FastMath.h"
#include "processor/stage/LiftCurve.h"
#include "processor/stage/SimdLanes.h"
#include "processor/stage/WideLanes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

namespace
{
using namespace vx03;

// The same bits, or two NaNs: which NaN an addition of two NaNs gives depends on the order in
// which the compiler puts its operands, and nothing downstream can tell them apart. A NaN
// against a number still fails.
bool sameBits (float a, float b) { return std::memcmp (&a, &b, sizeof a) == 0 || (a != a && b != b); }

template <typename Lanes, size_t n>
void toArray (const Lanes& x, float (&out)[n])
{
    static_assert (sizeof (Lanes) == n * sizeof (float));
    alignas (32) float stored[n];
    x.store (stored);
    std::memcpy (out, stored, sizeof out);
}

// Values where forms can part: signed zeros, NaN, infinities, subnormals, the stage's own
// limits and knee points, and ordinary numbers.
std::vector<float> awkwardValues()
{
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    return { 0.0f, -0.0f, nan, -nan, inf, -inf, 1.0e-40f, -1.0e-40f, 1.0e-30f, 1.0e-6f, 1.0e-5f,
             0.5f, 1.0f, -1.0f, 3.0f, -3.0f, 2.9999998f, 7.25f, -120.0f, 1.0e5f, -1.0e5f, 2.0e6f, 3.0e38f };
}

// Runs op on float, on the portable lanes and (where built) on the SSE2 lanes and the eight
// wide lanes for every ordered pair of values, four or eight pairs at a time, and expects
// identical bits.
template <typename Op>
void expectEveryFormAgrees (const char* what, Op op, const std::vector<float>& values)
{
    std::vector<float> as, bs;
    for (float a : values)
        for (float b : values)
        {
            as.push_back (a);
            bs.push_back (b);
        }
    while (as.size() % 8 != 0)
    {
        as.push_back (1.0f);
        bs.push_back (1.0f);
    }

    for (size_t i = 0; i < as.size(); i += 4)
    {
        float portableOut[4];
        toArray (op (simd::portable::Float4::load (&as[i]), simd::portable::Float4::load (&bs[i])), portableOut);
#if VX03_SIMD_SSE2
        float sseOut[4];
        toArray (op (simd::sse::Float4::loadUnaligned (&as[i]), simd::sse::Float4::loadUnaligned (&bs[i])), sseOut);
#endif
        for (size_t k = 0; k < 4; ++k)
        {
            const float one = op (as[i + k], bs[i + k]);
            EXPECT_TRUE (sameBits (one, portableOut[k])) << what << " (" << as[i + k] << ", " << bs[i + k] << "): "
                                                         << one << " vs portable " << portableOut[k];
#if VX03_SIMD_SSE2
            EXPECT_TRUE (sameBits (one, sseOut[k])) << what << " (" << as[i + k] << ", " << bs[i + k] << "): "
                                                    << one << " vs SSE2 " << sseOut[k];
#endif
        }
    }

#if VX03_SIMD_WIDE
    for (size_t i = 0; i < as.size(); i += 8)
    {
        float wideOut[8];
        toArray (op (simd::Float8::load (&as[i]), simd::Float8::load (&bs[i])), wideOut);
        for (size_t k = 0; k < 8; ++k)
            EXPECT_TRUE (sameBits (op (as[i + k], bs[i + k]), wideOut[k]))
                << what << " (" << as[i + k] << ", " << bs[i + k] << "): " << op (as[i + k], bs[i + k])
                << " vs eight lanes " << wideOut[k];
    }
#endif
}

TEST (SimdLanes, EveryOperationGivesTheSameBitsInEveryForm)
{
    using namespace vx03::simd;
    const auto values = awkwardValues();

    expectEveryFormAgrees ("a + b", [] (auto a, auto b) { return a + b; }, values);
    expectEveryFormAgrees ("a - b", [] (auto a, auto b) { return a - b; }, values);
    expectEveryFormAgrees ("a * b", [] (auto a, auto b) { return a * b; }, values);
    expectEveryFormAgrees ("min", [] (auto a, auto b) { return min (a, b); }, values);
    expectEveryFormAgrees ("max", [] (auto a, auto b) { return max (a, b); }, values);
    expectEveryFormAgrees ("abs", [] (auto a, auto)
    {
        using vx03::simd::abs;   // not the C library's
        return abs (a);
    }, values);
    expectEveryFormAgrees ("a < b", [] (auto a, auto b) { return select (a < b, a, b); }, values);
    expectEveryFormAgrees ("a > b", [] (auto a, auto b) { return select (a > b, a, b); }, values);
    expectEveryFormAgrees ("a >= b", [] (auto a, auto b) { return zeroUnless (a >= b, b); }, values);
    expectEveryFormAgrees ("a <= b", [] (auto a, auto b) { return zeroUnless (a <= b, b); }, values);
    expectEveryFormAgrees ("either", [] (auto a, auto b) { return select (either (a < b, ordered (a - b)), a, b); }, values);
    expectEveryFormAgrees ("ordered", [] (auto a, auto b) { return zeroUnless (both (ordered (a), ordered (b)), a - b); }, values);
    expectEveryFormAgrees ("truncate", [] (auto a, auto) { return toFloat (truncate (a)); }, values);
    expectEveryFormAgrees ("bits", [] (auto a, auto b)
    {
        using V = decltype (a);
        using I = typename IntLanes<V>::Type;
        return floatOf (shiftRight (bitsOf (a), 3) - shiftRight (bitsOf (b), 2) + I (7));
    }, values);
    expectEveryFormAgrees ("shiftLeft", [] (auto a, auto) { return floatOf (shiftLeft (bitsOf (a), 5)); }, values);
}

// The fast logarithm and exponential over their working ranges, sampled densely.
TEST (SimdLanes, FastLogAndExpGiveTheSameBitsInEveryForm)
{
    std::vector<float> positive, exponents;
    for (float x = 1.0e-30f; x < 1.0e6f; x *= 1.37f)
        positive.push_back (x);
    for (float y = -125.0f; y < 125.0f; y += 0.731f)
        exponents.push_back (y);

    expectEveryFormAgrees ("log2", [] (auto a, auto) { return fastmath::log2 (a); }, positive);
    expectEveryFormAgrees ("gainToDb", [] (auto a, auto) { return fastmath::gainToDb (a); }, positive);
    expectEveryFormAgrees ("exp2", [] (auto a, auto) { return fastmath::exp2 (a); }, exponents);
    expectEveryFormAgrees ("dbToGain", [] (auto a, auto) { return fastmath::dbToGain (a); }, exponents);
}

// The static lift curve, with its knees and its fade, over the levels the stage sees.
TEST (SimdLanes, LiftCurveGivesTheSameBitsInEveryForm)
{
    std::vector<float> levels;
    for (float dB = -130.0f; dB < 10.0f; dB += 0.173f)
        levels.push_back (dB);
    for (const auto& curve : { LiftCurve::of (-26.0f, -50.0f, 12.0f, 2.0f), LiftCurve::of (-40.0f, -70.0f, 48.0f, 100.0f),
                               LiftCurve::of (-10.0f, -12.0f, 0.5f, 1.0f) })
        expectEveryFormAgrees ("staticLiftDb", [&curve] (auto a, auto) { return staticLiftDb (a, curve); }, levels);
}

// A value given to every lane keeps its bits there, the sign of a zero among them.
TEST (SimdLanes, EveryLaneTakesAGivenValueBitForBit)
{
    const auto check = [] (auto tag, const char* form)
    {
        using V = decltype (tag);
        constexpr size_t lanes = sizeof (V) / sizeof (float);
        for (const float x : awkwardValues())
        {
            float out[lanes];
            toArray (V (x), out);
            for (size_t k = 0; k < lanes; ++k)
                EXPECT_TRUE (sameBits (out[k], x)) << form << ", lane " << k << ": " << out[k] << " for " << x;
        }
    };
    check (simd::portable::Float4 {}, "portable");
#if VX03_SIMD_SSE2
    check (simd::sse::Float4 {}, "SSE2");
#endif
#if VX03_SIMD_WIDE
    check (simd::Float8 {}, "eight lanes");
#endif
}

// Whether any lane of a mask is set, for every one of the sixteen masks of four lanes.
TEST (SimdLanes, AnyLaneSeesEverySetLane)
{
    using namespace vx03::simd;
    const auto check = [] (auto tag)
    {
        using V = decltype (tag);
        for (int bits = 0; bits < 16; ++bits)
        {
            const V x ((bits & 1) ? 1.0f : 0.0f, (bits & 2) ? 1.0f : 0.0f, (bits & 4) ? 1.0f : 0.0f, (bits & 8) ? 1.0f : 0.0f);
            EXPECT_EQ (anyLane (x > V (0.5f)), bits != 0) << bits;
        }
    };
    check (portable::Float4 {});
#if VX03_SIMD_SSE2
    check (sse::Float4 {});
#endif
#if VX03_SIMD_WIDE
    // No lane, then each of the eight alone.
    for (int set = -1; set < 8; ++set)
    {
        float lanes[8] {};
        if (set >= 0)
            lanes[set] = 1.0f;
        EXPECT_EQ (anyLane (Float8::load (lanes) > Float8 (0.5f)), set >= 0) << set;
    }
#endif
    EXPECT_TRUE (anyLane (true));
    EXPECT_FALSE (anyLane (false));
}

TEST (SimdLanes, ShufflesPlaceEveryLaneAlike)
{
    using namespace vx03::simd;
    alignas (16) const float a[4] = { 1.0f, 2.0f, 3.0f, 4.0f };
    alignas (16) const float b[4] = { 5.0f, 6.0f, 7.0f, 8.0f };

    const auto check = [&] (auto tag)
    {
        using V = decltype (tag);
        const V x = V::load (a), y = V::load (b);
        float out[4];
        toArray (interleaveLow (x, y), out);   EXPECT_EQ (std::vector<float> (out, out + 4), (std::vector<float> { 1, 5, 2, 6 }));
        toArray (interleaveHigh (x, y), out);  EXPECT_EQ (std::vector<float> (out, out + 4), (std::vector<float> { 3, 7, 4, 8 }));
        toArray (upperHalf (x), out);          EXPECT_EQ (std::vector<float> (out, out + 4), (std::vector<float> { 3, 4, 3, 4 }));
        toArray (broadcastLane<0> (x), out);   EXPECT_EQ (std::vector<float> (out, out + 4), (std::vector<float> { 1, 1, 1, 1 }));
        toArray (broadcastLane<3> (y), out);   EXPECT_EQ (std::vector<float> (out, out + 4), (std::vector<float> { 8, 8, 8, 8 }));
        toArray (V::loadPair (a + 2), out);    EXPECT_EQ (std::vector<float> (out, out + 4), (std::vector<float> { 3, 4, 0, 0 }));
        toArray (V::loadPairTwice (b), out);   EXPECT_EQ (std::vector<float> (out, out + 4), (std::vector<float> { 5, 6, 5, 6 }));
        toArray (V (9.0f, 8.0f, 7.0f, 6.0f), out);  EXPECT_EQ (std::vector<float> (out, out + 4), (std::vector<float> { 9, 8, 7, 6 }));
        EXPECT_EQ (x.first(), 1.0f);
        EXPECT_EQ (x.second(), 2.0f);
    };
    check (portable::Float4 {});
#if VX03_SIMD_SSE2
    check (sse::Float4 {});
#endif
    float out[4];
    toArray (twoPairs (1.5f, 2.5f), out);
    EXPECT_EQ (std::vector<float> (out, out + 4), (std::vector<float> { 1.5f, 1.5f, 2.5f, 2.5f }));
}
} // namespace
