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
#include "scenegfx/draw/ka_model_entries.h"
#include "scenegfx/draw/ka_prim_record.h"
#include "scenegfx/env/ka_env.h"
#include "scenegfx/env/ka_qmx_env_entry.h"
#include "scenegfx/fbo/ka_fbo_frame_buffer.h"
#include "scenegfx/light/ka_attr.h"
#include "scenegfx/light/ka_env_light_set.h"
#include "scenegfx/light/ka_light.h"
#include "scenegfx/light/ka_light_record.h"
#include "scenegfx/model/ka_model_draw_entry.h"
#include "scenegfx/object/ka_forester_entry.h"
#include "scenegfx/post/ka_post_shader.h"
#include "scenegfx/screen/ka_screen.h"

namespace {

constexpr int32_t kStillBackground = 10;
constexpr int32_t kStillMainScene = 11;
constexpr uint32_t kStillProjectorBits = 0x3u;
// More draw records under one entry than any object chain has: a broken chain.
constexpr int32_t kStillMaxModelRecords = 4096;

struct StillState {
    bool held = false;  // the last full flush drew a comparable scene
    bool paused = false;  // the game says its scene is paused
    uint64_t digest = 0;
    // Full flushes in a row, the last one included, that drew the held digest.
    int32_t drawnRepeats = 0;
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

bool IsActive(const CompositionTechnique* technique) { return technique->IsEnabled() != 0 && !technique->IsIdle(); }

// Whether every technique that draws this frame keeps no picture. Idleness alone does not say it:
// the soft particles count as drawing until their layer shows its clear, after this check.
bool ActiveTechniquesAreStateless(const CompositorManager& manager) {
    for (int32_t i = 0; i < manager.GetTechniqueCount(); ++i) {
        const CompositionTechnique* technique = manager.GetTechniqueAt(i);
        if (IsActive(technique) && !technique->KeepsNoPicture()) return false;
    }
    return true;
}

// The frames the drawing techniques' pictures take to follow a still input to a fixed point; -1
// when one of them may never get there.
int32_t ActiveTechniquesSettleFrames(const CompositorManager& manager) {
    int32_t frames = 0;
    for (int32_t i = 0; i < manager.GetTechniqueCount(); ++i) {
        const CompositionTechnique* technique = manager.GetTechniqueAt(i);
        if (!IsActive(technique)) continue;
        const int32_t settle = technique->FramesToSettle();
        if (settle < 0) return -1;
        if (settle > frames) frames = settle;
    }
    return frames;
}

// What the drawing techniques' passes draw with besides their inputs: the constants each pass
// uploads this frame (a beam's position, a ripple's radius, a filter's colour) and its target.
void DigestTechniques(const CompositorManager& manager, Digest* digest) {
    for (int32_t i = 0; i < manager.GetTechniqueCount(); ++i) {
        const CompositionTechnique* technique = manager.GetTechniqueAt(i);
        if (!IsActive(technique)) continue;
        digest->Value(technique->GetType());
        for (int32_t k = 0; k < technique->GetPassCount(); ++k) {
            const CompositionPass* pass = technique->GetPass(k);
            digest->Value(pass->IsEnabled());
            if (!pass->IsEnabled()) continue;
            digest->Value(pass->GetOutputChannel());
            digest->Value(pass->GetWidth());
            digest->Value(pass->GetHeight());
            const KaPostShader& program = pass->GetProgram();
            digest->Bytes(program.vertexValues, sizeof program.vertexValues);
            digest->Bytes(program.pixelValues, sizeof program.pixelValues);
        }
    }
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

bool DigestAttr(const KaAttr* attr, bool paused, Digest* digest) {
    if (attr == nullptr) {
        digest->Value(0);
        return true;
    }
    // Projected textures may change with no change of the block, unless the scene is paused.
    if ((attr->flags1 & kStillProjectorBits) != 0 && !paused) return false;
    digest->Bytes(attr, sizeof *attr);
    return true;
}

// One model draw record: what it draws (model, motion and frame, texture, morph, instances) and
// with what user values. The pose it reaches from these is taken as the record's.
void DigestModelRecord(const KaModelDrawEntry& r, Digest* digest) {
    const KaObjectDrawBlock& b = r.block;
    for (const void* p : {static_cast<const void*>(b.model), static_cast<const void*>(b.texture),
                          static_cast<const void*>(b.motion), static_cast<const void*>(b.morph),
                          static_cast<const void*>(b.morphMotion), static_cast<const void*>(b.second),
                          static_cast<const void*>(b.poseWork), static_cast<const void*>(b.bindings),
                          static_cast<const void*>(b.instance), static_cast<const void*>(r.poseResult),
                          static_cast<const void*>(r.instanceMotions), static_cast<const void*>(r.prePosed)})
        digest->Value(p);
    digest->Value(b.frame);
    digest->Value(b.textureIndex);
    digest->Value(b.morphFrame);
    digest->Value(b.secondFrame);
    digest->Value(b.blendWeight);
    digest->Value(b.sharedData);
    digest->Value(r.modeValue);
    if (r.modeValue != 0) digest->Bytes(&r.modeMatrix, sizeof r.modeMatrix);
    digest->Value(r.instanceCount);
    const size_t instances = r.instanceCount > 0 ? static_cast<size_t>(r.instanceCount) : 0;
    if (r.instanceMatrices != nullptr) digest->Bytes(r.instanceMatrices, instances * sizeof(KaMatrix));
    if (r.instanceFrames != nullptr) digest->Bytes(r.instanceFrames, instances * sizeof(float));
    digest->Value(r.userDataSize);
    if (r.userData != nullptr && r.userDataSize > 0) digest->Bytes(r.userData, static_cast<size_t>(r.userDataSize));
    digest->Value(r.userValues != nullptr);
    if (r.userValues != nullptr) digest->Bytes(r.userValues, sizeof *r.userValues);
}

void DigestLight(const KaLight* light, Digest* digest) {
    digest->Value(light);
    if (light == nullptr) return;
    digest->Value(light->GetKind());
    digest->Bytes(light->GetRecord(), sizeof(KaLightRecord));
}

// The lights an entry is lit by, as they are now (a light may change under the same set); the set
// itself may be a copy of the frame's.
void DigestLightSet(const KaEnvLightSet* set, Digest* digest) {
    digest->Value(set != nullptr);
    if (set == nullptr) return;
    digest->Value(set->lightMask);
    DigestLight(set->ambient, digest);
    for (const KaLight* light : set->lights) DigestLight(light, digest);
    digest->Bytes(set->shaderSlots, sizeof set->shaderSlots);
}

// An entry of a paused scene that does not draw from its own data alone: a model, an effect, a
// textured or lit primitive. Nothing they read moves while the game is paused (poses, particles,
// images stand still), so the entry is known by what places it, what it shows and its lights.
bool DigestPausedEntry(KaQmxEnvEntry* entry, Digest* digest) {
    digest->Value(entry->GetKind());
    digest->Value(entry->GetFlags());
    digest->Value(entry->GetLayer());
    digest->Value(entry->GetGroup());
    digest->Value(entry->GetSubgroup());
    DigestLightSet(entry->GetLightSet(), digest);
    if (const KaMatrix* world = entry->GetWorldMatrix()) digest->Bytes(world, sizeof *world);
    digest->Bytes(entry->GetEntryParams(), 4 * 4 * sizeof(float));
    if (const auto* user = entry->GetUserParams()) digest->Bytes(user, 4 * sizeof(float));
    if (const KaAttr* attr = entry->GetAttr()) digest->Bytes(attr, sizeof *attr);
    if (entry->GetKind() == KA_ENTRY_FORESTER && entry->GetCallback() == nullptr) {
        const auto* record = static_cast<const KaForesterRecord*>(entry->GetData());
        digest->Value(record != nullptr ? static_cast<const void*>(record->forester) : nullptr);
        return true;
    }
    if (entry->GetCallback() == KaDrawModelEntries) {
        int32_t records = 0;
        for (auto* r = static_cast<const KaModelDrawEntry*>(entry->GetData()); r != nullptr; r = r->next) {
            if (++records > kStillMaxModelRecords) return false;
            DigestModelRecord(*r, digest);
        }
        return true;
    }
    // A primitive's own data is hashed by DigestEntry, which knows it by its kind and callback.
    if (entry->GetKind() != KA_ENTRY_CALLBACK || entry->GetCallback() != KaDrawPrimRecord) return false;
    const auto* record = static_cast<const KaPrimRecord*>(entry->GetData());
    if (record == nullptr) return false;
    digest->Value(record->texture);
    DigestLightSet(record->lightSet, digest);
    return true;
}

// An immediate primitive: its converted vertices and the state it draws with. Textured and lit
// primitives read data (a texture's image, the lights) that their record does not hold: only a
// paused scene knows them (and models and effects), by DigestPausedEntry.
bool DigestEntry(KaQmxEnvEntry* entry, bool paused, Digest* digest) {
    const bool prim = entry->GetKind() == KA_ENTRY_CALLBACK && entry->GetCallback() == KaDrawPrimRecord;
    const auto* record = prim ? static_cast<const KaPrimRecord*>(entry->GetData()) : nullptr;
    const bool known = record != nullptr && record->texture == nullptr && !IsLitPrim(record->type);
    if (!known) {
        if (!paused || !DigestPausedEntry(entry, digest)) return false;
        if (record == nullptr) return true;
    }
    if (record->vertices == nullptr) return false;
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
    return DigestAttr(entry->GetAttr(), paused, digest);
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

bool DigestChannel(const CompositorManager* manager, int32_t channel, bool paused, Digest* digest) {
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
    if (!DigestAttr(env->GetAttr(), paused, digest)) return false;
    for (int32_t i = 0; i < count; ++i) {
        KaQmxEnvEntry* entry = env->GetEntry(i);
        if (entry == nullptr || !DigestEntry(entry, paused, digest)) return false;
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

namespace {

// The scene's digest as the frame would be held: a scene of immediate primitives by its data;
// when that fails and the game is paused, by what places and shows its models, effects and
// textured or lit primitives. `settle`: the drawn frames in a row the held picture needs.
bool DigestSceneAs(int32_t finalChannel, bool sceneHidden, bool paused, uint64_t* digest, int32_t* settle) {
    if (finalChannel < 0 || finalChannel >= kRenderChannelCount || digest == nullptr) return false;
    const RenderChannelTable* table = RenderChannels_Get();
    if (table == nullptr || table->GetSceneOverride() != nullptr) return false;
    const CompositorManager* manager = CompositorMgr_Get();
    *settle = 1;
    if (manager != nullptr) {
        if (paused) {
            const int32_t frames = ActiveTechniquesSettleFrames(*manager);
            if (frames < 0) return false;
            if (frames > *settle) *settle = frames;
        } else if (!ActiveTechniquesAreStateless(*manager)) {
            return false;
        }
    }
    Digest d;
    uint32_t width = 0, height = 0;
    App_GetDisplayModeSize(&width, &height);
    d.Value(width);
    d.Value(height);
    d.Value(finalChannel);
    d.Value(sceneHidden);
    d.Value(paused);
    d.Value(RenderChannel_GetTexture(finalChannel, 0));
    if (manager != nullptr) DigestTechniques(*manager, &d);
    for (int32_t channel = 0; channel <= finalChannel; ++channel) {
        if (sceneHidden && (channel == kStillBackground || channel == kStillMainScene)) continue;
        if (!DigestChannel(manager, channel, paused, &d)) return false;
    }
    *digest = d.Get();
    return true;
}

}  // namespace

bool RenderChannel_DigestScene(int32_t finalChannel, bool sceneHidden, uint64_t* digest) {
    int32_t settle = 0;
    return DigestSceneAs(finalChannel, sceneHidden, false, digest, &settle);
}

bool RenderChannel_DigestPausedScene(int32_t finalChannel, bool sceneHidden, uint64_t* digest) {
    int32_t settle = 0;
    return DigestSceneAs(finalChannel, sceneHidden, true, digest, &settle);
}

bool RenderChannel_TakeStillScene(int32_t finalChannel, bool sceneHidden) {
    uint64_t digest = 0;
    int32_t settle = 0;
    bool comparable = DigestSceneAs(finalChannel, sceneHidden, false, &digest, &settle);
    if (!comparable && g_Still.paused) comparable = DigestSceneAs(finalChannel, sceneHidden, true, &digest, &settle);
    // A frame buffer bound since (a draw outside the flush) may have changed a held target.
    const bool untouched = KaFBOFrameBuffer::BindCount() == g_Still.bindsAfterFlush;
    const bool same = comparable && g_Still.held && untouched && digest == g_Still.digest;
    if (same && g_Still.drawnRepeats >= settle) {
        ++g_Still.stillFrames;
        return true;
    }
    g_Still.drawnRepeats = same ? g_Still.drawnRepeats + 1 : (comparable ? 1 : 0);
    g_Still.held = comparable;
    g_Still.digest = digest;
    return false;
}

void RenderChannel_SetScenePaused(bool paused) { g_Still.paused = paused; }

void RenderChannel_ForgetStillScene() { g_Still.held = false; }

void RenderChannel_EndFullFlush() { g_Still.bindsAfterFlush = KaFBOFrameBuffer::BindCount(); }

uint64_t RenderChannel_GetStillSceneCount() { return g_Still.stillFrames; }
