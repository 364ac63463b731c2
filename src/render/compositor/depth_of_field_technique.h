// Depth of field (technique type 10): the parts of the input outside a focus range of view
// distances are selected by depth, blurred with a separable nine-tap Gaussian and mixed back by
// depth into channel 29.
#pragma once

#include <cstdint>

#include "render/compositor/composition_pass.h"
#include "render/compositor/composition_technique.h"
#include "render/compositor/hdr_technique.h"

// The process-wide distances and blur Gaussian, kept across rebuilds.
struct DepthOfFieldParams {
    float d0, d1, d2, d3;
    float stdDev, mean, multiplier;
};
DepthOfFieldParams DepthOfField_GetParams();
// Test only: the start values.
void DepthOfField_ResetParamsForTest();

// The focus values both the select and the compose pass upload.
struct DepthOfFieldFocus {
    float focusDepthMin, focusDepthMax, blurRateNear, blurRateFar;
};
DepthOfFieldFocus DepthOfField_GetFocus();

// Orders D0..D3 (written back), then converts them with near and far into depth-buffer values.
void DepthOfField_UpdateFocus(float nearPlane, float farPlane);
// far / (far - near) * (1 - near / z), in single precision.
float DepthOfField_DepthOf(float z, float nearPlane, float farPlane);

// Script entry (spelled so): distances, deviation, and optionally mean and multiplier.
void DepthOfFiledSetParam(float d0, float d1, float d2, float d3, float stdDev, float mean = 0.1f,
                          float multiplier = 0.26f);
inline void DepthOfField_SetParam(float d0, float d1, float d2, float d3, float stdDev, float mean,
                                  float multiplier) {
    DepthOfFiledSetParam(d0, d1, d2, d3, stdDev, mean, multiplier);
}

class DOFSelectPass : public CompositionPass {
public:
    explicit DOFSelectPass(CompositionTechnique* technique);

protected:
    void SetupInputs() override;
};

class DOFComposePass : public CompositionPass {
public:
    explicit DOFComposePass(CompositionTechnique* technique);

protected:
    void SetupInputs() override;
};

// "BloomWeights[k]" of the depth-of-field Gaussian.
class DOFBloomPass : public CompositionPass {
public:
    DOFBloomPass(CompositionTechnique* technique, int32_t passId, const char* entry);

    float weights[kHDRBloomTaps] = {};
    float size = 0.0f;

protected:
    void SetupInputs() override;
    void UpdateWeights();
};

class DOFHBloomPass : public DOFBloomPass {
public:
    explicit DOFHBloomPass(CompositionTechnique* technique);
    // "g_size_x" from the input image's texture.
    void UpdateConstants() override;
};

class DOFVBloomPass : public DOFBloomPass {
public:
    explicit DOFVBloomPass(CompositionTechnique* technique);
    // "g_size_y" from the texture of the channel below its own.
    void UpdateConstants() override;
};

class DepthOfFieldTechnique : public CompositionTechnique {
public:
    explicit DepthOfFieldTechnique(CompositorManager* manager) : CompositionTechnique(manager, 10) {}
    // Its passes read this frame's images alone.
    int32_t FramesToSettle() const override { return 0; }
    // The focus values from channel 11's camera, then the passes.
    void Update() override;

protected:
    void BuildPasses() override;
};
