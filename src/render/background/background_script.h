// The stage scripts' Background functions. Each names its backgrounds by script id and affects
// every background with the id, in creation order; getters answer for the first. Angles are
// degrees. Without the background manager every call does nothing (getters answer 0 or false,
// BackgroundMountPFB -1). While the stage-script checker runs, every call only reports the ids
// and banks it names to the checker's hooks (or nothing) and answers as without a background.
#pragma once

#include <cstdint>

// A background of the bank's shared model with the in-screen test on (near 1, far 400); nothing
// when the bank has no such model. EX_PARAM1 = 1 hangs it under the camera node.
void BackgroundAdd(int32_t id, int32_t bank, int32_t index, float x = 0, float y = 0, float z = 0, float rx = 0,
                   float ry = 0, float rz = 0);
// A background drawing its own instance of the model (it can play motions alone); no in-screen test.
void BackgroundAddObj(int32_t id, int32_t bank, int32_t index, float x = 0, float y = 0, float z = 0, float rx = 0,
                      float ry = 0, float rz = 0);
// Hidden, casting shadows only. The model is not checked: a missing one gives a background without a
// model, which draws nothing.
void BackgroundAddShadowCaster(int32_t id, int32_t bank, int32_t index, float x = 0, float y = 0, float z = 0,
                               float rx = 0, float ry = 0, float rz = 0);
// A sky (same unchecked model lookup), always under the scene root.
void BackgroundAddSky(int32_t id, int32_t bank, int32_t index, float x = 0, float y = 0, float z = 0, float rx = 0,
                      float ry = 0, float rz = 0);
// A static collision mesh "fs/collision/<name>" turned by the angles (yaw ry, pitch rx, roll rz)
// and moved to (x, y, z). A name that is not a plain relative one is refused with a message.
void BackgroundAddCollision(int32_t id, const char* meshName, float x = 0, float y = 0, float z = 0, float rx = 0,
                            float ry = 0, float rz = 0);
void BackgroundRemove(int32_t id);
void BackgroundRemoveCollision(int32_t id);
void BackgroundCallProc(int32_t id, int32_t procedure);
// The spare argument is not read. The handle; -1 when no background has the id, and -1 with a
// message, mounting nothing, when the bank holds no such effect.
int32_t BackgroundMountPFB(int32_t id, int32_t bank, int32_t index, int32_t spare, float x = 0, float y = 0,
                           float z = 0, float rx = 0, float ry = 0, float rz = 0, float scale = 1,
                           bool realTime = false, float rate = 1, int32_t sortGroup = -1);
void BackgroundUnmount(int32_t id, int32_t handle);
void BackgroundSetEnableDraw(int32_t id, int32_t flag);
void BackgroundSetCheckInScreen(int32_t id, int32_t flag);
// Every background's far distance: far when above 0, else 400.
void BackgroundSetGlobalZFar(float farDistance = -1);
void BackgroundSetSortGroup(int32_t id, int32_t group);
void BackgroundSetTextureLodBias(int32_t id, float bias);
void BackgroundSetTextureLodBiasEnable(int32_t id, int32_t flag);
void BackgroundSetEnableMaterialGlare(int32_t id, int32_t flag);
void BackgroundObjReflectSet(int32_t id, int32_t flag);
void BackgroundObjRefractSet(int32_t id, int32_t flag);
// Installs the ocean's caustics hooks; the flag is not read.
void BackgroundObjCausticsReceiveSet(int32_t id, int32_t flag);
// Sets the entity colour.
void BackgroundSetMaterialOffset(int32_t id, float r, float g, float b);
// Skies only.
void BackgroundSetSkyColorOffset(int32_t id, float r, float g, float b, float frames);
void BackgroundSetMotion(int32_t id, int32_t bank, int32_t index, bool loop = false, float blendFrames = 0);
void BackgroundSetMotionFrame(int32_t id, float frame);
void BackgroundSetMotionSpeed(int32_t id, float speed);
void BackgroundSetMatMotionLoop(int32_t id, int32_t bank, int32_t index, bool loop = true);
void BackgroundSetMatMotionSpeed(int32_t id, float speed);
float BackgroundGetMaxMotionFrame(int32_t id);
float BackgroundGetMotionFrame(int32_t id);
bool BackgroundIsMotionEnd(int32_t id);

