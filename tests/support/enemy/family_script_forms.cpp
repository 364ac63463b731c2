/*
 * Supplies the constructors that build the recording script forms, and the soldier overrides that
 * store their latest arguments and count calls. Registration goes through the constructor swap, so
 * RestoreFormConstructor can undo it.
 */
#include "support/enemy/family_script_forms.h"

#include "enemy/enemy.h"
#include "enemy/enemy_form_factory.h"
#include "support/enemy/factory_slots.h"

namespace testsupport {

namespace {

int32_t OwnerType(Enemy* owner) {
    // A form made without an owner gets type 0.
    return owner != nullptr ? owner->GetTypeId() : 0;
}

EnemyForm* MakeSoldierScriptForm(Enemy* owner) {
    return new SoldierScriptForm(owner, OwnerType(owner));
}

EnemyForm* MakeTransporterScriptForm(Enemy* owner) {
    return new TransporterScriptForm(owner, OwnerType(owner));
}

}  // namespace

void SoldierScriptForm::SetThrowPivot(float x, float y, float z) {
    pivot[0] = x, pivot[1] = y, pivot[2] = z;
    ++pivotCalls;
}

void SoldierScriptForm::EnableRagdoll(bool enable, float mass, float jointValue) {
    ragdoll = enable;
    ragdollMass = mass;
    ragdollJoint = jointValue;
    // Switching off counts as well; the fields above hold the last call.
    ++ragdollCalls;
}

void RegisterSoldierScriptForm(int32_t type) {
    SwapFormConstructor(type, MakeSoldierScriptForm);
}

void RegisterTransporterScriptForm(int32_t type) {
    SwapFormConstructor(type, MakeTransporterScriptForm);
}

}  // namespace testsupport
