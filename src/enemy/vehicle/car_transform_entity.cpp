/*
 * Supports swapping a car for a separate transformation model and striking sparks from the ground.
 * NewTransformEntity creates the model with the car's look, ShowTransformEntity puts it at the
 * car's node and hides the car, and ReleaseTransformEntity removes it again. SpawnGroundSpark
 * stands apart and needs only a scene node.
 */
#include "enemy/vehicle/car_transform_entity.h"

#include "enemy/enemy_alloc.h"
#include "enemy/stage_dp_texture.h"
#include "game/data_mgr.h"
#include "physics/contact_filter.h"
#include "physics/physics_queries.h"
#include "scene/entity/entity_obj.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "vfx/effect/effect_unit_pool.h"
#include "vfx/effect/plix_effect.h"

void ApplyStageTextures(EntityObj* entity, const StageTexture* textures, int32_t count) {
    for (int32_t i = 0; i < count; ++i) ApplyStageDpTexture(entity, textures[i].slot, textures[i].index);
}

void ReleaseTransformEntity(EntityObj*& entity) {
    if (entity == nullptr) return;
    EntityObj* held = entity;
    // The caller's pointer is cleared before the removal, so a repeated call finds null and
    // returns.
    entity = nullptr;
    held->RemoveFromScene();
    held->Release();
}

EntityObj* NewTransformEntity(const EntityObj* car, int32_t bank, int32_t object) {
    KaObject3D* model = DataMgr_CreateObject3D(bank, object);
    if (model == nullptr) return nullptr;
    EntityObj* entity = CreateEntityObj(model, 1);
    // Without a car the new entity is still returned, just without the copied layer, draw flags
    // and palette.
    if (entity == nullptr || car == nullptr) return entity;
    entity->SetLayerOverride(car->GetLayerOverride(), car->GetLayerOverrideValue());
    entity->SetDrawFlags(car->GetDrawFlags());
    entity->SetPalette(car->GetPaletteEnable(), car->GetPaletteIndex());
    return entity;
}

void ShowTransformEntity(EntityObj* car, EntityObj* entity, KaMotion* motion) {
    // With no replacement model the car stays visible, so a failed creation does not make it
    // vanish.
    if (entity == nullptr) return;
    if (motion != nullptr) entity->PlayMotion(motion);
    if (car != nullptr && car->GetNode() != nullptr) {
        KaMatrix identity;
        KaMatrixIdentity(&identity);
        auto* node = new SceneNode(car->GetNode(), identity);
        node->Attach(entity);
        node->Release();
    }
    if (car != nullptr) car->SetVisible(0);
}

bool SpawnGroundSpark(SceneNode* node) {
    if (node == nullptr) return false;
    // Brings the matrix up to date before its translation, elements 12 to 14, is read as the ray's
    // origin.
    node->UpdateWorldMatrix();
    const KaMatrix& world = node->GetWorldMatrix();
    const D3DXVECTOR3 start(world.m[12], world.m[13] + 0.15f, world.m[14]);
    const D3DXVECTOR3 direction(0.0f, -0.5f, 0.0f);
    ContactFilterNotMe filter(kCarSparkGroundMask, nullptr);
    Contact hit{};
    if (!PhysicsWorld_RayTest(start, direction, &filter, &hit)) return false;
    // The surface kind sits in bits 4 to 7 of the attribute: 0x35 gives 3. Snow yields no spark.
    if (((hit.secondAttribute >> 4) & 0xFu) == kSnowSurfaceKind) return false;
    const PlixEffectData* data = DataMgr_GetCameraMotion(kCommonEffectBank, kCarSparkEffect);
    if (data == nullptr) return false;
    KaMatrix identity;
    KaMatrixIdentity(&identity);
    auto* sparkNode = new SceneNode(node, identity);
    auto* spark = new PlixEffect(0, data);
    spark->SetDrawLayer(kCarSparkLayer);
    spark->m_AutoRemove = 1;
    sparkNode->Attach(spark);
    spark->Start();
    // The local references are dropped after attaching; the effect is flagged for automatic
    // removal, and no handle is returned.
    spark->Release();
    sparkNode->Release();
    return true;
}
