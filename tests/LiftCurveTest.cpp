/*
 * Checks the static lift curve in two ways: a table compares single levels with results worked out
 * by hand, and a sweep looks for faults between those points. Both build the curve once with
 * LiftCurve::of and then evaluate it through staticLiftDb. The sweep needs no expected values: it
 * compares the four-lane overload with the scalar one, and each lift with the one before it.
 */
#include "processor/stage/LiftCurve.h"

#include "TestNames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using vx03::LiftCurve;
using vx03::staticLiftDb;

namespace
{
struct CurveCase
{
    const char* name;
    float thresholdDb, floorDb, rangeDb, ratio;
    float levelDb;
    double expectedDb;   // the closed form, worked out by hand
};

class StaticLiftCurve : public ::testing::TestWithParam<CurveCase> {};

TEST_P (StaticLiftCurve, MatchesTheClosedForm)
{
    const auto& c = GetParam();
    const auto curve = LiftCurve::of (c.thresholdDb, c.floorDb, c.rangeDb, c.ratio);
    // Example, fullRangeHalfFaded: -46 is 20 dB under the threshold, so slope 0.5 asks for 10 dB
    // and the range holds it at 8. The level is 4 dB above the lower edge, half of the 8 dB fade,
    // which gives 8 * 0.5^2 * (3 - 2 * 0.5) = 4. The tolerance leaves room for only a few float
    // rounding steps at these sizes.
    EXPECT_NEAR (staticLiftDb (c.levelDb, curve), c.expectedDb, 2.0e-6);
}

// Threshold -26, floor -50, range 8, ratio 1:2 (slope 0.5, lower edge -50) unless said.
INSTANTIATE_TEST_SUITE_P (Levels, StaticLiftCurve, ::testing::Values (
    CurveCase { "farAboveTheThreshold",    -26.0f, -50.0f, 8.0f, 2.0f, -10.0f, 0.0 },
    CurveCase { "topOfTheKnee",            -26.0f, -50.0f, 8.0f, 2.0f, -23.0f, 0.0 },        // u = -3
    CurveCase { "onTheThreshold",          -26.0f, -50.0f, 8.0f, 2.0f, -26.0f, 0.375 },      // 0.5 * 3^2 / 12
    CurveCase { "footOfTheKnee",           -26.0f, -50.0f, 8.0f, 2.0f, -29.0f, 1.5 },        // 0.5 * 6^2 / 12 = 0.5 * 3
    CurveCase { "tenBelowTheThreshold",    -26.0f, -50.0f, 8.0f, 2.0f, -36.0f, 5.0 },
    CurveCase { "insideTheRangeKnee",      -26.0f, -50.0f, 8.0f, 2.0f, -40.0f, 6.958333333 },  // 7 - 0.5^2 / 6
    CurveCase { "rangeKneeAndFloorFade",   -26.0f, -50.0f, 8.0f, 2.0f, -44.0f, 6.71484375 },   // (9 - 2.5^2 / 6) * 0.75^2 * 1.5
    CurveCase { "fullRangeHalfFaded",      -26.0f, -50.0f, 8.0f, 2.0f, -46.0f, 4.0 },        // 8 * 0.5^2 * 2
    CurveCase { "onTheLowerEdge",          -26.0f, -50.0f, 8.0f, 2.0f, -50.0f, 0.0 },
    CurveCase { "belowTheLowerEdge",       -26.0f, -50.0f, 8.0f, 2.0f, -60.0f, 0.0 },
    CurveCase { "steepRatioInTheKnee",     -20.0f, -30.0f, 24.0f, 4.0f, -21.0f, 1.0 },       // 0.75 * 4^2 / 12
    CurveCase { "steepRatioFaded",         -20.0f, -30.0f, 24.0f, 4.0f, -25.0f, 2.5634765625 },  // 3.75 * 0.625^2 * 1.75
    CurveCase { "zeroRange",               -10.0f, -40.0f, 0.0f, 2.0f, -30.0f, 0.0 },
    CurveCase { "ratioOne",                -26.0f, -50.0f, 8.0f, 1.0f, -40.0f, 0.0 },
    CurveCase { "lowerEdgeFromThreshold",  -40.0f, -20.0f, 12.0f, 2.0f, -44.0f, 0.3125 },    // edge -46: 2 * 0.25^2 * 2.5
    CurveCase { "gentlestRatioDeepDown",    -6.0f, -72.0f, 24.0f, 1.2f, -60.0f, 9.0 }),      // 54 / 6
    vx03test::NameOfCase());

// Sweeping the level in steps of 1/1000 dB: no step jumps (the knees join their neighbours),
// the lift stays within 0..range, and four lanes give the very bits of one level at a time.
TEST (StaticLiftCurve, IsContinuousBoundedAndTheSameInLanes)
{
    // The second and third curves reach their lower edge before the full range; the fourth has a
    // long flat stretch at its range of 2.
    for (const auto& curve : { LiftCurve::of (-26.0f, -50.0f, 8.0f, 2.0f), LiftCurve::of (-20.0f, -30.0f, 24.0f, 4.0f),
                               LiftCurve::of (-40.0f, -20.0f, 12.0f, 2.0f), LiftCurve::of (-6.0f, -72.0f, 2.0f, 1.2f) })
    {
        // The steepest the curve can be: the slope plus the fade's steepest part (1.5 / 8 per dB) of the range.
        const float step = 0.001f, steepest = curve.slope + 1.5f / 8.0f * curve.rangeDb;
        float previous = staticLiftDb (-100.0f, curve);
        // Index 0 is the -100 dB start held in previous; the last group ends at index 100000,
        // which is 0 dB.
        for (int i = 1; i <= 100000; i += 4)
        {
            alignas (16) float levels[4], lanes[4];
            // Each level comes from its index, so rounding does not build up over the sweep.
            for (int k = 0; k < 4; ++k)
                levels[k] = -100.0f + step * (float) (i + k);
            staticLiftDb (vx03::simd::Float4::load (levels), curve).store (lanes);

            for (int k = 0; k < 4; ++k)
            {
                const float lift = staticLiftDb (levels[k], curve);
                // Comparing bytes also tells -0 from +0, which == would not.
                ASSERT_EQ (std::memcmp (&lift, &lanes[k], sizeof lift), 0) << levels[k];
                // For the first curve the limit is 0.5 + 1.5 = 2 dB per dB, so about 0.0022 per
                // step with the rounding allowance.
                ASSERT_LE (std::abs (lift - previous), steepest * step * 1.1f + 1.0e-5f) << levels[k];
                ASSERT_GE (lift, 0.0f);
                ASSERT_LE (lift, curve.rangeDb);
                previous = lift;
            }
        }
    }
}
} // namespace
