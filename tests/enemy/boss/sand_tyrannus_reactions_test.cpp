// The desert boss's ground probe and camera trace, drop patterns and injuries, hit sparks, downed
// marks with their hurt motions, turning, the boss gauge and the script calls without a boss.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "scene/node/entity_node_binder.h"
#include "scenegfx/math/ka_matrix.h"
#include "app/frame_timer.h"
#include "enemy/boss/sand_tyrannus_form.h"
#include "enemy/boss/sand_tyrannus_script.h"
#include "enemy/boss/sand_tyrannus_services.h"
#include "enemy/enemy.h"
#include "game/data_mgr.h"
#include "objects/attack_mark/attack_mark.h"
#include "physics/contact.h"
#include "physics/rigid_body.h"
#include "player/shot_hit_info.h"
#include "scene/camera/cam_ctrl_mgr.h"
#include "scene/camera/cam_ctrl_services.h"
#include "scene/camera/cam_screen_table_services.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/camera/ka_camera.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/model/ka_model.h"
#include "support/enemy/boss_bench.h"
#include "support/enemy/factory_slots.h"
#include "support/framework/print_capture.h"
#include "ui/hud/ui_hp_gauge.h"
#include "vfx/effect/plix_effect.h"

using testsupport::BossBench;
using testsupport::BossBenchOptions;

namespace sand_tyrannus_reactions_test {

// Later tests read these numbers back: frequency 6, amplitude 0.8, attenuation 0.4 and 12 frames
// from the camera shake, 5 and 20 as the limits between spark sizes, 9 as the blast light's total.
// Change a value here and those expectations must change with it.
BossBenchOptions DesertOptions() {
    BossBenchOptions options;
    options.type = kSandTyrannusTypeId;
    options.script =
        "SANDTYRANNUS_CAM_SHAKE_FREQUENCY = 6 SANDTYRANNUS_CAM_SHAKE_AMPLITUDE = 0.8 "
        "SANDTYRANNUS_CAM_SHAKE_ATTENUATION = 0.4 SANDTYRANNUS_CAM_SHAKE_FRAME = 12 "
        "SANDTYRANNUS_HIT_SPARK_MIDDLE_DISTANCE = 5 SANDTYRANNUS_HIT_SPARK_BIG_DISTANCE = 20 "
        "BLAST_SPEED_REDUCTION_FRAME = 10 BLAST_LIGHT_FRAME = 9 BLAST_LIGHT_COLOR = 16777215";
    return options;
}

// The form with a record of the common effects it creates.
class RecordingDesert : public EnemyForm_SANDTYRANNUS {
public:
    using EnemyForm_SANDTYRANNUS::EnemyForm_SANDTYRANNUS;
    // Calls the real form first, so the effect exists as in the game, and then notes it. A null
    // result is noted too, which is why CountEffects tests the pointer.
    PlixEffect* CreateCommonEffect(int32_t index, SceneNode* node, float delay) override {
        PlixEffect* effect = EnemyForm_SANDTYRANNUS::CreateCommonEffect(index, node, delay);
        created.push_back({index, delay, effect});
        return effect;
    }
    struct Created {
        int32_t index;
        float delay;
        PlixEffect* effect;
    };
    // Kept in creation order, so back() is the newest effect. Records are not taken out when an
    // effect ends; follow a pointer only soon after its creation.
    std::vector<Created> created;
};

// A free function, because the factory slot takes a plain function pointer. The new form goes to
// the caller as a raw pointer.
EnemyForm* NewRecordingDesert(Enemy* owner) {
    return new RecordingDesert(owner);
}

// Puts the recording form into the factory for the test's lifetime.
struct RecordingSlot {
    // The swap changes the factory for the whole process, so it must be undone by the destructor
    // or later tests would build the recording form too.
    RecordingSlot() { testsupport::SwapFormConstructor(kSandTyrannusTypeId, &NewRecordingDesert); }
    ~RecordingSlot() { testsupport::RestoreFormConstructor(kSandTyrannusTypeId); }
};

class SandTyrannusReactionsTest : public ::testing::Test {
protected:
    // A ground box whose top lies at y = 0 under the boss.
    void SetUp() override {
        // The cast gives null if the bench built no form or built the plain one, in which case the
        // recorded effects would be missing.
        ASSERT_NE(Form(), nullptr);
        // The box is centred at y = -10 and reaches 10 up from there: -10 + 10 = 0.
        ASSERT_NE(bench.bench.world.Box(0.0f, 10.0f, D3DXVECTOR3(0.0f, -10.0f, 0.0f), 0x808000u, 0x17000000u), nullptr);
    }
    RecordingDesert* Form() { return dynamic_cast<RecordingDesert*>(bench.form); }
    // Counts over the whole life of the form, so the tests take a count before a step and expect
    // it to grow by one.
    int32_t CountEffects(int32_t common) {
        int32_t n = 0;
        for (const RecordingDesert::Created& c : Form()->created) n += c.index == common && c.effect != nullptr ? 1 : 0;
        return n;
    }
    // Requests the phase and has the form take it over at once, without running a bench frame. The
    // assertion leaves just this helper; the calling test goes on after a failure.
    void Enter(int32_t phase) {
        Form()->SetMotionFrame(0.0f);
        SandTyrannus_SetAttackPhaseReq(phase);
        Form()->UpdateAttackPhase();
        ASSERT_EQ(Form()->GetAttackPhase(), phase);
    }
    // A reference to the camera manager's live list. Each hand-on appends one entry, so the tests
    // compare the size before and after a call.
    static std::vector<CameraTarget>& Targets() { return g_CamCtrlMgr->GetContext()->trace.targets; }
    // Gives the mark 10 hit points, fewer than the 50 damage that Defeat deals, so one shot is
    // enough.
    AttackMark* Mark(int32_t part) {
        AttackMarkInfo info;
        info.hp = 10.0f;
        Form()->CreateAttackMark(part, info, 0.0f);
        return Form()->GetAttackMark(part);
    }
    static void Defeat(AttackMark* mark) {
        Contact contact{};
        ShotHitInfo shot;
        shot.player = 0;
        shot.damage = 50.0f;
        // The defeat is carried out inside this call, so sounds, shake and hurt motion can be
        // checked right after it without a frame.
        mark->HitByShot(RAYCAST_TYPE_PLAYER, contact, shot);
        ASSERT_TRUE(mark->IsDefeated());
    }
    // Counts from the last time the test cleared the play log; clear it first when an exact number
    // is expected.
    int32_t Sounds(int32_t cue) {
        int32_t n = 0;
        for (const auto& play : bench.bench.rig.sounds.plays) n += play.first == cue ? 1 : 0;
        return n;
    }

