/*
 * Drives the ADXF calls against archives and files in a temporary directory, stepping the server
 * by hand with ADXM_ExecServer so a test can look at the state before and after a step. The
 * fixture brings the file system and an error collector up before each test and takes them down
 * afterwards. Load writes an archive, requests the partition and runs one step; entries are then
 * opened by partition and index. Messages gather in g_Errors, which outlives a test and is
 * therefore emptied in SetUp.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/cri/adxf.h"
#include "platform/cri/afs_format.h"
#include "platform/cri/cri_kit.h"
#include "datakit/afs_writer.h"
#include "support/platform/win32/temp_dir.h"

using testsupport::TempDir;

namespace {

std::vector<std::string> g_Errors;

void CollectError(void*, const char* message) {
    g_Errors.emplace_back(message);
}

class AdxfTest : public testing::Test {
protected:
    void SetUp() override {
        g_Errors.clear();
        ADXPC_SetupFileSystem(nullptr);
        ADXERR_SetCallback(CollectError, nullptr);
    }
    void TearDown() override {
        ADXPC_ShutdownFileSystem();
        ADXERR_SetCallback(nullptr, nullptr);
        // The stall flag is not part of the fixture, so it is cleared here lest a stalled server
        // carry over into the next test.
        cri::SetServerStallForTest(false);
    }

    // Loads an archive into a partition with one server step.
    int32_t Load(int32_t id, const std::string& bytes) {
        std::string path = m_Dir.Write("p" + std::to_string(id) + ".afs", bytes);
        ADXF_LoadPartitionNw(id, path.c_str(), nullptr, nullptr);
        // The request alone must not finish the load; only the server step below may. EXPECT is
        // used because ASSERT can't return from a function with a result.
        EXPECT_EQ(ADXF_GetPtStat(id), ADXF_PT_STAT_LOADING);
        ADXM_ExecServer();
        return ADXF_GetPtStat(id);
    }

    TempDir m_Dir;
};

TEST_F(AdxfTest, SectorReadsZeroFillTheLastSector) {
    std::string data = testsupport::PatternBytes(3000, 7);
    ASSERT_EQ(Load(0, testsupport::BuildAfs({{"a", "xy"}, {"b", data}})), ADXF_PT_STAT_LOADED);
    ADXF file = ADXF_OpenAfs(0, 1);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(ADXF_GetFsizeSct(file), 2);
    EXPECT_EQ(ADXF_GetFsizeByte64(file), 3000);

    // The 0xEE fill tells bytes that were never written from bytes that were zero-filled.
    std::vector<uint8_t> buffer(3 * ADXF_SCT_SIZE, 0xEE);
    ASSERT_EQ(ADXF_Seek(file, 1, ADXF_SEEK_SET), 1);
    // The call returns the 3 sectors asked for although one is left; the shortfall shows only in
    // ADXF_GetNumReadSct.
    ASSERT_EQ(ADXF_ReadNw(file, 3, buffer.data()), 3);
    EXPECT_EQ(ADXF_GetStat(file), ADXF_STAT_READING);
    ADXM_ExecServer();
    EXPECT_EQ(ADXF_GetStat(file), ADXF_STAT_READEND);
    // Only one sector is left; it holds bytes 2048..2999 and zeros.
    EXPECT_EQ(ADXF_GetNumReadSct(file), 1);
    EXPECT_EQ(std::memcmp(buffer.data(), data.data() + 2048, 952), 0);
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin() + 952, buffer.begin() + 2048), std::vector<uint8_t>(1096, 0));
    EXPECT_EQ(buffer[2048], 0xEE);  // past what was delivered nothing is touched
    EXPECT_EQ(ADXF_Tell(file), 2);
    ADXF_Close(file);
    EXPECT_EQ(ADXF_GetStat(file), ADXF_STAT_ERROR);  // a closed handle is unknown
    EXPECT_EQ(ADXF_ReadNw(file, 1, buffer.data()), -1);
}

TEST_F(AdxfTest, MalformedArchivesFailWithAMessage) {
    testsupport::AfsWriterOptions badMagic;
    badMagic.badMagic = true;
    testsupport::AfsWriterOptions hugeCount;
    hugeCount.countOverride = 0x7FFFFFFF;
    testsupport::AfsWriterOptions pastEnd;
    // 600 entries of 8 bytes after the 8-byte header would need 4808 bytes.
    pastEnd.countOverride = 600;  // the table would run past the archive
    testsupport::AfsWriterOptions outside;
    outside.entryOffsetOverride = 4;  // inside the header
    const testsupport::AfsWriterOptions* cases[] = {&badMagic, &hugeCount, &pastEnd, &outside};
    for (const auto* options : cases) {
        g_Errors.clear();
        EXPECT_EQ(Load(2, testsupport::BuildAfs({{"a", "alpha"}}, *options)), ADXF_PT_STAT_ERROR);
        // One message per failed load; fatal because the next line indexes the list.
        ASSERT_EQ(g_Errors.size(), 1u);
        EXPECT_NE(g_Errors[0].find("can't load partition 2"), std::string::npos) << g_Errors[0];
        EXPECT_EQ(ADXF_OpenAfs(2, 0), nullptr);
    }
    EXPECT_EQ(Load(3, std::string("AFS\0", 4)), ADXF_PT_STAT_ERROR);  // header cut short
    // An archive without a name table still loads.
    testsupport::AfsWriterOptions noNames;
    noNames.nameTable = false;
    EXPECT_EQ(Load(4, testsupport::BuildAfs({{"a", "alpha"}}, noNames)), ADXF_PT_STAT_LOADED);
    EXPECT_EQ(ADXF_GetPtNumFiles(4), 1);
    EXPECT_EQ(ADXF_LoadPartitionNw(ADXF_PART_MAX, "x", nullptr, nullptr), 0);
}

TEST_F(AdxfTest, OpensWithoutWaitingBecomeReadyAtTheNextStep) {
    std::string path = m_Dir.Write("Sub/Name.TXT", "named");
    // The file was written as Sub/Name.TXT, so this open succeeds only if case is ignored and
    // backslashes separate directories.
    ADXF file = ADXF_OpenNw((m_Dir.Path() + "\\sub\\name.txt").c_str(), 0);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(ADXF_IsReady(file), 0);
    cri::SetServerStallForTest(true);
    ADXM_ExecServer();
    EXPECT_EQ(ADXF_IsReady(file), 0);
    cri::SetServerStallForTest(false);
    ADXM_ExecServer();
    EXPECT_EQ(ADXF_IsReady(file), 1);
    EXPECT_EQ(ADXF_GetFsizeByte64(file), 5);

    ADXF missing = ADXF_OpenNw((m_Dir.Path() + "/none").c_str(), 0);
    ADXM_ExecServer();
    // Ready means the open has finished, not that it succeeded; the status tells the failure.
    EXPECT_EQ(ADXF_IsReady(missing), 1);
    EXPECT_EQ(ADXF_GetStat(missing), ADXF_STAT_ERROR);
    EXPECT_EQ(ADXF_Open((m_Dir.Path() + "/none").c_str(), 0), nullptr);
    EXPECT_EQ(ADXF_OpenAfs(9, 0), nullptr);

    // A stopped read leaves the buffer alone.
    char buffer[ADXF_SCT_SIZE] = {};
    ADXF_ReadNw(file, 1, buffer);
    ADXF_Stop(file);
    ADXM_ExecServer();
    EXPECT_EQ(ADXF_GetStat(file), ADXF_STAT_STOP);
    EXPECT_EQ(buffer[0], 0);
    // The failed ADXF_OpenNw still holds a handle, so file and missing make two, while the failed
    // waiting opens hold none.
    EXPECT_EQ(cri::GetKitState().openHandles, 2);
    // Shutdown closes both handles. TearDown calls it again, so a repeated shutdown has to be
    // harmless.
    ADXPC_ShutdownFileSystem();
    EXPECT_EQ(cri::GetKitState().openHandles, 0);
    EXPECT_EQ(ADXF_Open(path.c_str(), 0), nullptr);  // no file system
}

}  // namespace
