// Weapon: what an enemy form shoots with. Feign attacks are harmless tracer bursts; only Attack
// can hurt a player. Concrete weapons are scene objects first and weapons second; the form keeps
// a non-owning pointer and gives the weapon up with Release.
#pragma once

#include <cstdint>

class Weapon {
public:
    virtual ~Weapon() = default;
    // Takes the weapon out of the scene; its node destroys it on the next pass. The holder must not
    // use the pointer afterwards.
    virtual void Release() = 0;
    virtual void StartFeignAttack() = 0;
    virtual void StopFeignAttack() = 0;
    virtual void Attack(int32_t kind) = 0;
    // 0 first player, 1 second, 2 both, -1 chosen at each attack from the side of the target point.
    virtual void SetTargetPlayer(int32_t player) = 0;
    // Negative: the per-stage value.
    virtual void SetAttackPower(float power) = 0;
    // Camera-space point on z = 0 that the following attacks aim at.
    virtual void SetTargetPoint(float x, float y) = 0;
    virtual void SpareHook(int32_t value) = 0;
    // Switches the feign-attack sound; the engine sound manager drives it for the E08 compound.
    virtual void SetFeignAttackSeEnabled(bool /*enabled*/) {}
};
