/*
 * Builds a five-pass chain and the constant tables it runs on. BuildPasses fixes the quarter size
 * and appends the passes so that each later one reads the channel written just before it: 19, 20,
 * 21, 22, then 23. The passes register addresses inside the one global value set, so Update only
 * has to rewrite the tables there before the base class uploads the constants. BuildPasses must
 * run before the first Update, because the tables divide by the quarter sizes, which start at 0.
 */
#include "render/compositor/material_glare_technique.h"

#include <algorithm>
#include <cmath>

#include "render/compositor/composition_indexed_names.h"
#include "render/compositor/composition_pass_targets.h"

namespace {

constexpr int32_t kMaterialGlareSceneChannel = 11;
constexpr int32_t kMaterialGlareObjectChannel = 15;

constexpr MaterialGlareValues kMaterialGlareStart{
    0.0f, 0.0f, 0.1f, 0.55f, 0.53f, 0.8f, 2.0f, 0.0f, {}, {}, {}, {}, {}, 0.0f,
};
MaterialGlareValues g_MaterialGlareValues = kMaterialGlareStart;

// Normal density at x. With the start values (mean 0, deviation 0.8) the variance is 0.64, which
// gives about 0.499 at x = 0, 0.410 at 0.5 and 0.228 at 1. The deviation must not be 0, as the
// variance is a divisor.
float MaterialGlareGauss(float x, const MaterialGlareValues& v) {
    const float d = x - v.mean;
    const float variance = v.deviation * v.deviation;
    return std::exp(-(d * d) / (2.0f * variance)) / std::sqrt(6.2831855f * variance);
}

// One blur pass's tap table under its own names; "…Radius" is the shared tap count.
void MaterialGlareRegisterBlur(CompositionPass* pass, const char* weights, const char* offsets,
                               const char* radius, float* weightValues, float* offsetValues) {
    MaterialGlareValues& v = g_MaterialGlareValues;
    // All nine elements are registered whatever the tap count is. MaterialGlare_ComputeTables
    // writes just the first tapCount of them and the rest keep their earlier values, so the count
    // has to go to the shader along with the tables.
    CompositionRegisterPixelArray(pass, weights, weightValues, kMaterialGlareTaps);
    CompositionRegisterPixelArray(pass, offsets, offsetValues, kMaterialGlareTaps);
    pass->RegisterPixelConstant(radius, &v.tapCount);
}

}  // namespace

MaterialGlareValues& MaterialGlare_Values() {
    return g_MaterialGlareValues;
}

void MaterialGlare_ResetValuesForTest() {
    g_MaterialGlareValues = kMaterialGlareStart;
}

void MaterialGlare_ComputeTables() {
    MaterialGlareValues& v = g_MaterialGlareValues;
    const float ix = 1.0f / v.quarterWidth, iy = 1.0f / v.quarterHeight;
    int32_t at = 0;
    // Sixteen x, y pairs fill the 32 floats, x in the outer loop. They form a 4 x 4 grid centred
    // on the pixel, in steps of one quarter-size texel: at a quarter width of 480 the first x is
    // -1.5 / 480 = -0.003125.
    for (int32_t a = -2; a <= 1; ++a) {
        for (float row : {-1.5f, -0.5f, 0.5f, 1.5f}) {
            v.downSamplingOffsets[at++] = (static_cast<float>(a) + 0.5f) * ix;
            v.downSamplingOffsets[at++] = row * iy;
        }
    }
    // Whole taps on both sides plus the centre: radius 2 gives 5. The cast drops a fraction, so
    // radius 2.5 gives 6.
    v.tapCount = static_cast<float>(static_cast<int32_t>(v.radius * 2.0f + 1.0f));
    // The tables hold nine taps: a radius above 4 would need more.
    const int32_t taps = std::min(static_cast<int32_t>(v.tapCount), kMaterialGlareTaps);
    for (int32_t i = 0; i < taps; ++i) {
        // Tap i lies i - radius texels from the centre, -2 to 2 for radius 2. The Gaussian takes
        // this distance divided by the radius, so x runs from -1 to 1. With the start values the
        // weights come to about 0.126, 0.226, 0.274, 0.226 and 0.126, a sum near 0.98.
        const float d = static_cast<float>(i) - v.radius;
        v.hOffsets[i] = d * ix;
        v.hWeights[i] = MaterialGlareGauss(d / v.radius, v) * v.weightScale;
    }
    for (int32_t i = 0; i < taps; ++i) {
        const float d = static_cast<float>(i) - v.radius;
        v.vOffsets[i] = d * iy;
        v.vWeights[i] = MaterialGlareGauss(d / v.radius, v) * v.weightScale;
    }
}

MGDepthFilterPass::MGDepthFilterPass(CompositionTechnique* technique) : CompositionPass(technique, 0) {
    SetPixelShaderSource("MGDepthFilter", "main");
}

