#include "render/channels/render_channel_shares.h"

#include <algorithm>
#include <limits>

#include "render/channels/render_channel_layout.h"
#include "render/render_channel_services.h"
#include "scenegfx/fbo/ka_fbo_frame_buffer.h"
#include "scenegfx/texture/ka_texture.h"
#include "xw/device/xw_device.h"
#include "xw/texture/xw_texture.h"
#include "xw/texture/xw_texture_record.h"

namespace {

struct ChannelShare {
    bool active = false;
    int32_t owner = -1;
    uint32_t ownTexture = 0;  // the channel's own texture id, back in its record when the share ends
    int64_t lastRead = 0;
};

ChannelShare g_Shares[kRenderChannelCount];

// A copy into a channel that waits until the shares of the channel's present picture have run.
struct PendingCopy {
    bool active = false;
    int32_t source = -1;
    int64_t due = 0;  // the last of those shares' reads
};

PendingCopy g_Pending[kRenderChannelCount];

bool ShareChannelInRange(int32_t channel) { return channel >= 0 && channel < kRenderChannelCount; }

XwTexture* ShareRecord(int32_t channel) {
    KaTextureSurface* surface = RenderChannel_GetTexture(channel, 0);
    return surface != nullptr ? surface->GetRecord() : nullptr;
}

void EndShare(int32_t channel) {
    ChannelShare& share = g_Shares[channel];
    if (!share.active) return;
    if (XwTexture* record = ShareRecord(channel)) record->m_TextureId = share.ownTexture;
    share = ChannelShare{};
}

bool SameImageKind(int32_t a, int32_t b) {
    IDirect3DTexture9* first = xwGetRecordTexture(ShareRecord(a));
    IDirect3DTexture9* second = xwGetRecordTexture(ShareRecord(b));
    D3DSURFACE_DESC one{}, other{};
    if (first == nullptr || second == nullptr || first->GetLevelDesc(0, &one) != D3D_OK ||
        second->GetLevelDesc(0, &other) != D3D_OK)
        return false;
    return one.Format == other.Format && one.Width == other.Width && one.Height == other.Height;
}

// Ends the channel's own share and hands a copy of its picture to the shares of it that are still
// to be read.
void HandOver(int32_t channel, int64_t now) {
    EndShare(channel);
    int32_t keeper = -1;
    for (int32_t other = 0; other < kRenderChannelCount; ++other) {
        ChannelShare& share = g_Shares[other];
        if (!share.active || share.owner != channel) continue;
        if (share.lastRead < now) {
            EndShare(other);
            continue;
        }
        if (keeper < 0) {
            // The first share still to be read keeps the picture in its own storage.
            EndShare(other);
            RenderChannel_CopyColour(channel, other);
            keeper = other;
            continue;
        }
        share.owner = keeper;
        if (XwTexture* record = ShareRecord(other)) record->m_TextureId = ShareRecord(keeper)->m_TextureId;
    }
}

// Makes the target's deferred copy, first handing its present picture to the shares still to read it.
void SettlePending(int32_t target, int64_t now) {
    PendingCopy& pending = g_Pending[target];
    if (!pending.active) return;
    const int32_t source = pending.source;
    pending = PendingCopy{};
    HandOver(target, now);
    RenderChannel_CopyColour(source, target);
}

void SettlePendingFrom(int32_t source, int64_t now) {
    for (int32_t target = 0; target < kRenderChannelCount; ++target)
        if (g_Pending[target].active && g_Pending[target].source == source) SettlePending(target, now);
}

}  // namespace

int64_t RenderChannelShare_Position(int64_t frame, int32_t channel) {
    return frame * kRenderChannelCount + channel;
}

void RenderChannel_CopyColour(int32_t source, int32_t target) {
    IDirect3DDevice9* device = xwGetDevice();
    IDirect3DSurface9* from = KaTextureSurfaceLevelZero(RenderChannel_GetTexture(source, 0));
    IDirect3DSurface9* to = KaTextureSurfaceLevelZero(RenderChannel_GetTexture(target, 0));
    if (device != nullptr && from != nullptr && to != nullptr)
        device->StretchRect(from, nullptr, to, nullptr, D3DTEXF_POINT);
    if (from != nullptr) from->Release();
    if (to != nullptr) to->Release();
}

void RenderChannelShare_BeforeWrite(int32_t channel, int64_t now) {
    if (!ShareChannelInRange(channel)) return;
    SettlePendingFrom(channel, now);
    SettlePending(channel, now);
    HandOver(channel, now);
}

bool RenderChannelShare_Begin(int32_t target, int32_t source, int64_t now, int64_t lastRead) {
    if (!ShareChannelInRange(target) || !ShareChannelInRange(source) || target == source) return false;
    // A share names storage of the source's kind (a refusal leaves the target's picture alone).
    if (!SameImageKind(target, source)) return false;
    RenderChannelShare_BeforeWrite(target, now);
    RenderChannelShare_BeforeRead(source, now);
    const int32_t owner = RenderChannelShare_Owner(source);
    if (owner == target || !SameImageKind(target, owner)) return false;
    XwTexture* record = ShareRecord(target);
    g_Shares[target] = ChannelShare{true, owner, record->m_TextureId, lastRead};
    record->m_TextureId = ShareRecord(owner)->m_TextureId;
    return true;
}

bool RenderChannelShare_DeferCopy(int32_t target, int32_t source, int64_t now, int64_t before) {
    if (!ShareChannelInRange(target) || !ShareChannelInRange(source) || target == source) return false;
    // The source keeps its picture in its own storage until the copy: only a write changes it.
    if (g_Shares[source].active || g_Pending[source].active || g_Shares[target].active || g_Pending[target].active)
        return false;
    int64_t due = -1;
    for (const ChannelShare& share : g_Shares)
        if (share.active && share.owner == target && share.lastRead >= now) due = std::max(due, share.lastRead);
    if (due < 0 || due >= before) return false;
    g_Pending[target] = PendingCopy{true, source, due};
    return true;
}

void RenderChannelShare_BeforeRead(int32_t channel, int64_t now) {
    if (ShareChannelInRange(channel)) SettlePending(channel, now);
}

void RenderChannelShare_SettleAll(int64_t now) {
    for (int32_t target = 0; target < kRenderChannelCount; ++target) SettlePending(target, now);
}

void RenderChannelShare_Expire(int64_t now) {
    for (int32_t channel = 0; channel < kRenderChannelCount; ++channel)
        if (g_Shares[channel].active && g_Shares[channel].lastRead < now) EndShare(channel);
    for (int32_t target = 0; target < kRenderChannelCount; ++target)
        if (g_Pending[target].active && g_Pending[target].due < now) SettlePending(target, now);
}

void RenderChannelShare_Forget(int32_t channel) {
    if (!ShareChannelInRange(channel)) return;
    // Copies into the channel are dropped with its target; copies from it are made while it lasts,
    // and the pictures they replace go to every share of them.
    g_Pending[channel] = PendingCopy{};
    SettlePendingFrom(channel, std::numeric_limits<int64_t>::min());
    EndShare(channel);
    for (int32_t other = 0; other < kRenderChannelCount; ++other)
        if (g_Shares[other].active && g_Shares[other].owner == channel) EndShare(other);
}

int32_t RenderChannelShare_Owner(int32_t channel) {
    if (!ShareChannelInRange(channel)) return channel;
    return g_Shares[channel].active ? g_Shares[channel].owner : channel;
}
