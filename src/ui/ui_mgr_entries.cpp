/*
 * Gives the rest of the program plain functions that act on the single manager in g_CUIMgr.
 * Script-facing calls fetch the manager through UIMgrForScript, which also hides it while the
 * checker runs; the others test g_CUIMgr themselves. Several script calls then pass on to an
 * ungated twin further down, so game code can use the same operation without the checker test.
 * Calls about one screen or reticle need a second null test, since the manager may exist without
 * that widget. Widgets allocated here are handed straight to the manager's lists, so the manager
 * test has to come before the new.
 */
#include "ui/ui_mgr_entries.h"

#include "app/frame_timer.h"
#include "game/game_mgr_services.h"
#include "game/game_pip_counter.h"
#include "objects/attack_mark/attack_mark_clock.h"
#include "player/player_game_calls.h"
#include "player/player_mgr_services.h"
#include "script/check/check_stage_script_mgr.h"
#include "ui/screens/ui_final_result.h"
#include "ui/screens/ui_name_entry.h"
#include "ui/screens/ui_staffroll.h"
#include "ui/ui_continue_count.h"
#include "ui/ui_mgr.h"
#include "ui/ui_pending_widgets.h"
#include "ui/ui_slots.h"
#include "ui/ui_small_panels.h"

namespace {

// The manager for a script-facing entry point: none while the stage-script checker runs.
CUIMgr* UIMgrForScript() { return CheckStageScriptMgr_IsEnabled() ? nullptr : g_CUIMgr; }

// Null has three causes that callers cannot tell apart: no manager, a player other than 0 or 1, or
// a reticle that was not created.
UIShootPoint* UIMgrShootPoint(int32_t player) { return g_CUIMgr != nullptr ? g_CUIMgr->GetShootPoint(player) : nullptr; }

// Display indices that go with the player info. The HUD group below is the same set plus 4 and 5,
// so a change to one usually concerns both.
constexpr int32_t kUIMgrPlayerInfoGroup[] = {7, 2, 3, 8};
constexpr int32_t kUIMgrPlayerHudGroup[] = {7, 2, 3, 4, 5, 8};
constexpr int32_t kUIMgrSpaceMaskSlot = 629;

}  // namespace

// The parent counts only when a manager has to be made; an existing one is returned as it is, not
// moved under the new parent.
MlTask* UIMgr_Create(MlTask* parent) { return g_CUIMgr != nullptr ? g_CUIMgr : new CUIMgr(parent); }

int32_t UIMgr_ClearAll() {
    if (g_CUIMgr == nullptr) return 0;
    // Runs only when there is a manager, and before the widgets are cleared; without a manager the
    // attack-mark clock is left as it was.
    AttackMark_SetClock(SpeederNOGS::GetInstance());
    return g_CUIMgr->ClearAll();
}

// Calls the function whose name differs only in the lower-case r of Staffroll, passing the
// argument as its flag. Null comes back whether or not a manager took the request, so the result
// says nothing about success.
MlTask* UIMgr_CreateStaffRoll(MlTask*, int32_t argument) {
    UIMgr_CreateStaffroll(argument);
    return nullptr;
}


// These two queries do not go through UIMgrForScript, so they report the movie state even while
// the checker runs.
int32_t UIMgr_IsPlayMovieBG() { return g_CUIMgr != nullptr ? g_CUIMgr->IsMovieBGActive() : 0; }
int32_t UIMgr_GetPlayMovieCnt() { return g_CUIMgr != nullptr ? g_CUIMgr->GetMovieBGCount() : 0; }

void UIMgr_PlayMovieBG() {
    if (CUIMgr* mgr = UIMgrForScript()) mgr->StartMovieBG();
}

void UIMgr_StopMovieBG() {
    if (CUIMgr* mgr = UIMgrForScript()) mgr->StopMovieBG();
}

void UIMgr_ScreenFadeIn(float speed, int32_t hold) {
    // The pointer is only tested here; the Direct twin looks at g_CUIMgr again by itself.
    if (UIMgrForScript() != nullptr) UIMgr_ScreenFadeInDirect(speed, hold);
}

void UIMgr_ScreenFadeOut(float speed, int32_t hold) {
    if (UIMgrForScript() != nullptr) UIMgr_ScreenFadeOutDirect(speed, hold);
}

