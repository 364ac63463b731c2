// The per-frame hand-over of the channels' cameras and the flush that draws every channel into
// its target, copies channel 10 under channel 11 and presents the final channel.
#include <algorithm>

#include "app/display_mode.h"
#include "render/channels/render_channel_layout.h"
#include "render/channels/render_channel_shares.h"
#include "render/channels/render_channel_still.h"
#include "render/channels/render_channel_table.h"
#include "render/compositor/compositor_mgr.h"
#include "render/compositor/compositor_query.h"
#include "render/render_channel_services.h"
#include "render/water/water_hooks.h"
#include "scenegfx/env/ka_env.h"
#include "scenegfx/fbo/ka_fbo_frame_buffer.h"
#include "scenegfx/ka_report_error.h"
#include "scenegfx/prim/ka_prim_texture.h"
#include "scenegfx/screen/ka_screen.h"
#include "scenegfx/texture/ka_texture.h"
#include "xw/device/xw_device.h"
#include "xw/prim/xw_prim.h"

namespace {

constexpr int32_t kFlushBackground = 10;
constexpr int32_t kFlushMainScene = 11;
constexpr int32_t kFlushOverlay = 7;
constexpr int32_t kFlushEntityMaskChannel = 14;
constexpr int32_t kFlushOffsetChannel = 72;
constexpr uint32_t kFlushEntityQueuedBit = 0x40u;
constexpr int32_t kFlushDebugViewChannel = 73;

// Counts the whole flushes: the frame part of the shares' positions.
int64_t g_FlushFrame = 0;
// The first channel whose opaque picture covers the whole display this frame; -1 for none.
int32_t g_FlushCoveringChannel = -1;
// Per channel, this frame's entries drawn in transparent colour 0.
int32_t g_FlushTransparentEntries[kRenderChannelCount] = {};

// Whether channels 10 and 11 serve only the final composite this frame: no technique reads them,
// no debug view shows them and the main scene is drawn into its own target.
bool MainSceneFeedsOnlyTheDisplay() {
    const CompositorManager* manager = CompositorMgr_Get();
    if (manager == nullptr || manager->GetOutputChannel() >= 0) return false;
    const RenderChannelTable* table = RenderChannels_Get();
    if (table != nullptr && table->GetSceneOverride() != nullptr) return false;
    const KaEnv* debugView = RenderChannel_GetEnv(kFlushDebugViewChannel);
    return debugView == nullptr || debugView->GetEntryCount() == 0;
}

// Draws the channel's colour surface over the whole display into the bound target, alpha-blended.
void CompositeChannel(int32_t channel) {
    KaEnv* env = RenderChannel_GetEnv(channel);
    if (env == nullptr || env->GetEntryCount() == 0) return;
    KaTextureSurface* colour = RenderChannel_GetTexture(channel, 0);
    if (colour == nullptr) return;  // nothing to show: an untextured quad would cover the target
    uint32_t width = 0, height = 0;
    App_GetDisplayModeSize(&width, &height);
    struct CompositeVertex {
        float x, y;
        uint32_t colour;
        float u, v;
    };
    const float w = float(width), h = float(height);
    const CompositeVertex strip[4] = {{0, 0, 0xFFFFFFFFu, 0, 0},
                                      {w, 0, 0xFFFFFFFFu, 1, 0},
                                      {0, h, 0xFFFFFFFFu, 0, 1},
                                      {w, h, 0xFFFFFFFFu, 1, 1}};
    KaPrimSelectUnitTexture(colour->GetUnit());
    xwPrimSetTextureMode(0, 0, 0, 0);
    xwPrimSetAlphaBlend(1);
    if (channel == kFlushOverlay) xwPrimSetDepthEnable(0);
    xwPrimBegin(kXwPrimModeTextured, 1);
    xwPrimDraw(1, strip, 4, -1.0f);
    xwPrimEnd();
    if (channel == kFlushOverlay) xwPrimSetDepthEnable(1);
}

// Composites `source` into the target of `target`; (3, 94) and nothing when it cannot be bound.
void CompositeInto(int32_t target, int32_t source, bool clearFirst) {
    KaFBOFrameBuffer* frameBuffer = RenderChannel_GetFrameBuffer(target);
    if (frameBuffer == nullptr) return;
    if (frameBuffer->Bind() == 0) {
        KaReportError(3, 94);
        return;
    }
    if (clearFirst) {
        if (IDirect3DDevice9* device = xwGetDevice())
            device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, 1.0f, 0);
    }
    CompositeChannel(source);
    frameBuffer->Unbind();
}

