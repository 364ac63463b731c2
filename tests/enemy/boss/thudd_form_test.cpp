// The robot form of the tank-and-robot boss: its table, motion re-basing, ground height, walked
// lengths, the fall, the camera move, broken and hidden parts, procedures, waves and mark defeats.
#include <gtest/gtest.h>

#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <cmath>

#include "boss_bench.h"
#include "enemy/boss/thudd_form.h"
#include "enemy/boss/thudd_script.h"
#include "enemy/boss/thudd_shared.h"
#include "enemy/enemy.h"
#include "enemy/enemy_proc.h"
#include "enemy/enemy_rigid_body.h"
#include "enemy/weapon/bullet.h"
#include "enemy/weapon/cannon_thudd.h"
#include "enemy/weapon/weapon_light_gun_void_shriek.h"
#include "game/data_mgr.h"
#include "game/script_globals.h"
#include "objects/articles/custom_missile.h"
#include "objects/attack_mark/attack_mark.h"
#include "physics/collision_shape.h"
#include "physics/contact.h"
#include "player/shot_hit_info.h"
#include "scene/camera/cam_ctrl_services.h"
#include "scene/camera/cam_screen_table_services.h"
#include "scene/collision_obj.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scenegfx/camera/ka_camera.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/model/ka_model.h"
#include "scenegfx/model/ka_object3d.h"
#include "support/framework/print_capture.h"
#include "support/vfx/shock_wave_switch.h"
#include "ui/hud/ui_hp_gauge.h"

using testsupport::CreateEnemy;
using testsupport::DestroyEnemy;
using testsupport::EffectsUnder;
using testsupport::FormBench;
using testsupport::FormBenchOptions;
using testsupport::GroundBox;
using testsupport::PathKey;
using testsupport::PrintCapture;
using testsupport::ShockWaveSwitch;
using testsupport::ThuddBank;
using testsupport::ThuddTankBank;

namespace thudd_form_test {

// The tests below depend on these values: the shake numbers, 60 percent mark wear per wave, and 12
// as the gun's burst pause. The frequency has a fraction on purpose, as the game reads it as an
// integer.
constexpr const char* kThuddScript =
    "THUDD_ATTACKMARK_CAM_SHAKE_FREQUENCY = 8.7 THUDD_ATTACKMARK_CAM_SHAKE_AMPLITUDE = 0.4 "
    "THUDD_ATTACKMARK_CAM_SHAKE_ATTENUATION = 0.2 THUDD_ATTACKMARK_CAM_SHAKE_FRAME = 30 "
    "ENEMY_THUDD_HIT_BY_ENERGY_WAVE_PERCENT = 60 VOIDSHRIEK_FEIGN_ATTACK_CD_TIME = 12 "
    "ENEMY_HP_FACTOR_TWO_PLAYER = 1";

// Motion entries of bank 42.
constexpr int32_t kWalk = 1;    // node 1 from (0, 20, 0) to (10, 20, 0), turning a quarter, 100 frames
constexpr int32_t kStep = 2;    // node 1 from (1, 20, 2) turned 4096 to (5, 20, 2), 50 frames
constexpr int32_t kPose = 3;    // node 1 still at (3, 5, 4)
constexpr int32_t kStand = 4;   // node 1 still at (0, 20, 0)

// The order gives the entry numbers, starting at 1: the first path is kWalk, the fourth kStand. A
// key holds frame, position and angles, with 65536 angle units to a full turn, so 16384 is a
// quarter. A path inserted in the middle shifts the constants above.
std::vector<std::vector<PathKey>> ThuddMotions() {
    return {
        {PathKey{0, {0, 20, 0}, {0, 0, 0}}, PathKey{100, {10, 20, 0}, {0, 16384, 0}}},
        {PathKey{0, {1, 20, 2}, {0, 4096, 0}}, PathKey{50, {5, 20, 2}, {0, 4096, 0}}},
        {PathKey{0, {3, 5, 4}, {0, 0, 0}}, PathKey{200, {3, 5, 4}, {0, 0, 0}}},
        {PathKey{0, {0, 20, 0}, {0, 0, 0}}, PathKey{300, {0, 20, 0}, {0, 0, 0}}},
    };
}

FormBenchOptions ThuddOptions() {
    FormBenchOptions options;
    options.type = kThuddTypeId;
    options.hitPoints = 800.0f;
    options.extraEffects = {155, 345, 367, 406};
    // The robot's motions are in bank 42. The tank's bank is needed by the tests that create a
    // tank beside the robot.
    options.banks = {ThuddBank(ThuddMotions()), ThuddTankBank()};
    options.script = kThuddScript;
    return options;
}

// Compares element by element. A tolerance of 0 asks for equality, which the missing-motion test
// uses to show that nothing was touched.
void ExpectMatrixNear(const KaMatrix& a, const KaMatrix& b, float tolerance) {
    for (int32_t i = 0; i < 16; ++i) EXPECT_NEAR(a.m[i], b.m[i], tolerance) << "element " << i;
}

// Applies a first and b second, so Product(node, path) places a node given relative to the path in
// the world.
KaMatrix Product(const KaMatrix& a, const KaMatrix& b) {
    KaMatrix out;
    KaMatrixMultiplyAffine(&out, &a, &b);
    return out;
}

class ThuddTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(Form(), nullptr); }
    EnemyForm_THUDD* Form() { return dynamic_cast<EnemyForm_THUDD*>(bench.form); }
    KaMotion* Motion(int32_t entry) { return DataMgr_GetNodeMotion(42, entry); }
    ::SceneNode* PathNode() { return bench.enemy->GetPlaceholder()->GetNode(); }
    // Changes the motion through the re-basing call, so the path node may move as well as the
    // motion.
    void Play(int32_t entry, int32_t frames) {
        Form()->IntelligentSetMotion(42, entry);
        bench.Frames(frames);
    }
    // Takes the base form type, so it is not tied to the robot's class. Returns the form's own
    // mark, which the caller must not delete.
    AttackMark* Mark(EnemyForm_Humanoid* form, int32_t part, float hp) {
        AttackMarkInfo info;
        info.hp = hp;
        form->CreateAttackMark(part, info, 0.0f);
        return form->GetAttackMark(part);
    }
    static void Defeat(AttackMark* mark) {
        Contact contact{};
        ShotHitInfo shot;
        shot.player = 0;
        // One point more than the mark has left, so a single shot defeats it whatever its hit
        // points.
        shot.damage = mark->GetHitPoints() + 1.0f;
        mark->HitByShot(RAYCAST_TYPE_PLAYER, contact, shot);
        ASSERT_TRUE(mark->IsDefeated());
    }
    // The wave id is what tells one wave from the next: a second call with the same id does no
    // further wear.
    void Wave(Enemy* enemy, int32_t waveId) {
        const float direction[3] = {0.0f, 0.0f, -1.0f};
        enemy->HitByExplosionWave(0, direction, 2, 50.0f, 1.0f, waveId, true);
    }

    FormBench bench{ThuddOptions()};
};

