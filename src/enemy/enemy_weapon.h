// The weapon interface of an enemy form, with the operation the engine sounds use.
#pragma once

class EnemyWeapon {
public:
    virtual ~EnemyWeapon() = default;
    virtual void SetActive(bool active) = 0;
};
