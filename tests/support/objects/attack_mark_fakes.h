// Recording players for the attack-mark tests: every PlayerMgr_Command is kept, the playing side
// is settable.
#pragma once

#include <cstdint>
#include <vector>

#include "player/player_mgr_services.h"

namespace testsupport {

// Stands in for the player manager: a RecordingPlayers appends each command in call order as a
// PlayerCommand, whose defaulted equality lets a test compare a whole record at once.
struct PlayerCommand {
    int32_t player, command, value, type, index;
    bool operator==(const PlayerCommand&) const = default;
};

class RecordingPlayers : public PlayerMgrQueries {
public:
    RecordingPlayers() { PlayerMgr_SetQueries(this); }
    // Clears the registration instead of restoring an earlier one, so two instances must not
    // overlap in lifetime.
    ~RecordingPlayers() override { PlayerMgr_SetQueries(nullptr); }
    int32_t IsPlaying(int32_t, int32_t) override { return 1; }
    int32_t GetPlayingSide(int32_t, int32_t) override { return side; }
    void Command(int32_t player, int32_t command, int32_t value, int32_t type, int32_t index) override {
        commands.push_back(PlayerCommand{player, command, value, type, index});
    }

    int32_t side = 0;
    std::vector<PlayerCommand> commands;
};

}  // namespace testsupport
