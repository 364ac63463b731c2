/*
 * Draws one chosen full-screen effect from the main image of channel 11 into channel 37 or, while
 * the glare is on, into channel 38, where the glare picks it up as its input. Setters write shader
 * values straight into the pixelValues of the programs, BindConstants pairs the same slots with
 * handles, and Main moves the monochrome fade and the radial blur ramps. Draw then queues one to
 * three passes, with channels 35 and 36 as work images for the blurs. BindConstants looks names up
 * in the programs' constant tables, so it has to follow their loading.
 */
#include "render/posteffect/peffect_mgr.h"

#include <cmath>
#include <cstdio>
#include <new>

#include "app/display_mode.h"
#include "app/frame_timer.h"
#include "platform/d3d9/d3d9_device.h"
#include "render/posteffect/glare_mgr.h"
#include "render/render_channel_services.h"
#include "render/shader_program_load.h"
#include "scene/shader/shader_program.h"
#include "scenegfx/camera/ka_camera.h"
#include "scenegfx/env/ka_env.h"
#include "scenegfx/light/ka_attr.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/screen/ka_screen.h"
#include "xw/device/xw_device.h"

namespace {

CPEffectMgr* g_PEffectMgr = nullptr;

constexpr const char* kPEffectProgramNames[PEFFECT_PROGRAM_COUNT] = {
    "Monochrome", "Sepia", "Solarization", "Posterization", "GaussH", "GaussV", "DoF", "Laplacian", "RadialBlur"};
constexpr int32_t kPEffectLoadOrder[PEFFECT_PROGRAM_COUNT] = {
    PEFFECT_MONOCHROME, PEFFECT_SEPIA,     PEFFECT_SOLARIZATION, PEFFECT_GAUSS_H,    PEFFECT_GAUSS_V,
    PEFFECT_DOF,        PEFFECT_LAPLACIAN, PEFFECT_POSTERIZATION, PEFFECT_RADIAL_BLUR};
// The program of the single-pass effects 0, 1, 2, 3, 6 and 7.
constexpr int32_t kPEffectSinglePass[8] = {PEFFECT_MONOCHROME, PEFFECT_SEPIA, PEFFECT_SOLARIZATION,
                                           PEFFECT_POSTERIZATION, -1, -1, PEFFECT_LAPLACIAN, PEFFECT_RADIAL_BLUR};
constexpr int32_t kPEffectWorkSize = 512;

// position is the index shared by a program's handle and value arrays, so a setter that writes
// pixelValues[position] feeds the constant named here.
struct PEffectConstant {
    int32_t program;
    bool vertex;
    int32_t position;
    const char* name;
};
constexpr PEffectConstant kPEffectConstants[] = {
    {PEFFECT_MONOCHROME, false, 0, "Rate"},
    {PEFFECT_SEPIA, false, 0, "Rate"},
    // Positions 0 and 1 both bind "ThresholdG": the first value is overwritten by the second.
    {PEFFECT_SOLARIZATION, false, 0, "ThresholdG"},
    {PEFFECT_SOLARIZATION, false, 1, "ThresholdG"},
    {PEFFECT_SOLARIZATION, false, 2, "ThresholdB"},
    {PEFFECT_POSTERIZATION, false, 0, "Divs"},
    {PEFFECT_GAUSS_H, true, 0, "WIDTH"},
    {PEFFECT_GAUSS_H, true, 1, "HEIGHT"},
    {PEFFECT_GAUSS_H, false, 0, "WIDTH"},
    {PEFFECT_GAUSS_H, false, 1, "HEIGHT"},
    {PEFFECT_GAUSS_H, false, 2, "WIDTH8"},
    {PEFFECT_GAUSS_H, false, 3, "HEIGHT8"},
    {PEFFECT_GAUSS_V, true, 0, "WIDTH"},
    {PEFFECT_GAUSS_V, true, 1, "HEIGHT"},
    {PEFFECT_GAUSS_V, false, 0, "WIDTH"},
    {PEFFECT_GAUSS_V, false, 1, "HEIGHT"},
    {PEFFECT_GAUSS_V, false, 2, "WIDTH8"},
    {PEFFECT_GAUSS_V, false, 3, "HEIGHT8"},
    {PEFFECT_DOF, false, 2, "FocusDepthMin"},
    {PEFFECT_DOF, false, 3, "FocusDepthMax"},
    {PEFFECT_DOF, false, 4, "BlurRateNear"},
    {PEFFECT_DOF, false, 5, "BlurRateFar"},
    {PEFFECT_LAPLACIAN, false, 0, "Width"},
    {PEFFECT_LAPLACIAN, false, 1, "Height"},
    {PEFFECT_RADIAL_BLUR, false, 0, "CenterX"},
    {PEFFECT_RADIAL_BLUR, false, 1, "CenterY"},
    {PEFFECT_RADIAL_BLUR, false, 2, "SampleDist"},
    {PEFFECT_RADIAL_BLUR, false, 3, "SampleStrength"},
    {PEFFECT_RADIAL_BLUR, false, 4, "Rate"},
};

// A ramp of no length stands at its end.
float PEffectRamp(float time, float frames, float target) { return frames > 0.0f ? time / frames * target : target; }

// Stops at frames, so a ramp holds its target once reached. With frames 0 the time stays 0 and
// PEffectRamp returns the target at once.
float PEffectAdvance(float time, float frames) {
    const float next = time + FrameTimer_GetDeltaGS();
    return next > frames ? frames : next;
}

}  // namespace

