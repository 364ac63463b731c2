/*
 * Drives the camera manager's shake, kick and vibrate effects one rig frame at a time and compares
 * the game camera with poses worked out by hand. The fixture puts the camera in free mode at a
 * known pose, and a test then starts an effect through the manager's calls, steps frames, and
 * reads the camera or the live context back. Random effects are predicted by reseeding the one
 * shared random stream, so the order of draws and of seeding calls matters throughout. Script
 * variables, game speed and pause level are globals, set here to steer the effects.
 */
#include <gtest/gtest.h>

#include <climits>

#include <cmath>
#include <functional>
#include <string>

#include "app/frame_timer.h"
#include "app/pause_mgr.h"
#include "game/script_globals.h"
#include "scene/camera/cam_ctrl_mgr.h"
#include "scene/camera/cam_ctrl_services.h"
#include "scenegfx/camera/ka_camera.h"
#include "scenegfx/math/ka_math_scalar.h"
#include "scenegfx/math/ka_random.h"
#include "support/scene/cam_ctrl_rig.h"
#include "datakit/camera_motion_writer.h"

namespace {

using testsupport::ExpectNear3;

// Expected values are drawn from the same seed rather than written down, so another seed changes
// both sides together.
constexpr uint32_t kShakeSeed = 4660;

// Cuts towards zero, so -213.3 gives -213 and not -214. Angles go through this before they reach
// the camera, and rounding instead would put the expected pose off by a unit.
int32_t Trunc(float f) {
    return static_cast<int32_t>(f);
}
// The fraction of the angle is dropped before the sine is taken: 168521.14 is looked up as 168521.
float SinUnits(float units) {
    return KaMathSinAng(Trunc(units));
}

// Several tests call SetUp() again halfway to get the starting pose back, so it has to stay
// repeatable on a rig that has already run frames.
class CamCtrlShakeTest : public testing::Test {
protected:
    // The pose is written after the first frame and the switch to free mode; from then on an idle
    // frame leaves it alone, which the delay test relies on. Eye (1, 2, 10) and target (1, 2, 0)
    // give a view distance of 10.
    void SetUp() override {
        rig.Frame();  // fixed at the origin, looking down -z
        CamCtrlMgr_SetControlMode(kCamCtrlModeFree, 0, 0.0f);
        rig.Camera()->SetPositionXYZ(1.0f, 2.0f, 10.0f);
        rig.Camera()->SetTargetXYZ(1.0f, 2.0f, 0.0f);
        rig.Camera()->SetUpVectorXYZ(0.0f, 1.0f, 0.0f);
    }
    // The reference camera exists only if the test asked for it, and the fixture holds the one
    // reference to release.
    void TearDown() override {
        if (m_Reference != nullptr) m_Reference->Release();
    }
    // A camera with the game camera's present pose, moved by hand beside it.
    KaCamera* Reference() {
        // One camera is created on first use and reused; a later call overwrites its pose, so
        // moves made on it before are lost. Call this before rig.Frame(), while the game camera
        // still has the pose the frame starts from.
        if (m_Reference == nullptr) m_Reference = new KaCamera();
        m_Reference->SetPosition(rig.Camera()->GetPositionPtr());
        m_Reference->SetTarget(rig.Camera()->GetTargetPtr());
        m_Reference->SetUpVector(rig.Camera()->GetUpVectorPtr());
        return m_Reference;
    }
    void ExpectCameraAt(const KaCamera* want, const std::string& label) {
        ExpectNear3(*rig.Camera()->GetPositionPtr(), want->GetRecord()->position.x,
                    want->GetRecord()->position.y, want->GetRecord()->position.z, label + " position");
        ExpectNear3(*rig.Camera()->GetTargetPtr(), want->GetRecord()->target.x, want->GetRecord()->target.y,
                    want->GetRecord()->target.z, label + " target");
    }
    // A duration of 0 stops the shake, a negative one runs without end, and the delay counts
    // frames at normal game speed. A return of 1 does not prove that a shake began: a disabled
    // manager returns it too.
    int32_t Start(float x, float y, float z, float w, float duration, int32_t parameter, int32_t kind,
                  float delay = 0.0f) {
        const KaVector amplitude = {x, y, z, w};
        return CamCtrlMgr_SetShake(&amplitude, duration, parameter, kind, delay);
    }
    // Hands out the manager's own state, not a copy, so tests can also write to it, as they do
    // with enabled, schedule and frameCounter.
    CamCtrlShake& Shake() { return rig.Mgr()->GetContext()->shake; }

