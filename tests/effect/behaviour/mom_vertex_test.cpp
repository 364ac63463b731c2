// MomVertex on a node with a vertex essence: hold, linear and jump approaches over a looping and
// a held key list, the kinds that pick a value (fixed, seeded, drawn once, drawn every frame),
// short durations raised in the record, the frame clock independent of the time scale, the
// refusals and damaged copies of the set.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "effect/behaviour/mom_vertex.h"
#include "effect/core/essence/esc_matrix.h"
#include "effect/core/qmx_node_record.h"
#include "effect/core/qmx_random.h"
#include "effect/scene/qmx_quimbel.h"
#include "support/effect/behaviour_fixture.h"

namespace {

using testsupport::MomBlock;
using testsupport::MomPtr;

// Plays hand-written key lists through MomVertex and compares what arrives in entry 1 of the
// node's vertex list. Blocks packs the key descriptions into named memory blocks, MakeVertex
// builds the behaviour from them together with an essence of type 102, and Xs steps it and
// collects x. Steps on one behaviour add up, so a second Xs call continues where the first
// stopped. The tests fill the fields by position, so their order cannot change without rewriting
// the key lists.
struct VertexKeyDesc {
    float x, y, z;
    uint32_t w = 0;
    float ux = 0, uy = 0, uz = 0;
    uint32_t kind = 0;
    int32_t approach = 2;
    float duration = 1.0f;
};

// The count word of the record: the number of keys given, unless told otherwise.
constexpr int32_t kVertexAllKeys = INT32_MIN;

class MomVertexTest : public testsupport::BehaviourTest {
protected:
    // The blocks refer to each other by name, mv to vkeys and vlist to verts, so a block and its
    // reference have to be renamed together.
    static std::vector<MomBlock> Blocks(const std::vector<VertexKeyDesc>& keys, uint32_t loop,
                                        int32_t count = kVertexAllKeys) {
        MomBlock record("mv");
        // Only INT32_MIN is replaced by the real size. Any other count goes into the record as
        // given, which lets a test state -4 beside one real key.
        record.Int(count == kVertexAllKeys ? int32_t(keys.size()) : count).Ptr(keys.empty() ? "" : "vkeys").Int(1).Int(int32_t(loop));
        MomBlock k("vkeys");
        for (const VertexKeyDesc& key : keys) {
            // Each key takes eleven words: x, y, z and w, the second vector with a zero fourth
            // word, then kind, approach and duration. w goes in as an integer so that its bit
            // pattern arrives unchanged.
            k.Float(key.x).Float(key.y).Float(key.z).Int(int32_t(key.w));
            k.Float(key.ux).Float(key.uy).Float(key.uz).Int(0);
            k.Int(int32_t(key.kind)).Int(key.approach).Float(key.duration);
        }
        MomBlock list("vlist");
        list.Int(2).Ptr("verts");
        MomBlock verts("verts");
        // The coordinates start at 0, so a nonzero one read later was written by the behaviour.
        for (int i = 0; i < 12; ++i) verts.Float(0.0f);
        return {record, k, list, verts};
    }
    static const std::vector<testsupport::SceneEssence>& Essences() {
        static const std::vector<testsupport::SceneEssence> e = {{102, {}, "vlist"}};
        return e;
    }
    MomPtr MakeVertex(const std::vector<VertexKeyDesc>& keys, uint32_t loop, int32_t count = kVertexAllKeys) {
        return MakeAlone(MomVertex::kTypeId, "mv", Blocks(keys, loop, count), Essences());
    }
    // x of the written entry after each of `frames` applies.
    std::vector<float> Xs(QmxMomentum* b, int frames) {
        std::vector<float> xs;
        for (int i = 0; i < frames; ++i) {
            // One step is one apply and the first shows frame 0, so xs[n] is the value at frame n.
            Step(b);
            xs.push_back(Vertex()->x);
        }
        return xs;
    }
    EscVertexRecord* Vertex() const { return static_cast<EscVertex*>(Node()->FindEssence(102, 0))->GetVertex(1); }
    // Reads the keys held by the loaded record, not the descriptions, so changes made on loading
    // show up. The cast is unchecked: b has to be a MomVertex.
    static const MomVertexKey* KeysOf(const QmxMomentum* b) {
        const auto* params = reinterpret_cast<const MomVertexParams*>(b->GetReference()->parameters.get());
        return params->keys.get();
    }
};

TEST_F(MomVertexTest, HoldThenLinearApproachesWrapWithTheLoop) {
    MomPtr b = MakeVertex({{0, 0, 0, 0, 0, 0, 0, 0, 0, 10.0f}, {10, 0, 0, 0, 0, 0, 0, 0, 1, 10.0f}}, 1);
    ASSERT_NE(b, nullptr);
    ASSERT_FALSE(b->IsFailed());
    const std::vector<float> xs = Xs(b.get(), 30);
    // Key 0 holds the value of the key before it (key 1's at the start), key 1 goes from 0 to 10.
    EXPECT_FLOAT_EQ(xs[0], 10.0f);
    EXPECT_FLOAT_EQ(xs[5], 10.0f);
    EXPECT_FLOAT_EQ(xs[10], 0.0f);
    // Key 1 starts at frame 10 from key 0's value 0, so five frames later it is at 10 x 5/10 = 5.
    // Frame 19 gives 9, because the full 10 belongs to the end of the key.
    EXPECT_FLOAT_EQ(xs[15], 5.0f);
    EXPECT_FLOAT_EQ(xs[19], 9.0f);
    // One round is 20 frames, so frame 25 is frame 5 of the second round, back in key 0's hold.
    EXPECT_FLOAT_EQ(xs[25], 10.0f);
}

TEST_F(MomVertexTest, WithoutLoopTheLastKeyHoldsAndJumpKeysShowTheirValue) {
    VertexKeyDesc first{1, 2, 3, 0x3F800000u};
    first.duration = 2.0f;
    VertexKeyDesc second{4, 5, 6, 0x40000000u};
    second.approach = 1;
    second.duration = 2.0f;
    MomPtr b = MakeVertex({first, second}, 0);
    ASSERT_NE(b, nullptr);
    const std::vector<float> xs = Xs(b.get(), 7);
    // Frames 0 and 1 show the jump key. Frame 2 starts the linear key at 1, frame 3 is halfway at
    // 1 + 3 x 1/2 = 2.5, and from frame 4 on the end value stays.
    EXPECT_EQ(xs, (std::vector<float>{1, 1, 1, 2.5f, 4, 4, 4}));
    const auto* v = static_cast<MomVertex*>(b.get());
    // The held last key is written whole, w included.
    EXPECT_EQ(v->GetWritten()[1], 5.0f);
    uint32_t w;
    std::memcpy(&w, &v->GetWritten()[3], 4);
    EXPECT_EQ(w, 0x40000000u);
    EXPECT_FLOAT_EQ(Vertex()->z, 6.0f);
}

TEST_F(MomVertexTest, ALinearValueTakesTheWOfTheKeyItApproaches) {
    VertexKeyDesc first{0, 0, 0, 0x11111111u};
    VertexKeyDesc second{8, 0, 0, 0x22222222u};
    second.approach = 1;
    second.duration = 4.0f;
    MomPtr b = MakeVertex({first, second}, 1);
    ASSERT_NE(b, nullptr);
    Step(b.get());
    Step(b.get());
    Step(b.get());
    const auto* v = static_cast<MomVertex*>(b.get());
    // Frame 0 is the jump key, frame 1 the start of the linear one, and frame 2 a quarter of its
    // four frames: 8 x 1/4 = 2. w is not blended but is already the target's whole word.
    EXPECT_FLOAT_EQ(v->GetWritten()[0], 2.0f);
    uint32_t w;
    std::memcpy(&w, &v->GetWritten()[3], 4);
    EXPECT_EQ(w, 0x22222222u);
}

TEST_F(MomVertexTest, KindsDrawSeededOnceOrEveryFrame) {
    // Kind 1 is seeded by seed A: the same noise-table value every frame.
    VertexKeyDesc seeded{0, 10, 20, 0, 100, 110, 120, 1, 2, 5.0f};
    MomPtr one = MakeVertex({seeded}, 0);
    ASSERT_NE(one, nullptr);
    // The seed is cut to its low byte. x, y and z use the table positions s, s + 1 and s + 2, each
    // with its own range between the key's two vectors.
    const int32_t s = QmxMomGetSeedA(Node()) & 0xFF;
    for (int i = 0; i < 3; ++i) {
        Step(one.get());
        EXPECT_FLOAT_EQ(Vertex()->x, QmxTableRandRange(s, 0, 100));
        EXPECT_FLOAT_EQ(Vertex()->y, QmxTableRandRange(s + 1, 10, 110));
        EXPECT_FLOAT_EQ(Vertex()->z, QmxTableRandRange(s + 2, 20, 120));
    }

    // A single key drawn once never redraws: the generator stands still.
    MomPtr single = MakeVertex({{0, 0, 0, 0, 50, 50, 50, 3, 2, 5.0f}}, 1);
    ASSERT_NE(single, nullptr);
    // Read after creation, so the comparison below covers only the five applies of the two Xs
    // calls.
    const uint32_t state = QmxGetRandState();
    const float drawn = Xs(single.get(), 1)[0];
    EXPECT_EQ(Xs(single.get(), 4), std::vector<float>(4, drawn));
    EXPECT_EQ(QmxGetRandState(), state);

    // Kind 3 draws when its key becomes current, kind 4 every frame.
    VertexKeyDesc once{0, 0, 0, 0, 1000, 1000, 1000, 3, 2, 3.0f};
    VertexKeyDesc fixed{-1, -1, -1, 0, 0, 0, 0, 0, 2, 3.0f};
    MomPtr b = MakeVertex({once, fixed}, 1);
    ASSERT_NE(b, nullptr);
    std::vector<bool> drew;
    for (int i = 0; i < 9; ++i) {
        const uint32_t before = QmxGetRandState();
        Step(b.get());
        drew.push_back(QmxGetRandState() != before);
    }
    // Both keys last 3 frames, so the drawing key is current at frames 0 to 2 and 6 to 8, and the
    // generator moves only on entry, at 0 and 6.
    EXPECT_EQ(drew, (std::vector<bool>{true, false, false, false, false, false, true, false, false}));
    VertexKeyDesc every{0, 0, 0, 0, 1000, 1000, 1000, 4, 2, 3.0f};
    MomPtr e = MakeVertex({every, fixed}, 1);
    ASSERT_NE(e, nullptr);
    // Three frames are the whole length of the drawing key; a fourth would reach the fixed key,
    // which draws nothing.
    for (int i = 0; i < 3; ++i) {
        const uint32_t before = QmxGetRandState();
        Step(e.get());
        EXPECT_NE(QmxGetRandState(), before) << i;
        EXPECT_GE(Vertex()->x, 0.0f);
        EXPECT_LE(Vertex()->x, 1000.0f);
    }
}

TEST_F(MomVertexTest, ShortDurationsAreRaisedInTheRecordAndTimeIgnoresTheScale) {
    VertexKeyDesc zero{5, 0, 0, 0, 0, 0, 0, 0, 2, 0.0f};
    VertexKeyDesc negative{6, 0, 0, 0, 0, 0, 0, 0, 2, -3.0f};
    VertexKeyDesc later{7, 0, 0, 0, 0, 0, 0, 0, 2, 2.0f};
    MomPtr b = MakeVertex({zero, negative, later}, 0);
    ASSERT_NE(b, nullptr);
    const MomVertexKey* keys = KeysOf(b.get());
    EXPECT_EQ(keys[0].duration, 1e-7f);
    EXPECT_EQ(keys[1].duration, 1e-7f);
    EXPECT_EQ(keys[2].duration, 2.0f);
    // The tiny keys are passed at once; one frame per apply even at half speed.
    Node()->SetTimeScale(0.5f);
    EXPECT_EQ(Xs(b.get(), 4), (std::vector<float>{7, 7, 7, 7}));
    Node()->SetTimeScale(1.0f);

    VertexKeyDesc a{1, 0, 0, 0, 0, 0, 0, 0, 2, 2.0f};
    VertexKeyDesc c{2, 0, 0, 0, 0, 0, 0, 0, 2, 2.0f};
    MomPtr scaled = MakeVertex({a, c}, 1);
    ASSERT_NE(scaled, nullptr);
    Node()->SetTimeScale(3.0f);
    // A scaled clock would advance 3 frames per apply and show 2 at the second apply already.
    EXPECT_EQ(Xs(scaled.get(), 6), (std::vector<float>{1, 1, 2, 2, 1, 1}));
}

TEST_F(MomVertexTest, RefusesRecordsWithoutKeysOrAVertexEssence) {
    // A refused record still yields an object, so a null check alone does not reveal the refusal;
    // IsFailed does.
    MomPtr none = MakeVertex({}, 0, 0);
    ASSERT_NE(none, nullptr);
    EXPECT_TRUE(none->IsFailed());
    EXPECT_NE(Logged().find("key count"), std::string::npos) << Logged();
    MomPtr negative = MakeVertex({{1, 2, 3}}, 0, -4);
    ASSERT_NE(negative, nullptr);
    EXPECT_TRUE(negative->IsFailed());
    // The key list is valid here and only the essences are left out, so the refusal comes from the
    // missing essence.
    MomPtr noEssence = MakeAlone(MomVertex::kTypeId, "mv", Blocks({{1, 2, 3}}, 0));
    ASSERT_NE(noEssence, nullptr);
    EXPECT_TRUE(noEssence->IsFailed());
    Step(noEssence.get());
}

TEST_F(MomVertexTest, DamagedCopiesOfTheSetAreRefusedOrPlayedSafely) {
    testsupport::MomSetDesc desc;
    desc.behaviours = {testsupport::MomRef(MomVertex::kTypeId, "mv")};
    desc.blocks = Blocks({{0, 0, 0, 0, 1, 1, 1, 3, 1, 2.0f}, {1, 2, 3, 0, 4, 5, 6, 1, 0, 0.0f},
                          {4, 4, 4, 0, 5, 5, 5, 4, 1, 3.0f}},
                         1);
    desc.essences = Essences();
    const std::vector<uint8_t> valid = testsupport::MomSetBytes(desc);
    // The intact set has to play first; otherwise a refused copy would say nothing about the
    // damage.
    ASSERT_TRUE(PlayBytes(valid));
    ASSERT_NE(Main(0), nullptr);
    EXPECT_FALSE(Main(0)->IsFailed());
    EXPECT_GT(PlayDamagedCopies(valid, 0x404), 0);
}

}  // namespace
