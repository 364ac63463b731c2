/*
 * Decides each frame whether a lever press releases a special attack or only a voice line. Update
 * checks the game and player states, the held count and the two permission flags, then calls one
 * of the launch methods or PlayNoItemVoice. A launch builds its object under the scene root,
 * spends an item and then reports to the enemies, difficulty and achievements. The flags tie the
 * steps together: Add sets both and Spend clears both with the last item.
 */
#include "player/special/picked_item_ctrl.h"

#include <algorithm>
#include <cstdint>

#include "app/frame_timer.h"
#include "cabinet/gun/gun_mgr.h"
#include "cabinet/led/panel_mgr_services.h"
#include "enemy/enemy_mgr_services.h"
#include "game/achievement/achievement_system.h"
#include "game/diff_mgr.h"
#include "game/game_mgr_entries.h"
#include "game/game_mgr_services.h"
#include "game/script_globals.h"
#include "player/player_enums.h"
#include "player/player_mgr.h"
#include "player/player_mgr_services.h"
#include "player/special/energy_shield.h"
#include "player/special/shock_wave.h"
#include "game/automated_test_log.h"
#include "scene/camera/cam_ctrl_services.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/math/ka_random.h"
#include "sound/sound_mgr.h"
#include "ui/ui_mgr_entries.h"
#include "ui2d/anim/a2d_slots.h"

namespace {

// Shared by all controllers, so a new controller continues the sequence of variants instead of
// starting again at 0.
int32_t g_NoItemVoiceCounter = 0;

// In frames: 10800 at 60 per second are 180 seconds.
constexpr float kAutoPlayCooldownMax = 10800.0f;
constexpr int32_t kPlayingState = 3;
constexpr int32_t kHoldState = 4;
constexpr int32_t kGameMgrBlockedState = 3;
constexpr int32_t kLeverPromptSlot = 126;
constexpr float kLeverPromptFrame = 599.0f;
constexpr int32_t kRefusedSound = 0xA000B;
constexpr int32_t kShockWaveHitBudget = 5;
constexpr int32_t kShockWaveDiffEvent = 6;
constexpr int32_t kShieldDiffEvent = 7;
constexpr int32_t kShockWaveAchievement = 2;
constexpr int32_t kShieldAchievement = 3;
constexpr int32_t kNoItemLedPattern = 32;

struct NoItemCueEntry {
    int32_t id;
    float volume;
};

// The partner's line for a lever pressed without items; n picks the variant.
NoItemCueEntry NoItemCue(int32_t partner, bool firstLever, int32_t n) {
    // The remainder maps the running counter to a partner's own number of lines: n = 10 with four
    // lines gives 2, so 0xA004B. Where firstLever is tested, the first lever has one fixed line
    // and n matters at most for the second.
    switch (partner) {
    case player::PARTNER_TYPE_ZEPHYRKIN_ROBOT: return {0xA0049 + n % 4, 1.0f};
    case player::PARTNER_TYPE_ZEPHYRKIN_CAR:
        if (firstLever) return {0xA004E, 1.2f};
        return n % 2 == 0 ? NoItemCueEntry{0xA004D, 1.5f} : NoItemCueEntry{0xA004F, 1.3f};
    case player::PARTNER_TYPE_CRAGWHEEL_ROBOT: return {0xA0050 + n % 3, 1.0f};
    case player::PARTNER_TYPE_CRAGWHEEL_CAR:
        if (firstLever) return {0xA0055, 1.2f};
        return n % 2 == 0 ? NoItemCueEntry{0xA0054, 1.3f} : NoItemCueEntry{0xA0053, 1.5f};
    case player::PARTNER_TYPE_VALORIN_ROBOT: return {0xA0056 + n % 3, 1.0f};
    case player::PARTNER_TYPE_VALORIN_CAR: return firstLever ? NoItemCueEntry{0x6003F, 1.0f} : NoItemCueEntry{0xA0059, 1.5f};
    default: return {0xA0048, 1.0f};
    }
}

// The hold state counts as playing only while the intro is shown.
bool PickedItemIsPlaying(int32_t player) {
    const int32_t state = PlayerMgr_GetState(player);
    return state == kPlayingState || (state == kHoldState && UIMgr_IsIntroShown(-1));
}

void PickedItemNotifyEnemies(float radius, float value) {
    KaVector eye{0.0f, 0.0f, 0.0f, 1.0f};
    CamCtrlMgr_GetCameraPos(&eye);
    EnemyMgr_NotifySpecialAttack(eye.x, eye.y, eye.z, radius, value);
}

}  // namespace

