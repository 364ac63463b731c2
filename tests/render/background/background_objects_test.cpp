// What a background does on its own: mounted effects by handle, the sky's colour fade and turn,
// and the movie that procedure 0 starts into one of its texture surfaces.
#include <unistd.h>

#include <cfloat>
#include <filesystem>

#include <string>

extern "C" {
#include <lua.h>
}

#include "app/frame_timer.h"
#include "background_fixture.h"
#include "framework/file/vo_file_server.h"
#include "game/script_globals.h"
#include "game/script_mgr.h"
#include "render/background/background_mgr.h"
#include "render/background/background_script.h"
#include "render/background/movie_cri_proxy.h"
#include "render/background/sky.h"
#include "render/background_game_calls.h"
#include "render/render_channel_services.h"
#include "scenegfx/camera/ka_camera.h"
#include "scenegfx/env/ka_env.h"
#include "scene/node/entity_node_binder.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/model/ka_object3d.h"
#include "scenegfx/texture/ka_texture.h"
#include "sound/movie/ml_sfd_server.h"
#include "support/framework/print_capture.h"
#include "support/game/fake_managers.h"
#include "datakit/movie_writer.h"
#include "support/platform/win32/temp_dir.h"
#include "vfx/effect/plix_effect.h"

namespace {

using bgtest::kBgBank;
// Exercises single backgrounds on the effect rig: mounted effects, the sky's fade, turn and
// camera, and movies shown on a texture surface. The base fixture loads an endless effect and a
// bank with one model, and its helpers return pointers that belong to the manager's list. Fades
// and turns are stepped by calling Main directly, so each call counts as one frame. The movie
// fixture adds a movie server, a short clip and a working directory from which relative movie
// names resolve.
constexpr int32_t kEffectEntry = 5;

class BackgroundObjectTest : public bgtest::BackgroundRigTest {
protected:
    void SetUp() override {
        BackgroundRigTest::SetUp();
        ASSERT_TRUE(rig->LoadCommonBank({{kEffectEntry, testsupport::EndlessEffectSet(kEffectEntry)}}));
        LoadBank(kBgBank, {bgtest::TexturedModelList(1)});
    }
    static CBackground* Add(int32_t id) {
        BackgroundAdd(id, kBgBank, 0);
        // Taken from the end of the list and not by id, because some tests add two backgrounds
        // with the same id.
        return g_CBackgroundMgr->GetBackgrounds().back();
    }
    // A background with two texture surfaces of its own, as the manager's list holds it.
    static CBackground* AddScreen(int32_t id) {
        // Two surfaces that belong to this object alone let a test see which one a movie replaced
        // and that the other stayed.
        KaObject3D* object = bgtest::ObjectWithSurfaces(DataMgr_GetModel(kBgBank, 0)->GetModel(), 2);
        CBackground* screen = NewBackground(id, object, 1, KaVector{0, 0, 0, 1}, SceneNodeRotation{});
        g_CBackgroundMgr->AddBackground(screen);
        // Gives up the creating reference. The returned pointer is good for as long as the
        // background stays in the manager's list.
        screen->Release();
        return screen;
    }
    static CSky* AddSky(int32_t id) {
        BackgroundAddSky(id, kBgBank, 0);
        // Gives null if the last background in the list is not a sky.
        return dynamic_cast<CSky*>(g_CBackgroundMgr->GetBackgrounds().back());
    }
};

TEST_F(BackgroundObjectTest, MountedEffectsGetHandlesThatAreNeverReused) {
    CBackground* first = Add(30);
    CBackground* second = Add(30);
    // The last three arguments choose real time, a time scale of 0.5 and sort group 60. The short
    // call after it leaves them out and gets game time with no sort group.
    EXPECT_EQ(BackgroundMountPFB(30, 2, kEffectEntry, 77, 1, 2, 3, 0, 0, 0, 2.0f, true, 0.5f, 60), 0);
    EXPECT_EQ(BackgroundMountPFB(30, 2, kEffectEntry, 0), 1);
    EXPECT_EQ(second->GetNextHandle(), 0) << "only the first background of the id mounts";
    auto* realTime = dynamic_cast<PlixEffect*>(first->GetMountedObject(0));
    auto* gameTime = dynamic_cast<PlixEffect*>(first->GetMountedObject(1));
    ASSERT_NE(realTime, nullptr);
    ASSERT_NE(gameTime, nullptr);
    EXPECT_FLOAT_EQ(realTime->m_TimeScale, 0.5f);
    EXPECT_EQ(realTime->m_SortGroupOn, 1);
    EXPECT_EQ(realTime->m_SortGroup, 60);
    EXPECT_EQ(realTime->m_TimeScaler, SpeederNOGS::GetInstance());
    EXPECT_EQ(gameTime->m_SortGroupOn, 0);
    EXPECT_EQ(gameTime->m_TimeScaler, SpeederGS::Instance());
    EXPECT_EQ(realTime->GetRefCount(), 2) << "the map's and the node's";
    auto* binder = dynamic_cast<EntityNodeBinder*>(realTime->GetNode());
    ASSERT_NE(binder, nullptr);
    // The effect's node is bound to node 0 of the background's object and hangs under the
    // background's own node.
    EXPECT_EQ(binder->GetEntity(), first);
    EXPECT_EQ(binder->GetNodeIndex(), 0);
    EXPECT_EQ(binder->GetParent(), first->GetNode());
    rig->Frames(2);

    BackgroundUnmount(30, 0);
    EXPECT_EQ(first->GetMountedObject(0), nullptr);
    // Unmounting drops only the map's reference, so the effect may still be read here, but no
    // longer once the frames below have run.
    EXPECT_EQ(realTime->GetRefCount(), 1) << "the node lets go at its next Main";
    // A handle that is already unmounted and one that was never given out are both ignored, and
    // the other effect stays mounted.
    BackgroundUnmount(30, 0);
    BackgroundUnmount(30, 9);
    EXPECT_EQ(first->GetMountedObject(1), gameTime);
    rig->Frames(2);
    // Handle 0 is free again, yet the next mount gets 2. A script that still holds the old 0
    // therefore cannot reach the new effect by mistake.
    EXPECT_EQ(BackgroundMountPFB(30, 2, kEffectEntry, 0), 2);
    // The background releases what is still mounted when it goes.
    BackgroundRemove(30);
    rig->Frames(2);
}

TEST_F(BackgroundObjectTest, SkyFadesToTheTargetColourAndAZeroLengthFadeEndsAtOnce) {
    CSky* sky = AddSky(40);
    ASSERT_NE(sky, nullptr);
    sky->SetColor(0.0f, 0.5f, 1.0f);
    BackgroundSetSkyColorOffset(40, 1.0f, 0.5f, 0.0f, 4.0f);
    ASSERT_EQ(sky->IsFading(), 1);
    // A fade of length 4 takes five calls: the first shows the start colour, and the others show
    // 1/4, 2/4, 3/4 and 4/4 of the way. Blue runs the opposite way, from 1 to 0.
    const float expectedRed[] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f};
    for (float red : expectedRed) {
        sky->Main();
        EXPECT_FLOAT_EQ(sky->GetColor()[0], red);
        EXPECT_FLOAT_EQ(sky->GetColor()[2], 1.0f - red);
    }
    EXPECT_EQ(sky->IsFading(), 0);
    // A finished fade leaves the colour at its target on later calls.
    sky->Main();
    EXPECT_FLOAT_EQ(sky->GetColor()[0], 1.0f);

