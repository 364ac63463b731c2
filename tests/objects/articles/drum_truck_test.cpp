// The drum can and the truck: the hit shake, their attacks on the players, their explosions and
// the truck's marks.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/frame_timer.h"
#include "objects/articles/article_drum_can.h"
#include "objects/articles/article_object_mgr.h"
#include "objects/articles/article_object_mgr_entries.h"
#include "objects/articles/article_shake.h"
#include "objects/articles/article_truck.h"
#include "objects/attack_mark/attack_mark.h"
#include "physics/collision_shape.h"
#include "physics/rigid_body.h"
#include "player/shot_hit_info.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/system/ka_system.h"
#include "support/enemy/weapon_rig.h"
#include "support/framework/print_capture.h"
#include "support/objects/article_rig.h"
#include "vfx/effect/plix_effect.h"

namespace {

using testsupport::ArticleRig;

// The first two numbers are looked up with EffectStarted and the other two with CountSounds. An
// effect that never starts and a sound that never plays therefore show up as separate failures.
constexpr int32_t kDrumBlast = 253;
constexpr int32_t kTruckBlast = 254;
constexpr int32_t kDrumBlastSound = 0x3000A;
constexpr int32_t kTruckBlastSound = 0x30000;

// GoogleTest builds a new fixture object for each test, so every test begins with its own rig, its
// own script values and no articles left over. SetUp runs the tuning script before any article
// exists. A test that needs other values runs a further script, which replaces just the keys it
// names.
class DrumTruckTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Drum damage 12 and truck damage 25 differ so that a mix-up of the two keys would fail.
        // EX_PARAM_NUM = 0 announces no request parameters, so articles take these keys until a
        // test raises the count.
        rig.Script(
            "ARTICLE_DRUMCAN_SHAKE_TIME = 10 ARTICLE_DRUMCAN_SHAKE_DAMP = -0.2 "
            "ARTICLE_DRUMCAN_DEFAULT_SHAKE_X_ANGLE = 10 ARTICLE_DRUMCAN_DEFAULT_SHAKE_Y_ANGLE = 20 "
            "ARTICLE_DRUMCAN_DEFAULT_SHAKE_Z_ANGLE = 30 ARTICLE_DRUMCAN_DAMAGE = 12 "
            "ARTICLE_TRUCK_SHAKE_TIME = 10 ARTICLE_TRUCK_DAMAGE = 25 ARTICLE_TRUCK_DEFAULT_SHAKE_X_ANGLE = "
            "10 "
            "ARTICLE_DRUMCAN_HP = 1000 ARTICLE_TRUCK_HP = 1000 ENEMY_HIT_EFFECT_DELAY_FRAME = 0 "
            "EX_PARAM_NUM = 0");
    }
    // The lookup goes by id, so a test with several articles must pass a different id for each
    // one. EXPECT_NE records a failure without leaving the function, so a missing article or one
    // of another class still comes back as null.
    template <typename T>
    T* Make(int32_t type, int32_t id = 1) {
        ArticleObjectMgr_Create(id, type, testsupport::kArticlePathBank, 0);
        auto* article = dynamic_cast<T*>(g_ArticleObjectMgr->FindFirstLive(id));
        EXPECT_NE(article, nullptr);
        rig.Frame();  // bodies at their nodes
        return article;
    }
    // Returns a snapshot by value. Tests take one before and one after an action and compare the
    // sizes, so effects that were already under the root do not count.
    std::vector<PlixEffect*> RootEffects() { return testsupport::EffectsUnder(SceneMgr_GetRootNode()); }

    ArticleRig rig;
};

