/*
 * Runs the boot loading as a state machine that CJvsCon::Pre steps once per call: shader
 * preparation, resident banks, 2D scenes, then sprite sets. A state that has to wait returns and
 * is polled again on the next call, so the text screen keeps being drawn. BootAdvance and
 * BootDisplay share their progress through g_Boot, and the shader, compositor, scene and sprite
 * calls go through g_BootHooks, which can be replaced. A second mode task, CJvsErr, counts time
 * and picks up a render environment when drawn.
 */
#include "game/boot_loading.h"

#include <cstdio>
#include <cstring>

#include "app/frame_timer.h"
#include "cabinet/shell/shell_messages.h"
#include "cabinet/shell/shell_mgr.h"
#include "cabinet/sysdata/sys_data.h"
#include "effect/core/qmx_env.h"
#include "framework/app/vorda_application.h"
#include "framework/base/vo_debug.h"
#include "game/data_mgr.h"
#include "game/game_log.h"
#include "game/game_setting.h"
#include "game/job_mgr.h"
#include "game/mode_ctrl.h"
#include "game/screen_layout.h"
#include "game/sprite_image_swap.h"
#include "platform/d3d9/d3d9_device.h"
#include "render/render_channel_services.h"
#include "scene/camera/camera_index.h"
#include "scenegfx/font/ka_debug_text.h"
#include "sound/sound_mgr_services.h"
#include "ui2d/anim/aet_database.h"
#include "ui2d/file/file_manager.h"
#include "ui2d/sprite/spr_draw_queue_services.h"
#include "ui2d/sprite/spr_mgr.h"
#include "ui2d/sprite/texture_cache.h"
#include "vfx/vfx_mgr_services.h"

