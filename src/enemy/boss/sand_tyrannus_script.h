// The desert boss's script operations, as the script bindings call them. Each acts on the live
// desert boss form (g_SandTyrannusForm) and does nothing without one; the getters then answer 0.
// The SandTyrannusForm_ names are the same operations under the bindings' names.
#pragma once

#include <cstdint>

void SandTyrannus_AddDropPattern(int32_t key, int32_t bank, int32_t model, int32_t motion);
void SandTyrannus_CreateHpGauge();
void SandTyrannus_DestroyHpGauge();
// Switching the trace off stops the target from being updated, not from being handed to the
// camera.
void SandTyrannus_EnableCameraTrace(bool enable);
// Compare with SandTyrannus_GetAttackPhaseReq: the two differ while a requested phase is still
// waiting to start.
int32_t SandTyrannus_GetAttackPhase();
int32_t SandTyrannus_GetAttackPhaseReq();
// The 0 also covers a live form without an enemy, so it does not by itself prove the boss was
// defeated.
float SandTyrannus_GetHp();
void SandTyrannus_HideHpGauge();
void SandTyrannus_Injured(int32_t part);
// Phases outside 0..30 are refused with a message.
void SandTyrannus_SetAttackPhaseLink(int32_t phase, int32_t next);
// A call such as (7, true) passes bank -1, motion -1, no loop, start frame 0 and speed 1.
void SandTyrannus_SetAttackPhaseMotionInfo(int32_t phase, bool interruptible, int32_t bank = -1, int32_t motion = -1,
                                           bool loop = false, float startFrame = 0.0f, float speed = 1.0f);
// The request is a single value, so a second call before the switch replaces the first.
void SandTyrannus_SetAttackPhaseReq(int32_t phase);
// The mode matters only while the camera trace is enabled; set while disabled, it is kept for
// later.
void SandTyrannus_SetCameraControlMode(int32_t mode);
// Does nothing for a form without an enemy, as well as without a form.
void SandTyrannus_SetHp(float hp);
void SandTyrannus_SetMotionBlendInfo(int32_t key, int32_t bank, int32_t motion, float fadeIn, float fadeOut);
// The state also steers the ground probe: it decides which bone is followed, and with it the point
// the camera trace can use.
void SandTyrannus_SetPhaseState(int32_t state);
void SandTyrannus_ShowHpGauge();
// Takes whole degrees; a fractional argument is cut toward zero on the way in, so 45.9 turns by
// 45.
void SandTyrannus_Turn(int32_t degrees);

// These wrappers hold no logic or form check of their own, so a change to an operation belongs in
// the function it calls.
inline void SandTyrannusForm_AddDropPattern(int32_t key, int32_t bank, int32_t model, int32_t motion) {
    SandTyrannus_AddDropPattern(key, bank, model, motion);
}
inline void SandTyrannusForm_CreateHpGauge() { SandTyrannus_CreateHpGauge(); }
inline void SandTyrannusForm_DestroyHpGauge() { SandTyrannus_DestroyHpGauge(); }
inline void SandTyrannusForm_EnableCameraTrace(bool enable) { SandTyrannus_EnableCameraTrace(enable); }
inline int32_t SandTyrannusForm_GetAttackPhase() { return SandTyrannus_GetAttackPhase(); }
inline int32_t SandTyrannusForm_GetAttackPhaseReq() { return SandTyrannus_GetAttackPhaseReq(); }
inline float SandTyrannusForm_GetHp() { return SandTyrannus_GetHp(); }
inline void SandTyrannusForm_HideHpGauge() { SandTyrannus_HideHpGauge(); }
inline void SandTyrannusForm_Injured(int32_t part) { SandTyrannus_Injured(part); }
inline void SandTyrannusForm_SetAttackPhaseLink(int32_t phase, int32_t next) {
    SandTyrannus_SetAttackPhaseLink(phase, next);
}
// The defaults are repeated here, and all seven values are passed on explicitly. A default changed
// only in the declaration above would not reach callers of this name, so keep the two lists equal.
inline void SandTyrannusForm_SetAttackPhaseMotionInfo(int32_t phase, bool interruptible, int32_t bank = -1,
                                                      int32_t motion = -1, bool loop = false, float startFrame = 0.0f,
                                                      float speed = 1.0f) {
    SandTyrannus_SetAttackPhaseMotionInfo(phase, interruptible, bank, motion, loop, startFrame, speed);
}
inline void SandTyrannusForm_SetAttackPhaseReq(int32_t phase) { SandTyrannus_SetAttackPhaseReq(phase); }
inline void SandTyrannusForm_SetCameraControlMode(int32_t mode) { SandTyrannus_SetCameraControlMode(mode); }
inline void SandTyrannusForm_SetHp(float hp) { SandTyrannus_SetHp(hp); }
inline void SandTyrannusForm_SetMotionBlendInfo(int32_t key, int32_t bank, int32_t motion, float fadeIn,
                                                float fadeOut) {
    SandTyrannus_SetMotionBlendInfo(key, bank, motion, fadeIn, fadeOut);
}
inline void SandTyrannusForm_SetPhaseState(int32_t state) { SandTyrannus_SetPhaseState(state); }
inline void SandTyrannusForm_ShowHpGauge() { SandTyrannus_ShowHpGauge(); }
inline void SandTyrannusForm_Turn(int32_t degrees) { SandTyrannus_Turn(degrees); }
