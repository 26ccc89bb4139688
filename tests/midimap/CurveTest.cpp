// Response curves against their defining formulas, evaluated by hand for each curve type.

#include "midimap/ParamCtrlMap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace brindle {
namespace {

struct TCurveCase {
    std::uint8_t Type;
    float X[5]; // 0, 0.25, 0.5, 0.75, 1
    float Y[5];
};

// y values worked out from each shape: x^n for Log1..3; for the centre curves u = 2x below the
// centre and m = 2(x - 0.5) above it.
const TCurveCase kCurves[] = {
    {1, {0, 0.25f, 0.5f, 0.75f, 1}, {0, 0.25f, 0.5f, 0.75f, 1}},
    {0, {0, 0.25f, 0.5f, 0.75f, 1}, {0, 0.25f, 0.5f, 0.75f, 1}},
    {11, {0, 0.25f, 0.5f, 0.75f, 1}, {0, 0.25f, 0.5f, 0.75f, 1}},
    {255, {0, 0.25f, 0.5f, 0.75f, 1}, {0, 0.25f, 0.5f, 0.75f, 1}},
    {2, {0, 0.25f, 0.5f, 0.75f, 1}, {0, 0.0625f, 0.25f, 0.5625f, 1}},
    {3, {0, 0.25f, 0.5f, 0.75f, 1}, {0, 0.015625f, 0.125f, 0.421875f, 1}},
    {4, {0, 0.25f, 0.5f, 0.75f, 1}, {0, 0.00390625f, 0.0625f, 0.31640625f, 1}},
    // Thin Center1: 0.5 u^2 | 0.5 m (2 - m) + 0.5
    {5, {0, 0.25f, 0.5f, 0.75f, 1}, {0, 0.125f, 0.5f, 0.875f, 1}},
    // Thin Center2: 0.5 u^3 | 0.5 (1 - (1 - m)^3) + 0.5
    {6, {0, 0.25f, 0.5f, 0.75f, 1}, {0, 0.0625f, 0.5f, 0.9375f, 1}},
    // Thin Center3: 0.5 u^4 | 0.5 (1 - (1 - m)^4) + 0.5
    {7, {0, 0.25f, 0.5f, 0.75f, 1}, {0, 0.03125f, 0.5f, 0.96875f, 1}},
    // Wide Center1: 0.5 u (2 - u) | 0.5 m^2 + 0.5
    {8, {0, 0.25f, 0.5f, 0.75f, 1}, {0, 0.375f, 0.5f, 0.625f, 1}},
    // Wide Center2: 0.5 (1 - (1 - u)^3) | 0.5 m^3 + 0.5
    {9, {0, 0.25f, 0.5f, 0.75f, 1}, {0, 0.4375f, 0.5f, 0.5625f, 1}},
    // Wide Center3: 0.5 (1 - (1 - u)^4) | 0.5 m^4 + 0.5
    {10, {0, 0.25f, 0.5f, 0.75f, 1}, {0, 0.46875f, 0.5f, 0.53125f, 1}},
    // Points off the quarters: Log1 at 0.1, Thin Center1 at 0.1 (u = 0.2) and 0.9 (m = 0.8).
    {2, {0.1f, 0.3f, 0.6f, 0.9f, 0.95f}, {0.01f, 0.09f, 0.36f, 0.81f, 0.9025f}},
    {5, {0.1f, 0.2f, 0.6f, 0.8f, 0.9f}, {0.02f, 0.08f, 0.68f, 0.92f, 0.98f}},
    {8, {0.1f, 0.2f, 0.6f, 0.8f, 0.9f}, {0.18f, 0.32f, 0.52f, 0.68f, 0.82f}},
};

TParamCtrl Target(std::uint8_t type, std::int16_t min = 0, std::int16_t max = 4000,
                  std::int16_t amt = 0, std::int16_t spd = 1000) {
    TParamCtrl t;
    t.CurveType = type;
    t.CurveMin = min;
    t.CurveMax = max;
    t.CurveAmt = amt;
    t.CurveSpd = spd;
    t.CacheCurve();
    return t;
}

TEST(Curve, EveryTypeFollowsItsFormula) {
    for (const TCurveCase& c : kCurves) {
        const TParamCtrl t = Target(c.Type);
        for (int i = 0; i < 5; ++i)
            EXPECT_NEAR(EvaluateCurve(t, c.X[i]), c.Y[i], 2e-6f)
                << "type " << int(c.Type) << " at x = " << c.X[i];
    }
}

TEST(Curve, RangeScalesTheShape) {
    // CurveMin 1000 and CurveMax 3000: 0.25 + 0.5 s(x).
    const TParamCtrl linear = Target(1, 1000, 3000);
    EXPECT_NEAR(EvaluateCurve(linear, 0.0f), 0.25f, 1e-6f);
    EXPECT_NEAR(EvaluateCurve(linear, 0.5f), 0.5f, 1e-6f);
    EXPECT_NEAR(EvaluateCurve(linear, 1.0f), 0.75f, 1e-6f);
    // A reversed range turns the response round: Log1 from 1 down to 0.
    const TParamCtrl reversed = Target(2, 4000, 0);
    EXPECT_NEAR(EvaluateCurve(reversed, 0.5f), 0.75f, 1e-6f);
}

TEST(Curve, RippleAddsASineAndTheResultIsClamped) {
    // CurveAmt 4000 (1.0) and CurveSpd 1000 (0.25): x + sin(2 pi 12 x), limited to 0..1.
    const TParamCtrl t = Target(1, 0, 4000, 4000, 1000);
    for (float x : {0.0f, 0.01f, 0.3f, 0.55f, 0.99f}) {
        const double expected =
            std::clamp(x + std::sin(2.0 * std::numbers::pi * 12.0 * x), 0.0, 1.0);
        EXPECT_NEAR(EvaluateCurve(t, x), expected, 1e-4) << x;
    }
    EXPECT_EQ(EvaluateCurve(t, 1.0f / 48.0f), 1.0f); // sine at its top
    EXPECT_EQ(EvaluateCurve(t, 3.0f / 48.0f), 0.0f); // sine at its bottom
    // Half the amount and twice the speed: 0.5 sin(2 pi 24 x).
    const TParamCtrl half = Target(1, 0, 4000, 2000, 2000);
    EXPECT_NEAR(EvaluateCurve(half, 0.3f),
                0.3 + 0.5 * std::sin(2.0 * std::numbers::pi * 24.0 * 0.3), 1e-4);
}

TEST(Curve, InputsOutsideTheUnitRangeStayInside) {
    const TParamCtrl t = Target(1);
    EXPECT_EQ(EvaluateCurve(t, -0.001f), 0.0f);
    EXPECT_EQ(EvaluateCurve(t, 1.5f), 1.0f);
    EXPECT_EQ(EvaluateCurve(t, std::nanf("")), 0.0f);
}

} // namespace
} // namespace brindle
