/*
 * Brings the game up in two layers and takes it down again. App_Init makes the system layer,
 * starts timer channel 0 and then runs GameStartup for the file mounts, managers, databases and
 * task tree; App_Term takes down the managers first and the system layer last. The order of the
 * calls matters, since later steps build on what earlier ones made. The state kept here is the
 * thread service's memory and the development keys, which are read at the end of start-up.
 */
#include "entry/game_startup.h"

#include "app/display_mode.h"
#include "app/exec_options.h"
#include "app/frame_timer.h"
#include "app/mouse_input.h"
#include "app/pause_mgr.h"
#include "effect/core/draw/qmx_directx_device.h"
#include "effect/core/draw/qmx_font.h"
#include "effect/core/qmx_env.h"
#include "effect/core/qmx_file.h"
#include "effect/scene/qmx_draw_services.h"
#include "effect/scene/qmx_performance_analyzer.h"
#include "entry/app_pump.h"
#include "entry/game_frame.h"
#include "entry/std_shader_sources.h"
#include "framework/app/vorda_application.h"
#include "framework/base/vo_debug.h"
#include "framework/base/vo_error_trap.h"
#include "framework/cri/vo_adx.h"
#include "framework/file/vo_file_server.h"
#include "framework/memory/arena.h"
#include "framework/memory/vo_memory.h"
#include "framework/thread/vo_thread.h"
#include "framework/timer/vo_timer.h"
#include "game/archive_name.h"
#include "game/game_setting.h"
#include "game/data_mgr.h"
#include "game/job_mgr.h"
#include "game/mode_ctrl.h"
#include "game/config_scripts.h"
#include "game/script_globals.h"
#include "game/script_mgr.h"
#include "physics/shape_library.h"
#include "platform/win32/ini.h"
#include "render/render_channel_services.h"
#include "scene/camera/cam_screen_table_services.h"
#include "sound/sound_mgr_services.h"
#include "ui2d/anim/a2d_slots.h"
#include "ui2d/anim/aet_database.h"
#include "ui2d/sprite/spr_mgr.h"
#include "ui2d/sprite/texture_cache.h"
#include "vfx/effect_player_services.h"
#include "vfx/plix_effect_system.h"
#include "xw/device/xw_state_cache.h"

namespace {

constexpr uint32_t kThreadServiceAreaSize = 512 * 1024;
constexpr int32_t kSoundPortCount = 3;
constexpr int32_t kAdxMaxOpenFiles = 7;
constexpr int32_t kAdxKitValue = 15;
constexpr int32_t kDrawBatchCapacity = 512;
constexpr int32_t kHostFolderMount = 1;

// Render states of the graphics library's device cache.
constexpr DWORD kRenderStateCulling = 22;
constexpr DWORD kRenderStateLighting = 137;
constexpr DWORD kRenderStateDepthTest = 7;

void* g_ThreadServiceArea = nullptr;
GameDevelopKeys g_DevelopKeys{};

int32_t ReadDevelopKey(const char* section, const char* key) {
    // Development keys are read with no file, so their default applies.
    return static_cast<int32_t>(GetPrivateProfileIntA(section, key, 0, nullptr));
}

void InstallEffectFileHandlers() {
    QmxFileServer* files = g_QmxEnv != nullptr ? g_QmxEnv->GetFileServer() : nullptr;
    // Without the server nothing here is registered, the font included, and start-up goes on after
    // the warning.
    if (files == nullptr) {
        VoPrintWarning("GameStartup: no effect file server");
        return;
    }
    files->SetDefaultProtocol(QmxOpenFileAccessor, QmxMatchAnyPath);
    files->AddProtocol(QmxOpenPontelAccessor, QmxMatchPontelPath);
    if (QmxRegisterGameFont() == 0) VoPrintWarning("GameStartup: no effect font server");
}

void MountGameFolders() {
    // The same table drives the unassign loop in GameShutdown, so a new row is mounted and
    // unmounted with no other change. A row pairs a prefix with its folder, as data+ with
    // ./fs/bank/.
    for (const auto& mount : kGameMounts) VoFileServerAssign(mount[0], kHostFolderMount, mount[1], kHostFolderMount);
    for (const auto& mount : kGameMounts) VoPrintInfo("%s %s", mount[0], mount[1]);
}

// The operator language's sprite set; 0 names none.
uint32_t LanguageSpriteSet(int32_t language) {
    // Slot 0 only fills the gap, as languages count from 1: language 3 gives set 15, while 0 or 7
    // gives 0. A set 0 does exist and is released in the list below, so 0 means none here alone.
    static constexpr uint32_t kSets[] = {0, 13, 16, 15, 18, 19, 17};
    return language >= 1 && language <= 6 ? kSets[language] : 0;
}

// 2D scenes before the sprite sets they draw with, in the order the sets were made.
void ReleaseScreenSets() {
    struct Release {
        bool animation;
        uint32_t set;
    };
    // True releases an animation set, false a sprite set. A number's true entry has to stay ahead
    // of its false one; 7 and 8 go together, both animations before both sprite sets. Numbers 10,
    // 11, 12 and 14 have sprites only, and the language sets are left to the code after the loop.
    static constexpr Release kOrder[] = {
        {true, 2},  {false, 2}, {true, 1},  {false, 1}, {true, 3},   {false, 3},  {true, 7},   {true, 8},
        {false, 7}, {false, 8}, {true, 6},  {false, 6}, {true, 5},   {false, 5},  {true, 0},   {false, 0},
        {true, 4},  {false, 4}, {true, 9},  {false, 9}, {false, 10}, {false, 11}, {false, 12}, {false, 14},
    };
    for (const Release& step : kOrder) {
        if (step.animation) a2d::ReleaseSet(step.set);
        else SprMgr_ReleaseSet(step.set);
    }
    const uint32_t language = LanguageSpriteSet(GameSetting_GetLanguage());
    if (language != 0) SprMgr_ReleaseSet(language);
}

}  // namespace

