/*
 * Sets up two techniques that merge a separately drawn layer into the picture. Scar emission runs
 * two passes in a fixed order, the filter writing channel 17 and the composition reading it; its
 * colour factors sit in one global set that the compose pass both registers by address and writes
 * out again with its inputs. Weapon compose is a single pass over the chained input image.
 */
#include "render/compositor/scar_weapon_techniques.h"

#include <bit>
#include <cstdint>

#include "render/compositor/composition_pass_targets.h"

namespace {

constexpr ScarEmissionFactors kScarEmissionStart{0.98f, 0.38f, 0.0f};
ScarEmissionFactors g_ScarEmissionFactors = kScarEmissionStart;

}  // namespace

ScarEmissionFactors& ScarEmission_Factors() {
    return g_ScarEmissionFactors;
}

void ScarEmission_ResetFactorsForTest() {
    g_ScarEmissionFactors = kScarEmissionStart;
}

SEFilterPass::SEFilterPass(CompositionTechnique* technique) : CompositionPass(technique, 0) {
    SetPixelShaderSource("SEFilter", "main");
}

void SEFilterPass::SetupInputs() {
    CompositionAddChannelColour(this, 14);
    CompositionAddChannelDepth(this, 14);
    CompositionAddChannelDepth(this, 11);
}

SEComposePass::SEComposePass(CompositionTechnique* technique) : CompositionPass(technique, 1) {
    SetPixelShaderSource("SECompose", "main");
    RegisterPixelConstant("RFactor", &g_ScarEmissionFactors.r);
    RegisterPixelConstant("GFactor", &g_ScarEmissionFactors.g);
    RegisterPixelConstant("BFactor", &g_ScarEmissionFactors.b);
}

void SEComposePass::SetupInputs() {
    CompositionAddChannelColour(this, 17);
    CompositionAddChannelColour(this, 11);
    // The constant is passed as the float's raw bits: 0.98 goes in as 0x3F7AE148, where a numeric
    // conversion to an integer would give 0.
    SetPixelConstant("RFactor", std::bit_cast<uint32_t>(g_ScarEmissionFactors.r));
    SetPixelConstant("GFactor", std::bit_cast<uint32_t>(g_ScarEmissionFactors.g));
    SetPixelConstant("BFactor", std::bit_cast<uint32_t>(g_ScarEmissionFactors.b));
}

bool ScarEmissionTechnique::IsIdle() const {
    const CompositionLayerClear layer = CompositionGetLayerClear(14);
    return layer.empty && layer.blackColour;
}

void ScarEmissionTechnique::BuildPasses() {
    const CompositionDisplaySize d = CompositionGetDisplaySize();
    CompositionAppendPasses(this, {
                                      {new SEFilterPass(this), 17, 12, d.width, d.height},
                                      {new SEComposePass(this), 18, 13, d.width, d.height},
                                  });
}

WeaponComposePass::WeaponComposePass(CompositionTechnique* technique) : CompositionPass(technique, 0) {
    SetPixelShaderSource("WeaponCompose", "main");
}

void WeaponComposePass::SetupInputs() {
    CompositionAddChannelColour(this, 16);
    CompositionAddChannelColour(this, GetInputChannel());
}

bool WeaponComposeTechnique::IsIdle() const {
    const CompositionLayerClear layer = CompositionGetLayerClear(16);
    // Asks for transparency where ScarEmissionTechnique asks for black: this layer is laid over
    // the image, so an opaque black clear would cover it, while adding black changes nothing.
    return layer.empty && layer.transparent;
}

void WeaponComposeTechnique::BuildPasses() {
    const CompositionDisplaySize d = CompositionGetDisplaySize();
    CompositionAppendPasses(this, {{new WeaponComposePass(this), 24, 19, d.width, d.height}});
}
