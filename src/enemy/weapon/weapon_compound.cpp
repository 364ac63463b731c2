/*
 * Fans each weapon command out to a list of member weapons, so a caller can drive several guns as
 * one. A command reaches the members listed at that moment, and settings such as target and power
 * are not replayed to members added later. Release empties the list, after which commands reach no
 * weapon.
 */
#include "enemy/weapon/weapon_compound.h"

#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/math/ka_random.h"

WeaponCompound::WeaponCompound(SceneNode* parent, bool attackOneMember)
    : SceneObj("WeaponCompound"), m_AttackOne(attackOneMember) {
    if (parent == nullptr) return;
    KaMatrix identity;
    KaMatrixIdentity(&identity);
    auto* node = new SceneNode(parent, identity);
    node->Attach(this);
    node->Release();
    // Gives up the creator's reference now that the node has taken its own. The qualified name
    // matters: a plain Release() would run this class's override and take the compound off its new
    // node.
    Grabable::Release();
}

void WeaponCompound::AddWeapon(Weapon* weapon) {
    if (weapon != nullptr) m_Weapons.push_back(weapon);
}

void WeaponCompound::Release() {
    for (Weapon* weapon : m_Weapons) weapon->Release();
    m_Weapons.clear();
    RemoveFromScene();
}

void WeaponCompound::StartFeignAttack() {
    for (Weapon* weapon : m_Weapons) weapon->StartFeignAttack();
}

void WeaponCompound::StopFeignAttack() {
    for (Weapon* weapon : m_Weapons) weapon->StopFeignAttack();
}

void WeaponCompound::Attack(int32_t kind) {
    if (m_Weapons.empty()) return;
    if (!m_AttackOne) {
        for (Weapon* weapon : m_Weapons) weapon->Attack(kind);
        return;
    }
    const size_t count = m_Weapons.size();
    // Three members give an index from 0 to 2; a single member is taken without a random draw.
    const size_t pick = count >= 2 ? static_cast<size_t>(KaMathRandInt(static_cast<int32_t>(count))) : 0;
    m_Weapons[pick]->Attack(kind);
}

void WeaponCompound::SetTargetPlayer(int32_t player) {
    for (Weapon* weapon : m_Weapons) weapon->SetTargetPlayer(player);
}

void WeaponCompound::SetAttackPower(float power) {
    for (Weapon* weapon : m_Weapons) weapon->SetAttackPower(power);
}

void WeaponCompound::SetTargetPoint(float x, float y) {
    for (Weapon* weapon : m_Weapons) weapon->SetTargetPoint(x, y);
}

void WeaponCompound::SpareHook(int32_t value) {
    for (Weapon* weapon : m_Weapons) weapon->SpareHook(value);
}

void WeaponCompound::SetFeignAttackSeEnabled(bool enabled) {
    m_FeignAttackSe = enabled;
    for (Weapon* weapon : m_Weapons) weapon->SetFeignAttackSeEnabled(enabled);
}
