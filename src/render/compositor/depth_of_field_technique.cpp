/*
 * Turns four focus distances into depth-buffer limits and blur rates, and builds the four passes
 * that use them. Script values land in g_DOFParams; each technique update orders them and derives
 * g_DOFFocus, whose fields the select and compose passes have registered by address. Select writes
 * channel 26, the two blurs write 27 and 28, and compose joins the input image with 28. Scene
 * depth comes from channel 11, whatever the technique's input is.
 */
#include "render/compositor/depth_of_field_technique.h"

#include <cmath>

#include "render/compositor/composition_indexed_names.h"
#include "render/compositor/composition_pass_targets.h"
#include "render/render_channel_services.h"
#include "scenegfx/camera/ka_camera.h"
#include "scenegfx/env/ka_env.h"
#include "scenegfx/texture/ka_texture.h"
#include "xw/texture/xw_texture_record.h"

namespace {

constexpr int32_t kDOFSceneChannel = 11;
constexpr float kDOFMinDistance = 0.01f;
constexpr float kDOFStep = 0.01f;
constexpr float kDOFSharpRate = 1e24f;
constexpr float kDOFNoCameraNear = 1.0f;
constexpr float kDOFNoCameraFar = 10000.0f;

// D0 and D1 start equal, which leaves no near ramp: the near blur rate becomes kDOFSharpRate.
constexpr DepthOfFieldParams kDOFParamsStart{0.01f, 0.01f, 35.0f, 100.0f, 0.3f, 0.1f, 0.26f};
DepthOfFieldParams g_DOFParams = kDOFParamsStart;
DepthOfFieldFocus g_DOFFocus{0.0f, 0.0f, 0.0f, 0.0f};

// The constants point into the one global g_DOFFocus, so both passes see the same values. New
// focus values must be written into that object in place.
void DOFRegisterFocus(CompositionPass* pass) {
    pass->RegisterPixelConstant("FocusDepthMin", &g_DOFFocus.focusDepthMin);
    pass->RegisterPixelConstant("FocusDepthMax", &g_DOFFocus.focusDepthMax);
    pass->RegisterPixelConstant("BlurRateNear", &g_DOFFocus.blurRateNear);
    pass->RegisterPixelConstant("BlurRateFar", &g_DOFFocus.blurRateFar);
}

const XwTexture* DOFChannelRecord(int32_t channel) {
    KaTextureSurface* texture = RenderChannel_GetTexture(channel, 0);
    return texture != nullptr ? texture->GetRecord() : nullptr;
}

// Reciprocal of the ramp's length in depth, so rate times the distance past the edge reaches 1 at
// the ramp's far end. An empty or reversed ramp, or a NaN, takes the huge rate instead and acts as
// a hard edge.
float DOFBlurRate(float from, float to) {
    return to > from ? 1.0f / (to - from) : kDOFSharpRate;
}

}  // namespace

DepthOfFieldParams DepthOfField_GetParams() {
    return g_DOFParams;
}

void DepthOfField_ResetParamsForTest() {
    g_DOFParams = kDOFParamsStart;
    g_DOFFocus = {0.0f, 0.0f, 0.0f, 0.0f};
}

DepthOfFieldFocus DepthOfField_GetFocus() {
    return g_DOFFocus;
}

// Perspective depth: z at the near plane gives 0 and at the far plane 1. It is far from linear:
// with near 1 and far 10000, z = 2 already gives about 0.5. The caller must keep z away from 0 and
// the planes apart.
float DepthOfField_DepthOf(float z, float nearPlane, float farPlane) {
    const float range = farPlane - nearPlane;
    return farPlane / range - farPlane * nearPlane / (range * z);
}

void DepthOfField_UpdateFocus(float nearPlane, float farPlane) {
    DepthOfFieldParams& p = g_DOFParams;
    // The negated test also catches a NaN, which would pass a plain "less than" check.
    if (!(p.d0 >= kDOFMinDistance)) p.d0 = kDOFMinDistance;
    // Each distance is compared with the one already corrected before it, so this order matters.
    // Distances 5, 3, 4, 100 become 5, 5.01, 5.02, 100. Equal neighbours are left equal.
    if (p.d0 > p.d1) p.d1 = p.d0 + kDOFStep;
    if (p.d1 > p.d2) p.d2 = p.d1 + kDOFStep;
    if (p.d2 > p.d3) p.d3 = p.d2 + kDOFStep;
    if (std::fabs(farPlane - nearPlane) < 1e-7f) farPlane += 1e-7f;
    const float depth0 = DepthOfField_DepthOf(p.d0, nearPlane, farPlane);
    const float depth1 = DepthOfField_DepthOf(p.d1, nearPlane, farPlane);
    const float depth2 = DepthOfField_DepthOf(p.d2, nearPlane, farPlane);
    const float depth3 = DepthOfField_DepthOf(p.d3, nearPlane, farPlane);
    // With near 1, far 10000, D2 = 35 and D3 = 100, the depths are about 0.9715 and 0.9901, so the
    // far blur rate is about 1 / 0.0186, or 54.
    g_DOFFocus.focusDepthMin = depth1;
    g_DOFFocus.focusDepthMax = depth2;
    g_DOFFocus.blurRateNear = DOFBlurRate(depth0, depth1);
    g_DOFFocus.blurRateFar = DOFBlurRate(depth2, depth3);
}