TEST(ArticleShakeFaces, TheFaceAndTheHitPointChooseTheAmplitudes) {
    // The coordinates and factors all differ in size, so using the wrong axis changes the result.
    // The values in previous are far from any computed amplitude, which makes an untouched result
    // easy to recognise.
    const D3DXVECTOR3 p(0.5f, 0.0f, -0.25f), d(0.1f, 0.2f, 0.3f), previous(9.0f, 8.0f, 7.0f);
    struct Case {
        const char* face;
        D3DXVECTOR3 n, a;
    };
    // For "top", x is -0.25 * 0.1 = -0.025 and z is -(0.5 * 0.3) = -0.15. For "right", y is 0.25 *
    // 0.2 = 0.05, and "left" negates it. The diagonal normal belongs to no face, so the previous
    // amplitude must come back unchanged.
    const Case cases[] = {
        {"top", {0, 1, 0}, {-0.025f, 0.0f, -0.15f}},      {"bottom", {0, -1, 0}, {-0.025f, 0.0f, -0.15f}},
        {"front", {0, 0, 1}, {0.05f, 0.0f, -0.15f}},      {"back", {0, 0, -1}, {-0.05f, 0.0f, -0.15f}},
        {"right", {1, 0, 0}, {0.0f, 0.05f, 0.0f}},        {"left", {-1, 0, 0}, {0.0f, -0.05f, 0.0f}},
        {"diagonal", {0.7071f, 0.7071f, 0.0f}, previous},
    };
    for (const Case& c : cases) {
        const D3DXVECTOR3 a = ArticleShake::AmplitudeForHit(p, c.n, 1.0f, d, previous);
        EXPECT_NEAR(a.x, c.a.x, 1e-6f) << c.face;
        EXPECT_NEAR(a.y, c.a.y, 1e-6f) << c.face;
        EXPECT_NEAR(a.z, c.a.z, 1e-6f) << c.face;
    }
    // The opposite side of the hit point flips the sign; the radius divides.
    const D3DXVECTOR3 flipped = ArticleShake::AmplitudeForHit(D3DXVECTOR3(-0.5f, 0.0f, 0.25f),
                                                              D3DXVECTOR3(0, 1, 0), 2.0f, d, previous);
    // Both results carry the opposite sign of the "top" row and half its size: 0.25 * 0.1 / 2 =
    // 0.0125 and 0.5 * 0.3 / 2 = 0.075.
    EXPECT_NEAR(flipped.x, 0.0125f, 1e-6f);
    EXPECT_NEAR(flipped.z, 0.075f, 1e-6f);
}

// Follows one shake of 10 frames from start to rest: a linear fall at first, an exponential one
// from 6 remaining frames on, then zero. The reference to the shake stays valid because the drum
// lives through the whole test.
TEST_F(DrumTruckTest, AHitStartsTheShakeOnceAndItDecaysOnSchedule) {
    auto* drum = Make<Article_DrumCan>(objects::ARTICLE_TYPE_DRUMCAN);
    ASSERT_TRUE(rig.Shoot(0.3f, 0.2f, 0, 1.0f));
    const ArticleShake& shake = drum->GetShake();
    ASSERT_TRUE(shake.IsShaking());
    EXPECT_FLOAT_EQ(shake.GetTotal(), 10.0f);
    const D3DXVECTOR3 start = shake.GetAmplitude();
    EXPECT_NE(start.x, 0.0f) << "a hit on the front face turns about x";
    rig.Frame();
    EXPECT_FLOAT_EQ(shake.GetRemaining(), 9.0f);
    const D3DXVECTOR3 at = drum->GetRigidBody()->GetPosition();  // the path carries it along x
    // The second shot lands on the other side of the centre, so a restart would show in the
    // amplitude as well as in the remaining time.
    ASSERT_TRUE(rig.Shoot(at.x - 0.3f, -0.2f, 0, 1.0f));
    EXPECT_FLOAT_EQ(shake.GetRemaining(), 9.0f) << "no restart while shaking";
    // While more than 60 % remain the amplitude falls by the first step each frame.
    const D3DXVECTOR3 step = shake.GetStep();
    // One frame has passed since the start, so exactly one step is gone. The check also shows that
    // the second shot left the amplitude alone.
    EXPECT_NEAR(shake.GetAmplitude().x, start.x - step.x, 1e-6f);
    for (int32_t i = 0; i < 3; ++i) rig.Frame();  // remaining 6: the exponential part begins
    const float before = shake.GetAmplitude().x;
    // Elapsed time has to be read before the frame runs, because the decay uses the value from
    // before the countdown. Here t = 10 - 6 = 4, so the frame takes away exp(-0.2 * 4 - 0.1) =
    // exp(-0.9), about 41 % of the amplitude. The -0.2 is the scripted damping.
    const float t = shake.GetTotal() - shake.GetRemaining();
    rig.Frame();
    EXPECT_NEAR(shake.GetAmplitude().x, before - before * std::exp(-0.2f * t - 0.1f), 1e-6f);
    // Five frames have run and 5 remain. Six more go one past the end, so the shake has stopped
    // and its angles are back at zero.
    rig.Frames(6);
    EXPECT_FALSE(shake.IsShaking());
    EXPECT_EQ(shake.GetAngles().x, 0.0f) << "the last frame rests";
}

