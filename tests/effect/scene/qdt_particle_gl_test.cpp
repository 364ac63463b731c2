// Effects on the GL device (64 x 64, pixel projection): a primitive node's sprite cloud drawn by
// the draw manager, at once or queued until the flush, and a burst of 2D particles light pixels
// where they were placed, in their texture's colour, and nowhere else.
#include <memory>
#include <vector>

#include "../core/draw/effect_gl_fixture.h"
#include "effect/core/draw/qm_texture_list.h"
#include "effect/scene/qdt_2d_particle.h"
#include "effect/scene/qdt_2d_primitive.h"
#include "effect/scene/qdt_primitive.h"
#include "effect/scene/qdt_root.h"
#include "node_builder.h"

namespace {

constexpr uint32_t kGreen = 0x00FF00u;

class EffectGlTest : public drawtest::EffectDeviceGlTest, protected nodetest::NodeBuilder {
protected:
    void SetUp() override {
        EffectDeviceGlTest::SetUp();
        if (!Ready()) return;
        ASSERT_TRUE(QmxQuimbelDrawManager_CreateGlobal(512));
        QmxSetRandSeed(nodetest::kSeed);
        Clear();
    }
    void TearDown() override {
        if (m_Env != nullptr) {
            ClearNodes();
            m_List.reset();
            if (m_Texture != nullptr) m_Texture->Release();
            QmxQuimbelDrawManager_DestroyGlobal();
        }
        EffectDeviceGlTest::TearDown();
    }
    void Clear() { m_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0); }

    // A parent at pixel (x, y) for the nodes below.
    QdtRoot* Parent(float x, float y) {
        auto* parent = new QdtRoot();
        m_Nodes.emplace_back(parent);
        parent->GetWorldMatrix()->m[3][0] = x;
        parent->GetWorldMatrix()->m[3][1] = y;
        return parent;
    }
    // The node's own texture: 2 x 2 green texels. Effect draws always sample stage 0, and an
    // empty stage samples black.
    void GiveGreenTexture(QmxQuimbel* node) {
        if (m_List == nullptr) {
            MakeGreenTexture(&m_Texture);
            if (m_Texture == nullptr) return;
            m_List = std::make_unique<QmTextureList>();
            ASSERT_EQ(m_List->ConstructSingle(m_Texture, nullptr), 1);
        }
        node->SetTextureList(m_List.get());
    }

    struct Lit {
        int inside = 0, outside = 0, notGreen = 0;
    };
    // Lit pixels inside [x0, x1) x [y0, y1) and outside it, and lit ones of another colour.
    Lit CountLit(int x0, int y0, int x1, int y1) {
        const std::vector<D3DCOLOR> pixels = ReadBackBuffer();
        Lit lit;
        for (int y = 0; y < int(kSize); ++y)
            for (int x = 0; x < int(kSize); ++x) {
                const uint32_t rgb = pixels[size_t(y) * kSize + size_t(x)] & 0xFFFFFFu;
                if (rgb == 0) continue;
                (x >= x0 && x < x1 && y >= y0 && y < y1 ? lit.inside : lit.outside) += 1;
                lit.notGreen += rgb != kGreen;
            }
        return lit;
    }

    int AllLit() { return CountLit(0, 0, 0, 0).outside; }

    // Twelve 4 x 4 camera-facing sprites on a ring of radius 6 to 8 around pixel (20, 20).
    QdtPrimitive* SpriteCloud(uint32_t flags) {
        const _qdtPrimitiveInfo cloud{2, 8.0f, 6.0f, 12, 4.0f, -1.0f, 4.0f, -1.0f, 0, 0, 0, 0.0f, 1};
        nodetest::NodeOptions options;
        options.flags = flags;
        // The record first: making it sets the data control the node takes.
        const QmxNodeRecord* record = NodeRecord(QMX_NODE_TYPE_PRIMITIVE, cloud, options);
        auto* sprites = new QdtPrimitive(Parent(20.0f, 20.0f), m_Control, record, nullptr);
        EXPECT_FALSE(sprites->IsFailed());
        GiveGreenTexture(sprites);
        sprites->Update(nullptr);
        return sprites;
    }
    void ExpectRing(const char* what) {
        SCOPED_TRACE(what);
        const Lit lit = CountLit(10, 10, 31, 31);
        EXPECT_GT(lit.inside, 4 * 4 * 6) << "most sprites show, some may overlap";
        EXPECT_EQ(lit.outside, 0);
        EXPECT_EQ(lit.notGreen, 0);
        EXPECT_EQ(CountLit(18, 18, 23, 23).inside, 0) << "the ring's hole stays dark";
    }

