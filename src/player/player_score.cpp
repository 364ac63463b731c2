// The scoring side of CPlayer: commands, score and its displayed count-up, combo, bonus ladders,
// hit-point bonus percentages, statistics and the power-up weapons.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "app/frame_timer.h"
#include "cabinet/shell/shell_mgr.h"
#include "game/achievement/achievement_system.h"
#include "game/game_mgr_services.h"
#include "game/game_setting.h"
#include "game/game_statistics.h"
#include "game/script_globals.h"
#include "player/player.h"
#include "player/player_mgr.h"
#include "player/weapon_mgr_services.h"
#include "sound/sound_mgr.h"
#include "ui/hud/ui_bonus_counters.h"
#include "ui/hud/ui_combo_counter.h"
#include "ui/hud/ui_hp_gauge.h"
#include "ui/ui_game_calls.h"
#include "ui/ui_mgr_entries.h"

namespace stat = player::stat;

namespace {

constexpr int32_t kMsgCurrentScore = 11;
// Highest combo count that is paid. Hit 1001 is cut back to 1000 in AddComboHit and closes the
// combo for ComboBonus(1000) = 1,759,000.
constexpr int32_t kComboMax = 1000;
constexpr float kPowerUpWarningFrames = 180.0f;

int32_t ClampDisplayAmount(int32_t value) { return std::clamp(value, 0, player::kDisplayAmountMax); }

// Adds in 64 bits and stores the sum clamped to [INT32_MIN, high].
void AddClamped(int32_t& entry, int64_t amount, int64_t high = INT32_MAX) {
    // The 64-bit sum cannot wrap: INT32_MAX plus 1 is clamped to high instead of turning negative.
    entry = static_cast<int32_t>(std::clamp<int64_t>(int64_t{entry} + amount, INT32_MIN, high));
}

// Only the upper end is the score limit. A deduction can leave the total below zero until
// ClampScore raises it to 0 in the next UpdateDisplayedScore.
void AddToScore(int32_t& entry, int64_t amount) { AddClamped(entry, amount, player::kScoreMax); }

// The great-shot and vehicle ladders by the chapter's count.
int32_t GreatShotBonus(int32_t count) {
    // The count already includes the shot being paid, so the first of a chapter earns 500, the
    // second 1500, and the fifth and later ones 3500 each.
    if (count <= 1) return 500;
    if (count == 2) return 1500;
    if (count == 3) return 2000;
    if (count == 4) return 2500;
    return 3500;
}

int32_t VehicleBonus(int32_t count) {
    if (count <= 1) return 1000;
    if (count == 2) return 1200;
    if (count == 3) return 1500;
    if (count == 4) return 2000;
    return 2500;
}

// The (points, count) pair of score types with a plain tally; -1 for the others.
int32_t TallyEntry(int32_t type) {
    // The result is the index of the points entry; its count sits in the entry right after it.
    // Types 0, 3, 6 and 7 are handled in RecordTypeStatistics before this is asked.
    switch (type) {
    case 1: return stat::kType1;
    case 2: return stat::kType2;
    case 4: return stat::kType4;
    case 5: return stat::kType5;
    case 8: return stat::kType8;
    case 9: return stat::kType9;
    case 10: return stat::kType10;
    case 11: return stat::kType11;
    default: return -1;
    }
}

}  // namespace

// Clamped because the result is added to the base index of per-chapter entries; a chapter number
// outside 0-3 would otherwise reach into neighbouring statistics. Stage does the same for the
// per-stage hits.
int32_t CPlayer::Chapter() const { return std::clamp(GmMgr_GetChapterNo(), 0, 3); }

int32_t CPlayer::Stage() const { return std::clamp(GmMgr_GetStageNo(), 0, 3); }

int32_t CPlayer::GetEntry(int32_t index) const {
    // The combo timer is kept as a float member outside m_Stats, so its index is answered from
    // there, with the fraction cut off.
    if (index == stat::kComboTimer) return static_cast<int32_t>(m_ComboTimer);
    return index >= 0 && index < stat::kEntryCount ? m_Stats[index] : 0;
}

