// The tank-and-robot boss's script operations, as the script bindings call them. The Thudd_ ones
// act on the live robot form (g_ThuddForm), the ThuddTank_ ones on the live tank form
// (g_ThuddTankForm); without that form each does nothing, the two end tests answer true and the
// distance getters 0. The ThuddForm_ and ThuddTankForm_ names are the same functions.
#pragma once

#include <cstdint>

void Thudd_BodyPartBreak(int32_t part, float vx, float vy, float vz);
void Thudd_CreateHpGauge();
// Works without a robot.
void Thudd_DestroyHpGauge();
float Thudd_GetDistanceToCamera();
float Thudd_GetTotalWalkedLength();
float Thudd_GetWalkedLength();
void Thudd_Hide();
void Thudd_Show();
void Thudd_HideLeftArm();
void Thudd_HideMissileLauncher(int32_t which);
void Thudd_Injured(int32_t code, int32_t part);
void Thudd_ResetInjure();
void Thudd_IntelligentSetMotion(int32_t bank, int32_t motion);
bool Thudd_IsCameraMoveToEnd();
bool Thudd_IsFallEnd();
void Thudd_RefreshPosition();
void Thudd_SetWorldTrans();
void Thudd_SetRoundStartPos();
// Robot HP = the tank's, truncated (1000 without a tank).
void Thudd_SetHumanoidHp();
// Tank HP = the robot's, truncated (1000 without a robot); nothing without a tank.
void Thudd_SetTankHp();
void Thudd_StartCameraMoveTo(float distance, float frames);
void Thudd_StartFall();

void ThuddTank_Injured(int32_t code, int32_t part);
void ThuddTank_ResetInjure();
void ThuddTank_StartCharge();
void ThuddTank_StopCharge();

inline void ThuddForm_BodyPartBreak(int32_t part, float vx, float vy, float vz) { Thudd_BodyPartBreak(part, vx, vy, vz); }
inline void ThuddForm_CreateHpGauge() { Thudd_CreateHpGauge(); }
inline void ThuddForm_DestroyHpGauge() { Thudd_DestroyHpGauge(); }
inline float ThuddForm_GetDistanceToCamera() { return Thudd_GetDistanceToCamera(); }
inline float ThuddForm_GetTotalWalkedLength() { return Thudd_GetTotalWalkedLength(); }
inline float ThuddForm_GetWalkedLength() { return Thudd_GetWalkedLength(); }
inline void ThuddForm_Hide() { Thudd_Hide(); }
inline void ThuddForm_Show() { Thudd_Show(); }
inline void ThuddForm_HideLeftArm() { Thudd_HideLeftArm(); }
inline void ThuddForm_HideMissileLauncher(int32_t which) { Thudd_HideMissileLauncher(which); }
inline void ThuddForm_Injured(int32_t code, int32_t part) { Thudd_Injured(code, part); }
inline void ThuddForm_ResetInjure() { Thudd_ResetInjure(); }
inline void ThuddForm_IntelligentSetMotion(int32_t bank, int32_t motion) { Thudd_IntelligentSetMotion(bank, motion); }
inline bool ThuddForm_IsCameraMoveToEnd() { return Thudd_IsCameraMoveToEnd(); }
inline bool ThuddForm_IsFallEnd() { return Thudd_IsFallEnd(); }
inline void ThuddForm_RefreshPosition() { Thudd_RefreshPosition(); }
inline void ThuddForm_SetWorldTrans() { Thudd_SetWorldTrans(); }
inline void ThuddForm_SetRoundStartPos() { Thudd_SetRoundStartPos(); }
inline void ThuddForm_SetHumanoidHp() { Thudd_SetHumanoidHp(); }
inline void ThuddForm_SetTankHp() { Thudd_SetTankHp(); }
inline void ThuddForm_StartCameraMoveTo(float distance, float frames) { Thudd_StartCameraMoveTo(distance, frames); }
inline void ThuddForm_StartFall() { Thudd_StartFall(); }
inline void ThuddTankForm_Injured(int32_t code, int32_t part) { ThuddTank_Injured(code, part); }
inline void ThuddTankForm_ResetInjure() { ThuddTank_ResetInjure(); }
inline void ThuddTankForm_StartCharge() { ThuddTank_StartCharge(); }
inline void ThuddTankForm_StopCharge() { ThuddTank_StopCharge(); }
