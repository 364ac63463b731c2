/*
 * Passes UI requests from the game on to whichever UIGameCalls object is installed. The pointer
 * starts at a plain base-class object whose methods do nothing or return fixed answers, so the
 * forwarding functions need no null check. CUIMgr installs its own target at the end of its
 * constructor and passes null in its destructor, which brings the base object back.
 */
#include "ui/ui_game_calls.h"

#include "ui/intro/ui_intro_state.h"
#include "ui/screens/ui_co_battle.h"
#include "ui/ui_small_panels.h"

namespace {
UIGameCalls g_UIGameNoManager;
UIGameCalls* g_UIGameCalls = &g_UIGameNoManager;
}  // namespace

// Holds the pointer without owning it: a target must be replaced here before it is destroyed, or
// the next UIMgr_ call goes through a dangling pointer.
void UIMgr_SetGameCalls(UIGameCalls* calls) {
    g_UIGameCalls = calls != nullptr ? calls : &g_UIGameNoManager;
}

UIGameCalls* UIMgr_GetGameCalls() { return g_UIGameCalls; }

void UIMgr_EnableDisp(int32_t display, int32_t flag) { g_UIGameCalls->EnableDisp(display, flag); }
void UIMgr_CreateContinueCount(int32_t player) { g_UIGameCalls->CreateContinueCount(player); }
void UIMgr_SetContinueCount(float value) { g_UIGameCalls->SetContinueCount(value); }
void UIMgr_RestartContinueCount(int32_t seconds) { g_UIGameCalls->RestartContinueCount(seconds); }
void UIMgr_RemoveContinueCount() { g_UIGameCalls->RemoveContinueCount(); }
void UIMgr_CreateFinalResult(int32_t side, int32_t kind) { g_UIGameCalls->CreateFinalResult(side, kind); }
int32_t UIMgr_IsFinalResultDone() { return g_UIGameCalls->IsFinalResultDone(); }
int32_t UIMgr_GetFinalResultPercentage() { return g_UIGameCalls->GetFinalResultPercentage(); }
void UIMgr_RemoveFinalResult() { g_UIGameCalls->RemoveFinalResult(); }
void UIMgr_CreateGameNameEntry(int32_t side) { g_UIGameCalls->CreateNameEntry(side); }
int32_t UIMgr_IsNameEntryDone() { return g_UIGameCalls->IsNameEntryDone(); }
// letters needs room for six values; the base object fills all six with -1.
void UIMgr_GetNameEntryNames(int32_t letters[6]) { g_UIGameCalls->GetNameEntryNames(letters); }
void UIMgr_RemoveNameEntry() { g_UIGameCalls->RemoveNameEntry(); }
void UIMgr_CreatePipCounter() { g_UIGameCalls->CreatePipCounter(); }
void UIMgr_SetPipCounterValue(int32_t value) { g_UIGameCalls->SetPipCounterValue(value); }
void UIMgr_Clear() { g_UIGameCalls->Clear(); }
void UIMgr_ResetForAttract() { g_UIGameCalls->ResetForAttract(); }
void UIScreens_ResetValues() {
    // The once-per-game globals reset even while no manager is there.
    UI_ResetCharacterInfoShown();
    UI_ResetCoBattleIntroShown();
    UIIntro_ResetValues();
    // This last step goes through the target, so without a manager it does nothing.
    g_UIGameCalls->ResetScreenValues();
}
void UIMgr_QueueScreenFx(float value, int32_t kind) { g_UIGameCalls->QueueScreenFx(value, kind); }
void UIMgr_RemoveLoading() { g_UIGameCalls->RemoveLoading(); }
void UIMgr_SetShootPointState(int32_t player, int32_t state) { g_UIGameCalls->SetShootPointState(player, state); }
int32_t UIMgr_SetShootPointType(int32_t player, int32_t type) { return g_UIGameCalls->SetShootPointType(player, type); }
