// The desert boss's routines that the camera control manager calls.
#pragma once

// Adds the boss's camera target while it is active in motion mode; nothing while no desert boss
// exists.
void SandTyrannus_UpdateCameraTarget();
