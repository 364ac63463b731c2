// The rider's charges: the eased approach, the swing cue, the drift of the knife point, the exit
// and the end of each attack type, and the jump.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "app/frame_timer.h"
#include "enemy/enemy.h"
#include "enemy/enemy_enums.h"
#include "enemy/soldier/e02_attack_path.h"
#include "enemy/soldier/e02_form.h"
#include "enemy/troop/geometry_helpers.h"
#include "game/script_globals.h"
#include "scene/camera/cam_ctrl_services.h"
#include "scene/entity/entity_obj.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_vector.h"
#include "support/enemy/soldier/e02_scene.h"

using namespace enemy;
using testsupport::E02MotionAt;
using testsupport::E02Scene;
using testsupport::E02SceneMotionLength;

namespace {

constexpr float kStanceLength = 34.0f;  // motion 14

// The camera-space point of a world point under the current view.
D3DXVECTOR3 ToCamera(const KaVector& world) {
    KaMatrix view;
    CamCtrlMgr_GetViewMatrix(&view);
    KaVector out;
    KaVecTransformCoord(&out, &view, &world);
    return D3DXVECTOR3(out.x, out.y, out.z);
}

// The node of the path entity, as the charge moves it.
KaVector PathNodePosition(const E02Scene& scene) {
    return scene.enemy->GetPlaceholder()->GetNode()->GetPosition();
}

// Where the charge put the enemy: the frozen path point moved by the node's offset.
KaVector PlacedWorld(const E02Scene& scene, const AttackPathModifier& path) {
    const KaVector node = PathNodePosition(scene);
    const D3DXVECTOR3& p0 = path.GetPathPoint();
    return KaVector{p0.x + node.x, p0.y + node.y, p0.z + node.z, 1.0f};
}

// Game time runs `speed` frames per update while it lives.
class GameSpeedGuard {
public:
    explicit GameSpeedGuard(float speed) : m_Saved(GameSpeed) { GameSpeed = speed; }
    ~GameSpeedGuard() { GameSpeed = m_Saved; }

private:
    float m_Saved;
};

AttackPathModifier* StartCharge(E02Scene& scene, int32_t type) {
    if (!scene.EnterStance()) return nullptr;
    scene.form->Attack(type);
    return scene.FindAttackPath();
}

}  // namespace

TEST(E02AttackPath, HermiteTangentIsTheDerivativeOfTheCurve) {
    const D3DXVECTOR3 p0(1, 2, 3), m0(4, -1, 0.5f), p1(-2, 0, 5), m1(0.3f, 2, -1);
    for (float s : {0.0f, 0.25f, 0.5f, 0.9f, 1.0f}) {
        D3DXVECTOR3 a, b, t;
        const float h = 1e-3f;
        HermiteInterpolate(&a, &p0, &m0, &p1, &m1, s - h);
        HermiteInterpolate(&b, &p0, &m0, &p1, &m1, s + h);
        HermiteTangent(&t, &p0, &m0, &p1, &m1, s);
        const D3DXVECTOR3 numeric = (b - a) / (2.0f * h);
        EXPECT_NEAR(t.x, numeric.x, 2e-2f) << s;
        EXPECT_NEAR(t.y, numeric.y, 2e-2f) << s;
        EXPECT_NEAR(t.z, numeric.z, 2e-2f) << s;
    }
    EXPECT_FLOAT_EQ(EaseApproach(0.0f), 0.0f);
    EXPECT_FLOAT_EQ(EaseApproach(1.0f), 1.0f);
}

