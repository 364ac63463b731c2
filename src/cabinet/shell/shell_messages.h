// The shell link's message catalogue: codes, names and the payload encoders of every message the
// game sends. Players are given as the game numbers them (0 and 1) and go out as 1 and 2;
// multi-byte values go out most significant byte first.
#pragma once

#include <cstdint>

enum ShellMsgCode : int32_t {
    GAME_MSG_KEEPALIVE = 0,
    GAME_MSG_LAUNCHED_OK = 1,
    GAME_MSG_ASSETS_LOADED = 2,
    GAME_MSG_ATTRACT_START = 3,
    GAME_MSG_ATTRACT_LOGO = 4,
    GAME_MSG_ATTRACT_VIDEO = 5,
    GAME_MSG_START_PRESSED = 6,
    GAME_MSG_GAME_START = 7,
    GAME_MSG_PLAYERS_IN_GAME = 8,
    GAME_MSG_STAGE_LOADING = 9,
    GAME_MSG_STAGE_START = 10,
    GAME_MSG_CURRENT_SCORE = 11,
    GAME_MSG_CURRENT_HEALTH = 12,
    GAME_MSG_SHOT_FIRED = 13,
    GAME_MSG_ENEMY_HIT = 14,
    GAME_MSG_TRIGGER_RECOIL = 15,
    GAME_MSG_STAGE_COMPLETED = 16,
    GAME_MSG_STAGE_RESULTS = 17,
    GAME_MSG_MISSION_SELECT_ENTERED = 18,
    GAME_MSG_MISSION_SELECT_CHOSEN = 19,
    GAME_MSG_PLAY_END = 20,
    GAME_MSG_GAME_END = 21,
    GAME_MSG_CONTINUE_OFFERED = 22,
    GAME_MSG_CONTINUE_CHOSEN = 23,
    GAME_MSG_HIGHSCORE_ACHIEVED = 24,
    GAME_MSG_HIGHSCORE_ENTRY = 25,
    GAME_MSG_INITIAL_CONFIRMED = 26,
    GAME_MSG_SHUTDOWN = 28,
    GAME_MSG_OUTER_LIGHT_COLOR = 29,  // has no name in the catalogue
    SHELL_MSG_SET_SKU = 64,
    SHELL_MSG_SETCREDIT = 65,
    SHELL_MSG_RESET = 67,
    SHELL_MSG_EXIT = 68,
};

// The name of a code; "UNKNOWN COMMAND" for codes without one.
const char* ShellMsg_GetName(int32_t code);

// A message ready to send: the largest payload the game builds is two stage-result records.
struct ShellMessage {
    static constexpr int32_t kMaxPayload = 16;
    int32_t code = 0;
    int32_t length = 0;
    uint8_t payload[kMaxPayload] = {};
};

// One player's stage result.
struct ShellStageResult {
    int32_t player;  // 0 or 1
    int32_t grade;   // 0 (S) to 5 (E)
    uint32_t score;
};

ShellMessage ShellMsg_KeepAlive();
ShellMessage ShellMsg_LaunchedOk();
ShellMessage ShellMsg_AssetsLoaded();
ShellMessage ShellMsg_AttractStart();
ShellMessage ShellMsg_AttractLogo(int32_t step);
ShellMessage ShellMsg_AttractVideo(int32_t item);
ShellMessage ShellMsg_StartPressed(int32_t creditAccount);
ShellMessage ShellMsg_GameStart();
ShellMessage ShellMsg_PlayersInGame(int32_t sides);
ShellMessage ShellMsg_StageLoading(int32_t stage, int32_t starting);
ShellMessage ShellMsg_StageStart();
ShellMessage ShellMsg_CurrentScore(int32_t player, uint32_t score);
ShellMessage ShellMsg_CurrentHealth(int32_t player, int32_t health);
ShellMessage ShellMsg_ShotFired(int32_t player, int32_t shotKind);
ShellMessage ShellMsg_TriggerRecoil(int32_t player, int32_t on, int32_t pattern);
ShellMessage ShellMsg_StageCompleted();
// One record per playing player (one or two).
ShellMessage ShellMsg_StageResults(const ShellStageResult* results, int32_t count);
ShellMessage ShellMsg_MissionSelectChosen(int32_t stage, int32_t secondsUsed);
ShellMessage ShellMsg_PlayEnd(int32_t player, int32_t played, int32_t solo, int32_t firstPlay, int32_t continuePlay,
                              uint32_t netSeconds, uint32_t playSeconds);
ShellMessage ShellMsg_GameEnd(uint32_t seconds);
ShellMessage ShellMsg_ContinueOffered(int32_t player);
ShellMessage ShellMsg_ContinueTaken(int32_t player, uint32_t seconds);
ShellMessage ShellMsg_ContinueDeclined(int32_t player);
ShellMessage ShellMsg_HighscoreAchieved(int32_t sides, uint32_t score);
ShellMessage ShellMsg_HighscoreEntry();
ShellMessage ShellMsg_InitialConfirmed(int32_t key);
ShellMessage ShellMsg_Shutdown();
ShellMessage ShellMsg_OuterLightColor(int32_t colorCode);

// Sends an encoded message through the link; 1 sent, 0 not.
int32_t ShellMgr_SendMessage(const ShellMessage& message);
