// The render-target channels and the shader manager as the start-up, the frame and the shutdown
// reach them. Not built yet: without channels or a shader manager each step does nothing.
#pragma once

#include <cstdint>

bool RenderChannels_Create();  // false: no channels
void RenderChannels_Destroy();
void RenderChannel_FrameBeginAll();
void RenderChannel_FrameEndAll();

void ShaderMgrInit();
void ShaderMgr_Step();
void ShaderMgr_Release();
// The shadow-map size of development key SHADOW_MAP0_SIZE (section "ShadowMap", default 2048),
// read once.
int32_t ShaderMgr_GetShadowMap0Size();

class MlTask;
class QmxEnv;
class KaLightSetting;
class KaEnv;

constexpr int32_t kRenderChannelCount = 74;
// A channel's draw environment: a negative channel gives the current one, past 73 null. Null for
// a channel no environment was registered on.
KaEnv* RenderChannel_GetEnv(int32_t channel);
// Makes a channel current: its environment becomes the graphics layer's current one. Returns that
// environment (null for a channel out of range, which leaves the current channel).
KaEnv* RenderChannel_Select(int32_t channel);
int32_t RenderChannel_GetCurrentIndex();
// The channel can be drawn into: until the channel manager exists, when an environment is
// registered on it.
bool RenderChannel_IsReady(int32_t channel);
// Until the channel manager creates channel environments, callers (and tests) register them here;
// null unregisters. Out-of-range channels are ignored.
void RenderChannel_RegisterEnv(int32_t channel, KaEnv* env);

class KaTextureSurface;
// The channels' off-screen targets. The channel manager registers itself (a test its fake) as the
// owner; without one no target exists: creation fails, release does nothing, textures are null.
class RenderChannelTargets {
public:
    virtual ~RenderChannelTargets() = default;
    virtual int32_t CreateTarget(int32_t channel, int32_t width, int32_t height, int32_t format) = 0;
    virtual void ReleaseTarget(int32_t channel) = 0;
    virtual KaTextureSurface* GetTargetTexture(int32_t channel, int32_t surface) = 0;
};
void RenderChannel_SetTargets(RenderChannelTargets* targets);
// 1 when the channel's target was created, 0 without a channel manager or for a channel outside.
int32_t RenderChannel_CreateTarget(int32_t channel, int32_t width, int32_t height, int32_t format);
void RenderChannel_ReleaseTarget(int32_t channel);
KaTextureSurface* RenderChannel_GetTargetTexture(int32_t channel, int32_t surface);
// The effect environment a draw environment carries; null without one.
QmxEnv* RenderEnv_GetEffectEnv(KaEnv* env);
void RenderEnv_SetAmbientLight(KaEnv* env, KaLightSetting* light);
void RenderEnv_SetParallelLight(KaEnv* env, int32_t index, KaLightSetting* light);
int32_t RenderEnv_GetParamCount(KaEnv* env);
void RenderEnv_SetParam(KaEnv* env, int32_t index, float x, float y, float z, float w);
// Moves both corners of a channel's final rectangle. The total is kept, so channels created
// later start from it.
void RenderChannels_OffsetFinal(int32_t channel, float dx, float dy);
void RenderChannels_GetFinalOffset(int32_t channel, float* dx, float* dy);

// The post-processing compositor: null without it; techniques are appended at position -1.
MlTask* CompositorMgr_Create(MlTask* parent);
bool CompositorMgr_Exists();
void CompositorManager_AddTechnique(int32_t technique, int32_t position);
void CompositorManager_Reset();

// Shader variant preparation: done (true) without a shader manager.
bool ShaderMgr_GetPrepareProgress(float* fraction);
void ShaderMgr_PrepareVariants();

// The ocean, the infinite ocean and the water reflection tasks; null without them.
MlTask* InfiniteOcean_Create(MlTask* parent);
MlTask* Ocean_Create(MlTask* parent);
MlTask* WaterReflection_Create(MlTask* parent);

struct KaVector;
struct KaMatrix;
class KaCameraMotion;
// Hands the game camera to the ocean; nothing while no ocean exists.
void Ocean_SetCamera(const KaVector* position, const KaMatrix* view);
// The sky camera of channel 10 follows channel 11's camera and takes the offset motion (null:
// none) with its translation scale; nothing without the sky camera.
void SkyCamera_Update(KaCameraMotion* offsetMotion, float scale);
