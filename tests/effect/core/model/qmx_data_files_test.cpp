// Whole-file reads with and without the data folder, and texture files loaded by a model's
// texture-file list into texture records.
#include "effect/core/model/qmx_data_files.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "../../../xw/device/xw_device_fixture.h"
#include "effect/core/model/qmx_xz_container.h"
#include "effect/core/qmx_heap.h"
#include "support/effect/effect_heap.h"
#include "support/effect/log_capture.h"
#include "support/effect/scratch_files.h"
#include "datakit/image_file_writer.h"
#include "datakit/xw_container_writer.h"
#include "xw/object/xw_object.h"
#include "xw/texture/xw_texture.h"
#include "xw/texture/xw_texture_record.h"

namespace {

using testsupport::XwContainerWriter;
using testsupport::XwImage;

std::string QmxBytesText(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// The fixture holds a work heap of 8 MiB and a scratch folder. Both are members, so they live
// until after TearDown and are still there while the base class takes its device down.
class QmxDataFilesTest : public xwtest::RecordingDeviceTest {
protected:
    void TearDown() override {
        // The two folder texts outlive a single test, so they are emptied here; otherwise the next
        // test would still look for its files in this test's scratch folder.
        QmxSetDataFolder("");
        QmxSetTextureFolder("");
        RecordingDeviceTest::TearDown();
    }
    testsupport::EffectHeap m_Heap{8u << 20};
    testsupport::ScratchFiles m_Files{"qmx_data_files"};
};

TEST_F(QmxDataFilesTest, WholeFilesWithAndWithoutTheDataFolder) {
    testsupport::LogCapture log;
    const std::string path = m_Files.Write("a.bin", "hello");
    ASSERT_EQ(QmxSetDataFolder((m_Files.Dir().string() + "/").c_str()), 1);
    EXPECT_EQ(QmxGetDataFileSize("a.bin"), 5u);
    EXPECT_EQ(QmxGetFileSize(path.c_str()), 5u);
    char buffer[8] = {};
    // The count returned is the length of the file and not the room in the buffer: 5 for a limit
    // of 5, and again 5 for a limit of 8 further down. A limit of 4 gives -1 instead of the first
    // four bytes.
    EXPECT_EQ(QmxReadDataFile("a.bin", buffer, 5), 5);
    EXPECT_EQ(std::string(buffer, 5), "hello");
    EXPECT_EQ(QmxReadDataFile("a.bin", buffer, 4), -1);  // larger than the buffer
    EXPECT_EQ(QmxReadFile(path.c_str(), buffer, sizeof buffer), 5);
    // A missing file reports size 0 but reads as -1, so it is the read that tells the caller of
    // the failure.
    EXPECT_EQ(QmxGetDataFileSize("missing.bin"), 0u);
    EXPECT_EQ(QmxReadDataFile("missing.bin", buffer, sizeof buffer), -1);
    EXPECT_EQ(QmxReadDataFile(nullptr, buffer, sizeof buffer), -1);
    // A folder text that does not fit is refused and the old one kept.
    EXPECT_EQ(QmxSetDataFolder(std::string(300, 'x').c_str()), 0);
    // The file lies only in the first folder, so finding it proves that the refused text of 300
    // characters replaced nothing.
    EXPECT_EQ(QmxGetDataFileSize("a.bin"), 5u);
}

// One texture entry as QmxFileList writes it: flags, name pointer, two 16-bit modes and two user
// words, 20 bytes in the container.
struct QmxFileEntry {
    uint32_t flags;
    const char* name;  // null: a plain word 4
    uint16_t minMode, magMode;
    uint32_t user1, user2;
};

// A container whose texture list names the files.
std::vector<uint8_t> QmxFileList(const std::vector<QmxFileEntry>& entries) {
    XwContainerWriter w;
    w.BeginChunk("XZTL");
    w.I32(int32_t(entries.size()));
    // The label follows its pointer at once, so the entry array starts right behind the count and
    // the pointer.
    w.Ptr("entries");
    w.Label("entries");
    for (size_t i = 0; i < entries.size(); ++i) {
        w.U32(entries[i].flags);
        // The name's label is only placed in the second loop below. A null name becomes a zero
        // word that needs no label.
        if (entries[i].name != nullptr) w.Ptr("name" + std::to_string(i));
        else w.U32(0);
        w.U16(entries[i].minMode);
        w.U16(entries[i].magMode);
        w.U32(entries[i].user1);
        w.U32(entries[i].user2);
    }
    // The texts come after the last entry because the entries must stay one unbroken array of
    // 20-byte steps. The index in the label ties a text to its entry, so skipped entries must not
    // shift the numbering.
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].name == nullptr) continue;
        w.Label("name" + std::to_string(i));
        for (const char* c = entries[i].name; *c != 0; ++c) w.U8(uint8_t(*c));
        w.U8(0);
    }
    // Texts end at odd places: "one.dds", "short.gbx" and "one.dds" with their terminators take 8
    // + 10 + 8 = 26 bytes, which needs 2 bytes of padding.
    w.Align(4);
    w.EndChunk();
    return w.Build();
}

// Owns one work-heap block in which xwInitTextureList sets up a list of n records. The list
// pointer is never freed by itself, and the heap must outlive this object.
struct QmxRecords {
    explicit QmxRecords(int32_t n) {
        block = QmxWorkAlloc(xwGetTextureListSize(n), 16, __FILE__, __LINE__);
        xwInitTextureList(&list, n, block);
    }
    // Only the memory goes here. Textures loaded into the records have to be released with
    // QmxReleaseTextureFiles first, while the records still exist.
    ~QmxRecords() { QmxWorkFree(block, __FILE__, __LINE__); }
    XwTexture& operator[](int32_t i) const { return list->m_Entries.get()[i]; }
    void* block = nullptr;
    XwTextureList* list = nullptr;
};

