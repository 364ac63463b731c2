#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "effect/core/qmx_controller.h"
#include "effect/core/qmx_polynomial.h"
#include "support/effect/effect_heap.h"

using testsupport::EffectHeap;

namespace {

// Keys held in exactly sized heap arrays (so a read past them is caught) and bound as streams.
class Keys {
public:
    Keys(std::vector<float> times, std::vector<float> values)
        : m_Times(std::make_unique<float[]>(times.size())),
          m_Values(std::make_unique<float[]>(values.size())) {
        for (size_t i = 0; i < times.size(); ++i) m_Times[i] = times[i];
        for (size_t i = 0; i < values.size(); ++i) m_Values[i] = values[i];
        controller.SetKeyCount(static_cast<int32_t>(times.size()));
        controller.BindStream(QMX_STREAM_TIME, m_Times.get(), 1, sizeof(float));
        controller.BindStream(QMX_STREAM_VALUE, m_Values.get(), 1, sizeof(float));
    }
    // Tangent streams of {slope, weight} per key.
    void BindTangents(std::vector<QmxTangent> in, std::vector<QmxTangent> out) {
        m_In = std::move(in);
        m_Out = std::move(out);
        controller.BindStream(QMX_STREAM_IN_TANGENT, m_In.data(), 2, sizeof(QmxTangent));
        controller.BindStream(QMX_STREAM_OUT_TANGENT, m_Out.data(), 2, sizeof(QmxTangent));
        controller.CheckStreams();
    }
    float At(float time) {
        float value = -999.0f;
        EXPECT_EQ(controller.Evaluate(time, &value), 1) << time;
        return value;
    }
    float* Times() { return m_Times.get(); }

