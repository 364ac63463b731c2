/*
 * Builds and runs the SMAA chain: two lookup textures, five full-screen passes and the definitions
 * their shaders are compiled with. Edges go to channel 63, weights to 64 and the blended image to
 * 65; the last two stages find their predecessor as their own output channel minus one, so these
 * channels must stay consecutive. When the depth pass has its all-in-one program, it draws every
 * edge in one quad, the luma and colour passes record nothing, and its stencil marks limit the
 * weight pass. Those passes all ask SMAA_FindAllInOneDetection, which keeps their choices in step.
 */
#include "render/compositor/smaa_technique.h"

#include <cstring>

#include "framework/base/vo_debug.h"
#include "render/compositor/composition_pass_targets.h"
#include "render/compositor/smaa_tables.h"
#include "render/render_channel_services.h"
#include "scenegfx/env/ka_env.h"
#include "scenegfx/light/ka_attr.h"
#include "scenegfx/texture/ka_texture.h"
#include "scenegfx/texture/ka_texture_unit.h"
#include "xw/texture/xw_texture.h"

namespace {

constexpr int32_t kSMAASceneChannel = 11;
constexpr int32_t kSMAAPointFilter = 1;
constexpr int32_t kSMAALinearFilter = 2;
// Nearest texel, no mip level: the edge detections and the blending read their images at whole
// texels only (the texel centres), where filtering would give back the texel itself at the
// cost of four reads.
constexpr int32_t kSMAAWholeTexelFilter = 0;
// The device texture is reached through the surface's unit, so its record is released before the
// surface. The caller's pointer becomes null, which makes a second call do nothing.
void SMAADropTexture(KaTextureSurface*& surface) {
    if (surface == nullptr) return;
    if (XwTexture* record = surface->GetUnit() != nullptr ? KaGetXwTexture(surface->GetUnit()) : nullptr)
        xwReleaseTexture(record);
    surface->Release();
    surface = nullptr;
}

// A dynamic texture filled row by row through the locked pitch, the source's rowCount rows
// repeated down its height; null (logged) when the device refuses it.
KaTextureSurface* SMAAMakeTable(int32_t width, int32_t height, D3DFORMAT format, const uint8_t* rows,
                                int32_t rowBytes, int32_t rowCount, const char* what) {
    auto* surface = new KaTextureSurface(width, height, KaTextureKind(KA_KIND_EXTERNAL), nullptr, 0);
    XwTexture* record = surface->GetUnit() != nullptr ? KaGetXwTexture(surface->GetUnit()) : nullptr;
    // Direct3D 9 lets a default-pool texture be locked only if it was created dynamic. On failure
    // there is no device texture to give back, so the surface alone is released; the later failure
    // path goes through SMAADropTexture.
    if (record == nullptr || xwCreateTexture(record, uint32_t(width), uint32_t(height), 1, D3DUSAGE_DYNAMIC, format,
                                             D3DPOOL_DEFAULT, 1, 1, 0, 0, 1) != 1) {
        VoPrintWarning("SMAATechnique: the %s texture cannot be created", what);
        surface->Release();
        return nullptr;
    }
    IDirect3DTexture9* texture = xwGetRecordTexture(record);
    D3DLOCKED_RECT locked{};
    // A discarding lock leaves the old contents undefined, so the loop below has to write all the
    // rows.
    if (texture == nullptr || texture->LockRect(0, &locked, nullptr, D3DLOCK_DISCARD) != D3D_OK) {
        VoPrintWarning("SMAATechnique: the %s texture cannot be locked", what);
        SMAADropTexture(surface);
        return nullptr;
    }
    auto* dest = static_cast<uint8_t*>(locked.pBits);
    // The driver chooses the pitch, which may exceed the row's bytes. Taking the smaller of the
    // two keeps a copy within one row of the locked memory.
    const size_t copy = size_t(rowBytes < locked.Pitch ? rowBytes : locked.Pitch);
    // The modulo restarts the source after rowCount rows: with rowCount 4, texture row 5 takes
    // source row 1. When height equals rowCount, each row is copied once.
    for (int32_t y = 0; y < height; ++y)
        std::memcpy(dest + size_t(y) * size_t(locked.Pitch), rows + size_t(y % rowCount) * size_t(rowBytes), copy);
    texture->UnlockRect(0);
    return surface;
}

}  // namespace

std::string SMAA_PixelSizeText(uint32_t width, uint32_t height) {
    return CompositionPixelSizeText(width, height);
}

// Both entries come from the one SMAA source. The pass ids 0 to 4 given by the derived
// constructors are what ApplyDefines and SMAA_FindAllInOneDetection look passes up by.
SMAAPass::SMAAPass(CompositionTechnique* technique, int32_t passId, const char* vertexEntry, const char* pixelEntry)
    : CompositionPass(technique, passId) {
    SetVertexShaderSource("SMAA", vertexEntry);
    SetPixelShaderSource("SMAA", pixelEntry);
}

