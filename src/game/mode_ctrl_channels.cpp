// The render channels' camera bindings and lights, set up when the mode controller is made.
#include "effect/core/qmx_env.h"
#include "game/mode_ctrl.h"
#include "render/channels/render_channel_layout.h"
#include "render/render_channel_services.h"
#include "scene/camera/cam_screen_table_services.h"
#include "scenegfx/camera/ka_camera.h"
#include "scenegfx/math/ka_math_scalar.h"

namespace {

constexpr int32_t kModeCtrlChannelCount = 74;

// Channels that take the shared ambient and parallel lights, then those whose effect
// environment gets the standard effect light.
constexpr int32_t kModeCtrlLitChannels[] = {7, 67, 68, 69, 9, 70};
constexpr int32_t kModeCtrlEffectLitChannels[] = {7, 8, 11, 67, 68, 70, 69, 9};

constexpr int32_t kFov45Degrees = 8191;  // 16-bit angle units
constexpr int32_t kFov2DCamera = 3713;   // the 1080-unit height fills the view at distance 3000
constexpr float kWideAspect = 1.7777778f;

// A camera looking from (0, 0, 200) at the origin with a 45-degree view and no link.
KaCamera* SetupFrontCamera(int32_t slot) {
    KaCamera* camera = CameraTable_GetCamera(slot);
    if (camera == nullptr) return nullptr;
    camera->SetPositionXYZ(0.0f, 0.0f, 200.0f);
    camera->SetTargetXYZ(0.0f, 0.0f, 0.0f);
    camera->SetUpVectorXYZ(0.0f, 1.0f, 0.0f);
    camera->SetFovy(kFov45Degrees);
    camera->SetLink(nullptr);
    return camera;
}

// The 2D cameras look at the middle of a 1920x1080 plane with y growing downwards.
void Setup2DCamera(int32_t slot) {
    KaCamera* camera = CameraTable_GetCamera(slot);
    if (camera == nullptr) return;
    camera->SetAspect(kWideAspect);
    camera->SetPositionXYZ(960.0f, 540.0f, -3000.0f);
    camera->SetTargetXYZ(960.0f, 540.0f, 0.0f);
    camera->SetUpVectorXYZ(0.0f, -1.0f, 0.0f);
    camera->SetFovy(kFov2DCamera);
    camera->SetNear(0.1f);
}

}  // namespace

void ModeCtrl_SetupChannels(CModeCtrl* ctrl) {
    // Channels 72 and 73 have no slot of their own.
    for (int32_t channel = 0; channel < 72; ++channel)
        CameraTable_BindChannel(RenderChannel_GetEnv(channel), RenderChannel_GetLayout(channel)->cameraSlot);

    SetupFrontCamera(61);
    // Channel 66: its own ambient and parallel light.
    ctrl->GetLight(0)->SetAmbient(0.7f, 0.7f, 0.7f, 1.0f);
    ctrl->GetLight(1)->SetParallel(0.3f, 0.3f, 0.3f, 1.0f, 0.3f, 0.3f, 0.3f);
    if (KaEnv* env = RenderChannel_GetEnv(66)) {
        RenderEnv_SetAmbientLight(env, ctrl->GetLight(0));
        RenderEnv_SetParallelLight(env, 0, ctrl->GetLight(1));
    }

    if (KaCamera* ui = SetupFrontCamera(62)) ui->SetNear(0.1f);
    Setup2DCamera(64);
    Setup2DCamera(65);

    constexpr int32_t kLightAngle = 55040;
    ctrl->GetLight(2)->SetAmbient(0.7f, 0.7f, 0.7f, 1.0f);
    ctrl->GetLight(3)->SetParallel(1.0f, 1.0f, 1.0f, 1.0f, 0.0f, KaMathCosAng(kLightAngle), -KaMathSinAng(kLightAngle));
    ModeCtrl_ApplyLights();

    for (int32_t channel = 0; channel < kModeCtrlChannelCount; ++channel) {
        KaEnv* env = RenderChannel_GetEnv(channel);
        if (env == nullptr) continue;
        const int32_t params = RenderEnv_GetParamCount(env);
        if (params >= 1) RenderEnv_SetParam(env, 0, 1.0f, 1.0f, 1.0f, 1.0f);
        if (params >= 2) RenderEnv_SetParam(env, 1, 1.0f, 1.0f, 1.0f, 4.0f);
    }
}

void ModeCtrl_ApplyLights() {
    if (g_ModeCtrl == nullptr) return;
    for (int32_t channel : kModeCtrlLitChannels) {
        KaEnv* env = RenderChannel_GetEnv(channel);
        if (env == nullptr) break;
        RenderEnv_SetAmbientLight(env, g_ModeCtrl->GetLight(2));
        RenderEnv_SetParallelLight(env, 0, g_ModeCtrl->GetLight(3));
    }
    for (int32_t channel : kModeCtrlEffectLitChannels) ModeCtrl_SetChannelEffectLight(channel);
}

void ModeCtrl_SetChannelEffectLight(int32_t channel) {
    QmxEnv* env = RenderEnv_GetEffectEnv(RenderChannel_GetEnv(channel));
    if (env == nullptr) env = g_QmxEnv;
    if (env == nullptr) return;
    env->SetAmbient(0.2f, 0.2f, 0.2f, 0.0f);
    QmxLight* light = env->GetLight(0);
    if (light == nullptr) return;
    light->enabled = 1;
    light->type = QMX_LIGHT_DIRECTIONAL;
    light->direction = {0.0f, -1.0f, -1.0f, 0.0f};
    light->color[0] = light->color[1] = light->color[2] = light->color[3] = 1.0f;
    light->secondColor[0] = light->secondColor[1] = light->secondColor[2] = light->secondColor[3] = 0.2f;
    QmxApplyLight(light);
}
