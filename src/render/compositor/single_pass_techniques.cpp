// The single-pass techniques that own a render channel of their own: border (55), refraction (61)
// and soft particles (13).
#include "render/compositor/single_pass_techniques.h"

#include "app/display_mode.h"
#include "game/script_globals.h"
#include "render/compositor/composition_pass_targets.h"
#include "render/render_channel_services.h"
#include "scene/camera/cam_screen_table_services.h"
#include "scenegfx/camera/ka_camera.h"
#include "scenegfx/env/ka_env.h"
#include "scenegfx/screen/ka_screen.h"

namespace {

constexpr int32_t kSinglePassSceneChannel = 11;
constexpr int32_t kSinglePassParticleChannel = 13;
constexpr int32_t kSinglePassBorderChannel = 55;
constexpr int32_t kSinglePassRefractingChannel = 61;
constexpr int32_t kSinglePassGameCameraSlot = 9;
constexpr int32_t kSinglePassRefractionCameraSlot = 56;
constexpr float kSinglePassBorderNear = 0.1f;

struct SinglePassDisplay {
    uint32_t width, height;
};

SinglePassDisplay SinglePassDisplaySize() {
    SinglePassDisplay size{0, 0};
    App_GetDisplayModeSize(&size.width, &size.height);
    return size;
}

// A channel target with the screen of its draw environment set to the given rectangle size and
// the projection offset at its centre.
void SinglePassCreateOwnedTarget(int32_t channel, uint32_t width, uint32_t height, float screenWidth,
                                 float screenHeight) {
    // The target's pixel size and the screen rectangle are separate arguments; callers must pass
    // matching ones. If the channel has no environment or screen, the target is still created and
    // only the screen setup is left out.
    RenderChannel_CreateTarget(channel, static_cast<int32_t>(width), static_cast<int32_t>(height), 0);
    KaEnv* env = RenderChannel_GetEnv(channel);
    if (KaScreen* screen = env != nullptr ? env->GetScreen() : nullptr) {
        screen->SetRect(0.0f, 0.0f, screenWidth, screenHeight);
        screen->SetOffset(screenWidth * 0.5f, screenHeight * 0.5f);
    }
}

// Our cameras are all perspective: the projection is the field of view, aspect and clip planes.
void SinglePassCopyProjection(const KaCamera* from, KaCamera* to) {
    // With either camera missing, the target keeps the projection it had. Position and orientation
    // are not copied in any case.
    if (from == nullptr || to == nullptr) return;
    to->SetFovy(from->GetFovy());
    to->SetAspect(from->GetAspect());
    to->SetNear(from->GetNear());
    to->SetFar(from->GetFar());
}

KaCamera* SinglePassChannelCamera(int32_t channel) {
    KaEnv* env = RenderChannel_GetEnv(channel);
    return env != nullptr ? env->GetCamera() : nullptr;
}

void SinglePassAddDepth(CompositionPass* pass, int32_t channel) {
    pass->AddInput(CompositionPassInput{RenderChannel_GetDepthTexture(channel), 3, 2});
}

void SinglePassAddColour(CompositionPass* pass, int32_t channel) {
    pass->AddInput(CompositionPassInput{RenderChannel_GetTexture(channel, 0), 3, 2});
}

}  // namespace

void SinglePassTechnique_AddPass(CompositionTechnique* technique, CompositionPass* pass, int32_t channel,
                                 int32_t cameraSlot) {
    // The output has the display's size as it is at this moment, even for soft particles, whose
    // source image is half as large.
    const SinglePassDisplay size = SinglePassDisplaySize();
    pass->SetTarget(channel, cameraSlot, size.width, size.height);
    technique->AddPass(pass, -1);
}

// The input channel is looked up when the inputs are set up, so the pass reads whichever image
// precedes it in the chain at that time.
void SinglePassTechnique_AddInputImage(CompositionPass* pass) { SinglePassAddColour(pass, pass->GetInputChannel()); }

BorderPass::BorderPass(CompositionTechnique* technique) : CompositionPass(technique, 0) {
    SetPixelShaderSource("Border", "main");
    // The border channel has the display's size (see BorderTechnique).
    const SinglePassDisplay size = SinglePassDisplaySize();
    // The pixel size is compiled into the shader as text, so it stays that of the display at
    // construction.
    SetDefine("BORDER_PIXEL_SIZE", CompositionPixelSizeText(size.width, size.height).c_str());
}