void UIMgr_ScreenWhite(bool flag, float speed, int32_t hold) {
    if (UIMgrForScript() != nullptr) UIMgr_ScreenWhiteDirect(flag ? 1 : 0, speed, hold);
}

// Maps the script's type to a panel kind: 0 gives 4, 1 gives 5 and 2 gives 7, with direction 0.
// The range test also keeps the index inside the three-entry table.
void UIMgr_CreateAutoUI(int32_t type, int32_t grade1, int32_t grade2, int32_t icon, float speed, int32_t hold) {
    CUIMgr* mgr = UIMgrForScript();
    if (mgr == nullptr || type < 0 || type > 2) return;
    const int32_t kinds[3] = {4, 5, 7};
    mgr->CreateAutoPanel(kinds[type], grade1, grade2, icon, 0, speed, static_cast<float>(hold));
}

// 1 means the request reached the manager, not that an intro appeared: kind 0 without energy
// stock, for instance, adds nothing and still answers 1.
int32_t UIMgr_CreateIntro(int32_t kind, float time) {
    CUIMgr* mgr = UIMgrForScript();
    if (mgr == nullptr) return 0;
    mgr->CreateIntro(kind, time);
    return 1;
}

void UIMgr_CheckShockWaveIntro() {
    // Kind 4 is added only when the weapon manager reports a non-zero energy stock, so this can
    // quietly do nothing.
    if (CUIMgr* mgr = UIMgrForScript()) mgr->CreateIntro(4, 300.0f);
}

// Same question as UIMgr_IsIntroShown, but it answers false while the checker runs.
bool UIMgr_IntroIsShow(int32_t kind) {
    CUIMgr* mgr = UIMgrForScript();
    return mgr != nullptr && mgr->IsIntroShown(kind);
}

bool UIMgr_IsIntroShown(int32_t kind) { return g_CUIMgr != nullptr && g_CUIMgr->IsIntroShown(kind); }

void UIMgr_CreateCoBattle(int32_t kind, bool flag, int32_t a, int32_t b, float x) {
    if (CUIMgr* mgr = UIMgrForScript()) mgr->CreateCoBattle(kind, flag, a, b, x);
}

void UIMgr_CreateRolloutUI(float hold) {
    if (UIMgrForScript() != nullptr) UIMgr_CreateRollout(hold);
}

void UIMgr_StartStaffroll(bool flag) {
    // Auto play also refuses the roll. UIMgr_IsStaffrollUIEnd has to answer true in that case, so
    // keep the two conditions in step.
    if (UIMgrForScript() == nullptr || GmMgr_IsAutoPlay()) return;
    UIMgr_CreateStaffroll(flag ? 1 : 0);
}

bool UIMgr_IsStaffrollUIEnd() {
    // Answers true at once where the start above is refused for the checker or auto play, so a
    // script that waits for the end does not wait on a roll it never got.
    if (CheckStageScriptMgr_IsEnabled() || GmMgr_IsAutoPlay()) return true;
    return UIMgr_IsStaffrollEnd() != 0;
}

void UIMgr_SetBossHPGaugeDisp(bool flag) {
    if (UIMgrForScript() != nullptr) UIMgr_SetBossHPGaugeDispDirect(flag ? 1 : 0);
}

// Switches two separate things together: the display flags of the info group in the manager, then
// the HP gauges of both players, which are reached through PlayerMgr and not through a display
// index.
void UIMgr_SetPlayerInfoDisp(bool flag) {
    if (UIMgrForScript() == nullptr) return;
    for (int32_t index : kUIMgrPlayerInfoGroup) {
        if (flag) UIMgr_EnableDisp(index);
        else UIMgr_DisableDisp(index);
    }
    for (int32_t player = 0; player < 2; ++player) {
        if (flag) PlayerMgr_RefreshHPGauge(player);
        else PlayerMgr_CloseHPGauge(player);
    }
}

// Works on the UI slots alone, so it needs no manager.
void UIMgr_ShowSpaceMask(bool flag) {
    if (flag) ui::CreateStopSlot(kUIMgrSpaceMaskSlot, 2);
    else ui::Slots().ReleaseSlot(kUIMgrSpaceMaskSlot);
}