void ClearEntityQueuedBit(int32_t channel, KaEnv* env) {
    if (channel != kFlushEntityMaskChannel) env->CopyAttrOnWrite()->userByte &= ~kFlushEntityQueuedBit;
}

void DrawReadyChannel(int32_t channel, KaEnv* env) {
    ClearEntityQueuedBit(channel, env);
    const bool spriteLayer = channel == 9 || channel == 69;
    const DWORD depthTest = xwPrimGetDepthEnable3D();
    if (spriteLayer) xwPrimSetDepthEnable3D(0);

    if (RenderChannel_DrawsIntoBoundTarget(channel)) {
        env->Draw(env->GetClearDepth());
    } else {
        env->DrawTo(RenderChannel_GetFrameBuffer(channel), env->GetClearDepth(), env->GetClearTarget(),
                    RenderChannel_IsForcedClear(channel) ? 1 : 0);
    }
    if (spriteLayer) xwPrimSetDepthEnable3D(depthTest);
}

// Channel 11 holds only entries drawn in transparent colour 0, and neither channel 10's image
// nor the overlay can reach it: it stays transparent, so its composite would change nothing.
bool MainSceneIsTransparent() {
    const KaEnv* scene = RenderChannel_GetEnv(kFlushMainScene);
    if (scene == nullptr || scene->GetEntryCount() == 0) return false;
    for (const int32_t source : {kFlushBackground, kFlushOverlay}) {
        const KaEnv* env = RenderChannel_GetEnv(source);
        if (env != nullptr && env->GetEntryCount() != 0) return false;
    }
    return scene->GetEntryCount() <= g_FlushTransparentEntries[kFlushMainScene];
}

// An idle technique's last target shows its input: shared where only passes sample it later, a
// copy where something draws into it after this flush (the overlay, the water distortion) or
// the two images differ in kind. Readers flushed before the target read it at the next frame.
void ShowInput(int32_t channel, int32_t source, const CompositorReaders& readers,
               const CompositorChannels* compositor) {
    const int64_t now = RenderChannelShare_Position(g_FlushFrame, channel);
    int64_t lastRead = readers.before >= 0
                           ? RenderChannelShare_Position(g_FlushFrame + 1, readers.before)
                           : RenderChannelShare_Position(g_FlushFrame, std::max(readers.after, channel));
    const KaEnv* debugView = RenderChannel_GetEnv(kFlushDebugViewChannel);
    const bool debugViewShows = debugView != nullptr && debugView->GetEntryCount() != 0;
    if (debugViewShows)
        lastRead = std::max(lastRead, RenderChannelShare_Position(g_FlushFrame, kFlushDebugViewChannel));
    const bool drawnLater =
        compositor == nullptr || channel == compositor->smaaInputChannel || channel == compositor->finalChannel;
    RenderChannelShare_BeforeRead(source, now);
    if (!drawnLater && RenderChannelShare_Begin(channel, source, now, lastRead)) return;
    // The copy replaces the whole picture. When its readers come at the next frame, it waits for
    // the readers of the picture it replaces rather than saving that picture for them first.
    const bool readNextFrame = readers.after < 0 && !debugViewShows;
    if (!drawnLater && readNextFrame &&
        RenderChannelShare_DeferCopy(channel, source, now, RenderChannelShare_Position(g_FlushFrame + 1, 0)))
        return;
    RenderChannelShare_BeforeWrite(channel, now);
    RenderChannel_CopyColour(source, channel);
}

// `covering` is the channel whose picture hides everything on the display before it (-1: none):
// under it the final composite would be overdrawn. `sceneHidden`: channels 10 and 11 are neither
// drawn nor copied, since only the final composite reads them and it would change nothing.
void FlushChannel(int32_t channel, int32_t covering, bool sceneHidden) {
    if (sceneHidden && (channel == kFlushBackground || channel == kFlushMainScene)) {
        if (RenderChannel_IsReady(channel)) ClearEntityQueuedBit(channel, RenderChannel_GetEnv(channel));
        return;
    }
    if (channel == 0) {
        Ocean_UpdateWaterReflection();
        InfiniteOcean_UpdateWaterReflection();
    }
    const int64_t now = RenderChannelShare_Position(g_FlushFrame, channel);
    RenderChannelShare_Expire(now);
    CompositorChannels compositor{};
    const bool composited = Compositor_QueryChannels(&compositor);
    // A pass of an idle technique would give back its input: the last one's target shows it, the
    // others stay undrawn (nothing outside the technique reads them).
    int32_t copyFrom = -1;
    CompositorReaders readers{};
    if (Compositor_IsChannelIdle(channel, &copyFrom, &readers)) {
        if (copyFrom >= 0) ShowInput(channel, copyFrom, readers, composited ? &compositor : nullptr);
    } else if (RenderChannel_IsReady(channel)) {
        RenderChannelShare_BeforeWrite(channel, now);
        DrawReadyChannel(channel, RenderChannel_GetEnv(channel));
    }
    if (channel == kFlushBackground) {
        RenderChannelShare_BeforeWrite(kFlushMainScene, now);
        CompositeInto(kFlushMainScene, kFlushBackground, true);
    }

    if (!composited) return;
    if (compositor.smaaInputChannel >= 0 && channel == compositor.smaaInputChannel) {
        RenderChannelShare_BeforeWrite(channel, now);
        CompositeInto(channel, kFlushOverlay, false);
    }
    if (channel == compositor.finalChannel) {
        RenderChannelShare_BeforeWrite(channel, now);
        Ocean_DrawDistortion(channel);
        if (covering < 0 || channel > covering) CompositeChannel(channel);
    }
}