TEST_F(ThuddTest, TableRowsLookupsAndCaterpillarTilt) {
    const EnemyForm_Humanoid_BodyPart& table = EnemyForm_THUDD_BodyPart::Get();
    EXPECT_EQ(table.GetRecords().size(), 58u);
    struct Row {
        // A shape type of -1 stands for a row without a collision shape. Such parts have a node
        // and an offset but get no body.
        int32_t part, node, shapeType;
        float offset[3];
    } rows[] = {
        {0, 50, COLLISION_SHAPE_CAPSULE, {0, -0.6f, 0}},
        {16, 32, COLLISION_SHAPE_CAPSULE, {1, 0.3f, 0}},
        {3, 25, -1, {0.23f, 0.22f, 0.36f}},
        {149, 22, COLLISION_SHAPE_BOX, {0, 0.5f, -0.8f}},
        {158, 49, -1, {0.07f, -0.9f, 0.55f}},
        {168, 43, COLLISION_SHAPE_BOX, {0, 0.5f, 0}},
        {192, 33, -1, {0, 0, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.part);
        const BodyPartRecord* record = table.FindPart(row.part);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(Form()->GetBodyPartNode(row.part), row.node);
        EXPECT_EQ(record->shape != nullptr ? record->shape->GetType() : -1, row.shapeType);
        for (int32_t i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(record->offset[i], row.offset[i]);
    }
    int32_t angles[3];
    // The two tilted parts carry the caterpillar angle about the first axis; part 153 below serves
    // as the untilted contrast.
    for (const int32_t part : {149, 155}) {
        table.GetPartAngles(part, angles);
        EXPECT_EQ(angles[0], kThuddCaterpillarTilt) << part;
    }
    table.GetPartAngles(153, angles);
    EXPECT_EQ(angles[0], 0);
    // Numbers from 0x10000 up name a node directly and skip the table: 0x10000 + 44 gives node 44.
    EXPECT_EQ(Form()->GetBodyPartNode(0x10000 + 44), 44);
    // An unknown part falls back to node 0 and not to an error value, so a caller cannot tell it
    // from a part that sits on node 0.
    EXPECT_EQ(Form()->GetBodyPartNode(500), 0) << "a part the table lacks";
    EXPECT_EQ(Form()->GetPartBodies().size(), 20u) << "one body per shaped row";
    for (const auto& [part, body] : Form()->GetPartBodies()) EXPECT_EQ(body->GetMask() & 0x00808000u, 0u) << part;
}

TEST_F(ThuddTest, MotionChangeRebasesThePathNodeSoNodeOneContinues) {
    // 110 frames run past the walk's end at 100, so node 1 rests in its end pose when the motion
    // changes.
    Play(kWalk, 110);
    KaMatrix before;
    KaMatrixIdentity(&before);
    // Gives the path node a quarter turn and a shift to (2, 0, -3). With an identity here a wrong
    // multiplication order could go unnoticed.
    KaMatrixRotateYAngSelf(&before, 16384);
    before.m[12] = 2.0f;
    before.m[14] = -3.0f;
    PathNode()->SetLocalMatrix(before);
    KaMatrix oldEnd, newStart;
    // The re-basing must solve newStart * after = oldEnd * before for the new path matrix. The two
    // node poses are fetched here to check that equation from outside.
    Form()->GetMotionNodeMatrix(&oldEnd, Motion(kWalk), Motion(kWalk)->GetEndFrame(), 1);
    Form()->GetMotionNodeMatrix(&newStart, Motion(kStep), Motion(kStep)->GetStartFrame(), 1);

    Form()->IntelligentSetMotion(42, kStep);
    EXPECT_EQ(Form()->GetMotion(), Motion(kStep));
    const KaMatrix after = PathNode()->GetLocalMatrix();
    // Node 1 at the new motion's start, placed by the new path matrix, is where the old one ended.
    ExpectMatrixNear(Product(newStart, after), Product(oldEnd, before), 1e-4f);
    // The stored position has to agree with the re-based path matrix, or the next frame would
    // place the robot from a stale point.
    const KaVector& position = Form()->GetStoredPosition();
    EXPECT_FLOAT_EQ(position.x, after.m[12]);
    EXPECT_FLOAT_EQ(position.y, after.m[13]);
    EXPECT_FLOAT_EQ(position.z, after.m[14]);
    // The stored angles rebuild the new path matrix's turn.
    const SceneNodeRotation angles = Form()->GetStoredAngles();
    KaMatrix turn;
    KaMatrixIdentity(&turn);
    KaMatrixRotateZXYAngSelf(&turn, angles.x, angles.y, angles.z);
    // Compares the nine turn elements and leaves out the translation. The tolerance is wider
    // because whole angle units cannot hold the matrix exactly.
    for (int32_t i : {0, 1, 2, 4, 5, 6, 8, 9, 10}) EXPECT_NEAR(turn.m[i], after.m[i], 1e-3f) << i;
    // The turns about y add up: 16384 for the old path plus 16384 at the walk's end, less 4096 at
    // the step's start, makes 28672 units.
    EXPECT_NE(angles.y, 0) << "the path turned";
}

TEST_F(ThuddTest, MissingMotionPrintsAndPlaysNoneWithoutRebasing) {
    KaMatrix before;
    KaMatrixIdentity(&before);
    before.m[12] = 4.0f;
    struct Case {
        int32_t bank, motion;
        // Just a motion that is asked for and not found prints the message. A bank or motion of -1
        // means no motion and stays silent.
        bool message;
    } cases[] = {{42, 30, true}, {-1, kStep, false}, {42, -1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.motion);
        // Clears the motion left by the row before, so each row starts the walk from nothing.
        Form()->IntelligentSetMotion(-1, -1);
        Form()->IntelligentSetMotion(42, kWalk);
        bench.Frames(5);
        // Set after the walk has started, because a motion change may itself move the path node.
        PathNode()->SetLocalMatrix(before);
        // A copy taken before the call, so that it can be compared with the form's value
        // afterwards.
        const KaVector stored = Form()->GetStoredPosition();
        PrintCapture capture;
        Form()->IntelligentSetMotion(c.bank, c.motion);
        EXPECT_EQ(Form()->GetMotion(), nullptr);
        EXPECT_EQ(capture.Text().find("error: [Thudd_IntelligentSetMotion] Motion(42,30) is NULL.") !=
                      std::string::npos,
                  c.message)
            << capture.Text();
        ExpectMatrixNear(PathNode()->GetLocalMatrix(), before, 0.0f);
        EXPECT_FLOAT_EQ(Form()->GetStoredPosition().x, stored.x);
        EXPECT_FLOAT_EQ(Form()->GetStoredPosition().z, stored.z);
    }
}

TEST_F(ThuddTest, WorldTransAndRefreshTakeTheGroundHeightOrItsFallback) {
    // The pose stands still with node 1 at (3, 5, 4), so the points below can be worked out by
    // hand.
    Play(kPose, 3);
    KaMatrix node;
    Form()->GetNodeMatrix(&node, 1, 1);
    ASSERT_FLOAT_EQ(node.m[12], 3.0f);
    ASSERT_FLOAT_EQ(node.m[13], 5.0f);
    struct Case {
        bool ground;
        float height;
    } cases[] = {{false, kThuddGroundFallback}, {true, 2.0f}};
    // The case without ground has to come first, since the box added for the second one stays in
    // the world.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ground);
        if (c.ground) {
            GroundBox(bench, 2.0f);
            // A frame passes with the box in the world before its height is used.
            bench.Frame();
        }
        Thudd_SetWorldTrans();
        const KaVector& stored = Form()->GetStoredPosition();
        // Taken from the node and not added to the stored point: the second round finds 3 again
        // although the refresh at the end of the first left 6.
        EXPECT_FLOAT_EQ(stored.x, 3.0f);
        EXPECT_NEAR(stored.y, c.height, 1e-4f);
        EXPECT_FLOAT_EQ(stored.z, 4.0f);
        EXPECT_NEAR(Form()->GetWalkOrigin().y, c.height, 1e-4f);
        KaVector enemyAt;
        bench.enemy->GetPathPosition(&enemyAt);
        EXPECT_NEAR(enemyAt.y, c.height, 1e-4f);
        bench.Frame();
        // Base = node 1 placed by the stored point: (3, 5, 4) + (3, h, 4).
        EXPECT_FLOAT_EQ(Form()->GetBasePosition().x, 6.0f);
        EXPECT_NEAR(Form()->GetBasePosition().y, 5.0f + c.height, 1e-4f);
        // Walked lengths ignore the height difference of 5.
        EXPECT_FLOAT_EQ(Thudd_GetTotalWalkedLength(), 5.0f);
        Thudd_SetRoundStartPos();
        // A round start taken at the base point would give 0; the 5 shows that the start lies at
        // the stored point, 3 and 4 units behind.
        EXPECT_FLOAT_EQ(Thudd_GetWalkedLength(), 5.0f);
        // Takes over x from the base point, 6, while the height is looked up again from the ground
        // or its fallback and not taken from the base's y.
        Thudd_RefreshPosition();
        EXPECT_FLOAT_EQ(Form()->GetStoredPosition().x, 6.0f);
        EXPECT_NEAR(Form()->GetStoredPosition().y, c.ground ? 2.0f : kThuddGroundFallback, 1e-4f);
    }
}

TEST(ThuddFall, DropsKeepsLastFrameVelocityAndStopsOnTheGround) {
    struct Case {
        int32_t motion;
        float velocityX;
    } cases[] = {{kStand, 0.0f}, {kWalk, 0.1f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.motion);
        // A bench of its own for each row, so neither the fall nor the ground box of the first
        // carries over into the second.
        FormBench bench{ThuddOptions()};
        GroundBox(bench, 2.0f);
        auto* form = dynamic_cast<EnemyForm_THUDD*>(bench.form);
        ASSERT_NE(form, nullptr);
        form->IntelligentSetMotion(42, c.motion);
        // Leaves the robot in the middle of the walk, which covers 10 units in 100 frames: 0.1 per
        // frame is the speed the fall must inherit. The standing motion gives 0.
        bench.Frames(30);
        const KaVector base = form->GetBasePosition();
        Thudd_StartFall();
        EXPECT_FALSE(Thudd_IsFallEnd());
        // The stored point sits lower than the base by a fixed drop from the first moment, before
        // gravity has acted.
        EXPECT_FLOAT_EQ(form->GetStoredPosition().y, base.y - kThuddFallDrop);
        EXPECT_NEAR(form->GetFallVelocity().x, c.velocityX, 1e-4f);
        EXPECT_FLOAT_EQ(form->GetFallAcceleration().y, -0.02f);
        // The sideways speed is braked to zero over 15 frames: 0.1 / 15 = 0.0067 less on each.
        EXPECT_NEAR(form->GetFallAcceleration().x, -c.velocityX / 15.0f, 1e-5f);
        const KaVector start = form->GetStoredPosition();
        bench.Frame();
        EXPECT_NEAR(form->GetFallVelocity().x, c.velocityX - c.velocityX / 15.0f, 1e-4f);
        // The velocity changes first and moves the point second, so the first step is already 0.1
        // - 0.0067 = 0.0933. The height does the same: 0.02 on the first frame and 0.04 on the
        // second make 0.06.
        EXPECT_NEAR(form->GetStoredPosition().x, start.x + c.velocityX - c.velocityX / 15.0f, 1e-4f);
        EXPECT_NEAR(form->GetStoredPosition().y, start.y - 0.02f, 1e-5f);
        bench.Frame();
        EXPECT_NEAR(form->GetStoredPosition().y, start.y - 0.06f, 1e-5f);
        // Starts at 2 for the two frames already run. After n frames the drop is 0.01 * n * (n +
        // 1): 11.22 at 33 and 11.9 at 34, the first to exceed 13.856 - 2 = 11.856.
        int32_t frames = 2;
        while (!Thudd_IsFallEnd() && frames < 200) {
            bench.Frame();
            ++frames;
        }
        // From 13.856 at 0.02 per frame squared the drop below 2 takes 34 frames.
        EXPECT_EQ(frames, 34);
        // The last step would carry the point to 13.856 - 11.9 = 1.956; it is put back onto the
        // ground at 2.
        EXPECT_NEAR(form->GetStoredPosition().y, 2.0f, 1e-4f);
        KaVector enemyAt;
        bench.enemy->GetPathPosition(&enemyAt);
        EXPECT_NEAR(enemyAt.y, 2.0f, 1e-4f);
    }
}

TEST_F(ThuddTest, FallWithoutGroundStopsAtTheFallbackHeight) {
    Play(kStand, 3);
    Thudd_StartFall();
    // Long enough to drop 0.01 * 60 * 61 = 36.6 units, so the height found below is where the fall
    // was stopped and not a point on its way.
    bench.Frames(60);
    EXPECT_TRUE(Thudd_IsFallEnd());
    EXPECT_FLOAT_EQ(Form()->GetStoredPosition().y, kThuddGroundFallback);
}

TEST(ThuddWithoutRobot, EndTestsTrueAndGettersZero) {
    ASSERT_EQ(g_ThuddForm, nullptr);
    // The end questions say yes without a robot, so a script waiting for one of them does not wait
    // for ever.
    EXPECT_TRUE(Thudd_IsFallEnd());
    EXPECT_TRUE(Thudd_IsCameraMoveToEnd());
    EXPECT_EQ(Thudd_GetDistanceToCamera(), 0.0f);
    EXPECT_EQ(Thudd_GetWalkedLength(), 0.0f);
    EXPECT_EQ(Thudd_GetTotalWalkedLength(), 0.0f);
    Thudd_StartFall();
    // The bar belongs to the robot's fight, so with no robot none may be created.
    Thudd_CreateHpGauge();
    EXPECT_EQ(g_ThuddHpGauge, nullptr);
}

TEST_F(ThuddTest, CameraMoveReachesItsGoalAfterTheFrames) {
    Play(kStand, 2);
    // A copy of the base point: the goals are measured from it, and each row puts the camera back
    // to it.
    const KaVector base = Form()->GetBasePosition();
    struct Case {
        float frames;
        // The number of frames the move still counts as running. Times of 0 and -5 finish inside
        // the call, so their loop body never runs.
        int32_t framesActive;
    } cases[] = {{20.0f, 20}, {1.0f, 1}, {0.0f, 0}, {-5.0f, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames);
        Thudd_StartCameraMoveTo(8.0f, c.frames);
        for (int32_t i = 0; i < c.framesActive; ++i) {
            // Checked before each frame, so the move may not end early; the check after the loop
            // makes sure that it does not end late.
            EXPECT_FALSE(Thudd_IsCameraMoveToEnd()) << i;
            bench.Frame();
        }
        EXPECT_TRUE(Thudd_IsCameraMoveToEnd());
        EXPECT_NEAR(Form()->GetCameraMovePosition().z, base.z + 8.0f, 1e-4f);
        EXPECT_NEAR(Form()->GetCameraMovePosition().y, base.y, 1e-4f);
        // The look point lies one unit nearer the robot than the eye, so the camera faces the
        // base: 8 - 1 = 7.
        EXPECT_NEAR(Form()->GetCameraMoveTarget().z, base.z + 7.0f, 1e-4f);
        KaVector eye;
        CameraTable_GetCamera(9)->GetPosition(&eye);
        EXPECT_NEAR(eye.z, base.z + 8.0f, 1e-4f);
        // Takes the game camera away from the goal. Without this the rows after the first would
        // find it already there and pass without a move.
        CameraTable_GetCamera(9)->SetPosition(&base);
    }
    PrintCapture capture;
    // The NaN is refused with a message and no move begins, which is why the end question is true
    // straight away.
    Thudd_StartCameraMoveTo(std::nanf(""), 10.0f);
    EXPECT_TRUE(Thudd_IsCameraMoveToEnd());
    EXPECT_NE(capture.Text().find("camera move refused"), std::string::npos);
}

TEST_F(ThuddTest, BrokenPartLeavesTheWorldAndItsFragmentLeadsTheModel) {
    // Fetched before the break, because the checks below are about what becomes of this body.
    RigidBody* old = Form()->GetPartBodies().at(16);
    Thudd_BodyPartBreak(16, 0.0f, 5.0f, 0.0f);
    ASSERT_EQ(Form()->GetFragments().count(16), 1u);
    // The old body keeps its library object, but with no group, no mask, simulation switched off
    // and no contact response it takes no further part in the physics.
    EXPECT_EQ(old->GetGroup(), 0u);
    EXPECT_EQ(old->GetMask(), 0u);
    ASSERT_NE(old->GetLibraryBody(), nullptr);
    EXPECT_EQ(old->GetLibraryBody()->getActivationState(), DISABLE_SIMULATION);
    EXPECT_NE(old->GetLibraryBody()->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE, 0);
    FragmentRigidBody* fragment = Form()->GetFragments().at(16);
    EXPECT_FLOAT_EQ(fragment->GetGravityScale(), 0.5f);
    ASSERT_NE(fragment->GetLibraryBody(), nullptr);
    EXPECT_NEAR(fragment->GetLibraryBody()->getInvMass(), 1.0f / 500.0f, 1e-7f);
    // Read before a frame runs, while the speed is still the one given to the break and gravity
    // has not changed it.
    EXPECT_NEAR(fragment->GetLibraryBody()->getLinearVelocity().y(), 5.0f, 1e-4f);
    // The same shape object as in the part table, shared and not copied, so the fragment must not
    // delete it.
    EXPECT_EQ(fragment->GetShape(), EnemyForm_THUDD_BodyPart::Get().FindPart(16)->shape);
    bench.Frame();
    // Node 32 is the one the table gives for part 16. From the next frame the model's node takes
    // its place from the falling fragment.
    EXPECT_EQ(Form()->GetNodeOverrides()[32].type, 1) << "the arm's node follows the fragment";

    PrintCapture capture;
    // Part 3 is a row without a shape, so there is no body to break. The call prints this and adds
    // no fragment, as does the speed that is not a number.
    Thudd_BodyPartBreak(3, 0.0f, 0.0f, 0.0f);
    Thudd_BodyPartBreak(11, std::nanf(""), 0.0f, 0.0f);
    EXPECT_EQ(Form()->GetFragments().size(), 1u);
    EXPECT_NE(capture.Text().find("part 3 has no body"), std::string::npos);
    EXPECT_NE(capture.Text().find("not finite"), std::string::npos);
}

TEST_F(ThuddTest, HiddenLaunchersAndArmCollapseEveryFrame) {
    struct Case {
        int32_t which;
        int32_t node;
        int32_t part;
    } cases[] = {{0, 5, 153}, {1, 49, 159}, {2, -1, -1}};
    // The rows run on one form and a hidden launcher stays hidden, so the expectations build up
    // from row to row.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.which);
        Thudd_HideMissileLauncher(c.which);
        // Changes the motion and runs frames after the hiding, to show that the new pose does not
        // bring the launcher back.
        Play(kWalk, 3);
        for (const int32_t part : {153, 159}) {
            auto* collision = dynamic_cast<CollisionObj*>(Form()->GetPartBodies().at(part)->GetOwner());
            ASSERT_NE(collision, nullptr);
            // From the second row on part 153 is still off from the first, and in the last row
            // both are; value 2 names no node and no part of its own.
            const bool hidden = part == c.part || (c.which != 0 && part == 153) || (c.which == 2 && part == 159);
            EXPECT_EQ(collision->IsEnabled(), !hidden) << part;
        }
        if (c.node < 0) continue;
        KaMatrix matrix;
        Form()->GetNodeMatrix(&matrix, c.node, 0);
        EXPECT_EQ(Form()->GetNodeOverrides()[c.node].type, 0);
        // Element 15 is left out. With the rest at zero each point of the part falls onto one
        // spot, so nothing of it is seen.
        for (int32_t i = 0; i < 15; ++i) EXPECT_EQ(matrix.m[i], 0.0f) << i;
    }
    // An override type of -1 means the node follows its motion, 0 that it is collapsed. The arm
    // must be untouched until its own call.
    EXPECT_EQ(Form()->GetNodeOverrides()[8].type, -1);
    Thudd_HideLeftArm();
    Play(kStep, 2);
    EXPECT_EQ(Form()->GetNodeOverrides()[8].type, 0);
}

