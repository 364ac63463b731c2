// The light system's module operations used by the system start and shutdown: both empty the
// layer's light slots.
#pragma once

#include <cstdint>

// 0 when the light system is already up.
int32_t KaLightSystemInit();
int32_t KaLightSystemEnd();
