/*
 * Owns the two players as child tasks, passes requests on to them and settles the hits aimed at
 * them. While it lives, the manager is the target of the query, game and life services, and the
 * free functions at the end reach it through g_PlayerMgr, doing nothing or returning a neutral
 * value without it. The mode setters note a flag and move the playing players to a matching state;
 * the resets send them back to the start state. A hit enters through DamagePlayer, which picks the
 * target and logs, and DamagePlayerDirect applies the rules, sharing one cooldown that Main counts
 * down.
 */
#include "player/player_mgr.h"

#include <algorithm>
#include <cstring>

#include "app/display_mode.h"
#include "app/frame_timer.h"
#include "cabinet/credit/credit_mgr.h"
#include "cabinet/gun/gun_mgr.h"
#include "cabinet/led/panel_mgr_services.h"
#include "cabinet/sysdata/sys_data.h"
#include "game/automated_test_log.h"
#include "game/game_mgr_entries.h"
#include "game/game_mgr_services.h"
#include "game/game_setting.h"
#include "game/mode_ctrl.h"
#include "game/script_globals.h"
#include "player/auto_pull_trigger.h"
#include "player/gun/player_gun_obj.h"
#include "player/player.h"
#include "player/special/energy_shield.h"
#include "player/weapon_mgr_services.h"
#include "scene/camera/cam_ctrl_services.h"
#include "scenegfx/math/ka_random.h"
#include "ui/hud/ui_hp_gauge.h"
#include "ui/ui_mgr_entries.h"
#include "ui2d/anim/a2d_slot_layer.h"

namespace {

CPlayerMgr* g_PlayerMgr = nullptr;

// Indexed by the player argument. The third slot serves a hit on both players and also any hit
// while they are not both in the game.
constexpr int32_t kDamageFlashSlots[3] = {129, 130, 131};
constexpr uint32_t kDamageFlashFlags = 0x20000;
// The flash's sprite-queue priority, on the queue's first layer.
constexpr int32_t kDamageFlashPriority = 7;
constexpr int32_t kHitLedPattern = 37;
constexpr int32_t kBoostCap = 35;
constexpr int32_t kSnipeWeaponKind = 5;

bool ValidPlayer(int32_t player) { return player == 0 || player == 1; }

// A random value below the bound, from the scene layer's generator.
float RandBelow(float bound) { return bound > 0.0f ? KaMathRandFloat(bound) : 0.0f; }

}  // namespace

CPlayerMgr* PlayerMgr_Get() { return g_PlayerMgr; }

MlTask* PlayerMgr_Create(MlTask* parent) { return new CPlayerMgr(parent); }

CPlayerMgr::CPlayerMgr(MlTask* parent) : MlTask(parent) {
    g_PlayerMgr = this;
    PlayerMgr_SetQueries(this);
    PlayerMgr_SetGameCalls(this);
    PlayerMgr_SetLifeQueries(this);
    m_Players[0] = new CPlayer(this, 0);
    m_Players[1] = new CPlayer(this, 1);
    // Read once for the manager's lifetime, unlike the damage cooldown, which is looked up again
    // at each hit.
    m_DamageUISpeed = GetTuningNumber("PLAYER_DAMAGE_UI_SPEED");
    // Start requests made before this manager existed are honoured here, and just in play mode; in
    // other modes they stay set.
    if (ModeCtrl_GetMode() == player::kPlayMode) {
        for (int32_t p = 0; p < 2; ++p) {
            if (CreditMgr_IsStartRequested(p) == 0) continue;
            // The game has taken this start; a request left set would start the next game too.
            CreditMgr_SetStartRequest(p, 0);
            m_Players[p]->SetState(PLAYER_STATE_ENTRY);
            SysData_StartPlay(p);
            GmMgr_OnPlayerEntered(p);
        }
        // Emptied whether or not a start was taken above.
        CreditMgr_ClearEventQueue();
    }
    m_PlayingFrames[0] = 0;
    m_PlayingFrames[1] = 0;
}

CPlayerMgr::~CPlayerMgr() {
    // The players are child tasks: the task base deletes them after this body.
    if (g_PlayerMgr == this) g_PlayerMgr = nullptr;
    // The services hold plain pointers, so they must let go before this object is gone.
    PlayerMgr_SetQueries(nullptr);
    PlayerMgr_SetGameCalls(nullptr);
    PlayerMgr_SetLifeQueries(nullptr);
}

