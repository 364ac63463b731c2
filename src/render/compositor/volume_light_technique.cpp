/*
 * Draws the players' light beams in four passes: a half-size light image in channel 39, one beam
 * per player from it into 40 and 41, and their sum with the input image in 42. The passes enter
 * themselves in file-level pointers when constructed and leave them when destroyed. The feeding
 * functions write through those pointers into plain float fields, which are registered as shader
 * constants by address. A fed value therefore reaches the shader with the next constant upload.
 */
#include "render/compositor/volume_light_technique.h"

#include "framework/base/vo_debug.h"
#include "game/data_mgr.h"
#include "render/compositor/composition_pass_targets.h"
#include "scenegfx/model/ka_object3d.h"
#include "scenegfx/texture/ka_texture.h"

namespace {

// Must equal the output channel BuildPasses gives to VLDrawLightPass, since both beams read their
// light from it.
constexpr int32_t kVLLightImageChannel = 39;

// These pointers own nothing and name the passes constructed last; the array index is the player.
VLDrawLightPass* g_VLDrawLightPass = nullptr;
VLVolumeLightPass* g_VLBeamPasses[2] = {nullptr, nullptr};

// Clears the pointer only if it still names this pass. If technique B is built before technique A
// is destroyed, the pointer already names B's pass, and A's destructor leaves it alone.
template <typename T>
void VLForget(T*& reference, const T* pass) {
    if (reference == pass) reference = nullptr;
}

// Texture 0 of the light model, or null when the bank, the model or the texture is missing.
KaTextureSurface* VLCreateLightTexture() {
    // Each step is checked before the next uses it. The new surface belongs to the caller;
    // VLDrawLightPass releases it in its destructor.
    KaObject3D* model = DataMgr_GetModel(kVolumeLightBank, kVolumeLightModel);
    KaTexture* list = model != nullptr ? model->GetTexture() : nullptr;
    if (list == nullptr || list->GetUnit(0) == nullptr) return nullptr;
    return new KaTextureSurface(list, 0);
}

// Registers the addresses, not the present values, so the floats must live as long as the pass;
// here they are its own fields.
void VLRegisterTargetSize(CompositionPass* pass, float* width, float* height) {
    pass->RegisterPixelConstant("gRenderTargetWidth", width);
    pass->RegisterPixelConstant("gRenderTargetHeight", height);
}

}  // namespace

VLDrawLightPass::VLDrawLightPass(CompositionTechnique* technique) : CompositionPass(technique, 0) {
    SetPixelShaderSource("VLDrawLight", "main");
    RegisterPixelConstant("gLightSourcePosX", &lightSourcePosX);
    RegisterPixelConstant("gLightSourcePosY", &lightSourcePosY);
    RegisterPixelConstant("gLightSourcePosX2", &lightSourcePosX2);
    RegisterPixelConstant("gLightSourcePosY2", &lightSourcePosY2);
    VLRegisterTargetSize(this, &renderTargetWidth, &renderTargetHeight);
    g_VLDrawLightPass = this;
}

VLDrawLightPass::~VLDrawLightPass() {
    if (m_LightTexture != nullptr) m_LightTexture->Release();
    m_LightTexture = nullptr;
    VLForget(g_VLDrawLightPass, this);
}

// The size is worked out anew at each upload, so it follows the display: 1280 by 720 gives 640 by
// 360. The fields must be set before the base call that uploads them.
void VLDrawLightPass::UpdateConstants() {
    const CompositionDisplaySize display = CompositionGetDisplaySize();
    renderTargetWidth = static_cast<float>(display.width) * 0.5f;
    renderTargetHeight = static_cast<float>(display.height) * 0.5f;
    CompositionPass::UpdateConstants();
}

// The bank may not hold the model yet, so the lookup is repeated until it succeeds, while the flag
// limits the warning to one. The input is added even when null, so the pass keeps its one input.
void VLDrawLightPass::SetupInputs() {
    if (m_LightTexture == nullptr) {
        m_LightTexture = VLCreateLightTexture();
        if (m_LightTexture == nullptr && !m_MissingLogged) {
            VoPrintWarning("VLDrawLightPass: no texture 0 in model %d of bank %d, drawing untextured",
                           kVolumeLightModel, kVolumeLightBank);
            m_MissingLogged = true;
        }
    }
    AddInput(CompositionPassInput{m_LightTexture, 3, 2});
}

// Both beams run the same shader with the same constant names; only the pass id and the values fed
// to each object differ.
VLVolumeLightPass::VLVolumeLightPass(CompositionTechnique* technique, int32_t passId)
    : CompositionPass(technique, passId) {
    SetPixelShaderSource("VolumeLight", "main");
    VLRegisterTargetSize(this, &renderTargetWidth, &renderTargetHeight);
    RegisterPixelConstant("gLightSourcePosX", &lightSourcePosX);
    RegisterPixelConstant("gLightSourcePosY", &lightSourcePosY);
    RegisterPixelConstant("gSpotLightDirX", &spotLightDirX);
    RegisterPixelConstant("gSpotLightDirY", &spotLightDirY);
    RegisterPixelConstant("gSpotLightMaxAngle", &spotLightMaxAngle);
    RegisterPixelConstant("gIntensity", &intensity);
    RegisterPixelConstant("gScaleAttenuation", &scaleAttenuation);
    RegisterPixelConstant("gMaxRadius", &maxRadius);
}

