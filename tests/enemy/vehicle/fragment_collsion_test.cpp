/*
 * Checks how a piece of debris ages and how a car's ground effect generator decides what to emit.
 * The piece tests drive Pre and Main by hand with a chosen frame delta, so the life, the entity's
 * colour and alpha, the body's collision mask and the node's death can be read at exact frames
 * without a running scene. The generator tests do without that fixture and ask the predicate and
 * the surface table directly.
 */
#include <gtest/gtest.h>

#include <BulletDynamics/Dynamics/btRigidBody.h>

#include "app/frame_timer.h"
#include "enemy/enemy.h"
#include "enemy/enemy_form.h"
#include "enemy/vehicle/fragment_collsion.h"
#include "enemy/vehicle/ground_effect_generator_car.h"
#include "physics/contact.h"
#include "scene/entity/entity_obj.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "support/enemy/test_form.h"
#include "support/physics/world_rig.h"

namespace {

// The fixture keeps its own reference to the piece, node and entity until TearDown, so a test can
// still read them after the node is marked dead. The physics world is a member, so it is destroyed
// only after TearDown has released the piece.
class FragmentCollsionTest : public ::testing::Test {
protected:
    void SetUp() override {
        KaMatrix identity;
        KaMatrixIdentity(&identity);
        m_Node = new SceneNode(nullptr, identity);
        m_Entity = new EntityObj(nullptr, 0, "piece");
        RigidBody* body = m_World.Box(2.0f, 0.5f, D3DXVECTOR3(0, 5, 0), 0x04000000u, 0xFFFFFFFFu, false);
        m_Piece = new FragmentCollsion(body, m_Entity);
        m_Node->Attach(m_Piece);
    }
    void TearDown() override {
        m_Piece->Release();
        m_Node->Release();
        m_Entity->Release();
    }
    // The delta goes into the global timer and stays there after the call. Neither the node nor
    // the world is stepped here, so a count of frames is exactly a count of piece updates.
    void Frames(int32_t count, float delta = 1.0f) {
        FrameTimer_Get()->m_DeltaFrames = delta;
        for (int32_t i = 0; i < count; ++i) {
            m_Piece->Pre();
            m_Piece->Main();
        }
    }

