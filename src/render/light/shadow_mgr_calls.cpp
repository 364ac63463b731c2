/*
 * Forwards the shadow calls to whichever target is registered, and answers 0 or null, or does
 * nothing, when there is none. Null environments and lights are stopped here, as are most bad map
 * and cascade numbers, so targets need not repeat those tests. The texture matrix and channel
 * number are worked out here without a target; the matrix uses the shared depth offset.
 */
#include "render/light/shadow_mgr.h"

#include "xw/math/xw_matrix.h"

namespace {
// Not owned: nothing here deletes it, so a target must be unregistered before it is destroyed.
ShadowMgrTarget* g_ShadowMgrTarget = nullptr;
float g_ShadowDepthOffset = -0.00025f;

bool ShadowMgrInRange(int32_t map, int32_t cascade) {
    return map >= 0 && map < kShadowMapCount && cascade >= 0 && cascade < kShadowCascadeSlots;
}
}  // namespace

void ShadowMgr_SetTarget(ShadowMgrTarget* target) { g_ShadowMgrTarget = target; }
ShadowMgrTarget* ShadowMgr_GetTarget() { return g_ShadowMgrTarget; }

void ShadowMgr_ResetMapC(int32_t map) {
    if (g_ShadowMgrTarget != nullptr) g_ShadowMgrTarget->ResetMap(map);
}

int32_t ShadowMgr_EnableMapC(int32_t map, int32_t count) {
    return g_ShadowMgrTarget != nullptr ? g_ShadowMgrTarget->EnableMap(map, count) : 0;
}

int32_t ShadowMgr_IsMapEnabled(int32_t map) {
    return g_ShadowMgrTarget != nullptr ? g_ShadowMgrTarget->IsMapEnabled(map) : 0;
}

int32_t ShadowMgr_GetCascadeCount(int32_t map) {
    return g_ShadowMgrTarget != nullptr ? g_ShadowMgrTarget->GetCascadeCount(map) : 0;
}

KaEnv* ShadowMgr_GetCasterEnv(int32_t map, int32_t cascade) {
    if (g_ShadowMgrTarget == nullptr || !ShadowMgrInRange(map, cascade)) return nullptr;
    return g_ShadowMgrTarget->GetCasterEnv(map, cascade);
}

void ShadowMgr_BeginCasterPass(KaEnv* env) {
    if (g_ShadowMgrTarget != nullptr && env != nullptr) g_ShadowMgrTarget->BeginCasterPass(env);
}

void ShadowMgr_EndCasterPass(KaEnv* env) {
    if (g_ShadowMgrTarget != nullptr && env != nullptr) g_ShadowMgrTarget->EndCasterPass(env);
}

void ShadowMgr_BeginReceive(KaEnv* env) {
    if (g_ShadowMgrTarget != nullptr && env != nullptr) g_ShadowMgrTarget->BeginReceive(env);
}

void ShadowMgr_EndReceive(KaEnv* env) {
    if (g_ShadowMgrTarget != nullptr && env != nullptr) g_ShadowMgrTarget->EndReceive(env);
}

void ShadowMgr_SetOrthoProjection(float window, float distance, int32_t cascade) {
    // Map -1 stands for both maps; the cascade is passed on unchecked.
    if (g_ShadowMgrTarget != nullptr) g_ShadowMgrTarget->SetOrthoWindow(-1, window, distance, cascade);
}

void ShadowMgr_SetOrthoWindowOfMap(int32_t map, float window, float distance, int32_t cascade) {
    // The range test also stops a caller's -1, which the target would take as both maps.
    if (g_ShadowMgrTarget != nullptr && map >= 0 && map < kShadowMapCount)
        g_ShadowMgrTarget->SetOrthoWindow(map, window, distance, cascade);
}

void ShadowMgr_SetColor(float r, float g, float b) {
    if (g_ShadowMgrTarget != nullptr) g_ShadowMgrTarget->SetColor(r, g, b);
}

void ShadowMgr_SetupFromLight(const ShadowLightRecord* light, int32_t map, int32_t cascade) {
    if (g_ShadowMgrTarget != nullptr && light != nullptr && ShadowMgrInRange(map, cascade))
        g_ShadowMgrTarget->SetupFromLight(*light, map, cascade);
}

int32_t ShadowMgr_GetChannel(int32_t map, int32_t cascade) {
    if (map == 0) return 2 + cascade;
    if (map == 1) return 4 + cascade;
    return 2;
}

// Each multiply puts the next step on the left, so the inverse game view acts first and the bias
// last. The multiply must accept m as both operand and result. After the divide by w, x = -1
// becomes 0 and x = 1 becomes 1, while y = 1 becomes 0 because its scale is negative; at the
// starting offset a depth of 0.5 becomes 0.49975.
void ShadowMgr_BuildTextureMatrix(XwMatrix* out, const XwMatrix* gameView, const XwMatrix* lightView,
                                  const XwMatrix* lightProjection, const XwMatrix* extra) {
    XwMatrix m;
    xwMatrixInverse(&m, gameView);
    xwMatrixMultiply(&m, lightView, &m);
    xwMatrixMultiply(&m, lightProjection, &m);
    if (extra != nullptr) xwMatrixMultiply(&m, extra, &m);
    XwMatrix scale, bias;
    xwMatrixScaling(&scale, 0.5f, -0.5f, 1.0f);
    xwMatrixMultiply(&m, &scale, &m);
    xwMatrixTranslation(&bias, 0.5f, 0.5f, g_ShadowDepthOffset);
    xwMatrixMultiply(out, &bias, &m);
}

// The offset is read when a matrix is built, so matrices built earlier keep the old one.
void ShadowMgr_SetShadowDepthOffset(float offset) { g_ShadowDepthOffset = offset; }
float ShadowMgr_GetShadowDepthOffset() { return g_ShadowDepthOffset; }
