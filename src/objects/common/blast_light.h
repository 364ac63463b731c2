// The flash of light of an explosion effect, from the BLAST_LIGHT_ tuning values.
#pragma once

class PlixEffect;

// Light type 1 for BLAST_LIGHT_FRAME frames in BLAST_LIGHT_COLOR (0xRRGGBB), falling off between
// BLAST_LIGHT_FALLOFF_START and BLAST_LIGHT_FALLOFF_END.
void SetTunedBlastLight(PlixEffect* effect);