namespace {

// Packs the set above bit 17 and the index below it: set 6, index 1874 gives 0xC0000 + 0x752 =
// 0xC0752. An index of 131072 or more would spill into the set number.
constexpr uint32_t BootSprite(uint32_t set, uint32_t index) { return set << 17 | index; }

// The 2D scenes and sprite sets in their loading order.
constexpr uint32_t kBootScenes[] = {1, 2, 3, 6, 7, 8, 5, 0, 4, 9};
// Sets 13 and 15 to 19 are absent because they belong to single languages; BootLanguageSet
// supplies the one that is needed.
constexpr uint32_t kBootSpriteSets[] = {1, 2, 3, 6, 7, 8, 5, 0, 4, 9, 10, 11, 12, 14};
// The post-processing techniques in their order; 6 (Sepia) is not used.
constexpr int32_t kBootTechniques[] = {1, 2, 10, 9, 12, 13, 0, 11, 3, 4, 8, 7, 5, 14};
// The language's sprite set by operator language 1..6; 0 has none.
constexpr int32_t kBootLanguageSets[] = {-1, 13, 16, 15, 18, 19, 17};
constexpr int32_t kBootLanguageChinese = 1;
constexpr int32_t kBootScreenLayoutFullHd = 13;

struct BootState {
    int32_t rows = 24;
    int32_t cellWidth = 0;
    int32_t cellHeight = 0;
    int32_t countdown = 2;
    int32_t shaderFrames = 0;
    int32_t dots = 0;
    int32_t progress = 0;
    int32_t waitFrames = 0;
    int32_t waitState = 0;
    bool waitReported = false;
    // The progress line the screen shows, once a frame has shown one.
    bool shown = false;
    char shownLine[32] = {};
};
BootState g_Boot;

BootLoadingHooks g_BootDefaultHooks;
// Not null at any time, since BootLoading_SetHooks turns null into the default object; the calls
// below need no test.
BootLoadingHooks* g_BootHooks = &g_BootDefaultHooks;

// Language 0 and unknown values both give -1, which callers must test before they convert the set
// to unsigned.
int32_t BootLanguageSet() {
    const int32_t language = GameSetting_GetLanguage();
    return language >= 1 && language <= 6 ? kBootLanguageSets[language] : -1;
}

// The boot waits without a time-out; after a long wait it says once what it waits for.
void BootNoteWait(int32_t state, const char* what, int32_t pending) {
    // A new state starts a new count. Moving from one scene or sprite set to the next within a
    // state does not, so the report covers the state's whole wait.
    if (g_Boot.waitState != state) {
        g_Boot.waitState = state;
        g_Boot.waitFrames = 0;
        g_Boot.waitReported = false;
    }
    // Counts calls, not seconds. The warning comes on the call where the count reaches the limit,
    // and the flag then keeps it from repeating in this state.
    if (++g_Boot.waitFrames < BOOT_WAIT_REPORT_FRAMES || g_Boot.waitReported) return;
    g_Boot.waitReported = true;
    VoPrintWarning("boot: still waiting for %s (%d)", what, pending);
}

void BootSetUp() {
    g_Boot.countdown = 2;
    g_Boot.dots = 0;
    g_Boot.progress = 0;
    // Waits are noted under states 5, 7 and 8, so 0 makes the next BootNoteWait start afresh and
    // clear its count and report flag.
    g_Boot.waitState = 0;
    g_Boot.shown = false;
    uint32_t width = 0;
    uint32_t height = 0;
    SysData_GetDisplaySize(&width, &height);
    g_Boot.rows = SysData_GetScreenAspect() == 1 ? 30 : 24;
    g_Boot.cellWidth = static_cast<int32_t>(width / BOOT_TEXT_COLUMNS);
    // A height of 1080 gives cells of 45 pixels with 24 rows and 36 with 30; the division drops
    // any remainder.
    g_Boot.cellHeight = static_cast<int32_t>(height / static_cast<uint32_t>(g_Boot.rows));
    KaDebugTextSetCharWidth(g_Boot.cellWidth);
    KaDebugTextSetCharHeight(g_Boot.cellHeight);
    KaDebugTextSetColor(0xFFFFFFFFu);
}

void BootStartResidentLoads() {
    // Guards the techniques as well as the compositor, so running the boot again does not add them
    // a second time. The bank requests below are made on each run.
    if (!g_BootHooks->CompositorExists()) {
        g_BootHooks->CreateCompositor(g_ModeCtrl);
        for (int32_t technique : kBootTechniques) g_BootHooks->AddTechnique(technique);
        g_BootHooks->ResetTechniques();
    }
    GameLog_BootStep();
    RegisterCameraMotions();
    // Asks for classes 0 to 2; state 5 then waits until no job is pending.
    for (int32_t residency = 0; residency <= BANK_RESIDENCY_MAX_RESIDENT; ++residency)
        DataMgr_RequestClass(residency);
}

// Takes the state that BootAdvance has just returned, so the text already belongs to the coming
// step.
void BootDisplay(int32_t result) {
    FileManager_Step();
    // Centres the first line, which is 22 characters long. With 24 rows the two lines stand in
    // rows 10 and 12, with 30 rows in rows 13 and 15.
    const int32_t x = (BOOT_TEXT_COLUMNS - 22) / 2 * g_Boot.cellWidth;
    const int32_t y = (g_Boot.rows / 2 - 2) * g_Boot.cellHeight;
    KaDebugPrintf(x, y, "SYSTEM INITIALIZING...");
    const int32_t second = y + 2 * g_Boot.cellHeight;
    char line[sizeof g_Boot.shownLine];
    if (result < 5) {
        std::snprintf(line, sizeof line, "PROGRESS...%d/100", g_Boot.progress);
    } else {
        // Cycles through 0 to 89, so each of the three texts stays for 30 calls.
        g_Boot.dots = (g_Boot.dots + 1) % 90;
        const char* dots = g_Boot.dots < 30 ? "." : g_Boot.dots < 60 ? ".." : "...";
        std::snprintf(line, sizeof line, "      LOADING%s", dots);
    }
    KaDebugPrintf(x, second, "%s", line);
    // The screen is the two lines alone, and the first never changes.
    if (g_Boot.shown && std::strcmp(line, g_Boot.shownLine) == 0) {
        // The same text gives the same picture, so the last one can stay. While LOADING is shown
        // this holds for 29 of every 30 calls.
        g_BootHooks->HoldPicture();
        return;
    }
    std::memcpy(g_Boot.shownLine, line, sizeof line);
    g_Boot.shown = true;
}

// Does the work of one state and returns the state for the next call. Cases fall through when
// there is nothing to wait for, so a single call can go from state 3 to 7 if no bank job is
// pending. A state without a case comes back unchanged.
int32_t BootAdvance(int32_t state) {
    switch (state) {
        case 0:
            BootSetUp();
            [[fallthrough]];
        case 1:
            // The countdown starts at 2: the first call returns 1 and the second returns 3, so the
            // text screen has been drawn twice before shader work begins.
            if (--g_Boot.countdown > 0) return 1;
            g_Boot.shaderFrames = 0;
            return 3;
        case 3: {
            ++g_Boot.shaderFrames;
            float fraction = 0.0f;
            if (!g_BootHooks->GetShaderProgress(&fraction)) {
                g_BootHooks->PrepareShaderVariants();
                // The fraction was read before this call's preparation, so the number shown trails
                // the work by one step; 0.25 shows as 25.
                g_Boot.progress = static_cast<int32_t>(fraction * 100.0f);
                return 3;
            }
            g_Boot.progress = 100;
            // Holds the state for a minimum number of calls even if the shaders are ready at once.
            // Calls spent preparing count towards it.
            if (g_Boot.shaderFrames < BOOT_SHADER_SETTLE_FRAMES) return 3;
            g_Boot.shaderFrames = 0;
            BootStartResidentLoads();
            [[fallthrough]];
        }
        case 4:
            // A fall through from state 3 has already requested the loads, and this test keeps
            // them from being requested twice.
            if (state == 4) BootStartResidentLoads();
            [[fallthrough]];
        case 5: {
            const int32_t pending = JobMgr_GetPendingCount();
            if (pending > 0) {
                BootNoteWait(5, "bank jobs", pending);
                return 5;
            }
            // The wait above returns early, so this part runs once, in the call that finds no job
            // left, and before the first scene is requested.
            EffectUnitPools_Create();
            BulletMarkPools_Create();
            SetScreenLayouts(kBootScreenLayoutFullHd, kBootScreenLayoutFullHd);
            TextureCache_Create();
            SprMgr_UpdateScreenSize();
            [[fallthrough]];
        }
        case 6:
            for (uint32_t scene : kBootScenes) g_BootHooks->LoadScene(scene);
            return 7;
        case 7:
            for (uint32_t scene : kBootScenes) {
                // Returns at the first scene still loading, so the scenes after it are not polled
                // in this call. The sprite sets are requested once the whole list has passed.
                if (g_BootHooks->IsSceneLoading(scene)) {
                    BootNoteWait(7, "2D scene", static_cast<int32_t>(scene));
                    return 7;
                }
            }
            for (uint32_t set : kBootSpriteSets) g_BootHooks->RequestSpriteSet(set);
            if (BootLanguageSet() >= 0) g_BootHooks->RequestSpriteSet(static_cast<uint32_t>(BootLanguageSet()));
            return 8;
        case 8: {
            for (uint32_t set : kBootSpriteSets) {
                if (g_BootHooks->IsSpriteSetLoading(set)) {
                    BootNoteWait(8, "sprite set", static_cast<int32_t>(set));
                    return 8;
                }
            }
            const int32_t language = BootLanguageSet();
            // The language set is not in kBootSpriteSets and needs its own wait, because the swaps
            // below take their images from it.
            if (language >= 0 && g_BootHooks->IsSpriteSetLoading(static_cast<uint32_t>(language))) {
                BootNoteWait(8, "sprite set", language);
                return 8;
            }
            // The swaps must come last: their targets lie in the common sets and their sources in
            // set 13, and both are loaded by now.
            if (GameSetting_GetLanguage() == kBootLanguageChinese)
                for (const BootSpriteSwap& swap : kChineseSpriteSwap) g_BootHooks->SwapSpriteImage(swap.target, swap.source);
            ShellMgr_Send(GAME_MSG_ASSETS_LOADED, nullptr, 0);
            VoPrintInfo("boot: resident data loaded");
            return BOOT_DONE;
        }
        default:
            return state;
    }
}

}  // namespace

