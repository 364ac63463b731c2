// The render channels, the shader manager and the stage-rendering managers as the start-up, the
// frame and the shutdown reach them. Managers not built yet answer "none" and do nothing.
#pragma once

#include <cstdint>

#include "render/compositor/compositor_mgr.h"
#include "render/shader/shader_mgr.h"

// The channel table (render/channels/): created once at start-up after the effect runtime host,
// destroyed at shutdown. Creating again while it exists does nothing; true.
bool RenderChannels_Create();
void RenderChannels_Destroy();

// The shadow-map size of development key SHADOW_MAP0_SIZE (section "ShadowMap", default 2048),
// read once.
int32_t ShaderMgr_GetShadowMap0Size();

class MlTask;
class QmxEnv;
class KaLightSetting;
class KaEnv;
class KaTextureSurface;
class KaFBOFrameBuffer;

constexpr int32_t kRenderChannelCount = 74;
// A channel's draw environment: a negative channel gives the current one, past 73 null. Null for
// a channel no environment was registered on.
KaEnv* RenderChannel_GetEnv(int32_t channel);
// Makes a channel current: its environment becomes the graphics layer's current one, and its
// effect environment (when it has one) the effect runtime's. Returns that environment; null for a
// channel out of range or without environment, which changes nothing.
KaEnv* RenderChannel_Select(int32_t channel);
// -1 while no channel is current (no table).
int32_t RenderChannel_GetCurrentIndex();
// The channel's environment exists and has both a camera and a screen.
bool RenderChannel_IsReady(int32_t channel);
// -1 for null or an environment that is no channel's.
int32_t RenderChannel_FindIndex(const KaEnv* env);
// The table registers its environments here (tests their own); null unregisters, and
// unregistering the current channel leaves no channel current. Out-of-range channels are ignored.
void RenderChannel_RegisterEnv(int32_t channel, KaEnv* env);

// The channels' off-screen targets. The channel table registers itself (a test its fake) as the
// owner; the calls reach it only for channels 0..73.
class RenderChannelTargets {
public:
    virtual ~RenderChannelTargets() = default;
    virtual int32_t CreateTarget(int32_t channel, int32_t width, int32_t height, int32_t unused) = 0;
    virtual int32_t DestroyTarget(int32_t channel) = 0;
    virtual KaTextureSurface* GetTexture(int32_t channel) = 0;
    virtual KaTextureSurface* GetDepthTexture(int32_t channel) = 0;
    virtual KaFBOFrameBuffer* GetFrameBuffer(int32_t channel) = 0;
};
void RenderChannel_SetTargets(RenderChannelTargets* targets);
// Without an owner, or for a channel outside 0..73, these change nothing and answer 0 or null.
// CreateTarget replaces the channel's target (1); the fourth argument is ignored.
int32_t RenderChannel_CreateTarget(int32_t channel, int32_t width, int32_t height, int32_t unused);
int32_t RenderChannel_DestroyTarget(int32_t channel);
// Colour surface of channel index + offset (passes step through runs of channels).
KaTextureSurface* RenderChannel_GetTexture(int32_t index, int32_t offset);
KaTextureSurface* RenderChannel_GetDepthTexture(int32_t channel);
KaFBOFrameBuffer* RenderChannel_GetFrameBuffer(int32_t channel);
inline int32_t RenderChannel_ReleaseTarget(int32_t channel) { return RenderChannel_DestroyTarget(channel); }
inline KaTextureSurface* RenderChannel_GetTargetTexture(int32_t index, int32_t offset) {
    return RenderChannel_GetTexture(index, offset);
}

// Queues on the channel a batch of draw program 23 (pass 0 opaque, 1 translucent) that calls the
// callback when the channel draws it, then makes the previous channel current again. Nothing for
// a channel without environment.
void RenderChannel_QueueCallbackBatch(int32_t channel, int32_t pass, void (*callback)());

// Stored only while the table exists; while set, channel 11 draws into the bound target.
void RenderChannel_SetSceneOverride(void* p);
// Hands the channel's camera to its effect environment; -1 every channel in order (1), past 73 0.
int32_t RenderChannel_SyncEffectCamera(int32_t channel);
// Draws the channel's queued entries into its target; -1 every channel 0..73 in order, and the
// final channel reaches the back buffer. Past 73 nothing. 1.
int32_t RenderChannel_Flush(int32_t channel);
// Said in the Draw phase: an opaque picture queued into the channel covers the whole display.
// The next full flush then leaves out what only the channels before it would show: the final
// composite, and the main scene (channels 10 and 11) when no technique or debug view reads it.
// Past the flush it is forgotten; channels outside 0..73 are ignored.
void RenderChannel_CoverDisplay(int32_t channel);
// Said in the Draw phase for entries just queued into the channel that draw in colour 0 without
// blending (a marker drawn for its depth). When channel 11 holds only such entries and channels
// 10 and 7 queued nothing, it stays transparent: with no technique or debug view reading them,
// neither channel 10 nor 11 is drawn and nothing composited. Forgotten at the next full flush.
void RenderChannel_NoteTransparentEntries(int32_t channel, int32_t count);
// Moves channel 72's screen rectangle by (dx, dy) into its second rectangle: 1, 0 without screen.
int32_t RenderChannel_OffsetScreen(float dx, float dy);
// The frame's two calls around the sprite layers and the movie server.
inline void RenderChannel_FrameBeginAll() { RenderChannel_SyncEffectCamera(-1); }
inline void RenderChannel_FrameEndAll() { RenderChannel_Flush(-1); }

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


// The ocean and the infinite ocean tasks (render/water/), created once; the water reflection
// controller is no task (null), destroyed by the mode controller's destructor.
MlTask* InfiniteOcean_Create(MlTask* parent);
MlTask* Ocean_Create(MlTask* parent);
MlTask* WaterReflection_Create(MlTask* parent);
void WaterReflection_Destroy();

struct KaVector;
struct KaMatrix;
class KaCameraMotion;
// Hands the game camera to the ocean; nothing while no ocean exists.
void Ocean_SetCamera(const KaVector* position, const KaMatrix* view);
