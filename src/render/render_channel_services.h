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
// A render channel's draw environment (opaque here); null without channels.
struct RenderEnv;

RenderEnv* RenderChannel_GetEnv(int32_t channel);
// The effect environment a draw environment carries; null without one.
QmxEnv* RenderEnv_GetEffectEnv(RenderEnv* env);
void RenderEnv_SetAmbientLight(RenderEnv* env, KaLightSetting* light);
void RenderEnv_SetParallelLight(RenderEnv* env, int32_t index, KaLightSetting* light);
int32_t RenderEnv_GetParamCount(RenderEnv* env);
void RenderEnv_SetParam(RenderEnv* env, int32_t index, float x, float y, float z, float w);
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
