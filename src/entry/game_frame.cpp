/*
 * Runs one game frame from input to slow-frame report, over one shared record of the task tree,
 * the times, the snapshot and the observer. The tree is walked in two halves with the submit block
 * between them, which sends the queued draws to the device. TaskInit has to make the tree before
 * these walks do anything. At the end the measured total is compared with a threshold from the
 * script globals.
 */
#include "entry/game_frame.h"

#include <cstring>
#include <new>

#include "app/display_mode.h"
#include "app/mouse_input.h"
#include "app/pause_mgr.h"
#include "cabinet/sysdata/sys_data.h"
#include "effect/core/draw/qmx_directx_device.h"
#include "entry/app_pump.h"
#include "entry/game_frame_phases.h"
#include "entry/soak_report.h"
#include "framework/app/vorda_application.h"
#include "framework/base/vo_debug.h"
#include "framework/task/ml_task_system.h"
#include "framework/timer/vo_timer.h"
#include "game/game_mgr_services.h"
#include "game/data_mgr.h"
#include "game/job_mgr.h"
#include "game/mode_ctrl.h"
#include "game/config_scripts.h"
#include "game/script_globals.h"
#include "game/script_mgr.h"
#include "render/channels/render_channel_still.h"
#include "render/render_channel_services.h"
#include "scene/camera/cam_ctrl_services.h"
#include "scenegfx/system/ka_system.h"
#include "sound/movie/movie_texture_player.h"
#include "sound/sound_mgr_services.h"
#include "ui2d/anim/a2d_slots.h"
#include "ui2d/sprite/spr_draw_queue_services.h"

namespace {

constexpr int32_t kStartupCalls = 4;
constexpr uint32_t kFrameDrawFlags = 0x300;

struct FrameState {
    MlTaskSystem* taskSystem = nullptr;
    int32_t phaseCalls = 0;
    GameFrameTimes times{};
    GameFrameSnapshot snapshot{0, 0, 0, {}, 0.0f, 1.0f};
    TaskSystemFactory factory = nullptr;
    GameFramePhaseObserver* observer = nullptr;
};

FrameState g_Frame;

uint64_t NowUs() {
    return VoTimer_TicksToMicroseconds(0, VoTimer_GetTicks(0));
}

MlTaskSystem* DefaultTaskSystem() {
    // A failed allocation gives null, not an exception, so TaskInit can report it.
    return new (std::nothrow) MlTaskSystem();
}

// Runs one phase between the observer's two calls.
template <typename Walk>
void ObservePhase(GameFramePhase phase, Walk walk) {
    // Read once, so that begin and end reach the same observer even if the phase installs another;
    // the old one has to live until its PhaseEnd.
    GameFramePhaseObserver* observer = g_Frame.observer;
    if (observer == nullptr) {
        walk();
        return;
    }
    observer->PhaseBegin(phase);
    walk();
    observer->PhaseEnd(phase);
}

// Times one phase walk into its field.
template <typename Walk>
void TimePhase(uint64_t* field, GameFramePhase phase, Walk walk) {
    const uint64_t start = NowUs();
    // The observer's two calls fall inside the measured span, so a slow observer raises the
    // phase's time.
    ObservePhase(phase, walk);
    *field = NowUs() - start;
}

void SetFullViewport() {
    VordaApplicationBase* app = VoGetApplication();
    IDirect3DDevice9* device = app != nullptr ? app->GetDevice() : nullptr;
    if (device == nullptr) return;
    uint32_t width = 0;
    uint32_t height = 0;
    App_GetDisplayModeSize(&width, &height);
    const D3DVIEWPORT9 viewport{0, 0, width, height, 0.0f, 1.0f};
    device->SetViewport(&viewport);
}

}  // namespace

void App_Frame() {
    GameFrame();
    // An extra count of 2 gives three pumps, and -1 or less gives none. The pump's 8 ms gate holds
    // across them, so extra runs mainly repeat the ungated servers.
    const int32_t pumps = 1 + App_GetExtraPumpCount();
    for (int32_t i = 0; i < pumps; ++i) App_Pump(0);
}

