// The rider's state machine: its state rule, transforms, the knife stance, swings and their hit on
// the player, requests kept until they can be served, the sword effects and hurt recovery.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "enemy/enemy.h"
#include "enemy/enemy_enums.h"
#include "enemy/soldier/e02_form.h"
#include "game/script_globals.h"
#include "player/player_mgr_services.h"
#include "scene/camera/cam_screen_table_services.h"
#include "scenegfx/screen/ka_screen.h"
#include "support/enemy/soldier/e02_scene.h"

using namespace enemy;
using testsupport::E02MotionAt;
using testsupport::E02Scene;
using testsupport::E02SceneMotionLength;
using testsupport::E02SceneOptions;

namespace {



class StateLog {
public:
    explicit StateLog(EnemyForm* form) : m_Form(form) { form->AddStateListener(Listener()); }
    ~StateLog() { m_Form->RemoveStateListener(Listener()); }
    std::vector<int32_t> states;

private:
    EnemyForm::StateListener Listener() { return EnemyForm::StateListener(this, &StateLog::OnState); }
    void OnState(int32_t state) { states.push_back(state); }
    EnemyForm* m_Form;
};

}  // namespace

TEST(E02Behaviour, SetStateAcceptsOnlyTheFallFromAWaveAndAnyChangeFromAnImpact) {
    E02Scene scene;
    EnemyForm_E02* form = scene.form;
    ASSERT_NE(form, nullptr);
    StateLog log(form);
    const struct {
        int32_t from, to;
        bool accepted;
    } cases[] = {
        {EFS_EXPLOSION_WAVE, EFS_FALLEN, false},  {EFS_EXPLOSION_WAVE, EFS_MOVING, false},
        {EFS_EXPLOSION_WAVE, EFS_FALLING_DOWN, true}, {EFS_IMPACT, EFS_MOVING, true},
        {EFS_IMPACT, EFS_NONE, true},             {EFS_MOVING, EFS_MOVING, false},
        {EFS_MOVING, EFS_ATTACK_IN, true},
    };
    for (const auto& c : cases) {
        form->ForceState(c.from);
        log.states.clear();
        form->SetState(c.to);
        EXPECT_EQ(form->GetState(), c.accepted ? c.to : c.from) << c.from << " -> " << c.to;
        EXPECT_EQ(log.states, c.accepted ? std::vector<int32_t>{c.to} : std::vector<int32_t>{})
            << c.from << " -> " << c.to;
    }
}

TEST(E02Behaviour, TransformInFromAJumpGoesStraightIntoTheStance) {
    E02Scene scene;
    EnemyForm_E02* form = scene.form;
    ASSERT_NE(form, nullptr);
    scene.enemy->SetPose(ENEMY_POSE_JUMP);
    form->TransformIn(ENEMY_POSE_JUMP);
    EXPECT_EQ(form->GetState(), EFS_TRANSFORM_IN);
    EXPECT_EQ(form->GetMotion(), E02MotionAt(e02_motion::kTransformInJump));
    ASSERT_NE(form->GetSwordEffect(), nullptr);
    EXPECT_EQ(form->GetSwordEffectKind(), 0);
    ASSERT_TRUE(testsupport::RunE02SceneUntil(scene, [&] { return form->GetState() != EFS_TRANSFORM_IN; }));
    EXPECT_EQ(form->GetState(), EFS_ATTACKING);
    EXPECT_TRUE(form->IsAttackReady());
    EXPECT_EQ(form->GetSwordEffectKind(), 1);
}

TEST(E02Behaviour, TransformInWhileRidingReturnsToTheRideAndReplaysAFeign) {
    for (bool feign : {false, true}) {
        E02Scene scene;
        EnemyForm_E02* form = scene.form;
        ASSERT_NE(form, nullptr);
        form->TransformIn(ENEMY_POSE_FORWARD_STAND);
        EXPECT_EQ(form->GetMotion(), E02MotionAt(e02_motion::kTransformIn));
        EXPECT_EQ(form->GetSwordEffect(), nullptr);
        if (feign) {
            form->StartFeignAttack();
            EXPECT_TRUE(form->IsFeignPending());
            EXPECT_TRUE(form->IsAimEnabled()) << "the aim turns on at once";
            EXPECT_EQ(form->GetState(), EFS_TRANSFORM_IN);
        }
        ASSERT_TRUE(testsupport::RunE02SceneUntil(scene, [&] { return form->GetState() != EFS_TRANSFORM_IN; }));
        EXPECT_FALSE(form->IsFeignPending());
        if (feign) {
            EXPECT_EQ(form->GetState(), EFS_ATTACK_IN);
            EXPECT_EQ(form->GetMotion(), E02MotionAt(e02_motion::kTurnIn));
        } else {
            EXPECT_EQ(form->GetState(), EFS_MOVING);
            EXPECT_EQ(form->GetMotion(), E02MotionAt(e02_motion::kRide));
        }
    }
}

