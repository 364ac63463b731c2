/*
 * Owns the techniques and drives them through the task's phases: linking comes first, since
 * updating and drawing may follow the links to find an input image. One global pointer names the
 * live manager, and the free functions reach it through that pointer, doing nothing when it is
 * null. The manager also creates the channels that techniques share and destroys them after the
 * techniques are gone. The viewer is updated and drawn after all techniques.
 */
#include "render/compositor/compositor_mgr.h"

#include <algorithm>

#include "app/display_mode.h"
#include "framework/base/vo_debug.h"
#include "render/compositor/composition_pass.h"
#include "render/compositor/composition_technique.h"
#include "render/compositor/compositor_factory.h"
#include "render/compositor/render_target_viewer.h"
#include "render/render_channel_services.h"
#include "scenegfx/env/ka_env.h"

namespace {

// Set by the constructor and cleared by the destructor; it does not own the manager.
CompositorManager* g_CompositorMgr = nullptr;

struct CompositorSharedTarget {
    int32_t channel;
    bool halfSize;
    int32_t clearTarget;  // -1: as created
    bool transparentClear;
};

constexpr CompositorSharedTarget kCompositorSharedTargets[] = {
    {10, false, -1, false}, {11, false, 0, false}, {14, false, 1, false}, {15, false, 1, false},
    {16, false, 1, true},   {39, true, 1, true},   {40, false, 1, false}, {41, false, 1, false},
    {42, false, 1, false},
};
constexpr int32_t kCompositorTargetReleaseOrder[] = {11, 10, 14, 15, 16, 39, 40, 41, 42};

void CompositorCreateSharedTargets() {
    uint32_t width = 0, height = 0;
    App_GetDisplayModeSize(&width, &height);
    const float transparent[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    for (const CompositorSharedTarget& target : kCompositorSharedTargets) {
        // Integer halves: a 1366 x 768 display gives channel 39 a target of 683 x 384, and an odd
        // width of 1365 rounds down to 682.
        const uint32_t w = target.halfSize ? width / 2 : width, h = target.halfSize ? height / 2 : height;
        RenderChannel_CreateTarget(target.channel, static_cast<int32_t>(w), static_cast<int32_t>(h), 0);
        KaEnv* env = RenderChannel_GetEnv(target.channel);
        if (env == nullptr) continue;
        // Channel 10 has -1 here and keeps the clear setting its target was created with.
        if (target.clearTarget >= 0) env->SetClearTarget(target.clearTarget);
        if (target.transparentClear) env->SetClearColorOverride(1, transparent);
    }
}

void CompositorReleaseAndDelete(CompositionTechnique* technique) {
    technique->Release();
    technique->DeleteThis(true);
}

}  // namespace

CompositorManager::CompositorManager(MlTask* parent) : MlTask(parent) {
    // Set before anything else is called, so code reached from the steps below already finds the
    // manager.
    g_CompositorMgr = this;
    CompositorCreateSharedTargets();
    RenderTargetViewer_Get()->AddManager(this);
}

CompositorManager::~CompositorManager() {
    RenderTargetViewer_Destroy();
    // Techniques go before the shared targets, so their passes are released while those channels
    // still exist. The global pointer also stays valid until both are done.
    RemoveAllTechniques();
    for (int32_t channel : kCompositorTargetReleaseOrder) RenderChannel_DestroyTarget(channel);
    // The test leaves the pointer alone when another manager has taken it over since.
    if (g_CompositorMgr == this) g_CompositorMgr = nullptr;
}

void CompositorManager::LinkTechniques() {
    CompositionTechnique* lastEnabled = nullptr;
    for (CompositionTechnique* technique : m_Techniques) {
        if (technique->IsEnabled() == 0) continue;
        // With A, B and C listed and B disabled, C is linked to A and A to null. B is passed over
        // and keeps its earlier link.
        technique->SetPrevious(lastEnabled);
        lastEnabled = technique;
    }
}

void CompositorManager::UpdateTechniques() {
    for (CompositionTechnique* technique : m_Techniques)
        if (technique->IsEnabled() != 0) technique->Update();
    RenderTargetViewer_Get()->Update();
}

void CompositorManager::DrawTechniques() {
    for (CompositionTechnique* technique : m_Techniques)
        if (technique->IsEnabled() != 0) technique->Draw();
    RenderTargetViewer_Get()->Draw();
}

CompositionTechnique* CompositorManager::AddTechnique(int32_t type, int32_t position) {
    // The position is ignored for a type already listed: it is not moved.
    if (CompositionTechnique* listed = FindTechnique(type)) return listed;
    const CompositionTechniqueFactory factory = CompositorFactory_Find(type);
    if (factory == nullptr) {
        VoPrintWarning("CompositorManager: technique type %d has no class, skipped", type);
        return nullptr;
    }
    CompositionTechnique* technique = factory(this);
    if (technique == nullptr) return nullptr;
    // Runs before the insertion, so a lookup of this type during Init does not find the half-built
    // technique. The insertion point is worked out afterwards, so it is valid even if Init changed
    // the list.
    technique->Init();
    const auto at = position < 0 || position >= GetTechniqueCount() ? m_Techniques.end()
                                                                    : m_Techniques.begin() + position;
    m_Techniques.insert(at, technique);
    return technique;
}

CompositionTechnique* CompositorManager::FindTechnique(int32_t type) const {
    for (CompositionTechnique* technique : m_Techniques)
        if (technique->GetType() == type) return technique;
    return nullptr;
}

CompositionTechnique* CompositorManager::GetTechniqueAt(int32_t i) const {
    return i >= 0 && i < GetTechniqueCount() ? m_Techniques[static_cast<size_t>(i)] : nullptr;
}

void CompositorManager::DisableAll() {
    // The techniques stay listed with their passes, so they can be enabled again without being
    // rebuilt.
    for (CompositionTechnique* technique : m_Techniques) technique->SetEnabled(0);
}

int32_t CompositorManager::GetOutputChannel() const {
    for (auto it = m_Techniques.rbegin(); it != m_Techniques.rend(); ++it) {
        if ((*it)->IsEnabled() == 0) continue;
        const CompositionPass* last = (*it)->GetLastPass();
        // Decided by the last enabled technique alone: if it has no passes the answer is -1,
        // without falling back to an earlier technique.
        return last != nullptr ? last->GetOutputChannel() : -1;
    }
    return -1;
}

void CompositorManager::RemoveAllTechniques() {
    // Emptied first, so a technique's teardown never finds itself or a deleted neighbour.
    std::vector<CompositionTechnique*> techniques;
    techniques.swap(m_Techniques);
    for (CompositionTechnique* technique : techniques) CompositorReleaseAndDelete(technique);
}

void CompositorManager::RemoveTechnique(int32_t type) {
    std::vector<CompositionTechnique*> removed;
    // The stable form keeps the remaining techniques in their running order, which decides how
    // they are linked and drawn.
    auto kept = std::stable_partition(m_Techniques.begin(), m_Techniques.end(),
                                      [type](const CompositionTechnique* t) { return t->GetType() != type; });
    removed.assign(kept, m_Techniques.end());
    m_Techniques.erase(kept, m_Techniques.end());
    // Links to a removed technique are cut before it is deleted, as they would dangle until the
    // next linking. Until then such a technique takes its input from channel 11.
    for (CompositionTechnique* technique : m_Techniques)
        for (CompositionTechnique* gone : removed)
            if (technique->GetPrevious() == gone) technique->SetPrevious(nullptr);
    for (CompositionTechnique* technique : removed) CompositorReleaseAndDelete(technique);
}

CompositorManager* CompositorMgr_Get() { return g_CompositorMgr; }

CompositorManager* CompositorMgr_Create(MlTask* parent) {
    // The result is not stored here because the constructor sets the global pointer itself.
    if (g_CompositorMgr == nullptr) new CompositorManager(parent);
    return g_CompositorMgr;
}

bool CompositorMgr_Exists() { return g_CompositorMgr != nullptr; }

void CompositorMgr_EnableTechnique(int32_t type, int32_t enabled) {
    CompositionTechnique* technique = g_CompositorMgr != nullptr ? g_CompositorMgr->FindTechnique(type) : nullptr;
    // Any non-zero value is stored as 1. The neighbours' links change at the next linking, not
    // here.
    if (technique != nullptr) technique->SetEnabled(enabled != 0 ? 1 : 0);
}

void CompositorMgr_EnableTechnique(int32_t type) { CompositorMgr_EnableTechnique(type, 1); }
void CompositorMgr_DisableTechnique(int32_t type) { CompositorMgr_EnableTechnique(type, 0); }

void CompositorMgr_SetConstant(int32_t type, const char* name, uint32_t bits) {
    CompositionTechnique* technique = g_CompositorMgr != nullptr ? g_CompositorMgr->FindTechnique(type) : nullptr;
    if (technique == nullptr || name == nullptr) return;
    technique->SetConstant(name, bits);
}

void CompositorManager_AddTechnique(int32_t type, int32_t position) {
    if (g_CompositorMgr != nullptr) g_CompositorMgr->AddTechnique(type, position);
}

void CompositorManager_DisableAll() {
    if (g_CompositorMgr != nullptr) g_CompositorMgr->DisableAll();
}
