// The flying crate: its path, hover and attack run, the end point from the circle values, the
// spin, sparks on shots, its marks, the burst into fragments and the free drop.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "objects/articles/article_crate.h"
#include "objects/articles/article_fragment_ids.h"
#include "objects/articles/article_meteorolite.h"
#include "objects/articles/article_object_mgr.h"
#include "objects/articles/article_object_mgr_entries.h"
#include "objects/articles/follow_effects.h"
#include "objects/attack_mark/attack_mark.h"
#include "objects/attack_mark/attack_mark_updater.h"
#include "objects/common/object_math.h"
#include "objects/object_helpers.h"
#include "platform/win32/msvc_rand.h"
#include "player/shot_hit_info.h"
#include "scene/camera/cam_screen_table_services.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/camera/ka_camera.h"
#include "support/enemy/weapon_rig.h"
#include "support/objects/article_rig.h"
#include "vfx/effect/plix_effect.h"

namespace {

using testsupport::ArticleRig;

constexpr int32_t kCrateSpark = 201;
constexpr int32_t kCrateElec = 97;

// The signal is connected to a plain function, which has no test object to count in; hence a
// global. A test must set it to zero before use.
int32_t g_CrateFadeOuts = 0;
void CountCrateFadeOut() {
    ++g_CrateFadeOuts;
}

// Drives crates as a script would: Init, Circle and Attack write their values into the EX_PARAM
// globals and then call the request that reads them. The requests share these names with different
// meanings, so the values must be written right before their own call.
class CrateTest : public ::testing::Test {
protected:
    // The camera stands at z = 20 and looks toward negative z, so a view point of (0, 0, -5) lies
    // at world z = 15. The listed ids are the three effects these tests look for in the log.
    CrateTest() : rig(KaVector{0.0f, 0.0f, 20.0f, 1.0f}, {kCrateSpark, kCrateElec, 162}) {}
    void SetUp() override {
        // The counter for fragment ids is shared by all crates and would otherwise carry on from
        // the test before.
        ArticleFragments_ResetForTest();
        // Six models, 0 to 5, are loaded. The burst test relies on this number to see fragments
        // with and without a model.
        rig.LoadFlyingRockBanks(6);
        rig.SetDelta(1.0f);
        // The fragment timers follow one another: darkening runs from 100 to 150, fading from 150
        // to 200. The stop distance of 4 is counted in steps of the attack run, so at a speed of
        // 0.5 it means 2 units.
        rig.Script(
            "CRATE_ELEC_EFFECT_SCL = 3 ARTICLE_CRATE_STOP_ATTACKMARK_DIST = 4 ARTICLE_METEOROLITE_MAX_LIFE = "
            "400 "
            "CRATE_FRAG_GRAVITY = 0.01 CRATE_FRAG_BLACK_START_TIMER = 100 CRATE_FRAG_BLACK_LAST_TIMER = 50 "
            "CRATE_FRAG_FADE_LAST_TIMER = 50");
    }
    // No frame is run here, so a test can still set the circle or the spin axis before the first
    // step.
    ArticleCrate* Make(int32_t id) {
        ArticleObjectMgr_Create(id, objects::ARTICLE_TYPE_CRATE);
        auto* crate = dynamic_cast<ArticleCrate*>(g_ArticleObjectMgr->FindFirstLive(id));
        EXPECT_NE(crate, nullptr);
        return crate;
    }
    // Start (sx, sy, sz), circle angle and radius, path duration, hover amplitude and speed,
    // damage 12 of source 5.
    void Init(int32_t id, const D3DXVECTOR3& start, float angle, float radius, float duration,
              float amplitude = 0.0f, float hoverSpeed = 0.0f) {
        // The end point is worked out while this request runs, so a circle that should count must
        // have been set before.
        rig.Script(("EX_PARAM1 = " + std::to_string(start.x) + " EX_PARAM2 = " + std::to_string(start.y) +
                    " EX_PARAM3 = " + std::to_string(start.z) + " EX_PARAM4 = " + std::to_string(angle) +
                    " EX_PARAM5 = " + std::to_string(radius) + " EX_PARAM6 = " + std::to_string(duration) +
                    " EX_PARAM7 = " + std::to_string(amplitude) +
                    " EX_PARAM8 = " + std::to_string(hoverSpeed) + " EX_PARAM9 = 12 EX_PARAM10 = 5")
                       .c_str());
        ArticleObjectMgr_CallProc(id, objects::ARTICLE_PROC_INIT_PARAM);
    }
    // The speed and the axis are handed over even with the circle off; only the last value
    // switches it on.
    void Circle(int32_t id, bool on, const D3DXVECTOR3& centre, float speed, const D3DXVECTOR3& axis) {
        rig.Script(("EX_PARAM1 = " + std::to_string(centre.x) + " EX_PARAM2 = " + std::to_string(centre.y) +
                    " EX_PARAM3 = " + std::to_string(centre.z) + " EX_PARAM4 = " + std::to_string(speed) +
                    " EX_PARAM5 = " + std::to_string(axis.x) + " EX_PARAM6 = " + std::to_string(axis.y) +
                    " EX_PARAM7 = " + std::to_string(axis.z) + " EX_PARAM8 = " + (on ? "true" : "false"))
                       .c_str());
        ArticleObjectMgr_CallProc(id, objects::ARTICLE_PROC_SET_CIRCLE_PARAM);
    }
    // The target is a point in the camera's space, not in the world, and the speed is the distance
    // covered per frame at a delta of 1.
    void Attack(int32_t id, const D3DXVECTOR3& view, float speed) {
        rig.Script(("EX_PARAM1 = true EX_PARAM2 = " + std::to_string(view.x) +
                    " EX_PARAM3 = " + std::to_string(view.y) + " EX_PARAM4 = " + std::to_string(view.z) +
                    " EX_PARAM5 = " + std::to_string(speed))
                       .c_str());
        ArticleObjectMgr_CallProc(id, objects::ARTICLE_PROC_START_ATTACK);
    }
    // Gives the fragments of all crates in the manager's order. The burst test depends on that
    // order for its ids, and a test with several crates has to allow for fragments left from
    // earlier ones.
    std::vector<ArticleMeteorolite*> Fragments() const {
        std::vector<ArticleMeteorolite*> out;
        for (ArticleObject* article : g_ArticleObjectMgr->GetArticles()) {
            auto* meteor = dynamic_cast<ArticleMeteorolite*>(article);
            if (meteor != nullptr && meteor->GetKind() == ArticleMeteorolite::kCrateFragment)
                out.push_back(meteor);
        }
        return out;
    }
    static void Defeat(AttackMark* mark) {
        Contact contact{};
        ShotHitInfo shot;
        shot.player = 1;
        shot.damage = 1000.0f;
        mark->HitByShot(RAYCAST_TYPE_PLAYER, contact, shot);
    }
    // Reads the translation from the local matrix, so it shows where the last update put the
    // crate.
    static D3DXVECTOR3 At(const ArticleCrate* crate) {
        const KaMatrix& m = crate->GetNode()->GetLocalMatrix();
        return D3DXVECTOR3(m.m[12], m.m[13], m.m[14]);
    }

