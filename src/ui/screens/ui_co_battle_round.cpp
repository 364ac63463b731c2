// The result of one co-battle round: ranks, points, damage reductions and the round panel.
#include "app/frame_timer.h"
#include "framework/base/vo_debug.h"
#include "game/achievement/achievement_system.h"
#include "game/game_setting.h"
#include "game/game_statistics.h"
#include "player/player_mgr_services.h"
#include "sound/sound_mgr.h"
#include "ui/screens/screen_slots.h"
#include "ui/screens/ui_co_battle.h"
#include "ui/ui_grade_sprites.h"
#include "ui/ui_mgr_entries.h"

namespace {

// Divisor for a player's count in Rank, indexed by round.
constexpr int32_t kRoundTargetCounts[kCoBattleRoundCount] = {2, 4, 5, 4, 5, 6, 3, 4, 4, 2, 5, 4};

// Per round: t0..t3 for one player, then for both players.
constexpr float kRoundThresholds[kCoBattleRoundCount][2][4] = {
    {{240, 225, 210, 195}, {240, 230, 215, 205}}, {{270, 260, 250, 245}, {280, 270, 255, 245}},
    {{335, 320, 310, 295}, {330, 320, 310, 295}}, {{220, 205, 195, 180}, {220, 215, 200, 195}},
    {{280, 270, 260, 255}, {265, 245, 230, 225}}, {{220, 215, 205, 200}, {235, 225, 210, 205}},
    {{285, 275, 265, 260}, {305, 295, 285, 280}}, {{350, 345, 335, 330}, {410, 400, 390, 385}},
    {{395, 385, 375, 365}, {430, 420, 415, 410}}, {{340, 325, 315, 300}, {340, 325, 315, 305}},
    {{420, 407, 397, 387}, {385, 375, 365, 355}}, {{213, 212, 211, 210}, {213, 212, 211, 210}},
};

constexpr int32_t kRoundFailEvent = 35;
constexpr int32_t kRoundScoreType = 6;
constexpr float kRoundCueVolume = 1.2f;

bool IsRound(int32_t round) {
    return round >= 0 && round < kCoBattleRoundCount;
}

}  // namespace

// Thresholds fall from t[0] to t[3] and a value equal to one gets the worse rank. In round 0 with
// one player, 194 gives rank 0, 195 gives rank 1 and 240 gives rank 4.
int32_t UICoBattleSubResult::BaseRank(int32_t round, bool bothPlay, float value) {
    if (!IsRound(round)) return -1;
    const float* t = kRoundThresholds[round][bothPlay ? 1 : 0];
    if (value < t[3]) return 0;
    if (value < t[2]) return 1;
    if (value < t[1]) return 2;
    if (value < t[0]) return 3;
    return 4;
}

// The first bound is exclusive and the others inclusive: 30 to 20 is 1.5 and gives 0.35, 40 to 20
// is 2.0 and gives 0.4. A zero for fewer would divide by zero, so ReduceDamage handles that case
// before calling.
float UICoBattleSubResult::ReductionByRatio(int32_t more, int32_t fewer) {
    const float q = static_cast<float>(more) / static_cast<float>(fewer);
    if (q < 1.5f) return 0.3f;
    if (q <= 1.7f) return 0.35f;
    if (q <= 2.0f) return 0.4f;
    if (q <= 3.0f) return 0.45f;
    return 0.5f;
}

// All scoring happens here, once; Update and Draw only run the panel afterwards.
UICoBattleSubResult::UICoBattleSubResult(int32_t round, float value, bool success, int32_t look)
    : m_Value(value), m_Success(success ? 1 : 0), m_Round(round) {
    for (int32_t player = 0; player < 2; ++player)
        m_Plays[player] = PlayerMgr_IsPlaying(player, 0) != 0 ? 1 : 0;
    const int32_t statRound = GameStatistics_GetCurrentCBRound();
    // Both numbers are checked because the thresholds, target counts and statistics below are
    // looked up by one or the other.
    if (!IsRound(m_Round) || !IsRound(statRound)) {
        // Both ranks stay 5: no points and nothing recorded.
        VoPrintWarning("[UICoBattle] round %d (current %d) is outside 0-11; the round is not ranked\n",
                       m_Round, statRound);
        // Cleared even for an unranked round, so that a reduction from an earlier round does not
        // carry on.
        PlayerMgr_SetDamageReduction(0, 0.0f);
        PlayerMgr_SetDamageReduction(1, 0.0f);
    } else {
        // The order matters: Rank divides by the target count, and ReduceDamage reads the ranks
        // that Rank sets.
        m_TargetCount = kRoundTargetCounts[m_Round];
        Rank(statRound);
        ReduceDamage(statRound);
        for (int32_t player = 0; player < 2; ++player) {
            if (m_Rank[player] >= kCoBattleNoRank) continue;
            // A ranked player gets two awards, a fixed 5000 and one that shrinks with the rank:
            // rank 0 totals 10000, rank 3 totals 7000 and rank 4 totals 6000.
            PlayerMgr_Command(player, 0, 5000, kRoundScoreType, 0);
            PlayerMgr_Command(player, 0, 5000 - 1000 * m_Rank[player], kRoundScoreType, 0);
        }
    }
    Show(look);
}