int32_t CPlayer::GetStat(int32_t kind, int32_t index) const {
    // A player who is out reads 0 for every kind, even though the stored values may still be
    // there.
    if (m_State == PLAYER_STATE_OUT) return 0;
    switch (kind) {
    case player::STAT_STAGE_SHOTS: return index >= 0 && index < 4 ? m_Stats[stat::kStageShots + index] : 0;
    case player::STAT_CONTINUES: return m_ContinueCount;
    case player::STAT_ENTRY: return GetEntry(index);
    case player::STAT_HITS_RECEIVED: return m_HitsReceived;
    default: return 0;
    }
}

void CPlayer::ResetStats() {
    m_ContinueCount = 0;
    for (int32_t i = 0; i <= stat::kDisplayStep; ++i) m_Stats[i] = 0;
    for (int32_t i = stat::kGameClearFirst; i <= stat::kGameClearLast; ++i) m_Stats[i] = 0;
    for (int32_t i = stat::kComboStep; i <= stat::kComboCount; ++i) m_Stats[i] = 0;
    // This loop stops just before kStoredValues, where the values written by CMD_STORE_VALUE
    // begin.
    for (int32_t i = stat::kGreatShotCount; i < stat::kStoredValues; ++i) m_Stats[i] = 0;
    m_ComboTimer = 0.0f;
    m_HitsReceived = 0;
}

void CPlayer::ResetCombosAndTallies() {
    // Must come before the clearing: the bonus for a running combo is computed from its count and
    // paid into the score here.
    EndComboAndClearDisplay();
    for (int32_t i = stat::kComboStep; i <= stat::kBonusCooperation; ++i) m_Stats[i] = 0;
    for (int32_t i = stat::kGameClearFirst; i <= stat::kGameClearLast; ++i) m_Stats[i] = 0;
}

void CPlayer::ClampScore() {
    Entry(stat::kScore) = std::clamp(Entry(stat::kScore), 0, player::kScoreMax);
}

void CPlayer::SendScore() const {
    const auto score = static_cast<uint32_t>(m_Stats[stat::kScore]);
    // The player number is sent counting from 1, followed by the score with its highest byte
    // first: 100000 goes out as 00 01 86 A0.
    const uint8_t payload[5] = {static_cast<uint8_t>(m_Index + 1), static_cast<uint8_t>(score >> 24),
                                static_cast<uint8_t>(score >> 16), static_cast<uint8_t>(score >> 8),
                                static_cast<uint8_t>(score)};
    ShellMgr_Send(kMsgCurrentScore, payload, 5);
}

// The meaning of amount, type and index depends on kind. The result is 0 for every kind, unknown
// ones included, so it tells the caller nothing.
int32_t CPlayer::Command(int32_t kind, int32_t amount, int32_t type, int32_t index) {
    const int32_t chapter = Chapter();
    switch (kind) {
    case player::CMD_ADD_SCORE: AddScore(amount, type, index); break;
    case player::CMD_ADJUST_SCORE: AdjustScore(amount); break;
    case player::CMD_COUNT_HIT: ++Entry(stat::kStageHits + Stage()); break;
    case player::CMD_GREAT_SHOT: {
        RaisePercent(stat::kBonusComboGreatShot, 1, "HP_BONUS_COMBO_AND_GREATSHOT_PERCENT");
        GameStatistics_Record(9, m_Index, 0, 0);
        // Incremented before the ladder is read, so the display and the bonus both use the count
        // with this shot in it.
        const int32_t count = ++Entry(stat::kGreatShotCount + chapter);
        const int32_t bonus = ClampDisplayAmount(GreatShotBonus(count));
        if (m_GreatShotDisplay) m_GreatShotDisplay->Set(count, bonus);
        AddScore(bonus, 5, 0);
        break;
    }
    case player::CMD_RESTART_CONTINUE:
    case player::CMD_OFFER_CONTINUE_AGAIN:
        if (kind == player::CMD_RESTART_CONTINUE && m_State == PLAYER_STATE_CONTINUE) {
            // Refills a countdown that is already running: a setting of 1 gives (10 + 14) * 120 =
            // 2880. The last beep is placed 120 above the new start.
            m_ContinueCountdown = static_cast<float>((GameSetting_GetContinueCountdown() * 10 + 14) * 120);
            m_LastBeep = m_ContinueCountdown + 120.0f;
        }
        // Both commands bring a player from game over or from waiting back to the defeated state;
        // other states are left as they are.
        if (m_State == PLAYER_STATE_GAME_OVER || m_State == PLAYER_STATE_WAIT_CONTINUE) m_State = PLAYER_STATE_DEFEATED;
        break;
    case player::CMD_STORE_VALUE:
        // Indices outside the stored range are dropped.
        if (amount >= 0 && amount < stat::kStoredValueCount) Entry(stat::kStoredValues + amount) = type;
        break;
    case player::CMD_VEHICLE_BONUS: {
        const int32_t count = ++Entry(stat::kVehicleBonusCount + chapter);
        const int32_t bonus = ClampDisplayAmount(VehicleBonus(count));
        if (m_VehicleBonusDisplay) m_VehicleBonusDisplay->Set(count, bonus);
        AddScore(bonus, 4, 0);
        break;
    }
    case player::CMD_SHOW_BONUS:
        if (m_BonusScoreDisplay) m_BonusScoreDisplay->Add(ClampDisplayAmount(amount));
        break;
    case player::CMD_LASER_SIGHT: GrantPowerUp(player::kPowerUpLaserSight, amount); break;
    case player::CMD_MACHINE_GUN: GrantPowerUp(player::kPowerUpMachineGun, amount); break;
    case player::CMD_COOPERATION_BONUS: RaisePercent(stat::kBonusCooperation, amount, "HP_BONUS_COOPERATION_PERCENT"); break;
    default: break;
    }
    Entry(stat::kScore) = std::min(Entry(stat::kScore), player::kScoreMax);
    return 0;
}

