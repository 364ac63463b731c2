/*
 * Encodes game events as ShellMessage values made of a code, a length and raw payload bytes. Each
 * encoder starts a PayloadWriter with its code, chains the fields in wire order and returns a
 * copy, so encoding alone sends nothing. ShellMgr_SendMessage then hands the result to the link,
 * which puts the packet header in front. The order and width of the chained calls are the wire
 * format, so changing either one changes what the receiver reads.
 */
#include "cabinet/shell/shell_messages.h"

#include "cabinet/shell/shell_mgr.h"

namespace {

// Appends fields to a message, with message.length as the write position. Each call returns the
// writer itself so that calls can be chained on a temporary; the message must be copied out before
// that full expression ends, as the encoders do in their return statements.
struct PayloadWriter {
    ShellMessage message;

    explicit PayloadWriter(int32_t code) { message.code = code; }
    PayloadWriter& Byte(int32_t value) {
        // The low byte alone is stored, so -1 goes out as 255 and 300 as 44. There is no bounds
        // check here: a chain must stay within kMaxPayload bytes.
        message.payload[message.length++] = static_cast<uint8_t>(value);
        return *this;
    }
    PayloadWriter& Player(int32_t player) { return Byte(player + 1); }
    // The high byte goes first and Byte cuts off the rest: 0x1234 becomes 12 34. Values above
    // 65535 lose their upper bits.
    PayloadWriter& Be16(uint32_t value) { return Byte(static_cast<int32_t>(value >> 8)).Byte(static_cast<int32_t>(value)); }
    // Built from two 16-bit halves, upper half first: 0x00012345 becomes 00 01 23 45.
    PayloadWriter& Be32(uint32_t value) { return Be16(value >> 16).Be16(value & 0xFFFFu); }
};

// For messages whose code says everything; the length stays 0.
ShellMessage Empty(int32_t code) {
    return PayloadWriter(code).message;
}

}  // namespace

// Returns string literals, so the caller must not free them. A code added to the enum needs its
// own case here, or it gets the default text.
const char* ShellMsg_GetName(int32_t code) {
    switch (code) {
        case GAME_MSG_KEEPALIVE: return "GAME_MSG_KEEPALIVE";
        case GAME_MSG_LAUNCHED_OK: return "GAME_MSG_LAUNCHED_OK";
        case GAME_MSG_ASSETS_LOADED: return "GAME_MSG_ASSETS_LOADED";
        case GAME_MSG_ATTRACT_START: return "GAME_MSG_ATTRACT_START";
        case GAME_MSG_ATTRACT_LOGO: return "GAME_MSG_ATTRACT_LOGO";
        case GAME_MSG_ATTRACT_VIDEO: return "GAME_MSG_ATTRACT_VIDEO";
        case GAME_MSG_START_PRESSED: return "GAME_MSG_START_PRESSED";
        case GAME_MSG_GAME_START: return "GAME_MSG_GAME_START";
        case GAME_MSG_PLAYERS_IN_GAME: return "GAME_MSG_PLAYERS_IN_GAME";
        case GAME_MSG_STAGE_LOADING: return "GAME_MSG_STAGE_LOADING";
        case GAME_MSG_STAGE_START: return "GAME_MSG_STAGE_START";
        case GAME_MSG_CURRENT_SCORE: return "GAME_MSG_CURRENT_SCORE";
        case GAME_MSG_CURRENT_HEALTH: return "GAME_MSG_CURRENT_HEALTH";
        case GAME_MSG_SHOT_FIRED: return "GAME_MSG_SHOT_FIRED";
        case GAME_MSG_ENEMY_HIT: return "GAME_MSG_ENEMY_HIT";
        case GAME_MSG_TRIGGER_RECOIL: return "GAME_MSG_TRIGGER_RECOIL";
        case GAME_MSG_STAGE_COMPLETED: return "GAME_MSG_STAGE_COMPLETED";
        case GAME_MSG_STAGE_RESULTS: return "GAME_MSG_STAGE_RESULTS";
        case GAME_MSG_MISSION_SELECT_ENTERED: return "GAME_MSG_MISSION_SELECT_ENTERED";
        case GAME_MSG_MISSION_SELECT_CHOSEN: return "GAME_MSG_MISSION_SELECT_CHOSEN";
        case GAME_MSG_PLAY_END: return "GAME_MSG_PLAY_END";
        case GAME_MSG_GAME_END: return "GAME_MSG_GAME_END";
        case GAME_MSG_CONTINUE_OFFERED: return "GAME_MSG_CONTINUE_OFFERED";
        case GAME_MSG_CONTINUE_CHOSEN: return "GAME_MSG_CONTINUE_CHOSEN";
        case GAME_MSG_HIGHSCORE_ACHIEVED: return "GAME_MSG_HIGHSCORE_ACHIEVED";
        case GAME_MSG_HIGHSCORE_ENTRY: return "GAME_MSG_HIGHSCORE_ENTRY";
        case GAME_MSG_INITIAL_CONFIRMED: return "GAME_MSG_INITIAL_CONFIRMED";
        case GAME_MSG_SHUTDOWN: return "GAME_MSG_SHUTDOWN";
        case SHELL_MSG_SET_SKU: return "SHELL_MSG_SET_SKU";
        case SHELL_MSG_SETCREDIT: return "SHELL_MSG_SETCREDIT";
        case SHELL_MSG_RESET: return "SHELL_MSG_RESET";
        case SHELL_MSG_EXIT: return "SHELL_MSG_EXIT";
        default: return "UNKNOWN COMMAND";
    }
}

