/*
 * Builds a twelve-pass chain and keeps the brightness adaptation that carries over between frames.
 * Pass ids 0 to 11 write channels 43 to 54 in order, so a pass finds its predecessor at its own
 * output channel minus one and others by id. Constants are registered by member address; the
 * UpdateConstants overrides refresh those members, then call the base. Passes 6 and 7 feed each
 * other across frames, and switching the technique on clears both targets. One process-wide
 * Gaussian, set by scripts, supplies both bloom blurs.
 */
#include "render/compositor/hdr_technique.h"

#include <algorithm>
#include <cmath>

#include "platform/d3d9/d3d9_device.h"
#include "render/compositor/composition_indexed_names.h"
#include "render/compositor/composition_pass_targets.h"
#include "render/render_channel_services.h"
#include "scenegfx/fbo/ka_fbo_frame_buffer.h"
#include "scenegfx/texture/ka_texture.h"
#include "script/check/check_stage_script_mgr.h"
#include "xw/device/xw_device.h"
#include "xw/texture/xw_texture_record.h"

namespace {

constexpr int32_t kHDRSceneChannel = 11;
constexpr int32_t kHDRPointFilter = 1;
constexpr int32_t kHDRLinearFilter = 2;
constexpr int32_t kHDRClampAddressing = 3;
constexpr int32_t kHDRAdaptedPassId = 6;
constexpr int32_t kHDRPrevPassId = 7;
constexpr D3DCOLOR kHDRAdaptationClear = 0xFF7F3F00u;  // A 255, R 127, G 63, B 0

constexpr HDRBloomGaussian kHDRBloomGaussianStart{0.0f, 0.2f, 1.0f};
HDRBloomGaussian g_HDRBloomGaussian = kHDRBloomGaussianStart;

// Looks the pass up by id in the same technique, so callers don't depend on channel numbers. Gives
// -1 without a technique or such a pass, which HDRPassTexture tests before asking for a texture.
int32_t HDRChannelOfPass(const CompositionPass* pass, int32_t passId) {
    const CompositionPass* other =
        pass->GetTechnique() != nullptr ? pass->GetTechnique()->FindPass(passId) : nullptr;
    return other != nullptr ? other->GetOutputChannel() : -1;
}

KaTextureSurface* HDRPassTexture(const CompositionPass* pass, int32_t passId) {
    const int32_t channel = HDRChannelOfPass(pass, passId);
    return channel >= 0 ? RenderChannel_GetTexture(channel, 0) : nullptr;
}

const XwTexture* HDRTextureRecord(KaTextureSurface* texture) {
    return texture != nullptr ? texture->GetRecord() : nullptr;
}

}  // namespace

HDRSizedPass::HDRSizedPass(CompositionTechnique* technique, int32_t passId, const char* entry)
    : CompositionPass(technique, passId) {
    SetPixelShaderSource("PostProcessing", entry);
    RegisterPixelConstant("g_size_x", &sizeX);
    RegisterPixelConstant("g_size_y", &sizeY);
}

// Stores the distance between neighbouring texels in texture coordinates: a 256 by 256 texture
// gives 1/256, about 0.0039, on both axes.
void HDRSizedPass::SetSizeFrom(KaTextureSurface* texture) {
    const XwTexture* record = HDRTextureRecord(texture);
    if (record == nullptr) return;
    sizeX = 1.0f / static_cast<float>(record->m_Width);
    sizeY = 1.0f / static_cast<float>(record->m_Height);
}

BrightPassPass::BrightPassPass(CompositionTechnique* technique) : HDRSizedPass(technique, 0, "BrightPass") {
    RegisterPixelConstant("fBrightPassThreshold", &brightPassThreshold);
}

// Sized from channel 11 because that is the image SetupInputs binds; the two must name the same
// channel.
void BrightPassPass::UpdateConstants() {
    SetSizeFrom(RenderChannel_GetTexture(kHDRSceneChannel, 0));
    CompositionPass::UpdateConstants();
}

