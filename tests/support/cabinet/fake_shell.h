// A fake operator shell on a loopback port: accepts the game's connection and exchanges packets.
// Every wait is bounded.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

struct ShellPacket {
    int32_t code;
    std::vector<uint8_t> payload;
};

class FakeShell {
public:
    // Listens on 127.0.0.1 at a free port; a nonzero `receiveBuffer` shrinks the kernel's receive
    // buffer of the accepted connection, so a shell that stops reading soon blocks the sender.
    explicit FakeShell(int receiveBuffer = 0);
    ~FakeShell();
    FakeShell(const FakeShell&) = delete;
    FakeShell& operator=(const FakeShell&) = delete;

    uint16_t Port() const { return m_Port; }
    // Accepts the game's connection; false when none came within the time.
    bool Accept(int timeoutMs = 2000);
    // The next whole packet from the game; false when none arrived within the time or the game
    // closed the connection.
    bool Read(ShellPacket* packet, int timeoutMs = 2000);
    // Every byte the game sent until it closes the connection (bounded).
    std::vector<uint8_t> ReadUntilClosed(int timeoutMs = 2000);
    // True when nothing arrives within the time.
    bool Quiet(int timeoutMs = 50);
    // The bytes that arrive until none comes for the time or the game closes (bounded), and those
    // already read.
    std::vector<uint8_t> TakeAvailable(int timeoutMs = 20);
    // A shell that drains its socket slowly: a thread reads at most bytesPerSecond, an eighth of
    // it every eighth of a second, until StopSlowReading, which returns what it read.
    void StartSlowReading(size_t bytesPerSecond);
    std::vector<uint8_t> StopSlowReading();
    void SendRaw(const std::vector<uint8_t>& bytes);
    void SendPacket(int32_t code, const std::vector<uint8_t>& payload = {});
    void CloseConnection();
    // Ends the shell's sending side only (a half-close): the game still may send.
    void ShutdownSending();

    static std::vector<uint8_t> Frame(int32_t code, const std::vector<uint8_t>& payload = {});
    // A loopback port on which nothing listens.
    static uint16_t UnusedPort();

private:
    bool Fill(size_t count, int timeoutMs);

    int m_Listener = -1;
    int m_Connection = -1;
    uint16_t m_Port = 0;
    std::vector<uint8_t> m_Pending;
    std::thread m_SlowReader;
    std::atomic<bool> m_StopSlowReader{false};
    std::mutex m_SlowMutex;
    std::vector<uint8_t> m_SlowRead;
};

}  // namespace testsupport
