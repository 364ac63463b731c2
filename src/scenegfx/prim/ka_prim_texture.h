// Selecting a texture unit's graphics-library texture for immediate primitives: the record is
// copied into a one-entry texture list in frame memory.
#pragma once

#include <cstdint>

class KaTextureUnit;

// Selects the unit's texture as the primitive texture; nothing when it has no record or frame
// memory is exhausted.
void KaPrimSelectUnitTexture(const KaTextureUnit* unit);
// Binds the unit's texture to a hardware stage.
void KaPrimBindUnitStage(const KaTextureUnit* unit, int32_t stage);