    ArticleRig rig;
};

// With the circle off, angle 0 points along +z and turns about y. With it on, the given axis is
// used and angle 0 about z points along -y. The centre is added in both cases.
TEST_F(CrateTest, TheEndPointComesFromTheCircleValuesPresentAtSetUp) {
    struct Case {
        bool circleFirst, circleOn;
        D3DXVECTOR3 centre, axis;
        float angle, radius;
        D3DXVECTOR3 end;
    };
    // Third case: 90 degrees about y turns +z onto +x, so x = 1 + 10 = 11. Fourth: y = 2 - 5 = -3,
    // and the axis of length 2 does not stretch the radius. Fifth: 90 degrees about z turns -y
    // onto +x, so x = 1 + 5 = 6.
    const Case cases[] = {
        {false, false, {0, 0, 0}, {0, 1, 0}, 0.0f, 10.0f, {0, 0, 10}},
        {false, false, {0, 0, 0}, {0, 1, 0}, 90.0f, 10.0f, {10, 0, 0}},
        {true, false, {1, 2, 3}, {0, 0, 1}, 90.0f, 10.0f, {11, 2, 3}},  // circle off: the axis is y
        {true, true, {1, 2, 3}, {0, 0, 2}, 0.0f, 5.0f, {1, -3, 3}},
        {true, true, {1, 2, 3}, {0, 0, 1}, 90.0f, 5.0f, {6, 2, 3}},
    };
    int32_t id = 1;
    for (const Case& c : cases) {
        ArticleCrate* crate = Make(id);
        if (c.circleFirst) Circle(id, c.circleOn, c.centre, 0.0f, c.axis);
        Init(id, D3DXVECTOR3(0, 0, 0), c.angle, c.radius, 10.0f);
        const D3DXVECTOR3& end = crate->GetEndPosition();
        EXPECT_NEAR(end.x, c.end.x, 1e-4f) << id;
        EXPECT_NEAR(end.y, c.end.y, 1e-4f) << id;
        EXPECT_NEAR(end.z, c.end.z, 1e-4f) << id;
        ++id;
    }
    ArticleCrate* late = Make(id);
    Init(id, D3DXVECTOR3(0, 0, 0), 0.0f, 10.0f, 10.0f);
    // If the end point were worked out again here, it would move to the new centre; z = 10 shows
    // it was fixed by the set-up.
    Circle(id, true, D3DXVECTOR3(5, 5, 5), 0.0f, D3DXVECTOR3(1, 0, 0));
    EXPECT_NEAR(late->GetEndPosition().z, 10.0f, 1e-5f) << "a later circle leaves the end point";
}

// One crate goes through its whole course: eased path from z = -40 to 10 in 10 frames, hover
// there, then the run to the target at z = 15, where it ends and hurts a player.
TEST_F(CrateTest, ItGlidesHoversThenRunsAtTheCameraAndHitsAPlayer) {
    ArticleCrate* crate = Make(1);
    // The crate and its node are both read after the crate has ended, so the test holds a
    // reference to each and gives them back at the end.
    crate->Grab();
    SceneNode* node = crate->GetNode();
    node->Grab();
    Init(1, D3DXVECTOR3(0, 0, -40), 0.0f, 10.0f, 10.0f, 2.0f, 90.0f);
    ArticleObjectMgr_CreateAttackMark(1, 0, 3, 50.0f, 1000.0f, 1.0f, 100, true);
    // The attack must be on, or the crate would end at the target without hurting anyone.
    ASSERT_TRUE(crate->IsAttackEnabled());
    rig.Frame();
    EXPECT_NEAR(At(crate).z, -40.0f, 1e-4f) << "the first step sits at the start";
    // The first frame showed time 0, so after these five it shows 5 of 10. An even glide would be
    // exactly at -40 + 50 / 2 = -15, hence the bound for the eased one.
    for (int32_t i = 0; i < 5; ++i) rig.Frame();
    EXPECT_EQ(crate->GetMoveMode(), ArticleCrate::kModePath);
    EXPECT_GT(At(crate).z, -15.0f) << "eased: most of the way after half the time";
    EXPECT_FALSE(ArticleObjectMgr_IsCrateFloating());
    // Twelve frames in all, enough to pass the duration of 10 and change to hovering.
    for (int32_t i = 0; i < 6; ++i) rig.Frame();
    EXPECT_EQ(crate->GetMoveMode(), ArticleCrate::kModeHover);
    EXPECT_TRUE(ArticleObjectMgr_IsCrateFloating());
    float top = -100.0f;
    // At 90 degrees a frame, eight frames are two full swings, so the highest point is among the
    // positions read.
    for (int32_t i = 0; i < 8; ++i) {
        rig.Frame();
        top = std::max(top, At(crate).y);
        EXPECT_NEAR(At(crate).z, 10.0f, 1e-4f);
    }
    EXPECT_NEAR(top, 2.0f, 1e-3f) << "bobbing by the amplitude";

    // A copy, since the crate's own list can change while its marks end.
    std::vector<AttackMark*> marks(crate->GetAttackMarks().begin(), crate->GetAttackMarks().end());
    g_CrateFadeOuts = 0;
    marks[0]->GetUpdater()->GetFadeOutSignal().Connect(K::UTILITY::Delegate0<void>(&CountCrateFadeOut));
    D3DXVECTOR3 goal;
    CameraToWorldPoint(D3DXVECTOR3(0, 0, -5), &goal);
    ASSERT_NEAR(goal.z, 15.0f, 1e-3f) << "5 in front of the camera";
    Attack(1, D3DXVECTOR3(0, 0, -5), 0.5f);
    rig.Frame();
    EXPECT_EQ(crate->GetMoveMode(), ArticleCrate::kModeAttack);
    EXPECT_FALSE(ArticleObjectMgr_IsCrateFloating());
    int32_t frames = 0;
    // From z = 10 to 15 at 0.5 a frame takes about 10 frames; the limit of 40 only stops a crate
    // that never arrives.
    while (!crate->IsDestroyed() && frames < 40) {
        rig.Frame();
        ++frames;
        // The mark ends once the crate is within 4 steps of the target.
        if (!crate->IsDestroyed() && 15.0f - At(crate).z > 2.0f + 1e-3f) {
            // The stop distance is 4 x 0.5 = 2 units, so no fade-out may be asked for before about
            // z = 13. The small margin keeps rounding at the border from deciding.
            EXPECT_EQ(g_CrateFadeOuts, 0);
        }
    }
    ASSERT_TRUE(crate->IsDestroyed());
    EXPECT_GE(g_CrateFadeOuts, 1) << "asked each frame while close";
    ASSERT_EQ(rig.players.damages.size(), 1u);
    const testsupport::ArticlePlayerDamage& hit = rig.players.damages[0];
    // Either player may be the one hit, so the test accepts both.
    EXPECT_TRUE(hit.player == 0 || hit.player == 1);
    EXPECT_EQ(hit.attacker, -1);
    EXPECT_EQ(hit.source, 5);
    EXPECT_EQ(hit.damage, 12);
    EXPECT_TRUE(node->IsDead());
    node->Release();
    crate->Release();
}

// The camera is moved after the attack request. The crate reaches the new place only if the target
// is turned into world space again during the run.
TEST_F(CrateTest, TheAttackRunFollowsTheMovingCamera) {
    ArticleCrate* crate = Make(1);
    crate->Grab();
    Init(1, D3DXVECTOR3(0, 0, 0), 0.0f, 0.0f, 0.0f);
    // With a path duration of 0 these frames take it past the path before the attack begins.
    rig.Frames(3);
    Attack(1, D3DXVECTOR3(0, 0, -10), 0.2f);
    KaCamera* camera = CameraTable_GetCamera(9);
    const KaVector eye{30.0f, 0.0f, 20.0f, 1.0f}, target{30.0f, 0.0f, 10.0f, 1.0f};
    camera->SetPositionTarget(&eye, &target);
    // The new goal is (30, 0, 10), about 31.6 units from the crate. At 0.2 a frame that takes some
    // 158 frames, well within the limit of 400.
    D3DXVECTOR3 goal;
    CameraToWorldPoint(D3DXVECTOR3(0, 0, -10), &goal);
    EXPECT_NEAR(goal.x, 30.0f, 1e-3f) << "the moved camera's view";
    D3DXVECTOR3 last = At(crate);
    for (int32_t i = 0; i < 400 && !crate->IsDestroyed(); ++i) {
        // Kept from before each update, so it holds the last place ahead of the ending step. The
        // tolerance of 0.5 leaves room for that step of 0.2.
        last = At(crate);
        rig.Frame();
    }
    ASSERT_TRUE(crate->IsDestroyed());
    EXPECT_NEAR(last.x, goal.x, 0.5f) << "the target moved with the camera";
    EXPECT_NEAR(last.z, goal.z, 0.5f);
    EXPECT_TRUE(rig.players.damages.empty()) << "no mark switched the attack on";
    crate->Release();
}

// The shown turn lags one step behind the stored angle: after four frames of 30 degrees the matrix
// shows 90 and the angle is already 120.
TEST_F(CrateTest, ItSpinsAboutItsAxisAndAZeroAxisLeavesItUnturned) {
    for (const bool zeroAxis : {false, true}) {
        const int32_t id = zeroAxis ? 2 : 1;
        ArticleCrate* crate = Make(id);
        // The axis of length 2 checks that its length does not matter, and the zero axis that
        // nothing is divided by it or scaled away.
        rig.Script(zeroAxis ? "EX_PARAM1 = 0 EX_PARAM2 = 0 EX_PARAM3 = 0 EX_PARAM4 = 30"
                            : "EX_PARAM1 = 0 EX_PARAM2 = 0 EX_PARAM3 = 2 EX_PARAM4 = 30");
        ArticleObjectMgr_CallProc(id, objects::ARTICLE_PROC_INIT_ROTATE_AXIAS);
        Init(id, D3DXVECTOR3(3, 0, 0), 0.0f, 0.0f, 100.0f);
        rig.Frames(4);  // the fourth step shows 3 x 30 degrees
        const KaMatrix& m = crate->GetNode()->GetLocalMatrix();
        if (zeroAxis) {
            EXPECT_FLOAT_EQ(m.m[0], 1.0f);
            EXPECT_FLOAT_EQ(m.m[5], 1.0f) << "no shrinking";
        } else {
            EXPECT_NEAR(m.m[0], 0.0f, 1e-5f);
            EXPECT_NEAR(m.m[1], 1.0f, 1e-5f) << "x turned onto y about z";
        }
        // The angle goes on counting for a zero axis too, although the matrix stays unturned.
        EXPECT_NEAR(crate->GetSpinAngle(), 120.0f, 1e-3f);
    }
}

// The body takes hits only for show: HP, hit count and score stay as they were. The marks are what
// end a crate.
TEST_F(CrateTest, ShotsOnTheBodyOnlyThrowSparks) {
    ArticleCrate* crate = Make(1);
    Init(1, D3DXVECTOR3(0, 0, 0), 0.0f, 0.0f, 5.0f);
    rig.Frame();
    EXPECT_TRUE(rig.EffectStarted(kCrateElec)) << "the electric sparks follow from creation";
    ASSERT_NE(crate->GetCollision(), nullptr);
    EXPECT_EQ(crate->GetCollision()->GetNode()->GetParent(), crate->GetNode());
    EXPECT_EQ(crate->GetRigidBody()->GetGroup(), COLLISION_CATEGORY_ARTICLE);
    const float hp = crate->GetHp();
    // The partner's shell comes first because the log is not cleared between the two; after a
    // player's shot, a missing spark could no longer be shown.
    ArticleRig::ShootAt(crate->GetCollision(), D3DXVECTOR3(0, 0, 1), D3DXVECTOR3(0, 0, 1), 0, 50.0f,
                        RAYCAST_TYPE_ALLY_CANNON);
    rig.Frame();
    EXPECT_FALSE(rig.EffectStarted(kCrateSpark)) << "a partner shell throws none";
    ArticleRig::ShootAt(crate->GetCollision(), D3DXVECTOR3(0.5f, 0, 1), D3DXVECTOR3(0, 0, 1), 0, 50.0f);
    rig.Frame();
    EXPECT_TRUE(rig.EffectStarted(kCrateSpark));
    EXPECT_FLOAT_EQ(crate->GetHp(), hp);
    EXPECT_TRUE(rig.players.commands.empty()) << "no hit counted, no score";
    EXPECT_FALSE(crate->IsDestroyed());
    // The spark rides with the crate at its offset.
    NodeFollowingEffect* spark = nullptr;
    for (PlixEffect* effect : testsupport::EffectsUnder(SceneMgr_GetRootNode())) {
        auto* following = dynamic_cast<NodeFollowingEffect*>(effect);
        // The shot struck at z = 1 with the crate at the origin, so an offset above 0.5 picks the
        // spark and not an effect that sits at the crate's centre.
        if (following != nullptr && following->GetOffset().z > 0.5f) spark = following;
    }
    ASSERT_NE(spark, nullptr);
    EXPECT_EQ(spark->GetFollowed(), crate->GetNode());
    EXPECT_NEAR(spark->GetOffset().x, 0.5f - At(crate).x, 0.1f);
}

// The number of fragments is random between 5 and 10, so three seeds are tried. Defeating the last
// mark must burst the crate without the damage that an attack run deals.
TEST_F(CrateTest, DefeatedMarksBurstItWithoutDamageIntoNumberedFragments) {
    for (uint32_t seed = 1; seed <= 3; ++seed) {
        ArticleFragments_ResetForTest();
        // Advancing the counter to 597 puts the wrap inside the burst: the ids run 3097, 3098,
        // 3099, then 2500. With at least five fragments the wrap is reached for every seed.
        for (int32_t i = 0; i < 597; ++i) ArticleFragments_NextCrateId();
        msvc::srand(seed);
        rig.players.Clear();
        const int32_t id = static_cast<int32_t>(seed);
        ArticleCrate* crate = Make(id);
        crate->Grab();
        Init(id, D3DXVECTOR3(2, 3, 4), 0.0f, 0.0f, 1000.0f);
        ArticleObjectMgr_CreateAttackMark(id, 0, 3, 50.0f, 1000.0f, 1.0f, 100, true);
        ArticleObjectMgr_CreateAttackMark(id, 0, 3, 50.0f, 1000.0f, 1.0f, 100, true);
        // The crate bursts when this count runs out, so it has to match the two marks made above.
        crate->SetRemainingMarkCount(2);
        rig.Frames(2);
        std::vector<AttackMark*> marks(crate->GetAttackMarks().begin(), crate->GetAttackMarks().end());
        Defeat(marks[0]);
        rig.Frame();
        EXPECT_FALSE(crate->IsDestroyed()) << "one mark left";
        const D3DXVECTOR3 at = At(crate);
        Defeat(marks[1]);
        rig.Frame();
        ASSERT_TRUE(crate->IsDestroyed());
        EXPECT_TRUE(rig.players.damages.empty()) << "stopped: no player is hit";
        const std::vector<ArticleMeteorolite*> fragments = Fragments();
        // ASSERT, because the code below reads the first fragment without checking again.
        ASSERT_GE(fragments.size(), 5u);
        ASSERT_LE(fragments.size(), 10u);
        for (size_t i = 0; i < fragments.size(); ++i) {
            const ArticleMeteorolite* fragment = fragments[i];
            // For example, the fragment with i = 3 gets 2500 + (597 + 3) % 600 = 2500.
            const int32_t expectedId = 2500 + (597 + static_cast<int32_t>(i)) % 600;
            EXPECT_EQ(fragment->GetScriptId(), expectedId) << "the shared counter wraps after 599";
            // Models 1 to n in order: the bank holds models 0 to 5 only.
            EXPECT_EQ(fragment->GetObject3D() != nullptr, i + 1 <= 5) << i;
            EXPECT_EQ(fragment->GetCollision(), nullptr) << "fragments have no body";
            EXPECT_FLOAT_EQ(fragment->GetOffsetMatrix().m[0], 0.006f);
            EXPECT_NEAR(VectorLength(fragment->GetVelocity()), 0.25f, 1e-5f);
            EXPECT_FLOAT_EQ(fragment->GetLife(), 400.0f);
        }
        // They start at the crate and fall.
        ArticleMeteorolite* first = fragments[0];
        const float y0 = first->GetNode()->GetPosition().y;
        EXPECT_NEAR(first->GetNode()->GetPosition().x, at.x, 0.3f);
        // Cleared after the burst, so the light is looked for only in the frame that follows.
        rig.Effects().Log().Clear();
        rig.Frame();
        EXPECT_TRUE(rig.EffectStarted(162)) << "the burst light";
        // The fragments are read through 20 more frames and after their removal from the manager,
        // so each is held until its Release in the last loop.
        for (ArticleMeteorolite* fragment : fragments) fragment->Grab();
        crate->Release();
        rig.Frames(20);
        // Straight up, 20 frames at 0.25 would give 5 units; gravity takes off 0.01 x 20 x 10 = 2,
        // and 0.3 is slack. A fragment thrown upward without gravity would be above this bound.
        EXPECT_LT(first->GetNode()->GetPosition().y - y0, 20.0f * 0.25f - 0.01f * 20.0f * 10.0f + 0.3f);
        for (ArticleMeteorolite* fragment : fragments) {
            // The next seed hands out the same ids again, so these must be gone before it starts.
            ArticleObjectMgr_RemoveArticle(fragment->GetScriptId());
            fragment->Release();
        }
    }
}

// Checks each stage at its middle: time 125 is halfway through darkening with full alpha, time 175
// halfway through fading with alpha 0.5.
TEST_F(CrateTest, CrateFragmentsDarkenFadeAndLeave) {
    ArticleCrate* crate = Make(1);
    Init(1, D3DXVECTOR3(0, 0, 0), 0.0f, 0.0f, 1000.0f);
    rig.Frame();
    crate->Explode();
    // at() throws if the burst made no fragment, so the test fails here instead of reading past
    // the end.
    ArticleMeteorolite* fragment = Fragments().at(0);
    fragment->Grab();
    SceneNode* node = fragment->GetNode();
    node->Grab();
    while (fragment->GetElapsed() < 125.0f) rig.Frame();
    EXPECT_NEAR(fragment->GetColor()[0], -2.0f, 1e-4f);
    EXPECT_FLOAT_EQ(fragment->GetAlpha(), 1.0f);
    while (fragment->GetElapsed() < 175.0f) rig.Frame();
    EXPECT_NEAR(fragment->GetAlpha(), 0.5f, 1e-4f);
    EXPECT_EQ(fragment->GetLayerOverrideValue(), 126);
    while (fragment->GetElapsed() < 200.0f) rig.Frame();
    // Reaching 200 exactly is not yet the end; the fragment leaves on the update that goes beyond
    // it.
    EXPECT_FALSE(fragment->IsDestroyed());
    rig.Frame();
    EXPECT_TRUE(fragment->IsDestroyed());
    EXPECT_TRUE(node->IsDead());
    node->Release();
    fragment->Release();
}

// A dropped crate leaves by its speed, not by a height, and unlike a defeated one it makes no
// fragments.
TEST_F(CrateTest, AFreeDropLeavesWithoutABurstUnlessGravityIsZero) {
    struct Case {
        float gravity;
        int32_t leavesBy;  // -1: never within 300 frames
    };
    // The speed grows by the gravity each step and the limit is 25 times the gravity, so the
    // strength cancels out. With 0.5, step 25 reaches 12.5, which is not past the limit, and step
    // 26 reaches 13. With 0 the speed never exceeds the limit and the crate hangs still.
    const Case cases[] = {{0.5f, 26}, {2.0f, 26}, {0.0f, -1}};
    int32_t id = 1;
    for (const Case& c : cases) {
        ArticleCrate* crate = Make(id);
        crate->Grab();
        Init(id, D3DXVECTOR3(0, 50, 0), 0.0f, 0.0f, 10.0f);
        rig.Frames(3);
        rig.Script(("EX_PARAM1 = " + std::to_string(c.gravity)).c_str());
        ArticleObjectMgr_CallProc(id, objects::ARTICLE_PROC_FREE_DROP);
        SceneNode* node = crate->GetNode();
        node->Grab();
        // Counted beforehand, so that only fragments made by this drop would make a difference.
        const size_t fragmentsBefore = Fragments().size();
        const float dropFrom = At(crate).y;
        int32_t frames = 0;
        while (!crate->IsDestroyed() && frames < 300) {
            rig.Frame();
            ++frames;
        }
        EXPECT_EQ(crate->GetMoveMode(), ArticleCrate::kModeFreeDrop);
        if (c.leavesBy < 0) {
            EXPECT_FALSE(crate->IsDestroyed()) << c.gravity;
            EXPECT_FLOAT_EQ(At(crate).y, dropFrom);
        } else {
            EXPECT_TRUE(crate->IsDestroyed()) << c.gravity;
            EXPECT_EQ(frames, c.leavesBy) << "the speed passes 25 x gravity on the 26th step";
            EXPECT_TRUE(node->IsDead());
            EXPECT_EQ(Fragments().size(), fragmentsBefore) << "no burst";
        }
        node->Release();
        crate->Release();
        ++id;
    }
}

// The arc and the crate point at each other, so whichever goes first must clear the other's
// pointer. Both orders are tried.
TEST_F(CrateTest, TheElectricArcStopsWhenItsCrateEndsOrGoes) {
    // The crate ends: the arc's next update stops it and unlinks both.
    ArticleCrate* ended = Make(1);
    ended->Grab();
    SceneNode* node = NewSceneNode(SceneMgr_GetRootNode());
    CrateElecEffect* arc = NewCrateElecEffect(0, nullptr, ended);
    // The link is set by hand in both directions: the arc got the crate when it was made, and here
    // the crate gets the arc.
    ended->SetElecEffect(arc);
    node->Attach(arc);
    ended->Explode();
    // The arc is updated directly, without a frame for the rest of the scene, so the unlinking is
    // its own work.
    arc->Main();
    EXPECT_EQ(arc->GetCrate(), nullptr);
    EXPECT_EQ(ended->GetElecEffect(), nullptr);
    ended->Release();

    // The crate is deleted first: the arc is told to detach.
    ArticleCrate* deleted = Make(2);
    deleted->Grab();
    CrateElecEffect* second = NewCrateElecEffect(0, nullptr, deleted);
    deleted->SetElecEffect(second);
    ArticleObjectMgr_RemoveArticle(2);
    rig.Frame();  // the scene lets the crate's node go
    // The manager and the scene have let go by now, so this last reference deletes the crate. The
    // arc survives through the test's own reference and can still be asked.
    deleted->Release();
    EXPECT_TRUE(second->IsDetached());
    EXPECT_EQ(second->GetCrate(), nullptr);
    second->Release();
    arc->Release();
    node->Release();
}

}  // namespace
