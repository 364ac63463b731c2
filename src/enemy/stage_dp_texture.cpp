/*
 * Swaps one texture surface of an entity for the current stage's decal. The stage and decal
 * numbers form a name, a map built once turns the name into a model index, and that model's first
 * texture is handed to the entity. A lookup that fails ends the call with the entity unchanged.
 */
#include "enemy/stage_dp_texture.h"

#include <cstdio>
#include <map>

#include "game/data_mgr.h"
#include "game/game_mgr_services.h"
#include "scene/entity/entity_obj.h"
#include "scenegfx/model/ka_object3d.h"
#include "scenegfx/texture/ka_texture.h"

namespace {

constexpr int32_t kDecalsPerStage = 5;

// Built on first use. The textures are looked up at each call, so a bank freed and loaded again
// never leaves the map pointing at released lists.
const std::map<std::string, int32_t>& DecalModels() {
    static const std::map<std::string, int32_t> models = [] {
        std::map<std::string, int32_t> out;
        // Stage 2, decal 4 becomes (2 - 1) * 5 + 4 - 1 = model 8.
        for (int32_t stage = 1; stage <= 2; ++stage)
            for (int32_t decal = 1; decal <= kDecalsPerStage; ++decal)
                out[StageDpTextureName(stage, decal)] = (stage - 1) * kDecalsPerStage + decal - 1;
        return out;
    }();
    return models;
}

}  // namespace

std::string StageDpTextureName(int32_t stageIndex, int32_t decal) {
    char name[64];
    // %.2d pads the decal to two digits: stage 1, decal 4 gives KVG_M_St1_KD_E_DP04.
    std::snprintf(name, sizeof(name), "KVG_M_St%d_KD_E_DP%.2d", stageIndex, decal);
    return name;
}

int32_t StageDpTextureModel(const std::string& name) {
    const auto& models = DecalModels();
    const auto it = models.find(name);
    return it != models.end() ? it->second : -1;
}

void ApplyStageDpTexture(EntityObj* entity, int32_t textureIndex, int32_t decal) {
    if (entity == nullptr) return;
    // The stage number is raised by one because the names count stages from 1.
    const int32_t model = StageDpTextureModel(StageDpTextureName(GmMgr_GetStageNo() + 1, decal));
    if (model < 0) return;
    KaObject3D* object = DataMgr_GetModel(kStageDpTextureBank, model);
    KaTexture* textures = object != nullptr ? object->GetTexture() : nullptr;
    if (textures == nullptr || textures->GetCount() <= 0) return;
    SurfaceRef surface(textures, 0);
    entity->SetTextureSurface(textureIndex, surface);
    surface.Release();
}
