// Depth view (technique type 14): the depth of the main scene through a shader with one exponent,
// as a full-screen image in channel 58.
#pragma once

#include "render/compositor/composition_pass.h"
#include "render/compositor/composition_technique.h"

class DepthPass : public CompositionPass {
public:
    explicit DepthPass(CompositionTechnique* technique);

    float exponent = 64.0f;

protected:
    void SetupInputs() override;
};

class DepthTechnique : public CompositionTechnique {
public:
    explicit DepthTechnique(CompositorManager* manager) : CompositionTechnique(manager, 14) {}
    // Its passes read this frame's images alone.
    int32_t FramesToSettle() const override { return 0; }

protected:
    void BuildPasses() override;
};
