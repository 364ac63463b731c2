// The configuration scripts: tuning globals read by the whole game.
#pragma once

#include <cstdint>

inline constexpr int32_t CONFIG_SCRIPT_COUNT = 6;

// Paths relative to the program folder, in the order they run.
extern const char* const kConfigScripts[CONFIG_SCRIPT_COUNT];

// Runs each script through the script manager's file runner; a failing one is reported and the
// rest still run.
void RunConfigScripts();