    testsupport::WorldRig m_World;
    SceneNode* m_Node = nullptr;
    EntityObj* m_Entity = nullptr;
    FragmentCollsion* m_Piece = nullptr;
};

// The piece starts with a life of 180, spends 120 of it darkening and 60 fading: 60 frames leave
// 120 and a colour of -4 * 60/120 = -2, and life 30 gives alpha 30/60. The frame counts of the
// test add up to 181, one more than the life.
TEST_F(FragmentCollsionTest, ThePieceDarkensThenFadesAndStopsCollidingHalfwayThroughTheFade) {
    Frames(60);
    EXPECT_FLOAT_EQ(m_Piece->m_Life, 120.0f);
    EXPECT_NEAR(m_Entity->GetColor()[0], -2.0f, 1e-4f) << "half dark";
    EXPECT_FLOAT_EQ(m_Entity->GetAlpha(), 1.0f);
    Frames(60);
    // At frame 120 the life is 60 and already belongs to the fade, so the colour keeps the value
    // of frame 119: -4 * 119/120.
    EXPECT_NEAR(m_Entity->GetColor()[0], -4.0f * (1.0f - 1.0f / 120.0f), 1e-4f) << "the last darkening step";
    Frames(30);
    EXPECT_NEAR(m_Entity->GetAlpha(), 0.5f, 1e-5f);
    EXPECT_EQ(m_Piece->GetBody()->GetMask(), 0xFFFFFFFFu) << "still colliding at one half";
    Frames(1);
    EXPECT_EQ(m_Piece->GetBody()->GetMask(), 0x00808000u);
    m_Piece->GetBody()->SetCollisionCategories(m_Piece->GetBody()->GetGroup(), 0x1u);
    Frames(10);
    EXPECT_EQ(m_Piece->GetBody()->GetMask(), 0x1u) << "the mask changes once";
    EXPECT_FALSE(m_Node->IsDead());
    Frames(19);
    EXPECT_LE(m_Piece->m_Life, 0.0f);
    Frames(1);
    EXPECT_TRUE(m_Node->IsDead()) << "removed in the frame after its life ran out";
}

TEST_F(FragmentCollsionTest, WithoutDarkeningTheColourStaysAndAStoppedClockFreezesThePiece) {
    m_Piece->m_Life = 80.0f;
    m_Piece->m_DarkenTime = 0.0f;
    m_Piece->m_FadeTime = 30.0f;
    Frames(49);
    EXPECT_FLOAT_EQ(m_Entity->GetColor()[0], 0.0f);
    EXPECT_FLOAT_EQ(m_Entity->GetAlpha(), 1.0f);
    // A delta of zero takes nothing off the life: 80 - 49 leaves 31, one above the fade of 30, and
    // it stays 31. The next 16 frames reach 15, hence alpha 15/30.
    Frames(5, 0.0f);
    EXPECT_FLOAT_EQ(m_Piece->m_Life, 31.0f);
    Frames(16);
    EXPECT_NEAR(m_Entity->GetAlpha(), 0.5f, 1e-5f);
    EXPECT_FLOAT_EQ(m_Entity->GetColor()[0], 0.0f);
}

TEST_F(FragmentCollsionTest, AFadeTimeOfZeroOrLessMakesTheFadeEmpty) {
    for (const float fade : {0.0f, -20.0f}) {
        SCOPED_TRACE(fade);
        m_Piece->m_Life = 3.0f;
        m_Piece->m_DarkenTime = 0.0f;
        m_Piece->m_FadeTime = fade;
        m_Entity->SetAlpha(1.0f);
        m_Piece->GetBody()->SetCollisionCategories(m_Piece->GetBody()->GetGroup(), 0xFFFFFFFFu);
        // Life 2 and 1 lie above the fade: the piece keeps its alpha.
        Frames(2);
        EXPECT_FLOAT_EQ(m_Entity->GetAlpha(), 1.0f);
        EXPECT_EQ(m_Piece->GetBody()->GetMask(), 0xFFFFFFFFu);
        if (fade < 0.0f) {
            Frames(20);
            EXPECT_FLOAT_EQ(m_Entity->GetAlpha(), 1.0f) << "life -19 lies above the fade";
        }
        Frames(1);
        EXPECT_EQ(m_Entity->GetAlpha(), 0.0f) << "no division by the fade time";
        EXPECT_EQ(m_Piece->GetBody()->GetMask(), 0x00808000u);
        m_Piece->GetBody()->SetCollisionCategories(m_Piece->GetBody()->GetGroup(), 0x1u);
        m_Piece->Main();
        EXPECT_EQ(m_Entity->GetAlpha(), 0.0f);
        EXPECT_EQ(m_Piece->GetBody()->GetMask(), 0x1u) << "the mask changes once";
    }
}

TEST_F(FragmentCollsionTest, OnlyPlayersShotsPushThePiece) {
    btRigidBody* body = m_Piece->GetBody()->GetLibraryBody();
    Contact contact{};
    contact.point = D3DXVECTOR3(0.0f, 5.0f, 0.5f);
    contact.normal = D3DXVECTOR3(0.0f, 0.0f, 1.0f);
    m_Piece->CallHitDelegates(RAYCAST_TYPE_ALLY_CANNON, contact, nullptr);
    EXPECT_FLOAT_EQ(body->getLinearVelocity().z(), 0.0f);
    m_Piece->CallHitDelegates(RAYCAST_TYPE_PLAYER, contact, nullptr);
    // Bullet applies an impulse to the velocity at once, scaled by the inverse mass, so no world
    // step is needed; an impulse of 100 against the +Z normal gives -100 * invMass.
    EXPECT_FLOAT_EQ(body->getLinearVelocity().z(), -100.0f * body->getInvMass()) << "against the normal";
}

TEST(GroundEffectTypes, SurfaceKindsMapToTheirDust) {
    const std::pair<uint32_t, E_GROUND_EFFECT_TYPE> kinds[] = {
        {0, GROUND_EFFECT_NONE},   {1, GROUND_EFFECT_NONE}, {2, GROUND_EFFECT_DIRT},  {3, GROUND_EFFECT_DUST},
        {4, GROUND_EFFECT_NONE},   {5, GROUND_EFFECT_SNOW}, {6, GROUND_EFFECT_NONE},  {7, GROUND_EFFECT_NONE},
        {8, GROUND_EFFECT_DUST_B}, {9, GROUND_EFFECT_NONE}, {15, GROUND_EFFECT_NONE},
    };
    for (const auto& [kind, type] : kinds) EXPECT_EQ(GroundEffectTypeOfSurface(kind), type) << kind;
}

TEST(GroundEffectGenerator, WithoutANodeOrAnOwnerItAsksNothingAndEmitsNothing) {
    auto* generator = new GroundEffectGenerator_Car(nullptr);
    EXPECT_FALSE(generator->IsMovingFast());
    EXPECT_EQ(generator->ProbeGround(), GROUND_EFFECT_NONE);
    // The default predicate says no without an owner, so it is replaced by one that agrees; the
    // test then shows that Main still emits nothing when the predicate is not what stops it.
    generator->m_ShouldEmit = K::UTILITY::Delegate0<bool>(&GroundEffectGenerator_Car::AlwaysEmit);
    generator->Main();
    EXPECT_EQ(generator->GetCurrentType(), GROUND_EFFECT_NONE);
    EXPECT_EQ(generator->GetEmitter(), nullptr);
    generator->Release();
}

TEST(GroundEffectGenerator, TheDefaultPredicateWantsAMovingOwnerFasterThanOneUnit) {
    testsupport::RegisterTestForm(44);
    KaMatrix identity;
    KaMatrixIdentity(&identity);
    auto* root = new SceneNode(nullptr, identity);
    Enemy* car = Enemy::Create(1, 44, root, KaVector{0, 0, 0, 1}, SceneNodeRotation{}, -1);
    ASSERT_NE(car, nullptr);
    auto* generator = new GroundEffectGenerator_Car(car->GetForm());
    struct Case {
        int32_t state;
        float speed;
        bool emits;
    };
    // State 2 with a speed strictly above 1 is what emits: exactly 1.0 is too slow, and 5.0 does
    // not help in states 1 or 3.
    const Case cases[] = {
        {2, 1.5f, true}, {2, 1.0f, false}, {2, 0.0f, false}, {3, 5.0f, false}, {1, 5.0f, false}};
    for (const Case& c : cases) {
        car->GetForm()->ForceState(c.state);
        car->SetFixSpeed(1, KaVector{0.0f, c.speed, 0.0f, 1.0f});
        EXPECT_EQ(generator->IsMovingFast(), c.emits) << c.state << " " << c.speed;
    }
    generator->Release();
    car->Grabable::Release();
    root->Release();
    testsupport::UnregisterTestForm(44);
}

}  // namespace
