/*
 * Runs one player from joining to defeat: a state machine with life, damage, first-play
 * protection, hit sounds and on-screen counters. Main advances the timers, then calls RunState
 * until a handler returns 0, so one frame can pass through several states. Damage works outside
 * that chain: it lowers the life, may request a hurt voice for Main to play, and hands over to
 * Defeat when no life is left. The health gauge belongs to its scene node, and the player keeps
 * only a plain pointer that a destroy signal clears.
 */
#include "player/player.h"

#include <algorithm>
#include <cmath>

#include "app/delegate.h"
#include "app/frame_timer.h"
#include "app/pause_mgr.h"
#include "cabinet/credit/credit_mgr.h"
#include "cabinet/gun/gun_mgr.h"
#include "cabinet/shell/shell_mgr.h"
#include "cabinet/sysdata/sys_data.h"
#include "game/achievement/achievement_system.h"
#include "game/diff_mgr.h"
#include "game/game_mgr_entries.h"
#include "game/game_mgr_services.h"
#include "game/game_setting.h"
#include "game/game_statistics.h"
#include "game/mode_ctrl.h"
#include "game/script_globals.h"
#include "platform/win32/perf_counter.h"
#include "player/auto_pull_trigger.h"
#include "player/player_gun_obj_services.h"
#include "player/player_mgr.h"
#include "player/player_situation.h"
#include "player/weapon_mgr_services.h"
#include "render/compositor/volume_light_technique.h"
#include "render/render_channel_services.h"
#include "scene/camera/cam_ctrl_services.h"
#include "scene/node/scene_node.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scenegfx/math/ka_math_types.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/math/ka_random.h"
#include "sound/sound_mgr.h"
#include "ui/hud/ui_bonus_counters.h"
#include "ui/hud/ui_combo_counter.h"
#include "ui/hud/ui_hp_gauge.h"
#include "ui/hud/ui_score_display.h"
#include "ui/ui_game_calls.h"
#include "ui/ui_mgr_entries.h"
#include "vfx/objects/sea_light_effect.h"
#include "vfx/timer_obj.h"

namespace {

constexpr int32_t kPlayerHudChannel = 68;
constexpr int32_t kMsgPlayersInGame = 8;
constexpr int32_t kMsgCurrentHealth = 12;
constexpr int32_t kMsgContinueOffered = 22;
constexpr float kIdleAimPixels = 48.0f;
constexpr uint64_t kIdleLimitMs = 20000;

uint64_t SystemTick() { return GetTickCount(); }

// The clock behind the first-play and idle limits. It is replaceable through Player_SetTickSource,
// where null brings the system clock back.
PlayerTickSource g_TickSource = SystemTick;

// Tuning keys read with their ranges; a number outside one (NaN, infinities, 1e30) reads 0, the
// value of a missing key, after one warning naming the key.
constexpr int32_t kLifeLimit = 1000000;
// 16777216 is 2 to the 24th, the point up to which a float holds every whole number, so taking one
// frame off a countdown this long still changes it.
constexpr float kPlayerFramesLimit = 16777216.0f;
constexpr float kShakeLimit = 10000.0f;

float ReadFloat(const char* key, float min, float max) { return GetScriptGlobalNumberChecked(key, min, max, 0.0f); }
int32_t ReadInt(const char* key, int32_t min, int32_t max) { return GetScriptGlobalIntChecked(key, min, max, 0); }

// The protection's length by the FIRST MINIMUM PLAY TIME setting.
uint64_t FirstPlayLimitMs() {
    // A setting outside 1 to 3 gives 0 ms, which ends a running protection at the first check
    // after the tick has moved on.
    switch (GameSetting_GetFirstMinPlay()) {
    case 1: return 90000;
    case 2: return 120000;
    case 3: return 180000;
    default: return 0;
    }
}

void PlayAlarmFirst() { SoundMgr_PlaySE(player::kLowLifeAlarmCueFirst, 0.7f); }
void PlayAlarmSecond() { SoundMgr_PlaySE(player::kLowLifeAlarmCueSecond, 0.7f); }

// Fires a plain function once the frames have run. The creator's reference is dropped at once, and
// the alarm functions passed here touch no player, so a player deleted in the meantime does no
// harm.
void StartTimer(void (*function)(), float frames) {
    TimerObj* timer = nullptr;
    CreateTimerObj(&timer, K::UTILITY::Delegate0<void>(function), frames, 1.0f, SpeederNOGS::GetInstance());
    if (timer != nullptr) timer->Release();
}

}  // namespace

