/*
 * Runs a mothership core from its appearance to its broken state. The constructor hangs the
 * article on a path carrier and adds its collision, effect and gun. A break arrives in two ways:
 * the script calls it at once through CallProc, while a defeated attack mark sets m_BreakPending
 * for the next Update. Both meet in BreakCore, which damages the mothership, removes the marks and
 * calls Explode. m_CoreState decides whether Explode still has anything to show.
 */
#include "objects/articles/article_core.h"

#include <cstring>

#include "enemy/boss/mothership_services.h"
#include "enemy/weapon/weapon_light_gun_core.h"
#include "game/data_mgr.h"
#include "game/script_globals.h"
#include "objects/articles/article_blast.h"
#include "objects/articles/article_body.h"
#include "objects/object_helpers.h"
#include "physics/rigid_body.h"
#include "physics/shape_library.h"
#include "scene/camera/cam_ctrl_services.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/entity_node_binder.h"
#include "scene/node/scene_node.h"
#include "vfx/effect/effect_unit_pool.h"
#include "vfx/effect/plix_effect.h"
#include "vfx/effect/plix_effect_create.h"

namespace {

// Bank 100 also holds the mothership.
constexpr int32_t kCoreModelBank = 100;
constexpr int32_t kSmallCoreModel = 2;
constexpr int32_t kBigCoreModel = 3;
constexpr int32_t kSmallCoreShape = 15;
constexpr int32_t kBigCoreShape = 16;
constexpr int32_t kCoreEffectLayer = 11;
constexpr int32_t kCoreIdleEffect = 108;
constexpr int32_t kBigCoreIdleEffect = 290;
constexpr int32_t kCoreAppearEffect = 291;
constexpr int32_t kCoreBreakEffect = 289;
constexpr int32_t kCoreBreakSound = 0x3000C;  // package 3, cue 12
constexpr float kCoreBreakLightFrames = 40.0f;
constexpr uint32_t kCoreBreakLightColor = 0xFF0000;
constexpr float kCoreBreakLightFalloffStart = 4.0f;
constexpr float kCoreBreakLightFalloffEnd = 6.0f;
constexpr int32_t kCoreShakeParameter = 512;
constexpr int32_t kCoreShakeKind = 6;

// Any other type is treated as a big core when the model, shape and starting effect are chosen.
bool IsSmallCore(int32_t type) { return type == objects::ARTICLE_TYPE_SMALL_CORE; }

}  // namespace

Article_Core::Article_Core(int32_t scriptId, KaMotion* path, int32_t type)
    : ArticleObject(scriptId, type,
                    DataMgr_CreateObject3D(kCoreModelBank, IsSmallCore(type) ? kSmallCoreModel : kBigCoreModel), 1, 0,
                    1),
      m_CoreType(type) {
    // Without a scene root there is no carrier and no gun, so the methods below test for both
    // before using them.
    SceneNode* root = SceneMgr_GetRootNode();
    if (root != nullptr) {
        // The path carries the core, but its end ends nothing: no life timer.
        CreatePathEntity(root, path);
        if (IsSmallCore(type)) SetCoreEffect(kCoreIdleEffect);
        EntityNodeBinder* binder = NewEntityNodeBinder(GetPathEntity(), 0);
        binder->Attach(this);
        binder->Release();  // the path carrier's node keeps it
    }
    m_Collision = ArticleBody_Create(this, ShapeLibrary_GetShape(IsSmallCore(type) ? kSmallCoreShape : kBigCoreShape),
                                     this, 0, nullptr);
    if (m_Collision != nullptr) SetRigidBody(m_Collision->GetBody());
    // The effect sits on the path carrier, so this must come after CreatePathEntity.
    if (!IsSmallCore(type)) SetCoreEffect(kBigCoreIdleEffect);
    if (root != nullptr) {
        m_LightGunCore = new WeaponEnemyLightGunCore(this);
        // The gun hangs under the scene root and not under the core, so it does not leave the
        // scene with the core; the destructor has to remove it.
        SceneNode* node = NewSceneNode(root);
        node->Attach(m_LightGunCore);
        node->Release();  // the root keeps it
    }
    // Both parameters are optional: a script that gives one sets the damage share and leaves the
    // floor at 0.
    const int32_t params = GetScriptExParamNum();
    if (params >= 1) m_DamagePercent = GetExParamNumber(1);
    if (params >= 2) m_DamageFloorPercent = GetExParamNumber(2);
}

Article_Core::~Article_Core() {
    RemovePathEntityFromScene();
    // Removal from the scene comes before the release, while this object's own reference still
    // keeps the gun alive. The effect below follows the same order.
    if (m_LightGunCore != nullptr) m_LightGunCore->RemoveFromScene();
    GrabablePtr_Reset(&m_LightGunCore);
    if (m_CoreEffect != nullptr) m_CoreEffect->RemoveFromScene();
    GrabablePtr_Reset(&m_CoreEffect);
    ArticleBody_Release(this, &m_Collision);
}

