// MomCurve, MomMaterialCurve and MomBlendSet on a played node: channels with interpolation,
// extrapolation and handles, each colour operation with clamps, the other node's colour and the
// translucent word, the blend word, and rows without keys.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "effect/behaviour/mom_curve.h"
#include "effect/core/draw/esc_texture.h"
#include "effect/core/essence/esc_material.h"
#include "effect/core/qmx_material.h"
#include "effect/scene/qmx_quimbel.h"
#include "mom_look_blocks.h"
#include "mom_steer_fixture.h"

namespace mom_curve_tests {

using testsupport::MomBlock;
using testsupport::MomPtr;
using testsupport::MomIdentity;

// Checks curve behaviours end to end: each test describes its curves as rows of keys, has them
// written into parameter blocks, creates a behaviour from those blocks and steps it frame by
// frame. Transform curves are read back from the output matrix of a step, colour curves from the
// material essence and the translucent word of the node. CurveBlocks serves both kinds, so a
// change to its field order affects almost every test here. The blend test builds its own block
// and looks at the texture state instead.
struct Key {
    float time, value;
    float inDx = 1, inDy = 0, outDx = 1, outDy = 0;
};

// One curve. The cases below show channels 0 to 2 as translation, 4 and 5 as rotation about Y and
// Z, 7 as scale y, and 9 to 12 as alpha, red, green and blue. The upper bound comes before the
// lower one, so a positional initialiser ending in 200, 10 means the range 10 to 200.
struct Row {
    int32_t channel;
    std::vector<Key> keys;
    uint32_t interpolation = 1, extrapolation = 0;
    uint32_t noClamp = 0;
    float upper = 255, lower = 0;
    // Kept apart from the key vector so that a test can store a count of zero or below, such as
    // -3, beside a key that really exists.
    int32_t keyCount = -999;  // -999: the number of keys given
};

struct ListHead {
    uint32_t combine = 0;
    int32_t otherId = -1;
    uint32_t blendMode = 0;
    int32_t operation = 5;
};

// Blocks refer to each other by label: the list names "cRows", and each row names its own "cKeys"
// plus its index. The label "c" must match the one the fixture passes to MakeAlone.
std::vector<MomBlock> CurveBlocks(const std::vector<Row>& rows, const ListHead& head = {}) {
    MomBlock list("c");
    list.Int(static_cast<int32_t>(rows.size())).Int(static_cast<int32_t>(head.combine)).Int(head.otherId)
        .Int(static_cast<int32_t>(head.blendMode)).Int(head.operation).Ptr(rows.empty() ? "" : "cRows");
    MomBlock table("cRows");
    std::vector<MomBlock> blocks;
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        const std::string keys = "cKeys" + std::to_string(i);
        // The stored order differs from Row: noClamp is written before interpolation and
        // extrapolation, and the key count and key pointer close the record.
        table.Int(r.channel).Int(static_cast<int32_t>(r.noClamp)).Int(static_cast<int32_t>(r.interpolation))
            .Int(static_cast<int32_t>(r.extrapolation)).Float(r.upper).Float(r.lower)
            .Int(r.keyCount == -999 ? static_cast<int32_t>(r.keys.size()) : r.keyCount).Ptr(r.keys.empty() ? "" : keys);
        MomBlock k(keys);
        // The value is stored ahead of the time, the reverse of Key, so {10, 200} is written as
        // 200 and then 10. A zero word ends each key.
        for (const Key& key : r.keys) k.Float(key.value).Float(key.time).Float(key.inDx).Float(key.inDy).Float(key.outDx).Float(key.outDy).Int(0);
        if (!r.keys.empty()) blocks.push_back(k);
    }
    // The key blocks were gathered first, so the list goes in front of them and the table directly
    // behind the list; begin() + 1 is valid because the list has just been inserted.
    blocks.insert(blocks.begin(), list);
    if (!rows.empty()) blocks.insert(blocks.begin() + 1, table);
    return blocks;
}

