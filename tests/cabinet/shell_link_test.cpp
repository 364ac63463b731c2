#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/app_exit.h"
#include "cabinet/shell/shell_messages.h"
#include "cabinet/shell/shell_mgr.h"
#include "support/cabinet/fake_shell.h"
#include "support/cabinet/manual_clock.h"
#include "support/framework/print_capture.h"

using testsupport::FakeShell;
using testsupport::ManualClock;
using testsupport::ShellPacket;
using Bytes = std::vector<uint8_t>;

namespace {

struct RecordingHandler : ShellCommandHandler {
    std::vector<std::string> calls;
    void SetCredit(int32_t count) override { calls.push_back("credit " + std::to_string(count)); }
    void Reset() override { calls.push_back("reset"); }
    void Exit() override { calls.push_back("exit"); }
};

int Occurrences(const std::string& text, const std::string& piece) {
    int count = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++count;
    return count;
}

class ShellLink : public testing::Test {
protected:
    void Connect() {
        m_Link = std::make_unique<CShellMgr>(m_Shell.Port(), &m_Handler);
        ASSERT_TRUE(m_Shell.Accept());
        ShellPacket launched;
        ASSERT_TRUE(m_Shell.Read(&launched));
        ASSERT_EQ(launched.code, GAME_MSG_LAUNCHED_OK);
    }
    // Polls until the handler has seen `count` calls (bounded).
    void PollUntil(size_t count) {
        for (int i = 0; i < 200 && m_Handler.calls.size() < count; ++i) m_Link->Update();
    }

    ManualClock m_Clock;
    FakeShell m_Shell;
    RecordingHandler m_Handler;
    std::unique_ptr<CShellMgr> m_Link;
};

}  // namespace

TEST_F(ShellLink, StartUpSendsLaunchedAndShutdownIsTheLastPacket) {
    m_Link = std::make_unique<CShellMgr>(m_Shell.Port(), &m_Handler);
    ASSERT_TRUE(m_Shell.Accept());
    EXPECT_TRUE(m_Link->IsConnected());
    EXPECT_EQ(m_Link->SendByte(GAME_MSG_ATTRACT_LOGO, 0x103), 1);
    m_Link.reset();
    Bytes all = m_Shell.ReadUntilClosed();
    Bytes expected = {'K', 'V', 'M', 0, 1, 0, 0, 0, 0, 0, 0,        // LAUNCHED_OK
                      'K', 'V', 'M', 0, 4, 0, 1, 0, 0, 0, 0, 0x03,  // ATTRACT_LOGO, low byte only
                      'K', 'V', 'M', 0, 28, 0, 0, 0, 0, 0, 0};      // SHUTDOWN
    EXPECT_EQ(all, expected);
}

TEST_F(ShellLink, ExitCommandThenShutdownLast) {
    Connect();
    m_Shell.SendPacket(SHELL_MSG_EXIT);
    PollUntil(1);
    EXPECT_EQ(m_Handler.calls, std::vector<std::string>{"exit"});
    m_Link.reset();
    Bytes all = m_Shell.ReadUntilClosed();
    EXPECT_EQ(all, FakeShell::Frame(GAME_MSG_SHUTDOWN));
}

TEST_F(ShellLink, CommandsFromTheShell) {
    Connect();
    m_Shell.SendPacket(SHELL_MSG_SETCREDIT, {7});
    PollUntil(1);
    m_Shell.SendPacket(SHELL_MSG_SET_SKU, {1, 2});
    m_Shell.SendPacket(66);
    m_Shell.SendPacket(SHELL_MSG_RESET);
    PollUntil(2);
    m_Shell.SendPacket(SHELL_MSG_EXIT);
    PollUntil(3);
    EXPECT_EQ(m_Handler.calls, (std::vector<std::string>{"credit 7", "reset", "exit"}));
    EXPECT_TRUE(m_Link->IsConnected());
}

TEST_F(ShellLink, DefaultHandlerRequestsTheExit) {
    App_ClearExitRequestForTest();
    CShellMgr link(m_Shell.Port());
    ASSERT_TRUE(m_Shell.Accept());
    m_Shell.SendPacket(SHELL_MSG_EXIT);
    for (int i = 0; i < 200 && !App_IsExitRequested(); ++i) link.Update();
    EXPECT_TRUE(App_IsExitRequested());
    App_ClearExitRequestForTest();
}

