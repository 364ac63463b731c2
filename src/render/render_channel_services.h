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
