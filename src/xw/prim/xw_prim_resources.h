// Device resources of the immediate primitives.
#pragma once

#include <cstdint>

// At device init: 0, -1 when creating a declaration failed, -2 when compiling a pixel shader
// failed, -3 when creating one failed.
int32_t xwPrimCreateResources();
// At device release.
void xwPrimReleaseResources();