// Gives null for every value but 0 and 1, so 2 for both players is null as well; methods that
// accept 2 have to handle it themselves.
CPlayer* CPlayerMgr::GetPlayer(int32_t player) const { return ValidPlayer(player) ? m_Players[player] : nullptr; }

int32_t CPlayerMgr::GetPlayingFrames(int32_t player) const { return ValidPlayer(player) ? m_PlayingFrames[player] : 0; }

// Runs the function on one player for 0 or 1 and on both for 2. Other values, such as the -1 that
// GetPlayingSide returns for nobody, run nothing.
template <class Fn>
void CPlayerMgr::ForEach(int32_t player, Fn fn) const {
    if (player == 2) {
        for (CPlayer* each : m_Players) {
            if (each != nullptr) fn(*each);
        }
    } else if (CPlayer* one = GetPlayer(player)) {
        fn(*one);
    }
}

void CPlayerMgr::Main() {
    for (int32_t p = 0; p < 2; ++p) {
        const CPlayer* each = m_Players[p];
        // Counts unbroken playing frames: one frame out of the game puts the count back to 0.
        // PlayerMgr_IsSkipMovie relies on this.
        m_PlayingFrames[p] = each != nullptr && each->IsPlaying(false, false) ? m_PlayingFrames[p] + 1 : 0;
        if (each != nullptr && each->GetState() != PLAYER_STATE_PLAY) m_Players[p]->StopPowerUpWarning();
    }
    // Stops at 0 instead of going negative: 0.5 less a delta of 1 gives 0, and the next hit is let
    // through.
    m_DamageCooldown = std::max(m_DamageCooldown - FrameTimer_GetDeltaNOGS(), 0.0f);
}

// For player 2 the answer is 1 just when both are in the game; one of them is not enough.
// GetPlayingSide tells which one it is.
int32_t CPlayerMgr::IsPlaying(int32_t player, int32_t flag) {
    const bool withContinue = flag != 0;
    if (player == 2) {
        return m_Players[0]->IsPlaying(withContinue, false) && m_Players[1]->IsPlaying(withContinue, false) ? 1 : 0;
    }
    const CPlayer* one = GetPlayer(player);
    return one != nullptr && one->IsPlaying(withContinue, false) ? 1 : 0;
}

// The result can be used as a player argument: 2 for both, 0 or 1 for one of them, -1 for nobody.
int32_t CPlayerMgr::GetPlayingSide(int32_t flag, int32_t option) {
    const bool first = m_Players[0]->IsPlaying(flag != 0, option != 0);
    const bool second = m_Players[1]->IsPlaying(flag != 0, option != 0);
    if (first && second) return 2;
    if (first) return 0;
    if (second) return 1;
    return -1;
}

void CPlayerMgr::SetDamageReduction(int32_t player, float rate) {
    ForEach(player, [rate](CPlayer& each) { each.SetDamageReduction(rate); });
}

void CPlayerMgr::Command(int32_t player, int32_t command, int32_t value, int32_t type, int32_t index) {
    ForEach(player, [=](CPlayer& each) { each.Command(command, value, type, index); });
}

int32_t CPlayerMgr::GetStat(int32_t player, int32_t kind, int32_t index) {
    const CPlayer* one = GetPlayer(player);
    return one != nullptr ? one->GetStat(kind, index) : 0;
}

void CPlayerMgr::CloseHPGauge(int32_t player) {
    ForEach(player, [](CPlayer& each) {
        if (each.GetGauge() != nullptr) each.GetGauge()->SetState(player::kGaugeHidden);
    });
}

void CPlayerMgr::SetFinalScore(int32_t total, int32_t player) {
    ForEach(player, [total](CPlayer& each) { each.SetPartnerValue(total); });
}

void CPlayerMgr::SetEntryName(const int32_t chars[3], int32_t player) {
    ForEach(player, [chars](CPlayer& each) { each.SetPartnerIds(chars[0], chars[1], chars[2]); });
}

int32_t CPlayerMgr::GetPlayerState(int32_t player) {
    const CPlayer* one = GetPlayer(player);
    return one != nullptr ? one->GetState() : -1;
}

int32_t CPlayerMgr::GetPowerUpWeapon(int32_t player) {
    const CPlayer* one = GetPlayer(player);
    return one != nullptr ? one->GetPowerUpWeapon() : player::kPowerUpNone;
}

