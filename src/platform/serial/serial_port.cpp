#include "platform/serial/serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace serialport {

struct ComPort {
    int fd = -1;
    uint32_t outQueue = 4096;
    std::vector<uint8_t> kept;
};

namespace {

std::map<int32_t, std::string>& ComPathOverrides() {
    static std::map<int32_t, std::string> paths;
    return paths;
}

// "COMn" with n 1..255; 0 for any other name.
int32_t ComPortNumber(const char* deviceName) {
    if (deviceName == nullptr || std::strncmp(deviceName, "COM", 3) != 0) return 0;
    int32_t number = 0;
    const char* digit = deviceName + 3;
    if (*digit == '\0') return 0;
    for (; *digit != '\0'; ++digit) {
        if (*digit < '0' || *digit > '9' || number > 255) return 0;
        number = number * 10 + (*digit - '0');
    }
    return number <= 255 ? number : 0;
}

std::string ComPortPath(int32_t number) {
    auto found = ComPathOverrides().find(number);
    if (found != ComPathOverrides().end()) return found->second;
    const std::string variable = "VO_SERIAL_COM" + std::to_string(number);
    const char* path = std::getenv(variable.c_str());
    return path != nullptr ? path : "";
}

struct SerialSpeed {
    uint32_t baud;
    speed_t speed;
};

constexpr SerialSpeed kSerialSpeeds[] = {
    {1200, B1200},   {2400, B2400},   {4800, B4800},     {9600, B9600},     {19200, B19200},
    {38400, B38400}, {57600, B57600}, {115200, B115200}, {230400, B230400},
};

bool SpeedOfBaud(uint32_t baud, speed_t* speed) {
    for (const SerialSpeed& entry : kSerialSpeeds) {
        if (entry.baud == baud) {
            *speed = entry.speed;
            return true;
        }
    }
    return false;
}

uint32_t BaudOfSpeed(speed_t speed) {
    for (const SerialSpeed& entry : kSerialSpeeds) {
        if (entry.speed == speed) return entry.baud;
    }
    return 0;
}

bool Valid(ComHandle port) {
    return port != nullptr && port->fd >= 0;
}

// Writes what the driver takes now; returns the bytes written, -1 on an error of the line.
ssize_t WriteNow(int fd, const uint8_t* bytes, size_t count) {
    size_t done = 0;
    while (done < count) {
        const ssize_t written = ::write(fd, bytes + done, count - done);
        if (written > 0) {
            done += static_cast<size_t>(written);
        } else if (written < 0 && errno == EINTR) {
            continue;
        } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            break;
        } else {
            return -1;
        }
    }
    return static_cast<ssize_t>(done);
}

}  // namespace

void SetComPortPath(int32_t portNumber, const char* path) {
    if (path == nullptr || path[0] == '\0') {
        ComPathOverrides().erase(portNumber);
    } else {
        ComPathOverrides()[portNumber] = path;
    }
}

ComHandle OpenComPort(const char* deviceName) {
    const int32_t number = ComPortNumber(deviceName);
    if (number == 0) return nullptr;
    const std::string path = ComPortPath(number);
    if (path.empty()) return nullptr;
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    // Not shared: a second opener is refused (the superuser is exempt by the kernel's rule).
    if (!isatty(fd) || ::ioctl(fd, TIOCEXCL) != 0) {
        ::close(fd);
        return nullptr;
    }
    ComPort* port = new ComPort;
    port->fd = fd;
    return port;
}

void CloseComPort(ComHandle port) {
    if (port == nullptr) return;
    if (port->fd >= 0) {
        // Give kept bytes a short, bounded chance to leave before the line goes away.
        for (int attempt = 0; attempt < 20 && !port->kept.empty(); ++attempt) {
            pollfd ready{port->fd, POLLOUT, 0};
            if (::poll(&ready, 1, 5) <= 0) continue;
            const ssize_t written = WriteNow(port->fd, port->kept.data(), port->kept.size());
            if (written < 0) break;
            port->kept.erase(port->kept.begin(), port->kept.begin() + written);
        }
        ::close(port->fd);
    }
    delete port;
}

bool SetupComm(ComHandle port, uint32_t /*inQueue*/, uint32_t outQueue) {
    if (!Valid(port)) return false;
    port->outQueue = outQueue;
    return true;
}

bool PurgeComm(ComHandle port) {
    if (!Valid(port)) return false;
    port->kept.clear();
    return ::tcflush(port->fd, TCIOFLUSH) == 0;
}

bool SetCommTimeouts(ComHandle port, const COMMTIMEOUTS& timeouts) {
    if (!Valid(port)) return false;
    termios line{};
    if (::tcgetattr(port->fd, &line) != 0) return false;
    const uint32_t tenths = timeouts.ReadTotalTimeoutConstant / 100;
    line.c_cc[VMIN] = 0;
    line.c_cc[VTIME] = static_cast<cc_t>(tenths > 255 ? 255 : tenths);
    return ::tcsetattr(port->fd, TCSANOW, &line) == 0;
}

