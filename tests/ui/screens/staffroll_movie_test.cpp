// The staff roll over real movie files at its paths: each movie's surface is wrapped and played
// in turn, and a movie that is missing leaves the roll going without a texture.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/frame_timer.h"
#include "app/pause_mgr.h"
#include "scenegfx/texture/ka_texture.h"
#include "sound/movie/ml_sfd_server.h"
#include "sound/movie/movie_texture_player.h"
#include "support/cabinet/cabinet_folder.h"
#include "support/framework/print_capture.h"
#include "datakit/movie_writer.h"
#include "support/scenegfx/draw_fixture.h"
#include "support/ui/slot_recorder.h"
#include "ui/screens/ui_staffroll.h"

namespace {

// Plays the roll against a running movie server, without the UI manager. The movies are tiny
// generated files, so the tests can choose which ones exist.
class StaffrollMovieTest : public testsupport::LayerDrawTest {
protected:
    void SetUp() override {
        LayerDrawTest::SetUp();
        FrameTimer_Init({0, 1, 5, 20, 5});
        FrameTimer_SetInvariableRate(60);
        g_CPauseMgr.Init();
        // Catches what the server prints on creation, keeping it out of the test output.
        testsupport::PrintCapture banner;
        ASSERT_EQ(MlSfdServer_Create(60.0f, 1), 1);
        // The range of 6000 outlasts the 3200 frames run below, so the roll's layers do not run
        // out.
        for (int32_t slot = 696; slot <= 699; ++slot) m_Slots.SetSceneRange(slot, 0.0f, 6000.0f);
    }
    void TearDown() override {
        MlSfdServer_Destroy();
        FrameTimer_Term();
        LayerDrawTest::TearDown();
    }
    // The movie at the roll's path `index`, relative to the game folder.
    static void WriteMovie(int32_t index, uint8_t y) {
        testsupport::MovieRecipe recipe;
        recipe.width = 32;
        recipe.height = 16;
        recipe.frames = 3;
        recipe.colours = {{y, 128, 128}};
        std::filesystem::create_directories("fs/sfd");
        ASSERT_TRUE(testsupport::WriteMovieFile(kStaffrollMovies[index], testsupport::MakeMovie(recipe)));
    }
    // Steps server, roll and slots in that order, so the roll sees movies already advanced for the
    // frame. It stops at the first elapsed time at or past the target and does nothing if that has
    // passed.
    void RunTo(UIStaffroll& roll, float elapsed) {
        while (roll.GetElapsed() < elapsed) {
            MlSfdServer_Frame();
            roll.Update();
            m_Slots.Advance();
        }
    }

    testsupport::CabinetFolder m_Folder;
    testsupport::SlotRecorder m_Slots;
};

TEST_F(StaffrollMovieTest, EachMovieIsWrappedInTurnAndAMissingOneLeavesNoTexture) {
    WriteMovie(0, 60);
    WriteMovie(1, 200);  // the third is missing
    UIStaffroll roll(0);
    roll.Start();
    ASSERT_EQ(roll.IsStarted(), 1);
    // The first movie is due at elapsed 680, so one frame earlier there must be no texture.
    RunTo(roll, 679.0f);
    EXPECT_EQ(roll.GetTexture(), nullptr);
    RunTo(roll, 680.0f);
    const KaTexture* first = roll.GetTexture();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetCount(), 1);
    RunTo(roll, 1860.0f);
    // The index counts the movies whose turn has come, so it is 2 while the second plays.
    EXPECT_EQ(roll.GetMovieIndex(), 2);
    ASSERT_NE(roll.GetTexture(), nullptr);
    EXPECT_EQ(roll.GetTexture()->GetCount(), 1);
    {
        // Captures only the stretch in which the third movie falls due, so the file name must come
        // from that failed opening.
        testsupport::PrintCapture warning;
        RunTo(roll, 3120.0f);
        EXPECT_NE(warning.Text().find("kv2_mov_staffroll_03.sfd"), std::string::npos) << warning.Text();
    }
    // The missing movie still takes its turn: the index moves on and the second movie's texture is
    // dropped.
    EXPECT_EQ(roll.GetMovieIndex(), 3);
    EXPECT_EQ(roll.GetTexture(), nullptr);
    RunTo(roll, 3200.0f);
    EXPECT_EQ(roll.IsFinished(), 0);
}

}  // namespace