TEST_F(ThuddTest, HpMovesBetweenTheFormsTruncated) {
    bench.enemy->SetHitPoints(345.7f);
    Thudd_SetHumanoidHp();
    // With no tank to read from, the robot gets the fixed 1000 whatever it had before.
    EXPECT_FLOAT_EQ(bench.enemy->GetHitPoints(), 1000.0f) << "no tank";
    Enemy* tank = CreateEnemy(9, kThuddTankTypeId, 900.0f);
    ASSERT_NE(tank, nullptr);
    tank->SetHitPoints(12.9f);
    Thudd_SetHumanoidHp();
    // Cut off and not rounded: 12.9 gives 12, where rounding would give 13.
    EXPECT_FLOAT_EQ(bench.enemy->GetHitPoints(), 12.0f);
    bench.enemy->SetHitPoints(345.7f);
    Thudd_SetTankHp();
    EXPECT_FLOAT_EQ(tank->GetHitPoints(), 345.0f);
    DestroyEnemy(tank);
    bench.Frame();
}

TEST_F(ThuddTest, OneGaugeFedByBothFormsWhileItExists) {
    Enemy* tank = CreateEnemy(9, kThuddTankTypeId, 900.0f);
    ASSERT_NE(tank, nullptr);
    Thudd_CreateHpGauge();
    UIHPGauge* gauge = g_ThuddHpGauge;
    ASSERT_NE(gauge, nullptr);
    EXPECT_EQ(gauge->GetKind(), 2);
    Thudd_CreateHpGauge();
    EXPECT_EQ(g_ThuddHpGauge, gauge) << "a second create keeps the bar";
    bench.enemy->SetHitPoints(500.6f);
    tank->SetHitPoints(300.0f);
    // Both forms write to the one bar on each frame, so one node is switched off at a time to see
    // what the other writes.
    bench.enemy->GetNode()->SetEnabled(false);
    bench.Frame();
    EXPECT_EQ(gauge->GetTargetHp(), 300u) << "only the tank feeds while the robot's node is off";
    bench.enemy->GetNode()->SetEnabled(true);
    tank->GetNode()->SetEnabled(false);
    bench.Frame();
    // 500.6 is shown as 500: the value is truncated.
    EXPECT_EQ(gauge->GetTargetHp(), 500u);
    bench.enemy->SetHitPoints(-4.0f);
    bench.Frame();
    // A negative life must be held at 0 before it becomes unsigned, or the bar would show a huge
    // number.
    EXPECT_EQ(gauge->GetTargetHp(), 0u);
    Thudd_DestroyHpGauge();
    EXPECT_EQ(g_ThuddHpGauge, nullptr);
    tank->GetNode()->SetEnabled(true);
    // Both forms run two more frames without a bar, so their updates have to cope with the null
    // pointer.
    bench.Frames(2);
    DestroyEnemy(tank);
    bench.Frame();
}

