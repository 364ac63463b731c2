#include "xw/material/xw_material_stages.h"

// The material code keeps no sampler blocks or stage slots yet; the resets have nothing to clear.
void xwResetDefaultSamplerBlock() {}

void xwResetShadowStages() {}

void xwResetExtraStages() {}