    // A running fade restarts from where it is.
    BackgroundSetSkyColorOffset(40, 0.0f, 0.0f, 0.0f, 2.0f);
    // Red goes from 1.0 on the first call to 0.5 on the second. The new fade then starts from that
    // 0.5, and its own first call shows it unchanged.
    sky->Main();
    sky->Main();
    BackgroundSetSkyColorOffset(40, 1.0f, 1.0f, 1.0f, 2.0f);
    sky->Main();
    EXPECT_FLOAT_EQ(sky->GetColor()[0], 0.5f);

    // With a length of 0 a single call reaches the target and ends the fade, without showing the
    // start colour first.
    BackgroundSetSkyColorOffset(40, 0.2f, 0.4f, 0.6f, 0.0f);
    sky->Main();
    EXPECT_FLOAT_EQ(sky->GetColor()[0], 0.2f);
    EXPECT_FLOAT_EQ(sky->GetColor()[2], 0.6f);
    EXPECT_EQ(sky->IsFading(), 0);
}

TEST_F(BackgroundObjectTest, SkyTurnsOneUnitPerFrameInTheFirstStageOnly) {
    // Stands in for the game manager, from which the sky learns the stage.
    testsupport::FakeGameMgr game;
    CSky* sky = AddSky(41);
    game.stage = 1;
    for (int i = 0; i < 3; ++i) sky->Main();
    EXPECT_FLOAT_EQ(sky->GetTurnAngle(), 0.0f);

    game.stage = 0;
    for (int i = 0; i < 3; ++i) sky->Main();
    EXPECT_FLOAT_EQ(sky->GetTurnAngle(), 3.0f);
    KaMatrix expected;
    KaMatrix identity;
    KaMatrixIdentity(&identity);
    // The angle is 3 by now but the matrix matches 2: each call builds the matrix from the current
    // angle and advances the angle afterwards.
    KaMatrixRotateYAng(&expected, &identity, 2);
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(sky->GetTurnMatrix().m[i], expected.m[i]) << i;

    // Game speed scales the step; past a full turn the angle restarts at 0.
    GameSpeed = 0.5f;
    sky->Main();
    EXPECT_FLOAT_EQ(sky->GetTurnAngle(), 3.5f);
    GameSpeed = 1.0f;
    // The angle becomes 3.5 + 65533 = 65536.5, which is past the full turn of 65536. It restarts
    // at exactly 0 and does not keep the remaining 0.5.
    FrameTimer_Get()->m_DeltaFrames = 65533.0f;
    sky->Main();
    EXPECT_FLOAT_EQ(sky->GetTurnAngle(), 0.0f) << "65536.5 wraps to 0";
    // The frame step goes back to 1, so the next call adds one unit to the restarted angle.
    FrameTimer_Get()->m_DeltaFrames = 1.0f;
    sky->Main();
    EXPECT_FLOAT_EQ(sky->GetTurnAngle(), 1.0f);
}

