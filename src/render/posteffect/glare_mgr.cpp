/*
 * Draws the glare in four passes, where pass p runs m_Programs[p] into channel 31 + p and later
 * passes read what earlier ones drew. Settings reach the shaders through the pixelValues slots of
 * those programs: SetParams writes the threshold and blur weights, while BindConstants finds the
 * handles for the same slots and adds the texel sizes. BindConstants therefore needs loaded
 * programs, and has to run again when the programs or the shape of the main screen change. Main
 * moves a running transition along through SetParams, and Draw queues the passes.
 */
#include "render/posteffect/glare_mgr.h"

#include <cmath>
#include <cstdio>
#include <new>

#include "app/display_mode.h"
#include "app/frame_timer.h"
#include "platform/d3d9/d3d9_device.h"
#include "render/posteffect/peffect_mgr.h"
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

CGlareMgr* g_GlareMgr = nullptr;

// Indexed by pass; the loops over programs 1 and 2 rely on those being the two blurs.
constexpr const char* kGlarePrograms[4] = {"GetBrightArea", "GaussH", "GaussV", "GlareCompose"};
// BindConstants has this size written out as 1 / 256 and 1 / 32, so both places have to change
// together.
constexpr int32_t kGlareWorkSize = 256;

D3DXHANDLE GlareHandle(ID3DXConstantTable* table, const char* name) {
    return table != nullptr ? table->GetConstantByName(nullptr, name) : nullptr;
}

}  // namespace

void GlareMgr_ComputeWeights(float sigma, float intensity, float weights[8]) {
    float sum = 0.0f;
    for (int32_t i = 0; i < 8; ++i) {
        const float x = float(i) + 0.5f;
        weights[i] = static_cast<float>(std::exp(static_cast<double>(-(x * x) / (2.0f * sigma * sigma))));
        sum += weights[i];
    }
    const float scale = sum > 0.0f ? intensity / sum * 0.5f : 0.0f;
    for (int32_t i = 0; i < 8; ++i) weights[i] = sum > 0.0f ? weights[i] * scale : 0.0f;
}

void GlareMgr_MakeQuad(float w, float h, KaPrimVertexPCT quad[4]) {
    for (int32_t i = 0; i < 4; ++i) {
        // Bit 0 picks right and bit 1 bottom, so the corners come out as top left, top right,
        // bottom left, bottom right. With h 256, corner 2 is (0, 256) with texture coordinates (0,
        // 1).
        const bool right = (i & 1) != 0, bottom = (i & 2) != 0;
        quad[i] = {right ? w : 0.0f, bottom ? h : 0.0f, -1.0f, right ? 1.0f : 0.0f, bottom ? 1.0f : 0.0f, 0xFFFFFFFFu};
    }
}

void GlareMgr_FitChannel(int32_t channel, float w, float h) {
    KaEnv* env = RenderChannel_GetEnv(channel);
    if (env == nullptr) return;
    if (KaScreen* screen = env->GetScreen()) {
        screen->SetRect(0.0f, 0.0f, w, h);
        screen->SetOffset(w * 0.5f, h * 0.5f);
    }
    if (KaCamera* camera = env->GetCamera(); camera != nullptr && h != 0.0f) camera->SetAspect(w / h);
}

CGlareMgr::CGlareMgr(MlTask* parent) : MlTask(parent) {
    for (KaPostShader& program : m_Programs) ShaderProgram::Clear(&program);
    uint32_t displayW = 0, displayH = 0;
    App_GetDisplayModeSize(&displayW, &displayH);
    for (int32_t channel = 31; channel <= 33; ++channel)
        RenderChannel_CreateTarget(channel, kGlareWorkSize, kGlareWorkSize, 0);
    // Channel 34, which the last pass draws to, is left without a target of its own; the three
    // work channels have 256 x 256 ones.
    RenderChannel_DestroyTarget(34);
    for (int32_t channel = 31; channel <= 33; ++channel)
        GlareMgr_FitChannel(channel, float(kGlareWorkSize), float(kGlareWorkSize));
    GlareMgr_FitChannel(34, float(displayW), float(displayH));
    GlareMgr_MakeQuad(float(kGlareWorkSize), float(kGlareWorkSize), m_SmallQuad);
    GlareMgr_MakeQuad(float(displayW), float(displayH), m_FullQuad);
    for (int32_t i = 0; i < 4; ++i) ShaderProgram::Load(&m_Programs[i], kGlarePrograms[i], "main");
    GlareParams defaults{5.0f, 1.0f, 0.5f};
    SetParams(&defaults);
    g_GlareMgr = this;
}

