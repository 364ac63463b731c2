// The motion table of the E01 and E03 soldiers: which motion of bank 16 each motion kind plays for
// a pose, a speed class and an aim variant, and the speed classes with their hysteresis.
#pragma once

#include <cstdint>

inline constexpr int32_t kE01NoMotion = -1;

// Speed classes: 0 standing, 1 walking, 2 running, 3 sprinting.
inline constexpr int32_t kE01SpeedStand = 0;
inline constexpr int32_t kE01SpeedWalk = 1;
inline constexpr int32_t kE01SpeedRun = 2;
inline constexpr int32_t kE01SpeedSprint = 3;

// The class for a velocity length, given the class of the motion now playing (a class is left only
// past a threshold beyond the one that entered it). An unknown stored class or a speed that is not
// a number gives 0.
int32_t E01SpeedClass(float speed, int32_t storedClass);

// The bank-16 index of the motion for (kind, speed class, pose, aim variant), kE01NoMotion for none.
// Aim -1 counts as 0; other variants outside 0..8 give none where the table reads the variant.
// Kind 6 (falling down) is chosen by the falling-down pickers (e01_pickers.h), not by this table.
int32_t E01MotionIndex(int32_t kind, int32_t speedClass, int32_t pose, int32_t aim);
