// The framework's kit side: start-up and shutdown, AFS managers and VoAdxFile over archives the
// fixture writer builds.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "framework/cri/vo_adx.h"
#include "framework/cri/vo_adx_file.h"
#include "framework/cri/vo_adx_system_server.h"
#include "framework/cri/vo_afs_manager.h"
#include "framework/fifo/vo_fifo.h"
#include "framework/file/vo_file.h"
#include "framework/file/vo_file_server.h"
#include "platform/cri/adxf.h"
#include "platform/cri/cri_kit.h"
#include "support/framework/print_capture.h"
#include "datakit/afs_writer.h"
#include "support/platform/win32/temp_dir.h"

using testsupport::PrintCapture;
using testsupport::TempDir;

namespace {

// The hooks take no arguments, so they report what they saw through this list, which a test clears
// before it registers them.
std::vector<std::string> g_Order;

// Records which kit layers are already up when the hook runs; the expected string in
// InitOrderHooksAndShutdown fixes that point in the start-up order.
int32_t PreInitHook() {
    const cri::KitState& kit = cri::GetKitState();
    g_Order.push_back(std::string("pre-init fs=") + (kit.fileSystemUp ? "1" : "0") +
                      " fw=" + (kit.frameworkUp ? "1" : "0") + " adxt=" + (kit.adxtUp ? "1" : "0"));
    return -7;  // ignored
}

// Runs while the kit is still up, so both flags are expected to read 1 although shutdown has
// begun.
int32_t PreShutdownHook() {
    const cri::KitState& kit = cri::GetKitState();
    g_Order.push_back(std::string("pre-shutdown adxt=") + (kit.adxtUp ? "1" : "0") + " aixp=" + (kit.aixpUp ? "1" : "0"));
    return 0;
}

// Gives each test a temporary current directory, a file server with the afs+ mount on its afs
// folder, and a config to adjust. The kit itself is not started here: each test calls VoAdxInit
// after changing m_Config, because a later init does not take new settings.
class AdxTest : public testing::Test {
protected:
    void SetUp() override {
        // The stall switch outlives a single test, so it is cleared at both ends; a test that
        // stops while stalled would otherwise block the loads of the next one.
        cri::SetServerStallForTest(false);
        // Kit mounts drop a leading separator, so they name folders relative to the current one.
        m_SavedDirectory = std::filesystem::current_path();
        std::filesystem::current_path(m_Dir.Path());
        // The server has to exist before a mount can be assigned to it.
        VoFileServerCreate();
        VoFileServerAssign("afs+", 1, "./afs/", 1);
        m_Config.maxOpenFiles = 7;
    }
    void TearDown() override {
        cri::SetServerStallForTest(false);
        // Tests that shut the kit down themselves reach this a second time, so the call has to
        // work on a kit that is already down. The hooks are removed only after it.
        VoAdxShutdown();
        VoAdxSetPreInitHook(nullptr);
        VoAdxSetPreShutdownHook(nullptr);
        VoFileServerDestroy();
        // Leaves the temporary folder before m_Dir is destroyed, since Windows does not remove a
        // directory that is a process's current one.
        std::filesystem::current_path(m_SavedDirectory);
    }

    void WriteArchive(const char* name, const std::vector<testsupport::AfsFile>& files,
                      const testsupport::AfsWriterOptions& options = {}) {
        m_Dir.Write(std::string("afs/") + name, testsupport::BuildAfs(files, options));
    }

    // Needs a kit that is already initialised, and count has to suit the archive written under
    // name. EXPECT is used because the ASSERT macros return without a value and cannot stand in a
    // function that returns one; a failed load is therefore reported, but the manager is still
    // handed back.
    std::unique_ptr<VoAfsManager> LoadedManager(int32_t id, const char* name, int32_t count) {
        VoAfsPartitionRecord record{id, count, nullptr};
        auto manager = std::make_unique<VoAfsManager>("afs+", name, &record);
        EXPECT_EQ(manager->LoadSynch(), 1);
        return manager;
    }

