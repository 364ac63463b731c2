#include "platform/winsock/winsock.h"

// The Windows values, named before the system headers turn some of these names into macros.
namespace {
constexpr int kWinAfInet = winsock::AF_INET;
constexpr int kWinSockStream = winsock::SOCK_STREAM;
constexpr int kWinIpprotoTcp = winsock::IPPROTO_TCP;
constexpr int kWinSolSocket = winsock::SOL_SOCKET;
constexpr int kWinSoRcvTimeo = winsock::SO_RCVTIMEO;
constexpr int kWinSoSndTimeo = winsock::SO_SNDTIMEO;
constexpr int kWinSoRcvBuf = winsock::SO_RCVBUF;
constexpr int kWinSoSndBuf = winsock::SO_SNDBUF;
constexpr int kWinTcpNoDelay = winsock::TCP_NODELAY;
constexpr long kWinFionbio = winsock::FIONBIO;
constexpr int kWinMsgPeek = winsock::MSG_PEEK;
}  // namespace

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

using namespace winsock;

namespace {

thread_local int t_lastError = 0;
int g_startupCount = 0;

int ToWsaError(int error) {
    switch (error) {
        case EINTR: return WSAEINTR;
        case EBADF: return WSAEBADF;
        case EINVAL: return WSAEINVAL;
        case EAGAIN: return WSAEWOULDBLOCK;
        case EINPROGRESS: return WSAEWOULDBLOCK;  // a non-blocking connect, as Windows reports it
        case ENOTSOCK: return WSAENOTSOCK;
        case EMSGSIZE: return WSAEMSGSIZE;
        case EADDRINUSE: return WSAEADDRINUSE;
        case ENETUNREACH: return WSAENETUNREACH;
        case ECONNABORTED: return WSAECONNABORTED;
        case ECONNRESET: return WSAECONNRESET;
        case EPIPE: return WSAECONNRESET;
        case ENOTCONN: return WSAENOTCONN;
        case ETIMEDOUT: return WSAETIMEDOUT;
        case ECONNREFUSED: return WSAECONNREFUSED;
        default: return error;
    }
}

int Fail() {
    t_lastError = ToWsaError(errno);
    return SOCKET_ERROR;
}

bool Started() {
    if (g_startupCount > 0) return true;
    t_lastError = WSANOTINITIALISED;
    return false;
}

}  // namespace

namespace winsock {

void FdZero(winsock::fd_set* set) {
    set->fd_count = 0;
}

void FdSet(SOCKET s, winsock::fd_set* set) {
    for (UINT i = 0; i < set->fd_count; ++i) {
        if (set->fd_array[i] == s) return;
    }
    if (set->fd_count < winsock::kFdSetSize) set->fd_array[set->fd_count++] = s;
}

bool FdIsSet(SOCKET s, const winsock::fd_set* set) {
    for (UINT i = 0; i < set->fd_count; ++i) {
        if (set->fd_array[i] == s) return true;
    }
    return false;
}

int WSAStartup(WORD version, WSADATA* data) {
    if (data == nullptr) return WSAEINVAL;
    if ((version & 0xFF) < 2) return WSAVERNOTSUPPORTED;
    memset(data, 0, sizeof(*data));
    data->wVersion = MakeWord(2, 2);
    data->wHighVersion = MakeWord(2, 2);
    strcpy(data->szDescription, "BSD sockets");
    strcpy(data->szSystemStatus, "Running");
    ++g_startupCount;
    return 0;
}

int WSACleanup() {
    if (!Started()) return SOCKET_ERROR;
    --g_startupCount;
    return 0;
}

int WSAGetLastError() {
    return t_lastError;
}

SOCKET socket(int family, int type, int protocol) {
    if (!Started()) return INVALID_SOCKET;
    if (family != kWinAfInet || type != kWinSockStream || (protocol != kWinIpprotoTcp && protocol != 0)) {
        t_lastError = WSAEINVAL;
        return INVALID_SOCKET;
    }
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd < 0) {
        Fail();
        return INVALID_SOCKET;
    }
    return fd;
}

int closesocket(SOCKET s) {
    if (s < 0) {
        t_lastError = WSAENOTSOCK;
        return SOCKET_ERROR;
    }
    return ::close(s) == 0 ? 0 : Fail();
}

uint32_t inet_addr(const char* text) {
    ::in_addr address{};
    if (text == nullptr || inet_pton(AF_INET, text, &address) != 1) return 0xFFFFFFFFu;
    return address.s_addr;
}

// Parenthesised: the C library may define htons as a macro.
uint16_t(htons)(uint16_t value) {
    return __builtin_bswap16(value);
}

int connect(SOCKET s, const winsock::sockaddr_in* address, int length) {
    if (address == nullptr || length < static_cast<int>(sizeof(winsock::sockaddr_in))) {
        t_lastError = WSAEINVAL;
        return SOCKET_ERROR;
    }
    ::sockaddr_in host{};
    host.sin_family = AF_INET;
    host.sin_port = address->sin_port;
    host.sin_addr.s_addr = address->sin_addr.s_addr;
    int r;
    do {
        r = ::connect(s, reinterpret_cast<const ::sockaddr*>(&host), sizeof(host));
    } while (r != 0 && errno == EINTR);
    return r == 0 ? 0 : Fail();
}

