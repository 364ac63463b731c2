// Material glare (technique type 2): the glare objects' own image of channel 15, kept where it is
// not hidden by the scene (channel 11), shrunk to a quarter of the display, blurred with a
// five-tap Gaussian and composed over the input image into channel 23.
#pragma once

#include <cstdint>

#include "render/compositor/composition_pass.h"
#include "render/compositor/composition_technique.h"

inline constexpr int32_t kMaterialGlareTaps = 9;
inline constexpr int32_t kMaterialGlareDownSamplingOffsets = 32;

// The technique's values, one set for the program; the passes register pointers into it.
struct MaterialGlareValues {
    float quarterWidth, quarterHeight;
    float glareBright, weightScale, gaussBlurFactor;
    float deviation, radius, mean;
    float downSamplingOffsets[kMaterialGlareDownSamplingOffsets];
    float hWeights[kMaterialGlareTaps], hOffsets[kMaterialGlareTaps];
    float vWeights[kMaterialGlareTaps], vOffsets[kMaterialGlareTaps];
    float tapCount;
};
MaterialGlareValues& MaterialGlare_Values();
// Test only: the start values, quarter sizes 0 and empty tables.
void MaterialGlare_ResetValuesForTest();
// The per-frame tables from the quarter size and the Gaussian (the technique's Update).
void MaterialGlare_ComputeTables();

class MGDepthFilterPass : public CompositionPass {
public:
    explicit MGDepthFilterPass(CompositionTechnique* technique);

protected:
    void SetupInputs() override;
};

class MGDownSamplingPass : public CompositionPass {
public:
    explicit MGDownSamplingPass(CompositionTechnique* technique);

protected:
    void SetupInputs() override;

private:
    void RegisterOffsets();

    // The constants' change count after the last registration of the offsets.
    uint32_t m_OffsetsRegisteredAt = 0;
};

class MGBlurVPass : public CompositionPass {
public:
    explicit MGBlurVPass(CompositionTechnique* technique);

protected:
    void SetupInputs() override;
};

class MGBlurHPass : public CompositionPass {
public:
    explicit MGBlurHPass(CompositionTechnique* technique);

protected:
    void SetupInputs() override;
};

class MGComposePass : public CompositionPass {
public:
    explicit MGComposePass(CompositionTechnique* technique);

protected:
    void SetupInputs() override;
};

class MaterialGlareTechnique : public CompositionTechnique {
public:
    explicit MaterialGlareTechnique(CompositorManager* manager) : CompositionTechnique(manager, 2) {}
    // Its passes read this frame's images alone.
    int32_t FramesToSettle() const override { return 0; }
    // The tables, then the constant upload.
    void Update() override;
    // No glare object drawn: the selection, its blur and so the added glow are black.
    bool IsIdle() const override;

protected:
    void BuildPasses() override;
};

void MaterialGlareSetParam(float glareBright, float weightScale, float gaussBlurFactor);
inline void MaterialGlare_SetParam(float glareBright, float weightScale, float gaussBlurFactor) {
    MaterialGlareSetParam(glareBright, weightScale, gaussBlurFactor);
}
