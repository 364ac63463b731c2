// The body-part tables of the E01 and E03 soldiers: capsules on the hips, chest, head, legs and
// arms, and the eye points (no shape) on the head bone; the E03 has two more eyes above them.
#pragma once

#include "enemy/enemy_form_humanoid_body_part.h"
#include "enemy/soldier/soldier_body_part_table.h"

class EnemyForm_E01_BodyPart : public EnemyForm_Humanoid_BodyPart {
public:
    EnemyForm_E01_BodyPart();
};

class EnemyForm_E03_BodyPart : public EnemyForm_Humanoid_BodyPart {
public:
    EnemyForm_E03_BodyPart();
};

using E01BodyPartTable = SoldierBodyPartTable<EnemyForm_E01_BodyPart>;
using E03BodyPartTable = SoldierBodyPartTable<EnemyForm_E03_BodyPart>;
