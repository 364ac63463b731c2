#include "app/app_dev_settings.h"

#include <gtest/gtest.h>

namespace {

// Read with no file name: the defaults always apply until a test puts its own values in.
TEST(AppDevSettings, DefaultsAndOverride) {
    EXPECT_EQ(App_IsForceReloadResizedTex(), 0);
    EXPECT_EQ(App_IsForceTexMaxSize(), 0);
    EXPECT_EQ(App_GetForceTexMaxWidth(), 2048.0f);
    EXPECT_EQ(App_GetForceTexMaxHeight(), 2048.0f);
    const app::DevTextureSettings on{1, 1, 512.0f, 256.0f};
    app::SetDevTextureSettingsOverride(&on);
    EXPECT_EQ(App_IsForceReloadResizedTex(), 1);
    EXPECT_EQ(App_GetForceTexMaxHeight(), 256.0f);
    app::SetDevTextureSettingsOverride(nullptr);
    EXPECT_EQ(App_IsForceTexMaxSize(), 0);
}

}  // namespace
