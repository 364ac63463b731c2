/*
 * Forwards each shadow call to one registered target held in a file-level pointer, filtering out
 * null environments and out-of-range caster indices before they reach it.
 */
#include "render/shadow_mgr.h"

namespace {
// Not owned: nothing here deletes it, so a target must be unregistered with null before it is
// destroyed.
ShadowMgrTarget* g_ShadowMgrTarget = nullptr;
}  // namespace

void ShadowMgr_SetTarget(ShadowMgrTarget* target) { g_ShadowMgrTarget = target; }

void ShadowMgr_ResetMap(int32_t map) {
    if (g_ShadowMgrTarget != nullptr) g_ShadowMgrTarget->ResetMap(map);
}

void ShadowMgr_SetMapActive(int32_t map, int32_t count) {
    if (g_ShadowMgrTarget != nullptr) g_ShadowMgrTarget->SetMapActive(map, count);
}

int32_t ShadowMgr_IsMapActive(int32_t map) {
    return g_ShadowMgrTarget != nullptr ? g_ShadowMgrTarget->IsMapActive(map) : 0;
}

int32_t ShadowMgr_GetMapCount(int32_t map) {
    return g_ShadowMgrTarget != nullptr ? g_ShadowMgrTarget->GetMapCount(map) : 0;
}

KaEnv* ShadowMgr_GetCasterEnv(int32_t map, int32_t i) {
    // Negative values are rejected too, so the target can index a 2 by 2 table directly: map 1
    // with i 1 passes, while map 2 or i -1 gives null.
    if (g_ShadowMgrTarget == nullptr || map < 0 || map >= kShadowMapCount || i < 0 || i >= kShadowCasterEnvsPerMap)
        return nullptr;
    return g_ShadowMgrTarget->GetCasterEnv(map, i);
}

void ShadowMgr_BeginCaster(KaEnv* env) {
    if (g_ShadowMgrTarget != nullptr && env != nullptr) g_ShadowMgrTarget->BeginCaster(env);
}

void ShadowMgr_EndCaster(KaEnv* env) {
    if (g_ShadowMgrTarget != nullptr && env != nullptr) g_ShadowMgrTarget->EndCaster(env);
}

void ShadowMgr_BeginReceiver(KaEnv* env) {
    if (g_ShadowMgrTarget != nullptr && env != nullptr) g_ShadowMgrTarget->BeginReceiver(env);
}

void ShadowMgr_EndReceiver(KaEnv* env) {
    if (g_ShadowMgrTarget != nullptr && env != nullptr) g_ShadowMgrTarget->EndReceiver(env);
}
