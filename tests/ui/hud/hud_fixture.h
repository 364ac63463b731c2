// The HUD widgets' neighbours: the UI fixture's manager and recorder, a recording life fake, the
// tuning keys from a Lua chunk, and helpers to read bar widths and run gauge frames.
#pragma once

#include <string>
#include <vector>

#include "player/player_life_services.h"
#include "support/platform/win32/temp_dir.h"
#include "ui/ui_fixture.h"

namespace hudtest {

// The players' hit points as the HUD reads them, and the changes it asks for.
class RecordingLife final : public PlayerLifeQueries {
public:
    RecordingLife() { PlayerMgr_SetLifeQueries(this); }
    ~RecordingLife() override { PlayerMgr_SetLifeQueries(nullptr); }
    int32_t GetLife(int32_t player) override { return player == 0 || player == 1 ? life[player] : 0; }
    void SetLife(int32_t player, int32_t value, bool animated) override {
        log.push_back("life " + std::to_string(player) + " " + std::to_string(value) + (animated ? " animated" : " at once"));
    }

    int32_t life[2] = {100, 100};
    std::vector<std::string> log;
};

// The tuning chunk every HUD test runs: a delay of 6 frames, 2 frames per one-pixel step.
inline constexpr const char* kHudTuning =
    "PLAY_HP_ANIM_DELAY = 6\n"
    "PLAY_HP_ANIM_TIME = 2\n"
    "COMBO_DISPLAY_FRAME = 90\n"
    "PLAYER_GREATSHOT_REFRESH_FRAME = 30\n";

class HudTest : public uitest::UiWithManagerTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // Replaces one tuning value.
    void Tune(const std::string& chunk);

    uint32_t WidthOf(uint32_t sprite) const { return m_Slots.SpriteSize(sprite).first; }
    uint32_t HeightOf(uint32_t sprite) const { return m_Slots.SpriteSize(sprite).second; }
    // Long frames: the frame timer fixed at `frames` real frames per tick (1, 2 or 4).
    void FrameLength(int32_t frames);
    // Language 0 (English) or 1 (Chinese) through a settings file.
    void SetLanguage(int32_t language);

    RecordingLife m_Life;
    testsupport::TempDir m_Dir;
};

}  // namespace hudtest
