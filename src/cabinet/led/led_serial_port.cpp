/*
 * Frames commands for the lamp board and sends them over a serial port. PutFrame appends escaped,
 * checksummed frames to an output buffer, Flush writes the buffer out in one go and empties it,
 * and Poll drains what the board sends back. A null m_Port means closed: writing and polling then
 * do nothing, so the callers run unchanged without a board.
 */
#include "cabinet/led/led_serial_port.h"

#include <cstring>

#include "framework/base/vo_debug.h"

namespace {

constexpr uint32_t kLedSerialQueueSize = 4096;
constexpr uint8_t kLedSync = 0xE0;
constexpr uint8_t kLedEscape = 0xD0;

const char* LedComDeviceName(int32_t portNumber) {
    switch (portNumber) {
        case 1:
            return "COM1";
        case 2:
            return "COM2";
        case 3:
            return "COM3";
        default:
            // Any other number, 4 included, ends up here.
            return "COM5";
    }
}

}  // namespace

CLEDSerialPort::CLEDSerialPort() {
    ResetOutput();
    m_WantedState.DCBlength = sizeof(serialport::DCB);
    m_WantedState.BaudRate = 115200;
    m_WantedState.ByteSize = 8;
    m_WantedState.Parity = serialport::NOPARITY;
    m_WantedState.StopBits = serialport::ONESTOPBIT;
    m_WantedState.fBinary = 1;
    m_WantedState.fParity = 1;
    m_WantedState.fOutxCtsFlow = 0;
    m_WantedState.fDtrControl = serialport::DTR_CONTROL_DISABLE;
    m_WantedState.fOutX = 0;
    m_WantedState.fInX = 0;
    m_WantedState.fRtsControl = serialport::RTS_CONTROL_DISABLE;
    Open(1);
    // The first item is a placeholder that PutFrame overwrites with the count. The frame stays
    // buffered until the first Flush.
    int32_t startup[2] = {0, LED_COMMAND_STARTUP};
    PutFrame(startup, 2);
}

CLEDSerialPort::~CLEDSerialPort() {
    Close();
}

// Closes any earlier port first, and on failure leaves m_Port null.
int32_t CLEDSerialPort::Open(int32_t portNumber) {
    Close();
    const char* name = LedComDeviceName(portNumber);
    m_Port = serialport::OpenComPort(name);
    if (m_Port == nullptr || !serialport::SetupComm(m_Port, kLedSerialQueueSize, kLedSerialQueueSize) ||
        !serialport::PurgeComm(m_Port)) {
        VoPrintWarning("LED board: cannot open %s; the lamps stay dark\n", name);
        Close();
        return LED_SERIAL_ERROR_OPEN;
    }
    m_Timeouts = {0xFFFFFFFFu, 0, 500, 0, 500};
    if (!serialport::SetCommTimeouts(m_Port, m_Timeouts)) {
        VoPrintWarning("LED board: cannot set the time-outs of %s\n", name);
        Close();
        return LED_SERIAL_ERROR_TIMEOUTS;
    }
    // Read first so that settings not listed below keep the values the port already has.
    if (!serialport::GetCommState(m_Port, &m_LiveState)) {
        VoPrintWarning("LED board: cannot read the settings of %s\n", name);
        Close();
        return LED_SERIAL_ERROR_SETTINGS;
    }
    m_LiveState.BaudRate = m_WantedState.BaudRate;
    m_LiveState.ByteSize = m_WantedState.ByteSize;
    m_LiveState.Parity = m_WantedState.Parity;
    m_LiveState.StopBits = m_WantedState.StopBits;
    m_LiveState.fBinary = m_WantedState.fBinary;
    m_LiveState.fParity = m_WantedState.fParity;
    m_LiveState.fOutxCtsFlow = m_WantedState.fOutxCtsFlow;
    m_LiveState.fDtrControl = m_WantedState.fDtrControl;
    m_LiveState.fOutX = m_WantedState.fOutX;
    m_LiveState.fInX = m_WantedState.fInX;
    m_LiveState.fRtsControl = m_WantedState.fRtsControl;
    m_LiveState.DCBlength = 28;
    if (!serialport::SetCommState(m_Port, m_LiveState)) {
        VoPrintWarning("LED board: cannot apply the settings of %s\n", name);
        Close();
        return LED_SERIAL_ERROR_SETTINGS;
    }
    return LED_SERIAL_OPENED;
}

