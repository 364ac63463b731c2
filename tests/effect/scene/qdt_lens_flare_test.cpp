// The lens flare node: visibility (off-screen margin, behind the camera), the alpha towards the
// inner and outer bounds, the flickering base alpha, the element squares along the line to the
// screen centre tinted by the material, and the records refused.
#include <cmath>

#include "effect_node_fixture.h"
#include "effect/core/qmx_camera.h"
#include "effect/core/qmx_env.h"
#include "effect/scene/qdt_lens_flare.h"

namespace {

using nodetest::RandomScript;

// Screen and camera are fixed so that expected positions can be worked out: the screen centre is
// (320, 240), and the camera on the z axis looks at the origin, which therefore projects onto that
// centre.
class LensFlareTest : public nodetest::EffectNodeTest {
protected:
    void SetUp() override {
        EffectNodeTest::SetUp();
        g_QmxEnv->SetScreenSize(640, 480);
        m_Camera.SetPosition(0.0f, 0.0f, -100.0f);
        m_Camera.SetTarget(0.0f, 0.0f, 0.0f);
        g_QmxEnv->SetCamera(&m_Camera);
    }
    // The info refers to its elements by pointer, and callers pass temporary lists, so they are
    // copied into a fixture block. The extra element keeps the block non-empty for an empty list.
    // Equal alpha bounds of 200 take the randomness out of the base alpha, and z is the depth
    // expected in the vertices.
    _qdtLensFlareInfo Info(const std::vector<_qdtLensFlareElement>& elements) {
        auto* copy = static_cast<_qdtLensFlareElement*>(Block(sizeof(_qdtLensFlareElement) * (elements.size() + 1)));
        for (size_t i = 0; i < elements.size(); ++i) copy[i] = elements[i];
        _qdtLensFlareInfo info{};
        info.elementCount = int32_t(elements.size());
        info.elements.set(copy);
        info.highestAlpha = 200;
        info.lowestAlpha = 200;
        info.z = 0.5f;
        return info;
    }
    QdtLensFlare* MakeFlare(const _qdtLensFlareInfo& info, uint32_t colour = 0xFFFFFFFFu) {
        nodetest::NodeOptions o;
        o.colour = colour;
        auto* node = Make<QdtLensFlare>(NodeRecord(QMX_NODE_TYPE_LENS_FLARE, info, o));
        // A flare does not draw until its texture is ready, so the flag is set by hand. The lookup
        // is checked because refused records also come through here and may have no texture.
        if (QmxEssence* texture = node->FindEssence(QMX_ESSENCE_TEXTURE, 0)) texture->AddFlags(QMX_FLAG_READY);
        return node;
    }
    // Writes the position into row 3, the translation row, and freezes the matrix afterwards. Call
    // it before Update, which works out the screen position and visibility from it.
    static void PlaceAt(QdtLensFlare* node, float x, float y, float z) {
        QmxMatrix m = nodetest::Identity();
        m.m[3][0] = x, m.m[3][1] = y, m.m[3][2] = z;
        node->SetWorldMatrix(&m);
        node->FreezeMatrix();
    }
    // Ignores the call's result, since points off the screen are wanted too. Only x and y are
    // filled in; z and w stay zero.
    static QmxVector Projected(float x, float y, float z) {
        const QmxVector p{x, y, z, 1.0f};
        QmxVector s{};
        g_QmxEnv->WorldToScreen(&p, 0.0f, &s.x, &s.y);
        return s;
    }
    QmxCamera m_Camera;
};

// Position 0 puts the square right on the flare's own screen point. Opaque white leaves the
// flare's alpha and the material colour unchanged.
const _qdtLensFlareElement kElement{0.0f, 10.0f, 0xFFFFFFFFu, 0.0f, 0.0f, 1.0f, 1.0f};

TEST_F(LensFlareTest, ElementSquaresRunAlongTheLineToTheCentreTintedByTheMaterial) {
    // The two elements differ in every field, so values taken from the wrong element or the wrong
    // texture edge show up.
    const _qdtLensFlareElement a{0.0f, 10.0f, 0xFF804020u, 0.1f, 0.2f, 0.3f, 0.4f};
    const _qdtLensFlareElement b{0.5f, 4.0f, 0x80FFFFFFu, 0.5f, 0.6f, 0.7f, 0.8f};
    QdtLensFlare* node = MakeFlare(Info({a, b}), 0x80FF8040u);
    PlaceAt(node, 20.0f, 10.0f, 0.0f);
    node->Update(nullptr);
    ASSERT_FALSE(node->IsHidden());
    const QmxVector s = Projected(20.0f, 10.0f, 0.0f);
    EXPECT_FLOAT_EQ(node->GetScreenX(), s.x);
    node->Draw(nullptr, nullptr, 1);
    ASSERT_EQ(m_Draws.size(), 1u);
    EXPECT_EQ(m_Draws[0].type, D3DPT_TRIANGLESTRIP);
    const auto v = drawtest::VerticesOf(m_Draws[0]);
    ASSERT_EQ(v.size(), 12u);
    // The line from the flare to the screen centre. An element at position 0 sits on the flare,
    // one at 0.5 half way to the centre, and one at 1 would sit on the centre.
    const float gx = 320.0f - s.x, gy = 240.0f - s.y;
    struct Corner {
        float dx, dy;
        bool right, bottom;
    };
    // Six vertices per square: the first and last corners are doubled, which gives zero-area
    // triangles that join separate squares in one strip. Two elements therefore make 12 vertices
    // in a single draw.
    const Corner corners[6] = {{-1, -1, false, false}, {-1, -1, false, false}, {-1, 1, false, true},
                               {1, -1, true, false},   {1, 1, true, true},     {1, 1, true, true}};
    const _qdtLensFlareElement* elements[2] = {&a, &b};
    // Tint: channel x material channel / 255; alpha: element alpha x flare alpha (200) / 255.
    const uint32_t colours[2] = {0x00802008u | ((255u * 200u / 255u) << 24), 0x00FF8040u | ((128u * 200u / 255u) << 24)};
    for (int e = 0; e < 2; ++e) {
        const _qdtLensFlareElement& el = *elements[e];
        const float cx = s.x + el.position * gx, cy = s.y + el.position * gy, h = el.size * 0.5f;
        for (int k = 0; k < 6; ++k) {
            SCOPED_TRACE(testing::Message() << e << "/" << k);
            const drawtest::CapturedVertex& got = v[size_t(e * 6 + k)];
            // The half pixel is taken off after the corner is placed, in line with Direct3D 9,
            // where pixel centres lie on whole coordinates.
            EXPECT_FLOAT_EQ(got.x, cx + corners[k].dx * h - 0.5f);
            EXPECT_FLOAT_EQ(got.y, cy + corners[k].dy * h - 0.5f);
            EXPECT_FLOAT_EQ(got.z, 0.5f);
            EXPECT_EQ(got.colour, colours[e]);
            EXPECT_FLOAT_EQ(got.u, corners[k].right ? el.ur : el.ul);
            EXPECT_FLOAT_EQ(got.v, corners[k].bottom ? el.vb : el.vt);
        }
    }
}

TEST_F(LensFlareTest, VisibilityByMarginAndCamera) {
    // A point whose projection lies left of the screen: shown while its distance is within the margin.
    // The camera looks along +z from -100, so world +x lands left of the centre.
    const float left = Projected(200.0f, 0.0f, 0.0f).x < 0.0f ? 200.0f : -200.0f;
    const QmxVector s = Projected(left, 0.0f, 0.0f);
    ASSERT_LT(s.x, 0.0f);
    // The left edge is x = 0, so the distance off screen is simply -x. Margins one pixel above and
    // below it test both sides of the limit.
    const float outside = -s.x;
    struct Case {
        const char* what;
        float margin;
        QmxVector point;
        bool hidden;
    };
    const Case cases[] = {
        {"on screen, no margin", 0.0f, {10.0f, 0.0f, 0.0f, 1.0f}, false},
        {"off screen, no margin", 0.0f, {left, 0.0f, 0.0f, 1.0f}, true},
        {"off screen within the margin", outside + 1.0f, {left, 0.0f, 0.0f, 1.0f}, false},
        {"off screen beyond the margin", outside - 1.0f, {left, 0.0f, 0.0f, 1.0f}, true},
        {"behind the camera, projected on screen", 0.0f, {0.0f, 0.0f, -300.0f, 1.0f}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        _qdtLensFlareInfo info = Info({kElement});
        info.margin = c.margin;
        QdtLensFlare* node = MakeFlare(info);
        PlaceAt(node, c.point.x, c.point.y, c.point.z);
        node->Update(nullptr);
        EXPECT_EQ(node->IsHidden(), c.hidden);
        // Captured draws pile up across cases, so they are cleared before each count.
        m_Draws.clear();
        node->Draw(nullptr, nullptr, 1);
        EXPECT_EQ(m_Draws.size(), c.hidden ? 0u : 1u);
    }
    // The projection behind the camera does land on the screen: only the camera test hides it.
    const QmxVector back{0.0f, 0.0f, -300.0f, 1.0f};
    EXPECT_EQ(g_QmxEnv->WorldToScreen(&back, 0.0f, nullptr, nullptr), 1);
}

TEST_F(LensFlareTest, AlphaRisesToTheInnerAlphaAndFallsToTheOuterAlpha) {
    _qdtLensFlareInfo info{};
    info.innerRadius = 100.0f;
    info.innerAlpha = 250;
    info.outerRadius = 200.0f;
    info.outerAlpha = 20;
    struct Case {
        const char* what;
        int32_t b;
        float r, w;
        int32_t alpha;
    };
    // With b = 100, radius 50 is half of the inner 100: 100 + 150 x 0.5 = 175. Between the radii b
    // is unchanged. Further out the fall runs from 200 to half the width: at 260 of 200..320 it is
    // 100 - 80 x 0.5 = 60, never below 20. If half the width is 150 or 200 there is no range to
    // fall over, and b stays; at exactly 200 the range would be zero and could not be divided by.
    const Case cases[] = {
        {"centre: b + (inner alpha - b)", 100, 0.0f, 640.0f, 250},
        {"half way in", 100, 50.0f, 640.0f, 175},
        {"between the radii", 100, 150.0f, 640.0f, 100},
        {"on the outer radius", 100, 200.0f, 640.0f, 100},
        {"half way to the edge", 100, 260.0f, 640.0f, 60},
        {"past the edge: at least the outer alpha", 100, 900.0f, 640.0f, 20},
        {"screen half narrower than the outer radius", 100, 300.0f, 300.0f, 100},
        {"screen half exactly the outer radius", 100, 300.0f, 400.0f, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(QdtLensFlare::FlareAlpha(info, c.b, c.r, c.w), c.alpha);
    }
    // Clamped to 0..255 whatever the data.
    info.innerAlpha = 900;
    // At the centre the unclamped result would be 100 + (900 - 100) = 900.
    EXPECT_EQ(QdtLensFlare::FlareAlpha(info, 100, 0.0f, 640.0f), 255);
}

TEST_F(LensFlareTest, BaseAlphaIsDrawnEveryDrawAndSteadyWhenBoundsAreEqual) {
    _qdtLensFlareInfo info = Info({kElement});
    info.lowestAlpha = 10;
    info.highestAlpha = 250;
    QdtLensFlare* node = MakeFlare(info);
    PlaceAt(node, 0.0f, 0.0f, 0.0f);
    node->Update(nullptr);
    // Replays the random sequence from the fixture's seed. Each draw must take one number from 10
    // to 250; an extra one taken anywhere would shift all later values. The opaque element passes
    // the base alpha on unchanged, as x * 255 / 255.
    RandomScript r(nodetest::kSeed);
    for (int frame = 0; frame < 4; ++frame) {
        m_Draws.clear();
        node->Draw(nullptr, nullptr, 1);
        ASSERT_EQ(m_Draws.size(), 1u);
        EXPECT_EQ(drawtest::VertexOf(m_Draws[0], 0).colour >> 24, uint32_t(r.IntRange(10, 250))) << frame;
    }
    _qdtLensFlareInfo steady = Info({kElement});
    steady.lowestAlpha = steady.highestAlpha = 77;
    QdtLensFlare* calm = MakeFlare(steady);
    PlaceAt(calm, 0.0f, 0.0f, 0.0f);
    calm->Update(nullptr);
    for (int frame = 0; frame < 3; ++frame) {
        m_Draws.clear();
        calm->Draw(nullptr, nullptr, 1);
        EXPECT_EQ(drawtest::VertexOf(m_Draws[0], 0).colour >> 24, 77u);
    }
}

TEST_F(LensFlareTest, NothingIsDrawnWhileTheTextureIsNotReady) {
    QdtLensFlare* node = MakeFlare(Info({kElement}));
    // Undoes what MakeFlare did to the texture.
    node->FindEssence(QMX_ESSENCE_TEXTURE, 0)->ClearFlags(QMX_FLAG_READY);
    PlaceAt(node, 0.0f, 0.0f, 0.0f);
    node->Update(nullptr);
    // Makes sure that the empty draw list below is due to the texture and not to visibility.
    ASSERT_FALSE(node->IsHidden());
    node->Draw(nullptr, nullptr, 1);
    EXPECT_TRUE(m_Draws.empty());
}

// Three bad records: a negative count, a count of 1 without an array, and a count so large that
// its size in bytes does not fit in 32 bits.
TEST_F(LensFlareTest, RecordsWithoutUsableElementsAreRefused) {
    _qdtLensFlareInfo negative = Info({kElement});
    negative.elementCount = -1;
    _qdtLensFlareInfo missing = Info({kElement});
    missing.elements.set(nullptr);
    _qdtLensFlareInfo huge = Info({kElement});
    huge.elementCount = 0x7FFFFFFF;
    for (const _qdtLensFlareInfo& info : {negative, missing, huge}) {
        QdtLensFlare* node = MakeFlare(info);
        EXPECT_TRUE(node->IsFailed());
        // A refused record still gives a node, and the scene may go on calling it, so Update and
        // Draw must do nothing and not touch the elements.
        node->Update(nullptr);
        node->Draw(nullptr, nullptr, 1);
    }
    EXPECT_TRUE(m_Draws.empty());
}

}  // namespace
