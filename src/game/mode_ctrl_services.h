// The root mode controller's entry points used by other areas; without it they do nothing.
#pragma once

#include <cstdint>

// Asks the root mode controller for a mode (ignored while a change to the game mode is pending).
void ModeCtrl_RequestMode(int32_t mode);

class MlTaskSystem;

// Creates the root mode controller under the task system; false (with a message) while the mode
// controller is not built.
bool ModeCtrl_Create(MlTaskSystem* system);
// Kills the mode controller and clears its pointer; nothing without one.
void ModeCtrl_Kill();
bool ModeCtrl_Exists();
// Starts the power-on clock; nothing without the mode controller.
void InitPowerOnTimer();