void UICoBattleSubResult::Rank(int32_t statRound) {
    // A lost round leaves both ranks at 5, which is what ReduceDamage looks for, and records no
    // rank.
    if (m_Success == 0) {
        RaiseAchievementEvent(kRoundFailEvent, 0);
        return;
    }
    const bool both = m_Plays[0] != 0 && m_Plays[1] != 0;
    const int32_t base = BaseRank(statRound, both, m_Value);
    for (int32_t player = 0; player < 2; ++player) {
        if (m_Plays[player] == 0) {
            m_Rank[player] = kCoBattleNoRank;
            continue;
        }
        int32_t rank = base;
        if (m_TargetCount > 1) {
            // A low share of the targets worsens the rank by one or two steps. With 5 targets, a
            // count of 2 is 0.4 and costs nothing, 1 is 0.2 and costs one step, and 0 costs two.
            const float ratio = static_cast<float>(GameStatistics_GetRoundCount(player, m_Round)) /
                                static_cast<float>(m_TargetCount);
            if (ratio < 0.3f) ++rank;
            if (ratio < 0.1f) ++rank;
            // Keeps a completed round from reaching 5, which would read as no result and cost the
            // player the points.
            if (rank > 4) rank = 4;
        }
        m_Rank[player] = rank;
    }
    // Judged on the ranks just computed: a player who plays alone is looked at in both steps.
    for (int32_t player = 0; player < 2; ++player) {
        const int32_t looked = both ? player : (m_Plays[0] != 0 ? 0 : (m_Plays[1] != 0 ? 1 : -1));
        if (looked >= 0 && m_Rank[looked] > 0) RaiseAchievementEvent(kRoundFailEvent, 0);
        // Recorded for both players, so an idle one is stored with rank 5.
        GameStatistics_Record(6, m_Round, player, m_Rank[player]);
    }
}

// Gives a reduction to the player with the higher count after a round that two players lost; in
// other cases both rates end at 0.
void UICoBattleSubResult::ReduceDamage(int32_t statRound) const {
    PlayerMgr_SetDamageReduction(0, 0.0f);
    PlayerMgr_SetDamageReduction(1, 0.0f);
    const bool both = m_Plays[0] != 0 && m_Plays[1] != 0;
    // With both playing, two ranks of 5 mean the round was lost, since a completed round ranks 4
    // at worst.
    if (!both || m_Rank[0] != kCoBattleNoRank || m_Rank[1] != kCoBattleNoRank) return;
    const int32_t h1 = GameStatistics_GetRoundCount(0, statRound);
    const int32_t h2 = GameStatistics_GetRoundCount(1, statRound);
    if (h1 == h2) return;
    // A zero count is handled apart from the ratio and gets 0.5, the same rate as a ratio above 3.
    // Counts of 12 and 5 give 2.4, so player 0 gets 0.45.
    if (h1 == 0)
        PlayerMgr_SetDamageReduction(1, 0.5f);
    else if (h2 == 0)
        PlayerMgr_SetDamageReduction(0, 0.5f);
    else if (h1 > h2)
        PlayerMgr_SetDamageReduction(0, ReductionByRatio(h1, h2));
    else
        PlayerMgr_SetDamageReduction(1, ReductionByRatio(h2, h1));
}

void UICoBattleSubResult::Show(int32_t look) {
    // The look matters only for a won round; values other than 1 and 2 fall back to panel 528.
    const int32_t panel = m_Success == 0 ? 531 : (look == 1 ? 529 : (look == 2 ? 530 : 528));
    ui::CreateStopSlot(panel, 25);
    SoundMgr_PlaySE(m_Success == 0 ? 0xA0038 : 0xA0039, kRoundCueVolume);
    for (int32_t player = 0; player < 2; ++player) {
        if (m_Plays[player] == 0) continue;
        // Two slots per player, 532-533 and 534-535, which with the panels make up the range the
        // destructor releases.
        const int32_t first = player == 0 ? 532 : 534;
        ui::CreateStopSlot(first, 25);
        ui::CreateStopSlot(first + 1, 25);
        ui::ShowGradeSprites(player, m_Rank[player]);
    }
    if (GameSetting_GetLanguage() == 1) {
        for (uint32_t i = 0; i < 4; ++i) ui::Slots().SetSpriteImage(788414 + i, 1707174 + i);
    }
    UIMgr_EnableDisp(4);
    UIMgr_EnableDisp(5);
}

UICoBattleSubResult::~UICoBattleSubResult() {
    SoundMgr_WeakenPackagesExcept(-1, 1.0f);
    ui::ReleaseSlots(528, 535);
}

void UICoBattleSubResult::Update() {
    m_Elapsed += FrameTimer_GetDeltaNOGS();
    // The flag limits the cue to one play, as the time stays above 50 from here on.
    if (m_Elapsed > 50.0f && m_CuePlayed == 0) {
        m_CuePlayed = 1;
        SoundMgr_PlaySE(0xA0037, kRoundCueVolume);
    }
    if (m_Elapsed >= m_Duration) m_Finished = 1;
}

void UICoBattleSubResult::Draw() {
    ui::ShowUsedSlots(528, 535);
}
