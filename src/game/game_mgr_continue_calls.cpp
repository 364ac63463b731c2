/*
 * Forwards the continue calls to the one installed object; with none installed, the setters drop
 * their value and the queries answer false.
 */
#include "game/game_mgr_continue_calls.h"

namespace {
// Not owned: it must be reset or replaced before the installed object is destroyed.
GmMgrContinueCalls* g_ContinueCalls = nullptr;
}  // namespace

void GmMgr_SetContinueCalls(GmMgrContinueCalls* calls) { g_ContinueCalls = calls; }
GmMgrContinueCalls* GmMgr_GetContinueCalls() { return g_ContinueCalls; }

void GmMgr_SetContinueFlagA(int32_t value) {
    if (g_ContinueCalls != nullptr) g_ContinueCalls->SetContinueFlagA(value);
}

void GmMgr_SetContinueFlagB(int32_t value) {
    if (g_ContinueCalls != nullptr) g_ContinueCalls->SetContinueFlagB(value);
}

bool GmMgr_IsContinueSkip() { return g_ContinueCalls != nullptr && g_ContinueCalls->IsContinueSkip(); }

bool GmMgr_HasItemRecord() { return g_ContinueCalls != nullptr && g_ContinueCalls->HasItemRecord(); }
