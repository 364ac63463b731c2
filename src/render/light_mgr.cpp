#include "render/light_mgr.h"

namespace {
LightMgrTarget* g_LightMgrTarget = nullptr;

int32_t LightMgrNoParam(float out[3]) {
    out[0] = out[1] = out[2] = 0.0f;
    return 0;
}
}  // namespace

void LightMgr_SetTarget(LightMgrTarget* target) { g_LightMgrTarget = target; }
LightMgrTarget* LightMgr_GetTarget() { return g_LightMgrTarget; }

void LightMgr_SetLightScene(int32_t scene) {
    if (g_LightMgrTarget != nullptr) g_LightMgrTarget->SetLightScene(scene);
}

void LightMgr_GetLightDirection(float out[4]) {
    if (g_LightMgrTarget != nullptr) {
        g_LightMgrTarget->GetLightDirection(out);
        return;
    }
    out[0] = 0.0f;
    out[1] = 1.0f;
    out[2] = 0.0f;
    out[3] = 1.0f;
}

int32_t LightMgr_GetLightParamA(float out[3]) {
    return g_LightMgrTarget != nullptr ? g_LightMgrTarget->GetLightParamA(out) : LightMgrNoParam(out);
}

int32_t LightMgr_GetLightParamB(float out[3]) {
    return g_LightMgrTarget != nullptr ? g_LightMgrTarget->GetLightParamB(out) : LightMgrNoParam(out);
}

int32_t LightMgr_GetParallelLight(int32_t, int32_t, float*, float*) { return 0; }

void LightMgr_Finish() {
    if (g_LightMgrTarget != nullptr) g_LightMgrTarget->Finish();
}

MlTask* LightMgr_Create(MlTask*) { return nullptr; }
