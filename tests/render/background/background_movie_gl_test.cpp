// A background's movie on the GL device: procedure 0 with a movie path and surface 1 as extra
// parameters puts the movie's texture into surface 1, which the cube samples, and the decoded
// frame's colour is what the background draws in channel 11.
#include <unistd.h>

#include <string>

#include "background_bank_gl_fixture.h"
#include "framework/task/ml_task.h"
#include "framework/task/ml_task_system.h"
#include "game/script_globals.h"
#include "game/script_mgr.h"
#include "render/background/background.h"
#include "render/background/background_mgr.h"
#include "render/background/movie_cri_proxy.h"
#include "sound/movie/ml_sfd_server.h"
#include "support/framework/print_capture.h"
#include "datakit/movie_writer.h"
#include "support/platform/win32/temp_dir.h"

namespace {

class BackgroundMovieGl : public bgtest::BankEntityGlTest {
protected:
    void SetUp() override {
        BankEntityGlTest::SetUp();
        if (IsSkipped() || !m_Device) return;
        ASSERT_TRUE(ScriptMgr_Init());
        {
            testsupport::PrintCapture banner;
            ASSERT_EQ(MlSfdServer_Create(60.0f, 1), 1);
        }
        m_Server = true;
        testsupport::MovieRecipe recipe;
        recipe.frames = 8;
        recipe.colours = {{81, 90, 240}};  // about red
        ASSERT_TRUE(testsupport::WriteMovieFile(m_Dir.Path() + "/clip.sfd", testsupport::MakeMovie(recipe)));
        char saved[4096];
        ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
        m_Saved = saved;
        ASSERT_EQ(chdir(m_Dir.Path().c_str()), 0);
        m_Tasks = std::make_unique<MlTaskSystem>();
        m_Manager = NewBackgroundMgr(new MlTask(m_Tasks.get()));
    }
    void BeforeFolderGoes() override {
        if (!m_Server) return;
        delete m_Manager;
        m_Tasks.reset();
        MlSfdServer_Destroy();
        if (!m_Saved.empty()) {
            EXPECT_EQ(chdir(m_Saved.c_str()), 0);
        }
        ScriptMgr_Release();
    }

    testsupport::TempDir m_Dir;
    std::string m_Saved;
    bool m_Server = false;
    std::unique_ptr<MlTaskSystem> m_Tasks;
    CBackgroundMgr* m_Manager = nullptr;
};

TEST_F(BackgroundMovieGl, AMovieFrameReplacesTheChosenSurface) {
    if (IsSkipped()) return;
    auto* screen = new CBackground(7, CubeSampling(1), 1);
    Place(screen);
    EXPECT_TRUE(IsGrey(DrawnCentre(screen), kOwnFill)) << "before the movie: the cube's own texture";

    SetScriptGlobalInt("EX_PARAM_NUM", 2);
    SetScriptGlobalString("EX_PARAM1", "clip.sfd");
    SetScriptGlobalInt("EX_PARAM2", 1);
    EXPECT_EQ(screen->CallProc(0), 0);
    MovieCRIProxy* movie = screen->GetMovie();
    ASSERT_NE(movie, nullptr);
    ASSERT_EQ(movie->GetPlayer()->GetState(), MOVIE_TEXTURE_PLAYING);
    MlSfdServer_Frame();
    movie->Pre();
    // The red frame times the diffuse colour; the decoder's colours are near, not exact.
    const D3DCOLOR drawn = DrawnCentre(screen);
    EXPECT_GT(int((drawn >> 16) & 0xFF), int(0.8f * 215.0f)) << std::hex << drawn;
    EXPECT_LT(int((drawn >> 8) & 0xFF), int(0.6f * 40.0f)) << std::hex << drawn;
    EXPECT_LT(int(drawn & 0xFF), int(0.4f * 40.0f)) << std::hex << drawn;
}

}  // namespace
