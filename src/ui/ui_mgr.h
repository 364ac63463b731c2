// CUIMgr: the task that owns the HUD widgets and screens over the 3D scene. It exists once, under
// the mode controller; the UIMgr_ entry points reach it through its global pointer.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "framework/task/ml_task.h"
#include "ui/ui_common.h"

class UIShootPoint;
class UIContinueCount;
class UINameEntry;
class UIFinalResult;
class UIStaffroll;
class UIPointsPopup;
class UIPressStartToSkip;
class UIDamageMark;
class UICharacterInfo;
class UIAttackMarkBase;
class UIAutoPanel;
class AttackMarkUpdater;
class GmPipCounter;
class UIGameCalls;
// The energy stock indicator is the game manager's four-pip counter.
using UIEnergyStock = GmPipCounter;

inline constexpr int32_t kUIDisplayFlagCount = 11;
inline constexpr int32_t kUICharacterCount = 15;

class CUIMgr : public MlTask {
public:
    explicit CUIMgr(MlTask* parent);
    ~CUIMgr() override;

    void Init();
    int32_t ClearAll();
    void Pre() override;
    void Main() override;
    void Draw() override;
    void Post() override {}

    // Display flags; an index outside 0-10 reads 0 and is refused with 0.
    int32_t IsDispEnabled(int32_t index) const;
    int32_t SetDisp(int32_t index, int32_t on);

    void StartMovieBG();
    void StopMovieBG();
    int32_t IsMovieBGActive() const { return m_MovieBgActive; }
    int32_t GetMovieBGCount() const { return m_MovieBgCount; }

    UIShootPoint* GetShootPoint(int32_t player) const;
    int32_t CreateShootPoint(int32_t player);
    void DestroyShootPoint(int32_t player);

    UIContinueCount* GetContinueCount() const { return m_ContinueCount; }
    void CreateContinueCount(int32_t side);
    void DestroyContinueCount();
    UINameEntry* GetNameEntry() const { return m_NameEntry; }
    void CreateNameEntry(int32_t side);
    void DestroyNameEntry();
    UIFinalResult* GetFinalResult() const { return m_FinalResult; }
    void CreateFinalResult(int32_t side);
    void DestroyFinalResult();
    UIStaffroll* GetStaffroll() const { return m_StaffRoll; }
    void CreateStaffroll(int32_t flag);
    UIPressStartToSkip* GetPressStartToSkip() const { return m_PressStartToSkip; }
    int32_t EnablePressStartToSkip(bool on);
    UIEnergyStock* GetEnergyStock() const { return m_EnergyStock; }
    void CreateEnergyStock();
    UIPointsPopup* GetPointsPopup() const { return m_PointsPopup; }

    void CreateCharacterInfo(int32_t index, float x, float y, float hold);
    void DestroyCharacterInfos();
    void ResetCharacterIntroFlags();
    void AddMarker(IUICommon* marker);
    void AddDamageMark(UIDamageMark* mark);
    void CreateCoBattle(int32_t kind, bool flag, int32_t a, int32_t b, float x);
    void CreateIntro(int32_t kind, float time);
    // Lists the intro unless it is already finished (then it is deleted at once).
    void AddIntro(UIIntroBase* intro);
    void AddCoBattle(UICoBattleBase* widget);
    // Whether an intro of type kind (1-4) is listed; any intro for other kinds.
    bool IsIntroShown(int32_t kind) const;

    // Appends the widget; sorted inserts re-sort and put the front weight on the first widget.
    void AddAttackMark(UIAttackMarkBase* widget, bool sort);
    UIAttackMarkBase* CreateAttackMark(AttackMarkUpdater* updater, int32_t count, bool gauge);
    const std::vector<UIAttackMarkBase*>& GetAttackMarks() const { return m_AttackMarks; }

    int32_t CreateAutoPanel(int32_t kind, int32_t grade1, int32_t grade2, int32_t icon, int32_t direction, float speed,
                            float hold);
    bool IsAutoPanelListed(int32_t kind) const;
    void DestroyAutoPanels(int32_t kind);

    size_t GetCharacterInfoCount() const { return m_CharacterInfos.size(); }
    size_t GetMarkerCount() const { return m_Markers.size(); }
    size_t GetDamageMarkCount() const { return m_DamageMarks.size(); }
    size_t GetCoBattleCount() const { return m_CoBattle.size(); }
    size_t GetIntroCount() const { return m_Intros.size(); }
    size_t GetAutoPanelCount() const { return m_AutoPanels.size(); }

private:
    void SortAttackMarks();
    void UpdateAttackMarks();
    void UpdateLists();

    UIStaffroll* m_StaffRoll = nullptr;
    int32_t m_MovieBgActive = 0;
    int32_t m_MovieBgCount = 0;
    int32_t m_DisplayFlags[kUIDisplayFlagCount] = {};
    UIShootPoint* m_ShootPoint[2] = {nullptr, nullptr};
    void* m_SelectPanel = nullptr;  // nothing ever fills it
    UIContinueCount* m_ContinueCount = nullptr;
    UINameEntry* m_NameEntry = nullptr;
    UIFinalResult* m_FinalResult = nullptr;
    UIPressStartToSkip* m_PressStartToSkip = nullptr;
    UIPointsPopup* m_PointsPopup = nullptr;
    std::list<UIDamageMark*> m_DamageMarks;
    std::list<UICoBattleBase*> m_CoBattle;
    int32_t m_CharacterIntroShown[kUICharacterCount] = {};
    std::list<IUICommon*> m_Markers;
    std::list<UICharacterInfo*> m_CharacterInfos;
    UIEnergyStock* m_EnergyStock = nullptr;
    std::list<UIIntroBase*> m_Intros;
    std::list<UIAutoPanel*> m_AutoPanels;
    std::vector<UIAttackMarkBase*> m_AttackMarks;
    std::unique_ptr<UIGameCalls> m_GameCalls;
};

extern CUIMgr* g_CUIMgr;
