/*
 * Lets stage scripts find a scene entity by name and read or change its motion, look, scale and
 * world position. Nothing is kept here between calls. While the stage-script checker runs, no
 * entity is touched: calls with a bank number report it and stop, and the others get a null target
 * and take their missing-entity path. Motions and models come from the data manager by bank and
 * index.
 */
#include "scene/entity/entity_script.h"

#include "game/data_mgr.h"
#include "render/background/dp_tex.h"
#include "scene/entity/entity_obj.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/model/ka_model.h"
#include "scenegfx/model/ka_object3d.h"
#include "scenegfx/texture/ka_texture.h"
#include "script/check/check_stage_script_mgr.h"
#include "xw/math/xw_matrix.h"

namespace {

// True when the checker runs: the bank is reported and the caller returns.
bool EntityScriptReportBank(int32_t bank) {
    if (!CheckStageScriptMgr_IsEnabled()) return false;
    CheckStageScriptMgr_CheckBankLoaded(bank);
    return true;
}

// The null during checking lets callers cover a running checker and an unknown name with one test.
EntityObj* EntityScriptTarget(const std::string& name) {
    return CheckStageScriptMgr_IsEnabled() ? nullptr : EntityObj::FindByName(name);
}

// Row 3 of (model node matrix, then the node's world matrix): index 12 + axis.
float EntityScriptWorldPos(const std::string& name, int32_t node, int32_t axis) {
    EntityObj* entity = EntityScriptTarget(name);
    if (entity == nullptr) return 0.0f;
    KaMatrix bone;
    // An index outside the model gives identity, so the result is then the scene node's own
    // position.
    entity->GetNodeMatrix(&bone, node, 1);
    KaMatrix world;
    if (SceneNode* sceneNode = entity->GetNode()) {
        world = sceneNode->GetWorldMatrix();
    } else {
        KaMatrixIdentity(&world);
    }
    KaMatrix out;
    // The node matrix applies first although it is passed last. If it only moves by (1, 0, 0) and
    // the world matrix only by (5, 2, 0), out.m[12] is 6 and out.m[13] is 2.
    xwMatrixMultiply(reinterpret_cast<XwMatrix*>(&out), reinterpret_cast<const XwMatrix*>(&world),
                     reinterpret_cast<const XwMatrix*>(&bone));
    return out.m[12 + axis];
}

}  // namespace

float Entity_GetMotionFrameNum(int32_t bank, int32_t index) {
    if (EntityScriptReportBank(bank)) return 1.0f;
    return GetMotionLength(DataMgr_GetNodeMotion(bank, index));
}

float Entity_GetWorldPosX(const std::string& name, int32_t node) {
    return EntityScriptWorldPos(name, node, 0);
}

float Entity_GetWorldPosY(const std::string& name, int32_t node) {
    return EntityScriptWorldPos(name, node, 1);
}

float Entity_GetWorldPosZ(const std::string& name, int32_t node) {
    return EntityScriptWorldPos(name, node, 2);
}

void Entity_SetAlpha(const std::string& name, float alpha) {
    if (EntityObj* entity = EntityScriptTarget(name)) entity->SetAlpha(alpha);
}

void Entity_SetLightParam(const std::string& name, int32_t flag) {
    if (EntityObj* entity = EntityScriptTarget(name)) entity->SetLightParamsFlag(flag);
}

void Entity_SetDPChange(const std::string& name, int32_t variant) {
    if (EntityObj* entity = EntityScriptTarget(name)) DPTex_Apply(entity, variant);
}

void Entity_SetMotion(const std::string& name, int32_t bank, int32_t index, bool loop, float blendFrames) {
    // Reported before the name lookup, so the bank is checked even when no such entity exists.
    if (EntityScriptReportBank(bank)) return;
    KaMotion* motion = DataMgr_GetNodeMotion(bank, index);
    EntityObj* entity = EntityObj::FindByName(name);
    if (entity == nullptr) return;
    if (loop) {
        entity->PlayMotionLoop(motion);
    } else {
        entity->PlayMotion(motion);
    }
    if (blendFrames > 0.0f) entity->SetBlendFrames(blendFrames);
}

void Entity_SetScl(const std::string& name, float x, float y, float z) {
    if (EntityObj* entity = EntityScriptTarget(name)) entity->SetScale(x, y, z, 1.0f);
}

void Entity_SetTexture(const std::string& name, int32_t surfaceIndex, int32_t bank, int32_t modelIndex) {
    if (EntityScriptReportBank(bank)) return;
    EntityObj* entity = EntityObj::FindByName(name);
    if (entity == nullptr) return;
    KaObject3D* model = DataMgr_GetModel(bank, modelIndex);
    KaTexture* textures = model != nullptr ? model->GetTexture() : nullptr;
    // An empty list must stop here, since the surface below shares texture 0.
    if (textures == nullptr || textures->GetCount() <= 0) return;
    SurfaceRef surface(textures, 0);
    entity->SetTextureSurface(surfaceIndex, surface);
    // SurfaceRef has no destructor, so its owned surface must be released by hand; the early
    // returns above come before it exists.
    surface.Release();
}