    // Must stay declared before the bench. Members are built in this order, so the recording form
    // is in the factory when the bench creates the boss, and the factory is restored after the
    // bench is gone.
    RecordingSlot slot;
    BossBench bench{DesertOptions()};
};

TEST_F(SandTyrannusReactionsTest, ProbeBoneByPhaseStateAndPhase) {
    struct Case {
        int32_t state, phase, bone;
    } cases[] = {
        {1, 20, 24}, {3, 22, 24}, {4, 30, 88}, {5, 3, 5}, {2, 20, 64}, {0, 3, 64},  // state 0 keeps the last bone
        {6, 30, 64}, {1, 21, 24},
    };
    // The order of the rows matters, because they share one form. The state 0 row expects bone 64,
    // left there by the state 2 row before it; placed right after the {5, 3, 5} row it would find
    // 5.
    for (const Case& c : cases) {
        // Packs both numbers into one label: state 4 in phase 30 shows as 430.
        SCOPED_TRACE(c.state * 100 + c.phase);
        SandTyrannus_SetPhaseState(c.state);
        Enter(c.phase);
        Form()->UpdateGroundProbe();
        EXPECT_EQ(SandTyrannusProbeBone(), c.bone);
        KaMatrix bone, world;
        Form()->GetNodeMatrix(&bone, c.bone, 1);
        const KaMatrix boss = Form()->BossNodeWorld();
        // Works out the expected point on its own: the bone's matrix first, then the boss node's
        // world matrix. With this order the translation ends up in elements 12 to 14.
        KaMatrixMultiplyAffine(&world, &bone, &boss);
        EXPECT_NEAR(Form()->GetGroundProbePoint().x, world.m[12], 1e-4f);
        EXPECT_NEAR(Form()->GetGroundProbePoint().y, world.m[13], 1e-4f);
    }
}

TEST_F(SandTyrannusReactionsTest, StateTwoResetsTheBossNodeEveryFrameAndTheRayFindsTheGround) {
    // After a quarter turn about the vertical axis m[0] is the cosine of 90 degrees, 0; an
    // unturned node has 1. The checks below tell the two apart by this one element.
    SandTyrannus_Turn(90);
    bench.Frame();
    EXPECT_NEAR(Form()->BossNodeLocal().m[0], 0.0f, 1e-4f) << "phase 0: no probe, the turn stays";
    // The reset needs a phase in which the probe runs; phase 0 above left the turn alone.
    Enter(3);
    SandTyrannus_SetPhaseState(2);
    bench.Frame();
    EXPECT_FLOAT_EQ(Form()->BossNodeLocal().m[0], 1.0f);
    // Turns again after the reset, to show that state 2 clears the node on each frame and not just
    // once on entry.
    SandTyrannus_Turn(90);
    bench.Frame();
    EXPECT_FLOAT_EQ(Form()->BossNodeLocal().m[0], 1.0f) << "a turn does not last in state 2";
    EXPECT_NEAR(Form()->GetGroundHeight(), 0.0f, 1e-3f);
    // Lifted above the floor, the ray still comes down on it.
    KaMatrix up;
    KaMatrixIdentity(&up);
    up.m[13] = 7.0f;
    SandTyrannus_SetPhaseState(1);
    Form()->GetFormNode()->SetLocalMatrix(up);
    bench.Frames(2);
    EXPECT_NEAR(Form()->GetGroundHeight(), 0.0f, 1e-3f);
    // The probe point rises with the node while the ground height stays at 0. Asking for 5 out of
    // a lift of 7 leaves 2 units for the bone's own offset.
    EXPECT_GT(Form()->GetGroundProbePoint().y, 5.0f);
}

TEST_F(SandTyrannusReactionsTest, CameraTraceByModeAndPhase) {
    SandTyrannusCameraTrace* trace = Form()->GetCameraTrace();
    ASSERT_NE(trace, nullptr);
    EXPECT_EQ(trace->owner, Form());
    SandTyrannus_EnableCameraTrace(true);
    // Targets are handed on only in this control mode; the last step of the test leaves it and
    // expects none.
    CamCtrlMgr_SetControlMode(kCamCtrlModeMotion, 0, 0.0f);
    ASSERT_EQ(CamCtrlMgr_GetControlMode(), kCamCtrlModeMotion);
    size_t before = Targets().size();
    SandTyrannus_UpdateCameraTarget();
    EXPECT_EQ(Targets().size(), before) << "phase 0: nothing";
    Enter(3);
    // The probe point sunk under the floor is lifted to the ground height.
    KaMatrix down;
    KaMatrixIdentity(&down);
    down.m[13] = -30.0f;
    Form()->GetFormNode()->SetLocalMatrix(down);
    // No frame runs here, so the world matrix is brought up to date by hand before the probe reads
    // it.
    Form()->GetFormNode()->UpdateWorldMatrix();
    SandTyrannus_SetPhaseState(5);
    Form()->UpdateGroundProbe();
    // A precondition of the test: with the point above the ground the lift to the ground height
    // would never show.
    ASSERT_LT(Form()->GetGroundProbePoint().y, Form()->GetGroundHeight());
    before = Targets().size();
    SandTyrannus_UpdateCameraTarget();
    ASSERT_EQ(Targets().size(), before + 1);
    EXPECT_FLOAT_EQ(Targets().back().x, Form()->GetGroundProbePoint().x);
    // Just the height is replaced; x is still the probe point's own.
    EXPECT_FLOAT_EQ(Targets().back().y, Form()->GetGroundHeight());
    EXPECT_EQ(Targets().back().priority, 0);
    // A copy, since the trace overwrites its target in place.
    const KaVector traced = trace->target;
    // Phase 1 keeps it.
    Enter(1);
    // Moves the node to (3, 40, 3). A trace that still followed the probe would now give a height
    // far above the old one, so an unchanged y proves that phase 1 holds the target.
    Form()->GetFormNode()->SetLocalMatrix(KaMatrix{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 3, 40, 3, 1}});
    Form()->GetFormNode()->UpdateWorldMatrix();
    Form()->UpdateGroundProbe();
    SandTyrannus_UpdateCameraTarget();
    EXPECT_FLOAT_EQ(trace->target.y, traced.y);
    // Mode 2: the point behind the game camera.
    SandTyrannus_SetCameraControlMode(2);
    SandTyrannus_UpdateCameraTarget();
    KaVector eye, look;
    CameraTable_GetCamera(9)->GetPosition(&eye);
    CameraTable_GetCamera(9)->GetTarget(&look);
    // The look point mirrored through the eye: eye - (look - eye) = 2 * eye - look. With the eye
    // at z = 10 and the look point at z = 4 this gives 16.
    EXPECT_FLOAT_EQ(trace->target.z, 2.0f * eye.z - look.z);
    EXPECT_FLOAT_EQ(Targets().back().z, 2.0f * eye.z - look.z);
    // Another mode, or the trace switched off, keeps the target and still hands it on.
    const KaVector kept = trace->target;
    for (int32_t mode : {1, 7}) {
        SandTyrannus_SetCameraControlMode(mode);
        // Swaps eye and look point. Had the trace computed its target afresh it would get 2 * look
        // - eye, so the unchanged z shows that these modes leave the target alone.
        CameraTable_GetCamera(9)->SetPositionTarget(&look, &eye);
        before = Targets().size();
        SandTyrannus_UpdateCameraTarget();
        // One entry is still appended per call, although the target itself did not change.
        ASSERT_EQ(Targets().size(), before + 1);
        EXPECT_FLOAT_EQ(Targets().back().z, kept.z);
    }
    // Mode 2 would follow the camera again, so it is the switch on the next line that holds the
    // target here.
    SandTyrannus_SetCameraControlMode(2);
    SandTyrannus_EnableCameraTrace(false);
    SandTyrannus_UpdateCameraTarget();
    EXPECT_FLOAT_EQ(Targets().back().z, kept.z);
    // Outside control mode 2 nothing is handed on.
    CamCtrlMgr_SetControlMode(kCamCtrlModeExternal, 0, 0.0f);
    before = Targets().size();
    SandTyrannus_UpdateCameraTarget();
    EXPECT_EQ(Targets().size(), before);
}

