/*
 * Builds a single display-sized pass that reads channel 11's depth, whatever the technique's input
 * is, and writes channel 58, with the exponent registered by address.
 */
#include "render/compositor/depth_technique.h"

#include "render/compositor/composition_pass_targets.h"

DepthPass::DepthPass(CompositionTechnique* technique) : CompositionPass(technique, 0) {
    SetPixelShaderSource("Depth", "main");
    RegisterPixelConstant("Exponent", &exponent);
}

void DepthPass::SetupInputs() {
    CompositionAddChannelDepth(this, 11);
}

void DepthTechnique::BuildPasses() {
    const CompositionDisplaySize display = CompositionGetDisplaySize();
    CompositionAppendPasses(this, {{new DepthPass(this), 58, 53, display.width, display.height}});
}
