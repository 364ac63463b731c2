// The wooden structure: seven cylinders that follow their model nodes and are reached by real
// casts, marks only on the flagged parts, damage, motion and pay per shot kind, waves that pass it
// by, and the break: the broken model, the falling part that fades and leaves, the dust, and the
// one cylinder left that still takes hits without damage.
#include <BulletCollision/CollisionShapes/btCylinderShape.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <gtest/gtest.h>

#include <vector>

#include "game/data_mgr.h"
#include "objects/breakables/breakable_obj_mgr_entries.h"
#include "objects/breakables/breakable_wood.h"
#include "physics/collision_shape.h"
#include "physics/rigid_body.h"
#include "scene/entity/entity_obj.h"
#include "scene/node/scene_node.h"
#include "support/objects/breakable_rig.h"

namespace {

using breakables::SoundCue;
using testsupport::BreakableRig;

// A shot of the kind along -z through (x, y) handed to whatever the cast reached: the body
// reached, or null.
RigidBody* ShootAt(BreakableRig& rig, float x, float y, int32_t player, float damage,
                   E_RAYCAST_TYPE kind = RAYCAST_TYPE_PLAYER) {
    RigidBody* reached = nullptr;
    rig.Shoot(x, y, player, damage, kind, 20.0f, &reached);
    return reached;
}

// Where a part's body sits for a structure at the origin: node 2 of the model is at x = -2, node
// k >= 3 at x = k, none of them turned.
D3DXVECTOR3 PartCentre(const BreakableWoodPart& part) {
    const float nodeX = part.node == 2 ? -2.0f : static_cast<float>(part.node);
    return D3DXVECTOR3(nodeX + part.x, part.y, part.z);
}

RigidBody* BodyNear(const BreakableWood& wood, const D3DXVECTOR3& at) {
    for (const auto& [body, part] : wood.GetParts()) {
        const D3DXVECTOR3 p = body->GetPosition();
        const D3DXVECTOR3 d = p - at;
        if (D3DXVec3Length(&d) < 1e-3f) return body;
    }
    return nullptr;
}

class BreakableWoodTest : public testing::Test {
protected:
    BreakableWood* AddWood(int32_t id = 1) {
        BreakableObjMgr_AddWood(id, 0, 0, 0);
        auto* wood = dynamic_cast<BreakableWood*>(m_Rig.Only(id));
        m_Rig.Frame();  // the binders take their bones, the bodies their nodes
        return wood;
    }
    KaMotion* Motion(int32_t index) const { return DataMgr_GetNodeMotion(132, index); }

