// For the lamp tests: the frame timer at one real-time frame per update, a pseudo-terminal board on
// COM1, and the board's frames decoded from the bytes the game sent.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/platform/serial/pty_board.h"

namespace testsupport {

struct LedFrame {
    uint8_t command = 0;
    std::vector<uint8_t> data;
    bool valid = false;  // sync, length and checksum all right
};

// Splits the byte stream at the sync bytes and undoes the escaping.
std::vector<LedFrame> DecodeLedFrames(const std::vector<uint8_t>& bytes);
// The commands of the frames, in order ("A0 63 A6 ..."); "??" for a frame that does not check out.
std::string LedCommands(const std::vector<LedFrame>& frames);

class LedRig {
public:
    // boardOnCom1: map COM1 to the pty; otherwise COM1 stays unmapped (no board).
    explicit LedRig(bool boardOnCom1 = true);
    ~LedRig();
    LedRig(const LedRig&) = delete;
    LedRig& operator=(const LedRig&) = delete;

    PtyBoard& Board() { return *m_Board; }
    // Everything the game sent so far, decoded.
    std::vector<LedFrame> Frames(int quietMs = 20) { return DecodeLedFrames(m_Board->ReadAll(quietMs)); }

private:
    PtyBoard* m_Board;
};

}  // namespace testsupport
