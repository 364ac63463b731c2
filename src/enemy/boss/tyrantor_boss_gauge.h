// The final boss's HP gauge: one process-wide boss bar shared by the tank and the robot, and the
// form whose HP it shows. Only the tank's update refreshes it.
#pragma once

#include <cstdint>

class EnemyForm_Humanoid;
class UIHPGauge;

extern UIHPGauge* g_TyrantorBossGauge;
extern EnemyForm_Humanoid* g_TyrantorBossGaugeOwner;

// The tank for type 16, the regular robot for type 17, else null.
EnemyForm_Humanoid* TyrantorFormOfType(int32_t type);

// Nothing when the gauge exists or the type names no live form; otherwise a kind-2 bar of the
// form's current and maximum HP on a node under the scene root, and the form becomes the owner.
void TyrantorBossGauge_Create(int32_t type);
// Removes the bar from the scene and lets it go.
void TyrantorBossGauge_Destroy();
void TyrantorBossGauge_SetState(int32_t state);
// The owner for the type; another type clears it.
void TyrantorBossGauge_SetOwner(int32_t type);
// Called by a dying form: a gauge owner that is this form is cleared.
void TyrantorBossGauge_Forget(const EnemyForm_Humanoid* form);
