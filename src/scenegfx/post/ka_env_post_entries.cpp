// The post-effect entries of render environments. The aura and depth-of-field passes arrive with
// the post effects; until then nothing is added and the result is 0.
#include "scenegfx/env/ka_env.h"

int32_t KaEnv::AddAura(const void*) { return 0; }

int32_t KaEnv::AddDepthOfField(const void*) { return 0; }
