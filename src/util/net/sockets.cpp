/*
 * Implements TCP client, TCP listener and UDP sockets over one owned descriptor. Each constructor
 * opens the descriptor, and the state flags then decide which operations are let through: Receive
 * needs a connection, and Accept needs a preceding Listen. Accept and ReceiveFrom first wait with
 * WaitReadable under their own time-out and only then make the host call. Accepted connections
 * become TcpSocket objects that start out connected.
 */
#include "util/net/sockets.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace prj {

namespace {

int open_socket(int type) {
    // A failed call answers -1, the same value as kNoSocket, so the object then refuses its
    // operations. SOCK_CLOEXEC keeps the descriptor from leaking into programs started with exec.
    return ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
}

const sockaddr* as_sockaddr(const sockaddr_in& raw) {
    return reinterpret_cast<const sockaddr*>(&raw);
}

}  // namespace

// ---- SocketBase ----

SocketBase::~SocketBase() {
    Close();
}

int SocketBase::SetFlagOption(int option, bool on) {
    if (handle_ == kNoSocket) return -1;
    const int value = on ? 1 : 0;
    return ::setsockopt(handle_, SOL_SOCKET, option, &value, sizeof value);
}

int SocketBase::SetBroadcast(bool on) {
    return SetFlagOption(SO_BROADCAST, on);
}
int SocketBase::SetReuseAddress(bool on) {
    return SetFlagOption(SO_REUSEADDR, on);
}

int SocketBase::SetNonBlocking(bool on) {
    if (handle_ == kNoSocket) return -1;
    // The current flags are read first so that only O_NONBLOCK changes and the others survive.
    const int flags = ::fcntl(handle_, F_GETFL);
    if (flags < 0) return -1;
    return ::fcntl(handle_, F_SETFL, on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK));
}

int SocketBase::ShutdownReceive() {
    return handle_ == kNoSocket ? -1 : ::shutdown(handle_, SHUT_RD);
}
int SocketBase::ShutdownSend() {
    return handle_ == kNoSocket ? -1 : ::shutdown(handle_, SHUT_WR);
}

int SocketBase::LocalAddress(SocketAddress* out) const {
    if (handle_ == kNoSocket) return -1;
    sockaddr_in raw{};
    socklen_t length = sizeof raw;
    if (::getsockname(handle_, reinterpret_cast<sockaddr*>(&raw), &length) != 0) return -1;
    *out = SocketAddress::FromRaw(raw);
    // An address of another family comes back not valid and counts as a failure, though out has
    // been overwritten by then.
    return out->IsValid() ? 0 : -1;
}

int SocketBase::Close() {
    if (handle_ != kNoSocket) {
        ::close(handle_);
        // Forgetting the handle makes a second Close, such as the destructor's, do nothing.
        // Otherwise it could close an unrelated descriptor that the host had since given the same
        // number.
        handle_ = kNoSocket;
    }
    return 0;
}

// ---- TcpSocket ----

TcpSocket::TcpSocket() : SocketBase(open_socket(SOCK_STREAM)) {}

TcpSocket::TcpSocket(const Ipv4Address& address, uint16_t port) : TcpSocket() {
    Connect(SocketAddress(address, port));
}

// connected_ is 1 from the start, so Receive works at once and Connect refuses the object.
TcpSocket::TcpSocket(int accepted, const SocketAddress& peer)
    : SocketBase(accepted), connected_(1), peer_address_(peer.Address()), peer_port_(peer.Port()) {}

int TcpSocket::Connect(const SocketAddress& address) {
    if (handle_ == kNoSocket || connected_ != 0 || !address.IsValid()) return -1;
    // The peer is recorded before the attempt, so PeerAddress and PeerPort name the target even
    // after a failed connect.
    peer_address_ = address.Address();
    peer_port_ = address.Port();
    const int result = ::connect(handle_, as_sockaddr(address.Raw()), sizeof(sockaddr_in));
    if (result == 0) connected_ = 1;
    return result;
}

