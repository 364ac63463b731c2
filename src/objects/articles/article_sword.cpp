/*
 * Puts a model with a glow and a collision body on a path, and handles its hits, its attack and
 * its end. A hit goes through OnHitReaction into the shake, which Update then advances each frame.
 * AttackPlayer projects the world position to the screen and lets the horizontal coordinate choose
 * who is hurt. Explode spawns the optional burst, then marks the object destroyed and takes it out
 * of the scene; that mark makes repeated calls harmless.
 */
#include "objects/articles/article_sword.h"

#include <cstring>

#include "app/frame_timer.h"
#include "game/data_mgr.h"
#include "game/screen_layout.h"
#include "game/script_globals.h"
#include "objects/articles/article_blast.h"
#include "objects/articles/article_body.h"
#include "objects/articles/article_constants.h"
#include "objects/object_helpers.h"
#include "physics/rigid_body.h"
#include "physics/shape_library.h"
#include "player/player_mgr_services.h"
#include "scene/camera/cam_screen_table_services.h"
#include "scene/node/entity_node_binder.h"
#include "scene/node/scene_node.h"
#include "scenegfx/camera/ka_camera.h"
#include "script/constants/script_ex_param.h"
#include "vfx/effect/effect_unit_pool.h"
#include "vfx/effect/plix_effect_create.h"

namespace {

constexpr int32_t kSwordModelBank = 147;
constexpr int32_t kSwordModel = 15;
constexpr int32_t kSwordShape = 37;
constexpr int32_t kSwordGlowEffect = 116;
constexpr int32_t kSwordGlowLayer = 11;
constexpr float kSwordGlowScale = 3.0f;
constexpr float kSwordGlowOffsetZ = -0.2f;
// A quarter of the 65536 units that make a full turn.
constexpr uint16_t kQuarterTurn = 0x4000;
constexpr int32_t kSwordBlastEffect = 253;
constexpr int32_t kSwordBlastSound = 0x3000A;  // package 3, cue 10
constexpr int32_t kSwordDamageSource = 6;
// The limits leave a band 200 wide around 640 in which neither side is clearly meant.
constexpr float kSwordLeftLimit = 540.0f;
constexpr float kSwordRightLimit = 740.0f;

}  // namespace

// The damage starts from the tuning value, so it is valid even if CallProc never supplies another.
// The path is set up first, and the glow is made only if the object has a node by then.
Article_Sword::Article_Sword(int32_t scriptId, KaMotion* path)
    : ArticleObject(scriptId, objects::ARTICLE_TYPE_SWORD,
                    DataMgr_CreateObject3D(kSwordModelBank, kSwordModel), 1, 0, 0),
      m_SwordDamage(static_cast<float>(GetTuningInt("ARTICLE_SWORD_DAMAGE"))) {
    ArticleBody_FollowPath(this, path);
    if (GetNode() != nullptr) {
        Angle16 turn;
        MakeAngle16(&turn, kQuarterTurn, 0, 0);
        EntityNodeBinder* binder = NewEntityNodeBinderWithOffset(
            this, 0, KaVector{0.0f, 0.0f, kSwordGlowOffsetZ, 1.0f}, SceneNodeRotation{turn.x, turn.y, turn.z});
        // The effect is created while this function still holds its own reference to the binder,
        // so the Release has to come after it.
        m_Glow = PlixEffect_Create(nullptr, 0, DataMgr_GetCameraMotion(kCommonEffectBank, kSwordGlowEffect), binder,
                                   kSwordGlowLayer, KaVector{kSwordGlowScale, kSwordGlowScale, kSwordGlowScale, 1.0f},
                                   0.0f);
        binder->Release();  // the sword's node keeps it
    }
    m_Collision = ArticleBody_Create(this, ShapeLibrary_GetShape(kSwordShape), this, 0, nullptr);
    // The collision can be null, and then no rigid body is set.
    if (m_Collision != nullptr) SetRigidBody(m_Collision->GetBody());
}

