// The entry points behind the stage scripts' effect functions. Numbers are those SceneCreateEffect
// returns; every numbered operation does nothing without the effect manager or for a number that
// names no effect.
#pragma once

#include <cstdint>
#include <string>

inline constexpr float kPlixScriptDefaultLife = 1e10f;
inline constexpr int32_t kTeleportCommonEffect = 335;

// The effect of resource (bank, index) under the scene root, numbered by the manager; -1, with
// nothing created, in checker mode and without the effect manager or the scene root.
int32_t SceneCreateEffect(int32_t bank, int32_t index, float x, float y, float z,
                          float life = kPlixScriptDefaultLife, float speed = 1.0f);
int32_t SceneCreateEffectRot(int32_t bank, int32_t index, float x, float y, float z, float rx, float ry,
                             float rz, float life = kPlixScriptDefaultLife, float speed = 1.0f);
int32_t SceneCreateEffectRotScale(int32_t bank, int32_t index, float x, float y, float z, float rx, float ry,
                                  float rz, float sx, float sy, float sz, float life = kPlixScriptDefaultLife,
                                  float speed = 1.0f);
// Not numbered; scaled by EX_PARAM1..3 when the script passed more than two extra parameters.
void SceneCreateTeleportEffect(float x, float y, float z, float speed = 1.0f);
void SceneEffectIgnoreGameSpeed(int32_t number, bool ignore);
void SceneSetEffectSpeed(int32_t number, float speed);
void PlixEffect_PauseEffect(int32_t number);
void PlixEffect_SetSortGroup(int32_t number, int32_t group);
void PlixEffect_StopCreateParticle(int32_t number);
void SceneRemoveEffect(int32_t number);
void SceneRemoveEffectAll();
// Effects created from now on take the distance.
void PlixEffect_ChangeZNearClip(float distance);
void PlixEffect_ResetZNearClip();
// "Stage2-Scene3-PlixomenHeapCurUseSize : %3d,%03d,%03d(%3dM)" of the runtime main heap's use.
void PlixEffect_LogCurPlixHeapSize();
std::string PlixEffect_FormatHeapSize(uint64_t bytes);

// The same functions under the names the scene tree's callers use.
inline int32_t PlixEffectMgr_CreateEffect(int32_t bank, int32_t index, float x, float y, float z, float life,
                                          float speed) {
    return SceneCreateEffect(bank, index, x, y, z, life, speed);
}
inline int32_t PlixEffectMgr_CreateEffectRot(int32_t bank, int32_t index, float x, float y, float z, float rx,
                                             float ry, float rz, float life, float speed) {
    return SceneCreateEffectRot(bank, index, x, y, z, rx, ry, rz, life, speed);
}
inline int32_t PlixEffectMgr_CreateEffectRotScale(int32_t bank, int32_t index, float x, float y, float z,
                                                  float rx, float ry, float rz, float sx, float sy, float sz,
                                                  float life, float speed) {
    return SceneCreateEffectRotScale(bank, index, x, y, z, rx, ry, rz, sx, sy, sz, life, speed);
}
inline void PlixEffectMgr_CreateTeleportEffect(float x, float y, float z, float speed) {
    SceneCreateTeleportEffect(x, y, z, speed);
}
inline void PlixEffectMgr_RemoveEffect(int32_t number) {
    SceneRemoveEffect(number);
}
inline void PlixEffectMgr_RemoveEffectAll() {
    SceneRemoveEffectAll();
}
inline void PlixEffectMgr_SetEffectSpeed(int32_t number, float speed) {
    SceneSetEffectSpeed(number, speed);
}
inline void PlixEffectMgr_PauseEffect(int32_t number) {
    PlixEffect_PauseEffect(number);
}
inline void PlixEffectMgr_SetSortGroup(int32_t number, int32_t group) {
    PlixEffect_SetSortGroup(number, group);
}
inline void PlixEffectMgr_StopEmission(int32_t number) {
    PlixEffect_StopCreateParticle(number);
}
inline void PlixEffectMgr_ChangeZNearClip(float distance) {
    PlixEffect_ChangeZNearClip(distance);
}
inline void PlixEffectMgr_ResetZNearClip() {
    PlixEffect_ResetZNearClip();
}
inline void PlixEffectMgr_LogHeapUseSize() {
    PlixEffect_LogCurPlixHeapSize();
}
