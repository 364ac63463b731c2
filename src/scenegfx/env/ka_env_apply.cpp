// Draw-time application of the captured state, with the last applied block cached so that
// consecutive items sharing a block cost one comparison.
#include "scenegfx/env/ka_env.h"

#include "scenegfx/camera/ka_camera.h"
#include "scenegfx/env/ka_shadow_stage.h"
#include "scenegfx/math/ka_matrix.h"
#include "xw/shader/xw_shader_uniforms.h"

// Blocks are compared by address, which works because a captured block is not written again within
// the frame. A null is remembered too, so the next real block is sent again.
void KaEnv::ApplyAttr(const KaAttr* attr) {
    if (attr == m_LastAttr) return;
    m_LastAttr = attr;
    if (attr == nullptr) return;
    ++m_AttrApplyCount;
    attr->Apply();
}

// A new set is loaded with the camera's view, or identity without a camera, while the same set
// under another mask only goes through Enable.
void KaEnv::ApplyLightSet(const KaEnvLightSet* lightSet, uint32_t mask) {
    if (lightSet != m_LastLightSet) {
        m_LastLightSet = lightSet;
        m_LastLightMask = mask;
        if (lightSet == nullptr) return;
        ++m_LightSetLoadCount;
        KaMatrix identity;
        KaMatrixIdentity(&identity);
        lightSet->Load(m_Camera != nullptr ? m_Camera->GetViewMatrixPtr() : &identity, mask);
    } else if (mask != m_LastLightMask) {
        m_LastLightMask = mask;
        if (lightSet != nullptr) lightSet->Enable(mask);
    }
}

void KaEnv::ApplyUserParams(const float (*params)[4]) {
    if (params == m_LastUserParams) return;
    m_LastUserParams = params;
    if (params == nullptr) return;
    // The count is the environment's, so a block passed in must hold at least m_UserParamCount
    // rows of four floats.
    for (int32_t i = 0; i < m_UserParamCount; ++i)
        xwSetUserUniform(i, params[i][0], params[i][1], params[i][2], params[i][3]);
}

KaShadowStageRecord* KaEnv::GetShadowStage(int32_t index) const {
    return index >= 0 && index < KA_ENV_SHADOW_STAGES ? m_ShadowStages[index] : nullptr;
}

int32_t KaEnv::ApplyShadowStage(int32_t slot, int32_t record) {
    const KaShadowStageRecord* stage = GetShadowStage(record);
    return stage != nullptr ? stage->Apply(slot) : 0;
}
