// The light half of the render-state record, used by the record's flush and reset.
#pragma once

// Loads the enabled light records into the graphics library's light slots, switches each slot
// on or off and rebuilds the library's eye-space lights; sets the light group's validity bit.
void KaApplyRenderLightGroup();
