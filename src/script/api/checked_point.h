// Checked points from scripts: a position, a target, an offset or a direction given as three
// numbers, taken whole or not at all.
#pragma once

// Far beyond any stage (stages span a few hundred units), and small enough that squared
// distances and matrix products of such points stay finite in single precision.
inline constexpr double kCheckedCoordinateMax = 1.0e6;

// True when x, y and z are finite and within +-kCheckedCoordinateMax; otherwise false after one
// warning naming the function and the first coordinate refused ("call ignored").
bool AcceptPoint(double x, double y, double z, const char* function);