// Stores the values as given; they are put in order by the next DepthOfField_UpdateFocus, so until
// then DepthOfField_GetParams returns them unordered.
void DepthOfFiledSetParam(float d0, float d1, float d2, float d3, float stdDev, float mean, float multiplier) {
    g_DOFParams = {d0, d1, d2, d3, stdDev, mean, multiplier};
}

DOFSelectPass::DOFSelectPass(CompositionTechnique* technique) : CompositionPass(technique, 0) {
    SetPixelShaderSource("DOFSelect", "main");
    DOFRegisterFocus(this);
}

void DOFSelectPass::SetupInputs() {
    CompositionAddChannelColour(this, GetInputChannel());
    CompositionAddChannelDepth(this, kDOFSceneChannel);
}

DOFComposePass::DOFComposePass(CompositionTechnique* technique) : CompositionPass(technique, 3) {
    SetVertexShaderSource("DOFCompose", "main");
    SetPixelShaderSource("DOFCompose", "main");
    DOFRegisterFocus(this);
}

// The sharp input, the scene depth and the blurred image. Output channel minus one is the vertical
// blur's target, 28, because BuildPasses numbers the channels in a row.
void DOFComposePass::SetupInputs() {
    CompositionAddChannelColour(this, GetInputChannel());
    CompositionAddChannelDepth(this, kDOFSceneChannel);
    CompositionAddChannelColour(this, GetOutputChannel() - 1);
}

DOFBloomPass::DOFBloomPass(CompositionTechnique* technique, int32_t passId, const char* entry)
    : CompositionPass(technique, passId) {
    SetPixelShaderSource("PostProcessing", entry);
    CompositionRegisterPixelArray(this, "BloomWeights[%d]", weights, kHDRBloomTaps);
}

void DOFBloomPass::SetupInputs() {
    CompositionAddChannelColour(this, GetOutputChannel() - 1);
}

// HDRBloomGaussian takes mean, multiplier, deviation, while DepthOfFieldParams lists the deviation
// first, hence the reordering. This Gaussian is separate from the HDR bloom's. With the start
// values the centre weight is about 0.327.
void DOFBloomPass::UpdateWeights() {
    HDR_GaussianWeights({g_DOFParams.mean, g_DOFParams.multiplier, g_DOFParams.stdDev}, weights);
}

DOFHBloomPass::DOFHBloomPass(CompositionTechnique* technique) : DOFBloomPass(technique, 1, "DOFHBloom") {
    RegisterPixelConstant("g_size_x", &size);
}

// The step is taken from the technique's input image, while the colour sampled is the select
// pass's output. Without a texture the last size stays. The base call comes last so that it runs
// with fresh members.
void DOFHBloomPass::UpdateConstants() {
    UpdateWeights();
    if (const XwTexture* record = DOFChannelRecord(GetInputChannel()))
        size = 1.0f / static_cast<float>(record->m_Width);
    CompositionPass::UpdateConstants();
}

DOFVBloomPass::DOFVBloomPass(CompositionTechnique* technique) : DOFBloomPass(technique, 2, "DOFVBloom") {
    RegisterPixelConstant("g_size_y", &size);
}

void DOFVBloomPass::UpdateConstants() {
    UpdateWeights();
    if (const XwTexture* record = DOFChannelRecord(GetOutputChannel() - 1))
        size = 1.0f / static_cast<float>(record->m_Height);
    CompositionPass::UpdateConstants();
}

// The focus is computed before the base update so that the passes work with this frame's values.
// Without an environment or camera on channel 11, planes 1 and 10000 stand in.
void DepthOfFieldTechnique::Update() {
    KaEnv* env = RenderChannel_GetEnv(kDOFSceneChannel);
    const KaCamera* camera = env != nullptr ? env->GetCamera() : nullptr;
    const float nearPlane = camera != nullptr ? camera->GetNear() : kDOFNoCameraNear;
    const float farPlane = camera != nullptr ? camera->GetFar() : kDOFNoCameraFar;
    DepthOfField_UpdateFocus(nearPlane, farPlane);
    CompositionTechnique::Update();
}

void DepthOfFieldTechnique::BuildPasses() {
    const CompositionDisplaySize display = CompositionGetDisplaySize();
    CompositionAppendPasses(this, {
                                      {new DOFSelectPass(this), 26, 21, display.width, display.height},
                                      {new DOFHBloomPass(this), 27, 22, display.width, display.height},
                                      {new DOFVBloomPass(this), 28, 23, display.width, display.height},
                                      {new DOFComposePass(this), 29, 24, display.width, display.height},
                                  });
}
