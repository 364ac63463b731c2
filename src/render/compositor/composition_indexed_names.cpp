/*
 * Turns an index into a constant's name and registers each float of an array by address, so the
 * array must outlive its registration.
 */
#include "render/compositor/composition_indexed_names.h"

#include <cstdio>

#include "render/compositor/composition_pass.h"

std::string CompositionIndexedName(const char* format, int32_t index) {
    // A longer name is cut to 63 characters.
    char name[64];
    std::snprintf(name, sizeof name, format, index);
    return name;
}

void CompositionRegisterPixelArray(CompositionPass* pass, const char* format, float* values, int32_t count) {
    for (int32_t k = 0; k < count; ++k)
        pass->RegisterPixelConstant(CompositionIndexedName(format, k).c_str(), &values[k]);
}
