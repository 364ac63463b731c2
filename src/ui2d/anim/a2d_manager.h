// The 2D animation task manager: owns every live entity under a 32-bit handle and drives them
// from the task phases (Main steps, Draw draws, Post advances), and the handle operations through
// which the slots reach an entity. Handles 0-71 keep advancing through a pause at level 2.
#pragma once

#include <cstdint>
#include <map>

#include "framework/task/ml_task.h"
#include "ui2d/anim/aet_entity.h"

inline constexpr uint32_t kA2dLastPauseProofHandle = 71;

namespace a2d {

class TaskA2dManager : public MlTask {
public:
    explicit TaskA2dManager(MlTask* parent) : MlTask(parent) {}
    ~TaskA2dManager() override;
    void Main() override;
    void Draw() override;
    void Post() override;
};

TaskA2dManager* GetManager();

uint32_t CreateEntity(const AetEntityParam& param);
// Keeps the entity already under a used handle and destroys the new one.
uint32_t RegisterEntity(uint32_t handle, Interface* entity);
Interface* FindEntity(uint32_t handle);
void DestroyEntity(uint32_t handle);
void RequestDestroyAll();
void FlushDestroyRequests();
// Every entity and every queued destroy request is dropped (the manager's destruction, tests).
void DestroyAllEntities();
size_t GetEntityCount();
void DrawSceneOnce(const AetEntityParam& param);
void CollectLayoutOnce(const AetEntityParam& param, AetLayoutMap* owner);

float* EntityGetPosition(uint32_t handle);
float* EntityGetScale(uint32_t handle);
float* EntityGetRotation(uint32_t handle);
float* EntityGetColor(uint32_t handle);
float* EntityGetSpeed(uint32_t handle);
float* EntityGetFrame(uint32_t handle);
float* EntityGetStartFrame(uint32_t handle);
float* EntityGetEndFrame(uint32_t handle);
AetMarker* EntityFindMarker(uint32_t handle, int32_t markerId);
int32_t EntityGetPriority(uint32_t handle);  // 32 when absent
bool EntityIsEnded(uint32_t handle);
bool EntityIsHidden(uint32_t handle);
bool EntityIsLoop(uint32_t handle);
bool EntityIsPaused(uint32_t handle);
bool EntityGetPauseFlag(uint32_t handle);
bool EntityIsReverse(uint32_t handle);
bool EntityGetLayerPlacement(uint32_t handle, AetPlacement* out);
void EntitySetPosition(uint32_t handle, const float* xyz);
void EntitySetScale(uint32_t handle, const float* xyz);
void EntitySetRotation(uint32_t handle, const float* xyz);
void EntitySetColor(uint32_t handle, const float* rgba);
void EntitySetSpeed(uint32_t handle, const float* speed);
void EntitySetFrame(uint32_t handle, const float* frame);
void EntitySetStartFrame(uint32_t handle, const float* frame);
void EntitySetEndFrame(uint32_t handle, const float* frame);
void EntitySetPriority(uint32_t handle, int32_t priority);
void EntitySetPause(uint32_t handle, bool on);
void EntitySetHidden(uint32_t handle, bool on);
void EntitySetLoop(uint32_t handle, bool on);
void EntitySetRangeByMarkers(uint32_t handle, int32_t startMarker, int32_t endMarker);
void EntityPlayTo(uint32_t handle, const float* frame);
void EntityPlayToMarker(uint32_t handle, int32_t markerId);
void EntitySetSpriteMap(uint32_t handle, const std::map<int32_t, int32_t>& map);
void EntityRewind(uint32_t handle);

}  // namespace a2d

// Makes the manager a child of the parent.
MlTask* TaskA2dManager_Create(MlTask* parent);
