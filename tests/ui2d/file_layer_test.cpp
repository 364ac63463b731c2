/*
 * Drives the file request layer from end to end on real files in a temporary directory: plain
 * loads, members of archives, and saves. A File takes a request and waits in the manager's queue,
 * and scheduler passes carry it on until it is loaded or failed. Member requests share the one
 * open archive and index that the manager holds, so tests that need a fresh open must drop both
 * first. The manager is shared by the whole process, which is why the fixture restarts it before
 * and after each test. Many cases repeat for whole archives and for headers only, some also for
 * both devices.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game/memory_category.h"
#include "platform/cri/cri_kit.h"
#include "support/framework/print_capture.h"
#include "datakit/afs_writer.h"
#include "support/platform/win32/temp_dir.h"
#include "datakit/farc_writer.h"
#include "support/ui2d/seeded_mutator.h"
#include "ui2d/file/file_manager.h"
#include "util/heap/heap_cmalloc.h"

using testsupport::BuildFarc;
using testsupport::FarcMember;
using testsupport::PatternBytes;

namespace {

// Gives an empty string when there is no buffer. An empty file looks the same, so tests that must
// tell a failure from an empty load check the state as well.
std::string Contents(const File& file) {
    const uint8_t* data = file.GetData();
    return data == nullptr ? std::string()
                           : std::string(reinterpret_cast<const char*>(data), file.GetLoadedSize());
}

// Reads through the standard library and not through the layer under test, so it can serve as the
// reference. A file that cannot be opened gives an empty string.
std::string ReadHostFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// Gives each test a restarted manager, a file system that is set up, and a directory of its own.
class FileLayerTest : public testing::Test {
protected:
    void SetUp() override {
        FileManager_RestartForTest();
        ADXPC_SetupFileSystem(nullptr);
    }
    void TearDown() override {
        // The stall is lifted first, so that a test that ended early with the server stalled
        // cannot hold up the tests after it.
        cri::SetServerStallForTest(false);
        FileManager_RestartForTest();
        ADXPC_ShutdownFileSystem();
    }

    // Scheduler passes until the request is no longer busy (bounded).
    int Pump(const File& file, int limit = 1000) {
        // The count returned equals the limit when the request is still busy, so callers compare
        // it with the limit to notice a request that never ends.
        int passes = 0;
        while (file.IsBusy() && passes < limit) {
            FileManager_Schedule();
            ++passes;
        }
        return passes;
    }

    // Closes the open archive, so that the next member request opens its own anew.
    void ForgetArchive() {
        // The file and the index go together: an index kept alone would describe bytes that are no
        // longer held.
        FileManager_Get()->archiveFile.Release();
        FileManager_Get()->archiveIndex.Reset();
    }

    // Ends the start-up phase: later requests of the default device use the kit.
    void UseKitDevice() { FileManager_Step(); }

    // The fixture's members are destroyed after TearDown, so the files are still there while the
    // manager is restarted.
    testsupport::TempDir m_Dir;
};

TEST_F(FileLayerTest, PlainLoadsFillARoundedBufferAndKeepTheFileSize) {
    struct Case {
        uint32_t size;
        int32_t buffer;
    };
    // The buffer is the size rounded down to 2048 plus another 2048, so at least one spare byte
    // always follows the data: 2047 gives 2048, 2048 already gives 4096, and 5000 gives 4096 +
    // 2048 = 6144.
    const Case cases[] = {{0, 2048}, {1, 2048}, {2047, 2048}, {2048, 4096}, {5000, 6144}};
    for (bool kit : {false, true}) {
        // The start-up phase ends once and the fixture has no way back, so the loop must run the
        // other device first.
        if (kit) UseKitDevice();
        for (const Case& c : cases) {
            const std::string bytes = PatternBytes(c.size, c.size);
            const std::string path = m_Dir.Write("plain" + std::to_string(c.size), bytes);
            File file;
            ASSERT_TRUE(file.RequestPlainLoad(path.c_str(), MEMC_TMP));
            EXPECT_TRUE(file.IsBusy());
            // The buffer stays hidden until the load has finished, so nobody can read a
            // half-filled one.
            EXPECT_EQ(file.GetData(), nullptr);
            file.wait();
            ASSERT_EQ(file.GetState(), kFileLoaded) << c.size << " kit " << kit;
            EXPECT_EQ(file.GetPriority(), 3u);
            EXPECT_EQ(file.GetLoadedSize(), c.size);
            EXPECT_EQ(Contents(file), bytes);
            // The heap is asked for the size of the block itself, which shows the rounding that
            // GetLoadedSize does not.
            EXPECT_EQ(MemCat_GetHeap(MEMC_TMP)->GetSize(file.GetData()), c.buffer) << c.size;
            file.wait();  // already loaded: returns at once
            EXPECT_EQ(file.GetState(), kFileLoaded);
            file.Release();
            EXPECT_EQ(file.GetState(), kFileIdle);
            EXPECT_EQ(file.GetData(), nullptr);
        }
    }
}

TEST_F(FileLayerTest, RequestsAreRefusedWithoutANameOrWhileBusy) {
    const std::string path = m_Dir.Write("a", "abc");
    File file;
    EXPECT_FALSE(file.RequestPlainLoad(nullptr, MEMC_TMP));
    ASSERT_TRUE(file.RequestPlainLoad(path.c_str(), kFileGeneralHeap));
    // This refusal and the one of the save must leave the pending load alone: it still delivers
    // its bytes after the wait.
    EXPECT_FALSE(file.RequestPlainLoad(path.c_str(), MEMC_TMP));
    char data[4] = "xyz";
    EXPECT_FALSE(file.RequestSave(path.c_str(), data, 3));
    file.wait();
    EXPECT_EQ(Contents(file), "abc");
    // A loaded request may be asked again; it gives up its old buffer.
    ASSERT_TRUE(file.RequestPlainLoad(path.c_str(), MEMC_TMP));
    file.wait();
    EXPECT_EQ(Contents(file), "abc");
    // A fresh File is not busy, so these refusals can only come from the missing name or the
    // missing data.
    File save;
    EXPECT_FALSE(save.RequestSave(nullptr, data, 3));
    EXPECT_FALSE(save.RequestSave(path.c_str(), nullptr, 3));
}

TEST_F(FileLayerTest, NamesWithBackslashesAndTheWrongCaseAreFound) {
    const std::string bytes = PatternBytes(100, 5);
    m_Dir.Write("Sprite/SprDb.Bin", bytes);
    const std::string archive = m_Dir.Path() + "/Sprite/Set.farc";
    m_Dir.Write("Sprite/Set.farc", BuildFarc({{"m", bytes}}));
    File plain;
    // The separators differ from the disk, and so does the case of both the directory and the file
    // name, so each part of the path has to be matched.
    ASSERT_TRUE(plain.RequestPlainLoad((m_Dir.Path() + "\\sprite\\SPRDB.bin").c_str(), MEMC_TMP));
    plain.wait();
    EXPECT_EQ(Contents(plain), bytes);
    File member;
    ASSERT_TRUE(member.RequestLoad((m_Dir.Path() + "\\SPRITE\\set.FARC").c_str(), "m", MEMC_TMP, true));
    member.wait();
    EXPECT_EQ(Contents(member), bytes);

    // The search paths are relative to the working directory, so the test moves the whole process
    // there. The old directory must be restored at the end, since later tests share the process
    // and this one is about to be deleted.
    const std::filesystem::path saved = std::filesystem::current_path();
    std::filesystem::current_path(m_Dir.Path());
    m_Dir.Write("ext/Only.txt", "e");
    m_Dir.Write("Both.txt", "root");
    m_Dir.Write("ext/both.txt", "ext");
    std::string found;
    EXPECT_TRUE(FileManager_FindInSearchPaths("only.TXT", &found));
    EXPECT_EQ(ReadHostFile(found), "e");
    // Neither file is spelled this way on the disk, so both are equal candidates and only the
    // order of the search decides.
    EXPECT_TRUE(FileManager_FindInSearchPaths("BOTH.txt", &found));
    EXPECT_EQ(ReadHostFile(found), "ext");  // the search path comes first
    // Nothing under ext has this name, so the search falls back to the working directory itself.
    EXPECT_TRUE(FileManager_FindInSearchPaths("sprite\\sprdb.bin", &found));
    EXPECT_EQ(ReadHostFile(found), bytes);
    EXPECT_FALSE(FileManager_FindInSearchPaths("none.txt", &found));
    EXPECT_FALSE(FileManager_FindInSearchPaths(nullptr, &found));
    std::filesystem::current_path(saved);
}

// One way of loading a member: keepWhole holds the entire archive in memory instead of just its
// header, and kit selects the device used after the start-up phase.
struct MemberCase {
    bool keepWhole;
    bool kit;
};

class FileMemberTest : public FileLayerTest, public testing::WithParamInterface<MemberCase> {};

// Counts scheduler passes exactly. The first pass asks for the archive, the next brings it in, and
// each one after that finishes one member; only the stalled server adds passes in between. A
// change to how much work a pass does will show up here.
TEST_P(FileMemberTest, MembersLoadStoredAndInflatedOnePassAtATime) {
    const MemberCase& c = GetParam();
    if (c.kit) UseKitDevice();
    const std::string stored = PatternBytes(3000, 1);
    const std::string packed =
        PatternBytes(20000, 2) + std::string(20000, 'z');  // more than one staging buffer
    const std::string path = m_Dir.Write(
        "set.farc", BuildFarc({{"stored.bin", stored}, {"packed.bin", packed, true}, {"empty", ""}}));
    File first;
    File second;
    File missing;
    File empty;
    ASSERT_TRUE(first.RequestLoad(path.c_str(), "stored.bin", MEMC_SYS, c.keepWhole));
    ASSERT_TRUE(second.RequestLoad(path.c_str(), "packed.bin", MEMC_SYS, c.keepWhole));
    ASSERT_TRUE(missing.RequestLoad(path.c_str(), "absent.bin", MEMC_SYS, c.keepWhole));
    ASSERT_TRUE(empty.RequestLoad(path.c_str(), "empty", MEMC_SYS, c.keepWhole));
    // Asking only queues the member; no archive has been opened yet.
    EXPECT_EQ(first.GetState(), kFileWaitArchive);

    FileManager_Schedule();  // the first member asks for the archive
    EXPECT_EQ(first.GetState(), kFileParseIndex);
    File& archive = FileManager_Get()->archiveFile;
    EXPECT_TRUE(archive.IsBusy());
    // Larger numbers run first, so the archive's own request ranks below the 3 that a plain load
    // starts with.
    EXPECT_EQ(archive.GetPriority(), 1u);
    if (c.kit && c.keepWhole) {
        // A whole archive on the kit's device is read in sectors by the kit's server.
        cri::SetServerStallForTest(true);
        // The passes change nothing while the server stands still, which shows that the transfer
        // waits for the server and is not done within the pass.
        for (int i = 0; i < 3; ++i) FileManager_Schedule();
        EXPECT_EQ(archive.GetState(), kFileTransfer);
        cri::SetServerStallForTest(false);
    }
    FileManager_Schedule();  // the archive (or its header) comes in
    EXPECT_EQ(archive.GetState(), kFileLoaded);
    EXPECT_EQ(FileManager_Get()->keepWholeArchive, c.keepWhole);
    if (c.keepWhole) {
        EXPECT_EQ(archive.GetLoadedSize(), ReadHostFile(path).size());
    } else {
        // With the layout spelled out in HandLaidCompressedFarc, the header takes 12 + 23 + 23 +
        // 18 = 76 bytes: three leading words, then each name with its NUL and 12 bytes of fields.
        EXPECT_LT(archive.GetLoadedSize(), 100u);
    }
    // The archive is ready, but the second member has not moved, because the pass went to the
    // archive.
    EXPECT_EQ(second.GetState(), kFileWaitArchive);
    FileManager_Schedule();
    EXPECT_EQ(first.GetState(), kFileLoaded);
    EXPECT_EQ(second.GetState(), kFileWaitArchive);  // one load per pass
    FileManager_Schedule();
    EXPECT_EQ(second.GetState(), kFileLoaded);
    EXPECT_EQ(Contents(first), stored);
    EXPECT_EQ(Contents(second), packed);
    EXPECT_EQ(second.GetLoadedSize(), packed.size());

    Pump(missing);
    Pump(empty);
    // A member without bytes ends just like one that is not in the archive. A failed request is
    // neither busy nor idle, and it takes a Release to make it idle again.
    for (File* absent : {&missing, &empty}) {
        EXPECT_EQ(absent->GetState(), kFileFailed);
        EXPECT_FALSE(absent->IsBusy());
        EXPECT_FALSE(absent->IsIdle());
        EXPECT_EQ(absent->GetData(), nullptr);
        EXPECT_EQ(absent->GetLoadedSize(), 0u);
        absent->Release();
        EXPECT_EQ(absent->GetState(), kFileIdle);
    }
}

INSTANTIATE_TEST_SUITE_P(Devices, FileMemberTest,
                         testing::Values(MemberCase{true, false}, MemberCase{false, false},
                                         MemberCase{true, true}, MemberCase{false, true}),
                         [](const testing::TestParamInfo<MemberCase>& info) {
                             // The framework needs names that are unique and alphanumeric. The
                             // four cases become WholeStdio, HeaderOnlyStdio, WholeKit and
                             // HeaderOnlyKit, in the order of the values above.
                             return std::string(info.param.keepWhole ? "Whole" : "HeaderOnly") +
                                    (info.param.kit ? "Kit" : "Stdio");
                         });

// Kept at namespace scope because the callback is a plain function without captures. It must be
// zeroed before each case that reads it.
uint32_t g_ArchiveLoads = 0;
void CountArchiveLoad(uint32_t, void*) {
    ++g_ArchiveLoads;
}

// A "FArC" archive laid out by hand (big-endian fields): a gzip member and a stored one in it,
// their data in the other order behind a byte of padding.
std::string HandLaidCompressedFarc() {
    // The header length counts from byte 8, so 8 + 39 = 47 is the end of entry 1 and the padding
    // byte lies outside the header. The gzip member takes 10 + 5 + 2 + 4 + 4 = 25 bytes, and 52 +
    // 25 = 77 is the size of the whole array.
    const uint8_t bytes[] = {
        'F',  'A',  'r',  'C',                                // 0: magic
        0x00, 0x00, 0x00, 0x27,                               // 4: headerLength 39
        0xFF, 0xFF, 0xFF, 0xFF,                               // 8: skipped word
        'h',  'i',  '.',  'T',  'X',  'T',  0x00,             // 12: entry 0
        0x00, 0x00, 0x00, 0x34,                               // 19: offset 52
        0x00, 0x00, 0x00, 0x19,                               // 23: storedSize 25
        0x00, 0x00, 0x00, 0x02,                               // 27: inflatedSize 2
        'R',  'a',  'w',  0x00,                               // 31: entry 1
        0x00, 0x00, 0x00, 0x30,                               // 35: offset 48
        0x00, 0x00, 0x00, 0x04,                               // 39: storedSize 4
        0x00, 0x00, 0x00, 0x00,                               // 43: inflatedSize 0: stored
        0x00,                                                 // 47: padding
        'r',  'a',  'w',  '!',                                // 48: Raw
        0x1F, 0x8B, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00,       // 52: gzip header
        0x00, 0xFF, 0x01, 0x02, 0x00, 0xFD, 0xFF, 'h',  'i',  // 62: one stored deflate block
        0xAC, 0x2A, 0x93, 0xD8,                               // 69: CRC-32 of "hi"
        0x02, 0x00, 0x00, 0x00,                               // 73: inflated size
    };
    // The length is passed along because the bytes contain zeros; read as a C string, the archive
    // would end after its four magic bytes.
    return std::string(reinterpret_cast<const char*>(bytes), sizeof(bytes));
}

TEST_F(FileLayerTest, AHandLaidCompressedArchiveLoadsItsMembers) {
    const std::string path = m_Dir.Write("golden.farc", HandLaidCompressedFarc());
    for (bool keepWhole : {true, false}) {
        SCOPED_TRACE(keepWhole);
        // Both rounds use the same path, so without this the second could be served from the
        // archive that the first one opened whole.
        ForgetArchive();
        File packed;
        File raw;
        File otherCase;
        ASSERT_TRUE(packed.RequestLoad(path.c_str(), "hi.TXT", MEMC_SYS, keepWhole));
        ASSERT_TRUE(raw.RequestLoad(path.c_str(), "Raw", MEMC_SYS, keepWhole));
        ASSERT_TRUE(otherCase.RequestLoad(path.c_str(), "hi.txt", MEMC_SYS, keepWhole));
        Pump(packed);
        Pump(raw);
        Pump(otherCase);
        EXPECT_EQ(Contents(packed), "hi");
        EXPECT_EQ(Contents(raw), "raw!");
        EXPECT_EQ(otherCase.GetState(), kFileFailed) << "member names match case-sensitively";
        // The failed lookup does not throw away the index, so it can still be inspected after the
        // three requests have ended.
        const FarcIndex& index = FileManager_Get()->archiveIndex;
        ASSERT_EQ(index.Entries().size(), 2u);
        EXPECT_EQ(index.Entries()[0].offset, 52u);
        EXPECT_EQ(index.Entries()[0].storedSize, 25u);
        EXPECT_EQ(index.Entries()[0].inflatedSize, 2u);
        EXPECT_EQ(index.Entries()[1].offset, 48u);
        EXPECT_EQ(index.Entries()[1].inflatedSize, 0u);
        packed.Release();
        raw.Release();
        otherCase.Release();
    }
}

TEST_F(FileLayerTest, ArchivesAreSharedByMembersAndReopenedWhenTheyAlternate) {
    const std::string a = m_Dir.Write("a.farc", BuildFarc({{"x", "from a"}, {"y", "a again"}}));
    const std::string b = m_Dir.Write("b.farc", BuildFarc({{"x", "from b"}}));
    // Slot 0 is called when a load completes. The callback is set once, before the loop, and has
    // to survive the Release in ForgetArchive for the counts to come out right.
    FileManager_Get()->archiveFile.SetCallback(0, CountArchiveLoad, 0);
    struct Case {
        std::vector<std::pair<std::string, const char*>> requests;
        uint32_t opens;
        std::vector<std::string> contents;
    };
    // The manager holds one archive at a time. Two members of the same archive cost one open,
    // while a, b, a costs three, since b has pushed a out by the time it is wanted again.
    const std::vector<Case> cases = {
        {{{a, "x"}, {a, "y"}}, 1, {"from a", "a again"}},
        {{{a, "x"}, {b, "x"}, {a, "y"}}, 3, {"from a", "from b", "a again"}},
    };
    for (const Case& c : cases) {
        // Otherwise the archive left open by the first case would serve the second, which would
        // then count two opens instead of three.
        ForgetArchive();
        g_ArchiveLoads = 0;
        // The vector gets its full size here and must not grow afterwards, because the manager's
        // queue holds pointers to its elements.
        std::vector<File> files(c.requests.size());
        for (size_t i = 0; i < files.size(); ++i) {
            ASSERT_TRUE(
                files[i].RequestLoad(c.requests[i].first.c_str(), c.requests[i].second, MEMC_TMP, true));
        }
        for (File& file : files) Pump(file);
        for (size_t i = 0; i < files.size(); ++i) EXPECT_EQ(Contents(files[i]), c.contents[i]) << i;
        EXPECT_EQ(g_ArchiveLoads, c.opens);
    }
}

TEST_F(FileLayerTest, QueueRunsByPriorityAndStableWithinOne) {
    const std::string path = m_Dir.Write("p", "p");
    File late;
    File first;
    File second;
    ASSERT_TRUE(late.RequestPlainLoad(path.c_str(), MEMC_TMP));
    ASSERT_TRUE(first.RequestPlainLoad(path.c_str(), MEMC_TMP));
    ASSERT_TRUE(second.RequestPlainLoad(path.c_str(), MEMC_TMP));
    // Priority 0 is below the default of 3, so this request drops from the front to the back,
    // while the other two keep the order in which they were made.
    late.SetPriority(0);
    FileManager_PurgeAndSort();
    const std::list<File*>& queue = FileManager_Get()->requests;
    EXPECT_EQ(std::vector<File*>(queue.begin(), queue.end()), (std::vector<File*>{&first, &second, &late}));
    // One pass completes one load, so only the head of the queue is finished.
    FileManager_Schedule();
    EXPECT_EQ(first.GetState(), kFileLoaded);
    EXPECT_TRUE(second.IsBusy());
    EXPECT_TRUE(late.IsBusy());
    first.Release();
    EXPECT_EQ(FileManager_Get()->requests.size(), 2u);  // released requests leave the queue
}

// Starts at 0 so that the 77 given to SetCallback can only have arrived through the callback.
uint32_t g_CancelledValue = 0;
void RecordCancel(uint32_t value, void*) {
    g_CancelledValue = value;
}

TEST_F(FileLayerTest, CancelAllEmptiesTheQueueAndTellsLoadRequests) {
    const std::string path = m_Dir.Write("c", "c");
    File loaded;
    File pending;
    // Slot 1 is the one called on cancelling. The value given here comes back as the callback's
    // first argument.
    pending.SetCallback(1, RecordCancel, 77);
    ASSERT_TRUE(loaded.RequestPlainLoad(path.c_str(), MEMC_TMP));
    loaded.wait();
    ASSERT_TRUE(pending.RequestPlainLoad(path.c_str(), MEMC_TMP));
    FileManager_CancelAll();
    EXPECT_TRUE(FileManager_Get()->requests.empty());
    EXPECT_EQ(g_CancelledValue, 77u);
    // Cancelling reaches further than the waiting requests: a load that had already finished goes
    // back to idle too.
    EXPECT_TRUE(loaded.IsIdle());
    EXPECT_TRUE(pending.IsIdle());
}

TEST_F(FileLayerTest, SavesWriteThroughATemporaryFile) {
    const std::string path = m_Dir.Path() + "/saved.bin";
    std::string data = PatternBytes(5000, 8);
    File save;
    ASSERT_TRUE(save.RequestSave(path.c_str(), data.data(), static_cast<uint32_t>(data.size())));
    EXPECT_EQ(save.GetMode(), kFileModeSave);
    // Called directly and without the scheduler, a single step opens, writes and completes the
    // save. A finished save ends idle, not loaded, as it has no buffer to hand out.
    EXPECT_TRUE(save.StepSave());  // opened now
    EXPECT_EQ(save.GetState(), kFileIdle);
    EXPECT_EQ(ReadHostFile(path), data);
    // The data goes to this name first and then takes the place of the target, so nothing may be
    // left under it.
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
}

TEST_F(FileLayerTest, RequestsThatCannotOpenEndInState10AfterBoundedRetries) {
    testsupport::PrintCapture capture;
    File plain;
    ASSERT_TRUE(plain.RequestPlainLoad((m_Dir.Path() + "/absent").c_str(), MEMC_TMP));
    plain.wait();
    EXPECT_EQ(plain.GetState(), kFileFailed);
    EXPECT_NE(capture.Text().find("giving up"), std::string::npos);

    const std::string good = m_Dir.Write("good.farc", BuildFarc({{"m", "ok"}}));
    const std::string notFarc = m_Dir.Write("bad.farc", "this is not an archive");
    for (bool keepWhole : {true, false}) {
        File member;
        // Queued behind a request that is bound to fail: the archive that cannot be opened must
        // neither block the queue nor stay behind as the current one.
        File after;
        ASSERT_TRUE(member.RequestLoad((m_Dir.Path() + "/gone.farc").c_str(), "m", MEMC_TMP, keepWhole));
        ASSERT_TRUE(after.RequestLoad(good.c_str(), "m", MEMC_TMP, keepWhole));
        EXPECT_LT(Pump(member), 1000);
        EXPECT_EQ(member.GetState(), kFileFailed);
        after.wait();
        EXPECT_EQ(Contents(after), "ok") << keepWhole;
    }
    // Header-only, a file without the magic is refused at open; whole, by the index.
    for (bool keepWhole : {true, false}) {
        File member;
        ASSERT_TRUE(member.RequestLoad(notFarc.c_str(), "m", MEMC_TMP, keepWhole));
        member.wait();
        EXPECT_EQ(member.GetState(), kFileFailed) << keepWhole;
    }
}

TEST_F(FileLayerTest, DamagedGzipMembersFailAndLongerOnesStopAtTheDeclaredSize) {
    const std::string text = PatternBytes(30000, 3);
    std::string gz;
    {
        // Take the gzip member that the writer makes.
        const std::string archive = BuildFarc({{"m", text, true}});
        // The index is used here only to find where the writer put the member, so that its raw
        // gzip bytes can be cut out and altered.
        FarcIndex index;
        ASSERT_TRUE(index.Parse(archive.data(), archive.size(), archive.size()));
        gz = archive.substr(index.Entries()[0].offset, index.Entries()[0].storedSize);
    }
    std::string corrupt = gz;
    // A flip in the middle lands in the deflate data, well away from the gzip header and trailer.
    corrupt[gz.size() / 2] ^= 0x55;
    std::string badCrc = gz;
    // The trailer is 8 bytes, the CRC-32 followed by the size, so the sixth byte from the end
    // belongs to the CRC. The data still inflates, and only the check fails.
    badCrc[gz.size() - 6] ^= 1;
    struct Case {
        const char* what;
        std::string stored;
        uint32_t inflated;
        bool loads;
    };
    // The declared size decides: with 1000 declared the first 1000 of the 30000 bytes are a full
    // load, while with 40000 the stream runs out early and the load fails. Cutting off 8 bytes
    // removes exactly the trailer.
    const std::vector<Case> cases = {
        {"whole stream", gz, 30000, true},
        {"stream longer than declared", gz, 1000, true},
        {"stream shorter than declared", gz, 40000, false},
        {"truncated stream", gz.substr(0, gz.size() / 2), 30000, false},
        {"no trailer", gz.substr(0, gz.size() - 8), 30000, false},
        {"corrupt deflate data", corrupt, 30000, false},
        {"bad check value", badCrc, 30000, false},
        {"not gzip at all", std::string(100, 'q'), 30000, false},
    };
    for (bool keepWhole : {true, false}) {
        for (const Case& c : cases) {
            FarcMember member("m", text, true);
            member.storedOverride = c.stored;
            member.inflatedSizeOverride = c.inflated;
            const std::string path = m_Dir.Write("gz.farc", BuildFarc({member}));
            // Each case rewrites the same path, so an archive kept open from the case before could
            // hide the new one.
            ForgetArchive();
            testsupport::PrintCapture capture;
            File file;
            ASSERT_TRUE(file.RequestLoad(path.c_str(), "m", MEMC_TMP, keepWhole));
            file.wait();
            if (c.loads) {
                EXPECT_EQ(file.GetState(), kFileLoaded) << c.what << " whole " << keepWhole;
                EXPECT_EQ(Contents(file), text.substr(0, c.inflated)) << c.what;
            } else {
                EXPECT_EQ(file.GetState(), kFileFailed) << c.what << " whole " << keepWhole;
                EXPECT_EQ(file.GetData(), nullptr);
                EXPECT_NE(capture.Text().find("is damaged"), std::string::npos) << c.what;
            }
        }
    }
}

TEST_F(FileLayerTest, DamagedArchivesFailTheirMembersWithAMessage) {
    FarcMember outside("m", "data");
    // Just below 2 GiB, so the offset stays positive even where it is held in a signed 32-bit
    // value.
    outside.offsetOverride = 0x7FFFFF00u;
    testsupport::FarcOptions pastEnd;
    pastEnd.headerLengthDelta = 1000;
    testsupport::FarcOptions badMagic;
    badMagic.badMagic = true;
    struct Case {
        const char* what;
        std::string archive;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"member outside", BuildFarc({outside}), "lies outside"},
        {"header past the end", BuildFarc({{"m", "data"}}, pastEnd), "runs past"},
        {"bad magic", BuildFarc({{"m", "data"}}, badMagic), ""},
    };
    for (bool keepWhole : {true, false}) {
        for (const Case& c : cases) {
            const std::string path = m_Dir.Write("damaged.farc", c.archive);
            ForgetArchive();
            testsupport::PrintCapture capture;
            File file;
            ASSERT_TRUE(file.RequestLoad(path.c_str(), "m", MEMC_TMP, keepWhole));
            file.wait();
            EXPECT_EQ(file.GetState(), kFileFailed) << c.what;
            // The index must be empty whether the archive was refused on opening or only when its
            // header was parsed.
            EXPECT_TRUE(FileManager_Get()->archiveIndex.Entries().empty()) << c.what;
            EXPECT_NE(capture.Text().find(c.message), std::string::npos) << c.what << ": " << capture.Text();
        }
    }
}

TEST_F(FileLayerTest, SeededMutationsOfAnArchiveLoadOrFailWithinBounds) {
    const std::string valid = BuildFarc(
        {{"a", PatternBytes(500, 1)}, {"b", PatternBytes(9000, 2), true}, {"c", PatternBytes(40, 3)}});
    testsupport::PrintCapture quiet;
    testsupport::SeededMutator mutator(777);
    for (int round = 0; round < 150; ++round) {
        // Odd rounds damage the header only, so that more of them get as far as the members.
        const std::string damaged = mutator.Damage(valid, 3, round % 2 ? 64 : 0, round % 4 == 0);
        const std::string path = m_Dir.Write("mut.farc", damaged);
        ForgetArchive();
        // The cycle of three shares no factor with the cycles of two and four above, so over the
        // rounds both ways of opening meet each kind of damage.
        const bool keepWhole = round % 3 != 0;
        File files[3];
        const char* names[3] = {"a", "b", "c"};
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(files[i].RequestLoad(path.c_str(), names[i], MEMC_TMP, keepWhole));
        for (File& file : files) {
            // Staying below the limit shows that the request came to an end and was not merely
            // abandoned by Pump.
            EXPECT_LT(Pump(file, 2000), 2000) << round;
            EXPECT_TRUE(file.GetState() == kFileLoaded || file.GetState() == kFileFailed) << round;
            // State and buffer have to agree: a failed member leaves no buffer behind, and a
            // loaded one has its buffer.
            EXPECT_EQ(file.GetData() != nullptr, file.GetState() == kFileLoaded);
        }
    }
}

}  // namespace
