// Reading a light-list container ("XLIF" info chunk): relocated once, its first data chunk is the
// list's data (morph targets and light-motion lists travel in this form).
#pragma once

#include <cstddef>

// The relocated first payload, or null after reporting (3, 55) through KaStoreError when the
// data is not a light-list container.
void* KaReadLightList(void* data);
// The same for an image of `size` bytes from outside: a damaged container is also reported
// (3, 55) and left unrelocated.
void* KaReadLightListChecked(void* data, size_t size);
