// Invisible entities that move one background point light every frame: LightUpdaterObj puts the
// light at its own node (so it rides on whatever the node is mounted on); the follow-camera
// updater keeps it at a fixed offset along the game camera's side, up and forward axes.
#pragma once

#include <cstdint>

#include "scene/entity/entity_obj.h"

inline constexpr int32_t kLightUpdaterLightCount = 8;

class LightUpdaterObj : public EntityObj {
public:
    explicit LightUpdaterObj(int32_t lightIndex);

    void Main() override;

    int32_t GetLightIndex() const { return m_LightIndex; }

private:
    int32_t m_LightIndex;
};

class FollowCameraLightUpdaterObj : public EntityObj {
public:
    FollowCameraLightUpdaterObj(int32_t lightIndex, float sideOffset, float upOffset, float forwardOffset);

    void Main() override;

    int32_t GetLightIndex() const { return m_LightIndex; }
    float GetSideOffset() const { return m_SideOffset; }
    float GetUpOffset() const { return m_UpOffset; }
    float GetForwardOffset() const { return m_ForwardOffset; }

private:
    int32_t m_LightIndex;
    float m_SideOffset;
    float m_UpOffset;
    float m_ForwardOffset;
};

// False, with a message naming the caller, for an index outside 0 to 7.
bool LightUpdater_CheckIndex(int32_t lightIndex, const char* caller);
// A new updater (the caller holds the construction reference), or null with a message for an
// index outside 0 to 7.
LightUpdaterObj* LightUpdaterObj_New(int32_t lightIndex);

FollowCameraLightUpdaterObj* FollowCameraLightUpdaterObj_Get();
// Nothing while one exists, without a scene, or (with a message) for an index outside 0 to 7.
void LightCreateFollowCamera(int32_t lightIndex, float sideOffset, float upOffset, float forwardOffset);
void FollowCameraLightUpdaterObj_Remove();
inline void LightDestroyFollowCamera() {
    FollowCameraLightUpdaterObj_Remove();
}

inline void FollowCameraLight_Create(int32_t lightIndex, float right, float up, float forward) {
    LightCreateFollowCamera(lightIndex, right, up, forward);
}
inline void FollowCameraLight_Destroy() {
    FollowCameraLightUpdaterObj_Remove();
}
