// The four-at-once arithmetic of the custom effects against the library's functions, over the
// ranges the effects use and at the edges of each function's range.
#include "graphics/URLaneMath.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

using shading::Lanes;

namespace {

Lanes lanes(float a, float b, float c, float d) {
    return Lanes{a, b, c, d};
}

// Half-way points of the quarter turns, where the reduction rounds, and thousands of radians
// out, on both sides of zero.
TEST(LaneMath, SineAndCosineOnEitherSideOfTheQuarterTurns) {
    constexpr double kQuarter = std::numbers::pi / 2;
    for (int turn = -3001; turn <= 3001; turn += 13) {
        const auto at = [&](double past) { return float((turn + past) * kQuarter); };
        const Lanes angle = lanes(at(-0.5001), at(-0.4999), at(0.4999), at(0.1));
        Lanes s, c;
        shading::sinCosOf(angle, s, c);
        for (int k = 0; k < 4; ++k) {
            ASSERT_NEAR(s[k], std::sin(double(angle[k])), 1e-6) << angle[k];
            ASSERT_NEAR(c[k], std::cos(double(angle[k])), 1e-6) << angle[k];
        }
    }
    Lanes s, c;
    shading::sinCosOf(lanes(NAN, 0, INFINITY, -0.0f), s, c);
    EXPECT_TRUE(std::isnan(s[0]) && std::isnan(c[0]));
    EXPECT_EQ(s[1], 0.0f);
    EXPECT_EQ(c[1], 1.0f);
}

TEST(LaneMath, PowersLogarithmsAndTheirEdges) {
    for (float base : {1e-30f, 1e-6f, 0.01f, 0.25f, 0.5f, 0.7071f, 0.7072f, 0.999f, 1.0f})
        for (float exponent : {0.01f, 0.25f, 1.0f, 2.5f, 20.0f, 1000.0f}) {
            // The exponent's product is rounded in single precision: the relative error grows
            // with the power of two the result lies at.
            const double want = std::pow(double(base), double(exponent));
            const float got = shading::powOf(Lanes{} + base, exponent)[0];
            if (want < 1e-37) { // below single precision's normal numbers
                ASSERT_LE(got, 1e-37) << base << " ^ " << exponent;
                continue;
            }
            const double relative = 1e-6 + 1.2e-7 * std::abs(std::log2(want));
            ASSERT_NEAR(got, want, relative * want) << base << " ^ " << exponent;
        }
    const Lanes logs = shading::log2Of(lanes(1, 8, 0, -1));
    EXPECT_NEAR(logs[0], 0, 1e-7);
    EXPECT_NEAR(logs[1], 3, 1e-6);
    EXPECT_EQ(logs[2], -INFINITY);
    EXPECT_TRUE(std::isnan(logs[3]));
    const Lanes twos = shading::exp2Of(lanes(-200, 200, 0.5f, -3));
    EXPECT_EQ(twos[0], 0.0f);
    EXPECT_EQ(twos[1], INFINITY);
    EXPECT_NEAR(twos[2], std::sqrt(2.0), 3e-7);
    EXPECT_NEAR(twos[3], 0.125, 3e-8);
    // Zero and below give zero: a lens's pixel at its centre stays.
    EXPECT_EQ(shading::powOf(lanes(0, -1, 0, 0), 2.0f)[0], 0.0f);
    EXPECT_EQ(shading::powOf(lanes(0, -1, 0, 0), 2.0f)[1], 0.0f);
}

TEST(LaneMath, AnglesAllRoundTheCircle) {
    for (int degree = 0; degree < 360; degree += 7) {
        const double a = degree * std::numbers::pi / 180;
        const auto y = float(std::sin(a)), x = float(std::cos(a));
        const Lanes angles =
            shading::anglesOf(lanes(y, 3 * y, y / 1000, 0), lanes(x, 3 * x, x / 1000, 0));
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(angles[k], a, 2e-6) << degree;
        EXPECT_EQ(angles[3], 0.0f) << "the centre";
    }
}

} // namespace
