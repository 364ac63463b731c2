// The desert boss's routines that the camera control manager and the stage script call without
// going through the boss form.
#pragma once

// Hands the boss's camera target to the camera control manager while the boss is in an attack
// phase other than 0 and the manager in control mode 2; nothing without a desert boss.
void SandTyrannus_UpdateCameraTrace();
// The name the camera control manager calls it by.
inline void SandTyrannus_UpdateCameraTarget() {
    SandTyrannus_UpdateCameraTrace();
}

// One dust effect (common effect 332) at (x, y, z) in camera space, in real time at rate 0.7, for
// `frames` frames. It needs no boss. Coordinates or a life that are not finite numbers are refused
// with a message.
void SandTyrannus_SpawnDustEffect(float x, float y, float z, float frames);