ZoSoundConfig App_MakeSoundConfig(HWND window) {
    ZoSoundConfig config{};
    config.portCount = kSoundPortCount;
    config.windowHandle = window;
    int32_t* words = config.packageManager.words;
    words[0] = 32;   // cue sheets
    words[1] = 16;   // sound objects
    words[2] = 256;  // work buffer
    words[6] = 1;    // the kit allocates from the process heap
    return config;
}

// Both ZoSound calls report success as 0. The ports come last, once the ADX server is up.
void App_InitSoundLayer(const ZoSoundConfig& config) {
    if (ZoSound_Initialize(&config) != 0) VoErrorTrap("ZoSound_Initialize failed");
    VoAdxConfig adx{};
    adx.maxOpenFiles = kAdxMaxOpenFiles;
    VoAdxInit(&adx, 0, kAdxKitValue);
    if (ZoSound_CreatePorts() != 0) VoErrorTrap("ZoSound_CreatePorts failed");
}

void App_SystemInit(HWND window) {
    VoSetDefaultHeap(nullptr);
    // A second call reuses the area; once App_SystemTerm has cleared the pointer, the next call
    // allocates a new one.
    if (g_ThreadServiceArea == nullptr) g_ThreadServiceArea = arena::AllocatePages(kThreadServiceAreaSize);
    const VoThreadServiceArea area{g_ThreadServiceArea, kThreadServiceAreaSize};
    VoThreadService_Create(&area);
    App_InitSoundLayer(App_MakeSoundConfig(window));
    // The effect host comes first: every effect player is built over its resource server.
    PlixEffectSystem_Start();
    if (!PlixomenForester_CreateGlobal()) VoPrintError("App_SystemInit: no global effect player");
    RenderChannels_Create();
    CameraTable_Create();
}

int32_t App_Init(HWND window) {
    App_SystemInit(window);
    // App_ResetPump takes its stamp from channel 0, so the channel has to run before it. The
    // pump's first 8 ms count from there, with GameStartup's own time included.
    VoTimer_InitChannel(0);
    VoTimer_Restart(0);
    App_ResetPump();
    GameStartup();
    VoPrintInfo("InitDeviceObjects\n");
    return 0;
}