// Accepts the call and draws nothing.
void UIMgr_DebugDrawString(const char*, float, float, float, float) {}

int32_t UIMgr_IsDispEnabled(int32_t index) { return g_CUIMgr != nullptr ? g_CUIMgr->IsDispEnabled(index) : 0; }
// Enable and disable are one SetDisp call with 1 or 0, and its result is passed back unchanged.
int32_t UIMgr_EnableDisp(int32_t index) { return g_CUIMgr != nullptr ? g_CUIMgr->SetDisp(index, 1) : 0; }
int32_t UIMgr_DisableDisp(int32_t index) { return g_CUIMgr != nullptr ? g_CUIMgr->SetDisp(index, 0) : 0; }

// Unlike UIMgr_SetPlayerInfoDisp this one has no checker test, covers displays 4 and 5 as well,
// and leaves the PlayerMgr gauges alone.
void UIMgr_SetPlayerHudDisp(int32_t flag) {
    for (int32_t index : kUIMgrPlayerHudGroup) {
        if (flag != 0) UIMgr_EnableDisp(index);
        else UIMgr_DisableDisp(index);
    }
}

// Display 6 belongs to neither player group, so hiding the player HUD does not touch this flag,
// and the reverse.
void UIMgr_SetBossHPGaugeDispDirect(int32_t flag) {
    if (flag != 0) UIMgr_EnableDisp(6);
    else UIMgr_DisableDisp(6);
}

void UIMgr_SetHudHook(int32_t) {}

int32_t UIMgr_Exists() { return g_CUIMgr != nullptr ? 1 : 0; }

void UIMgr_ResetCharacterIntroFlags() {
    if (g_CUIMgr != nullptr) g_CUIMgr->ResetCharacterIntroFlags();
}

// 0 also covers a player outside 0 and 1 and a player who already has a reticle; the existing one
// is kept.
int32_t UIMgr_CreateShootPoint(int32_t player) { return g_CUIMgr != nullptr ? g_CUIMgr->CreateShootPoint(player) : 0; }

// 1 only says that a manager exists; it is returned even when the player had no reticle to delete.
int32_t UIMgr_DestroyShootPoint(int32_t player) {
    if (g_CUIMgr == nullptr) return 0;
    g_CUIMgr->DestroyShootPoint(player);
    return 1;
}

// On 0 the output array is left untouched, so the caller must not read it without checking the
// result.
int32_t UIMgr_GetShootPointPos(float out[4], int32_t player) {
    UIShootPoint* shootPoint = UIMgrShootPoint(player);
    if (shootPoint == nullptr || out == nullptr) return 0;
    const UIShootPoint::Position position = shootPoint->GetPosition();
    for (int32_t i = 0; i < 4; ++i) out[i] = position.value[i];
    return 1;
}

// The reticle setters: 1 when the player has a reticle, else 0 and nothing set.
#define UI_MGR_SHOOT_POINT_SETTER(Name, Type, Method)          \
    int32_t Name(int32_t player, Type value) {                  \
        UIShootPoint* shootPoint = UIMgrShootPoint(player);     \
        if (shootPoint == nullptr) return 0;                    \
        shootPoint->Method(value);                              \
        return 1;                                               \
    }
// Each line expands to a whole function. The type must match the declaration in the header, and
// the last argument names the UIShootPoint method that receives the value.
UI_MGR_SHOOT_POINT_SETTER(UIMgr_SetShootPointFlag, int32_t, SetFlag)
UI_MGR_SHOOT_POINT_SETTER(UIMgr_SetShootPointFrame, float, SetFrame)
UI_MGR_SHOOT_POINT_SETTER(UIMgr_SetShootPointTimer, float, SetTimer)
UI_MGR_SHOOT_POINT_SETTER(UIMgr_SetShootPointScale, float, SetScale)
UI_MGR_SHOOT_POINT_SETTER(UIMgr_SetShootPointLock, int32_t, SetLock)
#undef UI_MGR_SHOOT_POINT_SETTER

int32_t UIMgr_GetShootPointLock(int32_t player) {
    const UIShootPoint* shootPoint = UIMgrShootPoint(player);
    return shootPoint != nullptr ? shootPoint->GetLock() : -1;
}