TEST_F(SandTyrannusReactionsTest, DropPatternFallsFadesAndIsRemovedAtItsMotionEnd) {
    // The first number is the body part whose injury starts the fall; Injured(11) below sets this
    // piece going.
    SandTyrannus_AddDropPattern(11, testsupport::kBossDesertBank, 0, 8);  // an 80-frame fall
    SandTyrannus_AddDropPattern(11, testsupport::kBossDesertBank, 0, 1);  // same key: never used
    SandTyrannus_AddDropPattern(12, testsupport::kBossDesertBank, 57, 1);  // no such model: refused
    // The duplicate key is stored and the missing model is not, which makes two.
    ASSERT_EQ(Form()->GetDropPatterns().size(), 2u);
    // A reference into the form's own list, so it shows the later changes to active, timer and
    // entity without a new lookup.
    const SandTyrannusDropPattern& piece = Form()->GetDropPatterns()[0];
    ASSERT_NE(piece.entity, nullptr);
    // Until its part is injured the piece waits hidden with its motion standing still.
    EXPECT_EQ(piece.entity->IsVisible(), 0);
    EXPECT_FLOAT_EQ(piece.entity->GetMotionSpeed(), 0.0f);
    Enter(3);
    bench.bench.rig.sounds.plays.clear();
    const int32_t armBlasts = CountEffects(260);
    SandTyrannus_Injured(11);
    EXPECT_EQ(CountEffects(260), armBlasts + 1) << "the blast at the lower arm";
    EXPECT_EQ(Sounds(0x30000), 1);
    EXPECT_EQ(piece.active, 1);
    EXPECT_EQ(piece.entity->IsVisible(), 1);
    EXPECT_FLOAT_EQ(piece.entity->GetMotionSpeed(), 1.0f);
    // The timer starts at the motion's end frame and counts down, so the colour and alpha below
    // depend on the frames left.
    EXPECT_FLOAT_EQ(piece.timer, 80.0f);
    EXPECT_EQ(Form()->GetDropPatterns()[1].active, 0);
    // The injured part's node is scaled to zero, so the part on the boss vanishes as the falling
    // piece appears.
    KaMatrix collapsed;
    Form()->GetNodeMatrix(&collapsed, Form()->GetBodyPartNode(11), 0);
    EXPECT_FLOAT_EQ(collapsed.m[0], 0.0f);
    EXPECT_FLOAT_EQ(collapsed.m[5], 0.0f);
    EXPECT_FLOAT_EQ(collapsed.m[10], 0.0f);
    bench.Frame();
    // The factor grows as the timer falls towards 50. At a timer of 79 it is 1 - 29 / 60 = 0.517,
    // a colour of about -2.58; at 110 or more it would be 0.
    const float c = std::clamp(1.0f - (piece.timer - 50.0f) / 60.0f, 0.0f, 1.0f);
    EXPECT_FLOAT_EQ(piece.entity->GetColor()[0], -5.0f * c) << "darkened while above 50";
    bench.Frames(40);
    // Below 50 the alpha follows the fourth power of the rest, down to a floor of 0.01. At a timer
    // of 39 that is 0.78^4 = 0.370, and 0.370 + 0.630 * 0.01 = 0.376.
    const float t = std::pow(piece.timer / 50.0f, 4.0f);
    EXPECT_NEAR(piece.entity->GetAlpha(), t + (1.0f - t) * 0.01f, 1e-5f) << "fading below 50";
    // With this the piece has had 91 frames, more than the 80 of its fall.
    bench.Frames(50);
    EXPECT_EQ(piece.entity, nullptr) << "removed at its motion end";
    // The record stays marked as used after its entity is gone, so the same part does not start it
    // a second time.
    EXPECT_EQ(piece.active, 1);
    SandTyrannus_Injured(11);  // no entity left: no fall, the blast still goes off
    EXPECT_EQ(Form()->GetDropPatterns()[1].active, 0);
}