int32_t GameStartup() {
    uint32_t width = 0;
    uint32_t height = 0;
    App_GetDisplayModeSize(&width, &height);
    InstallEffectFileHandlers();
    if (!LoadStdShaderSources()) VoPrintError("GameStartup: the standard shader sources are not loaded");
    // In Direct3D 9's numbering, which these states follow, cull mode 1 is D3DCULL_NONE: this
    // turns culling off, although the same 1 switches the depth test on.
    xwSetRenderState(kRenderStateCulling, 1);
    xwSetRenderState(kRenderStateLighting, 0);
    xwSetRenderState(kRenderStateDepthTest, 1);
    VordaApplicationBase* app = VoGetApplication();
    QmxDirectXDevice_Create(app != nullptr ? app->GetDevice() : nullptr, width, height);
    QmxQuimbelDrawManager_CreateGlobal(kDrawBatchCapacity);
    QmxRegisterGameNodeCreators();
    QmxPerformanceAnalyzer_CreateGlobal();
    MountGameFolders();
    Input_CreatePadsAndMouse();
    ShapeLibrary_Create();

    // Each name is logged before its call, so when start-up stops inside a manager, the last of
    // these lines names it.
    VoPrintInfo("AfsMgr_Init()");
    AfsMgr_Init();
    VoPrintInfo("JobMgr_Init()");
    JobMgr_Init();
    VoPrintInfo("DataMgr_Init()");
    DataMgr_Init();
    VoPrintInfo("g_CPauseMgr.Init()");
    g_CPauseMgr.Init();
    VoPrintInfo("ShaderMgrInit()");
    ShaderMgrInit();
    VoPrintInfo("SoundMgr_Init()");
    SoundMgr_Init();
    VoPrintInfo("ScriptMgr_Init()");
    ScriptMgr_Init();
    // The signal is connected only after ScriptMgr_Init has returned, so the first Lua state gets
    // its scripts from this direct call.
    RunConfigScripts();
    // Every later re-creation of the Lua state runs the configuration scripts again.
    ScriptMgr_GetInitSignal().Connect(K::UTILITY::Delegate0Void_FromFunction(RunConfigScripts));

    SprMgr_LoadDatabase();
    a2d::InitDatabase();
    A2dMgr_InitSlots();
    MlSfdServer_Create(60.0f, 1);
    // 5 units at 60 frames a second and 1 unit at 300 both make 300 units a second.
    const int32_t unitsPerFrame = IsExecOptionSet(EXEC_OPT_FPS_MAX_300) ? 1 : 5;
    FrameTimer_Init(FrameTimerConfig{0, 1, 5, 20, unitsPerFrame});

    VoPrintInfo("TaskInit()");
    // On failure the power-on timer is not initialised and the development keys keep their static
    // zeroes, while the managers made above stay up until GameShutdown.
    if (!TaskInit()) return 0;
    VoPrintInfo("InitPowerOnTimer()");
    InitPowerOnTimer();

    g_DevelopKeys.autoPlay1P = ReadDevelopKey("AutoPlay", "AUTOPLAY_AI_1P");
    g_DevelopKeys.autoPlay2P = ReadDevelopKey("AutoPlay", "AUTOPLAY_AI_2P");
    g_DevelopKeys.autoPlaySequence = ReadDevelopKey("AutoPlay", "AUTOPLAY_SEQUENCE");
    g_DevelopKeys.autoPlayLoopCountDown = ReadDevelopKey("AutoPlay", "AUTOPLAY_LOOP_COUNT_DOWN");
    g_DevelopKeys.invariableDifficultyLevel = ReadDevelopKey("Difficulty", "INVARIABLE_DIFFICULTY_LEVEL");
    g_DevelopKeys.defaultStageNo = ReadDevelopKey("StageBank", "DEVELOP_DEFAULT_STAGE_NO");
    return 1;
}

int32_t GameShutdown() {
    // Has to run while both databases and the sprite manager are still loaded; the calls after it
    // drop those.
    ReleaseScreenSets();
    a2d::FreeDatabase();
    SprMgr_UnloadAll();
    TextureCache_Destroy();
    // Ends the task tree while the script, data and sound managers still exist for its tasks to
    // use.
    TaskTerm();
    PlixEffectPools_Destroy();
    FreeStdShaderSources();
    ScriptMgr_Release();
    QmxDirectXDevice_Destroy();
    QmxQuimbelDrawManager_DestroyGlobal();
    QmxPerformanceAnalyzer_DestroyGlobal();
    // The banks are freed and the jobs waited for before the shader and data managers go; the job
    // manager itself goes after both.
    JobMgr_FreeAllBanks();
    JobMgr_WaitIdle();
    ShaderMgr_Release();
    DataMgr_Shutdown();
    JobMgr_Shutdown();
    MlSfdServer_Destroy();
    SoundMgr_Shutdown();
    FrameTimer_Term();
    AfsMgr_Term();
    ShapeLibrary_Destroy();
    for (const auto& mount : kGameMounts) VoFileServerUnassign(mount[0]);
    Input_DestroyPadsAndMouse();
    return 1;
}

// Runs App_SystemInit backwards. The memory goes last, because it was handed to the thread
// service, which has to be destroyed first.
void App_SystemTerm() {
    CameraTable_Destroy();
    RenderChannels_Destroy();
    PlixomenForester_DestroyGlobal();
    PlixEffectSystem_Stop();
    VoAdxTerm();
    ZoSound_Finalize();
    VoThreadService_Destroy();
    arena::FreePages(g_ThreadServiceArea);
    g_ThreadServiceArea = nullptr;
}

void App_Term() {
    GameShutdown();
    App_SystemTerm();
}

const GameDevelopKeys& GameStartup_GetDevelopKeys() {
    return g_DevelopKeys;
}