TEST(E02AttackPath, KeyFormatterIsBoundedAndReadsTheLandingX) {
    char key[16];
    EXPECT_TRUE(FormatE02Key(key, sizeof(key), 12));
    EXPECT_STREQ(key, "E02_12");
    EXPECT_TRUE(FormatE02Key(key, sizeof(key), -2147483647 - 1));
    EXPECT_STREQ(key, "E02_-2147483648");
    char tiny[6];
    EXPECT_FALSE(FormatE02Key(tiny, sizeof(tiny), 12345));
    EXPECT_STREQ(tiny, "");
    E02Scene scene;
    EXPECT_FLOAT_EQ(GetE02KeyNumber(1), 1.5f);
    EXPECT_FLOAT_EQ(GetE02KeyNumber(77), 0.0f);
}

TEST(E02AttackPath, ChargeTimesPhasesAndTheRemovalOfTypeTwo) {
    E02Scene scene;
    AttackPathModifier* path = StartCharge(scene, ATTACK_NORMAL_EX_READY);
    ASSERT_NE(path, nullptr);
    path->Grab();
    EXPECT_FLOAT_EQ(path->GetTotalTime(1), 30.0f) << "AtkTiming";
    EXPECT_FLOAT_EQ(path->GetTotalTime(2), kStanceLength) << "the stance motion's length";
    EXPECT_FLOAT_EQ(path->GetTotalTime(3), 20.0f);
    EXPECT_EQ(path->GetPhase(), 1);
    EXPECT_EQ(path->GetAttackType(), ATTACK_NORMAL_EX_READY);
    EXPECT_FLOAT_EQ(scene.enemy->GetPlaceholder()->GetMotionSpeed(), 0.0f) << "the path is frozen";
    int32_t updates = 0;
    int32_t phaseTwoAt = -1, phaseThreeAt = -1, doneAt = -1;
    while (updates < 200 && path->GetPhase() != 0) {
        scene.Frame();
        ++updates;
        if (path->GetPhase() == 2 && phaseTwoAt < 0) phaseTwoAt = updates;
        if (path->GetPhase() == 3 && phaseThreeAt < 0) {
            phaseThreeAt = updates;
            EXPECT_EQ(scene.form->GetPathPhase(), 3);
            EXPECT_TRUE(scene.enemy->IsKillable());
        }
        if (path->GetPhase() == 0) doneAt = updates;
        if (path->GetPhase() == 1 && updates > 1) {
            EXPECT_EQ(scene.form->GetPathPhase(), 2) << "under 40 frames left";
        }
    }
    EXPECT_EQ(phaseTwoAt, 30);
    EXPECT_EQ(phaseThreeAt, 30 + 34);
    EXPECT_EQ(doneAt, 30 + 34 + 20);
    EXPECT_TRUE(scene.enemy->IsFinished()) << "type 2 leaves";
    path->Release();
}

TEST(E02AttackPath, StraightApproachIsEasedAndReportsTheScaledTangent) {
    E02Scene scene;
    AttackPathModifier* path = StartCharge(scene, ATTACK_NORMAL_EX_RETURN_READY);
    ASSERT_NE(path, nullptr);
    const D3DXVECTOR3 a = path->GetCurveStart();
    const D3DXVECTOR3 b = path->GetCurveEnd();
    EXPECT_LT(a.z, -25.0f) << "the path point in front of the camera";
    EXPECT_FLOAT_EQ(b.z, -3.0f);
    EXPECT_FLOAT_EQ(path->GetStartTangent().x, 0.0f) << "type 4 runs straight";
    for (int32_t k = 1; k <= 20; ++k) {
        // The camera moves between updates; the curve stays in camera space.
        scene.rig.PoseCamera(KaVector{0.1f * static_cast<float>(k), 0.0f, 10.0f, 1.0f},
                             KaVector{0.1f * static_cast<float>(k), 0.0f, -10.0f, 1.0f});
        scene.Frame();
        const float u = static_cast<float>(k) / 30.0f;
        const float s = (u * u + 0.5f * u) / 1.5f;
        // Zero tangents: the Hermite blend's own smooth step over the eased parameter.
        const D3DXVECTOR3 want = a + (b - a) * (3.0f * s * s - 2.0f * s * s * s);
        const D3DXVECTOR3 got = ToCamera(PlacedWorld(scene, *path));
        EXPECT_NEAR(got.x, want.x, 1e-2f) << k;
        EXPECT_NEAR(got.z, want.z, 1e-2f) << k;
        KaVector v;
        scene.enemy->GetMoveVelocity(&v);
        const float rate = 6.0f * s - 6.0f * s * s;  // d/ds of the straight Hermite blend
        EXPECT_NEAR(v.z, (b.z - a.z) * rate * 30.0f / 60.0f * 0.3f, 1e-3f) << k;
    }
}

