// The standard-shader variants requested during boot, in request order.
#pragma once

#include <cstdint>
#include <vector>

#include "xw/shader/xw_shader_key.h"

// Built once on first use.
const std::vector<XwShaderKey>& ShaderMgr_BuiltInInitialKeys();
