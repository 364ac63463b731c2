/*
 * Constant answers without state: the queries ignore their arguments and return 0, a zero vector
 * or -1, and the two calls without a result do nothing, so they may be made in any order.
 */
#include "entry/scene_editor_hooks.h"

int32_t SceneEditor_IsActive() {
    return 0;
}

int32_t SceneEditor_IsDrawHidden() {
    return 0;
}

int32_t SceneEditor_IsEffectHidden() {
    return 0;
}

int32_t SceneEditor_IsEnemyPlaced(int32_t) {
    return 0;
}

D3DXVECTOR3 SceneEditor_GetObjectPosition(int32_t) {
    return D3DXVECTOR3(0.0f, 0.0f, 0.0f);
}

D3DXVECTOR3 SceneEditor_GetObjectRotation(int32_t) {
    return D3DXVECTOR3(0.0f, 0.0f, 0.0f);
}

D3DXVECTOR3 SceneEditor_GetObjectOffset(int32_t) {
    return D3DXVECTOR3(0.0f, 0.0f, 0.0f);
}

int32_t SceneEditor_GetObjectKind(int32_t) {
    return -1;
}

void SceneEditor_CreateTask() {}

void SceneEditor_NotifyShot() {}