// Gives each test a movie server, a clip of eight frames in a temporary folder and that folder as
// the working directory. The directory belongs to the whole process, so SetUp saves the old one
// and TearDown returns to it while the folder still exists.
class BackgroundMovieTest : public BackgroundObjectTest {
protected:
    void SetUp() override {
        BackgroundObjectTest::SetUp();
        {
            // Catches what the server prints when it starts, to keep it out of the test output.
            testsupport::PrintCapture banner;
            ASSERT_EQ(MlSfdServer_Create(60.0f, 1), 1);
        }
        testsupport::MovieRecipe recipe;
        recipe.frames = 8;
        ASSERT_TRUE(testsupport::WriteMovieFile(m_Dir.Path() + "/clip.sfd", testsupport::MakeMovie(recipe)));
        // Tests hand this full path over through g_BackgroundMoviePath, which accepts it, while
        // the same path as a script parameter is refused.
        m_Absolute = m_Dir.Path() + "/clip.sfd";
        char saved[4096];
        ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
        m_Saved = saved;
        ASSERT_EQ(chdir(m_Dir.Path().c_str()), 0);
    }
    void TearDown() override {
        EXPECT_EQ(chdir(m_Saved.c_str()), 0);
        // The pointer may lead into m_Absolute, which goes away with the fixture.
        g_BackgroundMoviePath = nullptr;
        // The rig goes before the server, so backgrounds and their movies are released while the
        // server still exists.
        BackgroundObjectTest::TearDown();
        MlSfdServer_Destroy();
    }
    static KaTextureUnit* Surface(CBackground* b, int32_t index) {
        return b->GetObject3D()->GetTexture()->GetUnit(index);
    }
    testsupport::TempDir m_Dir;
    std::string m_Absolute;
    std::string m_Saved;
};

