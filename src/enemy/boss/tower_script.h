// The tower's script operations, as the script bindings call them. Each acts on the live tower
// form (g_TowerForm) and does nothing without one; the thunder attack needs no tower.
#pragma once

void TowerForm_CreateHpGauge();
void TowerForm_DestroyHpGauge();
// Kind 0 has no motion: nothing changes.
void TowerForm_SetMontion0();
void TowerForm_SetMontion0End();
void TowerForm_SetMontion1();
void TowerForm_SetMontion2();
void TowerForm_ThunderAttack(float x, float y, float z, float flightFrames, float damage);