// Sets the neutral state first and asks the derived class for its inputs last. A pass that needs
// another stencil test must set it after this has run, as BlendWeightCalculationPass does.
void SMAAPass::SetupInputs() {
    KaEnv* env = RenderChannel_GetEnv(GetOutputChannel());
    if (KaAttr* attr = env != nullptr ? env->CopyAttrOnWrite() : nullptr) {
        // The full-screen quad must neither be rejected by depth nor leave its own depth behind,
        // whichever of the three kinds of attribute it is drawn with.
        for (int32_t kind = 0; kind < 3; ++kind) {
            attr->depthTestOn[kind] = 0;
            attr->depthWriteOff[kind] = 1;
        }
        attr->flags0 |= KA_ATTR_POST_AA;
    }
    // Also undoes an equal test or a replace operation left by an earlier set-up, so a pass that
    // loses the marks draws on all pixels again.
    CompositionSetStencil(env, kCompositionStencilAlways, kCompositionStencilKeep);
    AddInputs();
}

// Null also when pass 2 is of another type, is disabled or has no all-in-one program. The answer
// is worked out at each call, so it follows a pass being switched on or off.
const DepthEdgeDetectionPass* SMAA_FindAllInOneDetection(const CompositionTechnique* technique) {
    const auto* pass = technique != nullptr ? dynamic_cast<const DepthEdgeDetectionPass*>(technique->FindPass(2))
                                            : nullptr;
    return pass != nullptr && pass->DetectsAll() ? pass : nullptr;
}

void SMAAImageEdgePass::RecordQuads(KaEnv* env) {
    if (SMAA_FindAllInOneDetection(GetTechnique()) != nullptr) return;
    SMAAPass::RecordQuads(env);
}

LumaEdgeDetectionPass::LumaEdgeDetectionPass(CompositionTechnique* technique)
    : SMAAImageEdgePass(technique, 0, "SMAAEdgeDetectionVS", "SMAALumaEdgeDetectionPS") {}

void LumaEdgeDetectionPass::AddInputs() {
    CompositionAddChannelColour(this, GetInputChannel(), kSMAAWholeTexelFilter);
}

ColorEdgeDetectionPass::ColorEdgeDetectionPass(CompositionTechnique* technique)
    : SMAAImageEdgePass(technique, 1, "SMAAEdgeDetectionVS", "SMAAColorEdgeDetectionPS") {}

void ColorEdgeDetectionPass::AddInputs() {
    CompositionAddChannelColour(this, GetInputChannel(), kSMAAWholeTexelFilter);
}

DepthEdgeDetectionPass::DepthEdgeDetectionPass(CompositionTechnique* technique)
    : SMAAPass(technique, 2, "SMAAEdgeDetectionVS", "SMAADepthEdgeDetectionPS") {}

DepthEdgeDetectionPass::~DepthEdgeDetectionPass() { CompositionReleaseProgram(&m_Detection); }

// ApplyDefines releases a pass before initialising it again, so the extra program has to go here
// together with the pass's own shaders.
void DepthEdgeDetectionPass::Release() {
    CompositionReleaseProgram(&m_Detection);
    SMAAPass::Release();
}

// Being enabled counts too: a disabled depth pass draws nothing, so the luma and colour passes
// must then draw their own edges.
bool DepthEdgeDetectionPass::DetectsAll() const { return IsEnabled() && CompositionProgramLoaded(m_Detection); }

void DepthEdgeDetectionPass::OnInitialized() {
    CompositionReleaseProgram(&m_Detection);
    m_Detection = KaPostShader{};
    LoadProgram(&m_Detection, "SMAAEdgeDetectionPS");
}

// Depth is added first in both modes, so the plain depth program finds it in the same place; the
// image follows only for the program that reads it.
void DepthEdgeDetectionPass::AddInputs() {
    CompositionAddChannelDepth(this, kSMAASceneChannel);
    if (DetectsAll()) CompositionAddChannelColour(this, GetInputChannel(), kSMAAWholeTexelFilter);
}

// The replace operation is set at recording time, over the always and keep of SetupInputs. The
// fallback keeps that neutral state and leaves no marks.
void DepthEdgeDetectionPass::RecordQuads(KaEnv* env) {
    if (!DetectsAll()) {
        SMAAPass::RecordQuads(env);
        return;
    }
    // The edge target's clear left the stencil at 0: the written pixels get the mark.
    CompositionSetStencil(env, kCompositionStencilAlways, kCompositionStencilReplace);
    RecordQuad(env, &m_Detection, 0, 0);  // loaded without constants
}

BlendWeightCalculationPass::BlendWeightCalculationPass(CompositionTechnique* technique)
    : SMAAPass(technique, 3, "SMAABlendingWeightCalculationVS", "SMAABlendingWeightCalculationPS") {}

