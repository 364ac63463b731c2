// The achievement system: one task per game that owns the achievements, forwards the game's
// achievement messages to the open ones that subscribed, records the ones that succeed, queues
// their unlock presentations and computes the star scores. Every set is ordered by ascending id.
#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "framework/task/ml_task.h"
#include "game/achievement/achievement_catalog.h"

class AchievementSystem : public MlTask {
public:
    // Creates the achievements, opens the common ones and the four whole-stage ones, and makes
    // sure the presenter (and with it the display table) exists.
    explicit AchievementSystem(MlTask* parent);
    // Deletes the achievements, stops the presenter and clears g_AchievementSystem.
    ~AchievementSystem() override;

    // Presentation first, then the flush of the closed ids.
    void Main() override;

    void Open(int32_t id);
    void Close(int32_t id);
    void Dispatch(int32_t msg, int32_t arg);
    // The highest score of the block at firstId; lists its stage as played.
    int32_t GetStageMaxScore(int32_t firstId);
    int32_t GetStageScore(int32_t firstId) const;
    // The queued presentations plus the one showing.
    int32_t GetPresentationCount() const;

    void UpdatePresentation();
    void FlushClosed();
    // The smallest queued id becomes the current presentation; false when none is queued.
    bool TakeNextPresentation();

    bool IsOpen(int32_t id) const { return m_Open.count(id) != 0; }
    bool IsAchieved(int32_t id) const { return m_Achieved.count(id) != 0; }
    const std::set<int32_t>& GetOpenIds() const { return m_Open; }
    const std::set<int32_t>& GetAchievedIds() const { return m_Achieved; }
    const std::vector<int32_t>& GetPlayedStages() const { return m_PlayedStages; }
    // The achievement created under id, or null.
    AchievementBase* FindAchievement(int32_t id) const;
    const AchievementBase* GetCurrentPresentation() const { return m_Current; }
    size_t GetAchievementCount() const { return m_Achievements.size(); }

private:
    AchievementMap m_Achievements;
    std::set<int32_t> m_Open;
    std::set<int32_t> m_Achieved;
    std::set<int32_t> m_Closed;
    std::set<int32_t> m_PresentationQueue;
    AchievementBase* m_Current = nullptr;
    std::vector<int32_t> m_PlayedStages;
};

extern AchievementSystem* g_AchievementSystem;

// Each does nothing and answers 0 or false without a system.
void CreateAchievementSystem(MlTask* parent);
void OpenAchievement(int32_t id);
void CloseAchievement(int32_t id);
void RaiseAchievementEvent(int32_t msg, int32_t arg);
// Also told of every raised event, with or without a system (null: none); for tests.
void SetAchievementEventObserver(void (*observer)(int32_t msg, int32_t arg));
void SendAchievementMsg(int32_t msg);
int32_t GetAchievementStageMaxScore(int32_t stageIndex);
int32_t GetAchievementStageScore(int32_t stageIndex);
int32_t GetAchievementTotalMaxScore();
int32_t GetAchievementTotalScore();
bool IsAchievementPresenting();
// The stage result's names for the sums: over the recorded stages, and of one stage.
inline int32_t Achievement_GetEarnedRecorded() { return GetAchievementTotalScore(); }
inline int32_t Achievement_GetPossibleRecorded() { return GetAchievementTotalMaxScore(); }
inline int32_t Achievement_GetEarned(int32_t stageIndex) { return GetAchievementStageScore(stageIndex); }
inline int32_t Achievement_GetPossible(int32_t stageIndex) { return GetAchievementStageMaxScore(stageIndex); }

// The script interface's names for the same calls.
inline void AchievementSystem_OpenAchievement(int32_t id) { OpenAchievement(id); }
inline void AchievementSystem_CloseAchievement(int32_t id) { CloseAchievement(id); }
inline void AchievementSystem_SendMsg(int32_t msg) { SendAchievementMsg(msg); }
