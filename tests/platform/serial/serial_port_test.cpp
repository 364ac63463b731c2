#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <vector>

#include "platform/serial/serial_port.h"
#include "support/platform/serial/pty_board.h"

using namespace serialport;
using testsupport::PtyBoard;

namespace {

DCB BoardSettings() {
    DCB state{};
    state.DCBlength = 28;
    state.BaudRate = 115200;
    state.ByteSize = 8;
    state.Parity = NOPARITY;
    state.StopBits = ONESTOPBIT;
    state.fBinary = 1;
    state.fParity = 1;
    state.fDtrControl = DTR_CONTROL_DISABLE;
    state.fRtsControl = RTS_CONTROL_DISABLE;
    return state;
}

// An open, configured port on the pty's slave.
ComHandle OpenConfigured(const char* name = "COM1") {
    ComHandle port = OpenComPort(name);
    if (port == nullptr) return nullptr;
    if (!SetupComm(port, 4096, 4096) || !PurgeComm(port) ||
        !SetCommTimeouts(port, COMMTIMEOUTS{0xFFFFFFFFu, 0, 500, 0, 500}) ||
        !SetCommState(port, BoardSettings())) {
        CloseComPort(port);
        return nullptr;
    }
    return port;
}

bool Send(ComHandle port, const std::vector<uint8_t>& bytes, uint32_t* accepted = nullptr) {
    uint32_t taken = 0;
    const bool ok = WriteComm(port, bytes.data(), static_cast<uint32_t>(bytes.size()), &taken);
    if (accepted != nullptr) *accepted = taken;
    return ok;
}

}  // namespace

TEST(SerialPortOpen, RefusesUnmappedMissingAndMalformedPorts) {
    unsetenv("VO_SERIAL_COM7");
    EXPECT_EQ(OpenComPort("COM7"), nullptr);  // unmapped by default
    SetComPortPath(7, "/nonexistent/serial/device");
    EXPECT_EQ(OpenComPort("COM7"), nullptr);
    SetComPortPath(7, "/dev/null");  // exists, but is no terminal
    EXPECT_EQ(OpenComPort("COM7"), nullptr);
    SetComPortPath(7, nullptr);
    for (const char* name : {"", "COM", "COMX", "LPT1", "COM1a", "COM99999"}) {
        EXPECT_EQ(OpenComPort(name), nullptr) << name;
    }
    EXPECT_FALSE(SetupComm(nullptr, 1, 1));
    EXPECT_FALSE(PurgeComm(nullptr));
    EXPECT_FALSE(ClearCommError(nullptr, nullptr));
    uint32_t accepted = 7;
    EXPECT_FALSE(WriteComm(nullptr, nullptr, 0, &accepted));
    EXPECT_EQ(accepted, 0u);
}

TEST(SerialPortOpen, FollowsTheEnvironmentMapping) {
    PtyBoard board(3);
    ASSERT_TRUE(board.Ok());
    SetComPortPath(3, nullptr);  // leave only the environment
    setenv("VO_SERIAL_COM3", board.SlavePath().c_str(), 1);
    ComHandle port = OpenConfigured("COM3");
    unsetenv("VO_SERIAL_COM3");
    ASSERT_NE(port, nullptr);
    ASSERT_TRUE(Send(port, {0x11, 0x22}));
    EXPECT_EQ(board.Read(2), (std::vector<uint8_t>{0x11, 0x22}));
    CloseComPort(port);
}

