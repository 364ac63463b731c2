// CPlayer: one player's task under the player manager. It runs the player's state machine, owns
// the hit points and their protections, the score, combo and bonus statistics and the HUD pieces.
// Aim, firing, recoil, gun sound, the lock probe, joining, continuing and the automatic trigger
// keep their fields here; their behaviour belongs to the firing side of the player.
#pragma once

#include <cstdint>
#include <memory>

#include "framework/task/ml_task.h"
#include "player/player_tables.h"

class AutoPullTrigger;
class UIHPGauge;
struct AttackRequest;
struct Contact;
class UIComboCounter;
class UIScoreDisplay;
class UIGreatShotCounter;
class UIVehicleBonusCounter;
class UIObjectBonusCounter;

// The player states.
enum PlayerState : int32_t {
    PLAYER_STATE_OUT = 0,
    PLAYER_STATE_ENTRY = 1,
    PLAYER_STATE_START = 2,
    PLAYER_STATE_PLAY = 3,
    PLAYER_STATE_HOLD = 4,
    PLAYER_STATE_QTE = 5,
    PLAYER_STATE_EVENT_A = 6,
    PLAYER_STATE_EVENT_B = 7,
    PLAYER_STATE_REVIVAL = 8,
    PLAYER_STATE_REVIVAL_WAIT = 9,
    PLAYER_STATE_STAGE_END = 10,
    PLAYER_STATE_ENDING = 11,
    PLAYER_STATE_DEFEATED = 12,
    PLAYER_STATE_CONTINUE = 13,
    PLAYER_STATE_GAME_OVER = 14,
    PLAYER_STATE_WAIT_CONTINUE = 15,
};

// The gun-object, aim and render slots the player's aim goes through.
inline constexpr int32_t kPlayerAimChannel = 11;
inline constexpr int32_t kPlayerAimCamera = 9;

// The millisecond tick of the first-play protection; tests install their own.
using PlayerTickSource = uint64_t (*)();
void Player_SetTickSource(PlayerTickSource source);  // null restores the system tick
uint64_t Player_GetTick();

// The current stage's entry of a per-stage script table (indexed by stage index + 1); 0 unset.
float Player_StageTableNumber(const char* table);

class CPlayer : public MlTask {
public:
    CPlayer(MlTask* parent, int32_t index);
    ~CPlayer() override;

    void Pre() override;
    void Main() override;
    void Draw() override;
    void Post() override;

    void SetState(int32_t state);
    int32_t GetState() const { return m_State; }
    int32_t GetIndex() const { return m_Index; }

    // 1 when the hit was taken, 0 when the player cannot be hurt.
    int32_t Damage(int32_t source, int32_t both, int32_t damage);
    bool CanBeDamaged() const;
    bool IsPlaying(bool withContinueStates, bool withJoinLatch) const;
    void SetLife(int32_t value, int32_t animate);
    void SetLifeMax(int32_t value) { m_LifeMax = value; }
    int32_t GetLife() const { return m_Life; }
    int32_t GetLifeMax() const { return m_LifeMax; }

    // Score, combo and statistics.
    int32_t Command(int32_t kind, int32_t amount, int32_t type, int32_t index);
    void AddComboHit();
    void EndCombo();
    void EndComboAndClearDisplay();
    void ResetCombo();
    static int32_t ComboBonus(int32_t count);
    static int32_t ComboInterval(int32_t count);
    int32_t GetStat(int32_t kind, int32_t index) const;
    void ResetStats();
    // The combo ends with the combo display cleared, the step counter, the four percentages and
    // the per-game entries 7 to 161 cleared.
    void ResetCombosAndTallies();
    int32_t GetEntry(int32_t index) const;
    float GetComboTimer() const { return m_ComboTimer; }
    int32_t GetHitsReceived() const { return m_HitsReceived; }

    // Power-up weapons.
    int32_t GetPowerUpWeapon() const { return m_PowerUpWeapon; }
    float GetPowerUpTime() const { return m_PowerUpTime; }
    void ClearPowerUpWeapon();
    void StopPowerUpWarning();
    int32_t GetPowerUpWarningPort() const { return m_PowerUpWarningPort; }

    // Protections.
    void SetDamageImmune(int32_t flag) { m_DamageImmune = flag; }
    int32_t IsDamageImmune() const { return m_DamageImmune; }
    void SetDamageReduction(float rate) { m_DamageReduction = rate; }
    float GetDamageReduction() const { return m_DamageReduction; }
    float GetEntryInvincibility() const { return m_EntryInvincible; }
    bool IsFirstPlayProtected() const { return m_FirstPlayProtection != 0; }
    bool IsLowLifeAlarmArmed() const { return m_LowLifeAlarmArmed != 0; }
    int32_t IsHurtVoiceRequested() const { return m_HurtVoiceRequest; }