TEST_F(ThuddTest, FeignShotNeedsFourParameters) {
    // The first row gives all three direction values but a count of 3, so it is the count and not
    // the missing speed variable that the proc goes by.
    struct Case {
        const char* script;
        bool fired;
    } cases[] = {{"EX_PARAM_NUM = 3 EX_PARAM1 = 0 EX_PARAM2 = 0 EX_PARAM3 = -20", false},
                 {"EX_PARAM_NUM = 4 EX_PARAM1 = 0 EX_PARAM2 = 0 EX_PARAM3 = -20 EX_PARAM4 = 3", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        bench.rig.Script(c.script);
        const size_t before = EffectsUnder(SceneMgr_GetRootNode()).size();
        Form()->CallProc(enemy::ENEMY_PROC_FEIGN_ATTACK_TO_COBOT);
        const std::vector<PlixEffect*> effects = EffectsUnder(SceneMgr_GetRootNode());
        ASSERT_EQ(effects.size(), before + (c.fired ? 1u : 0u));
        if (!c.fired) continue;
        auto* bullet = dynamic_cast<Bullet*>(effects.back());
        ASSERT_NE(bullet, nullptr);
        const KaVector& v = bullet->GetVelocityPerFrame();
        // The first three parameters give the direction and the fourth the speed, so the
        // velocity's length is 3 per frame however the shot is aimed.
        EXPECT_NEAR(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), 3.0f, 1e-4f);
    }
}

