// A temporary data folder with a sprite set (set 7, whose sprite i has the rectangle x = 10 i) and
// the 2D animation database and sets a test writes, the frame timer at one frame per update and
// the pause level at 0. Everything the 2D animation layer holds is dropped afterwards.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/platform/win32/temp_dir.h"
#include "datakit/aet_writer.h"
#include "support/ui2d/ui2d_data_session.h"
#include "ui2d/sprite/spr_entity.h"

namespace animtest {

inline constexpr uint32_t kSpriteSet = 7;
inline constexpr uint32_t kSpriteCount = 6;
inline constexpr uint32_t Sprite(uint32_t local) {
    return (kSpriteSet << 17) | local;
}
// The set and scene InstallScene uses.
inline constexpr uint32_t kSceneSet = 1;
inline constexpr int32_t kSceneId = (1 << 16) | 1;

// Writes and loads sprite set 7 below the folder (the file layer and texture cache running).
void LoadAnimSprites(const testsupport::TempDir& dir);

class AnimTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    void WriteDatabase(const std::vector<testsupport::AetDbSet>& sets, const testsupport::AetDbOptions& options = {});
    void WriteSet(const std::string& fileName, const std::string& aetBin);
    // Requests the set and steps the file layer until its load ends; the number of steps.
    int LoadSet(uint32_t setId);
    // One set (1) with scenes 1, 2, ... in an archive of its own, loaded; false when it did not load.
    bool InstallScene(const testsupport::AetSceneSpec& scene);
    bool InstallScenes(const std::vector<testsupport::AetSceneSpec>& scenes);

    // The sprites queued in a bucket, in order.
    static std::vector<const spr::Sprite::Entity*> Queued(int32_t layer, int32_t priority);
    // The local index of the set-7 sprite a queued sprite draws, -1 for none.
    static int32_t SpriteIndex(const spr::Sprite::Entity* sprite);

    testsupport::TempDir m_Dir;
    testsupport::Ui2dDataSession m_Session;
};

// A scene of the full-HD layout with one video layer (id 10, sprites 0-2 of set 7) in its root.
testsupport::AetSceneSpec OneVideoScene(const testsupport::AetLayerSpec& layer = {});

}  // namespace animtest