// The bloom starts from the scene itself, not from the chained image.
void BrightPassPass::SetupInputs() {
    CompositionAddChannelColour(this, kHDRSceneChannel, kHDRLinearFilter);
}

LogPass::LogPass(CompositionTechnique* technique) : HDRSizedPass(technique, 1, "Log") {}

void LogPass::UpdateConstants() {
    SetSizeFrom(RenderChannel_GetTexture(GetInputChannel(), 0));
    CompositionPass::UpdateConstants();
}

void LogPass::SetupInputs() {
    CompositionAddChannelColour(this, GetInputChannel(), kHDRPointFilter);
}

SmallPass::SmallPass(CompositionTechnique* technique, int32_t passId)
    : HDRSizedPass(technique, passId, "Small") {}

// The step belongs to the texture being read, not to the target. The 64 by 64 pass reads channel
// 44 and steps by 1/256; the last one reads the 4 by 4 image and steps by 1/4.
void SmallPass::UpdateConstants() {
    SetSizeFrom(RenderChannel_GetTexture(GetOutputChannel() - 1, 0));
    CompositionPass::UpdateConstants();
}

void SmallPass::SetupInputs() {
    CompositionAddChannelColour(this, GetOutputChannel() - 1, kHDRPointFilter);
}

AdaptedPass::AdaptedPass(CompositionTechnique* technique) : CompositionPass(technique, kHDRAdaptedPassId) {
    SetPixelShaderSource("PostProcessing", "Adapted");
    RegisterPixelConstant("g_adapted", &adapted);
}

// Two one-texel images: the measured luminance from channel 48 and the value PrevPass kept.
// PrevPass comes after this pass in the list, so its target still holds the previous frame's
// result here.
void AdaptedPass::SetupInputs() {
    CompositionAddChannelColour(this, GetOutputChannel() - 1, kHDRPointFilter);
    CompositionAddChannelColour(this, HDRChannelOfPass(this, kHDRPrevPassId), kHDRPointFilter);
}

PrevPass::PrevPass(CompositionTechnique* technique) : CompositionPass(technique, kHDRPrevPassId) {
    SetPixelShaderSource("PostProcessing", "Through");
}

// Copies the adapted value into a second target, so that the adapted pass need not read the target
// it is writing.
void PrevPass::SetupInputs() {
    CompositionAddChannelColour(this, HDRChannelOfPass(this, kHDRAdaptedPassId), kHDRPointFilter);
}

DownSamplePass::DownSamplePass(CompositionTechnique* technique) : HDRSizedPass(technique, 8, "DownSample") {}

// Source and size come from pass 0 by id, since the channel below this pass's own is PrevPass's
// single texel. With the bright pass at 1024 by 1024, the step is 1/1024.
void DownSamplePass::UpdateConstants() {
    SetSizeFrom(HDRPassTexture(this, 0));
    CompositionPass::UpdateConstants();
}

void DownSamplePass::SetupInputs() {
    CompositionAddChannelColour(this, HDRChannelOfPass(this, 0), kHDRLinearFilter);
}

BloomPass::BloomPass(CompositionTechnique* technique, int32_t passId, const char* entry)
    : CompositionPass(technique, passId) {
    SetPixelShaderSource("PostProcessing", entry);
    CompositionRegisterPixelArray(this, "BloomWeights[%d]", weights, kHDRBloomTaps);
}

void BloomPass::SetupInputs() {
    CompositionAddChannelColour(this, GetOutputChannel() - 1, kHDRLinearFilter);
}

// Recomputes the weights on each call, so a script's change to the Gaussian shows at the next
// update. sourcePassId must be the pass just below in channel order, because SetupInputs binds
// that one: 8 for the horizontal blur and 9 for the vertical. A missing texture leaves size
// unchanged.
void BloomPass::UpdateBloom(int32_t sourcePassId, bool horizontal) {
    HDR_ComputeBloomWeights(weights);
    if (const XwTexture* record = HDRTextureRecord(HDRPassTexture(this, sourcePassId)))
        size = 1.0f / static_cast<float>(horizontal ? record->m_Width : record->m_Height);
}