void Player_SetTickSource(PlayerTickSource source) { g_TickSource = source != nullptr ? source : SystemTick; }

uint64_t Player_GetTick() { return g_TickSource(); }

CPlayer::CPlayer(MlTask* parent, int32_t index) : MlTask(parent), m_Index(static_cast<int8_t>(index)) {
    // The maximum must be read first because it caps the starting life: with PLAYER_LIFE 150 and
    // PLAYER_LIFE_MAX 100 the player starts with 100.
    m_LifeMax = ReadInt("PLAYER_LIFE_MAX", 0, kLifeLimit);
    m_Life = std::min(ReadInt("PLAYER_LIFE", 0, kLifeLimit), m_LifeMax);
    GunMgr_ResetAutoPull(static_cast<uint8_t>(index));
    m_ReloadEnable = 1;
    m_AutoPull = new AutoPullTrigger(this, index);
    m_FreshGame = 1;
    m_ComboDisplay = std::make_unique<UIComboCounter>(index);
    m_ScoreDisplay = std::make_unique<UIScoreDisplay>(index);
    m_GreatShotDisplay = std::make_unique<UIGreatShotCounter>(index);
    m_VehicleBonusDisplay = std::make_unique<UIVehicleBonusCounter>(index);
    m_BonusScoreDisplay = std::make_unique<UIObjectBonusCounter>(index);
    m_ReservedSoundPort = SoundMgr_GetReservedSEPort(index + 1);
    ResetStats();
    m_Recoil = {0, 0, 1, static_cast<uint8_t>(index + 1)};
}

CPlayer::~CPlayer() {
    // Port -1 is the shared ports: stopping it would cut the other sounds.
    if (m_ReservedSoundPort != -1) SoundMgr_StopSEPort(m_ReservedSoundPort);
    RecoilOff();
    UIMgr_DestroyShootPoint(m_Index);
    UIMgr_SetShootPointState(m_Index, 0);
    // Also disconnects the gauge's destroy signal, which would otherwise call into a player that
    // no longer exists.
    DeleteGauge();
    StopPowerUpWarning();
    VolumeLight_SetPlayerOn(m_Index, 0);
}

// Depends on the numeric order of the states, as do IsPlaying and the gauge test in Main: a state
// added between PLAY and QTE becomes one in which the player can be hit.
bool CPlayer::CanBeDamaged() const {
    return m_State >= PLAYER_STATE_PLAY && m_State <= PLAYER_STATE_QTE && m_EntryInvincible <= 0.0f;
}

// The entry to ending range counts in every case. The defeated to wait-continue range, and a
// player who is out but has the join latch set, count only when the caller asks for them.
bool CPlayer::IsPlaying(bool withContinueStates, bool withJoinLatch) const {
    if (m_State >= PLAYER_STATE_ENTRY && m_State <= PLAYER_STATE_ENDING) return true;
    if (withContinueStates && m_State >= PLAYER_STATE_DEFEATED && m_State <= PLAYER_STATE_WAIT_CONTINUE) return true;
    return withJoinLatch && m_State == PLAYER_STATE_OUT && m_JoinLatch != 0;
}

// StateEntry and StateStart are called here for their setup, not for the state they choose. Both
// write m_State, so the requested state has to be stored last or it would be lost.
void CPlayer::SetState(int32_t state) {
    if (state == PLAYER_STATE_START) {
        UIMgr_SetShootPointState(m_Index, 0);
    } else if (state == PLAYER_STATE_HOLD || state == PLAYER_STATE_QTE) {
        // A player who joins while a hold or QTE is on still gets full life.
        if (m_Entered == 0) StateEntry();
        if (m_Started == 0) StateStart();
        UIMgr_SetShootPointState(m_Index, 1);
    }
    m_State = state;
}

