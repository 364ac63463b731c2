// The snipe weapons' tuning values, read from the Lua globals of the same names.
#pragma once

// The value of the global; a value that is no finite number is reported and read as 0.
float SnipeTuning(const char* name);