    // The hit-point gauge, made and removed by the manager.
    UIHPGauge* GetGauge() const { return m_Gauge; }
    void CreateGauge();
    void DeleteGauge();
    void OnGaugeDestroyed();

    // Join, continue and game-over bookkeeping the manager reads or clears.
    int32_t GetContinueCount() const { return m_ContinueCount; }
    int32_t IsContinueDisplayed() const { return m_ContinueDisplay; }
    float GetContinueCountdown() const { return m_ContinueCountdown; }
    void ClearContinueDisplay();
    int32_t IsJoinLatched() const { return m_JoinLatch; }
    int32_t IsFiring() const { return m_Fired; }
    float GetFireOffsetX() const { return m_FireOffset[0]; }
    float GetFireOffsetY() const { return m_FireOffset[1]; }

    // Aim: the ray through the gun's aim point for a render channel and camera slot. Fills the
    // outputs given (null ones are skipped) and stores the camera-space directions in the player;
    // 0, with nothing written, when the camera or its position cannot be read.
    int32_t ComputeAimRay(int32_t channel, int32_t camera, float cameraPosition[4], float world[4],
                          float mirrored[4], float doubled[4], float view[4], float raw[4]);
    // The player's own ray (channel 11, camera 9), once per frame.
    void UpdateAim();
    void GetAimRayVectors(float world[4], float mirrored[4], float doubled[4], float view[4]) const;
    const float* GetRayStart() const { return m_RayStart; }
    const float* GetAimDirection() const { return m_AimDirection; }
    const float* GetRawDirection() const { return m_RawDirection; }
    const float* GetViewDirection() const { return m_ViewDirection; }
    const float* GetViewDirectionWithOffset() const { return m_ViewDirectionWithOffset; }
    const float* GetMuzzlePoint() const { return m_MuzzlePoint; }

    // Firing: the check of states 3 and 6, one shot, the casts of a request and the hit hand-over.
    void UpdateFiring();
    void Fire();
    void ProbeLock();
    void ReqAttack(const AttackRequest& request);
    void OnShotHit(const Contact& contact, const float direction[3]);
    int32_t GetShotFlag() const { return m_ShotFlag; }
    float GetShotFrameTimer() const { return m_ShotFrameTimer; }
    int32_t GetLockTarget() const { return m_LockTarget; }
    float GetLockCooldown() const { return m_LockCooldown; }

    // Recoil messages to the shell and the looping gun sound.
    void SetRecoil(int32_t on, int32_t kind);
    void RecoilOn(int32_t kind);
    void RecoilOff();
    int32_t GetRecoilKind() const { return m_Recoil.kind; }
    void PlayGunSound();
    void UpdateGunSound();
    float GetGunSoundCooldown() const { return m_GunSoundCooldown; }

    // Joining with a credit and continuing after a defeat.
    void Join();
    void Continue();
    float GetLastBeep() const { return m_LastBeep; }
    AutoPullTrigger* GetAutoPullTrigger() const { return m_AutoPull; }

    // Partner values shown by the result screens.
    void SetPartnerIds(int32_t a, int32_t b, int32_t c);
    void SetPartnerValue(int32_t value) { m_PartnerValue = value; }
    const int32_t* GetPartnerIds() const { return m_PartnerIds; }
    int32_t GetPartnerValue() const { return m_PartnerValue; }

private:
    // State handlers: non-zero when the state changed and the new one runs in the same frame.
    int32_t RunState();
    int32_t StateEntry();
    int32_t StateStart();
    int32_t StatePlay();
    int32_t StateRevival();
    int32_t StateRevivalWait();
    int32_t StateOut();
    int32_t StateDefeated();
    int32_t StateContinue();
    int32_t StateGameOver();
    int32_t StateWaitContinue();
    int32_t StateEventA();

    // Firing side.
    void DrawFireOffset();
    float FireOffsetRange() const;
    float ShotFrames() const;
    float ShotDamage() const;
    void SendRecoil(int32_t on, int32_t kind) const;

