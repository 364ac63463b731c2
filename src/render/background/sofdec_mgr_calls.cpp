/*
 * Routes the game's free movie calls to the registered target if there is one, and otherwise to
 * the live manager. With neither, the integer calls return 0, GetFrame returns -1 and the void
 * calls do nothing. Creation and killing bypass the target and work on the manager itself.
 */
#include "render/background/sofdec_mgr.h"

#include <new>

namespace {
// Not owned: a target must be unregistered before it is destroyed, or the calls would go through a
// dangling pointer.
SofdecMgrTarget* g_SofdecMgrTarget = nullptr;
}  // namespace

void SofdecMgr_SetTarget(SofdecMgrTarget* target) { g_SofdecMgrTarget = target; }

// An existing manager is returned as it is, and parent is then ignored. A new one registers itself
// in its constructor, which is how later calls find it.
MlTask* NewSofdecMgr(MlTask* parent) {
    if (CSofdecMgr* existing = SofdecMgr_Get()) return existing;
    return new (std::nothrow) CSofdecMgr(parent);
}

// The manager is killed after its descendants; without a manager nothing happens.
void SofdecMgr_KillTask() {
    if (CSofdecMgr* manager = SofdecMgr_Get()) {
        manager->KillDescendants();
        manager->Kill();
    }
}

void SofdecMgr_Shutdown() {}

int32_t SofdecMgr_Play(int32_t slot, int32_t movie, int32_t loop, int32_t layoutMode, int32_t twoTrack) {
    if (g_SofdecMgrTarget != nullptr) return g_SofdecMgrTarget->Play(slot, movie, loop, layoutMode, twoTrack);
    CSofdecMgr* manager = SofdecMgr_Get();
    return manager != nullptr ? manager->Play(slot, movie, loop, layoutMode, twoTrack) : 0;
}

int32_t SofdecMgr_Start(int32_t slot) {
    if (g_SofdecMgrTarget != nullptr) return g_SofdecMgrTarget->Start(slot);
    CSofdecMgr* manager = SofdecMgr_Get();
    return manager != nullptr ? manager->RequestStart(slot) : 0;
}

int32_t SofdecMgr_IsPlaying(int32_t slot) {
    if (g_SofdecMgrTarget != nullptr) return g_SofdecMgrTarget->IsPlaying(slot);
    CSofdecMgr* manager = SofdecMgr_Get();
    return manager != nullptr ? manager->IsPlaying(slot) : 0;
}

float SofdecMgr_GetFrame(int32_t slot) {
    if (g_SofdecMgrTarget != nullptr) return g_SofdecMgrTarget->GetFrame(slot);
    CSofdecMgr* manager = SofdecMgr_Get();
    return manager != nullptr ? manager->GetFrame(slot) : -1.0f;
}

int32_t SofdecMgr_Close(int32_t slot) {
    if (g_SofdecMgrTarget != nullptr) return g_SofdecMgrTarget->Close(slot);
    CSofdecMgr* manager = SofdecMgr_Get();
    return manager != nullptr ? manager->Close(slot) : 0;
}

void SofdecMgr_SetFade(int32_t slot, int32_t mode, float startTime, float endTime) {
    if (g_SofdecMgrTarget != nullptr) return g_SofdecMgrTarget->SetFade(slot, mode, startTime, endTime);
    if (CSofdecMgr* manager = SofdecMgr_Get()) manager->SetFade(slot, mode, startTime, endTime);
}

void SofdecMgr_SetVolume(int32_t slot, int32_t volume) {
    if (g_SofdecMgrTarget != nullptr) return g_SofdecMgrTarget->SetVolume(slot, volume);
    if (CSofdecMgr* manager = SofdecMgr_Get()) manager->SetVolume(slot, volume);
}