TEST_F(ShellLink, SplitPacketIsTakenWhenComplete) {
    Connect();
    Bytes packet = FakeShell::Frame(SHELL_MSG_SETCREDIT, {9});
    m_Shell.SendRaw(Bytes(packet.begin(), packet.begin() + 5));
    for (int i = 0; i < 5; ++i) m_Link->Update();
    m_Shell.SendRaw(Bytes(packet.begin() + 5, packet.end() - 1));
    for (int i = 0; i < 5; ++i) m_Link->Update();
    EXPECT_TRUE(m_Handler.calls.empty());
    m_Shell.SendRaw(Bytes(packet.end() - 1, packet.end()));
    PollUntil(1);
    EXPECT_EQ(m_Handler.calls, std::vector<std::string>{"credit 9"});
}

TEST_F(ShellLink, EveryQueuedPacketIsTakenInOneFrame) {
    Connect();
    Bytes two = FakeShell::Frame(SHELL_MSG_SETCREDIT, {1});
    Bytes second = FakeShell::Frame(SHELL_MSG_SETCREDIT, {2});
    two.insert(two.end(), second.begin(), second.end());
    m_Shell.SendRaw(two);
    PollUntil(1);
    EXPECT_EQ(m_Handler.calls, (std::vector<std::string>{"credit 1", "credit 2"}));
}

// A backlog of packets without an action does not hold a command back: the exit behind 1,000 of
// them is handled in the frame that takes the first, or at the latest the next.
TEST_F(ShellLink, ExitBehindAThousandUnknownPacketsIsHandledWithinAFrame) {
    Connect();
    Bytes burst = FakeShell::Frame(SHELL_MSG_SETCREDIT, {4});
    for (int i = 0; i < 1000; ++i) {
        const Bytes unknown = FakeShell::Frame(66 + i % 2 * 30, i % 3 == 0 ? Bytes{uint8_t(i)} : Bytes{});
        burst.insert(burst.end(), unknown.begin(), unknown.end());
    }
    const Bytes exit = FakeShell::Frame(SHELL_MSG_EXIT);
    burst.insert(burst.end(), exit.begin(), exit.end());
    m_Shell.SendRaw(burst);
    PollUntil(1);
    ASSERT_FALSE(m_Handler.calls.empty());
    if (m_Handler.calls.size() == 1) m_Link->Update();
    EXPECT_EQ(m_Handler.calls, (std::vector<std::string>{"credit 4", "exit"}));
    EXPECT_TRUE(m_Link->IsConnected());
}

TEST_F(ShellLink, KeepAliveOnlyAfterFiveIdleSeconds) {
    Connect();
    m_Clock.AdvanceMs(4999);
    m_Link->Update();
    EXPECT_TRUE(m_Shell.Quiet());
    m_Clock.AdvanceMs(1);
    m_Link->Update();
    ShellPacket packet;
    ASSERT_TRUE(m_Shell.Read(&packet));
    EXPECT_EQ(packet.code, GAME_MSG_KEEPALIVE);
    EXPECT_TRUE(packet.payload.empty());

    // A steady stream of messages keeps the keep-alive away.
    for (int i = 0; i < 5; ++i) {
        m_Clock.AdvanceMs(4000);
        m_Link->SendByte(GAME_MSG_ATTRACT_VIDEO, i);
        m_Link->Update();
        ASSERT_TRUE(m_Shell.Read(&packet));
        EXPECT_EQ(packet.code, GAME_MSG_ATTRACT_VIDEO);
    }
    EXPECT_TRUE(m_Shell.Quiet());
}

TEST_F(ShellLink, NoListenerMeansEverySendFailsAndTheGameGoesOn) {
    CShellMgr link(FakeShell::UnusedPort(), &m_Handler);
    EXPECT_FALSE(link.IsConnected());
    EXPECT_TRUE(link.HasSocket()) << "the socket stays open after a failed connect";
    EXPECT_EQ(link.Send(GAME_MSG_GAME_START, nullptr, 0), 0);
    EXPECT_EQ(link.SendByte(GAME_MSG_ATTRACT_LOGO, 1), 0);
    m_Clock.AdvanceMs(6000);
    EXPECT_EQ(link.Update(), 1);
    EXPECT_TRUE(m_Handler.calls.empty());
}

