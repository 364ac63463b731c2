// The script entries of the final boss's tank (Tyrantor_* in the stage scripts). Each acts on the
// live tank and does nothing, answering 0 or false, without one; the object-broken flag answers
// with or without a tank. The defaults are the scripts' optional arguments.
#pragma once

#include <cstdint>

void TyrantorForm_AddPath(int32_t bank, int32_t index, float speed = 1.0f);
void TyrantorForm_AddStone(float pathFrame);
void TyrantorForm_CreateHpGauge(int32_t type);
void TyrantorForm_DestroyHpGauge();
void TyrantorForm_ShowHpGauge();
void TyrantorForm_HideHpGauge();
void TyrantorForm_SetHpUpdater(int32_t type);
float TyrantorForm_GetHp(int32_t type);
void TyrantorForm_SetHp(int32_t type, float hp);
void TyrantorForm_EnableCannonRotationByCalcNode(bool enable, float rate = 0.013f, bool reset = false);
int32_t TyrantorForm_GetAttackPhase();
int32_t TyrantorForm_GetAttackPhaseReq();
void TyrantorForm_SetAttackPhaseReq(int32_t phase);
void TyrantorForm_SetAttackPhaseLink(int32_t phase, int32_t next);
void TyrantorForm_SetAttackPhaseMotionInfo(int32_t phase, bool interrupt, int32_t bank = -1, int32_t index = -1,
                                           bool loop = false, float startFrame = 0.0f, float speed = 1.0f);
void TyrantorForm_SetMotionBlendInfo(int32_t part, int32_t bank, int32_t index, float fadeIn, float fadeOut);
void TyrantorForm_SetPhaseState(int32_t state);
bool TyrantorForm_ObjectBroken();
