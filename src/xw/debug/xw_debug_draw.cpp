#include "xw/debug/xw_debug_draw.h"

// The debug shader variants and line batches are not built yet: until they are, a debug draw
// leaves the sub-mesh undrawn.
void xwDebugDrawVectors(const XwSubMesh*, const XwListEntry*, XwDrawState*) {}

void xwDebugDrawColoured(uint32_t, const XwSubMesh*, const XwListEntry*, XwDrawState*) {}
