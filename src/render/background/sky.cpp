/*
 * Runs the sky's colour fade and slow turn, creates skies under the scene root, and lines the
 * sky's camera up with the game's. SetColorOffset only records a fade; Main steps it, and the
 * turn, before the base update runs. SkyCamera_Sync keeps no state and works on the cameras of the
 * two channels.
 */
#include "render/background/sky.h"

#include <cfloat>

#include "app/frame_timer.h"
#include "game/game_mgr_services.h"
#include "render/background/background_mgr.h"
#include "render/compositor/compositor_mgr.h"
#include "render/render_channel_services.h"
#include "scene/camera/cam_ctrl_services.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scenegfx/camera/ka_camera.h"
#include "scenegfx/env/ka_env.h"
#include "scenegfx/math/ka_matrix.h"

namespace {

constexpr float kFullTurn = 65536.0f;
constexpr int32_t kGameChannel = 11;

}  // namespace

CSky::CSky(int32_t id, KaObject3D* model, int32_t ownsModel) : CBackground(id, model, ownsModel) {
    KaMatrixIdentity(&m_TurnMatrix);
}

void CSky::Main() {
    if (m_FadeActive != 0) {
        // The colour comes from the time elapsed before this call's delta is added. With 10 frames
        // and a delta of 1, the first Main sets the start colour, the sixth the halfway one (t =
        // 0.5), and the eleventh sets the target and ends the fade.
        float t = m_FadeDuration > 0.0f ? m_FadeElapsed / m_FadeDuration : 1.0f;
        if (t > 1.0f) t = 1.0f;
        float colour[3];
        for (int32_t i = 0; i < 3; ++i) colour[i] = m_FadeStart[i] + (m_FadeTarget[i] - m_FadeStart[i]) * t;
        SetColor(colour[0], colour[1], colour[2]);
        m_FadeElapsed += FrameTimer_GetDeltaGS();
        if (t >= 1.0f) {
            m_FadeActive = 0;
            m_FadeElapsed = 0.0f;
        }
    }
    if (GmMgr_GetStageNo() == 0) {
        KaMatrix identity;
        KaMatrixIdentity(&identity);
        KaMatrixRotateYAng(&m_TurnMatrix, &identity, static_cast<int32_t>(m_TurnAngle));
        // A delta of 1 turns the sky by 1/65536 of a circle; past a full turn the angle restarts
        // at 0.
        m_TurnAngle += FrameTimer_GetDeltaGS() * 1.0f;
        if (m_TurnAngle > kFullTurn) m_TurnAngle = 0.0f;
        SetNodeMatrix(0, &m_TurnMatrix, 0);
    }
    EntityObj::Main();
}

void CSky::Draw() {
    if (BackgroundMgr_IsSkyDrawEnabled() == 0) return;
    EntityObj::Draw();
}

void CSky::SetColorOffset(float r, float g, float b, float frames) {
    const float* colour = GetColor();
    for (int32_t i = 0; i < 3; ++i) m_FadeStart[i] = colour[i];
    m_FadeStart[3] = GetAlpha();
    m_FadeTarget[0] = r;
    m_FadeTarget[1] = g;
    m_FadeTarget[2] = b;
    m_FadeTarget[3] = 1.0f;
    m_FadeDuration = frames;
    m_FadeElapsed = 0.0f;
    m_FadeActive = 1;
}

CSky* NewSky(int32_t id, KaObject3D* model, int32_t ownsModel, const KaVector& position,
             const SceneNodeRotation& rotation) {
    SceneNode* root = SceneMgr_GetRootNode();
    // Checked before anything is allocated, so a missing scene leaves nothing to free.
    if (root == nullptr) return nullptr;
    auto* sky = new CSky(id, model, ownsModel);
    if (CompositorMgr_Get() != nullptr) sky->SetRenderChannel(kSkyChannel);
    auto* node = new SceneNode(root, position, rotation);
    node->Attach(sky);
    node->Release();
    return sky;
}

void SkyCamera_Sync(KaCameraMotion* motion, float frame) {
    KaEnv* skyEnv = RenderChannel_GetEnv(kSkyChannel);
    KaEnv* gameEnv = RenderChannel_GetEnv(kGameChannel);
    KaCamera* sky = skyEnv != nullptr ? skyEnv->GetCamera() : nullptr;
    KaCamera* game = gameEnv != nullptr ? gameEnv->GetCamera() : nullptr;
    // With one shared camera, the changes below would move the game's own view.
    if (sky == nullptr || game == nullptr || sky == game) return;
    sky->SetFromCameraData(game->GetCameraKind(), game->GetCameraData());
    KaVector position;
    KaVector target;
    game->GetPosition(&position);
    game->GetTarget(&target);
    // Only the eye moves to the axis; its offset to the target is kept. A game camera at (100, 20,
    // 50) looking at (110, 15, 80) becomes (0, 20, 0) looking at (10, 15, 30).
    const KaVector skyPosition{0.0f, position.y, 0.0f, 1.0f};
    const KaVector skyTarget{target.x - position.x, position.y + (target.y - position.y), target.z - position.z,
                             1.0f};
    sky->SetPositionTarget(&skyPosition, &skyTarget);
    sky->SetFar(FLT_MAX);
    if (motion != nullptr && CamCtrlMgr_IsPlayingMotion()) sky->MultiplyMotion(motion, frame);
}
