#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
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

namespace {

// A send clock that moves on by `step` microseconds at each reading, as if every send call cost
// that much time.
struct SteppingClock {
    explicit SteppingClock(uint64_t stepUs) : step(stepUs) {}
    std::function<uint64_t()> Function() {
        return [this] { return now += step; };
    }
    uint64_t now = 0;
    uint64_t step;
};

Bytes NumberedPayload(uint32_t sequence, size_t size) {
    Bytes payload(size, static_cast<uint8_t>(sequence * 7));
    for (size_t i = 0; i < 4 && i < size; ++i) payload[i] = static_cast<uint8_t>(sequence >> (24 - 8 * i));
    return payload;
}

// A connected link on a shell whose receive buffer is `receiveBuffer` bytes, with its launch
// packet read and the stepping clock installed.
struct SlowShellRig {
    explicit SlowShellRig(int receiveBuffer, uint64_t stepUs = 10) : shell(receiveBuffer), clock(stepUs) {
        link = std::make_unique<CShellMgr>(shell.Port(), &handler);
        connected = shell.Accept();
        ShellPacket launched;
        connected = connected && shell.Read(&launched) && launched.code == GAME_MSG_LAUNCHED_OK;
        link->SetSendClock(clock.Function());
    }
    ManualClock timer;  // keeps the keep-alive still
    FakeShell shell;
    SteppingClock clock;
    RecordingHandler handler;
    std::unique_ptr<CShellMgr> link;
    bool connected = false;
};

}  // namespace

// A shell that stops reading: the game's packets fill both ends' buffers, then the link's queue;
// the packet that would take the queue past its bound closes the link with one warning, and from
// then on nothing more goes out. The shell has received an unbroken prefix of what was sent.
TEST(ShellLinkSlowShell, StalledShellFillsTheBoundedQueueThenTheLinkClosesWithOneLine) {
    SlowShellRig rig(4096);
    ASSERT_TRUE(rig.connected);
    testsupport::PrintCapture capture;
    Bytes stream;
    constexpr uint32_t kBound = 20000;  // far more than the kernel buffers of both ends hold
    uint32_t accepted = 0;
    for (; accepted < kBound; ++accepted) {
        if (accepted % 4 == 0) rig.link->Update();  // a frame of four packets
        const Bytes payload = NumberedPayload(accepted, kShellMaxPayload);
        if (rig.link->Send(GAME_MSG_STAGE_RESULTS, payload.data(), kShellMaxPayload) != 1) break;
        const Bytes frame = FakeShell::Frame(GAME_MSG_STAGE_RESULTS, payload);
        stream.insert(stream.end(), frame.begin(), frame.end());
        ASSERT_LE(rig.link->QueuedBytes(), kShellSendQueueLimit);
    }
    ASSERT_LT(accepted, kBound) << "the stalled shell never filled the queue";
    EXPECT_FALSE(rig.link->IsConnected());
    EXPECT_EQ(rig.link->QueuedBytes(), 0u);
    const std::string text = capture.Text();
    EXPECT_EQ(Occurrences(text, "[ShellMgr]"), 1) << text;
    EXPECT_NE(text.find("the shell reads too slowly"), std::string::npos) << text;
    EXPECT_NE(text.find("past the " + std::to_string(kShellSendQueueLimit) + "-byte bound; link closed."),
              std::string::npos)
        << text;

    // Down: the next sends give up without trying or warning.
    capture.Clear();
    EXPECT_EQ(rig.link->SendByte(GAME_MSG_ATTRACT_LOGO, 1), 0);
    rig.link->Update();
    EXPECT_EQ(capture.Text(), "");

    rig.link.reset();  // no shutdown packet on a link that is down
    const Bytes received = rig.shell.ReadUntilClosed();
    ASSERT_LE(received.size(), stream.size());
    EXPECT_GT(received.size(), 0u);
    EXPECT_TRUE(std::equal(received.begin(), received.end(), stream.begin())) << "an unbroken prefix";
}

