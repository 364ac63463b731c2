// Draw-time application of attribute blocks and light sets. The layer's light slots and the
// render-state setters these drive are completed together with the lights themselves; until
// then applying changes nothing.
#include "scenegfx/light/ka_attr.h"
#include "scenegfx/light/ka_env_light_set.h"

void KaAttr::Apply() const {}

void KaAttr::ApplyProjector(int32_t) {}

void KaEnvLightSet::Load(const KaMatrix*, uint32_t) const {}

void KaEnvLightSet::Enable(uint32_t) const {}