// Uses the full display size, unlike the light pass, because the beam targets are not halved.
void VLVolumeLightPass::UpdateConstants() {
    const CompositionDisplaySize display = CompositionGetDisplaySize();
    renderTargetWidth = static_cast<float>(display.width);
    renderTargetHeight = static_cast<float>(display.height);
    // Also here: a radius fed after this frame's draw must not reach the next upload.
    if (beamEnabled == 0) maxRadius = 0.0f;
    CompositionPass::UpdateConstants();
}

void VLVolumeLightPass::SetupInputs() {
    // This overwrites the fed radius instead of hiding it: after the beam is switched on again, it
    // stays at radius 0 until VolumeLight_SetMaxRadius is called.
    if (beamEnabled == 0) maxRadius = 0.0f;
    CompositionAddChannelColour(this, kVLLightImageChannel);
}

VLVolumeLightP1Pass::VLVolumeLightP1Pass(CompositionTechnique* technique) : VLVolumeLightPass(technique, 1) {
    g_VLBeamPasses[0] = this;
}

VLVolumeLightP1Pass::~VLVolumeLightP1Pass() {
    // The type is named because this points to the derived class, and deduction would find two
    // different types for T.
    VLForget<VLVolumeLightPass>(g_VLBeamPasses[0], this);
}

VLVolumeLightP2Pass::VLVolumeLightP2Pass(CompositionTechnique* technique) : VLVolumeLightPass(technique, 2) {
    g_VLBeamPasses[1] = this;
}

VLVolumeLightP2Pass::~VLVolumeLightP2Pass() {
    VLForget<VLVolumeLightPass>(g_VLBeamPasses[1], this);
}

VLComposePass::VLComposePass(CompositionTechnique* technique) : CompositionPass(technique, 3) {
    SetPixelShaderSource("VLCompose", "main");
    RegisterPixelConstant("gVolumeLightIntensity", &volumeLightIntensity);
}

// The two beams come first and the input image third; the shader relies on this order.
void VLComposePass::SetupInputs() {
    CompositionAddChannelColour(this, 40);
    CompositionAddChannelColour(this, 41);
    CompositionAddChannelColour(this, GetInputChannel());
}

// The order follows the data: the light image before the beams that read it, and both beams before
// the pass that adds them. The cast drops the fraction of an odd size, so a width of 1367 gives a
// target 683 wide.
void VolumeLightTechnique::BuildPasses() {
    const CompositionDisplaySize display = CompositionGetDisplaySize();
    const uint32_t halfWidth = static_cast<uint32_t>(static_cast<float>(display.width) * 0.5f);
    const uint32_t halfHeight = static_cast<uint32_t>(static_cast<float>(display.height) * 0.5f);
    CompositionAppendPasses(this, {
                                      {new VLDrawLightPass(this), 39, 34, halfWidth, halfHeight},
                                      {new VLVolumeLightP1Pass(this), 40, 35, display.width, display.height},
                                      {new VLVolumeLightP2Pass(this), 41, 36, display.width, display.height},
                                      {new VLComposePass(this), 42, 37, display.width, display.height},
                                  });
}

VLDrawLightPass* VolumeLight_GetDrawLightPass() {
    return g_VLDrawLightPass;
}

// The range is checked before indexing. A valid player still gets null while no such pass exists,
// so callers have to test the result.
VLVolumeLightPass* VolumeLight_GetBeamPass(int32_t player) {
    return player == 0 || player == 1 ? g_VLBeamPasses[player] : nullptr;
}

// Any value other than 0 counts as on, as the passes compare with 0 only.
void VolumeLight_SetBeamEnabled(int32_t player, int32_t enabled) {
    if (VLVolumeLightPass* beam = VolumeLight_GetBeamPass(player)) beam->beamEnabled = enabled;
}

// The vector is stored as given, without being brought to unit length.
void VolumeLight_SetSpotDirection(int32_t player, float x, float y) {
    if (VLVolumeLightPass* beam = VolumeLight_GetBeamPass(player)) {
        beam->spotLightDirX = x;
        beam->spotLightDirY = y;
    }
}

void VolumeLight_SetLightSourcePos(int32_t player, float x, float y) {
    // Needed although VolumeLight_GetBeamPass checks too: the choices below treat any player other
    // than 0 as player 1, so player 2 would move player 1's light.
    if (player != 0 && player != 1) return;
    if (VLDrawLightPass* draw = g_VLDrawLightPass) {
        (player == 0 ? draw->lightSourcePosX : draw->lightSourcePosX2) = x;
        (player == 0 ? draw->lightSourcePosY : draw->lightSourcePosY2) = y;
    }
    // The same point goes to the beam, so that it starts where the light image shows the source.
    // The two passes are tested separately, and either may be absent.
    if (VLVolumeLightPass* beam = VolumeLight_GetBeamPass(player)) {
        beam->lightSourcePosX = x;
        beam->lightSourcePosY = y;
    }
}

// For a beam that is switched off the value lasts only until the next set-up or upload, which puts
// it back to 0.
void VolumeLight_SetMaxRadius(int32_t player, float radius) {
    if (VLVolumeLightPass* beam = VolumeLight_GetBeamPass(player)) beam->maxRadius = radius;
}