void CPlayerMgr::SetWeaponIcon(int32_t player, int32_t type) {
    ForEach(player, [type](CPlayer& each) {
        if (each.GetGauge() != nullptr) each.GetGauge()->SetWeaponIcon(type);
    });
}

// The target is swapped once and not tested again: with player 0 out, a hit on 0 becomes 1 - 0 =
// 1, and if neither plays, DamagePlayerDirect still decides about the swapped one. A hit on 2 is
// never redirected.
int32_t CPlayerMgr::DamagePlayer(int32_t player, int32_t attacker, int32_t source, int32_t damage,
                                 int32_t randomPosition, const float position[4], int32_t effectValue,
                                 float effectScale) {
    // A hit aimed at a player who is not in the game goes to the other one.
    if (ValidPlayer(player) && !m_Players[player]->IsPlaying(false, false)) player = 1 - player;
    // Must be read before the hit is applied, as the log compares it with the life afterwards. For
    // player 2 it is the sum, so lives of 60 and 40 are logged as 100.
    const int32_t before = LifeOf(player);
    const int32_t result =
        DamagePlayerDirect(player, attacker, source, damage, randomPosition, position, effectValue, effectScale);
    // The automated test checks that the enemies' attacks cost the players life; a hit the rules
    // refused (a cooldown, the entry invincibility, an immune player) says so and names no change.
    const char* who = player == 2 ? "1 and 2" : player == 1 ? "2" : "1";
    if (result != 0) {
        AutomatedTestLog("player %s hit (attacker type %d, damage %d): life %d -> %d", who, attacker, damage, before,
                         LifeOf(player));
    } else {
        AutomatedTestLog("player %s takes no damage (attacker type %d, damage %d): life %d", who, attacker, damage, before);
    }
    return result;
}

// Unlike GetLife this does not ask whether the player is still playing, so the log shows the
// stored life even after the hit has taken the player out of the game.
int32_t CPlayerMgr::LifeOf(int32_t player) const {
    if (player == 2) return m_Players[0]->GetLife() + m_Players[1]->GetLife();
    return ValidPlayer(player) ? m_Players[player]->GetLife() : 0;
}

// Works in pixels of the current display mode. A given position is only clamped; with
// randomPosition set the position argument is ignored and the spot is drawn by chance, on the side
// that belongs to the player.
void CPlayerMgr::ComputeDamagePosition(int32_t player, int32_t randomPosition, const float position[4],
                                       float out[2]) const {
    uint32_t width = 0;
    uint32_t height = 0;
    App_GetDisplayModeSize(&width, &height);
    const auto w = static_cast<float>(width);
    const auto h = static_cast<float>(height);
    if (randomPosition == 0) {
        const float x = position != nullptr ? position[0] : 0.5f * w;
        const float y = position != nullptr ? position[1] : 0.5f * h;
        // Keeps the effect off the screen edges: at a width of 1920 x stays within 345.6 and
        // 1574.4, and a missing position falls back to the centre.
        out[0] = std::clamp(x, 0.18f * w, 0.82f * w);
        out[1] = std::clamp(y, 0.18f * h, 0.82f * h);
        return;
    }
    // Leaves 8% free at the top and 12% at the bottom: 86.4 to 950.4 at a height of 1080.
    out[1] = 0.08f * h + RandBelow(0.8f * h);
    float r = 0.0f;
    const bool both = m_Players[0]->IsPlaying(false, false) && m_Players[1]->IsPlaying(false, false);
    // With both playing, each gets half of the usable width. At 1920, after the 8% margin is added
    // below, player 0 falls in 153.6 to 921.6 and player 1 in 921.6 to 1689.6.
    if (both && player == 0) {
        r = RandBelow(0.4f * w);
    } else if (both && player == 1) {
        r = 0.4f * w + RandBelow(0.4f * w);
    } else {
        r = RandBelow(0.8f * w);
    }
    float x = 0.08f * w + r;
    // A lone player draws from the whole width and can land on the other side; such a spot is
    // moved to within 50 pixels of the centre on the player's own side. At 1920, player 1's 921.6
    // to 960 is corrected the same way.
    if (player == 0 && x > 0.5f * w) x = 0.5f * w - RandBelow(50.0f);
    if (player == 1 && x < 0.5f * w) x = 0.5f * w + RandBelow(50.0f);
    // A hit on both belongs in the middle fifth, 768 to 1152 at a width of 1920; a spot outside is
    // drawn again inside it.
    if (player == 2 && (x < 0.4f * w || x > 0.6f * w)) x = 0.4f * w + RandBelow(0.2f * w);
    out[0] = x;
}

