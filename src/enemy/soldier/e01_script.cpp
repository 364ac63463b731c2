#include "enemy/soldier/e01_script.h"

#include "enemy/enemy.h"
#include "enemy/enemy_form.h"
#include "enemy/script/enemy_script_targets.h"
#include "script/api/checked_number.h"

namespace {

// The first live enemy's soldier controls; null without one or for another form.
E01ScriptControls* Controls(Enemy& enemy) {
    return dynamic_cast<E01ScriptControls*>(enemy.GetForm());
}

}  // namespace

void E01Form_SetThrowPivotPoint(int32_t id, float x, float y, float z) {
    // The point becomes the pin of the ragdoll's joint: one coordinate that is no usable number
    // would turn the whole pose to NaN for good, so the call is refused and the old point kept.
    constexpr const char* kName = "EnemyE01SetThrowPivotPoint";
    constexpr double kLimit = kE01ThrowPivotLimit;
    if (!AcceptNumber(x, -kLimit, kLimit, {kName, "x"}) || !AcceptNumber(y, -kLimit, kLimit, {kName, "y"}) ||
        !AcceptNumber(z, -kLimit, kLimit, {kName, "z"}))
        return;
    enemy_script::Act(id, enemy_script::Target::First, [=](Enemy& e) {
        if (E01ScriptControls* controls = Controls(e)) controls->SetThrowPivot(x, y, z);
    });
}

void E01Form_EnableRagdoll(int32_t id, bool enable, float mass, float jointValue) {
    enemy_script::Act(id, enemy_script::Target::First, [=](Enemy& e) {
        if (E01ScriptControls* controls = Controls(e)) controls->EnableRagdoll(enable, mass, jointValue);
    });
}