    BreakableRig m_Rig;
};

TEST_F(BreakableWoodTest, EveryPartFollowsItsNodeAndTakesShotsButOnlyFlaggedPartsLeaveMarks) {
    m_Rig.DifficultyTable("BreakableWood", 97.0f, 97.0f, 10);  // HP 100
    BreakableWood* wood = AddWood();
    ASSERT_NE(wood, nullptr);
    ASSERT_EQ(wood->GetParts().size(), 7u);
    int32_t hits = 0;
    for (const BreakableWoodPart& part : kBreakableWoodParts) {
        const D3DXVECTOR3 at = PartCentre(part);
        SCOPED_TRACE(testing::Message() << "node " << part.node << " at " << at.x << ", " << at.y);
        RigidBody* body = BodyNear(*wood, at);
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(wood->LeavesMarks(body), part.marks != 0);
        EXPECT_TRUE(body->GetLibraryBody()->isKinematicObject());
        EXPECT_EQ(body->GetGroup(), 0x10000000u);
        EXPECT_EQ(body->GetMask(), 0x04000000u);
        const auto* collision = static_cast<ObstacleCollision*>(body->GetOwner());
        EXPECT_EQ(collision->GetObstacleKind(), 5);
        const auto* cylinder = static_cast<const btCylinderShape*>(body->GetShape()->GetLibraryShape());
        EXPECT_EQ(cylinder->getUpAxis(), 0);
        EXPECT_NEAR(cylinder->getRadius(), part.radius, 1e-5f);
        ASSERT_EQ(ShootAt(m_Rig, at.x, at.y, 0, 1.0f), body);
        ++hits;
        EXPECT_FLOAT_EQ(wood->GetHp(), 100.0f - static_cast<float>(hits));
        EXPECT_EQ(wood->GetEntity()->GetMotion(), Motion(4));
    }
    EXPECT_EQ(m_Rig.CountSounds(SoundCue(8, 65)), 7);
    EXPECT_TRUE(m_Rig.players.commands.empty());
    m_Rig.Frames(2);
    EXPECT_TRUE(m_Rig.EffectStarted(197));
    // Hits on a body that is no part leave no mark.
    EXPECT_FALSE(wood->LeavesMarks(nullptr));
}

TEST(BreakableWoodShots, ShotKindsDamagePlayTheirMotionAndPayTheirPlayer) {
    struct Case {
        E_RAYCAST_TYPE kind;
        int32_t motion;
        int32_t paid;  // the shooter 1, or the ally-cannon player 0
        int32_t hitSounds;
    };
    for (const Case c : {Case{RAYCAST_TYPE_PLAYER, 4, 1, 3}, Case{RAYCAST_TYPE_ALLY_CANNON, 3, 0, 0}}) {
        SCOPED_TRACE(c.kind);
        BreakableRig rig;
        rig.players.allyCannonPlayer = 0;
        rig.DifficultyTable("BreakableWood", 1.0f, 1.0f, 400);  // HP 4
        BreakableObjMgr_AddWood(1, 0, 0, 0);
        auto* wood = dynamic_cast<BreakableWood*>(rig.Only(1));
        ASSERT_NE(wood, nullptr);
        rig.Frame();
        ASSERT_NE(ShootAt(rig, 6.0f, 0.0f, 1, 3.0f, c.kind), nullptr);
        EXPECT_FLOAT_EQ(wood->GetHp(), 1.0f);
        EXPECT_EQ(wood->GetEntity()->GetMotion(), DataMgr_GetNodeMotion(132, c.motion));
        EXPECT_TRUE(rig.players.commands.empty());
        ASSERT_NE(ShootAt(rig, 6.0f, 0.0f, 1, 3.0f, c.kind), nullptr);
        EXPECT_EQ(wood->GetStage(), 2);
        EXPECT_EQ(rig.CountCommand(c.paid, breakables::kCmdAddScore), 1);
        EXPECT_EQ(rig.CountCommand(c.paid, breakables::kCmdCountKill), 1);
        EXPECT_EQ(rig.players.commands.size(), 2u);
        // The one cylinder left takes the shot without damage or pay.
        rig.Frame();
        ASSERT_NE(ShootAt(rig, -0.35f, 0.5f, 1, 3.0f, c.kind), nullptr);
        EXPECT_FLOAT_EQ(wood->GetHp(), -2.0f);
        EXPECT_EQ(rig.players.commands.size(), 2u);
        EXPECT_EQ(rig.CountSounds(SoundCue(8, 65)), c.hitSounds);
    }
}

TEST_F(BreakableWoodTest, WavesPassItBy) {
    m_Rig.DifficultyTable("BreakableWood", 7.0f, 7.0f, 400);  // HP 10
    BreakableWood* wood = AddWood();
    int32_t budget = 3;
    BreakableObjMgr_ApplyExplosionWave(0, 0.0f, 0.0f, 0.0f, 50.0f, 0, 500.0f, 1.0f, 0.0f, &budget);
    EXPECT_FLOAT_EQ(wood->GetHp(), 10.0f);
    EXPECT_FALSE(wood->IsHitByWave());
    EXPECT_EQ(wood->GetStage(), 0);
    // Destroyed by a shot, it is not paid again by the next wave while it stays listed.
    ASSERT_NE(ShootAt(m_Rig, 6.0f, 0.0f, 1, 20.0f), nullptr);
    EXPECT_EQ(m_Rig.CountCommand(1, breakables::kCmdAddScore), 1);
    BreakableObjMgr_ApplyExplosionWave(0, 0.0f, 0.0f, 0.0f, 50.0f, 0, 500.0f, 1.0f, 0.0f, &budget);
    EXPECT_EQ(m_Rig.CountCommand(0, breakables::kCmdAddScore), 0);
    EXPECT_EQ(m_Rig.CountCommand(1, breakables::kCmdAddScore), 1);
}

TEST_F(BreakableWoodTest, BreakSwapsTheModelDropsAFadingPartRaisesDustAndLeavesOneCylinder) {
    m_Rig.DifficultyTable("BreakableWood", 0.0f, 0.0f, 400);  // HP 3
    BreakableWood* wood = AddWood();
    wood->Grab();
    EntityObj* intact = wood->GetEntity();
    intact->Grab();
    // One of the part bodies, held to see that the break releases each only once.
    RigidBody* oldPart = BodyNear(*wood, PartCentre(kBreakableWoodParts[4]));
    ASSERT_NE(oldPart, nullptr);
    oldPart->Grab();
    EXPECT_EQ(oldPart->GetRefCount(), 4);  // the list, the collision, the world and this test

    ASSERT_EQ(ShootAt(m_Rig, 6.0f, 0.0f, 0, 5.0f), oldPart);
    EXPECT_EQ(wood->GetStage(), 2);
    EXPECT_NE(wood->GetEntity(), intact);
    EXPECT_EQ(intact->GetNode(), nullptr);
    EXPECT_EQ(wood->GetEntity()->GetNode(), wood->GetPlacementNode());
    EntityObj* falling = wood->GetFallingPart();
    ASSERT_NE(falling, nullptr);
    falling->Grab();
    EXPECT_EQ(falling->GetMotion(), Motion(5));
    EXPECT_EQ(falling->GetNode()->GetParent(), wood->GetPlacementNode());
    EXPECT_EQ(m_Rig.CountSounds(SoundCue(8, 50)), 1);

    // One upright cylinder under the placement, with marks.
    ASSERT_EQ(wood->GetParts().size(), 1u);
    RigidBody* stump = wood->GetParts().begin()->first;
    EXPECT_TRUE(wood->LeavesMarks(stump));
    const auto* cylinder = static_cast<const btCylinderShape*>(stump->GetShape()->GetLibraryShape());
    EXPECT_EQ(cylinder->getUpAxis(), 1);
    EXPECT_NEAR(cylinder->getRadius(), 0.35f, 1e-5f);
    EXPECT_EQ(static_cast<ObstacleCollision*>(stump->GetOwner())->GetObstacleKind(), 5);
    m_Rig.Frame();
    const D3DXVECTOR3 at = stump->GetPosition();
    EXPECT_NEAR(at.x, -0.35f, 1e-5f);
    EXPECT_NEAR(at.y, 0.5f, 1e-5f);
    EXPECT_EQ(oldPart->GetRefCount(), 1);  // the collision went with its node, the world with it
    oldPart->Release();
    EXPECT_EQ(ShootAt(m_Rig, 6.0f, 0.0f, 0, 5.0f), nullptr);  // the old parts are gone
    EXPECT_TRUE(m_Rig.EffectStarted(211));

    // Shots on the stump: effect and sound, no damage, motion or pay.
    KaMotion* motionBefore = wood->GetEntity()->GetMotion();
    const size_t commands = m_Rig.players.commands.size();
    const int32_t sounds = m_Rig.CountSounds(SoundCue(8, 65));
    ASSERT_EQ(ShootAt(m_Rig, -0.35f, 0.5f, 0, 5.0f), stump);
    EXPECT_FLOAT_EQ(wood->GetHp(), -2.0f);
    EXPECT_EQ(wood->GetEntity()->GetMotion(), motionBefore);
    EXPECT_EQ(m_Rig.players.commands.size(), commands);
    EXPECT_EQ(m_Rig.CountSounds(SoundCue(8, 65)), sounds + 1);

    // The falling part shows for two thirds of its motion, fades over the last and leaves; the
    // structure stays listed.
    std::vector<float> alpha;
    for (int32_t frame = 0; frame < 40 && wood->GetFallingPart() != nullptr; ++frame) {
        alpha.push_back(falling->GetAlpha());
        m_Rig.Frame();
    }
    EXPECT_EQ(wood->GetFallingPart(), nullptr);
    BreakableRig::ExpectFadeOverLastThird(alpha);
    EXPECT_TRUE(falling->GetNode() == nullptr || falling->GetNode()->IsDead());
    m_Rig.Frames(5);
    EXPECT_FALSE(wood->IsDead());
    EXPECT_EQ(m_Rig.List(1).size(), 1u);
    BreakableObjMgr_Remove(1);
    EXPECT_TRUE(wood->IsDead());
    EXPECT_TRUE(m_Rig.List(1).empty());
    falling->Release();
    intact->Release();
    wood->Release();
}

TEST_F(BreakableWoodTest, ScriptBreakStoresStageOneAndBreaksWithoutPayAtStageTwo) {
    BreakableWood* wood = AddWood();
    BreakableObjMgr_Break(1, 1);
    EXPECT_EQ(wood->GetStage(), 1);
    EXPECT_EQ(wood->GetParts().size(), 7u);
    BreakableObjMgr_Break(1, 2);
    EXPECT_EQ(wood->GetStage(), 2);
    EXPECT_EQ(wood->GetParts().size(), 1u);
    BreakableObjMgr_Break(1, 2);
    EXPECT_EQ(m_Rig.CountSounds(SoundCue(8, 50)), 1);
    EXPECT_TRUE(m_Rig.players.commands.empty());
}

// Without its bank the structure shows nothing, its parts sit under the placement and the
// break still leaves the one cylinder.
TEST(BreakableWoodBanks, WithoutTheBankThePartsStandAtThePlacement) {
    BreakableRig rig(false);
    BreakableObjMgr_AddWood(1, 0, 0, 0);
    auto* wood = dynamic_cast<BreakableWood*>(rig.Only(1));
    ASSERT_NE(wood, nullptr);
    EXPECT_EQ(wood->GetEntity(), nullptr);
    EXPECT_EQ(wood->GetParts().size(), 7u);
    rig.Frame();
    BreakableObjMgr_Break(1, 2);
    EXPECT_EQ(wood->GetFallingPart(), nullptr);
    EXPECT_EQ(wood->GetParts().size(), 1u);
    rig.Frames(2);
    EXPECT_FALSE(wood->IsDead());
}

}  // namespace
