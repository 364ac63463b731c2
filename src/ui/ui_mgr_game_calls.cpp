/*
 * Implements the game manager's UI interface on top of the UIMgr_ functions. Calls with a matching
 * function simply forward to it and drop results the interface has no use for; the continue count,
 * the name letters and the reticle state and type go to the widget itself after a null test.
 * Without the manager or the widget, commands are ignored.
 */
#include "ui/ui_mgr_game_calls.h"

#include "ui/screens/ui_final_result.h"
#include "ui/screens/ui_name_entry.h"
#include "ui/ui_continue_count.h"
#include "ui/ui_mgr.h"
#include "ui/ui_mgr_entries.h"
#include "ui/ui_pending_widgets.h"

void UIMgrGameCalls::EnableDisp(int32_t display, int32_t flag) {
    if (flag != 0) UIMgr_EnableDisp(display);
    else UIMgr_DisableDisp(display);
}

// A count already running is deleted and replaced by a new one.
void UIMgrGameCalls::CreateContinueCount(int32_t player) {
    if (g_CUIMgr != nullptr) g_CUIMgr->CreateContinueCount(player);
}

void UIMgrGameCalls::SetContinueCount(float value) {
    UIContinueCount* count = g_CUIMgr != nullptr ? g_CUIMgr->GetContinueCount() : nullptr;
    if (count != nullptr) count->SetTime(value);
}

// The seconds argument is ignored; Restart takes no value.
void UIMgrGameCalls::RestartContinueCount(int32_t) {
    UIContinueCount* count = g_CUIMgr != nullptr ? g_CUIMgr->GetContinueCount() : nullptr;
    if (count != nullptr) count->Restart();
}

void UIMgrGameCalls::RemoveContinueCount() { UIMgr_DestroyContinueCount(); }
void UIMgrGameCalls::CreateFinalResult(int32_t side, int32_t) { UIMgr_CreateFinalResult(side); }
int32_t UIMgrGameCalls::IsFinalResultDone() { return UIMgr_IsFinalResultEnd(); }
// Read from a global, not from the screen, so it does not need the result screen to exist.
int32_t UIMgrGameCalls::GetFinalResultPercentage() { return g_finalAchievementRate; }
void UIMgrGameCalls::RemoveFinalResult() { UIMgr_DestroyFinalResult(); }
void UIMgrGameCalls::CreateNameEntry(int32_t side) { UIMgr_CreateNameEntry(side); }
int32_t UIMgrGameCalls::IsNameEntryDone() { return UIMgr_IsNameEntryEnd(); }

// Letters 0 to 2 are the first player's and 3 to 5 the second's. Without a name entry the base
// class supplies the answer.
void UIMgrGameCalls::GetNameEntryNames(int32_t letters[6]) {
    UINameEntry* entry = g_CUIMgr != nullptr ? g_CUIMgr->GetNameEntry() : nullptr;
    if (entry != nullptr) entry->GetNames(letters, letters + 3);
    else UIGameCalls::GetNameEntryNames(letters);
}
void UIMgrGameCalls::RemoveNameEntry() { UIMgr_DestroyNameEntry(); }
void UIMgrGameCalls::CreatePipCounter() { UIMgr_CreateEnergyStock(); }
// Sets the stock's value flag, not its count.
void UIMgrGameCalls::SetPipCounterValue(int32_t value) { UIMgr_SetEnergyStockVisible(value); }
void UIMgrGameCalls::Clear() { UIMgr_ClearAll(); }
// Goes through the script-facing stop, so it has no effect while the checker runs.
void UIMgrGameCalls::ResetForAttract() { UIMgr_StopMovieBG(); }
void UIMgrGameCalls::ResetScreenValues() { UIMgr_ResetCharacterIntroFlags(); }
// The second argument becomes the fade's hold time; the panel kind itself is fixed.
void UIMgrGameCalls::QueueScreenFx(float value, int32_t kind) { UIMgr_ScreenFadeInDirect(value, kind); }
void UIMgrGameCalls::RemoveLoading() { UIMgr_DestroySelectPanel(); }

void UIMgrGameCalls::SetShootPointState(int32_t player, int32_t state) {
    UIShootPoint* shootPoint = g_CUIMgr != nullptr ? g_CUIMgr->GetShootPoint(player) : nullptr;
    if (shootPoint != nullptr) shootPoint->SetState(state);
}

int32_t UIMgrGameCalls::SetShootPointType(int32_t player, int32_t type) {
    UIShootPoint* shootPoint = g_CUIMgr != nullptr ? g_CUIMgr->GetShootPoint(player) : nullptr;
    if (shootPoint == nullptr) return 0;
    shootPoint->SetType(type);
    return 1;
}
