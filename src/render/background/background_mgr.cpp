/*
 * Keeps the live backgrounds and background collisions in two lists, each entry holding one
 * reference that removal or destruction gives back. The constructor publishes the manager through
 * a global pointer and registers it for the game's background calls, and the free functions at the
 * end read its flags through that same pointer. Remove, CallProc and SetEnableDraw walk the whole
 * list, because several backgrounds may share an id, while Find stops at the first match.
 */
#include "render/background/background_mgr.h"

#include "game/game_mgr_entries.h"
#include "platform/win32/ini.h"
#include "render/background/background_collision.h"
#include "render/background/background_script.h"
#include "scene/node/scene_obj.h"
#include "scenegfx/math/ka_vector.h"

CBackgroundMgr* g_CBackgroundMgr = nullptr;

CBackgroundMgr::CBackgroundMgr(MlTask* parent) : MlTask(parent) {
    if (GmMgr_IsAutomatedTestMode()) m_DrawFlag = 0;
    g_CBackgroundMgr = this;
    BackgroundGame_SetCalls(this);
}

CBackgroundMgr::~CBackgroundMgr() {
    for (CBackground* background : m_Backgrounds) {
        background->RemoveFromScene();
        background->Release();
    }
    for (BackgroundCollision* collision : m_Collisions) collision->Release();
    // A manager built later has already put itself in the global, and its registration must
    // survive the end of this older one.
    if (g_CBackgroundMgr == this) {
        g_CBackgroundMgr = nullptr;
        BackgroundGame_SetCalls(nullptr);
    }
    m_Backgrounds.clear();
    m_Collisions.clear();
}

void CBackgroundMgr::AddBackground(CBackground* background) {
    if (background == nullptr) return;
    background->Grab();
    m_Backgrounds.push_back(background);
}

void CBackgroundMgr::AddCollision(int32_t id, const char* meshName, const D3DXMATRIX& matrix) {
    BackgroundCollision* collision = BackgroundCollision_Build(id, meshName, matrix);
    // The list keeps the construction reference.
    if (collision != nullptr) m_Collisions.push_back(collision);
}

void CBackgroundMgr::Remove(int32_t id) {
    for (auto it = m_Backgrounds.begin(); it != m_Backgrounds.end();) {
        CBackground* background = *it;
        if (background->GetId() != id) {
            ++it;
            continue;
        }
        // The entry leaves the list before the object is released, so the scan does not touch a
        // destroyed background, and erase hands back the next position to go on from.
        it = m_Backgrounds.erase(it);
        background->RemoveFromScene();
        background->Release();
    }
}

void CBackgroundMgr::RemoveCollision(int32_t id) {
    for (auto it = m_Collisions.begin(); it != m_Collisions.end();) {
        BackgroundCollision* collision = *it;
        if (collision->GetId() != id) {
            ++it;
            continue;
        }
        it = m_Collisions.erase(it);
        collision->RemoveFromScene();
        collision->Release();
    }
}

int32_t CBackgroundMgr::CallProc(int32_t id, int32_t procedure) {
    int32_t result = 0;
    // Each match overwrites the result: backgrounds answering 3 and then 5 give 5.
    ForEach(id, [&](CBackground* background) { result = background->CallProc(procedure); });
    return result;
}

// Goes through the script function, so the stage-script checker sees this call too; the angles are
// in degrees and the w parts are dropped.
void CBackgroundMgr::AddObj(int32_t id, int32_t bank, int32_t model, const KaVector& position,
                            const KaVector& rotation) {
    BackgroundAddObj(id, bank, model, position.x, position.y, position.z, rotation.x, rotation.y, rotation.z);
}

void CBackgroundMgr::SetEnableDraw(int32_t id, int32_t flag) {
    ForEach(id, [&](CBackground* background) { background->SetVisible(flag); });
}

CBackground* CBackgroundMgr::Find(int32_t id) const {
    for (CBackground* background : m_Backgrounds) {
        if (background->GetId() == id) return background;
    }
    return nullptr;
}

CBackgroundMgr* NewBackgroundMgr(MlTask* parent) {
    return new CBackgroundMgr(parent);
}

int32_t BackgroundMgr_IsDrawEnabled() {
    return g_CBackgroundMgr != nullptr ? g_CBackgroundMgr->IsDrawEnabled() : 0;
}

int32_t BackgroundMgr_IsSkyDrawEnabled() {
    return g_CBackgroundMgr != nullptr ? g_CBackgroundMgr->IsSkyDrawEnabled() : 0;
}

int32_t BackgroundMgr_IsBankFlushEnabled() {
    // The key name ends in a blank.
    static const int32_t enabled = GetPrivateProfileIntA("BGBankFlush", "ENABLE_BG_BANK_FLUSH ", 0, nullptr) != 0;
    return enabled;
}
