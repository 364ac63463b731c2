#include "ui2d/sprite/spr_draw_queue.h"

#include <new>

#include "framework/base/vo_debug.h"
#include "game/screen_layout.h"
#include "render/render_channel_services.h"
#include "scenegfx/env/ka_env.h"
#include "scenegfx/prim/ka_prim_batch.h"
#include "ui2d/sprite/spr_mgr.h"

namespace {

constexpr int32_t kSprQueueBuckets = kSprLayerCount * kSprPriorityCount;
constexpr uint32_t kSprTextureIdBit = 0x10000u;
constexpr int32_t kSprLayer1Channel = 9;
constexpr int32_t kSprOtherLayerChannel = 69;
constexpr uint16_t kSprSortGroup = 127;

// The buckets keep their capacity between frames.
std::vector<spr::Interface*> g_SprBuckets[kSprQueueBuckets];
int32_t g_SprDefaultLayer = 0;
SprScreenRecord g_SprScreen{SCREEN_LAYOUT_CURRENT, 0, 0, 0, 0};

void SprDeleteBucket(std::vector<spr::Interface*>* bucket) {
    for (spr::Interface* entity : *bucket) delete entity;
    bucket->clear();
}

// A texture id's rectangle: the block's when it has a size, else the whole texture.
spr::SourceRect SprTextureRect(const TextureEntry* entry, const SpriteParam& param) {
    if (param.width > 0.0f && param.height > 0.0f) return {param.x, param.y, param.width, param.height};
    if (entry == nullptr) return {};
    return {0.0f, 0.0f, static_cast<float>(entry->width), static_cast<float>(entry->height)};
}

spr::SourceRect SprIdRect(uint32_t id, const TextureEntry* entry, const SpriteParam& param) {
    if ((id & kSprTextureIdBit) != 0) return SprTextureRect(entry, param);
    const SpriteRecord* record = SprMgr_GetSpriteRecord(id);
    if (record == nullptr) return {};
    if (param.width <= 0.0f || param.height <= 0.0f) return {record->x, record->y, record->width, record->height};
    return {record->x + param.x, record->y + param.y, param.width, param.height};
}

spr::Sprite::Entity* SprMakeSprite(TextureEntry* entry, const spr::SourceRect& rect, const SpriteParam& param) {
    auto* entity = new (std::nothrow) spr::Sprite::Entity(entry, rect, param);
    if (entity == nullptr) delete param.mask;  // the block handed its mask over either way
    return entity;
}

}  // namespace

void SprMgr_SetDefaultLayer(int32_t layer) {
    g_SprDefaultLayer = layer;
}

int32_t SprMgr_GetDefaultLayer() {
    return g_SprDefaultLayer;
}

void SprMgr_UpdateScreenSize() {
    const ScreenLayout& layout = GetScreenLayout();
    g_SprScreen = {layout.index, 0, 0, layout.width, layout.height};
}

const SprScreenRecord& SprMgr_GetScreenRecord() {
    return g_SprScreen;
}

void SprMgr_Enqueue(spr::Interface* entity, int32_t priority, int32_t layerOffset, int32_t layer) {
    const int64_t resolved = static_cast<int64_t>(layer == -1 ? g_SprDefaultLayer : layer) + layerOffset;
    if (resolved < 0 || resolved >= kSprLayerCount || priority < 0 || priority >= kSprPriorityCount) {
        VoPrintError("SprMgr: layer %lld priority %d is outside the draw queue; the draw is dropped\n",
                     static_cast<long long>(resolved), priority);
        delete entity;
        return;
    }
    g_SprBuckets[resolved * kSprPriorityCount + priority].push_back(entity);
}

const std::vector<spr::Interface*>* SprMgr_GetBucket(int32_t layer, int32_t priority) {
    if (layer < 0 || layer >= kSprLayerCount || priority < 0 || priority >= kSprPriorityCount) return nullptr;
    return &g_SprBuckets[layer * kSprPriorityCount + priority];
}

spr::Sprite::Entity* SprMgr_CreateSprite(const SpriteParam* param) {
    TextureEntry* entry = SprMgr_GetSprite(param->id);
    return SprMakeSprite(entry, SprIdRect(param->id, entry, *param), *param);
}

