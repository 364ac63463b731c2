// What stage scripts call on the scene's named entities. Missing targets do nothing (queries
// answer 0); while the stage-script checker runs, bank numbers are only reported to it.
#pragma once

#include <cstdint>
#include <string>

// End - start frame of the bank's motion; 0 when there is no such motion.
float Entity_GetMotionFrameNum(int32_t bank, int32_t index);
// The model node's pose matrix, then the entity node's world matrix (identity without node).
float Entity_GetWorldPosX(const std::string& name, int32_t node);
float Entity_GetWorldPosY(const std::string& name, int32_t node);
float Entity_GetWorldPosZ(const std::string& name, int32_t node);
void Entity_SetAlpha(const std::string& name, float alpha);
void Entity_SetDPChange(const std::string& name, int32_t variant);
void Entity_SetMotion(const std::string& name, int32_t bank, int32_t index, bool loop = false,
                      float blendFrames = 0.0f);
void Entity_SetScl(const std::string& name, float x, float y, float z);
// Texture 0 of the bank model's list into the entity's private list at the surface index; nothing
// for a missing model or an empty list.
void Entity_SetTexture(const std::string& name, int32_t surfaceIndex, int32_t bank, int32_t modelIndex);
// The entity's light parameters flag (the drawing passes then pass the light manager's vectors).
void Entity_SetLightParam(const std::string& name, int32_t flag);