TEST(E02Behaviour, TransformOutEndsInItsEndState) {
    E02Scene scene;
    EnemyForm_E02* form = scene.form;
    ASSERT_NE(form, nullptr);
    form->TransformOut(0);
    EXPECT_EQ(form->GetMotion(), E02MotionAt(e02_motion::kTransformOut));
    ASSERT_TRUE(testsupport::RunE02SceneUntil(scene, [&] { return form->GetState() == EFS_TRANSFORM_OUT_END; }));
}

TEST(E02Behaviour, AnEarlyAttackWaitsAndIsServedAtTheEndOfTheTurnIn) {
    E02Scene scene;
    EnemyForm_E02* form = scene.form;
    ASSERT_NE(form, nullptr);
    form->Attack(ATTACK_NORMAL);
    EXPECT_TRUE(form->IsAttackPending());
    EXPECT_EQ(form->GetAttackType(), ATTACK_NORMAL);
    EXPECT_EQ(form->GetState(), EFS_MOVING);
    scene.Frames(3);
    EXPECT_TRUE(form->IsAttackPending()) << "riding cannot serve it";
    form->StartFeignAttack();
    ASSERT_TRUE(testsupport::RunE02SceneUntil(scene, [&] { return form->GetState() != EFS_ATTACK_IN; }));
    EXPECT_FALSE(form->IsAttackPending());
    EXPECT_EQ(form->GetState(), EFS_ATTACKING);
    EXPECT_FALSE(form->IsAttackReady()) << "the swing runs";
    EXPECT_EQ(form->GetMotion(), E02MotionAt(e02_motion::kRideSwing));
}

TEST(E02Behaviour, TheStanceSideFollowsTheCameraSpaceX) {
    const struct {
        float x;
        int32_t turnIn;
        int32_t swing;
    } cases[] = {{3.0f, e02_motion::kRearTurnInLeft, e02_motion::kRearSwingLeft},
                 {-3.0f, e02_motion::kRearTurnInRight, e02_motion::kRearSwingRight}};
    for (const auto& c : cases) {
        E02Scene scene(testsupport::E02StandingAt(c.x));
        EnemyForm_E02* form = scene.form;
        ASSERT_NE(form, nullptr);
        scene.ExParams({1.0, 1.0});
        form->StartFeignAttack();
        EXPECT_EQ(form->GetSideFlag(), c.x > 0.0f) << c.x;
        EXPECT_EQ(form->GetAttackType(), ATTACK_NORMAL_TR);
        EXPECT_EQ(form->GetMotion(), E02MotionAt(c.turnIn)) << c.x;
        ASSERT_TRUE(testsupport::RunE02SceneUntil(scene, [&] { return form->IsAttackReady(); }));
        form->Attack(ATTACK_NORMAL_TR);
        EXPECT_EQ(form->GetMotion(), E02MotionAt(c.swing)) << c.x;
    }
}

TEST(E02Behaviour, SwingsHitOnTheirFrameAndReturnToTheStance) {
    const struct {
        int32_t type;
        int32_t motion;
        float hitFrame;  // < 0: never hits
    } cases[] = {
        {ATTACK_NORMAL, 18, 3.0f},          {ATTACK_NORMAL_EX, 18, 3.0f},    {ATTACK_NORMAL_EX_RETURN, 18, 3.0f},
        {ATTACK_JUMP_EX, 18, 3.0f},         {ATTACK_JUMP_NORMAL, 2, 4.0f},  {ATTACK_JUMP_NORMAL_TR, 46, 10.0f},
        {ATTACK_NORMAL_TO_JUMP, 40, 30.0f}, {ATTACK_NORMAL_NEAR, 18, -1.0f}, {ATTACK_CRACK, 18, -1.0f},
    };
    for (const auto& c : cases) {
        E02Scene scene(testsupport::E02StandingAt(1.0f));
        EnemyForm_E02* form = scene.form;
        ASSERT_NE(form, nullptr);
        ASSERT_TRUE(scene.EnterStance());
        form->Attack(c.type);
        EXPECT_EQ(form->GetMotion(), E02MotionAt(c.motion)) << c.type;
        EXPECT_FALSE(form->IsAttackReady());
        float frameAtHit = -1.0f;
        int32_t updates = 0;
        while (!form->IsAttackReady() && updates < 200) {
            const float before = form->GetBaseSlot(0).frame;
            scene.Frame();
            ++updates;
            // The behaviour runs before the motion advances: it saw `before`.
            if (frameAtHit < 0.0f && !scene.rig.damage.calls.empty()) frameAtHit = before;
        }
        ASSERT_TRUE(form->IsAttackReady()) << "type " << c.type << " returns to the stance";
        if (c.hitFrame < 0.0f) {
            EXPECT_TRUE(scene.rig.damage.calls.empty()) << "type " << c.type << " never hits";
        } else {
            ASSERT_EQ(scene.rig.damage.calls.size(), 1u) << "type " << c.type;
            EXPECT_GE(frameAtHit, c.hitFrame) << c.type;
            EXPECT_LT(frameAtHit - 1.0f, c.hitFrame) << "type " << c.type << " hits on the first frame it may";
        }
        // Type 9 keeps its own motion at the end; the others restart the stance.
        const int32_t after = c.type == ATTACK_JUMP_NORMAL_TR ? c.motion : e02_motion::kStance;
        EXPECT_EQ(form->GetMotion(), E02MotionAt(after)) << c.type;
    }
}