// Covers the two causes that keep a shake from starting: a scripted time of zero, and a struck
// body without a radius. The time is overridden before the drum is created, so it sees 0 whether
// it reads the key at creation or at the hit.
TEST_F(DrumTruckTest, NoShakeWithoutATimeOrARadiusAndTheCauseIsLoggedOnce) {
    rig.Script("ARTICLE_DRUMCAN_SHAKE_TIME = 0");
    auto* drum = Make<Article_DrumCan>(objects::ARTICLE_TYPE_DRUMCAN);
    // The capture has to exist before the first shot, since the message comes with the first hit
    // and is not repeated.
    testsupport::PrintCapture capture;
    ASSERT_TRUE(rig.Shoot(0.3f, 0.2f, 0, 1.0f));
    ASSERT_TRUE(rig.Shoot(0.3f, 0.2f, 0, 1.0f));
    EXPECT_FALSE(drum->GetShake().IsShaking());
    const std::string text = capture.Text();
    EXPECT_NE(text.find("ARTICLE_DRUMCAN_SHAKE_TIME"), std::string::npos) << text;
    // The first and the last occurrence are at the same place, so two hits produced one message.
    EXPECT_EQ(text.find("ARTICLE_DRUMCAN_SHAKE_TIME"), text.rfind("ARTICLE_DRUMCAN_SHAKE_TIME")) << "once";

    // With a usable time restored, the radius is the one remaining reason for the shake to stay
    // off.
    rig.Script("ARTICLE_DRUMCAN_SHAKE_TIME = 10");
    ArticleShake shake("ARTICLE_DRUMCAN");
    auto* point = new SphereShape(0.0f);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    auto* body = new RigidBody(0.0f, point, identity);
    // The test gives up its own reference to the shape once the body is built from it. The body
    // itself is released at the end of the test.
    point->Release();
    Contact contact{};
    contact.normal = D3DXVECTOR3(0, 0, 1);
    contact.secondBody = body;
    shake.Start(contact);
    shake.Start(contact);
    EXPECT_FALSE(shake.IsShaking());
    EXPECT_NE(capture.Text().find("no bounding radius"), std::string::npos);
    body->Release();
}

// The static rule is checked at its edges first: player 0 up to and including 540, player 1 from
// 740 on, and 2, meaning both, strictly between them. The attack of a real drum must then agree
// with that rule.
TEST_F(DrumTruckTest, TheDrumHitsThePlayerOnItsSideOfTheScreen) {
    struct Case {
        float x;
        int32_t player;
    };
    const Case cases[] = {{0.0f, 0}, {540.0f, 0}, {540.5f, 2}, {739.5f, 2}, {740.0f, 1}, {1280.0f, 1}};
    for (const Case& c : cases) EXPECT_EQ(Article_DrumCan::PlayerForScreenX(c.x), c.player) << c.x;
    auto* drum = Make<Article_DrumCan>(objects::ARTICLE_TYPE_DRUMCAN);
    drum->AttackPlayer();
    // ASSERT rather than EXPECT, because the next line reads element 0 and an empty list would
    // make that read invalid.
    ASSERT_EQ(rig.players.damages.size(), 1u);
    const testsupport::ArticlePlayerDamage& hit = rig.players.damages[0];
    EXPECT_EQ(hit.player, 2) << "the screen centre lies between the thresholds";
    EXPECT_EQ(hit.attacker, -1);
    EXPECT_EQ(hit.source, 6);
    EXPECT_EQ(hit.damage, 12);
    EXPECT_GT(hit.position[0], 540.0f);
    EXPECT_LT(hit.position[0], 740.0f);
}

// The blast shows and sounds when attack is enabled, the explode type is not -1 and the damage
// source is not 0. Each of the middle rows breaks one condition, and the last shows that type 0
// still counts. The drum is destroyed in every row, visible blast or not.
TEST_F(DrumTruckTest, TheDrumBlowsUpVisiblyOnlyWithAttackExplodeTypeAndSource) {
    struct Case {
        bool attack;
        int32_t explodeType, source;
        bool shows;
    };
    const Case cases[] = {{true, 1, 1, true},
                          {false, 1, 1, false},
                          {true, -1, 1, false},
                          {true, 1, 0, false},
                          {true, 0, 1, true}};
    int32_t id = 1;
    for (const Case& c : cases) {
        // Sounds add up in the rig, so they are cleared for each row. Otherwise the first row's
        // blast would be counted again in the later ones.
        rig.sounds.plays.clear();
        auto* drum = Make<Article_DrumCan>(objects::ARTICLE_TYPE_DRUMCAN, id);
        drum->SetAttackEnabled(c.attack ? 1 : 0);
        drum->SetExplodeType(c.explodeType);
        drum->ApplyEnergyWaveDamage(0, c.source);  // no damage: only the source is kept
        // Counted after Make, which already runs a frame, so the difference holds nothing but what
        // the explosion adds.
        const size_t effectsBefore = RootEffects().size();
        drum->CallProc(objects::ARTICLE_PROC_EXPLODE);
        EXPECT_FALSE(drum->IsDestroyed()) << "the explode request is ignored";
        drum->Explode();
        // The second call must do nothing: the effect and sound counts below stay at one for a
        // visible blast.
        drum->Explode();
        EXPECT_TRUE(drum->IsDestroyed());
        EXPECT_EQ(RootEffects().size() - effectsBefore, c.shows ? 1u : 0u) << id;
        EXPECT_EQ(rig.CountSounds(kDrumBlastSound), c.shows ? 1 : 0) << id;
        ++id;
    }
    rig.Frames(2);
    EXPECT_TRUE(rig.EffectStarted(kDrumBlast));
}