TEST_F(ThuddTest, MissileProcAppendsAndPatternProcTogglesOnlyAThuddGun) {
    Play(kStand, 2);
    // Called twice to show that a new missile joins the list and does not replace the one before.
    Form()->CallProc(enemy::ENEMY_PROC_CUSTOM_MISSILE_FIRE);
    Form()->CallProc(enemy::ENEMY_PROC_CUSTOM_MISSILE_FIRE);
    ASSERT_EQ(Form()->GetMissiles().size(), 2u);
    KaMatrix node;
    Form()->GetNodeMatrix(&node, kThuddLeftLauncherNode, 1);
    const KaMatrix& start = Form()->GetMissiles().back()->GetStartMatrix();
    // The missile starts one unit above the left launcher's node, which keeps its start clear of
    // the node point itself.
    EXPECT_FLOAT_EQ(start.m[13], node.m[13] + 1.0f);

    auto* gun = dynamic_cast<WeaponEnemyLightGunThudd*>(Form()->GetWeapon());
    ASSERT_NE(gun, nullptr);
    EXPECT_FLOAT_EQ(gun->m_BurstInterval, 12.0f) << "the burst pause of VOIDSHRIEK_FEIGN_ATTACK_CD_TIME";
    EXPECT_FALSE(gun->IsSprayPattern());
    // Each call flips the pattern, so a second call brings back the first one.
    Form()->CallProc(enemy::ENEMY_PROC_THUDD_CHANGE_WEAPON);
    EXPECT_TRUE(gun->IsSprayPattern());
    Form()->CallProc(enemy::ENEMY_PROC_THUDD_CHANGE_WEAPON);
    EXPECT_FALSE(gun->IsSprayPattern());
    KaMatrix identity;
    KaMatrixIdentity(&identity);
    // A weapon of another type must pass through the proc unchanged. The gun pointer above is not
    // used again once the weapon has been replaced.
    auto* cannon = new Cannon_Thudd(Form(), 16, identity);
    Form()->SetWeapon(cannon);
    Form()->CallProc(enemy::ENEMY_PROC_THUDD_CHANGE_WEAPON);
    EXPECT_EQ(Form()->GetWeapon(), cannon);
}