// Returns 1 when the hit went through and 0 when a rule stopped it. The order of the checks
// matters, because some effects come between them: a hit that a player refuses further down has
// already started the cooldown and the flash.
int32_t CPlayerMgr::DamagePlayerDirect(int32_t player, int32_t /*attacker*/, int32_t source, int32_t damage,
                                       int32_t randomPosition, const float position[4], int32_t effectValue,
                                       float effectScale) {
    float spot[2] = {};
    // A shield takes the hit for whichever player was aimed at. No life is lost and the cooldown
    // does not start, so the next hit reaches the shield at once.
    if (EnergyShield_Exists()) {
        ComputeDamagePosition(player, randomPosition, position, spot);
        const float at[4] = {spot[0], spot[1], 0.0f, 1.0f};
        EnergyShield_OnAttack(static_cast<float>(damage), at, effectValue, effectScale);
        return 0;
    }
    // Guards the indexing of m_Players and kDamageFlashSlots below.
    if (player < 0 || player > 2) return 0;
    // A hit on both is dropped here only if both are immune; a single immune player is left out
    // further down.
    if (player == 2) {
        if (m_Players[0]->IsDamageImmune() != 0 && m_Players[1]->IsDamageImmune() != 0) return 0;
    } else if (m_Players[player]->IsDamageImmune() != 0) {
        return 0;
    }
    // This notice and the camera call stand before the cooldown test, so they also happen for hits
    // that the cooldown swallows.
    if (ValidPlayer(player) && WeaponMgr_GetWeaponKind(player) == kSnipeWeaponKind) WeaponMgr_NotifyPlayerHit(player);
    CamCtrlMgr_RestartSnipeVibration();
    // The cooldown is shared: after a hit on player 0, player 1 cannot be hurt either until it has
    // run down. With a tuning value of 60 and a delta of 1 that takes 60 runs of Main.
    if (m_DamageCooldown > 0.0f) return 0;
    m_DamageCooldown = GetTuningNumber("PLAYER_DAMAGE_INVINCIBLE_FRAME");

    const bool bothPlay = m_Players[0]->IsPlaying(false, false) && m_Players[1]->IsPlaying(false, false);
    const int32_t flash = bothPlay ? kDamageFlashSlots[player] : kDamageFlashSlots[2];
    A2dSlotLayer* slots = A2dSlotLayer_Get();
    // The slot may still hold the flash of an earlier hit, so it is released before the new one is
    // made.
    slots->ReleaseSlot(flash);
    slots->CreateSlot(flash, kDamageFlashFlags, kDamageFlashPriority, 0);
    slots->SetSpeed(flash, m_DamageUISpeed);

    const int32_t boost = GameSetting_GetEnemyBoost();
    // Boost 1 adds 3 and boost 2 adds 5, but never past 35: a damage of 33 at boost 2 becomes 35,
    // while one of 40 is left at 40.
    if ((boost == 1 || boost == 2) && damage < kBoostCap) damage = std::min(damage + (boost == 1 ? 3 : 5), kBoostCap);

    if (ValidPlayer(player)) {
        if (m_Players[player]->Damage(source, 0, damage) == 0) return 0;
    } else {
        // The camera test applies to hits on both players only; a hit on one player leaves the
        // decision to CPlayer::Damage.
        if (CamCtrlMgr_IsBusy() != 0) return 0;
        // An immune player is left out of a hit on both.
        const bool open[2] = {m_Players[0]->CanBeDamaged() && m_Players[0]->IsDamageImmune() == 0,
                              m_Players[1]->CanBeDamaged() && m_Players[1]->IsDamageImmune() == 0};
        if (!open[0] && !open[1]) return 0;
        int32_t each[2] = {damage, damage};
        const int32_t life0 = m_Players[0]->GetLife();
        const int32_t life1 = m_Players[1]->GetLife();
        // Steps in when one hit would take the last life of both. The player with more life is
        // spared, on equal life the one with fewer continues, and on equal continues a random one.
        // Lives of 30 and 20 against a damage of 35 spare player 0.
        if (GameSetting_IsRevivalOn() && bothPlay && damage >= life0 && damage >= life1) {
            int32_t spared = 0;
            if (life0 != life1) {
                spared = life0 > life1 ? 0 : 1;
            } else {
                const int32_t c0 = m_Players[0]->GetContinueCount();
                const int32_t c1 = m_Players[1]->GetContinueCount();
                spared = c0 != c1 ? (c0 < c1 ? 0 : 1) : KaMathRandInt(2);
            }
            const int32_t life = m_Players[spared]->GetLife();
            // Cuts the damage so that the revival life remains: with a life of 50 and a tuning
            // value of 10 it becomes 40. A life of 5 is already below that value, so the damage is
            // 0 and the life is not raised.
            each[spared] = life - std::min(GetTuningInt("PLAYER_REVIVAL_LIFE"), life);
        }
        for (int32_t p = 0; p < 2; ++p) {
            if (m_Players[p]->IsDamageImmune() == 0) m_Players[p]->Damage(source, 1, each[p]);
        }
    }
    // Source 0 shows no effect, so no position is worked out for it; the hit still counts.
    if (source != 0) {
        ComputeDamagePosition(player, randomPosition, position, spot);
        UIMgr_ShowDamageEffect(source, spot[0], spot[1], static_cast<float>(effectValue), effectScale);
    }
    PanelMgr_PlayLedPattern(kHitLedPattern);
    return 1;
}

