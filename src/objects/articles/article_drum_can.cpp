/*
 * Carries a drum along a path, lets hits shake it and turns its place on the screen into the
 * player or players it damages. The constructor takes the damage from the tuning, and CallProc may
 * then replace it and set the hit points. Update advances the shake that OnHitReaction starts.
 * AttackPlayer projects the world position through the game camera, and Explode ends the drum with
 * or without a blast.
 */
#include "objects/articles/article_drum_can.h"

#include <cstring>

#include "app/frame_timer.h"
#include "game/data_mgr.h"
#include "game/script_globals.h"
#include "objects/articles/article_blast.h"
#include "objects/articles/article_body.h"
#include "objects/articles/article_constants.h"
#include "physics/rigid_body.h"
#include "physics/shape_library.h"
#include "player/player_mgr_services.h"
#include "scene/camera/cam_screen_table_services.h"
#include "scenegfx/camera/ka_camera.h"
#include "script/constants/script_ex_param.h"
#include "vfx/effect/effect_unit_pool.h"

namespace {

constexpr int32_t kDrumModelBank = 93;
constexpr int32_t kDrumModel = 1;
constexpr int32_t kDrumShape = 10;
constexpr int32_t kDrumBlastEffect = 253;
constexpr int32_t kDrumBlastSound = 0x3000A;  // package 3, cue 10
constexpr int32_t kDrumDamageSource = 6;
constexpr float kDrumLeftLimit = 540.0f;
constexpr float kDrumRightLimit = 740.0f;

}  // namespace

Article_DrumCan::Article_DrumCan(int32_t scriptId, KaMotion* path)
    : ArticleObject(scriptId, objects::ARTICLE_TYPE_DRUMCAN,
                    DataMgr_CreateObject3D(kDrumModelBank, kDrumModel), 1, 0, 0),
      m_DrumDamage(static_cast<float>(GetTuningInt("ARTICLE_DRUMCAN_DAMAGE"))) {
    ArticleBody_FollowPath(this, path);
    m_Collision = ArticleBody_Create(this, ShapeLibrary_GetShape(kDrumShape), this, 0, nullptr);
    // The body is optional: when no collision could be created, the drum still follows its path
    // without a rigid body.
    if (m_Collision != nullptr) SetRigidBody(m_Collision->GetBody());
}

Article_DrumCan::~Article_DrumCan() {
    ArticleBody_Release(this, &m_Collision);
    RemovePathEntityFromScene();
}

// The limits are fixed screen coordinates and do not scale with the screen width. Both are
// inclusive, so 540 hits player 0 alone, 541 hits both and 740 hits player 1 alone.
int32_t Article_DrumCan::PlayerForScreenX(float x) {
    if (x <= kDrumLeftLimit) return 0;
    if (x >= kDrumRightLimit) return 1;
    return articles::kBothPlayers;
}

void Article_DrumCan::Update() {
    ArticleObject::Update();
    // This runs even when the base update has just destroyed the drum.
    m_Shake.Update(this, FrameTimer_GetDeltaGS());
}

void Article_DrumCan::OnHitReaction(const Contact& contact) {
    m_Shake.Start(contact);
}

void Article_DrumCan::AttackPlayer() {
    KaMatrix world;
    GetWorldMatrix(&world);
    const KaVector at{world.m[12], world.m[13], world.m[14], 1.0f};
    KaVector screen{0.0f, 0.0f, 0.0f, 1.0f};
    // Without a camera the screen point stays at x 0, so the damage goes to player 0.
    if (KaCamera* camera = CameraTable_GetCamera(articles::kGameCameraSlot)) {
        camera->WorldToScreen(&at, &screen, CameraTable_GetScreen(articles::kGameCameraSlot));
    }
    const float position[4] = {screen.x, screen.y, screen.z, screen.w};
    PlayerMgr_DamagePlayer(PlayerForScreenX(screen.x), -1, kDrumDamageSource,
                           ArticleTruncateToInt(m_DrumDamage), 0, position, 0, 1.0f);
}

void Article_DrumCan::Explode() {
    // A second call (a shot in the frame it blew up) must not blow it up twice.
    if (IsDestroyed()) return;
    // The sound belongs to the blast here, so a drum that fails one of these tests disappears
    // silently. The matrix is read before the drum leaves the scene.
    if (IsAttackEnabled() && GetExplodeType() != objects::ARTICLE_EXPLODE_TYPE_NULL &&
        GetEnergyWaveSource() != 0) {
        KaMatrix at;
        GetBodyOrWorldMatrix(&at);
        ArticleBlast blast;
        blast.effect = DataMgr_GetCameraMotion(kCommonEffectBank, kDrumBlastEffect);
        blast.driftEntity = this;
        ArticleBlast_Spawn(at, blast);
        ArticleBlast_PlaySound(kDrumBlastSound, KaVector{at.m[12], at.m[13], at.m[14], 1.0f});
    }
    SetDestroyed();
    RemoveFromScene();
}

void Article_DrumCan::OnAttackMarkDefeated(int32_t, E_RAYCAST_TYPE, const Contact&, const ShotHitInfo&) {
    SetRemainingMarkCount(GetRemainingMarkCount() - 1);
}

void Article_DrumCan::CallProc(int32_t proc) {
    // The base class is not called, so other requests have no effect on a drum. With a single
    // parameter the hit points change and the damage keeps its tuning value.
    if (proc != objects::ARTICLE_PROC_INIT_PARAM) return;
    const int32_t count = GetScriptExParamNum();
    if (count >= 1) SetHp(static_cast<float>(GetScriptExParam(1)));
    if (count >= 2) m_DrumDamage = static_cast<float>(GetScriptExParam(2));
}
