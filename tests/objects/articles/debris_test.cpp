// Debris in the physics world: its body, the scripted states, landing and the fade, shots and the
// burst into fragments; the camera's debris sphere; the sweep over articles that already ended.
#include <gtest/gtest.h>

#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <cmath>
#include <string>
#include <vector>

#include "enemy/enemy_rigid_body.h"
#include "objects/article_game_calls.h"
#include "objects/articles/article_debris.h"
#include "objects/articles/article_fragment_ids.h"
#include "objects/articles/article_meteorolite.h"
#include "objects/articles/article_object_mgr.h"
#include "objects/articles/article_object_mgr_entries.h"
#include "objects/articles/camera_collision.h"
#include "objects/common/object_math.h"
#include "physics/contact.h"
#include "physics/rigid_body.h"
#include "platform/win32/msvc_rand.h"
#include "player/shot_hit_info.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "sound/sound_mgr.h"
#include "support/objects/article_rig.h"
#include "support/vfx/shock_wave_switch.h"

namespace {

using testsupport::ArticleRig;
using testsupport::PlayerCommand;

// The rig gets this id in the fixture's constructor, and the shot test asks EffectStarted for the
// same id, so both uses must stay on one constant.
constexpr int32_t kDebrisSpark = 112;

// Fixture for the debris tests. Each test gets a fresh rig, makes debris through the article
// manager, drives it with script variables plus CallProc, and then reads the result from the
// debris, its Bullet body or the rig's records of commands and sounds.
class DebrisTest : public ::testing::Test {
protected:
    // The vector puts the camera at z 20. The last test relies on it, since it sends debris along
    // +z and expects it to stop short of that point.
    DebrisTest() : rig(KaVector{0.0f, 0.0f, 20.0f, 1.0f}, {kDebrisSpark, 162}) {}
    void SetUp() override {
        // Fragment ids are handed out from state that outlives a test. The reset makes the next
        // burst start at 2500 again, which the burst test checks.
        ArticleFragments_ResetForTest();
        rig.LoadFlyingRockBanks();
        // With a delta of 1 the fade time grows in whole steps, so the fade test can stop at
        // exactly 30, 60 and 75 and compare floats without drift.
        rig.SetDelta(1.0f);
        // The expected numbers in the tests come from here: 100 hit points, 400 score, damping 0.4
        // and 0.6, fragment life 500, and fragment scales of 0.5 to 1.5, which the big rate of 4
        // turns into 2 to 6.
        rig.Script(
            "DEBRIS_DEFAULT_MASS = 2 ARTICLE_DEBRIS_HP = 100 ARTICLE_DEBRIS_SCORE = 400 DEBRIS_SHOT_PULSE = "
            "3 "
            "DEBRIS_LINEAR_FRICTION = 0.4 DEBRIS_ANGULAR_FRICTION = 0.6 DEBRIS_FRAG_MIN_SCL = 0.5 "
            "DEBRIS_FRAG_MAX_SCL = 1.5 DEBRIS_BIG_FRAG_SCALR_RATE = 4 ARTICLE_METEOROLITE_MAX_LIFE = 500 "
            "STAGE4_CAMERA_COLLISION_RADIUS = 6 CRATE_FRAG_BLACK_START_TIMER = 10 "
            "CRATE_FRAG_BLACK_LAST_TIMER = 10 CRATE_FRAG_FADE_LAST_TIMER = 10");
    }
    // The camera sphere is reached through a global pointer, so it is forgotten here lest the next
    // test start with one from this scene. The rig is a member and still exists while TearDown
    // runs.
    void TearDown() override { CameraCollision_DropPointer(); }

