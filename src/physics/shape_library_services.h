// The collision shape library's lifetime as the start-up and shutdown reach it. Not built yet:
// creation makes no library and the destruction has nothing to free.
#pragma once

bool ShapeLibrary_Create();  // false: no shape library
void ShapeLibrary_Destroy();
