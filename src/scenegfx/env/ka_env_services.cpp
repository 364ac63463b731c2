#include "scenegfx/env/ka_env_services.h"

// The camera object is not built yet: no environment has a camera whose near distance could be
// read, so callers take their documented "no camera" value.
bool KaEnvGetCameraNear(const KaEnv*, float*) {
    return false;
}
