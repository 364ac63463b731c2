// The executor with a back end whose primitives wait a set number of passes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/file/vo_file_base.h"
#include "framework/file/vo_file_server.h"
#include "support/framework/print_capture.h"

using testsupport::PrintCapture;

namespace {

// Replaces the real back end with one that records each primitive call in log, so tests can
// compare the exact sequence the executor chose. A primitive returns 1 when finished and 0 when it
// has to be called again.
class ScriptedFile : public VoFileBase {
public:
    ScriptedFile() : VoFileBase("mem+", "x") {}
    // Each concrete class closes itself here, because by the time the base destructor runs a
    // virtual Close no longer reaches this override.
    ~ScriptedFile() override { Close(); }

    int32_t Close() override {
        log.push_back("close");
        m_OpenFlag = 0;
        return 1;
    }

    std::vector<std::string> log;
    int32_t waitPasses = 0;      // passes every read waits
    bool failOpen = false;
    bool neverFinishRead = false;
    int32_t size = 100;

protected:
    int32_t ExecOpenRead() override {
        log.push_back("open");
        // Leaves m_OpenFlag unset and records the open error, which the tests see as code 10.
        if (failOpen) return Fail(VOFS_ERROR_OPEN);
        m_OpenFlag = 1;
        return 1;
    }
    int32_t ExecOpenWrite() override { return 1; }
    int32_t ExecGetSize() override {
        log.push_back("size");
        m_FileSize = m_ByteSize = size;
        return 1;
    }
    int32_t ExecRead() override {
        // Step 0 marks the first call for a request, so the start is logged and the wait counter
        // reset once, however often the executor calls again.
        if (m_Step == 0) {
            log.push_back("read " + std::to_string(m_Current.offset) + "+" + std::to_string(m_Current.size));
            m_Step = 1;
            m_Waited = 0;
        }
        // With waitPasses at 1 the first call returns 0 and the second finishes. neverFinishRead
        // is tested first and keeps the read pending for good.
        if (neverFinishRead || m_Waited++ < waitPasses) return 0;
        log.push_back("read done");
        return 1;
    }
    int32_t ExecWrite() override { return 1; }
    int32_t ExecReadBuffered() override { return 1; }
    int32_t ExecSeek() override {
        log.push_back("seek " + std::to_string(m_Current.offset));
        return 1;
    }
    // The synchronous forms share the asynchronous code, so both kinds of request leave the same
    // entries in log.
    int32_t ExecOpenReadSynchLow() override { return ExecOpenRead(); }
    int32_t ExecOpenWriteSynchLow() override { return 1; }
    int32_t ExecGetSizeSynchLow() override { return ExecGetSize(); }
    int32_t ExecReadSynchLow() override { return ExecRead(); }
    int32_t ExecWriteSynchLow() override { return 1; }
    int32_t ExecSeekSynchLow() override { return ExecSeek(); }

private:
    int32_t m_Waited = 0;
};

// Mounts mem+ so that ScriptedFile's device name resolves; no host file is involved.
class FileExecutorTest : public testing::Test {
protected:
    void SetUp() override {
        VoFileServerCreate();
        VoFileServerAssign("mem+", 5, nullptr, 0);
    }
    void TearDown() override { VoFileServerDestroy(); }

    PrintCapture m_Capture;
};

TEST_F(FileExecutorTest, AsynchronousReadsRunInOrderAndBusyClearsAfterTheLast) {
    ScriptedFile file;
    file.waitPasses = 1;
    char buffer[100];
    ASSERT_EQ(file.ReadAsync(buffer, 0, 10), 1);
    ASSERT_EQ(file.ReadAsync(buffer, 50, 10), 1);
    int passes = 0;
    std::vector<bool> busy;
    // The pass limit ends the loop even if the busy state never clears.
    while (file.IsBusy() && passes < 10) {
        VoFileServerService();
        busy.push_back(file.IsBusy());
        ++passes;
    }
    EXPECT_EQ(file.log, (std::vector<std::string>{"open", "size", "seek 0", "read 0+10", "read done", "seek 50",
                                                  "read 50+10", "read done"}));
    // Each read waits one pass; the second starts in the pass the first ends.
    EXPECT_EQ(busy, (std::vector<bool>{true, true, false}));
    EXPECT_FALSE(file.IsFailed());
}

TEST_F(FileExecutorTest, SynchronousCallRunsEverythingQueuedBeforeIt) {
    ScriptedFile file;
    file.waitPasses = 3;
    char buffer[100];
    ASSERT_EQ(file.ReadAsync(buffer, 0, 10), 1);
    // The queued read has not started yet. The synchronous call works through it first, without
    // any service pass, and then does its own.
    ASSERT_EQ(file.ReadSynch(buffer, 20, 5), 1);
    EXPECT_FALSE(file.IsBusy());
    EXPECT_EQ(file.log.back(), "read done");
    EXPECT_NE(std::find(file.log.begin(), file.log.end(), "read 0+10"), file.log.end());
    EXPECT_NE(m_Capture.Text().find("ReadSynch: _addRequest()"), std::string::npos);
    EXPECT_NE(m_Capture.Text().find("ReadSynch: _executeMain() finished"), std::string::npos);
}

TEST_F(FileExecutorTest, FailingOpenDropsTheRequestsBehindIt) {
    ScriptedFile file;
    file.failOpen = true;
    char buffer[10];
    // These calls only queue their requests; the open is attempted in the service pass below.
    file.ReadAsync(buffer, 0, 1);
    file.ReadAsync(buffer, 1, 1);
    file.ReadAsync(buffer, 2, 1);
    VoFileServerService();
    // A single open shows that the two later requests were dropped and not tried in turn.
    EXPECT_EQ(file.log, std::vector<std::string>{"open"});
    EXPECT_TRUE(file.IsFailed());
    EXPECT_FALSE(file.IsBusy());
    EXPECT_EQ(file.GetLastError(), 10);
}

TEST_F(FileExecutorTest, SynchronousWaitGivesUpWithThePrimitivesCode) {
    ScriptedFile file;
    file.neverFinishRead = true;
    char buffer[10];
    // The read never completes, so the call returns only because the synchronous wait is bounded.
    // It then closes the file and returns the executor to idle.
    EXPECT_EQ(file.ReadSynch(buffer, 0, 10), 0);
    EXPECT_EQ(file.GetLastError(), 12);
    EXPECT_FALSE(file.IsBusy());
    EXPECT_EQ(file.GetExecState(), VOFS_EXEC_IDLE);
    EXPECT_EQ(file.log.back(), "close");
    EXPECT_NE(m_Capture.Text().find("synchronous request gave up"), std::string::npos);

    // The failure is not permanent: the same object opens again and reads normally.
    file.neverFinishRead = false;
    EXPECT_EQ(file.ReadSynch(buffer, 0, 10), 1);
}

TEST_F(FileExecutorTest, OpenAndSizeRunsOnceThenFinishesAtOnce) {
    ScriptedFile file;
    ASSERT_EQ(file.OpenReadSynch(), 1);
    // The file is already open and its size known, so this request finishes without calling a
    // primitive again.
    ASSERT_EQ(file.OpenReadAsync(), 1);
    VoFileServerService();
    EXPECT_EQ(file.log, (std::vector<std::string>{"open", "size"}));
    EXPECT_EQ(file.GetSize(), 100);
}

}  // namespace
