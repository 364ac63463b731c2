/*
 * Owns the HUD widgets and drives them through the task phases: Pre sends start calls, Main
 * updates widgets and deletes finished list entries, Draw draws. Pre and Main depend on
 * g_CPauseMgr, Draw does not. The constructor publishes the global pointer, empties the members
 * and only then installs the target for the UIMgr_ calls; the destructor clears the widgets and
 * undoes both. Widgets are held as raw pointers, so deleting one and unlinking it belong together.
 */
#include "ui/ui_mgr.h"

#include <algorithm>
#include <initializer_list>

#include "app/frame_timer.h"
#include "app/pause_mgr.h"
#include "cabinet/sysdata/sys_data.h"
#include "game/game_mgr_services.h"
#include "game/game_pip_counter.h"
#include "objects/attack_mark/attack_mark_clock.h"
#include "player/player_mgr_services.h"
#include "player/weapon_mgr_services.h"
#include "ui/screens/ui_co_battle.h"
#include "ui/screens/ui_final_result.h"
#include "ui/screens/ui_name_entry.h"
#include "ui/screens/ui_staffroll.h"
#include "ui/ui_auto_panel.h"
#include "ui/ui_continue_count.h"
#include "ui/intro/ui_intro_base.h"
#include "ui/ui_game_calls.h"
#include "ui/ui_mgr_game_calls.h"
#include "ui/ui_pending_widgets.h"
#include "ui/ui_slots.h"
#include "ui/ui_small_panels.h"

CUIMgr* g_CUIMgr = nullptr;

namespace {

// Updates each widget, then deletes and unlinks the finished ones.
template <typename Widget>
void UIMgrUpdateList(std::list<Widget*>& widgets) {
    for (auto it = widgets.begin(); it != widgets.end();) {
        (*it)->Update();
        // Asked right after Update, so a widget that finishes in this pass is deleted before the
        // next Draw. erase returns the following entry, which keeps the iterator valid.
        if ((*it)->IsFinished() != 0) {
            delete *it;
            it = widgets.erase(it);
        } else {
            ++it;
        }
    }
}

template <typename Widget>
void UIMgrDeleteList(std::list<Widget*>& widgets) {
    for (Widget* widget : widgets) delete widget;
    widgets.clear();
}

template <typename Widget>
void UIMgrDrawList(const std::list<Widget*>& widgets) {
    for (Widget* widget : widgets) widget->Draw();
}

template <typename Widget>
void UIMgrDeleteAndNull(Widget*& widget) {
    delete widget;
    widget = nullptr;
}

// The flags that background-movie mode switches, in their switching order.
constexpr int32_t kUIMgrMovieGroup[] = {7, 2, 3, 4, 5, 8};

}  // namespace

CUIMgr::CUIMgr(MlTask* parent) : MlTask(parent), m_GameCalls(std::make_unique<UIMgrGameCalls>()) {
    g_CUIMgr = this;
    Init();
    UIMgr_SetGameCalls(m_GameCalls.get());
}

CUIMgr::~CUIMgr() {
    ClearAll();
    UIMgrDeleteAndNull(m_ContinueCount);
    if (m_EnergyStock != nullptr) m_EnergyStock->Release();
    UIMgrDeleteAndNull(m_EnergyStock);
    UIMgrDeleteAndNull(m_PointsPopup);
    // Must come before m_GameCalls is destroyed, which happens after this body; otherwise
    // g_UIGameCalls would point to a freed object.
    UIMgr_SetGameCalls(nullptr);
    g_CUIMgr = nullptr;
}

// Overwrites pointers and lists without deleting anything, so widgets they still hold would leak.
// Only the points popup is kept if it exists, which relies on its null member initializer on the
// first call.
void CUIMgr::Init() {
    std::fill(std::begin(m_DisplayFlags), std::end(m_DisplayFlags), 1);
    std::fill(std::begin(m_CharacterIntroShown), std::end(m_CharacterIntroShown), 0);
    m_DamageMarks.clear();
    m_CoBattle.clear();
    m_Markers.clear();
    m_CharacterInfos.clear();
    m_Intros.clear();
    m_AutoPanels.clear();
    m_AttackMarks.clear();
    m_StaffRoll = nullptr;
    m_ShootPoint[0] = m_ShootPoint[1] = nullptr;
    m_SelectPanel = nullptr;
    m_ContinueCount = nullptr;
    m_NameEntry = nullptr;
    m_FinalResult = nullptr;
    m_PressStartToSkip = nullptr;
    m_EnergyStock = nullptr;
    m_MovieBgActive = 0;
    m_MovieBgCount = 0;
    if (m_PointsPopup == nullptr) m_PointsPopup = new UIPointsPopup();
}

