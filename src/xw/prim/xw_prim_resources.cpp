#include "xw/prim/xw_prim_resources.h"

// The immediate primitives own no device resources yet: creation has nothing that can fail.
int32_t xwPrimCreateResources() { return 0; }

void xwPrimReleaseResources() {}
