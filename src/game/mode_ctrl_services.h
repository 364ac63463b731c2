// The root mode controller's entry points used by other areas; without it they do nothing.
#pragma once

#include <cstdint>

// Asks the root mode controller for a mode (ignored while a change to the game mode is pending).
void ModeCtrl_RequestMode(int32_t mode);