TEST(E02Behaviour, KnifeHitDamagesThePlayerOnItsSideOnceWithTheTruncatedPower) {
    // The knife (model node 14) sits 14 right of the rider. On the half-size screen the knife
    // lands right of its centre but left of 635.
    const struct {
        float width;
        float x;
        int32_t player;
    } cases[] = {{1280.0f, 25.0f, 1}, {1280.0f, -25.0f, 0}, {640.0f, -13.0f, 1}};
    for (const auto& c : cases) {
        E02Scene scene(testsupport::E02StandingAt(c.x));
        if (KaScreen* screen = CameraTable_GetScreen(9)) {
            screen->SetRect(0.0f, 0.0f, c.width, c.width * 9.0f / 16.0f);
            screen->SetOffset(c.width / 2.0f, c.width * 9.0f / 32.0f);
        }
        EnemyForm_E02* form = scene.form;
        ASSERT_NE(form, nullptr);
        ASSERT_TRUE(scene.EnterStance());
        form->Attack(ATTACK_NORMAL);
        ASSERT_TRUE(testsupport::RunE02SceneUntil(scene, [&] { return form->IsAttackFired(); }));
        ASSERT_EQ(scene.rig.damage.calls.size(), 1u);
        const testsupport::DamageCall& call = scene.rig.damage.calls[0];
        EXPECT_EQ(call.player, c.player) << c.x << " on " << c.width;
        EXPECT_EQ(call.attacker, 2);
        EXPECT_EQ(call.source, 2);
        EXPECT_EQ(call.damage, 7) << "Pow 7.9 truncated";
        // Half the screen's width decides, whatever the width.
        KaScreen* screen = CameraTable_GetScreen(9);
        ASSERT_NE(screen, nullptr);
        float left = 0, top = 0, right = 0, bottom = 0;
        screen->GetRect(&left, &top, &right, &bottom);
        const float centre = (left + right) / 2.0f;
        EXPECT_EQ(call.position[0] > centre + 5.0f, c.player == 1) << call.position[0] << " on a screen to " << right;
        if (c.width < 1280.0f) {
            EXPECT_LT(call.position[0], 635.0f) << "where a fixed 635 / 645 split would differ";
        }
        EXPECT_EQ(GetScriptGlobalInt("IGNORED_ID"), 1);
        EXPECT_FLOAT_EQ(GetScriptGlobalNumber("IGNORED_FRAMES"), 25.0f);
        EXPECT_EQ(scene.enemy->GetPose(), ENEMY_POSE_FORWARD_STAND);
        scene.Frames(10);
        EXPECT_EQ(scene.rig.damage.calls.size(), 1u) << "one hit per swing";
    }
}

TEST(E02Behaviour, SwordEffectsFollowTheTurnInAndTheStanceTimer) {
    E02Scene scene;
    EnemyForm_E02* form = scene.form;
    ASSERT_NE(form, nullptr);
    form->StartFeignAttack();
    ASSERT_TRUE(testsupport::RunE02SceneUntil(scene, [&] { return form->GetMotionFrame() >= 11.0f; }));
    EXPECT_EQ(form->GetSwordEffect(), nullptr) << "not before frame 12";
    ASSERT_TRUE(testsupport::RunE02SceneUntil(scene, [&] { return form->GetSwordEffect() != nullptr; }, 5));
    EXPECT_GE(form->GetMotionFrame(), 12.0f);
    EXPECT_EQ(form->GetSwordEffectKind(), 0);
    PlixEffect* first = form->GetSwordEffect();
    // The timer counts in the turn-in and the stance and switches after 50 frames.
    ASSERT_TRUE(testsupport::RunE02SceneUntil(scene, [&] { return form->GetSwordEffectKind() == 1; }));
    EXPECT_GE(form->GetSwordTimer(), 50.0f);
    EXPECT_LT(form->GetSwordTimer(), 51.5f);
    EXPECT_NE(form->GetSwordEffect(), first);
    EXPECT_EQ(form->GetState(), EFS_ATTACKING);
}

