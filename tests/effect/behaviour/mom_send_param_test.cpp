// MomSendParam on a played node: every curve type as (segments, frames) -> sent values, limits,
// segment order and end actions, the duration, the catch-up of the start offset, the send modes
// and targets, and the records it refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "effect/behaviour/mom_send_param.h"
#include "effect/core/essence/esc_script_data.h"
#include "effect/core/qmx_random.h"
#include "effect/scene/qmx_quimbel.h"
#include "mom_steer_fixture.h"

namespace mom_send_param_tests {

using testsupport::LoggingNode;
using testsupport::MomBlock;
using testsupport::MomPtr;
using testsupport::MomRef;
using testsupport::MomSetDesc;

// Used in two places: as `a` of a type 0 segment it is below -100000, so the segment keeps the
// value reached so far; as `b` of an easing segment it leaves `a` as the exact end instead of a
// random one in [b, a].
constexpr float kUnset = -200000.0f;

// One segment row. The meaning of `a` to `d` depends on `type`. A length of -1 sets no end, a
// length of 0 lasts one frame, and a constant first segment of length 1 is sent at times 0 and 1,
// so for two frames.
struct Seg {
    uint32_t type;
    float a = 0, b = 0, c = 0, d = 0, length = -1;
};

// The sender's record with defaults that make the simplest case: no offset, no duration, no limit,
// tiny slot 0 of the node itself as target, and the last value held. A test changes just the
// fields it is about.
struct Send {
    uint32_t timeBase = 0;
    float startOffset = 0;
    float duration = -1;
    uint32_t holdAtDuration = 0;
    int32_t segmentCount = -999;  // -999: the number of segments given
    uint32_t target = 3;
    int32_t dataId = -1;
    int32_t mode = 0;
    int32_t key = 0;
    int32_t slot = 0;
    int32_t afterLast = 1;
    int32_t order = 0;
    uint32_t perFrame = 0;
    int32_t limit = 0;
    float upper = 0, lower = 0;
};

// Turns a Send and its segments into data blocks. The order of the calls is the layout of the
// record, so a field added or moved here must match what the behaviour reads.
std::vector<MomBlock> SendBlocks(const std::string& label, const Send& p, const std::vector<Seg>& segments) {
    // The marker is -999 and not -1 because -1 is itself tested as a refused count. Any other
    // number goes into the record as it stands, even when it disagrees with the rows.
    const int32_t count = p.segmentCount == -999 ? static_cast<int32_t>(segments.size()) : p.segmentCount;
    MomBlock block(label);
    block.Int(static_cast<int32_t>(p.timeBase)).Float(p.startOffset).Float(p.duration)
        .Int(static_cast<int32_t>(p.holdAtDuration)).Int(count).Ptr(segments.empty() ? "" : label + "Segments")
        .Int(static_cast<int32_t>(p.target)).Int(p.dataId).Int(p.mode).Int(p.key).Int(p.slot).Int(p.afterLast)
        .Int(p.order).Int(static_cast<int32_t>(p.perFrame)).Int(p.limit).Float(p.upper).Float(p.lower);
    // Each row is six words: the type, then a, b, c, d and the length. The label must equal the
    // one the record points to.
    MomBlock rows(label + "Segments");
    for (const Seg& s : segments) rows.Int(static_cast<int32_t>(s.type)).Float(s.a).Float(s.b).Float(s.c).Float(s.d).Float(s.length);
    std::vector<MomBlock> blocks = {block};
    // With no segments the record has an empty pointer label, so no row block is added to go with
    // it.
    if (!segments.empty()) blocks.push_back(rows);
    return blocks;
}

// Tests build one sender with MakeSend, step it by hand through Values and compare what arrived in
// tiny slot 0 after each step. Because nothing else writes that slot, a value that stays the same
// means either that it was sent again or that sending stopped.
class MomSendParamTest : public momtest::SteerBehaviourTest {
protected:
    MomPtr MakeSend(const Send& p, const std::vector<Seg>& segments) {
        return MakeAlone(MomSendParam::kTypeId, "p", SendBlocks("p", p, segments));
    }
    // Tiny slot 0 of the node after each of `frames` steps.
    std::vector<float> Values(QmxMomentum* b, int frames) {
        // The slot is read after the step, so the first entry is what the first frame sent, which
        // for a linear segment is its start value and not one step further.
        std::vector<float> out;
        for (int f = 0; f < frames; ++f) {
            Step(b);
            out.push_back(Tiny(0));
        }
        return out;
    }
    // The size check returns from this helper alone, before the loop could index past the shorter
    // list; the calling test goes on.
    static void ExpectValues(const std::vector<float>& got, const std::vector<float>& want, float tolerance = 1e-4f) {
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], tolerance) << "frame " << i;
    }
};