int32_t GameFrame() {
    const uint64_t frameStart = NowUs();
    QmxDirectXDevice_ResetFrameCounters();
    Input_FrameUpdate();
    g_CPauseMgr.Update();
    TimePhase(&g_Frame.times.script, GameFramePhase::Script, [] { ScriptMgr_Update(); });

    RunTaskPhases(TASK_PHASE_PRE | TASK_PHASE_MAIN | TASK_PHASE_DRAW);

    // Observed but not timed: its cost shows in the total alone, and the report's Render column
    // prints the 0 that the record starts with.
    ObservePhase(GameFramePhase::Submit, [] {
        RenderChannel_FrameBeginAll();
        A2dMgr_Step();
        SprMgr_DrawLayer(1);
        SprMgr_DrawLayer(0);
        MlSfdServer_Frame();
        // A paused game's scene stands still under its overlay (unless a movie plays in a texture
        // of it): the flush may show it again.
        RenderChannel_SetScenePaused(!g_CPauseMgr.IsRunning(1) && !MovieTexture_AnyPlaying());
        RenderChannel_FrameEndAll();
    });

    RunTaskPhases(TASK_PHASE_POST | TASK_PHASE_CLEANUP);

    // Comes after the last phases, so a smaller viewport left by drawing does not carry over into
    // the steps below or the next frame.
    SetFullViewport();
    KaSetRenderFlags(~0u, kFrameDrawFlags);
    JobMgr_Step();
    ShaderMgr_Step();

    // Taken before the report, the snapshot and the pump, so printing a warning does not count
    // towards the frame's time.
    g_Frame.times.total = NowUs() - frameStart;
    const int32_t threshold = GetScriptGlobalInt("LONG_TIME_CONSUMING_THRESHOLD_RELEASE");
    if (ReportSlowFrame(g_Frame.times, threshold, g_Frame.snapshot) &&
        GetScriptGlobalBool("LONG_TIME_CONSUMING_AUTO_PAUSE")) {
        AutoPauseRequest = 1;
    }
    // Replaced only after the report, so a slow frame that changes the scene is reported with the
    // scene it started from.
    g_Frame.snapshot = TakeGameFrameSnapshot();
    SoakReport_Frame();
    return 1;
}

bool ReportSlowFrame(const GameFrameTimes& times, int32_t thresholdUs, const GameFrameSnapshot& snapshot) {
    // The sign extension turns -1 into the largest 64-bit value, which no frame reaches, so a
    // negative threshold silences the report; 0 reports every frame.
    const uint64_t threshold = static_cast<uint64_t>(static_cast<int64_t>(thresholdUs));
    if (times.total < threshold) return false;
    // Cuts down to whole milliseconds: 16999 us prints as 16, and a phase under 1000 us as 0.
    const auto ms = [](uint64_t us) { return static_cast<int32_t>(us / 1000); };
    VoPrintf("*** LONG TIME CONSUMING WARNING BEGIN ***\n");
    VoPrintf("    Time Consuming : %dms\n", ms(times.total));
    VoPrintf("    Script = %dms  Pre = %dms  Main = %dms  Draw = %dms  Render = %dms  Post = %dms  CleanUp = %dms\n",
             ms(times.script), ms(times.pre), ms(times.main), ms(times.draw), ms(times.render), ms(times.post),
             ms(times.cleanUp));
    if (snapshot.inGame) {
        VoPrintf("    Stage: %s   Scene: %d\n", GetStageNumberString(snapshot.stage), snapshot.scene);
        VoPrintf("    CamMot: %s   CamFrame: %4.2f/%4.0f\n", snapshot.cameraMotion,
                 static_cast<double>(snapshot.cameraFrame), static_cast<double>(snapshot.cameraFrameCount));
    } else {
        VoPrintf("    Out of Game.\n");
    }
    VoPrintf("    Current Date/Time : %s   %s\n", GmMgr_GetDateText().c_str(), GmMgr_GetTimeText().c_str());
    VoPrintf("*** LONG TIME CONSUMING WARNING END ***\n");
    return true;
}

