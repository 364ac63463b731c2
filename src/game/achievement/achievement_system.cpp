/*
 * Runs the life of an achievement from open through closed to achieved, then presented and scored.
 * Game code uses the free functions, which forward to the one global system; raised messages go to
 * the open achievements, and Close records those that succeeded and queues them for showing. Main
 * runs the current presentation and only then removes closed ids from the open set. The totals
 * cover just the stages whose highest score has been requested, so that request has to come first.
 */
#include "game/achievement/achievement_system.h"

#include <algorithm>

#include "framework/base/vo_debug.h"
#include "game/achievement/achievement_presenter.h"
#include "game/achievement/achievement_score.h"

using namespace game;

AchievementSystem* g_AchievementSystem = nullptr;

namespace {

// Open from the start of play: the common achievements and the four that span a stage or the game.
constexpr int32_t kSystemInitiallyOpen[] = {
    COMMOM_SHOCKWAVE_KILL_N_ENEMY, HEAD_SHOT_KILL_BASIC_N_E01, COMMON_BASIC_CAR_KILLER,
    FIRST_KILL_BY_GATLING,         FIRST_KILL_BY_MACHINE_GUN,  FIRST_KILL_BY_LASER,
    FIRST_KILL_BY_MINIMISSILE,     COMMON_BASIC_COMBO,         COMMON_BLAST_OILDRUM,
    HEAD_SHOT_KILL_MORE_N_E01,     COMMON_MORE_CAR_KILLER,     COMMON_MORE_COMBO,
    COMMON_OILDRUM_KILL_ENEMY,     COMMON_SHIELD_DEFENSE_SUC,  HEAD_SHOT_KILL_MOST_N_E01,
    COMMON_MOST_CAR_KILLER,        COMMON_MOST_COMBO,          COMMON_SPEAR_SHIELD,
    STAGE1_ZONE8_NOHURT_EXTRA_CLEAR, STAGE2_BOSS_NOHURT_EXTRA_CLEAR, STAGE3_BOSS_NOHURT_EXTRA_CLEAR,
    STAGE4_BOSS_NOHURT_EXTRA_CLEAR,
};

// Totals wrap at 32 bits (factors set absurdly high) instead of overflowing.
int32_t AddWrapped(int32_t total, int32_t score) {
    return static_cast<int32_t>(static_cast<uint32_t>(total) + static_cast<uint32_t>(score));
}

}  // namespace

// The achievements are created in the initializer list because Open rejects ids it cannot find.
// The presenter is fetched only so that it exists, with its table filled, before the first unlock.
AchievementSystem::AchievementSystem(MlTask* parent) : MlTask(parent), m_Achievements(CreateAchievements()) {
    for (int32_t id : kSystemInitiallyOpen) Open(id);
    GetAchievementPresenter();
}

AchievementSystem::~AchievementSystem() {
    // m_Current points into m_Achievements, so it is dropped before the objects are deleted.
    m_Current = nullptr;
    m_Achievements.clear();
    m_Open.clear();
    m_Achieved.clear();
    m_Closed.clear();
    m_PresentationQueue.clear();
    m_PlayedStages.clear();
    GetAchievementPresenter()->Stop();
    // A newer system may already have replaced this one in the global, and its pointer must
    // survive.
    if (g_AchievementSystem == this) g_AchievementSystem = nullptr;
}

AchievementBase* AchievementSystem::FindAchievement(int32_t id) const {
    auto it = m_Achievements.find(id);
    return it != m_Achievements.end() ? it->second.get() : nullptr;
}

// Only known ids get into m_Open, which is why Close and Dispatch use FindAchievement's result
// without a null check. An id that was closed without success can be opened again, but if its
// close has not been flushed yet, the next FlushClosed still removes it.
void AchievementSystem::Open(int32_t id) {
    if (m_Achieved.count(id) != 0 || FindAchievement(id) == nullptr) {
        VoPrintf("Achievement type: %d\n", id);
        return;
    }
    m_Open.insert(id);
}

// Success is judged here, once: a repeated close changes nothing. The id stays in m_Open until
// FlushClosed, because a handler may call this while Dispatch is iterating that set and erasing
// the element would break the loop. Until then the achievement can still receive messages.
void AchievementSystem::Close(int32_t id) {
    if (m_Open.count(id) == 0 || m_Achieved.count(id) != 0 || m_Closed.count(id) != 0) return;
    if (FindAchievement(id)->HasSucceeded()) {
        m_Achieved.insert(id);
        m_PresentationQueue.insert(id);
    }
    m_Closed.insert(id);
}

void AchievementSystem::Dispatch(int32_t msg, int32_t arg) {
    // Handlers only close (never open) achievements, and closing leaves the open set alone.
    for (int32_t id : m_Open) {
        AchievementBase* achievement = FindAchievement(id);
        if (achievement->IsSubscribed(msg)) achievement->OnMsg(msg, arg);
    }
}