// Each pair is the sprite to change, then the sprite whose image it takes. The sources all lie in
// set 13, the set of language 1, and one source may serve several targets, as index 3186 does.
const BootSpriteSwap kChineseSpriteSwap[BOOT_SPRITE_SWAP_COUNT] = {
    {BootSprite(6, 1874), BootSprite(13, 3176)},
    {BootSprite(6, 1875), BootSprite(13, 3177)},
    {BootSprite(6, 1996), BootSprite(13, 3242)},
    {BootSprite(6, 1890), BootSprite(13, 3184)},
    {BootSprite(6, 1892), BootSprite(13, 3186)},
    {BootSprite(6, 1567), BootSprite(13, 3186)},
    {BootSprite(5, 1567), BootSprite(13, 3186)},
    {BootSprite(6, 1566), BootSprite(13, 3178)},
    {BootSprite(5, 1566), BootSprite(13, 3178)},
    {BootSprite(6, 2037), BootSprite(13, 3288)},
    {BootSprite(3, 475), BootSprite(13, 3208)},
    {BootSprite(3, 462), BootSprite(13, 3207)},
    {BootSprite(3, 462), BootSprite(13, 3207)},
    {BootSprite(3, 551), BootSprite(13, 3210)},
    {BootSprite(9, 100), BootSprite(13, 3289)},
    {BootSprite(5, 1568), BootSprite(13, 3292)},
    {BootSprite(9, 2811), BootSprite(13, 3296)},
    {BootSprite(6, 1982), BootSprite(13, 3238)},
    {BootSprite(6, 1983), BootSprite(13, 3239)},
    {BootSprite(6, 1984), BootSprite(13, 3240)},
    {BootSprite(6, 1985), BootSprite(13, 3241)},
    {BootSprite(6, 2003), BootSprite(13, 3243)},
    {BootSprite(6, 2006), BootSprite(13, 3245)},
    {BootSprite(6, 2007), BootSprite(13, 3246)},
    {BootSprite(6, 2027), BootSprite(13, 3253)},
    {BootSprite(6, 2028), BootSprite(13, 3254)},
    {BootSprite(7, 2043), BootSprite(13, 3255)},
    {BootSprite(7, 2042), BootSprite(13, 3256)},
    {BootSprite(7, 2045), BootSprite(13, 3257)},
    {BootSprite(7, 2044), BootSprite(13, 3258)},
    {BootSprite(7, 2047), BootSprite(13, 3259)},
    {BootSprite(7, 2046), BootSprite(13, 3260)},
    {BootSprite(7, 2049), BootSprite(13, 3261)},
    {BootSprite(7, 2048), BootSprite(13, 3262)},
    {BootSprite(6, 2029), BootSprite(13, 3275)},
    {BootSprite(1, 3350), BootSprite(13, 88)},
    {BootSprite(6, 2030), BootSprite(13, 3276)},
    {BootSprite(6, 2031), BootSprite(13, 3277)},
    {BootSprite(7, 2062), BootSprite(13, 3278)},
    {BootSprite(6, 3352), BootSprite(13, 3351)},
    {BootSprite(6, 2032), BootSprite(13, 3279)},
    {BootSprite(6, 2033), BootSprite(13, 3284)},
    {BootSprite(6, 2034), BootSprite(13, 3285)},
    {BootSprite(6, 2035), BootSprite(13, 3286)},
    {BootSprite(6, 2036), BootSprite(13, 3287)},
    {BootSprite(3, 504), BootSprite(13, 3187)},
    {BootSprite(3, 494), BootSprite(13, 3188)},
    {BootSprite(3, 495), BootSprite(13, 3189)},
    {BootSprite(3, 496), BootSprite(13, 3190)},
    {BootSprite(3, 502), BootSprite(13, 3191)},
    {BootSprite(3, 501), BootSprite(13, 3192)},
    {BootSprite(3, 503), BootSprite(13, 3193)},
    {BootSprite(3, 535), BootSprite(13, 3231)},
};