ShellMessage ShellMsg_KeepAlive() { return Empty(GAME_MSG_KEEPALIVE); }
ShellMessage ShellMsg_LaunchedOk() { return Empty(GAME_MSG_LAUNCHED_OK); }
ShellMessage ShellMsg_AssetsLoaded() { return Empty(GAME_MSG_ASSETS_LOADED); }
ShellMessage ShellMsg_AttractStart() { return Empty(GAME_MSG_ATTRACT_START); }
ShellMessage ShellMsg_GameStart() { return Empty(GAME_MSG_GAME_START); }
ShellMessage ShellMsg_StageStart() { return Empty(GAME_MSG_STAGE_START); }
ShellMessage ShellMsg_StageCompleted() { return Empty(GAME_MSG_STAGE_COMPLETED); }
ShellMessage ShellMsg_HighscoreEntry() { return Empty(GAME_MSG_HIGHSCORE_ENTRY); }
ShellMessage ShellMsg_Shutdown() { return Empty(GAME_MSG_SHUTDOWN); }

ShellMessage ShellMsg_AttractLogo(int32_t step) {
    return PayloadWriter(GAME_MSG_ATTRACT_LOGO).Byte(step).message;
}

ShellMessage ShellMsg_AttractVideo(int32_t item) {
    return PayloadWriter(GAME_MSG_ATTRACT_VIDEO).Byte(item).message;
}

ShellMessage ShellMsg_StartPressed(int32_t creditAccount) {
    return PayloadWriter(GAME_MSG_START_PRESSED).Byte(creditAccount).message;
}

// The value goes out unchanged, unlike a player number, which Player raises by one.
ShellMessage ShellMsg_PlayersInGame(int32_t sides) {
    return PayloadWriter(GAME_MSG_PLAYERS_IN_GAME).Byte(sides).message;
}

ShellMessage ShellMsg_StageLoading(int32_t stage, int32_t starting) {
    return PayloadWriter(GAME_MSG_STAGE_LOADING).Byte(stage).Byte(starting).message;
}

// Five payload bytes: player 1 with score 1000 gives 02 00 00 03 E8.
ShellMessage ShellMsg_CurrentScore(int32_t player, uint32_t score) {
    return PayloadWriter(GAME_MSG_CURRENT_SCORE).Player(player).Be32(score).message;
}

ShellMessage ShellMsg_CurrentHealth(int32_t player, int32_t health) {
    return PayloadWriter(GAME_MSG_CURRENT_HEALTH).Player(player).Byte(health).message;
}

ShellMessage ShellMsg_ShotFired(int32_t player, int32_t shotKind) {
    return PayloadWriter(GAME_MSG_SHOT_FIRED).Player(player).Byte(shotKind).message;
}

