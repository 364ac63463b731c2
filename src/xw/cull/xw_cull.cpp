#include "xw/cull/xw_cull.h"

// The culling module keeps no planes yet, so there is nothing to recompute.
void xwUpdateCullPlanes() {}