void MGDepthFilterPass::SetupInputs() {
    CompositionAddChannelDepth(this, kMaterialGlareObjectChannel);
    CompositionAddChannelDepth(this, kMaterialGlareSceneChannel);
    CompositionAddChannelColour(this, kMaterialGlareObjectChannel);
}

MGDownSamplingPass::MGDownSamplingPass(CompositionTechnique* technique) : CompositionPass(technique, 1) {
    SetPixelShaderSource("MGDownSampling", "main");
    RegisterOffsets();
}

void MGDownSamplingPass::RegisterOffsets() {
    CompositionRegisterPixelArray(this, "DownSamplingOffsets[%d]", g_MaterialGlareValues.downSamplingOffsets,
                                  kMaterialGlareDownSamplingOffsets);
    // The count is taken after the registration, so that changes made by the registration itself
    // do not look like a later change in SetupInputs.
    m_OffsetsRegisteredAt = GetConstantChanges();
}

// The offsets are registered again each frame, which restores any of them replaced or cleared
// since; while no constant changed, that would change nothing.
void MGDownSamplingPass::SetupInputs() {
    CompositionAddChannelColour(this, 19);
    if (GetConstantChanges() != m_OffsetsRegisteredAt) RegisterOffsets();
}

// Runs before MGBlurHPass although it passes the higher number, 3 against 2: BuildPasses appends
// it first, and its output in channel 21 is the other blur's input.
MGBlurVPass::MGBlurVPass(CompositionTechnique* technique) : CompositionPass(technique, 3) {
    SetPixelShaderSource("MGBlurV", "main");
    MaterialGlareValues& v = g_MaterialGlareValues;
    MaterialGlareRegisterBlur(this, "VBloomWeights[%d]", "VBloomOffsets[%d]", "VBloomRadius", v.vWeights,
                              v.vOffsets);
}

void MGBlurVPass::SetupInputs() {
    CompositionAddChannelColour(this, 20);
}

MGBlurHPass::MGBlurHPass(CompositionTechnique* technique) : CompositionPass(technique, 2) {
    SetPixelShaderSource("MGBlurH", "main");
    MaterialGlareValues& v = g_MaterialGlareValues;
    MaterialGlareRegisterBlur(this, "HBloomWeights[%d]", "HBloomOffsets[%d]", "HBloomRadius", v.hWeights,
                              v.hOffsets);
}

void MGBlurHPass::SetupInputs() {
    CompositionAddChannelColour(this, 21);
}

MGComposePass::MGComposePass(CompositionTechnique* technique) : CompositionPass(technique, 4) {
    SetPixelShaderSource("MGCompose", "main");
    // These two are registered directly from the value set, while weightScale reaches the shaders
    // only as a factor inside the weight tables.
    RegisterPixelConstant("GlareBright", &g_MaterialGlareValues.glareBright);
    RegisterPixelConstant("GaussBlurFactor", &g_MaterialGlareValues.gaussBlurFactor);
}

void MGComposePass::SetupInputs() {
    CompositionAddChannelColour(this, kMaterialGlareObjectChannel);
    CompositionAddChannelColour(this, 22);
    CompositionAddChannelColour(this, GetInputChannel());
    CompositionAddChannelDepth(this, kMaterialGlareObjectChannel);
    CompositionAddChannelDepth(this, kMaterialGlareSceneChannel);
}

void MaterialGlareTechnique::Update() {
    MaterialGlare_ComputeTables();
    CompositionTechnique::Update();
}

bool MaterialGlareTechnique::IsIdle() const {
    const CompositionLayerClear layer = CompositionGetLayerClear(kMaterialGlareObjectChannel);
    // Emptiness alone is not enough, since a layer cleared to another colour than black would
    // still feed light into the filter pass.
    return layer.empty && layer.blackColour;
}

void MaterialGlareTechnique::BuildPasses() {
    const CompositionDisplaySize display = CompositionGetDisplaySize();
    // Integer division: a width of 1366 gives 341. The same rounded sizes go to the tables and to
    // the targets, which keeps one step of the tables equal to one texel of the quarter-size
    // images.
    const uint32_t w = display.width, h = display.height, qw = w / 4, qh = h / 4;
    g_MaterialGlareValues.quarterWidth = static_cast<float>(qw);
    g_MaterialGlareValues.quarterHeight = static_cast<float>(qh);
    CompositionAppendPasses(this, {
                                      {new MGDepthFilterPass(this), 19, 14, w, h},
                                      {new MGDownSamplingPass(this), 20, 15, qw, qh},
                                      {new MGBlurVPass(this), 21, 16, qw, qh},
                                      {new MGBlurHPass(this), 22, 17, qw, qh},
                                      {new MGComposePass(this), 23, 18, w, h},
                                  });
}

void MaterialGlareSetParam(float glareBright, float weightScale, float gaussBlurFactor) {
    g_MaterialGlareValues.glareBright = glareBright;
    // Takes effect at the next MaterialGlare_ComputeTables, which multiplies it into the weights.
    g_MaterialGlareValues.weightScale = weightScale;
    g_MaterialGlareValues.gaussBlurFactor = gaussBlurFactor;
}
