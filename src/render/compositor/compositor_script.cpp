/*
 * Forwards script calls to the compositor manager, or writes effect parameters straight into the
 * fields of a technique's first pass. The stage-script checker is asked before anything else, so a
 * script under check changes no compositor state.
 */
#include "render/compositor/compositor_script.h"

#include <bit>

#include "render/compositor/compositor_mgr.h"
#include "render/compositor/single_pass_techniques.h"
#include "script/check/check_stage_script_mgr.h"

namespace {

// Null when the manager, the technique or its pass 0 is missing. The dynamic_cast also gives null
// when pass 0 is of another class, so callers need a single null test before writing fields.
template <typename Pass>
Pass* CompositorScriptFirstPass(int32_t type) {
    CompositorManager* manager = CompositorMgr_Get();
    CompositionTechnique* technique = manager != nullptr ? manager->FindTechnique(type) : nullptr;
    return technique != nullptr ? dynamic_cast<Pass*>(technique->GetPass(0)) : nullptr;
}

}  // namespace

void CompositorEnable(int32_t type) {
    if (!CheckStageScriptMgr_IsEnabled()) CompositorMgr_EnableTechnique(type);
}

void CompositorDisable(int32_t type) {
    if (!CheckStageScriptMgr_IsEnabled()) CompositorMgr_DisableTechnique(type);
}

void CompositorSetConstant(int32_t type, const char* name, double value) {
    if (CheckStageScriptMgr_IsEnabled()) return;
    // Narrowed to float first, then its bits are reinterpreted: 1.0 travels as 0x3F800000, not as
    // the integer 1.
    CompositorMgr_SetConstant(type, name, std::bit_cast<uint32_t>(static_cast<float>(value)));
}

void RadialBlurSetParam(float centerX, float centerY, float sampleDist, float sampleStrength) {
    if (CheckStageScriptMgr_IsEnabled()) return;
    RadialBlurPass* pass = CompositorScriptFirstPass<RadialBlurPass>(7);
    if (pass == nullptr) return;
    pass->centerX = centerX;
    pass->centerY = centerY;
    pass->sampleDist = sampleDist;
    pass->sampleStrength = sampleStrength;
}

void SepiaSetParam(float intensity, float depth, float rate) {
    if (CheckStageScriptMgr_IsEnabled()) return;
    SepiaPass* pass = CompositorScriptFirstPass<SepiaPass>(6);
    if (pass == nullptr) return;
    pass->intensity = intensity;
    pass->depth = depth;
    pass->rate = rate;
}
