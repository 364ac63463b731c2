// Stand-in game and player managers for tests: installed as the query targets for the lifetime
// of the object, answering with the fields.
#pragma once

#include <cstdint>

#include "game/game_mgr_services.h"
#include "player/player_mgr_services.h"

namespace testsupport {

class FakeGameMgr : public GmMgrQueries {
public:
    FakeGameMgr() { GmMgr_SetQueries(this); }
    ~FakeGameMgr() override { GmMgr_SetQueries(nullptr); }
    int32_t GetChapterNo() override { return chapter; }
    int32_t GetSceneNo() override { return scene; }
    int32_t GetStageNo() override { return stage; }
    int32_t GetState() override { return state; }
    uint64_t GetFrameCount() override { return frames; }

    int32_t chapter = 0;
    int32_t scene = 0;
    int32_t stage = 0;
    int32_t state = 0;
    uint64_t frames = 0;
};

class FakePlayerMgr : public PlayerMgrQueries {
public:
    FakePlayerMgr() { PlayerMgr_SetQueries(this); }
    ~FakePlayerMgr() override { PlayerMgr_SetQueries(nullptr); }
    int32_t IsPlaying(int32_t, int32_t) override { return 1; }
    int32_t GetPlayingSide(int32_t, int32_t) override { return side; }

    int32_t side = 0;  // 2: both players
};

}  // namespace testsupport

namespace testsupport {

// Players with chosen playing flags and statistics (kind 6 by chapter, kind 14 one value).
class FakeStatPlayers : public PlayerMgrQueries {
public:
    FakeStatPlayers() { PlayerMgr_SetQueries(this); }
    ~FakeStatPlayers() override { PlayerMgr_SetQueries(nullptr); }
    int32_t IsPlaying(int32_t player, int32_t) override {
        if (player == 2) return playing[0] && playing[1] ? 1 : 0;
        return player == 0 || player == 1 ? (playing[player] ? 1 : 0) : 0;
    }
    int32_t GetPlayingSide(int32_t, int32_t) override { return -1; }
    int32_t GetStat(int32_t player, int32_t kind, int32_t index) override {
        if (player < 0 || player > 1) return 0;
        if (kind == 6 && index >= 0 && index < 4) return chapterScore[player][index];
        return kind == 14 ? bonusStat[player] : 0;
    }

    bool playing[2] = {true, true};
    int32_t chapterScore[2][4] = {};
    int32_t bonusStat[2] = {};
};

}  // namespace testsupport