HBloomPass::HBloomPass(CompositionTechnique* technique) : BloomPass(technique, 9, "HorizontalBlur") {
    RegisterPixelConstant("g_size_x", &size);
}

void HBloomPass::UpdateConstants() {
    UpdateBloom(8, true);
    CompositionPass::UpdateConstants();
}

VBloomPass::VBloomPass(CompositionTechnique* technique) : BloomPass(technique, 10, "VerticalBlur") {
    RegisterPixelConstant("g_size_y", &size);
}

void VBloomPass::UpdateConstants() {
    UpdateBloom(9, false);
    CompositionPass::UpdateConstants();
}

LDRPass::LDRPass(CompositionTechnique* technique) : CompositionPass(technique, 11) {
    SetPixelShaderSource("PostProcessing", "FinalPass");
    RegisterPixelConstant("g_tone_map", &toneMap);
    RegisterPixelConstant("fExposure", &exposure);
    RegisterPixelConstant("white", &white);
    RegisterPixelConstant("fLuminanceUpper", &luminanceUpper);
    RegisterPixelConstant("fLuminanceLower", &luminanceLower);
}

// The shader constant is a float, so the integer switch is converted before the base call. Writing
// toneMap directly has no lasting effect: with the default switch of 0, its initial 1 becomes 0 at
// the first update.
void LDRPass::UpdateConstants() {
    toneMap = toneMapSwitch != 0 ? 1.0f : 0.0f;
    CompositionPass::UpdateConstants();
}

// Joins the chained input image, the adapted luminance and the finished bloom from the vertical
// blur, pass 10.
void LDRPass::SetupInputs() {
    CompositionAddChannelColour(this, GetInputChannel(), kHDRLinearFilter);
    CompositionAddChannelColour(this, HDRChannelOfPass(this, kHDRAdaptedPassId), kHDRLinearFilter);
    CompositionAddChannelColour(this, HDRChannelOfPass(this, 10), kHDRLinearFilter);
}

// The order and the unbroken channel numbers both matter: several passes read output channel minus
// one, and PrevPass must follow AdaptedPass. The luminance branch shrinks 256, 64, 16, 4, 1, a
// factor of four per side each time.
void HDRTechnique::BuildPasses() {
    const CompositionDisplaySize display = CompositionGetDisplaySize();
    CompositionAppendPasses(this, {
                                      {new BrightPassPass(this), 43, 38, 1024, 1024},
                                      {new LogPass(this), 44, 39, 256, 256},
                                      {new Small64Pass(this), 45, 40, 64, 64},
                                      {new Small16Pass(this), 46, 41, 16, 16},
                                      {new Small4Pass(this), 47, 42, 4, 4},
                                      {new Small1Pass(this), 48, 43, 1, 1},
                                      {new AdaptedPass(this), 49, 44, 1, 1},
                                      {new PrevPass(this), 50, 45, 1, 1},
                                      {new DownSamplePass(this), 51, 46, 256, 256},
                                      {new HBloomPass(this), 52, 47, 256, 256},
                                      {new VBloomPass(this), 53, 48, 256, 256},
                                      {new LDRPass(this), 54, 49, display.width, display.height},
                                  });
}

// A missing pass leaves frameBuffer null, so the early return also protects the later uses of
// pass. The viewport is left changed; SetEnabled saves and restores it around the calls.
bool HDRTechnique::ClearAdaptationTarget(int32_t passId) {
    const CompositionPass* pass = FindPass(passId);
    KaFBOFrameBuffer* frameBuffer =
        pass != nullptr ? RenderChannel_GetFrameBuffer(pass->GetOutputChannel()) : nullptr;
    IDirect3DDevice9* device = xwGetDevice();
    if (frameBuffer == nullptr || device == nullptr) return false;
    if (frameBuffer->Bind() == 0) {
        frameBuffer->Unbind();
        return false;
    }
    // The device clears only inside the viewport.
    const D3DVIEWPORT9 whole{0, 0, pass->GetWidth(), pass->GetHeight(), 0.0f, 1.0f};
    device->SetViewport(&whole);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, kHDRAdaptationClear,
                  1.0f, 0);
    frameBuffer->Unbind();
    return true;
}