// Packets the socket has no room for wait in the link's queue; once the shell reads, the next
// frames' polls send them, and every packet arrives whole and in order, the shutdown last.
TEST(ShellLinkSlowShell, PacketsBeyondTheSocketsRoomWaitInOrderAndArriveWhole) {
    SlowShellRig rig(4096);
    ASSERT_TRUE(rig.connected);
    testsupport::PrintCapture capture;
    Bytes stream;
    uint32_t sent = 0;
    for (; sent < 20000 && rig.link->QueuedBytes() < 8192; ++sent) {
        const Bytes payload = NumberedPayload(sent, 500);
        ASSERT_EQ(rig.link->Send(GAME_MSG_STAGE_RESULTS, payload.data(), 500), 1) << sent;
        const Bytes frame = FakeShell::Frame(GAME_MSG_STAGE_RESULTS, payload);
        stream.insert(stream.end(), frame.begin(), frame.end());
        if (sent % 8 == 7) rig.link->Update();
    }
    ASSERT_GE(rig.link->QueuedBytes(), 8192u) << "the socket never ran out of room";
    Bytes received;
    for (int frame = 0; frame < 2000 && (rig.link->QueuedBytes() > 0 || received.size() < stream.size()); ++frame) {
        const Bytes got = rig.shell.TakeAvailable(5);
        received.insert(received.end(), got.begin(), got.end());
        rig.link->Update();
    }
    EXPECT_EQ(rig.link->QueuedBytes(), 0u);
    EXPECT_TRUE(rig.link->IsConnected());
    ASSERT_EQ(received.size(), stream.size());
    EXPECT_TRUE(received == stream);
    rig.link.reset();
    ShellPacket last;
    ASSERT_TRUE(rig.shell.Read(&last));
    EXPECT_EQ(last.code, GAME_MSG_SHUTDOWN);
    EXPECT_EQ(capture.Text(), "");
}

// A frame's send calls stop once they have taken the budget on the send clock, even while the
// socket has room; the rest of the frame's packets go out first thing at the next poll.
TEST(ShellLinkSlowShell, AFramesSendsStopAtTheBudgetAndTheRestGoFirstNextFrame) {
    constexpr uint64_t kCallUs = 300;
    SlowShellRig rig(0, kCallUs);
    ASSERT_TRUE(rig.connected);
    rig.link->Update();
    Bytes stream;
    for (uint32_t i = 0; i < 10; ++i) {
        const Bytes payload = NumberedPayload(i, 20);
        ASSERT_EQ(rig.link->Send(GAME_MSG_CURRENT_SCORE, payload.data(), 20), 1);
        const Bytes frame = FakeShell::Frame(GAME_MSG_CURRENT_SCORE, payload);
        stream.insert(stream.end(), frame.begin(), frame.end());
        EXPECT_LE(rig.link->FrameSendUs(), kShellSendBudgetUs + kCallUs) << i;
    }
    const size_t callsInBudget = (kShellSendBudgetUs + kCallUs - 1) / kCallUs;
    EXPECT_EQ(rig.link->QueuedBytes(), (10 - callsInBudget) * 31) << "the packets past the budget wait";
    rig.link->Update();
    EXPECT_EQ(rig.link->QueuedBytes(), 0u) << "the next poll sends them in one call";
    EXPECT_EQ(rig.link->FrameSendUs(), kCallUs);
    Bytes received;
    for (int i = 0; i < 200 && received.size() < stream.size(); ++i) {
        const Bytes got = rig.shell.TakeAvailable(5);
        received.insert(received.end(), got.begin(), got.end());
    }
    EXPECT_TRUE(received == stream);
}

// Sends made with no poll between them (start-up, a test without a frame loop): once a frame's time
// has passed on the send clock, a spent budget starts again and the waiting packets go first.
TEST(ShellLinkSlowShell, WithoutAPollASpentBudgetStartsAgainAfterAFramesTime) {
    constexpr uint64_t kCallUs = 300;
    SlowShellRig rig(0, kCallUs);
    ASSERT_TRUE(rig.connected);
    rig.link->Update();
    Bytes stream;
    const auto send = [&](uint32_t i) {
        const Bytes payload = NumberedPayload(i, 20);
        ASSERT_EQ(rig.link->Send(GAME_MSG_CURRENT_SCORE, payload.data(), 20), 1);
        const Bytes frame = FakeShell::Frame(GAME_MSG_CURRENT_SCORE, payload);
        stream.insert(stream.end(), frame.begin(), frame.end());
    };
    for (uint32_t i = 0; i < 10; ++i) send(i);
    ASSERT_GT(rig.link->QueuedBytes(), 0u) << "the budget is spent";
    send(10);
    EXPECT_GT(rig.link->QueuedBytes(), 0u) << "within the frame's time the packet waits";
    rig.clock.now += kShellSendFrameUs;
    send(11);
    EXPECT_EQ(rig.link->QueuedBytes(), 0u) << "a frame's time later the waiting packets and the new one go";
    Bytes received;
    for (int i = 0; i < 200 && received.size() < stream.size(); ++i) {
        const Bytes got = rig.shell.TakeAvailable(5);
        received.insert(received.end(), got.begin(), got.end());
    }
    EXPECT_TRUE(received == stream);
}