BorderPass::~BorderPass() { ReleaseMaskPrograms(); }

// Runs from Release, from OnInitialized and from the destructor, so it can meet programs that have
// already been released.
void BorderPass::ReleaseMaskPrograms() {
    CompositionReleaseProgram(&m_MaskProgram);
    CompositionReleaseProgram(&m_ImageProgram);
}

void BorderPass::Release() {
    ReleaseMaskPrograms();
    CompositionPass::Release();
}

void BorderPass::OnInitialized() {
    // Initialisation can happen again on the same pass, so the earlier programs are released
    // before their variables are overwritten. Loading then starts from blank programs, with
    // nothing left of the former ones.
    ReleaseMaskPrograms();
    m_MaskProgram = KaPostShader{};
    m_ImageProgram = KaPostShader{};
    LoadProgram(&m_MaskProgram, "BorderMaskPS");
    LoadProgram(&m_ImageProgram, "BorderImagePS");
}

void BorderPass::RecordQuads(KaEnv* env) {
    // The sequence below ends with the equal test set, so the test that lets every pixel through
    // is put back before the first quad.
    CompositionSetStencil(env, kCompositionStencilAlways, kCompositionStencilKeep);
    // Without both extra programs the stencil steps cannot work, so the pass's main shader draws a
    // single quad over the whole target.
    if (!CompositionProgramLoaded(m_MaskProgram) || !CompositionProgramLoaded(m_ImageProgram)) {
        CompositionPass::RecordQuads(env);
        return;
    }
    // Three quads in a fixed order. The image program fills the target; the mask program then
    // writes the stencil at the pixels it does not discard; last, the main shader draws only where
    // the stencil matches. Pixels outside the mask therefore keep the first quad's image. Drawing
    // the main quad before the mask would test a stencil not yet written.
    RecordQuad(env, &m_ImageProgram, 0, 0);  // loaded without constants
    CompositionSetStencil(env, kCompositionStencilAlways, kCompositionStencilReplace);
    RecordQuad(env, &m_MaskProgram, 0, 0);  // loaded without constants
    CompositionSetStencil(env, kCompositionStencilEqual, kCompositionStencilKeep);
    CompositionPass::RecordQuads(env);
}

void BorderPass::SetupInputs() {
    SinglePassTechnique_AddInputImage(this);
    SinglePassAddDepth(this, kSinglePassSceneChannel);
    SinglePassAddColour(this, kSinglePassBorderChannel);
    SinglePassAddDepth(this, kSinglePassBorderChannel);
}

BorderTechnique::BorderTechnique(CompositorManager* manager) : CompositionTechnique(manager, 11) {
    const SinglePassDisplay size = SinglePassDisplaySize();
    // The target must exist before BorderPass sets up its inputs, which take this channel's colour
    // and depth textures. The technique owns it and destroys it in its destructor.
    SinglePassCreateOwnedTarget(kSinglePassBorderChannel, size.width, size.height, static_cast<float>(size.width),
                                static_cast<float>(size.height));
    // Read once at construction; a later change of the script value does not reach m_BorderWidth
    // through this code.
    m_BorderWidth = GetScriptGlobalNumber("ENEMY_BORDER_WIDTH");
}

BorderTechnique::~BorderTechnique() { RenderChannel_DestroyTarget(kSinglePassBorderChannel); }

void BorderTechnique::Update() {
    // Changes the game camera itself, not a copy, and does so at every Update, so a near distance
    // written elsewhere in between is replaced by 0.1. The former value is not kept.
    if (KaCamera* camera = CameraTable_GetCamera(kSinglePassGameCameraSlot)) camera->SetNear(kSinglePassBorderNear);
    CompositionTechnique::Update();
}

bool BorderTechnique::IsIdle() const {
    const CompositionLayerClear layer = CompositionGetLayerClear(kSinglePassBorderChannel);
    // Depth is asked for instead of colour, because the pass also reads this channel's depth: with
    // nothing drawn, the depth has to be at its far value too.
    return layer.empty && layer.farDepth;
}

