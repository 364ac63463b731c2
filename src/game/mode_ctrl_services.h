// The root mode controller's entry points used by other areas; without it they do nothing.
#pragma once

#include <cstdint>

// Asks the root mode controller for a mode (ignored while a change to the game mode is pending).
void ModeCtrl_RequestMode(int32_t mode);

// The current top-level mode; 0 without the mode controller.
int32_t ModeCtrl_GetMode();
// Modes 6 and 7; false without the mode controller.
bool ModeCtrl_IsGameMode();
// Modes 1, 3, 4 and 5, and 2 when includeTitle is nonzero; false without the mode controller.
bool ModeCtrl_IsAttractMode(int32_t includeTitle);
// A mode change is under way; false without the mode controller.
bool ModeCtrl_IsChangePending();
// The credit-entry flag that the title reads; nothing without the mode controller.
void ModeCtrl_SetCreditEntry(int32_t flag);

class MlTaskSystem;

// Creates the root mode controller under the task system; false (with a message) while the mode
// controller is not built.
bool ModeCtrl_Create(MlTaskSystem* system);
// Kills the mode controller and clears its pointer; nothing without one.
void ModeCtrl_Kill();
bool ModeCtrl_Exists();
// Starts the power-on clock; nothing without the mode controller.
void InitPowerOnTimer();