// Raises a percentage entry up to the cap read from the script global. With a cap of 100, 95 plus
// 10 becomes 100. An entry already at or above the cap is left alone; without the early return the
// clamp would pull it down if the cap were lower.
void CPlayer::RaisePercent(int32_t entry, int32_t amount, const char* capKey) {
    const int32_t cap = GetScriptGlobalInt(capKey);
    if (Entry(entry) >= cap) return;
    AddClamped(Entry(entry), amount, cap);
}

void CPlayer::AddScore(int32_t amount, int32_t type, int32_t index) {
    // Integer division drops the last digit, so 1234 scores 1230; type 10 keeps its exact amount.
    if (type != 10) amount = amount / 10 * 10;
    AddToScore(Entry(stat::kChapterScore + Chapter()), amount);
    AddToScore(Entry(stat::kScore), amount);
    // The displayed score moves by the same amount at once, so no count-up starts here, and one
    // already running keeps its remaining distance.
    AddToScore(Entry(stat::kDisplayedScore), amount);
    if (amount != 0) SendScore();
    // Deductions and zero amounts change no bonus percentage and no per-type statistics.
    if (amount >= 1) {
        if (type == 6) RaisePercent(stat::kBonusCoBattle, 10, "HP_BONUS_COBATTLE_PERCENT");
        if (type == 7) RaisePercent(stat::kBonusQTE, 10, "HP_BONUS_QTE_PERCENT");
        RecordTypeStatistics(amount, type, index);
    }
}

void CPlayer::RecordTypeStatistics(int32_t amount, int32_t type, int32_t index) {
    if (type == 0) {
        // Only the enemy types have a row; other indices score without one.
        if (index >= 0 && index < stat::kEnemyTypeCount) {
            AddClamped(Entry(stat::kEnemyPoints + index), amount);
            ++Entry(stat::kEnemyCount + index);
        }
        return;
    }
    if (type == 3) {
        AddClamped(Entry(stat::kComboBonusPoints), amount);
        // Reads the combo count of the combo being paid, which is why EndCombo scores first and
        // resets afterwards.
        Entry(stat::kLargestCombo) = std::max(Entry(stat::kLargestCombo), Entry(stat::kComboCount));
        return;
    }
    if (type == 6 || type == 7) {
        const int32_t slots = type == 6 ? stat::kType6Slots : stat::kType7Slots;
        int32_t& stored = Entry(type == 6 ? stat::kType6Stored : stat::kType7Stored);
        // Each amount goes into the next free slot: with 2 stored, it lands in slots + 2 and
        // stored becomes 3. Once the slots are full, further amounts still score but are not
        // listed.
        if (stored >= 0 && stored < stat::kSlotCount) Entry(slots + stored++) = amount;
        return;
    }
    const int32_t tally = TallyEntry(type);
    if (tally < 0) return;
    AddClamped(Entry(tally), amount);
    AddClamped(Entry(tally + 1), 1);
    if (type == 11) {
        // For type 11, index carries two 16-bit values for the popup: 0x00C80064 gives 100 from
        // the low half and 200 from the high half. The unsigned cast keeps the shift from
        // spreading a sign bit.
        const auto packed = static_cast<uint32_t>(index);
        UIMgr_ShowPointsPopup(amount, static_cast<float>(packed & 0xFFFFu), static_cast<float>(packed >> 16));
    }
}

