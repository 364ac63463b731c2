// The graphics library's quarter-wave sine table and interpolation fractions.
#pragma once

inline constexpr int XW_SIN_TABLE_SIZE = 1025;

extern const float g_xwSinTable[XW_SIN_TABLE_SIZE];