CGlareMgr::~CGlareMgr() {
    for (int32_t channel = 31; channel <= 33; ++channel) RenderChannel_DestroyTarget(channel);
    if (IDirect3DDevice9* device = xwGetDevice()) {
        // The device holds references to the shaders set on it, so they are unset before the
        // programs are released.
        device->SetVertexShader(nullptr);
        device->SetPixelShader(nullptr);
    }
    for (KaPostShader& program : m_Programs) ShaderProgram::Release(&program);
    if (g_GlareMgr == this) g_GlareMgr = nullptr;
}

void CGlareMgr::SetParams(GlareParams* params) {
    // The floor is written back into the caller's record. At 0.05 the first raw weight, about
    // 2e-22, still fits a float and takes the whole sum; much smaller values would turn the kernel
    // to 0.
    if (params->sigma < kGlareSigmaFloor) params->sigma = kGlareSigmaFloor;
    m_Current = *params;
    GlareMgr_ComputeWeights(m_Current.sigma, m_Current.intensity, m_Weights);
    // Slots 4 to 11 of both blurs; BindConstants ties GaussFactor[0] to GaussFactor[7] to the same
    // slots.
    for (int32_t p = 1; p <= 2; ++p)
        for (int32_t i = 0; i < 8; ++i) m_Programs[p].pixelValues[4 + i] = m_Weights[i];
    m_Programs[0].pixelValues[0] = m_Current.threshold;
}

void CGlareMgr::BindConstants() {
    float w = 1.0f, h = 1.0f;
    KaEnv* main = RenderChannel_GetEnv(11);
    if (main != nullptr && main->GetScreen() != nullptr) main->GetScreen()->GetSize(&w, &h);
    // Dividing by the aspect makes a horizontal step cover the same distance as a vertical one
    // once the square image is stretched to the main screen's shape. At 1280 x 720 the aspect is
    // 1.78, m_TexelH 0.0039 and m_TexelW 0.0022.
    const float aspect = h != 0.0f ? w / h : 1.0f;
    m_TexelH = 1.0f / 256.0f;
    m_TexelW = m_TexelH / aspect;
    m_TexelH8 = 1.0f / 32.0f;
    m_TexelW8 = m_TexelH8 / aspect;

    KaPostShader& bright = m_Programs[0];
    bright.vertexHandles[1] = GlareHandle(bright.vertexConstants, "adjustS");
    bright.vertexHandles[2] = GlareHandle(bright.vertexConstants, "adjustT");
    bright.vertexValues[1] = bright.vertexValues[2] = 1.0f;
    bright.pixelHandles[0] = GlareHandle(bright.pixelConstants, "SpecThreshold");
    for (int32_t p = 1; p <= 2; ++p) {
        KaPostShader& gauss = m_Programs[p];
        gauss.vertexHandles[0] = GlareHandle(gauss.vertexConstants, "WIDTH");
        gauss.vertexHandles[1] = GlareHandle(gauss.vertexConstants, "HEIGHT");
        gauss.vertexValues[0] = m_TexelW;
        gauss.vertexValues[1] = m_TexelH;
        const char* names[4] = {"WIDTH", "HEIGHT", "WIDTH8", "HEIGHT8"};
        const float values[4] = {m_TexelW, m_TexelH, m_TexelW8, m_TexelH8};
        for (int32_t i = 0; i < 4; ++i) {
            gauss.pixelHandles[i] = GlareHandle(gauss.pixelConstants, names[i]);
            gauss.pixelValues[i] = values[i];
        }
        char name[32];
        for (int32_t i = 0; i < 8; ++i) {
            std::snprintf(name, sizeof name, "GaussFactor[%d]", i);
            gauss.pixelHandles[4 + i] = GlareHandle(gauss.pixelConstants, name);
        }
    }
    KaPostShader& compose = m_Programs[3];
    compose.pixelHandles[0] = GlareHandle(compose.pixelConstants, "Width");
    compose.pixelHandles[1] = GlareHandle(compose.pixelConstants, "Height");
    compose.pixelValues[0] = m_TexelW;
    compose.pixelValues[1] = m_TexelH;
}

void CGlareMgr::StartTransition(const GlareParams* target, float frames) {
    if (m_On == 0) return;
    if (frames < 1.0f) {
        m_TransitionActive = 0;
        // SetParams may raise sigma in place and target is const, so it gets a copy.
        GlareParams copy = *target;
        SetParams(&copy);
        return;
    }
    // Starts from the values in force, so a transition begun during another one goes on without a
    // jump. Intensity 1 to 0 over 60 frames has slope -1/60 and stands at 0.5 after 30.
    m_Start = m_Current;
    m_Slope = {(target->sigma - m_Start.sigma) / frames, (target->intensity - m_Start.intensity) / frames,
               (target->threshold - m_Start.threshold) / frames};
    m_Elapsed = 0.0f;
    m_Duration = frames;
    m_TransitionActive = 1;
}