// In this group the marker or cursor comes first and the player second, the reverse of the setters
// above. Both are int32_t, so swapped arguments still compile. Without a reticle the call is
// dropped and the caller is not told.
void UIMgr_SetLockOnFrame(int32_t marker, int32_t player, float frame) {
    if (UIShootPoint* shootPoint = UIMgrShootPoint(player)) shootPoint->SetLockOnFrame(marker, frame);
}
void UIMgr_SetLockOnPos(int32_t marker, int32_t player, float x, float y) {
    if (UIShootPoint* shootPoint = UIMgrShootPoint(player)) shootPoint->SetLockOnPos(marker, x, y);
}
void UIMgr_SetLockOnScale(int32_t marker, int32_t player, float scale) {
    if (UIShootPoint* shootPoint = UIMgrShootPoint(player)) shootPoint->SetLockOnScale(marker, scale);
}
void UIMgr_SetSubCursorFrame(int32_t cursor, int32_t player, float frame) {
    if (UIShootPoint* shootPoint = UIMgrShootPoint(player)) shootPoint->SetSubCursorFrame(cursor, frame);
}
void UIMgr_SetSubCursorPos(int32_t cursor, int32_t player, float x, float y) {
    if (UIShootPoint* shootPoint = UIMgrShootPoint(player)) shootPoint->SetSubCursorPos(cursor, x, y);
}
void UIMgr_SetSubCursorScale(int32_t cursor, int32_t player, float scale) {
    if (UIShootPoint* shootPoint = UIMgrShootPoint(player)) shootPoint->SetSubCursorScale(cursor, scale);
}

int32_t UIMgr_DestroyContinueCount() {
    if (g_CUIMgr == nullptr) return 0;
    g_CUIMgr->DestroyContinueCount();
    return 1;
}

int32_t UIMgr_CreateNameEntry(int32_t side) {
    if (g_CUIMgr == nullptr) return 0;
    g_CUIMgr->CreateNameEntry(side);
    return 1;
}

int32_t UIMgr_DestroyNameEntry() {
    if (g_CUIMgr == nullptr) return 0;
    g_CUIMgr->DestroyNameEntry();
    return 1;
}

// 0 stands for both "still running" and "no name entry", so a caller that waits for 1 must have
// created the screen first.
int32_t UIMgr_IsNameEntryEnd() {
    UINameEntry* entry = g_CUIMgr != nullptr ? g_CUIMgr->GetNameEntry() : nullptr;
    return entry != nullptr ? entry->IsFinished() : 0;
}

// The casts give the untyped records their int32_t type back, so callers must pass int32_t
// storage. With no name entry the result is 0 and neither record is written.
int32_t UIMgr_GetNameEntryResult(void* player1, void* player2) {
    UINameEntry* entry = g_CUIMgr != nullptr ? g_CUIMgr->GetNameEntry() : nullptr;
    return entry != nullptr ? entry->GetNames(static_cast<int32_t*>(player1), static_cast<int32_t*>(player2)) : 0;
}

int32_t UIMgr_CreateFinalResult(int32_t side) {
    if (g_CUIMgr == nullptr) return 0;
    g_CUIMgr->CreateFinalResult(side);
    return 1;
}

int32_t UIMgr_DestroyFinalResult() {
    if (g_CUIMgr == nullptr) return 0;
    g_CUIMgr->DestroyFinalResult();
    return 1;
}

int32_t UIMgr_IsFinalResultEnd() {
    UIFinalResult* result = g_CUIMgr != nullptr ? g_CUIMgr->GetFinalResult() : nullptr;
    return result != nullptr ? result->IsFinished() : 0;
}

void UIMgr_CreateStaffroll(int32_t flag) {
    if (g_CUIMgr != nullptr) g_CUIMgr->CreateStaffroll(flag);
}

// The default is the opposite of the name entry and final result queries: no roll counts as ended,
// so waiting on it cannot hang when none was created.
int32_t UIMgr_IsStaffrollEnd() {
    UIStaffroll* roll = g_CUIMgr != nullptr ? g_CUIMgr->GetStaffroll() : nullptr;
    return roll != nullptr ? roll->IsFinished() : 1;
}

