/*
 * Pins the byte form of the messages passed between the cabinet game and its shell. One table
 * compares each encoder's code and payload with literal bytes, the other maps codes to printable
 * names. Multi-byte numbers go high byte first, and values too wide for their field keep the low
 * bits.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cabinet/shell/shell_messages.h"

using Bytes = std::vector<uint8_t>;

namespace {

// Copies just the first length bytes, so comparing the result with a literal list checks the
// payload's size as well as its contents.
Bytes PayloadOf(const ShellMessage& m) {
    return Bytes(m.payload, m.payload + m.length);
}

}  // namespace

// The score, health, shot and recoil rows pass a player counted from 0 and expect it sent plus
// one; the highscore row expects its 0 unchanged.
TEST(ShellMessages, EncodersProduceTheCatalogueBytes) {
    // A result takes seven bytes: the first value plus one, a zero, a letter, then the number. In
    // the second entry 1 becomes 2, 5 becomes 'E' and 300 becomes 0, 0, 1, 44, since 300 = 256 +
    // 44.
    const ShellStageResult two[] = {{0, 0, 0x01020304}, {1, 5, 300}};
    struct Case {
        const char* what;
        ShellMessage message;
        int32_t code;
        Bytes payload;
    } cases[] = {
        {"keepalive", ShellMsg_KeepAlive(), 0, {}},
        {"launched", ShellMsg_LaunchedOk(), 1, {}},
        {"assets", ShellMsg_AssetsLoaded(), 2, {}},
        {"attract start", ShellMsg_AttractStart(), 3, {}},
        {"attract logo", ShellMsg_AttractLogo(3), 4, {3}},
        {"attract video", ShellMsg_AttractVideo(9), 5, {9}},
        {"start pressed", ShellMsg_StartPressed(2), 6, {2}},
        {"game start", ShellMsg_GameStart(), 7, {}},
        {"players in game", ShellMsg_PlayersInGame(3), 8, {3}},
        {"stage loading", ShellMsg_StageLoading(4, 1), 9, {4, 1}},
        {"stage start", ShellMsg_StageStart(), 10, {}},
        {"score", ShellMsg_CurrentScore(1, 0x00BC614E), 11, {2, 0x00, 0xBC, 0x61, 0x4E}},
        {"health", ShellMsg_CurrentHealth(0, 6), 12, {1, 6}},
        {"shot", ShellMsg_ShotFired(1, 4), 13, {2, 4}},
        {"recoil on", ShellMsg_TriggerRecoil(0, 1, 6), 15, {1, 1, 6}},
        {"recoil off", ShellMsg_TriggerRecoil(1, 0, 5), 15, {2, 0, 5}},
        {"stage completed", ShellMsg_StageCompleted(), 16, {}},
        {"one result", ShellMsg_StageResults(two, 1), 17, {1, 0, 'S', 1, 2, 3, 4}},
        {"two results", ShellMsg_StageResults(two, 2), 17, {1, 0, 'S', 1, 2, 3, 4, 2, 0, 'E', 0, 0, 1, 44}},
        {"mission chosen", ShellMsg_MissionSelectChosen(2, 300), 19, {2, 44}},  // modulo 256
        {"play end", ShellMsg_PlayEnd(1, 1, 0, 1, 0, 0x1234, 70000), 20, {2, 1, 0, 1, 0, 0x12, 0x34, 0x11, 0x70}},
        {"game end", ShellMsg_GameEnd(65537), 21, {0, 1}},  // BE16 wraps
        {"continue offered", ShellMsg_ContinueOffered(0), 22, {1}},
        {"continue taken", ShellMsg_ContinueTaken(1, 70000), 23, {2, 1, 0x11, 0x70}},
        {"continue declined", ShellMsg_ContinueDeclined(0), 23, {1, 0, 0, 0}},
        {"highscore", ShellMsg_HighscoreAchieved(0, 1000000), 24, {0, 0x00, 0x0F, 0x42, 0x40}},
        {"highscore entry", ShellMsg_HighscoreEntry(), 25, {}},
        {"initial", ShellMsg_InitialConfirmed('Z'), 26, {'Z'}},
        {"shutdown", ShellMsg_Shutdown(), 28, {}},
        {"outer light", ShellMsg_OuterLightColor(7), 29, {7}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.message.code, c.code) << c.what;
        EXPECT_EQ(PayloadOf(c.message), c.payload) << c.what;
    }
}

// Codes in the gaps between known ones, and a negative one, must still give a printable string. 29
// is among them although an encoder above produces it.
TEST(ShellMessages, Names) {
    struct Case {
        int32_t code;
        const char* name;
    } cases[] = {
        {0, "GAME_MSG_KEEPALIVE"},     {14, "GAME_MSG_ENEMY_HIT"},
        {18, "GAME_MSG_MISSION_SELECT_ENTERED"}, {26, "GAME_MSG_INITIAL_CONFIRMED"},
        {27, "UNKNOWN COMMAND"},       {28, "GAME_MSG_SHUTDOWN"},
        {29, "UNKNOWN COMMAND"},       {63, "UNKNOWN COMMAND"},
        {64, "SHELL_MSG_SET_SKU"},     {65, "SHELL_MSG_SETCREDIT"},
        {66, "UNKNOWN COMMAND"},       {67, "SHELL_MSG_RESET"},
        {68, "SHELL_MSG_EXIT"},        {69, "UNKNOWN COMMAND"},
        {-1, "UNKNOWN COMMAND"},
    };
    for (const Case& c : cases) EXPECT_STREQ(ShellMsg_GetName(c.code), c.name) << c.code;
}
