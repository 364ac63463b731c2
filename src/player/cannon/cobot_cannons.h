// The six partner cannons: one CobotWeapon each, told apart by their constants. The Cragwheel
// human form is a pair of cannons, left and right, that fire in turn.
#pragma once

#include <cstdint>
#include <random>

#include "player/cannon/cobot_weapon.h"

inline constexpr float kValorinHumanDefaultHeight = 0.2f;
inline constexpr float kCragwheelHumanDefaultHeight = -0.9f;

const CobotCannonDesc& CobotCannon_GetDesc(int32_t kind);

class ZKNCannon_Car final : public CobotWeapon {
public:
    ZKNCannon_Car();
};

class ZKNCannon_Robot final : public CobotWeapon {
public:
    ZKNCannon_Robot();
};

class ValorinCannonObj_Car final : public CobotWeapon {
public:
    ValorinCannonObj_Car();
};

class ValorinCannonObj_Human final : public CobotWeapon {
public:
    explicit ValorinCannonObj_Human(float height = kValorinHumanDefaultHeight);
};

class CragwheelCannonObj_Car final : public CobotWeapon {
public:
    CragwheelCannonObj_Car();
};

class CragwheelCannonObj_Human final : public CobotWeapon {
public:
    explicit CragwheelCannonObj_Human(float height = kCragwheelHumanDefaultHeight);

    // The y of both sides' model offsets.
    void SetHeight(float height) { SetHeightOfSides(height); }
    int32_t GetFireSide() const { return m_FireSide; }
    // The side choice has its own generator, seeded from the timer at construction.
    void SeedFireSide(uint32_t seed) { m_SideRandom.seed(seed); }

protected:
    // A random side first; then the other side on 95 of 100 shots.
    int32_t ChooseFireSide() override;

private:
    std::mt19937 m_SideRandom;
};
