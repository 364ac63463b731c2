// The LED board link: the lamp manager on a pseudo-terminal board, driven by a script of board
// input bytes (which the port drains each frame), lamp pattern requests as scripts and screens
// make them, channel settings and frames. Every frame the game wrote must decode with a good
// length and checksum.
//
// Input: operations, each an opcode byte and its operands (missing operand bytes read as 0).
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/frame_timer.h"
#include "cabinet/led/led_manager.h"
#include "framework/timer/vo_timer.h"
#include "fuzz_target.h"
#include "game/lamp_color.h"
#include "platform/serial/serial_port.h"

namespace fuzz_led_input {

enum Op : uint8_t {
    kBoardInput = 0,  // length byte, bytes
    kPlayPattern,     // 4 bytes
    kChannel1Pattern,
    kChannel2Pattern,
    kChannel1Cycle,
    kChannel2Cycle,
    kLevelPattern,  // 4 bytes, 1 byte (both channels)
    kBlend,         // channel byte, blend byte (0-255 over 0..1)
    kColor,         // channel byte, 4 bytes
    kFrames,        // count byte
    kPulsePair,
    kReset,
    kOpCount
};

std::vector<uint8_t> Le32(uint32_t v) {
    return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
            static_cast<uint8_t>(v >> 24)};
}

std::vector<uint8_t> Script(std::initializer_list<std::vector<uint8_t>> ops) {
    std::vector<uint8_t> all;
    for (const auto& op : ops) all.insert(all.end(), op.begin(), op.end());
    return all;
}

std::vector<uint8_t> With(uint8_t op, std::vector<uint8_t> operands) {
    operands.insert(operands.begin(), op);
    return operands;
}

std::vector<FuzzSeed> Seeds() {
    // A reply the board might send: a sync, an escaped length and a checksum.
    const std::vector<uint8_t> reply = {kBoardInput, 6, 0xE0, 0x03, 0xA6, 0xD0, 0xDF, 0x55};
    return {
        {"patterns.bin", Script({With(kPlayPattern, Le32(0)), With(kFrames, {20}), With(kPlayPattern, Le32(8)),
                                 With(kFrames, {40}), With(kPlayPattern, Le32(26)), reply, With(kFrames, {100}),
                                 With(kPlayPattern, Le32(38)), With(kFrames, {16})})},
        {"channels.bin", Script({With(kChannel1Pattern, Le32(13)), With(kChannel2Pattern, Le32(36)),
                                 With(kFrames, {95}), With(kChannel1Cycle, Le32(0xFFFFFFFFu)),
                                 With(kChannel2Cycle, Le32(5)), With(kLevelPattern, {50, 0, 0, 0, 1}),
                                 With(kBlend, {1, 16}), With(kColor, {2, 0xD0, 0xE0, 0xFF, 0}),
                                 With(kFrames, {9})})},
        {"input.bin", Script({reply, reply, With(kFrames, {2}), With(kBoardInput, std::vector<uint8_t>(201, 0xE0)),
                              With(kPulsePair, {}), With(kFrames, {30}), With(kReset, {})})},
    };
}

// A pseudo-terminal pair of its own for each run (COM1 opens its slave), so that nothing of a
// run's line, its queues or the port's exclusive flag is left for the next.
class Board {
public:
    Board() {
        m_Master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (m_Master < 0 || grantpt(m_Master) != 0 || unlockpt(m_Master) != 0) abort();
        const char* path = ptsname(m_Master);
        if (path == nullptr) abort();
        // Held open so that the game's last frames can be read after it closes the port.
        m_Slave = open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (m_Slave < 0) abort();
        serialport::SetComPortPath(1, path);
    }
    ~Board() {
        serialport::SetComPortPath(1, nullptr);
        close(m_Slave);
        close(m_Master);
    }
    Board(const Board&) = delete;
    Board& operator=(const Board&) = delete;
    int Master() const { return m_Master; }

private:
    int m_Master = -1;
    int m_Slave = -1;
};

