// The Windows Sockets calls of the TCP client, over BSD sockets, with the Windows names inside
// namespace winsock. A SOCKET is the descriptor; sends never raise SIGPIPE. Error codes are the
// WSA numbers (WSAEWOULDBLOCK 10035 ...).
//
// Include this header before any system socket header: the system defines some of these names
// as macros.
#pragma once

#include <cstdint>

#include "platform/win32/win32_types.h"

namespace winsock {

using SOCKET = int32_t;
inline constexpr SOCKET INVALID_SOCKET = -1;
inline constexpr int SOCKET_ERROR = -1;

inline constexpr int AF_INET = 2;
inline constexpr int SOCK_STREAM = 1;
inline constexpr int IPPROTO_TCP = 6;
inline constexpr int SOL_SOCKET = 0xFFFF;
inline constexpr int SO_RCVTIMEO = 0x1006;
inline constexpr int SO_SNDTIMEO = 0x1005;
inline constexpr int SO_SNDBUF = 0x1001;
inline constexpr int SO_RCVBUF = 0x1002;
inline constexpr int TCP_NODELAY = 0x0001;
inline constexpr long FIONBIO = static_cast<long>(0x8004667Eu);
inline constexpr int MSG_PEEK = 0x2;

inline constexpr int WSAEINTR = 10004;
inline constexpr int WSAEBADF = 10009;
inline constexpr int WSAEINVAL = 10022;
inline constexpr int WSAEWOULDBLOCK = 10035;
inline constexpr int WSAEINPROGRESS = 10036;
inline constexpr int WSAENOTSOCK = 10038;
inline constexpr int WSAEMSGSIZE = 10040;
inline constexpr int WSAEADDRINUSE = 10048;
inline constexpr int WSAENETUNREACH = 10051;
inline constexpr int WSAECONNABORTED = 10053;
inline constexpr int WSAECONNRESET = 10054;
inline constexpr int WSAENOTCONN = 10057;
inline constexpr int WSAETIMEDOUT = 10060;
inline constexpr int WSAECONNREFUSED = 10061;
inline constexpr int WSASYSNOTREADY = 10091;
inline constexpr int WSAVERNOTSUPPORTED = 10092;
inline constexpr int WSANOTINITIALISED = 10093;

struct WSADATA {
    WORD wVersion;
    WORD wHighVersion;
    char szDescription[257];
    char szSystemStatus[129];
};

struct in_addr {
    uint32_t s_addr;  // network byte order
};

struct sockaddr_in {
    int16_t sin_family;
    uint16_t sin_port;  // network byte order
    in_addr sin_addr;
    char sin_zero[8];
};

// The Windows fd_set: a count and an array of sockets.
inline constexpr int kFdSetSize = 64;  // FD_SETSIZE, which the C library defines as a macro
struct fd_set {
    UINT fd_count;
    SOCKET fd_array[kFdSetSize];
};
void FdZero(fd_set* set);
void FdSet(SOCKET s, fd_set* set);
bool FdIsSet(SOCKET s, const fd_set* set);

struct timeval {
    LONG tv_sec;
    LONG tv_usec;
};

inline constexpr WORD MakeWord(BYTE low, BYTE high) {
    return static_cast<WORD>(low | (high << 8));
}

int WSAStartup(WORD version, WSADATA* data);
int WSACleanup();
int WSAGetLastError();

SOCKET socket(int family, int type, int protocol);
int closesocket(SOCKET s);
// Dotted IPv4 text to a network-order address; 0xFFFFFFFF (INADDR_NONE) when invalid.
uint32_t inet_addr(const char* text);
uint16_t htons(uint16_t value);
int connect(SOCKET s, const sockaddr_in* address, int length);
int ioctlsocket(SOCKET s, long command, ULONG* argument);
// SO_RCVTIMEO and SO_SNDTIMEO take a DWORD of milliseconds; SO_RCVBUF, SO_SNDBUF and TCP_NODELAY
// an int.
int setsockopt(SOCKET s, int level, int name, const char* value, int length);
// Readiness of the sets within the time-out (null waits without limit); the sets are rewritten to
// hold only the ready sockets. Returns the number ready, 0 on time-out, SOCKET_ERROR on failure.
int select(int ignored, fd_set* readSet, fd_set* writeSet, fd_set* exceptSet, const timeval* timeout);
int recv(SOCKET s, char* buffer, int length, int flags);
int send(SOCKET s, const char* buffer, int length, int flags);

}  // namespace winsock
