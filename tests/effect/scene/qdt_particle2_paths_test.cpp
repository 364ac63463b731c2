// The keyed 3D emitter's less travelled paths: the shaded-quad light direction, emission from
// handed vertices (shape 10), part pairs through a parent with parts, the screen-aligned angle,
// the runtime generator's draw order and sizes scaled by the node's matrix.
#include <cmath>
#include <vector>

#include "keyed_emitter_fixture.h"
#include "parted_root.h"
#include "effect/core/qmx_env.h"
#include "effect/core/qmx_math.h"
#include "effect/core/qmx_random.h"
#include "effect/scene/qdt_particle_shared.h"

namespace {

using keyedtest::Keyed3DInfo;
using keyedtest::KeyLists;
using keyedtest::Vec;

class Particle2PathsTest : public keyedtest::KeyedEmitterTest {};

TEST_F(Particle2PathsTest, ShadedQuadsTakeTheNormalisedLightDirection) {
    struct Case {
        float lightZ;
        float x, y, z;
    };
    const float r3 = 1.0f / std::sqrt(3.0f), r2 = 1.0f / std::sqrt(2.0f), r6 = 1.0f / std::sqrt(6.0f);
    for (const Case& c : {Case{1.0f, -r3, r3, r3}, Case{0.0f, -r2, r2, 0.0f}, Case{-2.0f, -r6, r6, -2.0f * r6}}) {
        SCOPED_TRACE(c.lightZ);
        _qdtParticle2Info info = Keyed3DInfo();
        info.drawMode = 6;
        info.lightZ = c.lightZ;
        QdtParticle2* node = Make3D(info);
        ASSERT_FALSE(node->IsFailed());
        const float* light = node->GetLightDirection();
        EXPECT_NEAR(light[0], c.x, 1e-6);
        EXPECT_NEAR(light[1], c.y, 1e-6);
        EXPECT_NEAR(light[2], c.z, 1e-6);
        node->Update(nullptr);
        node->Draw(nullptr, nullptr, 1);
        EXPECT_EQ(node->GetEntriesWritten(), 1) << "shaded quads are drawn";
    }
}

TEST_F(Particle2PathsTest, ShapeTenEmitsFromTheHandedVerticesInTurn) {
    const QmxVector vertices[3] = {{1, 2, 3, 0}, {-4, 0, 0, 0}, {0, 0, 9, 0}};
    _qdtParticle2Info info = Keyed3DInfo();
    info.emissionShape = 10;
    info.shape1 = info.shape2 = 0.0f;  // no spread about the vertex
    info.burstCount = 4;
    QdtParticle2* node = Make3D(info);
    node->SetEmitterVertices(vertices, 3);
    node->Update(nullptr);
    const auto live = Live(node);
    ASSERT_EQ(live.size(), 4u);
    for (size_t k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        const _qdtParticle2Item& p = *live[3 - k];  // newest first
        EXPECT_FLOAT_EQ(p.startOffset.x, vertices[k % 3].x);
        EXPECT_FLOAT_EQ(p.startOffset.y, vertices[k % 3].y);
        EXPECT_FLOAT_EQ(p.startOffset.z, vertices[k % 3].z);
    }
    // A spread radius puts the particle that far from its vertex.
    info.shape1 = info.shape2 = 2.0f;
    info.burstCount = 1;
    QdtParticle2* spread = Make3D(info);
    spread->SetEmitterVertices(vertices, 1);
    spread->Update(nullptr);
    const QmxVector d = qmx::Sub(spread->GetLiveHead()->startOffset, vertices[0]);
    EXPECT_NEAR(std::sqrt(qmx::LengthSq(d)), 2.0f, 1e-4);
    // Other shapes ignore handed vertices.
    info.emissionShape = 2;
    info.shape1 = info.shape2 = info.shape3 = 0.0f;
    QdtParticle2* box = Make3D(info);
    box->SetEmitterVertices(vertices, 3);
    box->Update(nullptr);
    EXPECT_FLOAT_EQ(box->GetLiveHead()->startOffset.x, 0.0f);
    EXPECT_FLOAT_EQ(box->GetLiveHead()->startOffset.z, 0.0f);
}

TEST_F(Particle2PathsTest, PartPairsFollowTheParentsPartMatrices) {
    auto* parent = new nodetest::PartedRoot();
    m_Nodes.emplace_back(parent);
    QmxMatrix* w = parent->GetWorldMatrix();
    *w = nodetest::Identity();
    w->m[3][1] = 5.0f;
    _qdtParticle2Info info = Keyed3DInfo();
    info.emissionShape = 7;
    info.burstCount = 6;
    KeyLists l;
    // Pair 0 from part 0's origin to part 1's; pair 1 on part 1 alone (part B -1 takes part A).
    l.pairs = {{0, Vec(0, 0, 0), 1, Vec(0, 0, 0), 0.0f}, {1, Vec(0, 0, 0), -1, Vec(0, 0, 10), 0.0f}};
    QdtParticle2* node = Make3D(info, l, {}, nullptr, parent);
    node->Update(nullptr);
    const auto live = Live(node);
    ASSERT_EQ(live.size(), 6u);
    for (size_t k = 0; k < 6; ++k) {
        SCOPED_TRACE(k);
        const _qdtParticle2Item& p = *live[5 - k];
        EXPECT_FLOAT_EQ(p.startOffset.y, 5.0f) << "the parent's world matrix applies";
        if (k % 2 == 0) {
            EXPECT_GE(p.startOffset.x, 0.0f);
            EXPECT_LE(p.startOffset.x, 100.0f);
            EXPECT_FLOAT_EQ(p.startOffset.z, 0.0f);
        } else {
            EXPECT_FLOAT_EQ(p.startOffset.x, 100.0f) << "part 1's matrix";
            EXPECT_GE(p.startOffset.z, 0.0f);
            EXPECT_LE(p.startOffset.z, 10.0f);
        }
    }
    bool betweenParts = false;
    for (size_t k = 0; k < 6; k += 2)
        betweenParts |= live[5 - k]->startOffset.x > 1.0f && live[5 - k]->startOffset.x < 99.0f;
    EXPECT_TRUE(betweenParts) << "points spread between the two parts";
}

TEST_F(Particle2PathsTest, VelocityAlignedAngleFollowsTheScreenDirection) {
    QmxCameraRecord* camera = m_Env->GetCamera();
    ASSERT_NE(camera, nullptr);
    camera->SetPosition(0.0f, 0.0f, -10.0f);
    camera->SetTarget(0.0f, 0.0f, 0.0f);
    m_Env->SetScreenSize(640, 480);
    for (float vx : {1.0f, -1.0f}) {
        SCOPED_TRACE(vx);
        _qdtParticle2Info info = Keyed3DInfo();
        info.velocityAligned = 1;
        info.spinStart = info.spinEnd = 1000;
        info.endMode = 1, info.endLimit = 1.0f;
        KeyLists l;
        l.channels = {keyedtest::Channel(0, Vec(vx, 0.5f, 0))};
        QdtParticle2* node = Make3D(info, l);
        node->Update(nullptr);
        node->Update(nullptr);
        const _qdtParticle2Item* p = node->GetLiveHead();
        const QmxVector motion{vx, 0.5f, 0.0f, 0.0f};
        QmxVector at = p->position, behind = qmx::Sub(p->position, motion);
        float ax, ay, bx, by;
        ASSERT_NE(m_Env->WorldToScreen(&at, 0.0f, &ax, &ay), 0);
        ASSERT_NE(m_Env->WorldToScreen(&behind, 0.0f, &bx, &by), 0);
        const float length = std::sqrt((ax - bx) * (ax - bx) + (ay - by) * (ay - by));
        const float dx = (ax - bx) / length, dy = (ay - by) / length;
        const int32_t expected = dx > 0.0f ? QmxAcosAngle(dy) + 32768 : QmxAcosAngle(-dy);
        EXPECT_EQ(p->angle, expected) << "spin is not applied";
        node->Draw(nullptr, nullptr, 1);
        EXPECT_EQ(int32_t(node->GetQuads()[0].angle), expected);
    }
    // Without local space the record's alignment is dropped: the angle spins.
    _qdtParticle2Info world = Keyed3DInfo();
    world.localSpace = 0;
    world.velocityAligned = 1;
    world.spinStart = world.spinEnd = 1000;
    world.endMode = 1, world.endLimit = 1.0f;
    QdtParticle2* spinning = Make3D(world);
    spinning->Update(nullptr);
    spinning->Update(nullptr);
    EXPECT_EQ(spinning->GetLiveHead()->angle, 1000);
}

TEST_F(Particle2PathsTest, RuntimeGeneratorDrawsSizesThenOffsetThenAngleAndSpin) {
    _qdtParticle2Info info = Keyed3DInfo();
    info.randomMode = 0;
    info.emissionShape = 2;
    info.shape1 = 4.0f, info.shape2 = 6.0f, info.shape3 = 8.0f;
    info.width = 10.0f, info.widthStart = 2.0f;
    info.height = 12.0f, info.heightStart = 4.0f;
    info.angleStart = 100, info.angleEnd = 20000;
    info.spinStart = -50, info.spinEnd = 50;
    info.endMode = 1, info.endLimit = 1.0f;
    QmxSetRandSeed(nodetest::kSeed);
    QdtParticle2* node = Make3D(info);
    node->Update(nullptr);
    const _qdtParticle2Item* p = node->GetLiveHead();
    ASSERT_NE(p, nullptr);
    QmxSetRandSeed(nodetest::kSeed);
    const float hw = QmxRandFloatRange(1.0f, 5.0f);
    const float hh = QmxRandFloatRange(2.0f, 6.0f);
    const float x = QmxRandFloatRange(0.0f, 4.0f) - 2.0f;
    const float y = QmxRandFloatRange(0.0f, 6.0f) - 3.0f;
    const float z = QmxRandFloatRange(0.0f, 8.0f) - 4.0f;
    const int32_t angle = QmxRandIntRange(100, 20000);
    const int32_t spin = QmxRandIntRange(-50, 50);
    EXPECT_FLOAT_EQ(p->baseHalfWidth, hw);
    EXPECT_FLOAT_EQ(p->baseHalfHeight, hh);
    EXPECT_FLOAT_EQ(p->startOffset.x, x);
    EXPECT_FLOAT_EQ(p->startOffset.y, y);
    EXPECT_FLOAT_EQ(p->startOffset.z, z);
    EXPECT_EQ(p->angle, angle);
    EXPECT_EQ(p->spin, spin);
}

TEST_F(Particle2PathsTest, ScaleByNodeMultipliesSizesByTheMatrixRows) {
    QdtRoot* parent = MakeParent();
    QmxMatrix* world = parent->GetWorldMatrix();
    world->m[0][0] = 2.0f;
    world->m[1][1] = 3.0f;
    for (int32_t scaled : {1, 0}) {
        SCOPED_TRACE(scaled);
        _qdtParticle2Info info = Keyed3DInfo();
        info.height = 4.0f;
        info.scaleByNode = scaled;
        info.endMode = 1, info.endLimit = 1.0f;
        QdtParticle2* node = Make3D(info, {}, {}, nullptr, parent);
        node->Update(nullptr);
        node->Update(nullptr);
        const _qdtParticle2Item* p = node->GetLiveHead();
        EXPECT_FLOAT_EQ(p->halfWidth, scaled ? 2.0f : 1.0f);
        EXPECT_FLOAT_EQ(p->halfHeight, scaled ? 6.0f : 2.0f);
    }
}

}  // namespace
