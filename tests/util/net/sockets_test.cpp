/*
 * Runs TCP and UDP sockets against each other on the loopback interface, with both ends in one
 * thread. That works because the system queues connections and data until the other end asks for
 * them. Sockets bind to port 0 and the tests read back the port the system chose, so no fixed port
 * has to be free.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "util/net/sockets.h"

namespace {

// Every wait in these tests is bounded, so a fault fails the test instead of hanging it.
constexpr uint32_t kWaitMs = 5000;

const prj::Ipv4Address kLoopback(127, 0, 0, 1);

// Must be called after the socket is bound, because only then does it have a port to report.
uint16_t bound_port(const prj::SocketBase& socket) {
    prj::SocketAddress local;
    EXPECT_EQ(socket.LocalAddress(&local), 0);
    return local.Port();
}

TEST(Sockets, TcpRoundTripOnLoopback) {
    EXPECT_EQ(prj::SocketStartup(), 0);
    prj::TcpServerSocket server;
    ASSERT_NE(server.Handle(), prj::kNoSocket);
    // Has to precede Listen, as the option affects binding.
    ASSERT_EQ(server.SetReuseAddress(true), 0);
    ASSERT_EQ(server.Listen(prj::SocketAddress(kLoopback, 0)), 0);
    EXPECT_TRUE(server.IsListening());
    EXPECT_EQ(server.Listen(prj::SocketAddress(kLoopback, 0)), -1);  // already listening
    server.SetAcceptTimeout(kWaitMs);
    const uint16_t port = bound_port(server);
    ASSERT_NE(port, 0);

    // Connecting succeeds before Accept is called, because the system completes the handshake for
    // a listening socket.
    prj::TcpSocket client(kLoopback, port);
    ASSERT_TRUE(client.IsConnected());
    EXPECT_EQ(client.PeerPort(), port);
    EXPECT_EQ(client.Connect(prj::SocketAddress(kLoopback, port)), -1);  // already connected

    prj::shared_ptr<prj::TcpSocket> accepted;
    ASSERT_EQ(server.Accept(accepted), 0);
    ASSERT_TRUE(accepted);
    EXPECT_TRUE(accepted->IsConnected());
    EXPECT_EQ(accepted->PeerAddress(), kLoopback);
    // The accepted side sees the client's own port, which the system picked while connecting.
    EXPECT_EQ(accepted->PeerPort(), bound_port(client));

    const std::string request(3000, 'q');
    EXPECT_EQ(prj::SendAll(client.Handle(), request.data(), static_cast<int32_t>(request.size())), 3000);
    std::string received(3000, '\0');
    // TCP keeps no message boundaries and may deliver the 3000 bytes in pieces, so one plain
    // receive might return fewer.
    EXPECT_EQ(prj::ReceiveAll(accepted->Handle(), received.data(), 3000), 3000);
    EXPECT_EQ(received, request);

    EXPECT_EQ(prj::SendAll(accepted->Handle(), "pong", 4), 4);
    // Ends the stream in one direction. Without it the client's ReceiveAll below would go on
    // waiting for the other 12 of its 16 bytes.
    EXPECT_EQ(accepted->ShutdownSend(), 0);
    char reply[16] = {};
    EXPECT_EQ(prj::ReceiveAll(client.Handle(), reply, sizeof reply), 4);  // ends at the peer's close
    EXPECT_STREQ(reply, "pong");
    EXPECT_EQ(client.Receive(reply, sizeof reply), 0);

    // The last owner closes the accepted socket; sends to it then fail without a signal.
    accepted.reset();
    int32_t result = 0;
    // The first sends after the peer has closed can still succeed, until its reset arrives, so the
    // loop tries up to 100 times.
    for (int i = 0; i < 100 && result >= 0; ++i) result = prj::SendAll(client.Handle(), "x", 1);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(prj::SocketCleanup(), 0);
}

TEST(Sockets, AcceptTimesOutAndClosedSocketsRefuse) {
    prj::TcpServerSocket server;
    // Starts out non-empty to show that a failed Accept clears the result.
    prj::shared_ptr<prj::TcpSocket> accepted(new prj::TcpSocket);
    EXPECT_EQ(server.Accept(accepted), -1);  // not listening
    EXPECT_FALSE(accepted);
    ASSERT_EQ(server.Listen(prj::SocketAddress(kLoopback, 0)), 0);
    // No client connects, so the wait runs out after 20 ms and Accept fails.
    server.SetAcceptTimeout(20);
    EXPECT_EQ(server.Accept(accepted), -1);
    EXPECT_FALSE(accepted);

    prj::TcpSocket unconnected;
    char byte = 0;
    EXPECT_EQ(unconnected.Receive(&byte, 1), -1);
    EXPECT_EQ(unconnected.Close(), 0);
    EXPECT_EQ(unconnected.Handle(), prj::kNoSocket);
    // Closing a closed socket succeeds, whereas the other calls below return -1 because there is
    // no handle.
    EXPECT_EQ(unconnected.Close(), 0);
    EXPECT_EQ(unconnected.Connect(prj::SocketAddress(kLoopback, 1)), -1);
    EXPECT_EQ(unconnected.SetNonBlocking(true), -1);
    EXPECT_EQ(unconnected.ShutdownSend(), -1);
    EXPECT_EQ(unconnected.SetBroadcast(true), -1);
}

TEST(Sockets, UdpExchangeWithTimeOut) {
    prj::UdpSocket receiver;
    ASSERT_EQ(receiver.Bind(prj::SocketAddress(kLoopback, 0)), 0);
    EXPECT_TRUE(receiver.IsBound());
    EXPECT_EQ(receiver.Bind(prj::SocketAddress(kLoopback, 0)), -1);
    const uint16_t port = bound_port(receiver);

    char buffer[8];
    prj::Datagram datagram;
    // The datagram only points to the buffer, which therefore has to stay alive through each
    // receive.
    datagram.data = buffer;
    datagram.capacity = sizeof buffer;
    receiver.SetReceiveTimeout(20);
    // Running out of time gives 0 and not -1, and the sender stays invalid.
    EXPECT_EQ(receiver.ReceiveFrom(datagram), 0);  // nothing sent yet
    EXPECT_FALSE(datagram.sender.IsValid());

    prj::UdpSocket sender;
    // Binding the sender gives it a known address and port to compare with what the receiver
    // reports.
    ASSERT_EQ(sender.Bind(prj::SocketAddress(kLoopback, 0)), 0);
    EXPECT_EQ(sender.SetBroadcast(true), 0);
    EXPECT_EQ(sender.SendTo("hello", 5, prj::SocketAddress(kLoopback, port)), 5);
    EXPECT_EQ(sender.SendTo("hi", 2, prj::SocketAddress()), -1);  // no address
    receiver.SetReceiveTimeout(kWaitMs);
    ASSERT_EQ(receiver.ReceiveFrom(datagram), 5);
    EXPECT_EQ(datagram.length, 5);
    EXPECT_EQ(std::string(buffer, 5), "hello");
    ASSERT_TRUE(datagram.sender.IsValid());
    EXPECT_EQ(datagram.sender.Address(), kLoopback);
    EXPECT_EQ(datagram.sender.Port(), bound_port(sender));

    // A datagram larger than the buffer is cut to its capacity.
    EXPECT_EQ(sender.SendTo("0123456789", 10, prj::SocketAddress(kLoopback, port)), 10);
    // The result is the stored length 8 and not the 10 bytes that were sent.
    EXPECT_EQ(receiver.ReceiveFrom(datagram), 8);
    EXPECT_EQ(std::string(buffer, 8), "01234567");
}

TEST(Sockets, WaitReadableAndErrorText) {
    prj::UdpSocket socket;
    ASSERT_EQ(socket.Bind(prj::SocketAddress(kLoopback, 0)), 0);
    // The wait is given in microseconds, so this is 1 ms and the later call waits up to 5 s.
    EXPECT_EQ(prj::WaitReadable(socket.Handle(), 1000), 0);
    prj::UdpSocket sender;
    // This sender is not bound; the system assigns it a port on the first send.
    ASSERT_EQ(sender.SendTo("x", 1, prj::SocketAddress(kLoopback, bound_port(socket))), 1);
    EXPECT_GT(prj::WaitReadable(socket.Handle(), int64_t{kWaitMs} * 1000), 0);

    // Setting errno by hand fixes which error the text must describe.
    errno = ECONNREFUSED;
    EXPECT_EQ(prj::SocketLastErrorText(), std::strerror(ECONNREFUSED));
}

}  // namespace