TEST(E02AttackPath, CueOnceBelowThirteenFramesByType) {
    const struct {
        int32_t type;
        int32_t swing;
    } cases[] = {{ATTACK_NORMAL_EX_READY, ATTACK_NORMAL_EX}, {ATTACK_NORMAL_EX_RETURN_READY, ATTACK_NORMAL_EX_RETURN}};
    for (const auto& c : cases) {
        E02Scene scene;
        AttackPathModifier* path = StartCharge(scene, c.type);
        ASSERT_NE(path, nullptr);
        scene.Frames(17);  // 13 frames left
        EXPECT_FALSE(path->IsCueFired()) << c.type;
        EXPECT_EQ(scene.form->GetAttackType(), c.type);
        EXPECT_TRUE(scene.form->IsAttackReady());
        scene.Frame();  // 12 left
        EXPECT_TRUE(path->IsCueFired()) << c.type;
        EXPECT_EQ(scene.form->GetAttackType(), c.swing);
        EXPECT_FALSE(scene.form->IsAttackReady()) << "the swing started";
        EXPECT_EQ(scene.form->GetMotion(), E02MotionAt(e02_motion::kRideSwing));
    }
}

TEST(E02AttackPath, ShortTimingsCueAtOnceOrSkipTheSwing) {
    const struct {
        const char* timing;
        bool swings;
    } cases[] = {{"5", true}, {"0.5", false}};
    for (const auto& c : cases) {
        E02Scene scene;
        scene.Script((std::string("ENEMY_ST1_E02.AtkTiming[3] = { ") + c.timing + ", " + c.timing + " }").c_str());
        AttackPathModifier* path = StartCharge(scene, ATTACK_NORMAL_EX_READY);
        ASSERT_NE(path, nullptr);
        scene.Frame();
        EXPECT_EQ(path->IsCueFired(), c.swings) << c.timing;
        EXPECT_EQ(scene.form->GetAttackType() == ATTACK_NORMAL_EX, c.swings) << c.timing;
        if (!c.swings) {
            EXPECT_EQ(path->GetPhase(), 2);
        }
    }
}

TEST(E02AttackPath, SwordSwitchesWhenFortyPercentOfTheApproachRemains) {
    E02Scene scene;
    // Feign kind 2: the stance's own timer stays out of the way.
    scene.ExParams({2.0, 1.0});
    scene.form->StartFeignAttack();
    for (int32_t i = 0; i < 100 && !scene.form->IsAttackReady(); ++i) scene.Frame();
    ASSERT_TRUE(scene.form->IsAttackReady());
    EXPECT_EQ(scene.form->GetSwordEffectKind(), 0);
    scene.form->Attack(ATTACK_NORMAL_EX_READY);
    AttackPathModifier* path = scene.FindAttackPath();
    ASSERT_NE(path, nullptr);
    scene.Frames(18);  // 12 frames left, not below 0.4 x 30
    EXPECT_FALSE(path->IsSwordSwitched());
    EXPECT_EQ(scene.form->GetSwordEffectKind(), 0);
    scene.Frame();
    EXPECT_TRUE(path->IsSwordSwitched());
    EXPECT_EQ(scene.form->GetSwordEffectKind(), 1);
    EXPECT_NE(scene.form->GetSwordEffect(), nullptr);
}

