// Auto-play: a simulated gunner in place of a player's device input.
#include <algorithm>
#include <cmath>
#include <vector>

#include "app/display_mode.h"
#include "app/frame_timer.h"
#include "app/pause_mgr.h"
#include "cabinet/gun/gun_mgr.h"
#include "enemy/enemy_mgr_services.h"
#include "framework/timer/vo_timer.h"
#include "game/game_mgr_services.h"
#include "game/screen_layout.h"
#include "game/script_globals.h"
#include "objects/article_mgr_services.h"
#include "player/player_mgr_services.h"
#include "scene/camera/cam_screen_table_services.h"
#include "scenegfx/math/ka_random.h"
#include "ui/ui_mgr_services.h"
#include "vfx/special_item_services.h"

namespace {

constexpr int32_t kAutoAimCameraSlot = 9;
constexpr int32_t kAutoAimChaserPeriod = 600;
constexpr int32_t kAutoAimMarksmanPeriod = 5;

struct AutoAimTuning {
    float speed;
    float cycle;
    float accuracy;
    float offset;
};

struct AutoAimPoint {
    float x;
    float y;
};

AutoAimTuning ReadAutoAimTuning(int32_t type, int32_t player) {
    const char* keys[4] = {"AUTOPLAY_NORMAL_MOVE_SPEED", "AUTOPLAY_NORMAL_MOVE_CYCLE",
                           "AUTOPLAY_NORMAL_MOVE_ACCURACY", "AUTOPLAY_NORMAL_OFFSET_MAX"};
    if (type == 3 && player == 0) {
        keys[0] = "AUTOPLAY_1P_CUSTOM_MOVE_SPEED";
        keys[1] = "AUTOPLAY_1P_CUSTOM_MOVE_CYCLE";
        keys[2] = "AUTOPLAY_1P_CUSTOM_MOVE_ACCURACY";
        keys[3] = "AUTOPLAY_1P_CUSTOM_OFFSET_MAX";
    } else if (type == 3 && player == 1) {
        keys[0] = "AUTOPLAY_2P_CUSTOM_MOVE_SPEED";
        keys[1] = "AUTOPLAY_2P_CUSTOM_MOVE_CYCLE";
        keys[2] = "AUTOPLAY_2P_CUSTOM_MOVE_ACCURACY";
        keys[3] = "AUTOPLAY_2P_CUSTOM_OFFSET_MAX";
    }
    // Speed and offset in pixels, the cycle in frames, the accuracy in percent; a number outside
    // its range reads 0 after one warning naming the key.
    return AutoAimTuning{static_cast<float>(GetScriptGlobalIntChecked(keys[0], 0, 100000, 0)),
                         static_cast<float>(GetScriptGlobalIntChecked(keys[1], 0, 1000000, 0)),
                         static_cast<float>(GetScriptGlobalIntChecked(keys[2], 0, 100, 0)),
                         static_cast<float>(GetScriptGlobalIntChecked(keys[3], 0, 100000, 0))};
}

std::vector<D3DXVECTOR4> CollectAutoAimTargets() {
    std::vector<D3DXVECTOR4> targets;
    CollectSpecialItemAimPoints(&targets);
    UIMgr_CollectAimPoints(&targets);
    ArticleMgr_CollectAimPoints(&targets);
    EnemyMgr_CollectAutoAimPoints(&targets);
    return targets;
}

// The target in gun units (0..256 across the game screen); false when it is off screen.
bool AutoAim_ProjectTarget(const D3DXVECTOR4& world, AutoAimPoint* out) {
    D3DXVECTOR4 screen{};
    int32_t width = 0;
    int32_t height = 0;
    if (!CameraTable_ProjectPoint(kAutoAimCameraSlot, world, &screen, &width, &height)) return false;
    if (width <= 0 || height <= 0) return false;
    out->x = screen.x * 256.0f / static_cast<float>(width);
    out->y = screen.y * 256.0f / static_cast<float>(height);
    return true;
}

// The visible target with index `choice` modulo the number of visible ones, in list order.
bool ChooseVisibleTarget(const std::vector<D3DXVECTOR4>& targets, int32_t choice, AutoAimPoint* out) {
    int32_t visible = 0;
    AutoAimPoint point{};
    for (const D3DXVECTOR4& target : targets) visible += AutoAim_ProjectTarget(target, &point) ? 1 : 0;
    if (visible == 0) return false;
    int32_t wanted = choice % visible;
    for (const D3DXVECTOR4& target : targets) {
        if (!AutoAim_ProjectTarget(target, &point)) continue;
        if (wanted-- == 0) {
            *out = point;
            return true;
        }
    }
    return false;
}

// The buttons' chances of one call are draws of the float generator seeded once from timer
// channel 1. Reseeding before each draw gave every draw of a call the same value whenever the
// clock had not moved on, so a press that is drawn after its "on" never came (the levers, the
// reload) and auto play could never release a special attack.
void AutoAim_SeedChances() {
    uint64_t ticks = VoTimer1GetElapsedTicks();
    KaMathSetFloatSeed(static_cast<uint32_t>(ticks), static_cast<uint32_t>(ticks >> 32));
}

bool AutoAim_Chance(float probability) { return probability >= KaMathRandFloat(1.0f); }

uint8_t AutoAimByte(float value) {
    return static_cast<uint8_t>(std::clamp(value + 0.5f, 0.0f, 255.0f));
}

void PressAutoAimButtons(GunRecord* record) {
    AutoAim_SeedChances();
    record->ShotOn = AutoAim_Chance(0.8f);
    if (record->ShotOn) {
        record->ShotPress = AutoAim_Chance(0.2f);
        record->ReloadOn = record->ReloadPress = 0;
        record->SWOn = AutoAim_Chance(0.05f);
    } else {
        record->ShotPress = 0;
        record->ReloadOn = AutoAim_Chance(0.1f);
        record->ReloadPress = record->ReloadOn ? AutoAim_Chance(0.5f) : 0;
        record->SWOn = 0;
    }
    record->StartOn = record->StartPress = 1;
    record->Lever1On = record->Lever1Press = record->Lever2On = record->Lever2Press = 0;
    if (!AutoAim_Chance(0.2f)) {
        if (AutoAim_Chance(0.5f)) {
            record->Lever1On = 1;
            record->Lever1Press = AutoAim_Chance(0.2f);
        } else {
            record->Lever2On = 1;
            record->Lever2Press = AutoAim_Chance(0.2f);
        }
    }
}

void ChaseTarget(GunAutoAimState* state, GunRecord* record, const AutoAimTuning& tuning, AutoAimPoint target) {
    float p[2] = {state->point[0], state->point[1]};
    float* entry = state->ring[state->ringCounter % GUN_AUTO_AIM_RING];
    float g[2] = {entry[0], entry[1]};
    if (state->cycleTimer > 0.0f) {
        state->cycleTimer -= FrameTimer_GetDeltaNOGS();
    } else {
        state->cycleTimer = tuning.cycle;
        float a = 1.0f - tuning.accuracy / 100.0f;
        float k = KaMathRandFloat(2.0f * a) - a;
        g[0] += k * (g[0] - p[0]);
        g[1] += k * (g[1] - p[1]);
        ++state->ringCounter;
        float* next = state->ring[state->ringCounter % GUN_AUTO_AIM_RING];
        next[0] = target.x;
        next[1] = target.y;
    }
    uint32_t width = 0;
    uint32_t height = 0;
    App_GetDisplayModeSize(&width, &height);
    float w = static_cast<float>(width != 0 ? width : 1);
    float step = tuning.speed * 255.0f / w;
    float jitter = tuning.offset * 255.0f / w;
    float toGoal[2] = {g[0] - p[0], g[1] - p[1]};
    if (step > std::sqrt(toGoal[0] * toGoal[0] + toGoal[1] * toGoal[1])) {
        float dx = KaMathRandFloat(2.0f * jitter) - jitter;
        float dy = KaMathRandFloat(2.0f * jitter) - jitter;
        p[0] = g[0] + dx;
        p[1] = g[1] + dy;
    } else {
        float unit[2];
        NormalizeVector2(unit, toGoal);
        p[0] += step * unit[0];
        p[1] += step * unit[1];
    }
    state->point[0] = p[0];
    state->point[1] = p[1];
    record->ShotX = AutoAimByte(p[0]);
    record->ShotY = AutoAimByte(p[1]);
}

}  // namespace

