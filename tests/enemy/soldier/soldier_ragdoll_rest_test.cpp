// Where a ragdoll ends up: bodies dropped on a stage floor come to rest on it and are measured
// against it, bodies off its edge find no ground, and the automated-test mode's log gets one line
// a ragdoll, at rest or at its removal.
#include <gtest/gtest.h>

#include <string>

#include "app/exec_options.h"
#include "datakit/col_writer.h"
#include "enemy/soldier/soldier_ragdoll_rest.h"
#include "physics/contact.h"
#include "support/effect/log_capture.h"
#include "support/physics/world_rig.h"
#include "support/platform/win32/temp_dir.h"

namespace {

using testsupport::WorldRig;

constexpr uint32_t kBodyGroup = COLLISION_CATEGORY_FRAGMENT;
constexpr uint32_t kStageGroups = COLLISION_CATEGORY_STAGE_GROUND | COLLISION_CATEGORY_STAGE_POLYGON;
constexpr float kRadius = 0.25f;

// Two bodies of a ragdoll over the rig's 20 x 20 floor at y = 0, or beside it.
struct DroppedRagdoll {
    explicit DroppedRagdoll(float x) {
        {
            testsupport::CurrentDirScope cwd(dir.Path());
            floorMade = rig.StageFloor(COLLISION_CATEGORY_STAGE_GROUND, COLLISION_CATEGORY_STAGE_GROUND) != nullptr;
        }
        bodies[0] = rig.Sphere(3.0f, kRadius, D3DXVECTOR3(x, 2.0f, 0.0f), kBodyGroup, kStageGroups);
        bodies[1] = rig.Sphere(3.0f, kRadius, D3DXVECTOR3(x + 1.0f, 3.0f, 0.5f), kBodyGroup, kStageGroups);
    }
    void Frames(int count) {
        for (int i = 0; i < count; ++i) rig.Frame(1.0f);
    }
    testsupport::TempDir dir;
    WorldRig rig;
    bool floorMade = false;
    SoldierRagdollBodies bodies;
};

// Long enough to land and for the bodies' deactivation time to pass.
constexpr int kSettleFrames = 400;

TEST(SoldierRagdollRest, BodiesOnTheFloorComeToRestOnItAndBesideItFindNoGround) {
    const struct {
        float x;
        bool restsOnGround;
    } cases[] = {{0.0f, true}, {40.0f, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE("x " + std::to_string(c.x));
        DroppedRagdoll ragdoll(c.x);
        ASSERT_TRUE(ragdoll.floorMade);
        float height = -1.0f;
        ASSERT_TRUE(SoldierRagdollHeightOverGround(ragdoll.bodies, &height) == c.restsOnGround);
        if (c.restsOnGround) {
            EXPECT_NEAR(height, 2.0f - kRadius, 0.1f) << "the lower body hangs over the floor";
        }
        ragdoll.Frames(kSoldierRagdollRestFrames);
        EXPECT_FALSE(SoldierRagdollIsStill(ragdoll.bodies)) << "falling";
        ragdoll.Frames(kSettleFrames);
        EXPECT_EQ(SoldierRagdollIsStill(ragdoll.bodies), c.restsOnGround);
        EXPECT_EQ(SoldierRagdollHeightOverGround(ragdoll.bodies, &height), c.restsOnGround);
        if (c.restsOnGround) {
            EXPECT_NEAR(height, 0.0f, 0.1f);
        }
    }
    float height = 0.0f;
    EXPECT_FALSE(SoldierRagdollHeightOverGround({}, &height));
    EXPECT_FALSE(SoldierRagdollIsStill({}));
}

TEST(SoldierRagdollRest, LinesSayHowTheRagdollEndedAndWhere) {
    EXPECT_EQ(SoldierRagdollRestLine(12, true, true, 0.0234f), "enemy 12 ragdoll at rest 0.02 above the ground");
    EXPECT_EQ(SoldierRagdollRestLine(7, false, true, -0.5f),
              "enemy 7 ragdoll removed before coming to rest -0.50 above the ground");
    EXPECT_EQ(SoldierRagdollRestLine(4, true, true, -0.004f), "enemy 4 ragdoll at rest 0.00 above the ground");
    EXPECT_EQ(SoldierRagdollRestLine(3, false, false, 0.0f),
              "enemy 3 ragdoll removed before coming to rest with no ground below");
    EXPECT_EQ(SoldierRagdollRestLine(9, false, true, 0.25f, true),
              "enemy 9 blasted ragdoll removed before coming to rest 0.25 above the ground");
}

class ScopedAutomatedTestMode {
public:
    explicit ScopedAutomatedTestMode(bool on) {
        const char* argv[] = {"game", "-JENKINS_TEST_MODE"};
        testing::internal::CaptureStderr();
        ParseExecOptions(on ? 2 : 1, argv);
        testing::internal::GetCapturedStderr();
    }
    ~ScopedAutomatedTestMode() { ParseExecOptions(0, nullptr); }
};

int CountLines(const testsupport::LogCapture& log, const std::string& text) {
    int count = 0;
    for (const std::string& line : log.Lines()) count += line.find(text) != std::string::npos;
    return count;
}

// One line a ragdoll, only under the automated-test mode: at rest once it has lain still, or at
// its teardown when it never did (a ragdoll still at the moment it is built, or in the first
// frames of its fall, is not yet at rest); a teardown after the rest line adds none.
TEST(SoldierRagdollRest, TheLogHasOneLineARagdollUnderTheAutomatedTestMode) {
    const struct {
        bool automated;
        float x;
        int framesBeforeTeardown;
        const char* expected;
    } cases[] = {
        {true, 0.0f, kSettleFrames, "enemy 21 ragdoll at rest 0.0"},
        {true, 0.0f, 5, "enemy 21 ragdoll removed before coming to rest 1.6"},
        {true, 40.0f, kSettleFrames, "enemy 21 ragdoll removed before coming to rest with no ground below"},
        {false, 0.0f, kSettleFrames, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.framesBeforeTeardown) + " x " + std::to_string(c.x) +
                     (c.automated ? " automated" : ""));
        ScopedAutomatedTestMode mode(c.automated);
        DroppedRagdoll ragdoll(c.x);
        ASSERT_TRUE(ragdoll.floorMade);
        testsupport::LogCapture log;
        SoldierRagdollRestLog rest;
        rest.Watch(ragdoll.bodies);
        rest.Start(21);
        for (int i = 0; i < c.framesBeforeTeardown; ++i) {
            ragdoll.Frames(1);
            rest.Watch(ragdoll.bodies);
        }
        rest.TornDown(ragdoll.bodies);
        rest.TornDown(ragdoll.bodies);
        EXPECT_EQ(CountLines(log, "ragdoll"), c.expected != nullptr ? 1 : 0) << log.Text();
        if (c.expected != nullptr) {
            EXPECT_EQ(CountLines(log, c.expected), 1) << log.Text();
        }
    }
}

}  // namespace