int32_t PickedItemCtrl_GetVoiceCounter() { return g_NoItemVoiceCounter; }

void PickedItemCtrl_ResetForTest() { g_NoItemVoiceCounter = 0; }

// Starting with a random pause keeps auto play from firing as soon as the first item arrives.
PickedItemCtrl::PickedItemCtrl() : m_AutoPlayCooldown(KaMathRandFloat(kAutoPlayCooldownMax)) {}

PickedItemCtrl::~PickedItemCtrl() { UIMgr_SetPickedItemCount(0); }

// Setting both flags undoes the lock Spend leaves after the last item. It also overrides an
// earlier SetActive(0), so a caller that wants the attacks kept off must switch them off again
// after a pickup.
void PickedItemCtrl::Add() {
    m_ShockWaveAllowed = 1;
    m_ShieldAllowed = 1;
    // Summed in 64 bits: a huge tuning count must not overflow the held count.
    const int64_t count = int64_t{m_Count} + GetTuningInt("PICKED_ITEM_COUNT");
    m_Count = static_cast<int32_t>(std::clamp<int64_t>(count, INT32_MIN, INT32_MAX));
    UIMgr_SetPickedItemCount(m_Count);
    AutomatedTestLog("picked items: %d", m_Count);
}

void PickedItemCtrl::SetActive(int32_t flag) {
    m_ShockWaveAllowed = flag;
    m_ShieldAllowed = flag;
}

void PickedItemCtrl::Update() {
    const bool playing = PickedItemIsPlaying(0) || PickedItemIsPlaying(1);
    if (GmMgr_GetState() != kGameMgrBlockedState && playing) {
        // With items held but both attacks forbidden, control goes to the no-item branch and the
        // voice can play. With just one forbidden, its lever does nothing.
        if ((m_ShockWaveAllowed != 0 || m_ShieldAllowed != 0) && m_Count > 0) {
            bool ready = true;
            // The automated test's auto play takes no random pause of up to three minutes before
            // a release: the run would end before the attack it is there to show.
            if (GmMgr_IsAutoPlay() && !GmMgr_IsAutomatedTestMode()) {
                // Counts down only while an attack would be possible. At 0 it stays there, and
                // ready stays true, until a lever press draws a new pause.
                m_AutoPlayCooldown -= FrameTimer_GetDeltaGS();
                if (m_AutoPlayCooldown <= 0.0f) {
                    m_AutoPlayCooldown = 0.0f;
                } else {
                    ready = false;
                }
            }
            const uint8_t reader = PlayerMgr_GetState(0) == kPlayingState ? 0 : 1;
            // The first lever wins when both are pressed, so one update launches at most one
            // attack.
            if (ready && m_ShockWaveAllowed != 0 && GunMgr_IsLever1Pressed(reader, 0) != 0) {
                A2dMgr_SetFrame(kLeverPromptSlot, kLeverPromptFrame);
                LaunchShockWave();
                // Drawn again even when the launch was refused because an attack of that kind
                // still exists.
                m_AutoPlayCooldown = KaMathRandFloat(kAutoPlayCooldownMax);
            } else if (ready && m_ShieldAllowed != 0 && GunMgr_IsLever2Pressed(reader, 0) != 0) {
                A2dMgr_SetFrame(kLeverPromptSlot, kLeverPromptFrame);
                LaunchShield();
                m_AutoPlayCooldown = KaMathRandFloat(kAutoPlayCooldownMax);
            }
        } else {
            // These events are raised for every press, while the voice below is also held back by
            // its cooldown.
            if (GunMgr_IsLever1Pressed(0, 0) != 0) {
                RaiseAchievementEvent(0, 0);
            } else if (GunMgr_IsLever2Pressed(0, 0) != 0) {
                RaiseAchievementEvent(1, 0);
            }
            PlayNoItemVoice();
        }
    }
    // Runs in every update, playing or not, and counts updates rather than time. A voice resets it
    // to 0 and this line makes it 1 in the same update, so the next voice can come 120 updates
    // later.
    if (m_VoiceCooldown < kVoiceCooldown) ++m_VoiceCooldown;
}