void SetUpOnce() {
    static const bool done = [] {
        FuzzQuietEngineOutput();
        VoTimerInit(1);
        FrameTimer_Init({0, 1, 5, 20, 5});
        FrameTimer_Get()->m_DeltaFrames = 1.0f;
        return true;
    }();
    (void)done;
}

std::vector<uint8_t> Drain(int fd) {
    std::vector<uint8_t> all;
    uint8_t chunk[4096];
    for (;;) {
        const ssize_t got = read(fd, chunk, sizeof(chunk));
        if (got <= 0) break;
        all.insert(all.end(), chunk, chunk + got);
    }
    return all;
}

// Splits the game's bytes at the sync bytes, undoes the escaping and checks length and checksum.
void CheckFrames(const std::vector<uint8_t>& bytes) {
    size_t at = 0;
    while (at < bytes.size()) {
        if (bytes[at] != 0xE0) abort();
        ++at;
        std::vector<uint8_t> values;
        while (at < bytes.size() && bytes[at] != 0xE0) {
            if (bytes[at] == 0xD0) {
                if (at + 1 >= bytes.size() || bytes[at + 1] == 0xE0) abort();
                values.push_back(static_cast<uint8_t>(bytes[at + 1] + 1));
                at += 2;
            } else {
                values.push_back(bytes[at++]);
            }
        }
        if (values.size() < 3 || values[0] != values.size() - 1) abort();
        uint32_t sum = 0;
        for (size_t i = 0; i + 1 < values.size(); ++i) sum += values[i];
        if (values.back() != static_cast<uint8_t>(~(sum + (sum >> 8)))) abort();
    }
}

struct Cursor {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    uint32_t Word() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(Byte()) << (8 * i);
        return v;
    }
};

void Run(const uint8_t* data, size_t size) {
    SetUpOnce();
    Board board;
    ResetLampColorReportForTest();

    std::vector<uint8_t> sent;
    {
        CLEDManager lamps;
        if (!lamps.m_Port->IsOpen()) abort();
        Cursor in{data, size};
        // Frames are bounded by the input: at most 255 per operation byte.
        while (in.at < in.size) {
            switch (in.Byte() % kOpCount) {
                case kBoardInput: {
                    const uint8_t length = in.Byte();
                    const size_t count = std::min<size_t>(length, in.size - in.at);
                    if (count > 0) (void)write(board.Master(), in.data + in.at, count);
                    in.at += count;
                    break;
                }
                case kPlayPattern: lamps.PlayPattern(in.Word()); break;
                case kChannel1Pattern: lamps.SetChannel1Pattern(in.Word()); break;
                case kChannel2Pattern: lamps.SetChannel2Pattern(in.Word()); break;
                case kChannel1Cycle: lamps.SetChannel1Cycle(static_cast<int32_t>(in.Word())); break;
                case kChannel2Cycle: lamps.SetChannel2Cycle(static_cast<int32_t>(in.Word())); break;
                case kLevelPattern: {
                    const auto level = static_cast<int32_t>(in.Word());
                    lamps.SetLevelPattern(level, (in.Byte() & 1) != 0);
                    break;
                }
                case kBlend: {
                    const int32_t channel = in.Byte() % 3;
                    lamps.SetBlend(channel, static_cast<float>(in.Byte()) / 255.0f);
                    break;
                }
                case kColor: {
                    const int32_t channel = in.Byte() % 3;
                    lamps.SetColor(channel, in.Word());
                    break;
                }
                case kFrames: {
                    const uint8_t frames = in.Byte();
                    for (uint8_t f = 0; f < frames; ++f) {
                        lamps.Update();
                        const std::vector<uint8_t> out = Drain(board.Master());
                        sent.insert(sent.end(), out.begin(), out.end());
                    }
                    break;
                }
                case kPulsePair: lamps.SetPulsePair(); break;
                case kReset: lamps.Reset(); break;
            }
        }
        volatile uint32_t colors = lamps.GetColor(1) ^ lamps.GetColor(2);
        (void)colors;
    }
    const std::vector<uint8_t> out = Drain(board.Master());
    sent.insert(sent.end(), out.begin(), out.end());
    CheckFrames(sent);
}

}  // namespace fuzz_led_input

VO_FUZZ_TARGET(led_input)
