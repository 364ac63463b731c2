// Fragments and the fragment manager: registration while a shock wave exists, the pushes a wave
// hands out within its radius, their decay by wave kind and the velocity they give the body on
// the fragment's parent node.
#include <gtest/gtest.h>

#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <cmath>
#include <memory>
#include <vector>

#include "app/frame_timer.h"
#include "game/script_globals.h"
#include "physics/collision_shape.h"
#include "physics/rigid_body.h"
#include "scene/collision_obj.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "support/game/fake_managers.h"
#include "support/vfx/effect_rig.h"
#include "support/vfx/shock_wave_switch.h"
#include "vfx/objects/fragment.h"
#include "vfx/objects/fragment_mgr.h"

namespace {

// Follows a shock wave's push from the fragment manager to a physics body. While a wave exists,
// fragments put themselves in the manager's register each frame; FragmentMgr_PushFragments empties
// that register and hands a push to the fragments in reach; each applied push adds velocity to the
// body on the node above the fragment and then loses energy. Tests that need registering or
// erasing run whole frames, while those that measure velocity call ApplyPushes directly. GameSpeed
// and g_FragmentMgr are globals shared by all of this, so the fixture has to restore the one and
// let the rig own the other.
class FragmentTest : public ::testing::Test {
protected:
    void SetUp() override {
        rig = std::make_unique<testsupport::EffectRig>();
        ASSERT_NE(g_FragmentMgr, nullptr) << "the scene manager makes one";
        // Sets the energy that a push of kind 2 loses per frame at game speed 1; the tests below
        // expect 2.5 for it.
        SetScriptGlobalNumber("SHOCKWAVE_ENERGE_LOSE", 2.5);
    }
    void TearDown() override {
        // GameSpeed outlives the fixture, so a test that leaves it at 0 would freeze the pushes of
        // the next one.
        GameSpeed = 1.0f;
        // The wave's ring goes before the effect runtime.
        shockWave.Set(false);
        rig.reset();
    }

    // A fragment at the position on a node under a node holding a collision object over a box body
    // of the mass (none for mass < 0). The scene holds both.
    Fragment* Make(const KaVector& at, float mass = 2.0f) {
        auto* holder = new ::SceneNode(SceneMgr_GetRootNode(), at, SceneNodeRotation{});
        // A mass of 0 still builds a body, a static one; only a negative mass leaves the parent
        // without a collision object.
        if (mass >= 0.0f) {
            auto* shape = new BoxShape(0.5f, 0.5f, 0.5f);
            D3DXMATRIX start;
            D3DXMatrixTranslation(&start, at.x, at.y, at.z);
            auto* body = new RigidBody(mass, shape, start);
            // Each Release drops the local reference once the next owner holds its own: the body
            // keeps the shape, the collision object the body, the node the collision object.
            shape->Release();
            auto* collision = new CollisionObj(body, 0);
            body->Release();
            holder->Attach(collision);
            collision->Release();
            // A borrowed pointer, valid only as long as the scene keeps the collision object.
            // Tests take the newest body with bodies.back() right after Make.
            bodies.push_back(body);
        }
        KaMatrix identity;
        KaMatrixIdentity(&identity);
        // The identity matrix puts the fragment exactly at the holder's position, and the extra
        // level is needed because the body is looked up on the parent of the fragment's node.
        auto* node = new ::SceneNode(holder, identity);
        auto* fragment = new Fragment(nullptr, 0);
        node->Attach(fragment);
        fragment->Release();
        node->Release();
        holder->Release();
        return fragment;
    }
    static btVector3 VelocityOf(RigidBody* body) { return body->GetLibraryBody()->getLinearVelocity(); }
    // Counts entries instead of testing for presence, since the register may hold the same
    // fragment several times.
    static int32_t Registered(Fragment* fragment) {
        int32_t n = 0;
        for (Fragment* f : g_FragmentMgr->GetRegister()) n += f == fragment ? 1 : 0;
        return n;
    }

