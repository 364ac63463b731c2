/*
 * Replaces the factory's E01 and E03 forms with a probe that counts or logs ragdoll calls instead
 * of running the base code. A SoldierProbes object must exist before the enemy is created.
 */
#include "support/enemy/soldier/soldier_probe.h"

#include "enemy/soldier/e03_form.h"
#include "physics/rigid_body.h"
#include "support/enemy/factory_slots.h"

namespace testsupport {

namespace {

EnemyForm* NewE01Probe(Enemy* owner) {
    return new SoldierProbe(owner, E01Traits());
}

EnemyForm* NewE03Probe(Enemy* owner) {
    return new SoldierProbe(owner, E03Traits());
}

}  // namespace

// Drops the references held in the map and empties it before the base destructor runs, so no
// released body is left there.
SoldierProbe::~SoldierProbe() {
    for (auto& [part, body] : m_RagdollBodies)
        if (body != nullptr) body->Release();
    m_RagdollBodies.clear();
}

void SoldierProbe::SetRagdoll(bool on) {
    ragdollSwitches.push_back(on);
    m_RagdollOn = on ? 1 : 0;
}

void SoldierProbe::SetImpactRagdoll(bool on) {
    ++impactRagdolls;
    m_RagdollOn = on ? 1 : 0;
    // The count check takes one reference per stored body, so switching on twice does not grab
    // twice. Switching off leaves the body in the map.
    if (on && impactChest != nullptr && m_RagdollBodies.count(kE01PartChest) == 0) {
        impactChest->Grab();
        m_RagdollBodies[kE01PartChest] = impactChest;
    }
}

void SoldierProbe::SpawnFlyingHead() {
    ++flyingHeads;
    motionAtFlyingHead = GetBaseSlot(0).motion;
}

SoldierProbes::SoldierProbes() {
    SwapFormConstructor(ENEMY_FORM_TYPE_E01, &NewE01Probe);
    SwapFormConstructor(ENEMY_FORM_TYPE_E03, &NewE03Probe);
}

SoldierProbes::~SoldierProbes() {
    RestoreFormConstructor(ENEMY_FORM_TYPE_E01);
    RestoreFormConstructor(ENEMY_FORM_TYPE_E03);
}

}  // namespace testsupport
