// PaperEffect: paper scraps held at the camera's eye, a tuned distance below it and at a tuned
// size. It never removes itself. One at most.
#pragma once

#include <cstdint>

#include "vfx/effect/plix_effect.h"

inline constexpr int32_t kPaperCommonEffect = 141;

class PaperEffect : public PlixEffect {
public:
    // Reads PAPER_EFFECT_OFFSET_Y and PAPER_EFFECT_SIZE once.
    PaperEffect();
    ~PaperEffect() override;

    // Places the node; no life timer, no blast light, no auto-remove.
    void Main() override;

    float GetOffsetY() const { return m_OffsetY; }
    float GetSize() const { return m_Size; }

private:
    float m_OffsetY;
    float m_Size;
};

PaperEffect* PaperEffect_Get();
void PaperEffect_Create();
void PaperEffect_Remove();
inline void PaperEffect_Destroy() {
    PaperEffect_Remove();
}
inline void PaperEffect_Add() {
    PaperEffect_Create();
}
