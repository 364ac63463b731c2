// The battle result of a stage's co-battle: result ranks from the rounds, the pair rank and the
// comparison of the two players.
#include "app/frame_timer.h"
#include "app/pause_mgr.h"
#include "game/game_mgr_services.h"
#include "game/game_setting.h"
#include "game/game_statistics.h"
#include "player/player_mgr_services.h"
#include "sound/sound_mgr.h"
#include "ui/screens/screen_slots.h"
#include "ui/screens/ui_co_battle.h"
#include "ui/ui_mgr_entries.h"

namespace {

// Image tables are indexed by rank, with entry 5 for no result. The image numbers do not rise with
// the rank, so they cannot be computed from a base.
constexpr uint32_t kResultRankImageA[6] = {1444655, 1444650, 1444651, 1444652, 1444653, 1444654};
constexpr uint32_t kResultRankImageB[6] = {1444661, 1444656, 1444657, 1444658, 1444659, 1444660};
constexpr uint32_t kResultPairImages[6] = {1838188, 1838187, 1838190, 1838189, 1838191, 1838193};
constexpr uint32_t kResultPairImagesLanguage1[6] = {1707116, 1707115, 1707118, 1707117, 1707119, 1707121};
constexpr uint32_t kResultHitDigits = 1444662;
constexpr float kResultCueVolume = 1.2f;
// Display flags that the constructor turns off and the destructor turns on again as one group.
constexpr int32_t kResultGaugeFlags[3] = {4, 5, 9};

// Sprites and slots of one player's half of the screen. firstSlot starts a run of eight: 547-554
// for player 0 and 555-562 for player 1.
struct ResultPlayerSprites {
    int32_t firstSlot;
    uint32_t rankB;
    uint32_t rankA;
    uint32_t rounds[3];
    uint32_t tens;
    uint32_t units;
};
constexpr ResultPlayerSprites kResultSprites[2] = {
    {547, 788320, 788311, {788308, 788309, 788310}, 788316, 788317},
    {555, 788321, 788315, {788312, 788313, 788314}, 788318, 788319},
};

// A rank outside 0-5 shows as no result.
uint32_t ResultRankImage(const uint32_t* table, int32_t rank) {
    return table[rank >= 0 && rank <= 5 ? rank : 5];
}

// Side 2 means both players; otherwise the side is the number of the one who plays.
bool ResultHasPlayer(int32_t side, int32_t player) {
    return side == 2 || side == player;
}

}  // namespace

// Upper bounds are inclusive: 7 points give rank 3 and 8 give rank 2. Rank 0 needs at least 15.
int32_t UICoBattleResult::ResultRankOfPoints(int32_t points) {
    if (points <= 0) return 5;
    if (points <= 4) return 4;
    if (points <= 7) return 3;
    if (points <= 10) return 2;
    if (points <= 14) return 1;
    return 0;
}

// A lone player's rank wins through the minimum: 2 against an idle player's 5 gives 2. For two
// players the sum decides, so ranks 1 and 4 add up to 5 and give 2, while only 5 and 5 reach the
// no-result rank.
int32_t UICoBattleResult::PairRank(bool bothPlay, int32_t rank1, int32_t rank2) {
    if (!bothPlay) return rank1 < rank2 ? rank1 : rank2;
    const int32_t sum = rank1 + rank2;
    if (sum <= 0) return 0;
    if (sum <= 2) return 1;
    if (sum <= 5) return 2;
    if (sum <= 7) return 3;
    if (sum <= 9) return 4;
    return 5;
}

// Hits matter only between equal ranks: ranks 2 and 2 with 30 and 25 hits give 0, but rank 1 beats
// rank 2 whatever the hits.
int32_t UICoBattleResult::Compare(int32_t rank1, int32_t hits1, int32_t rank2, int32_t hits2) {
    if (rank1 != rank2) return rank1 < rank2 ? 0 : 1;
    if (hits1 != hits2) return hits1 > hits2 ? 0 : 1;
    return 2;
}

