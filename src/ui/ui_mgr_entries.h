// The UIMgr_ entry points: every other area and the script bindings reach the UI manager through
// them. Without the manager each does nothing or answers its default (as a rule 0); those behind a
// script function also do nothing while the stage-script checker runs.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/d3d9/d3dx_math.h"
#include "ui/ui_game_calls.h"
#include "ui/ui_mgr_services.h"

class AttackMarkUpdater;
class UIAttackMarkBase;

// Script-facing.
void UIMgr_PlayMovieBG();
void UIMgr_StopMovieBG();
void UIMgr_ScreenFadeIn(float speed, int32_t hold);
void UIMgr_ScreenFadeOut(float speed, int32_t hold);
void UIMgr_ScreenWhite(bool flag, float speed, int32_t hold);
void UIMgr_CreateAutoUI(int32_t type, int32_t grade1, int32_t grade2, int32_t icon, float speed, int32_t hold);
int32_t UIMgr_CreateIntro(int32_t kind, float time);
void UIMgr_CheckShockWaveIntro();
bool UIMgr_IntroIsShow(int32_t kind);
void UIMgr_CreateCoBattle(int32_t kind, bool flag, int32_t a, int32_t b, float x);
void UIMgr_CreateRolloutUI(float hold);
void UIMgr_StartStaffroll(bool flag);
bool UIMgr_IsStaffrollUIEnd();
void UIMgr_SetBossHPGaugeDisp(bool flag);
void UIMgr_SetPlayerInfoDisp(bool flag);
void UIMgr_ShowSpaceMask(bool flag);
void UIMgr_DebugDrawString(const char* text, float x, float y, float a, float b);

// Display flags and HUD groups.
int32_t UIMgr_IsDispEnabled(int32_t index);
int32_t UIMgr_EnableDisp(int32_t index);
int32_t UIMgr_DisableDisp(int32_t index);
void UIMgr_SetPlayerHudDisp(int32_t flag);
void UIMgr_SetBossHPGaugeDispDirect(int32_t flag);
void UIMgr_SetHudHook(int32_t value);

// Manager-wide.
int32_t UIMgr_Exists();
void UIMgr_ResetCharacterIntroFlags();

// Aim reticles (player 0 or 1).
int32_t UIMgr_CreateShootPoint(int32_t player);
int32_t UIMgr_DestroyShootPoint(int32_t player);
int32_t UIMgr_GetShootPointPos(float out[4], int32_t player);
int32_t UIMgr_SetShootPointType(int32_t player, int32_t type);
int32_t UIMgr_SetShootPointFlag(int32_t player, int32_t value);
int32_t UIMgr_SetShootPointFrame(int32_t player, float frame);
int32_t UIMgr_SetShootPointTimer(int32_t player, float time);
int32_t UIMgr_SetShootPointScale(int32_t player, float scale);
// The reticle's lock value (negative: the default, -1); -1 without the reticle.
int32_t UIMgr_SetShootPointLock(int32_t player, int32_t value);
int32_t UIMgr_GetShootPointLock(int32_t player);
void UIMgr_SetLockOnFrame(int32_t marker, int32_t player, float frame);
void UIMgr_SetLockOnPos(int32_t marker, int32_t player, float x, float y);
void UIMgr_SetLockOnScale(int32_t marker, int32_t player, float scale);
void UIMgr_SetSubCursorFrame(int32_t cursor, int32_t player, float frame);
void UIMgr_SetSubCursorPos(int32_t cursor, int32_t player, float x, float y);
void UIMgr_SetSubCursorScale(int32_t cursor, int32_t player, float scale);