// Changes the score without rounding or per-type statistics and leaves the displayed score behind;
// UpdateDisplayedScore then closes the gap with the step set here.
void CPlayer::AdjustScore(int32_t amount) {
    AddToScore(Entry(stat::kChapterScore + Chapter()), amount);
    AddToScore(Entry(stat::kScore), amount);
    // About a tenth of the gap, in tens: a gap of 5000 gives 500, so ten updates at a delta of 1.
    // A gap of 150 gives 10, which is raised to 20 so that the count-up does not crawl.
    int64_t step = (int64_t{Entry(stat::kScore)} - Entry(stat::kDisplayedScore)) / 100 * 10;
    if (step >= 0) {
        step = std::max<int64_t>(step, 20);
    } else {
        step = std::min<int64_t>(step, -20);
    }
    Entry(stat::kDisplayStep) = static_cast<int32_t>(std::clamp<int64_t>(step, INT32_MIN, INT32_MAX));
    if (amount != 0) SendScore();
}

void CPlayer::UpdateDisplayedScore() {
    // Clamped first so that the count-up aims at a score within range.
    ClampScore();
    int32_t& chapterScore = Entry(stat::kChapterScore + Chapter());
    chapterScore = std::min(chapterScore, player::kScoreMax);
    int32_t& shown = Entry(stat::kDisplayedScore);
    int32_t& step = Entry(stat::kDisplayStep);
    const int32_t score = Entry(stat::kScore);
    shown += static_cast<int32_t>(static_cast<float>(step) * FrameTimer_GetDeltaGS());
    // The direction of the step decides what counts as arrived. Reaching or passing the score
    // snaps to it and stops, so an uneven last step cannot overshoot.
    if ((step > 0 && shown >= score) || (step < 0 && shown <= score)) {
        shown = score;
        step = 0;
    }
    shown = std::clamp(shown, 0, player::kScoreMax);
}

// A ladder whose pieces meet at their borders: 10 hits give 5000, 20 give 12000, 30 give 21000, 40
// give 33000 and 50 give 49000. A single hit is no combo and pays nothing.
int32_t CPlayer::ComboBonus(int32_t n) {
    if (n < 2) return 0;
    if (n < 10) return n * 500;
    if (n < 20) return 5000 + 700 * (n - 10);
    if (n < 30) return 12000 + 900 * (n - 20);
    if (n < 40) return 21000 + 1200 * (n - 30);
    if (n < 50) return 33000 + 1600 * (n - 40);
    return 1800 * n - 41000;
}

// Frames allowed until the next hit, shrinking in a straight line as the combo grows. With start
// 10, stop 20, longest 100 and shortest 50, hit 15 gets 100 + (-50 * 5) / 10 = 75.
int32_t CPlayer::ComboInterval(int32_t n) {
    int32_t start = GetTuningInt("COMBO_INTERVAL_FRAME_START_CHANGE_COUNT");
    int32_t stop = GetTuningInt("COMBO_INTERVAL_FRAME_STOP_CHANGE_COUNT");
    // Equal bounds would divide by zero below.
    if (start == stop) {
        start = 20;
        stop = 21;
    }
    const int32_t longest = GetTuningInt("COMBO_INTERVAL_FRAME_MAX");
    const int32_t shortest = GetTuningInt("COMBO_INTERVAL_FRAME_MIN");
    if (n <= start) return longest;
    if (n >= stop) return shortest;
    // Multiplying before dividing keeps the integer result from collapsing to the longest
    // interval.
    return longest + (shortest - longest) * (n - start) / (stop - start);
}