// Players who are not playing keep their state, so the release with -1 later finds just those held
// here.
int32_t CPlayerMgr::SetHoldModeFlag(int32_t keepHud) {
    m_HoldMode = 1;
    for (CPlayer* each : m_Players) {
        if (each->IsPlaying(false, false)) each->SetState(PLAYER_STATE_HOLD);
    }
    if (keepHud == 0) {
        UIMgr_DisableDisp(4);
        UIMgr_DisableDisp(5);
    }
    UIMgr_DisableDisp(9);
    return 1;
}

// With -1 only players still held are moved, while a named player goes to the start state from
// whatever state they are in. Any other value moves nobody, but the flag is cleared and the HUD
// parts return all the same.
int32_t CPlayerMgr::ResetHoldModeFlag(int32_t player) {
    m_HoldMode = 0;
    if (player == -1) {
        for (CPlayer* each : m_Players) {
            if (each->GetState() == PLAYER_STATE_HOLD) each->SetState(PLAYER_STATE_START);
        }
    } else if (CPlayer* one = GetPlayer(player)) {
        one->SetState(PLAYER_STATE_START);
    }
    UIMgr_EnableDisp(4);
    UIMgr_EnableDisp(5);
    UIMgr_EnableDisp(9);
    return 1;
}

void CPlayerMgr::SetQTEMode() {
    m_QTEMode = 1;
    for (CPlayer* each : m_Players) {
        if (each->IsPlaying(false, false)) each->SetState(PLAYER_STATE_QTE);
    }
}

// A player who left this state in the meantime, for example through the ending, is not pulled
// back. The event mode resets follow the same rule.
void CPlayerMgr::ResetQTEMode() {
    m_QTEMode = 0;
    for (CPlayer* each : m_Players) {
        if (each->GetState() == PLAYER_STATE_QTE) each->SetState(PLAYER_STATE_START);
    }
}

void CPlayerMgr::SetEventModeA() {
    m_EventModeA = 1;
    // Held players must be released first, because ResetEventModeA touches neither the hold flag
    // nor the hidden HUD parts, and both would stay as they are.
    if (m_HoldMode != 0) ResetHoldModeFlag(-1);
    for (CPlayer* each : m_Players) {
        if (each->IsPlaying(false, false)) each->SetState(PLAYER_STATE_EVENT_A);
    }
}

void CPlayerMgr::ResetEventModeA() {
    m_EventModeA = 0;
    for (CPlayer* each : m_Players) {
        if (each->GetState() == PLAYER_STATE_EVENT_A) each->SetState(PLAYER_STATE_START);
    }
}

void CPlayerMgr::ResetEventModeB() {
    m_EventModeB = 0;
    for (CPlayer* each : m_Players) {
        if (each->GetState() == PLAYER_STATE_EVENT_B) each->SetState(PLAYER_STATE_START);
    }
}

void CPlayerMgr::SetEnding() {
    m_Ending = 1;
    for (CPlayer* each : m_Players) {
        if (each->IsPlaying(false, false)) each->SetState(PLAYER_STATE_ENDING);
    }
}

int32_t CPlayerMgr::SetStageEnd() {
    for (CPlayer* each : m_Players) {
        // Asks with both options on, where the hold, QTE, event and ending changes pass false for
        // both.
        if (each->IsPlaying(true, true)) each->SetState(PLAYER_STATE_STAGE_END);
    }
    return 1;
}