int ioctlsocket(SOCKET s, long command, ULONG* argument) {
    if (command != kWinFionbio || argument == nullptr) {
        t_lastError = WSAEINVAL;
        return SOCKET_ERROR;
    }
    int flags = fcntl(s, F_GETFL, 0);
    if (flags < 0) return Fail();
    flags = *argument != 0 ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
    return fcntl(s, F_SETFL, flags) == 0 ? 0 : Fail();
}

int setsockopt(SOCKET s, int level, int name, const char* value, int length) {
    if (value == nullptr) {
        t_lastError = WSAEINVAL;
        return SOCKET_ERROR;
    }
    if (level == kWinSolSocket && (name == kWinSoRcvTimeo || name == kWinSoSndTimeo)) {
        if (length < static_cast<int>(sizeof(DWORD))) {
            t_lastError = WSAEINVAL;
            return SOCKET_ERROR;
        }
        DWORD ms;
        memcpy(&ms, value, sizeof(ms));
        ::timeval tv{static_cast<time_t>(ms / 1000), static_cast<suseconds_t>((ms % 1000) * 1000)};
        int option = name == kWinSoRcvTimeo ? SO_RCVTIMEO : SO_SNDTIMEO;
        return ::setsockopt(s, SOL_SOCKET, option, &tv, sizeof(tv)) == 0 ? 0 : Fail();
    }
    if (level == kWinSolSocket && (name == kWinSoRcvBuf || name == kWinSoSndBuf)) {
        int bytes = 0;
        if (length < static_cast<int>(sizeof(int))) {
            t_lastError = WSAEINVAL;
            return SOCKET_ERROR;
        }
        memcpy(&bytes, value, sizeof(bytes));
        const int option = name == kWinSoRcvBuf ? SO_RCVBUF : SO_SNDBUF;
        return ::setsockopt(s, SOL_SOCKET, option, &bytes, sizeof(bytes)) == 0 ? 0 : Fail();
    }
    if (level == kWinIpprotoTcp && name == kWinTcpNoDelay) {
        int on = 0;
        memcpy(&on, value, length < static_cast<int>(sizeof(int)) ? length : sizeof(int));
        on = on != 0;
        return ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on)) == 0 ? 0 : Fail();
    }
    t_lastError = WSAEINVAL;
    return SOCKET_ERROR;
}

int select(int, fd_set* readSet, winsock::fd_set* writeSet, winsock::fd_set* exceptSet, const winsock::timeval* timeout) {
    std::vector<::pollfd> polls;
    fd_set* sets[3] = {readSet, writeSet, exceptSet};
    const short events[3] = {POLLIN, POLLOUT, POLLPRI};
    for (int k = 0; k < 3; ++k) {
        if (sets[k] == nullptr) continue;
        for (UINT i = 0; i < sets[k]->fd_count; ++i) polls.push_back({sets[k]->fd_array[i], events[k], 0});
    }
    if (polls.empty()) {
        t_lastError = WSAEINVAL;
        return SOCKET_ERROR;
    }
    int waitMs = timeout == nullptr ? -1 : static_cast<int>(timeout->tv_sec * 1000 + timeout->tv_usec / 1000);
    int r;
    do {
        r = ::poll(polls.data(), polls.size(), waitMs);
    } while (r < 0 && errno == EINTR);
    if (r < 0) return Fail();

    int ready = 0;
    size_t index = 0;
    for (int k = 0; k < 3; ++k) {
        if (sets[k] == nullptr) continue;
        winsock::fd_set result{};
        for (UINT i = 0; i < sets[k]->fd_count; ++i, ++index) {
            const ::pollfd& p = polls[index];
            if (p.revents & POLLNVAL) {
                t_lastError = WSAENOTSOCK;
                return SOCKET_ERROR;
            }
            // A closed or failed peer reads as readable, as on Windows (the recv then says why).
            short hit = k == 0 ? (POLLIN | POLLHUP | POLLERR) : k == 1 ? (POLLOUT | POLLERR) : POLLPRI;
            if (p.revents & hit) {
                result.fd_array[result.fd_count++] = p.fd;
                ++ready;
            }
        }
        *sets[k] = result;
    }
    return ready;
}

int recv(SOCKET s, char* buffer, int length, int flags) {
    if (length < 0 || (length > 0 && buffer == nullptr)) {
        t_lastError = WSAEINVAL;
        return SOCKET_ERROR;
    }
    int hostFlags = (flags & kWinMsgPeek) ? MSG_PEEK : 0;
    ssize_t r;
    do {
        r = ::recv(s, buffer, static_cast<size_t>(length), hostFlags);
    } while (r < 0 && errno == EINTR);
    return r < 0 ? Fail() : static_cast<int>(r);
}

int send(SOCKET s, const char* buffer, int length, int) {
    if (length < 0 || (length > 0 && buffer == nullptr)) {
        t_lastError = WSAEINVAL;
        return SOCKET_ERROR;
    }
    ssize_t r;
    do {
        r = ::send(s, buffer, static_cast<size_t>(length), MSG_NOSIGNAL);
    } while (r < 0 && errno == EINTR);
    return r < 0 ? Fail() : static_cast<int>(r);
}

}  // namespace winsock