// 1 means the prompt was added or removed by this call; asking for the state it is already in
// gives 0.
int32_t UIMgr_EnablePressStartToSkip(int32_t flag) {
    return g_CUIMgr != nullptr ? g_CUIMgr->EnablePressStartToSkip(flag != 0) : 0;
}

// Each character is shown once: a repeat with the same index does nothing until
// UIMgr_ResetCharacterIntroFlags clears the record.
void UIMgr_CreateCharacterInfo(int32_t index, float x, float y, float hold) {
    if (g_CUIMgr != nullptr) g_CUIMgr->CreateCharacterInfo(index, x, y, hold);
}

void UIMgr_DestroyCharacterInfo() {
    if (g_CUIMgr != nullptr) g_CUIMgr->DestroyCharacterInfos();
}

void UIMgr_CreateDecMarker(int32_t kind, float x) {
    // Only kinds 0 and 1 have an animation; another would never finish and stay listed.
    if (g_CUIMgr != nullptr && (kind == 0 || kind == 1)) g_CUIMgr->AddMarker(new UIDecMarker(kind, x));
}

// Shares the marker list with the kind markers above; the manager test comes first so that no
// widget is allocated without an owner.
int32_t UIMgr_CreateRollout(float hold) {
    if (g_CUIMgr == nullptr) return 0;
    g_CUIMgr->AddMarker(new UIRollout(hold));
    return 1;
}

// Answers 1 even without a manager, so the result cannot be used to find out whether a mark was
// added.
int32_t UIMgr_CreateDamageMark(int32_t kind, float x, float y, float angle, float scale) {
    if (g_CUIMgr != nullptr) g_CUIMgr->AddDamageMark(new UIDamageMark(kind, x, y, angle, scale));
    return 1;
}

// Creates nothing: it reuses the one popup the manager holds, and drops the points when there is
// none.
void UIMgr_ShowPointsPopup(int32_t points, float x, float y) {
    CUIMgr* mgr = UIMgrForScript();
    if (mgr != nullptr && mgr->GetPointsPopup() != nullptr) mgr->GetPointsPopup()->Show(points, x, y);
}

void UIMgr_CreateEnergyStock() {
    if (g_CUIMgr != nullptr) g_CUIMgr->CreateEnergyStock();
}

int32_t UIMgr_SetEnergyStockCount(int32_t count) {
    UIEnergyStock* stock = g_CUIMgr != nullptr ? g_CUIMgr->GetEnergyStock() : nullptr;
    if (stock == nullptr) return 0;
    stock->SetCount(count);
    return 1;
}

// The flag goes on as given, not reduced to 0 or 1. It is separate from the count set above.
void UIMgr_SetEnergyStockVisible(int32_t flag) {
    UIEnergyStock* stock = g_CUIMgr != nullptr ? g_CUIMgr->GetEnergyStock() : nullptr;
    if (stock != nullptr) stock->SetValueFlag(flag);
}

// 1 does not promise a new panel. The manager also answers 1 for grades it refuses and for kinds
// it does not know.
int32_t UIMgr_CreateAutoPanel(int32_t kind, int32_t grade1, int32_t grade2, int32_t icon, int32_t direction,
                              float speed, float hold) {
    return g_CUIMgr != nullptr ? g_CUIMgr->CreateAutoPanel(kind, grade1, grade2, icon, direction, speed, hold) : 0;
}

// Fade in and fade out are both kind 1 and differ only in direction, 0 here and 1 below. The
// manager keeps one panel per kind, so starting either one replaces a fade that is still listed.
void UIMgr_ScreenFadeInDirect(float speed, int32_t hold) {
    UIMgr_CreateAutoPanel(1, 0, 0, 0, 0, speed, static_cast<float>(hold));
}

void UIMgr_ScreenFadeOutDirect(float speed, int32_t hold) {
    UIMgr_CreateAutoPanel(1, 0, 0, 0, 1, speed, static_cast<float>(hold));
}

// Kind 6 is apart from the fades' kind 1, so neither removes the other. The flag travels in the
// direction argument.
void UIMgr_ScreenWhiteDirect(int32_t flag, float speed, int32_t hold) {
    UIMgr_CreateAutoPanel(6, 0, 0, 0, flag, speed, static_cast<float>(hold));
}

