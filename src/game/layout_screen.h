// The layout screen: the size the 2D screens are laid out for, by the cabinet's screen aspect.
#pragma once

#include <cstdint>

// 1024 x 768 for a 4:3 screen (aspect 1), 1280 x 768 for 5:3 (aspect 2), else the selected
// display mode's size. Returns the system data's aspect index (-1 without system data).
int32_t App_GetLayoutScreenSize(uint32_t* width, uint32_t* height);
