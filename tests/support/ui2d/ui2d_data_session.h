// The 2D layers of a test running over a temporary data folder: the scene layer's texture system,
// the working folder switched to the data folder, the file layer and texture cache running, the
// frame timer at one frame per update and the pause level at 0.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#include "support/ui2d/scene_texture_env.h"

namespace testsupport {

class TempDir;

class Ui2dDataSession {
public:
    testing::AssertionResult Start(const TempDir& dataFolder);
    // Drops everything the 2D animation and sprite layers hold, stops the file layer and the
    // timer and restores the working folder.
    void Stop();

private:
    SceneTextureEnv m_Env;
    std::filesystem::path m_SavedFolder;
    bool m_Started = false;
};

}  // namespace testsupport