// Kind -1 is answered here and is not looked up in the list.
int32_t UIMgr_IsAutoUIExist(int32_t kind) {
    if (g_CUIMgr == nullptr || kind == -1) return 0;
    return g_CUIMgr->IsAutoPanelListed(kind) ? 1 : 0;
}

// 1 is returned even when no panel of that kind was listed.
int32_t UIMgr_DestroyAutoUI(int32_t kind) {
    if (g_CUIMgr == nullptr || kind == -1) return 0;
    g_CUIMgr->DestroyAutoPanels(kind);
    return 1;
}

// The count picks the widget class, 1 to 3. Other counts add nothing, yet the answer is still 1.
int32_t UIMgr_CreateAttackMarkFlash(AttackMarkUpdater* updater, int32_t count) {
    if (g_CUIMgr == nullptr) return 0;
    g_CUIMgr->CreateAttackMark(updater, count, false);
    return 1;
}

// Null also for counts outside 1 to 3. The widget stays in the manager's list, so the caller only
// borrows the pointer.
UIAttackMarkBase* UIMgr_CreateAttackMarkGauge(AttackMarkUpdater* updater, int32_t count) {
    return g_CUIMgr != nullptr ? g_CUIMgr->CreateAttackMark(updater, count, true) : nullptr;
}

// Added without sorting: it goes to the end of the list and the front weights stay as they are
// until a later sorted add.
int32_t UIMgr_CreateAttackMarkFadeIn(AttackMarkUpdater* updater) {
    if (g_CUIMgr == nullptr) return 0;
    g_CUIMgr->AddAttackMark(new UIAttackMark_FadeIn_One(updater), false);
    return 1;
}

// Adds no widget; the result only tells whether a manager exists.
int32_t UIMgr_CreateAttackMarkNone(AttackMarkUpdater*) { return g_CUIMgr != nullptr ? 1 : 0; }

namespace {

// Appends one record of every attack-mark widget that is neither finished nor defeated.
void UIMgrAppendLiveAttackMarks(std::vector<D3DXVECTOR4>* out, const float* (UIAttackMarkBase::*record)() const) {
    // The member pointer chooses which record is read, so both queries below share one filter. The
    // list is appended to, not cleared, so a caller that reuses a vector must empty it first.
    if (g_CUIMgr == nullptr || out == nullptr) return;
    for (UIAttackMarkBase* widget : g_CUIMgr->GetAttackMarks()) {
        if (widget->IsFinished() != 0 || widget->IsDefeated() != 0) continue;
        // The vector is built from the returned float pointer, which therefore has to point at
        // four floats.
        out->emplace_back((widget->*record)());
    }
}

}  // namespace

void UIMgr_GetAttackMarkPositions(std::vector<D3DXVECTOR4>* positions) {
    UIMgrAppendLiveAttackMarks(positions, &UIAttackMarkBase::GetScreenRecord);
}

// Walks the widgets in the same order and with the same filter as the screen query, so entry i of
// both results is the same widget as long as the list and widget states do not change between the
// calls.
void UIMgr_GetAttackMarkWorldPositions(std::vector<D3DXVECTOR4>* positions) {
    UIMgrAppendLiveAttackMarks(positions, &UIAttackMarkBase::GetWorldPosition);
}

// Fixed answers that do not depend on the manager; only the destroy call below looks at whether
// one exists.
int32_t UIMgr_IsSelectPanelState1() { return 1; }
int32_t UIMgr_IsSelectPanelState2() { return 1; }
int32_t UIMgr_DestroySelectPanel() { return g_CUIMgr != nullptr ? 1 : 0; }
int32_t UIMgr_DestroySelectPanel2() { return UIMgr_DestroySelectPanel(); }
int32_t UIMgr_UpdateSelectPanel() { return 0; }

void UI_CreateCharacterInfo(int32_t index, float x, float y, float hold) {
    UIMgr_CreateCharacterInfo(index, x, y, hold);
}

void UI_DestroyCharacterInfo() { UIMgr_DestroyCharacterInfo(); }

void UI_CreateDecMarker(int32_t kind, float x) { UIMgr_CreateDecMarker(kind, x); }

void UI_EnablePressStartToSkip(int32_t flag) { UIMgr_EnablePressStartToSkip(flag != 0 ? 1 : 0); }
