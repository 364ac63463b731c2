/*
 * Implements a piece of rubble that follows a path motion with a collision body, damages the
 * players and can blow up. Its damage starts from a tuning value, and a script request may later
 * replace HP, damage and remaining mark count. Blowing up marks it destroyed and takes it out of
 * the scene, while the destructor gives back the body and the path entity.
 */
#include "objects/articles/article_rubble.h"

#include <cstring>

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

constexpr int32_t kRubbleModelBank = 27;
constexpr int32_t kRubbleModel = 0;
constexpr int32_t kRubbleShape = 13;
constexpr int32_t kRubbleFlashEffect = 424;
constexpr int32_t kRubbleFlashLayer = 11;
constexpr int32_t kRubbleBlastEffect = 253;
constexpr int32_t kRubbleBlastSound = 0x60010;  // package 6, cue 16
constexpr int32_t kRubbleDamageSource = 6;

}  // namespace

Article_Rubble::Article_Rubble(int32_t scriptId, KaMotion* path)
    : ArticleObject(scriptId, objects::ARTICLE_TYPE_RUBBLE,
                    DataMgr_CreateObject3D(kRubbleModelBank, kRubbleModel), 1, 0, 0),
      m_RubbleDamage(static_cast<float>(GetTuningInt("ARTICLE_RUBBLE_DAMAGE"))) {
    ArticleBody_FollowPath(this, path);
    // Damage starts switched off; the script can turn it on with ArticleObjectMgr_SetEnableDamage.
    SetDamageEnabled(0);
    m_Collision = ArticleBody_Create(this, ShapeLibrary_GetShape(kRubbleShape), this, 0, nullptr);
    if (m_Collision != nullptr) SetRigidBody(m_Collision->GetBody());
}

Article_Rubble::~Article_Rubble() {
    ArticleBody_Release(this, &m_Collision);
    RemovePathEntityFromScene();
}

void Article_Rubble::AttackPlayer() {
    KaMatrix world;
    GetWorldMatrix(&world);
    const KaVector at{world.m[12], world.m[13], world.m[14], 1.0f};
    KaVector screen{0.0f, 0.0f, 0.0f, 1.0f};
    // Without a game camera the screen position stays at 0, 0, 0, and the damage is dealt all the
    // same.
    if (KaCamera* camera = CameraTable_GetCamera(articles::kGameCameraSlot)) {
        camera->WorldToScreen(&at, &screen, CameraTable_GetScreen(articles::kGameCameraSlot));
    }
    const float position[4] = {screen.x, screen.y, screen.z, screen.w};
    PlayerMgr_DamagePlayer(articles::kBothPlayers, -1, kRubbleDamageSource, ArticleTruncateToInt(m_RubbleDamage), 0,
                           position, 0, 1.0f);
}

void Article_Rubble::Explode() {
    // A second call (a mark defeated in the frame it blew up) must not blow it up twice.
    if (IsDestroyed()) return;
    // If attack is off, the explode type is the null one or the energy wave source is 0, the
    // rubble vanishes without flash, blast or sound, but is still destroyed below.
    if (IsAttackEnabled() && GetExplodeType() != objects::ARTICLE_EXPLODE_TYPE_NULL &&
        GetEnergyWaveSource() != 0) {
        KaMatrix at;
        GetBodyOrWorldMatrix(&at);
        ArticleBlast flash;
        flash.effect = DataMgr_GetCameraMotion(kCommonEffectBank, kRubbleFlashEffect);
        flash.layer = kRubbleFlashLayer;
        flash.startScale = 1.0f;
        ArticleBlast_Spawn(at, flash);
        ArticleBlast blast;
        blast.effect = DataMgr_GetCameraMotion(kCommonEffectBank, kRubbleBlastEffect);
        blast.driftEntity = this;
        ArticleBlast_Spawn(at, blast);
        KaMatrix world;
        GetWorldMatrix(&world);
        ArticleBlast_PlaySound(kRubbleBlastSound, KaVector{world.m[12], world.m[13], world.m[14], 1.0f});
    }
    // Sets the flag that the guard at the top tests; the manager's Main later releases the article
    // because of it.
    SetDestroyed();
    RemoveFromScene();
}

void Article_Rubble::OnAttackMarkDefeated(int32_t, E_RAYCAST_TYPE, const Contact&, const ShotHitInfo&) {
    // Only the count goes down here; the explosion is not started from this method.
    SetRemainingMarkCount(GetRemainingMarkCount() - 1);
}

void Article_Rubble::CallProc(int32_t proc) {
    if (proc != objects::ARTICLE_PROC_INIT_PARAM) return;
    // Parameters are numbered from 1 and each is optional from the end: with two given, HP and
    // damage change and the mark count stays.
    const int32_t count = GetScriptExParamNum();
    if (count >= 1) SetHp(static_cast<float>(GetScriptExParam(1)));
    if (count >= 2) m_RubbleDamage = static_cast<float>(GetScriptExParam(2));
    if (count >= 3) SetRemainingMarkCount(GetScriptExParam(3));
}
