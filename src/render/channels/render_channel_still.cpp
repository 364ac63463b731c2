#include "render/channels/render_channel_still.h"

#include <cstring>

#include "app/display_mode.h"
#include "render/channels/render_channel_layout.h"
#include "render/channels/render_channel_table.h"
#include "render/compositor/composition_pass.h"
#include "render/compositor/composition_technique.h"
#include "render/compositor/compositor_mgr.h"
#include "render/compositor/compositor_query.h"
#include "render/render_channel_services.h"
#include "scenegfx/camera/ka_camera.h"
#include "scenegfx/draw/ka_prim_record.h"
#include "scenegfx/env/ka_env.h"
#include "scenegfx/env/ka_qmx_env_entry.h"
#include "scenegfx/fbo/ka_fbo_frame_buffer.h"
#include "scenegfx/light/ka_attr.h"
#include "scenegfx/screen/ka_screen.h"

namespace {

constexpr int32_t kStillBackground = 10;
constexpr int32_t kStillMainScene = 11;
constexpr uint32_t kStillProjectorBits = 0x3u;

struct StillState {
    bool held = false;  // the last full flush drew a comparable scene
    uint64_t digest = 0;
    uint64_t bindsAfterFlush = 0;  // frame buffer binds when the last full flush ended
    uint64_t stillFrames = 0;
};
StillState g_Still;

class Digest {
public:
    void Bytes(const void* data, size_t size) {
        const auto* bytes = static_cast<const uint8_t*>(data);
        for (size_t i = 0; i < size; ++i) m_Value = (m_Value ^ bytes[i]) * 1099511628211ull;
    }
    template <typename T>
    void Value(const T& value) {
        Bytes(&value, sizeof value);
    }
    uint64_t Get() const { return m_Value; }

private:
    uint64_t m_Value = 1469598103934665603ull;
};

// Whether every technique that draws this frame keeps no picture. Idleness alone does not say it:
// the soft particles count as drawing until their layer shows its clear, after this check.
bool ActiveTechniquesAreStateless(const CompositorManager& manager) {
    for (int32_t i = 0; i < manager.GetTechniqueCount(); ++i) {
        const CompositionTechnique* technique = manager.GetTechniqueAt(i);
        if (technique->IsEnabled() == 0 || technique->IsIdle()) continue;
        if (!technique->KeepsNoPicture()) return false;
    }
    return true;
}

// The channel is a pass target of a technique drawing this frame: its quads are the pass's own.
bool IsActivePassTarget(const CompositorManager* manager, int32_t channel) {
    if (manager == nullptr) return false;
    for (int32_t i = 0; i < manager->GetTechniqueCount(); ++i) {
        const CompositionTechnique* technique = manager->GetTechniqueAt(i);
        if (technique->IsEnabled() == 0 || technique->IsIdle()) continue;
        for (int32_t k = 0; k < technique->GetPassCount(); ++k) {
            const CompositionPass* pass = technique->GetPass(k);
            if (pass->IsEnabled() && pass->GetOutputChannel() == channel) return true;
        }
    }
    return false;
}

bool IsLitPrim(int32_t type) { return (type & ~1) == 22 || (type & ~1) == 24; }

bool DigestAttr(const KaAttr* attr, Digest* digest) {
    if (attr == nullptr) {
        digest->Value(0);
        return true;
    }
    // Projected textures may change with no change of the block.
    if ((attr->flags1 & kStillProjectorBits) != 0) return false;
    digest->Bytes(attr, sizeof *attr);
    return true;
}

// An immediate primitive: its converted vertices and the state it draws with. Textured and lit
// primitives read data (a texture's image, the lights) that their record does not hold.
bool DigestEntry(KaQmxEnvEntry* entry, Digest* digest) {
    if (entry->GetKind() != KA_ENTRY_CALLBACK || entry->GetCallback() != KaDrawPrimRecord) return false;
    const auto* record = static_cast<const KaPrimRecord*>(entry->GetData());
    if (record == nullptr || record->vertices == nullptr || record->texture != nullptr || IsLitPrim(record->type))
        return false;
    const int32_t size = KaPrimConvertedSize(record->type);
    if (size <= 0 || record->count < 0) return false;
    digest->Value(record->type);
    digest->Value(record->perStrip);
    digest->Value(record->count);
    digest->Value(record->blend);
    digest->Value(record->blendMode);
    digest->Value(record->color);
    digest->Value(record->depth);
    digest->Bytes(record->vertices, static_cast<size_t>(static_cast<uint64_t>(record->count) * static_cast<uint64_t>(size)));
    digest->Value(entry->GetFlags());
    if (const KaMatrix* world = entry->GetWorldMatrix()) digest->Bytes(world, sizeof *world);
    return DigestAttr(entry->GetAttr(), digest);
}

void DigestView(KaEnv* env, Digest* digest) {
    if (KaCamera* camera = env->GetCamera()) {
        digest->Bytes(camera->GetViewMatrixPtr(), sizeof(KaMatrix));
        digest->Value(camera->GetFovy());
        digest->Value(camera->GetAspect());
        digest->Value(camera->GetNear());
        digest->Value(camera->GetFar());
    } else {
        digest->Value(0);
    }
    if (const KaMatrix* projection = env->GetProjectionOverride()) digest->Bytes(projection, sizeof *projection);
    if (const KaScreen* screen = env->GetScreen()) {
        float rect[4] = {};
        screen->GetRect(&rect[0], &rect[1], &rect[2], &rect[3]);
        digest->Bytes(rect, sizeof rect);
    }
    digest->Bytes(env->GetClearColour(), 4 * sizeof(float));
    digest->Value(env->GetClearDepth());
    digest->Value(env->GetClearTarget());
}

// Whether the channel's picture is made afresh each frame: a channel that draws over what its
// target held would give another picture from the same entries. Channel 11 is cleared by the
// background's composite into it.
bool StartsCleared(int32_t channel, KaEnv* env) {
    if (channel == kStillMainScene) return RenderChannel_GetFrameBuffer(kStillBackground) != nullptr;
    return env->GetClearTarget() != 0 || RenderChannel_IsForcedClear(channel);
}

// How a channel takes part in the scene; each is hashed before what it draws.
enum class StillRole : int32_t { Copied = 1, Unready, Display, Pass, Source };

bool DigestChannel(const CompositorManager* manager, int32_t channel, Digest* digest) {
    digest->Value(channel);
    KaEnv* env = RenderChannel_GetEnv(channel);
    int32_t copyFrom = -1;
    if (Compositor_IsChannelIdle(channel, &copyFrom)) {
        digest->Value(StillRole::Copied);
        digest->Value(copyFrom);
        return true;
    }
    if (env == nullptr || !RenderChannel_IsReady(channel)) {
        digest->Value(StillRole::Unready);
        return true;
    }
    // Drawn into the display's picture, which is made every frame, not into the held one.
    if (RenderChannel_DrawsIntoBoundTarget(channel)) {
        digest->Value(StillRole::Display);
        return true;
    }
    const int32_t count = env->GetEntryCount();
    const bool pass = IsActivePassTarget(manager, channel);
    digest->Value(pass ? StillRole::Pass : StillRole::Source);
    digest->Value(count);
    if (pass || count == 0) return true;
    if (!StartsCleared(channel, env)) return false;
    DigestView(env, digest);
    if (!DigestAttr(env->GetAttr(), digest)) return false;
    for (int32_t i = 0; i < count; ++i) {
        KaQmxEnvEntry* entry = env->GetEntry(i);
        if (entry == nullptr || !DigestEntry(entry, digest)) return false;
    }
    return true;
}

}  // namespace

