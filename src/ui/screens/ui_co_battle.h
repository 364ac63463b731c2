// The co-operative battle screens: the opening panel, a round's result with its ranks, points and
// damage reductions, the stage's battle result, the victory banner and an inert marker.
// Ranks run from 0 (best) to 4 for a completed round; 5 is no result.
#pragma once

#include <cstdint>

#include "ui/ui_common.h"

inline constexpr int32_t kCoBattleRoundCount = 12;
inline constexpr int32_t kCoBattleNoRank = 5;

// Clears the once-per-game flag of the opening panel.
void UI_ResetCoBattleIntroShown();

class UICoBattleIntro : public UICoBattleBase {
public:
    UICoBattleIntro();
    ~UICoBattleIntro() override;
    void Update() override;
    void Draw() override;
    int32_t IsFinished() override { return m_Finished; }
    // -1 when the panel was already shown in this game.
    int32_t GetFirstSlot() const { return m_FirstSlot; }

private:
    int32_t m_Finished = 0;
    float m_SavedSpeed = 1.0f;
    int32_t m_FirstSlot = -1;
};

class UICoBattleSubResult : public UICoBattleBase {
public:
    // Round 0-11, the script's value of the round (lower is better), whether it was won, and the
    // look of the success panel.
    UICoBattleSubResult(int32_t round, float value, bool success, int32_t look);
    ~UICoBattleSubResult() override;
    void Update() override;
    void Draw() override;
    int32_t IsFinished() override { return m_Finished; }
    int32_t GetRank(int32_t player) const { return player == 1 ? m_Rank[1] : m_Rank[0]; }

    // Rank 0-4 of a round value by the round's thresholds for one or both players; -1 for a round
    // outside 0-11.
    static int32_t BaseRank(int32_t round, bool bothPlay, float value);
    // The reduction rate of the player with more hits, for hit counts more >= fewer > 0.
    static float ReductionByRatio(int32_t more, int32_t fewer);

private:
    void Rank(int32_t statRound);
    void ReduceDamage(int32_t statRound) const;
    void Show(int32_t look);

    float m_Duration = 150.0f;
    float m_Elapsed = 0.0f;
    int32_t m_TargetCount = 0;
    float m_Value;
    int32_t m_Success;
    int32_t m_Rank[2] = {kCoBattleNoRank, kCoBattleNoRank};
    int32_t m_Plays[2] = {0, 0};
    int32_t m_Round;
    int32_t m_CuePlayed = 0;
    int32_t m_Finished = 0;
};

class UICoBattleResult : public UICoBattleBase {
public:
    UICoBattleResult(float duration, float speed);
    ~UICoBattleResult() override;
    void Update() override;
    void Draw() override;
    int32_t IsFinished() override { return m_Finished; }

    // Result rank 0-5 of the stage's rank points (0-15).
    static int32_t ResultRankOfPoints(int32_t points);
    // Pair rank of both players' result ranks, or of one player's when only one plays.
    static int32_t PairRank(bool bothPlay, int32_t rank1, int32_t rank2);
    // 0 player 1 better, 1 player 2 better, 2 equal: the lower rank, then the higher hit sum.
    static int32_t Compare(int32_t rank1, int32_t hits1, int32_t rank2, int32_t hits2);

    int32_t GetPairRank() const { return m_PairRank; }
    int32_t GetResultRank(int32_t player) const { return player == 1 ? m_ResultRank[1] : m_ResultRank[0]; }
    int32_t GetCompare() const { return m_Compare; }

private:
    void ShowPlayer(int32_t player, float speed);

    int32_t m_SoundStep = 0;
    int32_t m_Stage;
    int32_t m_Finished = 0;
    int32_t m_Hits[2] = {0, 0};
    int32_t m_HitDigits[2][2] = {{0, 0}, {0, 0}};
    int32_t m_PairRank = kCoBattleNoRank;
    int32_t m_ResultRank[2] = {kCoBattleNoRank, kCoBattleNoRank};
    int32_t m_RoundRanks[2][3] = {{kCoBattleNoRank, kCoBattleNoRank, kCoBattleNoRank},
                                  {kCoBattleNoRank, kCoBattleNoRank, kCoBattleNoRank}};
    int32_t m_Compare = 2;
    float m_Elapsed = 0.0f;
    float m_Duration;
    int32_t m_Side;
    int32_t m_GaugeShown = 0;
};

class UICoBattleVictory : public UICoBattleBase {
public:
    explicit UICoBattleVictory(float duration);
    ~UICoBattleVictory() override;
    void Update() override;
    void Draw() override;
    int32_t IsFinished() override { return m_Finished; }

private:
    int32_t m_Finished = 0;
    float m_Elapsed = 0.0f;
    float m_Duration;
};

// Stays in the list until the list is cleared.
class UICoBattleMark : public UICoBattleBase {
public:
    void Update() override;
    void Draw() override {}
    int32_t IsFinished() override { return 0; }
};
