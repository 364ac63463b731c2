#include "player/cannon/cobot_cannons.h"

#include "framework/timer/vo_timer.h"

namespace {

constexpr int32_t kBankZephyrkin = 5;
constexpr int32_t kBankCragwheel = 6;
constexpr int32_t kBankValorin = 7;

constexpr KaVector Point(float x, float y, float z) { return KaVector{x, y, z, 1.0f}; }

using R = CobotTurretRule;

// Indexed by CobotWeaponKind. Fields: kind, bank, sides {model, deploy, recoil, retract motions,
// model offset, muzzle offset, turret rule}, muzzle bone, pivot bone, whole model turns, charge
// effect, shell effect and scale, flight time, muzzle advance, flash effect and emitter time,
// flash node z, side shots, charge stopped when unplayed.
const CobotCannonDesc kDescs[6] = {
    {COBOT_ZKN_CAR, kBankZephyrkin, 1,
     {{6, 9, 10, 11, Point(0.0f, -0.8f, -1.7f), Point(0.0f, 0.0f, 0.4f), R::Aim}, {}},
     2, 0, true, 409, 407, 1.0f, 15.0f, 1.0f, 401, 180.0f, 0.0f, false, false},
    {COBOT_ZKN_ROBOT, kBankZephyrkin, 1,
     {{7, 12, 13, 14, Point(2.3f, -0.2f, -2.9f), Point(-0.05f, 0.0f, 1.42f), R::ByHeight}, {}},
     2, 1, true, 409, 407, 1.0f, 10.0f, 1.0f, 401, 60.0f, 0.0f, false, false},
    {COBOT_CRAGWHEEL_CAR, kBankCragwheel, 1,
     {{4, 8, 9, 10, Point(0.0f, -1.3f, -3.0f), Point(0.0f, 0.13f, 0.62f), R::Aim}, {}},
     4, 0, false, 415, 410, 0.7f, 15.0f, 3.0f, 411, 180.0f, -5.0f, false, false},
    {COBOT_CRAGWHEEL_HUMAN, kBankCragwheel, 2,
     {{6, 14, 15, 16, Point(-2.4f, kCragwheelHumanDefaultHeight, -2.9f), Point(-0.13f, 0.32f, 1.15f), R::LeftHalf},
      {5, 11, 12, 13, Point(2.4f, kCragwheelHumanDefaultHeight, -2.9f), Point(0.13f, 0.32f, 1.15f), R::RightHalf}},
     4, 0, false, 415, 410, 1.0f, 15.0f, 1.0f, 411, 240.0f, 0.0f, true, false},
    {COBOT_VALORIN_CAR, kBankValorin, 1,
     {{10, 13, 14, 15, Point(0.0f, -1.4f, -4.0f), Point(0.0f, 0.0f, 2.0f), R::HalfCentre}, {}},
     1, 0, false, 409, 417, 0.5f, 10.0f, 2.0f, 397, 180.0f, 0.0f, false, true},
    {COBOT_VALORIN_HUMAN, kBankValorin, 1,
     {{9, 16, 17, 18, Point(3.1f, kValorinHumanDefaultHeight, -4.0f), Point(-0.09f, 0.53f, 3.28f), R::ByHeight}, {}},
     3, 1, false, 409, 417, 0.4f, 10.0f, 2.0f, 397, 180.0f, 0.0f, false, false},
};

}  // namespace

const CobotCannonDesc& CobotCannon_GetDesc(int32_t kind) { return kDescs[kind >= 0 && kind < 6 ? kind : 0]; }

ZKNCannon_Car::ZKNCannon_Car() : CobotWeapon(kDescs[COBOT_ZKN_CAR], nullptr) {}
ZKNCannon_Robot::ZKNCannon_Robot() : CobotWeapon(kDescs[COBOT_ZKN_ROBOT], nullptr) {}
ValorinCannonObj_Car::ValorinCannonObj_Car() : CobotWeapon(kDescs[COBOT_VALORIN_CAR], nullptr) {}
ValorinCannonObj_Human::ValorinCannonObj_Human(float height) : CobotWeapon(kDescs[COBOT_VALORIN_HUMAN], &height) {}
CragwheelCannonObj_Car::CragwheelCannonObj_Car() : CobotWeapon(kDescs[COBOT_CRAGWHEEL_CAR], nullptr) {}

CragwheelCannonObj_Human::CragwheelCannonObj_Human(float height)
    : CobotWeapon(kDescs[COBOT_CRAGWHEEL_HUMAN], &height),
      m_SideRandom(static_cast<std::mt19937::result_type>(VoTimer1GetElapsedTicks())) {}

int32_t CragwheelCannonObj_Human::ChooseFireSide() {
    if (m_FireSide < 0) return static_cast<int32_t>(std::uniform_int_distribution<int32_t>(0, 1)(m_SideRandom));
    const int32_t r = std::uniform_int_distribution<int32_t>(0, 99)(m_SideRandom);
    return r < 95 ? 1 - m_FireSide : m_FireSide;
}