// Leaves the continue count, energy stock and points popup alive, as well as the display flags;
// the destructor deletes those three widgets itself.
int32_t CUIMgr::ClearAll() {
    for (int32_t player = 0; player < 2; ++player) {
        if (m_ShootPoint[player] != nullptr) m_ShootPoint[player]->SetState(0);
        UIMgrDeleteAndNull(m_ShootPoint[player]);
    }
    UIMgrDeleteAndNull(m_NameEntry);
    UIMgrDeleteAndNull(m_FinalResult);
    PlayerMgr_CloseHPGauge(0);
    PlayerMgr_CloseHPGauge(1);
    UIMgrDeleteList(m_AutoPanels);
    UIMgrDeleteList(m_DamageMarks);
    UIMgrDeleteList(m_CoBattle);
    UIMgrDeleteList(m_Intros);
    UIMgrDeleteList(m_Markers);
    UIMgrDeleteList(m_CharacterInfos);
    while (!m_AttackMarks.empty()) {
        delete m_AttackMarks.front();
        m_AttackMarks.erase(m_AttackMarks.begin());
    }
    UIMgrDeleteAndNull(m_PressStartToSkip);
    UIMgrDeleteAndNull(m_StaffRoll);
    m_MovieBgActive = 0;
    m_MovieBgCount = 0;
    return 1;
}

void CUIMgr::Pre() {
    if (!g_CPauseMgr.IsRunning(1)) return;
    for (IUICommon* marker : m_Markers) marker->Start();
    if (m_StaffRoll != nullptr) m_StaffRoll->Start();
    if (m_NameEntry != nullptr) m_NameEntry->Start();
}

void CUIMgr::Main() {
    if (!g_CPauseMgr.IsRunning(3)) return;
    for (auto it = m_AutoPanels.begin(); it != m_AutoPanels.end();) {
        (*it)->Update();
        if ((*it)->IsFinished()) {
            delete *it;
            it = m_AutoPanels.erase(it);
        } else {
            ++it;
        }
    }
    for (UIShootPoint* shootPoint : m_ShootPoint) {
        if (shootPoint != nullptr) shootPoint->Update();
    }
    // Attack marks need group 1 as well as group 3, so they can stand still while the other
    // widgets go on.
    if (g_CPauseMgr.IsRunning(1)) UpdateAttackMarks();
    if (m_ContinueCount != nullptr) m_ContinueCount->Update();
    if (m_PressStartToSkip != nullptr) m_PressStartToSkip->Update();
    // Main does not delete a finished name entry or final result, so both can still be read until
    // they are removed.
    if (m_NameEntry != nullptr) m_NameEntry->Update();
    if (m_FinalResult != nullptr) m_FinalResult->Update();
    UpdateLists();
}

void CUIMgr::UpdateLists() {
    UIMgrUpdateList(m_Markers);
    UIMgrUpdateList(m_CharacterInfos);
    if (m_StaffRoll != nullptr) {
        // Tested before Update, the reverse of the lists: a roll that finishes in Update stays for
        // the next Draw and is deleted on the following pass.
        if (m_StaffRoll->IsFinished() != 0) UIMgrDeleteAndNull(m_StaffRoll);
        else m_StaffRoll->Update();
    }
    for (auto it = m_DamageMarks.begin(); it != m_DamageMarks.end();) {
        (*it)->Update();
        if ((*it)->IsDone() != 0) {
            delete *it;
            it = m_DamageMarks.erase(it);
        } else {
            ++it;
        }
    }
    UIMgrUpdateList(m_CoBattle);
    for (auto it = m_Intros.begin(); it != m_Intros.end();) {
        (*it)->Update();
        if ((*it)->IsFinished() != 0) {
            // Each intro that finishes here hands the attack-mark clock to the SpeederNOGS
            // instance; this extra step is why the list has its own loop. ClearAll deletes intros
            // without it.
            AttackMark_SetClock(SpeederNOGS::GetInstance());
            delete *it;
            it = m_Intros.erase(it);
        } else {
            ++it;
        }
    }
}

