// The bounding sphere of the model an object entry draws, as the entry's depth rule reads it.
#pragma once

#include "scenegfx/math/ka_math_types.h"

// data is an object entry's first model draw record. Writes the view-space z of the sphere's
// centre (transformed by view) and its radius; false while there is no model record to read.
bool KaEntryModelBoundsDepth(const void* data, const KaMatrix* view, float* z, float* radius);