TEST(E02Behaviour, HurtRecoveryResumesTheLoopAtItsFrame) {
    const struct {
        int32_t kind;
        int32_t motion;
        float resumeFrame;
    } cases[] = {{1, 27, E02SceneMotionLength(17) * 0.5f}, {2, 26, E02SceneMotionLength(17) * 0.5f},
                 {3, 35, 1.0f},                             {4, 36, 1.0f}};
    for (const auto& c : cases) {
        E02Scene scene;
        EnemyForm_E02* form = scene.form;
        ASSERT_NE(form, nullptr);
        form->PlayHurtMotion(c.kind);
        EXPECT_EQ(form->GetHurtKind(), c.kind);
        EXPECT_TRUE(form->IsInjured());
        EXPECT_EQ(form->GetMotion(), E02MotionAt(c.motion)) << c.kind;
        form->PlayHurtMotion(c.kind == 1 ? 2 : 1);
        EXPECT_EQ(form->GetMotion(), E02MotionAt(c.motion)) << "a running hurt is not replaced";
        ASSERT_TRUE(testsupport::RunE02SceneUntil(scene, [&] { return form->GetHurtKind() == 0; }));
        EXPECT_EQ(form->GetMotion(), E02MotionAt(e02_motion::kRide));
        EXPECT_NEAR(form->GetMotionFrame(), c.resumeFrame, 1.01f) << c.kind;
        EXPECT_EQ(form->GetBaseSlot(0).loop, 1);
    }
}

TEST(E02Behaviour, ActionsAreRefusedWhileFalling) {
    for (int32_t state : {EFS_FALLING_DOWN, EFS_FALLEN}) {
        E02Scene scene;
        EnemyForm_E02* form = scene.form;
        ASSERT_NE(form, nullptr);
        form->ForceState(state);
        form->Attack(ATTACK_NORMAL_TR);
        form->StartFeignAttack();
        form->StopFeignAttack();
        EXPECT_EQ(form->GetState(), state);
        EXPECT_EQ(form->GetAttackType(), 0);
        EXPECT_FALSE(form->IsAttackPending());
        EXPECT_FALSE(form->IsAimOn());
        EXPECT_FLOAT_EQ(form->GetAimRampOut(), -1.0f);
    }
}

TEST(E02Behaviour, StopFeignLeavesTheStanceAndRampsTheAimOut) {
    E02Scene scene;
    EnemyForm_E02* form = scene.form;
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(scene.EnterStance());
    EXPECT_TRUE(form->IsAimOn());
    form->StopFeignAttack();
    EXPECT_EQ(form->GetState(), EFS_ATTACK_OUT);
    EXPECT_EQ(form->GetMotion(), E02MotionAt(e02_motion::kTurnOut));
    EXPECT_FALSE(form->IsAimOn());
    EXPECT_FLOAT_EQ(form->GetAimRampOut(), 15.0f);
    ASSERT_TRUE(testsupport::RunE02SceneUntil(scene, [&] { return form->GetState() == EFS_MOVING; }));
    EXPECT_EQ(form->GetMotion(), E02MotionAt(e02_motion::kRide));
    EXPECT_EQ(form->GetBaseSlot(0).loop, 1);
}

TEST(E02Behaviour, AKnifePowerThatIsNoNumberDealsNothing) {
    for (const char* pow : {"0/0", "1/0", "1e30"}) {
        E02Scene scene(testsupport::E02StandingAt(25.0f));
        EnemyForm_E02* form = scene.form;
        ASSERT_NE(form, nullptr);
        scene.Script((std::string("ENEMY_ST1_E02.Pow[3] = { ") + pow + ", " + pow + " }").c_str());
        ASSERT_TRUE(scene.EnterStance());
        form->Attack(ATTACK_NORMAL);
        ASSERT_TRUE(testsupport::RunE02SceneUntil(scene, [&] { return form->IsAttackFired(); }));
        ASSERT_EQ(scene.rig.damage.calls.size(), 1u);
        // 1e30 lies past the difficulty parameters' range and is refused like the others.
        EXPECT_EQ(scene.rig.damage.calls[0].damage, 0) << pow;
    }
}
