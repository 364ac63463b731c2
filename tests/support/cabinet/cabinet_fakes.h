// Recording stand-ins for the neighbours of the gun and credit managers, each installed for the
// lifetime of the object: the mode controller as the cabinet sees it, the sound manager, the 2D
// slots' view, the lamp patterns, the game and player managers.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cabinet/led/panel_mgr_services.h"
#include "cabinet/mode/cabinet_mode_view.h"
#include "game/game_mgr_services.h"
#include "player/player_mgr_services.h"
#include "sound/sound_mgr_services.h"
#include "ui2d/anim/a2d_manager.h"
#include "support/platform/win32/temp_dir.h"
#include "support/ui2d/a2d_scene_loader.h"
#include "ui2d/anim/a2d_slots.h"
#include "ui2d/anim/aet_database.h"

namespace testsupport {

class FakeModeView : public CabinetModeView {
public:
    explicit FakeModeView(int32_t start = 1) : mode(start) { CabinetMode_Install(this); }
    ~FakeModeView() override { CabinetMode_Install(nullptr); }
    int32_t GetMode() override { return mode; }
    bool IsGameMode() override { return mode == 6 || mode == 7; }
    bool IsAttractMode(int32_t includeTitle) override {
        return mode == 1 || (mode >= 3 && mode <= 5) || (mode == 2 && includeTitle != 0);
    }
    bool IsChangePending() override { return pending; }
    void RequestMode(int32_t wanted) override { requests.push_back(wanted); }
    void SetCreditEntry(int32_t flag) override { creditEntry = flag; }

    int32_t mode;
    bool pending = false;
    int32_t creditEntry = 0;
    std::vector<int32_t> requests;
};

struct PlayedSound {
    int32_t port;
    int32_t id;
    float volume;
};

class FakeSound : public SoundMgrCalls {
public:
    FakeSound() { SoundMgr_SetCalls(this); }
    ~FakeSound() override { SoundMgr_SetCalls(nullptr); }
    int32_t GetReservedSEPort(int32_t owner) override { return owner == 0 ? reservedPort : -1; }
    void PlaySEOnPort(int32_t port, int32_t id, float volume) override { played.push_back({port, id, volume}); }
    void PlayEntrySE() override { ++entries; }

    int32_t reservedPort = 3;
    std::vector<PlayedSound> played;
    int32_t entries = 0;
};

// The real 2D animation slots as the tests read them, emptied around each test, with a plain
// scene of kSlotViewSceneFrames frames loaded for every scene a slot plays (a slot over a scene
// that is not loaded stays empty). It starts a 2D data session on a folder of its own (which
// sets the frame timer and the pause level), so it is constructed before the test sets those up.
inline constexpr float kSlotViewSceneFrames = 3000.0f;

class SlotView {
public:
    SlotView() {
        A2dMgr_ResetAllSlots();
        std::vector<int32_t> slots;
        for (int32_t slot = 0; slot < kA2dSlotCount; ++slot) slots.push_back(slot);
        A2dMgr_InitSlots();
        for (int32_t slot = 0; slot < kA2dSlotCount; ++slot) {
            if (A2dMgr_GetSlotDef(slot)->sceneId == -1) slots.erase(std::find(slots.begin(), slots.end(), slot));
        }
        EXPECT_TRUE(m_Data.Start(m_Folder, slots, kSlotViewSceneFrames));
    }
    ~SlotView() { m_Data.Stop(); }
    SlotView(const SlotView&) = delete;
    SlotView& operator=(const SlotView&) = delete;

    // No 2D data from here on: every scene is gone, as when none was installed.
    void UnloadAnimations() {
        A2dMgr_ResetAllSlots();
        a2d::FreeDatabase();
    }

    static bool Created(int32_t slot, int32_t priority) {
        return A2dMgr_IsSlotUsed(slot) && A2dMgr_GetPriority(slot) == priority;
    }
    static bool Shown(int32_t slot) { return A2dMgr_IsSlotUsed(slot) && !a2d::EntityIsHidden(static_cast<uint32_t>(slot)); }

private:
    TempDir m_Folder;
    A2dSlotData m_Data;
};

class LedPatternRecorder {
public:
    LedPatternRecorder() {
        Patterns().clear();
        PanelMgr_SetPatternPlayer([](int32_t pattern) { Patterns().push_back(pattern); });
    }
    ~LedPatternRecorder() { PanelMgr_SetPatternPlayer(nullptr); }
    static std::vector<int32_t>& Patterns() {
        static std::vector<int32_t> patterns;
        return patterns;
    }
};

class FakeAutoPlayGame : public GmMgrQueries {
public:
    FakeAutoPlayGame() { GmMgr_SetQueries(this); }
    ~FakeAutoPlayGame() override { GmMgr_SetQueries(nullptr); }
    int32_t GetChapterNo() override { return 0; }
    int32_t GetSceneNo() override { return 0; }
    int32_t GetStageNo() override { return 0; }
    int32_t GetAutoPlayType(int32_t player) override { return player == 0 || player == 1 ? types[player] : 0; }
    void Request(int32_t request) override { requests.push_back(request); }

    int32_t types[2] = {0, 0};
    std::vector<int32_t> requests;
};

struct CabinetPlayerCommand {
    int32_t player;
    int32_t command;
};

class FakeCabinetPlayers : public PlayerMgrQueries {
public:
    FakeCabinetPlayers() { PlayerMgr_SetQueries(this); }
    ~FakeCabinetPlayers() override { PlayerMgr_SetQueries(nullptr); }
    int32_t IsPlaying(int32_t, int32_t) override { return 0; }
    int32_t GetPlayingSide(int32_t, int32_t) override { return -1; }
    int32_t IsAutoTriggerOn(int32_t player) override { return player == autoTriggerPlayer; }
    int32_t IsStageSelectMode() override { return stageSelect; }
    void Command(int32_t player, int32_t command, int32_t, int32_t, int32_t) override {
        commands.push_back({player, command});
    }

    int32_t autoTriggerPlayer = -1;
    int32_t stageSelect = 0;
    std::vector<CabinetPlayerCommand> commands;
};

}  // namespace testsupport