void BorderTechnique::BuildPasses() { SinglePassTechnique_AddPass(this, new BorderPass(this), 56, 51); }

RefractionPass::RefractionPass(CompositionTechnique* technique) : CompositionPass(technique, 0) {
    SetPixelShaderSource("Refraction", "main");
    RegisterPixelConstant("EnableDepthWritting", &enableDepthWritting);
}

void RefractionPass::UpdateConstants() {
    // Copied before the base call at each constant update, so the camera in slot 56 follows
    // changes of the game camera's field of view, aspect and clip planes.
    SinglePassCopyProjection(CameraTable_GetCamera(kSinglePassGameCameraSlot),
                             CameraTable_GetCamera(kSinglePassRefractionCameraSlot));
    CompositionPass::UpdateConstants();
}

void RefractionPass::SetupInputs() {
    SinglePassTechnique_AddInputImage(this);
    SinglePassAddColour(this, kSinglePassRefractingChannel);
    // The value is a shader constant and a switch at once. At 1.0 the pass has four inputs, at 0.0
    // only the two colour images. A change alters the inputs only when they are set up again.
    if (enableDepthWritting > 0.5f) {
        SinglePassAddDepth(this, kSinglePassSceneChannel);
        SinglePassAddDepth(this, kSinglePassRefractingChannel);
    }
}

RefractionTechnique::RefractionTechnique(CompositorManager* manager) : CompositionTechnique(manager, 13) {
    const SinglePassDisplay size = SinglePassDisplaySize();
    SinglePassCreateOwnedTarget(kSinglePassRefractingChannel, size.width, size.height,
                                static_cast<float>(size.width), static_cast<float>(size.height));
}

RefractionTechnique::~RefractionTechnique() { RenderChannel_DestroyTarget(kSinglePassRefractingChannel); }

void RefractionTechnique::BuildPasses() { SinglePassTechnique_AddPass(this, new RefractionPass(this), 62, 57); }

SoftParticlesPass::SoftParticlesPass(CompositionTechnique* technique) : CompositionPass(technique, 0) {
    SetPixelShaderSource("SoftParticles", "main");
}

void SoftParticlesPass::SetupInputs() {
    SinglePassTechnique_AddInputImage(this);
    SinglePassAddColour(this, kSinglePassParticleChannel);
}

SoftParticlesTechnique::SoftParticlesTechnique(CompositorManager* manager) : CompositionTechnique(manager, 9) {
    const SinglePassDisplay size = SinglePassDisplaySize();
    // Particles are drawn at half size in each direction: for a 1920 x 1080 display the target and
    // its screen are 960 x 540, with the projection centre at 480, 270.
    SinglePassCreateOwnedTarget(kSinglePassParticleChannel, size.width / 2, size.height / 2,
                                static_cast<float>(size.width) * 0.5f, static_cast<float>(size.height) * 0.5f);
}

SoftParticlesTechnique::~SoftParticlesTechnique() { RenderChannel_DestroyTarget(kSinglePassParticleChannel); }

void SoftParticlesTechnique::Update() {
    // Both cameras come from the channels' draw environments, not from the camera table. Sharing
    // the scene's projection keeps particles lined up with the scene although their target is
    // smaller.
    SinglePassCopyProjection(SinglePassChannelCamera(kSinglePassSceneChannel),
                             SinglePassChannelCamera(kSinglePassParticleChannel));
    if (KaEnv* env = RenderChannel_GetEnv(kSinglePassParticleChannel)) {
        // Colour and alpha are both cleared to 0, which is what IsIdle looks for in an empty
        // layer. It is set again at each Update, as long as the channel has an environment.
        const float transparent[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        env->SetClearColorOverride(1, transparent);
    }
    CompositionTechnique::Update();
}

bool SoftParticlesTechnique::IsIdle() const {
    const CompositionLayerClear layer = CompositionGetLayerClear(kSinglePassParticleChannel);
    // Both colour and alpha must be clear: a black but opaque layer, or a transparent one with
    // some colour, still counts as work for the pass.
    return layer.empty && layer.blackColour && layer.transparent;
}

void SoftParticlesTechnique::BuildPasses() {
    SinglePassTechnique_AddPass(this, new SoftParticlesPass(this), 30, 25);
}
