// The boulders: shared HP and score per size, kinematic bodies at their collision offsets, the
// shared models of the break stages, the break that takes the body out, the removal after the
// break motion, the soil dust with its speed controller, and models that outlive the boulder while
// an entity still shows them.
#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "app/frame_timer.h"
#include "objects/breakables/breakable_obj_mgr_entries.h"
#include "objects/breakables/breakable_stone.h"
#include "objects/breakables/shared_model.h"
#include "physics/rigid_body.h"
#include "physics/shape_library.h"
#include "scene/entity/entity_obj.h"
#include "scenegfx/container/ka_container.h"
#include "scenegfx/model/ka_object3d.h"
#include "support/objects/breakable_rig.h"
#include "vfx/effect/plix_effect.h"

namespace {

using breakables::SoundCue;
using testsupport::BreakableRig;

using AddStone = void (*)(double, float, float, float, float, float, float);

struct StoneCase {
    const char* name;
    AddStone add;
    BreakableStoneKind kind;
};

const StoneCase kStones[] = {
    {"big ice", &BreakableObjMgr_AddBigIceStone, kIceStoneBig},
    {"normal ice", &BreakableObjMgr_AddNormalIceStone, kIceStoneNormal},
    {"small ice", &BreakableObjMgr_AddSmallIceStone, kIceStoneSmall},
    {"big soil", &BreakableObjMgr_AddBigSoilStone, kSoilStoneBig},
    {"normal soil", &BreakableObjMgr_AddNormalSoilStone, kSoilStoneNormal},
    {"small soil", &BreakableObjMgr_AddSmallSoilStone, kSoilStoneSmall},
};

BreakableStone* Stone(const BreakableRig& rig, int32_t id) {
    return dynamic_cast<BreakableStone*>(rig.Only(id));
}

// Where the collision offset puts the body of a boulder placed at the placement.
D3DXVECTOR3 ExpectedBodyAt(const BreakableStoneDesc& desc, float x, float y, float z, float ry) {
    D3DXMATRIX placement;
    MatrixFromPlacement(&placement, x, y, z, 0.0f, ry, 0.0f);
    const D3DXVECTOR3 offset(desc.offset[0], desc.offset[1], desc.offset[2]);
    D3DXVECTOR3 at;
    D3DXVec3TransformCoord(&at, &offset, &placement);
    return at;
}

TEST(BreakableStones, TypesShareTheirSizesTablesAndBuildKinematicBodiesAtTheirOffsets) {
    BreakableRig rig;
    rig.DifficultyTable("BreakableStoneBig", 40.0f, 80.0f, 300);
    rig.DifficultyTable("BreakableStoneNormal", 20.0f, 60.0f, 200);
    rig.DifficultyTable("BreakableStoneSmall", 10.0f, 50.0f, 100);
    const float expectedHp[3] = {40.0f, 20.0f, 10.0f};
    const int32_t expectedScore[3] = {300, 200, 100};
    const int32_t expectedShape[3] = {25, 24, 23};
    int32_t id = 1;
    for (const StoneCase& c : kStones) {
        const float x = 10.0f * static_cast<float>(id);
        c.add(id, x, 1.0f, -2.0f, 0.0f, 90.0f, 0.0f);
        BreakableStone* stone = Stone(rig, id);
        ASSERT_NE(stone, nullptr) << c.name;
        const int32_t size = c.kind % 3;
        const BreakableStoneDesc& desc = kBreakableStones[c.kind];
        // One player at the default start level 3.
        EXPECT_FLOAT_EQ(stone->GetHp(), expectedHp[size] + 3.0f) << c.name;
        EXPECT_FLOAT_EQ(stone->GetMaxHp(), expectedHp[size] + 3.0f) << c.name;
        EXPECT_EQ(stone->GetScore(), expectedScore[size]) << c.name;
        RigidBody* body = stone->GetBody();
        ASSERT_NE(body, nullptr) << c.name;
        EXPECT_EQ(body->GetShape(), ShapeLibrary_GetShape(expectedShape[size])) << c.name;
        EXPECT_TRUE(body->GetLibraryBody()->isKinematicObject()) << c.name;
        EXPECT_EQ(body->GetGroup(), 0x10000000u) << c.name;
        EXPECT_EQ(body->GetMask(), 0x04000000u) << c.name;
        EXPECT_EQ(stone->GetCollision()->GetObstacleKind(), c.kind < kSoilStoneBig ? 7 : 6) << c.name;
        EXPECT_TRUE(stone->GetCollision()->IsKinematic()) << c.name;
        // Each look is its own model of the type's bank.
        for (int32_t look = 0; look < 3; ++look) ASSERT_NE(stone->GetModel(look), nullptr) << c.name;
        EXPECT_EQ(stone->GetEntity()->GetObject3D(), stone->GetModel(BreakableStone::kIntact)->Get()) << c.name;
        rig.Frame();
        const D3DXVECTOR3 at = body->GetPosition();
        const D3DXVECTOR3 expected = ExpectedBodyAt(desc, x, 1.0f, -2.0f, 90.0f);
        EXPECT_NEAR(at.x, expected.x, 1e-4f) << c.name;
        EXPECT_NEAR(at.y, expected.y, 1e-4f) << c.name;
        EXPECT_NEAR(at.z, expected.z, 1e-4f) << c.name;
        ++id;
    }
}

TEST(BreakableStones, ShotsSwapTheSharedModelsAndTheBreakTakesTheBodyOut) {
    for (const StoneCase& c : kStones) {
        SCOPED_TRACE(c.name);
        BreakableRig rig;
        rig.DifficultyTable(kBreakableStones[c.kind].typeName, 1.0f, 1.0f, 70);  // HP 4
        c.add(1, 0, 0, 0, 0, 0, 0);
        BreakableStone* stone = Stone(rig, 1);
        ASSERT_NE(stone, nullptr);
        stone->Grab();
        rig.Frame();
        const float aimY = kBreakableStones[c.kind].offset[1];
        const bool ice = c.kind < kSoilStoneBig;

        // A real cast at the boulder: damage, the damaged model, the hit effect and one hit cue.
        const btRigidBody* library = stone->GetBody()->GetLibraryBody();
        const btVector3 velocity = library->getLinearVelocity();
        const btVector3 spin = library->getAngularVelocity();
        ASSERT_TRUE(rig.ShootProp(0.0f, aimY, 1, 1.0f));
        EXPECT_FLOAT_EQ(stone->GetHp(), 3.0f);
        EXPECT_EQ(stone->GetStage(), 1);
        EXPECT_EQ(stone->GetEntity()->GetObject3D(), stone->GetModel(BreakableStone::kDamaged)->Get());
        EXPECT_EQ(stone->GetEntity()->GetMotion(), nullptr);
        EXPECT_EQ(rig.CountSoundsIn(SoundCue(8, 52), 3), 1);
        EXPECT_EQ(library->getLinearVelocity(), velocity);  // no push
        EXPECT_EQ(library->getAngularVelocity(), spin);
        rig.Frames(2);
        EXPECT_EQ(rig.EffectStarted(191), ice);
        EXPECT_EQ(rig.EffectStarted(193), !ice);
        EXPECT_TRUE(rig.players.commands.empty());

        // The kill: the broken model with its motion, the body out, the collision node hidden.
        const int32_t activation = library->getActivationState();
        ASSERT_TRUE(rig.ShootProp(0.0f, aimY, 1, 5.0f));
        EXPECT_EQ(stone->GetStage(), 2);
        EXPECT_EQ(stone->GetEntity()->GetObject3D(), stone->GetModel(BreakableStone::kBroken)->Get());
        EXPECT_NE(stone->GetEntity()->GetMotion(), nullptr);
        EXPECT_EQ(stone->GetBody()->GetMask(), 0u);
        EXPECT_NE(library->getCollisionFlags() & 0x20, 0);
        EXPECT_EQ(library->getActivationState(), activation);
        EXPECT_FALSE(stone->GetCollision()->GetNode()->IsEnabled());
        EXPECT_EQ(rig.CountSounds(SoundCue(8, 48)), 1);
        EXPECT_EQ(rig.CountCommand(1, breakables::kCmdAddScore), 1);
        EXPECT_EQ(rig.CountCommand(1, breakables::kCmdCountKill), 1);

        // Later shots: a cast no longer reaches it, a direct hit changes nothing.
        rig.Frame();
        EXPECT_FALSE(rig.ShootProp(0.0f, aimY, 1, 5.0f));
        BreakableRig::ShotAt(stone, D3DXVECTOR3(0.0f, aimY, 0.5f), 1, 5.0f);
        BreakableRig::ShotAt(stone, D3DXVECTOR3(0.0f, aimY, 0.5f), 1, 5.0f, RAYCAST_TYPE_ALLY_CANNON);
        EXPECT_FLOAT_EQ(stone->GetHp(), -2.0f);
        EXPECT_EQ(rig.CountCommand(1, breakables::kCmdAddScore), 1);
        EXPECT_EQ(rig.CountSounds(SoundCue(8, 48)), 1);
        stone->Release();
    }
}

TEST(BreakableStones, PartnerCannonShotsDamageAndPayWithoutEffectOrSound) {
    BreakableRig rig;
    rig.players.allyCannonPlayer = 2;
    rig.DifficultyTable("BreakableStoneNormal", 0.0f, 0.0f, 40);  // HP 1
    BreakableObjMgr_AddNormalSoilStone(1, 0, 0, 0);
    BreakableStone* stone = Stone(rig, 1);
    rig.Frame();
    ASSERT_TRUE(rig.ShootProp(0.0f, 0.0f, 0, 5.0f, RAYCAST_TYPE_ALLY_CANNON));
    EXPECT_EQ(stone->GetStage(), 2);
    EXPECT_EQ(rig.CountCommand(2, breakables::kCmdAddScore), 1);
    EXPECT_EQ(rig.CountSoundsIn(SoundCue(8, 52), 3), 0);
    rig.Frames(2);
    EXPECT_FALSE(rig.EffectStarted(193));
}

TEST(BreakableStones, RemovedWhenTheBreakMotionEndsAfterFadingOverItsLastThird) {
    BreakableRig rig;
    BreakableObjMgr_AddSmallIceStone(1, 0, 0, 0);
    BreakableStone* stone = Stone(rig, 1);
    stone->Grab();
    rig.Frames(3);
    EXPECT_FALSE(stone->IsDead());  // intact boulders stay
    BreakableObjMgr_Break(1, 2);
    std::vector<float> alpha;
    for (int32_t frame = 0; frame < 40 && !stone->IsDead(); ++frame) {
        rig.Frame();
        alpha.push_back(stone->GetEntity()->GetAlpha());
    }
    EXPECT_TRUE(stone->IsDead());
    BreakableRig::ExpectFadeOverLastThird(alpha);
    rig.Frame();
    EXPECT_TRUE(rig.List(1).empty());
    stone->Release();
}

// The soil boulders' dust plays in real time, fast for five real frames and then slower; the ice
// boulders raise none.
TEST(BreakableStones, SoilDustRunsFastForFiveRealTimeFramesThenSlower) {
    const int32_t dustOf[] = {-1, -1, -1, 210, 209, 208};
    for (const StoneCase& c : kStones) {
        SCOPED_TRACE(c.name);
        BreakableRig rig;
        GameSpeed = 0.5f;  // game time would take ten frames to reach 5
        c.add(1, 3.0f, 0.0f, -1.0f, 0, 0, 0);
        rig.Frame();
        BreakableObjMgr_Break(1, 2);
        const auto controllers = BreakableRig::SceneObjects<PlixEffectSpeedControler>();
        if (dustOf[c.kind] < 0) {
            EXPECT_TRUE(controllers.empty());
            continue;
        }
        ASSERT_EQ(controllers.size(), 1u);
        PlixEffect* dust = nullptr;
        for (PlixEffect* effect : BreakableRig::SceneObjects<PlixEffect>()) {
            if (effect->m_TimeScaler == SpeederNOGS::GetInstance()) dust = effect;
        }
        ASSERT_NE(dust, nullptr);
        EXPECT_EQ(dust->m_AutoRemove, 1);
        EXPECT_NEAR(dust->GetNode()->GetWorldMatrix().m[12], 3.0f, 1e-5f);
        EXPECT_NEAR(dust->GetNode()->GetWorldMatrix().m[14], -1.0f, 1e-5f);
        EXPECT_FLOAT_EQ(dust->m_TimeScale, 3.0f);
        rig.Frames(4);
        EXPECT_FLOAT_EQ(dust->m_TimeScale, 3.0f);
        rig.Frame();
        EXPECT_FLOAT_EQ(dust->m_TimeScale, 1.4f);
        rig.Frames(2);
        EXPECT_FLOAT_EQ(dust->m_TimeScale, 1.4f);
        EXPECT_TRUE(rig.EffectStarted(dustOf[c.kind]));
    }
    GameSpeed = 1.0f;
}

// An entity still showing a boulder's model keeps the model after the boulder has gone.
TEST(BreakableStones, AShownModelOutlivesItsBoulder) {
    BreakableRig rig;
    BreakableObjMgr_AddBigSoilStone(1, 0, 0, 0);
    BreakableStone* stone = Stone(rig, 1);
    ASSERT_NE(stone, nullptr);
    auto* entity = dynamic_cast<SharedModelEntity*>(stone->GetEntity());
    ASSERT_NE(entity, nullptr);
    entity->Grab();
    SharedObject3D* model = entity->GetSharedModel();
    EXPECT_EQ(model->GetRefCount(), 2);  // the boulder and the entity
    BreakableObjMgr_Remove(1);
    rig.Frames(4);
    EXPECT_EQ(model->GetRefCount(), 1);  // the boulder is gone
    EXPECT_EQ(model->Get()->GetListState(), KA_LIST_LIVE);
    EXPECT_EQ(entity->GetObject3D(), model->Get());
    entity->Release();
}

// Without their banks the boulders show no model and play no motion, and every path still runs.
TEST(BreakableStones, MissingBanksGiveNoModelsOrMotion) {
    BreakableRig rig(false);
    BreakableObjMgr_AddBigSoilStone(1, 0, 0, 0);
    BreakableStone* stone = Stone(rig, 1);
    ASSERT_NE(stone, nullptr);
    EXPECT_EQ(stone->GetEntity(), nullptr);
    EXPECT_EQ(stone->GetModel(BreakableStone::kIntact), nullptr);
    EXPECT_NE(stone->GetBody(), nullptr);
    BreakableObjMgr_Break(1, 1);
    BreakableObjMgr_Break(1, 2);
    EXPECT_EQ(stone->GetStage(), 2);
    EXPECT_EQ(stone->GetEntity(), nullptr);
    rig.Frames(3);
    EXPECT_FALSE(stone->IsDead());  // no motion to end: it stays until removed
}

}  // namespace
