// CUIMgr's widget creation and deletion operations.
#include <algorithm>
#include <cfloat>

#include "framework/base/vo_debug.h"
#include "game/game_mgr_services.h"
#include "game/game_pip_counter.h"
#include "player/weapon_mgr_services.h"
#include "ui/intro/ui_intros.h"
#include "ui/screens/ui_co_battle.h"
#include "ui/screens/ui_final_result.h"
#include "ui/screens/ui_name_entry.h"
#include "ui/screens/ui_staffroll.h"
#include "ui/ui_auto_panel.h"
#include "ui/ui_continue_count.h"
#include "ui/ui_mgr.h"
#include "ui/ui_pending_widgets.h"
#include "ui/ui_small_panels.h"

namespace {

// Deletes the held widget, which may be null, then stores the replacement. Callers here pass
// nullptr and create the new widget afterwards, so the old one is gone before the new constructor
// runs. They name the type because it cannot be deduced from nullptr.
template <typename Widget>
void UIMgrWidgetsReplace(Widget*& held, Widget* replacement) {
    delete held;
    held = replacement;
}

}  // namespace

// The player test comes before the index, so any other number gives null instead of reading past
// the two entries.
UIShootPoint* CUIMgr::GetShootPoint(int32_t player) const {
    return player == 0 || player == 1 ? m_ShootPoint[player] : nullptr;
}

// Keeps an existing reticle and answers 0. CreateNameEntry relies on this to ask for reticles
// without checking first.
int32_t CUIMgr::CreateShootPoint(int32_t player) {
    if ((player != 0 && player != 1) || m_ShootPoint[player] != nullptr) return 0;
    m_ShootPoint[player] = new UIShootPoint(player);
    return 1;
}

void CUIMgr::DestroyShootPoint(int32_t player) {
    if (player != 0 && player != 1) return;
    delete m_ShootPoint[player];
    m_ShootPoint[player] = nullptr;
}

void CUIMgr::CreateContinueCount(int32_t side) {
    delete m_ContinueCount;
    // Cleared before the new, so the member does not point at the deleted widget while the
    // constructor runs.
    m_ContinueCount = nullptr;
    m_ContinueCount = new UIContinueCount(side);
}

void CUIMgr::DestroyContinueCount() { UIMgrWidgetsReplace<UIContinueCount>(m_ContinueCount, nullptr); }

// Side 0 or 1 is that player alone and 2 is both, so side 2 makes sure of two reticles. They are
// created before the screen. DestroyNameEntry leaves them in place.
void CUIMgr::CreateNameEntry(int32_t side) {
    UIMgrWidgetsReplace<UINameEntry>(m_NameEntry, nullptr);
    if (side == 0 || side == 2) CreateShootPoint(0);
    if (side == 1 || side == 2) CreateShootPoint(1);
    m_NameEntry = new UINameEntry(side);
}

void CUIMgr::DestroyNameEntry() { UIMgrWidgetsReplace<UINameEntry>(m_NameEntry, nullptr); }

void CUIMgr::CreateFinalResult(int32_t side) {
    UIMgrWidgetsReplace<UIFinalResult>(m_FinalResult, nullptr);
    m_FinalResult = new UIFinalResult(side);
}

void CUIMgr::DestroyFinalResult() { UIMgrWidgetsReplace<UIFinalResult>(m_FinalResult, nullptr); }

void CUIMgr::CreateStaffroll(int32_t flag) {
    // A second start would otherwise leak the screen already running.
    UIMgrWidgetsReplace<UIStaffroll>(m_StaffRoll, nullptr);
    m_StaffRoll = new UIStaffroll(flag);
}

int32_t CUIMgr::EnablePressStartToSkip(bool on) {
    if (on) {
        if (m_PressStartToSkip != nullptr) return 0;
        m_PressStartToSkip = new UIPressStartToSkip();
        return 1;
    }
    if (m_PressStartToSkip == nullptr) return 0;
    UIMgrWidgetsReplace<UIPressStartToSkip>(m_PressStartToSkip, nullptr);
    return 1;
}

