// The shell link: the game's TCP client of the operator program on the same machine.
//
// Packet layout, both directions (multi-byte numbers big-endian):
//   offset 0  3 bytes  magic "KVM"
//   offset 3  2 bytes  message code
//   offset 5  2 bytes  payload length n
//   offset 7  4 bytes  zero
//   offset 11 n bytes  payload
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/winsock/winsock.h"

inline constexpr uint16_t kShellPort = 18888;
inline constexpr int32_t kShellHeaderSize = 11;
inline constexpr int32_t kShellFrameSize = 1024;
inline constexpr int32_t kShellMaxPayload = kShellFrameSize - kShellHeaderSize;
inline constexpr float kShellKeepAliveMs = 5000.0f;
inline constexpr DWORD kShellSocketTimeoutMs = 500;
// The socket's receive buffer (SO_RCVBUF): the system keeps at most twice this queued. Each poll
// reads up to kShellReadBudget bytes, so everything queued when a frame's poll begins is read and
// dispatched in that frame: a command from the shell waits at most one frame behind any backlog.
inline constexpr int32_t kShellReceiveBuffer = 64 * 1024;
inline constexpr size_t kShellReadBudget = 2 * size_t(kShellReceiveBuffer);
inline constexpr size_t kShellReadChunk = 16 * 1024;
// Sends never wait for the shell: each send call is non-blocking, and what the socket has no room
// for waits in the link's queue, in order, for the next frame's poll. A slow reader therefore costs
// a frame at most kShellSendBudgetUs in send calls (further packets of the frame are queued);
// a queue that would pass kShellSendQueueLimit bytes closes the link with one warning. A budget
// lasts until the next poll, or a frame's time (kShellSendFrameUs) on the send clock, whichever
// comes first, so that sends made outside the frame loop (start-up, tests) are not held for good.
inline constexpr uint64_t kShellSendBudgetUs = 1000;
inline constexpr uint64_t kShellSendFrameUs = 16667;
inline constexpr size_t kShellSendQueueLimit = 64 * 1024;
// The socket's send buffer (SO_SNDBUF; the system keeps at most twice this), so that the kernel
// holds a bounded share of a backlog and the link's queue and bound decide the rest.
inline constexpr int32_t kShellSendBuffer = 16 * 1024;

// What the commands from the shell act on. The default forwards to the credit manager, the system
// data, the mode controller and the application.
class ShellCommandHandler {
public:
    virtual ~ShellCommandHandler() = default;
    virtual void SetCredit(int32_t count);
    virtual void Reset();
    virtual void Exit();
};

class CShellMgr {
public:
    // Connects to the shell on 127.0.0.1 and reports the launch; always completes.
    explicit CShellMgr(uint16_t port = kShellPort, ShellCommandHandler* handler = nullptr);
    // Reports the shutdown (when still connected) and closes the socket.
    virtual ~CShellMgr();
    CShellMgr(const CShellMgr&) = delete;
    CShellMgr& operator=(const CShellMgr&) = delete;

    int32_t OpenSocket();
    int32_t Connect();
    int32_t Close();
    int32_t Send(int32_t code, const void* payload, int32_t length);
    int32_t SendByte(int32_t code, int32_t value);
    // The per-frame poll: every complete packet queued (up to the read budget), then the
    // keep-alive timer. A packet without the magic or larger than the frame, a receive error and
    // the shell closing its end close the socket with one warning naming the cause.
    int32_t Update();
    int32_t OnMessage(const uint8_t* packet, int32_t size);

    // The clock the send budget is kept on, in microseconds (the steady clock unless replaced).
    void SetSendClock(std::function<uint64_t()> nowUs);
    // Bytes waiting for room in the socket, and the time spent in send calls since the last poll.
    size_t QueuedBytes() const { return m_Outgoing.size(); }
    uint64_t FrameSendUs() const { return m_FrameSendUs; }

    bool IsConnected() const { return m_Connected != 0; }
    bool HasSocket() const { return m_Socket != winsock::INVALID_SOCKET; }
    // The count of the shell's last SHELL_MSG_SETCREDIT, -1 before the first.
    int32_t LastCredit() const { return m_LastCredit; }

private:
    void Init();
    // Reads what is queued, up to the budget, dispatching each complete packet; false when the
    // link was dropped.
    bool ReadQueued();
    bool TakePackets();
    // Closes the link for good with one warning naming the cause.
    void Drop(const char* cause);
    // Sends what the socket takes of the packet now (within the frame's budget) and queues the
    // rest behind anything already queued; false when the link was dropped.
    bool Transmit(const uint8_t* bytes, size_t size);
    // One non-blocking send, timed against the budget: the bytes taken (0 when the socket has no
    // room), or -1 after dropping the link on an error.
    int64_t SendNow(const uint8_t* bytes, size_t size);
    // Sends queued bytes while the socket takes them and the budget lasts.
    void Flush();
    // At shutdown: waits up to the socket time-out for the queue to drain.
    void FlushBeforeClose();

    winsock::SOCKET m_Socket = winsock::INVALID_SOCKET;
    int32_t m_Connected = 0;
    uint64_t m_LastSendTime = 0;
    int32_t m_KeepAliveEnabled = 1;
    uint16_t m_Port;
    bool m_SocketsStarted = false;
    ShellCommandHandler* m_Handler;
    // Kept for a credit manager created after the count arrived: the shell sends its count once,
    // right after the connection, which comes before the game's task tree exists.
    int32_t m_LastCredit = -1;
    std::vector<uint8_t> m_Received;  // read bytes not yet dispatched: at most a partial packet
    std::vector<uint8_t> m_Outgoing;  // bytes the socket had no room for, oldest first
    std::function<uint64_t()> m_SendClock;
    uint64_t m_FrameSendUs = 0;
    uint64_t m_BudgetStartUs = 0;  // the send clock at the budget's first send call
};

// The code of a packet, 0xFFFF when it is shorter than a header or lacks the magic.
int32_t ShellPacket_GetCode(const uint8_t* bytes, int32_t size);
// The whole packet's size (payload length + 11), 0 under the same conditions.
int32_t ShellPacket_GetSize(const uint8_t* bytes, int32_t size);

// The single instance. Every function does nothing and returns 0 while there is none.
void ShellMgr_Create(uint16_t port = kShellPort);
void ShellMgr_Destroy();
int32_t ShellMgr_Update();
int32_t ShellMgr_Send(int32_t code, const void* payload, int32_t length);
int32_t ShellMgr_SendByte(int32_t code, int32_t value);
CShellMgr* ShellMgr_Get();
// The count of the shell's last SHELL_MSG_SETCREDIT; -1 before the first or without the link.
int32_t ShellMgr_GetLastCredit();

inline int32_t ShellMgr_Poll() { return ShellMgr_Update(); }