// The default hooks pass their calls straight on to the render, 2D and sprite functions and keep
// no state of their own.
bool BootLoadingHooks::GetShaderProgress(float* fraction) { return ShaderMgr_GetPrepareProgress(fraction); }
void BootLoadingHooks::PrepareShaderVariants() { ShaderMgr_PrepareVariants(); }
bool BootLoadingHooks::CompositorExists() { return CompositorMgr_Exists(); }
void BootLoadingHooks::CreateCompositor(MlTask* parent) { CompositorMgr_Create(parent); }
void BootLoadingHooks::AddTechnique(int32_t technique) { CompositorManager_AddTechnique(technique, -1); }
void BootLoadingHooks::ResetTechniques() { CompositorManager_Reset(); }
void BootLoadingHooks::LoadScene(uint32_t scene) { a2d::LoadSet(scene); }
bool BootLoadingHooks::IsSceneLoading(uint32_t scene) { return a2d::UpdateSetLoad(scene); }
void BootLoadingHooks::RequestSpriteSet(uint32_t set) { SprMgr_RequestSet(set); }
bool BootLoadingHooks::IsSpriteSetLoading(uint32_t set) { return SprMgr_UpdateSetLoad(set); }
void BootLoadingHooks::SwapSpriteImage(uint32_t target, uint32_t source) { SpriteImageSwap(target, source); }
void BootLoadingHooks::HoldPicture() {
    VordaApplicationBase* app = VoGetApplication();
    // Without an application or a device there is no picture to hold, and the call does nothing.
    if (IDirect3DDevice9* device = app != nullptr ? app->GetDevice() : nullptr) device->HoldNextPicture();
}