// The count is not checked here: callers must hold at least one item, as Update ensures, or it
// drops below 0. The test for the last item comes before the decrement and therefore compares with
// 1.
void PickedItemCtrl::Spend() {
    if (m_Count == 1) {
        m_ShockWaveAllowed = 0;
        m_ShieldAllowed = 0;
    }
    --m_Count;
    UIMgr_SetPickedItemCount(m_Count);
}

void PickedItemCtrl::LaunchShockWave() {
    // Both early returns come before Spend, so a refused launch costs no item; only the one for an
    // existing wave is heard.
    if (ShockWave_Exists()) {
        SoundMgr_PlaySE(kRefusedSound, 1.5f);
        return;
    }
    SceneNode* root = SceneMgr_GetRootNode();
    if (root == nullptr) return;
    const float radius = GetTuningNumber("SHOCKWAVE_RADIUSRA");
    KaVector eye{0.0f, 0.0f, 0.0f, 1.0f};
    CamCtrlMgr_GetCameraPos(&eye);
    KaMatrix at;
    KaMatrixIdentity(&at);
    at.m[12] = eye.x;
    // The centre lies below the eye by the tuned offset: eye height 12 and offset 2 give 10.
    at.m[13] = eye.y - GetTuningNumber("SHOCKWAVE_Y_OFFSET");
    at.m[14] = eye.z;
    auto* node = new SceneNode(root, at);
    auto* wave = new ShockWave(2, 2, GetTuningNumber("SHOCKWAVE_DAMAGE"), radius, 1.0f);
    node->Attach(wave);
    // Set before Release, after which this method no longer holds its own reference to the wave.
    wave->SetHitBudget(kShockWaveHitBudget);
    wave->Release();
    node->Release();

    Spend();
    AutomatedTestLog("shock wave started (%d picked items left)", m_Count);
    // The same radius goes to the wave and to this notice. The value is -1 here, where the shield
    // passes its duration.
    PickedItemNotifyEnemies(radius, -1.0f);
    DiffMgr_AddEvent(kShockWaveDiffEvent);
    RaiseAchievementEvent(kShockWaveAchievement, 0);
}

void PickedItemCtrl::LaunchShield() {
    if (EnergyShield_Exists()) {
        SoundMgr_PlaySE(kRefusedSound, 1.5f);
        return;
    }
    SceneNode* root = SceneMgr_GetRootNode();
    if (root == nullptr) return;
    KaMatrix identity;
    KaMatrixIdentity(&identity);
    auto* node = new SceneNode(root, identity);
    auto* shield = new EnergyShield(0);
    node->Attach(shield);
    shield->Release();
    node->Release();

    Spend();
    AutomatedTestLog("energy shield raised (%d picked items left)", m_Count);
    // The shield has no radius of its own and borrows the shock wave's. Its time is converted from
    // seconds to frames: 10 becomes 600.
    PickedItemNotifyEnemies(GetTuningNumber("SHOCKWAVE_RADIUSRA"),
                            GetTuningNumber("ENERGY_SHIELD_TIME") * 60.0f);
    DiffMgr_AddEvent(kShieldDiffEvent);
    RaiseAchievementEvent(kShieldAchievement, 0);
}

void PickedItemCtrl::PlayNoItemVoice() {
    const bool first = GunMgr_IsLever1Pressed(0, 0) != 0;
    const bool second = GunMgr_IsLever2Pressed(0, 0) != 0;
    // Update calls this without checking for a press, so the levers are tested here. The cooldown
    // starts full, which lets the very first press speak at once.
    if ((!first && !second) || m_VoiceCooldown < kVoiceCooldown) return;
    const NoItemCueEntry cue = NoItemCue(PlayerMgr_GetPartnerType(), first, g_NoItemVoiceCounter);
    SoundMgr_PlaySE(cue.id, cue.volume);
    // Advanced after the cue was chosen, and also when that cue ignores the counter. After 10 it
    // returns to 0.
    g_NoItemVoiceCounter = g_NoItemVoiceCounter + 1 > kLastVoiceVariant ? 0 : g_NoItemVoiceCounter + 1;
    m_VoiceCooldown = 0;
    PanelMgr_PlayLedPattern(kNoItemLedPattern);
}