spr::Sprite::Entity* SprMgr_CreateSpriteFromEntry(const SpriteParam* param) {
    return SprMakeSprite(param->entry, SprTextureRect(param->entry, *param), *param);
}

void SprMgr_DrawSprite(const SpriteParam* param, int32_t priority, int32_t layerOffset, int32_t layer) {
    SprMgr_Enqueue(SprMgr_CreateSprite(param), priority, layerOffset, layer);
}

void SprMgr_DrawSpriteFromEntry(const SpriteParam* param, int32_t priority, int32_t layerOffset, int32_t layer) {
    SprMgr_Enqueue(SprMgr_CreateSpriteFromEntry(param), priority, layerOffset, layer);
}

void SprMgr_DrawQuad(const QuadParam* param, int32_t priority, int32_t layerOffset, int32_t layer) {
    SprMgr_Enqueue(new (std::nothrow) spr::Quad::Entity(SprMgr_GetSprite(param->id), *param), priority,
                   layerOffset, layer);
}

void SprMgr_DrawQuadFromEntry(const QuadParam* param, int32_t priority, int32_t layerOffset, int32_t layer) {
    SprMgr_Enqueue(new (std::nothrow) spr::Quad::Entity(param->entry, *param), priority, layerOffset, layer);
}

void SprMgr_DrawParticles(const ParticleParam* param, int32_t priority, int32_t layerOffset, int32_t layer) {
    SprMgr_Enqueue(new (std::nothrow) spr::Particle::Entity(SprMgr_GetSprite(param->id),
                                                            SprMgr_GetSpriteRecord(param->id), *param),
                   priority, layerOffset, layer);
}

void SprMgr_DrawParticlesFromEntry(const ParticleParam* param, int32_t priority, int32_t layerOffset,
                                   int32_t layer) {
    SprMgr_Enqueue(new (std::nothrow) spr::Particle::Entity(param->entry, nullptr, *param), priority, layerOffset,
                   layer);
}

void SprMgr_DrawLine(const LineParam* param, int32_t priority, int32_t layerOffset, int32_t layer) {
    SprMgr_Enqueue(new (std::nothrow) spr::Line::Entity(*param), priority, layerOffset, layer);
}

void SprMgr_DrawLines(const LineParam* param, int32_t priority, int32_t layerOffset, int32_t layer) {
    SprMgr_Enqueue(new (std::nothrow) spr::Lines::Entity(*param), priority, layerOffset, layer);
}

void SprMgr_DrawLineBox(const BoxParam* param, int32_t priority, int32_t layerOffset, int32_t layer) {
    SprMgr_Enqueue(new (std::nothrow) spr::LineBox::Entity(*param), priority, layerOffset, layer);
}

void SprMgr_DrawRect(const BoxParam* param, int32_t priority, int32_t layerOffset, int32_t layer) {
    SprMgr_Enqueue(new (std::nothrow) spr::Rect::Entity(*param), priority, layerOffset, layer);
}

void SprMgr_DrawLayer(int32_t layer) {
    if (layer < 0 || layer >= kSprLayerCount) return;
    const int32_t remembered = RenderChannel_GetCurrentIndex();
    KaEnv* env = RenderChannel_Select(layer == 1 ? kSprLayer1Channel : kSprOtherLayerChannel);
    bool open = false;
    if (env != nullptr) {
        KaAttr* attr = env->CopyAttrOnWrite();
        attr->layer = kSprSortGroup;
        // The translucent-pass flag of the pair goes; the flag of the other two passes stays.
        if (attr->depthWriteOff[2] != 0) attr->depthWriteOff[2] = 0;
        open = KaPrimBegin() == 1;
        if (open) KaPrimSetType(1, 1);
    }
    for (int32_t priority = 0; priority < kSprPriorityCount; ++priority) {
        std::vector<spr::Interface*>& bucket = g_SprBuckets[layer * kSprPriorityCount + priority];
        if (open) {
            for (spr::Interface* entity : bucket) {
                if (entity != nullptr) entity->Draw();
            }
        }
        SprDeleteBucket(&bucket);
    }
    if (open) KaPrimEnd();
    RenderChannel_Select(remembered);
}

void SprMgr_ClearQueues() {
    for (std::vector<spr::Interface*>& bucket : g_SprBuckets) SprDeleteBucket(&bucket);
}
