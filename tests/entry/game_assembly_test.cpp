// The game as the program assembles it: the real start-up on a window and a GL device, the mode
// controller's first frames and the boot. Every call set between areas must reach its real owner
// (or the no-manager answers where the owner only lives during a game), and the shader sources
// the game reads must compile.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <typeinfo>

#include "entry/my_app.h"
#include "framework/memory/arena.h"
#include "game/boot_loading.h"
#include "game/game_mgr_continue_calls.h"
#include "game/game_mgr_services.h"
#include "game/mode_ctrl.h"
#include "objects/article_game_calls.h"
#include "platform/win32/window.h"
#include "platform/xaudio2/xaudio2.h"
#include "player/player_game_calls.h"
#include "player/player_gun_obj_services.h"
#include "render/background/sofdec_mgr.h"
#include "render/background_game_calls.h"
#include "render/compositor/compositor_mgr.h"
#include "render/render_game_calls.h"
#include "render/shader/shader_initial_keys.h"
#include "render/shader/shader_mgr.h"
#include "scene/camera/cam_screen_table_services.h"
#include "scenegfx/camera/ka_camera.h"
#include "scenegfx/post/ka_post_shader.h"
#include "sound/sound_mgr.h"
#include "support/effect/log_capture.h"
#include "support/platform/d3d9/gl_device_fixture.h"
#include "ui/ui_mgr_game_calls.h"
#include "vfx/effect_player_services.h"
#include "vfx/plix_effect_game_calls.h"
#include "vfx/smoke/smoke_mgr.h"

namespace {

// Whether p points to an object of exactly type T.
template <class T, class Base>
bool IsExactly(const Base* p) {
    return p != nullptr && typeid(*p) == typeid(T);
}

// Where each call set points during the boot.
struct SeamTargets {
    bool uiIsManager = false;
    bool smokeIsManager = false;
    bool articleIsLayer = false;
    bool renderIsLayer = false;
    bool gunObjIsGunLayer = false;
    bool bootHooksAreNeighbours = false;
    bool soundManagerExists = false;
    bool movieManagerExists = false;
    bool effectPlayerExists = false;
    // Owners that live only during a game: their calls give the no-manager answers.
    bool playerCallsAreNoManager = false;
    bool continueCallsAreNone = false;
    bool effectCallsAreNoManager = false;
    bool backgroundCallsAreNoManager = false;
    bool gameQueriesAreNone = false;
};

SeamTargets TakeSeamTargets() {
    SeamTargets t;
    t.uiIsManager = dynamic_cast<UIMgrGameCalls*>(UIMgr_GetGameCalls()) != nullptr;
    t.smokeIsManager = g_SmokeMgr != nullptr && SmokeMgr_GetPuffCalls() == g_SmokeMgr;
    t.articleIsLayer = IsExactly<ArticleGameCalls>(ArticleGlobals_GetGameCalls());
    t.renderIsLayer = IsExactly<RenderGameCalls>(RenderGame_GetCalls());
    t.gunObjIsGunLayer = IsExactly<PlayerGunObjCalls>(PlayerGunObj_GetCalls());
    t.bootHooksAreNeighbours = BootLoading_HooksAreDefault();
    t.soundManagerExists = SoundMgr_Exists() == 1.0f;
    t.movieManagerExists = SofdecMgr_Get() != nullptr;
    t.effectPlayerExists = PlixomenForester_GetGlobal() != nullptr;
    t.playerCallsAreNoManager = IsExactly<PlayerGameCalls>(PlayerMgr_GetGameCalls());
    t.continueCallsAreNone = GmMgr_GetContinueCalls() == nullptr;
    t.effectCallsAreNoManager = IsExactly<PlixEffectGameCalls>(PlixEffect_GetGameCalls());
    t.backgroundCallsAreNoManager = IsExactly<BackgroundGameCalls>(BackgroundGame_GetCalls());
    t.gameQueriesAreNone = !GmMgr_Exists();
    return t;
}

struct CameraValues {
    KaVector position{}, target{}, up{};
    int32_t fovy = 0;
    float nearDistance = 0.0f;
    float aspect = 0.0f;
    void* link = nullptr;
};

CameraValues TakeCamera(int32_t slot) {
    CameraValues v;
    KaCamera* camera = CameraTable_GetCamera(slot);
    if (camera == nullptr) return v;
    camera->GetPosition(&v.position);
    camera->GetTarget(&v.target);
    camera->GetUpVector(&v.up);
    v.fovy = camera->GetFovy();
    v.nearDistance = camera->GetNear();
    v.aspect = camera->GetAspect();
    v.link = camera->GetLink();
    return v;
}

// Runs the real main loop until the boot has made the compositor (or a frame limit), then takes
// the seams and the camera slots.
class AssemblyApp : public MyApp {
public:
    AssemblyApp() : MyApp(nullptr, 640, 480, 0, nullptr) {}

