/*
 * Draws the picture kept in an off-screen target over the main channel as one display-sized quad
 * whose vertex alpha sets the strength of the fade. The constructor creates the target and
 * registers the task in a shared pointer, through which the free functions reach it. Start shows
 * the kept picture at full alpha, SetAlpha then changes its share, and Draw queues the quad until
 * Stop.
 */
#include "scene/camera/cross_fade_mgr.h"

#include <new>

#include "app/display_mode.h"
#include "render/render_channel_services.h"
#include "scene/camera/blur_mgr.h"
#include "scene/camera/screen_overlay.h"
#include "scenegfx/env/ka_env.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/screen/ka_screen.h"

namespace {

constexpr int32_t kCrossFadeSourceChannel = 10;
constexpr int32_t kCrossFadeMainChannel = 11;
constexpr int32_t kCrossFadeTargetWidth = 2048;
constexpr int32_t kCrossFadeTargetHeight = 1024;
constexpr int32_t kCrossFadeScreenTexturedType = 3;

CCrossFadeMgr* g_CrossFadeMgr = nullptr;

}  // namespace

CCrossFadeMgr::CCrossFadeMgr(MlTask* parent) : MlTask(parent) {
    g_CrossFadeMgr = this;
    // The target comes before the lookup of the channel's environment, whose screen is then fitted
    // to the display rather than to the 2048 by 1024 target.
    RenderChannel_CreateTarget(kCrossFadeSourceChannel, kCrossFadeTargetWidth, kCrossFadeTargetHeight, 0);
    KaEnv* env = RenderChannel_GetEnv(kCrossFadeSourceChannel);
    if (KaScreen* screen = env != nullptr ? env->GetScreen() : nullptr) {
        uint32_t w = 0;
        uint32_t h = 0;
        App_GetDisplayModeSize(&w, &h);
        screen->SetRect(0.0f, 0.0f, float(w), float(h));
        screen->SetOffset(float(w) * 0.5f, float(h) * 0.5f);
    }
}

CCrossFadeMgr::~CCrossFadeMgr() {
    // If a newer instance has registered itself, its pointer is kept.
    if (g_CrossFadeMgr == this) g_CrossFadeMgr = nullptr;
    RenderChannel_ReleaseTarget(kCrossFadeSourceChannel);
}

void CCrossFadeMgr::Start() {
    m_Active = 1;
    m_Alpha = 1.0f;
    BlurMgr_SetLevel(0.0f);
}

void CCrossFadeMgr::Draw() {
    if (m_Active == 0) return;
    KaEnv* env = RenderChannel_Select(kCrossFadeMainChannel);
    if (env == nullptr) return;
    KaMatrix identity;
    KaMatrixIdentity(&identity);
    env->LoadMatrix(&identity);
    // Lives until Draw returns, so the quad is queued while the sort word is still raised.
    OverlaySortWordScope sortWord(env);
    uint32_t w = 0;
    uint32_t h = 0;
    App_GetDisplayModeSize(&w, &h);
    // White with the fade in the top byte: alpha 0.5 gives 127, hence 0x7FFFFFFF.
    const uint32_t color = (OverlayAlphaByte(m_Alpha) << 24) | 0xFFFFFFu;
    KaPrimVertexPCT quad[4];
    OverlayBuildQuad(quad, 0.0f, 0.0f, float(w), float(h), color);
    // The display-sized corner of the target, upside down (top-left texture origin).
    const float u = float(w) * (1.0f / float(kCrossFadeTargetWidth));
    // On a 1280 by 720 display, u is 0.625 and v about 0.703; the rest of the target is not
    // sampled.
    const float v = float(h) * (1.0f / float(kCrossFadeTargetHeight));
    for (int32_t i = 0; i < 4; ++i) {
        quad[i].u = (i & 1) != 0 ? u : 0.0f;
        quad[i].v = (i & 2) != 0 ? 0.0f : v;
    }
    KaPrimBegin();
    KaPrimSetTexture(RenderChannel_GetTargetTexture(kCrossFadeSourceChannel, 0));
    KaPrimSetType(kCrossFadeScreenTexturedType, 1);
    KaPrimAddVerticesPCT(quad, 4, 4, &identity);
    KaPrimEnd();
}

CCrossFadeMgr* CrossFadeMgr_Create(MlTask* parent) { return new (std::nothrow) CCrossFadeMgr(parent); }

int32_t CrossFadeMgr_Start() {
    if (g_CrossFadeMgr == nullptr) return 0;
    g_CrossFadeMgr->Start();
    return 1;
}

int32_t CrossFadeMgr_Stop() {
    if (g_CrossFadeMgr == nullptr) return 0;
    g_CrossFadeMgr->Stop();
    return 1;
}

int32_t CrossFadeMgr_IsActive() { return g_CrossFadeMgr != nullptr ? g_CrossFadeMgr->IsActive() : 0; }

int32_t CrossFadeMgr_SetAlpha(float alpha) {
    if (g_CrossFadeMgr == nullptr) return 0;
    g_CrossFadeMgr->SetAlpha(alpha);
    return 1;
}
