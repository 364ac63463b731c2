// The texture-variant table: entities whose textures follow the scene of the stage. Each entity
// registers with its variant group; setting the scene re-textures every registered entity.
// Without the registry (no game manager) every call does nothing.
#pragma once

#include <cstdint>

class EntityObj;

// Creates the registry (scene 13, which no entry has) and builds the tables once per process.
void DPTex_Create();
void DPTex_Destroy();
// Registers the entity under the group (replacing an earlier one) and applies the entry of the
// group and the current scene; 0 without a registry, else 1.
int32_t DPTex_Apply(EntityObj* entity, int32_t group);
void DPTex_Unregister(EntityObj* entity);
// Sets the current scene and re-applies every registered entity's entry, in registry order.
void DPTex_SetScene(int32_t scene);
inline void DPTex_ForceSetSenen(int32_t scene) {
    DPTex_SetScene(scene);
}
// The game manager's names for create and destroy.
inline void EnemyTexVariant_Create() {
    DPTex_Create();
}
inline void EnemyTexVariant_Destroy() {
    DPTex_Destroy();
}