TEST(E02AttackPath, TurnFeedsTheStanceSteerBlendOnlyWhileReadyAndUnhurt) {
    for (bool hurt : {false, true}) {
        E02Scene scene;
        AttackPathModifier* path = StartCharge(scene, ATTACK_NORMAL_EX_READY);
        ASSERT_NE(path, nullptr);
        if (hurt) scene.probe->m_HurtKind = 3;
        scene.Frames(5);
        const float turn = path->GetTurnAngle();
        EXPECT_GT(std::fabs(turn), 1e-4f) << "the curve turns";
        const MotionSlot& lean = scene.form->GetBaseSlot(1);
        if (hurt) {
            EXPECT_EQ(lean.motion, nullptr) << "no blend while injured";
            continue;
        }
        EXPECT_EQ(lean.motion, E02MotionAt(turn > 0.0f ? e02_motion::kStanceLeanLeft : e02_motion::kStanceLeanRight));
        EXPECT_NEAR(lean.weight, std::fabs(turn / 1.3f), 1e-5f);
        EXPECT_NEAR(scene.form->GetBaseSlot(0).weight, 1.0f - std::fabs(turn / 1.3f), 1e-5f);
    }
}

TEST(E02AttackPath, AttackingDriftIsPerUpdateAndPicksTheExitSide) {
    const struct {
        float startX;
        float delta;
        float exitSideX;
        float exitTangentX;
    } sides[] = {{4.0f, 1.0f, -2.0f, -3.0f}, {-4.0f, 1.0f, 2.0f, 3.0f}, {4.0f, 2.0f, -2.0f, -3.0f}};
    for (const auto& c : sides) {
        E02Scene scene;
        scene.Script(("ENEMY_E02_ATTACK_IN_START_X_VELOCITY = " + std::to_string(c.startX)).c_str());
        AttackPathModifier* path = StartCharge(scene, ATTACK_NORMAL_EX_READY);
        ASSERT_NE(path, nullptr);
        const GameSpeedGuard speed(c.delta);
        int32_t guard = 0;
        while (path->GetPhase() == 1 && guard++ < 100) scene.Frame();
        ASSERT_EQ(path->GetPhase(), 2);
        int32_t updates = 0, first = 0, second = 0;
        while (path->GetPhase() == 2 && updates < 100) {
            const float before = path->GetTimeLeft(2);
            scene.Frame();
            ++updates;
            if (before - c.delta > 0.0f) (before - c.delta >= 10.0f ? first : second) += 1;
        }
        ASSERT_EQ(path->GetPhase(), 3);
        const int32_t drifting = first + second;
        EXPECT_EQ(drifting, static_cast<int32_t>(std::ceil(kStanceLength / c.delta)) - 1) << c.delta;
        const float across = c.startX > 0.0f ? -0.01f : 0.01f;
        EXPECT_NEAR(path->GetCurveEnd().x, across * static_cast<float>(drifting), 1e-4f);
        EXPECT_NEAR(path->GetCurveEnd().z, -3.0f - 0.02f * first - 0.05f * second, 1e-4f);
        EXPECT_FLOAT_EQ(path->GetCurveStart().x, c.exitSideX);
        EXPECT_FLOAT_EQ(path->GetCurveStart().z, 2.0f);
        EXPECT_FLOAT_EQ(path->GetStartTangent().x, c.exitTangentX);
        EXPECT_FLOAT_EQ(path->GetStartTangent().z, 5.0f);
    }
}