// Returns 0 and changes nothing while either player is playing. Otherwise it requests the game
// over and moves the players itself, so a caller that gets 1 must not set a state of its own
// afterwards.
int32_t CPlayerMgr::CheckGameOver() {
    if (m_Players[0]->IsPlaying(false, false) || m_Players[1]->IsPlaying(false, false)) return 0;
    GmMgr_Request(0);
    for (CPlayer* each : m_Players) {
        // A player who is out stays there, where StateOut can still take a credit to join.
        if (each->GetState() != PLAYER_STATE_OUT) each->SetState(PLAYER_STATE_GAME_OVER);
    }
    return 1;
}

void CPlayerMgr::ResetPlayerRecords() {
    for (CPlayer* each : m_Players) each->ResetStats();
}

void CPlayerMgr::ClearContinueMarks() {
    for (CPlayer* each : m_Players) each->ClearContinueDisplay();
}

void CPlayerMgr::ClearSceneRecords() {
    for (CPlayer* each : m_Players) each->ResetCombosAndTallies();
}

void CPlayerMgr::SetEntering(int32_t player, int32_t flag) {
    if (flag != 1) return;
    ForEach(player, [](CPlayer& each) { each.SetState(PLAYER_STATE_ENTRY); });
}

void CPlayerMgr::BeginScene(int32_t player) {
    ForEach(player, [](CPlayer& each) { each.CreateGauge(); });
}

// The shots are reset for any mode. The power-up goes only with mode -1 and no weapon reported:
// mode 0 keeps it, and so does -1 while WeaponMgr_HasWeapon is non-zero.
void CPlayerMgr::ResetGun(int32_t player, int32_t mode) {
    if (player != 0 && player != 1) return;
    PlayerGunObj_ResetShots(player);
    if (mode != -1 || WeaponMgr_HasWeapon(player) != 0) return;
    if (CPlayer* one = GetPlayer(player)) one->ClearPowerUpWeapon();
}

void CPlayerMgr::RefreshHPGauge(int32_t player) {
    ForEach(player, [](CPlayer& each) {
        UIHPGauge* gauge = each.GetGauge();
        if (gauge == nullptr || !each.IsPlaying(false, false)) return;
        // A gauge in some other state is left to finish, so repeated calls do not restart a
        // refresh under way.
        if (gauge->GetState() == player::kGaugeShown || gauge->GetState() == player::kGaugeHidden) gauge->SetState(player::kGaugeRefresh);
    });
}

int32_t CPlayerMgr::IsAutoTriggerOn(int32_t player) {
    const CPlayer* one = GetPlayer(player);
    const AutoPullTrigger* trigger = one != nullptr ? one->GetAutoPullTrigger() : nullptr;
    return trigger != nullptr && trigger->IsPulling() ? 1 : 0;
}

void CPlayerMgr::UpdateShotRays() {
    for (CPlayer* each : m_Players) {
        if (each != nullptr) each->UpdateAim();
    }
}

// The buffer needs room for four floats; it is left untouched when the result is 0.
int32_t CPlayerMgr::GetDirection(int32_t player, float out[4]) {
    const CPlayer* one = GetPlayer(player);
    if (one == nullptr || out == nullptr) return 0;
    std::copy_n(one->GetAimDirection(), 4, out);
    return 1;
}

// A player who is not playing counts as 0, whatever life is stored: for player 2, a playing 60 and
// a non-playing 40 give 60.
int32_t CPlayerMgr::GetLife(int32_t player) {
    if (player == 2) return GetLife(0) + GetLife(1);
    const CPlayer* one = GetPlayer(player);
    return one != nullptr && one->IsPlaying(false, false) ? one->GetLife() : 0;
}

void CPlayerMgr::SetLife(int32_t player, int32_t life, bool animated) {
    ForEach(player, [=](CPlayer& each) { each.SetLife(life, animated ? 1 : 0); });
}

// The free functions of the manager that other areas' fakes do not answer.

int32_t PlayerMgr_DamagePlayerDirect(int32_t player, int32_t attacker, int32_t source, int32_t damage,
                                     int32_t randomPosition, const float position[4], int32_t effectValue,
                                     float effectScale) {
    if (g_PlayerMgr == nullptr) return 0;
    return g_PlayerMgr->DamagePlayerDirect(player, attacker, source, damage, randomPosition, position, effectValue,
                                           effectScale);
}