class MomCurveTest : public momtest::SteerBehaviourTest {
protected:
    MomPtr MakeCurve(const std::vector<Row>& rows) { return MakeAlone(MomCurve::kTypeId, "c", CurveBlocks(rows)); }
    // The base colour becomes the initial colour of the material essence, type 101, which
    // Material() later looks up on the node.
    MomPtr MakeMaterialCurve(const std::vector<Row>& rows, const ListHead& head, uint32_t base = 0xFF204080u) {
        std::vector<MomBlock> blocks = CurveBlocks(rows, head);
        blocks.push_back(looktest::MaterialEssenceBlock(base));
        return MakeAlone(MomMaterialCurve::kTypeId, "c", blocks, {{101, {}, "mat"}});
    }
    EscMaterial* Material() const { return static_cast<EscMaterial*>(Node()->FindEssence(101, 0)); }
    // The output of the frame after `frames` earlier frames.
    testsupport::MomApplied After(QmxMomentum* b, int frames) {
        // Makes frames + 1 steps in total. The first step plays time 0, so After(b, 30) returns
        // the output at time 30.
        for (int f = 0; f < frames; ++f) Step(b);
        return Step(b);
    }
};

TEST_F(MomCurveTest, ChannelsMoveTheNodeByTheOutput) {
    // Rising from 0 to 90 over 60 frames gives 90 * 30 / 60 = 45 at frame 30, which the cases read
    // as a distance, an angle in degrees or a scale factor.
    const Key k0{0, 0}, k1{60, 90};
    struct Case {
        const char* what;
        int32_t channel;
        QmxMatrix expected;
    };
    auto m = [](std::vector<float> rows) {
        QmxMatrix out{};
        // Sixteen values fill the matrix row by row, so the translation lands in the last row,
        // m[3][0] to m[3][2].
        for (int i = 0; i < 16; ++i) out.m[i / 4][i % 4] = rows[i];
        return out;
    };
    const float c = std::cos(3.14159265f / 4), s = std::sin(3.14159265f / 4);
    const Case cases[] = {
        {"translation x", 0, m({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 45, 0, 0, 1})},
        {"translation z", 2, m({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 45, 1})},
        {"45 degrees about Y", 4, m({c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1})},
        {"45 degrees about Z", 5, m({c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1})},
        {"scale y", 7, m({1, 0, 0, 0, 0, 45, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1})},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.what);
        MomPtr b = MakeCurve({{cs.channel, {k0, k1}}});
        const testsupport::MomApplied r = After(b.get(), 30);
        EXPECT_EQ(r.flag, 1);
        for (int i = 0; i < 16; ++i) {
            EXPECT_NEAR(r.output.m[i / 4][i % 4], cs.expected.m[i / 4][i % 4], 2e-3f) << i;
            EXPECT_NEAR(r.world.m[i / 4][i % 4], cs.expected.m[i / 4][i % 4], 2e-3f) << "the world matrix too, " << i;
        }
    }
    MomPtr none = MakeCurve({{9, {k0, k1}}});
    EXPECT_EQ(After(none.get(), 3).flag, 0) << "a colour channel moves nothing";
}