// The inner max keeps the upper bound from falling below 0, as std::clamp needs ordered bounds.
// The health message goes out even without a gauge and even when the value is unchanged, whereas
// Damage sends it only on a change.
void CPlayer::SetLife(int32_t value, int32_t animate) {
    m_Life = std::clamp(value, 0, std::max(m_LifeMax, 0));
    SendHealth();
    if (m_Gauge == nullptr) return;
    if (animate != 0) {
        m_Gauge->SetHp(static_cast<uint32_t>(m_Life));
    } else {
        m_Gauge->ResetHp(static_cast<uint32_t>(m_Life));
    }
}

void CPlayer::SendHealth() const {
    // The message counts players from 1, so player index 0 is sent as 1, and it carries the life
    // in a single byte.
    const uint8_t payload[2] = {static_cast<uint8_t>(m_Index + 1), static_cast<uint8_t>(m_Life & 0xFF)};
    ShellMgr_Send(kMsgCurrentHealth, payload, 2);
}

void CPlayer::SendPlayersInGame() const { ShellMgr_SendByte(kMsgPlayersInGame, PlayerMgr_GetPlayingSide(0, 0) + 1); }

void CPlayer::Pre() {
    m_AimComputed = 0;
    m_ProbeDone = 0;
}

void CPlayer::Main() {
    if (m_State != PLAYER_STATE_PLAY) {
        RecoilOff();
        m_ShotSound = 0;
    }
    DrawFireOffset();
    UpdateAim();
    // Cleared before the state handlers run, so a flag left from the previous frame does not carry
    // over into this one.
    m_ShotFlag = 0;
    const bool running = g_CPauseMgr.IsRunning(1);
    if (running) {
        m_EntryInvincible = std::max(m_EntryInvincible - FrameTimer_GetDeltaNOGS(), 0.0f);
        UpdateComboTimer();
        UpdatePowerUp();
        UpdateDisplayedScore();
    }
    // Stands outside the pause test, so the display gets the current score even while the counters
    // above are stopped.
    if (m_ScoreDisplay) m_ScoreDisplay->Show(Entry(player::stat::kScore));
    if (g_CPauseMgr.IsRunning(3)) {
        if (m_ComboDisplay) m_ComboDisplay->Update();
        if (m_ScoreDisplay) m_ScoreDisplay->Update();
        if (m_GreatShotDisplay) m_GreatShotDisplay->Update();
        if (m_VehicleBonusDisplay) m_VehicleBonusDisplay->Update();
        if (m_BonusScoreDisplay) m_BonusScoreDisplay->Update();
    }
    // A handler that changes the state has the new state handled in the same frame.
    while (RunState() != 0) {
    }
    UpdateContinueDisplay();
    CreditMgr_SetPlayerActive(m_Index, m_JoinLatch);
    if (running) PlayHurtVoice();
    // Tested after the handlers, so it sees the state they settled on and a player who left play
    // in this frame loses his gauge at once.
    if ((m_State < PLAYER_STATE_PLAY || m_State > PLAYER_STATE_ENDING) && m_Gauge != nullptr) {
        m_Gauge->SetState(player::kGaugeHidden);
    }
    m_LockCooldown = std::max(m_LockCooldown - FrameTimer_GetDeltaNOGS(), 0.0f);
    UpdateFirstPlayIdle();
}

void CPlayer::Draw() {
    if (m_ComboDisplay) m_ComboDisplay->Draw();
    if (m_ScoreDisplay) m_ScoreDisplay->Draw();
    if (m_GreatShotDisplay) m_GreatShotDisplay->Draw();
    if (m_VehicleBonusDisplay) m_VehicleBonusDisplay->Draw();
    if (m_BonusScoreDisplay) m_BonusScoreDisplay->Draw();
    if (RenderChannel_IsReady(kPlayerHudChannel)) RenderChannel_Select(kPlayerHudChannel);
}

void CPlayer::Post() { UpdateGunSound(); }

