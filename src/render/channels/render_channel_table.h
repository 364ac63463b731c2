// The render-channel table: the 74 channel environments and their optional off-screen targets
// (colour surface, depth surface, frame buffer). One instance, created at start-up; its
// environments are registered as the channels' and it answers the channels' target calls.
#pragma once

#include <cstdint>

#include "render/render_channel_services.h"

class KaEnv;
class KaFBOFrameBuffer;
class KaTextureSurface;

class RenderChannelTable : public RenderChannelTargets {
public:
    RenderChannelTable();
    ~RenderChannelTable() override;
    RenderChannelTable(const RenderChannelTable&) = delete;
    RenderChannelTable& operator=(const RenderChannelTable&) = delete;

    int32_t CreateTarget(int32_t channel, int32_t width, int32_t height, int32_t unused) override;
    int32_t DestroyTarget(int32_t channel) override;
    KaTextureSurface* GetTexture(int32_t channel) override { return m_Colour[channel]; }
    KaTextureSurface* GetDepthTexture(int32_t channel) override { return m_Depth[channel]; }
    KaFBOFrameBuffer* GetFrameBuffer(int32_t channel) override { return m_FrameBuffers[channel]; }

    KaEnv* GetEnv(int32_t channel) const { return m_Envs[channel]; }
    void SetSceneOverride(void* p) { m_SceneOverride = p; }
    void* GetSceneOverride() const { return m_SceneOverride; }

private:
    KaEnv* m_Envs[kRenderChannelCount] = {};
    KaTextureSurface* m_Colour[kRenderChannelCount] = {};
    KaTextureSurface* m_Depth[kRenderChannelCount] = {};
    KaFBOFrameBuffer* m_FrameBuffers[kRenderChannelCount] = {};
    void* m_SceneOverride = nullptr;

    // A depth surface the targets of pass channels of one size and kind share; released with its
    // last user.
    struct SharedDepth {
        KaTextureSurface* surface = nullptr;
        int32_t width = 0, height = 0;
        uint32_t kind = 0;
        int32_t users = 0;
    };
    KaTextureSurface* AcquireSharedDepth(int32_t width, int32_t height, uint32_t kind);
    void ReleaseDepth(int32_t channel);
    SharedDepth m_SharedDepths[kRenderChannelCount] = {};
};

// The table while it exists, else null.
RenderChannelTable* RenderChannels_Get();
