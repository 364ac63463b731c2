// WeaponCompound: a weapon made of member weapons on a node of its own. Every command goes to each
// member in list order, except that a pick-one compound sends each attack to one member chosen at
// random (the E08 and EvilValorin forms); a pass-all compound (E06) attacks with all of them.
#pragma once

#include <vector>

#include "enemy/weapon/weapon.h"
#include "scene/node/scene_obj.h"

class SceneNode;

class WeaponCompound : public SceneObj, public Weapon {
public:
    // Makes its node under `parent` and attaches to it; the node holds the only reference. Without
    // a parent the creator keeps its reference and no node is made.
    WeaponCompound(SceneNode* parent, bool attackOneMember);

    // The compound does not own its members; Release releases them with it.
    void AddWeapon(Weapon* weapon);
    const std::vector<Weapon*>& GetMembers() const { return m_Weapons; }

    // Releases every member, empties the list, then leaves the scene.
    void Release() override;
    void StartFeignAttack() override;
    void StopFeignAttack() override;
    // An empty compound does nothing.
    void Attack(int32_t kind) override;
    void SetTargetPlayer(int32_t player) override;
    void SetAttackPower(float power) override;
    void SetTargetPoint(float x, float y) override;
    void SpareHook(int32_t value) override;
    void SetFeignAttackSeEnabled(bool enabled) override;
    bool IsFeignAttackSeEnabled() const { return m_FeignAttackSe; }

private:
    std::vector<Weapon*> m_Weapons;
    bool m_AttackOne;
    bool m_FeignAttackSe = false;
};