void CGunMgr::AutoAim(GunRecord* record, int32_t player) {
    if (!g_CPauseMgr.IsRunning(1)) return;
    // A player without auto play keeps his device input, on the stage select too: a simulated
    // start press there would enter him into the game.
    int32_t type = GmMgr_GetAutoPlayType(player);
    if (type == 0) return;
    if (PlayerMgr_IsStageSelectMode()) {
        uint64_t ticks = VoTimer1GetElapsedTicks();
        KaMathSetIntSeed(static_cast<uint32_t>(ticks), static_cast<uint32_t>(ticks >> 32));
        record->ShotX = static_cast<uint8_t>(KaMathRandInt(256));
        record->ShotY = static_cast<uint8_t>(KaMathRandInt(256));
        PressAutoAimButtons(record);
        return;
    }
    std::vector<D3DXVECTOR4> targets = CollectAutoAimTargets();
    if (type == 1 || type == 3) {
        AutoAimPoint target{128.0f, 128.0f};
        ChooseVisibleTarget(targets, g_GunFrameCounter / kAutoAimChaserPeriod, &target);
        ChaseTarget(&m_AutoAim[player & 1], record, ReadAutoAimTuning(type, player), target);
    } else if (type == 2) {
        AutoAimPoint target{128.0f, 128.0f};
        if (ChooseVisibleTarget(targets, g_GunFrameCounter / kAutoAimMarksmanPeriod, &target)) {
            record->ShotX = static_cast<uint8_t>(static_cast<int32_t>(target.x));
            record->ShotY = static_cast<uint8_t>(static_cast<int32_t>(target.y));
        } else {
            record->ShotX = record->ShotY = 128;
        }
    }
    PressAutoAimButtons(record);
}