    // Declared before the rig, so the fake manager exists when SetUp builds the rig and is still
    // there when it goes.
    testsupport::FakeGameMgr game;
    testsupport::ShockWaveSwitch shockWave;
    std::unique_ptr<testsupport::EffectRig> rig;
    std::vector<RigidBody*> bodies;
};

TEST_F(FragmentTest, FragmentsRegisterOnlyInFramesWithAShockWave) {
    Fragment* fragment = Make({1, 0, 0, 1});
    rig->Frames(2);
    EXPECT_TRUE(g_FragmentMgr->GetRegister().empty());
    EXPECT_NEAR(fragment->GetLastPosition().x, 1.0f, 1e-5f) << "kept by LateMain";

    shockWave.Set(true);
    // Each entry in the register holds a reference of its own, so two frames raise the count by
    // exactly 2 and ending the wave brings it back.
    const int32_t references = fragment->GetRefCount();
    rig->Frames(2);
    EXPECT_EQ(Registered(fragment), 2) << "once per frame until a wave consumes the register";
    EXPECT_EQ(fragment->GetRefCount(), references + 2);
    shockWave.Set(false);
    EXPECT_TRUE(g_FragmentMgr->GetRegister().empty()) << "the shock wave's end releases them";
    EXPECT_EQ(fragment->GetRefCount(), references);
    FragmentMgr_Register(nullptr);
    EXPECT_TRUE(g_FragmentMgr->GetRegister().empty());
}

TEST_F(FragmentTest, AWavePushesFragmentsStrictlyInsideItsRadiusAndEmptiesTheRegister) {
    shockWave.Set(true);
    Fragment* inside = Make({3, 4, 0, 1});   // 5 from the centre below
    Fragment* onRim = Make({0, 6, 0, 1});    // 6
    Fragment* centre = Make({0, 0, 0, 1});   // 0
    rig->Frames(1);
    const int32_t references = inside->GetRefCount();
    // The wave is centred on the origin with radius 6, kind 0, energy 10 and serial 42. For the
    // fragment at (3, 4, 0) the distance is 5, and dividing by it gives the direction (0.6, 0.8,
    // 0).
    FragmentMgr_PushFragments(7, 0, 0, 0, 6.0f, 0, 10.0f, 42u);
    EXPECT_TRUE(g_FragmentMgr->GetRegister().empty());
    EXPECT_EQ(inside->GetRefCount(), references - 1) << "every entry lets go, pushed or not";
    ASSERT_EQ(inside->GetPushes().size(), 1u);
    const FragmentPush& push = inside->GetPushes().front();
    EXPECT_NEAR(push.direction.x, 0.6f, 1e-6f);
    EXPECT_NEAR(push.direction.y, 0.8f, 1e-6f);
    EXPECT_FLOAT_EQ(push.energy, 10.0f);
    EXPECT_EQ(push.kind, 0);
    EXPECT_EQ(push.serial, 42);
    EXPECT_TRUE(onRim->GetPushes().empty()) << "the rim is outside";
    // At distance 0 there is no direction to normalise. The fragment still gets its push, but with
    // a zero vector, so it cannot move the body.
    ASSERT_EQ(centre->GetPushes().size(), 1u);
    EXPECT_EQ(centre->GetPushes().front().direction, D3DXVECTOR3(0, 0, 0));

    // The first wave of a frame took the register: a second one finds nothing.
    rig->Frames(1);
    Fragment* later = Make({0, 1, 0, 1});
    // The new fragment needs this frame to enter the register before the waves are sent.
    rig->Frames(1);
    // This wave is centred at (0, 100, 0) with radius 0.5 and reaches nothing, yet it empties the
    // register. The next one would cover the fragment at distance 1 but finds no entries.
    FragmentMgr_PushFragments(0, 0, 100, 0, 0.5f, 1, 1.0f, 1u);
    FragmentMgr_PushFragments(0, 0, 0, 0, 50.0f, 1, 1.0f, 2u);
    EXPECT_TRUE(later->GetPushes().empty());
}

TEST_F(FragmentTest, OnePushAtATimeErasedOnlyOnceItsEnergyIsBelowZero) {
    Fragment* fragment = Make({0, 0, 0, 1});
    const D3DXVECTOR3 up(0, 1, 0);
    EXPECT_EQ(fragment->AddPush(up, 0, 10.0f, 3.9f), 1);
    EXPECT_EQ(fragment->GetPushes().front().serial, 3) << "kept truncated";
    // A live push blocks a new one whatever its energy: 99 does not replace 10, and the answer 0
    // tells the caller it was refused.
    EXPECT_EQ(fragment->AddPush(up, 2, 99.0f, 4.0f), 0);
    ASSERT_EQ(fragment->GetPushes().size(), 1u);
    EXPECT_FLOAT_EQ(fragment->GetPushes().front().energy, 10.0f);

    // Kind 0 loses 5 a frame: 10, 5, 0 (kept one more frame), -5 (erased by the next Pre).
    const float energies[] = {5.0f, 0.0f, -5.0f};
    for (float energy : energies) {
        rig->Frames(1);
        ASSERT_EQ(fragment->GetPushes().size(), 1u) << energy;
        EXPECT_FLOAT_EQ(fragment->GetPushes().front().energy, energy);
        // Even at -5 the spent push still holds the place, so a new one is refused until the
        // following frame has erased it.
        EXPECT_EQ(fragment->AddPush(up, 1, 1.0f, 0.0f), 0);
    }
    rig->Frames(1);
    EXPECT_TRUE(fragment->GetPushes().empty());
    EXPECT_EQ(fragment->AddPush(up, 1, 1.0f, 0.0f), 1);
}

TEST_F(FragmentTest, EachWaveKindSetsTheLossAndPushesChangeVelocityWhateverTheMass) {
    struct Case {
        int32_t kind;
        float loss;
        float mass;
    };
    // Kinds other than 0 to 2 never run down: the same impulse every frame.
    const Case cases[] = {{0, 5.0f, 2.0f}, {1, 5.0f, 0.5f}, {2, 2.5f, 8.0f}, {7, 0.0f, 1.0f}, {-1, 0.0f, 3.0f}};
    // Traced for kind 0: the energy before each call is 10, 5, 0, so the velocity reads 10, 15,
    // 15. Kind 2 gives 10, 17.5, 22.5, and kind 7 gives 10, 20, 30.
    for (const Case& c : cases) {
        Fragment* fragment = Make({0, 0, 0, 1}, c.mass);
        RigidBody* body = bodies.back();
        ASSERT_EQ(fragment->AddPush(D3DXVECTOR3(1, 0, 0), c.kind, 10.0f, 0.0f), 1);
        EXPECT_FLOAT_EQ(fragment->GetPushes().front().loss, c.loss) << c.kind;
        float expected = 0.0f;
        float energy = 10.0f;
        for (int32_t frame = 0; frame < 3; ++frame) {
            // Called directly, with no frame in between, so no physics step alters the velocity
            // and no Pre erases the push once its energy falls below zero.
            fragment->ApplyPushes();
            expected += energy;  // direction x energy before the frame x game speed 1
            energy -= c.loss;
            // The masses run from 0.5 to 8 while the expected velocity leaves mass out, so the
            // impulse has to be scaled by the body's mass.
            EXPECT_NEAR(VelocityOf(body).x(), expected, 1e-4f) << c.kind << " frame " << frame;
            EXPECT_FLOAT_EQ(fragment->GetPushes().front().energy, energy) << c.kind;
        }
        EXPECT_FLOAT_EQ(VelocityOf(body).y(), 0.0f);
    }
}

TEST_F(FragmentTest, GameSpeedScalesDecayAndImpulseAndZeroFreezesBoth) {
    Fragment* fragment = Make({0, 0, 0, 1});
    RigidBody* body = bodies.back();
    // Bullet multiplies an impulse by the linear factor, so a 0 in x must suppress that axis while
    // y still moves.
    body->GetLibraryBody()->setLinearFactor(btVector3(0, 1, 1));
    ASSERT_EQ(fragment->AddPush(D3DXVECTOR3(0.6f, 0.8f, 0), 0, 10.0f, 0.0f), 1);
    GameSpeed = 0.5f;
    fragment->ApplyPushes();
    EXPECT_FLOAT_EQ(VelocityOf(body).x(), 0.0f) << "the linear factor holds x";
    EXPECT_NEAR(VelocityOf(body).y(), 0.8f * 10.0f * 0.5f, 1e-5f);
    // The loss of 5 is scaled by the speed 0.5, so 10 - 2.5 = 7.5. The impulse used the full 10
    // because it is applied before the loss.
    EXPECT_FLOAT_EQ(fragment->GetPushes().front().energy, 7.5f) << "the game-speed delta";

    GameSpeed = 0.0f;
    for (int32_t i = 0; i < 3; ++i) fragment->ApplyPushes();
    EXPECT_NEAR(VelocityOf(body).y(), 4.0f, 1e-5f);
    EXPECT_FLOAT_EQ(fragment->GetPushes().front().energy, 7.5f);
}

TEST_F(FragmentTest, FragmentsWithoutAMovableBodyKeepTheirPushButMoveNothing) {
    Fragment* loose = Make({0, 0, 0, 1}, -1.0f);  // no collision object on the parent
    Fragment* fixed = Make({0, 0, 0, 1}, 0.0f);   // a static body
    // The loose fragment added no body to the list, so the last entry belongs to the fixed one.
    RigidBody* staticBody = bodies.back();
    for (Fragment* fragment : {loose, fixed}) {
        ASSERT_EQ(fragment->AddPush(D3DXVECTOR3(1, 0, 0), 0, 10.0f, 0.0f), 1);
        fragment->ApplyPushes();
        // The energy runs down from 10 to 5 even though nothing can be moved, so such a push still
        // expires.
        EXPECT_FLOAT_EQ(fragment->GetPushes().front().energy, 5.0f);
    }
    EXPECT_FLOAT_EQ(VelocityOf(staticBody).x(), 0.0f);
    EXPECT_TRUE(std::isfinite(VelocityOf(staticBody).x()));
}

// Uses no fixture on purpose: without a rig there is no scene manager to make the fragment
// manager, and the first assertion also proves that earlier rigs cleared the pointer.
TEST(FragmentMgrAbsent, FreeFunctionsDoNothingWithoutTheManager) {
    ASSERT_EQ(g_FragmentMgr, nullptr);
    FragmentMgr_Register(nullptr);
    FragmentMgr_PushFragments(0, 0, 0, 0, 1.0f, 0, 1.0f, 0u);
    FragmentMgr_ReleaseAll();
    EXPECT_EQ(g_FragmentMgr, nullptr);
}

}  // namespace
