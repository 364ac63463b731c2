// The stage decal textures of vehicle, weapon and missile models: decal n of the current stage
// comes from bank 123 ("DPTex"), whose models 0-4 carry stage 1's decals 1-5 and models 5-9
// stage 2's.
#pragma once

#include <cstdint>
#include <string>

class EntityObj;

inline constexpr int32_t kStageDpTextureBank = 123;

// "KVG_M_St%d_KD_E_DP%.2d" of the stage (1-based) and decal number.
std::string StageDpTextureName(int32_t stageIndex, int32_t decal);
// The bank-123 model of the name; -1 for a name outside the table.
int32_t StageDpTextureModel(const std::string& name);
// Replaces the entity's texture surface `textureIndex` by the decal of the current stage; stages
// without decals, other decal numbers and a bank that is not loaded change nothing.
void ApplyStageDpTexture(EntityObj* entity, int32_t textureIndex, int32_t decal);