TEST_F(ThuddTest, WaveWearsTheMarksNotTheRobot) {
    ShockWaveSwitch shockWave;
    shockWave.Set(true);
    AttackMark* a = Mark(Form(), 1, 100.0f);
    AttackMark* b = Mark(Form(), 2, 100.0f);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    Wave(bench.enemy, 7);
    // 60 percent of 100 is taken off each mark, not the wave's own damage of 50, and the robot's
    // life stays at 800.
    EXPECT_FLOAT_EQ(a->GetHitPoints(), 40.0f);
    EXPECT_FLOAT_EQ(b->GetHitPoints(), 40.0f);
    EXPECT_FLOAT_EQ(bench.enemy->GetHitPoints(), 800.0f);
    EXPECT_EQ(shockWave.Wave()->GetMarkBroken(), 0);
    // A wave may reach the robot on several frames; its id makes it count once.
    Wave(bench.enemy, 7);
    EXPECT_FLOAT_EQ(a->GetHitPoints(), 40.0f) << "the same wave again";
    Wave(bench.enemy, 8);
    // The second wave takes another 60 from the 40 left. Were the percentage taken from what is
    // left, 16 would remain and the mark would stand.
    EXPECT_TRUE(a->IsDefeated());
    EXPECT_NE(shockWave.Wave()->GetMarkBroken(), 0);
    EXPECT_FLOAT_EQ(bench.enemy->GetHitPoints(), 800.0f);
}