TEST_F(BackgroundMovieTest, ProcedureZeroStartsALoopingSilentMovieAndLaterCallsPauseAndResume) {
    CBackground* screen = AddScreen(2001);
    // Only the unit's address is kept, to show later that this surface was not replaced.
    KaTextureUnit* original = Surface(screen, 1);
    g_BackgroundMoviePath = m_Absolute.c_str();
    EXPECT_EQ(BackgroundMgr_CallProc(2001, 0), 0);
    MovieCRIProxy* movie = screen->GetMovie();
    ASSERT_NE(movie, nullptr);
    MovieTexturePlayer* player = movie->GetPlayer();
    EXPECT_EQ(player->GetState(), MOVIE_TEXTURE_PLAYING);
    EXPECT_FLOAT_EQ(player->GetVolume(), 0.0f);
    ASSERT_NE(player->GetTexture(), nullptr);
    // No surface was named, so the movie goes into surface 0 and surface 1 keeps its unit.
    EXPECT_EQ(Surface(screen, 0), player->GetTexture()->GetUnit());
    EXPECT_EQ(Surface(screen, 1), original);
    ASSERT_NE(movie->GetNode(), nullptr);
    EXPECT_EQ(movie->GetNode()->GetParent(), screen->GetNode());
    EXPECT_EQ(movie->GetObjectName(), "");
    rig->Frames(2);

    const struct {
        int32_t procedure;
        int32_t state;
    } steps[] = {{1, MOVIE_TEXTURE_PAUSED}, {3, MOVIE_TEXTURE_PAUSED}, {2, MOVIE_TEXTURE_PLAYING},
                 {1, MOVIE_TEXTURE_PAUSED}, {0, MOVIE_TEXTURE_PLAYING}};
    // Procedure 1 pauses, and 2 and 0 resume. Procedure 3 changes nothing, which is why it is
    // called while the movie is paused.
    for (const auto& s : steps) {
        BackgroundCallProc(2001, s.procedure);
        EXPECT_EQ(player->GetState(), s.state) << s.procedure;
    }
    EXPECT_EQ(screen->GetMovie(), movie) << "a second procedure 0 resumes the same movie";
    // A single child node confirms that the repeated procedure 0 did not hang a second movie under
    // the background.
    EXPECT_EQ(screen->GetNode()->GetChildCount(), 1);
}

TEST_F(BackgroundMovieTest, ExtraParametersNameTheMovieAndItsSurface) {
    CBackground* first = AddScreen(7);
    CBackground* second = AddScreen(7);
    // Both units are noted before the call, because the movie has to leave surface 0 of each
    // background as it was.
    KaTextureUnit* originals[] = {Surface(first, 0), Surface(second, 0)};
    // The first parameter is the movie's path and the second the index of the surface it replaces.
    SetScriptGlobalInt("EX_PARAM_NUM", 2);
    SetScriptGlobalString("EX_PARAM1", "clip.sfd");
    SetScriptGlobalInt("EX_PARAM2", 1);
    BackgroundCallProc(7, 0);
    for (int32_t i = 0; i < 2; ++i) {
        CBackground* b = i == 0 ? first : second;
        ASSERT_NE(b->GetMovie(), nullptr);
        MovieTexturePlayer* player = b->GetMovie()->GetPlayer();
        EXPECT_EQ(player->GetState(), MOVIE_TEXTURE_PLAYING);
        EXPECT_EQ(Surface(b, 1), player->GetTexture()->GetUnit());
        EXPECT_EQ(Surface(b, 0), originals[i]);
    }
    EXPECT_NE(first->GetMovie(), second->GetMovie()) << "one movie per background";
}