bool GetCommState(ComHandle port, DCB* state) {
    if (!Valid(port) || state == nullptr) return false;
    termios line{};
    if (::tcgetattr(port->fd, &line) != 0) return false;
    std::memset(state, 0, sizeof(*state));
    state->DCBlength = sizeof(DCB);
    state->BaudRate = BaudOfSpeed(cfgetospeed(&line));
    state->fBinary = (line.c_lflag & ICANON) == 0 && (line.c_oflag & OPOST) == 0 ? 1 : 0;
    state->fParity = (line.c_iflag & INPCK) != 0 ? 1 : 0;
    state->fOutxCtsFlow = (line.c_cflag & CRTSCTS) != 0 ? 1 : 0;
    state->fDtrControl = DTR_CONTROL_ENABLE;
    state->fOutX = (line.c_iflag & IXON) != 0 ? 1 : 0;
    state->fInX = (line.c_iflag & IXOFF) != 0 ? 1 : 0;
    state->fRtsControl = (line.c_cflag & CRTSCTS) != 0 ? RTS_CONTROL_HANDSHAKE : RTS_CONTROL_ENABLE;
    switch (line.c_cflag & CSIZE) {
        case CS5:
            state->ByteSize = 5;
            break;
        case CS6:
            state->ByteSize = 6;
            break;
        case CS7:
            state->ByteSize = 7;
            break;
        default:
            state->ByteSize = 8;
            break;
    }
    state->Parity = (line.c_cflag & PARENB) == 0   ? NOPARITY
                    : (line.c_cflag & PARODD) != 0 ? ODDPARITY
                                                   : EVENPARITY;
    state->StopBits = (line.c_cflag & CSTOPB) != 0 ? TWOSTOPBITS : ONESTOPBIT;
    return true;
}

bool SetCommState(ComHandle port, const DCB& state) {
    if (!Valid(port)) return false;
    speed_t speed = B0;
    if (!SpeedOfBaud(state.BaudRate, &speed)) return false;
    if (state.ByteSize < 5 || state.ByteSize > 8 || state.Parity > EVENPARITY ||
        (state.StopBits != ONESTOPBIT && state.StopBits != TWOSTOPBITS)) {
        return false;
    }
    termios line{};
    if (::tcgetattr(port->fd, &line) != 0) return false;
    const cc_t readMinimum = line.c_cc[VMIN];
    const cc_t readTime = line.c_cc[VTIME];
    if (state.fBinary != 0) cfmakeraw(&line);
    line.c_cc[VMIN] = readMinimum;
    line.c_cc[VTIME] = readTime;
    if (cfsetispeed(&line, speed) != 0 || cfsetospeed(&line, speed) != 0) return false;
    static constexpr tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
    line.c_cflag = (line.c_cflag & ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS)) |
                   kSizes[state.ByteSize - 5] | CREAD | CLOCAL;
    if (state.Parity != NOPARITY) line.c_cflag |= PARENB;
    if (state.Parity == ODDPARITY) line.c_cflag |= PARODD;
    if (state.StopBits == TWOSTOPBITS) line.c_cflag |= CSTOPB;
    if (state.fOutxCtsFlow != 0 || state.fRtsControl == RTS_CONTROL_HANDSHAKE) line.c_cflag |= CRTSCTS;
    line.c_iflag &= ~(INPCK | IXON | IXOFF);
    if (state.fParity != 0) line.c_iflag |= INPCK;
    if (state.fOutX != 0) line.c_iflag |= IXON;
    if (state.fInX != 0) line.c_iflag |= IXOFF;
    if (::tcsetattr(port->fd, TCSANOW, &line) != 0) return false;
    // Disabled DTR and RTS lines are dropped; a line without modem signals (a pseudo-terminal)
    // refuses the request, which changes nothing.
    int lines = 0;
    if (state.fDtrControl == DTR_CONTROL_DISABLE) lines |= TIOCM_DTR;
    if (state.fRtsControl == RTS_CONTROL_DISABLE) lines |= TIOCM_RTS;
    if (lines != 0) (void)::ioctl(port->fd, TIOCMBIC, &lines);
    return true;
}

bool ClearCommError(ComHandle port, uint32_t* inputQueued) {
    if (!Valid(port)) return false;
    int queued = 0;
    if (::ioctl(port->fd, FIONREAD, &queued) != 0) return false;
    if (inputQueued != nullptr) *inputQueued = queued > 0 ? static_cast<uint32_t>(queued) : 0;
    return true;
}

bool WriteComm(ComHandle port, const uint8_t* bytes, uint32_t count, uint32_t* accepted) {
    if (accepted != nullptr) *accepted = 0;
    if (!Valid(port)) return false;
    if (!port->kept.empty()) {
        const ssize_t written = WriteNow(port->fd, port->kept.data(), port->kept.size());
        if (written < 0) {
            port->kept.clear();
            return false;
        }
        port->kept.erase(port->kept.begin(), port->kept.begin() + written);
    }
    size_t done = 0;
    if (port->kept.empty() && count > 0) {
        const ssize_t written = WriteNow(port->fd, bytes, count);
        if (written < 0) return false;
        done = static_cast<size_t>(written);
    }
    const uint64_t room = port->outQueue > port->kept.size() ? port->outQueue - port->kept.size() : 0;
    const uint64_t rest = static_cast<uint64_t>(count) - done;
    const size_t keep = static_cast<size_t>(rest < room ? rest : room);
    port->kept.insert(port->kept.end(), bytes + done, bytes + done + keep);
    if (accepted != nullptr) *accepted = static_cast<uint32_t>(done + keep);
    return true;
}

bool ReadComm(ComHandle port, uint8_t* buffer, uint32_t capacity, uint32_t* received) {
    if (received != nullptr) *received = 0;
    if (!Valid(port) || buffer == nullptr) return false;
    for (;;) {
        const ssize_t got = ::read(port->fd, buffer, capacity);
        if (got >= 0) {
            if (received != nullptr) *received = static_cast<uint32_t>(got);
            return true;
        }
        if (errno == EINTR) continue;
        return errno == EAGAIN || errno == EWOULDBLOCK;
    }
}

uint32_t KeptOutput(ComHandle port) {
    return port != nullptr ? static_cast<uint32_t>(port->kept.size()) : 0;
}

}  // namespace serialport