    // Debris with a body at `at`, launched by nothing yet.
    Article_Debris* Make(int32_t id, const KaVector& at = {0.0f, 0.0f, 0.0f, 1.0f}) {
        // The manager's create call is used without a returned object, so the debris is looked up
        // by id afterwards. Each live debris in a test therefore needs its own id.
        ArticleObjectMgr_CreateDebris(id, testsupport::kArticleMeteorBank, 0);
        auto* debris = dynamic_cast<Article_Debris*>(g_ArticleObjectMgr->FindFirstLive(id));
        EXPECT_NE(debris, nullptr);
        // The place is given to the model's node before INIT_PARAM. After Make the body stands
        // there and the model's local position is zero, as the first test checks.
        debris->GetNode()->SetPosition(at);
        // These become the launch speed 2 and the spin speed 3. The request takes its arguments
        // from script variables, so they have to be set before the call.
        rig.Script("EX_PARAM1 = 2 EX_PARAM2 = 3");
        ArticleObjectMgr_CallProc(id, objects::ARTICLE_PROC_INIT_PARAM);
        return debris;
    }
    // Sends the state request with its arguments in EX_PARAM1 to 5: the state, the extra force in
    // x, y and z, and the friction flag. In the state table below, the flag leads to damping in
    // state 2 but not in states 1 and 3.
    void SetState(int32_t id, int32_t state, float fx, float fy, float fz, bool friction = false) {
        // std::to_string writes a float with six decimals, so -2 becomes "-2.000000". A force
        // smaller than that would reach the script as zero.
        rig.Script(("EX_PARAM1 = " + std::to_string(state) + " EX_PARAM2 = " + std::to_string(fx) +
                    " EX_PARAM3 = " + std::to_string(fy) + " EX_PARAM4 = " + std::to_string(fz) +
                    " EX_PARAM5 = " + (friction ? "true" : "false"))
                       .c_str());
        ArticleObjectMgr_CallProc(id, objects::ARTICLE_PROC_SET_STATE);
    }
    // Collects the debris fragments in the manager's list order. The cast drops articles of other
    // classes and the kind check drops other meteorolites; the burst test depends on the order
    // being kept.
    std::vector<ArticleMeteorolite*> Fragments() const {
        std::vector<ArticleMeteorolite*> out;
        for (ArticleObject* article : g_ArticleObjectMgr->GetArticles()) {
            auto* meteor = dynamic_cast<ArticleMeteorolite*>(article);
            if (meteor != nullptr && meteor->GetKind() == ArticleMeteorolite::kDebrisFragment)
                out.push_back(meteor);
        }
        return out;
    }
    // Hits the debris 4 units towards the camera side and 1 unit off its centre in x. The offset
    // is what makes the body turn as well as move. It needs a live collision and body, so it
    // cannot be used after a burst.
    static void Shoot(Article_Debris* debris, float damage, int32_t player = 0) {
        const D3DXVECTOR3 at = debris->GetRigidBody()->GetPosition();
        ArticleRig::ShootAt(debris->GetCollision(), D3DXVECTOR3(at.x + 1.0f, at.y, at.z + 4.0f),
                            D3DXVECTOR3(0.0f, 0.0f, 1.0f), player, damage);
    }