// The set is ordered, so with 14 waiting, a later 3 is shown first.
bool AchievementSystem::TakeNextPresentation() {
    if (m_PresentationQueue.empty()) return false;
    const auto first = m_PresentationQueue.begin();
    m_Current = FindAchievement(*first);
    m_PresentationQueue.erase(first);
    return true;
}

// When a presentation ends, the next one is taken on the following call, so at most one is handled
// per call.
void AchievementSystem::UpdatePresentation() {
    if (m_Current == nullptr) TakeNextPresentation();
    if (m_Current != nullptr && m_Current->Present()) m_Current = nullptr;
}

void AchievementSystem::FlushClosed() {
    for (int32_t id : m_Closed) m_Open.erase(id);
    m_Closed.clear();
}

void AchievementSystem::Main() {
    UpdatePresentation();
    FlushClosed();
}

// Being asked for the highest score is what marks a stage as played. Each stage is listed once, in
// the order of the requests, and the block at ACHIEVEMENT_COMMON is scored but not listed.
int32_t AchievementSystem::GetStageMaxScore(int32_t firstId) {
    const int32_t score = GetAchievementMaxScore(firstId);
    if (firstId == ACHIEVEMENT_COMMON) return score;
    const int32_t stage = GetAchievementStageIndex(firstId);
    if (std::find(m_PlayedStages.begin(), m_PlayedStages.end(), stage) == m_PlayedStages.end()) {
        m_PlayedStages.push_back(stage);
    }
    return score;
}

int32_t AchievementSystem::GetStageScore(int32_t firstId) const {
    return GetAchievementEarnedScore(firstId, m_Achieved);
}

// The one showing has already left the queue, so it is added separately and the count reaches 0
// only after it ends.
int32_t AchievementSystem::GetPresentationCount() const {
    return static_cast<int32_t>(m_PresentationQueue.size()) + (m_Current != nullptr ? 1 : 0);
}

void CreateAchievementSystem(MlTask* parent) {
    // The global is set only after the constructor returns, so the free functions do not reach the
    // new system while it is being built.
    g_AchievementSystem = new AchievementSystem(parent);
}

void OpenAchievement(int32_t id) {
    if (g_AchievementSystem != nullptr) g_AchievementSystem->Open(id);
}

void CloseAchievement(int32_t id) {
    if (g_AchievementSystem != nullptr) g_AchievementSystem->Close(id);
}

namespace {
void (*g_EventObserver)(int32_t, int32_t) = nullptr;
}  // namespace

void SetAchievementEventObserver(void (*observer)(int32_t msg, int32_t arg)) {
    g_EventObserver = observer;
}

void RaiseAchievementEvent(int32_t msg, int32_t arg) {
    // The observer is called before any achievement handles the message, so it sees the state from
    // before the event.
    if (g_EventObserver != nullptr) g_EventObserver(msg, arg);
    if (g_AchievementSystem != nullptr) g_AchievementSystem->Dispatch(msg, arg);
}

void SendAchievementMsg(int32_t msg) {
    RaiseAchievementEvent(msg, 0);
}

int32_t GetAchievementStageMaxScore(int32_t stageIndex) {
    if (g_AchievementSystem == nullptr) return 0;
    return g_AchievementSystem->GetStageMaxScore(GetAchievementStageFirstId(stageIndex));
}

int32_t GetAchievementStageScore(int32_t stageIndex) {
    if (g_AchievementSystem == nullptr) return 0;
    return g_AchievementSystem->GetStageScore(GetAchievementStageFirstId(stageIndex));
}

// Uses the plain score function instead of GetStageMaxScore, so summing does not touch the list it
// walks. After requests for stages 0 and 2 it adds blocks 1 and 55; before any request it is 0.
int32_t GetAchievementTotalMaxScore() {
    if (g_AchievementSystem == nullptr) return 0;
    int32_t total = 0;
    for (int32_t stage : g_AchievementSystem->GetPlayedStages()) {
        total = AddWrapped(total, GetAchievementMaxScore(GetAchievementStageFirstId(stage)));
    }
    return total;
}

int32_t GetAchievementTotalScore() {
    if (g_AchievementSystem == nullptr) return 0;
    int32_t total = 0;
    for (int32_t stage : g_AchievementSystem->GetPlayedStages()) {
        total = AddWrapped(total, g_AchievementSystem->GetStageScore(GetAchievementStageFirstId(stage)));
    }
    return total;
}

bool IsAchievementPresenting() {
    return g_AchievementSystem != nullptr && g_AchievementSystem->GetPresentationCount() != 0;
}