TEST(E02AttackPath, ReturningChargeGoesBackOnItsPathFrameAtSpeedOne) {
    E02Scene scene;
    AttackPathModifier* path = StartCharge(scene, ATTACK_NORMAL_EX_RETURN_READY);
    ASSERT_NE(path, nullptr);
    path->Grab();
    const float startFrame = path->GetPathFrame();
    int32_t guard = 0;
    while (path->GetPhase() != 3 && guard++ < 200) scene.Frame();
    ASSERT_EQ(path->GetPhase(), 3);
    const float f = startFrame + 30.0f + kStanceLength + 20.0f;
    EXPECT_NEAR(scene.enemy->GetPathFrame(), f, 1e-3f);
    while (path->GetPhase() != 0 && guard++ < 300) scene.Frame();
    ASSERT_EQ(path->GetPhase(), 0);
    EXPECT_FALSE(scene.enemy->IsFinished()) << "type 4 stays";
    EXPECT_FLOAT_EQ(scene.enemy->GetPlaceholder()->GetMotionSpeed(), 1.0f);
    // The last exit step (u = 19 / 20) leaves the node within 1 % of the way from the path.
    const KaVector node = PathNodePosition(scene);
    const D3DXVECTOR3 way = path->GetPathPoint() - path->GetReturnPoint();
    EXPECT_GT(std::fabs(way.z), 1.0f);
    EXPECT_LT(std::fabs(node.x), 0.01f * std::fabs(way.x) + 1e-3f);
    EXPECT_LT(std::fabs(node.z), 0.01f * std::fabs(way.z) + 1e-3f) << "back where the path would be";
    EXPECT_EQ(scene.form->GetPathPhase(), 3) << "until the next charge";
    path->Release();
}

TEST(E02AttackPath, JumpHeightIsZeroAtBothEndsAndFullAtTheRise) {
    E02Scene scene;
    AttackPathModifier* charge = StartCharge(scene, ATTACK_JUMP_EX_READY);
    auto* jump = dynamic_cast<AttackPathModifierJ*>(charge);
    ASSERT_NE(jump, nullptr);
    EXPECT_FLOAT_EQ(jump->GetCurveEnd().x, 1.5f) << "the E02_<id> landing X";
    EXPECT_FLOAT_EQ(jump->GetTotalTime(1), 30.0f);
    EXPECT_FLOAT_EQ(jump->GetTotalTime(2), 40.0f) << "the leave time outlasts the stance motion";
    EXPECT_FLOAT_EQ(jump->GetTotalTime(3), 15.0f);
    EXPECT_NEAR(jump->JumpHeightAt(0.0f), 0.0f, 1e-5f);
    EXPECT_NEAR(jump->JumpHeightAt(12.0f), 2.0f, 1e-5f);
    EXPECT_NEAR(jump->JumpHeightAt(30.0f), 0.0f, 1e-4f);
    for (int32_t k = 1; k < 30; ++k) {
        scene.Frame();
        EXPECT_NEAR(PathNodePosition(scene).y, jump->JumpHeightAt(static_cast<float>(k)), 1e-4f) << k;
        if (k == 21) {
            EXPECT_FALSE(jump->IsCueFired());
            EXPECT_EQ(scene.form->GetAttackType(), ATTACK_JUMP_EX_READY);
        }
        if (k == 23) {
            EXPECT_TRUE(jump->IsCueFired()) << "below 8 frames left";
            EXPECT_EQ(scene.form->GetAttackType(), ATTACK_JUMP_EX);
            EXPECT_EQ(scene.form->GetPathPhase(), 1);
        }
    }
    scene.Frame();
    EXPECT_EQ(jump->GetPhase(), 2);
}

