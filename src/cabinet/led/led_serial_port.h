// The LED board's serial line. Each command becomes one frame in the 64-byte output buffer; the
// board controller flushes the buffer and polls the input once per frame.
//
// Frame on the wire (before escaping, every value is the low byte of a 32-bit item):
//   +0     0xE0 sync, never escaped
//   +1     length: values from the length through the last data byte (2 + data bytes)
//   +2     command
//   +3...  data bytes
//   last   checksum: low byte of ~(s + (s >> 8)), s = length + command + data
// After the sync byte, 0xE0 and 0xD0 go out as 0xD0, value - 1 (checksum included).
#pragma once

#include <cstdint>

#include "platform/serial/serial_port.h"

inline constexpr int32_t LED_SERIAL_OPENED = 0;
inline constexpr int32_t LED_SERIAL_ERROR_OPEN = -3;  // device, queue sizes or purge
inline constexpr int32_t LED_SERIAL_ERROR_TIMEOUTS = -4;
inline constexpr int32_t LED_SERIAL_ERROR_SETTINGS = -5;  // reading or applying the line settings

inline constexpr uint32_t LED_SERIAL_BUFFER_SIZE = 64;
inline constexpr int32_t LED_COMMAND_STARTUP = 0xA0;
inline constexpr int32_t LED_COMMAND_COLOR = 0x63;
inline constexpr int32_t LED_COMMAND_PERIODIC = 0xA6;

class CLEDSerialPort {
public:
    // Opens COM1 and queues the start-up command; without a board the port stays closed.
    CLEDSerialPort();
    ~CLEDSerialPort();
    CLEDSerialPort(const CLEDSerialPort&) = delete;
    CLEDSerialPort& operator=(const CLEDSerialPort&) = delete;

    int32_t Open(int32_t portNumber);
    // items[0] is overwritten with count; items[1] is the command, the rest its data.
    void PutFrame(int32_t* items, int32_t count);
    void Write(const uint8_t* buffer, uint32_t length);
    // Writes the queued frames and empties the buffer (refilled with 0xFF), port open or not.
    void Flush();
    void Poll();
    void Receive();
    void Close();
    bool IsOpen() const { return m_Port != nullptr; }

    serialport::ComHandle m_Port = nullptr;
    uint32_t m_Transferred = 0;
    serialport::COMMTIMEOUTS m_Timeouts{};
    serialport::DCB m_LiveState{};
    serialport::DCB m_WantedState{};
    uint8_t m_InputBuffer[LED_SERIAL_BUFFER_SIZE] = {};
    uint8_t m_OutputBuffer[LED_SERIAL_BUFFER_SIZE] = {};
    uint32_t m_OutputLength = 0;

private:
    void ResetOutput();
    bool m_OverflowReported = false;
};