// The parameter count decides how many request values are used. With a count of 1 the HP becomes
// 40, and the damage stays at 12 although EX_PARAM2 already holds 7.
TEST_F(DrumTruckTest, DrumParametersComeFromTheInitRequest) {
    auto* drum = Make<Article_DrumCan>(objects::ARTICLE_TYPE_DRUMCAN);
    rig.Script("EX_PARAM_NUM = 1 EX_PARAM1 = 40 EX_PARAM2 = 7");
    ArticleObjectMgr_CallProc(1, objects::ARTICLE_PROC_INIT_PARAM);
    EXPECT_FLOAT_EQ(drum->GetHp(), 40.0f);
    EXPECT_FLOAT_EQ(drum->GetDrumDamage(), 12.0f);
    // Only the count changes here. The 7 set by the earlier script is still there and now becomes
    // the damage.
    rig.Script("EX_PARAM_NUM = 2");
    ArticleObjectMgr_CallProc(1, objects::ARTICLE_PROC_INIT_PARAM);
    EXPECT_FLOAT_EQ(drum->GetDrumDamage(), 7.0f);
}

// Unlike the drum, the truck does not choose by its screen position: its damage goes to player
// value 2 at exactly half the screen width and height.
TEST_F(DrumTruckTest, TheTruckHitsBothPlayersAtTheScreenCentre) {
    auto* truck = Make<Article_Truck>(objects::ARTICLE_TYPE_TRUCK);
    EXPECT_FLOAT_EQ(truck->GetTruckDamage(), 25.0f);
    truck->AttackPlayer();
    ASSERT_EQ(rig.players.damages.size(), 1u);
    const testsupport::ArticlePlayerDamage& hit = rig.players.damages[0];
    EXPECT_EQ(hit.player, 2);
    EXPECT_EQ(hit.source, 5);
    EXPECT_EQ(hit.damage, 25);
    EXPECT_FLOAT_EQ(hit.position[0], KaGetScreenWidth() / 2.0f);
    EXPECT_FLOAT_EQ(hit.position[1], KaGetScreenHeight() / 2.0f);
    // For the truck the first parameter is the damage, whereas for the drum it is the HP. It is
    // taken at creation, since Make sends no init request.
    rig.Script("EX_PARAM_NUM = 1 EX_PARAM1 = 33");
    EXPECT_FLOAT_EQ(Make<Article_Truck>(objects::ARTICLE_TYPE_TRUCK, 2)->GetTruckDamage(), 33.0f);
}

// Both trucks are created alike and only one attacks, so the difference in explosion place comes
// from the attack alone.
TEST_F(DrumTruckTest, TheTruckExplodesAheadOfTheCameraAfterAttackingElseBetweenItsBodies) {
    auto* attacked = Make<Article_Truck>(objects::ARTICLE_TYPE_TRUCK, 1);
    auto* shotDown = Make<Article_Truck>(objects::ARTICLE_TYPE_TRUCK, 2);
    attacked->AttackPlayer();
    KaMatrix at;
    attacked->GetExplosionMatrix(&at);
    EXPECT_NEAR(at.m[12], 0.0f, 1e-4f);
    EXPECT_NEAR(at.m[14], 15.0f, 1e-4f) << "5 ahead of the camera at z = 20";
    shotDown->GetExplosionMatrix(&at);
    const D3DXMATRIX a = shotDown->GetCollision(0)->GetBody()->GetWorldMatrix();
    const D3DXMATRIX b = shotDown->GetCollision(1)->GetBody()->GetWorldMatrix();
    // Elements 13 and 14 of the flat matrix are the y and z translation, the same cells as _42 and
    // _43. The check on a._43 and b._43 below matters: with equal depths the midpoint would equal
    // either body and prove little.
    EXPECT_FLOAT_EQ(at.m[13], (a._42 + b._42) * 0.5f);
    EXPECT_FLOAT_EQ(at.m[14], (a._43 + b._43) * 0.5f);
    EXPECT_NE(a._43, b._43) << "two bodies apart";
}

