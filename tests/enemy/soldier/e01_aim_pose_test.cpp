// The soldiers' aim pose: the aim-motion blend by the horizontal angle to the target, the waist
// pitch, and the head and gun shoulder turned toward the target with their weights.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "enemy/aim_target.h"
#include "enemy/enemy.h"
#include "enemy/enemy_enums.h"
#include "enemy/soldier/e01_aim_pose.h"
#include "enemy/soldier/e01_form.h"
#include "game/game_math.h"
#include "scene/entity/motion_slot.h"
#include "scene/node/scene_node.h"
#include "scenegfx/model/ka_object3d.h"
#include "support/enemy/soldier/soldier_scene.h"

using namespace enemy;
using testsupport::DefaultSoldierMotions;
using testsupport::SoldierMotion;
using testsupport::SoldierMotionAt;
using testsupport::SoldierScene;

namespace e01_aim_pose_test {

constexpr float kQuarter = 3.14159265358979f / 4.0f;  // 45 degrees
constexpr int32_t kWaistBone = 3;
constexpr int32_t kHeadBone = 9;
constexpr int32_t kShoulderBone = 11;
constexpr int32_t kGunArmBone = 12;

// A fixed point the test owns; the form's release does nothing.
class FixedTarget : public AimTarget {
public:
    void Release() override {}
    bool IsValid() const override { return true; }
    float* GetPosition(float out[3]) override {
        out[0] = at.x;
        out[1] = at.y;
        out[2] = at.z;
        return out;
    }
    void SetJitter(float) override {}
    D3DXVECTOR3 at{0.0f, 0.0f, 0.0f};
};

// The stand (pose 0) attacking and attack-in motions besides the defaults.
std::vector<SoldierMotion> AimMotions() {
    std::vector<SoldierMotion> motions = DefaultSoldierMotions();
    for (int32_t index = 19; index <= 30; ++index) motions.push_back(SoldierMotion{index, 2, 30.0f, 1.0f, 0});
    return motions;
}

D3DXMATRIX EnemyWorld(const SoldierScene& s) {
    KaMatrix world;
    s.enemy->GetWorldMatrix(&world);
    return D3DXMatrixOf(world);
}

D3DXVECTOR3 Row(const D3DXMATRIX& m, int32_t row) {
    return D3DXVECTOR3(m.m[row][0], m.m[row][1], m.m[row][2]);
}

D3DXVECTOR3 Unit(const D3DXVECTOR3& v) {
    D3DXVECTOR3 out;
    D3DXVec3Normalize(&out, &v);
    return out;
}

// A point given in the soldier's frame (x right, y up, z forward) in the world.
D3DXVECTOR3 InSoldierFrame(const SoldierScene& s, float x, float y, float z) {
    const D3DXMATRIX e = EnemyWorld(s);
    return Row(e, 3) + Unit(Row(e, 0)) * x + Unit(Row(e, 1)) * y + Unit(Row(e, 2)) * z;
}

// A posed bone followed by the enemy's world matrix.
D3DXMATRIX BoneInWorld(const SoldierScene& s, int32_t bone) {
    KaMatrix pose;
    s.form->GetNodeMatrix(&pose, bone, 1);
    const D3DXMATRIX local = D3DXMatrixOf(pose);
    const D3DXMATRIX world = EnemyWorld(s);
    D3DXMATRIX out;
    D3DXMatrixMultiply(&out, &local, &world);
    return out;
}

int32_t OverrideType(const SoldierScene& s, int32_t bone) {
    const KaNodeOverride* overrides = s.form->GetNodeOverrides();
    return overrides != nullptr ? overrides[bone].type : -1;
}

D3DXMATRIX OverrideMatrix(const SoldierScene& s, int32_t bone) {
    KaMatrix m;
    s.form->GetNodeMatrix(&m, bone, 0);
    return D3DXMatrixOf(m);
}

void ExpectNearVector(const D3DXVECTOR3& a, const D3DXVECTOR3& b, float tolerance, const char* what) {
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

// The turn angle of a (not necessarily unit) rotation quaternion.
float TurnAngle(const D3DXQUATERNION& q) {
    const float length = D3DXQuaternionLength(&q);
    return 2.0f * std::acos(std::fmin(1.0f, std::fabs(q.w) / length));
}

// Scenes of both soldiers, standing (pose 0) and turned by a quarter round or not.
struct SceneCase {
    int32_t type;
    int32_t yaw;
};
constexpr SceneCase kScenes[] = {
    {ENEMY_FORM_TYPE_E01, 0},
    {ENEMY_FORM_TYPE_E01, 16384},
    {ENEMY_FORM_TYPE_E03, -8192},
};

std::unique_ptr<SoldierScene> MakeScene(const SceneCase& c) {
    auto s = std::make_unique<SoldierScene>(c.type, AimMotions(), KaVector{3.0f, 1.0f, -2.0f, 1.0f},
                                            SceneNodeRotation{0, c.yaw, 0});
    if (s->form != nullptr) s->enemy->SetPose(0);
    return s;
}

TEST(E01AimPose, VariantsAndBlendByAngleWithZeroOnTheNegativeRows) {
    struct Case {
        float quarters;  // the angle in steps of 45 degrees
        int32_t first, second;
        float t;
    };
    const Case cases[] = {
        {0.0f, 0, 5, 0.0f},
        {1e-6f, 0, 1, 0.0f},
        {2.0f / 3.0f, 0, 1, 2.0f / 3.0f},
        {1.0f, 0, 1, 1.0f},
        {1.0f + 1.0f / 9.0f, 1, 2, 1.0f / 9.0f},
        {2.0f, 1, 2, 1.0f},
        {2.5f, 2, 3, 0.5f},
        {3.0f, 2, 3, 1.0f},
        {3.0f + 7.0f / 9.0f, 3, 4, 7.0f / 9.0f},
        {4.0f, 3, 4, 1.0f},
        {-1e-6f, 0, 5, 0.0f},
        {-4.0f / 9.0f, 0, 5, 4.0f / 9.0f},
        {-1.0f, 0, 5, 1.0f},
        {-(1.0f + 1.0f / 3.0f), 5, 6, 1.0f / 3.0f},
        {-(2.0f + 2.0f / 9.0f), 6, 7, 2.0f / 9.0f},
        {-3.0f, 6, 7, 1.0f},
        {-(3.0f + 1.0f / 3.0f), 7, 8, 1.0f / 3.0f},
        {-4.0f, 7, 8, 1.0f},
    };
    for (const Case& c : cases) {
        const E01AimBlend b = E01AimVariants(c.quarters * kQuarter);
        EXPECT_EQ(b.first, c.first) << c.quarters;
        EXPECT_EQ(b.second, c.second) << c.quarters;
        EXPECT_NEAR(b.t, c.t, 1e-5f) << c.quarters;
    }
    const E01AimBlend nan = E01AimVariants(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(nan.first, 0);
    EXPECT_EQ(nan.second, 5);
    EXPECT_EQ(nan.t, 0.0f);
}

TEST(E01AimPose, ShortestArcTurnsOneDirectionOntoTheOther) {
    const D3DXVECTOR3 z(0.0f, 0.0f, 1.0f);
    const D3DXVECTOR3 targets[] = {{0.0f, 0.0f, 3.0f},
                                   {2.0f, 0.0f, 0.0f},
                                   {1.0f, -2.0f, 0.5f},
                                   {0.0f, 0.0f, -1.0f},
                                   {-0.3f, 4.0f, -2.0f}};
    for (const D3DXVECTOR3& to : targets) {
        D3DXQUATERNION q;
        QuaternionShortestArc(&q, z * 2.0f, to);
        EXPECT_NEAR(D3DXQuaternionLength(&q), 1.0f, 1e-5f);
        D3DXMATRIX turn;
        D3DXMatrixRotationQuaternion(&turn, &q);
        D3DXVECTOR3 turned;
        D3DXVec3TransformNormal(&turned, &z, &turn);
        ExpectNearVector(turned, Unit(to), 1e-5f, "turned onto the target");
        // The shortest arc turns by exactly the angle between the directions.
        const D3DXVECTOR3 unit = Unit(to);
        EXPECT_NEAR(TurnAngle(q), std::acos(D3DXVec3Dot(&z, &unit)), 1e-3f);
    }
    D3DXQUATERNION none;
    QuaternionShortestArc(&none, z, D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(none.w, 1.0f);
    EXPECT_EQ(none.x * none.x + none.y * none.y + none.z * none.z, 0.0f);
}

TEST(E01AimPose, AttackSlotsBlendTheTwoVariantsOfTheTargetsDirection) {
    struct Case {
        int32_t state;
        float x, z;  // target in the soldier's frame, at its height
        int32_t motion0;
        float weight0;
        int32_t motion1;  // -1: slot 1 empty
        float weight1;
        float angle;  // expected aim value in steps of 45 degrees
    };
    const float s30 = 10.0f * std::sin(kQuarter * 2.0f / 3.0f),
                c30 = 10.0f * std::cos(kQuarter * 2.0f / 3.0f);
    const Case cases[] = {
        // Straight ahead: variant 0 alone, variant 5 at weight 0.
        {EFS_ATTACKING, 0.0f, 10.0f, 19, 1.0f, 24, 0.0f, 0.0f},
        {EFS_ATTACK_IN, 0.0f, 10.0f, 25, 1.0f, 30, 0.0f, 0.0f},
        // 30 degrees to the +X side: variants 0 and 1.
        {EFS_ATTACKING, s30, c30, 19, 1.0f / 3.0f, 21, 2.0f / 3.0f, 2.0f / 3.0f},
        {EFS_ATTACK_IN, s30, c30, 25, 1.0f / 3.0f, 27, 2.0f / 3.0f, 2.0f / 3.0f},
        // 60 degrees to the -X side: variants 5 and 6.
        {EFS_ATTACKING, -c30, s30, 24, 2.0f / 3.0f, 22, 1.0f / 3.0f, -4.0f / 3.0f},
        // Behind: variants 3 and 4 (or 7 and 8) share one motion.
        {EFS_ATTACKING, 0.5f, -10.0f, 20, 1.0f, -1, 0.0f, 4.0f - 0.0637f},
        {EFS_ATTACKING, -0.5f, -10.0f, 23, 1.0f, -1, 0.0f, -(4.0f - 0.0637f)},
        // Straight behind counts as the -X side.
        {EFS_ATTACKING, 0.0f, -10.0f, 23, 1.0f, -1, 0.0f, -4.0f},
    };
    for (const SceneCase& sc : kScenes) {
        FixedTarget target;  // outlives the scene, whose form lets it go
        auto s = MakeScene(sc);
        ASSERT_NE(s->form, nullptr);
        s->form->SetAimTarget(1, &target);
        for (const Case& c : cases) {
            s->form->SetState(c.state);
            s->form->SetHeadShoulderWaistLink(1, 1);
            s->form->SetSlotMotion(0, SoldierMotionAt(192));
            s->form->SetSlotFrame(0, 7.5f);
            s->form->SetSlotMotion(1, SoldierMotionAt(210));
            s->form->SetSlotLoop(0, 0);
            target.at = InSoldierFrame(*s, c.x, 0.0f, c.z);
            s->form->AdjustPose();
            const std::string what = "type " + std::to_string(sc.type) + " yaw " + std::to_string(sc.yaw) +
                                     " state " + std::to_string(c.state) + " at " + std::to_string(c.x) +
                                     ", " + std::to_string(c.z);
            EXPECT_NEAR(s->form->GetAimBlendValue(), c.angle * kQuarter, 2e-3f) << what;
            const MotionSlot& slot0 = s->form->GetBaseSlot(0);
            const MotionSlot& slot1 = s->form->GetBaseSlot(1);
            const int32_t loop = c.state == EFS_ATTACKING ? 1 : 0;
            EXPECT_EQ(slot0.motion, SoldierMotionAt(c.motion0)) << what;
            EXPECT_NEAR(slot0.weight, c.weight0, 1e-4f) << what;
            EXPECT_EQ(slot0.loop, loop) << what;
            if (c.motion1 < 0) {
                EXPECT_EQ(slot1.motion, nullptr) << what;
            } else {
                EXPECT_EQ(slot1.motion, SoldierMotionAt(c.motion1)) << what;
                EXPECT_NEAR(slot1.weight, c.weight1, 1e-4f) << what;
                EXPECT_EQ(slot1.loop, loop) << what;
                EXPECT_EQ(slot1.frame, 7.5f) << what << ": the two motions share one frame";
            }
        }
    }
}

TEST(E01AimPose, TheAimValueFollowsThroughTheWeightAndOnlyTheAttackStatesChangeMotions) {
    FixedTarget target;  // outlives the scene, whose form lets it go
    SoldierScene s(ENEMY_FORM_TYPE_E01, AimMotions());
    ASSERT_NE(s.form, nullptr);
    s.enemy->SetPose(0);
    target.at = InSoldierFrame(s, 10.0f, 0.0f, 0.0f);  // 90 degrees to the +X side
    s.form->SetAimTarget(1, &target);
    s.form->SetHeadShoulderWaistLink(0, 1);
    s.form->SetState(EFS_MOVING);
    KaMotion* walk = SoldierMotionAt(210);
    s.form->SetSlotMotion(0, walk);
    s.form->SetSlotWeight(0, 0.75f);
    s.form->SetSlotMotion(1, nullptr);
    s.form->SetHeadShoulderWaistLink(1, 0);
    const float a = 2.0f * kQuarter;
    struct Step {
        float aim, weight;
    };
    // Weight 0 leaves the value; then angle x w + value x (1 - w), the weight rising by 0.1.
    const Step rising[] = {{0.0f, 0.1f}, {0.1f * a, 0.2f}, {0.28f * a, 0.3f}, {0.496f * a, 0.4f}};
    for (const Step& step : rising) {
        s.form->AdjustPose();
        EXPECT_NEAR(s.form->GetAimBlendValue(), step.aim, 1e-4f);
        EXPECT_NEAR(s.form->GetHeadShoulderWaistWeight(), step.weight, 1e-5f);
        EXPECT_EQ(s.form->GetBaseSlot(0).motion, walk) << "no motion change while moving";
        EXPECT_EQ(s.form->GetBaseSlot(0).weight, 0.75f);
        EXPECT_EQ(s.form->GetBaseSlot(1).motion, nullptr);
    }
    // Without a target the value shrinks by the weight.
    s.form->ForgetAimTarget();
    s.form->AdjustPose();
    EXPECT_NEAR(s.form->GetAimBlendValue(), 0.496f * 0.4f * a, 1e-4f);
    // At full weight the value is the angle at once: 45 degrees, all variant 1.
    s.form->SetState(EFS_ATTACKING);
    s.form->SetHeadShoulderWaistLink(1, 1);
    target.at = InSoldierFrame(s, 10.0f, 0.0f, 10.0f);
    s.form->SetAimTarget(1, &target);
    EXPECT_EQ(s.form->GetBaseSlot(0).motion, SoldierMotionAt(19));
    EXPECT_EQ(s.form->GetBaseSlot(1).motion, SoldierMotionAt(21));
    EXPECT_NEAR(s.form->GetBaseSlot(1).weight, 1.0f, 1e-4f);
    // Switched off, the weight falls to 0 and stays; at 0 the slots are left as they are.
    s.form->SetHeadShoulderWaistLink(0, 0);
    for (int32_t i = 0; i < 12; ++i) s.form->AdjustPose();
    EXPECT_EQ(s.form->GetHeadShoulderWaistWeight(), 0.0f);
    s.form->SetSlotMotion(0, walk);
    s.form->SetSlotMotion(1, nullptr);
    s.form->AdjustPose();
    EXPECT_EQ(s.form->GetBaseSlot(0).motion, walk);
    EXPECT_EQ(s.form->GetBaseSlot(1).motion, nullptr);
}

TEST(E01AimPose, TheWaistBendsByAThirdOfTheTargetsElevationInEveryState) {
    struct Case {
        int32_t state;
        float y, z;       // target in the soldier's frame
        float elevation;  // radians, up positive
    };
    const Case cases[] = {
        {EFS_ATTACKING, 10.0f, 10.0f, kQuarter},
        {EFS_MOVING, -5.0f, 5.0f, -kQuarter},
        {EFS_FALLEN, 0.0f, 8.0f, 0.0f},
        {EFS_ATTACK_IN, 3.0f, -3.0f * std::sqrt(3.0f), kQuarter * 2.0f / 3.0f},
    };
    for (const SceneCase& sc : kScenes) {
        FixedTarget target;  // outlives the scene, whose form lets it go
        auto s = MakeScene(sc);
        ASSERT_NE(s->form, nullptr);
        s->form->SetAimTarget(1, &target);
        for (const Case& c : cases) {
            s->form->SetState(c.state);
            s->form->SetHeadShoulderWaistLink(1, 1);
            target.at = InSoldierFrame(*s, 0.0f, c.y, c.z);
            s->form->AdjustPose();
            ASSERT_EQ(OverrideType(*s, kWaistBone), 0) << c.state;
            // The waist's forward axis tilts toward the target by 0.3 of its elevation.
            const D3DXMATRIX bend = OverrideMatrix(*s, kWaistBone);
            D3DXVECTOR3 forward;
            const D3DXVECTOR3 z(0.0f, 0.0f, 1.0f);
            D3DXVec3TransformNormal(&forward, &z, &bend);
            const float e = 0.3f * c.elevation;
            ExpectNearVector(forward, D3DXVECTOR3(0.0f, std::sin(e), std::cos(e)), 1e-4f, "waist forward");
            D3DXVECTOR3 side;
            const D3DXVECTOR3 x(1.0f, 0.0f, 0.0f);
            D3DXVec3TransformNormal(&side, &x, &bend);
            ExpectNearVector(side, x, 1e-5f, "a turn about the waist's X axis");
        }
    }
}

TEST(E01AimPose, ATargetOnTheUpAxisKeepsTheAimValueAndTheWaist) {
    FixedTarget target;  // outlives the scene, whose form lets it go
    SoldierScene s(ENEMY_FORM_TYPE_E01, AimMotions(), KaVector{1.0f, 0.0f, 4.0f, 1.0f},
                   SceneNodeRotation{0, 5000, 0});
    ASSERT_NE(s.form, nullptr);
    s.enemy->SetPose(0);
    target.at = InSoldierFrame(s, 4.0f, 2.0f, 6.0f);
    s.form->SetAimTarget(1, &target);
    s.form->SetState(EFS_ATTACKING);
    s.form->SetHeadShoulderWaistLink(1, 1);
    s.form->AdjustPose();
    const float aim = s.form->GetAimBlendValue();
    ASSERT_GT(aim, 0.3f);
    const D3DXMATRIX waist = OverrideMatrix(s, kWaistBone);
    KaMotion* motion0 = s.form->GetBaseSlot(0).motion;
    // Straight above, straight below and at the soldier's own position: no horizontal direction.
    for (const float y : {7.0f, -3.0f, 0.0f}) {
        target.at = InSoldierFrame(s, 0.0f, y, 0.0f);
        s.form->AdjustPose();
        EXPECT_EQ(s.form->GetAimBlendValue(), aim) << y;
        EXPECT_EQ(OverrideType(s, kWaistBone), 0) << y;
        const D3DXMATRIX now = OverrideMatrix(s, kWaistBone);
        for (int32_t i = 0; i < 16; ++i) EXPECT_EQ(now.m[i / 4][i % 4], waist.m[i / 4][i % 4]) << y;
        EXPECT_EQ(s.form->GetBaseSlot(0).motion, motion0) << y;
        EXPECT_TRUE(std::isfinite(s.form->GetHeadLookAtState().w)) << y;
    }
    // A point that is not a number counts as no target.
    target.at = D3DXVECTOR3(std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f);
    s.form->SetHeadLookAt(1, 1);
    s.form->AdjustPose();
    EXPECT_TRUE(std::isfinite(s.form->GetAimBlendValue()));
    EXPECT_TRUE(std::isfinite(s.form->GetHeadLookAtState().w));
    // With the link weight at 0 the waist override is cleared.
    s.form->SetHeadShoulderWaistLink(0, 1);
    s.form->AdjustPose();
    EXPECT_EQ(OverrideType(s, kWaistBone), -1);
}

// The head (local +Z) and the gun shoulder (local +Y, aimed from the gun forearm) turn at the target.
struct TurnCase {
    const char* name;
    void (EnemyForm_E01::*set)(int32_t, int32_t);
    float (EnemyForm_E01::*weight)() const;
    const D3DXQUATERNION& (EnemyForm_E01::*state)() const;
    int32_t bone;
    int32_t fromBone;
    int32_t axis;  // row of the turned bone that points at the target
};
const TurnCase kTurns[] = {
    {"head", &EnemyForm_E01::SetHeadLookAt, &EnemyForm_E01::GetHeadLookAtWeight,
     &EnemyForm_E01::GetHeadLookAtState, kHeadBone, kHeadBone, 2},
    {"shoulder", &EnemyForm_E01::SetShoulderAim, &EnemyForm_E01::GetShoulderAimWeight,
     &EnemyForm_E01::GetShoulderAimRotation, kShoulderBone, kGunArmBone, 1},
};

TEST(E01AimPose, AtFullWeightTheHeadAndShoulderPointAtTheTarget) {
    const D3DXVECTOR3 targets[] = {
        {0.0f, 2.0f, 12.0f}, {-6.0f, -1.0f, 3.0f}, {2.0f, 9.0f, -4.0f}, {30.0f, 0.0f, 0.0f}};
    for (const SceneCase& sc : kScenes) {
        FixedTarget target;  // outlives the scene, whose form lets it go
        auto s = MakeScene(sc);
        ASSERT_NE(s->form, nullptr);
        s->form->SetAimTarget(1, &target);
        s->form->SetState(EFS_ATTACKING);
        for (const TurnCase& turn : kTurns) {
            (s->form->*turn.set)(1, 1);
            for (const D3DXVECTOR3& at : targets) {
                target.at = InSoldierFrame(*s, at.x, at.y, at.z);
                s->form->AdjustPose();
                const D3DXVECTOR3 from = Row(BoneInWorld(*s, turn.fromBone), 3);
                s->form->UpdateNodeMatrices();
                ASSERT_EQ(OverrideType(*s, turn.bone), 0) << turn.name;
                const D3DXVECTOR3 pointing = Unit(Row(BoneInWorld(*s, turn.bone), turn.axis));
                ExpectNearVector(pointing, Unit(target.at - from), 1e-4f, turn.name);
                EXPECT_EQ((s->form->*turn.weight)(), 1.0f) << turn.name;
            }
            (s->form->*turn.set)(0, 1);
        }
    }
}

TEST(E01AimPose, WeightsMoveATenthPerFrameWithSlerpKeepTheLastTurnAndReturnToIdentity) {
    for (const TurnCase& turn : kTurns) {
        FixedTarget target;  // outlives the scene, whose form lets it go
        SoldierScene s(ENEMY_FORM_TYPE_E01, AimMotions());
        ASSERT_NE(s.form, nullptr);
        target.at = InSoldierFrame(s, 5.0f, 3.0f, 4.0f);
        s.form->SetAimTarget(1, &target);
        s.form->SetState(EFS_ATTACKING);
        // The full turn's angle: between the bone's axis of the plain pose and the target.
        s.form->AdjustPose();
        const D3DXMATRIX plain = BoneInWorld(s, turn.bone);
        const D3DXVECTOR3 from = Row(BoneInWorld(s, turn.fromBone), 3);
        const D3DXVECTOR3 axis = Unit(Row(plain, turn.axis));
        const D3DXVECTOR3 toTarget = Unit(target.at - from);
        const float full = std::acos(D3DXVec3Dot(&axis, &toTarget));
        ASSERT_GT(full, 0.5f) << turn.name;

        (s.form->*turn.set)(1, 0);
        s.form->AdjustPose();
        EXPECT_EQ(OverrideType(s, turn.bone), -1) << turn.name << ": weight 0 sets no turn";
        EXPECT_EQ((s.form->*turn.state)().w, 1.0f) << turn.name;
        EXPECT_NEAR((s.form->*turn.weight)(), 0.1f, 1e-6f) << turn.name;
        // Each frame moves the last turn a share w of the way to the target's.
        const float angles[] = {0.1f, 0.28f, 0.496f};
        for (const float share : angles) {
            s.form->AdjustPose();
            EXPECT_EQ(OverrideType(s, turn.bone), 0) << turn.name;
            EXPECT_NEAR(TurnAngle((s.form->*turn.state)()), share * full, 1e-3f) << turn.name;
        }
        for (int32_t i = 0; i < 7; ++i) s.form->AdjustPose();
        EXPECT_EQ((s.form->*turn.weight)(), 1.0f) << turn.name;
        s.form->AdjustPose();
        EXPECT_NEAR(TurnAngle((s.form->*turn.state)()), full, 1e-3f) << turn.name;

        // The target gone at full weight: the last turn stays.
        const D3DXQUATERNION last = (s.form->*turn.state)();
        s.form->ForgetAimTarget();
        for (int32_t i = 0; i < 3; ++i) s.form->AdjustPose();
        const D3DXQUATERNION kept = (s.form->*turn.state)();
        EXPECT_NEAR(std::fabs(D3DXQuaternionDot(&last, &kept)), 1.0f, 1e-5f) << turn.name;
        EXPECT_EQ(OverrideType(s, turn.bone), 0) << turn.name;

        // Switched off: ten more frames with a turn, then none and the identity.
        (s.form->*turn.set)(0, 0);
        for (int32_t i = 0; i < 10; ++i) {
            s.form->AdjustPose();
            EXPECT_EQ(OverrideType(s, turn.bone), 0) << turn.name << " frame " << i;
        }
        EXPECT_EQ((s.form->*turn.weight)(), 0.0f) << turn.name;
        s.form->AdjustPose();
        EXPECT_EQ(OverrideType(s, turn.bone), -1) << turn.name;
        const D3DXQUATERNION rest = (s.form->*turn.state)();
        EXPECT_EQ(rest.x, 0.0f);
        EXPECT_EQ(rest.y, 0.0f);
        EXPECT_EQ(rest.z, 0.0f);
        EXPECT_EQ(rest.w, 1.0f);
    }
}

TEST(E01AimPose, EachFrameOfMainAdjustsThePose) {
    for (const int32_t type : {ENEMY_FORM_TYPE_E01, ENEMY_FORM_TYPE_E03}) {
        FixedTarget target;  // outlives the scene, whose form lets it go
        SoldierScene s(type, AimMotions());
        ASSERT_NE(s.form, nullptr);
        target.at = InSoldierFrame(s, -4.0f, 1.0f, 6.0f);
        s.form->SetAimTarget(1, &target);
        ASSERT_EQ(s.form->GetState(), EFS_MOVING);
        s.form->SetHeadLookAt(1, 0);
        s.form->SetHeadShoulderWaistLink(1, 1);
        for (int32_t i = 0; i < 3; ++i) s.Frame();
        EXPECT_NEAR(s.form->GetHeadLookAtWeight(), 0.3f, 1e-5f) << type;
        EXPECT_EQ(OverrideType(s, kHeadBone), 0) << type;
        EXPECT_EQ(OverrideType(s, kWaistBone), 0) << type;
        EXPECT_LT(s.form->GetAimBlendValue(), -0.5f) << type << ": the target lies to the -X side";
    }
}

}  // namespace e01_aim_pose_test
