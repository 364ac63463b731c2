/*
 * Passes movie calls to one registered target held in a file-level pointer, and gives a fixed
 * answer or does nothing when there is none.
 */
#include "render/sofdec_mgr.h"

namespace {
// Not owned; a target must be unregistered with null before it is destroyed, since calls go
// straight to it.
SofdecMgrTarget* g_SofdecMgrTarget = nullptr;
}  // namespace

void SofdecMgr_SetTarget(SofdecMgrTarget* target) { g_SofdecMgrTarget = target; }

// Creates nothing and ignores its argument, so callers must accept null; the kill and shutdown
// functions below are empty and leave the target registered.
MlTask* NewSofdecMgr(MlTask*) { return nullptr; }
void SofdecMgr_KillTask() {}
void SofdecMgr_Shutdown() {}

int32_t SofdecMgr_Play(int32_t slot, int32_t movie, int32_t loop, int32_t layoutMode, int32_t twoTrack) {
    return g_SofdecMgrTarget != nullptr ? g_SofdecMgrTarget->Play(slot, movie, loop, layoutMode, twoTrack) : 0;
}

int32_t SofdecMgr_Start(int32_t slot) {
    return g_SofdecMgrTarget != nullptr ? g_SofdecMgrTarget->Start(slot) : 0;
}

int32_t SofdecMgr_IsPlaying(int32_t slot) {
    return g_SofdecMgrTarget != nullptr ? g_SofdecMgrTarget->IsPlaying(slot) : 0;
}

float SofdecMgr_GetFrame(int32_t slot) {
    return g_SofdecMgrTarget != nullptr ? g_SofdecMgrTarget->GetFrame(slot) : -1.0f;
}

int32_t SofdecMgr_Close(int32_t slot) {
    return g_SofdecMgrTarget != nullptr ? g_SofdecMgrTarget->Close(slot) : 0;
}

void SofdecMgr_SetFade(int32_t slot, int32_t mode, float startTime, float endTime) {
    if (g_SofdecMgrTarget != nullptr) g_SofdecMgrTarget->SetFade(slot, mode, startTime, endTime);
}

void SofdecMgr_SetVolume(int32_t slot, int32_t volume) {
    if (g_SofdecMgrTarget != nullptr) g_SofdecMgrTarget->SetVolume(slot, volume);
}