    int32_t UpdateAndDraw() override {
        const int32_t result = MyApp::UpdateAndDraw();
        ++frames;
        if (g_ModeCtrl != nullptr && !sawModeCtrl) {
            sawModeCtrl = true;
            for (int32_t slot : {61, 62, 64, 65}) cameras[slot] = TakeCamera(slot);
        }
        if ((CompositorMgr_Exists() && frames >= 8) || frames >= kFrameLimit) {
            seams = TakeSeamTargets();
            bootMode = ModeCtrl_GetMode();
            compositorMade = CompositorMgr_Exists();
            LoadPostShaders();
            SetQuitFlag(1);
        }
        return result;
    }

    // The scene layer's post shaders of the data folder, through the layer's own loader on the
    // game's device (the game itself never loads them).
    void LoadPostShaders() {
        KaLoadPostShaders("./fs/shader/post/");
        for (int32_t record : kPostRecords) {
            const KaPostShader* shader = KaGetPostShader(record);
            if (shader->vertexShader != nullptr && shader->pixelShader != nullptr) ++postShadersLoaded;
        }
        KaReleasePostShaders();
    }

    static constexpr int32_t kPostRecords[] = {0, 1, 2, 3, 5, 6, 7, 8, 9, 12, 13, 20, 21, 34, 35};
    static constexpr int32_t kFrameLimit = 120;
    int32_t postShadersLoaded = 0;
    int32_t frames = 0;
    bool sawModeCtrl = false;
    bool compositorMade = false;
    int32_t bootMode = -1;
    SeamTargets seams;
    CameraValues cameras[67];
};

class GameAssembly : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(arena::Init());
        xaudio2::SetDeviceModeForTest(xaudio2::DeviceMode::Null);
        // A few shader variants keep the boot short; the full table is the shader manager's own test.
        const auto& keys = ShaderMgr_BuiltInInitialKeys();
        ShaderMgr_SetInitialKeys(keys.data(), 3);
    }
    void TearDown() override {
        ShaderMgr_SetInitialKeys(nullptr, 0);
        xaudio2::SetDeviceModeForTest(xaudio2::DeviceMode::Sdl);
    }

    // Creates the window and device; false (the test skipped or failed) without a GL context.
    bool Create(AssemblyApp* app) {
        app->SetWindowedFlag(1);
        if (app->Create(GetModuleHandleA(nullptr)) == 0) return true;
        if (d3d9test::GlContextRequired()) ADD_FAILURE() << "no GL device for the game's window";
        return false;
    }

    static testing::AssertionResult NoCompileError(const std::string& text) {
        for (const char* failure :
             {"D3DXCompileShader:", "SHADER COMPILE", "lacks", "xw_entry_main", "compile failed"}) {
            const size_t at = text.find(failure);
            if (at != std::string::npos) {
                const size_t from = at > 200 ? at - 200 : 0;
                return testing::AssertionFailure() << "\"" << failure << "\" in: " << text.substr(from, 600);
            }
        }
        return testing::AssertionSuccess();
    }

    // Runs the main loop; the window class goes with it so that the next test can make its own.
    static void RunAndClose(AssemblyApp* app) {
        app->Run();
        DestroyWindow(app->GetWindow());
        UnregisterClassA(app->GetTitle(), GetModuleHandleA(nullptr));
        MSG quit{};
        while (PeekMessageA(&quit, nullptr, 0, 0, PM_REMOVE)) {
        }
    }

    testsupport::LogCapture m_Log;
};