namespace {

// Null without the manager and for player 2, so the functions built on it alone serve one named
// player.
CPlayer* PlayerOf(int32_t player) { return g_PlayerMgr != nullptr ? g_PlayerMgr->GetPlayer(player) : nullptr; }

// Player 0, 1, or 2 for each of them; nothing without the manager.
template <class Fn>
void ForEachNamed(int32_t player, Fn fn) {
    if (g_PlayerMgr == nullptr) return;
    for (int32_t p = 0; p < 2; ++p) {
        if (player != 2 && player != p) continue;
        if (CPlayer* each = g_PlayerMgr->GetPlayer(p)) fn(*each);
    }
}

}  // namespace

bool PlayerMgr_IsFiring(int32_t player) {
    const CPlayer* one = PlayerOf(player);
    return one != nullptr && one->IsFiring() != 0;
}

void PlayerMgr_SetDamageImmune(int32_t player, int32_t flag) {
    ForEachNamed(player, [flag](CPlayer& each) { each.SetDamageImmune(flag); });
}

void PlayerMgr_EndCombo(int32_t player) {
    ForEachNamed(player, [](CPlayer& each) { each.EndComboAndClearDisplay(); });
}

void PlayerMgr_ClearPowerUpWeapon(int32_t player) {
    if (CPlayer* one = PlayerOf(player)) one->ClearPowerUpWeapon();
}

// The gauge is tested apart from the player, because a player can be there without one.
void PlayerMgr_SetWeaponTime(int32_t player, int32_t time) {
    const CPlayer* one = PlayerOf(player);
    if (one != nullptr && one->GetGauge() != nullptr) one->GetGauge()->SetWeaponTimer(time);
}

void PlayerMgr_SetWeaponTimeVisible(int32_t player, int32_t value) {
    const CPlayer* one = PlayerOf(player);
    if (one != nullptr && one->GetGauge() != nullptr) one->GetGauge()->m_ShowWeaponTimer = value;
}

void PlayerMgr_SetGaugeMode(int32_t player, int32_t value) {
    const CPlayer* one = PlayerOf(player);
    if (one != nullptr && one->GetGauge() != nullptr) one->GetGauge()->SetState(value);
}

void PlayerMgr_CreateHPGauge(int32_t player) {
    ForEachNamed(player, [](CPlayer& each) { each.CreateGauge(); });
}

void PlayerMgr_DeleteHPGauge(int32_t player) {
    ForEachNamed(player, [](CPlayer& each) { each.DeleteGauge(); });
}

// Jumps to the value the gauge was moving towards, which cuts a running animation short, and then
// shows it.
void PlayerMgr_ResetHPGauge(int32_t player) {
    ForEachNamed(player, [](CPlayer& each) {
        UIHPGauge* gauge = each.GetGauge();
        if (gauge == nullptr) return;
        gauge->ResetHp(gauge->GetTargetHp());
        gauge->SetState(player::kGaugeShown);
    });
}

void PlayerMgr_SetQTEMode() {
    if (g_PlayerMgr != nullptr) g_PlayerMgr->SetQTEMode();
}

void PlayerMgr_ResetQTEMode() {
    if (g_PlayerMgr != nullptr) g_PlayerMgr->ResetQTEMode();
}

int32_t PlayerMgr_IsEventModeB() { return g_PlayerMgr != nullptr ? g_PlayerMgr->GetEventModeB() : 0; }

int32_t PlayerMgr_SetStageEnd() { return g_PlayerMgr != nullptr ? g_PlayerMgr->SetStageEnd() : 0; }

int32_t PlayerMgr_CheckGameOver() { return g_PlayerMgr != nullptr ? g_PlayerMgr->CheckGameOver() : 0; }

void PlayerMgr_SetAllyCannonPlayer(int32_t player) {
    if (g_PlayerMgr != nullptr) g_PlayerMgr->SetAllyCannonPlayer(player);
}

void PlayerMgr_SetPartnerType(int32_t type) {
    if (g_PlayerMgr != nullptr) g_PlayerMgr->SetPartnerType(type);
}

int32_t PlayerMgr_GetPartnerType() { return g_PlayerMgr != nullptr ? g_PlayerMgr->GetPartnerType() : 0; }

void PlayerMgr_SetAutoShotTestPause(int32_t flag) {
    if (g_PlayerMgr != nullptr) g_PlayerMgr->SetAutoShotTestPause(flag);
}