// The result of the search is not checked; the null start value reaches the caller if no list was
// found, so callers assert on it. The returned list lies inside the image, which must therefore
// stay alive as long as the list is used.
const XwTextureListChunk* QmxFindFileList(const XwImage& image) {
    void* object = nullptr;
    void* list = nullptr;
    QmxXzFind(QmxXzKind::ObjectTextures, &object, &list, image.data(), image.size());
    return static_cast<const XwTextureListChunk*>(list);
}

TEST_F(QmxDataFilesTest, TextureFilesLoadIntoTheRecordsUntilTheFirstFailure) {
    testsupport::LogCapture log;
    m_Files.Write("one.dds", QmxBytesText(imagefile::WriteDds({})));
    // A "GBIX" header without the word at 52 puts the image 2048 bytes in, past this file's end.
    std::string gbix(100, '\0');
    gbix.replace(0, 4, "GBIX");
    m_Files.Write("short.gbx", gbix);
    ASSERT_EQ(QmxSetTextureFolder((m_Files.Dir().string() + "/").c_str()), 1);
    // Entry 0 loads a file, entry 1 only presets its user words, entry 2 fails, and entry 3 names
    // a good file again, so its empty record can only come from the stop at entry 2.
    XwImage image(QmxFileList({
        {XW_TEXTURE_ENTRY_HAS_U1, "one.dds", 5, 1, 0x11, 0x22},
        {QMX_TEXTURE_FILE_PRESET, nullptr, 0, 0, 0x77, 0x88},
        {0, "short.gbx", 0, 0, 0, 0},
        {0, "one.dds", 0, 0, 0, 0},
    }));
    const XwTextureListChunk* files = QmxFindFileList(image);
    ASSERT_NE(files, nullptr);
    QmxRecords records(4);
    EXPECT_EQ(QmxLoadTextureFiles(records.list, files, image.data(), image.size()), -1);
    EXPECT_NE(records[0].m_TextureId, 0u);
    EXPECT_EQ(records[0].m_User1, 0x11u);
    EXPECT_EQ(records[0].m_User2, 0u);  // no U2 flag
    // User3 is 1 for the record loaded from a file and 0 for the preset one below.
    EXPECT_EQ(records[0].m_User3, 1u);
    EXPECT_EQ(records[0].m_MinMode, 5);
    EXPECT_EQ(records[0].m_MagMode, 1);
    EXPECT_EQ(records[1].m_TextureId, 0u);
    EXPECT_EQ(records[1].m_User1, 0x77u);
    EXPECT_EQ(records[1].m_User2, 0x88u);
    EXPECT_EQ(records[1].m_User3, 0u);
    EXPECT_EQ(records[3].m_TextureId, 0u);  // after the failure nothing more is loaded

    // The failed load did not undo its earlier work, so the caller still has record 0 to release.
    EXPECT_EQ(QmxReleaseTextureFiles(records.list), 1);
    EXPECT_EQ(records[0].m_User1, 0xFFFFFFFFu);  // released
    EXPECT_EQ(records[1].m_User1, 0x77u);        // not created here: kept

    // Entries that name nothing or a missing file fail alone.
    XwImage missing(QmxFileList({{0, "absent.dds", 0, 0, 0, 0}, {0, nullptr, 0, 0, 0, 0}}));
    const XwTextureListChunk* absent = QmxFindFileList(missing);
    ASSERT_NE(absent, nullptr);
    // The single-entry call is used here so that the failure of entry 0 cannot hide the result of
    // entry 1.
    for (int32_t i = 0; i < 2; ++i)
        EXPECT_EQ(QmxLoadTextureFile(&records[i], &absent->m_Entries.get()[i], missing.data(), missing.size()), -1) << i;
}

TEST_F(QmxDataFilesTest, DamagedTextureFilesAreRefusedOrLoadedNeverReadPastTheFile) {
    testsupport::LogCapture log;
    ASSERT_EQ(QmxSetTextureFolder((m_Files.Dir().string() + "/").c_str()), 1);
    // One list serves the whole test: its entry keeps naming t.dds while each round writes new
    // bytes under that name.
    XwImage image(QmxFileList({{0, "t.dds", 0, 0, 0, 0}}));
    const XwTextureListChunk* files = QmxFindFileList(image);
    ASSERT_NE(files, nullptr);
    std::vector<uint8_t> gbix(64 + 16 * 4, 0);
    std::memcpy(gbix.data(), "GBIX", 4);
    // This makes the word at 52 nonzero, so unlike short.gbx above the image is not looked for
    // 2048 bytes in.
    gbix[52] = 1;
    const std::vector<std::vector<uint8_t>> goods = {imagefile::WriteDds({}), gbix};
    // The fixed seed repeats the same damage on each run, so a failing round can be reproduced.
    std::mt19937 random(6329);
    int refused = 0;
    for (int round = 0; round < 200; ++round) {
        const std::vector<uint8_t>& good = goods[round % goods.size()];
        m_Files.Write("t.dds", QmxBytesText(testsupport::DamagedImage(good, random, round % 2 == 0)));
        QmxRecords records(1);
        const int32_t result = QmxLoadTextureFile(&records[0], &files->m_Entries.get()[0], image.data(), image.size());
        if (result < 0) ++refused;
        // Called after refused loads too, and before the records' block is freed at the end of the
        // round.
        QmxReleaseTextureFiles(records.list);
    }
    // Either outcome is fine for a single round, but with no refusal at all the damage would have
    // tested nothing.
    EXPECT_GT(refused, 0);
}

}  // namespace