CPEffectMgr::CPEffectMgr(MlTask* parent) : MlTask(parent) {
    for (KaPostShader& program : m_Programs) ShaderProgram::Clear(&program);
    float mainW = 0.0f, mainH = 0.0f;
    KaEnv* main = RenderChannel_GetEnv(11);
    if (main != nullptr && main->GetScreen() != nullptr) {
        // Cut to whole pixels so that the target and the quad of channel 38 agree. Without a
        // screen on channel 11 both sizes stay 0, so that channel has to be set up first.
        mainW = std::trunc(main->GetScreen()->GetWidth());
        mainH = std::trunc(main->GetScreen()->GetHeight());
    }
    uint32_t displayW = 0, displayH = 0;
    App_GetDisplayModeSize(&displayW, &displayH);
    RenderChannel_CreateTarget(35, kPEffectWorkSize, kPEffectWorkSize, 0);
    RenderChannel_CreateTarget(36, kPEffectWorkSize, kPEffectWorkSize, 0);
    RenderChannel_CreateTarget(37, int32_t(displayW), int32_t(displayH), 0);
    GlareMgr_FitChannel(35, float(kPEffectWorkSize), float(kPEffectWorkSize));
    GlareMgr_FitChannel(36, float(kPEffectWorkSize), float(kPEffectWorkSize));
    GlareMgr_FitChannel(37, float(displayW), float(displayH));
    RenderChannel_CreateTarget(38, int32_t(mainW), int32_t(mainH), 0);
    GlareMgr_FitChannel(38, mainW, mainH);
    for (int32_t program : kPEffectLoadOrder) ShaderProgram::Load(&m_Programs[program], kPEffectProgramNames[program], "main");
    // One quad per target size: work for channels 35 and 36, main for 38, display for 37.
    GlareMgr_MakeQuad(float(kPEffectWorkSize), float(kPEffectWorkSize), m_WorkQuad);
    GlareMgr_MakeQuad(mainW, mainH, m_MainQuad);
    GlareMgr_MakeQuad(float(displayW), float(displayH), m_DisplayQuad);
    g_PEffectMgr = this;
}

CPEffectMgr::~CPEffectMgr() {
    if (IDirect3DDevice9* device = xwGetDevice()) {
        // Unset first, because the device keeps references to the shaders in use.
        device->SetVertexShader(nullptr);
        device->SetPixelShader(nullptr);
    }
    for (KaPostShader& program : m_Programs) ShaderProgram::Release(&program);
    for (int32_t channel = 35; channel <= 37; ++channel) RenderChannel_DestroyTarget(channel);
    if (g_PEffectMgr == this) g_PEffectMgr = nullptr;
    RenderChannel_DestroyTarget(38);
}

