// An effect player a weapon or bullet drives itself: placed by a base matrix each frame, drawn and
// closed on one render channel. It is lent by the effect unit pool when the pool holds the data,
// else built for the data; without data there is none and every step does nothing.
#pragma once

#include <cstdint>

#include "scenegfx/math/ka_math_types.h"
#include "vfx/effect/effect_data.h"
#include "vfx/effect/effect_unit_pool.h"

class PlixomenForester;

class WeaponEffectPlayer {
public:
    explicit WeaponEffectPlayer(const PlixEffectData* data);
    // Stops the trees; a lent player goes back to its pool.
    ~WeaponEffectPlayer();
    WeaponEffectPlayer(const WeaponEffectPlayer&) = delete;
    WeaponEffectPlayer& operator=(const WeaponEffectPlayer&) = delete;

    bool Exists() const { return m_Forester != nullptr; }
    // Plays every tree of the data.
    void Start();
    // The time step and base matrix of this frame, then the update pass without a joint.
    void Place(float step, const KaMatrix& base);
    void EraseFinished();
    // Each makes the channel current for the step and the previous channel current again.
    void Draw(int32_t channel);
    void EndFrame(int32_t channel);
    PlixomenForester* GetForester() const { return m_Forester; }

private:
    EffectUnitHandle m_Unit;
    PlixomenForester* m_Forester = nullptr;
    int32_t m_Owned = 0;
};

// Effect data `entry` of the common effect bank (bank 2); null while it is not loaded.
const PlixEffectData* WeaponEffectData(int32_t entry);