int32_t TcpSocket::Receive(void* buffer, int32_t size) {
    if (handle_ == kNoSocket || connected_ == 0 || size < 0) return -1;
    return static_cast<int32_t>(::recv(handle_, buffer, static_cast<size_t>(size), 0));
}

// ---- TcpServerSocket ----

TcpServerSocket::TcpServerSocket() : SocketBase(open_socket(SOCK_STREAM)) {}

int TcpServerSocket::Listen(const SocketAddress& address, int backlog) {
    if (handle_ == kNoSocket || listening_ != 0 || !address.IsValid()) return -1;
    local_address_ = address.Address();
    local_port_ = address.Port();
    backlog_ = backlog;
    if (::bind(handle_, as_sockaddr(address.Raw()), sizeof(sockaddr_in)) != 0) return -1;
    listening_ = 1;
    return ::listen(handle_, backlog_) != 0 ? -1 : 0;
}

int TcpServerSocket::Accept(shared_ptr<TcpSocket>& out) {
    out.reset();
    if (handle_ == kNoSocket || listening_ == 0) return -1;
    // Widening before the multiplication avoids 32-bit overflow: 5,000,000 ms becomes
    // 5,000,000,000 microseconds. A time-out of 0 stays 0 and so waits without limit.
    const int ready = WaitReadable(handle_, int64_t{accept_timeout_ms_} * 1000);
    if (ready < 0) return ready;
    if (ready == 0) return -1;
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    // The accepted descriptor does not inherit the listener's close-on-exec flag, so it is
    // requested again here.
    const int accepted = ::accept4(handle_, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC);
    if (accepted < 0) return -1;
    // The constructor used here is private and reached through friendship. The deleter closes the
    // socket when the last reference goes; the destructor's own Close then finds no handle.
    out = shared_ptr<TcpSocket>(new TcpSocket(accepted, SocketAddress::FromRaw(peer)), [](TcpSocket* socket) {
        socket->Close();
        delete socket;
    });
    return 0;
}

// ---- UdpSocket ----

UdpSocket::UdpSocket() : SocketBase(open_socket(SOCK_DGRAM)) {}

int UdpSocket::Bind(const SocketAddress& address) {
    if (handle_ == kNoSocket || bound_ != 0 || !address.IsValid()) return -1;
    const int result = ::bind(handle_, as_sockaddr(address.Raw()), sizeof(sockaddr_in));
    if (result == 0) bound_ = 1;
    return result;
}

int32_t UdpSocket::SendTo(const void* data, int32_t length, const SocketAddress& address) {
    // No Bind is needed before sending; the host picks a local port for an unbound socket.
    if (handle_ == kNoSocket || !address.IsValid() || length < 0) return -1;
    return static_cast<int32_t>(::sendto(handle_, data, static_cast<size_t>(length), MSG_NOSIGNAL,
                                         as_sockaddr(address.Raw()), sizeof(sockaddr_in)));
}

int32_t UdpSocket::ReceiveFrom(Datagram& datagram) {
    if (handle_ == kNoSocket || datagram.capacity < 0) return -1;
    const int ready = WaitReadable(handle_, int64_t{receive_timeout_ms_} * 1000);
    if (ready <= 0) return ready;
    sockaddr_in sender{};
    socklen_t length = sizeof sender;
    // A datagram longer than the capacity is cut to fit and the rest is discarded by the host.
    const ssize_t received = ::recvfrom(handle_, datagram.data, static_cast<size_t>(datagram.capacity), 0,
                                        reinterpret_cast<sockaddr*>(&sender), &length);
    if (received < 0) {
        datagram.length = 0;
        return static_cast<int32_t>(received);
    }
    datagram.sender = SocketAddress::FromRaw(sender);
    datagram.length = static_cast<int32_t>(received);
    // An empty datagram also answers 0, like a time-out, but it has set the sender.
    return datagram.length;
}

}  // namespace prj
