// MomUvSet and MomUvScroll on nodes with one or three texture essences: each mode, the variants
// steering them, every layer or one, interval stepping, and the per-layer offset array.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "effect/behaviour/mom_uv_scroll.h"
#include "effect/behaviour/mom_uv_set.h"
#include "effect/core/draw/esc_texture.h"
#include "effect/scene/qmx_quimbel.h"
#include "mom_look_blocks.h"

namespace {

using testsupport::BehaviourTest;
using testsupport::MomBlock;
using testsupport::MomPtr;
using Rect = std::array<float, 4>;

// The meaning of a, b and c depends on the mode. When scrolling they are the u step, the v step
// and the interval in frames; when swinging, a is the period in frames and c the start angle in
// degrees.
struct UvSetParams {
    int32_t layer = 0;
    int32_t mode = 0;
    Rect rect{0.0f, 0.0f, 1.0f, 1.0f};
    float a = 0.0f, b = 0.0f, c = 0.0f;
    uint8_t flags = 0;
};

struct UvScrollParams {
    uint32_t mode = 0;
    int32_t layer = 0;
    float interval = 0.0f, angle = 0.0f, u = 0.0f, v = 0.0f, uHigh = 0.0f, vHigh = 0.0f;
};

class MomUvTest : public BehaviourTest {
protected:
    // The names must match those in TextureBlocks, since each essence finds its parameter block by
    // name. The count decides how many layers the node has.
    std::vector<testsupport::SceneEssence> Textures(int count) {
        std::vector<testsupport::SceneEssence> out;
        for (int i = 0; i < count; ++i) out.push_back({300, {}, "tex" + std::to_string(i)});
        return out;
    }
    std::vector<MomBlock> TextureBlocks(int count) {
        std::vector<MomBlock> out;
        for (int i = 0; i < count; ++i) out.push_back(looktest::TextureEssenceBlock("tex" + std::to_string(i)));
        return out;
    }
    MomPtr MakeSet(const UvSetParams& p, int textures = 1) {
        MomBlock block("u");
        block.Int(p.layer).Int(p.mode);
        for (float f : p.rect) block.Float(f);
        // The flags take one byte of the record. Writing them as an int puts that byte first and
        // fills the other three with zeros.
        block.Float(p.a).Float(p.b).Float(p.c).Int(p.flags);  // the flag byte, then padding
        std::vector<MomBlock> blocks = TextureBlocks(textures);
        blocks.push_back(block);
        return MakeAlone(MomUvSet::kTypeId, "u", blocks, Textures(textures));
    }
    MomPtr MakeScroll(const UvScrollParams& p, int textures = 1) {
        MomBlock block("s");
        looktest::Word(block, p.mode).Int(p.layer).Float(p.interval).Float(p.angle);
        block.Float(p.u).Float(p.v).Float(p.uHigh).Float(p.vHigh);
        std::vector<MomBlock> blocks = TextureBlocks(textures);
        blocks.push_back(block);
        return MakeAlone(MomUvScroll::kTypeId, "s", blocks, Textures(textures));
    }
    // This looks at the node of the latest MakeSet or MakeScroll. Each of those builds a new node
    // with fresh textures, so earlier windows and offsets do not carry over between parts of a
    // test.
    EscTexture* Layer(int n) const { return static_cast<EscTexture*>(Node()->FindEssence(300, n)); }
    Rect Window(int n) const {
        const float* v = Layer(n)->m_Values;
        return {v[0], v[1], v[2], v[3]};
    }
    float OffsetU(int n) const { return Layer(n)->GetState()->m_Floats[0]; }
    float OffsetV(int n) const { return Layer(n)->GetState()->m_Floats[1]; }
};

void ExpectRect(const Rect& got, const Rect& want) {
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[size_t(i)], want[size_t(i)], 1e-3f) << "component " << i;
}

