// Development settings of the texture loader. Each is read once with GetPrivateProfileIntA and
// no file name, so the default always applies in the game (both switches off, limits 2048);
// tests put other values in through the override.
#pragma once

#include <cstdint>

// 1 when "ENABLE_FORCE_RELOAD_RESIZED_TEX" of section "ForceReloadResizedTex" is on: a failed
// texture creation is retried at halved sizes.
int32_t App_IsForceReloadResizedTex();
// 1 when "ENABLE_FORCE_TEX_MAX_SIZE" of section "ForceTexMaxSize" is on: texture sizes are
// limited to the two values below.
int32_t App_IsForceTexMaxSize();
// "FORCE_TEX_MAX_WIDTH" / "FORCE_TEX_MAX_HEIGHT" of section "ForceTexMaxSize" (default 2048).
float App_GetForceTexMaxWidth();
float App_GetForceTexMaxHeight();

namespace app {

struct DevTextureSettings {
    int32_t reloadResized;
    int32_t forceMaxSize;
    float maxWidth;
    float maxHeight;
};

// Test seam: replaces the cached values (null goes back to the values read from the settings).
void SetDevTextureSettingsOverride(const DevTextureSettings* settings);

}  // namespace app