TEST_F(ShellLink, PacketWithoutMagicEndsTheLinkAndDestructionSendsNothing) {
    Connect();
    testsupport::PrintCapture capture;
    Bytes bad = FakeShell::Frame(SHELL_MSG_SETCREDIT, {3});
    bad[0] = 'X';
    m_Shell.SendRaw(bad);
    for (int i = 0; i < 200 && m_Link->IsConnected(); ++i) m_Link->Update();
    EXPECT_FALSE(m_Link->IsConnected());
    EXPECT_NE(capture.Text().find("packet without the KVM magic"), std::string::npos);
    EXPECT_TRUE(m_Handler.calls.empty());
    EXPECT_EQ(m_Link->SendByte(GAME_MSG_ATTRACT_LOGO, 1), 0);
    m_Link.reset();
    EXPECT_TRUE(m_Shell.ReadUntilClosed().empty());
}

TEST_F(ShellLink, PeerClosingEndsTheLink) {
    Connect();
    m_Shell.CloseConnection();
    for (int i = 0; i < 200 && m_Link->IsConnected(); ++i) m_Link->Update();
    EXPECT_FALSE(m_Link->IsConnected());
    EXPECT_EQ(m_Link->Send(GAME_MSG_GAME_START, nullptr, 0), 0);
}

TEST_F(ShellLink, OversizedPacketClosesTheLinkWithAMessage) {
    Connect();
    testsupport::PrintCapture capture;
    Bytes header = {'K', 'V', 'M', 0, SHELL_MSG_SETCREDIT, 0x07, 0xD0, 0, 0, 0, 0};  // 2000 payload bytes
    m_Shell.SendRaw(header);
    for (int i = 0; i < 200 && m_Link->IsConnected(); ++i) m_Link->Update();
    EXPECT_FALSE(m_Link->IsConnected());
    EXPECT_FALSE(m_Link->HasSocket());
    EXPECT_NE(capture.Text().find("exceeds the 1024-byte buffer"), std::string::npos);
    EXPECT_TRUE(m_Handler.calls.empty());
}