TEST_F(SandTyrannusReactionsTest, InjuryTable) {
    struct Case {
        int32_t part;
        int32_t blast;  // common effect, -1 none
        // A running total, since the rows share one boss: part 215 takes the count from 6 to 5 and
        // part 219 from 5 to 4, while the rows between them leave it. Reordering the rows changes
        // these numbers.
        int32_t cannonsLeft;
    } cases[] = {
        {12, 260, 6}, {215, 253, 5}, {247, 253, 5}, {250, 253, 5}, {2, -1, 5}, {16, -1, 5}, {219, 253, 4},
    };
    Enter(3);
    // The boss has to be moving along its path, because the blast's velocity, checked at the end,
    // is taken from that movement.
    bench.bench.StartPath();
    bench.Frames(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.part);
        bench.bench.rig.sounds.plays.clear();
        const int32_t before = c.blast >= 0 ? CountEffects(c.blast) : 0;
        SandTyrannus_Injured(c.part);
        if (c.blast >= 0) {
            EXPECT_EQ(CountEffects(c.blast), before + 1);
            EXPECT_EQ(Sounds(0x30000), 1);
        } else {
            EXPECT_EQ(Sounds(0x30000), 0) << "other parts: nothing";
        }
        EXPECT_EQ(static_cast<int32_t>(Form()->GetCannonSet()->GetCannons().size()), c.cannonsLeft);
    }
    // The blast drifts with the path and comes to rest over BLAST_SPEED_REDUCTION_FRAME frames.
    ASSERT_FALSE(Form()->created.empty());
    // Relies on part 219 being the last row: its blast 253 is then the newest record.
    PlixEffect* blast = Form()->created.back().effect;
    ASSERT_EQ(Form()->created.back().index, 253);
    ASSERT_NE(blast, nullptr);
    EXPECT_GT(blast->m_Velocity.z, 1.0f);
    // The speed must reach zero after 10 frames. At 60 frames per second that is 1/6 second, so
    // the acceleration is the velocity times -6.
    EXPECT_NEAR(blast->m_Acceleration.z, -blast->m_Velocity.z * 6.0f, 1e-2f);
    EXPECT_EQ(blast->m_TimeScaler, SpeederNOGS::GetInstance());
    EXPECT_EQ(blast->GetBlastLight().type, 1);
    EXPECT_FLOAT_EQ(blast->GetBlastLight().total, 9.0f);
}

