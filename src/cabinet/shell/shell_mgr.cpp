/*
 * Keeps a TCP link to a shell on the same machine and exchanges packets of magic, code, length and
 * payload. Outgoing packets pass through Send, Transmit and SendNow; bytes the socket or the
 * frame's time budget leaves over wait in m_Outgoing until Flush sends them in order. Incoming
 * bytes pass through Update, ReadQueued, TakePackets and OnMessage to the command handler. Update
 * is meant to run once per frame, since it renews the budget, reads input and sends keep-alives.
 * Stream errors end in Drop, which closes the link. The free functions at the end use one global
 * manager.
 */
#include "cabinet/shell/shell_mgr.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>

#include "app/app_exit.h"
#include "cabinet/credit/credit_mgr_services.h"
#include "cabinet/shell/shell_messages.h"
#include "cabinet/sysdata/sys_data.h"
#include "framework/base/vo_debug.h"
#include "framework/timer/vo_timer.h"
#include "game/mode_ctrl.h"

using namespace winsock;

namespace {

CShellMgr* g_CShellMgr = nullptr;
ShellCommandHandler g_DefaultHandler;

constexpr uint8_t kMagic[3] = {'K', 'V', 'M'};

// The steady clock does not jump when the system time is changed, so measured send times stay
// valid.
uint64_t SteadyMicroseconds() {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

// The size test comes before the comparison, so a caller that gets true may read the whole header.
bool HasMagic(const uint8_t* bytes, int32_t size) {
    return bytes != nullptr && size >= kShellHeaderSize && memcmp(bytes, kMagic, 3) == 0;
}

}  // namespace

void ShellCommandHandler::SetCredit(int32_t count) {
    CreditMgr_SetCredit(count);
}

void ShellCommandHandler::Reset() {
    SysData_ResetGameData();
    ModeCtrl_RequestMode(1);
}

void ShellCommandHandler::Exit() {
    App_RequestExit();
}

int32_t ShellPacket_GetCode(const uint8_t* bytes, int32_t size) {
    if (!HasMagic(bytes, size)) return 0xFFFF;
    // The code is stored high byte first: 00 41 gives 65, SHELL_MSG_SETCREDIT.
    return bytes[3] << 8 | bytes[4];
}

// Returns the whole packet size, header included. Even an empty payload gives at least the header
// size, so 0 can only mean a short buffer or wrong magic. Length bytes 01 02 mean 258 payload
// bytes plus the header.
int32_t ShellPacket_GetSize(const uint8_t* bytes, int32_t size) {
    if (!HasMagic(bytes, size)) return 0;
    return (bytes[5] << 8 | bytes[6]) + kShellHeaderSize;
}

CShellMgr::CShellMgr(uint16_t port, ShellCommandHandler* handler)
    : m_Port(port), m_Handler(handler != nullptr ? handler : &g_DefaultHandler), m_SendClock(SteadyMicroseconds) {
    // Runs last because Init already sends a message, which needs the send clock.
    Init();
}

// The order matters: the shutdown message may end up in the queue, the flush gives it a limited
// time to leave, and only then is the socket closed. WSACleanup must pair with a successful
// WSAStartup, hence the flag.
CShellMgr::~CShellMgr() {
    Send(GAME_MSG_SHUTDOWN, nullptr, 0);
    FlushBeforeClose();
    Close();
    if (m_SocketsStarted) WSACleanup();
}

// Each failing step ends the set-up quietly; the manager then exists without a link and Send
// returns 0.
void CShellMgr::Init() {
    WSADATA data;
    if (WSAStartup(MakeWord(2, 2), &data) != 0) return;
    m_SocketsStarted = true;
    if (!OpenSocket()) return;
    if (!Connect()) return;
    Send(GAME_MSG_LAUNCHED_OK, nullptr, 0);
}

int32_t CShellMgr::OpenSocket() {
    Close();
    m_Socket = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    // Already set once a socket exists; Connect clears it again if the shell does not answer.
    m_Connected = m_Socket != INVALID_SOCKET;
    return m_Connected;
}

int32_t CShellMgr::Connect() {
    if (m_Socket == INVALID_SOCKET) return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(m_Port);
    address.sin_addr.s_addr = inet_addr("127.0.0.1");
    if (connect(m_Socket, &address, sizeof(address)) != 0) {
        // The socket stays open for Close to release, but Send refuses to use it from here on.
        m_Connected = 0;
        return 0;
    }
    // Switched only after connect has finished; on a non-blocking socket connect would return at
    // once with an error and be taken for a failure.
    ULONG nonBlocking = 1;
    ioctlsocket(m_Socket, FIONBIO, &nonBlocking);
    DWORD timeout = kShellSocketTimeoutMs;
    setsockopt(m_Socket, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof(timeout));
    setsockopt(m_Socket, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&timeout), sizeof(timeout));
    // A bounded receive queue lets one frame's poll read all of it (see kShellReadBudget).
    int receiveBuffer = kShellReceiveBuffer;
    setsockopt(m_Socket, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&receiveBuffer), sizeof(receiveBuffer));
    int sendBuffer = kShellSendBuffer;
    setsockopt(m_Socket, SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char*>(&sendBuffer), sizeof(sendBuffer));
    // Turns off Nagle's algorithm, so small packets are not held back to be merged with later
    // ones.
    int noDelay = 1;
    setsockopt(m_Socket, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay), sizeof(noDelay));
    // The keep-alive interval starts with the connection.
    m_LastSendTime = VoTimer0GetElapsedTicks();
    m_Connected = 1;
    return 1;
}