// The default time constant of 3 gives 8 + 24 * 3 = 80 frames; a negative one, or a missing pass,
// counts as 0 and gives 8. The static_cast relies on BuildPasses giving id 6 to an AdaptedPass.
int32_t HDRTechnique::FramesToSettle() const {
    constexpr float kLongestTimeConstant = 10000.0f;
    const auto* pass = static_cast<const AdaptedPass*>(FindPass(kHDRAdaptedPassId));
    const float constant = pass != nullptr ? std::max(pass->adapted, 0.0f) : 0.0f;
    // Written as a negated comparison so that NaN also ends in -1. The limit keeps the cast below
    // within int range: 10000 gives 240008.
    if (!(constant <= kLongestTimeConstant)) return -1;
    return 8 + static_cast<int32_t>(std::ceil(24.0f * constant));
}

// Switching off goes no further than the base call. Switching on makes the targets first, since
// the clear needs their frame buffers, then sets aside the caller's frame buffer and viewport
// while clearing.
void HDRTechnique::SetEnabled(int32_t enabled) {
    CompositionTechnique::SetEnabled(enabled);
    if (enabled == 0) return;
    MakeTargets();
    IDirect3DDevice9* device = xwGetDevice();
    D3DVIEWPORT9 viewport{};
    const bool haveViewport = device != nullptr && device->GetViewport(&viewport) == D3D_OK;
    KaFBOFrameBuffer* bound = KaFBOGetCurrent();
    if (bound != nullptr) bound->Unbind();
    // The second target is cleared only if the first one was.
    if (ClearAdaptationTarget(kHDRAdaptedPassId)) ClearAdaptationTarget(kHDRPrevPassId);
    if (bound != nullptr) bound->Bind();
    // Restored after the rebinding, because in Direct3D 9 setting a render target resets the
    // viewport.
    if (haveViewport) device->SetViewport(&viewport);
}

HDRBloomGaussian HDR_GetBloomGaussian() {
    return g_HDRBloomGaussian;
}

// Samples the curve at nine points from -1 to 1 in steps of 0.25. With mean 0, multiplier 0.2 and
// deviation 1, the centre weight is 0.2 / 2.5066, about 0.080, and the outermost ones are about
// 0.048. The weights are not normalised to a sum of 1, so the multiplier sets the blur's overall
// brightness.
void HDR_GaussianWeights(const HDRBloomGaussian& g, float weights[kHDRBloomTaps]) {
    const float variance = g.stdDev * g.stdDev;
    for (int32_t i = 0; i < kHDRBloomTaps; ++i) {
        const float x = static_cast<float>(i - 4) * 0.25f;
        const float d = x - g.mean;
        const float e = static_cast<float>(std::exp(static_cast<double>(-(d * d) / (2.0f * variance))));
        const float root = static_cast<float>(std::sqrt(static_cast<double>(6.2831855f * variance)));
        weights[i] = g.multiplier * e / root;
    }
}

void HDR_ComputeBloomWeights(float weights[kHDRBloomTaps]) {
    HDR_GaussianWeights(g_HDRBloomGaussian, weights);
}

void HDR_ResetBloomGaussianForTest() {
    g_HDRBloomGaussian = kHDRBloomGaussianStart;
}

// Like the two setters below, changes one field and leaves the others; the bloom passes pick it up
// when they next recompute their weights. The depth-of-field blur has its own values and is not
// affected.
void CompositorSetGaussMean(float mean) {
    if (CheckStageScriptMgr_IsEnabled()) return;
    g_HDRBloomGaussian.mean = mean;
}
void CompositorSetGaussMultiplier(float multiplier) {
    if (CheckStageScriptMgr_IsEnabled()) return;
    g_HDRBloomGaussian.multiplier = multiplier;
}
void CompositorSetGaussStdDev(float stdDev) {
    if (CheckStageScriptMgr_IsEnabled()) return;
    g_HDRBloomGaussian.stdDev = stdDev;
}
