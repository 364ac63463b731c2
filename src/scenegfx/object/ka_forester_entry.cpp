#include "scenegfx/object/ka_forester_entry.h"

// Foresters arrive with the 3D objects; until then a forester entry draws nothing.
int32_t KaDrawForesterEntry(KaQmxEnvEntry*, QmxQuimbelSortManager*) { return 0; }
