// The Windows serial-port calls of the LED board link, on termios, with the Windows names inside
// namespace serialport. "COMn" opens the device path mapped for it: the environment variable
// VO_SERIAL_COM<n>, or the path a test set. An unmapped port fails to open, so a developer's real
// serial device is never written to by accident.
//
// The port is opened non-blocking and exclusively. Writes never wait: what the driver does not take
// at once is kept (up to the output queue size) and goes out first on the next write. Reads return
// at once with what the driver holds.
#pragma once

#include <cstdint>

namespace serialport {

struct ComPort;
using ComHandle = ComPort*;  // null: no port

inline constexpr uint8_t NOPARITY = 0;
inline constexpr uint8_t ODDPARITY = 1;
inline constexpr uint8_t EVENPARITY = 2;
inline constexpr uint8_t ONESTOPBIT = 0;
inline constexpr uint8_t TWOSTOPBITS = 2;
inline constexpr uint32_t DTR_CONTROL_DISABLE = 0;
inline constexpr uint32_t DTR_CONTROL_ENABLE = 1;
inline constexpr uint32_t RTS_CONTROL_DISABLE = 0;
inline constexpr uint32_t RTS_CONTROL_ENABLE = 1;
inline constexpr uint32_t RTS_CONTROL_HANDSHAKE = 2;

struct COMMTIMEOUTS {
    uint32_t ReadIntervalTimeout;
    uint32_t ReadTotalTimeoutMultiplier;
    uint32_t ReadTotalTimeoutConstant;
    uint32_t WriteTotalTimeoutMultiplier;
    uint32_t WriteTotalTimeoutConstant;
};

// The device-control block's fields that a termios line carries.
struct DCB {
    uint32_t DCBlength;
    uint32_t BaudRate;
    uint32_t fBinary : 1;
    uint32_t fParity : 1;
    uint32_t fOutxCtsFlow : 1;
    uint32_t fDtrControl : 2;
    uint32_t fOutX : 1;
    uint32_t fInX : 1;
    uint32_t fRtsControl : 2;
    uint8_t ByteSize;
    uint8_t Parity;
    uint8_t StopBits;
};

// Maps COMn to a device path (null or "" removes the mapping); overrides the environment.
void SetComPortPath(int32_t portNumber, const char* path);

// "COM1" ... "COM9": the mapped device, opened for reading and writing, exclusively. Null on failure.
ComHandle OpenComPort(const char* deviceName);
void CloseComPort(ComHandle port);

// Queue sizes: the output size bounds the bytes kept after a short write.
bool SetupComm(ComHandle port, uint32_t inQueue, uint32_t outQueue);
// Drops both queues (and the kept output).
bool PurgeComm(ComHandle port);
// The read total constant becomes the line's inter-read time-out (VTIME, tenths of a second).
bool SetCommTimeouts(ComHandle port, const COMMTIMEOUTS& timeouts);
bool GetCommState(ComHandle port, DCB* state);
// Raw 8-bit line at the block's speed, size, parity, stop bits and flow control.
bool SetCommState(ComHandle port, const DCB& state);
// The bytes waiting in the input queue; false when the port cannot be asked.
bool ClearCommError(ComHandle port, uint32_t* inputQueued);

// Writes the kept bytes, then these; *accepted counts the new bytes written or kept. False on an
// error of the line (the bytes are dropped).
bool WriteComm(ComHandle port, const uint8_t* bytes, uint32_t count, uint32_t* accepted);
// Up to `capacity` bytes that are there now; *received is 0 when there were none.
bool ReadComm(ComHandle port, uint8_t* buffer, uint32_t capacity, uint32_t* received);
// Bytes kept from short writes, waiting for the next write.
uint32_t KeptOutput(ComHandle port);

}  // namespace serialport
