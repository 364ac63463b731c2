// The attack power of a light gun or cannon shot.
#pragma once

class Enemy;
class EnemyForm;

// A stored power of 0 or more as it is; a negative one asks the difficulty tables for "Pow" with
// the enemy's special id and the form's type (the stage table, else ENEMY_<TYPE>_DAMAGE or
// ENEMY_DAMAGE_DEFAULT).
float GetWeaponAttackPower(float storedPower, const Enemy* enemy, EnemyForm* form);
