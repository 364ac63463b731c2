/*
 * Hangs weapons on body parts and carries one real shot from aim to launch. PrepareRealShot
 * settles aim, victim and damage, then hands them to PrepareFixedRealShot, which guns with fixed
 * values call directly. The resulting RealShot owns a node reference that LaunchRealShot must
 * consume.
 */
#include "enemy/weapon/weapon_real_shot.h"

#include "enemy/enemy_form.h"
#include "enemy/weapon/light_gun_aim.h"
#include "enemy/weapon/weapon_power.h"
#include "game/script_globals.h"
#include "scene/camera/cam_ctrl_services.h"
#include "scene/entity/entity_obj.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/entity_node_binder.h"
#include "scenegfx/math/ka_matrix.h"
#include "script/api/checked_number.h"

void AttachWeaponToBodyPart(SceneObj* weapon, EnemyForm* form, int32_t bodyPart, const KaMatrix& offset) {
    EntityObj* entity = form != nullptr ? form->GetEntity(bodyPart) : nullptr;
    // Without a node to hang on, a released binder would destroy the weapon its form still holds.
    if (entity == nullptr || entity->GetNode() == nullptr) return;
    KaMatrix partOffset;
    form->GetBodyPartOffsetMatrix(&partOffset, bodyPart);
    KaMatrix local;
    KaMatrixMultiplyAffine(&local, &offset, &partOffset);
    auto* binder = new EntityNodeBinder(entity, form->GetBodyPartNode(bodyPart), local);
    binder->Attach(weapon);
    // Only after the attach may the creating reference go, since the binder then keeps the weapon.
    weapon->Release();
    binder->Release();
}

RealShot PrepareRealShot(SceneNode* weaponNode, EnemyForm* form, const KaVector& targetPoint, int32_t targetPlayer,
                         float power, SideCounters& counters) {
    // Settled first because the victim may be derived from this same point.
    const KaVector aim = IsTargetPointSet(targetPoint) ? targetPoint : PickRandomTargetPoint(counters);
    const Enemy* enemy = form != nullptr ? form->GetEnemy() : nullptr;
    return PrepareFixedRealShot(weaponNode, aim, VictimForAimPoint(targetPlayer, aim),
                                static_cast<int32_t>(GetWeaponAttackPower(power, enemy, form)));
}

RealShot PrepareFixedRealShot(SceneNode* weaponNode, const KaVector& aim, int32_t player, int32_t damage) {
    RealShot shot{};
    shot.aim = aim;
    KaMatrix world, view;
    KaMatrixIdentity(&world);
    KaMatrixIdentity(&view);
    // Without a weapon node the world matrix stays identity, so the frame is the view matrix
    // alone.
    if (weaponNode != nullptr) world = weaponNode->GetWorldMatrix();
    CamCtrlMgr_GetViewMatrix(&view);
    KaMatrixMultiplyAffine(&shot.cameraFrame, &world, &view);
    SceneNode* cameraNode = SceneMgr_GetCameraNode();
    shot.node = cameraNode != nullptr ? new SceneNode(cameraNode, shot.cameraFrame) : nullptr;
    shot.player = player;
    shot.damage = damage;
    return shot;
}

void LaunchRealShot(RealShot& shot, SceneObj* bullet) {
    if (shot.node != nullptr) {
        // The node takes the bullet before its own creating reference is dropped. Clearing the
        // pointer keeps a second launch from releasing it again.
        shot.node->Attach(bullet);
        shot.node->Release();
        shot.node = nullptr;
    }
    // Runs with or without a node, so the caller must not use the bullet afterwards unless it
    // holds its own reference.
    bullet->Release();
}

int32_t ExParamShotDamage(int32_t fallback, const char* gun) {
    return CheckedInt(GetExParamNumber(1), INT32_MIN, INT32_MAX, fallback, {gun, "EX_PARAM1 damage"});
}