TEST_F(BackgroundMovieTest, AMoviePathIsOpenedThroughTheDataFolderMount) {
    // The movie exists only in the mounted folder (as the game mounts ./fs), not at the path
    // the script names.
    std::filesystem::create_directories(m_Dir.Path() + "/mounted/sfd");
    testsupport::MovieRecipe recipe;
    recipe.frames = 4;
    ASSERT_TRUE(testsupport::WriteMovieFile(m_Dir.Path() + "/mounted/sfd/inside.sfd", testsupport::MakeMovie(recipe)));
    // The file server is shared by the whole process, so the test creates one only if there is
    // none and later destroys only its own.
    const bool ownServer = VoFileServerGet() == nullptr;
    if (ownServer) {
        ASSERT_EQ(VoFileServerCreate(), 1);
    }
    ASSERT_EQ(VoFileServerAssign("fsys+", 1, "./mounted", 1), 1);
    SetScriptGlobalInt("EX_PARAM_NUM", 1);
    // The path is found with and without the leading "fs/", so both forms lead to the same file in
    // the mounted folder.
    const struct {
        int32_t id;
        const char* path;
    } cases[] = {{9, "fs/sfd/inside.sfd"}, {10, "sfd/inside.sfd"}};
    for (const auto& c : cases) {
        CBackground* screen = AddScreen(c.id);
        SetScriptGlobalString("EX_PARAM1", c.path);
        BackgroundCallProc(c.id, 0);
        ASSERT_NE(screen->GetMovie(), nullptr) << c.path;
        EXPECT_EQ(screen->GetMovie()->GetPlayer()->GetState(), MOVIE_TEXTURE_PLAYING) << c.path;
    }
    VoFileServerUnassign("fsys+");
    if (ownServer) VoFileServerDestroy();
}

TEST_F(BackgroundMovieTest, RefusedPathsAndNonStringsStartNoMovie) {
    testsupport::PrintCapture capture;
    CBackground* screen = AddScreen(8);
    SetScriptGlobalInt("EX_PARAM_NUM", 1);
    // The clip does exist at the full path, so it is the form of the path that is refused and not
    // a missing file.
    for (const std::string& path : {std::string("../clip.sfd"), m_Absolute, std::string("C:clip.sfd")}) {
        // Emptied on each round, so that the message found belongs to this path and not to the one
        // before.
        capture.Clear();
        SetScriptGlobalString("EX_PARAM1", path.c_str());
        BackgroundCallProc(8, 0);
        EXPECT_EQ(screen->GetMovie(), nullptr) << path;
        EXPECT_NE(capture.Text().find("refused"), std::string::npos) << path;
    }
    // Outside a script call a non-string is reported, not raised.
    capture.Clear();
    SetScriptGlobalNil("EX_PARAM1");
    EXPECT_EQ(BackgroundMgr_CallProc(8, 0), 0);
    EXPECT_EQ(screen->GetMovie(), nullptr);
    EXPECT_NE(capture.Text().find("string expected, got nil"), std::string::npos);

    // Inside one the script's call fails with the argument error.
    lua_State* state = ScriptMgr_GetLuaState();
    ASSERT_NE(state, nullptr);
    // Registered as a Lua function so that the procedure runs inside a script call. There the
    // wrong type ends the call with an error, which RunScriptString reports as false.
    lua_pushcfunction(state, [](lua_State* l) {
        BackgroundCallProc(static_cast<int32_t>(lua_tointeger(l, 1)), 0);
        return 0;
    });
    lua_setglobal(state, "StartBackgroundMovie");
    capture.Clear();
    EXPECT_FALSE(RunScriptString("EX_PARAM_NUM = 1 EX_PARAM1 = {} StartBackgroundMovie(8)"));
    EXPECT_EQ(screen->GetMovie(), nullptr);
    EXPECT_NE(capture.Text().find("string expected, got table"), std::string::npos);
    // A number is taken as its text.
    EXPECT_TRUE(RunScriptString("EX_PARAM_NUM = 1 EX_PARAM1 = 12 StartBackgroundMovie(8)"));
    // The path is then "12", and a movie object is made for it even though the test wrote no such
    // file.
    EXPECT_NE(screen->GetMovie(), nullptr);
}