// The game's usual traffic to a shell that reads a kilobyte a second (on 127.0.0.1): no frame's
// send calls take more than the budget on the send clock, the queue stays within its bound, and
// the link either keeps going or, once the queue would pass the bound, closes with one line;
// what the shell read is an unbroken prefix of what was sent.
TEST(ShellLinkSlowShell, AShellReadingAKilobyteASecondCostsEachFrameAtMostTheBudget) {
    constexpr uint64_t kCallUs = 150;
    SlowShellRig rig(4096, kCallUs);
    ASSERT_TRUE(rig.connected);
    rig.shell.StartSlowReading(1024);
    testsupport::PrintCapture capture;
    Bytes stream;
    uint64_t worstFrameUs = 0;
    size_t mostQueued = 0;
    int frames = 0;
    for (; frames < 3000 && rig.link->IsConnected(); ++frames) {
        rig.link->Update();
        // A frame of play: a shot, a recoil change, the score, and now and then a result screen.
        const Bytes shot = NumberedPayload(uint32_t(frames), 8), score = NumberedPayload(uint32_t(frames), 12);
        const Bytes results = NumberedPayload(uint32_t(frames), kShellMaxPayload);
        const std::vector<std::pair<int32_t, const Bytes*>> packets = {
            {GAME_MSG_SHOT_FIRED, &shot}, {GAME_MSG_TRIGGER_RECOIL, &shot}, {GAME_MSG_CURRENT_SCORE, &score}};
        for (const auto& [code, payload] : packets) {
            if (rig.link->Send(code, payload->data(), int32_t(payload->size())) != 1) break;
            const Bytes frame = FakeShell::Frame(code, *payload);
            stream.insert(stream.end(), frame.begin(), frame.end());
        }
        if (frames % 60 == 59 && rig.link->Send(GAME_MSG_STAGE_RESULTS, results.data(), kShellMaxPayload) == 1) {
            const Bytes frame = FakeShell::Frame(GAME_MSG_STAGE_RESULTS, results);
            stream.insert(stream.end(), frame.begin(), frame.end());
        }
        worstFrameUs = std::max(worstFrameUs, rig.link->FrameSendUs());
        mostQueued = std::max(mostQueued, rig.link->QueuedBytes());
    }
    EXPECT_LE(worstFrameUs, kShellSendBudgetUs + kCallUs);
    EXPECT_LE(mostQueued, kShellSendQueueLimit);
    EXPECT_GT(mostQueued, 0u) << "the slow shell never held the game up";
    const std::string text = capture.Text();
    if (rig.link->IsConnected()) {
        EXPECT_EQ(text, "");
    } else {
        EXPECT_EQ(Occurrences(text, "[ShellMgr]"), 1) << text;
        EXPECT_NE(text.find("the shell reads too slowly"), std::string::npos) << text;
    }
    Bytes received = rig.shell.StopSlowReading();
    EXPECT_LE(received.size(), size_t(1024) * 8) << "a kilobyte a second for a few seconds at most";
    const bool dropped = !rig.link->IsConnected();
    rig.link.reset();
    const Bytes rest = rig.shell.ReadUntilClosed();
    received.insert(received.end(), rest.begin(), rest.end());
    if (!dropped) {
        // The shutdown packet follows the stream.
        const Bytes shutdown = FakeShell::Frame(GAME_MSG_SHUTDOWN);
        stream.insert(stream.end(), shutdown.begin(), shutdown.end());
    }
    ASSERT_LE(received.size(), stream.size());
    EXPECT_TRUE(std::equal(received.begin(), received.end(), stream.begin())) << "an unbroken prefix";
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