UICoBattleResult::UICoBattleResult(float duration, float speed)
    : m_Stage(GmMgr_GetStageNo()), m_Duration(duration), m_Side(PlayerMgr_GetPlayingSide(1, 0)) {
    for (int32_t player = 0; player < 2; ++player) {
        m_Hits[player] = GameStatistics_GetGroupSum(player, m_Stage);
        // Units first, then tens. Hundreds are dropped from the display, so 137 hits show as 37,
        // while Compare still uses the full number.
        m_HitDigits[player][0] = m_Hits[player] % 10;
        m_HitDigits[player][1] = (m_Hits[player] / 10) % 10;
        m_ResultRank[player] = ResultRankOfPoints(GameStatistics_GetGroupStars(player, m_Stage));
        // Each stage owns three consecutive rounds, so stage 2 reads rounds 6-8. A stage out of
        // range keeps the no-result ranks from the member defaults.
        if (m_Stage >= 0 && m_Stage < GS_GROUP_COUNT) {
            for (int32_t i = 0; i < 3; ++i)
                m_RoundRanks[player][i] = GameStatistics_GetCBSemiRank(player, m_Stage * 3 + i);
        }
    }
    const bool both = m_Side == 2;
    // Needs both result ranks, so it follows the loop.
    m_PairRank = PairRank(both, m_ResultRank[0], m_ResultRank[1]);
    GameStatistics_SetCBFinalEval(m_Stage, m_PairRank);
    m_Compare = Compare(m_ResultRank[0], m_Hits[0], m_ResultRank[1], m_Hits[1]);

    A2dSlotLayer& slots = ui::Slots();
    ui::CreateStopSlotAtSpeed(539, 7, speed);
    ui::CreateStopSlotAtSpeed(542, 7, speed);
    slots.CreateSlot(540, ui::kSlotLoop, 7, 0);
    const uint32_t* pairImages =
        GameSetting_GetLanguage() == 1 ? kResultPairImagesLanguage1 : kResultPairImages;
    slots.SetSpriteImage(788323, ResultRankImage(pairImages, m_PairRank));
    for (int32_t player = 0; player < 2; ++player) {
        if (ResultHasPlayer(m_Side, player)) ShowPlayer(player, speed);
    }
    // The comparison is shown only when two play: 545 when player 1 is better, 546 when player 2
    // is, and both 543 and 544 for a draw.
    if (both) {
        if (m_Compare == 0)
            ui::CreateStopSlotAtSpeed(545, 7, speed);
        else if (m_Compare == 1)
            ui::CreateStopSlotAtSpeed(546, 7, speed);
        else {
            ui::CreateStopSlotAtSpeed(543, 7, speed);
            ui::CreateStopSlotAtSpeed(544, 7, speed);
        }
    }
    // Must be read before the loop, which turns flag 4 off itself. The destructor lets this one
    // answer decide for all three flags.
    m_GaugeShown = UIMgr_IsDispEnabled(4) != 0 ? 1 : 0;
    for (int32_t flag : kResultGaugeFlags) UIMgr_DisableDisp(flag);
}

void UICoBattleResult::ShowPlayer(int32_t player, float speed) {
    const ResultPlayerSprites& sprites = kResultSprites[player];
    for (int32_t slot = sprites.firstSlot; slot < sprites.firstSlot + 8; ++slot)
        ui::CreateStopSlotAtSpeed(slot, 7, speed);
    A2dSlotLayer& slots = ui::Slots();
    // The same rank goes to two sprites, each from its own image table; the three round sprites
    // below share table A.
    slots.SetSpriteImage(sprites.rankB, ResultRankImage(kResultRankImageB, m_ResultRank[player]));
    slots.SetSpriteImage(sprites.rankA, ResultRankImage(kResultRankImageA, m_ResultRank[player]));
    for (int32_t i = 0; i < 3; ++i) {
        slots.SetSpriteImage(sprites.rounds[i], ResultRankImage(kResultRankImageA, m_RoundRanks[player][i]));
    }
    slots.SetSpriteImage(sprites.tens, kResultHitDigits + static_cast<uint32_t>(m_HitDigits[player][1]));
    slots.SetSpriteImage(sprites.units, kResultHitDigits + static_cast<uint32_t>(m_HitDigits[player][0]));
}

UICoBattleResult::~UICoBattleResult() {
    SoundMgr_WeakenPackagesExcept(-1, 1.0f);
    // Displays that were off before the screen stay off, and hold mode also keeps them from coming
    // back.
    if (m_GaugeShown != 0 && PlayerMgr_IsHoldMode() == 0) {
        for (int32_t flag : kResultGaugeFlags) UIMgr_EnableDisp(flag);
    }
    // Covers both players and each comparison slot, whichever of them the constructor created.
    ui::ReleaseSlots(539, 562);
}

void UICoBattleResult::Update() {
    if (!g_CPauseMgr.IsRunning(3)) return;
    m_Elapsed += FrameTimer_GetDeltaNOGS();
    if (m_Elapsed >= m_Duration) m_Finished = 1;
    // The two steps are separate tests, not alternatives, so a long frame that takes the time from
    // 50 to 125 plays both cues in one update. m_SoundStep keeps each from playing twice.
    if (m_SoundStep == 0 && m_Elapsed >= 60.0f) {
        m_SoundStep = 1;
        SoundMgr_PlaySE(0xA0035, kResultCueVolume);
    }
    if (m_SoundStep == 1 && m_Elapsed >= 120.0f) {
        m_SoundStep = 2;
        SoundMgr_PlaySE(0xA0036, kResultCueVolume);
    }
}

void UICoBattleResult::Draw() {
    ui::ShowUsedSlots(539, 562);
}
