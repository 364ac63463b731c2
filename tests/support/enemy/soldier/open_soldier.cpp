/*
 * Makes the enemy factory build OpenSoldier for types E01 and E03 while an OpenSoldiers object
 * lives. Both types share the one class and differ only in the traits passed in. Create the guard
 * before the enemy, since existing forms are not changed.
 */
#include "support/enemy/soldier/open_soldier.h"

#include "enemy/soldier/e03_form.h"
#include "support/enemy/factory_slots.h"

namespace testsupport {

namespace {

EnemyForm* NewOpenE01(Enemy* owner) {
    return new OpenSoldier(owner, E01Traits());
}

EnemyForm* NewOpenE03(Enemy* owner) {
    return new OpenSoldier(owner, E03Traits());
}

}  // namespace

OpenSoldiers::OpenSoldiers() {
    SwapFormConstructor(ENEMY_FORM_TYPE_E01, &NewOpenE01);
    SwapFormConstructor(ENEMY_FORM_TYPE_E03, &NewOpenE03);
}

OpenSoldiers::~OpenSoldiers() {
    RestoreFormConstructor(ENEMY_FORM_TYPE_E01);
    RestoreFormConstructor(ENEMY_FORM_TYPE_E03);
}

}  // namespace testsupport
