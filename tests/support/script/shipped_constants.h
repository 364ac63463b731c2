// The constant manifest the build ships in its data folder (fs/script/), parsed.
#pragma once

#include "script/constants/script_constant_manifest.h"

namespace testsupport {

// Fails the running test (and gives an empty manifest) when the file is missing or malformed.
ScriptConstantManifest ShippedScriptConstantManifest();

}  // namespace testsupport
