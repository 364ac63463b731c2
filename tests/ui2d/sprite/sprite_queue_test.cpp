#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "game/screen_layout.h"
#include "render/render_channel_services.h"
#include "scenegfx/env/ka_env.h"
#include "scenegfx/texture/ka_texture.h"
#include "sprite_draw_fixture.h"
#include "support/framework/print_capture.h"

namespace {

using spritetest::ProbeEntity;

constexpr float kQueueTol = 1e-4f;

class SpriteQueueTest : public spritetest::SpriteDrawTest {
protected:
    ProbeEntity* Probe(int32_t id) {
        return new ProbeEntity(&m_Deleted, [this, id] { m_Log.push_back(id); });
    }
    int32_t m_Deleted = 0;
    std::vector<int32_t> m_Log;
};

TEST_F(SpriteQueueTest, BucketComesFromLayerOffsetAndDefaultLayer) {
    const struct {
        int32_t defaultLayer, layer, offset, priority;
        int32_t bucketLayer;
    } cases[] = {
        {0, 1, 0, 5, 1}, {0, 0, 2, 31, 2}, {2, -1, 0, 0, 2}, {0, -1, 1, 7, 1}, {1, 2, -1, 3, 1},
    };
    for (const auto& c : cases) {
        SprMgr_SetDefaultLayer(c.defaultLayer);
        SprMgr_Enqueue(Probe(0), c.priority, c.offset, c.layer);
        const auto* bucket = SprMgr_GetBucket(c.bucketLayer, c.priority);
        ASSERT_NE(bucket, nullptr);
        EXPECT_EQ(bucket->size(), 1u) << c.layer << " + " << c.offset;
        SprMgr_ClearQueues();
    }
    EXPECT_EQ(m_Deleted, 5);
    EXPECT_EQ(SprMgr_GetDefaultLayer(), 1);
}

TEST_F(SpriteQueueTest, DrawsOutsideTheBucketsAreRefused) {
    const struct {
        int32_t defaultLayer, layer, offset, priority;
    } cases[] = {
        {0, 3, 0, 0}, {0, -1, -1, 0}, {0, 2, 1, 0}, {0, 0, 0, 32}, {0, 0, 0, -1}, {0, 1, INT_MAX, 0},
        {0, INT_MIN, -1, 0}, {3, -1, 0, 0},
    };
    for (const auto& c : cases) {
        testsupport::PrintCapture capture;
        SprMgr_SetDefaultLayer(c.defaultLayer);
        const int32_t before = m_Deleted;
        SprMgr_Enqueue(Probe(0), c.priority, c.offset, c.layer);
        EXPECT_EQ(m_Deleted, before + 1) << c.layer << " + " << c.offset << " / " << c.priority;
        EXPECT_NE(capture.Text().find("outside the draw queue"), std::string::npos);
    }
    for (int32_t layer = 0; layer < kSprLayerCount; ++layer) {
        for (int32_t priority = 0; priority < kSprPriorityCount; ++priority) {
            EXPECT_TRUE(SprMgr_GetBucket(layer, priority)->empty());
        }
    }
    // A sprite block refused the same way takes its mask with it.
    TextureEntry* entry = MakeEntry(4, 4);
    int32_t maskDeleted = 0;
    SpriteParam p;
    p.entry = entry;
    p.mask = new spritetest::CountedSprite(&maskDeleted, entry, {0, 0, 4, 4}, SpriteDrawFields{});
    testsupport::PrintCapture capture;
    SprMgr_DrawSpriteFromEntry(&p, 40, 0, 0);
    EXPECT_EQ(maskDeleted, 1);
}

TEST_F(SpriteQueueTest, LayerDrawsByPriorityThenInsertionAndEmpties) {
    SprMgr_Enqueue(Probe(30), 3, 0, 0);
    SprMgr_Enqueue(Probe(0), 0, 0, 0);
    SprMgr_Enqueue(nullptr, 3, 0, 0);  // a failed allocation: skipped
    SprMgr_Enqueue(Probe(31), 3, 0, 0);
    SprMgr_Enqueue(Probe(310), 31, 0, 0);
    SprMgr_Enqueue(Probe(1), 0, 0, 0);
    SprMgr_Enqueue(Probe(100), 0, 0, 1);  // another layer waits
    SprMgr_DrawLayer(0);
    EXPECT_EQ(m_Log, (std::vector<int32_t>{0, 1, 30, 31, 310}));
    EXPECT_EQ(m_Deleted, 5);
    EXPECT_TRUE(SprMgr_GetBucket(0, 3)->empty());
    EXPECT_EQ(SprMgr_GetBucket(1, 0)->size(), 1u);

    // Layers outside 0-2 do nothing; ClearQueues deletes the rest.
    const int32_t current = RenderChannel_GetCurrentIndex();
    SprMgr_DrawLayer(3);
    SprMgr_DrawLayer(-1);
    EXPECT_EQ(m_Deleted, 5);
    EXPECT_EQ(RenderChannel_GetCurrentIndex(), current);
    SprMgr_Enqueue(Probe(200), 9, 0, 2);
    SprMgr_ClearQueues();
    EXPECT_EQ(m_Deleted, 7);
    EXPECT_EQ(m_Log.size(), 5u);
    EXPECT_TRUE(SprMgr_GetBucket(1, 0)->empty());
}

TEST_F(SpriteQueueTest, LayersDrawInTheirChannelAndRestoreTheCurrentOne) {
    const struct {
        int32_t layer, channel;
    } cases[] = {{1, 9}, {0, 69}, {2, 69}};
    // Only a channel with an environment can be made current.
    KaEnv restored(4);
    RenderChannel_RegisterEnv(5, &restored);
    for (const auto& c : cases) {
        ASSERT_EQ(RenderChannel_Select(5), &restored);
        int32_t channel = -1;
        KaEnv* env = nullptr;
        SprMgr_Enqueue(new ProbeEntity(&m_Deleted,
                                       [&] {
                                           channel = RenderChannel_GetCurrentIndex();
                                           env = KaGetCurrentEnv();
                                       }),
                       0, 0, c.layer);
        SprMgr_DrawLayer(c.layer);
        EXPECT_EQ(channel, c.channel) << c.layer;
        EXPECT_EQ(env, c.channel == 9 ? m_Env : m_OtherEnv) << c.layer;
        EXPECT_EQ(RenderChannel_GetCurrentIndex(), 5) << c.layer;
        EXPECT_EQ(KaGetCurrentEnv(), RenderChannel_GetEnv(5));
    }
    // One batch per layer step: the channel's environment got one entry each time.
    EXPECT_EQ(m_Env->GetEntryCount(), 1);
    EXPECT_EQ(m_OtherEnv->GetEntryCount(), 2);

    // Without an environment on the channel the entities still go.
    RenderChannel_RegisterEnv(9, nullptr);
    SprMgr_Enqueue(Probe(1), 0, 0, 1);
    SprMgr_DrawLayer(1);
    EXPECT_TRUE(m_Log.empty());
    EXPECT_EQ(m_Deleted, 4);
    EXPECT_EQ(RenderChannel_GetCurrentIndex(), 5);    RenderChannel_RegisterEnv(5, nullptr);
}

TEST_F(SpriteQueueTest, LayerStepSetsTheSortGroupAndTheDrawFlagPair) {
    const struct {
        uint8_t before[3];
        uint8_t after[3];
    } cases[] = {
        {{1, 1, 1}, {1, 1, 0}},
        {{0, 0, 1}, {0, 0, 0}},
        {{1, 1, 0}, {1, 1, 0}},
    };
    for (const auto& c : cases) {
        KaAttr* attr = m_OtherEnv->CopyAttrOnWrite();
        attr->layer = 5;
        for (int i = 0; i < 3; ++i) attr->depthWriteOff[i] = c.before[i];
        // An entry captures the block: the layer step must write a copy.
        KaQmxEnvEntry* captured = m_OtherEnv->AddCallbackEntry();
        ASSERT_NE(captured, nullptr);
        const KaAttr* shared = captured->GetAttr();
        SprMgr_DrawLayer(0);
        const KaAttr* now = m_OtherEnv->GetAttr();
        EXPECT_NE(now, shared);
        EXPECT_EQ(shared->layer, 5);
        EXPECT_EQ(shared->depthWriteOff[2], c.before[2]);
        EXPECT_EQ(now->layer, 127);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(now->depthWriteOff[i], c.after[i]) << i;
        m_OtherEnv->ResetFrame();
    }
}

TEST_F(SpriteQueueTest, QuadsTransformDivideAndAppendCompleteGroups) {
    TextureEntry* entry = MakeEntry(64, 32);
    TextureEntry* other = MakeEntry(8, 8);
    entry->overrideTexture = other->texture;  // never drawn by a quad
    entry->overridden = 1;
    const QuadVertex base[4] = {
        {10, 5, 1, 0, 0, {1, 2, 3, 4}},
        {30, 5, 2, 64, 0, {1, 2, 3, 4}},
        {30, 15, 3, 64, 32, {1, 2, 3, 4}},
        {10, 15, 4, 0, 32, {5, 6, 7, 8}},
    };
    const struct {
        size_t vertices;
        int32_t appended;
    } cases[] = {{4, 4}, {8, 8}, {6, 4}, {3, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.vertices);
        m_OtherEnv->ResetFrame();
        QuadParam q;
        q.entry = entry;
        q.flags = kSprAnchorCentre;
        q.translation = {100, 0, 0};
        q.layout = kSprLayoutScreen;
        for (size_t i = 0; i < c.vertices; ++i) q.vertices.push_back(base[i % 4]);
        auto* quad = new spr::Quad::Entity(q.entry, q);
        SprMgr_Enqueue(quad, 0, 0, 0);
        // Read the entity before the step deletes it.
        SprMgr_Enqueue(new ProbeEntity(&m_Deleted,
                                       [&] {
                                           EXPECT_NEAR(quad->GetBounds().x, 10.0f, kQueueTol);
                                           EXPECT_NEAR(quad->GetBounds().w, 20.0f, kQueueTol);
                                           EXPECT_NEAR(quad->GetBounds().h, 10.0f, kQueueTol);
                                           EXPECT_NEAR(quad->GetVertices()[2].u, 1.0f, kQueueTol);  // in place
                                           EXPECT_NEAR(quad->GetVertices()[2].v, 1.0f, kQueueTol);
                                       }),
                       0, 0, 0);
        SprMgr_DrawLayer(0);
        const auto runs = Runs(m_OtherEnv);
        if (c.appended == 0) {
            EXPECT_TRUE(runs.empty());
            continue;
        }
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(runs[0]->count, c.appended);
        EXPECT_EQ(runs[0]->perPrimitive, c.appended);
        EXPECT_EQ(runs[0]->state.texture, entry->texture->GetUnit(0));
        const KaPrimStoredPCT* v = Vertices(runs[0]);
        // Pivot (10, 5) from the bounds' centre anchor: vertex (10, 5) lands on (100, 0).
        // Order 0, 3, 1, 2 per group; z kept.
        const float x[4] = {100, 100, 120, 120}, y[4] = {0, 10, 0, 10}, z[4] = {1, 4, 2, 3};
        for (int32_t i = 0; i < c.appended; ++i) {
            EXPECT_NEAR(v[i].x, x[i % 4], kQueueTol) << i;
            EXPECT_NEAR(v[i].y, y[i % 4], kQueueTol) << i;
            EXPECT_EQ(v[i].z, z[i % 4]) << i;
        }
        EXPECT_NEAR(v[2].u, 1.0f, kQueueTol);
        EXPECT_EQ(v[1].color, 0x08050607u);
    }
}

TEST_F(SpriteQueueTest, ParticlesJoinTheirQuadsWithRepeatedVertices) {
    TextureEntry* entry = MakeEntry(32, 16);
    ParticleParam pp;
    pp.entry = entry;
    pp.layout = kSprLayoutScreen;
    Particle a;
    a.position = {100, 50, 0};
    a.x = 4, a.y = 2, a.width = 8, a.height = 4;
    a.colour = {10, 20, 30, 40};
    Particle hidden = a;
    hidden.colour.a = 0;
    Particle b;
    b.position = {0, 0, 2};
    b.scale = {2, 2, 1};  // whole sprite: 32 x 16, scaled to 64 x 32
    pp.particles = {a, hidden, b};
    auto* entity = new spr::Particle::Entity(pp.entry, nullptr, pp);
    SprMgr_Enqueue(entity, 0, 0, 0);
    std::vector<spr::Particle::StripVertex> strip;
    SprMgr_Enqueue(new ProbeEntity(&m_Deleted, [&] { strip = entity->GetStrip(); }), 0, 0, 0);
    SprMgr_DrawLayer(0);
    EXPECT_TRUE(Runs(m_OtherEnv).empty());  // nothing appended
    ASSERT_EQ(strip.size(), 10u);
    // Particle a: corners 0, 1, 3, 2 of its 8 x 4 rectangle, texture from (4, 2).
    EXPECT_NEAR(strip[0].x, 100.0f, kQueueTol);
    EXPECT_NEAR(strip[1].y, 54.0f, kQueueTol);
    EXPECT_NEAR(strip[2].x, 108.0f, kQueueTol);
    EXPECT_NEAR(strip[3].u, 12.0f / 32, kQueueTol);
    EXPECT_NEAR(strip[3].v, 6.0f / 16, kQueueTol);
    EXPECT_EQ(strip[0].colour, 0x280A141Eu);
    EXPECT_EQ(strip[0].w, 1.0f);
    // The join: a's last vertex, then b's first.
    EXPECT_EQ(std::memcmp(&strip[4], &strip[3], sizeof strip[3]), 0);
    EXPECT_EQ(std::memcmp(&strip[5], &strip[6], sizeof strip[6]), 0);
    EXPECT_NEAR(strip[6].z, 2.0f, kQueueTol);
    EXPECT_NEAR(strip[9].x, 64.0f, kQueueTol);
    EXPECT_NEAR(strip[9].y, 32.0f, kQueueTol);
    EXPECT_NEAR(strip[9].u, 1.0f, kQueueTol);
}

TEST_F(SpriteQueueTest, LinesAndBoxesConvertTheirPointsAndAppendNothing) {
    SetScreenLayouts(12, 12);
    LineParam line;
    line.points = {{960, 540, 1}, {1920, 0, 0}};
    line.layout = 13;
    BoxParam box;
    box.x = 0, box.y = 0, box.width = 960, box.height = 540;
    box.layout = 13;
    box.blend = 2;
    auto* l = new spr::Lines::Entity(line);
    auto* b = new spr::Rect::Entity(box);
    SprMgr_Enqueue(l, 0, 0, 0);
    SprMgr_Enqueue(b, 0, 0, 0);
    std::vector<ui2d::Vec3> linePoints, boxPoints;
    SprMgr_Enqueue(new ProbeEntity(&m_Deleted,
                                   [&] {
                                       linePoints = l->GetPoints();
                                       boxPoints = b->GetPoints();
                                   }),
                   0, 0, 0);
    SprMgr_DrawLine(&line, 1, 0, 0);
    SprMgr_DrawLineBox(&box, 1, 0, 0);
    SprMgr_DrawLayer(0);
    EXPECT_TRUE(Runs(m_OtherEnv).empty());
    ASSERT_EQ(linePoints.size(), 2u);
    EXPECT_NEAR(linePoints[0].x, 640.0f, kQueueTol);
    EXPECT_NEAR(linePoints[0].y, 360.0f, kQueueTol);
    EXPECT_EQ(linePoints[0].z, 1.0f);
    EXPECT_NEAR(linePoints[1].x, 1280.0f, kQueueTol);
    ASSERT_EQ(boxPoints.size(), 4u);
    EXPECT_NEAR(boxPoints[2].x, 640.0f, kQueueTol);
    EXPECT_NEAR(boxPoints[2].y, 360.0f, kQueueTol);
    EXPECT_TRUE(SprMgr_GetBucket(0, 1)->empty());
}

TEST_F(SpriteQueueTest, ScreenRecordFollowsTheCurrentLayout) {
    SetScreenLayouts(12, 13);
    SprMgr_UpdateScreenSize();
    const SprScreenRecord& r = SprMgr_GetScreenRecord();
    EXPECT_EQ(r.layout, 12);
    EXPECT_EQ(r.width, 1280);
    EXPECT_EQ(r.height, 720);
    EXPECT_EQ(r.x, 0);
}

}  // namespace