TEST_F(BackgroundMovieTest, ABackgroundWithoutANodeStartsNoMovie) {
    // Made directly and never attached, so it has no node to hang a movie under.
    auto* loose = new CBackground(9, bgtest::ObjectWithSurfaces(DataMgr_GetModel(kBgBank, 0)->GetModel(), 2), 1);
    g_BackgroundMoviePath = m_Absolute.c_str();
    // Called on the object itself, because it is not in the manager's list and the script function
    // would not find it.
    loose->CallProc(0);
    EXPECT_EQ(loose->GetMovie(), nullptr);
    loose->Release();
}

TEST_F(BackgroundMovieTest, AMissingMovieLeavesAnUnopenedPlayerAndTheTexture) {
    CBackground* screen = AddScreen(10);
    KaTextureUnit* original = Surface(screen, 0);
    g_BackgroundMoviePath = "missing.sfd";
    BackgroundCallProc(10, 0);
    // A file that cannot be opened still yields a movie object. Its player stays idle, so code
    // that finds a movie must not assume that it plays.
    ASSERT_NE(screen->GetMovie(), nullptr);
    EXPECT_EQ(screen->GetMovie()->GetPlayer()->GetState(), MOVIE_TEXTURE_IDLE);
    EXPECT_EQ(Surface(screen, 0), original);
    // Neither pausing nor resuming moves a player that never opened out of the idle state.
    BackgroundCallProc(10, 1);
    BackgroundCallProc(10, 2);
    EXPECT_EQ(screen->GetMovie()->GetPlayer()->GetState(), MOVIE_TEXTURE_IDLE);
}

}  // namespace

namespace {

TEST_F(BackgroundObjectTest, TheSkyCameraFollowsTheGameCameraOnTheVerticalAxis) {
    KaEnv* skyEnv = RenderChannel_GetEnv(10);
    KaEnv* gameEnv = RenderChannel_GetEnv(11);
    ASSERT_NE(skyEnv, nullptr);
    ASSERT_NE(gameEnv, nullptr);
    // The environments belong to the rig, so their cameras are noted here and put back before the
    // test's own are released.
    KaCamera* savedSky = skyEnv->GetCamera();
    KaCamera* savedGame = gameEnv->GetCamera();
    auto* sky = new KaCamera();
    auto* game = new KaCamera();
    skyEnv->SetCamera(sky);
    gameEnv->SetCamera(nullptr);
    // The sky has a camera but the game channel has none, so the far distance must stay as it was.
    SkyCamera_Update(nullptr, 1.0f);
    EXPECT_NE(sky->GetFar(), FLT_MAX) << "nothing without the game camera";

    gameEnv->SetCamera(game);
    const KaVector eye{5.0f, 7.0f, -3.0f, 1.0f};
    const KaVector look{6.0f, 8.0f, 0.0f, 1.0f};
    game->SetPositionTarget(&eye, &look);
    game->SetFovy(5000);
    game->SetFar(900.0f);
    // The sky camera keeps the eye's height of 7 but sits at 0 in x and z. The target moves along
    // with it: 6 - 5 = 1 in x and 0 - (-3) = 3 in z, with the height still 8. The view direction
    // of (1, 1, 3) is thus unchanged.
    SkyCamera_Sync(nullptr, 1.0f);
    KaVector position;
    KaVector target;
    sky->GetPosition(&position);
    sky->GetTarget(&target);
    EXPECT_FLOAT_EQ(position.x, 0.0f);
    EXPECT_FLOAT_EQ(position.y, 7.0f);
    EXPECT_FLOAT_EQ(position.z, 0.0f);
    EXPECT_FLOAT_EQ(target.x, 1.0f);
    EXPECT_FLOAT_EQ(target.y, 8.0f);
    EXPECT_FLOAT_EQ(target.z, 3.0f);
    EXPECT_EQ(sky->GetFovy(), 5000);
    // Only the sky's far distance is opened to the largest float; the game camera keeps its 900.
    EXPECT_EQ(sky->GetFar(), FLT_MAX);
    EXPECT_FLOAT_EQ(game->GetFar(), 900.0f);

    skyEnv->SetCamera(savedSky);
    gameEnv->SetCamera(savedGame);
    sky->Release();
    game->Release();
}

}  // namespace
