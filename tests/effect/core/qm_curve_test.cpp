/*
 * Checks an animation curve that owns a block of key records and binds a controller to them, so
 * that keys written through either are seen by both. The tests cover growing and shrinking of that
 * block, tangents set from handles or from neighbouring keys, clamping, and evaluation. Evaluating
 * tests set up the shared polynomials before their curves and free them after the curves are gone.
 * Many expected values follow from the key times and values given at the start of a test, and keys
 * that share one time are checked for results without a division by zero.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>

#include "effect/core/qm_curve.h"
#include "effect/core/qmx_polynomial.h"
#include "support/effect/effect_heap.h"

using testsupport::EffectHeap;

namespace {

// Fills existing keys in order, so the curve must already have at least as many keys as the list.
// A failed ASSERT leaves only this helper, not the calling test.
void SetKeys(QmCurve& curve, std::initializer_list<std::pair<float, float>> keys) {
    int32_t i = 0;
    for (const auto& [time, value] : keys) {
        ASSERT_EQ(curve.GetController().SetKeyTime(i, time, 1), 1);
        ASSERT_EQ(curve.GetController().SetValue(i, &value), 1);
        // Marks the record with 100 plus its index, so tests can follow a key when insertions or
        // removals move it.
        curve.GetKeys()[i].extra = 100 + i;
        ++i;
    }
}

TEST(QmCurve, ConstructionBindsTheKeyRecordsToTheController) {
    EffectHeap heap;
    {
        QmCurve curve(3);
        EXPECT_EQ(curve.GetKeyCount(), 3);
        // The capacity is twice the number of keys asked for.
        EXPECT_EQ(curve.GetCapacity(), 6);
        EXPECT_EQ(curve.GetChannel(), 0);
        const QmxController& c = curve.GetController();
        EXPECT_EQ(c.GetKeyCount(), 3);
        EXPECT_EQ(c.IsComplete(), 1);
        EXPECT_EQ(c.GetStreamComponents(QMX_STREAM_TIME), 1);
        EXPECT_EQ(c.GetStreamComponents(QMX_STREAM_IN_TANGENT), 2);
        // Key records are 28 bytes apart, with the value at byte 0, the incoming tangent at 8 and
        // the outgoing one at 16. The controller reads the records directly, so a change of their
        // layout has to change its bindings too.
        EXPECT_EQ(reinterpret_cast<uint8_t*>(c.GetValuePtr(1)) - reinterpret_cast<uint8_t*>(curve.GetKeys()),
                  28);
        EXPECT_EQ(
            reinterpret_cast<uint8_t*>(c.GetInTangentPtr(1)) - reinterpret_cast<uint8_t*>(curve.GetKeys()),
            28 + 8);
        EXPECT_EQ(
            reinterpret_cast<uint8_t*>(c.GetOutTangentPtr(1)) - reinterpret_cast<uint8_t*>(curve.GetKeys()),
            28 + 16);
        float time = -1;
        EXPECT_EQ(curve.GetKeyTime(2, &time), 1);
        EXPECT_EQ(time, 0.0f);  // zeroed

        // With no keys there is no block, and the controller has no streams bound rather than
        // streams at a null address.
        QmCurve empty(0);
        EXPECT_EQ(empty.GetKeys(), nullptr);
        EXPECT_EQ(empty.GetController().IsComplete(), 0);
        EXPECT_EQ(empty.GetController().HasStream(QMX_STREAM_VALUE), 0);
    }
    // Checked outside the inner braces, when both curves have been destroyed and must have
    // returned their blocks.
    EXPECT_EQ(heap.BytesInUse(), 0);
}

TEST(QmCurve, WithoutABlockTheCurveHasNoStorage) {
    // No EffectHeap is made in this test, so the allocation fails. The curve then reports 0 keys
    // instead of the 4 asked for, which keeps its count in step with its storage.
    QmCurve noHeap(4);  // no work heap
    EXPECT_EQ(noHeap.GetKeyCount(), 0);
    EXPECT_EQ(noHeap.GetKeys(), nullptr);
}

TEST(QmCurve, InsertingGrowsByDoublingAndMovesInPlaceWhileThereIsRoom) {
    EffectHeap heap;
    QmCurve curve(3);
    SetKeys(curve, {{0, 1}, {10, 2}, {20, 3}});
    // Kept to tell moving in place from moving to a new block.
    QmCurveKey* block = curve.GetKeys();
    // Four keys fit the capacity of 6, so the old keys move up one place in the same block and the
    // new record at 0 is zeroed.
    ASSERT_EQ(curve.InsertKeys(0, 1), 1);
    EXPECT_EQ(curve.GetKeys(), block);
    EXPECT_EQ(curve.GetCapacity(), 6);
    EXPECT_EQ(curve.GetKeys()[0].extra, 0u);
    EXPECT_EQ(curve.GetKeys()[1].extra, 100u);
    // Position 99 becomes 4, the end. Eight keys do not fit 6, so the capacity doubles to 12.
    ASSERT_EQ(curve.InsertKeys(99, 4), 1);  // position limited to the end
    EXPECT_EQ(curve.GetCapacity(), 12);
    EXPECT_EQ(curve.GetKeyCount(), 8);
    const uint32_t extras[8] = {0, 100, 101, 102, 0, 0, 0, 0};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(curve.GetKeys()[i].extra, extras[i]) << i;
    EXPECT_EQ(curve.GetKeys()[3].value, 3.0f);
    EXPECT_EQ(curve.GetController().GetKeyCount(), 8);
    // After the move to a larger block the controller must point into the new one; a binding left
    // on the old block would read freed memory.
    EXPECT_EQ(curve.GetController().GetValuePtr(3), &curve.GetKeys()[3].value);
    // 8 + 9 = 17 keys exceed 12, so the capacity becomes 24. The key marked 101 was at index 2 and
    // moves up by 9 to index 11.
    ASSERT_EQ(curve.InsertKeys(2, 9), 1);
    EXPECT_EQ(curve.GetCapacity(), 24);
    EXPECT_EQ(curve.GetKeys()[11].extra, 101u);
    // A negative position is refused, unlike one past the end, and so is a count of 0.
    EXPECT_EQ(curve.InsertKeys(-1, 1), 0);
    EXPECT_EQ(curve.InsertKeys(0, 0), 0);

    // Doubling cannot start from 0, so the first insertion sets the capacity as construction does:
    // 3 keys give 6.
    QmCurve empty(0);
    ASSERT_EQ(empty.InsertKeys(0, 3), 1);
    EXPECT_EQ(empty.GetCapacity(), 6);
    EXPECT_EQ(empty.GetController().IsComplete(), 1);
}

TEST(QmCurve, RemovingShrinksByHalvingAndFreesTheLastKey) {
    EffectHeap heap;
    QmCurve curve(6);  // capacity 12
    for (int i = 0; i < 6; ++i) curve.GetKeys()[i].extra = 100 + i;
    EXPECT_EQ(curve.RemoveKeys(1, 1), 1);  // 5 left: h = 6 halves to 3, capacity 6
    EXPECT_EQ(curve.GetCapacity(), 6);
    const uint32_t left[5] = {100, 102, 103, 104, 105};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(curve.GetKeys()[i].extra, left[i]);
    EXPECT_EQ(curve.RemoveKeys(3, 1), 1);  // 4 left: h = 3, capacity 6, in place
    EXPECT_EQ(curve.GetCapacity(), 6);
    EXPECT_EQ(curve.GetKeys()[3].extra, 105u);
    // Ten keys are asked for, but only 3 follow from index 1, and the return value is the number
    // really removed. The one key left is below h = 3, which halves to 1 and gives capacity 2.
    EXPECT_EQ(curve.RemoveKeys(1, 10), 3);  // limited to the keys there are
    EXPECT_EQ(curve.GetKeyCount(), 1);
    EXPECT_EQ(curve.GetCapacity(), 2);
    EXPECT_EQ(curve.GetKeys()[0].extra, 100u);
    // With one key left, index 1 is already past the end. Here that is refused, whereas insertion
    // limits such a position.
    EXPECT_EQ(curve.RemoveKeys(1, 1), 0);
    EXPECT_EQ(curve.RemoveKeys(-1, 1), 0);
    EXPECT_EQ(curve.RemoveKeys(0, 0), 0);
    EXPECT_EQ(curve.RemoveKeys(0, 1), 1);
    EXPECT_EQ(curve.GetKeys(), nullptr);
    EXPECT_EQ(curve.GetCapacity(), 0);
    EXPECT_EQ(curve.GetController().IsComplete(), 0);
    EXPECT_EQ(curve.GetController().HasStream(QMX_STREAM_TIME), 0);
    // The curve is still alive here, so the block was freed by the last removal and not by the
    // destructor.
    EXPECT_EQ(heap.BytesInUse(), static_cast<int32_t>(0));
}

TEST(QmCurve, AuthoredHandlesAndTheirDifferentFloors) {
    EffectHeap heap;
    QmCurve curve(3);
    SetKeys(curve, {{0, 0}, {10, 5}, {30, 5}});
    // The pointer stays good for the whole test because no key is inserted or removed after it is
    // taken.
    const QmCurveKey* k = curve.GetKeys();
    struct Case {
        bool incoming;
        int32_t key;
        float dx, dy;
        float slope, weight;
    };
    // The slope is dy / dx and the weight is dx divided by the length of the segment on that side,
    // 10 before key 1 and 20 after it. So 2.5 and 5 give slope 2 and weight 0.25 coming in, and 4
    // and -2 give -0.5 and 0.2 going out. The two sides treat a small dx differently: 0.0005 is
    // kept coming in but replaced going out, where 0.001 is the smallest value kept. Without a
    // neighbour on that side the result is slope 0 and weight 1.
    const Case cases[] = {
        {true, 1, 2.5f, 5.0f, 2.0f, 0.25f},
        {true, 1, 0.0005f, 1.0f, 2000.0f, 0.00005f},  // kept: the floor is 0.0000001
        {true, 1, -3.0f, 1.0f, 1e7f, 1e-8f},          // raised to 0.0000001
        {false, 1, 4.0f, -2.0f, -0.5f, 0.2f},
        {false, 1, 0.0005f, 1.0f, 1e7f, 0.0000001f / 20},  // below 0.001: replaced by 0.0000001
        {false, 1, 0.001f, 1.0f, 1000.0f, 0.00005f},
        {true, 0, 5.0f, 5.0f, 0.0f, 1.0f},   // no previous key
        {false, 2, 5.0f, 5.0f, 0.0f, 1.0f},  // no next key
    };
    for (const Case& c : cases) {
        if (c.incoming)
            curve.SetInHandle(c.key, c.dx, c.dy);
        else
            curve.SetOutHandle(c.key, c.dx, c.dy);
        float slope = c.incoming ? k[c.key].inSlope : k[c.key].outSlope;
        float weight = c.incoming ? k[c.key].inWeight : k[c.key].outWeight;
        EXPECT_FLOAT_EQ(slope, c.slope) << c.incoming << " " << c.dx;
        EXPECT_FLOAT_EQ(weight, c.weight) << c.incoming << " " << c.dx;
    }
}

TEST(QmCurve, AutomaticTangentsLinearSlopeAndClampRange) {
    EffectHeap heap;
    QmCurve curve(3);
    // The segments have slopes 4 / 10 = 0.4 and 10 / 20 = 0.5. The middle key uses the line
    // between its two neighbours, (16 - 2) / (30 - 0) = 14 / 30.
    SetKeys(curve, {{0, 2}, {10, 6}, {30, 16}});
    const QmCurveKey* k = curve.GetKeys();
    // Half, double and standard differ in the weight they store: 0.5, 2 and 1. Flat ignores the
    // neighbours and sets both slope and weight to 0.
    curve.SetInTangentHalf(1);
    EXPECT_FLOAT_EQ(k[1].inSlope, 14.0f / 30);
    EXPECT_EQ(k[1].inWeight, 0.5f);
    curve.SetOutTangentDouble(1);
    EXPECT_EQ(k[1].outWeight, 2.0f);
    curve.SetOutTangentFlat(0);
    EXPECT_EQ(k[0].outSlope, 0.0f);
    EXPECT_EQ(k[0].outWeight, 0.0f);
    curve.SetInTangentStandard(2);
    EXPECT_FLOAT_EQ(k[2].inSlope, 0.5f);
    EXPECT_EQ(k[2].inWeight, 1.0f);

    struct Case {
        int32_t key;
        float slope;
    };
    // End keys take the slope of their only segment. Key 7 does not exist and is answered like the
    // last key.
    for (const Case& c : {Case{0, 0.4f}, Case{1, 14.0f / 30}, Case{2, 0.5f}, Case{7, 0.5f}}) {
        QmxTangent t = {-1, -1};
        curve.GetLinearSlope(c.key, &t);
        EXPECT_FLOAT_EQ(t.slope, c.slope) << c.key;
        EXPECT_EQ(t.weight, 1.0f);
    }
    // A lone key has no segment, so the slope is 0; t is left unset beforehand because the call
    // must fill both fields.
    QmCurve single(1);
    QmxTangent t;
    single.GetLinearSlope(0, &t);
    EXPECT_EQ(t.slope, 0.0f);
    EXPECT_EQ(t.weight, 1.0f);

    struct Clamp {
        int32_t clampMode, mode;
        float a, b, outA, outB;
    };
    // The range changes only if the mode passed equals the one set on the curve. Mode 0 limits
    // each end to 0..10, so -5 and 50 become 0 and 10 while 3 and 4 stay. Mode 1 gives the full
    // clamp range, so an upper end of 5 becomes 10. With unequal modes even 50 is left alone.
    const Clamp clamps[] = {
        {0, 0, -5, 50, 0, 10}, {0, 0, 3, 4, 3, 4},     {1, 1, -5, 5, 0, 10},
        {0, 1, 7, 50, 7, 50},  {2, 0, -5, 50, -5, 50}, {0, 3, -5, 50, -5, 50},
    };
    for (const Clamp& c : clamps) {
        curve.SetClamp(0, 10, c.clampMode);
        float a = c.a, b = c.b;
        curve.ClampRange(&a, &b, c.mode);
        EXPECT_EQ(a, c.outA) << c.clampMode << " " << c.mode;
        EXPECT_EQ(b, c.outB) << c.clampMode << " " << c.mode;
    }
}

// Two keys at one time: the handles across the empty segment weigh 1, its linear slope is 0, and
// the curve stays finite on both sides of the step.
TEST(QmCurve, KeysAtOneTimeGiveFiniteTangentsAndValues) {
    EffectHeap heap;
    QmxInitCurvePolynomials();
    {
        QmCurve curve(4);
        curve.SetInterpolation(QMX_INTERPOLATE_TANGENT);
        SetKeys(curve, {{0, 0}, {10, 5}, {10, 8}, {20, 0}});
        const QmCurveKey* k = curve.GetKeys();
        // Handles 2 long and 1 high have slope 0.5. On the real spans of 10 the weight is 2 / 10 =
        // 0.2; between keys 1 and 2 the span is 0, so the weight is set to 1 instead of dividing.
        curve.SetOutHandle(0, 2.0f, 1.0f);
        curve.SetOutHandle(1, 2.0f, 1.0f);
        curve.SetInHandle(1, 2.0f, 1.0f);
        curve.SetInHandle(2, 2.0f, 1.0f);
        curve.SetOutHandle(2, 2.0f, -1.0f);
        curve.SetInHandle(3, 2.0f, 1.0f);
        struct Case {
            const char* what;
            float slope, weight;
            float wantSlope, wantWeight;
        };
        const Case cases[] = {
            {"out of key 1, next key at its time", k[1].outSlope, k[1].outWeight, 0.5f, 1.0f},
            {"in of key 2, previous key at its time", k[2].inSlope, k[2].inWeight, 0.5f, 1.0f},
            {"in of key 1, a real span", k[1].inSlope, k[1].inWeight, 0.5f, 0.2f},
            {"out of key 2, a real span", k[2].outSlope, k[2].outWeight, -0.5f, 0.2f},
        };
        for (const Case& c : cases) {
            EXPECT_FLOAT_EQ(c.slope, c.wantSlope) << c.what;
            EXPECT_FLOAT_EQ(c.weight, c.wantWeight) << c.what;
        }
        QmxController& controller = curve.GetController();
        controller.ResetCache(0);
        // Steps of 0.5 are exact in a float, so the sweep meets time 10 itself, where the two keys
        // lie, as well as both sides of it.
        for (float time = 0.0f; time <= 20.0f; time += 0.5f) {
            float value = -1.0f;
            ASSERT_EQ(controller.Evaluate(time, &value), 1) << time;
            EXPECT_TRUE(std::isfinite(value)) << time;
        }

        // A rise of 2 over no time would be an infinite slope; the linear slope answers 0 for both
        // keys instead.
        QmCurve step(2);
        SetKeys(step, {{5, 1}, {5, 3}});
        for (int32_t key : {0, 1}) {
            QmxTangent t = {-1, -1};
            step.GetLinearSlope(key, &t);
            EXPECT_EQ(t.slope, 0.0f) << key;
            EXPECT_EQ(t.weight, 1.0f) << key;
        }
    }
    // Called after the inner braces, when the curves that used the polynomials are gone.
    QmxFreeCurvePolynomials();
}

// Every key at one time leaves no span to divide by: in every interpolation and loop mode, with
// the searched and the remembered key alike, the curve answers a key's value (the first one up
// to the keys' time, the last one after it, the first one for a time wrapped onto it).
TEST(QmCurve, KeysAllAtOneTimeAnswerAKeysValue) {
    EffectHeap heap;
    QmxInitCurvePolynomials();
    {
        QmCurve curve(3);
        SetKeys(curve, {{5, 1}, {5, 3}, {5, 7}});
        for (uint8_t loop : {QMX_LOOP_CLAMP, QMX_LOOP_REPEAT, QMX_LOOP_PING_PONG}) {
            for (uint8_t mode : {QMX_INTERPOLATE_STEP, QMX_INTERPOLATE_LINEAR, QMX_INTERPOLATE_SMOOTH,
                                 QMX_INTERPOLATE_TANGENT}) {
                for (bool cached : {false, true}) {
                    QmxController& controller = curve.GetController();
                    controller.SetLoopMode(loop);
                    controller.SetInterpolation(mode);
                    if (cached) controller.ResetCache(0);
                    // Time -100 lies before the keys and 5 exactly on them, and both give 1. Time
                    // 1e9 gives the last value, 7, when clamped; in the repeating modes it wraps
                    // onto the keys' time and gives 1.
                    for (auto [time, want] : {std::pair{-100.0f, 1.0f}, {5.0f, 1.0f}, {1e9f, loop == QMX_LOOP_CLAMP ? 7.0f : 1.0f}}) {
                        // NaN equals nothing, so a value that was never written fails the
                        // comparison.
                        float value = NAN;
                        ASSERT_EQ(controller.Evaluate(time, &value), 1);
                        EXPECT_EQ(value, want) << "loop " << int(loop) << " mode " << int(mode)
                                               << (cached ? " cached" : "") << " time " << time;
                    }
                }
            }
        }
    }
    QmxFreeCurvePolynomials();
}

TEST(QmCurve, TheOwnersCallingOrderAnimatesFrameByFrame) {
    EffectHeap heap;
    QmxInitCurvePolynomials();
    {
        QmCurve curve(3);
        // Channel, modes, keys and handles are set in this order. The handles need the key times
        // in place, since their weights are divided by the segment lengths.
        curve.SetChannel(4);
        curve.SetInterpolation(QMX_INTERPOLATE_TANGENT);
        curve.SetLoopMode(QMX_LOOP_REPEAT);
        SetKeys(curve, {{0, 0}, {10, 10}, {20, 0}});
        // Handles of a third of each segment's length along the straight line to the neighbour.
        curve.SetOutHandle(0, 10.0f / 3, 10.0f / 3);
        // The handles at the peak have height 0, so the curve is flat on both sides of it and does
        // not rise above 10. With a length of 10 / 3 on segments of 10 the weight is 1 / 3.
        curve.SetInHandle(1, 10.0f / 3, 0);
        curve.SetOutHandle(1, 10.0f / 3, 0);
        curve.SetInHandle(2, 10.0f / 3, -10.0f / 3);
        QmxController& c = curve.GetController();
        // Makes key 0 the remembered key before the first frame, so the frames that follow start
        // from a known place.
        c.ResetCache(0);
        // Starts below the first key's value 0, so that the strict comparison already holds at
        // frame 0.
        float previous = -1;
        for (int frame = 0; frame <= 10; ++frame) {
            float value;
            ASSERT_EQ(c.Evaluate(static_cast<float>(frame), &value), 1);
            EXPECT_GT(value, previous) << frame;  // rising to the peak
            previous = value;
        }
        EXPECT_NEAR(previous, 10.0f, 1e-4f);
        float wrapped, direct;
        // The keys span 20, so in repeat mode 27.5 wraps to 7.5 and must give the same value as
        // asking for 7.5 directly. It also makes the remembered key jump back and forth.
        c.Evaluate(27.5f, &wrapped);
        c.Evaluate(7.5f, &direct);
        EXPECT_NEAR(wrapped, direct, 1e-4f);
        EXPECT_EQ(curve.GetChannel(), 4);
    }
    QmxFreeCurvePolynomials();
    // Zero only after both the curve's block and the polynomials have been given back, so the
    // check comes last.
    EXPECT_EQ(heap.BytesInUse(), 0);
}

}  // namespace
