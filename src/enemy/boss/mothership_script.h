// The mothership's script operations, as the script bindings call them. Each acts on the live
// mothership form (g_MotherShipForm) and does nothing without one.
#pragma once

void MotherShipForm_Show();
void MotherShipForm_Hide();
void MotherShipForm_CreateHpGauge();
void MotherShipForm_DestroyHpGauge();
void MotherShipForm_ShowHpGauge();
void MotherShipForm_HideHpGauge();