TEST_F(MomUvTest, SetModeWithWidthAndHeightFlagsAndVariants) {
    struct Case {
        const char* what;
        uint8_t flags;
        Rect expected;
    };
    // The rectangle is left, top, right, bottom. With a flag set, the third or fourth value is
    // added to its opposite edge: 0.25 + 0.5 = 0.75 for the width and 0.5 + 0.75 = 1.25 for the
    // height.
    const Case cases[] = {{"corners", 0, {0.25f, 0.5f, 0.5f, 0.75f}},
                          {"right is a width", MOM_UV_RIGHT_IS_WIDTH, {0.25f, 0.5f, 0.75f, 0.75f}},
                          {"bottom is a height", MOM_UV_BOTTOM_IS_HEIGHT, {0.25f, 0.5f, 0.5f, 1.25f}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UvSetParams p;
        p.rect = {0.25f, 0.5f, 0.5f, 0.75f};
        p.flags = c.flags;
        MomPtr b = MakeSet(p);
        ASSERT_FALSE(b->IsFailed());
        // Clearing the mark first makes sure that the check below sees a change made by Step and
        // not one left from building the node.
        Layer(0)->ClearChanged();
        Step(b.get());
        ExpectRect(Window(0), c.expected);
        EXPECT_EQ(Layer(0)->IsChanged(), 1);
    }
    MomPtr b = MakeSet({});
    // Index 2 is the right edge and is accepted with 0. Index 4 lies beyond the four edges: the
    // call returns 4 and the rectangle is not affected.
    EXPECT_EQ(b->SetParamFloat(2, 0.125f), 0);
    EXPECT_EQ(b->SetParamFloat(4, 1.0f), 4);
    Step(b.get());
    ExpectRect(Window(0), {0.0f, 0.0f, 0.125f, 1.0f});
}

TEST_F(MomUvTest, ScrollByIntervalOrContinuouslyAndPerLayer) {
    UvSetParams p;
    p.mode = 1, p.a = 0.25f, p.b = 0.0f, p.c = 4.0f;
    MomPtr b = MakeSet(p);
    std::vector<float> u0;
    for (int i = 0; i < 8; ++i) {
        Step(b.get());
        u0.push_back(Window(0)[0]);
    }
    // With an interval of 4 the step of 0.25 comes on the fourth and eighth frame, and the window
    // keeps its width of 1 while it moves. The exact comparison works because multiples of 0.25
    // have no rounding error.
    const std::vector<float> expected = {0, 0, 0, 0.25f, 0.25f, 0.25f, 0.25f, 0.5f};
    EXPECT_EQ(u0, expected);
    EXPECT_FLOAT_EQ(Window(0)[2], 1.5f);

    // Every layer: the continuous step is added once per layer, in layer order.
    UvSetParams all;
    all.layer = -1, all.mode = 1, all.a = 0.1f, all.b = 0.2f;
    MomPtr each = MakeSet(all, 3);
    // The scale applies to the continuous step, 0.1 * 0.5 = 0.05. All layers share one running
    // offset, so layer 0 shows 0.05, layer 1 already 0.1 and layer 2 0.15.
    Node()->SetTimeScale(0.5f);
    Step(each.get());
    ExpectRect(Window(0), {0.05f, 0.1f, 1.05f, 1.1f});
    ExpectRect(Window(1), {0.1f, 0.2f, 1.1f, 1.2f});
    ExpectRect(Window(2), {0.15f, 0.3f, 1.15f, 1.3f});

    UvSetParams add;
    add.mode = 1, add.a = 0.1f, add.flags = MOM_UV_ADD_CURRENT;
    MomPtr plus = MakeSet(add);
    Step(plus.get());
    // The scrolled rectangle (0.1, 0, 1.1, 1) is added to the current (0, 0, 1, 1). On the next
    // frame the scroll has reached 0.2, and (0.2, 0, 1.2, 1) is added to the result of this one,
    // so the window grows as well as moves.
    ExpectRect(Window(0), {0.1f, 0.0f, 2.1f, 2.0f});
    Step(plus.get());
    ExpectRect(Window(0), {0.3f, 0.0f, 3.3f, 3.0f});  // plus the current rectangle

    UvSetParams one = all;
    one.layer = 1, one.flags = 0;
    MomPtr named = MakeSet(one, 3);
    Node()->SetTimeScale(1.0f);
    Step(named.get());
    ExpectRect(Window(1), {0.1f, 0.2f, 1.1f, 1.2f});
    ExpectRect(Window(0), {0.0f, 0.0f, 1.0f, 1.0f});
}

TEST_F(MomUvTest, SwingOtherModesAndTheMissingTexture) {
    UvSetParams p;
    // In swing mode the rectangle holds the bounds of the offset, here 0 and 0.5, and the window
    // stays 1 wide. The offset is 0.25 + 0.25 * sin(angle), and a period of 4 adds 90 degrees per
    // frame: 0.25, 0.5, 0.25. The first frame shows the start angle itself.
    p.mode = 2, p.rect = {0.0f, 0.0f, 0.5f, 0.5f}, p.a = 4.0f, p.c = 0.0f;
    MomPtr b = MakeSet(p);
    Step(b.get());
    ExpectRect(Window(0), {0.25f, 0.25f, 1.25f, 1.25f});
    Step(b.get());
    ExpectRect(Window(0), {0.5f, 0.5f, 1.5f, 1.5f});
    Step(b.get());
    ExpectRect(Window(0), {0.25f, 0.25f, 1.25f, 1.25f});

    UvSetParams still = p;
    // At 270 degrees the sine is -1, so the offset sits on its lower bound, 0.25 - 0.25 = 0.
    still.a = 0.0f, still.c = 270.0f;  // no period: the start angle holds
    MomPtr s = MakeSet(still);
    Step(s.get());
    Step(s.get());
    ExpectRect(Window(0), {0.0f, 0.0f, 1.0f, 1.0f});

    UvSetParams other;
    other.mode = 7;
    MomPtr o = MakeSet(other);
    Step(o.get());
    // A mode without a rule still writes the window and leaves it all zero; it does not keep the
    // old one.
    ExpectRect(Window(0), {0, 0, 0, 0});

    MomPtr none = MakeSet({}, 0);
    EXPECT_TRUE(none->IsFailed());
    MomPtr noScroll = MakeScroll({}, 0);
    EXPECT_TRUE(noScroll->IsFailed());
}

TEST_F(MomUvTest, ScrollOffsetModes) {
    struct Case {
        const char* what;
        UvScrollParams p;
        std::vector<float> u;  // offset u after each frame
    };
    auto make = [](uint32_t mode, float interval, float u) {
        UvScrollParams p;
        p.mode = mode, p.interval = interval, p.u = u, p.uHigh = 1.0f;
        return p;
    };
    // An interval of 2 waits two frames and adds on the third, so the steps come on frames 3 and
    // 6. This differs from MomUvSet above, where an interval of 4 steps on every fourth frame. In
    // mode 3 the interval field serves as a trigger instead: the negative value adds once, the
    // positive one does not add.
    const Case cases[] = {
        {"set", make(0, 0, 0.3f), {0.3f, 0.3f, 0.3f}},
        {"by speed, continuous", make(1, 0, 0.5f), {0.5f, 1.0f, 1.5f}},
        {"by speed, interval 2", make(1, 2, 0.5f), {0, 0, 0.5f, 0.5f, 0.5f, 1.0f}},
        {"swing from the lower to the upper bound", make(2, 4, 0.0f), {0.5f, 1.0f, 0.5f, 0.0f}},
        {"swing without a period holds", make(2, 0, 0.0f), {0.5f, 0.5f}},
        {"one add at start", make(3, -1, 0.25f), {0.25f, 0.25f, 0.25f}},
        {"no add for a positive trigger", make(3, 1, 0.25f), {0, 0}},
        {"add every frame", make(4, 0, 0.25f), {0.25f, 0.5f, 0.75f}},
        {"unknown mode", make(9, 0, 0.25f), {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MomPtr b = MakeScroll(c.p);
        ASSERT_FALSE(b->IsFailed());
        for (size_t i = 0; i < c.u.size(); ++i) {
            Step(b.get());
            EXPECT_NEAR(OffsetU(0), c.u[i], 1e-3f) << "frame " << i;
        }
    }
}

TEST_F(MomUvTest, ScrollReachesEachLayerOrTheLayerOffsetArray) {
    UvScrollParams p;
    p.mode = 4, p.layer = -1, p.u = 0.25f, p.v = 0.5f;
    MomPtr all = MakeScroll(p, 3);
    Step(all.get());
    // Here each layer adds to its own offset, so all three show the same value, unlike the shared
    // running offset of MomUvSet.
    for (int n = 0; n < 3; ++n) {
        EXPECT_FLOAT_EQ(OffsetU(n), 0.25f) << n;
        EXPECT_FLOAT_EQ(OffsetV(n), 0.5f) << n;
    }
    // With per-layer offsets on texture essence 0, the named layer's offset there moves.
    p.layer = 1;
    MomPtr layered = MakeScroll(p, 3);
    // The array is allocated after the behaviour was made, so the behaviour has to look for it
    // while stepping. Once it exists, layer 1 means entry 1 of this array and no longer the second
    // texture essence.
    ASSERT_EQ(Layer(0)->AllocItemOffsets(3), 1);
    Step(layered.get());
    EXPECT_FLOAT_EQ(Layer(0)->GetItemOffset(1)[0], 0.25f);
    EXPECT_FLOAT_EQ(Layer(0)->GetItemOffset(0)[0], 0.0f);
    EXPECT_FLOAT_EQ(OffsetU(1), 0.0f) << "texture essence 1 itself is not touched";
    // The new value replaces the u step and not the offset reached so far, so the next frame gives
    // 0.25 + 1.0 = 1.25.
    EXPECT_EQ(layered->SetParamFloat(0, 1.0f), 0);
    Step(layered.get());
    EXPECT_FLOAT_EQ(Layer(0)->GetItemOffset(1)[0], 1.25f) << "variant 0 steers u";
}

}  // namespace