void CPEffectMgr::BindConstants() {
    float w = 1.0f, h = 1.0f;
    KaEnv* main = RenderChannel_GetEnv(11);
    if (main != nullptr && main->GetScreen() != nullptr) main->GetScreen()->GetSize(&w, &h);
    for (const PEffectConstant& c : kPEffectConstants) {
        KaPostShader& program = m_Programs[c.program];
        ID3DXConstantTable* table = c.vertex ? program.vertexConstants : program.pixelConstants;
        (c.vertex ? program.vertexHandles : program.pixelHandles)[c.position] =
            table != nullptr ? table->GetConstantByName(nullptr, c.name) : nullptr;
    }
    char name[32];
    for (int32_t p : {PEFFECT_GAUSS_H, PEFFECT_GAUSS_V}) {
        KaPostShader& gauss = m_Programs[p];
        for (int32_t i = 0; i < 8; ++i) {
            std::snprintf(name, sizeof name, "GaussFactor[%d]", i);
            gauss.pixelHandles[4 + i] =
                gauss.pixelConstants != nullptr ? gauss.pixelConstants->GetConstantByName(nullptr, name) : nullptr;
        }
        // Steps are texels of the main screen, not of the 512 x 512 work images: at 1280 x 720
        // they are 1/1280 and 1/720, and the eight-texel steps are 0.00625 and 0.0111.
        gauss.vertexValues[0] = gauss.pixelValues[0] = 1.0f / w;
        gauss.vertexValues[1] = gauss.pixelValues[1] = 1.0f / h;
        gauss.pixelValues[2] = 8.0f / w;
        gauss.pixelValues[3] = 8.0f / h;
    }
    m_Programs[PEFFECT_LAPLACIAN].pixelValues[0] = 1.0f / w;
    m_Programs[PEFFECT_LAPLACIAN].pixelValues[1] = 1.0f / h;
    m_Programs[PEFFECT_RADIAL_BLUR].pixelValues[0] = 0.0f;
    m_Programs[PEFFECT_RADIAL_BLUR].pixelValues[1] = 0.0f;
}

// Has to make the same choice as SelectOutput, or callers would read a channel that Draw did not
// fill.
int32_t CPEffectMgr::GetOutputChannel() const { return GlareMgr_IsOn() != 0 ? 38 : 37; }

KaEnv* CPEffectMgr::SelectOutput() {
    const bool glare = GlareMgr_IsOn() != 0;
    // Sets m_OutputQuad besides selecting the channel. Draw therefore calls this in a statement of
    // its own before QueuePass: within one argument list C++ does not fix which argument is
    // evaluated first, and the quad passed could be the old one.
    m_OutputQuad = glare ? m_MainQuad : m_DisplayQuad;
    return RenderChannel_Select(glare ? 38 : 37);
}

void CPEffectMgr::SetBlur(const PEffectBlurParams& params) {
    float weights[8];
    // The weights add up to half of strength. A sigma of 0 or less becomes 0.05 for the
    // calculation, and the caller's record is left alone.
    GlareMgr_ComputeWeights(params.sigma > 0.0f ? params.sigma : kGlareSigmaFloor, params.strength, weights);
    for (int32_t p : {PEFFECT_GAUSS_H, PEFFECT_GAUSS_V})
        for (int32_t i = 0; i < 8; ++i) m_Programs[p].pixelValues[4 + i] = weights[i];
}

