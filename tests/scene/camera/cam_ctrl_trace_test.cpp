#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "scene/camera/cam_ctrl_mgr.h"
#include "scene/camera/cam_ctrl_services.h"
#include "scenegfx/camera/ka_camera.h"
#include "support/scene/cam_ctrl_rig.h"

namespace {

using testsupport::ExpectNear3;

// Frames of 1/60 s on the rig's clock, in seconds as the trace step sees them.
constexpr float kTraceFrameSeconds = 0.016665f;

float Length3(const KaVector& v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

class CamCtrlTraceTest : public testing::Test {
protected:
    void SetUp() override {
        rig.EnterGameMode();
        rig.Frame();  // fixed at the origin looking down -z; the idle step takes that direction
    }
    // Back to idle at once: the next step takes the camera's own direction again.
    void Idle() {
        CamCtrlMgr_SetTraceParams(false, true, 25.0f, 16.0f, 0.1f, 0.5625f);
        rig.Frame();
    }
    CamCtrlTrace& Trace() { return rig.Mgr()->GetContext()->trace; }
    KaVector Look() const { return rig.Target(); }  // one unit from the eye at the origin

    testsupport::CamCtrlRig rig;
};

TEST_F(CamCtrlTraceTest, IdleFollowsTheCamerasOwnDirection) {
    ExpectNear3(Trace().look, 0, 0, -1, "idle look");
    ExpectNear3(rig.Target(), 0, 0, -50, "idle leaves the target");
    EXPECT_EQ(CamCtrlMgr_IsTraceEnabled(), 0);
    // Targets named while idle are dropped.
    CamCtrlMgr_AddTarget(10, 0, 0, 1, 1);
    rig.Frame();
    EXPECT_TRUE(Trace().targets.empty());
    ExpectNear3(rig.Target(), 0, 0, -50, "still idle");
}

TEST_F(CamCtrlTraceTest, OneStepTowardsATargetWithTheClampedTime) {
    CamCtrlMgr_SetTraceParams(true, false, 25.0f, 16.0f, 0.0f, 0.5625f);
    CamCtrlMgr_AddTarget(10, 0, 0, 1, 1);
    // A long frame: the step is clamped to 0.05 s. e = (-1, 0, -1), acceleration (25, 0, 25).
    rig.Counter().Advance(10'000'000);
    rig.Frame();
    ExpectNear3(rig.Target(), 0.0625f, 0, -0.9375f, "clamped step", 1e-4f);
    ExpectNear3(Trace().velocity, 1.25f, 0, 1.25f, "velocity", 1e-4f);
    ExpectNear3(Trace().desired, 1, 0, 0, "desired point");
    EXPECT_EQ(Trace().moving, 1);
    EXPECT_TRUE(Trace().targets.empty());  // emptied by the step
}

TEST_F(CamCtrlTraceTest, TopPriorityWinsAndEqualOnesAreAveraged) {
    struct Case {
        const char* name;
        std::vector<CameraTarget> targets;
        float dx, dy;  // sign of the look's move
    };
    const Case cases[] = {
        {"priority 1 hides 0", {{10, 0, 0, 1, 0}, {0, 10, 0, 1, 1}}, 0, 1},
        {"equal ones averaged", {{10, 0, -10, 1, 1}, {-10, 0, -10, 1, 1}}, 0, 0},
        {"only priority 0", {{10, 0, 0, 1, 0}}, 1, 0},
        {"negative dropped", {{0, 10, 0, 1, -1}}, 0, 0},
    };
    for (const Case& c : cases) {
        Idle();
        CamCtrlMgr_SetTraceParams(true, true, 25.0f, 16.0f, 0.0f, 0.5625f);
        for (const CameraTarget& t : c.targets) CamCtrlMgr_AddTarget(t.x, t.y, t.z, t.w, t.priority);
        rig.Frame();
        const KaVector look = Look();
        EXPECT_EQ(look.x > 1e-4f, c.dx > 0) << c.name;
        EXPECT_EQ(look.y > 1e-4f, c.dy > 0) << c.name;
        if (c.dx == 0 && c.dy == 0) ExpectNear3(look, 0, 0, -1, c.name);
    }
}

TEST_F(CamCtrlTraceTest, DeadZonesAreNarrowerVertically) {
    struct Case {
        const char* name;
        float x, y;  // target direction offsets at distance 1 in front
        bool moves;
    };
    // Default tolerance 0.1 and vertical factor 0.5625: 0.05625 for a purely vertical error.
    const Case cases[] = {
        {"horizontal inside", 0.09f, 0, false},
        {"horizontal outside", 0.12f, 0, true},
        {"vertical inside", 0, 0.05f, false},
        {"vertical outside", 0, 0.07f, true},
    };
    for (const Case& c : cases) {
        Idle();
        CamCtrlMgr_SetTraceParams(true, true, 25.0f, 16.0f, 0.1f, 0.5625f);
        // Aim so that the points on the unit sphere lie the wanted distance apart.
        const float z = -std::sqrt(1.0f - c.x * c.x - c.y * c.y);
        CamCtrlMgr_AddTarget(c.x * 100, c.y * 100, z * 100, 1, 1);
        rig.Frame();
        EXPECT_EQ(Length3(Trace().velocity) > 0.0f, c.moves) << c.name;
    }
}

TEST_F(CamCtrlTraceTest, TimedTargetsAgeAndTheWalkStopsAtTheFirstExpired) {
    CamCtrlMgr_SetTraceParams(true, false, 25.0f, 16.0f, 0.1f, 0.5625f);
    EXPECT_EQ(CamCtrlMgr_AddTimedTarget(10, 0, 0, 1, 3.0f, 0), 0);
    for (int step = 1; step <= 2; ++step) {
        rig.Frame();
        ASSERT_EQ(Trace().timed.size(), 1u) << step;
        EXPECT_GT(Look().x, 0.0f) << step;
    }
    rig.Frame();  // the third step removes it
    EXPECT_TRUE(Trace().timed.empty());

    CamCtrlMgr_AddTimedTarget(10, 0, 0, 1, 1.0f, 0);
    CamCtrlMgr_AddTimedTarget(-10, 0, 0, 1, 5.0f, 0);
    rig.Frame();
    ASSERT_EQ(Trace().timed.size(), 1u);
    EXPECT_FLOAT_EQ(Trace().timed[0].life, 5.0f);  // not aged this step
    rig.Frame();
    EXPECT_FLOAT_EQ(Trace().timed[0].life, 4.0f);
    CamCtrlMgr_AddTimedTarget(0, 10, 0, 1, 5.0f, -1);  // negative priority: dropped
    EXPECT_EQ(Trace().timed.size(), 1u);
}

TEST_F(CamCtrlTraceTest, SettlingReturnsToTheOwnTargetAndEnds) {
    CamCtrlMgr_SetTraceParams(true, false, 36.0f, 12.0f, 0.0f, 0.5625f);
    for (int i = 0; i < 30; ++i) {
        CamCtrlMgr_AddTarget(10, 0, 0, 1, 1);
        rig.Frame();
    }
    EXPECT_GT(Look().x, 0.5f);
    EXPECT_NEAR(Length3(Look()), 1.0f, 0.05f);
    CamCtrlMgr_SetTraceParams(false, false, 36.0f, 12.0f, 0.0f, 0.5625f);
    int frames = 0;
    while (Trace().moving && frames < 600) {
        rig.Frame();
        ++frames;
    }
    EXPECT_EQ(Trace().moving, 0);
    EXPECT_GT(frames, 5);
    ExpectNear3(rig.Target(), 0, 0, -50, "own target once settled");
    rig.Frame();
    ExpectNear3(rig.Target(), 0, 0, -50, "idle");

    // The raw setter goes straight to idle.
    CamCtrlMgr_SetTraceParams(true, false, 36.0f, 12.0f, 0.0f, 0.5625f);
    CamCtrlMgr_AddTarget(10, 0, 0, 1, 1);
    rig.Frame();
    CamCtrlMgr_SetTraceParams(false, true, 36.0f, 12.0f, 0.0f, 0.5625f);
    rig.Frame();
    ExpectNear3(rig.Target(), 0, 0, -50, "raw");
}

TEST_F(CamCtrlTraceTest, AFrameOfTimeMovesByOneFrame) {
    CamCtrlMgr_SetTraceParams(true, false, 25.0f, 16.0f, 0.0f, 0.5625f);
    CamCtrlMgr_AddTarget(10, 0, 0, 1, 1);
    rig.Frame();
    const float dt = kTraceFrameSeconds;
    ExpectNear3(rig.Target(), 25.0f * dt * dt, 0, -1.0f + 25.0f * dt * dt, "one frame", 1e-5f);
}

// A camera whose target is its position names no direction: the trace keeps numbers finite.
TEST_F(CamCtrlTraceTest, ZeroDirectionsStayFinite) {
    CamCtrlMgr_SetControlMode(kCamCtrlModeFree, 0, 0.0f);
    rig.Camera()->SetTargetXYZ(0.0f, 0.0f, 0.0f);
    CamCtrlMgr_SetTraceParams(true, false, 25.0f, 16.0f, 0.0f, 0.5625f);
    rig.Frame();
    CamCtrlMgr_AddTarget(0, 0, 0, 1, 1);
    rig.Frame();
    const KaVector t = rig.Target();
    EXPECT_TRUE(std::isfinite(t.x) && std::isfinite(t.y) && std::isfinite(t.z));
}

// Stiffness and damping far outside a spring's range (huge, negative) would drive the step past
// float range within a few long frames: the camera's target and the trace stay finite.
TEST_F(CamCtrlTraceTest, HostileSpringTuningLeavesEveryNumberFinite) {
    struct Case {
        const char* name;
        float stiffness, damping;
    };
    const Case cases[] = {
        {"negative huge damping", 25.0f, -1e30f},
        {"huge damping", 25.0f, 2147483648.0f},
        {"negative huge stiffness", -1e30f, 16.0f},
        {"huge stiffness and damping", 1e30f, 1e30f},
    };
    for (const Case& c : cases) {
        Idle();
        CamCtrlMgr_SetTraceParams(true, false, c.stiffness, c.damping, 0.0f, 0.5625f);
        for (int frame = 0; frame < 20; ++frame) {
            CamCtrlMgr_AddTarget(10, 5, 0, 1, 1);
            rig.Counter().Advance(10'000'000);  // each step clamped to its longest
            rig.Frame();
            const KaVector t = rig.Target();
            ASSERT_TRUE(std::isfinite(t.x) && std::isfinite(t.y) && std::isfinite(t.z))
                << c.name << " frame " << frame;
            const KaVector v = Trace().velocity;
            ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z))
                << c.name << " frame " << frame;
        }
    }
    // Ordinary tuning still moves towards the target afterwards.
    Idle();
    CamCtrlMgr_SetTraceParams(true, false, 25.0f, 16.0f, 0.0f, 0.5625f);
    const KaVector before = rig.Target();
    CamCtrlMgr_AddTarget(10, 0, 0, 1, 1);
    rig.Frame();
    EXPECT_GT(rig.Target().x, before.x);
}

TEST(CamCtrlTraceOutsideTheGame, LeavesTheCameraAlone) {
    testsupport::CamCtrlRig rig;  // no mode controller
    rig.Frame();
    CamCtrlMgr_SetTraceParams(true, false, 25.0f, 16.0f, 0.0f, 0.5625f);
    CamCtrlMgr_AddTarget(10, 0, 0, 1, 1);
    rig.Frame();
    ExpectNear3(rig.Target(), 0, 0, -50, "not traced");
}

}  // namespace