void CLEDSerialPort::PutFrame(int32_t* items, int32_t count) {
    if (items == nullptr || count < 2) return;
    // Worst case: the sync byte and every value plus the checksum escaped.
    const uint64_t worst = 1 + 2 * (static_cast<uint64_t>(count) + 1);
    // For two values the worst case is 1 + 2 * 3 = 7 bytes. Checking it up front means a frame is
    // stored whole or not at all.
    if (m_OutputLength + worst > LED_SERIAL_BUFFER_SIZE) {
        if (!m_OverflowReported)
            VoPrintError("LED board: frame of %d values does not fit the output buffer\n", count);
        m_OverflowReported = true;
        return;
    }
    // Changes the caller's array: item 0 is reserved for the count.
    items[0] = count;
    uint8_t* out = m_OutputBuffer + m_OutputLength;
    uint32_t sum = 0;
    *out++ = kLedSync;
    // Sends 0xE0 as 0xD0 0xDF and 0xD0 as 0xD0 0xCF, so a raw 0xE0 appears only at the start of a
    // frame.
    auto put = [&out](uint8_t value) {
        if (value == kLedSync || value == kLedEscape) {
            *out++ = kLedEscape;
            *out++ = static_cast<uint8_t>(value - 1);
        } else {
            *out++ = value;
        }
    };
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t value = static_cast<uint8_t>(items[i]);
        // Sums the values before escaping, without the sync byte.
        sum += value;
        put(value);
    }
    // Folds the carry back in, then inverts: a sum of 300 gives 300 + 1 = 301 (0x12D), sent as
    // 0xD2.
    put(static_cast<uint8_t>(~(sum + (sum >> 8))));
    m_OutputLength = static_cast<uint32_t>(out - m_OutputBuffer);
}

void CLEDSerialPort::Write(const uint8_t* buffer, uint32_t length) {
    if (m_Port == nullptr) return;
    // The stand-in copies what the line cannot take at once, so the buffer may be reused at once.
    (void)serialport::WriteComm(m_Port, buffer, length, &m_Transferred);
}

void CLEDSerialPort::Flush() {
    if (m_OutputLength == 0) return;
    Write(m_OutputBuffer, m_OutputLength);
    // Emptied even when the port is closed, so frames do not pile up without a board.
    ResetOutput();
}

void CLEDSerialPort::Poll() {
    if (m_Port == nullptr) return;
    Receive();
    (void)serialport::ClearCommError(m_Port, nullptr);
}

void CLEDSerialPort::Receive() {
    if (m_Port == nullptr) return;
    uint32_t queued = 0;
    // Reads only when bytes are waiting.
    if (!serialport::ClearCommError(m_Port, &queued) || queued == 0) return;
    // The board's replies carry nothing the game uses: drained and dropped.
    std::memset(m_InputBuffer, 0, sizeof(m_InputBuffer));
    (void)serialport::ReadComm(m_Port, m_InputBuffer, sizeof(m_InputBuffer), &m_Transferred);
}

void CLEDSerialPort::Close() {
    if (m_Port == nullptr) return;
    serialport::CloseComPort(m_Port);
    // Cleared so that a second Close, such as the destructor's after a failed Open, does nothing.
    m_Port = nullptr;
}

void CLEDSerialPort::ResetOutput() {
    m_OutputLength = 0;
    std::memset(m_OutputBuffer, 0xFF, sizeof(m_OutputBuffer));
}
