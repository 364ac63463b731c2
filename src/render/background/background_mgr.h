// CBackgroundMgr: the scene's task that owns every background (and sky) and every background
// collision, in creation order. Backgrounds are found by their script id; every background with
// the id is affected. The objects are scene objects: the scene graph updates and draws them.
#pragma once

#include <cstdint>
#include <list>

#include "framework/task/ml_task.h"
#include "platform/d3d9/d3dx_math.h"
#include "render/background/background.h"
#include "render/background_game_calls.h"

class BackgroundCollision;

class CBackgroundMgr : public MlTask, public BackgroundGameCalls {
public:
    // The draw flag is off in the automated-test mode. Registers as the game manager's target.
    explicit CBackgroundMgr(MlTask* parent);
    // Removes the backgrounds from the scene and releases them, then releases the collisions
    // (which die with their nodes).
    ~CBackgroundMgr() override;

    void Draw() override {}

    // Takes a reference.
    void AddBackground(CBackground* background);
    // A background collision of the mesh at the matrix, appended to the collision list; nothing
    // for a refused mesh name.
    void AddCollision(int32_t id, const char* meshName, const D3DXMATRIX& matrix);
    void Remove(int32_t id) override;
    void RemoveCollision(int32_t id);
    // The last result; 0 when no background has the id.
    int32_t CallProc(int32_t id, int32_t procedure) override;

    // The game manager's calls.
    void AddObj(int32_t id, int32_t bank, int32_t model, const KaVector& position, const KaVector& rotation) override;
    void SetEnableDraw(int32_t id, int32_t flag) override;

    // Calls f on every background with the id, in list order.
    template <typename F>
    void ForEach(int32_t id, F&& f) const;
    // The first background with the id, or null.
    CBackground* Find(int32_t id) const;
    const std::list<CBackground*>& GetBackgrounds() const { return m_Backgrounds; }
    const std::list<BackgroundCollision*>& GetCollisions() const { return m_Collisions; }

    int32_t IsDrawEnabled() const { return m_DrawFlag; }
    int32_t IsSkyDrawEnabled() const { return m_SkyFlag; }

private:
    std::list<CBackground*> m_Backgrounds;
    std::list<BackgroundCollision*> m_Collisions;
    int32_t m_DrawFlag = 1;
    int32_t m_SkyFlag = 1;
};

// The live manager, or null.
extern CBackgroundMgr* g_CBackgroundMgr;

CBackgroundMgr* NewBackgroundMgr(MlTask* parent);
// 0 without a manager.
int32_t BackgroundMgr_IsDrawEnabled();
int32_t BackgroundMgr_IsSkyDrawEnabled();
// The development switch "ENABLE_BG_BANK_FLUSH " of section "BGBankFlush", read once (no file:
// its default, off, applies) and cached.
int32_t BackgroundMgr_IsBankFlushEnabled();

template <typename F>
void CBackgroundMgr::ForEach(int32_t id, F&& f) const {
    for (CBackground* background : m_Backgrounds) {
        if (background->GetId() == id) f(background);
    }
}