// After an erase the index stays put, because the next widget has moved into it. Whichever widget
// is then first gets weight 1: with A, B, C, losing A gives B the weight before B's own Update in
// this pass, and losing B sets it on A again.
void CUIMgr::UpdateAttackMarks() {
    for (size_t i = 0; i < m_AttackMarks.size();) {
        UIAttackMarkBase* widget = m_AttackMarks[i];
        widget->Update();
        if (widget->IsFinished() == 0) {
            ++i;
            continue;
        }
        delete widget;
        m_AttackMarks.erase(m_AttackMarks.begin() + static_cast<std::ptrdiff_t>(i));
        if (!m_AttackMarks.empty()) m_AttackMarks.front()->SetFrontWeight(1.0f);
    }
}

// Runs without a pause check, so widgets are still drawn during a pause. The energy stock's Update
// sits here too and therefore also goes on while Main is skipped.
void CUIMgr::Draw() {
    for (UIShootPoint* shootPoint : m_ShootPoint) {
        if (shootPoint != nullptr) shootPoint->Draw();
    }
    for (UIAttackMarkBase* widget : m_AttackMarks) widget->Draw();
    if (m_ContinueCount != nullptr) m_ContinueCount->Draw();
    if (m_PressStartToSkip != nullptr) m_PressStartToSkip->Draw();
    if (m_NameEntry != nullptr) m_NameEntry->Draw();
    if (m_FinalResult != nullptr) m_FinalResult->Draw();
    UIMgrDrawList(m_Markers);
    UIMgrDrawList(m_CharacterInfos);
    if (m_StaffRoll != nullptr) m_StaffRoll->Draw();
    UIMgrDrawList(m_CoBattle);
    // The pips glow only while the game is in a stage.
    if (m_EnergyStock != nullptr) m_EnergyStock->Update(GmMgr_GetState() == 7);
    UIMgrDrawList(m_Intros);
}

int32_t CUIMgr::IsDispEnabled(int32_t index) const {
    return index >= 0 && index < kUIDisplayFlagCount ? m_DisplayFlags[index] : 0;
}

int32_t CUIMgr::SetDisp(int32_t index, int32_t on) {
    if (index < 0 || index >= kUIDisplayFlagCount) return 0;
    m_DisplayFlags[index] = on != 0 ? 1 : 0;
    return 1;
}

void CUIMgr::StartMovieBG() {
    for (int32_t flag : kUIMgrMovieGroup) SetDisp(flag, 0);
    A2dSlotLayer& slots = ui::Slots();
    for (int32_t slot : {1, 2}) {
        ui::CreateStopSlot(slot, 28);
        slots.PlayFrames(slot, 0.0f, 10.0f);
    }
    for (int32_t slot : {28, 33}) {
        slots.CreateSlot(slot, ui::kSlotLoop, 28, 0);
        slots.PlayFrames(slot, 28.0f, 28.0f);
    }
    // The count rises on each call, but non-play time starts only when none is active: two starts
    // in a row leave count 2 and a single SysData_StartNonPlayTime.
    ++m_MovieBgCount;
    if (m_MovieBgActive == 0) {
        SysData_StartNonPlayTime(1, -1, 0);
        m_MovieBgActive = 1;
    }
}

// Sets the whole group to 1 without restoring earlier values, so a flag that was 0 before
// StartMovieBG comes back as 1. Slots 1 and 2 play frames 50 to 59 and are not released here.
void CUIMgr::StopMovieBG() {
    for (int32_t flag : kUIMgrMovieGroup) SetDisp(flag, 1);
    A2dSlotLayer& slots = ui::Slots();
    for (int32_t slot : {1, 2}) slots.PlayFrames(slot, 50.0f, 59.0f);
    slots.ReleaseSlot(28);
    slots.ReleaseSlot(33);
    --m_MovieBgCount;
    if (m_MovieBgActive == 1) {
        SysData_StopNonPlayTime(1, -1, 0);
        m_MovieBgActive = 0;
    }
}
