/*
 * Keeps one table of draw environments indexed by channel, the index of the current channel and a
 * pointer to the owner of the off-screen targets. Environments are registered first; selecting a
 * channel then switches the graphics layer and the effect runtime together, and queued batches
 * land in whichever environment is current. Target calls are range-checked here and forwarded to
 * the owner, so they answer 0 or null until one is set. Final-rectangle offsets are summed
 * separately and need neither an environment nor an owner.
 */
#include "render/render_channel_services.h"

#include "render/channels/render_channel_still.h"

#include "effect/core/qmx_env.h"
#include "render/compositor/compositor_query.h"
#include "render/light/shadow_map_size.h"
#include "scene/shader/shader_program.h"
#include "scenegfx/env/ka_env.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/prim/ka_prim_batch.h"

int32_t ShaderMgr_GetShadowMap0Size() { return ShadowMgr_GetMapSize(0); }

namespace {
float g_RenderFinalOffset[kRenderChannelCount][2] = {};
KaEnv* g_RenderChannelEnvs[kRenderChannelCount] = {};
int32_t g_RenderCurrentChannel = -1;
// Borrowed, not owned: nothing here deletes it, so the owner must set null before it goes away.
RenderChannelTargets* g_RenderChannelTargets = nullptr;

// Takes 64 bits so that a sum of two 32-bit values can be tested before it is narrowed.
bool RenderChannelInRange(int64_t channel) { return channel >= 0 && channel < kRenderChannelCount; }
}  // namespace

KaEnv* RenderChannel_GetEnv(int32_t channel) {
    // With no current channel the index stays -1, and the range check below turns that into null.
    if (channel < 0) channel = g_RenderCurrentChannel;
    return RenderChannelInRange(channel) ? g_RenderChannelEnvs[channel] : nullptr;
}

KaEnv* RenderChannel_Select(int32_t channel) {
    if (!RenderChannelInRange(channel) || g_RenderChannelEnvs[channel] == nullptr) return nullptr;
    KaEnv* env = g_RenderChannelEnvs[channel];
    g_RenderCurrentChannel = channel;
    KaSetCurrentEnv(env);
    // A channel without an effect environment leaves the previous one in g_QmxEnv.
    if (QmxEnv* runtimeEnv = env->GetRuntimeEnv()) g_QmxEnv = runtimeEnv;
    return env;
}

int32_t RenderChannel_GetCurrentIndex() { return g_RenderCurrentChannel; }

bool RenderChannel_IsReady(int32_t channel) {
    // Unlike RenderChannel_GetEnv, a negative channel does not mean the current one here; it is
    // simply not ready.
    const KaEnv* env = RenderChannelInRange(channel) ? g_RenderChannelEnvs[channel] : nullptr;
    return env != nullptr && env->GetCamera() != nullptr && env->GetScreen() != nullptr;
}

int32_t RenderChannel_FindIndex(const KaEnv* env) {
    // Unregistered slots hold null, so without this test a null argument would match the first
    // empty channel.
    if (env == nullptr) return -1;
    for (int32_t channel = 0; channel < kRenderChannelCount; ++channel)
        if (g_RenderChannelEnvs[channel] == env) return channel;
    return -1;
}

void RenderChannel_RegisterEnv(int32_t channel, KaEnv* env) {
    if (!RenderChannelInRange(channel)) return;
    g_RenderChannelEnvs[channel] = env;
    // Replacing the current channel's environment with another keeps the index but does not select
    // the new one; that takes another RenderChannel_Select.
    if (env == nullptr && channel == g_RenderCurrentChannel) g_RenderCurrentChannel = -1;
}

void RenderChannel_SetTargets(RenderChannelTargets* targets) { g_RenderChannelTargets = targets; }

int32_t RenderChannel_CreateTarget(int32_t channel, int32_t width, int32_t height, int32_t unused) {
    if (g_RenderChannelTargets == nullptr || !RenderChannelInRange(channel)) return 0;
    RenderChannel_ForgetStillScene();  // a new target holds no picture, whatever its address
    return g_RenderChannelTargets->CreateTarget(channel, width, height, unused);
}

int32_t RenderChannel_DestroyTarget(int32_t channel) {
    if (g_RenderChannelTargets == nullptr || !RenderChannelInRange(channel)) return 0;
    RenderChannel_ForgetStillScene();
    return g_RenderChannelTargets->DestroyTarget(channel);
}

KaTextureSurface* RenderChannel_GetTexture(int32_t index, int32_t offset) {
    // Widened before adding: index 2147483647 with offset 1 would overflow 32 bits, while here it
    // gives 2147483648 and is rejected.
    const int64_t channel = int64_t(index) + offset;
    if (g_RenderChannelTargets == nullptr || !RenderChannelInRange(channel)) return nullptr;
    return g_RenderChannelTargets->GetTexture(int32_t(channel));
}

KaTextureSurface* RenderChannel_GetDepthTexture(int32_t channel) {
    if (g_RenderChannelTargets == nullptr || !RenderChannelInRange(channel)) return nullptr;
    return g_RenderChannelTargets->GetDepthTexture(channel);
}

KaFBOFrameBuffer* RenderChannel_GetFrameBuffer(int32_t channel) {
    if (g_RenderChannelTargets == nullptr || !RenderChannelInRange(channel)) return nullptr;
    return g_RenderChannelTargets->GetFrameBuffer(channel);
}

QmxEnv* RenderEnv_GetEffectEnv(KaEnv* env) { return env != nullptr ? env->GetRuntimeEnv() : nullptr; }
void RenderEnv_SetAmbientLight(KaEnv*, KaLightSetting*) {}
void RenderEnv_SetParallelLight(KaEnv*, int32_t, KaLightSetting*) {}
int32_t RenderEnv_GetParamCount(KaEnv*) { return 0; }
void RenderEnv_SetParam(KaEnv*, int32_t, float, float, float, float) {}

void RenderChannels_OffsetFinal(int32_t channel, float dx, float dy) {
    if (!RenderChannelInRange(channel)) return;
    // Adds to the total instead of replacing it: moves of 3 and then -1 leave 2.
    g_RenderFinalOffset[channel][0] += dx;
    g_RenderFinalOffset[channel][1] += dy;
}

void RenderChannels_GetFinalOffset(int32_t channel, float* dx, float* dy) {
    const bool valid = RenderChannelInRange(channel);
    *dx = valid ? g_RenderFinalOffset[channel][0] : 0.0f;
    *dy = valid ? g_RenderFinalOffset[channel][1] : 0.0f;
}

void RenderChannel_QueueCallbackBatch(int32_t channel, int32_t pass, void (*callback)()) {
    const int32_t previous = RenderChannel_GetCurrentIndex();
    // Leaves before KaPrimBegin, so a failed selection opens no batch.
    if (RenderChannel_Select(channel) == nullptr) return;
    KaPrimBegin();
    KaPrimSetType(23, pass);
    KaPostShader shader;
    ShaderProgram::Clear(&shader);
    shader.drawCallback = callback;
    KaPrimSetShaderParam(&shader);
    KaMatrix identity;
    KaMatrixIdentity(&identity);
    // Program 23 does not draw it; a batch needs a run to be drawn at all.
    const KaPrimVertexPCT placeholder{};
    KaPrimAddVerticesPCT(&placeholder, 1, 1, &identity);
    KaPrimEnd();
    RenderChannel_Select(previous);
}
