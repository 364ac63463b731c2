// The render environments' module operations used by the system start, frame end and shutdown.
#pragma once

#include <cstdint>

// 0 when the environment system is already up.
int32_t KaEnvSystemInit();
int32_t KaEnvSystemEnd();
// End-of-frame step of every render environment.
int32_t KaEnvEndFrame();
