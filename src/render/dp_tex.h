// The texture-variant table: entities whose textures follow the stage's variant. Without the
// table (not built yet) nothing is registered or swapped.
#pragma once

#include <cstdint>

class EntityObj;

// Registers the entity under the variant and swaps its textures; 0 without the table.
int32_t DPTex_Apply(EntityObj* entity, int32_t variant);
// Forgets the entity; nothing without the table.
void DPTex_Unregister(EntityObj* entity);