void CGlareMgr::Main() {
    if (m_TransitionActive != 0) {
        m_Elapsed += FrameTimer_GetDeltaGS();
        if (m_Elapsed >= m_Duration) {
            m_TransitionActive = 0;
            // Held at the duration, so a long frame cannot carry the values past the target.
            m_Elapsed = m_Duration;
        }
        GlareParams next{m_Start.sigma + m_Slope.sigma * m_Elapsed, m_Start.intensity + m_Slope.intensity * m_Elapsed,
                         m_Start.threshold + m_Slope.threshold * m_Elapsed};
        SetParams(&next);
    }
    // Tested at each update, transition or not, so switching on with intensity 0 lasts until the
    // next Main. The flag alone changes here; channel 11's target is dropped by GlareMgr_Off.
    if (m_Current.intensity <= 0.0f) m_On = 0;
}

void CGlareMgr::Draw() {
    if (m_On == 0 || RenderChannel_GetTexture(11, 0) == nullptr) return;
    KaTextureSurface* main = RenderChannel_GetTexture(PEffectMgr_IsOn() ? 38 : 11, 0);
    KaMatrix identity;
    KaMatrixIdentity(&identity);
    for (int32_t pass = 0; pass < 4; ++pass) {
        KaEnv* env = RenderChannel_Select(31 + pass);
        if (env == nullptr) continue;
        if (KaAttr* attr = env->CopyAttrOnWrite()) attr->layer = 0xFFFF;
        env->LoadMatrix(&identity);
        KaPrimBegin();
        KaPrimSetTexAddress(3);
        KaPrimSetShaderParam(&m_Programs[pass]);
        KaPrimSetType(21, 1);
        if (pass == 0) {
            KaPrimSetTexture(main);
        } else if (pass < 3) {
            // Channel 30 + pass is the target of the pass before: pass 1 reads 31 and pass 2 reads
            // 32.
            KaPrimSetTexture(RenderChannel_GetTexture(30 + pass, 0));
        } else {
            KaPrimSetTexture(RenderChannel_GetTexture(33, 0));
            KaPrimSetStageCount(1);
            KaPrimSetStageTexture(main, 0);
        }
        KaPrimAddVerticesPCT(pass < 3 ? m_SmallQuad : m_FullQuad, 4, 4, &identity);
        KaPrimEnd();
    }
}

CGlareMgr* GlareMgr_Get() { return g_GlareMgr; }

void GlareMgr_Create(MlTask* parent) {
    if (g_GlareMgr == nullptr) new (std::nothrow) CGlareMgr(parent);
}

void GlareMgr_BindConstants() {
    if (g_GlareMgr != nullptr) g_GlareMgr->BindConstants();
}

void GlareMgr_On(GlareParams* params) {
    if (g_GlareMgr == nullptr) return;
    if (params != nullptr) g_GlareMgr->SetParams(params);
    g_GlareMgr->On();
    uint32_t w = 0, h = 0;
    App_GetDisplayModeSize(&w, &h);
    // Draw gives up while channel 11 has no texture, so the target is made here.
    RenderChannel_CreateTarget(11, int32_t(w), int32_t(h), 0);
}

void GlareMgr_Off() {
    if (g_GlareMgr == nullptr) return;
    g_GlareMgr->Off();
    RenderChannel_DestroyTarget(11);
}

int32_t GlareMgr_IsOn() { return g_GlareMgr != nullptr ? g_GlareMgr->IsOn() : 0; }

void GlareMgr_SetParams(GlareParams* params) {
    if (g_GlareMgr != nullptr && params != nullptr) g_GlareMgr->SetParams(params);
}

void GlareMgr_StartTransition(const GlareParams* target, float frames) {
    if (g_GlareMgr != nullptr && target != nullptr) g_GlareMgr->StartTransition(target, frames);
}

void GlareMgr_StopTransition() {
    if (g_GlareMgr != nullptr) g_GlareMgr->StopTransition();
}

int32_t GlareMgr_IsTransitioning() { return g_GlareMgr != nullptr ? g_GlareMgr->IsTransitioning() : 0; }

int32_t GlareMgr_GetParams(GlareParams* out) {
    if (g_GlareMgr == nullptr) return 0;
    // A null out is allowed when just the on flag is wanted.
    if (out != nullptr) *out = g_GlareMgr->GetCurrent();
    return g_GlareMgr->IsOn();
}