TEST(ThuddShake, HalvedOnlyStrictlyNearerThanTen) {
    // Needed although no form is used directly: the shake values come from the script variables
    // this bench sets.
    FormBench bench{ThuddOptions()};
    struct Case {
        float distance;
        float scale;
    } cases[] = {{0.0f, 0.5f}, {9.99f, 0.5f}, {10.0f, 1.0f}, {40.0f, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        const KaVector shake = ThuddAttackMarkShake(c.distance);
        // 8.7 becomes 8 before the scale is applied, so a near shake has a frequency of 4 and not
        // 4.35.
        EXPECT_FLOAT_EQ(shake.x, 8.0f * c.scale) << "the frequency is read as an integer";
        EXPECT_FLOAT_EQ(shake.y, 0.4f * c.scale);
        EXPECT_FLOAT_EQ(shake.z, 0.2f * c.scale);
        // The fourth component is not scaled by distance.
        EXPECT_FLOAT_EQ(shake.w, 1.0f);
    }
}

TEST_F(ThuddTest, MarkDefeatShakesAndCallsTheScriptOnlyWhenDefined) {
    AttackMark* first = Mark(Form(), 2, 10.0f);
    ASSERT_NE(first, nullptr);
    Defeat(first);
    // The script has no such function yet. The defeat must skip the call without an error and
    // still start the shake.
    EXPECT_TRUE(IsScriptGlobalNil("THUDD_DEFEATED_PART"));
    KaVector shake;
    float frames = 0.0f;
    ASSERT_NE(CamCtrlMgr_GetShake(&shake, &frames, nullptr, nullptr), 0);
    EXPECT_FLOAT_EQ(frames, 30.0f);
    // Defined in the middle of the test, so the function is looked up at each defeat and not once
    // when the robot is made.
    bench.rig.Script("function Thudd_OnAttackMarkDefeated(part) THUDD_DEFEATED_PART = part end");
    AttackMark* second = Mark(Form(), 160, 10.0f);
    ASSERT_NE(second, nullptr);
    Defeat(second);
    // The script receives the number of the defeated part, 160, and not the mark's place in a
    // list.
    EXPECT_EQ(GetScriptGlobalInt("THUDD_DEFEATED_PART"), 160);
}

TEST_F(ThuddTest, ExternalCameraModeKeepsTheGameCameraUnrolled) {
    KaCamera* camera = CameraTable_GetCamera(9);
    ASSERT_NE(camera, nullptr);
    struct Case {
        int32_t mode;
        bool cleared;
    } cases[] = {{1, false}, {3, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        CamCtrlMgr_SetControlMode(c.mode, 0, 0.0f);
        // Set again for each mode, as a roll already at 0 would make the second row pass without
        // being cleared.
        camera->SetRoll(2000);
        bench.Frame();
        // Starts at -1, so a getter that wrote nothing could not pass for a cleared roll.
        int32_t roll = -1;
        camera->GetRoll(&roll);
        EXPECT_EQ(roll == 0, c.cleared) << roll;
    }
    CamCtrlMgr_SetControlMode(1, 0, 0.0f);
}

}  // namespace thudd_form_test