TEST_F(SandTyrannusReactionsTest, HitSparksByTheTwoDistanceKeys) {
    const auto& bodies = Form()->GetPartBodies();
    ASSERT_FALSE(bodies.empty());
    // Whichever part body comes first will do; the sparks here are chosen by distance and not by
    // part.
    RigidBody* body = bodies.begin()->second;
    KaVector eye;
    ASSERT_EQ(CamCtrlMgr_GetCameraPos(&eye), 1);
    struct Case {
        float distance;
        // Each hit makes two effects. With limits of 5 and 20, a distance of 2 lies below both, 10
        // between them and 30 beyond both, so each row reaches another pair.
        int32_t pair[2];
    } cases[] = {{2.0f, {222, 223}}, {10.0f, {220, 221}}, {30.0f, {218, 219}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        const int32_t a = CountEffects(c.pair[0]), b = CountEffects(c.pair[1]);
        Contact contact{};
        // Moves along z alone, so the distance from the eye to the contact is exactly the row's
        // number.
        contact.point = D3DXVECTOR3(eye.x, eye.y, eye.z - c.distance);
        contact.normal = D3DXVECTOR3(0.0f, 0.0f, 1.0f);
        contact.secondBody = body;
        Form()->SpawnHitEffect(0, contact);
        EXPECT_EQ(CountEffects(c.pair[0]), a + 1);
        EXPECT_EQ(CountEffects(c.pair[1]), b + 1);
        EXPECT_FLOAT_EQ(Form()->created.back().delay, 0.0f) << "no delay by distance";
        EXPECT_EQ(Form()->created.back().effect->m_TimeScaler, SpeederNOGS::GetInstance());
    }
    Contact contact{};
    contact.secondBody = body;
    const int32_t heavy = CountEffects(256);
    // Hit type 1 makes effect 256 in place of a pair picked by distance, so the contact needs no
    // point.
    Form()->SpawnHitEffect(1, contact);
    EXPECT_EQ(CountEffects(256), heavy + 1);
}

TEST_F(SandTyrannusReactionsTest, DownedMarksShakeExplodeAndPlayTheFirstHurtRecordUnderTheLock) {
    // The last two numbers are the fades, 4 and 6 frames. With the motion's 30 frames they add up
    // to the lock of 40 checked below.
    SandTyrannus_SetMotionBlendInfo(2, testsupport::kBossDesertBank, 3, 4.0f, 6.0f);  // 30 frames
    SandTyrannus_SetMotionBlendInfo(2, testsupport::kBossDesertBank, 4, 1.0f, 1.0f);  // same key: unused
    SandTyrannus_SetMotionBlendInfo(253, testsupport::kBossDesertBank, 2, 4.0f, 6.0f);  // 20 frames
    AttackMark* head = Mark(2);
    ASSERT_NE(head, nullptr);
    bench.Frame();
    bench.bench.rig.sounds.plays.clear();
    Defeat(head);
    EXPECT_EQ(Sounds(0x80087), 1) << "the mark-hit sound";
    KaVector shake;
    float frames = 0.0f;
    ASSERT_EQ(CamCtrlMgr_GetShake(&shake, &frames, nullptr, nullptr), 1);
    EXPECT_FLOAT_EQ(shake.x, 6.0f);
    EXPECT_FLOAT_EQ(shake.y, 0.8f);
    EXPECT_FLOAT_EQ(shake.z, 0.4f);
    EXPECT_FLOAT_EQ(frames, 12.0f);
    const MotionSlot& overlay = Form()->GetOverlaySlot(0);
    EXPECT_EQ(overlay.motion, DataMgr_GetNodeMotion(testsupport::kBossDesertBank, 3));
    ASSERT_NE(overlay.allChannelsFilter, nullptr);
    // The filter answers per bone: 1 lets the hurt motion move it, 0 leaves it to the motion
    // below. The head's motion takes bone 5 and spares bone 30.
    EXPECT_EQ(overlay.allChannelsFilter(5), 1);
    EXPECT_EQ(overlay.allChannelsFilter(30), 0);
    EXPECT_FLOAT_EQ(Form()->GetHurtLock(), 40.0f) << "end frame plus both fades";
    // In phase state 3 the amplitude halves; the running lock drops the next hurt motion.
    SandTyrannus_SetPhaseState(3);
    AttackMark* arm = Mark(253);
    // Lets part of the lock run off, so that a lock started afresh by the next defeat would show
    // as a different number.
    bench.Frames(5);
    const float lock = Form()->GetHurtLock();
    EXPECT_LT(lock, 40.0f);
    Defeat(arm);
    CamCtrlMgr_GetShake(&shake, &frames, nullptr, nullptr);
    // Half of the 0.8 from the script. The shake still starts while the lock holds back the hurt
    // motion.
    EXPECT_FLOAT_EQ(shake.y, 0.4f);
    EXPECT_FLOAT_EQ(Form()->GetHurtLock(), lock);
    EXPECT_EQ(Form()->GetOverlaySlot(0).motion, DataMgr_GetNodeMotion(testsupport::kBossDesertBank, 3));
    // Once the lock has run out an arm part locks for the motion's end frame only.
    bench.Frames(40);
    EXPECT_LE(Form()->GetHurtLock(), 0.0f);
    AttackMark* again = Mark(253);
    bench.Frame();
    Defeat(again);
    // The motion's 20 frames without the fades; counted like the head's it would be 20 + 4 + 6 =
    // 30.
    EXPECT_FLOAT_EQ(Form()->GetHurtLock(), 20.0f);
}

TEST_F(SandTyrannusReactionsTest, HurtFiltersByPartGroup) {
    // Several rows probe the edges of a bone range. For part 244, bones 4 and 21 move while their
    // neighbours 3 and 22 stay. Part 999 shows that an unknown part still gets a usable filter.
    struct Case {
        int32_t part;
        int32_t moved[3];
        int32_t kept[3];
    } cases[] = {
        {0, {0, 40, 98}, {52, 66, 92}},   {215, {3, 60, 101}, {57, 70, 97}}, {244, {4, 12, 21}, {3, 22, 0}},
        {225, {76, 80, 89}, {75, 90, 5}}, {231, {0, 37, 60}, {24, 36, 53}},  {248, {52, 54, 40}, {55, 66, 97}},
        {251, {55, 57, 40}, {52, 68, 93}}, {999, {40, 0, 101}, {52, 71, 94}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.part);
        MotionSlotFilter filter = SandTyrannusHurtFilter(c.part);
        ASSERT_NE(filter, nullptr);
        for (int32_t bone : c.moved) EXPECT_EQ(filter(bone), 1) << bone;
        for (int32_t bone : c.kept) EXPECT_EQ(filter(bone), 0) << bone;
    }
}

// A full turn is 65536 units, so 1 degree is 182.04, cut to 182. Whole turns are dropped: 32768 =
// 91 * 360 + 8, and 8 degrees give 1456. Multiplying 32768 by 65536 directly would make 2^31, one
// more than an int32_t can hold.
TEST(SandTyrannusTurnTest, DegreesToAngleUnitsWithoutOverflow) {
    struct Case {
        int32_t degrees, units;
    } cases[] = {{-90, -16384}, {1, 182}, {0, 0}, {90, 16384}, {360, 0}, {32768, 1456}, {-32768, -1456}};
    for (const Case& c : cases) EXPECT_EQ(SandTyrannusTurnAngle(c.degrees), c.units) << c.degrees;
}

TEST_F(SandTyrannusReactionsTest, TurnAddsToTheHeadingAndTheGaugeRoundsToNearest) {
    SandTyrannus_Turn(90);
    SandTyrannus_Turn(90);
    // Two quarter turns add up to 180 degrees, whose cosine is -1; had the second call replaced
    // the first it would be 0.
    EXPECT_NEAR(Form()->BossNodeLocal().m[0], -1.0f, 1e-3f);
    SandTyrannus_CreateHpGauge();
    UIHPGauge* gauge = Form()->GetHpGauge();
    ASSERT_NE(gauge, nullptr);
    EXPECT_EQ(gauge->GetNode()->GetParent(), Form()->GetFormNode());
    // A second create must keep the existing bar, not build another.
    SandTyrannus_CreateHpGauge();
    EXPECT_EQ(Form()->GetHpGauge(), gauge);
    struct Case {
        // The row order matters for the last one: SetHp refuses a NaN and the life stays at -3
        // from the row before, which the bar shows as 0.
        float hp;
        uint32_t shown;
    } cases[] = {{640.5f, 641u}, {640.4f, 640u}, {-3.0f, 0u}, {std::numeric_limits<float>::quiet_NaN(), 0u}};
    for (const Case& c : cases) {
        SandTyrannus_SetHp(c.hp);
        bench.Frame();
        EXPECT_EQ(gauge->GetTargetHp(), c.shown) << c.hp;
    }
    SandTyrannus_HideHpGauge();
    EXPECT_EQ(gauge->GetState(), 1);
    SandTyrannus_ShowHpGauge();
    EXPECT_EQ(gauge->GetState(), 0);
    SandTyrannus_SetHp(12.5f);
    EXPECT_FLOAT_EQ(SandTyrannus_GetHp(), 12.5f);
    SandTyrannus_DestroyHpGauge();
    EXPECT_EQ(Form()->GetHpGauge(), nullptr);
}

// A script's NaN, infinity or 1e39 (an infinity as a single) is refused with a line naming the
// function; the life stays, and a shot of it still defeats the boss.
TEST_F(SandTyrannusReactionsTest, SetHpRefusesHostileNumbersAndTheBossStillDies) {
    // A known good life; each refused call below must leave exactly this value.
    SandTyrannus_SetHp(12.5f);
    for (float hp : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                     -std::numeric_limits<float>::infinity(), static_cast<float>(1e39), 1e30f}) {
        // A new capture on each pass, so a message printed for an earlier number cannot satisfy
        // the check for this one.
        testsupport::PrintCapture capture;
        // 1e30 is finite and refused as well, so the test covers a limit on size besides the test
        // for NaN and infinity.
        SandTyrannus_SetHp(hp);
        EXPECT_FLOAT_EQ(SandTyrannus_GetHp(), 12.5f) << hp;
        EXPECT_NE(capture.Text().find("SandTyrannus_SetHp hp: "), std::string::npos) << capture.Text();
    }
    Form()->GetEnemy()->ApplyDamage(12.5f);
    EXPECT_LE(SandTyrannus_GetHp(), 0.0f);
    EXPECT_TRUE(std::isfinite(SandTyrannus_GetHp()));
    EXPECT_EQ(Form()->GetHpGauge(), nullptr);
}

