/*
 * Holds the default view and the pointer that CabinetMode() dereferences on each call, so an
 * installed view takes over from the next call on.
 */
#include "cabinet/mode/cabinet_mode_view.h"

#include "game/mode_ctrl.h"

namespace {
CabinetModeView g_DefaultModeView;
CabinetModeView* g_ModeView = &g_DefaultModeView;
}  // namespace

int32_t CabinetModeView::GetMode() {
    return ModeCtrl_GetMode();
}

bool CabinetModeView::IsGameMode() {
    return ModeCtrl_IsGameMode();
}

bool CabinetModeView::IsAttractMode(int32_t includeTitle) {
    return ModeCtrl_IsAttractMode(includeTitle != 0);
}

bool CabinetModeView::IsChangePending() {
    return ModeCtrl_IsChangePending();
}

void CabinetModeView::RequestMode(int32_t mode) {
    ModeCtrl_RequestMode(mode);
}

void CabinetModeView::SetCreditEntry(int32_t flag) {
    ModeCtrl_SetCreditEntry(flag);
}

CabinetModeView& CabinetMode() {
    return *g_ModeView;
}

// Only the pointer is kept, so the caller owns the view and must install null before destroying
// it.
void CabinetMode_Install(CabinetModeView* view) {
    g_ModeView = view != nullptr ? view : &g_DefaultModeView;
}
