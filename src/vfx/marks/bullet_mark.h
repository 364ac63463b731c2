// Bullet marks: the small decal models a shot leaves on the surface it hits, and the pool units
// that hold the decal instances made at boot.
#pragma once

#include <cstdint>

#include "scene/entity/entity_obj.h"

class KaObject3D;

inline constexpr int32_t kBulletMarkBank = 125;
inline constexpr int32_t kBulletMarkSortGroup = 126;

// A decal entity that stays hidden for its show delay (frames of real time) and then shows.
class BulletMark : public EntityObj {
public:
    BulletMark(KaObject3D* object, int32_t ownsObject, float showDelay);

    void Main() override;

    float GetShowDelay() const { return m_ShowDelay; }

private:
    float m_ShowDelay;
};

// One instance of decal model `modelIndex` of the bullet-mark bank, owned by the unit.
class BulletMarkUnit {
public:
    explicit BulletMarkUnit(int32_t modelIndex);
    ~BulletMarkUnit();
    BulletMarkUnit(const BulletMarkUnit&) = delete;
    BulletMarkUnit& operator=(const BulletMarkUnit&) = delete;

    int32_t GetModelIndex() const { return m_ModelIndex; }
    // Null when the bank has no such model.
    KaObject3D* GetObject3D() const { return m_Object; }

private:
    int32_t m_ModelIndex;
    KaObject3D* m_Object = nullptr;
};
