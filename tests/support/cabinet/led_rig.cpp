/*
 * Turns the bytes a lamp board received into checked frames, and sets up the timers and board that
 * produce them. A test runs the game's lamp code against LedRig, whose Frames passes the board's
 * bytes to DecodeLedFrames; LedCommands then condenses the result to one comparable line.
 */
#include "support/cabinet/led_rig.h"

#include <cstdio>
#include <cstdlib>

#include "app/frame_timer.h"
#include "framework/timer/vo_timer.h"
#include "game/lamp_color.h"
#include "platform/serial/serial_port.h"

namespace testsupport {

std::vector<LedFrame> DecodeLedFrames(const std::vector<uint8_t>& bytes) {
    std::vector<LedFrame> frames;
    size_t at = 0;
    while (at < bytes.size()) {
        LedFrame frame;
        // Bytes outside a frame become one invalid entry per run, so stray output shows up in the
        // result instead of vanishing.
        if (bytes[at] != 0xE0) {
            frames.push_back(frame);
            while (at < bytes.size() && bytes[at] != 0xE0) ++at;
            continue;
        }
        ++at;
        std::vector<uint8_t> values;
        bool broken = false;
        while (at < bytes.size() && bytes[at] != 0xE0) {
            if (bytes[at] == 0xD0) {
                // An escape with nothing to escape spoils the frame; the scan stops at the sync
                // byte, which then opens the next frame.
                if (at + 1 >= bytes.size() || bytes[at + 1] == 0xE0) {
                    broken = true;
                    ++at;
                    break;
                }
                // An escaped byte is sent as its value minus one: D0 DF stands for E0, and D0 CF
                // for D0.
                values.push_back(static_cast<uint8_t>(bytes[at + 1] + 1));
                at += 2;
            } else {
                values.push_back(bytes[at++]);
            }
        }
        if (values.size() >= 3) {
            uint32_t sum = 0;
            for (size_t i = 0; i + 1 < values.size(); ++i) sum += values[i];
            // The sum covers the length byte, command and data. For E0 03 A0 01 5B it is A4, whose
            // complement is 5B, and the length 3 counts A0, 01 and the checksum, so the frame is
            // valid.
            const uint8_t checksum = static_cast<uint8_t>(~(sum + (sum >> 8)));
            frame.command = values[1];
            frame.data.assign(values.begin() + 2, values.end() - 1);
            frame.valid = !broken && values[0] == values.size() - 1 && values.back() == checksum;
        }
        frames.push_back(frame);
    }
    return frames;
}

std::string LedCommands(const std::vector<LedFrame>& frames) {
    std::string text;
    for (const LedFrame& frame : frames) {
        char hex[4];
        std::snprintf(hex, sizeof(hex), "%02X", frame.command);
        if (!text.empty()) text += ' ';
        text += frame.valid ? hex : "??";
    }
    return text;
}

LedRig::LedRig(bool boardOnCom1) : m_Board(new PtyBoard(boardOnCom1 ? 1 : 9)) {
    if (!boardOnCom1) unsetenv("VO_SERIAL_COM1");
    VoTimerInit(1);
    FrameTimer_Init({0, 1, 5, 20, 5});
    FrameTimer_Get()->m_DeltaFrames = 1.0f;
    ResetLampColorReportForTest();
}

LedRig::~LedRig() {
    FrameTimer_Term();
    delete m_Board;
    ResetLampColorReportForTest();
}

}  // namespace testsupport
