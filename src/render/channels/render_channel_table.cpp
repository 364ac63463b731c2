/*
 * Keeps an environment for each render channel for the table's whole life, and a colour surface,
 * depth surface and frame buffer for those channels that ask for a target. The constructor
 * registers the environments and then installs the table as the receiver of target calls; the
 * destructor takes both back as it frees them. Depth surfaces may be shared between channels
 * through a counted pool, so a channel's depth goes back through ReleaseDepth and is not released
 * directly.
 */
#include "render/channels/render_channel_table.h"

#include "render/channels/render_channel_layout.h"
#include "render/channels/render_channel_shares.h"
#include "scenegfx/env/ka_env.h"
#include "scenegfx/fbo/ka_fbo_frame_buffer.h"
#include "scenegfx/texture/ka_texture.h"

namespace {

RenderChannelTable* g_RenderChannelTable = nullptr;
constexpr int32_t kChannelTableFirstCurrent = 11;

// Takes the pointer by reference so that the member itself becomes null and a second call does
// nothing.
void ReleaseChannelSurface(KaTextureSurface*& surface) {
    if (surface != nullptr) surface->Release();
    surface = nullptr;
}

}  // namespace

RenderChannelTable::RenderChannelTable() {
    for (int32_t channel = 0; channel < kRenderChannelCount; ++channel) {
        m_Envs[channel] = new KaEnv(RenderChannel_GetLayout(channel)->capacity);
        RenderChannel_RegisterEnv(channel, m_Envs[channel]);
    }
    RenderChannel_SetTargets(this);
    RenderChannel_Select(kChannelTableFirstCurrent);
}

RenderChannelTable::~RenderChannelTable() {
    // The current environment may be one of those deleted below, so it is unset first.
    KaSetCurrentEnv(nullptr);
    RenderChannel_SetTargets(nullptr);
    for (int32_t channel = 0; channel < kRenderChannelCount; ++channel) {
        RenderChannel_RegisterEnv(channel, nullptr);
        DestroyTarget(channel);
        delete m_Envs[channel];
        m_Envs[channel] = nullptr;
    }
}

int32_t RenderChannelTable::CreateTarget(int32_t channel, int32_t width, int32_t height, int32_t) {
    // A second call for a channel replaces its target, which also gives back its share of a pooled
    // depth surface before a new one is taken.
    DestroyTarget(channel);
    const RenderChannelLayout* layout = RenderChannel_GetLayout(channel);
    m_Colour[channel] = new KaTextureSurface(width, height, layout->colourKind, nullptr, 0);
    m_Depth[channel] = RenderChannel_SharesDepth(channel)
                           ? AcquireSharedDepth(width, height, layout->depthKind)
                           : new KaTextureSurface(width, height, layout->depthKind, nullptr, 0);
    m_FrameBuffers[channel] = new KaFBOFrameBuffer(m_Colour[channel], m_Depth[channel], 0, nullptr);
    return 1;
}

int32_t RenderChannelTable::DestroyTarget(int32_t channel) {
    RenderChannelShare_Forget(channel);
    // The frame buffer holds its own references to the surfaces' levels: it goes first.
    delete m_FrameBuffers[channel];
    m_FrameBuffers[channel] = nullptr;
    ReleaseChannelSurface(m_Colour[channel]);
    ReleaseDepth(channel);
    return 1;
}

KaTextureSurface* RenderChannelTable::AcquireSharedDepth(int32_t width, int32_t height, uint32_t kind) {
    SharedDepth* free = nullptr;
    for (SharedDepth& shared : m_SharedDepths) {
        if (shared.users > 0 && shared.width == width && shared.height == height && shared.kind == kind) {
            ++shared.users;
            return shared.surface;
        }
        // Only the first free entry is remembered; the search goes on because a matching surface
        // may lie further along.
        if (shared.users == 0 && free == nullptr) free = &shared;
    }
    // As many entries as channels: a free one is always left.
    *free = SharedDepth{new KaTextureSurface(width, height, kind, nullptr, 0), width, height, kind, 1};
    return free->surface;
}

// Pooled surfaces are recognised by their pointer; one that is not in the pool belongs to this
// channel alone and is released at the end. With two users, the first call leaves the count at 1
// and the surface alive, and the second empties the entry and releases it.
void RenderChannelTable::ReleaseDepth(int32_t channel) {
    KaTextureSurface* depth = m_Depth[channel];
    m_Depth[channel] = nullptr;
    if (depth == nullptr) return;
    for (SharedDepth& shared : m_SharedDepths) {
        if (shared.users == 0 || shared.surface != depth) continue;
        if (--shared.users == 0) {
            shared = SharedDepth{};
            depth->Release();
        }
        return;
    }
    depth->Release();
}

RenderChannelTable* RenderChannels_Get() { return g_RenderChannelTable; }

bool RenderChannels_Create() {
    if (g_RenderChannelTable == nullptr) g_RenderChannelTable = new RenderChannelTable();
    return true;
}

void RenderChannels_Destroy() {
    if (g_RenderChannelTable == nullptr) return;
    delete g_RenderChannelTable;
    g_RenderChannelTable = nullptr;
}

void RenderChannel_SetSceneOverride(void* p) {
    if (g_RenderChannelTable != nullptr) g_RenderChannelTable->SetSceneOverride(p);
}
