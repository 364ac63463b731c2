// The E08's script procedures and its scripted moves: the setters, the substates with their
// motions, the debut slide, the approach and escape curves, the move into camera space and the
// behaviour of the living states.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "enemy/enemy.h"
#include "enemy/enemy_enums.h"
#include "enemy/enemy_proc.h"
#include "enemy/soldier/e08_form.h"
#include "enemy/soldier/soldier_enums.h"
#include "enemy/troop/geometry_helpers.h"
#include "game/script_globals.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "support/enemy/soldier/e08_scene.h"

using namespace enemy;
using testsupport::E08MotionAt;
using testsupport::E08Scene;
using testsupport::E08SceneOptions;

namespace e08_script_test {

// Returns null when the enemy has no placeholder. The callers below read straight through the
// result, so they may only run while the placeholder exists, and a finished enemy must not be
// asked for it.
SceneNode* Placeholder(E08Scene& s) {
    return s.enemy->GetPlaceholder() != nullptr ? s.enemy->GetPlaceholder()->GetNode() : nullptr;
}

// Reads the position the node itself holds, which is relative to its parent. The numbers are world
// coordinates only while the chain above the node adds nothing. Once the parent hangs under the
// camera they are camera coordinates.
D3DXVECTOR3 PlaceholderAt(E08Scene& s) {
    const KaVector& p = Placeholder(s)->GetPosition();
    return D3DXVECTOR3(p.x, p.y, p.z);
}

// The tolerance holds for each axis on its own, not for the distance between the points. The
// checks are non-fatal, so a miss on one axis still reports the other two and lets the test run
// on.
void ExpectNear(const D3DXVECTOR3& got, const D3DXVECTOR3& want, float tolerance, const char* what) {
    EXPECT_NEAR(got.x, want.x, tolerance) << what;
    EXPECT_NEAR(got.y, want.y, tolerance) << what;
    EXPECT_NEAR(got.z, want.z, tolerance) << what;
}

TEST(E08Script, SettersTakeTheirValuesOnlyWhenGivenAndOtherNumbersDoNothing) {
    E08Scene s;
    ASSERT_NE(s.form, nullptr);
    EnemyForm_E08* f = s.form;
    // An empty list means the procedure runs with a value count of zero. Each setter must then
    // keep the value the form started with, which the three checks below compare with the initial
    // state.
    s.Proc(ENEMY_PROC_SET_DEATH_TYPE, {});
    s.Proc(ENEMY_PROC_SET_PERFORM_MODE, {});
    s.Proc(ENEMY_PROC_GOD_MODE, {});
    EXPECT_EQ(f->GetDeathType(), E08_DEATH_EXPLODED);
    EXPECT_EQ(f->GetPerformMode(), E08_PERFORM_NORMAL);
    EXPECT_FALSE(f->IsGodMode());
    // The new values all differ from the starting ones. That also serves the loop at the end of
    // the test, where a reset to the defaults would show up as clearly as a wrong new value.
    s.Proc(ENEMY_PROC_SET_DEATH_TYPE, {1});
    s.Proc(ENEMY_PROC_SET_PERFORM_MODE, {5});
    s.Proc(ENEMY_PROC_GOD_MODE, {1});
    EXPECT_EQ(f->GetDeathType(), E08_DEATH_CRASH);
    EXPECT_EQ(f->GetPerformMode(), E08_PERFORM_WORLD_PATH_TO_CAMERA_WALL);
    EXPECT_TRUE(f->IsGodMode());
    // The value is a truth value as the script holds it.
    SetScriptGlobalInt("EX_PARAM_NUM", 1);
    // The helper passes numbers, so this call goes round it: the count and a real boolean are
    // written to the globals by hand and the procedure is called on the form directly. God mode
    // was on before, so reading the false is what turns it off.
    SetScriptGlobalBool("EX_PARAM1", false);
    f->CallProc(ENEMY_PROC_GOD_MODE);
    EXPECT_FALSE(f->IsGodMode());
    EXPECT_FALSE(f->IsExplodeWithWave());
    // This switch takes no value at all, so the call alone turns it on, unlike the three setters
    // above, which do nothing without one.
    s.Proc(ENEMY_PROC_ENABLE_EXPLODE_WITH_WAVE);
    EXPECT_TRUE(f->IsExplodeWithWave());
    // The stage-4 camera procedure and unknown numbers leave everything as it was.
    for (int32_t proc : {static_cast<int32_t>(ENEMY_PROC_E08_TO_STAGE4_CAMERA), 101, 150}) {
        // Four values are passed so that a number wrongly routed to one of the setters or moves
        // would find enough input to act on. The 3 differs from the death type 1 and the mode 5
        // set above, so such an effect would be seen.
        s.Proc(proc, {3, 3, 3, 3});
        EXPECT_EQ(f->GetSubstate(), E08_SUBSTATE_IDLE) << proc;
        EXPECT_EQ(f->GetState(), EFS_MOVING) << proc;
        EXPECT_EQ(f->GetDeathType(), E08_DEATH_CRASH) << proc;
        EXPECT_EQ(f->GetPerformMode(), E08_PERFORM_WORLD_PATH_TO_CAMERA_WALL) << proc;
    }
}

TEST(E08Script, DebutIdlePlaysTheMotionOfTheModeAndPlacesTheNodeAtTheOffset) {
    struct Case {
        int32_t mode;
        int32_t motion;  // -1: the motion stays
    };
    // Mode 1 has a motion of its own, modes 0, 2 and 3 share motion 47, and modes 4 and 5 leave
    // both the motion and the node alone.
    const Case cases[] = {{0, 47}, {1, 45}, {2, 47}, {3, 47}, {4, -1}, {5, -1}};
    for (const Case& c : cases) {
        E08Scene s;
        ASSERT_NE(s.form, nullptr);
        SCOPED_TRACE(testing::Message() << "mode " << c.mode);
        EnemyForm_E08* f = s.form;
        // The path motion has to be there before the debut offset is set, because that procedure
        // works out the length of the slide from it.
        s.GivePathMotion(30.0f);
        s.Proc(ENEMY_PROC_SET_PERFORM_MODE, {static_cast<double>(c.mode)});
        s.Proc(ENEMY_PROC_SET_DEBUT_OFFSET, {1, 2, 3});
        // Motion 52 is none of the motions the debut may choose, so finding it afterwards proves
        // that the motion was left alone.
        f->SetMotionLoop(E08MotionAt(52), 0);
        SetScriptGlobalNumber("EX_PARAM1", 0);
        SceneNode* node = Placeholder(s);
        // The node is put away from both the origin and the debut offset. A node still at x = 7
        // was not touched, and one at (1, 2, 3) was placed by the substate.
        node->SetPosition(KaVector{7.0f, 0.0f, 0.0f, 1.0f});
        s.Proc(ENEMY_PROC_SET_SUBSTATE, {E08_SUBSTATE_DEBUT_IDLE});
        EXPECT_EQ(f->GetSubstate(), E08_SUBSTATE_DEBUT_IDLE);
        if (c.motion < 0) {
            EXPECT_EQ(f->GetMotion(), E08MotionAt(52));
            ExpectNear(PlaceholderAt(s), D3DXVECTOR3(7, 0, 0), 1e-5f, "the node stays");
        } else {
            EXPECT_EQ(f->GetMotion(), E08MotionAt(c.motion));
            EXPECT_EQ(f->GetBaseSlot(0).loop, 1);
            ExpectNear(PlaceholderAt(s), D3DXVECTOR3(1, 2, 3), 1e-5f, "the node at the debut offset");
        }
    }
}

TEST(E08Script, DebutSlidesThePlaceholderByTheOffsetOverThePathMotion) {
    E08Scene s;
    ASSERT_NE(s.form, nullptr);
    EnemyForm_E08* f = s.form;
    s.GivePathMotion(30.0f);
    // The offset needs all three components. With two the call is dropped as a whole, so no slide
    // length is stored either.
    s.Proc(ENEMY_PROC_SET_DEBUT_OFFSET, {3, 6});
    EXPECT_FLOAT_EQ(f->GetDebutFrames(), 0.0f) << "two values set nothing";
    // The speed must be set before the offset, since frames and velocity are worked out when the
    // offset arrives: 30 / 2 = 15 frames, and (3, 6, -9) / 15 = (0.2, 0.4, -0.6) per frame.
    s.enemy->SetPathSpeed(2.0f);
    s.Proc(ENEMY_PROC_SET_DEBUT_OFFSET, {3, 6, -9});
    EXPECT_FLOAT_EQ(f->GetDebutFrames(), 15.0f) << "30 frames at speed 2";
    ExpectNear(f->GetDebutVelocity(), D3DXVECTOR3(0.2f, 0.4f, -0.6f), 1e-5f, "offset per frame");
    s.Proc(ENEMY_PROC_SET_SUBSTATE, {E08_SUBSTATE_DEBUTING});
    // The first frame in the substate does not move the node yet, so five frames give four steps:
    // 4 * 0.2 = 0.8 on x, 1.6 on y and -2.4 on z.
    s.Frames(5);
    ExpectNear(PlaceholderAt(s), D3DXVECTOR3(0.8f, 1.6f, -2.4f), 1e-4f, "after 4 frames of slide");
    // This makes 25 frames in all, well past the 15 of the slide. Without a stop at its length the
    // node would overshoot the offset.
    s.Frames(20);
    ExpectNear(PlaceholderAt(s), D3DXVECTOR3(3.0f, 6.0f, -9.0f), 1e-4f, "the slide stops at the offset");
    // Taken after the slide has ended, so an unchanged value later shows that the timer itself
    // stands still and not merely the node.
    const float elapsed = f->GetPathTimer();
    s.Frames(3);
    EXPECT_FLOAT_EQ(f->GetPathTimer(), elapsed) << "past its length the debut does nothing more";
}

// A speed of zero would make the slide endless, and dividing the offset by its length would give
// no usable velocity. The procedure therefore stores a length of 0 and places the node itself,
// before the debuting substate is even entered.
TEST(E08Script, ADebutOverAStoppedPathMotionPutsTheNodeAtTheOffsetAtOnce) {
    E08Scene s;
    ASSERT_NE(s.form, nullptr);
    s.GivePathMotion(30.0f);
    s.enemy->SetPathSpeed(0.0f);
    s.Proc(ENEMY_PROC_SET_DEBUT_OFFSET, {3, 6, -9});
    EXPECT_FLOAT_EQ(s.form->GetDebutFrames(), 0.0f);
    ExpectNear(PlaceholderAt(s), D3DXVECTOR3(3, 6, -9), 1e-5f, "at once");
    s.Proc(ENEMY_PROC_SET_SUBSTATE, {E08_SUBSTATE_DEBUTING});
    s.Frames(3);
    ExpectNear(PlaceholderAt(s), D3DXVECTOR3(3, 6, -9), 1e-5f, "and there it stays");
    // Guards the division: a length of 0 must not leave an infinite or NaN velocity that a later
    // frame could add to the node.
    EXPECT_TRUE(std::isfinite(s.form->GetDebutVelocity().x));
}

TEST(E08Script, ApproachFollowsTheEasedHermiteCurveAndFacesItsTravel) {
    E08SceneOptions options;
    options.at = KaVector{2.0f, 1.0f, -40.0f, 1.0f};
    E08Scene s(options);
    ASSERT_NE(s.form, nullptr);
    EnemyForm_E08* f = s.form;
    // The values are the offset x, y, z and then the time in frames. The end is start plus offset,
    // here -40 + 30 = -10 on z, while the end tangent (0, 0, 10) does not come from the values.
    s.Proc(ENEMY_PROC_START_APPROACH, {0, 0, 30, 20});
    EXPECT_EQ(f->GetSubstate(), E08_SUBSTATE_APPROACHING);
    EXPECT_FLOAT_EQ(f->GetApproachDuration(), 20.0f);
    ExpectNear(f->GetPathStart(), D3DXVECTOR3(2, 1, -40), 1e-5f, "start");
    ExpectNear(f->GetPathEnd(), D3DXVECTOR3(2, 1, -10), 1e-5f, "end");
    ExpectNear(f->GetPathEndTangent(), D3DXVECTOR3(0, 0, 10), 1e-5f, "end tangent");
    s.Frames(10);
    // The share of time, 10 / 20 = 0.5, is raised to the power 1.1 before it enters the curve.
    // That gives about 0.467, so the node is slightly behind an unweighted curve at half time.
    const float e = std::pow(0.5f, 1.1f);
    D3DXVECTOR3 mid;
    // The start tangent is zero and the end tangent points along +z, the same input the form uses.
    // The expected point therefore comes from the shared curve function and not from a copied
    // number.
    const D3DXVECTOR3 p0(2, 1, -40), t0(0, 0, 0), p1(2, 1, -10), t1(0, 0, 10);
    HermiteInterpolate(&mid, &p0, &t0, &p1, &t1, e);
    ExpectNear(PlaceholderAt(s), mid, 1e-3f, "half the time: the eased point");
    s.Frames(10);
    ExpectNear(PlaceholderAt(s), p1, 1e-4f, "at the end");
    // Travelling along +z the node faces +z; standing at the end it keeps that facing.
    const KaMatrix& facing = Placeholder(s)->GetLocalMatrix();
    // Element 10 is the z part of the node's z axis; 1 means that the axis points along world +z,
    // the direction of travel.
    EXPECT_NEAR(facing.m[10], 1.0f, 1e-3f);
    // A node that stands still has no direction of travel, and normalising a zero vector would
    // spoil the matrix. The facing must be kept in that case, hence the finite check on all
    // sixteen elements below.
    s.Frames(5);
    const KaMatrix& kept = Placeholder(s)->GetLocalMatrix();
    EXPECT_NEAR(kept.m[10], 1.0f, 1e-3f);
    for (int32_t i = 0; i < 16; ++i) EXPECT_TRUE(std::isfinite(kept.m[i])) << i;
    ExpectNear(PlaceholderAt(s), p1, 1e-4f, "the approach holds its last point");
}

TEST(E08Script, ApproachValueCountsAndModes) {
    E08Scene s;
    ASSERT_NE(s.form, nullptr);
    EnemyForm_E08* f = s.form;
    s.Proc(ENEMY_PROC_START_APPROACH, {1, 2, 3, 40});
    // A few frames are run so that the timer is no longer zero; otherwise a restart could not be
    // told from a timer that keeps running.
    s.Frames(4);
    const float timer = f->GetPathTimer();
    // Three values: a new offset, the time keeps running from where it was.
    s.Proc(ENEMY_PROC_START_APPROACH, {0, 0, -5});
    EXPECT_FLOAT_EQ(f->GetApproachDuration(), 40.0f);
    EXPECT_FLOAT_EQ(f->GetPathTimer(), timer);
    // Only the difference of end and start is compared, because the first approach may already
    // have carried the node away from where it stood.
    ExpectNear(f->GetPathEnd() - f->GetPathStart(), D3DXVECTOR3(0, 0, -5), 1e-5f, "three values");
    // None: from its place back to its place.
    s.Proc(ENEMY_PROC_START_APPROACH, {});
    ExpectNear(f->GetPathEnd(), f->GetPathStart(), 1e-6f, "no values");
    EXPECT_FLOAT_EQ(f->GetApproachDuration(), 40.0f);
    // A value that is no finite number is refused.
    const D3DXVECTOR3 end = f->GetPathEnd();
    // The refusal covers the whole call: neither the offset nor the valid time of 10 is taken, so
    // the duration stays at 40.
    s.Proc(ENEMY_PROC_START_APPROACH, {std::numeric_limits<double>::quiet_NaN(), 0, 0, 10});
    ExpectNear(f->GetPathEnd(), end, 1e-6f, "a NaN offset");
    EXPECT_FLOAT_EQ(f->GetApproachDuration(), 40.0f);
    // In mode 4 the procedure is ignored.
    s.Proc(ENEMY_PROC_WORLD_TO_CAMERA);
    s.Proc(ENEMY_PROC_SET_PERFORM_MODE, {4});
    s.Proc(ENEMY_PROC_START_APPROACH, {0, 0, 9, 5});
    EXPECT_EQ(f->GetSubstate(), E08_SUBSTATE_IDLE);
    EXPECT_FLOAT_EQ(f->GetApproachDuration(), 40.0f);
}

TEST(E08Script, WorldToCameraReparentsOnceAndKeepsThePlacementInTheWorld) {
  {
    E08SceneOptions options;
    options.at = KaVector{3.0f, -2.0f, -25.0f, 1.0f};
    E08Scene s(options);
    ASSERT_NE(s.form, nullptr);
    // The placement has two levels: the placeholder's node hangs on a parent, and that parent
    // hangs on the root. Only the parent changes its place in the tree, so the placeholder keeps
    // the same parent throughout.
    SceneNode* parent = Placeholder(s)->GetParent();
    ASSERT_NE(parent, nullptr);
    EXPECT_EQ(parent->GetParent(), SceneMgr_GetRootNode());
    KaMatrix before;
    s.enemy->GetWorldMatrix(&before);
    s.Proc(ENEMY_PROC_WORLD_TO_CAMERA);
    EXPECT_EQ(Placeholder(s)->GetParent(), parent);
    EXPECT_EQ(parent->GetParent(), SceneMgr_GetCameraNode());
    KaMatrix after;
    s.enemy->GetWorldMatrix(&after);
    // Elements 12 to 14 are the translation. The world position must survive the change of parent;
    // the rotation is not compared here.
    for (int32_t i = 12; i < 15; ++i) EXPECT_NEAR(after.m[i], before.m[i], 1e-3f) << i;
    EXPECT_EQ(s.form->GetSubstate(), E08_SUBSTATE_IDLE);
    // Counted after the first move. A second call must neither hang the parent under the camera
    // again nor convert the already converted placement once more, which the position check below
    // would show as a jump.
    const int32_t children = SceneMgr_GetCameraNode()->GetChildCount();
    s.Proc(ENEMY_PROC_WORLD_TO_CAMERA);
    EXPECT_EQ(SceneMgr_GetCameraNode()->GetChildCount(), children) << "the parent moves only once";
    s.enemy->GetWorldMatrix(&after);
    for (int32_t i = 12; i < 15; ++i) EXPECT_NEAR(after.m[i], before.m[i], 1e-3f) << i;
  }
    // A camera-path approach moves the placement first.
    E08Scene t;
    ASSERT_NE(t.form, nullptr);
    t.Proc(ENEMY_PROC_SET_PERFORM_MODE, {1});
    t.Proc(ENEMY_PROC_START_APPROACH, {0, 0, 5, 10});
    EXPECT_EQ(Placeholder(t)->GetParent()->GetParent(), SceneMgr_GetCameraNode());
    // The move to the camera alone ends in the idle substate, so the approach has to set its own
    // substate after it. In the other order the approach would be cancelled at once.
    EXPECT_EQ(t.form->GetSubstate(), E08_SUBSTATE_APPROACHING);
}

TEST(E08Script, WorldToCameraInTheMotionModesUsesTheFormsOwnMotion) {
    // Mode 4 places the form's own node at its motion's node 1 in camera space; mode 5 adds that
    // node to the placement. The motion 52 moves node 2 only, so node 1 stays at x = 2.
    for (const int32_t mode : {4, 5}) {
        E08SceneOptions options;
        options.at = KaVector{0.0f, 3.0f, -20.0f, 1.0f};
        E08Scene s(options);
        ASSERT_NE(s.form, nullptr);
        SCOPED_TRACE(testing::Message() << "mode " << mode);
        s.Proc(ENEMY_PROC_SET_PERFORM_MODE, {static_cast<double>(mode)});
        s.form->SetMotionLoop(E08MotionAt(52), 0);
        // Runs the form with its motion for a frame before the move, because both modes read the
        // result of node 1 of that motion.
        s.Frame();
        // Kept as a copy, not a reference, since the procedure may rewrite the node's matrix and
        // the comparison needs the values from before.
        const KaMatrix placeBefore = Placeholder(s)->GetLocalMatrix();
        s.Proc(ENEMY_PROC_WORLD_TO_CAMERA);
        EXPECT_EQ(Placeholder(s)->GetParent()->GetParent(), SceneMgr_GetCameraNode());
        if (mode == 4) {
            // Camera at (0, 0, 10) looking down -z: (2, 0, 0) is (2, 0, -10) in its space.
            const KaMatrix& own = s.form->GetNode()->GetLocalMatrix();
            EXPECT_NEAR(own.m[12], 2.0f, 1e-4f);
            EXPECT_NEAR(own.m[14], -10.0f, 1e-4f);
            // In mode 4 the placement keeps its local numbers although its parent now hangs under
            // the camera; the form's own node carries the camera-space place instead.
            for (int32_t i = 12; i < 15; ++i) EXPECT_FLOAT_EQ(Placeholder(s)->GetLocalMatrix().m[i], placeBefore.m[i]);
        } else {
            // The world placement (0, 3, -20) plus node 1 at (2, 0, 0) is (2, 3, -20). With the
            // camera at z = 10, looking down -z, that becomes (2, 3, -30) in its space.
            const KaMatrix& place = Placeholder(s)->GetLocalMatrix();
            EXPECT_NEAR(place.m[12], 2.0f, 1e-3f) << "the placement moved by node 1";
            EXPECT_NEAR(place.m[13], 3.0f, 1e-3f);
            EXPECT_NEAR(place.m[14], -30.0f, 1e-3f);
        }
    }
}

// The body goes over to the ragdoll and the flames are dropped, while state and hit points stay as
// they were. Code that detects a defeat by either of those will not notice this way of breaking
// up.
TEST(E08Script, MakeItExplodeBreaksTheE08UpWithoutADefeat) {
    E08Scene s;
    ASSERT_NE(s.form, nullptr);
    s.Proc(ENEMY_PROC_MAKE_IT_EXPLODE);
    EXPECT_TRUE(s.form->IsRagdollOn());
    EXPECT_TRUE(s.form->GetEngineEffects().empty());
    EXPECT_EQ(s.form->GetState(), EFS_MOVING);
    EXPECT_EQ(s.events.Count(27), 0) << "no defeat bookkeeping";
    EXPECT_GT(s.enemy->GetHitPoints(), 0.0f);
}

TEST(E08Script, WithdrawDefaultsBySideAndEndsWithRemoval) {
    struct Case {
        float x;
        float endX;
    };
    // The default end lies 20 further out on the side where the E08 stands: 4 gives 24 and -4
    // gives -24. At exactly 0 there is no side and x stays 0. The height is 2 + 55 = 57 in each
    // case.
    const Case cases[] = {{4.0f, 24.0f}, {-4.0f, -24.0f}, {0.0f, 0.0f}};
    for (const Case& c : cases) {
        E08SceneOptions options;
        options.at = KaVector{c.x, 2.0f, -20.0f, 1.0f};
        E08Scene s(options);
        ASSERT_NE(s.form, nullptr);
        SCOPED_TRACE(testing::Message() << "x " << c.x);
        EnemyForm_E08* f = s.form;
        s.Proc(ENEMY_PROC_WITHDRAW);
        EXPECT_EQ(f->GetState(), EFS_TRANSFORM_OUT);
        EXPECT_EQ(f->GetSubstate(), E08_SUBSTATE_ESCAPE);
        EXPECT_FLOAT_EQ(f->GetPathDuration(), 60.0f);
        ExpectNear(f->GetPathEnd(), D3DXVECTOR3(c.endX, 57.0f, -30.0f), 1e-5f, "default end: z is absolute");
        ExpectNear(f->GetPathEndTangent(), D3DXVECTOR3(0, 0, 30), 1e-5f, "default tangent");
        std::vector<int32_t> states;
        struct Recorder {
            std::vector<int32_t>* states;
            void On(int32_t state) { states->push_back(state); }
        } recorder{&states};
        // Added after the withdraw has already set its state, so that change is not recorded and
        // the list must hold nothing but the end state.
        f->AddStateListener(EnemyForm::StateListener(&recorder, &Recorder::On));
        // One frame short of the 60 of the default duration: the E08 must still exist and be
        // nearly at its end. The two frames that follow carry it over the limit.
        s.Frames(59);
        EXPECT_FALSE(s.enemy->IsFinished());
        EXPECT_NEAR(PlaceholderAt(s).y, 57.0f, 0.5f) << "close to the end";
        // The finished E08 leaves the scene with its form: only the enemy record is read after.
        s.Frames(2);
        EXPECT_EQ(states, std::vector<int32_t>{EFS_TRANSFORM_OUT_END});
        EXPECT_TRUE(s.enemy->IsFinished());
    }
}

TEST(E08Script, WithdrawValuesAndAWithdrawDuringAnApproach) {
    E08SceneOptions options;
    options.at = KaVector{-3.0f, 0.0f, -20.0f, 1.0f};
    E08Scene s(options);
    ASSERT_NE(s.form, nullptr);
    EnemyForm_E08* f = s.form;
    s.Proc(ENEMY_PROC_START_APPROACH, {10, 0, 5, 30});
    s.Frames(2);
    s.Proc(ENEMY_PROC_WITHDRAW);
    // A withdraw during an approach starts from the approach's end, (-3, 0, -20) + (10, 0, 5) =
    // (7, 0, -15), and not from where the node has got to. It takes over the end tangent as well,
    // so the two curves join.
    ExpectNear(f->GetPathStart(), D3DXVECTOR3(7, 0, -15), 1e-5f, "the approach's end");
    ExpectNear(f->GetPathStartTangent(), D3DXVECTOR3(0, 0, 10), 1e-5f, "the approach's end tangent");
    EXPECT_LT(f->GetPathEnd().x, f->GetPathStart().x) << "the side follows the node's own x, still negative";
    // The start is at x = 7, but after 2 of 30 frames the node itself is still left of zero, so
    // the side is negative: 7 - 20 = -13.
    EXPECT_FLOAT_EQ(f->GetPathEnd().x, 7.0f - 20.0f);

    // The values are the time and then the end. Its x and y count from the start of the path while
    // z is absolute, which is why only x and y of the start are subtracted below.
    s.Proc(ENEMY_PROC_WITHDRAW, {12, 1, 2, 3});
    EXPECT_FLOAT_EQ(f->GetPathDuration(), 12.0f);
    ExpectNear(f->GetPathEnd() - D3DXVECTOR3(f->GetPathStart().x, f->GetPathStart().y, 0), D3DXVECTOR3(1, 2, 3), 1e-5f,
               "four values");
    ExpectNear(f->GetPathEndTangent(), D3DXVECTOR3(0, 0, 30), 1e-5f, "four values keep the tangent");
    s.Proc(ENEMY_PROC_WITHDRAW, {12, 1, 2, 3, 4, 5, 6});
    ExpectNear(f->GetPathEndTangent(), D3DXVECTOR3(4, 5, 6), 1e-5f, "seven values");
    // One value is only a time, and a time that is not finite leaves the 12 of the earlier call in
    // place. An infinite duration would never reach the removal at its end.
    s.Proc(ENEMY_PROC_WITHDRAW, {std::numeric_limits<double>::infinity()});
    EXPECT_FLOAT_EQ(f->GetPathDuration(), 12.0f) << "an infinite time is refused";
}

TEST(E08Script, LivingStatesBehaviour) {
  {
    E08Scene s;
    ASSERT_NE(s.form, nullptr);
    EnemyForm_E08* f = s.form;
    f->TransformIn(0);
    s.Frames(3);
    EXPECT_EQ(f->GetMotion(), E08MotionAt(50));
    // The frame is compared over five more frames, because a motion that was started only once
    // would have moved on by then.
    const float frame = f->GetMotionFrame();
    s.Frames(5);
    EXPECT_FLOAT_EQ(f->GetMotionFrame(), frame) << "restarted every frame, it stays at its start";
    EXPECT_LE(frame, 1.0f);
    f->SetState(EFS_ATTACK_OUT);
    // The way back to moving hangs on the end of this motion, not on a timer. The checks need it
    // to last longer than 10 frames and to be over after 30.
    f->SetMotion(E08MotionAt(51), 0);
    s.Frames(10);
    EXPECT_EQ(f->GetState(), EFS_ATTACK_OUT);
    s.Frames(20);
    EXPECT_EQ(f->GetState(), EFS_MOVING) << "back to moving once the motion ended";
    // The wave state does not last: the next frame passes the E08 on into its fall. Both falling
    // and fallen are accepted, since it may already be on the ground.
    f->ForceState(EFS_EXPLOSION_WAVE);
    s.Frame();
    EXPECT_NE(f->GetState(), EFS_EXPLOSION_WAVE);
    EXPECT_TRUE(f->GetState() == EFS_FALLING_DOWN || f->GetState() == EFS_FALLEN);
  }
    // A transform-out without a withdraw has no time left: removed on the next frame.
    E08Scene t;
    ASSERT_NE(t.form, nullptr);
    t.form->TransformOut(0);
    t.Frame();
    EXPECT_TRUE(t.enemy->IsFinished());
}

}  // namespace e08_script_test