    QmxController controller;

private:
    std::unique_ptr<float[]> m_Times;
    std::unique_ptr<float[]> m_Values;
    std::vector<QmxTangent> m_In, m_Out;
};

// The process-wide cubics with coefficients, as while an environment exists.
class CurveCubics {
public:
    CurveCubics() { QmxInitCurvePolynomials(); }
    ~CurveCubics() { QmxFreeCurvePolynomials(); }

private:
    EffectHeap m_Heap;
};

TEST(QmxController, NewControllerAndItsSetters) {
    QmxController c;
    EXPECT_EQ(c.GetTag(), VoMakeTag("BASE"));
    EXPECT_EQ(c.GetInterpolation(), QMX_INTERPOLATE_TANGENT);
    EXPECT_EQ(c.GetLoopMode(), QMX_LOOP_CLAMP);
    EXPECT_EQ(c.GetCachedKey(), -10);
    EXPECT_EQ(c.GetKeyCount(), 0);
    EXPECT_EQ(c.IsComplete(), 0);
    float value = 5;
    EXPECT_EQ(c.Evaluate(1.0f, &value), 0);
    EXPECT_EQ(value, 5.0f);

    c.SetInterpolation(7);
    EXPECT_EQ(c.GetInterpolation(), QMX_INTERPOLATE_LINEAR);
    c.SetInterpolation(2);
    EXPECT_EQ(c.GetInterpolation(), 2);
    c.SetLoopMode(5);
    EXPECT_EQ(c.GetLoopMode(), QMX_LOOP_CLAMP);
    c.SetLoopMode(2);
    EXPECT_EQ(c.GetLoopMode(), 2);

    float data[8] = {};
    EXPECT_EQ(c.BindStream(4, data, 1, 4), 0);
    EXPECT_EQ(c.SetKeyCount(-1), 0);
    EXPECT_EQ(c.SetKeyCount(0), 0);  // unchanged count
    EXPECT_EQ(c.SetKeyCount(2), 1);
    for (int32_t s = 0; s < 4; ++s) EXPECT_EQ(c.BindStream(s, data + 2 * s, 2, 8), 1);
    EXPECT_EQ(c.GetStreamComponents(3), 2);
    c.CheckStreams();
    EXPECT_EQ(c.IsComplete(), 1);
    EXPECT_EQ(c.SetKeyCount(3), 1);  // unbinds every stream
    EXPECT_EQ(c.HasStream(0), 0);
    EXPECT_EQ(c.GetStreamComponents(0), 0);
    EXPECT_EQ(c.HasStream(9), 0);
    c.CheckStreams();
    EXPECT_EQ(c.IsComplete(), 0);
}

TEST(QmxController, WorkedValuesInEveryLoopMode) {
    Keys k({0, 10, 20}, {0, 10, 40});
    k.controller.SetInterpolation(QMX_INTERPOLATE_LINEAR);
    struct Case {
        uint8_t loop;
        float time, value;
    };
    const Case cases[] = {
        {QMX_LOOP_CLAMP, 5, 5},        {QMX_LOOP_CLAMP, 15, 25},     {QMX_LOOP_CLAMP, -3, 0},
        {QMX_LOOP_CLAMP, 25, 40},      {QMX_LOOP_CLAMP, 0, 0},       {QMX_LOOP_CLAMP, 20, 40},
        {QMX_LOOP_REPEAT, 25, 5},      {QMX_LOOP_REPEAT, -5, 25},    {QMX_LOOP_REPEAT, 47, 7},
        {QMX_LOOP_REPEAT, -28, 16},    {QMX_LOOP_PING_PONG, 25, 25},  // n = 0, even: runs back from the end
        {QMX_LOOP_PING_PONG, 45, 5},                                  // r = 25, n = 1, odd: as repeat
        {QMX_LOOP_PING_PONG, -5, 5},                                  // before, even: from the start forward
        {QMX_LOOP_PING_PONG, -25, 25},                                // before, odd: as repeat
        {QMX_LOOP_PING_PONG, 65, 25},  // r = 45, n = 2: back from the end again
    };
    for (const Case& c : cases) {
        k.controller.SetLoopMode(c.loop);
        EXPECT_FLOAT_EQ(k.At(c.time), c.value) << int(c.loop) << " at " << c.time;
    }
}

TEST(QmxController, InterpolationModes) {
    CurveCubics cubics;
    Keys k({0, 10}, {2, 6});
    struct Case {
        uint8_t mode;
        float time, value;
    };
    const Case cases[] = {
        {QMX_INTERPOLATE_STEP, 7, 2},
        {QMX_INTERPOLATE_LINEAR, 2.5f, 3},
        {QMX_INTERPOLATE_SMOOTH, 5, 4},
        {QMX_INTERPOLATE_SMOOTH, 2.5f, 2 + 4 * 0.15625f},
        // No tangent streams: automatic slopes (both 0.4 here), weight 1: a straight line.
        {QMX_INTERPOLATE_TANGENT, 2.5f, 3},
    };
    for (const Case& c : cases) {
        k.controller.SetInterpolation(c.mode);
        EXPECT_NEAR(k.At(c.time), c.value, 1e-4f) << int(c.mode);
    }

    // Flat tangents of weight 1 make the time cubic linear and give the smooth values.
    k.BindTangents({{0, 1}, {0, 1}}, {{0, 1}, {0, 1}});
    for (float t : {1.0f, 2.5f, 5.0f, 8.0f, 9.9f}) {
        k.controller.SetInterpolation(QMX_INTERPOLATE_SMOOTH);
        float smooth = k.At(t);
        k.controller.SetInterpolation(QMX_INTERPOLATE_TANGENT);
        EXPECT_NEAR(k.At(t), smooth, 1e-4f) << t;
    }
    // Weighted tangents bend the time axis: a short outgoing tangent makes the start of the
    // segment slower in time, so values rise later than on the smooth curve.
    k.BindTangents({{0, 1}, {0, 1}}, {{0, 0.2f}, {0, 1}});
    float weighted = k.At(2.5f);
    EXPECT_GT(weighted, 2.0f);
    EXPECT_NE(std::fabs(weighted - (2 + 4 * 0.15625f)) < 1e-3f, true);
}

TEST(QmxController, TangentCurveWithoutCubicsGivesTheStartValue) {
    Keys k({0, 10}, {2, 6});
    k.controller.SetInterpolation(QMX_INTERPOLATE_TANGENT);
    ASSERT_EQ(QmxCurveTimeCubic.GetDegree(), -1);
    EXPECT_EQ(k.At(5), 2.0f);
}

TEST(QmxController, OneKeyAndBoundaries) {
    Keys one({3}, {7});
    one.controller.SetLoopMode(QMX_LOOP_REPEAT);
    for (float t : {-100.0f, 3.0f, 50.0f}) EXPECT_EQ(one.At(t), 7.0f);

    // A value stream is needed to evaluate.
    QmxController bare;
    float times[2] = {0, 1};
    bare.SetKeyCount(2);
    bare.BindStream(QMX_STREAM_TIME, times, 1, 4);
    float out = -1;
    EXPECT_EQ(bare.Evaluate(0.5f, &out), 0);
}

TEST(QmxController, CachedSearchComparesWithTheBoundsOfTheLastReset) {
    Keys k({0, 10, 20}, {0, 10, 40});
    k.controller.SetInterpolation(QMX_INTERPOLATE_LINEAR);
    k.controller.ResetCache(5);
    EXPECT_EQ(k.controller.GetCachedKey(), 1);
    EXPECT_FLOAT_EQ(k.At(5), 5);
    EXPECT_EQ(k.controller.GetCachedKey(), 0);
    EXPECT_FLOAT_EQ(k.At(15), 25);
    EXPECT_EQ(k.controller.GetCachedKey(), 1);
    EXPECT_FLOAT_EQ(k.At(2), 2);  // backwards
    // The last key moves later, but the bound of the reset still says 20: 25 reads as after the end.
    k.controller.SetKeyTime(2, 30, 1);
    EXPECT_FLOAT_EQ(k.At(25), 40);
    k.controller.ClearCache();
    EXPECT_FLOAT_EQ(k.At(25), 10 + 30 * 0.75f);
    k.controller.ResetCache(0);
    EXPECT_FLOAT_EQ(k.At(25), 10 + 30 * 0.75f);
}

TEST(QmxController, ResetAtTheEndLeavesTheKeyCountCachedWithoutReadingPastTheKeys) {
    Keys k({0, 10, 20}, {0, 10, 40});
    k.controller.SetInterpolation(QMX_INTERPOLATE_LINEAR);
    k.controller.ResetCache(25);
    EXPECT_EQ(k.controller.GetCachedKey(), 3);
    EXPECT_FLOAT_EQ(k.At(15), 25);
    EXPECT_FLOAT_EQ(k.At(19), 37);
    k.controller.ResetCache(-1);
    EXPECT_EQ(k.controller.GetCachedKey(), 0);
    Keys none({}, {});
    none.controller.ResetCache(0);
    EXPECT_EQ(none.controller.GetCachedKey(), -1);
}

TEST(QmxController, KeysAtOneTimeGiveFiniteValues) {
    Keys same({5, 5}, {1, 2});
    same.controller.SetInterpolation(QMX_INTERPOLATE_LINEAR);
    for (uint8_t loop : {QMX_LOOP_REPEAT, QMX_LOOP_PING_PONG}) {
        same.controller.SetLoopMode(loop);
        EXPECT_EQ(same.At(7), 1.0f);
        EXPECT_EQ(same.At(3), 1.0f);
    }
    // A zero-length segment inside the keys is evaluated at its start.
    Keys inner({0, 5, 5, 5, 10}, {0, 1, 2, 3, 4});
    inner.controller.SetInterpolation(QMX_INTERPOLATE_LINEAR);
    float value = inner.At(5);
    EXPECT_TRUE(std::isfinite(value));
    EXPECT_EQ(value, 2.0f);
}

TEST(QmxController, BisectionSurvivesKeysOutOfOrder) {
    Keys k({0, 10, 20, 5, 30}, {0, 1, 2, 3, 4});
    k.controller.SetInterpolation(QMX_INTERPOLATE_LINEAR);
    for (float t : {1.0f, 7.0f, 12.0f, 25.0f, 29.0f}) {
        float value = NAN;
        EXPECT_EQ(k.controller.Evaluate(t, &value), 1) << t;
        EXPECT_TRUE(std::isfinite(value)) << t;
    }
    EXPECT_FLOAT_EQ(k.At(7), 0.7f);
    // A NaN time finds no segment: nothing is written.
    float value = -5;
    EXPECT_EQ(k.controller.Evaluate(NAN, &value), 0);
    EXPECT_EQ(value, -5.0f);
}

TEST(QmxController, KeyAccessChecksRangesAndStreams) {
    Keys k({0, 10, 20}, {1, 2, 3});
    QmxController& c = k.controller;
    float t = -1;
    EXPECT_EQ(c.GetKeyTime(2, &t), 1);
    EXPECT_EQ(t, 20.0f);
    EXPECT_EQ(c.GetKeyTime(3, &t), 0);
    EXPECT_EQ(c.GetKeyTime(-1, &t), 0);
    EXPECT_NE(c.GetValuePtr(0), nullptr);
    EXPECT_EQ(c.GetValuePtr(3), nullptr);
    EXPECT_EQ(c.GetInTangentPtr(1), nullptr);  // stream unbound
    k.BindTangents({{0, 1}, {0, 1}, {0, 1}}, {{0, 1}, {0, 1}, {0, 1}});
    EXPECT_EQ(c.GetInTangentPtr(0), nullptr);  // the first key has no incoming tangent
    EXPECT_NE(c.GetInTangentPtr(2), nullptr);
    EXPECT_NE(c.GetOutTangentPtr(0), nullptr);
    EXPECT_EQ(c.GetOutTangentPtr(2), nullptr);           // the last key has no outgoing tangent
    EXPECT_NE(c.GetOutTangentPtrUnchecked(2), nullptr);  // the unchecked form asks nothing

    const float tangent[2] = {0.5f, 3.0f};
    EXPECT_EQ(c.SetOutTangent(1, tangent), 1);
    EXPECT_EQ(c.GetOutTangentPtr(1)[1], 3.0f);
    EXPECT_EQ(c.SetInTangent(1, nullptr), 0);
    EXPECT_EQ(c.SetValue(5, tangent), 0);
    EXPECT_EQ(c.SetValue(1, tangent), 1);
    EXPECT_EQ(*c.GetValuePtr(1), 0.5f);
    EXPECT_EQ(*c.GetValuePtr(2), 3.0f);  // one component only

    EXPECT_EQ(c.SetKeyTime(1, 25, 0), 0);  // after the next key
    EXPECT_EQ(c.SetKeyTime(1, -1, 0), 0);  // before the previous key
    EXPECT_EQ(c.SetKeyTime(1, 20, 0), 1);
    EXPECT_EQ(c.SetKeyTime(1, 25, 1), 1);  // forced
    EXPECT_EQ(k.Times()[1], 25.0f);
}

TEST(QmxController, TimeEditing) {
    struct Case {
        const char* name;
        int32_t (*edit)(QmxController&);
        int32_t result;
        std::vector<float> times;
    };
    const Case cases[] = {
        {"shift from 1 by 5", [](QmxController& c) { return c.ShiftTimesFrom(1, 5, 1); }, 1, {0, 15, 25}},
        {"shift from 1 by -9.5 too close",
         [](QmxController& c) { return c.ShiftTimesFrom(1, -9.5f, 1); },
         0,
         {0, 10, 20}},
        {"shift from 1 by -8", [](QmxController& c) { return c.ShiftTimesFrom(1, -8, 1); }, 1, {0, 2, 12}},
        {"shift from 0 by -50",
         [](QmxController& c) { return c.ShiftTimesFrom(0, -50, 1); },
         1,
         {-50, -40, -30}},
        {"shift up to 1 by 9.5 too close",
         [](QmxController& c) { return c.ShiftTimesUpTo(1, 9.5f, 1); },
         0,
         {0, 10, 20}},
        {"shift up to 1 by 3", [](QmxController& c) { return c.ShiftTimesUpTo(1, 3, 1); }, 1, {3, 13, 20}},
        {"shift up to 2 by 50", [](QmxController& c) { return c.ShiftTimesUpTo(2, 50, 1); }, 1, {50, 60, 70}},
        {"shift from 3", [](QmxController& c) { return c.ShiftTimesFrom(3, 1, 1); }, 0, {0, 10, 20}},
        {"scale by 0.5", [](QmxController& c) { return c.ScaleTimes(0.5f, 1); }, 1, {0, 5, 10}},
        {"scale by 0.05 too close", [](QmxController& c) { return c.ScaleTimes(0.05f, 1); }, 0, {0, 10, 20}},
    };
    for (const Case& c : cases) {
        Keys k({0, 10, 20}, {0, 0, 0});
        EXPECT_EQ(c.edit(k.controller), c.result) << c.name;
        for (int i = 0; i < 3; ++i) EXPECT_EQ(k.Times()[i], c.times[i]) << c.name << " key " << i;
    }

    Keys k({0, 10, 20}, {4, 6, 9});
    float offset = 4;
    k.controller.OffsetValues(&offset);
    EXPECT_EQ(*k.controller.GetValuePtr(2), 5.0f);
    k.controller.OffsetValues(k.controller.GetValuePtr(1));  // the offset is read once
    EXPECT_EQ(*k.controller.GetValuePtr(0), -2.0f);
    EXPECT_EQ(*k.controller.GetValuePtr(2), 3.0f);
    float out;
    EXPECT_EQ(QmxController::SubtractValue(&out, &offset, nullptr), 0);
    EXPECT_EQ(QmxScaleFloat(&out, &offset, 2.5f), 1);
    EXPECT_EQ(out, 10.0f);
    EXPECT_EQ(QmxScaleFloat(nullptr, &offset, 2.5f), 0);
}

TEST(QmxController, FindingKeysNearAndAfterATime) {
    Keys k({0, 10, 14, 20}, {0, 0, 0, 0});
    struct Case {
        float time, tolerance;
        int32_t nearest, after;
    };
    const Case cases[] = {
        {12, 3, 1, 2},  // a tie between 10 and 14: the earlier key
        {13, 3, 2, 2},     {9, 0.5f, -1, 1}, {10, 0.001f, 1, 2},
        {-1, 2, 0, 0},     {25, 10, 3, 4},  // after every key: the key count
        {17, 2.5f, -1, 3},                  // 14 and 20 are both 3 away, not strictly below 2.5
    };
    for (const Case& c : cases) {
        EXPECT_EQ(k.controller.FindNearestKey(c.time, c.tolerance), c.nearest) << c.time;
        EXPECT_EQ(k.controller.HasKeyNear(c.time, c.tolerance), c.nearest != -1 ? 1 : 0);
        EXPECT_EQ(k.controller.FindKeyAfter(c.time), c.after) << c.time;
    }
    Keys none({}, {});
    EXPECT_EQ(none.controller.FindKeyAfter(0), -1);
}

TEST(QmxController, AutomaticTangentsByKind) {
    Keys k({0, 10, 30}, {5, 10, 50});
    struct Case {
        int32_t key, kind;
        float slope, weight;
    };
    const Case cases[] = {
        {1, 0, 1.5f, 1.0f}, {1, 1, 1.5f, 0.5f}, {1, 2, 1.5f, 2.0f}, {1, 3, 0.0f, 0.0f},
        {1, 8, 1.5f, 1.0f}, {0, 0, 0.5f, 1.0f},  // the first key stands in for its missing neighbour
        {2, 0, 2.0f, 1.0f},
    };
    for (const Case& c : cases) {
        QmxTangent a = {-1, -1}, b = {-1, -1};
        k.controller.ComputeAutoTangent(c.key, c.kind, &a, &b);
        EXPECT_FLOAT_EQ(a.slope, c.slope) << c.key << " " << c.kind;
        EXPECT_FLOAT_EQ(a.weight, c.weight);
        EXPECT_EQ(b.slope, a.slope);
        EXPECT_EQ(b.weight, a.weight);
    }
    QmxTangent untouched = {-1, -1};
    k.controller.ComputeAutoTangent(3, 0, &untouched, nullptr);
    EXPECT_EQ(untouched.slope, -1.0f);
    Keys one({4}, {2});
    one.controller.ComputeAutoTangent(0, 0, &untouched, nullptr);
    EXPECT_EQ(untouched.slope, 0.0f);  // no span
    EXPECT_EQ(untouched.weight, 1.0f);
}

}  // namespace