// The new effect is created before the old one is removed. Without a carrier no new one is made,
// but the old one still goes and m_CoreEffect ends up null.
void Article_Core::SetCoreEffect(int32_t item) {
    // Finished instances are erased by the effect's own per-frame pass; nothing to switch on.
    PlixEffect* effect = nullptr;
    if (EntityObj* path = GetPathEntity(); path != nullptr && path->GetNode() != nullptr) {
        EntityNodeBinder* binder = NewEntityNodeBinder(path, 0);
        PlixEffect_Create(&effect, 0, DataMgr_GetCameraMotion(kCommonEffectBank, item), binder, kCoreEffectLayer,
                          KaVector{1.0f, 1.0f, 1.0f, 1.0f}, 0.0f);
        binder->Release();  // the carrier's node keeps it
    }
    if (m_CoreEffect != nullptr) m_CoreEffect->RemoveFromScene();
    GrabablePtr_Reset(&m_CoreEffect);
    // The member takes over the reference, which the next call or the destructor gives up.
    m_CoreEffect = effect;
}

void Article_Core::Update() {
    ArticleObject::Update();
    if (m_BreakPending != 0) {
        // Because this is a flag and not a count, several marks defeated between two updates cause
        // one break and one share of damage.
        m_BreakPending = 0;
        BreakCore();
    }
}

void Article_Core::OnAttackMarkDefeated(int32_t, E_RAYCAST_TYPE, const Contact&, const ShotHitInfo&) {
    // BreakCore removes the attack marks, so it is left to Update and does not run inside a mark's
    // own callback. The camera shake below starts at once, and only on this route: a break ordered
    // by the script has none.
    m_BreakPending = 1;
    // The vector carries frequency, amplitude and attenuation in x, y and z; the duration in
    // frames is passed separately.
    const KaVector shake{static_cast<float>(GetTuningInt("CORE_ATTACKMARK_CAM_SHAKE_FREQUENCY")),
                         GetTuningNumber("CORE_ATTACKMARK_CAM_SHAKE_AMPLITUDE"),
                         GetTuningNumber("CORE_ATTACKMARK_CAM_SHAKE_ATTENUATION"), 1.0f};
    CamCtrlMgr_SetShake(&shake, GetTuningNumber("CORE_ATTACKMARK_CAM_SHAKE_FRAME"), kCoreShakeParameter,
                        kCoreShakeKind, 0.0f);
}

void Article_Core::CallProc(int32_t proc) {
    switch (proc) {
        case objects::ARTICLE_PROC_START_ATTACK:
            if (m_LightGunCore != nullptr) m_LightGunCore->Charge();
            break;
        case objects::ARTICLE_PROC_CORE_APPEAR:
            // The state is set whatever it was before, so a core shown again after a break can run
            // Explode once more.
            m_CoreState = kCoreAppeared;
            SetMotionSpeed(1.0f);
            SetCoreEffect(kCoreAppearEffect);
            break;
        case objects::ARTICLE_PROC_CORE_BROKEN:
            BreakCore();
            break;
        default:
            break;
    }
}

void Article_Core::BreakCore() {
    // Both percentages come from the script parameters read in the constructor and are 0 where the
    // script gave none.
    MotherShip_ApplyDamagePercent(m_DamagePercent, m_DamageFloorPercent);
    RemoveAttackMarks(true);
    Explode();
}

void Article_Core::Explode() {
    // A broken core stays listed with no HP: later shots and wave frames reach here again.
    if (m_CoreState == kCoreBroken) return;
    SceneNode* root = SceneMgr_GetRootNode();
    // A failed test skips only the effect and the sound; the state and the looping effect at the
    // end change either way.
    if (IsAttackEnabled() && GetExplodeType() != objects::ARTICLE_EXPLODE_TYPE_NULL && GetEnergyWaveSource() != 0 &&
        root != nullptr) {
        KaMatrix at;
        // Elements 8 to 10 hold the z axis and 12 to 14 the position: a body at (10, 0, 5) with z
        // axis (0, 0, 1) puts the effect at (10, 0, 6).
        GetBodyOrWorldMatrix(&at);
        // One unit along its own z axis.
        at.m[12] += at.m[8];
        at.m[13] += at.m[9];
        at.m[14] += at.m[10];
        SceneNode* node = NewSceneNodeWithMatrix(root, at);
        PlixEffect* effect = PlixEffect_Create(nullptr, 0, DataMgr_GetCameraMotion(kCommonEffectBank, kCoreBreakEffect),
                                               node, kCoreEffectLayer, KaVector{1.0f, 1.0f, 1.0f, 1.0f}, 0.0f);
        node->Release();  // the root keeps it
        if (effect != nullptr)
            effect->SetBlastLight(1, kCoreBreakLightFrames, kCoreBreakLightColor, kCoreBreakLightFalloffStart,
                                  kCoreBreakLightFalloffEnd);
        // The sound is placed at the core's own position, without the one-unit shift given to the
        // effect.
        KaMatrix world;
        GetWorldMatrix(&world);
        ArticleBlast_PlaySound(kCoreBreakSound, KaVector{world.m[12], world.m[13], world.m[14], 1.0f});
    }
    m_CoreState = kCoreBroken;
    // Both sizes end on the effect a small core starts with, so a big core changes its look here
    // for good unless it is shown again.
    SetCoreEffect(kCoreIdleEffect);
}
