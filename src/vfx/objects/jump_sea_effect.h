// JumpSeaEffect: the splashes of a jump into the sea. Three front effects stay in front of the
// game camera from the start, two more join at a first tuned time and an eye effect at a second;
// two effects sit at the camera's eye. One at most.
#pragma once

#include <cstdint>

#include "scene/node/scene_obj.h"

class PlixEffect;

inline constexpr int32_t kJumpSeaFrontEffect = 11;
inline constexpr int32_t kJumpSeaLateEyeEffect = 12;
inline constexpr int32_t kJumpSeaEyeEffect = 13;
inline constexpr float kJumpSeaFrontTimeScale = 3.0f;

class JumpSeaEffect : public SceneObj {
public:
    JumpSeaEffect();
    ~JumpSeaEffect() override;

    void Main() override;

    // Front effects 1 to 5 (index 0 to 4); null while not made.
    PlixEffect* GetFrontEffect(int32_t i) const { return m_Front[i]; }
    PlixEffect* GetEyeEffect1() const { return m_Eye1; }
    PlixEffect* GetEyeEffect2() const { return m_Eye2; }
    float GetElapsed() const { return m_Elapsed; }

private:
    PlixEffect* m_Front[5] = {};
    PlixEffect* m_Eye2 = nullptr;
    PlixEffect* m_Eye1 = nullptr;
    float m_Elapsed = 0.0f;
};

JumpSeaEffect* JumpSeaEffect_Get();
void JumpSeaCreate();
void JumpSeaEffect_Remove();
inline void JumpSeaDestroy() {
    JumpSeaEffect_Remove();
}

inline void JumpSea_Create() {
    JumpSeaCreate();
}
inline void JumpSea_Destroy() {
    JumpSeaEffect_Remove();
}
