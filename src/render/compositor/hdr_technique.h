// HDR tone mapping (technique type 0): twelve full-screen passes of "PostProcessing" that measure
// the input's luminance down to one texel, let an adapted luminance follow it from frame to frame
// (channels 49 and 50), blur the bright parts of the scene into a bloom and tone-map the input
// with both into channel 54.
#pragma once

#include <cstdint>

#include "render/compositor/composition_pass.h"
#include "render/compositor/composition_technique.h"

inline constexpr int32_t kHDRBloomTaps = 9;

// "g_size_x" and "g_size_y" of the passes that step over a texture.
class HDRSizedPass : public CompositionPass {
public:
    HDRSizedPass(CompositionTechnique* technique, int32_t passId, const char* entry);

    float sizeX = 0.0f, sizeY = 0.0f;

protected:
    // Reciprocal size of the texture; a missing texture leaves the values as they are.
    void SetSizeFrom(KaTextureSurface* texture);
};

class BrightPassPass : public HDRSizedPass {
public:
    explicit BrightPassPass(CompositionTechnique* technique);
    void UpdateConstants() override;

    float brightPassThreshold = 0.7f;

protected:
    void SetupInputs() override;
};

class LogPass : public HDRSizedPass {
public:
    explicit LogPass(CompositionTechnique* technique);
    void UpdateConstants() override;

protected:
    void SetupInputs() override;
};

// Reads the output of the pass one channel below its own.
class SmallPass : public HDRSizedPass {
public:
    SmallPass(CompositionTechnique* technique, int32_t passId);
    void UpdateConstants() override;

protected:
    void SetupInputs() override;
};

class Small64Pass : public SmallPass {
public:
    explicit Small64Pass(CompositionTechnique* technique) : SmallPass(technique, 2) {}
};
class Small16Pass : public SmallPass {
public:
    explicit Small16Pass(CompositionTechnique* technique) : SmallPass(technique, 3) {}
};
class Small4Pass : public SmallPass {
public:
    explicit Small4Pass(CompositionTechnique* technique) : SmallPass(technique, 4) {}
};
class Small1Pass : public SmallPass {
public:
    explicit Small1Pass(CompositionTechnique* technique) : SmallPass(technique, 5) {}
};

// Current luminance and the previous frame's adapted value into the new adapted value.
class AdaptedPass : public CompositionPass {
public:
    explicit AdaptedPass(CompositionTechnique* technique);

    float adapted = 3.0f;

protected:
    void SetupInputs() override;
};

// Keeps the adapted value for the next frame.
class PrevPass : public CompositionPass {
public:
    explicit PrevPass(CompositionTechnique* technique);

protected:
    void SetupInputs() override;
};

class DownSamplePass : public HDRSizedPass {
public:
    explicit DownSamplePass(CompositionTechnique* technique);
    void UpdateConstants() override;

protected:
    void SetupInputs() override;
};

// The nine weights "BloomWeights[k]" of the process-wide Gaussian, recomputed every update.
class BloomPass : public CompositionPass {
public:
    BloomPass(CompositionTechnique* technique, int32_t passId, const char* entry);

    float weights[kHDRBloomTaps] = {};
    float size = 0.0f;

protected:
    void SetupInputs() override;
    // Weights, then the reciprocal texel size along the blur of the given pass's output.
    void UpdateBloom(int32_t sourcePassId, bool horizontal);
};

class HBloomPass : public BloomPass {
public:
    explicit HBloomPass(CompositionTechnique* technique);
    void UpdateConstants() override;
};

class VBloomPass : public BloomPass {
public:
    explicit VBloomPass(CompositionTechnique* technique);
    void UpdateConstants() override;
};

class LDRPass : public CompositionPass {
public:
    explicit LDRPass(CompositionTechnique* technique);
    void UpdateConstants() override;

    int32_t toneMapSwitch = 0;
    float toneMap = 1.0f, exposure = 0.27f, white = 4.0f, luminanceUpper = 1.5f, luminanceLower = 0.05f;

protected:
    void SetupInputs() override;
};

class HDRTechnique : public CompositionTechnique {
public:
    explicit HDRTechnique(CompositorManager* manager) : CompositionTechnique(manager, 0) {}
    // Switching on clears both adaptation targets, so adaptation restarts from the clear value.
    void SetEnabled(int32_t enabled) override;
    // The adapted luminance moves 1 - e^(-1/t) of the way to the measured one each frame (t: the
    // adapted pass's time constant in frames) and is kept at half precision, where from any start
    // it stops moving within 24 t + 8 frames; -1 for a time constant too long to wait for.
    int32_t FramesToSettle() const override;

protected:
    void BuildPasses() override;

private:
    // Binds the pass's target, clears it whole and unbinds it; false when it cannot be bound.
    bool ClearAdaptationTarget(int32_t passId);
};

// The bloom Gaussian, shared by both bloom passes and kept across rebuilds.
struct HDRBloomGaussian {
    float mean, multiplier, stdDev;
};
HDRBloomGaussian HDR_GetBloomGaussian();
// weight[i] = multiplier exp(-(x - mean)^2 / (2 sd^2)) / sqrt(2 pi sd^2), x = (i - 4) / 4.
void HDR_GaussianWeights(const HDRBloomGaussian& gaussian, float weights[kHDRBloomTaps]);
// The same with the process-wide bloom Gaussian.
void HDR_ComputeBloomWeights(float weights[kHDRBloomTaps]);
// Test only: mean 0, multiplier 0.2, deviation 1.
void HDR_ResetBloomGaussianForTest();

// The stage scripts' setters; nothing while the stage-script checker runs.
void CompositorSetGaussMean(float mean);
void CompositorSetGaussMultiplier(float multiplier);
void CompositorSetGaussStdDev(float stdDev);

inline void CompositorMgr_SetGaussMean(float mean) {
    CompositorSetGaussMean(mean);
}
inline void CompositorMgr_SetGaussMultiplier(float multiplier) {
    CompositorSetGaussMultiplier(multiplier);
}
inline void CompositorMgr_SetGaussStdDev(float stdDev) {
    CompositorSetGaussStdDev(stdDev);
}
