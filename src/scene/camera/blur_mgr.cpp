/*
 * Runs the blur as one task with two draws. Main serves the timer first and then steps the level,
 * which Draw reads to decide whether and how strongly to show the blurred copy. The constructor
 * registers the task in a global pointer and prepares channel 6; the free functions reach the task
 * through that pointer.
 */
#include "scene/camera/blur_mgr.h"

#include <algorithm>
#include <new>

#include "app/display_mode.h"
#include "app/frame_timer.h"
#include "platform/d3d9/d3d9_device.h"
#include "render/render_channel_services.h"
#include "render/shader_program_load.h"
#include "scene/camera/cam_screen_table_services.h"
#include "scene/camera/screen_overlay.h"
#include "scene/shader/shader_program.h"
#include "scenegfx/camera/ka_camera.h"
#include "scenegfx/env/ka_env.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/screen/ka_screen.h"
#include "xw/device/xw_device.h"

namespace {

constexpr int32_t kBlurChannel = 6;
constexpr int32_t kBlurSourceChannel = 11;
constexpr int32_t kBlurCameraSlot = 6;
constexpr int32_t kBlurPostShaderType = 21;
constexpr int32_t kBlurScreenTexturedType = 3;
constexpr int32_t kBlurAlphaBlend = 6;
constexpr uint32_t kBlurWhite = 0xFFFFFFFFu;

CBlurMgr* g_BlurMgr = nullptr;

// The quad over the environment's screen; nothing without one.
bool BlurQuad(const KaEnv* env, uint32_t color, KaPrimVertexPCT out[4]) {
    // A false result leaves out unwritten, so the caller must not draw it.
    const KaScreen* screen = env != nullptr ? env->GetScreen() : nullptr;
    if (screen == nullptr) return false;
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
    screen->GetRect(&left, &top, &right, &bottom);
    OverlayBuildQuad(out, left, top, right, bottom, color);
    return true;
}

}  // namespace

CBlurMgr::CBlurMgr(MlTask* parent) : MlTask(parent) {
    ShaderProgram::Clear(&m_Shader);
    g_BlurMgr = this;
    uint32_t w = 0;
    uint32_t h = 0;
    App_GetRenderTargetSize(&w, &h);
    RenderChannel_CreateTarget(kBlurChannel, int32_t(w), int32_t(h), 0);
    if (KaEnv* env = RenderChannel_GetEnv(kBlurChannel)) {
        if (KaScreen* screen = env->GetScreen()) {
            screen->SetRect(0.0f, 0.0f, float(w), float(h));
            screen->SetOffset(float(w) * 0.5f, float(h) * 0.5f);
        }
    }
    if (KaCamera* camera = CameraTable_GetCamera(kBlurCameraSlot); camera != nullptr && h != 0)
        camera->SetAspect(float(w) / float(h));
    // No source means no shaders: the post-shader draw then shows nothing.
    ShaderProgram::Load(&m_Shader, "Blur", "main");
}

CBlurMgr::~CBlurMgr() {
    if (g_BlurMgr == this) g_BlurMgr = nullptr;
    RenderChannel_ReleaseTarget(kBlurChannel);
    // The shaders are unbound first because the device holds a reference to whatever is bound,
    // which would keep them alive past the release.
    if (IDirect3DDevice9* device = xwGetDevice()) {
        device->SetVertexShader(nullptr);
        device->SetPixelShader(nullptr);
    }
    ShaderProgram::Release(&m_Shader);
}

void CBlurMgr::Main() {
    const float delta = FrameTimer_GetDeltaGS();
    // On expiry level and target both become 0, so the ramp below has nothing to do that frame.
    // The comparison is strict: an elapsed time equal to the duration does not end it yet.
    if (m_Timed != 0) {
        m_Elapsed += delta;
        if (m_Elapsed > m_Duration) {
            m_Level = m_TargetLevel = 0.0f;
            m_Timed = 0;
            m_Elapsed = m_Duration = 0.0f;
        }
    }
    // The clamp prevents overshoot: with speed 0.1 and delta 1, a level of 0.95 heading for 1
    // would step to 1.05 and is held at 1.
    if (m_Level > m_TargetLevel) {
        m_Level = std::max(m_Level - delta * m_Speed, m_TargetLevel);
    } else if (m_TargetLevel > m_Level) {
        m_Level = std::min(m_Level + delta * m_Speed, m_TargetLevel);
    }
}

void CBlurMgr::Draw() {
    // The negated test also turns away a NaN level.
    if (!(m_Level > 0.0f)) return;
    KaMatrix identity;
    KaMatrixIdentity(&identity);
    KaPrimVertexPCT quad[4];
    // This pass ignores the level; the level only sets how strongly the result covers the sharp
    // picture in the second pass.
    if (BlurQuad(RenderChannel_Select(kBlurChannel), kBlurWhite, quad)) {
        KaPrimBegin();
        KaPrimSetShaderParam(&m_Shader);
        KaPrimSetTexture(RenderChannel_GetTargetTexture(kBlurSourceChannel, 0));
        KaPrimSetType(kBlurPostShaderType, 1);
        KaPrimAddVerticesPCT(quad, 4, 4, &identity);
        KaPrimEnd();
    }
    KaEnv* main = RenderChannel_Select(kBlurSourceChannel);
    if (main == nullptr) return;
    OverlaySortWordScope sortWord(main);
    main->LoadMatrix(&identity);
    // White RGB leaves the texture untinted and the top byte carries the alpha: an alpha byte of
    // 0x80 gives 0x80FFFFFF.
    const uint32_t color = (OverlayAlphaByte(m_Level) << 24) | (kBlurWhite & 0xFFFFFFu);
    if (!BlurQuad(main, color, quad)) return;
    KaPrimBegin();
    KaPrimSetBlendMode(kBlurAlphaBlend);
    KaPrimSetTexture(RenderChannel_GetTargetTexture(kBlurChannel, 0));
    KaPrimSetType(kBlurScreenTexturedType, 1);
    KaPrimAddVerticesPCT(quad, 4, 4, &identity);
    KaPrimEnd();
}

void BlurMgr_Create(MlTask* parent) {
    // The constructor stores the pointer, so the result of new is not kept; a failed allocation
    // leaves it null.
    if (g_BlurMgr == nullptr) new (std::nothrow) CBlurMgr(parent);
}

CBlurMgr* BlurMgr_Get() { return g_BlurMgr; }

void BlurMgr_SetLevel(float level) {
    if (g_BlurMgr != nullptr) g_BlurMgr->SetLevel(level);
}

void BlurMgr_SetTarget(float target, float speed) {
    if (g_BlurMgr != nullptr) g_BlurMgr->SetTarget(target, speed);
}

void BlurMgr_SetTimer(float frames) {
    if (g_BlurMgr != nullptr) g_BlurMgr->SetTimer(frames);
}
