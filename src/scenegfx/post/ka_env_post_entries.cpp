// The post-effect entries of render environments.
#include "scenegfx/env/ka_env.h"
#include "scenegfx/post/ka_post_effects.h"

// The cast is unchecked: the pointer must address a KaAuraParameters.
int32_t KaEnv::AddAura(const void* parameters) {
    return KaAddAuraEntry(this, static_cast<const KaAuraParameters*>(parameters));
}

// Likewise, the pointer must address a KaDofParameters.
int32_t KaEnv::AddDepthOfField(const void* parameters) {
    return KaAddDofEntry(this, static_cast<const KaDofParameters*>(parameters));
}
