// A real shock wave standing alone (on no node) while switched on, for tests of the objects that
// report to it or ask for it. It leaves the game speed alone: the speed switch is off while it
// stands.
#pragma once

#include "player/special/shock_wave.h"

namespace testsupport {

class ShockWaveSwitch {
public:
    ShockWaveSwitch() = default;
    ~ShockWaveSwitch() { Set(false); }
    ShockWaveSwitch(const ShockWaveSwitch&) = delete;
    ShockWaveSwitch& operator=(const ShockWaveSwitch&) = delete;

    void Set(bool on) {
        if (on && m_Wave == nullptr) {
            ShockWave_SetAffectTimeSpeed(0);
            m_Wave = new ShockWave(2, 2, 0.0f, 10.0f, 1.0f);
        } else if (!on && m_Wave != nullptr) {
            m_Wave->Release();
            m_Wave = nullptr;
            ShockWave_SetAffectTimeSpeed(1);
        }
    }
    ShockWave* Wave() const { return m_Wave; }

private:
    ShockWave* m_Wave = nullptr;
};

}  // namespace testsupport
