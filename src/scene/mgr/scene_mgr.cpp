/*
 * Builds a scene tree of a root and two camera nodes and walks it through the frame phases. Pre,
 * Main and Post reach the tree only while the pause manager reports running, whereas Draw goes on
 * during a pause. Main leaves a mark that MainAfterChildren consumes, so the tree's LateMain
 * follows only a Main that ran. A reset replaces all three nodes and leaves the child managers in
 * place.
 */
#include "scene/mgr/scene_mgr.h"

#include "app/pause_mgr.h"
#include "enemy/enemy_mgr.h"
#include "game/job_mgr.h"
#include "objects/articles/article_object_mgr.h"
#include "objects/breakables/breakable_obj_mgr.h"
#include "render/background/background_mgr.h"
#include "scene/camera/camera_obj_services.h"
#include "scene/mgr/scene_camera_obj.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "sound/engine_sound_mgr.h"
#include "vfx/objects/fragment_mgr.h"
#include "vfx/effect/plix_effect_mgr.h"
#include "vfx/vfx_mgr_services.h"

SceneMgr* g_SceneMgr = nullptr;

namespace {

bool SceneMgrRunning() {
    return g_CPauseMgr.IsRunning(1);
}

// Brings every live node's world matrix up to date, parents before children.
void SceneMgrRefreshTree(SceneNode* node) {
    // A dead node cuts off its whole subtree here, as a dead child does in SceneNode::Draw.
    if (node == nullptr || node->IsDead()) return;
    node->UpdateWorldMatrix();
    node->ForEachLinkedChild([](SceneNode* child) { SceneMgrRefreshTree(child); });
}

SceneNode* SceneMgrNewNode(SceneNode* parent) {
    KaMatrix identity;
    KaMatrixIdentity(&identity);
    return new SceneNode(parent, identity);
}

// The node keeps the only reference.
void SceneMgrAttachOwned(SceneNode* node, SceneObj* object) {
    if (object == nullptr) return;
    node->Attach(object);
    object->Release();
}

// Drops the manager's own reference only. The root's link still holds a camera node until the
// root's destructor releases it.
void SceneMgrReleaseNode(SceneNode** node) {
    if (*node != nullptr) (*node)->Release();
    *node = nullptr;
}

}  // namespace

// The global and the tree are set before the child managers are made, so code run by their
// constructors can already reach the nodes through the free functions.
SceneMgr::SceneMgr(MlTask* parent) : MlTask(parent) {
    g_SceneMgr = this;
    m_Root = SceneMgrNewNode(nullptr);
    RegisterScriptConstants();
    BuildTree();
    new EnemyMgr(this);
    NewBackgroundMgr(this);
    new BreakableObjMgr(this);
    FragmentMgr_Create(this);
    new ArticleObjectMgr(this);
    new EngineSoundMgr(this);
    PlixEffectMgr_Create(this);
}

SceneMgr::~SceneMgr() {
    ReleaseTree();
    if (g_SceneMgr == this) g_SceneMgr = nullptr;
}

void SceneMgr::BuildTree() {
    m_CameraNode = SceneMgrNewNode(m_Root);
    SceneMgrAttachOwned(m_CameraNode, CameraObj_Create());
    m_UICameraNode = SceneMgrNewNode(m_Root);
    SceneMgrAttachOwned(m_UICameraNode, UICameraObj_Create());
}

void SceneMgr::ReleaseTree() {
    SceneMgrReleaseNode(&m_UICameraNode);
    SceneMgrReleaseNode(&m_CameraNode);
    SceneMgrReleaseNode(&m_Root);
}

void SceneMgr::Pre() {
    if (SceneMgrRunning() && m_Root != nullptr) m_Root->Pre();
}

void SceneMgr::Main() {
    if (!SceneMgrRunning()) return;
    m_MainRan = 1;
    if (m_Root != nullptr) m_Root->Main();
}

// Goes by the mark and not by the pause state: a pause that starts while the child managers run
// their Main still lets this frame's LateMain finish.
void SceneMgr::MainAfterChildren() {
    if (!m_MainRan) return;
    m_MainRan = 0;
    if (m_Root != nullptr) m_Root->LateMain();
}

void SceneMgr::Draw() {
    if (SceneMgrRunning()) {
        m_WasRunning = 1;
    } else if (m_WasRunning) {
        // Nodes moved while paused (the camera, for one) are drawn where they are now.
        SceneMgrRefreshTree(m_Root);
        // One refresh per pause: later paused draws skip it until a running draw sets the mark
        // again.
        m_WasRunning = 0;
    }
    if (m_Root != nullptr) m_Root->Draw();
}

void SceneMgr::Post() {
    if (SceneMgrRunning() && m_Root != nullptr) m_Root->Post();
}

int32_t SceneMgr::GetDrawFlag(int32_t index) const {
    if (index < 0 || index >= kSceneMgrDrawFlagCount) return -1;
    return m_DrawFlags[index];
}

void SceneMgr::SetDrawFlag(int32_t index, int32_t value) {
    if (index < 0 || index >= kSceneMgrDrawFlagCount) return;
    m_DrawFlags[index] = value;
}

void SceneMgr::GetPaletteColor(KaVector* out, int32_t index) const {
    if (out == nullptr) return;
    if (index < 0 || index >= kSceneMgrPaletteSize) {
        *out = KaVector{0.0f, 0.0f, 0.0f, 0.0f};
        return;
    }
    *out = m_Palette[index];
}

// 0xFF8000 gives (1.0, 0.502, 0.0, 1.0), since 128 / 255 is about 0.502. Bits above the low 24 are
// masked off.
void SceneMgr::SetPaletteColor(int32_t index, uint32_t rgb) {
    if (index < 0 || index >= kSceneMgrPaletteSize) return;
    const float r = static_cast<float>((rgb >> 16) & 0xFFu);
    const float g = static_cast<float>((rgb >> 8) & 0xFFu);
    const float b = static_cast<float>(rgb & 0xFFu);
    m_Palette[index] = KaVector{r / 255.0f, g / 255.0f, b / 255.0f, 1.0f};
}

// Node pointers fetched before this call are not part of the new tree, so callers must fetch them
// again.
void SceneMgr::ResetScene() {
    ReleaseTree();
    m_Root = SceneMgrNewNode(nullptr);
    BuildTree();
    for (int32_t bank : m_SceneBanks) JobMgr_RequestFreeBank(bank, 0);
    // Emptied so that the next reset does not request the same frees again.
    m_SceneBanks.clear();
    TrackMgr_Clear();
}