// Not a replacement: a stock that already exists is kept, with whatever count it shows.
void CUIMgr::CreateEnergyStock() {
    if (m_EnergyStock != nullptr) return;
    m_EnergyStock = new UIEnergyStock();
    m_EnergyStock->Create();
}

void CUIMgr::CreateCharacterInfo(int32_t index, float x, float y, float hold) {
    if (index < 0 || index >= kUICharacterCount) {
        VoPrintWarning("[UIMgr] character %d is outside 0-14; no character info shown\n", index);
        return;
    }
    if (m_CharacterIntroShown[index] != 0) return;
    // Marked when created and not unmarked when the info is deleted, so the character stays
    // suppressed until the flags are reset.
    m_CharacterIntroShown[index] = 1;
    m_CharacterInfos.push_back(new UICharacterInfo(index, x, y, hold));
}

void CUIMgr::DestroyCharacterInfos() {
    for (UICharacterInfo* info : m_CharacterInfos) delete info;
    m_CharacterInfos.clear();
}

void CUIMgr::ResetCharacterIntroFlags() {
    std::fill(std::begin(m_CharacterIntroShown), std::end(m_CharacterIntroShown), 0);
}

void CUIMgr::AddMarker(IUICommon* marker) {
    if (marker != nullptr) m_Markers.push_back(marker);
}

void CUIMgr::AddDamageMark(UIDamageMark* mark) {
    if (mark != nullptr) m_DamageMarks.push_back(mark);
}

void CUIMgr::AddCoBattle(UICoBattleBase* widget) {
    if (widget != nullptr) m_CoBattle.push_back(widget);
}

// The meaning of the arguments depends on the kind: only kind 1 reads a and flag, b is used by 1
// and, as a float, by 2, and x by 1, 2 and 3. Unknown kinds add nothing.
void CUIMgr::CreateCoBattle(int32_t kind, bool flag, int32_t a, int32_t b, float x) {
    switch (kind) {
        case 0: AddCoBattle(new UICoBattleIntro()); break;
        case 1: AddCoBattle(new UICoBattleSubResult(a, x, flag, b)); break;
        case 2: AddCoBattle(new UICoBattleResult(static_cast<float>(b), x)); break;
        case 3: AddCoBattle(new UICoBattleVictory(x)); break;
        case 4: AddCoBattle(new UICoBattleMark()); break;
        default: break;
    }
}

// Takes ownership. An intro that is already finished after construction is deleted here and not
// listed, so the caller must not use its pointer afterwards.
void CUIMgr::AddIntro(UIIntroBase* intro) {
    if (intro == nullptr) return;
    if (intro->IsFinished() != 0) {
        delete intro;
        return;
    }
    m_Intros.push_back(intro);
}

void CUIMgr::CreateIntro(int32_t kind, float time) {
    // Gates both energy intros: kind 0 also needs a chapter number below 2, while kind 4 needs
    // only the stock.
    const bool stocked = WeaponMgr_GetEnergyStock() != 0;
    switch (kind) {
        case 0:
            if (stocked && GmMgr_GetChapterNo() < 2) AddIntro(new UIEnergyIntro(time, 0));
            break;
        case 1: AddIntro(new UILeverGameIntro(time)); break;
        case 2: AddIntro(new UISnapIntro(time)); break;
        case 3: AddIntro(new UIComboEventIntro()); break;
        case 4:
            if (stocked) AddIntro(new UIEnergyIntro(time, 1));
            break;
        default: break;
    }
}

bool CUIMgr::IsIntroShown(int32_t kind) const {
    // Kinds outside 1 to 4 ask whether any intro is listed. Kind 0 is one of these, so it is true
    // even when only a kind 2 intro is running.
    if (kind < 1 || kind > 4) return !m_Intros.empty();
    return std::any_of(m_Intros.begin(), m_Intros.end(),
                       [kind](const UIIntroBase* intro) { return intro->GetIntroType() == kind; });
}

