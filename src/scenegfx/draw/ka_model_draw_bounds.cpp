#include "scenegfx/draw/ka_model_draw_bounds.h"

// Model draw records are built with the draw-list execution; until then an object entry has no
// record and its depth is that of its view-space translation.
bool KaEntryModelBoundsDepth(const void*, const KaMatrix*, float*, float*) { return false; }
