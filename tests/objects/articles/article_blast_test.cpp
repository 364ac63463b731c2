// The articles' explosion: the drift of an entity's motion slowed to rest, the distance scale, the
// blast light and the distance volume of the explosion sound.
#include <gtest/gtest.h>

#include <cmath>

#include "game/data_mgr.h"
#include "objects/articles/article_blast.h"
#include "objects/articles/article_drum_can.h"
#include "objects/articles/article_object_mgr.h"
#include "objects/articles/article_object_mgr_entries.h"
#include "scene/entity/entity_obj.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "support/objects/article_rig.h"
#include "vfx/effect/effect_unit_pool.h"
#include "vfx/effect/plix_effect.h"
#include "vfx/effect/plix_effect_create.h"

namespace {

TEST(ArticleBlastVolume, FallsWithDistanceInsideZeroToOne) {
    struct Case {
        float distance, volume;
    };
    // The expected values follow 10 to the power of -(distance - 30) / 400, held at 1 up to 30
    // units. At 50 units that is 20 / 400 = 0.05, at 430 it is one tenth and at 830 one hundredth;
    // a huge distance must reach 0 without leaving the range.
    const Case cases[] = {{30.0f, 1.0f},  {0.0f, 1.0f},    {50.0f, std::pow(10.0f, -0.05f)},
                          {430.0f, 0.1f}, {830.0f, 0.01f}, {1e6f, 0.0f}};
    for (const Case& c : cases) EXPECT_NEAR(ArticleBlast_Volume(c.distance), c.volume, 1e-6f) << c.distance;
}

TEST(ArticleBlastEffect, DriftsWithTheEntityMotionSlowsToRestAndCarriesTheBlastLight) {
    testsupport::ArticleRig rig;
    rig.Script(
        "BLAST_LIGHT_FRAME = 12 BLAST_LIGHT_COLOR = 0xFF8000 BLAST_LIGHT_FALLOFF_START = 2 "
        "BLAST_LIGHT_FALLOFF_END = 9 ENEMY_EXPLODE_MIN_SIZE_REFERENCE_DISTANCE = 10 "
        "ENEMY_EXPLODE_MAX_SIZE_REFERENCE_DISTANCE = 100");
    // The drum is created on the path bank because its path entity supplies the motion that the
    // blast takes over.
    ArticleObjectMgr_Create(1, objects::ARTICLE_TYPE_DRUMCAN, testsupport::kArticlePathBank, 0);
    ArticleObject* drum = g_ArticleObjectMgr->FindFirstLive(1);
    ASSERT_NE(drum, nullptr);
    // These frames run before any blast is spawned, so that the entity already has a motion along
    // x to hand on.
    rig.Frames(3);  // the carrier moves along x
    KaMatrix at;
    KaMatrixIdentity(&at);
    at.m[14] = -30.0f;  // 50 from the camera at z = 20
    struct Case {
        const char* frames;
        float decelerationFactor;  // of the velocity, per 60 frames
    };
    // The factor is 60 divided by the frame count: 30 frames give 2. A count of 0 is expected to
    // act like 1 frame and give 60, so the division never meets a zero.
    const Case cases[] = {{"30", 2.0f}, {"0", 60.0f}};
    for (const Case& c : cases) {
        // The script value is replaced before each spawn, so both rows use the same drum and
        // differ in the slowing time alone.
        rig.Script((std::string("BLAST_SPEED_REDUCTION_FRAME = ") + c.frames).c_str());
        ArticleBlast blast;
        blast.effect = DataMgr_GetCameraMotion(kCommonEffectBank, 253);
        blast.driftEntity = drum->GetPathEntity();
        PlixEffect* effect = ArticleBlast_Spawn(at, blast);
        ASSERT_NE(effect, nullptr);
        EXPECT_GT(effect->m_Velocity.x, 0.0f) << "the carrier's motion moves along x";
        // The acceleration points against the velocity, which is what brings the effect to rest.
        EXPECT_NEAR(effect->m_Acceleration.x, -c.decelerationFactor * effect->m_Velocity.x, 1e-4f)
            << c.frames;
        EXPECT_EQ(effect->GetBlastLight().type, 1);
        EXPECT_FLOAT_EQ(effect->GetBlastLight().total, 12.0f);
        // The expected scale uses the same distances the script set, 100 and 10. Checking that it
        // exceeds 1 matters because the matrix passed in has a unit scale, so a blast that was
        // never scaled would otherwise pass.
        const float scale =
            CalcScaleByCameraDistance(KaVector{0.0f, 0.0f, -30.0f, 1.0f}, 11, 100.0f, 10.0f, 1.0f);
        EXPECT_GT(scale, 1.0f);
        EXPECT_FLOAT_EQ(effect->GetLocalMatrix().m[0], scale) << "sized by its distance";
    }
    // This blast names no entity, so its velocity must be 0. With the effect taken away as well,
    // the spawn has nothing to start and returns null.
    ArticleBlast still;
    still.effect = DataMgr_GetCameraMotion(kCommonEffectBank, 253);
    PlixEffect* effect = ArticleBlast_Spawn(at, still);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->m_Velocity.x, 0.0f) << "no entity: no drift";
    still.effect = nullptr;
    EXPECT_EQ(ArticleBlast_Spawn(at, still), nullptr);
}

}  // namespace