GameFrameSnapshot TakeGameFrameSnapshot() {
    GameFrameSnapshot snapshot{0, 0, 0, {}, 0.0f, 1.0f};
    if (!GmMgr_Exists()) return snapshot;
    snapshot.inGame = 1;
    snapshot.stage = GmMgr_GetStageNo();
    snapshot.scene = GmMgr_GetSceneNo();
    const char* name = GmMgr_GetCurrentCameraEntry();
    // The array starts zeroed and the copy stops at 63 characters, so a longer name is cut but
    // still ends in a null.
    std::strncpy(snapshot.cameraMotion, name != nullptr ? name : "", sizeof(snapshot.cameraMotion) - 1);
    snapshot.cameraFrame = CamCtrlMgr_GetMotionFrame();
    snapshot.cameraFrameCount = CamCtrlMgr_GetMotionLastFrame();
    return snapshot;
}

int32_t RunTaskPhases(uint32_t phases) {
    // GameFrame calls this twice a frame, so calls 3 and 4 are normally the two halves of the
    // second frame: the system data starts before its pre phase, the mode controller before its
    // post phase. The count also rises without a tree; call 4 then passes with no controller made,
    // until TaskInit resets the count.
    if (g_Frame.phaseCalls < kStartupCalls) {
        const int32_t call = ++g_Frame.phaseCalls;
        if (call == 3) SysData_Start();
        // The mode controller needs a tree to hang in; without one the frames run bare.
        if (call == 4 && g_Frame.taskSystem != nullptr) ModeCtrl_Create(g_Frame.taskSystem);
    }
    MlTaskSystem* system = g_Frame.taskSystem;
    // The phase times are not written in this case and keep what the last walk left.
    if (system == nullptr) return 1;
    if (phases & TASK_PHASE_PRE)
        TimePhase(&g_Frame.times.pre, GameFramePhase::Pre, [system] { system->RunPre(); });
    if (phases & TASK_PHASE_MAIN)
        TimePhase(&g_Frame.times.main, GameFramePhase::Main, [system] { system->RunMain(); });
    if (phases & TASK_PHASE_DRAW)
        TimePhase(&g_Frame.times.draw, GameFramePhase::Draw, [system] { system->RunDraw(); });
    if (phases & TASK_PHASE_POST)
        TimePhase(&g_Frame.times.post, GameFramePhase::Post, [system] { system->RunPost(); });
    if (phases & TASK_PHASE_CLEANUP)
        TimePhase(&g_Frame.times.cleanUp, GameFramePhase::CleanUp, [system] { system->RunCleanUp(); });
    return 1;
}

int32_t TaskInit() {
    MlTaskSystem* system = g_Frame.factory != nullptr ? g_Frame.factory() : DefaultTaskSystem();
    if (system == nullptr || system->IsFailed()) {
        delete system;
        VoPrintError("TaskInit: cannot create the task system");
        return 0;
    }
    g_Frame.taskSystem = system;
    // Lets the start-up calls run again, so a new tree gets its own mode controller.
    g_Frame.phaseCalls = 0;
    return 1;
}

// The mode controller hangs in the tree, so it goes first. The cleared pointer makes later
// RunTaskPhases calls skip the walks.
void TaskTerm() {
    ModeCtrl_Kill();
    delete g_Frame.taskSystem;
    g_Frame.taskSystem = nullptr;
}

MlTaskSystem* GetTaskSystem() {
    return g_Frame.taskSystem;
}

int32_t GetRunTaskPhasesCount() {
    return g_Frame.phaseCalls;
}

// Takes effect at the next TaskInit; a tree already made stays. The result is owned here and freed
// with delete, so the factory has to make it with new.
void SetTaskSystemFactory(TaskSystemFactory factory) {
    g_Frame.factory = factory;
}

const GameFrameTimes& GetGameFrameTimes() {
    return g_Frame.times;
}

const GameFrameSnapshot& GetGameFrameSnapshot() {
    return g_Frame.snapshot;
}

const char* GameFramePhase_Name(GameFramePhase phase) {
    switch (phase) {
        case GameFramePhase::Script:
            return "script";
        case GameFramePhase::Pre:
            return "pre";
        case GameFramePhase::Main:
            return "main";
        case GameFramePhase::Draw:
            return "draw";
        case GameFramePhase::Submit:
            return "submit";
        case GameFramePhase::Post:
            return "post";
        case GameFramePhase::CleanUp:
            return "cleanup";
    }
    return "?";
}

void SetGameFramePhaseObserver(GameFramePhaseObserver* observer) {
    g_Frame.observer = observer;
}

GameFramePhaseObserver* GetGameFramePhaseObserver() {
    return g_Frame.observer;
}