void CPEffectMgr::SetDepthOfField(PEffectDofParams* d) {
    SetBlur({d->sigma, 1.0f});
    // Brings the distances into rising order from front to back, with each step using the one just
    // corrected, and writes them back to the caller. 5, 3, 10, 8 becomes 5, 5.01, 10, 10.01. A
    // first distance of at least 1 also keeps the division by distance in z away from 0.
    if (d->d0 < 1.0f) d->d0 = 1.0f;
    if (d->d0 > d->d1) d->d1 = d->d0 + 0.01f;
    if (d->d1 > d->d2) d->d2 = d->d1 + 0.01f;
    if (d->d2 > d->d3) d->d3 = d->d2 + 0.01f;
    float n = 1.0f, f = 10000.0f;
    KaEnv* main = RenderChannel_GetEnv(11);
    if (main != nullptr && main->GetCamera() != nullptr) {
        n = main->GetCamera()->GetNear();
        f = main->GetCamera()->GetFar();
    }
    if (std::fabs(f - n) < 1e-7f) f += 1e-7f;
    // Turns a distance into the nonlinear depth of a perspective projection, 0 at the near plane
    // and 1 at the far one, to match the depth texture of channel 11. With near 1 and far 10000,
    // distance 2 gives about 0.50.
    auto z = [n, f](float distance) { return (-f * n / (f - n)) / distance - (-f / (f - n)); };
    const float z0 = z(d->d0), z1 = z(d->d1), z2 = z(d->d2), z3 = z(d->d3);
    float* values = m_Programs[PEFFECT_DOF].pixelValues;
    values[2] = z1;
    values[3] = z2;
    // Reciprocals of the depth widths from d0 to d1 and from d2 to d3. With near 1, far 10000, d0
    // 1 and d1 2, the width is 0.50 and the rate about 2. Equal depths give 1e24 in place of a
    // division by zero.
    values[4] = z1 > z0 ? 1.0f / (z1 - z0) : 1e24f;
    values[5] = z3 > z2 ? 1.0f / (z3 - z2) : 1e24f;
}

void CPEffectMgr::FadeMonochrome(float from, float to, uint32_t frames) {
    m_Effect = 0;
    // Cleared before the early return, or a fade still running would overwrite the value set there
    // at the next Main.
    m_FadeActive = 0;
    m_On = 1;
    if (frames < 1) {
        m_Programs[PEFFECT_MONOCHROME].pixelValues[0] = to;
        return;
    }
    m_FadeFrames = frames;
    m_FadeFrom = from;
    m_FadeTo = to;
    m_FadeElapsed = 0.0f;
    m_Programs[PEFFECT_MONOCHROME].pixelValues[0] = from;
    m_FadeActive = 1;
}

void CPEffectMgr::StartRadialBlur(float distFrames, float distTarget, float strengthFrames, float strengthTarget,
                                  float rateFrames, float rateTarget) {
    // The running flag stays set after the ramps reach their targets, so a new start is ignored
    // until StopRadialBlur.
    if (m_RadialRunning != 0) return;
    m_RadialDistFrames = distFrames;
    m_RadialDistTarget = distTarget;
    m_RadialStrengthFrames = strengthFrames;
    m_RadialStrengthTarget = strengthTarget;
    m_RadialRateFrames = rateFrames;
    m_RadialRateTarget = rateTarget;
    m_RadialDistTime = m_RadialStrengthTime = m_RadialRateTime = 0.0f;
    m_RadialRunning = 1;
}

void CPEffectMgr::ResetRadial() {
    m_RadialRunning = 0;
    m_RadialDistTime = m_RadialStrengthTime = m_RadialRateTime = 0.0f;
    m_RadialDistFrames = m_RadialStrengthFrames = m_RadialRateFrames = 0.0f;
    m_RadialDistTarget = m_RadialStrengthTarget = m_RadialRateTarget = 0.0f;
}

void CPEffectMgr::StopRadialBlur() { ResetRadial(); }