// A handler returns 1 when it has moved to a state that should run in the same frame. A plain join
// goes from entry to start to play within one Main: the first two return 1 and StatePlay returns
// 0, which ends the loop.
int32_t CPlayer::RunState() {
    switch (m_State) {
    case PLAYER_STATE_OUT: return StateOut();
    case PLAYER_STATE_ENTRY: return StateEntry();
    case PLAYER_STATE_START: return StateStart();
    case PLAYER_STATE_PLAY: return StatePlay();
    case PLAYER_STATE_REVIVAL: return StateRevival();
    case PLAYER_STATE_EVENT_A: return StateEventA();
    case PLAYER_STATE_REVIVAL_WAIT: return StateRevivalWait();
    case PLAYER_STATE_DEFEATED: return StateDefeated();
    case PLAYER_STATE_CONTINUE: return StateContinue();
    case PLAYER_STATE_GAME_OVER: return StateGameOver();
    case PLAYER_STATE_WAIT_CONTINUE: return StateWaitContinue();
    default: return 0;  // hold, QTE, event B, ending, stage end: no shooting
    }
}

// Sets up a joining or revived player: gun model, light, full life, invincible time and shoot
// point. It then picks the state that fits the mode the game is in, so someone who joins during an
// event does not start shooting.
int32_t CPlayer::StateEntry() {
    PlayerGunObj_Remove(m_Index);
    if (WeaponMgr_HasWeapon(m_Index) == 0) PlayerGunObj_Create(m_Index, -1);
    VolumeLight_SetPlayerOn(m_Index, 1);
    m_Life = ReadInt("PLAYER_LIFE", 0, kLifeLimit);
    SendHealth();
    m_EntryInvincible = ReadFloat("PLAYER_ENTRY_INVINCIBLE_FRAME", 0.0f, kPlayerFramesLimit);
    UIMgr_CreateShootPoint(m_Index);
    if (m_PowerUpWeapon == player::kPowerUpMachineGun) UIMgr_SetShootPointType(m_Index, 5);
    m_Entered = 1;
    // Protection needs both a fresh game and a nonzero setting. The fresh mark is cleared right
    // below, so a later entry, such as one after a revival, switches the protection off unless the
    // mark has been set again.
    m_FirstPlayProtection = (m_FreshGame != 0 && GameSetting_GetFirstMinPlay() != 0) ? 1 : 0;
    if (m_FirstPlayProtection != 0) m_FirstPlayStart = Player_GetTick();
    m_FreshGame = 0;
    StoreIdleAim();
    SendPlayersInGame();
    const CPlayerMgr* mgr = PlayerMgr_Get();
    int32_t next = PLAYER_STATE_START;
    if (mgr != nullptr) {
        // The order is a priority: when several modes are on, hold wins over event A, then event
        // B, then QTE.
        if (mgr->GetHoldMode() != 0) {
            next = PLAYER_STATE_HOLD;
        } else if (mgr->GetEventModeA() != 0) {
            next = PLAYER_STATE_EVENT_A;
        } else if (mgr->GetEventModeB() != 0) {
            next = PLAYER_STATE_EVENT_B;
        } else if (mgr->GetQTEMode() != 0) {
            next = PLAYER_STATE_QTE;
        }
    }
    m_State = next;
    return 1;
}

int32_t CPlayer::StateStart() {
    m_ShotFrameTimer = 0.0f;
    m_ReloadEnable = 1;
    m_HurtVoiceRequest = 0;
    m_ContinueDisplay = 0;
    m_Started = 1;
    m_State = PLAYER_STATE_PLAY;
    return 1;
}

int32_t CPlayer::StatePlay() {
    // Attract and demo play hold their players.
    if (!Player_InPlayMode()) {
        const CPlayerMgr* mgr = PlayerMgr_Get();
        if (mgr != nullptr && mgr->GetHoldMode() != 0) {
            SetState(PLAYER_STATE_HOLD);
            return 0;
        }
    }
    UpdateFiring();
    // The lock is not probed while the reload input is held.
    if (GunMgr_IsReloadOn(static_cast<uint8_t>(m_Index), 0) == 0) ProbeLock();
    return 0;
}

