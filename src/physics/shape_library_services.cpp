/*
 * Reports false from creation without building anything; destruction does nothing.
 */
#include "physics/shape_library_services.h"

bool ShapeLibrary_Create() {
    return false;
}

void ShapeLibrary_Destroy() {}