    // Join and continue side.
    // The continue countdown's step; 1 when it ran out and ended the offer.
    int32_t CountdownStep();
    void UpdateContinueDisplay();
    void GrantContinueItem();
    // Everything of a continue from the request to the game flow on.
    void ContinueBookkeeping();
    void StartNonPlayTime() const;
    // Trigger or alternate trigger newly pressed after both were up once.
    bool ContinueButtonPressed();
    bool TakeCredit(int32_t use) const;
    void Defeat();
    void PlayHurtVoice();
    void UpdateFirstPlayIdle();
    void CheckFirstPlayLimit();
    bool AnyGunInput() const;
    void StoreIdleAim();
    void SendHealth() const;
    void SendPlayersInGame() const;
    void StartLowLifeAlarm();

    // Score side.
    void AddScore(int32_t amount, int32_t type, int32_t index);
    void AdjustScore(int32_t amount);
    void RecordTypeStatistics(int32_t amount, int32_t type, int32_t index);
    void SendScore() const;
    void ClampScore();
    void UpdateDisplayedScore();
    void UpdateComboTimer();
    void UpdatePowerUp();
    void GrantPowerUp(int32_t kind, int32_t frames);
    void RaisePercent(int32_t entry, int32_t amount, const char* capKey);
    void ClearComboDisplay();
    int32_t Chapter() const;
    int32_t Stage() const;
    int32_t& Entry(int32_t index) { return m_Stats[index]; }

    int8_t m_Index;
    int32_t m_State = PLAYER_STATE_OUT;
    int32_t m_Life = 0;
    int32_t m_LifeMax = 0;
    float m_EntryInvincible = 0.0f;
    int32_t m_Entered = 0;
    int32_t m_Started = 0;
    int32_t m_DamageImmune = 0;
    float m_DamageReduction = 0.0f;
    int32_t m_LowLifeAlarmArmed = 1;
    int32_t m_HurtVoiceRequest = 0;
    int32_t m_FirstPlayProtection = 0;
    uint64_t m_FirstPlayStart = 0;
    float m_IdleAim[2] = {};
    uint64_t m_IdleTick = 0;
    int32_t m_FreshGame = 0;
    int32_t m_RevivalTimer = 0;
    float m_RevivalCountdown = 0.0f;

    // Firing side (aim, shots, recoil, gun sound, lock probe).
    float m_FireOffset[2] = {};
    float m_ViewDirection[4] = {};
    float m_ViewDirectionWithOffset[4] = {};
    float m_RayStart[4] = {};
    float m_AimDirection[4] = {};
    float m_MirroredDirection[4] = {};
    float m_DoubledDirection[4] = {};
    float m_RawDirection[4] = {};
    float m_RequestCopy[8] = {};
    int32_t m_AimComputed = 0;
    int32_t m_ProbeDone = 0;
    int32_t m_ShotFlag = 0;
    int32_t m_Fired = 0;
    int32_t m_Firing = 0;
    float m_ShotFrameTimer = 0.0f;
    int32_t m_ReloadEnable = 0;  // also the continue button latch
    int32_t m_ShotSound = 0;
    int32_t m_ShotSoundLatch = 0;
    float m_GunSoundCooldown = 0.0f;
    int32_t m_ReservedSoundPort = -1;
    float m_MuzzlePoint[4] = {};
    int32_t m_LockTarget = -1;
    float m_LockCooldown = 0.0f;
    struct Recoil {
        int32_t on;
        int32_t off;
        int32_t kind;
        uint8_t shellPlayer;
    } m_Recoil{};

    // Join and continue side.
    int32_t m_JoinLatch = 0;
    int32_t m_ContinueCount = 0;
    float m_ContinueCountdown = 0.0f;
    int32_t m_ContinueDisplay = 0;
    float m_LastBeep = 0.0f;
    AutoPullTrigger* m_AutoPull = nullptr;  // a child task, destroyed with this player

    // Score side.
    int32_t m_Stats[player::stat::kEntryCount] = {};
    int32_t m_HitsReceived = 0;
    float m_ComboTimer = 0.0f;
    int32_t m_PowerUpWeapon = player::kPowerUpNone;
    float m_PowerUpTime = 0.0f;
    int32_t m_PowerUpWarningPort = -1;

    int32_t m_PartnerIds[3] = {};
    int32_t m_PartnerValue = 0;

    UIHPGauge* m_Gauge = nullptr;  // not owned: the scene holds it
    std::unique_ptr<UIComboCounter> m_ComboDisplay;
    std::unique_ptr<UIScoreDisplay> m_ScoreDisplay;
    std::unique_ptr<UIGreatShotCounter> m_GreatShotDisplay;
    std::unique_ptr<UIVehicleBonusCounter> m_VehicleBonusDisplay;
    std::unique_ptr<UIObjectBonusCounter> m_BonusScoreDisplay;
};