bool RenderChannel_DrawsIntoBoundTarget(int32_t channel) {
    const RenderChannelTable* table = RenderChannels_Get();
    if (table != nullptr && table->GetSceneOverride() != nullptr && channel == kStillMainScene) return true;
    if (RenderChannel_GetFrameBuffer(channel) == nullptr) return true;
    return RenderChannel_GetTexture(channel, 0) == nullptr && RenderChannel_GetDepthTexture(channel) == nullptr;
}

bool RenderChannel_DigestScene(int32_t finalChannel, bool sceneHidden, uint64_t* digest) {
    if (finalChannel < 0 || finalChannel >= kRenderChannelCount || digest == nullptr) return false;
    const RenderChannelTable* table = RenderChannels_Get();
    if (table == nullptr || table->GetSceneOverride() != nullptr) return false;
    const CompositorManager* manager = CompositorMgr_Get();
    if (manager != nullptr && !ActiveTechniquesAreStateless(*manager)) return false;
    Digest d;
    uint32_t width = 0, height = 0;
    App_GetDisplayModeSize(&width, &height);
    d.Value(width);
    d.Value(height);
    d.Value(finalChannel);
    d.Value(sceneHidden);
    d.Value(RenderChannel_GetTexture(finalChannel, 0));
    for (int32_t channel = 0; channel <= finalChannel; ++channel) {
        if (sceneHidden && (channel == kStillBackground || channel == kStillMainScene)) continue;
        if (!DigestChannel(manager, channel, &d)) return false;
    }
    *digest = d.Get();
    return true;
}

bool RenderChannel_TakeStillScene(int32_t finalChannel, bool sceneHidden) {
    uint64_t digest = 0;
    const bool comparable = RenderChannel_DigestScene(finalChannel, sceneHidden, &digest);
    // A frame buffer bound since (a draw outside the flush) may have changed a held target.
    const bool untouched = KaFBOFrameBuffer::BindCount() == g_Still.bindsAfterFlush;
    if (comparable && g_Still.held && untouched && digest == g_Still.digest) {
        ++g_Still.stillFrames;
        return true;
    }
    g_Still.held = comparable;
    g_Still.digest = digest;
    return false;
}

void RenderChannel_ForgetStillScene() { g_Still.held = false; }

void RenderChannel_EndFullFlush() { g_Still.bindsAfterFlush = KaFBOFrameBuffer::BindCount(); }

uint64_t RenderChannel_GetStillSceneCount() { return g_Still.stillFrames; }