int32_t CPlayer::StateEventA() {
    UpdateFiring();
    return 0;
}

int32_t CPlayer::StateRevival() {
    m_RevivalCountdown = 0.0f;
    m_State = PLAYER_STATE_REVIVAL_WAIT;
    return 1;
}

// Counts down in frames and returns 0 while time is left. StateRevival sets the countdown to 0, so
// coming from there the wait ends on its first run and entry follows in the same frame.
int32_t CPlayer::StateRevivalWait() {
    m_RevivalCountdown -= FrameTimer_GetDeltaNOGS();
    if (m_RevivalCountdown > 0.0f) return 0;
    m_State = PLAYER_STATE_ENTRY;
    return 1;
}

// Damage calls this before it applies the hit, so the first hit after the time is up already
// counts in full.
void CPlayer::CheckFirstPlayLimit() {
    if (m_FirstPlayProtection == 0) return;
    if (Player_GetTick() - m_FirstPlayStart > FirstPlayLimitMs()) m_FirstPlayProtection = 0;
}

// Returns 1 when the hit was taken and 0 when the player could not be hit. The order matters:
// reduction, then protection, then the floors that forbid a kill, and only then the choice between
// a hurt voice and Defeat.
int32_t CPlayer::Damage(int32_t source, int32_t /*both*/, int32_t damage) {
    if (!CanBeDamaged()) return 0;
    // The reduction rate is a script's number: NaN counts as none, and the rate stays in [0, 1].
    const float rate = m_DamageReduction == m_DamageReduction ? std::clamp(m_DamageReduction, 0.0f, 1.0f) : 0.0f;
    // A rate of 0.25 turns a damage of 40 into 30. The upper bound below is the largest float
    // under 2 to the 31st, because converting a larger one to int32_t is undefined.
    const float reduced = (1.0f - rate) * static_cast<float>(damage);
    damage = static_cast<int32_t>(std::clamp(reduced, -2147483648.0f, 2147483520.0f));
    EndCombo();
    ClearComboDisplay();
    const int32_t chapter = Chapter();
    Entry(player::stat::kGreatShotCount + chapter) = 0;
    Entry(player::stat::kVehicleBonusCount + chapter) = 0;
    ++m_HitsReceived;

    const int32_t before = m_Life;
    CheckFirstPlayLimit();
    // In 64 bits: a damage near INT32_MIN must not wrap; a negative damage heals up to the maximum.
    const int64_t lifeMax = std::max(m_LifeMax, m_Life);
    // A protected player cannot drop below 1. A hit larger than his life costs a third of it
    // instead: with 20 left, a damage of 50 becomes 6 and leaves 14, while a damage of exactly 20
    // is not larger and leaves 1. The ceiling is the greater of maximum and current life, so a hit
    // does not trim a life already above the maximum.
    if (m_FirstPlayProtection != 0) {
        if (damage > m_Life) damage = m_Life / 3;
        m_Life = static_cast<int32_t>(std::clamp<int64_t>(int64_t{m_Life} - damage, 1, std::max<int64_t>(lifeMax, 1)));
    } else {
        m_Life = static_cast<int32_t>(std::clamp<int64_t>(int64_t{m_Life} - damage, 0, std::max<int64_t>(lifeMax, 0)));
    }
    // The alarm's threshold is a quarter of 100 points, whatever the maximum.
    if (m_Life > 0 && m_LowLifeAlarmArmed != 0 && static_cast<float>(m_Life) / 100.0f <= 0.25f) {
        StartLowLifeAlarm();
        m_LowLifeAlarmArmed = 0;
    }

    RaiseAchievementEvent(4, 0);
    const int32_t stage = GmMgr_GetStageNo();
    const int32_t scene = GmMgr_GetSceneNo();
    // At most one of these events is raised per hit. The first scene that counts is 5 in stage 0,
    // 6 in stages 1 and 2, and 4 in stage 3.
    if (stage == 0 && scene >= 5) {
        RaiseAchievementEvent(5, 0);
    } else if (stage == 1 && scene > 5) {
        RaiseAchievementEvent(6, 0);
    } else if (stage == 2 && scene > 5) {
        RaiseAchievementEvent(7, 0);
    } else if (stage == 3 && scene > 3) {
        RaiseAchievementEvent(8, 0);
    }

    // Applied before the message and the gauge, so both show 1 rather than 0. Like the floor for
    // play outside play mode, it keeps the life test further down from reaching Defeat.
    if (GmMgr_GetCanKill() == 0 && m_Life <= 0) m_Life = 1;
    if (m_Life != before) SendHealth();
    if (m_Gauge != nullptr) m_Gauge->SetHp(static_cast<uint32_t>(m_Life));
    if (!Player_InPlayMode() && m_Life <= 0) m_Life = 1;

    const int32_t cue = player::DamageSourceHurtCue(source);
    if (cue != -1) SoundMgr_PlaySE(cue, 2.0f);
    const KaVector shake{static_cast<float>(ReadInt("ENEMY_COMMON_SHAKE_FREQUENCY", 0, 1000)),
                         ReadFloat("ENEMY_COMMON_SHAKE_AMPLITUDE", 0.0f, kShakeLimit), ReadFloat("ENEMY_COMMON_SHAKE_ATTENUATION", 0.0f, kShakeLimit), 0.5f};
    const float shakeFrames = ReadFloat("ENEMY_COMMON_SHAKE_FRAME", 0.0f, kPlayerFramesLimit);
    CamCtrlMgr_SetShake(&shake, shakeFrames, 512, 6, 0.0f);
    if (Player_IsSeaScene()) SeaLight_Shake(shakeFrames);
    DiffMgr_Update(3);

    if (m_Life > 0) {
        if (m_State != PLAYER_STATE_QTE) {
            const int32_t round = GameStatistics_GetCurrentCBRound();
            // Rounds 0, 1 and 2 stay without a hurt voice, as does a hit during a QTE.
            if (round != 0 && round != 1 && round != 2) m_HurtVoiceRequest = 1;
        }
        return 1;
    }
    Defeat();
    return 1;
}

