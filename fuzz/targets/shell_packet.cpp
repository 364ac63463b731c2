// The shell link's packet framing: the game connects to a loopback shell of this process, which
// sends the input's byte stream in pieces; the game polls between pieces as it does once a frame
// and dispatches each decoded command to recording handlers. Everything the game sent must be
// whole packets.
//
// Input: pieces, each a length byte and that many stream bytes (the last piece takes what is left).
// The link's header brings the socket stand-in, which must come before the system's socket headers.
#include "cabinet/shell/shell_mgr.h"
// clang-format off
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
// clang-format on

#include <cstdlib>
#include <vector>

#include "cabinet/shell/shell_messages.h"
#include "framework/timer/vo_timer.h"
#include "fuzz_target.h"
#include "platform/win32/perf_counter.h"

namespace fuzz_shell_packet {

std::vector<uint8_t> Frame(int32_t code, const std::vector<uint8_t>& payload) {
    std::vector<uint8_t> frame = {'K', 'V', 'M', static_cast<uint8_t>(code >> 8), static_cast<uint8_t>(code),
                                  static_cast<uint8_t>(payload.size() >> 8), static_cast<uint8_t>(payload.size()),
                                  0, 0, 0, 0};
    frame.insert(frame.end(), payload.begin(), payload.end());
    return frame;
}

// The stream cut into pieces of the given lengths (the rest goes in a last piece).
std::vector<uint8_t> Pieces(const std::vector<uint8_t>& stream, const std::vector<uint8_t>& cuts) {
    std::vector<uint8_t> input;
    size_t at = 0;
    for (uint8_t cut : cuts) {
        const size_t length = std::min<size_t>(cut, stream.size() - at);
        input.push_back(static_cast<uint8_t>(length));
        input.insert(input.end(), stream.begin() + static_cast<long>(at), stream.begin() + static_cast<long>(at + length));
        at += length;
    }
    input.push_back(static_cast<uint8_t>(stream.size() - at));
    input.insert(input.end(), stream.begin() + static_cast<long>(at), stream.end());
    return input;
}

std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> frames) {
    std::vector<uint8_t> all;
    for (const auto& f : frames) all.insert(all.end(), f.begin(), f.end());
    return all;
}

std::vector<FuzzSeed> Seeds() {
    const auto commands = Join({Frame(SHELL_MSG_SETCREDIT, {7}), Frame(SHELL_MSG_SET_SKU, {1, 2}),
                                Frame(SHELL_MSG_RESET, {}), Frame(0x1234, {9, 9, 9}), Frame(SHELL_MSG_EXIT, {})});
    const auto credits = Join({Frame(SHELL_MSG_SETCREDIT, {}), Frame(SHELL_MSG_SETCREDIT, {255, 1}),
                               Frame(SHELL_MSG_SETCREDIT, std::vector<uint8_t>(200, 3))});
    std::vector<uint8_t> large = Frame(SHELL_MSG_SET_SKU, std::vector<uint8_t>(kShellMaxPayload, 0x55));
    std::vector<uint8_t> badMagic = Frame(SHELL_MSG_RESET, {});
    badMagic[1] = 'X';
    return {{"commands.bin", Pieces(commands, {11, 1, 5, 20})},
            {"credits.bin", Pieces(credits, {3, 3, 3, 200})},
            {"largest.bin", Pieces(large, {255, 255, 255, 255})},
            {"bad_magic.bin", Pieces(Join({Frame(SHELL_MSG_RESET, {}), badMagic}), {11})}};
}

struct RecordingHandler : ShellCommandHandler {
    int32_t calls = 0;
    void SetCredit(int32_t count) override {
        if (count < 0 || count > 255) abort();
        ++calls;
    }
    void Reset() override { ++calls; }
    void Exit() override { ++calls; }
};

struct Listener {
    int fd = -1;
    uint16_t port = 0;
};

const Listener& Shell() {
    static const Listener listener = [] {
        FuzzQuietEngineOutput();
        win32::SetPerformanceCounterOverride(0);  // no keep-alive falls due during a run
        VoTimerInit(0);
        Listener l;
        l.fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (bind(l.fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || listen(l.fd, 4) != 0) abort();
        socklen_t length = sizeof(address);
        getsockname(l.fd, reinterpret_cast<sockaddr*>(&address), &length);
        l.port = ntohs(address.sin_port);
        return l;
    }();
    return listener;
}

bool SendAll(int fd, const uint8_t* bytes, size_t size) {
    while (size > 0) {
        const ssize_t sent = send(fd, bytes, size, MSG_NOSIGNAL);
        if (sent <= 0) return false;
        bytes += sent;
        size -= static_cast<size_t>(sent);
    }
    return true;
}

// What the game sent, until it closed the connection (bounded waits).
std::vector<uint8_t> Drain(int fd) {
    std::vector<uint8_t> all;
    pollfd p{fd, POLLIN, 0};
    while (poll(&p, 1, 1000) > 0) {
        uint8_t chunk[4096];
        const ssize_t got = recv(fd, chunk, sizeof(chunk), 0);
        if (got <= 0) break;
        all.insert(all.end(), chunk, chunk + got);
    }
    return all;
}

void CheckWholePackets(const std::vector<uint8_t>& bytes) {
    size_t at = 0;
    while (at < bytes.size()) {
        const int32_t size = ShellPacket_GetSize(bytes.data() + at, static_cast<int32_t>(bytes.size() - at));
        if (size < kShellHeaderSize || size > kShellFrameSize || at + static_cast<size_t>(size) > bytes.size()) abort();
        at += static_cast<size_t>(size);
    }
}

void Run(const uint8_t* data, size_t size) {
    const Listener& shell = Shell();
    RecordingHandler handler;
    auto* link = new CShellMgr(shell.port, &handler);
    const int peer = accept(shell.fd, nullptr, nullptr);
    if (peer < 0) abort();

    size_t at = 0;
    while (at < size && link->IsConnected()) {
        const size_t length = std::min<size_t>(data[at], size - at - 1);
        ++at;
        if (!SendAll(peer, data + at, length)) break;
        at += length;
        // One packet per poll, and a piece completes at most one packet begun before it: these
        // polls take every whole packet sent so far.
        for (size_t poll = 0; poll <= length / kShellHeaderSize + 1 && link->IsConnected(); ++poll) link->Update();
    }
    delete link;
    CheckWholePackets(Drain(peer));
    // Closed with a reset, so that no connection lingers in TIME_WAIT between runs.
    linger reset{1, 0};
    setsockopt(peer, SOL_SOCKET, SO_LINGER, &reset, sizeof(reset));
    close(peer);
}

}  // namespace fuzz_shell_packet

VO_FUZZ_TARGET(shell_packet)