// Puts the smallest sort key first and gives that widget alone the front weight: keys 0.8, 0.2 and
// 0.5 leave the 0.2 widget in front with 1 and the others with 0.
void CUIMgr::SortAttackMarks() {
    std::sort(m_AttackMarks.begin(), m_AttackMarks.end(), [](const UIAttackMarkBase* a, const UIAttackMarkBase* b) {
        return a->GetSortKey() < b->GetSortKey() - FLT_EPSILON;
    });
    // All weights are cleared first because the widget that was in front may have moved back.
    for (UIAttackMarkBase* widget : m_AttackMarks) widget->SetFrontWeight(0.0f);
    if (!m_AttackMarks.empty()) m_AttackMarks.front()->SetFrontWeight(1.0f);
}

void CUIMgr::AddAttackMark(UIAttackMarkBase* widget, bool sort) {
    if (widget == nullptr) return;
    m_AttackMarks.push_back(widget);
    if (sort) SortAttackMarks();
}

UIAttackMarkBase* CUIMgr::CreateAttackMark(AttackMarkUpdater* updater, int32_t count, bool gauge) {
    UIAttackMarkBase* widget = nullptr;
    switch (count) {
        // The cast gives both arms of the conditional a common base pointer type; two different
        // derived pointers would not compile.
        case 1: widget = gauge ? static_cast<UIAttackMarkBase*>(new UIAttackMark_Guage_One(updater))
                               : new UIAttackMark_Flash_One(updater); break;
        case 2: widget = gauge ? static_cast<UIAttackMarkBase*>(new UIAttackMark_Guage_Two(updater))
                               : new UIAttackMark_Flash_Two(updater); break;
        case 3: widget = gauge ? static_cast<UIAttackMarkBase*>(new UIAttackMark_Guage_Three(updater))
                               : new UIAttackMark_Flash_Three(updater); break;
        default: return nullptr;
    }
    AddAttackMark(widget, true);
    return widget;
}

int32_t CUIMgr::CreateAutoPanel(int32_t kind, int32_t grade1, int32_t grade2, int32_t icon, int32_t direction,
                                float speed, float hold) {
    if (UIAutoPanel::IsGradeKind(kind)) {
        // Kind 4 is checked on grade1 only: grades 3 and 6 pass for it but are refused for another
        // grade kind.
        const bool inRange = grade1 >= 0 && grade1 <= 5 && (kind == 4 || (grade2 >= 0 && grade2 <= 5));
        // The grade tables have six rows.
        if (!inRange) {
            VoPrintWarning("[UIMgr] grade panel %d refused: grades %d, %d outside 0-5\n", kind, grade1, grade2);
            return 1;
        }
    }
    // Follows the grade test, so a refused request leaves the current panel alone. Past this point
    // the old panel of the same kind is gone, which keeps at most one per kind in the list.
    DestroyAutoPanels(kind);
    if (!UIAutoPanel::IsKnownKind(kind)) return 1;
    auto* panel = new UIAutoPanel(kind, grade1, grade2, icon, direction, speed, hold);
    panel->Start();
    m_AutoPanels.push_back(panel);
    return 1;
}

bool CUIMgr::IsAutoPanelListed(int32_t kind) const {
    return std::any_of(m_AutoPanels.begin(), m_AutoPanels.end(),
                       [kind](const UIAutoPanel* panel) { return panel->GetKind() == kind; });
}

void CUIMgr::DestroyAutoPanels(int32_t kind) {
    for (auto it = m_AutoPanels.begin(); it != m_AutoPanels.end();) {
        if ((*it)->GetKind() == kind) {
            delete *it;
            // erase returns the next element, so the iterator is advanced only when nothing was
            // removed.
            it = m_AutoPanels.erase(it);
        } else {
            ++it;
        }
    }
}
