// Setters of the entity's channel attribute block that act at once, outside the drawing passes.
#include "scene/entity/entity_obj.h"
#include "scenegfx/env/ka_env.h"

namespace {
// Null when the entity's render channel has no environment; the setters below then drop the value,
// and nothing is kept for a later channel.
KaAttr* EntityEnvAttrForWrite(const EntityObj& entity) {
    KaEnv* env = entity.GetRenderEnv();
    return env != nullptr ? env->CopyAttrOnWrite() : nullptr;
}
}  // namespace

void EntityObj::SetEnvColor(float r, float g, float b, float a) {
    if (KaAttr* attr = EntityEnvAttrForWrite(*this)) {
        attr->overrideColour[0] = r;
        attr->overrideColour[1] = g;
        attr->overrideColour[2] = b;
        attr->alphaOverride = a;
    }
}

// Components 0 to 2 index overrideColour. Component 3 is the alpha, which has a field of its own,
// so it must not reach the array index.
void EntityObj::SetEnvColorComponent(int32_t component, float value) {
    if (component < 0 || component > 3) return;
    if (KaAttr* attr = EntityEnvAttrForWrite(*this)) {
        if (component == 3) {
            attr->alphaOverride = value;
        } else {
            attr->overrideColour[component] = value;
        }
    }
}

void EntityObj::SetEnvFloatValue(float value) {
    if (KaAttr* attr = EntityEnvAttrForWrite(*this)) attr->lodBias = value;
}

void EntityObj::SetEnvHook3(XwSubMeshHook hook) {
    if (KaAttr* attr = EntityEnvAttrForWrite(*this)) attr->beginHook = hook;
}

void EntityObj::SetEnvHook4(XwSubMeshHook hook) {
    if (KaAttr* attr = EntityEnvAttrForWrite(*this)) attr->passHook = hook;
}

// A query has nothing to write, so it reads through GetAttr instead of CopyAttrOnWrite. Either
// pointer may be null if one word is enough; without an environment or attribute block the words
// come back as 0.
void EntityObj::GetEnvFlags(uint32_t* flags0, uint32_t* flags1) const {
    const KaEnv* env = GetRenderEnv();
    const KaAttr* attr = env != nullptr ? env->GetAttr() : nullptr;
    if (flags0 != nullptr) *flags0 = attr != nullptr ? attr->flags0 : 0u;
    if (flags1 != nullptr) *flags1 = attr != nullptr ? attr->flags1 : 0u;
}
