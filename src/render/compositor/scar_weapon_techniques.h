// Two layer-merging techniques. Scar emission (type 1): the glowing scars drawn into channel 14,
// kept where the scene (channel 11) does not hide them, added to the scene with fixed colour
// factors. Weapon compose (type 3): the weapons' layer of channel 16 over the input image.
#pragma once

#include "render/compositor/composition_pass.h"
#include "render/compositor/composition_technique.h"

// "RFactor", "GFactor", "BFactor": one set for the program.
struct ScarEmissionFactors {
    float r, g, b;
};
ScarEmissionFactors& ScarEmission_Factors();
// Test only: 0.98, 0.38, 0.
void ScarEmission_ResetFactorsForTest();

class SEFilterPass : public CompositionPass {
public:
    explicit SEFilterPass(CompositionTechnique* technique);

protected:
    void SetupInputs() override;
};

// Reads the scene of channel 11 itself, not the chained image.
class SEComposePass : public CompositionPass {
public:
    explicit SEComposePass(CompositionTechnique* technique);

protected:
    void SetupInputs() override;
};

class ScarEmissionTechnique : public CompositionTechnique {
public:
    explicit ScarEmissionTechnique(CompositorManager* manager) : CompositionTechnique(manager, 1) {}
    // Its passes read this frame's images alone.
    int32_t FramesToSettle() const override { return 0; }
    ~ScarEmissionTechnique() override = default;
    // No scar drawn: the filtered emission is black and the composition adds nothing.
    bool IsIdle() const override;

protected:
    void BuildPasses() override;
};

class WeaponComposePass : public CompositionPass {
public:
    explicit WeaponComposePass(CompositionTechnique* technique);

protected:
    void SetupInputs() override;
};

class WeaponComposeTechnique : public CompositionTechnique {
public:
    explicit WeaponComposeTechnique(CompositorManager* manager) : CompositionTechnique(manager, 3) {}
    // Its passes read this frame's images alone.
    int32_t FramesToSettle() const override { return 0; }
    ~WeaponComposeTechnique() override = default;
    // No weapon drawn: the layer is transparent everywhere.
    bool IsIdle() const override;

protected:
    void BuildPasses() override;
};