TEST_F(GameAssembly, EverySeamReachesItsOwnerAndTheGameShadersCompile) {
    AssemblyApp app;
    if (!Create(&app)) GTEST_SKIP() << "no GL device";
    RunAndClose(&app);

    EXPECT_TRUE(app.compositorMade) << "the boot made no compositor in " << app.frames << " frames";
    EXPECT_EQ(app.bootMode, 0);
    const SeamTargets& s = app.seams;
    EXPECT_TRUE(s.uiIsManager);
    EXPECT_TRUE(s.smokeIsManager);
    EXPECT_TRUE(s.articleIsLayer);
    EXPECT_TRUE(s.renderIsLayer);
    EXPECT_TRUE(s.gunObjIsGunLayer);
    EXPECT_TRUE(s.bootHooksAreNeighbours);
    EXPECT_TRUE(s.soundManagerExists);
    EXPECT_TRUE(s.movieManagerExists);
    EXPECT_TRUE(s.effectPlayerExists);
    EXPECT_TRUE(s.playerCallsAreNoManager);
    EXPECT_TRUE(s.continueCallsAreNone);
    EXPECT_TRUE(s.effectCallsAreNoManager);
    EXPECT_TRUE(s.backgroundCallsAreNoManager);
    EXPECT_TRUE(s.gameQueriesAreNone);

    EXPECT_EQ(app.postShadersLoaded, static_cast<int32_t>(std::size(AssemblyApp::kPostRecords)));
    // The standard shader (start-up), the compositor's shaders (boot) and the post shaders compiled.
    const std::string text = m_Log.Text();
    EXPECT_NE(text.find("STDSHADER SIZE"), std::string::npos);
    EXPECT_TRUE(NoCompileError(text));
    EXPECT_EQ(text.find("the standard shader sources"), std::string::npos);
    EXPECT_EQ(text.find("no global effect player"), std::string::npos);
}

TEST_F(GameAssembly, ModeControllerSetsUpTheFrontAndTheTwoDimensionalCameras) {
    AssemblyApp app;
    if (!Create(&app)) GTEST_SKIP() << "no GL device";
    RunAndClose(&app);
    ASSERT_TRUE(app.sawModeCtrl);

    struct Expected {
        int32_t slot;
        KaVector position, target, up;
        int32_t fovy;
        float nearDistance;  // 0: not set by the controller
        float aspect;        // 0: not set by the controller
    };
    const Expected cases[] = {
        {61, {0, 0, 200, 1}, {0, 0, 0, 1}, {0, 1, 0, 1}, 8191, 0.0f, 0.0f},
        {62, {0, 0, 200, 1}, {0, 0, 0, 1}, {0, 1, 0, 1}, 8191, 0.1f, 0.0f},
        {64, {960, 540, -3000, 1}, {960, 540, 0, 1}, {0, -1, 0, 1}, 3713, 0.1f, 1.7777778f},
        {65, {960, 540, -3000, 1}, {960, 540, 0, 1}, {0, -1, 0, 1}, 3713, 0.1f, 1.7777778f},
    };
    for (const Expected& e : cases) {
        const CameraValues& v = app.cameras[e.slot];
        SCOPED_TRACE(e.slot);
        EXPECT_FLOAT_EQ(v.position.x, e.position.x);
        EXPECT_FLOAT_EQ(v.position.y, e.position.y);
        EXPECT_FLOAT_EQ(v.position.z, e.position.z);
        EXPECT_FLOAT_EQ(v.target.x, e.target.x);
        EXPECT_FLOAT_EQ(v.target.y, e.target.y);
        EXPECT_FLOAT_EQ(v.target.z, e.target.z);
        EXPECT_FLOAT_EQ(v.up.x, e.up.x);
        EXPECT_FLOAT_EQ(v.up.y, e.up.y);
        EXPECT_FLOAT_EQ(v.up.z, e.up.z);
        EXPECT_EQ(v.fovy, e.fovy);
        EXPECT_EQ(v.link, nullptr);
        if (e.nearDistance != 0.0f) {
            EXPECT_FLOAT_EQ(v.nearDistance, e.nearDistance);
        }
        if (e.aspect != 0.0f) {
            EXPECT_FLOAT_EQ(v.aspect, e.aspect);
        }
    }
}

}  // namespace