// Attack is disabled in both rounds, which would keep a drum's blast from showing. The truck's
// effect depends on the source alone, and its sound plays even with source 0.
TEST_F(DrumTruckTest, TheTruckSoundsAlwaysAndShowsItsRealTimeEffectWithTheSourceAlone) {
    int32_t id = 1;
    for (const int32_t source : {1, 0}) {
        rig.sounds.plays.clear();
        auto* truck = Make<Article_Truck>(objects::ARTICLE_TYPE_TRUCK, id++);
        truck->SetAttackEnabled(0);
        truck->ApplyEnergyWaveDamage(0, source);
        truck->CallProc(objects::ARTICLE_PROC_EXPLODE);
        EXPECT_FALSE(truck->IsDestroyed());
        const std::vector<PlixEffect*> before = RootEffects();
        truck->Explode();
        const std::vector<PlixEffect*> after = RootEffects();
        // Stops the test on a wrong count, so after.back() below is surely the effect this
        // explosion added.
        ASSERT_EQ(after.size() - before.size(), source != 0 ? 1u : 0u);
        if (source != 0) {
            EXPECT_EQ(after.back()->m_TimeScaler, SpeederNOGS::GetInstance());
        }
        EXPECT_EQ(rig.CountSounds(kTruckBlastSound), 1);
    }
    rig.Frames(2);
    EXPECT_TRUE(rig.EffectStarted(kTruckBlast));
}

// Takes a truck with two marks through one light hit, one defeat and then the last defeat. The
// explosion is expected from the update that follows the last defeat, not from the hit itself.
TEST_F(DrumTruckTest, TruckMarksSoundAndTheirCountExplodesIt) {
    auto* truck = Make<Article_Truck>(objects::ARTICLE_TYPE_TRUCK);
    rig.Script("EX_PARAM_NUM = 1 EX_PARAM1 = 2");
    ArticleObjectMgr_CallProc(1, objects::ARTICLE_PROC_SET_ATTACKMARK_NUM);
    EXPECT_EQ(truck->GetRemainingMarkCount(), 2);
    ArticleObjectMgr_CreateAttackMark(1, 0, 3, 10.0f, 300.0f, 1.0f, 100);
    ArticleObjectMgr_CreateAttackMark(1, 0, 3, 10.0f, 300.0f, 1.0f, 100);
    ASSERT_EQ(truck->GetState(), 2) << "marks and path";
    // A copy of the list, so marks[1] can still be used whatever the first defeat does to the
    // truck's own list.
    std::vector<AttackMark*> marks(truck->GetAttackMarks().begin(), truck->GetAttackMarks().end());
    Contact contact{};
    ShotHitInfo shot;
    shot.player = 0;
    shot.damage = 4.0f;
    rig.sounds.plays.clear();
    marks[0]->HitByShot(RAYCAST_TYPE_PLAYER, contact, shot);
    ASSERT_EQ(rig.sounds.plays.size(), 1u);
    EXPECT_EQ(rig.sounds.plays[0], std::make_pair(0x80087, 1.0f));
    // The light hit played one sound. This one defeats the mark and adds two, the last being one
    // of the ten numbers from 0x40001 to 0x4000A, so the test accepts the whole range.
    shot.damage = 20.0f;
    marks[0]->HitByShot(RAYCAST_TYPE_PLAYER, contact, shot);
    ASSERT_EQ(rig.sounds.plays.size(), 3u);
    EXPECT_GE(rig.sounds.plays[2].first, 0x40001);
    EXPECT_LE(rig.sounds.plays[2].first, 0x4000A);
    EXPECT_EQ(truck->GetRemainingMarkCount(), 1);
    rig.Frame();
    EXPECT_FALSE(truck->IsDestroyed());
    marks[1]->HitByShot(RAYCAST_TYPE_PLAYER, contact, shot);
    // Update is called directly so that the truck can still be examined. A full rig frame would
    // let the manager release it, and after the next one the pointer must not be used.
    truck->Update();  // the frame's update: no marks left to defeat
    EXPECT_TRUE(truck->IsDestroyed());
    EXPECT_EQ(rig.CountSounds(kTruckBlastSound), 1);
    rig.Frame();
    EXPECT_FALSE(ArticleObjectMgr_IsMissileAlive(1)) << "released by the manager";
}

}  // namespace