void CPlayer::Defeat() {
    const int32_t who = m_Index != 0 ? 1 : 0;
    const int32_t sea = Player_IsSeaScene() ? 1 : 0;
    SoundMgr_PlaySE(player::kDeathVoices[who][sea][KaMathRandInt(3)], 1.0f);
    RaiseAchievementEvent(9, 0);
    const int32_t stage = GmMgr_GetStageNo();
    // Stages 0 to 2 raise events 10 to 12 on top of the general event 9.
    if (stage >= 0 && stage <= 2) RaiseAchievementEvent(10 + stage, 0);
    if (WeaponMgr_GetWeaponKind(m_Index) != 5) WeaponMgr_SetWeaponNow(m_Index, 4, 0.0f);
    VolumeLight_SetPlayerOn(m_Index, 0);
    m_PowerUpWeapon = player::kPowerUpNone;
    PlayerMgr_StopAutoShotTest(m_Index);
    SysData_StartNonPlayTime(6, m_Index, 1);
    // The state changes before the messages go out, so the playing side is asked for with this
    // player already defeated.
    m_State = PLAYER_STATE_DEFEATED;
    SendPlayersInGame();
    ShellMgr_SendByte(kMsgContinueOffered, m_Index + 1);
}

void CPlayer::StartLowLifeAlarm() {
    StartTimer(PlayAlarmFirst, 20.0f);
    StartTimer(PlayAlarmSecond, 80.0f);
}

// Hits only set a request, so several in one frame give one voice, and a request made during a
// pause waits until the game runs again.
void CPlayer::PlayHurtVoice() {
    if (m_HurtVoiceRequest == 0) return;
    const int32_t who = m_Index != 0 ? 1 : 0;
    const int32_t sea = Player_IsSeaScene() ? 1 : 0;
    SoundMgr_PlaySE(player::kHurtVoices[who][sea][KaMathRandInt(3)], 1.0f);
    m_HurtVoiceRequest = 0;
}

