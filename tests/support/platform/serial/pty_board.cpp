/*
 * Acts as the device at the far end of a serial line, using a pseudo-terminal pair. The
 * constructor opens both ends and maps the COM number to the slave's path; the destructor undoes
 * the mapping. Tests exchange bytes with the game through the master. Both descriptors are
 * non-blocking, so the transfer methods wait in poll against a steady-clock deadline.
 */
#include "support/platform/serial/pty_board.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include "platform/serial/serial_port.h"

namespace testsupport {

namespace {

int RemainingMs(std::chrono::steady_clock::time_point end) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    // Never negative, since poll would take a negative timeout as an endless wait.
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace

PtyBoard::PtyBoard(int32_t portNumber) : m_PortNumber(portNumber) {
    m_Master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_Master < 0) return;
    // The slave can be opened only after both grantpt and unlockpt succeed. On failure no mapping
    // is made and Ok() is false.
    if (grantpt(m_Master) != 0 || unlockpt(m_Master) != 0 || ptsname(m_Master) == nullptr) {
        ::close(m_Master);
        m_Master = -1;
        return;
    }
    // ptsname may reuse its buffer on a later call, so the path is copied.
    m_SlavePath = ptsname(m_Master);
    m_Slave = ::open(m_SlavePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    serialport::SetComPortPath(m_PortNumber, m_SlavePath.c_str());
}

PtyBoard::~PtyBoard() {
    serialport::SetComPortPath(m_PortNumber, nullptr);
    if (m_Slave >= 0) ::close(m_Slave);
    if (m_Master >= 0) ::close(m_Master);
}

std::vector<uint8_t> PtyBoard::Read(size_t count, int timeoutMs) {
    std::vector<uint8_t> bytes;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (bytes.size() < count && m_Master >= 0) {
        pollfd ready{m_Master, POLLIN, 0};
        if (::poll(&ready, 1, RemainingMs(end)) <= 0) break;
        uint8_t chunk[256];
        // Surplus bytes stay queued for the next call: a count of 300 is read as at most 256 bytes
        // and then the rest.
        const size_t want = count - bytes.size() < sizeof(chunk) ? count - bytes.size() : sizeof(chunk);
        const ssize_t got = ::read(m_Master, chunk, want);
        if (got <= 0) break;
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    return bytes;
}

std::vector<uint8_t> PtyBoard::ReadAll(int quietMs, int limitMs) {
    std::vector<uint8_t> bytes;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (m_Master >= 0) {
        // The overall limit cuts the quiet time short: with 20 ms left, a quiet time of 50 waits
        // 20.
        const int wait = RemainingMs(end) < quietMs ? RemainingMs(end) : quietMs;
        pollfd ready{m_Master, POLLIN, 0};
        if (::poll(&ready, 1, wait) <= 0) break;
        uint8_t chunk[4096];
        const ssize_t got = ::read(m_Master, chunk, sizeof(chunk));
        if (got <= 0) break;
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    return bytes;
}

bool PtyBoard::Quiet(int timeoutMs) {
    // A byte that does arrive is consumed, so a later Read will not return it.
    return Read(1, timeoutMs).empty();
}

bool PtyBoard::Write(const std::vector<uint8_t>& bytes) {
    size_t done = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(2000);
    while (done < bytes.size() && m_Master >= 0) {
        // A write may accept only part of the data, so the loop continues from the first unsent
        // byte and polls for room when nothing was taken.
        const ssize_t written = ::write(m_Master, bytes.data() + done, bytes.size() - done);
        if (written > 0) {
            done += static_cast<size_t>(written);
            continue;
        }
        pollfd ready{m_Master, POLLOUT, 0};
        if (::poll(&ready, 1, RemainingMs(end)) <= 0) return false;
    }
    return done == bytes.size();
}

int PtyBoard::InputWaiting() const {
    int queued = -1;
    // The helper's slave descriptor shares its input queue with the game's; -1 means the count is
    // unavailable, 0 an empty queue.
    if (m_Slave < 0 || ::ioctl(m_Slave, FIONREAD, &queued) != 0) return -1;
    return queued;
}

bool PtyBoard::Settings(termios* line) const {
    return m_Master >= 0 && ::tcgetattr(m_Master, line) == 0;
}

}  // namespace testsupport
