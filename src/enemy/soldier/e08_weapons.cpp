// The E08's two light guns in one pick-one compound, the jet flames on its engines, and the attack
// and feign-attack entry points that drive the guns and the aims.
#include <new>

#include "enemy/enemy.h"
#include "enemy/enemy_enums.h"
#include "enemy/soldier/e08_form.h"
#include "enemy/soldier/soldier_enums.h"
#include "enemy/weapon/weapon_compound.h"
#include "enemy/weapon/weapon_light_gun_e08.h"
#include "game/data_mgr.h"
#include "game/script_globals.h"
#include "scene/node/entity_node_binder.h"
#include "scenegfx/math/ka_matrix.h"
#include "script/constants/script_ex_param.h"
#include "vfx/effect/effect_unit_pool.h"
#include "vfx/effect/plix_effect.h"
#include "vfx/effect/plix_effect_create.h"

using namespace enemy;

namespace e08_weapons {

constexpr float kGunPause = 45.0f;
constexpr float kGunReach = 10.0f;
// Angles are integers with 0x10000 to the full turn, so this is 180 degrees.
constexpr int32_t kHalfTurn = 0x8000;
constexpr int32_t kFlameEffect = 63;
constexpr int32_t kFlameLayer = 11;
constexpr int32_t kStopBlendFrames = 10;
constexpr float kStopMotionSpeed = 0.5f;

struct FlameMount {
    int32_t node;
    KaVector position;
    SceneNodeRotation rotation;
};

// The second mount is the first with all three coordinates negated and half a turn added, so the
// two flames face opposite ways on their nodes.
const FlameMount kFlames[] = {
    {5, KaVector{1.4f, -0.5f, -3.5f, 1.0f}, SceneNodeRotation{0, 0, 0}},
    {6, KaVector{-1.4f, 0.5f, 3.5f, 1.0f}, SceneNodeRotation{0, kHalfTurn, 0}},
};

bool TurnsBodyOnFeign(int32_t mode) {
    return mode == E08_PERFORM_CAMERA_PATH_TO_CAMERA || mode == E08_PERFORM_WORLD_PATH_TO_CAMERA ||
           mode == E08_PERFORM_WORLD_PATH_TO_CAMERA_WALL;
}

// A form without an enemy counts as dead, which lets the callers skip their own null test.
bool Alive(const EnemyForm& form) {
    const Enemy* enemy = form.GetEnemy();
    return enemy != nullptr && enemy->GetHitPoints() > 0.0f;
}

}  // namespace e08_weapons

// Builds the compound with its two guns and then lights the engines. The compound is set as the
// form's weapon, so the attack methods below reach both guns through GetWeapon.
void EnemyForm_E08::CreateParts() {
    using namespace e08_weapons;
    m_Compound = new WeaponCompound(GetFormNode(), true);
    SetWeapon(m_Compound);
    KaMatrix identity, lead, second;
    KaMatrixIdentity(&identity);
    lead = identity;
    const KaVector ahead{0.0f, 0.0f, kGunReach, 1.0f};
    KaMatrixSetTranslation(&lead, &ahead);
    // The second barrel starts from an offset 10 units to the rear and is given half a turn, where
    // the lead gun only has the offset 10 units ahead.
    KaMatrix behind = identity;
    const KaVector back{0.0f, 0.0f, -kGunReach, 1.0f};
    KaMatrixSetTranslation(&behind, &back);
    KaMatrixRotateYAng(&second, &behind, kHalfTurn);
    const std::pair<int32_t, const KaMatrix*> guns[] = {{kE08LeadGunBodyPart, &lead},
                                                        {kE08SecondBarrelBodyPart, &second}};
    for (const auto& [part, offset] : guns) {
        auto* gun = new WeaponEnemyLightGunE08(this, part, *offset);
        // Both guns get the same pause and no facing check, set before the compound receives them.
        gun->m_BurstInterval = kGunPause;
        gun->m_FacingCheck = 0;
        m_Compound->AddWeapon(gun);
    }
    BindEngineEffects();
}

// Used at creation and by the script. Two script values name the bank and the effect; with fewer
// the common flame is taken.
void EnemyForm_E08::BindEngineEffects() {
    using namespace e08_weapons;
    const PlixEffectData* data = GetScriptExParamNum() < 2
                                     ? DataMgr_GetCameraMotion(kCommonEffectBank, kFlameEffect)
                                     : DataMgr_GetCameraMotion(GetScriptExParam(1), GetScriptExParam(2));
    for (const FlameMount& flame : kFlames) {
        auto* binder = new EntityNodeBinder(this, flame.node, flame.position, flame.rotation);
        PlixEffect* effect = nullptr;
        if (data != nullptr)
            PlixEffect_Create(&effect, 0, data, binder, kFlameLayer, KaVector{1.0f, 1.0f, 1.0f, 1.0f}, 0.0f);
        // An entry is added even when no effect was made, so the list keeps one slot per mount and
        // UnbindEngineEffects has to skip the nulls.
        m_EngineEffects.push_back(effect);
        // Ends this method's own reference to the binder, whether or not an effect was created
        // with it.
        binder->Release();
    }
}

void EnemyForm_E08::UnbindEngineEffects() {
    for (PlixEffect* effect : m_EngineEffects) {
        if (effect == nullptr) continue;
        // Stop comes before Release, because the release may be the last one. Clearing the list
        // afterwards makes a second call do nothing and leaves it ready for a new bind.
        effect->Stop();
        effect->Release();
    }
    m_EngineEffects.clear();
}

// Starts the guns first, then the attack state and the aims. A dead form changes nothing.
void EnemyForm_E08::StartFeignAttack() {
    if (!e08_weapons::Alive(*this)) return;
    if (Weapon* weapon = GetWeapon()) weapon->StartFeignAttack();
    SetState(EFS_ATTACKING);
    SetCannonAim(true);
    // The cannon aims in every mode, the body only in the three that lead to the camera.
    if (e08_weapons::TurnsBodyOnFeign(m_PerformMode)) SetBodyAim(true);
}

// The kind is ignored and the weapon gets 0; state and aims stay as they are.
void EnemyForm_E08::Attack(int32_t /*kind*/) {
    if (Weapon* weapon = GetWeapon()) weapon->Attack(0);
}

void EnemyForm_E08::StopFeignAttack() {
    using namespace e08_weapons;
    if (!Alive(*this)) return;
    // Both aims are switched off without asking the mode, so a mode changed during the feign
    // leaves no body aim behind.
    SetBodyAim(false);
    SetCannonAim(false);
    if (Weapon* weapon = GetWeapon()) weapon->StopFeignAttack();
    // The camera modes share action motion 5 and the wall mode has its own from the bank. In other
    // modes the running motion and its speed go on.
    KaMotion* motion = nullptr;
    if (m_PerformMode == E08_PERFORM_CAMERA_PATH_TO_CAMERA || m_PerformMode == E08_PERFORM_WORLD_PATH_TO_CAMERA)
        motion = GetActionMotion(5, -1.0f, -1, -1);
    else if (m_PerformMode == E08_PERFORM_WORLD_PATH_TO_CAMERA_WALL)
        motion = DataMgr_GetNodeMotion(kE08Bank, kE08MotionWallFly);
    else
        return;
    SetMotion(motion, kStopBlendFrames);
    // At half speed a motion of 30 frames takes 60.
    SetMotionSpeed(kStopMotionSpeed);
}