// A packet without the magic and the shell closing its sending side close the socket like an
// oversized packet: one warning naming the cause; packets before it are still handled, and
// nothing is sent after it.
TEST_F(ShellLink, BadMagicAndHalfCloseCloseTheSocketWithOneWarning) {
    Bytes badMagic = FakeShell::Frame(SHELL_MSG_SETCREDIT, {3});
    badMagic[0] = 'X';
    struct Case {
        const char* what;
        Bytes bytes;
        bool halfClose;
        const char* cause;
    };
    const Case cases[] = {
        {"bad magic", badMagic, false, "packet without the KVM magic"},
        {"half-close", {}, true, "the shell closed its end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_Handler.calls.clear();
        Connect();
        testsupport::PrintCapture capture;
        Bytes bytes = FakeShell::Frame(SHELL_MSG_SETCREDIT, {5});
        bytes.insert(bytes.end(), c.bytes.begin(), c.bytes.end());
        m_Shell.SendRaw(bytes);
        if (c.halfClose) m_Shell.ShutdownSending();
        for (int i = 0; i < 200 && m_Link->HasSocket(); ++i) m_Link->Update();
        EXPECT_FALSE(m_Link->HasSocket()) << "the socket is closed";
        EXPECT_FALSE(m_Link->IsConnected());
        EXPECT_EQ(m_Handler.calls, std::vector<std::string>{"credit 5"}) << "what came before still counts";
        ASSERT_EQ(Occurrences(capture.Text(), "[ShellMgr]"), 1) << capture.Text();
        EXPECT_NE(capture.Text().find(c.cause), std::string::npos) << capture.Text();
        EXPECT_NE(capture.Text().find("link closed"), std::string::npos) << capture.Text();
        for (int i = 0; i < 3; ++i) m_Link->Update();
        EXPECT_EQ(Occurrences(capture.Text(), "[ShellMgr]"), 1) << "later frames say nothing more";
        EXPECT_EQ(m_Link->SendByte(GAME_MSG_ATTRACT_LOGO, 1), 0);
        m_Link.reset();
        EXPECT_TRUE(m_Shell.ReadUntilClosed().empty()) << "the game's side is closed, the shutdown not sent";
        m_Shell.CloseConnection();
    }
}

TEST_F(ShellLink, SetCreditWithoutItsByteIsRejected) {
    Connect();
    testsupport::PrintCapture capture;
    m_Shell.SendPacket(SHELL_MSG_SETCREDIT);
    m_Shell.SendPacket(SHELL_MSG_RESET);
    PollUntil(1);
    EXPECT_EQ(m_Handler.calls, std::vector<std::string>{"reset"});
    EXPECT_NE(capture.Text().find("without its credit byte"), std::string::npos);
    EXPECT_EQ(m_Link->LastCredit(), -1) << "nothing counts as sent";
}

// The link keeps the shell's last count, 0 included, for a credit manager that comes later.
TEST_F(ShellLink, KeepsTheLastCreditCountItWasSent) {
    Connect();
    EXPECT_EQ(m_Link->LastCredit(), -1);
    for (uint8_t count : {uint8_t{9}, uint8_t{0}, uint8_t{255}}) {
        const size_t calls = m_Handler.calls.size();
        m_Shell.SendPacket(SHELL_MSG_SETCREDIT, {count});
        PollUntil(calls + 1);
        EXPECT_EQ(m_Link->LastCredit(), count);
    }
    m_Shell.SendPacket(SHELL_MSG_SETCREDIT);  // no byte: the kept count stays
    m_Shell.SendPacket(SHELL_MSG_RESET);
    PollUntil(m_Handler.calls.size() + 1);
    EXPECT_EQ(m_Link->LastCredit(), 255);
}

TEST_F(ShellLink, OversizedPayloadIsNotSent) {
    Connect();
    Bytes big(kShellMaxPayload + 1, 0xAA);
    EXPECT_EQ(m_Link->Send(GAME_MSG_STAGE_RESULTS, big.data(), static_cast<int32_t>(big.size())), 0);
    EXPECT_TRUE(m_Link->IsConnected());
    Bytes largest(kShellMaxPayload, 0x55);
    EXPECT_EQ(m_Link->Send(GAME_MSG_STAGE_RESULTS, largest.data(), kShellMaxPayload), 1);
    ShellPacket packet;
    ASSERT_TRUE(m_Shell.Read(&packet));
    EXPECT_EQ(packet.payload, largest);
}

// A shell that stops reading: the game's packets fill both ends' buffers until one cannot be
// finished within the link's send time-out. That send drops the link, since a packet cut short
// would corrupt the stream, and from then on nothing more goes out.
TEST(ShellLinkStalledShell, UnfinishedSendDropsTheLinkAndNothingFollows) {
    ManualClock clock;
    FakeShell shell(4096);
    RecordingHandler handler;
    auto link = std::make_unique<CShellMgr>(shell.Port(), &handler);
    ASSERT_TRUE(shell.Accept());
    ShellPacket launched;
    ASSERT_TRUE(shell.Read(&launched));

    auto payloadOf = [](uint32_t sequence) {
        Bytes payload(kShellMaxPayload, static_cast<uint8_t>(sequence * 7));
        for (int i = 0; i < 4; ++i) payload[i] = static_cast<uint8_t>(sequence >> (24 - 8 * i));
        return payload;
    };
    using Clock = std::chrono::steady_clock;
    Clock::duration longest{};
    auto timedSend = [&](uint32_t sequence) {
        Bytes payload = payloadOf(sequence);
        Clock::time_point start = Clock::now();
        int32_t result = link->Send(GAME_MSG_STAGE_RESULTS, payload.data(), kShellMaxPayload);
        longest = std::max(longest, Clock::now() - start);
        return result;
    };

    testsupport::PrintCapture capture;
    constexpr uint32_t kBound = 20000;  // far more than the kernel buffers of both ends hold
    uint32_t accepted = 0;
    while (accepted < kBound && timedSend(accepted) == 1) ++accepted;
    ASSERT_LT(accepted, kBound) << "the stalled shell never held up a send";
    EXPECT_FALSE(link->IsConnected());
    std::string text = capture.Text();
    size_t at = text.find("[ShellMgr] send timed out after ");
    ASSERT_NE(at, std::string::npos) << text;
    int cut = -1;
    int whole = -1;
    ASSERT_EQ(std::sscanf(text.c_str() + at, "[ShellMgr] send timed out after %d of %d bytes; link closed.", &cut,
                          &whole),
              2);
    EXPECT_EQ(whole, kShellFrameSize);
    ASSERT_GE(cut, 0);
    ASSERT_LT(cut, whole);

    // Down: the next sends give up without trying (a try would wait out the time-out and warn).
    capture.Clear();
    EXPECT_EQ(timedSend(accepted + 1), 0);
    EXPECT_EQ(link->SendByte(GAME_MSG_ATTRACT_LOGO, 1), 0);
    EXPECT_EQ(capture.Text(), "");
    // A guard against a send that blocks for good, far above the 500 ms time-out; not a measurement.
    EXPECT_LT(longest, std::chrono::seconds(5));

    link.reset();  // no shutdown packet on a link that is down
    Bytes expected;
    for (uint32_t i = 0; i < accepted; ++i) {
        Bytes frame = FakeShell::Frame(GAME_MSG_STAGE_RESULTS, payloadOf(i));
        expected.insert(expected.end(), frame.begin(), frame.end());
    }
    Bytes unfinished = FakeShell::Frame(GAME_MSG_STAGE_RESULTS, payloadOf(accepted));
    expected.insert(expected.end(), unfinished.begin(), unfinished.begin() + cut);
    Bytes all = shell.ReadUntilClosed();
    ASSERT_EQ(all.size(), expected.size()) << accepted << " whole packets and " << cut << " bytes";
    EXPECT_TRUE(all == expected);
}

TEST(ShellPacketHeader, CodeAndSize) {
    Bytes packet = FakeShell::Frame(0x0142, Bytes(300, 0));
    EXPECT_EQ(ShellPacket_GetCode(packet.data(), 11), 0x0142);
    EXPECT_EQ(ShellPacket_GetSize(packet.data(), 11), 311);
    EXPECT_EQ(ShellPacket_GetCode(packet.data(), 10), 0xFFFF);
    EXPECT_EQ(ShellPacket_GetSize(packet.data(), 10), 0);
    packet[2] = 'X';
    EXPECT_EQ(ShellPacket_GetCode(packet.data(), 11), 0xFFFF);
    EXPECT_EQ(ShellPacket_GetSize(packet.data(), 11), 0);
}

TEST(ShellMgrSingleton, FunctionsWithoutAnInstanceReturnZero) {
    EXPECT_EQ(ShellMgr_GetLastCredit(), -1);
    ShellMgr_Destroy();
    EXPECT_EQ(ShellMgr_Get(), nullptr);
    EXPECT_EQ(ShellMgr_Update(), 0);
    EXPECT_EQ(ShellMgr_Poll(), 0);
    EXPECT_EQ(ShellMgr_Send(GAME_MSG_GAME_START, nullptr, 0), 0);
    EXPECT_EQ(ShellMgr_SendByte(GAME_MSG_ATTRACT_LOGO, 1), 0);
}

TEST(ShellMgrSingleton, CreateOnceAndDestroySendsShutdown) {
    ManualClock clock;
    FakeShell shell;
    ShellMgr_Create(shell.Port());
    CShellMgr* first = ShellMgr_Get();
    ASSERT_NE(first, nullptr);
    ShellMgr_Create(shell.Port());
    EXPECT_EQ(ShellMgr_Get(), first);
    ASSERT_TRUE(shell.Accept());
    EXPECT_EQ(ShellMgr_SendByte(GAME_MSG_PLAYERS_IN_GAME, 3), 1);
    ShellMgr_Destroy();
    EXPECT_EQ(ShellMgr_Get(), nullptr);
    Bytes all = shell.ReadUntilClosed();
    Bytes expected = FakeShell::Frame(GAME_MSG_LAUNCHED_OK);
    for (const Bytes& part : {FakeShell::Frame(GAME_MSG_PLAYERS_IN_GAME, {3}), FakeShell::Frame(GAME_MSG_SHUTDOWN)}) {
        expected.insert(expected.end(), part.begin(), part.end());
    }
    EXPECT_EQ(all, expected);
}