int32_t CShellMgr::Close() {
    if (m_Socket != INVALID_SOCKET) {
        // On failure the handle is kept, so a later Close can try again.
        if (closesocket(m_Socket) != 0) return 0;
        m_Socket = INVALID_SOCKET;
    }
    m_Outgoing.clear();  // for the socket that is gone
    m_Connected = 0;
    return 1;
}

// The clock counts microseconds and must not run backwards, because differences are taken
// unsigned. An empty function restores the steady clock.
void CShellMgr::SetSendClock(std::function<uint64_t()> nowUs) {
    m_SendClock = nowUs ? std::move(nowUs) : SteadyMicroseconds;
}

// Makes one send call and adds its duration to the frame's total. Returns the bytes taken, 0 if
// the socket is full, or -1 after dropping the link.
int64_t CShellMgr::SendNow(const uint8_t* bytes, size_t size) {
    const uint64_t start = m_SendClock();
    // The first send of a budget marks its start; Transmit uses this to notice that no Update has
    // come for a while.
    if (m_FrameSendUs == 0) m_BudgetStartUs = start;
    const int r = send(m_Socket, reinterpret_cast<const char*>(bytes), static_cast<int>(size), 0);
    // Read at once, before another call can overwrite the thread's last error.
    const int error = r == SOCKET_ERROR ? WSAGetLastError() : 0;
    m_FrameSendUs += m_SendClock() - start;
    if (r >= 0) return r;
    if (error == WSAEWOULDBLOCK) return 0;
    char cause[64];
    snprintf(cause, sizeof cause, "send failed (error %d)", error);
    Drop(cause);
    return -1;
}

// Sends the packet now or queues what is left. True means sent or queued, false means the link was
// dropped.
bool CShellMgr::Transmit(const uint8_t* bytes, size_t size) {
    size_t sent = 0;
    if (m_FrameSendUs >= kShellSendBudgetUs && m_SendClock() - m_BudgetStartUs >= kShellSendFrameUs) {
        // No poll for a frame's time: a new budget, and what waited goes first.
        m_FrameSendUs = 0;
        Flush();
        if (m_Connected != 1) return false;
    }
    // With older bytes waiting, a direct send would overtake them and mix up the stream, so the
    // new packet joins the queue. The budget is checked before a send, so a single slow call can
    // still exceed it.
    if (m_Outgoing.empty() && m_FrameSendUs < kShellSendBudgetUs) {
        const int64_t r = SendNow(bytes, size);
        if (r < 0) return false;
        sent = static_cast<size_t>(r);
    }
    if (sent == size) return true;
    // A packet is queued whole or in its unsent part, never dropped alone: a gap would corrupt the
    // stream for the shell.
    if (m_Outgoing.size() + (size - sent) > kShellSendQueueLimit) {
        // The text is built before Drop, which empties the queue it reports on.
        char cause[160];
        snprintf(cause, sizeof cause, "the shell reads too slowly: %zu bytes would wait for it, past the %zu-byte bound",
                 m_Outgoing.size() + (size - sent), kShellSendQueueLimit);
        Drop(cause);
        return false;
    }
    // If 12 bytes of a 20-byte packet went out, the last 8 are queued.
    m_Outgoing.insert(m_Outgoing.end(), bytes + sent, bytes + size);
    return true;
}

