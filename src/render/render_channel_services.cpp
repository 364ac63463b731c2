#include "render/render_channel_services.h"

#include "platform/win32/ini.h"
#include "scenegfx/env/ka_env.h"

bool RenderChannels_Create() {
    return false;
}

void RenderChannels_Destroy() {}
void RenderChannel_FrameBeginAll() {}
void RenderChannel_FrameEndAll() {}
void ShaderMgrInit() {}
void ShaderMgr_Step() {}
void ShaderMgr_Release() {}

int32_t ShaderMgr_GetShadowMap0Size() {
    // Development keys are read with no file, so the default applies.
    static const int32_t size = static_cast<int32_t>(GetPrivateProfileIntA("ShadowMap", "SHADOW_MAP0_SIZE", 2048, nullptr));
    return size;
}

namespace {
float g_RenderFinalOffset[kRenderChannelCount][2] = {};
KaEnv* g_RenderChannelEnvs[kRenderChannelCount] = {};
int32_t g_RenderCurrentChannel = 0;

bool RenderChannelInRange(int32_t channel) { return channel >= 0 && channel < kRenderChannelCount; }
}  // namespace

KaEnv* RenderChannel_GetEnv(int32_t channel) {
    if (channel < 0) channel = g_RenderCurrentChannel;
    return RenderChannelInRange(channel) ? g_RenderChannelEnvs[channel] : nullptr;
}

KaEnv* RenderChannel_Select(int32_t channel) {
    if (!RenderChannelInRange(channel)) return nullptr;
    g_RenderCurrentChannel = channel;
    KaEnv* env = g_RenderChannelEnvs[channel];
    KaSetCurrentEnv(env);
    return env;
}

int32_t RenderChannel_GetCurrentIndex() { return g_RenderCurrentChannel; }

bool RenderChannel_IsReady(int32_t channel) {
    return RenderChannelInRange(channel) && g_RenderChannelEnvs[channel] != nullptr;
}

void RenderChannel_RegisterEnv(int32_t channel, KaEnv* env) {
    if (RenderChannelInRange(channel)) g_RenderChannelEnvs[channel] = env;
}

namespace {
RenderChannelTargets* g_RenderChannelTargets = nullptr;
}  // namespace

void RenderChannel_SetTargets(RenderChannelTargets* targets) { g_RenderChannelTargets = targets; }

int32_t RenderChannel_CreateTarget(int32_t channel, int32_t width, int32_t height, int32_t format) {
    if (g_RenderChannelTargets == nullptr || !RenderChannelInRange(channel)) return 0;
    return g_RenderChannelTargets->CreateTarget(channel, width, height, format);
}

void RenderChannel_ReleaseTarget(int32_t channel) {
    if (g_RenderChannelTargets != nullptr && RenderChannelInRange(channel)) g_RenderChannelTargets->ReleaseTarget(channel);
}

KaTextureSurface* RenderChannel_GetTargetTexture(int32_t channel, int32_t surface) {
    if (g_RenderChannelTargets == nullptr || !RenderChannelInRange(channel)) return nullptr;
    return g_RenderChannelTargets->GetTargetTexture(channel, surface);
}

QmxEnv* RenderEnv_GetEffectEnv(KaEnv* env) { return env != nullptr ? env->GetRuntimeEnv() : nullptr; }
void RenderEnv_SetAmbientLight(KaEnv*, KaLightSetting*) {}
void RenderEnv_SetParallelLight(KaEnv*, int32_t, KaLightSetting*) {}
int32_t RenderEnv_GetParamCount(KaEnv*) { return 0; }
void RenderEnv_SetParam(KaEnv*, int32_t, float, float, float, float) {}

void RenderChannels_OffsetFinal(int32_t channel, float dx, float dy) {
    if (!RenderChannelInRange(channel)) return;
    g_RenderFinalOffset[channel][0] += dx;
    g_RenderFinalOffset[channel][1] += dy;
}

void RenderChannels_GetFinalOffset(int32_t channel, float* dx, float* dy) {
    const bool valid = RenderChannelInRange(channel);
    *dx = valid ? g_RenderFinalOffset[channel][0] : 0.0f;
    *dy = valid ? g_RenderFinalOffset[channel][1] : 0.0f;
}

MlTask* CompositorMgr_Create(MlTask*) { return nullptr; }
bool CompositorMgr_Exists() { return false; }
void CompositorManager_AddTechnique(int32_t, int32_t) {}
void CompositorManager_Reset() {}

bool ShaderMgr_GetPrepareProgress(float* fraction) {
    if (fraction != nullptr) *fraction = 1.0f;
    return true;
}
void ShaderMgr_PrepareVariants() {}

MlTask* InfiniteOcean_Create(MlTask*) { return nullptr; }
MlTask* Ocean_Create(MlTask*) { return nullptr; }
MlTask* WaterReflection_Create(MlTask*) { return nullptr; }

void Ocean_SetCamera(const KaVector*, const KaMatrix*) {}
void SkyCamera_Update(KaCameraMotion*, float) {}
