// Bezier curves: evaluation against the Bernstein closed form for degrees 1 to 4, the
// clamping of t, the numeric inversion used for easing, and the general curve's
// coefficients beyond the range a modular computation would get wrong.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "drawables/BezierX1.h"
#include "drawables/BezierX2.h"
#include "drawables/BezierX3.h"
#include "drawables/BezierXn.h"
#include "support/LogCapture.h"

namespace Orvix {
namespace {

// The Bernstein form in double: sum_i P_i n! / (i! (n - i)!) (1 - t)^(n - i) t^i.
BezierPoint ClosedForm(const std::vector<BezierPoint>& p, double t) {
    const int n = static_cast<int>(p.size()) - 1;
    double x = 0.0, y = 0.0;
    for (int i = 0; i <= n; ++i) {
        const double c = std::tgamma(n + 1.0) / (std::tgamma(i + 1.0) * std::tgamma(n - i + 1.0));
        const double w = c * std::pow(1.0 - t, n - i) * std::pow(t, i);
        x += p[size_t(i)].x * w;
        y += p[size_t(i)].y * w;
    }
    return BezierPoint(float(x), float(y));
}

// Each fixed-degree class and the general curve on the same points.
std::vector<std::unique_ptr<Bezier>> CurvesFor(const std::vector<BezierPoint>& p) {
    std::vector<std::unique_ptr<Bezier>> curves;
    if (p.size() == 2) curves.emplace_back(new BezierX1({p[0], p[1]}));
    if (p.size() == 3) curves.emplace_back(new BezierX2({p[0], p[1], p[2]}));
    if (p.size() == 4) curves.emplace_back(new BezierX3({p[0], p[1], p[2], p[3]}));
    curves.emplace_back(new BezierXn(p));
    return curves;
}

TEST(BezierTest, EvaluatesTheClosedFormForDegreesOneToFour) {
    const std::vector<std::vector<BezierPoint>> controlSets = {
        {{0, 0}, {3, -2}},
        {{0, 0}, {0.2f, 1.5f}, {1, 1}},
        {{-1, 2}, {0.42f, 0}, {0.58f, 1}, {4, -3}},
        {{0, 0}, {0.1f, 0.9f}, {0.5f, -0.5f}, {0.9f, 1.2f}, {1, 1}},
    };
    const float ts[] = {0.0f, 0.1f, 0.25f, 0.5f, 0.7f, 0.93f, 1.0f};
    for (const auto& points : controlSets) {
        SCOPED_TRACE(testing::Message() << "degree " << points.size() - 1);
        for (const auto& curve : CurvesFor(points)) {
            for (float t : ts) {
                const BezierPoint expected = ClosedForm(points, t);
                EXPECT_NEAR(curve->Evaluate(t).x, expected.x, 1e-5f) << "t " << t;
                EXPECT_NEAR(curve->Evaluate(t).y, expected.y, 1e-5f) << "t " << t;
                EXPECT_NEAR(curve->X(t), expected.x, 1e-5f);
                EXPECT_NEAR(curve->Y(t), expected.y, 1e-5f);
            }
        }
    }
}

TEST(BezierTest, ClampsTheParameter) {
    const BezierX3 curve({BezierPoint(0, 0), BezierPoint(0.3f, 0.8f), BezierPoint(0.6f, 0.1f), BezierPoint(1, 2)});
    EXPECT_FLOAT_EQ(curve.Evaluate(-0.5f).x, curve.Evaluate(0.0f).x);
    EXPECT_FLOAT_EQ(curve.Evaluate(-0.5f).y, 0.0f);
    EXPECT_FLOAT_EQ(curve.Evaluate(2.0f).x, 1.0f);
    EXPECT_FLOAT_EQ(curve.Evaluate(2.0f).y, 2.0f);
    const BezierXn general({BezierPoint(0, 0), BezierPoint(5, 5)});
    EXPECT_FLOAT_EQ(general.X(7.0f), 5.0f);
}

TEST(BezierTest, SolvesForTTable) {
    const BezierX3 ease({BezierPoint(0, 0), BezierPoint(0.42f, 0), BezierPoint(0.58f, 1), BezierPoint(1, 1)});
    const BezierX2 quadratic({BezierPoint(0, 0), BezierPoint(0.8f, 0.2f), BezierPoint(1, 1)});
    const BezierX1 line({BezierPoint(0, 10), BezierPoint(4, 30)});
    struct Case {
        const char* name;
        const Bezier* curve;
        bool forX;
        float value;
        float tolerance;
    };
    const Case cases[] = {
        {"ease x 0.5", &ease, true, 0.5f, 0.001f},     {"ease x 0.1", &ease, true, 0.1f, 0.0001f},
        {"ease y 0.9", &ease, false, 0.9f, 0.001f},    {"quadratic x 0.3", &quadratic, true, 0.3f, 1e-4f},
        {"quadratic y 0.75", &quadratic, false, 0.75f, 1e-5f}, {"line x 1", &line, true, 1.0f, 1e-4f},
        {"line y 25", &line, false, 25.0f, 1e-3f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const float t = c.forX ? c.curve->SolveTForX(c.value, c.tolerance) : c.curve->SolveTForY(c.value, c.tolerance);
        const float reached = c.forX ? c.curve->X(t) : c.curve->Y(t);
        EXPECT_LT(std::fabs(reached - c.value), c.tolerance);
        EXPECT_GE(t, 0.0f);
        EXPECT_LE(t, 1.0f);
    }
    // The symmetric ease curve maps the middle to the middle.
    EXPECT_NEAR(ease.YForX(0.5f, 0.001f), 0.5f, 0.001f);
    // x for y: the line's y 20 lies at t 0.5, x 2.
    EXPECT_NEAR(line.XForY(20.0f, 1e-4f), 2.0f, 1e-3f);
}

TEST(BezierTest, SolverEndsForValuesOutsideTheCurve) {
    const BezierX1 line({BezierPoint(0, 0), BezierPoint(1, 1)});
    // Unreachable and a zero tolerance: the bisection stops by itself at an end.
    EXPECT_NEAR(line.SolveTForX(3.0f, 0.0f), 1.0f, 1e-6f);
    EXPECT_NEAR(line.SolveTForY(-3.0f, 0.0f), 0.0f, 1e-6f);
}

TEST(BezierTest, GeneralCurveMatchesFixedDegreesAndLongPointLists) {
    const std::vector<BezierPoint> three = {{0, 0}, {0.9f, 0.1f}, {1, 1}};
    const BezierX2 fixed({three[0], three[1], three[2]});
    const BezierXn general(three);
    for (float t = 0.0f; t <= 1.0f; t += 0.125f) {
        EXPECT_FLOAT_EQ(general.X(t), fixed.X(t));
        EXPECT_FLOAT_EQ(general.Y(t), fixed.Y(t));
    }
    // 40 points: C(39, 19) = 68923264410, beyond any 1e9+7 modulus.
    std::vector<BezierPoint> many(40);
    for (size_t i = 0; i < many.size(); ++i) many[i] = BezierPoint(float(i) / 39.0f, float(i % 2));
    const BezierXn longCurve(many);
    EXPECT_FLOAT_EQ(longCurve.Coefficients()[19], 68923264410.0f);
    // Evenly spaced x controls give x = t.
    EXPECT_NEAR(longCurve.X(0.3f), 0.3f, 1e-5f);
    EXPECT_NEAR(longCurve.Y(0.5f), ClosedForm(many, 0.5).y, 1e-5f);
}

TEST(BezierTest, ResetWithOnePointKeepsTheDefaultCurve) {
    Orvix::Test::LogCapture log;
    BezierXn curve({BezierPoint(3, 3)});
    EXPECT_TRUE(log.HasError({"BezierXn::Reset: point number is less than 2 !"}));
    ASSERT_EQ(curve.Points().size(), 2u);
    EXPECT_FLOAT_EQ(curve.X(0.25f), 0.25f);
    EXPECT_FLOAT_EQ(curve.Y(1.0f), 1.0f);
}

}  // namespace
}  // namespace Orvix
