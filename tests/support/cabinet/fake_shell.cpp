/*
 * Plays the far end of the game's connection over a real loopback TCP socket. The constructor
 * listens, Accept takes one connection, and the reading methods gather bytes in m_Pending, from
 * which Read cuts whole packets and TakeAvailable takes everything. The slow reader is a separate
 * path: its thread receives from the same socket into m_SlowRead under a mutex, so its bytes do
 * not reach Read. Packets sent by SendPacket are built by Frame, with the same layout that Read
 * parses.
 */
#include "support/cabinet/fake_shell.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace testsupport {

namespace {

sockaddr_in Loopback(uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

uint16_t BoundPort(int fd) {
    sockaddr_in bound{};
    socklen_t length = sizeof(bound);
    getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length);
    return ntohs(bound.sin_port);
}

bool WaitReadable(int fd, int timeoutMs) {
    pollfd p{fd, POLLIN, 0};
    // A closed or failed connection also makes poll return a positive count, so a true result can
    // mean end of stream; callers learn which from the recv that follows.
    return poll(&p, 1, timeoutMs) > 0;
}

}  // namespace

FakeShell::FakeShell(int receiveBuffer) {
    m_Listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int reuse = 1;
    setsockopt(m_Listener, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof(reuse));
    // Set before listening so that the accepted connection inherits it and offers a small window.
    if (receiveBuffer > 0) setsockopt(m_Listener, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof(receiveBuffer));
    // Port 0 lets the kernel choose a free port, which BoundPort reads back once the bind has
    // succeeded.
    sockaddr_in address = Loopback(0);
    if (bind(m_Listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || listen(m_Listener, 4) != 0) {
        throw std::runtime_error("fake shell cannot listen");
    }
    m_Port = BoundPort(m_Listener);
}

FakeShell::~FakeShell() {
    // The reader thread holds a copy of the connection's descriptor, so it is joined before that
    // descriptor is closed.
    StopSlowReading();
    CloseConnection();
    if (m_Listener >= 0) close(m_Listener);
}

bool FakeShell::Accept(int timeoutMs) {
    if (!WaitReadable(m_Listener, timeoutMs)) return false;
    m_Connection = accept(m_Listener, nullptr, nullptr);
    return m_Connection >= 0;
}

// Makes m_Pending hold at least count bytes. The timeout applies to each wait, not to the whole
// call, and bytes already gathered stay there on failure, so a later Read can go on from them.
bool FakeShell::Fill(size_t count, int timeoutMs) {
    while (m_Pending.size() < count) {
        if (m_Connection < 0 || !WaitReadable(m_Connection, timeoutMs)) return false;
        uint8_t chunk[2048];
        ssize_t got = recv(m_Connection, chunk, sizeof(chunk), 0);
        if (got <= 0) return false;
        m_Pending.insert(m_Pending.end(), chunk, chunk + got);
    }
    return true;
}

bool FakeShell::Read(ShellPacket* packet, int timeoutMs) {
    if (!Fill(11, timeoutMs)) return false;
    // The 11-byte header holds the code in bytes 3 and 4 and the payload length in bytes 5 and 6,
    // high byte first. Length bytes 01 02 mean 258, so the next Fill waits for 269 bytes in all.
    size_t length = static_cast<size_t>(m_Pending[5] << 8 | m_Pending[6]);
    if (!Fill(11 + length, timeoutMs)) return false;
    packet->code = m_Pending[3] << 8 | m_Pending[4];
    packet->payload.assign(m_Pending.begin() + 11, m_Pending.begin() + 11 + static_cast<long>(length));
    m_Pending.erase(m_Pending.begin(), m_Pending.begin() + 11 + static_cast<long>(length));
    return true;
}

std::vector<uint8_t> FakeShell::ReadUntilClosed(int timeoutMs) {
    return TakeAvailable(timeoutMs);
}

bool FakeShell::Quiet(int timeoutMs) {
    // Bytes left over from an earlier read count as noise, and so does a close by the game,
    // because end of stream is readable.
    return m_Pending.empty() && !WaitReadable(m_Connection, timeoutMs);
}

std::vector<uint8_t> FakeShell::TakeAvailable(int timeoutMs) {
    // The chunk limit ends the loop even if the sender never pauses for as long as the timeout.
    for (int chunks = 0; chunks < 100000 && m_Connection >= 0 && WaitReadable(m_Connection, timeoutMs); ++chunks) {
        uint8_t chunk[4096];
        ssize_t got = recv(m_Connection, chunk, sizeof(chunk), 0);
        if (got <= 0) break;
        m_Pending.insert(m_Pending.end(), chunk, chunk + got);
    }
    std::vector<uint8_t> all;
    all.swap(m_Pending);
    return all;
}

void FakeShell::StartSlowReading(size_t bytesPerSecond) {
    StopSlowReading();
    m_StopSlowReader = false;
    // For 8000 bytes per second the thread takes up to 1000 bytes every 125 ms; rates below 8
    // still take one byte per turn.
    const size_t step = bytesPerSecond / 8 > 0 ? bytesPerSecond / 8 : 1;
    const int fd = m_Connection;
    m_SlowReader = std::thread([this, fd, step] {
        std::vector<uint8_t> chunk(step);
        while (!m_StopSlowReader) {
            std::this_thread::sleep_for(std::chrono::milliseconds(125));
            // A blocking recv on an idle socket would keep the thread from seeing the stop flag,
            // and the join in StopSlowReading would hang.
            const ssize_t got = recv(fd, chunk.data(), chunk.size(), MSG_DONTWAIT);
            if (got > 0) {
                std::lock_guard<std::mutex> lock(m_SlowMutex);
                m_SlowRead.insert(m_SlowRead.end(), chunk.begin(), chunk.begin() + got);
            }
        }
    });
}

std::vector<uint8_t> FakeShell::StopSlowReading() {
    m_StopSlowReader = true;
    if (m_SlowReader.joinable()) m_SlowReader.join();
    std::lock_guard<std::mutex> lock(m_SlowMutex);
    std::vector<uint8_t> read;
    read.swap(m_SlowRead);
    return read;
}

void FakeShell::SendRaw(const std::vector<uint8_t>& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error return, and so into the
        // exception below, instead of a SIGPIPE that would end the test program.
        ssize_t r = send(m_Connection, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (r <= 0) throw std::runtime_error("fake shell send failed");
        sent += static_cast<size_t>(r);
    }
}

void FakeShell::SendPacket(int32_t code, const std::vector<uint8_t>& payload) {
    SendRaw(Frame(code, payload));
}

void FakeShell::ShutdownSending() {
    if (m_Connection >= 0) shutdown(m_Connection, SHUT_WR);
}

void FakeShell::CloseConnection() {
    if (m_Connection >= 0) close(m_Connection);
    m_Connection = -1;
}

std::vector<uint8_t> FakeShell::Frame(int32_t code, const std::vector<uint8_t>& payload) {
    // The length field has 16 bits, so a payload must not exceed 65535 bytes.
    std::vector<uint8_t> frame = {'K', 'V', 'M', static_cast<uint8_t>(code >> 8), static_cast<uint8_t>(code),
                                  static_cast<uint8_t>(payload.size() >> 8), static_cast<uint8_t>(payload.size()),
                                  0, 0, 0, 0};
    frame.insert(frame.end(), payload.begin(), payload.end());
    return frame;
}

uint16_t FakeShell::UnusedPort() {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = Loopback(0);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    uint16_t port = BoundPort(fd);
    close(fd);
    return port;
}

}  // namespace testsupport