    // One frame is a file server pass followed by a kit pass. Asynchronous requests need both: the
    // first advances the file's request, the second lets the kit do its work.
    static void RunFrames(int frames) {
        for (int i = 0; i < frames; ++i) {
            VoFileServerService();
            VoAdxService();
        }
    }

    TempDir m_Dir;
    std::filesystem::path m_SavedDirectory;
    // Value-initialised, so fields that a test leaves alone do not hold indeterminate values.
    VoAdxConfig m_Config{};
    PrintCapture m_Capture;
};

TEST_F(AdxTest, InitOrderHooksAndShutdown) {
    g_Order.clear();
    VoAdxSetPreInitHook(PreInitHook);
    VoAdxSetPreShutdownHook(PreShutdownHook);
    // A null config is refused before the pre-init hook runs; otherwise g_Order would hold two
    // entries after the next call.
    EXPECT_EQ(VoAdxInit(nullptr, 0, 15), 0);
    ASSERT_EQ(VoAdxInit(&m_Config, 0, 15), 1);
    const cri::KitState& kit = cri::GetKitState();
    // The hook runs between two stages: file system and framework are up, ADXT is not. The
    // start-up succeeds although the hook returned -7.
    EXPECT_EQ(g_Order, std::vector<std::string>{"pre-init fs=1 fw=1 adxt=0"});
    EXPECT_TRUE(kit.adxtUp && kit.aixpUp && kit.errorCallbackSet);
    EXPECT_EQ(kit.frameworkType, 1);
    EXPECT_EQ(kit.mode, 2);
    EXPECT_EQ(kit.value, 15);
    EXPECT_EQ(kit.option, -1);
    EXPECT_FALSE(kit.rofsUp);
    EXPECT_EQ(VoAdxGetMaxOpenFiles(), 7);
    EXPECT_EQ(VoAdxIsThreadMode(), 0);

    // A repeated init reports success but changes nothing: the limit stays 7 rather than 3, and
    // the hook is not called again.
    m_Config.maxOpenFiles = 3;
    m_Capture.Clear();
    EXPECT_EQ(VoAdxInit(&m_Config, 0, 15), 1);
    EXPECT_NE(m_Capture.Text().find("[ADX] Already initialize."), std::string::npos);
    EXPECT_EQ(VoAdxGetMaxOpenFiles(), 7);
    EXPECT_EQ(g_Order.size(), 1u);

    VoAdxShutdown();
    EXPECT_EQ(g_Order.back(), "pre-shutdown adxt=1 aixp=1");
    // The reference taken after the init follows the live state, so it shows the flags dropping
    // without being fetched again.
    EXPECT_FALSE(kit.adxtUp || kit.aixpUp || kit.fileSystemUp);
    EXPECT_EQ(VoAdxIsInitialized(), 0);
    EXPECT_EQ(VoAdxGetSystemServer(), nullptr);
}

// Counted in a global because the replacement sleep below is a lambda without captures.
int g_TickSleeps = 0;

TEST_F(AdxTest, ThreadModeWaitsForTicksAndShutsTheFrameworkDown) {
    g_TickSleeps = 0;
    cri::SetTickSleepForTest([] { ++g_TickSleeps; });
    // Puts a known value in place first, since an earlier test may have left 15 there; the check
    // below then shows that a threaded init does not set it.
    ADXM_SetValue(0);
    ASSERT_EQ(VoAdxInit(&m_Config, 1, 15), 1);
    EXPECT_EQ(VoAdxIsThreadMode(), 1);
    EXPECT_EQ(cri::GetKitState().frameworkType, 0);
    EXPECT_NE(cri::GetKitState().value, 15);  // the kit value is for the non-threaded mode only
    WriteArchive("t.afs", {{"a", "alpha"}});
    auto manager = LoadedManager(0, "t.afs", 1);
    // At least one sleep shows that the synchronous load waited for ticks in this mode.
    EXPECT_GE(g_TickSleeps, 1);
    // The manager is registered with the kit's system server, so it is destroyed before the kit
    // goes down.
    manager.reset();
    VoAdxShutdown();
    EXPECT_FALSE(cri::GetKitState().frameworkUp);
    // TearDown does not reset this replacement, so the test has to do it.
    cri::SetTickSleepForTest(nullptr);
}

TEST_F(AdxTest, ReadOnlyFileSystemWorkArea) {
    // Without this setting the read-only file system stays down, as InitOrderHooksAndShutdown
    // checks.
    m_Config.rofsEnable = 1;
    m_Config.maxVolumes = 2;
    m_Config.maxDirectories = 4;
    ASSERT_EQ(VoAdxInit(&m_Config, 0, 15), 1);
    EXPECT_TRUE(cri::GetKitState().rofsUp);
    EXPECT_TRUE(cri::GetKitState().rofsDeviceAdded);
    VoAdxShutdown();
    EXPECT_FALSE(cri::GetKitState().rofsUp);
}

TEST_F(AdxTest, ServerIdsSkipZeroAndUnregisterKeepsTheOthers) {
    VoAdxSystemServer server;
    // Starts at the largest 32-bit id: the first registration gets 0xFFFFFFFF, the increment wraps
    // to 0, and 0 is skipped, so the second gets 1. This server is a local object, apart from the
    // one the kit creates.
    server.SetNextId(0xFFFFFFFFu);
    EXPECT_EQ(server.Register(nullptr), 0xFFFFFFFFu);
    EXPECT_EQ(server.Register(nullptr), 1u);

    // Without the kit's system server (or a partition record) a manager cannot be built.
    VoAfsPartitionRecord orphanRecord{0, 1, nullptr};
    EXPECT_TRUE(VoAfsManager("afs+", "a0.afs", &orphanRecord).IsFailed());
    ASSERT_EQ(VoAdxInit(&m_Config, 0, 15), 1);
    EXPECT_TRUE(VoAfsManager("afs+", "a0.afs", nullptr).IsFailed());
    for (int i = 0; i < 3; ++i) {
        WriteArchive(("a" + std::to_string(i) + ".afs").c_str(), {{"x", "data"}});
    }
    // Each manager gets its own partition id, 0 to 2, with one file per archive.
    VoAfsPartitionRecord records[3] = {{0, 1, nullptr}, {1, 1, nullptr}, {2, 1, nullptr}};
    auto first = std::make_unique<VoAfsManager>("afs+", "a0.afs", &records[0]);
    auto second = std::make_unique<VoAfsManager>("afs+", "a1.afs", &records[1]);
    auto newest = std::make_unique<VoAfsManager>("afs+", "a2.afs", &records[2]);
    EXPECT_NE(first->GetServerId(), 0u);
    EXPECT_EQ(VoAdxGetSystemServer()->GetCount(), 3);
    // Unregistering one manager must leave the other two linked; the loads below complete only if
    // the service still reaches both of them.
    newest.reset();
    EXPECT_EQ(VoAdxGetSystemServer()->GetCount(), 2);
    first->StartLoad();
    second->StartLoad();
    VoAdxService();  // the kit loads
    VoAdxService();  // the managers see it
    EXPECT_TRUE(first->IsLoaded());
    EXPECT_TRUE(second->IsLoaded());
    // The printed id is the partition id from the record, not the server id: a record with id 0
    // prints 0 in PartitionWaitIsBounded, and server ids are never 0.
    EXPECT_NE(m_Capture.Text().find("[ADX] AFS partition loading is completed. ( id = 1 )"), std::string::npos);
}

TEST_F(AdxTest, PartitionsLoadOrFailAndFailedCountsAsLoaded) {
    ASSERT_EQ(VoAdxInit(&m_Config, 0, 15), 1);
    WriteArchive("good.afs", {{"a", "alpha"}, {"b", "beta"}});
    testsupport::AfsWriterOptions bad;
    bad.badMagic = true;
    WriteArchive("bad.afs", {{"a", "alpha"}}, bad);
    testsupport::AfsWriterOptions outside;
    // Puts the entry 1 MiB into the archive, far beyond the end of a file this small.
    outside.entryOffsetOverride = 0x100000;
    WriteArchive("outside.afs", {{"a", "alpha"}}, outside);

    // Uses partition 0, while the failing archives below all use partition 1.
    auto good = LoadedManager(0, "good.afs", 2);
    EXPECT_EQ(ADXF_GetPtNumFiles(0), 2);
    // Covers a wrong signature, an entry outside the file, and an archive that was never written.
    for (const char* name : {"bad.afs", "outside.afs", "missing.afs"}) {
        m_Capture.Clear();
        VoAfsPartitionRecord record{1, 1, nullptr};
        VoAfsManager manager("afs+", name, &record);
        EXPECT_EQ(manager.LoadSynch(), 0) << name;
        // Loaded means that the attempt has ended, whatever its result, so code that waits for it
        // does not hang on a bad archive. IsFailed tells the two outcomes apart.
        EXPECT_TRUE(manager.IsLoaded());
        EXPECT_TRUE(manager.IsFailed());
        EXPECT_EQ(manager.IsLoadDone(), 1);
        EXPECT_NE(m_Capture.Text().find("[ADX] AFS partition loading is failed. ( id = 1 )"), std::string::npos);
        EXPECT_NE(m_Capture.Text().find("[ADX] ADXF: can't load partition 1"), std::string::npos) << m_Capture.Text();
        // Not loaded again.
        manager.StartLoad();
        EXPECT_EQ(manager.IsLoadDone(), 1);
    }
}

TEST_F(AdxTest, PartitionWaitIsBounded) {
    ASSERT_EQ(VoAdxInit(&m_Config, 0, 15), 1);
    WriteArchive("good.afs", {{"a", "alpha"}});
    VoAfsPartitionRecord record{0, 1, nullptr};
    VoAfsManager manager("afs+", "good.afs", &record);
    // The archive is valid, so only the stalled server can make the load fail; the synchronous
    // wait has to end by itself instead of looping for ever.
    cri::SetServerStallForTest(true);
    EXPECT_EQ(manager.LoadSynch(), 0);
    EXPECT_TRUE(manager.IsFailed());
    EXPECT_NE(m_Capture.Text().find("[ADX] AFS partition loading is failed. ( id = 0 )"), std::string::npos);
}

TEST_F(AdxTest, EntryReadsReturnTheirBytes) {
    ASSERT_EQ(VoAdxInit(&m_Config, 0, 15), 1);
    std::vector<testsupport::AfsFile> files = {
        {"small", "hello"},
        {"sector", testsupport::PatternBytes(2048, 1)},
        {"odd", testsupport::PatternBytes(5000, 2)},
        {"empty", ""},
    };
    WriteArchive("data.afs", files);
    // The count of 4 matches the four entries written above, the empty one included.
    VoAfsPartitionRecord record{3, 4, nullptr};
    VoAfsManager manager("afs+", "data.afs", &record);

    // Before the partition is loaded every entry fails at once with code 10.
    VoAdxFile early(&manager, 0);
    char byte;
    EXPECT_EQ(early.ReadSynch(&byte, 0, 1), 0);
    EXPECT_EQ(early.GetLastError(), 10);

    ASSERT_EQ(manager.LoadSynch(), 1);
    for (int32_t entry = 0; entry < 3; ++entry) {
        const std::string& expected = files[entry].data;
        VoAdxFile file(&manager, entry);
        ASSERT_EQ(file.OpenReadSynch(), 1) << entry;
        // Rounds up to whole 2048-byte sectors: 5 gives 2048, 2048 stays 2048, and 5000 gives 7047
        // / 2048 = 3 sectors, or 6144. GetSize reports this figure, GetByteSize the exact one.
        int32_t rounded = static_cast<int32_t>((expected.size() + 2047) / 2048 * 2048);
        EXPECT_EQ(file.GetSize(), rounded);
        EXPECT_EQ(file.GetByteSize(), static_cast<int32_t>(expected.size()));
        // Whole-file load: exact bytes, zeros up to the sector end.
        ASSERT_EQ(file.LoadSynch(nullptr, 0, 0), 1) << entry;
        std::string loaded(static_cast<const char*>(file.GetLoadedBuffer()), static_cast<size_t>(rounded));
        EXPECT_EQ(loaded.substr(0, expected.size()), expected);
        EXPECT_EQ(loaded.substr(expected.size()), std::string(rounded - expected.size(), '\0'));
    }
    // Entry 9 lies past the four in the archive and fails with the same code as an entry of an
    // unloaded partition.
    VoAdxFile none(&manager, 9);
    EXPECT_EQ(none.OpenReadSynch(), 0);
    EXPECT_EQ(none.GetLastError(), 10);
}

TEST_F(AdxTest, UnalignedReadsStayInsideTheCallersBuffer) {
    ASSERT_EQ(VoAdxInit(&m_Config, 0, 15), 1);
    // 9000 bytes take five sectors, 10240 bytes, so the last sector ends in 1240 bytes of zero
    // padding.
    std::string data = testsupport::PatternBytes(9000, 3);
    WriteArchive("data.afs", {{"odd", data}});
    auto manager = LoadedManager(0, "data.afs", 1);
    // The ranges start or end inside sectors: 2047 with size 2 straddles one boundary, 1 with size
    // 4096 touches three sectors, and 8999 is the last data byte. Size 0 reads from the offset to
    // the end.
    struct Case {
        int32_t offset;
        int32_t size;
    } cases[] = {{4097, 100}, {0, 2048}, {1, 4096}, {2047, 2}, {2048, 6000}, {8999, 1}, {100, 0}};
    VoAdxFile file(manager.get(), 0);
    for (const Case& c : cases) {
        // A size of 0 runs to the rounded end, not the end of the data: 10240 - 100 = 10140 bytes,
        // padding included.
        int32_t expectedSize = c.size == 0 ? file.GetSize() - c.offset : c.size;
        if (c.size == 0) {
            ASSERT_EQ(file.OpenReadSynch(), 1);
        }
        // The 16 extra marker bytes show whether a read that works in whole sectors spills past
        // the requested range.
        std::vector<char> buffer(static_cast<size_t>(expectedSize) + 16, '#');
        m_Capture.Clear();
        ASSERT_EQ(file.ReadSynch(buffer.data(), c.offset, c.size), 1) << c.offset;
        std::string padded = data + std::string(file.GetSize() - data.size(), '\0');
        EXPECT_EQ(std::string(buffer.data(), expectedSize), padded.substr(c.offset, expectedSize)) << c.offset;
        EXPECT_EQ(std::string(buffer.data() + expectedSize, 16), std::string(16, '#')) << c.offset;
        // Only the offset decides the seek message, and only the size the other one. Offset 2048
        // with size 6000 gives just the size message; offset 1 with size 4096 gives just the seek
        // message.
        bool aligned = c.offset % 2048 == 0;
        EXPECT_EQ(m_Capture.Text().find("seeking position is not on a sector boundary.") != std::string::npos, !aligned);
        // A size warning names the request and the file it reads.
        if (c.size % 2048 != 0) {
            const std::string named = "request read size is not sector aligned (" + std::to_string(c.size) + " bytes of ";
            const size_t at = m_Capture.Text().find(named);
            ASSERT_NE(at, std::string::npos) << c.size << ": " << m_Capture.Text();
            // Searches on from the size text, so the file name has to come after it in the output.
            EXPECT_NE(m_Capture.Text().find("data.afs entry 0).", at), std::string::npos) << m_Capture.Text();
        }
    }
    // The asynchronous form gets the same bytes through the service.
    char out[10] = {};
    ASSERT_EQ(file.ReadAsync(out, 4097, 10), 1);
    RunFrames(5);
    EXPECT_FALSE(file.IsBusy());
    EXPECT_EQ(std::string(out, 10), data.substr(4097, 10));
}

TEST_F(AdxTest, HandleLimitClosesAnIdleFile) {
    // With a single handle, the second file can open only if the idle first one gives its handle
    // up.
    m_Config.maxOpenFiles = 1;
    ASSERT_EQ(VoAdxInit(&m_Config, 0, 15), 1);
    WriteArchive("data.afs", {{"a", "alpha"}, {"b", "beta"}});
    auto manager = LoadedManager(0, "data.afs", 2);
    VoAdxFile first(manager.get(), 0);
    VoAdxFile second(manager.get(), 1);
    ASSERT_EQ(first.OpenReadAsync(), 1);
    RunFrames(3);
    ASSERT_TRUE(first.IsOpen());
    EXPECT_EQ(VoAdxGetOpenCount(), 1);

    char out[4] = {};
    ASSERT_EQ(second.ReadAsync(out, 0, 4), 1);
    // This pass only frees the handle; the second file is opened in a later frame.
    VoFileServerService();
    EXPECT_FALSE(first.IsOpen());  // closed to make room
    EXPECT_FALSE(second.IsOpen());
    RunFrames(5);
    EXPECT_FALSE(second.IsBusy());
    EXPECT_FALSE(second.IsFailed());
    EXPECT_EQ(std::string(out, 4), "beta");
    // Still one, because the handle changed hands and the limit was not exceeded.
    EXPECT_EQ(VoAdxGetOpenCount(), 1);
    second.Close();
    EXPECT_EQ(VoAdxGetOpenCount(), 0);
}

TEST_F(AdxTest, StreamAndNamedFilesThroughTheFacade) {
    ASSERT_EQ(VoAdxInit(&m_Config, 0, 15), 1);
    std::string data = testsupport::PatternBytes(3000, 4);
    m_Dir.Write("afs/Plain.BIN", data);
    VoFile file("afs+", "plain.bin");
    ASSERT_EQ(file.IsError(), 0);
    EXPECT_EQ(file.GetBackendType(), 1);
    // Smaller than one 2048-byte sector, so the data gets through only if it is split up and the
    // ring is drained between passes.
    uint8_t ring[1000];
    VoFIFO fifo(ring, sizeof ring);
    // A chunk that is not whole sectors must not overrun the stream record.
    ASSERT_EQ(file.StreamAsync(&fifo, 700), 1);
    std::string received;
    // The limit of 100 turns a stream that never finishes into a failed check instead of a hang.
    for (int i = 0; i < 100 && file.GetBackend()->IsBusy(); ++i) {
        VoFileServerService();
        VoAdxService();
        char out[1000];
        received.append(out, fifo.Read(out, sizeof out));
    }
    EXPECT_EQ(file.IsError(), 0);
    // The stream delivers whole sectors: 3000 bytes arrive as 4096, and only the first 3000 are
    // compared with the file.
    ASSERT_EQ(received.size(), 4096u);
    EXPECT_EQ(received.substr(0, data.size()), data);
}

TEST_F(AdxTest, StalledKitReadGivesUpWithCode12) {
    ASSERT_EQ(VoAdxInit(&m_Config, 0, 15), 1);
    m_Dir.Write("afs/plain.bin", "content");
    VoFile file("afs+", "plain.bin");
    ASSERT_EQ(file.OpenReadSynch(), 1);
    // Set after the open has succeeded, so that the read is the step that gets stuck.
    cri::SetServerStallForTest(true);
    char out[7];
    EXPECT_EQ(file.ReadSynch(out, 0, 7), 0);
    EXPECT_EQ(file.GetLastError(), 12);
    // Giving up also closes the file. Once the stall is lifted, the next read opens it again
    // without an explicit call.
    EXPECT_FALSE(file.GetBackend()->IsOpen());
    cri::SetServerStallForTest(false);
    ASSERT_EQ(file.ReadSynch(out, 0, 7), 1);
    EXPECT_EQ(std::string(out, 7), "content");
}

}  // namespace
