/*
 * Checks the bytes that CLEDSerialPort queues and sends, how it opens and configures the line, and
 * how it drains what the board sends back. Constructing a port already queues a start-up frame;
 * PutFrame appends further frames to the output buffer, and Flush writes and clears them. Poll
 * handles the input side separately. Some tests compare the buffer directly with no board, while
 * others use the rig's board end of the line, and the last one runs a whole CLEDBoard against
 * random input.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "cabinet/led/led_board.h"
#include "cabinet/led/led_serial_port.h"
#include "platform/serial/serial_port.h"
#include "support/cabinet/led_rig.h"
#include "support/framework/print_capture.h"
#include "support/ui2d/seeded_mutator.h"

using testsupport::DecodeLedFrames;
using testsupport::LedCommands;
using testsupport::LedRig;
using testsupport::PrintCapture;

namespace {

using Bytes = std::vector<uint8_t>;

// Only the first m_OutputLength bytes are queued data; the rest of the buffer is filler.
Bytes Output(const CLEDSerialPort& port) {
    return Bytes(port.m_OutputBuffer, port.m_OutputBuffer + port.m_OutputLength);
}

struct FrameCase {
    const char* what;
    std::vector<int32_t> items;  // placeholder, command, data
    Bytes wire;
};

// A frame is 0xE0, the item count, the command, the data and a checksum. The checksum adds count,
// command and unescaped data, adds the carry back into the low byte and inverts it: for data 0xE0,
// 08 + 63 + E0 = 14B, 4B + 1 = 4C, inverted B3. After the leading 0xE0, a byte of 0xE0 or 0xD0 is
// sent as 0xD0 followed by the byte minus one, checksum included, so 0xE0 appears only at the
// start of a frame.
const FrameCase kFrameCases[] = {
    {"start-up", {0, 0xA0}, {0xE0, 0x02, 0xA0, 0x5D}},
    {"periodic", {0, 0xA6, 1}, {0xE0, 0x03, 0xA6, 0x01, 0x55}},
    {"colours off", {0, 0x63, 0, 0, 0, 0, 0, 0}, {0xE0, 0x08, 0x63, 0, 0, 0, 0, 0, 0, 0x94}},
    {"data 0xE0", {0, 0x63, 0xE0, 0, 0, 0, 0, 0}, {0xE0, 0x08, 0x63, 0xD0, 0xDF, 0, 0, 0, 0, 0, 0xB3}},
    {"data 0xD0", {0, 0x63, 0xD0, 0, 0, 0, 0, 0}, {0xE0, 0x08, 0x63, 0xD0, 0xCF, 0, 0, 0, 0, 0, 0xC3}},
    {"checksum 0xE0", {0, 0xA6, 0x75}, {0xE0, 0x03, 0xA6, 0x75, 0xD0, 0xDF}},
    {"checksum 0xD0", {0, 0xA6, 0x85}, {0xE0, 0x03, 0xA6, 0x85, 0xD0, 0xCF}},
    {"only low bytes count",
     {0x1234, 0x163, 0x1FF, 0, 0, 0, 0, 0x100},
     {0xE0, 0x08, 0x63, 0xFF, 0, 0, 0, 0, 0, 0x94}},
};

}  // namespace

TEST(LedSerialFrames, EscapeAndChecksumEachCommand) {
    LedRig rig(false);
    PrintCapture quiet;
    for (const FrameCase& c : kFrameCases) {
        CLEDSerialPort port;
        port.Flush();  // drop the start-up frame
        // PutFrame writes the item count into the first element, so it needs a copy that may be
        // changed.
        std::vector<int32_t> items = c.items;
        port.PutFrame(items.data(), static_cast<int32_t>(items.size()));
        EXPECT_EQ(Output(port), c.wire) << c.what;
        EXPECT_EQ(items[0], static_cast<int32_t>(items.size())) << c.what << ": placeholder takes the count";
        // Decoding the same bytes again checks that the escapes can be undone and that exactly one
        // frame comes out.
        const auto frames = DecodeLedFrames(Output(port));
        ASSERT_EQ(frames.size(), 1u) << c.what;
        EXPECT_TRUE(frames[0].valid) << c.what;
    }
}

TEST(LedSerialFrames, QueuedFramesGoOutBackToBackInOneFlush) {
    LedRig rig;
    ASSERT_TRUE(rig.Board().Ok());
    CLEDSerialPort port;
    ASSERT_TRUE(port.IsOpen());
    int32_t periodic[3] = {0, 0xA6, 1};
    port.PutFrame(periodic, 3);
    port.Flush();
    EXPECT_EQ(port.m_OutputLength, 0u);
    for (uint8_t byte : port.m_OutputBuffer) ASSERT_EQ(byte, 0xFF);
    // Four bytes of start-up frame, queued by the constructor, followed by five of the periodic
    // frame with nothing between them.
    EXPECT_EQ(rig.Board().Read(9), (Bytes{0xE0, 0x02, 0xA0, 0x5D, 0xE0, 0x03, 0xA6, 0x01, 0x55}));
    port.Flush();  // nothing queued: nothing written
    EXPECT_TRUE(rig.Board().Quiet());
}

TEST(LedSerialFrames, AFrameThatCannotFitIsRefused) {
    LedRig rig(false);
    PrintCapture capture;
    CLEDSerialPort port;
    // Drops the start-up frame, whose 4 bytes would upset the count below.
    port.Flush();
    std::vector<int32_t> colour = {0, 0x63, 0xE0, 0xE0, 0xE0, 0xE0, 0xE0, 0xE0};
    // Each frame takes 16 bytes: three of header, six data bytes doubled by escaping and one
    // checksum byte. The worst case of 19 is the leading 0xE0 plus nine bytes that could each need
    // an escape.
    for (int i = 0; i < 3; ++i) port.PutFrame(colour.data(), 8);  // 19 bytes each at worst
    EXPECT_EQ(port.m_OutputLength, 3u * 16u);
    port.PutFrame(colour.data(), 8);
    // Refusal is all or nothing: the length stays at 48, so no partial frame follows the three
    // complete ones.
    EXPECT_EQ(port.m_OutputLength, 3u * 16u);
    EXPECT_NE(capture.Text().find("does not fit"), std::string::npos);
}

TEST(LedSerialOpen, NoBoardLeavesThePortClosedAndTheFramesFlowing) {
    struct Case {
        const char* what;
        const char* path;
    };
    for (const Case& c : {Case{"unmapped", nullptr}, Case{"missing device", "/nonexistent/ttyLED"}}) {
        LedRig rig(false);
        PrintCapture capture;
        serialport::SetComPortPath(1, c.path);
        CLEDSerialPort port;
        EXPECT_FALSE(port.IsOpen()) << c.what;
        EXPECT_EQ(port.Open(1), LED_SERIAL_ERROR_OPEN) << c.what;
        EXPECT_NE(capture.Text().find("cannot open COM1"), std::string::npos) << c.what;
        // Still only 4 bytes after the second Open failed, so a failed attempt neither queues
        // another start-up frame nor drops the first.
        EXPECT_EQ(port.m_OutputLength, 4u) << c.what << ": the start-up frame is queued anyway";
        port.Flush();
        port.Poll();
        EXPECT_EQ(port.m_OutputLength, 0u) << c.what;
        serialport::SetComPortPath(1, nullptr);
    }
}

TEST(LedSerialOpen, TheLineIsSetUpAsTheBoardExpects) {
    LedRig rig;
    ASSERT_TRUE(rig.Board().Ok());
    CLEDSerialPort port;
    ASSERT_TRUE(port.IsOpen());
    EXPECT_EQ(port.Open(1), LED_SERIAL_OPENED);  // a re-open closes the old handle first
    termios line{};
    ASSERT_TRUE(rig.Board().Settings(&line));
    EXPECT_EQ(cfgetospeed(&line), static_cast<speed_t>(B115200));
    EXPECT_EQ(cfgetispeed(&line), static_cast<speed_t>(B115200));
    // Eight data bits, no parity, one stop bit and no hardware flow control.
    EXPECT_EQ(line.c_cflag & (CSIZE | PARENB | CSTOPB | CRTSCTS), static_cast<tcflag_t>(CS8));
    // Software flow control must be off because the frames are binary: the driver would otherwise
    // take data bytes equal to the XON or XOFF characters for itself.
    EXPECT_EQ(line.c_iflag & (IXON | IXOFF), 0u);
    EXPECT_EQ(line.c_lflag & (ICANON | ECHO), 0u);
    EXPECT_EQ(port.m_LiveState.DCBlength, 28u);
    EXPECT_EQ(port.m_LiveState.BaudRate, 115200u);
}

TEST(LedSerialInput, DrainedOnlyWhenThereIsInput) {
    LedRig rig;
    ASSERT_TRUE(rig.Board().Ok());
    CLEDSerialPort port;
    ASSERT_TRUE(port.IsOpen());
    // A read clears the input buffer first, so an untouched sentinel shows that none was started.
    std::memset(port.m_InputBuffer, 0xAA, sizeof(port.m_InputBuffer));
    for (int i = 0; i < 5; ++i) port.Poll();
    for (uint8_t byte : port.m_InputBuffer) ASSERT_EQ(byte, 0xAA);

    Bytes reply(100);
    // Values 1 to 100, never 0, so that cleared buffer space can be told from received data.
    for (size_t i = 0; i < reply.size(); ++i) reply[i] = static_cast<uint8_t>(i + 1);
    ASSERT_TRUE(rig.Board().Write(reply));
    // Bounded by time, not by rounds: a round returns at once while the game's frames are waiting.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (rig.Board().InputWaiting() != static_cast<int>(reply.size()) && std::chrono::steady_clock::now() < deadline)
        rig.Board().Quiet(1);
    // One poll takes at most 64 bytes, so the 100 need two: 64 first, then the remaining 36.
    port.Poll();
    EXPECT_EQ(Bytes(port.m_InputBuffer, port.m_InputBuffer + 64), Bytes(reply.begin(), reply.begin() + 64));
    EXPECT_EQ(rig.Board().InputWaiting(), 36);
    port.Poll();
    EXPECT_EQ(Bytes(port.m_InputBuffer, port.m_InputBuffer + 36), Bytes(reply.begin() + 64, reply.end()));
    EXPECT_EQ(port.m_InputBuffer[36], 0);  // the rest of the buffer was cleared
    EXPECT_EQ(rig.Board().InputWaiting(), 0);
}

// Whatever the board sends is drained and dropped: the lamp frames go on unchanged.
TEST(LedSerialInput, SeededBoardNoiseNeverDisturbsTheFrames) {
    LedRig rig;
    ASSERT_TRUE(rig.Board().Ok());
    CLEDBoard board;
    ASSERT_TRUE(board.m_Port->IsOpen());
    board.SetChannel1Pattern(7);
    // A fixed seed repeats the same noise in every run, so a failure can be reproduced.
    testsupport::SeededMutator noise(20240611u);
    std::string commands;
    for (uint32_t round = 0; round < 24; ++round) {
        // 0 to 299 bytes, so a round may send nothing or more than one read can take.
        Bytes input(noise.Next() % 300);
        for (uint8_t& byte : input) byte = static_cast<uint8_t>(noise.Next());
        ASSERT_TRUE(rig.Board().Write(input));
        // Eight updates produce exactly one colour frame and one periodic frame, which is why
        // every round after the first adds the same two commands.
        for (int frame = 0; frame < 8; ++frame) board.Update();
        const auto frames = rig.Frames(5);
        if (!commands.empty()) commands += ' ';
        commands += LedCommands(frames);
        for (const auto& frame : frames) {
            if (frame.command == 0x63) {
                // Pattern 7 was set on channel 1 before the first update, so even the first colour
                // frame carries it. Channel 2 was never set and stays at zero.
                EXPECT_EQ(frame.data, (Bytes{255, 255, 255, 0, 0, 0}));
            }
        }
    }
    // Drains what the last round left behind, with a limit so that a stuck port fails the check
    // instead of hanging. Frames sent here are not added to the compared commands.
    for (int i = 0; i < 20 && rig.Board().InputWaiting() > 0; ++i) board.Update();
    EXPECT_EQ(rig.Board().InputWaiting(), 0);
    std::string expected = "A0 63 A6";
    for (int round = 1; round < 24; ++round) expected += " 63 A6";
    EXPECT_EQ(commands, expected);
}
