// EnemyForm_E03: the second rifle soldier (type 3, model of bank 18, the E01 motions), the E01 code
// built with the E03 traits: its own table, four eye effects, the head cover hidden while it
// shoots and damage ignored after each shot.
#pragma once

#include "enemy/soldier/e01_form.h"

class EnemyForm_E03 : public EnemyForm_E01 {
public:
    explicit EnemyForm_E03(Enemy* enemy) : EnemyForm_E01(enemy, E03Traits()) {}
};

EnemyForm* EnemyForm_E03_Create(Enemy* owner);
void EnemyForm_E03_Register();