void CPEffectMgr::UpdateRadialBlur() {
    if (m_RadialRunning == 0) return;
    // The three ramps start at 0 and have their own lengths. With 30 frames and target 0.2, the
    // value is 0.1 after 15 frames and holds at 0.2 from 30 on.
    m_RadialDistTime = PEffectAdvance(m_RadialDistTime, m_RadialDistFrames);
    m_RadialStrengthTime = PEffectAdvance(m_RadialStrengthTime, m_RadialStrengthFrames);
    m_RadialRateTime = PEffectAdvance(m_RadialRateTime, m_RadialRateFrames);
    float* values = m_Programs[PEFFECT_RADIAL_BLUR].pixelValues;
    // Rewritten at each update, so a centre set from outside does not last while the blur runs.
    values[0] = values[1] = 0.5f;
    values[2] = PEffectRamp(m_RadialDistTime, m_RadialDistFrames, m_RadialDistTarget);
    values[3] = PEffectRamp(m_RadialStrengthTime, m_RadialStrengthFrames, m_RadialStrengthTarget);
    values[4] = PEffectRamp(m_RadialRateTime, m_RadialRateFrames, m_RadialRateTarget);
}

void CPEffectMgr::Main() {
    if (m_FadeActive != 0) {
        m_FadeElapsed += FrameTimer_GetDeltaGS();
        const float n = float(m_FadeFrames);
        float& rate = m_Programs[PEFFECT_MONOCHROME].pixelValues[0];
        if (m_FadeElapsed >= n) {
            // The target is assigned as it is, so neither rounding nor a long frame leaves an
            // error. Before that, 0 to 1 over 60 frames gives 0.25 at 15.
            rate = m_FadeTo;
            m_FadeActive = 0;
        } else {
            rate = (m_FadeTo - m_FadeFrom) / n * m_FadeElapsed + m_FadeFrom;
        }
    }
    UpdateRadialBlur();
}

void CPEffectMgr::QueuePass(KaEnv* env, int32_t program, KaTextureSurface* input, const KaPrimVertexPCT* quad) {
    if (env == nullptr) return;
    if (KaAttr* attr = env->CopyAttrOnWrite()) attr->layer = 0xFFFF;
    KaMatrix identity;
    KaMatrixIdentity(&identity);
    env->LoadMatrix(&identity);
    KaPrimBegin();
    KaPrimSetTexAddress(3);
    KaPrimSetType(21, 1);
    KaPrimSetTexture(input);
    KaPrimSetShaderParam(&m_Programs[program]);
    // The input is the sharp image; the stages add its depth and the blurred copy, so channel 36
    // must have been filled by an earlier pass.
    if (program == PEFFECT_DOF) {
        KaPrimSetStageCount(2);
        KaPrimSetStageTexture(RenderChannel_GetDepthTexture(11), 0);
        KaPrimSetStageTexture(RenderChannel_GetTexture(36, 0), 1);
    }
    KaPrimAddVerticesPCT(quad, 4, 4, &identity);
    KaPrimEnd();
}

void CPEffectMgr::Draw() {
    // The range test also guards the lookup in kPEffectSinglePass, whose entries 4 and 5 are -1
    // because those effects have branches of their own.
    if (m_On == 0 || m_Effect < 0 || m_Effect > 7) return;
    KaTextureSurface* main = RenderChannel_GetTexture(11, 0);
    if (main == nullptr) return;
    if (m_Effect == 4) {
        QueuePass(RenderChannel_Select(36), PEFFECT_GAUSS_H, main, m_WorkQuad);
        KaEnv* out = SelectOutput();
        QueuePass(out, PEFFECT_GAUSS_V, RenderChannel_GetTexture(36, 0), m_OutputQuad);
    } else if (m_Effect == 5) {
        // The blurred image has to end up in channel 36, where QueuePass looks for it, so the
        // horizontal pass goes to 35. The sharp and the blurred image meet in the last pass.
        QueuePass(RenderChannel_Select(35), PEFFECT_GAUSS_H, main, m_WorkQuad);
        QueuePass(RenderChannel_Select(36), PEFFECT_GAUSS_V, RenderChannel_GetTexture(35, 0), m_WorkQuad);
        KaEnv* out = SelectOutput();
        QueuePass(out, PEFFECT_DOF, main, m_OutputQuad);
    } else {
        KaEnv* out = SelectOutput();
        QueuePass(out, kPEffectSinglePass[m_Effect], main, m_OutputQuad);
    }
}

CPEffectMgr* PEffectMgr_Get() { return g_PEffectMgr; }