// The script interface's names.
inline void BackgroundMgr_Add(int32_t id, int32_t bank, int32_t index, float x, float y, float z, float rx, float ry,
                              float rz) {
    BackgroundAdd(id, bank, index, x, y, z, rx, ry, rz);
}
inline void BackgroundMgr_AddObj(int32_t id, int32_t bank, int32_t index, float x, float y, float z, float rx,
                                 float ry, float rz) {
    BackgroundAddObj(id, bank, index, x, y, z, rx, ry, rz);
}
inline void BackgroundMgr_AddShadowCaster(int32_t id, int32_t bank, int32_t index, float x, float y, float z,
                                          float rx, float ry, float rz) {
    BackgroundAddShadowCaster(id, bank, index, x, y, z, rx, ry, rz);
}
inline void BackgroundMgr_AddCollision(int32_t id, const char* fileName, float x, float y, float z, float rx,
                                       float ry, float rz) {
    BackgroundAddCollision(id, fileName, x, y, z, rx, ry, rz);
}
inline void BackgroundMgr_RemoveCollision(int32_t id) {
    BackgroundRemoveCollision(id);
}
inline void BackgroundMgr_AddSky(int32_t id, int32_t bank, int32_t index, float x, float y, float z, float rx,
                                 float ry, float rz) {
    BackgroundAddSky(id, bank, index, x, y, z, rx, ry, rz);
}
inline float BackgroundMgr_GetMaxMotionFrame(int32_t id) { return BackgroundGetMaxMotionFrame(id); }
inline float BackgroundMgr_GetMotionFrame(int32_t id) { return BackgroundGetMotionFrame(id); }
inline bool BackgroundMgr_IsMotionEnd(int32_t id) { return BackgroundIsMotionEnd(id); }
inline int32_t BackgroundMgr_MountEffect(int32_t id, int32_t bank, int32_t index, int32_t spare, float x, float y,
                                         float z, float rx, float ry, float rz, float scale, bool realTime,
                                         float speed, int32_t sortGroup) {
    return BackgroundMountPFB(id, bank, index, spare, x, y, z, rx, ry, rz, scale, realTime, speed, sortGroup);
}
inline void BackgroundMgr_SetCausticsReceive(int32_t id, bool flag) { BackgroundObjCausticsReceiveSet(id, flag); }
inline void BackgroundMgr_SetCheckInScreen(int32_t id, bool flag) { BackgroundSetCheckInScreen(id, flag); }
inline void BackgroundMgr_SetEnableMaterialGlare(int32_t id, bool flag) { BackgroundSetEnableMaterialGlare(id, flag); }
inline void BackgroundMgr_SetGlobalZFar(float farDistance) { BackgroundSetGlobalZFar(farDistance); }
inline void BackgroundMgr_SetMaterialOffset(int32_t id, float r, float g, float b) {
    BackgroundSetMaterialOffset(id, r, g, b);
}
inline void BackgroundMgr_SetMatMotionLoop(int32_t id, int32_t bank, int32_t index, bool loop) {
    BackgroundSetMatMotionLoop(id, bank, index, loop);
}
inline void BackgroundMgr_SetMatMotionSpeed(int32_t id, float speed) { BackgroundSetMatMotionSpeed(id, speed); }
inline void BackgroundMgr_SetMotion(int32_t id, int32_t bank, int32_t index, bool loop, float blend) {
    BackgroundSetMotion(id, bank, index, loop, blend);
}
inline void BackgroundMgr_SetMotionFrame(int32_t id, float frame) { BackgroundSetMotionFrame(id, frame); }
inline void BackgroundMgr_SetMotionSpeed(int32_t id, float speed) { BackgroundSetMotionSpeed(id, speed); }
inline void BackgroundMgr_SetReflect(int32_t id, bool flag) { BackgroundObjReflectSet(id, flag); }
inline void BackgroundMgr_SetRefract(int32_t id, bool flag) { BackgroundObjRefractSet(id, flag); }
inline void BackgroundMgr_SetSkyColorOffset(int32_t id, float r, float g, float b, float frames) {
    BackgroundSetSkyColorOffset(id, r, g, b, frames);
}
inline void BackgroundMgr_SetSortGroup(int32_t id, int32_t group) { BackgroundSetSortGroup(id, group); }
inline void BackgroundMgr_SetTextureLodBias(int32_t id, float bias) { BackgroundSetTextureLodBias(id, bias); }
inline void BackgroundMgr_SetTextureLodBiasEnable(int32_t id, bool flag) {
    BackgroundSetTextureLodBiasEnable(id, flag);
}
inline void BackgroundMgr_Unmount(int32_t id, int32_t handle) { BackgroundUnmount(id, handle); }