// Sends from the front until the queue is empty, the budget is used up or the socket is full. Sent
// bytes are counted in taken and erased once at the end.
void CShellMgr::Flush() {
    size_t taken = 0;
    while (taken < m_Outgoing.size() && m_FrameSendUs < kShellSendBudgetUs) {
        const int64_t r = SendNow(m_Outgoing.data() + taken, m_Outgoing.size() - taken);
        if (r < 0) return;  // dropped: the queue is gone
        if (r == 0) break;
        taken += static_cast<size_t>(r);
    }
    m_Outgoing.erase(m_Outgoing.begin(), m_Outgoing.begin() + static_cast<std::ptrdiff_t>(taken));
}

void CShellMgr::FlushBeforeClose() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kShellSocketTimeoutMs);
    while (m_Connected == 1 && !m_Outgoing.empty()) {
        // The frame budget does not apply while closing; the deadline limits the loop instead.
        m_FrameSendUs = 0;
        Flush();
        if (m_Connected != 1 || m_Outgoing.empty()) break;
        const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        winsock::fd_set writable;
        FdZero(&writable);
        FdSet(m_Socket, &writable);
        // Splits the remaining microseconds: 1500000 becomes 1 second and 500000 microseconds. The
        // wait ends early once the socket can take more.
        winsock::timeval wait{static_cast<LONG>(left.count() / 1000000), static_cast<LONG>(left.count() % 1000000)};
        if (select(0, nullptr, &writable, nullptr, &wait) <= 0) break;
    }
}

int32_t CShellMgr::Send(int32_t code, const void* payload, int32_t length) {
    // Set before the checks, so a refused send also restarts the interval. Without a link, Update
    // therefore tries one keep-alive per interval, not one per frame.
    m_LastSendTime = VoTimer0GetElapsedTicks();
    if (m_Socket == INVALID_SOCKET || m_Connected == 0) return 0;
    // A null payload is accepted only with length 0; the upper limit keeps the copy inside the
    // frame buffer.
    if (length < 0 || length > kShellMaxPayload || (length > 0 && payload == nullptr)) {
        VoPrintWarning("[ShellMgr] payload of %d bytes for code %d not sent.", length, code);
        return 0;
    }
    uint8_t frame[kShellFrameSize] = {};
    memcpy(frame, kMagic, 3);
    // Code and length go out high byte first, matching ShellPacket_GetCode and
    // ShellPacket_GetSize.
    frame[3] = static_cast<uint8_t>(code >> 8);
    frame[4] = static_cast<uint8_t>(code);
    frame[5] = static_cast<uint8_t>(length >> 8);
    frame[6] = static_cast<uint8_t>(length);
    if (length > 0) memcpy(frame + kShellHeaderSize, payload, static_cast<size_t>(length));
    return Transmit(frame, static_cast<size_t>(length + kShellHeaderSize)) ? 1 : 0;
}

int32_t CShellMgr::SendByte(int32_t code, int32_t value) {
    uint8_t byte = static_cast<uint8_t>(value);
    return Send(code, &byte, 1);
}

// Ends the link after a stream error. Partial packets in both directions belong to the lost stream
// and are discarded with it.
void CShellMgr::Drop(const char* cause) {
    VoPrintWarning("[ShellMgr] %s; link closed.", cause);
    m_Received.clear();
    m_Outgoing.clear();
    Close();
    m_Connected = 0;  // even when closing the socket failed: the stream cannot be trusted again
}

// Reads until the socket is empty or the frame's read budget is spent, so a busy shell cannot hold
// up the frame. False means the link was dropped.
bool CShellMgr::ReadQueued() {
    size_t budget = kShellReadBudget;
    while (budget > 0) {
        const size_t held = m_Received.size();
        const size_t room = budget < kShellReadChunk ? budget : kShellReadChunk;
        m_Received.resize(held + room);
        const int r = recv(m_Socket, reinterpret_cast<char*>(m_Received.data() + held), static_cast<int>(room), 0);
        // Cuts the buffer back to the bytes received; an error returns a negative count, which
        // must not reach the size.
        m_Received.resize(held + (r > 0 ? static_cast<size_t>(r) : 0));
        if (r == 0) {
            Drop("the shell closed its end of the connection");
            return false;
        }
        if (r == SOCKET_ERROR) {
            const int error = WSAGetLastError();
            if (error == WSAEWOULDBLOCK) return true;
            char cause[64];
            snprintf(cause, sizeof cause, "receive failed (error %d)", error);
            Drop(cause);
            return false;
        }
        budget -= static_cast<size_t>(r);
        // Unpacking after each chunk leaves no more than an incomplete packet in the buffer before
        // the next read.
        if (!TakePackets()) return false;
    }
    return true;
}

