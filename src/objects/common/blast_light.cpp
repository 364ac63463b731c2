#include "objects/common/blast_light.h"

#include <cstdint>

#include "game/script_globals.h"
#include "vfx/effect/plix_effect.h"

void SetTunedBlastLight(PlixEffect* effect) {
    if (effect == nullptr) return;
    effect->SetBlastLight(1, GetScriptGlobalNumber("BLAST_LIGHT_FRAME"),
                          static_cast<uint32_t>(GetScriptGlobalInt("BLAST_LIGHT_COLOR")),
                          GetScriptGlobalNumber("BLAST_LIGHT_FALLOFF_START"), GetScriptGlobalNumber("BLAST_LIGHT_FALLOFF_END"));
}
