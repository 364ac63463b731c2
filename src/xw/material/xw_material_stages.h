// Global sampler blocks and the shadow and extra texture-stage slots of the material code.
#pragma once

void xwResetDefaultSamplerBlock();
void xwResetShadowStages();
void xwResetExtraStages();