    IDirect3DTexture9* m_Texture = nullptr;
    std::unique_ptr<QmTextureList> m_List;
};

TEST_F(EffectGlTest, SpriteCloudAndParticleBurstLightTheirPixels) {
    if (IsSkipped()) return;
    QdtPrimitive* sprites = SpriteCloud(0);
    QmxQuimbel::DrawNode(sprites, nullptr, nullptr, 1);
    ExpectRing("drawn at once");

    // Batch-record data queues the sprites: nothing shows before the manager's flush.
    Clear();
    QdtPrimitive* queued = SpriteCloud(QMX_NODE_FLAG_BATCH);
    QmxQuimbel::DrawNode(queued, nullptr, nullptr, 1);
    EXPECT_EQ(AllLit(), 0) << "queued, not drawn";
    QmxQuimbelDrawManager_FlushGlobal();
    ExpectRing("queued and flushed");

    // A burst of eight 3 x 3 screen particles in [0, 16) x [0, 16) from pixel (40, 40).
    Clear();
    _qdt2DParticleInfo burst{};
    burst.emissionShape = 2;
    burst.shape1 = burst.shape2 = 16.0f;
    burst.maximumParticles = 8;
    burst.intervalStart = -1.0f;
    burst.burstCount = 8;
    burst.burstCountStart = -1;
    burst.width = 3.0f;
    burst.widthStart = -1.0f;
    burst.height = -1.0f;
    burst.limitStart = -200000.0f;
    burst.depth = -1.0f;
    const QmxNodeRecord* record = NodeRecord(QMX_NODE_TYPE_2D_PARTICLE, burst);
    auto* particles = new Qdt2DParticle(Parent(40.0f, 40.0f), m_Control, record, nullptr);
    ASSERT_FALSE(particles->IsFailed());
    GiveGreenTexture(particles);
    particles->Update(nullptr);
    ASSERT_EQ(particles->GetEntriesWritten(), 8);
    QmxQuimbel::DrawNode(particles, nullptr, nullptr, 1);
    const Lit lit = CountLit(37, 37, 59, 59);
    EXPECT_GT(lit.inside, 3 * 3 * 4) << "most particles show, some may overlap";
    EXPECT_EQ(lit.outside, 0);
    EXPECT_EQ(lit.notGreen, 0);
}

TEST_F(EffectGlTest, ScreenQuadLightsItsRectangleOnly) {
    if (IsSkipped()) return;
    // A 20 x 8 rectangle at pixel (10, 12), its whole texture. The screen projection keeps z from
    // 0 down to -10000 (a positive z lies before the near plane and is clipped).
    _qdt2DPrimitiveInfo quad{};
    quad.x = 10;
    quad.y = 12;
    quad.z = -0.5f;
    quad.width = 20;
    quad.height = 8;
    quad.ur = quad.vb = 1.0f;
    const QmxNodeRecord* record = NodeRecord(QMX_NODE_TYPE_2D_PRIMITIVE, quad);
    auto* node = new Qdt2DPrimitive(Parent(0.0f, 0.0f), m_Control, record, nullptr);
    ASSERT_FALSE(node->IsFailed());
    GiveGreenTexture(node);
    node->Update(nullptr);
    QmxQuimbel::DrawNode(node, nullptr, nullptr, 1);
    const Lit lit = CountLit(10, 12, 30, 20);
    EXPECT_EQ(lit.inside, 20 * 8);
    EXPECT_EQ(lit.outside, 0);
    EXPECT_EQ(lit.notGreen, 0);
}

}  // namespace
