// The UI manager's screens and widgets the game manager opens during a game. The UI manager
// registers itself as the target; without it commands do nothing and the screens count as
// finished at once, so no game state waits on a UI that does not exist.
#pragma once

#include <cstdint>

class UIGameCalls {
public:
    virtual ~UIGameCalls() = default;
    virtual void EnableDisp(int32_t /*display*/, int32_t /*flag*/) {}
    virtual void CreateContinueCount(int32_t /*player*/) {}
    virtual void SetContinueCount(float /*value*/) {}
    virtual void RestartContinueCount(int32_t /*seconds*/) {}
    virtual void RemoveContinueCount() {}
    virtual void CreateFinalResult(int32_t /*side*/, int32_t /*kind*/) {}
    virtual int32_t IsFinalResultDone() { return 1; }
    virtual int32_t GetFinalResultPercentage() { return 0; }
    virtual void RemoveFinalResult() {}
    virtual void CreateNameEntry(int32_t /*side*/) {}
    virtual int32_t IsNameEntryDone() { return 1; }
    // Three letters of player 1 then three of player 2; -1 for a letter not entered.
    virtual void GetNameEntryNames(int32_t letters[6]) {
        for (int32_t i = 0; i < 6; ++i) letters[i] = -1;
    }
    virtual void RemoveNameEntry() {}
    virtual void CreatePipCounter() {}
    virtual void SetPipCounterValue(int32_t /*value*/) {}
    virtual void Clear() {}
    virtual void ResetForAttract() {}
    virtual void ResetScreenValues() {}
    virtual void QueueScreenFx(float /*value*/, int32_t /*kind*/) {}
    virtual void RemoveLoading() {}
    virtual void SetShootPointState(int32_t /*player*/, int32_t /*state*/) {}
    // 1 when the player has a reticle (its type set), else 0.
    virtual int32_t SetShootPointType(int32_t /*player*/, int32_t /*type*/) { return 0; }
};

void UIMgr_SetGameCalls(UIGameCalls* calls);
UIGameCalls* UIMgr_GetGameCalls();  // the installed target; the no-manager answers without one

void UIMgr_EnableDisp(int32_t display, int32_t flag);
void UIMgr_CreateContinueCount(int32_t player);
// The shown countdown; -1 switches the widget to its game-over form.
void UIMgr_SetContinueCount(float value);
void UIMgr_RemoveContinueCount();
// A credit added during the countdown: the widget counts again from `seconds`.
void UIMgr_RestartContinueCount(int32_t seconds);
void UIMgr_CreateFinalResult(int32_t side, int32_t kind);
int32_t UIMgr_IsFinalResultDone();
int32_t UIMgr_GetFinalResultPercentage();
void UIMgr_RemoveFinalResult();
void UIMgr_CreateGameNameEntry(int32_t side);
int32_t UIMgr_IsNameEntryDone();
void UIMgr_GetNameEntryNames(int32_t letters[6]);
void UIMgr_RemoveNameEntry();
void UIMgr_CreatePipCounter();
void UIMgr_SetPipCounterValue(int32_t value);
void UIMgr_Clear();
void UIMgr_ResetForAttract();
void UIScreens_ResetValues();
void UIMgr_QueueScreenFx(float value, int32_t kind);
void UIMgr_RemoveLoading();
void UIMgr_SetShootPointState(int32_t player, int32_t state);
// The reticle's sprite set by weapon type (0-8); 1 when the player has a reticle, else 0.
int32_t UIMgr_SetShootPointType(int32_t player, int32_t type);