TEST_F(MomCurveTest, InterpolationExtrapolationAndHandles) {
    const std::vector<Key> keys = {{0, 0}, {10, 10}};
    struct Case {
        const char* what;
        Row row;
        int frames;
        float x;
    };
    // Both keys lie on the line x = time, so the expected value shows which rule ran. At frame 15,
    // clamping gives 10, while repeating takes 15 - 10 = 5 and so gives 5. In the tangent case
    // only the outgoing handle of key 0 and the incoming handle of key 1 face the segment.
    const Case cases[] = {
        {"step holds key 0", {0, keys, 0}, 5, 0},
        {"linear", {0, keys, 1}, 5, 5},
        {"interpolation 9 is linear", {0, keys, 9}, 5, 5},
        {"clamped after the last key", {0, keys, 1, 0}, 15, 10},
        {"repeated after the last key", {0, keys, 1, 1}, 15, 5},
        {"extrapolation 7 clamps", {0, keys, 1, 7}, 15, 10},
        {"one key holds its value", {0, {{0, 3}}, 1}, 5, 3},
        // Flat handles at both ends: an eased curve is at the middle halfway.
        {"tangent curve with flat handles", {0, {{0, 0, 1, 0, 5, 0}, {10, 10, 5, 0, 1, 0}}, 3}, 5, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MomPtr b = MakeCurve({c.row});
        EXPECT_NEAR(After(b.get(), c.frames).output.m[3][0], c.x, 1e-3f);
    }
    // Steep outgoing handles leave key 0 faster than a straight line.
    MomPtr steep = MakeCurve({{0, {{0, 0, 1, 0, 1, 5}, {10, 10, 1, 5, 1, 0}}, 3}});
    // A straight line from 0 to 10 would be at exactly 2 after two frames, so anything above that
    // must come from the handles.
    EXPECT_GT(After(steep.get(), 2).output.m[3][0], 2.0f);
}

TEST_F(MomCurveTest, RowsWithoutKeysSetNothing) {
    // The row with keys stands between one with no keys and one whose count is -3, which shows
    // that a skipped row does not stop the rows after it.
    MomPtr b = MakeCurve({{0, {}, 1, 0, 0, 255, 0, 0}, {1, {{0, 7}}}, {2, {{0, 9}}, 1, 0, 0, 255, 0, -3}});
    ASSERT_NE(b, nullptr);
    ASSERT_FALSE(b->IsFailed());
    const testsupport::MomApplied r = Step(b.get());
    EXPECT_EQ(r.output.m[3][0], 0.0f);
    EXPECT_EQ(r.output.m[3][1], 7.0f);
    EXPECT_EQ(r.output.m[3][2], 0.0f);
}

TEST_F(MomCurveTest, MaterialColourOperations) {
    constexpr uint32_t kBase = 0xFF204080u;
    // A single key holds its value, so the alpha is already 128 on the first step.
    const Row alpha128{9, {{0, 128}}};
    struct Case {
        const char* what;
        int32_t operation;
        std::vector<Row> rows;
        uint32_t colour;
    };
    // Each operation picks the colour the channels are written into and how the result meets the
    // base. For 1004, the base 0x204080 is scaled by 128 / 255: 32 becomes 16, 64 becomes 32 and
    // 128 becomes 64, giving 0x102040 with the alpha still 0xFF. For 77, only blue is replaced, so
    // 0xFF204080 turns into 0xFF204001.
    const Case cases[] = {
        {"1003 from white", 1003, {alpha128}, 0x80FFFFFFu},
        {"1003 opaque", 1003, {{9, {{0, 255}}}}, 0xFFFFFFFFu},
        {"1002 from black", 1002, {{10, {{0, 16}}}}, 0xFF100000u},
        {"5 from nothing", 5, {{11, {{0, 16}}}, {12, {{0, 32}}}}, 0x00001020u},
        {"other operations start from the base", 77, {{12, {{0, 1}}}}, 0xFF204001u},
        {"0 blends: the base", 0, {alpha128}, QmxBlendColor(0x80000000u, kBase, 0)},
        {"4 multiplies with the base", 4, {{9, {{0, 255}}}, {10, {{0, 128}}}}, QmxBlendColor(0xFF800000u, kBase, 4)},
        {"1004 premultiplies the base by alpha", 1004, {alpha128}, 0xFF102040u},
        {"clamped to the row's bounds", 5, {{10, {{0, 300}}, 1, 0, 0, 200, 10}}, 0x00C80000u},
        {"clamped below", 5, {{10, {{0, -5}}, 1, 0, 0, 200, 10}}, 0x000A0000u},
        {"without clamping the low byte: 300 is 44", 5, {{10, {{0, 300}}, 1, 0, 1}}, 0x002C0000u},
        {"channels outside 9-12 are ignored", 5, {{3, {{0, 50}}}}, 0x00000000u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ListHead head;
        head.operation = c.operation;
        MomPtr b = MakeMaterialCurve(c.rows, head, kBase);
        ASSERT_FALSE(b->IsFailed());
        Step(b.get());
        EXPECT_EQ(Material()->GetColor(), c.colour);
        // The word follows the final alpha: 0 only when it is 0xFF, otherwise 1.
        EXPECT_EQ(Node()->GetTranslucentWord(), (c.colour >> 24) == 0xFF ? 0 : 1);
    }
}

TEST_F(MomCurveTest, MaterialCurveOverTimeAndWithTheParentsColour) {
    ListHead head;
    head.operation = 1003;
    MomPtr b = MakeMaterialCurve({{9, {{0, 0}, {10, 200}}}}, head);
    Step(b.get());
    EXPECT_EQ(Material()->GetColor(), 0x00FFFFFFu);
    // The first step played time 0, so five more reach time 5, where the alpha is 200 * 5 / 10 =
    // 100.
    for (int f = 0; f < 5; ++f) Step(b.get());
    EXPECT_EQ(Material()->GetColor() & 0xFFFFFFu, 0xFFFFFFu);
    EXPECT_NEAR(static_cast<int>(Material()->GetColor() >> 24), 100, 1) << "halfway";

    // The parent (the tree node) has no material: nothing is multiplied.
    head.combine = 1;
    // With otherId still at -1 the other node is the parent; mode 4 is the multiplying blend.
    head.blendMode = 4;
    MomPtr parentless = MakeMaterialCurve({{9, {{0, 128}}}}, head);
    Step(parentless.get());
    EXPECT_EQ(Material()->GetColor(), 0x80FFFFFFu);
    // The node itself by data id: its own colour, as at the previous frame, multiplies the result.
    head.otherId = 2;
    MomPtr self = MakeMaterialCurve({{9, {{0, 128}}}}, head, 0xFF808080u);
    // On the first step the node's own colour is still the base 0xFF808080, which is why that
    // constant appears in the expected blend.
    Step(self.get());
    EXPECT_EQ(Material()->GetColor(), QmxBlendColor(0xFF808080u, 0x80FFFFFFu, 4));

    // An alpha of 1 would set the translucent word if a material were there, so the 0 below shows
    // that the step did nothing.
    MomPtr withoutMaterial = MakeAlone(MomMaterialCurve::kTypeId, "c", CurveBlocks({{9, {{0, 1}}}}));
    ASSERT_FALSE(withoutMaterial->IsFailed());
    Step(withoutMaterial.get());
    EXPECT_EQ(Node()->GetTranslucentWord(), 0) << "nothing without a material";
}

TEST_F(MomCurveTest, BlendSetWritesTheBlendWordOnce) {
    for (uint32_t mode : {0u, 1u}) {
        SCOPED_TRACE(mode);
        MomPtr b = MakeAlone(MomBlendSet::kTypeId, "b",
                             {MomBlock("b").Int(static_cast<int32_t>(mode)).Int(4), looktest::TextureEssenceBlock("tex")},
                             {{300, {}, "tex"}});
        ASSERT_FALSE(b->IsFailed());
        auto* texture = static_cast<EscTexture*>(Node()->FindEssence(300, 0));
        // Checked before any step, so the write has to happen on creation: mode 0 stores the 4,
        // mode 1 leaves the word at 0.
        EXPECT_EQ(texture->GetState()->m_Values[QMX_TS_BLEND_MODE], mode == 0 ? 4 : 0);
        // The marker 1 differs from both 4 and 0, so a write repeated in Step would show.
        texture->GetState()->m_Values[QMX_TS_BLEND_MODE] = 1;
        Step(b.get());
        EXPECT_EQ(texture->GetState()->m_Values[QMX_TS_BLEND_MODE], 1) << "nothing per frame";
    }
    EXPECT_TRUE(MakeAlone(MomBlendSet::kTypeId, "b", {MomBlock("b").Int(0).Int(4)})->IsFailed()) << "no texture";
}

}  // namespace mom_curve_tests