// Screens and panels.
int32_t UIMgr_DestroyContinueCount();
int32_t UIMgr_CreateNameEntry(int32_t side);
int32_t UIMgr_DestroyNameEntry();
int32_t UIMgr_IsNameEntryEnd();
// Each record (null to skip) receives three int32_t character indices, -1 for a space.
int32_t UIMgr_GetNameEntryResult(void* player1, void* player2);
int32_t UIMgr_CreateFinalResult(int32_t side);
int32_t UIMgr_DestroyFinalResult();
int32_t UIMgr_IsFinalResultEnd();
void UIMgr_CreateStaffroll(int32_t flag);
int32_t UIMgr_IsStaffrollEnd();
int32_t UIMgr_EnablePressStartToSkip(int32_t flag);
void UIMgr_CreateCharacterInfo(int32_t index, float x, float y, float hold);
void UIMgr_DestroyCharacterInfo();
// Kinds other than 0 and 1 add nothing.
void UIMgr_CreateDecMarker(int32_t kind, float x);
int32_t UIMgr_CreateRollout(float hold);
int32_t UIMgr_CreateDamageMark(int32_t kind, float x, float y, float angle, float scale);
void UIMgr_ShowPointsPopup(int32_t points, float x, float y);
void UIMgr_CreateEnergyStock();
int32_t UIMgr_SetEnergyStockCount(int32_t count);
void UIMgr_SetEnergyStockVisible(int32_t flag);

// Auto panels, fades and intros.
int32_t UIMgr_CreateAutoPanel(int32_t kind, int32_t grade1, int32_t grade2, int32_t icon, int32_t direction,
                              float speed, float hold);
void UIMgr_ScreenFadeInDirect(float speed, int32_t hold);
void UIMgr_ScreenFadeOutDirect(float speed, int32_t hold);
void UIMgr_ScreenWhiteDirect(int32_t flag, float speed, int32_t hold);
int32_t UIMgr_IsAutoUIExist(int32_t kind);
int32_t UIMgr_DestroyAutoUI(int32_t kind);
bool UIMgr_IsIntroShown(int32_t kind);

// Attack-mark widgets.
int32_t UIMgr_CreateAttackMarkFlash(AttackMarkUpdater* updater, int32_t count);
UIAttackMarkBase* UIMgr_CreateAttackMarkGauge(AttackMarkUpdater* updater, int32_t count);
int32_t UIMgr_CreateAttackMarkFadeIn(AttackMarkUpdater* updater);
int32_t UIMgr_CreateAttackMarkNone(AttackMarkUpdater* updater);
void UIMgr_GetAttackMarkPositions(std::vector<D3DXVECTOR4>* positions);
// The world positions (x, y, z, 1) of the same widgets, for aiming at them in 3D.
void UIMgr_GetAttackMarkWorldPositions(std::vector<D3DXVECTOR4>* positions);

// The selection panel that nothing fills.
int32_t UIMgr_IsSelectPanelState1();
int32_t UIMgr_IsSelectPanelState2();
int32_t UIMgr_DestroySelectPanel();
int32_t UIMgr_DestroySelectPanel2();
int32_t UIMgr_UpdateSelectPanel();

// The small panels' script entry points; unlike the other script-facing ones they work while the
// stage-script checker runs.
void UI_CreateCharacterInfo(int32_t index, float x, float y, float hold);
void UI_DestroyCharacterInfo();
void UI_CreateDecMarker(int32_t kind, float x);
void UI_EnablePressStartToSkip(int32_t flag);

// Other names callers use for the same operations.
inline int32_t UIMgr_IsNameEntryFinished() { return UIMgr_IsNameEntryEnd(); }
inline int32_t UIMgr_IsFinalResultFinished() { return UIMgr_IsFinalResultEnd(); }
inline int32_t UIMgr_DestroyLoadingWidget() { return UIMgr_DestroySelectPanel(); }
inline void UIMgr_ShowScorePopup(int32_t points, float x, float y) { UIMgr_ShowPointsPopup(points, x, y); }
inline int32_t UIMgr_SetPickedItemCount(int32_t count) { return UIMgr_SetEnergyStockCount(count); }
inline int32_t UIMgr_ShowDamageEffect(int32_t kind, float x, float y, float angle, float scale) {
    return UIMgr_CreateDamageMark(kind, x, y, angle, scale);
}
