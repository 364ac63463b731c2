#include "enemy/soldier/e03_form.h"

#include "enemy/enemy_form_factory.h"
#include "enemy/soldier/e01_body_parts.h"

const SoldierFormTraits& E03Traits() {
    static const SoldierFormTraits traits{ENEMY_FORM_TYPE_E03, kE03ModelBank, &E03BodyPartTable::Get, 96, 4,
                                          {3, 4, 27, 28}, 11, true, true, true, false, false, "E03"};
    return traits;
}

EnemyForm* EnemyForm_E03_Create(Enemy* owner) {
    return new EnemyForm_E03(owner);
}

void EnemyForm_E03_Register() {
    EnemyFormFactory::GetInstance()->Register(ENEMY_FORM_TYPE_E03, &EnemyForm_E03_Create);
}
