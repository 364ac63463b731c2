// EnemyEnergyShieldEffect: a three-layer shield of models 12 to 14 of model bank 140, turned
// towards the game camera, whose layers fade in one after another and then fade out together in
// real time.
#pragma once

#include "scenegfx/math/ka_math_types.h"

class EntityObj;

class EnemyEnergyShieldEffect {
public:
    // f1 < f2 < f3: fractions of the duration at which the next layer starts and the fade-out begins.
    void Create(const KaVector& position, float duration, float f1, float f2, float f3, float scale);
    void Update();
    // Takes the three layers out of the scene and releases them.
    void Destroy();

    EntityObj* GetLayer(int i) const { return m_Layers[i]; }
    float GetTime() const { return m_Time; }

private:
    EntityObj* m_Layers[3] = {nullptr, nullptr, nullptr};
    float m_Time = 0.0f;
    float m_Duration = 0.0f;
    float m_Fractions[3] = {0.0f, 0.0f, 0.0f};
    float m_Scale = 1.0f;
};