// Null brings back the default object. The pointer is kept but not owned, so a replacement must
// live until it is taken out again.
void BootLoading_SetHooks(BootLoadingHooks* hooks) { g_BootHooks = hooks != nullptr ? hooks : &g_BootDefaultHooks; }
bool BootLoading_HooksAreDefault() { return g_BootHooks == &g_BootDefaultHooks; }

// Advances first and displays second, so the screen is drawn on waiting steps and on the final one
// too.
int32_t BootLoadingStep(int32_t state) {
    const int32_t next = BootAdvance(state);
    BootDisplay(next);
    return next;
}

int32_t BootLoading_GetProgress() { return g_Boot.progress; }
int32_t BootLoading_GetTextRows() { return g_Boot.rows; }

CJvsCon::CJvsCon(MlTask* parent) : MlTask(parent) { SoundMgr_StopAll(1); }

void CJvsCon::Pre() {
    m_State = BootLoadingStep(m_State);
    // A negative state ends the boot. BootAdvance has no case for it and returns it unchanged, so
    // the request repeats on later calls while the task lives.
    if (m_State < 0) ModeCtrl_AdvanceToNext();
    ++m_Frame;
}

CJvsErr::CJvsErr(MlTask* parent) : MlTask(parent) { SoundMgr_StopAll(1); }

namespace {
constexpr uint32_t kJvsErrReady = 1u << 29;
constexpr int32_t kJvsErrChannel = 68;
}  // namespace

// Main and Draw test this bit, so neither does anything before the first Pre.
void CJvsErr::Pre() { AddFlags(kJvsErrReady); }

void CJvsErr::Main() {
    if ((GetFlags() & kJvsErrReady) != 0) m_Elapsed += FrameTimer_GetDeltaGS();
}

void CJvsErr::Draw() {
    if ((GetFlags() & kJvsErrReady) == 0) return;
    m_Env = RenderChannel_GetEnv(kJvsErrChannel);
    // The global is replaced only when the channel has an effect environment; otherwise its
    // previous value stays in use.
    if (QmxEnv* effect = RenderEnv_GetEffectEnv(m_Env)) g_QmxEnv = effect;
}

void ModeCtrl_StartBoot(CModeCtrl* ctrl) {
    ModeCtrl_ReportCreate("CJvsCon");
    // The controller is given the task twice, as its parent and as the current mode task.
    ctrl->SetModeTask(new CJvsCon(ctrl));
}

void ModeCtrl_StartIoError(CModeCtrl* ctrl) {
    ModeCtrl_ReportCreate("CJvsErr");
    ctrl->SetModeTask(new CJvsErr(ctrl));
}
