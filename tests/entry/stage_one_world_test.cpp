// Stage 1's world as a player sees it: without the automated-test mode (which leaves the stage's
// backgrounds undrawn) the frame of the camera's move shows the ground under the sky, the player's
// gun and the cube enemies in their colour. The run stops at that capture.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/frame_capture.h"
#include "app/frame_timer.h"
#include "program_run.h"
#include "stage_one_world_checks.h"
#include "stage_run.h"

namespace {

using namespace entrytest;

constexpr std::chrono::seconds kRunLimit{900};

TEST(SampleStage, ItsGroundLiesUnderItsSkyInTheFrameAPlayerSees) {
    StageRunFolder run("stage_world");
    ASSERT_TRUE(run.Prepare());
    StageRunPlay play;
    play.automatedTest = false;
    play.stopAtCapture = "stage_camera";
    const StageRunResult result =
        RunStageOne(run, {{kFrameCaptureVariable, run.Root().string()}, {kFixedStepVariable, "1"}}, kRunLimit, play);
    std::error_code renamed;
    std::filesystem::rename(run.Root() / "stage_camera.ppm", run.Root() / "stage_world.ppm", renamed);
    ASSERT_FALSE(renamed) << "no stage_camera capture\n" << result.terminal;
    const std::string ppm = ReadFile(run.Root() / "stage_world.ppm");
    // The top of the frame (below the HUD's first line) is sky; the bottom rows, in front of the
    // camera, are ground.
    const BandColours top = CaptureBandColours(ppm, 0.1, 0.3);
    const BandColours bottom = CaptureBandColours(ppm, 0.85, 1.0);
    EXPECT_GT(top.sky, 0.5) << "sky " << top.sky << ", ground " << top.ground;
    EXPECT_GT(bottom.ground, 0.5) << "ground " << bottom.ground << ", sky " << bottom.sky;
    // The player's gun reaches from the screen's lower left corner towards his aim, and the cube
    // enemies read as their red under the stage's lights (not as dark boxes).
    const BandColours gunCorner = CaptureBandColours(ppm, 0.75, 1.0, 0.0, 0.25);
    EXPECT_GT(gunCorner.grey, 0.1) << "the lower left corner shows no gun: grey " << gunCorner.grey;
    const BandColours whole = CaptureBandColours(ppm, 0.0, 1.0);
    EXPECT_GT(whole.red, 0.005) << "no cube enemy reads as red: red " << whole.red;
    EXPECT_TRUE(MatchesExpectedFrame(run.Root(), VO_EXPECTED_FRAMES_DIR, "stage_world"));
    EXPECT_TRUE(ShowsNoCommonRunFault(result.log, result.terminal));
    for (const char* fault : {"[ScriptMgr]Error", "not loaded", "AddressSanitizer", "runtime error:"}) {
        EXPECT_EQ(result.log.find(fault), std::string::npos) << "the log shows \"" << fault << "\"";
        EXPECT_EQ(result.terminal.find(fault), std::string::npos) << "the terminal shows \"" << fault << "\"";
    }
}

}  // namespace