// Works in chapter 0 only. Naming 2 passes over a player who is not playing, but naming 0 or 1
// starts the test without that check.
void PlayerMgr_StartAutoShotTest(int32_t player) {
    if (GmMgr_GetChapterNo() != 0) return;
    ForEachNamed(player, [player](CPlayer& each) {
        if (player == 2 && !each.IsPlaying(false, false)) return;
        if (AutoPullTrigger* trigger = each.GetAutoPullTrigger()) trigger->StartTest();
    });
}

// Has no chapter or playing check, so a test can be stopped after either has changed. The result
// is 1 even if no test was running.
int32_t PlayerMgr_StopAutoShotTest(int32_t player) {
    if (g_PlayerMgr == nullptr) return 0;
    ForEachNamed(player, [](CPlayer& each) {
        if (AutoPullTrigger* trigger = each.GetAutoPullTrigger()) trigger->StopTest();
    });
    return 1;
}

bool PlayerMgr_IsSkipMovie() {
    if (g_PlayerMgr == nullptr || GmMgr_IsAutoPlay()) return false;
    for (int32_t p = 0; p < 2; ++p) {
        // More than one counted frame is needed, so a start pressed by someone outside the game,
        // or on their first playing frame, does not skip the movie.
        if (g_PlayerMgr->GetPlayingFrames(p) > 1 && GunMgr_IsStartPressed(static_cast<uint8_t>(p), 0) != 0) return true;
    }
    return false;
}

// Player 2 gives 0 here, while the two getters below answer it with player 0's values.
int32_t PlayerMgr_ComputeAimRay(int32_t channel, int32_t camera, float cameraPosition[4], float world[4],
                                float mirrored[4], float doubled[4], float view[4], int32_t player) {
    CPlayer* one = PlayerOf(player);
    if (one == nullptr) return 0;
    return one->ComputeAimRay(channel, camera, cameraPosition, world, mirrored, doubled, view, nullptr);
}

int32_t PlayerMgr_GetAimRayVectors(float world[4], float mirrored[4], float doubled[4], float view[4],
                                   int32_t player) {
    const CPlayer* one = PlayerOf(player == 2 ? 0 : player);
    if (one == nullptr) return 0;
    one->GetAimRayVectors(world, mirrored, doubled, view);
    return 1;
}

int32_t PlayerMgr_GetRawAimDirection(float out[4], int32_t player) {
    const CPlayer* one = PlayerOf(player == 2 ? 0 : player);
    if (one == nullptr || out == nullptr) return 0;
    std::copy_n(one->GetRawDirection(), 4, out);
    return 1;
}

// Reports no failure: without the player the buffer keeps its old contents, so a caller that needs
// a defined value sets it beforehand. The next two functions behave alike.
void PlayerMgr_GetViewDirection(int32_t player, float out[4]) {
    const CPlayer* one = PlayerOf(player);
    if (one != nullptr && out != nullptr) std::copy_n(one->GetViewDirection(), 4, out);
}

void PlayerMgr_GetViewDirectionWithOffset(int32_t player, float out[4]) {
    const CPlayer* one = PlayerOf(player);
    if (one != nullptr && out != nullptr) std::copy_n(one->GetViewDirectionWithOffset(), 4, out);
}

void PlayerMgr_GetMuzzlePoint(int32_t player, float out[4]) {
    const CPlayer* one = PlayerOf(player);
    if (one != nullptr && out != nullptr) std::copy_n(one->GetMuzzlePoint(), 4, out);
}

// A result of 0.0 can mean a missing player as well as no offset.
float PlayerMgr_GetFireOffsetX(int32_t player) {
    const CPlayer* one = PlayerOf(player);
    return one != nullptr ? one->GetFireOffsetX() : 0.0f;
}

float PlayerMgr_GetFireOffsetY(int32_t player) {
    const CPlayer* one = PlayerOf(player);
    return one != nullptr ? one->GetFireOffsetY() : 0.0f;
}

char* PlayerMgr_GetDamageSourceName(char* out, int32_t id) {
    if (out == nullptr) return out;
    const char* name = player::DamageSourceName(id);
    std::strcpy(out, name);
    return out;
}

// Naming 2 adds the hit to each player who is playing; one who is not gains nothing, even when
// named directly.
void PlayerMgr_AddComboHitDirect(int32_t player) {
    ForEachNamed(player, [](CPlayer& each) {
        if (each.IsPlaying(false, false)) each.AddComboHit();
    });
}