// Handles each complete packet at the front of m_Received and keeps an incomplete one for the next
// read.
bool CShellMgr::TakePackets() {
    size_t at = 0;
    while (m_Received.size() - at >= size_t(kShellHeaderSize)) {
        const uint8_t* header = m_Received.data() + at;
        const int32_t packetSize = ShellPacket_GetSize(header, kShellHeaderSize);
        if (packetSize == 0) {
            // The stream cannot be resynchronised.
            Drop("packet without the KVM magic");
            return false;
        }
        // A packet this long is refused as soon as its header is read, without waiting for its
        // payload.
        if (packetSize > kShellFrameSize) {
            char cause[96];
            snprintf(cause, sizeof cause, "packet of %d bytes exceeds the %d-byte buffer", packetSize, kShellFrameSize);
            Drop(cause);
            return false;
        }
        if (m_Received.size() - at < size_t(packetSize)) break;  // the rest is still on its way
        OnMessage(header, packetSize);
        at += size_t(packetSize);
    }
    // Two 12-byte packets in 30 held bytes leave 6, which move to the front.
    m_Received.erase(m_Received.begin(), m_Received.begin() + static_cast<std::ptrdiff_t>(at));
    return true;
}

int32_t CShellMgr::Update() {
    // A new frame's budget; the packets the last frame could not send go first.
    m_FrameSendUs = 0;
    if (m_Socket != INVALID_SOCKET && m_Connected == 1 && !m_Outgoing.empty()) Flush();
    // Tested again because the flush above may have dropped the link.
    if (m_Socket != INVALID_SOCKET && m_Connected == 1) {
        winsock::fd_set readable;
        FdZero(&readable);
        FdSet(m_Socket, &readable);
        winsock::timeval zero{0, 0};
        // A zero timeout makes select a poll, so the frame does not wait for input.
        int ready = select(0, &readable, nullptr, nullptr, &zero);
        if (ready == SOCKET_ERROR) {
            Drop("select failed");
        } else if (ready > 0 && FdIsSet(m_Socket, &readable)) {
            ReadQueued();
        }
    }
    if (m_KeepAliveEnabled) {
        float elapsedMs = static_cast<float>(VoTimer0TicksToMs(VoTimer0GetElapsedTicks() - m_LastSendTime));
        if (elapsedMs >= kShellKeepAliveMs) Send(GAME_MSG_KEEPALIVE, nullptr, 0);
    }
    return 1;
}

int32_t CShellMgr::OnMessage(const uint8_t* packet, int32_t size) {
    switch (ShellPacket_GetCode(packet, size)) {
        case SHELL_MSG_SETCREDIT:
            // The credit count is one payload byte, so it ranges from 0 to 255; further bytes are
            // ignored.
            if (size > kShellHeaderSize) {
                m_LastCredit = packet[kShellHeaderSize];
                m_Handler->SetCredit(m_LastCredit);
            } else {
                VoPrintWarning("[ShellMgr] SHELL_MSG_SETCREDIT without its credit byte ignored.");
            }
            break;
        case SHELL_MSG_RESET:
            m_Handler->Reset();
            break;
        case SHELL_MSG_EXIT:
            m_Handler->Exit();
            break;
        default:  // SHELL_MSG_SET_SKU and codes without an action
            break;
    }
    return 1;
}

// Does nothing if a manager exists, even when the port differs. The constructor connects, so this
// call can block until the attempt ends.
void ShellMgr_Create(uint16_t port) {
    if (g_CShellMgr == nullptr) g_CShellMgr = new (std::nothrow) CShellMgr(port);
}

void ShellMgr_Destroy() {
    delete g_CShellMgr;
    g_CShellMgr = nullptr;
}

int32_t ShellMgr_Update() {
    return g_CShellMgr != nullptr ? g_CShellMgr->Update() : 0;
}

int32_t ShellMgr_Send(int32_t code, const void* payload, int32_t length) {
    return g_CShellMgr != nullptr ? g_CShellMgr->Send(code, payload, length) : 0;
}

int32_t ShellMgr_SendByte(int32_t code, int32_t value) {
    return g_CShellMgr != nullptr ? g_CShellMgr->SendByte(code, value) : 0;
}

CShellMgr* ShellMgr_Get() {
    return g_CShellMgr;
}

// Returns -1 without a manager, a value no credit byte can have.
int32_t ShellMgr_GetLastCredit() {
    return g_CShellMgr != nullptr ? g_CShellMgr->LastCredit() : -1;
}