// Undoes the constructor in reverse order: the body goes before the path entity that carried it.
// The glow is not released here because m_Glow holds no reference.
Article_Sword::~Article_Sword() {
    ArticleBody_Release(this, &m_Collision);
    RemovePathEntityFromScene();
}

// The limits themselves belong to the sides: 540 gives player 0, 541 gives both and 740 gives
// player 1.
int32_t Article_Sword::PlayerForScreenX(float x) {
    if (x <= kSwordLeftLimit) return 0;
    if (x >= kSwordRightLimit) return 1;
    return articles::kBothPlayers;
}

void Article_Sword::Update() {
    ArticleObject::Update();
    // Runs after the base update, so the shake's matrix is the last one this method writes to
    // model node 0.
    m_Shake.Update(this, FrameTimer_GetDeltaGS());
}

void Article_Sword::OnHitReaction(const Contact& contact) {
    m_Shake.Start(contact);
}

void Article_Sword::AttackPlayer() {
    KaMatrix world;
    GetWorldMatrix(&world);
    const KaVector at{world.m[12], world.m[13], world.m[14], 1.0f};
    // Without a camera the point stays at 0, 0, and PlayerForScreenX then picks player 0.
    KaVector screen{0.0f, 0.0f, 0.0f, 1.0f};
    if (KaCamera* camera = CameraTable_GetCamera(articles::kGameCameraSlot)) {
        camera->WorldToScreen(&at, &screen, CameraTable_GetScreen(articles::kGameCameraSlot));
    }
    // The same screen point that chose the player is passed on as the position of the hit.
    const float position[4] = {screen.x, screen.y, 0.0f, 1.0f};
    PlayerMgr_DamagePlayer(PlayerForScreenX(screen.x), -1, kSwordDamageSource, ArticleTruncateToInt(m_SwordDamage),
                           0, position, 0, 1.0f);
}

// Moves the path entity's node and not the sword's own, because the sword is carried by the path.
// Without a path entity or its node nothing happens.
void Article_Sword::SetStartPos(const KaVector& point) {
    EntityObj* path = GetPathEntity();
    if (path != nullptr && path->GetNode() != nullptr) path->GetNode()->SetPosition(point);
}

void Article_Sword::Explode() {
    // A second call (a shot in the frame it burst) must not burst it twice.
    if (IsDestroyed()) return;
    if (IsAttackEnabled() && GetExplodeType() != objects::ARTICLE_EXPLODE_TYPE_NULL &&
        GetEnergyWaveSource() != 0) {
        // The burst is placed by the body's matrix where there is one, while the sound below uses
        // the translation of the entity's world matrix. Both are read before the sword leaves the
        // scene.
        KaMatrix at;
        GetBodyOrWorldMatrix(&at);
        ArticleBlast blast;
        blast.effect = DataMgr_GetCameraMotion(kCommonEffectBank, kSwordBlastEffect);
        blast.driftEntity = this;
        ArticleBlast_Spawn(at, blast);
        KaMatrix world;
        GetWorldMatrix(&world);
        ArticleBlast_PlaySound(kSwordBlastSound, KaVector{world.m[12], world.m[13], world.m[14], 1.0f});
    }
    // Outside the condition, so a sword that may not burst still goes away. The mark is what the
    // check at the top tests on a second call.
    SetDestroyed();
    RemoveFromScene();
}

// Lowers the count by one for any mark, whatever its part or kind; nothing is destroyed here.
void Article_Sword::OnAttackMarkDefeated(int32_t, E_RAYCAST_TYPE, const Contact&, const ShotHitInfo&) {
    SetRemainingMarkCount(GetRemainingMarkCount() - 1);
}

void Article_Sword::CallProc(int32_t proc) {
    if (proc != objects::ARTICLE_PROC_INIT_PARAM) return;
    // Parameters count from 1 and are taken as far as they go: one sets the HP and leaves the
    // tuning damage, two replace both, none changes nothing.
    const int32_t count = GetScriptExParamNum();
    if (count >= 1) SetHp(static_cast<float>(GetScriptExParam(1)));
    if (count >= 2) m_SwordDamage = static_cast<float>(GetScriptExParam(2));
}
