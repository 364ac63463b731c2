// View-frustum culling state.
#pragma once

// Recomputes the four side planes from the current projection and the culling rectangle; called
// whenever the projection changes.
void xwUpdateCullPlanes();
