// The stage script's partner-cannon calls. At most one cannon is active (g_CobotWeapon). To put
// a cannon away is to let it retract and leave while it is forgotten at once (and the cannon
// player reset); to replace is to remove any active cannon at once and create the new one. Every
// call is idle while the stage-script checker runs.
#pragma once

class CobotWeapon;

extern CobotWeapon* g_CobotWeapon;

// Creates a ZKNCannon_Car when none is active; off puts away an active kind-0 cannon.
void CobotWeapon_EnableZKNCannon(bool on);
// Replaces any active cannon by a ZKNCannon_Robot; off puts away kind 1.
void CobotWeapon_EnableZKNCannonRobot(bool on);
void CobotWeapon_EnableVlCannonCar(bool on);
// Creates a ValorinCannonObj_Human at the height when none is active; off puts away kind 5.
void CobotWeapon_EnableVlCannonHuman(bool on, float height);
// Deploys (show) or retracts an active kind-5 cannon.
void CobotWeapon_ShowVlCannonHuman(bool show);
void CobotWeapon_EnableCWCannonCar(bool on);
// Does nothing.
void CobotWeapon_HideCWCannonCar();
void CobotWeapon_EnableCWCannonHuman(bool on, float height);
// Show: moves an active kind-3 cannon to the height (creating one when none is active) and
// deploys it; hide retracts an active kind-3 cannon.
void CobotWeapon_ShowCWCannonHuman(bool show, float height);

void CobotWeapon_RemoveZKNCannonCar();
void CobotWeapon_RemoveZKNCannonRobot();
void CobotWeapon_RemoveCWCannonCar();
void CobotWeapon_RemoveCWCannonHuman();
void CobotWeapon_RemoveVlCannonCar();
void CobotWeapon_RemoveVlCannonHuman();
// All six removes: whatever cannon is active is put away.
void CobotWeapon_RemoveAll();

// Tests: removes any active cannon from the scene at once and forgets it.
void CobotWeapon_ResetForTest();

inline void AllyCannon_EnableZKNCar(bool on) { CobotWeapon_EnableZKNCannon(on); }
inline void AllyCannon_EnableZKNRobot(bool on) { CobotWeapon_EnableZKNCannonRobot(on); }
inline void AllyCannon_EnableValorinCar(bool on) { CobotWeapon_EnableVlCannonCar(on); }
inline void AllyCannon_EnableValorinHuman(bool on, float height) { CobotWeapon_EnableVlCannonHuman(on, height); }
inline void AllyCannon_ShowValorinHuman(bool show) { CobotWeapon_ShowVlCannonHuman(show); }
inline void AllyCannon_EnableCragwheelCar(bool on) { CobotWeapon_EnableCWCannonCar(on); }
inline void AllyCannon_HideCragwheelCar() { CobotWeapon_HideCWCannonCar(); }
inline void AllyCannon_EnableCragwheelHuman(bool on, float height) { CobotWeapon_EnableCWCannonHuman(on, height); }
inline void AllyCannon_ShowCragwheelHuman(bool show, float height) { CobotWeapon_ShowCWCannonHuman(show, height); }