TEST(E02AttackPath, ZeroLengthJumpStretchesFinishWithFiniteNodes) {
    const char* cases[] = {
        "ENEMY_E02_ATTACK_IN_JUMP_RISING_TIME = 0",
        "ENEMY_E02_ATTACK_IN_JUMP_RISING_TIME = 1",
        "ENEMY_E02_ATTACKING_JUMP_LEAVE_TIME = 0",
        "ENEMY_ST1_E02.AtkTiming[3] = { 0, 0 }",
        "ENEMY_ST1_E02.AtkTiming[3] = { 0/0, 0/0 }",
    };
    for (const char* text : cases) {
        E02Scene scene;
        scene.Script(text);
        AttackPathModifier* charge = StartCharge(scene, ATTACK_JUMP_EX_READY);
        auto* jump = dynamic_cast<AttackPathModifierJ*>(charge);
        ASSERT_NE(jump, nullptr) << text;
        jump->Grab();
        EXPECT_TRUE(std::isfinite(jump->GetRiseAcceleration())) << text;
        EXPECT_TRUE(std::isfinite(jump->GetRiseSpeed())) << text;
        EXPECT_TRUE(std::isfinite(jump->GetFallAcceleration())) << text;
        int32_t updates = 0;
        while (jump->GetPhase() != 0 && updates < 200) {
            scene.Frame();
            ++updates;
            // The enemy's subtree leaves the scene with the end of the charge.
            if (scene.enemy->IsFinished()) break;
            const KaVector node = PathNodePosition(scene);
            ASSERT_TRUE(std::isfinite(node.x) && std::isfinite(node.y) && std::isfinite(node.z)) << text;
        }
        EXPECT_EQ(jump->GetPhase(), 0) << text << " after " << updates << " updates";
        jump->Release();
    }
}

TEST(E02AttackPath, AnotherAttackDuringTheJumpFallsBackToTheCurve) {
    E02Scene scene;
    AttackPathModifier* charge = StartCharge(scene, ATTACK_JUMP_EX_READY);
    auto* jump = dynamic_cast<AttackPathModifierJ*>(charge);
    ASSERT_NE(jump, nullptr);
    scene.Frames(5);
    EXPECT_GT(PathNodePosition(scene).y, 0.1f) << "jumping";
    scene.form->Attack(ATTACK_NORMAL);
    ASSERT_EQ(scene.form->GetAttackType(), ATTACK_NORMAL);
    scene.Frame();
    EXPECT_FLOAT_EQ(PathNodePosition(scene).y, 0.0f) << "back on the ground curve";
    const D3DXVECTOR3 a = jump->GetCurveStart(), b = jump->GetCurveEnd();
    const D3DXVECTOR3 m0 = jump->GetStartTangent(), m1 = jump->GetEndTangent();
    const float u = 1.0f - jump->GetTimeLeft(1) / jump->GetTotalTime(1);
    D3DXVECTOR3 want;
    HermiteInterpolate(&want, &a, &m0, &b, &m1, EaseApproach(u));
    const D3DXVECTOR3 got = ToCamera(PlacedWorld(scene, *jump));
    EXPECT_NEAR(got.x, want.x, 1e-2f);
    EXPECT_NEAR(got.z, want.z, 1e-2f);
}

TEST(E02AttackPath, FrozenAtZeroHitPointsAndBlindToADestroyedForm) {
    E02Scene scene;
    AttackPathModifier* path = StartCharge(scene, ATTACK_NORMAL_EX_RETURN_READY);
    ASSERT_NE(path, nullptr);
    scene.Frames(3);
    scene.enemy->SetHitPoints(0.0f);
    const float left = path->GetTimeLeft(1);
    const KaVector node = PathNodePosition(scene);
    scene.Frames(5);
    EXPECT_FLOAT_EQ(path->GetTimeLeft(1), left);
    EXPECT_FLOAT_EQ(PathNodePosition(scene).x, node.x);
    EXPECT_FLOAT_EQ(PathNodePosition(scene).z, node.z);
    scene.enemy->SetHitPoints(100.0f);
    // The rider leaves the scene and its form goes; the modifier, kept alive here, runs on
    // without touching it.
    path->Grab();
    scene.enemy->RemoveFromScene();
    scene.Frames(2);
    EXPECT_EQ(path->GetForm(), nullptr);
    for (int32_t i = 0; i < 200 && path->GetPhase() != 0; ++i) path->Main();
    EXPECT_EQ(path->GetPhase(), 0);
    EXPECT_FLOAT_EQ(scene.enemy->GetPlaceholder()->GetMotionSpeed(), 1.0f) << "the path resumes";
    path->Release();
}