void PEffectMgr_Create(MlTask* parent) {
    if (g_PEffectMgr == nullptr) new (std::nothrow) CPEffectMgr(parent);
}
void PEffectMgr_BindConstants() {
    if (g_PEffectMgr != nullptr) g_PEffectMgr->BindConstants();
}
void PEffectMgr_On() {
    if (g_PEffectMgr != nullptr) g_PEffectMgr->On();
}
void PEffectMgr_Off() {
    if (g_PEffectMgr != nullptr) g_PEffectMgr->Off();
}
bool PEffectMgr_IsOn() { return g_PEffectMgr != nullptr && g_PEffectMgr->IsOn(); }
int32_t PEffectMgr_GetOutputChannel() { return g_PEffectMgr != nullptr ? g_PEffectMgr->GetOutputChannel() : -1; }
// The index is passed on unchecked; Draw draws nothing for an effect outside 0 to 7.
void PEffectMgr_SetEffect(int32_t index) {
    if (g_PEffectMgr != nullptr) g_PEffectMgr->SetEffect(index);
}
void PEffectMgr_SetBlur(const PEffectBlurParams* params) {
    if (g_PEffectMgr != nullptr && params != nullptr) g_PEffectMgr->SetBlur(*params);
}
void PEffectMgr_SetDepthOfField(PEffectDofParams* params) {
    if (g_PEffectMgr != nullptr && params != nullptr) g_PEffectMgr->SetDepthOfField(params);
}
// A running monochrome fade overwrites this value at the next Main.
void PEffectMgr_SetMonochromeRate(float rate) {
    if (g_PEffectMgr != nullptr) g_PEffectMgr->GetProgram(PEFFECT_MONOCHROME).pixelValues[0] = rate;
}
void PEffectMgr_SetSepiaRate(float rate) {
    if (g_PEffectMgr != nullptr) g_PEffectMgr->GetProgram(PEFFECT_SEPIA).pixelValues[0] = rate;
}
void PEffectMgr_SetPosterizationDivs(float divs) {
    if (g_PEffectMgr != nullptr) g_PEffectMgr->GetProgram(PEFFECT_POSTERIZATION).pixelValues[0] = divs;
}
void PEffectMgr_SetSolarization(float first, float second, float third) {
    if (g_PEffectMgr == nullptr) return;
    float* values = g_PEffectMgr->GetProgram(PEFFECT_SOLARIZATION).pixelValues;
    values[0] = first;
    values[1] = second;
    values[2] = third;
}
void PEffectMgr_SetRadialBlurParams(const PEffectRadialParams* params) {
    if (g_PEffectMgr == nullptr || params == nullptr) return;
    // Fills slots 0 to 3; slot 4, the rate, is left as it is.
    float* values = g_PEffectMgr->GetProgram(PEFFECT_RADIAL_BLUR).pixelValues;
    values[0] = params->centerX;
    values[1] = params->centerY;
    values[2] = params->sampleDist;
    values[3] = params->sampleStrength;
}
void PEffectMgr_FadeMonochrome(float from, float to, uint32_t frames) {
    if (g_PEffectMgr != nullptr) g_PEffectMgr->FadeMonochrome(from, to, frames);
}
void PEffectMgr_StartRadialBlur(float distFrames, float distTarget, float strengthFrames, float strengthTarget,
                                float rateFrames, float rateTarget) {
    if (g_PEffectMgr == nullptr) return;
    // Switching on and choosing effect 7 happen even when the ramps already run; in that case the
    // new lengths and targets are ignored.
    g_PEffectMgr->On();
    g_PEffectMgr->SetEffect(7);
    g_PEffectMgr->StartRadialBlur(distFrames, distTarget, strengthFrames, strengthTarget, rateFrames, rateTarget);
}
// Both arguments are ignored and the blur ends at once. Off covers whatever effect is selected,
// not the radial blur alone.
void PEffectMgr_StopRadialBlur(float, float) {
    if (g_PEffectMgr == nullptr) return;
    g_PEffectMgr->Off();
    g_PEffectMgr->StopRadialBlur();
}