TEST(SerialPortSettings, ReadBackOnTheMaster) {
    PtyBoard board;
    ASSERT_TRUE(board.Ok());
    ComHandle port = OpenConfigured();
    ASSERT_NE(port, nullptr);
    termios line{};
    ASSERT_TRUE(board.Settings(&line));
    EXPECT_EQ(cfgetispeed(&line), static_cast<speed_t>(B115200));
    EXPECT_EQ(cfgetospeed(&line), static_cast<speed_t>(B115200));
    EXPECT_EQ(line.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(line.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    EXPECT_NE(line.c_cflag & CREAD, 0u);
    EXPECT_EQ(line.c_iflag & (IXON | IXOFF | ICRNL | ISTRIP), 0u);
    EXPECT_EQ(line.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(line.c_oflag & OPOST, 0u);
    EXPECT_EQ(line.c_cc[VMIN], 0);
    EXPECT_EQ(line.c_cc[VTIME], 5);

    DCB state{};
    ASSERT_TRUE(GetCommState(port, &state));
    EXPECT_EQ(state.BaudRate, 115200u);
    EXPECT_EQ(state.ByteSize, 8);
    EXPECT_EQ(state.Parity, NOPARITY);
    EXPECT_EQ(state.StopBits, ONESTOPBIT);
    EXPECT_EQ(state.fBinary, 1u);
    EXPECT_EQ(state.fOutX, 0u);

    DCB unsupported = BoardSettings();
    unsupported.BaudRate = 12345;
    EXPECT_FALSE(SetCommState(port, unsupported));
    unsupported = BoardSettings();
    unsupported.ByteSize = 9;
    EXPECT_FALSE(SetCommState(port, unsupported));
    CloseComPort(port);
}

TEST(SerialPortTraffic, WritesReadsAndDrainsTheInput) {
    PtyBoard board;
    ASSERT_TRUE(board.Ok());
    ComHandle port = OpenConfigured();
    ASSERT_NE(port, nullptr);

    uint8_t buffer[64] = {};
    uint32_t received = 99;
    ASSERT_TRUE(ReadComm(port, buffer, sizeof(buffer), &received));
    EXPECT_EQ(received, 0u);  // nothing there: returns at once

    std::vector<uint8_t> input(100);
    for (size_t i = 0; i < input.size(); ++i) input[i] = static_cast<uint8_t>(i * 7 + 1);
    ASSERT_TRUE(board.Write(input));
    uint32_t queued = 0;
    // Bounded by time, not by rounds: a round returns at once while written frames are waiting.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    for (;;) {
        ASSERT_TRUE(ClearCommError(port, &queued));
        if (queued >= input.size() || std::chrono::steady_clock::now() >= deadline) break;
        board.Quiet(1);
    }
    ASSERT_EQ(queued, input.size());
    std::vector<uint8_t> got;
    for (int i = 0; i < 4 && got.size() < input.size(); ++i) {
        ASSERT_TRUE(ReadComm(port, buffer, sizeof(buffer), &received));
        EXPECT_LE(received, sizeof(buffer));
        got.insert(got.end(), buffer, buffer + received);
    }
    EXPECT_EQ(got, input);
    ASSERT_TRUE(ClearCommError(port, &queued));
    EXPECT_EQ(queued, 0u);
    EXPECT_EQ(board.InputWaiting(), 0);
    CloseComPort(port);
}

// A board that stops reading: the driver's buffer fills, the rest is kept in order up to the
// output queue size and goes out once the board reads again; beyond that, new bytes are dropped.
TEST(SerialPortTraffic, KeepsTheRestOfAShortWriteInOrder) {
    PtyBoard board;
    ASSERT_TRUE(board.Ok());
    ComHandle port = OpenConfigured();
    ASSERT_NE(port, nullptr);
    ASSERT_TRUE(SetupComm(port, 4096, 1024));

    std::vector<uint8_t> sent;
    std::vector<uint8_t> chunk(512);
    uint32_t accepted = 0;
    for (int i = 0; i < 4096 && KeptOutput(port) == 0; ++i) {
        for (size_t j = 0; j < chunk.size(); ++j) chunk[j] = static_cast<uint8_t>((sent.size() + j) % 251);
        ASSERT_TRUE(Send(port, chunk, &accepted));
        ASSERT_EQ(accepted, chunk.size());
        sent.insert(sent.end(), chunk.begin(), chunk.end());
    }
    ASSERT_GT(KeptOutput(port), 0u) << "the pty never filled";
    ASSERT_LE(KeptOutput(port), 1024u);

    // Fill the keep to its bound: the part that does not fit is refused.
    for (int i = 0; i < 8; ++i) {
        for (size_t j = 0; j < chunk.size(); ++j) chunk[j] = static_cast<uint8_t>((sent.size() + j) % 251);
        ASSERT_TRUE(Send(port, chunk, &accepted));
        sent.insert(sent.end(), chunk.begin(), chunk.begin() + accepted);
        if (accepted < chunk.size()) break;
    }
    EXPECT_EQ(KeptOutput(port), 1024u);
    EXPECT_LT(accepted, chunk.size());

    std::vector<uint8_t> received;
    for (int i = 0; i < 200 && received.size() < sent.size(); ++i) {
        std::vector<uint8_t> more = board.ReadAll(5, 200);
        received.insert(received.end(), more.begin(), more.end());
        ASSERT_TRUE(Send(port, {}));  // an empty write pushes the kept bytes
    }
    EXPECT_EQ(KeptOutput(port), 0u);
    EXPECT_EQ(received, sent);
    CloseComPort(port);
}