ShellMessage ShellMsg_TriggerRecoil(int32_t player, int32_t on, int32_t pattern) {
    // The flag is reduced to 0 or 1 before Byte sees it; a nonzero value such as 256 would
    // otherwise be cut to 0 and read as off.
    return PayloadWriter(GAME_MSG_TRIGGER_RECOIL).Player(player).Byte(on ? 1 : 0).Byte(pattern).message;
}

// Writes one 7-byte record per result: player, a zero byte, grade letter and four score bytes. Two
// records take 14 of the 16 payload bytes, which is why the loop stops at two even for a larger
// count. A count of 0 gives an empty payload.
ShellMessage ShellMsg_StageResults(const ShellStageResult* results, int32_t count) {
    static constexpr char kGradeLetters[] = "SABCDE";
    PayloadWriter writer(GAME_MSG_STAGE_RESULTS);
    for (int32_t i = 0; i < count && i < 2; ++i) {
        const ShellStageResult& r = results[i];
        // Grade 0 becomes 'S', 1 becomes 'A' and 5 becomes 'E'. A grade outside 0 to 5 goes out as
        // a zero byte instead of indexing past the letters.
        int32_t letter = r.grade >= 0 && r.grade <= 5 ? kGradeLetters[r.grade] : 0;
        writer.Player(r.player).Byte(0).Byte(letter).Be32(r.score);
    }
    return writer.message;
}

ShellMessage ShellMsg_MissionSelectChosen(int32_t stage, int32_t secondsUsed) {
    return PayloadWriter(GAME_MSG_MISSION_SELECT_CHOSEN).Byte(stage).Byte(secondsUsed).message;
}

// Nine payload bytes: the player, four single-byte values, then the two times at 16 bits each, so
// a time must be at most 65535 seconds to arrive intact.
ShellMessage ShellMsg_PlayEnd(int32_t player, int32_t played, int32_t solo, int32_t firstPlay, int32_t continuePlay,
                              uint32_t netSeconds, uint32_t playSeconds) {
    return PayloadWriter(GAME_MSG_PLAY_END)
        .Player(player)
        .Byte(played)
        .Byte(solo)
        .Byte(firstPlay)
        .Byte(continuePlay)
        .Be16(netSeconds)
        .Be16(playSeconds)
        .message;
}

ShellMessage ShellMsg_GameEnd(uint32_t seconds) {
    return PayloadWriter(GAME_MSG_GAME_END).Be16(seconds).message;
}

ShellMessage ShellMsg_ContinueOffered(int32_t player) {
    return PayloadWriter(GAME_MSG_CONTINUE_OFFERED).Player(player).message;
}

// Shares its code with ShellMsg_ContinueDeclined; the second byte tells them apart. Player 0 after
// 10 seconds gives 01 01 00 0A.
ShellMessage ShellMsg_ContinueTaken(int32_t player, uint32_t seconds) {
    return PayloadWriter(GAME_MSG_CONTINUE_CHOSEN).Player(player).Byte(1).Be16(seconds).message;
}

ShellMessage ShellMsg_ContinueDeclined(int32_t player) {
    // The two zero bytes stand where the seconds would be, so both answers have the same four-byte
    // length.
    return PayloadWriter(GAME_MSG_CONTINUE_CHOSEN).Player(player).Byte(0).Byte(0).Byte(0).message;
}

// The sides value is sent as given, followed by the score in four bytes.
ShellMessage ShellMsg_HighscoreAchieved(int32_t sides, uint32_t score) {
    return PayloadWriter(GAME_MSG_HIGHSCORE_ACHIEVED).Byte(sides).Be32(score).message;
}

ShellMessage ShellMsg_InitialConfirmed(int32_t key) {
    return PayloadWriter(GAME_MSG_INITIAL_CONFIRMED).Byte(key).message;
}

ShellMessage ShellMsg_OuterLightColor(int32_t colorCode) {
    return PayloadWriter(GAME_MSG_OUTER_LIGHT_COLOR).Byte(colorCode).message;
}

// A result of 1 means that the link accepted the packet, which may still be waiting in its queue.
// Without a shell manager the result is 0.
int32_t ShellMgr_SendMessage(const ShellMessage& message) {
    return ShellMgr_Send(message.code, message.payload, message.length);
}
