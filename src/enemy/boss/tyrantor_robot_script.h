// The script entries of the final boss's robots (TyrantorRobot_* and TyrantorRobotBroken_* in the
// stage scripts). Each does nothing, answering false, while the addressed robot does not exist.
#pragma once

#include <cstdint>

void TyrantorRobotForm_Injured(int32_t code, int32_t part);
bool TyrantorRobotForm_IsInjuring();
void TyrantorRobotForm_ResetInjure();
void TyrantorRobotForm_CreateHpGauge();
void TyrantorRobotForm_DestroyHpGauge();
// On the robot and on the broken robot.
void TyrantorRobotForm_SetDecoyFlash();
void TyrantorRobotForm_SetDecoyLoom();
void TyrantorRobotBrokenForm_Injured(int32_t code, int32_t part);
bool TyrantorRobotBrokenForm_IsInjuring();
void TyrantorRobotBrokenForm_ResetInjure();
