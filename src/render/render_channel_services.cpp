#include "render/render_channel_services.h"

#include "platform/win32/ini.h"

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