// Plain interpolation: `t` has to be eased already. From 2 to 10 with t = 0.25 it gives 4.
float Eased(float from, float to, float t) {
    return from + (to - from) * t;
}

TEST_F(MomSendParamTest, EachCurveType) {
    constexpr double kPi = 3.14159265358979;
    const Seg two{0, 2, kUnset, 0, 0, 1};  // 2 for two frames, then the next segment starts from 2
    auto then = [&](Seg s) { return std::vector<Seg>{two, s}; };
    // Expected values for a four-frame ease from 2 to 10 after the two constant frames. The ease
    // starts at e = 1, since its start value was already sent by the constant. With t * t this
    // gives 2, 2, 2.5, 4, 6.5, 10.
    auto ramp = [&](auto t) {
        std::vector<float> v = {2, 2};
        for (int e = 1; e <= 4; ++e) v.push_back(Eased(2, 10, static_cast<float>(t(e / 4.0))));
        return v;
    };
    struct Case {
        const char* what;
        std::vector<Seg> segments;
        std::vector<float> sent;
        float tolerance;
    };
    // Worked rows: acceleration 2 gives 2 * t * t / 2, so 0, 1, 4, 9. Types 10 and 11 get equal
    // bounds, which makes the random draw certain; both have already moved one frame at the first
    // send. Type 11 with c = 2 reaches 1 and 4, then restarts from 4 and reaches 5 and 8. The sine
    // rows and the trigonometric eases get a wider tolerance.
    const Case cases[] = {
        {"0 constant", {{0, 5}}, {5, 5, 5}, 1e-4f},
        {"0 below -100000 starts from the base value",
         {{1, 0, 2, 0, 0, 2}, {0, kUnset}}, {0, 2, 4, 4, 4}, 1e-4f},
        {"1 linear speed b from the base", {{1, 0, 2, 0, 0, 10}},
         {0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 20, 20}, 1e-4f},
        {"2 acceleration a", {{2, 2}}, {0, 1, 4, 9, 16}, 1e-4f},
        {"3 sine about (a + b) / 2, period c", {{3, 10, -10, 4, 0}}, {0, 10, 0, -10, 0}, 2e-3f},
        {"3 sine phase d without a period", {{3, 10, -10, 0, 90}}, {10, 10, 10}, 2e-3f},
        {"5 linear to a", then({5, 10, kUnset, 0, 0, 4}), ramp([](double t) { return t; }), 1e-4f},
        {"6 ease out", then({6, 10, kUnset, 0, 0, 4}), ramp([&](double t) { return std::sin(t * kPi / 2); }), 2e-3f},
        {"7 ease in", then({7, 10, kUnset, 0, 0, 4}), ramp([&](double t) { return 1 - std::cos(t * kPi / 2); }), 2e-3f},
        {"8 power c", then({8, 10, kUnset, 2, 0, 4}), ramp([](double t) { return t * t; }), 1e-4f},
        {"13 power c", then({13, 10, kUnset, 3, 0, 4}), ramp([](double t) { return t * t * t; }), 1e-4f},
        {"12 power 1 / c", then({12, 10, kUnset, 2, 0, 4}), ramp([](double t) { return std::sqrt(t); }), 1e-4f},
        {"9 one node: the middle", {{9, 10, 4}}, {7, 7}, 1e-4f},
        {"10 random speed", {{10, 3, 3, 1}}, {3, 6, 9, 12}, 1e-4f},
        {"11 random acceleration restarted every c frames", {{11, 2, 2, 2}}, {1, 4, 5, 8, 9}, 1e-4f},
        {"14 and above send 0", {{14, 5, 5}}, {0, 0}, 1e-4f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MomPtr b = MakeSend({}, c.segments);
        // A refused record would send nothing, and the rows that expect zeros would then pass for
        // the wrong reason.
        ASSERT_FALSE(b->IsFailed());
        ExpectValues(Values(b.get(), static_cast<int>(c.sent.size())), c.sent, c.tolerance);
    }
}

TEST_F(MomSendParamTest, RandomSegmentsDrawFromTheGenerator) {
    // Type 4: a new value every c frames (the start values of the last and the current segment
    // draw first).
    MomPtr b = MakeSend({}, {{4, 100, 0, 2}});
    // The seed is set after MakeSend, so draws made while building do not count. The first draw of
    // the run is then the one at frame 2.
    QmxSetRandSeed(77);
    std::vector<float> sent = Values(b.get(), 5);
    QmxSetRandSeed(77);
    // The same seed replays the same two draws: with c = 2 the first fills frames 2 and 3 and the
    // second starts at frame 4.
    const float r1 = QmxRandFloatRange(0, 100), r2 = QmxRandFloatRange(0, 100);
    EXPECT_EQ(sent[1], sent[0]);
    EXPECT_EQ(std::vector<float>(sent.begin() + 2, sent.end()), (std::vector<float>{r1, r1, r2}));

    // Types 5-8, 12 and 13 end at a random value in [b, a].
    MomPtr lerp = MakeSend({}, {{5, 50, 40, 0, 0, 2}});
    // Three frames cover a length of 2, at progress 0, 0.5 and 1. The start is random too, so the
    // middle is checked against the two ends instead of a fixed number.
    const std::vector<float> ramp = Values(lerp.get(), 3);
    EXPECT_NEAR(ramp[1], Eased(ramp[0], ramp[2], 0.5f), 1e-4f);
    EXPECT_NE(ramp[0], ramp[2]);
    for (float v : ramp) EXPECT_TRUE(v >= 40 && v <= 50) << v;
}

TEST_F(MomSendParamTest, SiblingSpread) {
    // Type 9 spreads the range evenly over the copies: with b = 4, a = 10 and three copies, copy k
    // gets 4 + 6 * k / 2, so 4, 7 and 10. A node on its own gets the middle, 7.
    MomSetDesc desc;
    desc.copies = 3;
    desc.behaviours = {MomRef(MomSendParam::kTypeId, "p", 1)};
    desc.blocks = SendBlocks("p", {}, {{9, 10, 4}});
    ASSERT_TRUE(Play(desc));
    Frames(2);
    EXPECT_EQ(Tiny(0, Copy(0)), 4.0f);
    EXPECT_EQ(Tiny(0, Copy(1)), 7.0f);
    EXPECT_EQ(Tiny(0, Copy(2)), 10.0f);
}

TEST_F(MomSendParamTest, ClampAndWrapLimits) {
    struct Case {
        const char* what;
        int32_t limit;
        Seg segment;
        std::vector<float> sent;
    };
    // The range is 10 to 20. Clamping cuts 10 + 2 * 8 = 26 to 20, while wrapping moves a value by
    // the width of the range, 10.
    const Case cases[] = {
        {"clamp above", 1, {1, 0, 8}, {10, 18, 20, 20}},
        {"clamp below", 1, {1, 0, -8}, {10, 10, 10}},
        {"wrap above: 23 is 13", 2, {0, 23}, {13}},
        {"wrap below: 7 is 17", 2, {0, 7}, {17}},
        {"no limit", 0, {0, 23}, {23}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Send p;
        p.limit = c.limit;
        p.upper = 20;
        p.lower = 10;
        // The linear cases start from 10: a first constant segment of one frame.
        std::vector<Seg> segments = {c.segment};
        // Without this segment a linear one would start from 0. Length 0 makes it last a single
        // frame, so the speed shows from the second value on.
        if (c.segment.type == 1) segments.insert(segments.begin(), Seg{0, 10, kUnset, 0, 0, 0});
        MomPtr b = MakeSend(p, segments);
        ASSERT_FALSE(b->IsFailed());
        ExpectValues(Values(b.get(), static_cast<int>(c.sent.size())), c.sent);
    }
}

TEST_F(MomSendParamTest, SegmentOrdersAndEndActions) {
    // Three constants of length 0 take one frame each, so every sent value tells which segment was
    // running.
    const std::vector<Seg> three = {{0, 1, 0, 0, 0, 0}, {0, 2, 0, 0, 0, 0}, {0, 3, 0, 0, 0, 0}};
    struct Case {
        const char* what;
        int32_t afterLast;
        std::vector<float> sent;
        bool finished;
    };
    // Holding and finishing leave the same numbers in the slot, because a finished sender no
    // longer changes it. Only IsFinished tells them apart.
    const Case cases[] = {
        {"hold the last value", 1, {1, 2, 3, 3, 3, 3}, false},
        {"start again at segment 0", 2, {1, 2, 3, 1, 2, 3}, false},
        {"finish", 0, {1, 2, 3, 3, 3, 3}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Send p;
        p.afterLast = c.afterLast;
        MomPtr b = MakeSend(p, three);
        ExpectValues(Values(b.get(), 6), c.sent);
        EXPECT_EQ(b->IsFinished(), c.finished);
    }

    // Random orders: one segment repeated, in order from a random one, a random one each time.
    for (int32_t order : {1, 2, 3}) {
        SCOPED_TRACE(order);
        Send p;
        p.order = order;
        // Restarting after the last segment keeps the order going through all eight frames, long
        // enough to run through the three segments more than twice.
        p.afterLast = 2;
        MomPtr b = MakeSend(p, three);
        QmxSetRandSeed(500 + order);
        const std::vector<float> v = Values(b.get(), 8);
        bool allEqual = true;
        for (size_t i = 1; i < v.size(); ++i) {
            EXPECT_TRUE(v[i] == 1 || v[i] == 2 || v[i] == 3) << v[i];
            if (order == 1) {
                // In-order play from a random start: 1 is followed by 2, 2 by 3 and 3 by 1, which
                // is v % 3 + 1.
                EXPECT_EQ(v[i], static_cast<float>(static_cast<int>(v[i - 1]) % 3 + 1)) << i;
            }
            allEqual = allEqual && v[i] == v[0];
        }
        // Only order 2 may repeat one segment for the whole run; orders 1 and 3 have to show at
        // least two different values.
        EXPECT_EQ(allEqual, order == 2);
    }
}

TEST_F(MomSendParamTest, DurationEndsOrHolds) {
    for (uint32_t hold : {0u, 1u}) {
        SCOPED_TRACE(hold);
        Send p;
        p.duration = 3;
        p.holdAtDuration = hold;
        MomPtr b = MakeSend(p, {{1, 0, 1}});
        // The value at time 3 is still sent and then stays in both variants, so the flags below
        // are what separates ending from holding.
        ExpectValues(Values(b.get(), 6), {0, 1, 2, 3, 3, 3});
        EXPECT_EQ(b->IsFinished(), hold == 0);
        EXPECT_EQ(static_cast<MomSendParam*>(b.get())->IsHolding(), hold != 0);
    }
}

TEST_F(MomSendParamTest, TheStartOffsetIsCaughtUpInTheFirstFrame) {
    Send p;
    p.startOffset = 30;
    MomPtr b = MakeSend(p, {{1, 0, 1}});
    // The first step runs through 30 frames of the segment before it sends, so slot 0 goes
    // straight to 30 and then on by one per frame.
    ExpectValues(Values(b.get(), 2), {30, 31});

    // Frame time instead of the step.
    p.perFrame = 1;
    MomPtr perFrame = MakeSend(p, {{1, 0, 1}});
    Node()->SetTimeScale(0.5f);
    // With perFrame set the halved time scale has no effect: the second value is 31 and not 30.5.
    ExpectValues(Values(perFrame.get(), 2), {30, 31});
    Node()->SetTimeScale(0.5f);
    p.perFrame = 0;
    MomPtr halfStep = MakeSend(p, {{1, 0, 1}});
    Node()->SetTimeScale(0.5f);
    SCOPED_TRACE("sixty half steps");
    // At half speed the catch-up needs twice as many steps to cover the offset of 30, yet it still
    // ends at 30 within one frame.
    ExpectValues(Values(halfStep.get(), 1), {30});
}

TEST_F(MomSendParamTest, ACatchUpThatCannotAdvanceStops) {
    Send p;
    p.startOffset = 5;
    MomPtr still = MakeSend(p, {{1, 0, 1}});
    // A step of 0 never brings the time nearer to the offset of 5. The catch-up has to give up
    // instead of looping, and the value stays at the segment's start.
    Node()->SetTimeScale(0.0f);
    SCOPED_TRACE("a step of 0");
    ExpectValues(Values(still.get(), 2), {0, 0});

    p.afterLast = 2;
    // A segment of length 0 that restarts itself uses up no time, so here too the offset of 5
    // cannot be reached.
    MomPtr restart = MakeSend(p, {{0, 4, 0, 0, 0, 0}});
    SCOPED_TRACE("a single empty segment restarting");
    ExpectValues(Values(restart.get(), 2), {4, 4});
}

TEST_F(MomSendParamTest, SendModesAndTargets) {
    // Mode 1: the variant of the node's behaviour with the behaviour id.
    MomSetDesc desc;
    // The receiver is listed first and has id 5, the key of the send; the sender has id 6.
    desc.behaviours = {MomRef(momtest::kReceiverType, "", 5), MomRef(MomSendParam::kTypeId, "p", 6)};
    Send p;
    p.mode = 1;
    p.key = 5;
    p.slot = 2;
    desc.blocks = SendBlocks("p", p, {{0, 9}});
    ASSERT_TRUE(Play(desc));
    Frames(2);
    ASSERT_NE(Main(0), nullptr);
    EXPECT_EQ(static_cast<momtest::FakeReceiver*>(Main(0))->Value(2), 9.0f);
    // In mode 1 the value goes to the receiver alone, so the tiny slot that mode 0 would fill
    // stays 0.
    EXPECT_EQ(Tiny(0), 0.0f);

    struct Case {
        const char* what;
        uint32_t target;
        int32_t dataId;
        std::vector<float> copies;  // slot 1 of copies 0-2
        float parent;               // slot 1 of the tree node
    };
    // A dataId of -1 accepts every tiny data. Otherwise the id filters: the rows show that the
    // copies answer to 2 and the tree node to 1.
    const Case cases[] = {
        {"the node", 3, -1, {6, 0, 0}, 0},
        {"its parent", 4, -1, {0, 0, 0}, 6},
        {"collected from the parent's first child", 1, 2, {6, 6, 6}, 0},
        {"collected from the root, every id", 2, -1, {6, 6, 6}, 6},
        {"collected from the root, id 1", 2, 1, {0, 0, 0}, 6},
        {"no first child: nothing", 0, -1, {0, 0, 0}, 0},
        {"the node and nothing below it", 5, -1, {6, 0, 0}, 0},
        {"unknown target", 6, -1, {0, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MomSetDesc set;
        set.copies = 3;
        Send q;
        q.target = c.target;
        q.dataId = c.dataId;
        q.slot = 1;
        set.behaviours = {MomRef(MomSendParam::kTypeId, "q", 1)};
        // The senders of the played set would start far too late to run here, so the one step of
        // `b` below is the only write.
        set.behaviours[0].start = 1e9f;
        set.blocks = SendBlocks("q", q, {{0, 6}});
        ASSERT_TRUE(Play(set));
        MomPtr b = Make(0);
        Step(b.get());
        for (int k = 0; k < 3; ++k) EXPECT_EQ(Tiny(1, Copy(k)), c.copies[k]) << "copy " << k;
        EXPECT_EQ(Tiny(1, static_cast<LoggingNode*>(top->GetFirstChild())), c.parent);
    }

    // Missing targets are skipped: an unknown behaviour id, a slot past the tiny data, an essence
    // index past the essences.
    const Send missing[] = {[] { Send s; s.mode = 1; s.key = 99; return s; }(),
                            [] { Send s; s.slot = momtest::kTinySlots; return s; }(),
                            [] { Send s; s.mode = 2; s.key = 3; return s; }(),
                            [] { Send s; s.mode = 2; s.key = -1; return s; }()};
    for (const Send& s : missing) {
        MomPtr b = MakeSend(s, {{0, 6}});
        ASSERT_FALSE(b->IsFailed());
        Step(b.get());
        // All slots are checked, so a missing target must not fall back to another slot of the
        // node either.
        for (int slot = 0; slot < momtest::kTinySlots; ++slot) EXPECT_EQ(Tiny(slot), 0.0f);
    }
}

TEST_F(MomSendParamTest, ModeTwoWritesTheWorkingVariantsOfAnEssence) {
    // Essence 0 of the node is a variant essence of three working variants.
    Send p;
    // In mode 2 the key is the index of the essence on the node and the slot is the index of the
    // variant in it.
    p.mode = 2;
    p.key = 0;
    p.slot = 1;
    std::vector<MomBlock> blocks = SendBlocks("p", p, {{0, 7.5f}});
    MomBlock variants("v");
    variants.Int(3);
    blocks.push_back(variants);
    MomPtr b = MakeAlone(MomSendParam::kTypeId, "p", blocks, {{EscVariant::kTypeId, {}, "v"}});
    ASSERT_FALSE(b->IsFailed());
    ASSERT_EQ(Node()->GetEssenceCount(), 1);
    auto* essence = static_cast<EscVariant*>(Node()->GetEssences()[0]);
    ASSERT_NE(essence, nullptr);
    ASSERT_EQ(essence->GetType(), EscVariant::kTypeId);
    Step(b.get());
    // The write also changes the type to float, while the neighbours keep their integer 0.
    EXPECT_EQ(essence->GetValue(1)->GetType(), QM_VARIANT_FLOAT);
    EXPECT_EQ(essence->GetValue(1)->GetFloat(), 7.5f);
    EXPECT_EQ(essence->GetValue(0)->GetInt(), 0);
    EXPECT_EQ(essence->GetValue(2)->GetInt(), 0);

    // A slot past the variants is not written.
    p.slot = 3;
    // Only the record changes; the segment and variant blocks already in the list are used again.
    blocks[0] = SendBlocks("p", p, {{0, 7.5f}})[0];
    MomPtr past = MakeAlone(MomSendParam::kTypeId, "p", blocks, {{EscVariant::kTypeId, {}, "v"}});
    Step(past.get());
    auto* fresh = static_cast<EscVariant*>(Node()->GetEssences()[0]);
    // Checking the type shows an unwanted write of any value, since a sent value would turn the
    // variant into a float.
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(fresh->GetValue(i)->GetType(), QM_VARIANT_SINT) << i;
}

TEST_F(MomSendParamTest, RefusedRecords) {
    struct Case {
        const char* what;
        Send p;
        std::vector<Seg> segments;
    };
    auto with = [](auto edit) {
        Send s;
        edit(s);
        return s;
    };
    // A wrap needs upper above lower, because the width of the range is what a value is moved by;
    // equal bounds give a width of 0. A count of 100000 is set against a single row of data.
    const Case cases[] = {
        {"no segment", with([](Send& s) { s.segmentCount = 0; }), {}},
        {"a negative segment count", with([](Send& s) { s.segmentCount = -1; }), {{0, 1}}},
        {"no segment with a random order", with([](Send& s) { s.segmentCount = 0; s.order = 3; }), {}},
        {"more segments than the data holds", with([](Send& s) { s.segmentCount = 100000; }), {{0, 1}}},
        {"wrap bounds upside down", with([](Send& s) { s.limit = 2; s.upper = 1; s.lower = 2; }), {{0, 1}}},
        {"wrap bounds equal", with([](Send& s) { s.limit = 2; s.upper = 1; s.lower = 1; }), {{0, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MomPtr b = MakeSend(c.p, c.segments);
        // A refused record still gives an object, marked as failed, and stepping it must send
        // nothing.
        ASSERT_NE(b, nullptr);
        EXPECT_TRUE(b->IsFailed());
        Step(b.get());
        EXPECT_EQ(Tiny(0), 0.0f);
    }
    Send clampUpsideDown;
    clampUpsideDown.limit = 1;
    clampUpsideDown.upper = 1;
    clampUpsideDown.lower = 2;
    EXPECT_FALSE(MakeSend(clampUpsideDown, {{0, 1}})->IsFailed()) << "only wrapping needs a range";
}

}  // namespace mom_send_param_tests