TEST(SandTyrannusNoBossTest, ScriptCallsAnswerZeroAndTheDustNeedsNoBoss) {
    BossBenchOptions options;
    // Type 0 gives a bench without this boss, which the null form pointer below confirms.
    options.type = 0;
    BossBench bench(options);
    ASSERT_EQ(g_SandTyrannusForm, nullptr);
    SandTyrannus_SetAttackPhaseReq(3);
    SandTyrannus_Injured(11);
    SandTyrannus_Turn(45);
    SandTyrannus_UpdateCameraTrace();
    // The request for phase 3 above was dropped, not stored for a boss created later.
    EXPECT_EQ(SandTyrannus_GetAttackPhaseReq(), 0);
    EXPECT_EQ(SandTyrannusForm_GetAttackPhase(), 0);
    EXPECT_FLOAT_EQ(SandTyrannus_GetHp(), 0.0f);
    SceneNode* cameraNode = SceneMgr_GetCameraNode();
    ASSERT_NE(cameraNode, nullptr);
    // Effects are counted under the camera node, because the dust is attached there and not to a
    // boss.
    const size_t before = testsupport::EffectsUnder(cameraNode).size();
    SandTyrannus_SpawnDustEffect(1.0f, 2.0f, -5.0f, 45.0f);
    const std::vector<PlixEffect*> after = testsupport::EffectsUnder(cameraNode);
    ASSERT_EQ(after.size(), before + 1);
    PlixEffect* dust = after.back();
    EXPECT_EQ(dust->m_TimeScaler, SpeederNOGS::GetInstance());
    EXPECT_FLOAT_EQ(dust->m_TimeScale, 0.7f);
    EXPECT_FLOAT_EQ(dust->GetLifeTime(), 45.0f);
    EXPECT_FLOAT_EQ(dust->GetNode()->GetPosition().z, -5.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A NaN position and an endless life time are each refused before an effect is made, so the
    // count still stands at one more than at the start.
    SandTyrannus_SpawnDustEffect(nan, 0.0f, 0.0f, 10.0f);
    SandTyrannus_SpawnDustEffect(0.0f, 0.0f, 0.0f, std::numeric_limits<float>::infinity());
    EXPECT_EQ(testsupport::EffectsUnder(cameraNode).size(), before + 1) << "refused";
}

}  // namespace sand_tyrannus_reactions_test