bool CPlayer::AnyGunInput() const {
    const auto p = static_cast<uint8_t>(m_Index);
    return GunMgr_IsShotOn(p, 0, 0) != 0 || GunMgr_IsShotPressed(p, 0) != 0 || GunMgr_IsLever1On(p, 0) != 0 ||
           GunMgr_IsLever1Pressed(p, 0) != 0 || GunMgr_IsLever2On(p, 0) != 0 || GunMgr_IsLever2Pressed(p, 0) != 0 ||
           GunMgr_IsReloadOn(p, 0) != 0 || GunMgr_IsReloadPressed(p, 0) != 0 || GunMgr_IsSwingOn(p, 0) != 0 ||
           GunMgr_IsSwing(p, 0) != 0 || GunMgr_IsStartOn(p, 0) != 0 || GunMgr_IsStartPressed(p, 0) != 0;
}

void CPlayer::StoreIdleAim() {
    GunMgr_GetShotPosition(&m_IdleAim[0], &m_IdleAim[1], static_cast<uint8_t>(m_Index), 0);
    m_IdleTick = Player_GetTick();
}

// Ends the protection of a player who has walked away, after more than 20 seconds without input or
// aim movement. The aim may stray 48 pixels on each axis: from x 300, 348 is still and 349 is
// movement. The stored aim is renewed only on input or movement, so a slow drift adds up and
// counts in the end.
void CPlayer::UpdateFirstPlayIdle() {
    if (m_FirstPlayProtection == 0) return;
    float x = 0.0f;
    float y = 0.0f;
    GunMgr_GetShotPosition(&x, &y, static_cast<uint8_t>(m_Index), 0);
    const bool still = std::fabs(x - m_IdleAim[0]) <= kIdleAimPixels && std::fabs(y - m_IdleAim[1]) <= kIdleAimPixels;
    if (AnyGunInput() || !still) {
        StoreIdleAim();
        return;
    }
    if (Player_GetTick() - m_IdleTick > kIdleLimitMs) m_FirstPlayProtection = 0;
}

void CPlayer::CreateGauge() {
    // Removes an earlier gauge first, so that two never stand in the scene. If there is no root
    // node the player is left without one, which is why users of m_Gauge test it for null.
    DeleteGauge();
    SceneNode* root = SceneMgr_GetRootNode();
    if (root == nullptr) return;
    auto* gauge = new UIHPGauge(m_Index, static_cast<uint32_t>(std::max(ReadInt("PLAYER_LIFE", 0, kLifeLimit), 0)),
                                static_cast<uint32_t>(std::max(m_Life, 0)), 0.0f, 0.0f, 1.0f, 1.0f);
    KaMatrix identity;
    KaMatrixIdentity(&identity);
    auto* node = new SceneNode(root, identity);
    node->Attach(gauge);
    // The scene can destroy the gauge without going through the player, and this signal then
    // clears m_Gauge before it can dangle.
    gauge->GetOnDestroySignal().Connect(K::UTILITY::Delegate0<void>(this, &CPlayer::OnGaugeDestroyed));
    m_Gauge = gauge;
    // The node holds the only references: removing it destroys the gauge.
    gauge->Release();
    node->Release();
}

void CPlayer::DeleteGauge() {
    if (m_Gauge == nullptr) return;
    UIHPGauge* gauge = m_Gauge;
    // Disconnected and cleared before the removal, since that can destroy the gauge. The local
    // copy keeps the pointer for the last call.
    gauge->GetOnDestroySignal().Disconnect(K::UTILITY::Delegate0<void>(this, &CPlayer::OnGaugeDestroyed));
    m_Gauge = nullptr;
    gauge->RemoveFromScene();
}

void CPlayer::OnGaugeDestroyed() { m_Gauge = nullptr; }

void CPlayer::ClearContinueDisplay() {
    m_ContinueDisplay = 0;
    m_ContinueCountdown = 0.0f;
}

void CPlayer::SetPartnerIds(int32_t a, int32_t b, int32_t c) {
    m_PartnerIds[0] = a;
    m_PartnerIds[1] = b;
    m_PartnerIds[2] = c;
}
