#include "scenegfx/light/ka_light_system.h"

// The light system keeps no state of its own yet.
int32_t KaLightSystemInit() { return 1; }
int32_t KaLightSystemEnd() { return 1; }