// A channel of a still scene: its target holds this frame's picture already. The final channel
// is composited as it would be drawn.
// A channel drawing into the display's picture draws as always.
void ShowStillChannel(int32_t channel, bool final, int32_t covering) {
    int32_t copyFrom = -1;
    if (RenderChannel_IsReady(channel) && !Compositor_IsChannelIdle(channel, &copyFrom)) {
        KaEnv* env = RenderChannel_GetEnv(channel);
        if (RenderChannel_DrawsIntoBoundTarget(channel)) {
            DrawReadyChannel(channel, env);
        } else {
            ClearEntityQueuedBit(channel, env);
        }
    }
    if (final && (covering < 0 || channel > covering)) CompositeChannel(channel);
}

}  // namespace

int32_t RenderChannel_SyncEffectCamera(int32_t channel) {
    if (channel >= kRenderChannelCount) return 0;
    const int32_t first = channel < 0 ? 0 : channel;
    const int32_t last = channel < 0 ? kRenderChannelCount - 1 : channel;
    for (int32_t i = first; i <= last; ++i)
        if (KaEnv* env = RenderChannel_GetEnv(i)) env->PushCameraToEffect();
    return 1;
}

int32_t RenderChannel_Flush(int32_t channel) {
    if (channel >= kRenderChannelCount) return 0;
    if (channel >= 0) {
        RenderChannel_ForgetStillScene();
        FlushChannel(channel, -1, false);
        RenderChannelShare_SettleAll(RenderChannelShare_Position(g_FlushFrame, channel + 1));
        return 1;
    }
    ++g_FlushFrame;
    const int32_t covering = g_FlushCoveringChannel;
    const bool sceneHidden = MainSceneFeedsOnlyTheDisplay() && (covering > kFlushMainScene || MainSceneIsTransparent());
    CompositorChannels compositor{};
    int32_t still = -1;
    if (!Compositor_QueryChannels(&compositor)) {
        RenderChannel_ForgetStillScene();
    } else if (RenderChannel_TakeStillScene(compositor.finalChannel, sceneHidden)) {
        still = compositor.finalChannel;
    }
    for (int32_t i = 0; i < kRenderChannelCount; ++i) {
        if (i <= still) {
            ShowStillChannel(i, i == still, covering);
        } else {
            FlushChannel(i, covering, sceneHidden);
        }
    }
    RenderChannelShare_SettleAll(RenderChannelShare_Position(g_FlushFrame + 1, 0));
    RenderChannel_EndFullFlush();
    g_FlushCoveringChannel = -1;
    for (int32_t& count : g_FlushTransparentEntries) count = 0;
    return 1;
}

void RenderChannel_NoteTransparentEntries(int32_t channel, int32_t count) {
    if (channel < 0 || channel >= kRenderChannelCount || count <= 0) return;
    g_FlushTransparentEntries[channel] += count;
}

void RenderChannel_CoverDisplay(int32_t channel) {
    if (channel < 0 || channel >= kRenderChannelCount) return;
    if (g_FlushCoveringChannel < 0 || channel < g_FlushCoveringChannel) g_FlushCoveringChannel = channel;
}

int32_t RenderChannel_OffsetScreen(float dx, float dy) {
    KaEnv* env = RenderChannel_GetEnv(kFlushOffsetChannel);
    KaScreen* screen = env != nullptr ? env->GetScreen() : nullptr;
    if (screen == nullptr) return 0;
    float left = 0, top = 0, right = 0, bottom = 0;
    screen->GetRect(&left, &top, &right, &bottom);
    screen->SetRect2(left + dx, top + dy, right + dx, bottom + dy);
    return 1;
}
