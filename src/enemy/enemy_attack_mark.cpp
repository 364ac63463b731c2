// The enemy's own attack marks: the last description the script gave is kept on the record.
#include "enemy/enemy.h"
#include "enemy/enemy_form.h"

void Enemy::CreateAttackMark(int32_t bodyPart, const AttackMarkInfo& info, float extra) {
    m_LastAttackMark = info;
    if (m_Form != nullptr) m_Form->CreateAttackMark(bodyPart, info, extra);
}
