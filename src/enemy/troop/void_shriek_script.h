// The C++ side of the flyer script functions. The VoidShriekTypeForm_ entries address the
// registered flyer of a type (10, 21 or 34; -1 stands for 10), the VoidShriekForm_ entries the
// type-10 flyer. Without that flyer each does nothing or answers its neutral value.
#pragma once

#include <cstdint>

void VoidShriekTypeForm_BindChainSaw(int32_t index, int32_t type);
void VoidShriekTypeForm_UnbindChainSaw(int32_t index, int32_t type);
// 1.0 without the flyer or for an unbound saw.
float VoidShriekTypeForm_GetBindChainSawSpeed(int32_t index, int32_t type);
void VoidShriekTypeForm_SetBindChainSawSpeed(int32_t index, int32_t type, float speed);
void VoidShriekTypeForm_BindChainSawWaterEffect(int32_t type);
void VoidShriekTypeForm_UnbindChainSawWaterEffect(int32_t type, int32_t index);
void VoidShriekTypeForm_BindEyeEffect(int32_t type, bool unused);
void VoidShriekTypeForm_UnBindEyeEffect(int32_t type);
void VoidShriekTypeForm_EnableEyeEffect(int32_t type, bool visible);
void VoidShriekTypeForm_Break(int32_t type);
// The hit kind is not consulted.
void VoidShriekTypeForm_Injured(int32_t type, int32_t code, int32_t part);

void VoidShriekForm_BindChainSaw(int32_t index);
void VoidShriekForm_UnbindChainSaw(int32_t index);
// Side 0 is the left gun, any other the right.
void VoidShriekForm_BindGun(int32_t side);
void VoidShriekForm_CatchZephyrkin();
// The motion at (bank, index); an entry that is no motion plays nothing.
void VoidShriekForm_ZephyrkinStruggle(int32_t bank, int32_t index);
void VoidShriekForm_ReleaseZephyrkin();
void VoidShriekForm_Injured(int32_t code, int32_t part);
// False without the flyer.
bool VoidShriekForm_IsInjuring();
void VoidShriekForm_ResetInjure();
void VoidShriekForm_CreateHpGauge();
void VoidShriekForm_DestroyHpGauge();
void VoidShriekForm_Hide();
void VoidShriekForm_Show();
