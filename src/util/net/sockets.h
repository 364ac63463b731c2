// IPv4 TCP and UDP sockets. A socket object owns its handle from construction until Close or its
// destruction. Every operation on a socket without a handle, or in the wrong state, answers -1
// without a host call; host failures answer negative values.
#pragma once

#include <cstdint>

#include "util/memory/shared_ptr.h"
#include "util/net/ipv4_address.h"
#include "util/net/socket_io.h"

namespace prj {

class SocketBase {
public:
    SocketBase(const SocketBase&) = delete;
    SocketBase& operator=(const SocketBase&) = delete;
    virtual ~SocketBase();

    int Handle() const { return handle_; }
    int SetBroadcast(bool on);
    int SetReuseAddress(bool on);
    int SetNonBlocking(bool on);
    int ShutdownReceive();
    int ShutdownSend();
    // The local address the host gave the socket (its port, after binding to port 0); -1 on failure.
    int LocalAddress(SocketAddress* out) const;
    // Closes the handle when there is one. 0.
    int Close();

protected:
    explicit SocketBase(int handle) : handle_(handle) {}
    int SetFlagOption(int option, bool on);

    int handle_;
};

class TcpSocket : public SocketBase {
public:
    TcpSocket();
    // Creates the socket and connects it; see IsConnected.
    TcpSocket(const Ipv4Address& address, uint16_t port);

    int Connect(const SocketAddress& address);
    // One receive call: the byte count, 0 when the peer has closed, -1 when not connected or on failure.
    int32_t Receive(void* buffer, int32_t size);

    bool IsConnected() const { return connected_ != 0; }
    Ipv4Address PeerAddress() const { return peer_address_; }
    uint16_t PeerPort() const { return peer_port_; }

private:
    friend class TcpServerSocket;
    // Takes over an accepted connection.
    TcpSocket(int accepted, const SocketAddress& peer);

    uint8_t connected_ = 0;
    Ipv4Address peer_address_;
    uint16_t peer_port_ = 0;
};

class TcpServerSocket : public SocketBase {
public:
    TcpServerSocket();

    int Listen(const SocketAddress& address, int backlog = 5);
    // Waits for a connection (up to the accept time-out) and hands it out in `out`, which is
    // emptied first: 0, -1 on time-out or failure, or the wait's negative result.
    int Accept(shared_ptr<TcpSocket>& out);

    // Milliseconds; 0 waits without limit.
    void SetAcceptTimeout(uint32_t milliseconds) { accept_timeout_ms_ = milliseconds; }
    bool IsListening() const { return listening_ != 0; }

private:
    Ipv4Address local_address_;
    uint16_t local_port_ = 0;
    int backlog_ = 5;
    uint8_t listening_ = 0;
    uint32_t accept_timeout_ms_ = 0;
};

// A receive buffer and what one ReceiveFrom put in it.
struct Datagram {
    void* data = nullptr;
    int32_t capacity = 0;
    int32_t length = 0;
    SocketAddress sender;
};

class UdpSocket : public SocketBase {
public:
    UdpSocket();

    int Bind(const SocketAddress& address);
    // One send-to call: the byte count or -1.
    int32_t SendTo(const void* data, int32_t length, const SocketAddress& address);
    // Waits up to the receive time-out, then receives one datagram: its length, 0 on time-out, or
    // a negative value on failure (the datagram's length is then 0).
    int32_t ReceiveFrom(Datagram& datagram);

    // Milliseconds; 0 waits without limit.
    void SetReceiveTimeout(uint32_t milliseconds) { receive_timeout_ms_ = milliseconds; }
    bool IsBound() const { return bound_ != 0; }

private:
    uint32_t receive_timeout_ms_ = 0;
    uint8_t bound_ = 0;
};

}  // namespace prj