void CPlayer::AddComboHit() {
    if (Entry(stat::kBonusComboGreatShot) < GetTuningInt("HP_BONUS_COMBO_AND_GREATSHOT_PERCENT")) {
        // Every third hit adds one percent. ResetCombo clears the step, so one or two leftover
        // hits do not carry into the next combo.
        if (++Entry(stat::kComboStep) > 2) {
            Entry(stat::kComboStep) = 0;
            ++Entry(stat::kBonusComboGreatShot);
        }
    }
    int32_t& count = Entry(stat::kComboCount);
    ++count;
    if (count == 10) RaiseAchievementEvent(18, 0);
    if (count == 50) RaiseAchievementEvent(19, 0);
    if (count == 100) RaiseAchievementEvent(20, 0);
    // count is a reference to the entry, so after EndCombo it reads 0: the timer below restarts
    // from that value and the display is not set again.
    if (count > kComboMax) {
        count = kComboMax;
        EndCombo();
        ClearComboDisplay();
    }
    m_ComboTimer = static_cast<float>(ComboInterval(count));
    if (count >= 2 && m_ComboDisplay) {
        m_ComboDisplay->Set(count, ComboBonus(count), GetTuningInt("COMBO_DISPLAY_FRAME"));
    }
}

void CPlayer::EndCombo() {
    // Combos of 0 or 1 hit give a bonus of 0, which AddScore neither sends nor records, so ending
    // an empty combo is harmless.
    AddScore(ComboBonus(Entry(stat::kComboCount)), 3, 0);
    ResetCombo();
}

void CPlayer::EndComboAndClearDisplay() {
    EndCombo();
    ClearComboDisplay();
}

void CPlayer::ResetCombo() {
    Entry(stat::kComboStep) = 0;
    Entry(stat::kComboCount) = 0;
    m_ComboTimer = 0.0f;
}

void CPlayer::ClearComboDisplay() {
    if (m_ComboDisplay) m_ComboDisplay->Set(0, 0, 0);
}

void CPlayer::UpdateComboTimer() {
    // A timer at zero means no combo is running; returning here makes an expired combo pay only
    // once.
    if (m_ComboTimer <= 0.0f) return;
    m_ComboTimer -= FrameTimer_GetDeltaNOGS();
    if (m_ComboTimer > 0.0f) return;
    EndCombo();
    ClearComboDisplay();
}

// Replaces the current power-up and its time outright: granting 600 frames with 300 left gives
// 600, not 900.
void CPlayer::GrantPowerUp(int32_t kind, int32_t frames) {
    m_PowerUpWeapon = kind;
    m_PowerUpTime = static_cast<float>(frames);
}

// Leaves the warning sound alone; StopPowerUpWarning has to be called for that, as UpdatePowerUp
// does on expiry.
void CPlayer::ClearPowerUpWeapon() {
    m_PowerUpWeapon = player::kPowerUpNone;
    m_PowerUpTime = 0.0f;
}

// Can be called at any time: a port of -1 means no warning is held, and the reset to -1 lets the
// next one start.
void CPlayer::StopPowerUpWarning() {
    if (m_PowerUpWarningPort >= 0) SoundMgr_StopAndReleaseSEPort(&m_PowerUpWarningPort);
    m_PowerUpWarningPort = -1;
}

void CPlayer::UpdatePowerUp() {
    if (m_PowerUpWeapon == player::kPowerUpNone) return;
    const float before = m_PowerUpTime;
    // Time runs only in the play state, so a power-up does not drain while the player is in
    // another one.
    if (m_State == PLAYER_STATE_PLAY) m_PowerUpTime -= FrameTimer_GetDeltaNOGS();
    if (m_Gauge != nullptr) m_Gauge->SetWeaponTimer(static_cast<int32_t>(m_PowerUpTime));
    if (m_PowerUpTime < 0.0f) {
        ClearPowerUpWeapon();
        WeaponMgr_ActivateTimed(m_Index, 4, 0.0f);
        UIMgr_SetShootPointType(m_Index, 4);
        if (m_Gauge != nullptr) m_Gauge->m_ShowWeaponTimer = 0;
        StopPowerUpWarning();
        return;
    }
    // Comparing the time before and after the update catches the one frame that crosses the limit,
    // such as 180.5 to 179.5. A power-up granted with fewer than 180 frames never crosses it and
    // gets no warning.
    if (before >= kPowerUpWarningFrames && m_PowerUpTime < kPowerUpWarningFrames && m_PowerUpWarningPort < 0) {
        m_PowerUpWarningPort = SoundMgr_AllocSEPort();
        // Without a free port the warning is skipped, and it is not tried again because the
        // crossing has passed.
        if (m_PowerUpWarningPort >= 0) SoundMgr_PlaySEOnPort(m_PowerUpWarningPort, player::kPowerUpWarningCue, 0.75f);
    }
}