    testsupport::CamCtrlRig rig;
    KaCamera* m_Reference = nullptr;
};

// Each waveform against the moves worked out from its formula, frame by frame, with the same
// seeded stream.
TEST_F(CamCtrlShakeTest, WaveformsMoveTheCameraByTheirFormulas) {
    // The move receives the amplitude by reference because kinds 5 and 6 wear it down from frame
    // to frame.
    struct Case {
        const char* name;
        int32_t kind;
        KaVector amplitude;
        int32_t parameter;
        float duration;
        // The expected move of frame k (fade f) applied to the reference camera.
        std::function<void(KaCamera*, float f, KaVector& a)> move;
    };
    auto random = [](KaCamera* c, float s, const KaVector& a, int32_t p) {
        // The draws are named variables so that x, y and z leave the stream in that order; as
        // arguments of one call their order would be unspecified. The roll takes the fourth draw.
        const float x = KaMathRandFloat(2.0f) - 1.0f, y = KaMathRandFloat(2.0f) - 1.0f,
                    z = KaMathRandFloat(2.0f) - 1.0f;
        c->Truck(x * a.x * s, y * a.y * s, z * a.z * s);
        c->Roll(Trunc((KaMathRandFloat(2.0f) - 1.0f) * static_cast<float>(p) * s));
    };
    // With a duration of 4 the fade f runs 1, 0.75, 0.5 over the three frames. The growing case
    // passes 1 - f, so it starts at 0 and goes on with 0.25 and 0.5.
    const Case cases[] = {
        {"0 random",
         0,
         {1, 2, 3, 0},
         1000,
         4,
         [&](KaCamera* c, float f, KaVector& a) { random(c, f, a, 1000); }},
        {"1 growing",
         1,
         {1, 2, 3, 0},
         1000,
         4,
         [&](KaCamera* c, float f, KaVector& a) { random(c, 1.0f - f, a, 1000); }},
        {"2 oscillating",
         2,
         {1, 2, 3, 0},
         900,
         7,
         [](KaCamera* c, float f, KaVector& a) {
             // The fade counts twice, as the sine's angle and as its strength. For duration 7,
             // frame 1 has f = 6/7 and takes the sine of 168521, scaled by 6/7.
             const float w = f * SinUnits(f * 196608.0f);
             c->Truck(a.x * w, a.y * w, a.z * w);
             // The roll's angle runs four times as fast as the truck's, 786432 against 196608.
             c->Roll(Trunc(SinUnits(f * 786432.0f) * 900.0f * f));
         }},
        {"3 one swing",
         3,
         {1, 2, 3, 0},
         900,
         7,
         [](KaCamera* c, float f, KaVector& a) {
             // No fade factor here: the swing keeps its full amplitude, and f only moves the
             // angle. The parameter of 900 causes no roll for this kind.
             const float w = SinUnits(f * 65536.0f);
             c->Truck(a.x * w, a.y * w, a.z * w);
         }},
        {"5 bounce",
         5,
         {9000, 2, 0.5f, 1},
         700,
         7,
         [undo = KaVector{0, 0, 0, 1}](KaCamera* c, float f, KaVector& a) mutable {
             // For this kind the amplitude's fields have separate roles: x scales the sine's
             // angle, y is the sideways-up offset, z its loss per frame, and w the offset along
             // the view axis. The offset is read before the loss, so y gives 2, 1.5, 1.
             const KaVector v = {0.0f, a.y, a.w, 1.0f};
             if (a.y > 0.0f) a.y -= a.z;
             // The absolute value keeps the offset on one side, which makes it a bounce rather
             // than a swing.
             const float s = std::fabs(SinUnits(a.x * f)) * f;
             // Last frame's truck is taken back before the new one is applied, so offsets do not
             // pile up. The undo vector lives in the mutable lambda between frames and is zero on
             // the first.
             c->TruckVec(&undo);
             c->Truck(v.x * s, v.y * s, v.z * s);
             c->Roll(Trunc(SinUnits(f * 786432.0f) * 700.0f * f));
             undo = {-v.x * s, -v.y * s, -v.z * s, 1.0f};
         }},
        {"6 angular",
         6,
         {2, 3, 0.5f, 1},
         512,
         7,
         [](KaCamera* c, float f, KaVector& a) {
             const float s = std::fabs(SinUnits(f * 12582912.0f));
             // Pitch and yaw are both read before their loss: 3, 2.5, 2 for pitch and 2, 1.5, 1
             // for yaw, sharing a.z as the step.
             const float pitch = a.y;
             if (a.y > 0.0f) a.y -= a.z;
             // 182.04445 is 65536 / 360, so the amplitude is in degrees: 3 degrees become about
             // 546 units before the sine and fade. Pitch has to come before yaw, as rotations do
             // not commute.
             c->Pitch(Trunc(s * pitch * f * -182.04445f));
             const float yaw = a.x;
             if (a.x > 0.0f) a.x -= a.z;
             c->Yaw(Trunc(s * yaw * f * -182.04445f));
         }},
    };
    for (const Case& c : cases) {
        SetUp();
        KaMathSeed(kShakeSeed);
        ASSERT_EQ(Start(c.amplitude.x, c.amplitude.y, c.amplitude.z, c.amplitude.w, c.duration, c.parameter,
                        c.kind),
                  1);
        // A working copy, since the move changes it while the case table is const.
        KaVector a = c.amplitude;
        for (int k = 0; k < 3; ++k) {
            // The reference and the manager draw the same values for the frame.
            KaCamera* want = Reference();
            // Seeded once for the expected move and again before the manager's frame. Without the
            // second call the manager would go on in the stream where the reference stopped.
            KaMathSeed(kShakeSeed + k);
            // Elapsed time is still 0 on the first frame, so f starts at 1: for duration 7 it is
            // 1, 6/7, 5/7.
            const float f = (c.duration - static_cast<float>(k)) / c.duration;
            c.move(want, f, a);
            KaMathSeed(kShakeSeed + k);
            rig.Frame();
            ExpectCameraAt(want, std::string(c.name) + " frame " + std::to_string(k));
        }
    }
}

TEST_F(CamCtrlShakeTest, WobbleAndPushKeepWhatTheyDoNotMove) {
    KaMathSeed(kShakeSeed);
    ASSERT_EQ(Start(5, 5, 5, 0, 10, 0, 7), 1);
    rig.Frame();
    const KaVector eye = *rig.Camera()->GetPositionPtr(), target = *rig.Camera()->GetTargetPtr();
    ExpectNear3(eye, 1, 2, 10, "wobble keeps the eye");
    // The wobble swings the target around the eye, so their distance must stay at the initial 10.
    const float length =
        std::sqrt((target.x - eye.x) * (target.x - eye.x) + (target.y - eye.y) * (target.y - eye.y) +
                  (target.z - eye.z) * (target.z - eye.z));
    EXPECT_NEAR(length, 10.0f, 1e-3f);
    // Guards against a wobble that does nothing, which would pass the checks above.
    EXPECT_GT(std::fabs(target.x - 1.0f) + std::fabs(target.y - 2.0f), 1e-3f);

    SetUp();
    ASSERT_EQ(Start(0, 0, 3, 0, 10, 0, 8), 1);
    rig.Frame();
    // The push moves the eye along the camera's z axis only; the target stays.
    ExpectNear3(*rig.Camera()->GetTargetPtr(), 1, 2, 0, "push keeps the target");
    EXPECT_NEAR(rig.Camera()->GetPositionPtr()->x, 1.0f, 1e-4f);
    EXPECT_NEAR(rig.Camera()->GetPositionPtr()->y, 2.0f, 1e-4f);
}

TEST_F(CamCtrlShakeTest, EndsAndEndlessShakes) {
    ASSERT_EQ(Start(1, 1, 1, 0, 3, 0, 0), 1);
    EXPECT_EQ(CamCtrlMgr_IsTimedShakeActive(), 1);
    // A duration of 3 is used up by exactly three frames, and the shake is then no longer
    // reported.
    for (int i = 0; i < 3; ++i) rig.Frame();
    EXPECT_EQ(CamCtrlMgr_GetShake(nullptr, nullptr, nullptr, nullptr), 0);

    ASSERT_EQ(Start(1, 1, 1, 0, -1, 0, 3), 1);
    EXPECT_EQ(CamCtrlMgr_IsTimedShakeActive(), 0);  // endless
    for (int i = 0; i < 50; ++i) rig.Frame();
    EXPECT_EQ(CamCtrlMgr_GetShake(nullptr, nullptr, nullptr, nullptr), 1);
    // An endless shake of this kind never advances its clock, so it cannot run out.
    EXPECT_FLOAT_EQ(Shake().elapsed, 0.0f);

    // A growing shake turns into an endless random one at full strength.
    ASSERT_EQ(Start(1, 1, 1, 0, 2, 0, 1), 1);
    rig.Frame();
    rig.Frame();
    int32_t kind = -1;
    float duration = 0.0f;
    EXPECT_EQ(CamCtrlMgr_GetShake(nullptr, &duration, nullptr, &kind), 1);
    EXPECT_EQ(kind, 0);
    EXPECT_FLOAT_EQ(duration, -1.0f);
    // The shake is still reported by GetShake, yet IsShaking reads 0 for it; the two calls do not
    // answer the same question.
    EXPECT_EQ(CamCtrlMgr_IsShaking(), 0);
}

TEST_F(CamCtrlShakeTest, DoublePulseStepsTwiceAndRepeatsWhenEndless) {
    ASSERT_EQ(Start(1, 1, 1, 0, 100, 0, 4), 1);
    for (int i = 0; i < 3; ++i) rig.Frame();
    // A finite double pulse advances by 2 per frame, so three frames make 6.
    EXPECT_FLOAT_EQ(Shake().elapsed, 6.0f);
    ASSERT_EQ(Start(1, 1, 1, 0, -1, 0, 4), 1);
    for (int i = 0; i < 83; ++i) rig.Frame();
    // The endless one advances by 1 and, unlike the endless swing, does count: the 84th frame
    // wraps it from 83 to 0.
    EXPECT_FLOAT_EQ(Shake().elapsed, 83.0f);
    rig.Frame();
    EXPECT_FLOAT_EQ(Shake().elapsed, 0.0f);
    // Nothing moves before frame 60 of the pulse.
    SetUp();
    ASSERT_EQ(Start(1, 1, 1, 0, -1, 0, 4), 1);
    for (int i = 0; i < 50; ++i) rig.Frame();
    ExpectNear3(*rig.Camera()->GetPositionPtr(), 1, 2, 10, "before the pulse");
}

TEST_F(CamCtrlShakeTest, AngularStopRestoresTheSavedPoseOnlyForFiniteShakes) {
    struct Case {
        const char* name;
        int32_t kind;
        float duration;
        bool restored;
    };
    const Case cases[] = {
        {"finite angular", 6, 20, true},
        {"endless angular", 6, -1, false},
        {"finite random", 0, 20, false},
    };
    for (const Case& c : cases) {
        SetUp();
        ASSERT_EQ(Start(4, 4, 0, 1, c.duration, 512, c.kind), 1) << c.name;
        for (int i = 0; i < 3; ++i) rig.Frame();
        // Moves the target to a spot no shake would pick, so a restored pose can be told from one
        // merely left as it was.
        rig.Camera()->SetTargetXYZ(5.0f, 5.0f, 5.0f);  // wherever the shake left it
        // Zero duration is the stop request, sent with the kind that is running.
        ASSERT_EQ(Start(0, 0, 0, 0, 0, 0, c.kind), 1) << c.name;
        EXPECT_EQ(CamCtrlMgr_GetShake(nullptr, nullptr, nullptr, nullptr), 0) << c.name;
        if (c.restored) {
            ExpectNear3(*rig.Camera()->GetTargetPtr(), 1, 2, 0, c.name);
        } else {
            ExpectNear3(*rig.Camera()->GetTargetPtr(), 5, 5, 5, c.name);
        }
    }
    // Run to its end outside mode 2, an angular shake puts the saved pose back.
    SetUp();
    ASSERT_EQ(Start(4, 4, 0, 1, 5, 512, 6), 1);
    for (int i = 0; i < 5; ++i) rig.Frame();
    ExpectNear3(*rig.Camera()->GetTargetPtr(), 1, 2, 0, "ended");
    EXPECT_FLOAT_EQ(Shake().duration, -1.0f);
}

TEST_F(CamCtrlShakeTest, DisabledShakesIgnoreStartsButTheRunningOneGoesOn) {
    ASSERT_EQ(Start(1, 1, 1, 0, 10, 0, 3), 1);
    Shake().enabled = 0;
    // Accepted with a 1 but without effect: the kind read back below is still 3.
    EXPECT_EQ(Start(1, 1, 1, 0, 5, 0, 0), 1);
    int32_t kind = -1;
    EXPECT_EQ(CamCtrlMgr_GetShake(nullptr, nullptr, nullptr, &kind), 1);
    EXPECT_EQ(kind, 3);
    rig.Frame();
    EXPECT_FLOAT_EQ(Shake().elapsed, 1.0f);
    ASSERT_EQ(Start(0, 0, 0, 0, 0, 0, 3), 1);  // stopping still works
    EXPECT_EQ(CamCtrlMgr_GetShake(nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(Start(1, 1, 1, 0, 5, 0, 0), 1);
    EXPECT_EQ(CamCtrlMgr_GetShake(nullptr, nullptr, nullptr, nullptr), 0);
}

TEST_F(CamCtrlShakeTest, DelayGameSpeedAndModesAboveThree) {
    // The delay goes 2.5, 1.5, 0.5 and is spent during the third frame. The remainder is not
    // credited, so the fourth frame brings elapsed to 1.0 rather than 1.5.
    ASSERT_EQ(Start(1, 1, 1, 0, 10, 0, 3, 2.5f), 1);
    for (int i = 0; i < 3; ++i) {
        rig.Frame();
        ExpectNear3(*rig.Camera()->GetPositionPtr(), 1, 2, 10, "delay frame " + std::to_string(i));
    }
    EXPECT_FLOAT_EQ(Shake().elapsed, 0.0f);
    rig.Frame();
    EXPECT_FLOAT_EQ(Shake().elapsed, 1.0f);

    // Half speed adds 0.5 to the clock, 1.0 to 1.5; with the ignore flag set the next frame adds a
    // full 1.
    GameSpeed = 0.5f;
    rig.Frame();
    EXPECT_FLOAT_EQ(Shake().elapsed, 1.5f);
    CamCtrlMgr_SetShakeIgnoreGameSpeed();
    rig.Frame();
    EXPECT_FLOAT_EQ(Shake().elapsed, 2.5f);
    CamCtrlMgr_ResetShakeIgnoreGameSpeed();
    // The speed is a global that outlives the fixture, so it must be put back. Only EXPECT checks
    // stand in between, because a failing ASSERT would return before this line.
    GameSpeed = 1.0f;

    // Above mode 3 the waveform is skipped; the time still runs.
    SetUp();
    rig.Mgr()->GetContext()->mode = 4;
    ASSERT_EQ(Start(1, 1, 1, 0, 10, 100, 0), 1);
    rig.Frame();
    ExpectNear3(*rig.Camera()->GetPositionPtr(), 1, 2, 10, "mode 4");
    EXPECT_FLOAT_EQ(Shake().elapsed, 1.0f);
}

TEST_F(CamCtrlShakeTest, AWindowTooSmallForTheShakesPacksThemFromTheStart) {
    struct Case {
        int32_t duration, count, window;
    };
    // Four shakes of 5 frames need 20, more than a window of 10 or -100, so they are packed at
    // multiples of 5 and the last starts at 15. In the third case the total length exceeds
    // int32_t, and the starts must still not wrap below one another.
    for (const Case& c : {Case{5, 4, 10}, Case{5, 4, -100}, Case{INT32_MAX / 2, 3, 60}}) {
        Shake().schedule.clear();
        KaMathSeed(kShakeSeed);
        rig.Mgr()->ScheduleRandomShakes(0.0f, 1.0f, 0.0f, c.duration, c.count, c.window);
        const std::vector<int32_t> starts = Shake().schedule;
        ASSERT_EQ(starts.size(), static_cast<size_t>(c.count)) << c.window;
        EXPECT_EQ(starts[0], 0) << c.window;
        for (size_t i = 1; i < starts.size(); ++i) EXPECT_GE(starts[i], starts[i - 1]) << c.window;
        if (c.duration == 5) {
            EXPECT_EQ(starts.back(), 15) << c.window;
        }
    }
}

TEST_F(CamCtrlShakeTest, ScheduledShakesStartOnTheirFrames) {
    KaMathSeed(kShakeSeed);
    rig.Mgr()->ScheduleRandomShakes(0.0f, 1.0f, 0.0f, 5, 4, 60);
    const std::vector<int32_t> starts = Shake().schedule;
    ASSERT_EQ(starts.size(), 4u);
    EXPECT_GE(starts[0], 0);
    // A gap of at least one duration, 5 frames, keeps neighbouring shakes from overlapping.
    for (size_t i = 1; i < starts.size(); ++i) EXPECT_GE(starts[i], starts[i - 1] + 5) << i;
    EXPECT_LE(starts.back() + 5, 60);
    EXPECT_EQ(Shake().frameCounter, 0);

    // Hand-made: the start at 4 falls inside the shake started at 2 and is dropped.
    Shake().schedule = {2, 4, 12};
    Shake().frameCounter = 0;
    std::vector<int32_t> startedAt;
    for (int frame = 0; frame < 14; ++frame) {
        // The state before the frame is needed to catch the change from idle to active; a shake
        // already running is not a new start. The one begun at 2 covers frames 2 to 6, so it has
        // ended well before 12.
        const bool before = Shake().active != 0;
        rig.Frame();
        if (!before && Shake().active) startedAt.push_back(frame);
    }
    EXPECT_EQ(startedAt, (std::vector<int32_t>{2, 12}));
    EXPECT_TRUE(Shake().schedule.empty());
    int32_t kind = -1;
    float duration = 0.0f;
    CamCtrlMgr_GetShake(nullptr, &duration, nullptr, &kind);
    // Scheduled shakes run as kind 5. The duration of 5 comes from the scheduling call above and
    // survives the replacement of the start list.
    EXPECT_EQ(kind, 5);
    EXPECT_FLOAT_EQ(duration, 5.0f);

    // Paused: the counter runs, nothing starts, and the missed start is dropped afterwards.
    ASSERT_EQ(Start(0, 0, 0, 0, 0, 0, 5), 1);
    Shake().schedule = {2};
    Shake().frameCounter = 0;
    // Four paused frames carry the counter past the start at 2. The level is a global too and goes
    // back to 0 before the next frame.
    g_CPauseMgr.SetLevel(1);
    for (int i = 0; i < 4; ++i) rig.Frame();
    g_CPauseMgr.SetLevel(0);
    EXPECT_EQ(Shake().active, 0);
    rig.Frame();
    EXPECT_TRUE(Shake().schedule.empty());
    EXPECT_EQ(Shake().active, 0);
}

TEST_F(CamCtrlShakeTest, KickFadesOverSixFramesAndCaptureRemovesItsShare) {
    KaMathSeed(kShakeSeed);
    // Takes the draw that the kick is about to use, then reseeds so that StartKick gets the same
    // value.
    const float draw = KaMathRandFloat(2.0f) - 1.0f;
    KaMathSeed(kShakeSeed);
    ASSERT_EQ(CamCtrlMgr_StartKick(2.0f), 1);
    const CamCtrlKick& kick = rig.Mgr()->GetContext()->kick;
    EXPECT_EQ(kick.pitch, -256);
    EXPECT_EQ(kick.yaw, Trunc(draw * 96.0f));
    for (int t = 0; t < 6; ++t) {
        KaCamera* want = Reference();
        // The weight falls 1, 5/6, ... 1/6. On the second frame a pitch of -256 becomes -213 after
        // truncation.
        const float w = (6.0f - static_cast<float>(t)) / 6.0f;
        want->Pitch(Trunc(static_cast<float>(kick.pitch) * w));
        want->Yaw(Trunc(static_cast<float>(kick.yaw) * w));
        rig.Frame();
        ExpectCameraAt(want, "kick frame " + std::to_string(t));
    }
    EXPECT_EQ(kick.active, 0);

    // Two frames in, the capture first turns the camera back by the share still applied.
    SetUp();
    CamCtrlMgr_StartKick(2.0f);
    rig.Frame();
    rig.Frame();
    KaCamera* want = Reference();
    // Two of six frames have passed, so the weight is 4/6 and the pitch share is -170. It is
    // undone in reverse order, yaw before pitch, because the kick applies pitch first.
    const float share = 4.0f / 6.0f;
    want->Yaw(-Trunc(static_cast<float>(kick.yaw) * share));
    want->Pitch(-Trunc(static_cast<float>(kick.pitch) * share));
    KaVector position;
    KaQuaternion rotation;
    ASSERT_EQ(rig.Mgr()->CaptureCameraPose(&position, &rotation), 1);
    ExpectCameraAt(want, "capture");
}

TEST_F(CamCtrlShakeTest, VibrateNodsAboutTheSideAxisFromTheSavedPose) {
    rig.Camera()->SetPositionXYZ(0.0f, 0.0f, 10.0f);
    rig.Camera()->SetTargetXYZ(0.0f, 0.0f, 0.0f);
    // The timer is the length in frames, the amplitude is in degrees, and the attenuation is what
    // the amplitude loses per frame.
    SetScriptGlobalNumber("SNIPE_GUN_VIBRATE_TIMER", 10.0);
    SetScriptGlobalNumber("ENEMY_COMMON_SHAKE_AMPLITUDE", 5.0);
    SetScriptGlobalNumber("ENEMY_COMMON_SHAKE_ATTENUATION", 1.0);
    SetScriptGlobalInt("ENEMY_COMMON_SHAKE_FREQUENCY", 7);

    CamCtrlMgr_StartDamageVibration();  // disabled: nothing
    EXPECT_FLOAT_EQ(rig.Mgr()->m_Vibrate.timer, 0.0f);
    rig.Mgr()->m_Vibrate.enabled = 1;
    CamCtrlMgr_RestartSnipeVibration();
    const CamCtrlVibrate& v = rig.Mgr()->m_Vibrate;
    EXPECT_FLOAT_EQ(v.timer, 10.0f);
    EXPECT_FLOAT_EQ(v.frequency, 7.0f);

    rig.Camera()->SetPositionXYZ(3.0f, 3.0f, 3.0f);  // the vibrate holds the saved pose
    float amplitude = 5.0f;
    for (int frame = 1; frame <= 3; ++frame) {
        rig.Frame();
        // Frames are counted from 1 because time advances before the angle is taken: the first
        // fade is 0.9, not 1.
        const float f = (10.0f - static_cast<float>(frame)) / 10.0f;
        // Frame 1: sin(3.6 pi) is about -0.951, times 5 and 0.9 gives -4.28 degrees. With the eye
        // fixed at distance 10, the target lands near y = -0.746, z = 0.028.
        const float angle = std::sin(4.0f * 3.1415927f * f) * amplitude * f * 3.1415927f / 180.0f;
        amplitude -= 1.0f;
        const std::string label = "vibrate frame " + std::to_string(frame);
        ExpectNear3(rig.Position(), 0, 0, 10, label);
        ExpectNear3(rig.Target(), 0, 10.0f * std::sin(angle), 10.0f - 10.0f * std::cos(angle), label, 1e-3f);
    }
    rig.Mgr()->m_Vibrate.enabled = 0;  // disabling leaves the running vibrate
    for (int frame = 4; frame <= 10; ++frame) rig.Frame();
    ExpectNear3(rig.Target(), 0, 0, 0, "restored at the end");
    // The timer keeps its full length throughout the run, even on the last frame; the frame after
    // that clears it.
    EXPECT_FLOAT_EQ(v.timer, 10.0f);
    rig.Frame();
    EXPECT_FLOAT_EQ(v.timer, 0.0f);

    // Missing keys read 0: the vibrate ends at once.
    SetScriptGlobalNil("SNIPE_GUN_VIBRATE_TIMER");
    // Enabled again so that the missing length, and not the switch, is what keeps the vibrate from
    // running.
    rig.Mgr()->m_Vibrate.enabled = 1;
    CamCtrlMgr_StartVibrate();
    rig.Camera()->SetPositionXYZ(3.0f, 3.0f, 3.0f);
    rig.Frame();
    ExpectNear3(rig.Position(), 3, 3, 3, "no vibrate");
}

}  // namespace
