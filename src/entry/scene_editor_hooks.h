// The questions gameplay code asks a scene-editor overlay. The running game has no editor, so
// every hook answers as for an absent one and the callers take that branch.
#pragma once

#include <cstdint>

#include "platform/d3d9/d3dx_math.h"

int32_t SceneEditor_IsActive();
int32_t SceneEditor_IsDrawHidden();
int32_t SceneEditor_IsEffectHidden();
// Whether the editor places the enemy itself (enemy ids 1000-1599 are the editor's).
int32_t SceneEditor_IsEnemyPlaced(int32_t enemyId);
D3DXVECTOR3 SceneEditor_GetObjectPosition(int32_t objectId);
D3DXVECTOR3 SceneEditor_GetObjectRotation(int32_t objectId);
D3DXVECTOR3 SceneEditor_GetObjectOffset(int32_t objectId);
int32_t SceneEditor_GetObjectKind(int32_t objectId);  // -1: no such object
void SceneEditor_CreateTask();
void SceneEditor_NotifyShot();