    ArticleRig rig;
};

TEST_F(DebrisTest, TheBodyCarriesTheModelAndTheScriptedHp) {
    Article_Debris* debris = Make(1, KaVector{4.0f, 5.0f, -6.0f, 1.0f});
    ASSERT_NE(debris->GetCollision(), nullptr);
    DebrisRigidBody* body = debris->GetDebrisBody();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(debris->GetNode()->GetParent(), debris->GetCollision()->GetNode())
        << "the model rides the body";
    // Together with the check above this fixes the chain: root node, then the body's node, then
    // the model. A model hung directly under the root would not follow the physics.
    EXPECT_EQ(debris->GetCollision()->GetNode()->GetParent(), SceneMgr_GetRootNode());
    const KaVector& local = debris->GetNode()->GetPosition();
    EXPECT_FLOAT_EQ(local.x, 0.0f);
    EXPECT_FLOAT_EQ(local.y, 0.0f);
    const D3DXVECTOR3 start = body->GetPosition();
    EXPECT_FLOAT_EQ(start.x, 4.0f);
    EXPECT_FLOAT_EQ(start.z, -6.0f);
    // Bullet does not put a body with this state to sleep, so debris at rest still reacts to a
    // later force or velocity.
    EXPECT_EQ(body->GetLibraryBody()->getActivationState(), DISABLE_DEACTIVATION);
    EXPECT_FLOAT_EQ(debris->GetHp(), 100.0f);
    EXPECT_FLOAT_EQ(debris->GetLaunchSpeed(), 2.0f);
    EXPECT_FLOAT_EQ(debris->GetSpinSpeed(), 3.0f);
    // The velocity is set straight on the Bullet body, so the model can only rise from y 5 if it
    // follows the body's node.
    body->GetLibraryBody()->setLinearVelocity(btVector3(0.0f, 60.0f, 0.0f));
    rig.Frames(4);
    // The node takes the body's place before the frame's physics step.
    const KaMatrix& world = debris->GetNode()->GetWorldMatrix();
    // The body has already taken the step that the node has yet to show. At 60 units a second a
    // sixtieth of a second is 1 unit, which the tolerance of 1.2 in y allows for.
    const D3DXVECTOR3 now = body->GetPosition();
    EXPECT_GT(world.m[13], 7.0f) << "the model moved with the body";
    EXPECT_NEAR(world.m[13], now.y, 1.2f);
    EXPECT_NEAR(world.m[12], now.x, 1e-3f);
}

TEST_F(DebrisTest, TheScriptedStatesSetActivationDampingForceAndLaunch) {
    struct Case {
        int32_t state;
        bool friction;
        int32_t activation;
        float linear, angular;
        bool launched;
    };
    // States 1 and 3 launch the debris and differ in activation. State 2 lets the body settle
    // without a launch, and takes the scripted damping only when the friction flag is true, hence
    // its two rows.
    const Case cases[] = {
        {1, true, DISABLE_DEACTIVATION, 0.0f, 0.0f, true},
        {2, true, WANTS_DEACTIVATION, 0.4f, 0.6f, false},
        {2, false, WANTS_DEACTIVATION, 0.0f, 0.0f, false},
        {3, true, ACTIVE_TAG, 0.0f, 0.0f, true},
    };
    int32_t id = 10;
    for (const Case& c : cases) {
        Article_Debris* debris = Make(id);
        btRigidBody* body = debris->GetRigidBody()->GetLibraryBody();
        // The launch direction is random, so the checks on length and sign are repeated with six
        // seeds rather than resting on one lucky draw.
        for (int32_t seed = 1; seed <= 6; ++seed) {
            msvc::srand(static_cast<uint32_t>(seed));
            // Both velocities are cleared each round, so what is measured afterwards comes from
            // this request alone and not from the previous seed's launch.
            body->setLinearVelocity(btVector3(0, 0, 0));
            body->setAngularVelocity(btVector3(0, 0, 0));
            SetState(id, c.state, 1.0f, -2.0f, 0.5f, c.friction);
            // Make leaves the body in DISABLE_DEACTIVATION, which Bullet's plain
            // setActivationState does not replace. States 2 and 3 can therefore only pass if the
            // state is forced.
            EXPECT_EQ(body->getActivationState(), c.activation) << c.state;
            EXPECT_NEAR(body->getLinearDamping(), c.linear, 1e-6f) << c.state;
            EXPECT_NEAR(body->getAngularDamping(), c.angular, 1e-6f) << c.state;
            EXPECT_FLOAT_EQ(debris->GetExtraForce().y, -2.0f) << c.state;
            const btVector3 v = body->getLinearVelocity();
            if (c.launched) {
                // The direction varies but the lengths do not: 2 is the launch speed and 3 the
                // spin speed that Make passed in.
                EXPECT_NEAR(v.length(), 2.0f, 1e-4f) << c.state;
                EXPECT_LE(v.x(), 0.0f) << "a launch never heads along +x";
                EXPECT_NEAR(body->getAngularVelocity().length(), 3.0f, 1e-4f) << c.state;
            } else {
                EXPECT_FLOAT_EQ(v.length(), 0.0f) << c.state;
            }
        }
        // The settle state can be left again: DISABLE_DEACTIVATION is forced back.
        SetState(id, 1, 0.0f, 0.0f, 0.0f);
        EXPECT_EQ(body->getActivationState(), DISABLE_DEACTIVATION);
        ++id;
    }
    Article_Debris* debris = Make(id);
    // An unlisted state is still remembered as the requested one, but its force of 9 is not taken
    // over, so the extra force stays at 0.
    SetState(id, 7, 9.0f, 9.0f, 9.0f);
    EXPECT_EQ(debris->GetRequestedState(), 7);
    EXPECT_FLOAT_EQ(debris->GetExtraForce().y, 0.0f) << "another state changes nothing else";
    // A force of -5 is set first, so the 0 read afterwards is the work of the KILL_GRAVITY request
    // and not just the starting value.
    SetState(id, 1, 0.0f, -5.0f, 0.0f);
    ArticleObjectMgr_CallProc(id, objects::ARTICLE_PROC_KILL_GRAVITY);
    EXPECT_FLOAT_EQ(debris->GetExtraForce().y, 0.0f);
}

TEST_F(DebrisTest, ItLandsOnlyOnTheGroundGroupWithADownwardForce) {
    struct Case {
        uint32_t group;
        D3DXVECTOR3 force;
        bool lands;
    };
    // Landing needs the exact group and a force with y below 0. The rows try zero, upward and
    // sideways forces, then the right group with one extra bit, which shows that the group is
    // compared whole and not as a mask.
    const Case cases[] = {
        {Article_Debris::kLandingGroup, {0.0f, -1.0f, 0.0f}, true},
        {Article_Debris::kLandingGroup, {0.0f, 0.0f, 0.0f}, false},
        {Article_Debris::kLandingGroup, {0.0f, 2.0f, 0.0f}, false},
        {Article_Debris::kLandingGroup, {3.0f, 0.0f, 0.0f}, false},
        {Article_Debris::kLandingGroup | 0x1u, {0.0f, -1.0f, 0.0f}, false},
        {COLLISION_CATEGORY_STAGE_GROUND, {0.0f, -1.0f, 0.0f}, false},
    };
    float x = 0.0f;
    int32_t id = 20;
    for (const Case& c : cases) {
        rig.world.Box(0.0f, 5.0f, D3DXVECTOR3(x, -8.0f, 0.0f), c.group, 0xFFFFFFFFu);
        Article_Debris* debris = Make(id, KaVector{x, -0.5f, 0.0f, 1.0f});
        // State 2 gives no launch, so the debris stays by its box and the extra force is the only
        // thing that differs between rows with the same group.
        SetState(id, 2, c.force.x, c.force.y, c.force.z);
        rig.Frames(4);
        EXPECT_EQ(debris->HasLanded(), c.lands) << std::hex << c.group << " force y " << c.force.y;
        // Boxes and debris of earlier rows stay in the world. Moving 40 units along x keeps them
        // from touching the next pair.
        x += 40.0f;
        ++id;
    }
}

TEST_F(DebrisTest, LandedDebrisDarkensFadesAndLeaves) {
    rig.world.Box(0.0f, 5.0f, D3DXVECTOR3(0.0f, -8.0f, 0.0f), Article_Debris::kLandingGroup, 0xFFFFFFFFu);
    Article_Debris* debris = Make(1, KaVector{0.0f, -0.5f, 0.0f, 1.0f});
    // The debris is destroyed during this test and read afterwards, so the test holds its own
    // reference until the last line.
    debris->Grab();
    SetState(1, 2, 0.0f, -1.0f, 0.0f);
    // The wait is capped at 10 frames and then asserted. The loops below wait for the fade time to
    // grow, so they must not be entered by debris that has not landed.
    for (int32_t i = 0; i < 10 && !debris->HasLanded(); ++i) rig.Frame();
    ASSERT_TRUE(debris->HasLanded());
    SceneNode* collisionNode = debris->GetCollision()->GetNode();
    collisionNode->Grab();
    SceneNode* node = debris->GetNode();
    node->Grab();
    while (debris->GetFadeTime() < 30.0f) rig.Frame();
    EXPECT_FLOAT_EQ(debris->GetColor()[0], -2.0f) << "halfway through the darkening";
    EXPECT_FLOAT_EQ(debris->GetAlpha(), 1.0f);
    while (debris->GetFadeTime() < 60.0f) rig.Frame();
    // Half alpha at 60 and the end just past 75 fit an even fade over 30 frames: (75 - 60) / 30 =
    // 0.5. At 30 the alpha was still 1, so darkening comes before fading.
    EXPECT_FLOAT_EQ(debris->GetAlpha(), 0.5f);
    EXPECT_EQ(debris->GetLayerOverride(), 1);
    EXPECT_EQ(debris->GetLayerOverrideValue(), 126);
    while (debris->GetFadeTime() < 75.0f) rig.Frame();
    EXPECT_FALSE(debris->IsDestroyed()) << "75 frames exactly still shows";
    // The end comes when the time is past 75, not when it reaches it, so this one further frame
    // removes the debris.
    rig.Frame();
    EXPECT_TRUE(debris->IsDestroyed());
    EXPECT_TRUE(node->IsDead());
    EXPECT_TRUE(collisionNode->IsDead());
    node->Release();
    EXPECT_EQ(debris->GetCollision(), nullptr);
    collisionNode->Release();
    debris->Release();
}

TEST_F(DebrisTest, ShotsCountScoreKnockAndSoundUntilTheLastBursts) {
    Article_Debris* debris = Make(1);
    debris->Grab();
    btRigidBody* body = debris->GetRigidBody()->GetLibraryBody();
    Shoot(debris, 40.0f, 1);
    EXPECT_FLOAT_EQ(debris->GetHp(), 60.0f);
    // The hit is credited to the shooting player, number 1 here, and brings no score yet.
    EXPECT_EQ(rig.players.commands, (std::vector<PlayerCommand>{{1, 2, 0, 0, 0}}));
    EXPECT_LT(body->getLinearVelocity().z(), 0.0f) << "knocked along the shot";
    EXPECT_NE(body->getAngularVelocity().length(), 0.0f) << "off the centre: it turns";
    ASSERT_EQ(rig.sounds.plays.size(), 1u);
    // The hit sound may be one of several ids, so the test checks the range instead of one value.
    EXPECT_GE(rig.sounds.plays[0].first, 0x80004);
    EXPECT_LE(rig.sounds.plays[0].first, 0x8000E);
    rig.Frame();
    EXPECT_TRUE(rig.EffectStarted(kDebrisSpark));

    // Damage off: no hit counted, the HP still falls.
    debris->SetDamageEnabled(0);
    rig.players.Clear();
    Shoot(debris, 20.0f);
    EXPECT_TRUE(rig.players.commands.empty());
    EXPECT_FLOAT_EQ(debris->GetHp(), 40.0f);
    debris->SetDamageEnabled(1);

    // Exactly to 0: the burst pays, without knock or hit sound.
    rig.players.Clear();
    rig.sounds.plays.clear();
    // The first shots left the body moving. Clearing the velocity lets the zero check below prove
    // that the last shot gave no knock.
    body->setLinearVelocity(btVector3(0, 0, 0));
    // 40 points are left and 40 are taken. Reaching exactly 0 is enough to burst.
    Shoot(debris, 40.0f, 0);
    EXPECT_TRUE(debris->IsDestroyed());
    // The last shot still counts as a hit, and the two score commands with the scripted 400 follow
    // it in this order.
    EXPECT_EQ(rig.players.commands,
              (std::vector<PlayerCommand>{{0, 2, 0, 0, 0}, {0, 0, 400, 1, 24}, {0, 9, 400, 0, 0}}));
    EXPECT_FLOAT_EQ(body->getLinearVelocity().length(), 0.0f);
    for (const auto& play : rig.sounds.plays) EXPECT_TRUE(play.first < 0x80004 || play.first > 0x8000E);
    EXPECT_EQ(debris->GetCollision(), nullptr);
    rig.players.Clear();
    Contact late{};
    ShotHitInfo shot;
    shot.player = 0;
    shot.damage = 40.0f;
    // The collision is gone after the burst, so Shoot cannot be used and the hit is passed to the
    // debris directly.
    debris->OnHit(RAYCAST_TYPE_PLAYER, late, &shot);
    EXPECT_TRUE(rig.players.commands.empty()) << "a burst debris pays once";
    debris->Release();
}

TEST_F(DebrisTest, TheBurstSoundsOnceAndScattersFragmentsSizedByTheBigFlag) {
    SoundMgr_Init();  // the throttled sound needs the manager's counters
    for (const bool big : {false, true}) {
        ArticleFragments_ResetForTest();
        rig.sounds.plays.clear();
        const int32_t id = big ? 2 : 1;
        Article_Debris* debris = Make(id, KaVector{7.0f, 1.0f, -3.0f, 1.0f});
        // The flag has to be sent before Explode, since the fragments get their scale when the
        // burst creates them.
        if (big) ArticleObjectMgr_CallProc(id, objects::ARTICLE_PROC_USE_BIG_EFFECT);
        rig.Frame();
        const size_t before = Fragments().size();
        debris->Explode();
        std::vector<ArticleMeteorolite*> fragments = Fragments();
        // Fragments of the first round can still be alive in the second. New ones come at the end
        // of the list, so cutting off the earlier count leaves this burst's own.
        fragments.erase(fragments.begin(), fragments.begin() + static_cast<std::ptrdiff_t>(before));
        ASSERT_GE(fragments.size(), 5u);
        ASSERT_LE(fragments.size(), 10u);
        // The counter is not reset between rounds, so it reads 1 and then 2: one sound for each
        // burst, however many fragments fly.
        EXPECT_EQ(SoundMgr_GetThrottleCount(1), big ? 2 : 1) << "one throttled sound in group 1";
        for (size_t i = 0; i < fragments.size(); ++i) {
            ArticleMeteorolite* fragment = fragments[i];
            EXPECT_EQ(fragment->GetScriptId(), 2500 + static_cast<int32_t>(i));
            // The first matrix entry carries the scale. Small debris gives 0.5 to 1.5, big debris
            // four times that, 2 to 6.
            const float scale = fragment->GetOffsetMatrix().m[0];
            EXPECT_GE(scale, big ? 2.0f : 0.5f);
            EXPECT_LE(scale, big ? 6.0f : 1.5f);
            EXPECT_NEAR(VectorLength(fragment->GetVelocity()), 0.25f, 1e-5f);
            EXPECT_FLOAT_EQ(fragment->GetLife(), 500.0f);
            EXPECT_NEAR(VectorLength(fragment->GetSpinAxis()), 1.0f, 1e-5f);
            EXPECT_GE(fragment->GetSpinSpeed(), 1.0f);
            EXPECT_LT(fragment->GetSpinSpeed(), 4.0f);
            EXPECT_EQ(fragment->GetCollision(), nullptr);
            // No frame has run since Explode, so the fragments must still be at the debris's place
            // despite their speed of 0.25.
            const KaVector& at = fragment->GetNode()->GetPosition();
            EXPECT_NEAR(at.x, 7.0f, 1e-3f);
            EXPECT_NEAR(at.z, -3.0f, 1e-3f);
        }
        EXPECT_TRUE(debris->IsDestroyed());
    }
    SoundMgr_Shutdown();
}

TEST_F(DebrisTest, TheExplodeRequestIsIgnoredAndTwoWavesPayOnce) {
    Article_Debris* debris = Make(1);
    // Debris takes no notice of this request, while a drop stone is destroyed by the same one.
    ArticleObjectMgr_CallProc(1, objects::ARTICLE_PROC_EXPLODE);
    EXPECT_FALSE(debris->IsDestroyed());
    testsupport::ShockWaveSwitch shockWave;
    shockWave.Set(true);
    const size_t fragmentsBefore = Fragments().size();
    int32_t budget = 5;
    ArticleObjectMgr_ApplyEnergyWave(0, 0.0f, 0.0f, 0.0f, 10.0f, 1, 1.0f, 3, &budget);
    // The call differs from the first only in the number before the budget, 4 instead of 3, so it
    // counts as another wave. The hit count stays 1 because the first wave has already destroyed
    // the debris.
    ArticleObjectMgr_ApplyEnergyWave(0, 0.0f, 0.0f, 0.0f, 10.0f, 1, 1.0f, 4, &budget);
    EXPECT_TRUE(debris->IsDestroyed());
    EXPECT_EQ(shockWave.Wave()->GetHitCount(), 1) << "the second wave no longer reaches it";
    // Unlike a shot, the wave sends no hit command for the player; the two score commands are the
    // same as for a burst by shooting.
    EXPECT_EQ(rig.players.commands, (std::vector<PlayerCommand>{{0, 0, 400, 1, 24}, {0, 9, 400, 0, 0}}));
    EXPECT_EQ(rig.players.combos, (std::vector<int32_t>{0}));
    const size_t burst = Fragments().size() - fragmentsBefore;
    EXPECT_GE(burst, 5u);
    EXPECT_LE(burst, 10u) << "one burst";
}

TEST_F(DebrisTest, TheCameraSphereRidesTheCameraAndMeetsOnlyDebris) {
    CameraCollision_Create();
    CameraCollision* first = CameraCollision_Get();
    ASSERT_NE(first, nullptr);
    SceneNode* firstNode = first->GetNode();
    // Hanging under the camera node is what makes the sphere follow the camera.
    EXPECT_EQ(firstNode->GetParent(), SceneMgr_GetCameraNode());
    RigidBody* body = first->GetBody();
    EXPECT_EQ(body->GetGroup(), COLLISION_CATEGORY_FRAGMENT);
    EXPECT_EQ(body->GetMask(), COLLISION_CATEGORY_BREAKABLE) << "the group of debris bodies";

    // A second Create replaces the global pointer but does not remove the earlier sphere, whose
    // node stays alive in the scene.
    CameraCollision_Create();
    CameraCollision* second = CameraCollision_Get();
    EXPECT_NE(second, first);
    EXPECT_FALSE(firstNode->IsDead()) << "the first stays in the scene";

    // The reset clears the pointer and leaves the node alone. Remove, further down, is the call
    // that takes the sphere out.
    ArticleGlobals_Reset();
    EXPECT_EQ(CameraCollision_Get(), nullptr);
    EXPECT_FALSE(second->GetNode()->IsDead()) << "a new play only forgets it";

    CameraCollision_Create();
    CameraCollision* third = CameraCollision_Get();
    SceneNode* thirdNode = third->GetNode();
    // Node and body are grabbed before Remove, so their state can still be read once the sphere
    // has let go of them.
    thirdNode->Grab();
    RigidBody* thirdBody = third->GetBody();
    thirdBody->Grab();
    CameraCollision_Remove();
    EXPECT_EQ(CameraCollision_Get(), nullptr);
    EXPECT_TRUE(thirdNode->IsDead());
    EXPECT_NE(thirdBody->GetState(), RIGID_BODY_IN_WORLD) << "its body leaves the world";
    CameraCollision_Remove();  // none left: nothing
    thirdBody->Release();
    thirdNode->Release();
}

TEST_F(DebrisTest, FlyingDebrisBouncesOffTheCameraSphere) {
    CameraCollision_Create();
    rig.Frame();
    Article_Debris* debris = Make(1, KaVector{0.0f, 0.0f, 5.0f, 1.0f});
    btRigidBody* body = debris->GetRigidBody()->GetLibraryBody();
    // The debris heads straight for the camera. With the scripted radius of 6 the sphere's near
    // side is at z 20 - 6 = 14, so contact comes within 9 units of the start at z 5.
    body->setLinearVelocity(btVector3(0.0f, 0.0f, 30.0f));
    for (int32_t i = 0; i < 30; ++i) rig.Frame();
    EXPECT_LT(body->getCenterOfMassPosition().z(), 20.0f) << "stopped short of the camera at z 20";
}

}  // namespace
