/*
 * Answers four texture questions from one settings record: the override if one is set, otherwise
 * profile values read on first need and kept for the process.
 */
#include "app/app_dev_settings.h"

#include <optional>

#include "platform/win32/ini.h"

namespace {

const app::DevTextureSettings& ReadSettings() {
    // Sizes pass through signed INT, so a stored -1 becomes -1.0 and not about 4.29 billion.
    static const app::DevTextureSettings settings{
        GetPrivateProfileIntA("ForceReloadResizedTex", "ENABLE_FORCE_RELOAD_RESIZED_TEX", 0, nullptr) != 0
            ? 1
            : 0,
        GetPrivateProfileIntA("ForceTexMaxSize", "ENABLE_FORCE_TEX_MAX_SIZE", 0, nullptr) != 0 ? 1 : 0,
        static_cast<float>(
            static_cast<INT>(GetPrivateProfileIntA("ForceTexMaxSize", "FORCE_TEX_MAX_WIDTH", 2048, nullptr))),
        static_cast<float>(static_cast<INT>(
            GetPrivateProfileIntA("ForceTexMaxSize", "FORCE_TEX_MAX_HEIGHT", 2048, nullptr))),
    };
    return settings;
}

std::optional<app::DevTextureSettings> g_Override;

const app::DevTextureSettings& Settings() {
    return g_Override ? *g_Override : ReadSettings();
}

}  // namespace

int32_t App_IsForceReloadResizedTex() {
    return Settings().reloadResized;
}
int32_t App_IsForceTexMaxSize() {
    return Settings().forceMaxSize;
}
float App_GetForceTexMaxWidth() {
    return Settings().maxWidth;
}
float App_GetForceTexMaxHeight() {
    return Settings().maxHeight;
}

namespace app {

// Copies the record, so the caller's need not outlive the call; null brings the profile values
// back.
void SetDevTextureSettingsOverride(const DevTextureSettings* settings) {
    if (settings != nullptr)
        g_Override = *settings;
    else
        g_Override.reset();
}

}  // namespace app
