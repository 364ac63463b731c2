/*
 * Runs VoFile requests on real files in a temporary folder mounted as host+ and compares the
 * resulting buffers, heap blocks, ring data and host files with the expected bytes. Synchronous
 * calls return with their result, while asynchronous ones are only queued and advance when the
 * test calls VoFileServerService. The file server and its mount have to be in place before a
 * VoFile is constructed. An error stays on the file until a later request succeeds.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "framework/fifo/vo_fifo.h"
#include "framework/file/vo_file.h"
#include "framework/file/vo_file_server.h"
#include "framework/memory/arena.h"
#include "framework/memory/vo_heap.h"
#include "support/framework/print_capture.h"
#include "support/platform/win32/temp_dir.h"

using testsupport::PrintCapture;
using testsupport::TempDir;

namespace {

// Opened in binary so that zero bytes and line ends come back unchanged. A file that cannot be
// opened gives an empty string.
std::string ReadHostFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Every test starts with a fresh file server and a 36-byte Data/File.bin, whose size the offsets
// in the tests are worked out from.
class FileRequestTest : public testing::Test {
protected:
    void SetUp() override {
        VoFileServerCreate();
        VoFileServerAssign("host+", 1, (m_Dir.Path() + "/").c_str(), 0);
        m_Content = "0123456789abcdefghijklmnopqrstuvwxyz";
        m_Dir.Write("Data/File.bin", m_Content);
    }
    void TearDown() override { VoFileServerDestroy(); }

    TempDir m_Dir;
    std::string m_Content;
    PrintCapture m_Capture;
};

TEST_F(FileRequestTest, ReadsWholeFilesAndRanges) {
    // The path's case and separators differ from the host file's.
    VoFile file("host+", "data\\file.BIN");
    ASSERT_EQ(file.IsError(), 0);
    ASSERT_EQ(file.OpenReadSynch(), 1);
    EXPECT_EQ(file.GetSize(), static_cast<int32_t>(m_Content.size()));

    std::string whole(m_Content.size(), '\0');
    // A size of 0 stands for everything from the offset to the end of the file.
    ASSERT_EQ(file.ReadSynch(whole.data(), 0, 0), 1);
    EXPECT_EQ(whole, m_Content);

    char part[4] = {};
    ASSERT_EQ(file.ReadSynch(part, 10, 4), 1);
    EXPECT_EQ(std::string(part, 4), "abcd");

    m_Capture.Clear();
    std::string tail(100, '#');
    // Starts at 36 - 10 = 26 and asks for 100 bytes. The request is cut to the 10 that remain and
    // still succeeds, and the marker at index 10 stays untouched.
    ASSERT_EQ(file.ReadSynch(tail.data(), static_cast<int32_t>(m_Content.size()) - 10, 100), 1);
    EXPECT_NE(m_Capture.Text().find("read request size is too large. limited to file-end."), std::string::npos);
    EXPECT_EQ(tail.substr(0, 10), m_Content.substr(m_Content.size() - 10));
    EXPECT_EQ(tail[10], '#');

    m_Capture.Clear();
    // Offset 36 equals the file size. The end itself is not a valid start, even for a request of
    // size 0.
    EXPECT_EQ(file.ReadSynch(whole.data(), static_cast<int32_t>(m_Content.size()), 0), 0);
    EXPECT_NE(m_Capture.Text().find("bad seek point."), std::string::npos);
    EXPECT_NE(file.IsError(), 0);
    EXPECT_EQ(file.GetLastError(), 13);
    EXPECT_NE(file.IsError(), 0);  // sticks
    ASSERT_EQ(file.ReadSynch(part, 0, 4), 1);
    EXPECT_EQ(file.IsError(), 0);
}

TEST_F(FileRequestTest, FailingOpenDiscardsTheQueueUntilTheNextRequest) {
    VoFile file("host+", "missing.bin");
    char buffer[8];
    // Queuing succeeds although the file is missing, because nothing is opened until the service
    // pass.
    ASSERT_EQ(file.ReadAsync(buffer, 0, 4), 1);
    ASSERT_EQ(file.ReadAsync(buffer, 4, 4), 1);
    VoFileServerService();
    VoFileBase* backend = file.GetBackend();
    EXPECT_FALSE(backend->IsBusy());
    EXPECT_TRUE(backend->IsFailed());
    EXPECT_FALSE(backend->HasQueuedRequests());
    EXPECT_EQ(file.GetLastError(), 10);
    EXPECT_NE(m_Capture.Text().find("VOFS: Read open error"), std::string::npos);
    // A pass with nothing queued must not clear the failure; only the next request does.
    VoFileServerService();
    EXPECT_TRUE(backend->IsFailed());

    m_Dir.Write("missing.bin", "late");
    ASSERT_EQ(file.ReadSynch(buffer, 0, 4), 1);
    EXPECT_FALSE(backend->IsFailed());
    EXPECT_EQ(std::string(buffer, 4), "late");
}

TEST_F(FileRequestTest, ShortHostFileIsAReadError) {
    VoFile file("host+", "Data/File.bin");
    ASSERT_EQ(file.OpenReadSynch(), 1);
    // The file shrinks after its size was taken.
    m_Dir.Write("Data/File.bin", "0123");
    char buffer[16];
    // The request fits the remembered size of 36, so it is not cut down; the host then supplies
    // only 4 of the 16 bytes, and that fails with code 12.
    EXPECT_EQ(file.ReadSynch(buffer, 0, 16), 0);
    EXPECT_EQ(file.GetLastError(), 12);
}

TEST_F(FileRequestTest, LoadsIntoAHeapAndClosesAfterAnAsynchronousLoad) {
    const size_t areaSize = 64 * 1024;
    void* area = arena::AllocatePages(areaSize);
    {
        // The heap lives inside the pages, so this scope ends its life before they are released.
        VoHeap heap(area, areaSize, 32);
        VoFile file("host+", "Data/File.bin");
        ASSERT_EQ(file.LoadAsync(&heap, 0, 0), 1);
        EXPECT_TRUE(file.GetBackend()->IsBusy());
        // One pass is enough for the open, the size, the heap block and the read.
        VoFileServerService();
        ASSERT_FALSE(file.GetBackend()->IsBusy());
        ASSERT_EQ(file.IsError(), 0);
        // An asynchronous load closes the file when it finishes, whereas the synchronous load
        // below leaves it open.
        EXPECT_FALSE(file.GetBackend()->IsOpen());
        auto* data = static_cast<const char*>(file.GetData());
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(std::string(data, m_Content.size()), m_Content);
        EXPECT_EQ(VoMemGetState(data), VO_MEM_STATE_USED);

        VoFile second("host+", "Data/File.bin");
        // No heap is passed, so the data is reached through GetLoadedBuffer; offset 10 with size 0
        // loads the last 26 bytes.
        ASSERT_EQ(second.LoadSynch(nullptr, 10, 0), 1);
        EXPECT_TRUE(second.GetBackend()->IsOpen());
        EXPECT_EQ(std::string(static_cast<const char*>(second.GetLoadedBuffer()), m_Content.size() - 10),
                  m_Content.substr(10));
        // Heap blocks stay with the heap's owner after the file is gone.
        auto* third = new VoFile("host+", "Data/File.bin");
        ASSERT_EQ(third->LoadSynch(&heap, 0, 0), 1);
        void* kept = third->GetData();
        delete third;
        EXPECT_EQ(VoMemGetState(kept), VO_MEM_STATE_USED);
        // The block outlived its VoFile, so the test has to free it.
        heap.Free(kept, 0);
    }
    arena::FreePages(area);
}

TEST_F(FileRequestTest, StreamsIntoARingOneChunkPerPass) {
    std::string content = m_Content + m_Content;  // 72 bytes
    m_Dir.Write("s.bin", content);
    uint8_t ringMemory[32];
    VoFIFO ring(ringMemory, sizeof ringMemory);
    VoFile file("host+", "s.bin");
    ASSERT_EQ(file.StreamAsync(&ring, 10), 1);
    std::string received;
    std::vector<uint32_t> counts;
    for (int pass = 0; pass < 40 && file.GetBackend()->IsBusy(); ++pass) {
        VoFileServerService();
        // Sampled before the consumer reads, so the first value is exactly what one pass produced.
        counts.push_back(ring.GetCount());
        char out[7];
        uint32_t n = ring.Read(out, sizeof out);  // the consumer drains slower than the producer
        received.append(out, n);
    }
    char rest[32];
    // The stream can finish with bytes still in the ring. The array is as large as the ring, so
    // one read takes them all.
    received.append(rest, ring.Read(rest, sizeof rest));
    EXPECT_EQ(file.IsError(), 0);
    EXPECT_EQ(received, content);
    ASSERT_GE(counts.size(), 2u);
    EXPECT_EQ(counts[0], 10u);  // one 10-byte chunk in the first pass
}

TEST_F(FileRequestTest, WritesHonourTheOffsetAndTruncateFromTheStart) {
    std::string path = m_Dir.Write("w.txt", "old content that is long");
    VoFile file("host+", "w.txt");
    // Writing at offset 0 drops the old 24 bytes, so nothing of them follows the three new ones.
    ASSERT_EQ(file.WriteSynch("new", 0, 3), 1);
    EXPECT_EQ(ReadHostFile(path), "new");
    // A non-zero offset keeps what comes before it: the n stays and XY replaces ew.
    ASSERT_EQ(file.WriteSynch("XY", 1, 2), 1);
    EXPECT_EQ(ReadHostFile(path), "nXY");
    // Offset 5 lies past the 3-byte end, so the gap at 3 and 4 is filled with zeros. The
    // comparison below passes a length of 6 because the literal contains zero bytes.
    ASSERT_EQ(file.WriteAsync("!", 5, 1), 1);
    VoFileServerService();
    EXPECT_EQ(ReadHostFile(path), std::string("nXY\0\0!", 6));
}

TEST_F(FileRequestTest, FilesWithoutBackendOrMountReportErrors) {
    // An unassigned device still gets a back end object, which refuses requests and never becomes
    // busy. A device name that is too long, as below, gets none.
    VoFile unknown("nothere+", "a.bin");
    EXPECT_NE(unknown.IsError(), 0);
    char buffer[4];
    EXPECT_EQ(unknown.ReadSynch(buffer, 0, 4), 0);
    EXPECT_EQ(unknown.ReadAsync(buffer, 0, 4), 0);
    EXPECT_FALSE(unknown.GetBackend()->IsBusy());
    EXPECT_NE(unknown.IsError(), 0);

    // Seventeen letters, with and without the plus sign, have to fail in the same way.
    for (const char* name : {"abcdefghijklmnopq", "abcdefghijklmnopq+"}) {
        m_Capture.Clear();
        VoFile tooLong(name, "a.bin");
        EXPECT_NE(tooLong.IsError(), 0);
        EXPECT_EQ(tooLong.GetBackend(), nullptr);
        // The error code can be read even though there is no back end to hold it.
        EXPECT_EQ(tooLong.GetLastError(), 1);
        EXPECT_NE(m_Capture.Text().find("Device letter is too long."), std::string::npos) << name;
    }

    m_Capture.Clear();
    VoFileServerDestroy();
    VoFile noServer("host+", "a.bin");
    EXPECT_NE(noServer.IsError(), 0);
    EXPECT_NE(m_Capture.Text().find("File server does not exist."), std::string::npos);
    // Puts a server back for TearDown to destroy.
    VoFileServerCreate();
}

}  // namespace
