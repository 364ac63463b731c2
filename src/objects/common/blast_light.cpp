/*
 * Looks up four tuning values on each call and hands them to the effect as its light; null effects
 * are ignored.
 */
#include "objects/common/blast_light.h"

#include <cstdint>

#include "game/script_globals.h"
#include "vfx/effect/plix_effect.h"

void SetTunedBlastLight(PlixEffect* effect) {
    if (effect == nullptr) return;
    effect->SetBlastLight(
        1, GetTuningNumber("BLAST_LIGHT_FRAME"), static_cast<uint32_t>(GetTuningInt("BLAST_LIGHT_COLOR")),
        GetTuningNumber("BLAST_LIGHT_FALLOFF_START"), GetTuningNumber("BLAST_LIGHT_FALLOFF_END"));
}