// The base set-up comes first because it resets the stencil test, which would otherwise overwrite
// the equal test chosen at the end.
void BlendWeightCalculationPass::SetupInputs() {
    SMAAPass::SetupInputs();
    KaEnv* env = RenderChannel_GetEnv(GetOutputChannel());
    if (env == nullptr) return;
    static const float kNoWeights[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    env->SetClearColorOverride(1, kNoWeights);
    // The edge pixels carry the edge detection's marks on the stencil the targets share.
    const bool marked = SMAA_FindAllInOneDetection(GetTechnique()) != nullptr &&
                        RenderChannel_GetDepthTexture(GetOutputChannel()) != nullptr &&
                        RenderChannel_GetDepthTexture(GetOutputChannel()) ==
                            RenderChannel_GetDepthTexture(GetOutputChannel() - 1);
    // Marks exist for this target only if channels 63 and 64 share one depth texture. With
    // separate textures the flag is set to false, and the weight shader runs on all pixels.
    env->SetKeepStencil(marked);
    if (marked) CompositionSetStencil(env, kCompositionStencilEqual, kCompositionStencilKeep);
}

// The order is edges, area, search, as the shader expects them. Linear filtering lets one read
// between texels return several edges at once, while the search table holds codes that must not be
// mixed. The technique keeps ownership of both tables.
void BlendWeightCalculationPass::AddInputs() {
    CompositionAddChannelColour(this, GetOutputChannel() - 1, kSMAALinearFilter);
    const auto* smaa = dynamic_cast<const SMAATechnique*>(GetTechnique());
    if (smaa == nullptr) return;
    AddInput(CompositionPassInput{smaa->GetAreaTexture(), 3, kSMAALinearFilter});
    AddInput(CompositionPassInput{smaa->GetSearchTexture(), 3, kSMAAPointFilter});
}

NeighborhoodBlendingPass::NeighborhoodBlendingPass(CompositionTechnique* technique)
    : SMAAPass(technique, 4, "SMAANeighborhoodBlendingVS", "SMAANeighborhoodBlendingPS") {}

// The image comes first and the weights second; the weights are in channel 64, one below this
// pass's output 65.
void NeighborhoodBlendingPass::AddInputs() {
    CompositionAddChannelColour(this, GetInputChannel(), kSMAAWholeTexelFilter);
    CompositionAddChannelColour(this, GetOutputChannel() - 1, kSMAAWholeTexelFilter);
}

SMAATechnique::~SMAATechnique() {
    ReleaseLookupTextures();
    m_Defines.clear();
}

void SMAATechnique::ReleaseLookupTextures() {
    SMAADropTexture(m_AreaTexture);
    SMAADropTexture(m_SearchTexture);
}

// The tables are made before the base's Init, so they exist by the time passes ask for them. A
// table that could not be made stays null and does not stop the initialisation.
void SMAATechnique::Init() {
    ReleaseLookupTextures();
    m_AreaTexture = SMAAMakeTable(kSMAAAreaWidth, kSMAAAreaHeight, D3DFMT_A8L8, kSMAAAreaTable, kSMAAAreaPitch,
                                  kSMAAAreaSubTableHeight, "area");
    // D3DFMT_L8 takes one byte per texel, so the width doubles as the row's byte count; the
    // two-byte area format above needs its own pitch.
    m_SearchTexture = SMAAMakeTable(kSMAASearchWidth, kSMAASearchHeight, D3DFMT_L8, kSMAASearchTable,
                                    kSMAASearchWidth, kSMAASearchHeight, "search");
    CompositionTechnique::Init();
}

void SMAATechnique::BuildPasses() {
    const CompositionDisplaySize display = CompositionGetDisplaySize();
    // Each row gives the pass, its output channel, its camera slot and the target size. The three
    // detections share channel 63, with the depth pass last.
    CompositionAppendPasses(this, {
                                      {new LumaEdgeDetectionPass(this), 63, 58, display.width, display.height},
                                      {new ColorEdgeDetectionPass(this), 63, 58, display.width, display.height},
                                      {new DepthEdgeDetectionPass(this), 63, 58, display.width, display.height},
                                      {new BlendWeightCalculationPass(this), 64, 59, display.width, display.height},
                                      {new NeighborhoodBlendingPass(this), 65, 60, display.width, display.height},
                                  });
    // Has to follow the appending, since it finds the passes by id.
    ApplyDefines();
}

// Display size and preset are compiled into the shaders, so a change of either takes effect only
// by running this again. The preset index must lie within kSMAAPresets: index 2 defines
// SMAA_PRESET_HIGH as 1.
void SMAATechnique::ApplyDefines() {
    const CompositionDisplaySize display = CompositionGetDisplaySize();
    m_Defines.clear();
    m_Defines["SMAA_PIXEL_SIZE"] = SMAA_PixelSizeText(display.width, display.height);
    m_Defines[kSMAAPresets[m_PresetIndex]] = "1";
    for (int32_t passId = 0; passId < 5; ++passId) {
        CompositionPass* pass = FindPass(passId);
        if (pass == nullptr) continue;
        // The order matters: the old shaders go first, then the old definitions, and Init comes
        // last so that it builds with the new set.
        pass->Release();
        pass->ClearDefines();
        for (const auto& [name, value] : m_Defines) pass->SetDefine(name.c_str(), value.c_str());
        pass->Init();
    }
}
