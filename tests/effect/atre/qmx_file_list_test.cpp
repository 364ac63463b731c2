/*
 * Builds small file lists, turns them into images with BuildImage or Save, and checks both the raw
 * bytes and the answers of lists loaded back from them. FillThree supplies the three-entry list
 * shared by the layout, rebuild, damage and mutation tests, and ImageOf copies its image so that
 * it can be altered apart from the list. Altered bytes pass through ExactImage into the
 * constructor that takes a size. The damage tests reuse the offsets that the layout test fixes, so
 * a change to the format or to FillThree has to be carried into them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "effect/atre/qmx_file_list.h"
#include "effect/core/qmx_chunk.h"
#include "datakit/chunk_writer.h"
#include "support/effect/effect_heap.h"
#include "support/effect/log_capture.h"
#include "support/effect/scratch_files.h"
#include "support/ui2d/seeded_mutator.h"

using testsupport::EffectHeap;
using testsupport::LogCapture;
using testsupport::ReadWord;
using testsupport::WriteWord;
using Bytes = std::vector<uint8_t>;

namespace {

namespace fs = std::filesystem;

class QmxFileListTest : public testing::Test {
protected:
    std::string Write(const char* name, const std::string& contents) { return m_Files.Write(name, contents); }

    EffectHeap m_Heap{4u << 20};
    testsupport::ScratchFiles m_Files{"qmx_file_list_scratch"};
    // Refers into m_Files, so it has to stay declared after it: members are initialised in
    // declaration order.
    const fs::path& m_Dir = m_Files.Dir();
};

// Returns a copy, which stays usable after the list is rebuilt or destroyed. Call it once a build
// has succeeded.
Bytes ImageOf(const QmxFileList& list) {
    const auto* image = static_cast<const uint8_t*>(list.GetImage());
    return Bytes(image, image + list.GetImageSize());
}

// Reads four characters without a bounds check: the caller makes sure that at + 4 lies within the
// bytes.
std::string Tag(const Bytes& bytes, size_t at) {
    return std::string(reinterpret_cast<const char*>(bytes.data() + at), 4);
}

// Takes the length from GetSize and not from a terminator, so zero bytes in the data count. A null
// pointer gets a text of its own, which keeps missing data apart from empty data.
std::string DataText(const QmxFileList& list, int32_t index) {
    const void* data = list.GetData(index);
    return data == nullptr ? "(none)" : std::string(static_cast<const char*>(data), list.GetSize(index));
}

// Keeps a null name apart from an empty one; a padding block has the first before the build and
// the second after it.
std::string NameText(const QmxFileList& list, int32_t index) {
    const char* name = list.GetName(index);
    return name == nullptr ? "(none)" : name;
}

// An image held in a block of exactly its size, so that the sanitizers see any read past it.
struct ExactImage {
    // An empty image still gets a block of one byte, so Chunk() has a real address to hand out
    // while size stays 0. The copy is skipped then, as data() of an empty vector may be null.
    explicit ExactImage(const Bytes& bytes) : block(new uint8_t[bytes.empty() ? 1 : bytes.size()]), size(bytes.size()) {
        if (!bytes.empty()) std::memcpy(block.get(), bytes.data(), bytes.size());
    }
    // Does not check that a whole header fits in the block; the list has to decide that from the
    // size passed beside it.
    const QmxChunkHeader* Chunk() const { return reinterpret_cast<const QmxChunkHeader*>(block.get()); }
    std::unique_ptr<uint8_t[]> block;
    size_t size;
};

// Three entries: "abc" copied, a padding block and "abcdefghijklmnop" (a multiple of A = 16)
// kept by reference, named "abc", none and "abcd".
const char kFileListLong[] = "abcdefghijklmnop";

// The return values are the indexes at the time of each call. The padding goes in at index 1 and
// pushes the long entry from 1 to 2. A failed ASSERT here leaves just this helper, and the calling
// test goes on.
void FillThree(QmxFileList& list) {
    ASSERT_EQ(list.AddData("abc", 3, 1, "abc", -1), 0);
    ASSERT_EQ(list.AddData(kFileListLong, 16, 0, "abcd", -1), 1);
    ASSERT_EQ(list.AddPadding(1), 1);
}

TEST_F(QmxFileListTest, EmptyListImageSizeFollowsTheAlignment) {
    struct Case {
        uint32_t alignment;
        uint32_t size;
    };
    // Header and name chunk are each rounded up to the alignment, and a 32-byte end chunk follows.
    // For 64 that is 64 + 64 + 32 = 160; for 12 the header stays at 48 and the 32 bytes of the
    // name chunk grow to 36, giving 116.
    for (const Case& c : {Case{16, 112}, Case{4, 112}, Case{32, 128}, Case{64, 160}, Case{12, 48 + 36 + 32}}) {
        QmxFileList list;
        list.SetAlignment(c.alignment);
        ASSERT_EQ(list.BuildImage(), 1) << c.alignment;
        const Bytes image = ImageOf(list);
        ASSERT_EQ(image.size(), c.size) << c.alignment;
        EXPECT_EQ(Tag(image, 0), "FILS");
        EXPECT_EQ(ReadWord(image, 32), 0u);
        // This word holds the header value, which is all ones until SetHeaderValue is called.
        EXPECT_EQ(ReadWord(image, 36), 0xFFFFFFFFu);
        EXPECT_EQ(ReadWord(image, 40), c.alignment);
        const uint32_t names = ReadWord(image, 24);
        EXPECT_EQ(Tag(image, names), "FLNM") << c.alignment;
        EXPECT_EQ(Tag(image, c.size - 32), "EOFC") << c.alignment;
    }
    QmxFileList list;
    LogCapture log;
    // A refused alignment leaves the old one in place, here the 16 that a new list starts with.
    for (uint32_t bad : {0u, 6u}) list.SetAlignment(bad);
    EXPECT_EQ(list.GetAlignment(), 16u);
    EXPECT_NE(log.Text().find("multiple of 4"), std::string::npos);
}

TEST_F(QmxFileListTest, BuiltImageHoldsEntriesPaddedAndNamed) {
    QmxFileList list;
    FillThree(list);
    list.SetHeaderValue(7);
    ASSERT_EQ(list.GetCount(), 3);
    // Before building, the answers come from the entries.
    EXPECT_EQ(NameText(list, 0), "abc");
    EXPECT_EQ(NameText(list, 1), "(none)");
    EXPECT_EQ(list.GetSize(2), 16u);
    // Data is answered from the image alone, so even the copied "abc" gives null before the build,
    // while its name and size are already known.
    EXPECT_EQ(list.GetData(0), nullptr);
    ASSERT_EQ(list.BuildImage(), 1);
    const Bytes image = ImageOf(list);
    // Header 48, FILE chunks 32+16, 32+16, 32+16, names 32 + 4 + 4 + 8 -> 48, end chunk.
    ASSERT_EQ(image.size(), 48u + 144 + 48 + 32);
    // The word at 4 covers the three FILE chunks, 3 * 48 = 144. The offsets at 20 and 24 count
    // from the start of the image, so the names begin at 48 + 144 = 192.
    EXPECT_EQ(ReadWord(image, 4), 144u);
    EXPECT_EQ(ReadWord(image, 20), 48u);
    EXPECT_EQ(ReadWord(image, 24), 48u + 144);
    EXPECT_EQ(ReadWord(image, 32), 3u);
    EXPECT_EQ(ReadWord(image, 36), 7u);
    struct Chunk {
        uint32_t at, size, next;
    };
    // The size word holds the unpadded length, while the step to the next chunk is padded: 32 + 3
    // = 35 becomes 48. The padding block asked for with 1 comes out as 4 bytes of data.
    for (const Chunk& c : {Chunk{48, 3, 48}, Chunk{96, 4, 48}, Chunk{144, 16, 48}}) {
        EXPECT_EQ(Tag(image, c.at), "FILE") << c.at;
        EXPECT_EQ(ReadWord(image, c.at + 4), c.size) << c.at;
        EXPECT_EQ(ReadWord(image, c.at + 8), 32u) << c.at;
        EXPECT_EQ(ReadWord(image, c.at + 24), c.next) << c.at;
    }
    // Chunk data starts 32 bytes after its chunk, so 48 + 32 = 80 for the first entry and 144 + 32
    // = 176 for the third.
    EXPECT_EQ(std::memcmp(image.data() + 80, "abc\0", 4), 0);
    EXPECT_EQ(std::memcmp(image.data() + 176, kFileListLong, 16), 0);
    const uint32_t names = 192;
    EXPECT_EQ(ReadWord(image, names + 4), 16u);
    EXPECT_EQ(ReadWord(image, names + 24), 48u);
    // Each name is terminated and then padded to a multiple of 4. The unnamed padding block still
    // takes 4 zero bytes, and "abcd" needs 5 and takes 8, which makes 4 + 4 + 8 = 16.
    const uint8_t expected[16] = {'a', 'b', 'c', 0, 0, 0, 0, 0, 'a', 'b', 'c', 'd', 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(image.data() + names + 32, expected, 16), 0);
    EXPECT_EQ(Tag(image, 240), "EOFC");

    // The built image now answers; a loaded copy answers the same from its own image.
    const ExactImage exact(image);
    QmxFileList loaded(exact.Chunk(), exact.size);
    ASSERT_FALSE(loaded.IsFailed());
    // The list copies the image it is given, so its answers do not depend on the caller's block.
    EXPECT_NE(loaded.GetImage(), exact.block.get());
    for (const QmxFileList* l : {&list, &loaded}) {
        ASSERT_EQ(l->GetCount(), 3);
        EXPECT_EQ(DataText(*l, 0), "abc");
        EXPECT_EQ(DataText(*l, 1), std::string(4, '\0'));
        EXPECT_EQ(DataText(*l, 2), kFileListLong);
        // Index 3 is one past the last entry and has to give null data and size 0.
        EXPECT_EQ(DataText(*l, 3), "(none)");
        EXPECT_EQ(NameText(*l, 0), "abc");
        EXPECT_EQ(NameText(*l, 1), "");
        EXPECT_EQ(NameText(*l, 2), "abcd");
        EXPECT_EQ(l->GetSize(3), 0u);
    }
    // Loaded entries point into the loaded list's own image.
    const auto* own = static_cast<const uint8_t*>(loaded.GetImage());
    EXPECT_EQ(loaded.GetEntry(2)->data, own + 176);
    EXPECT_EQ(loaded.FindFile("abcd", 0), 2);
    EXPECT_EQ(loaded.GetImageSize(), image.size());
    // The trusting form for images the program built itself reads the same.
    QmxFileList trusted(static_cast<const QmxChunkHeader*>(list.GetImage()));
    EXPECT_EQ(NameText(trusted, 2), "abcd");
}

TEST_F(QmxFileListTest, FilesAreHeldOnceReadAtBuildAndSaved) {
    const std::string a = Write("a.bin", "AAAAA");
    const std::string b = Write("b.bin", "bb");
    const std::string never = (m_Dir / "never.bin").string();
    QmxFileList list;
    EXPECT_EQ(list.AddFile(a.c_str(), -1, 0), 0);
    // Kind 1 accepts a path that does not exist, whereas a missing file of kind 0 fails the list
    // further down.
    EXPECT_EQ(list.AddFile(never.c_str(), -1, 1), 1);
    EXPECT_EQ(list.AddFile(a.c_str(), -1, 0), 0);
    // Inserting at position 0 shifts the two held entries up by one, so a.bin moves from index 0
    // to 1.
    EXPECT_EQ(list.AddFile(b.c_str(), 0, 0), 0);
    // Path and kind together identify an entry: a.bin under kind 1 is a second entry, while the
    // repeated kind 0 call above gave back the existing index.
    EXPECT_EQ(list.AddFile(a.c_str(), -1, 1), 3);
    EXPECT_FALSE(list.IsFailed());
    EXPECT_EQ(list.GetCount(), 4);
    // Order: b, a, never (kind 1), a (kind 1).
    EXPECT_EQ(list.FindFile(a.c_str(), 0), 1);
    EXPECT_EQ(list.FindFile(a.c_str(), 1), 3);
    EXPECT_EQ(list.FindFile(never.c_str(), 0), -1);
    EXPECT_EQ(list.FindFile("", 0), -1);
    EXPECT_EQ(list.GetFileSize(never.c_str()), 0u);
    EXPECT_EQ(list.GetFileSize(b.c_str()), 0u);
    EXPECT_EQ(list.GetSize(1), 5u);
    // An empty or null path is turned away with -1 but leaves the list usable.
    EXPECT_EQ(list.AddFile("", -1, 0), -1);
    EXPECT_EQ(list.AddFile(nullptr, -1, 1), -1);
    EXPECT_FALSE(list.IsFailed());

    const std::string saved = (m_Dir / "list.fls").string();
    // No BuildImage call comes before this. Save builds the image itself, which is why the data
    // can be read right after it.
    ASSERT_GT(list.Save(saved.c_str()), 0);
    EXPECT_EQ(DataText(list, 0), "bb");
    EXPECT_EQ(DataText(list, 1), "AAAAA");
    // The missing file of kind 1 is saved as an entry without data that keeps its name.
    EXPECT_EQ(list.GetSize(2), 0u);
    EXPECT_EQ(DataText(list, 2), "(none)");
    QmxFileList loaded(saved.c_str());
    ASSERT_FALSE(loaded.IsFailed());
    ASSERT_EQ(loaded.GetCount(), 4);
    EXPECT_EQ(loaded.GetImageSize(), fs::file_size(saved));
    EXPECT_EQ(DataText(loaded, 1), "AAAAA");
    EXPECT_EQ(NameText(loaded, 2), never);

    // A missing file, and a file that changed size between adding and building, fail the list.
    QmxFileList missing;
    EXPECT_EQ(missing.AddFile(never.c_str(), -1, 0), -1);
    EXPECT_TRUE(missing.IsFailed());
    QmxFileList changed;
    ASSERT_EQ(changed.AddFile(b.c_str(), -1, 0), 0);
    // The size was taken as 2 bytes when the file was added; the file now has 6, so the build must
    // fail instead of writing a chunk of the wrong size.
    Write("b.bin", "longer");
    EXPECT_EQ(changed.BuildImage(), 0);
    EXPECT_TRUE(changed.IsFailed());
    QmxFileList absent((m_Dir / "absent.fls").string().c_str());
    EXPECT_TRUE(absent.IsFailed());
    EXPECT_EQ(absent.GetCount(), 0);
}

TEST_F(QmxFileListTest, LoadedListsRebuildTheirImageFromTheirOwnEntries) {
    QmxFileList list;
    FillThree(list);
    ASSERT_EQ(list.BuildImage(), 1);
    const Bytes good = ImageOf(list);
    const ExactImage exact(good);
    QmxFileList loaded(exact.Chunk(), exact.size);
    ASSERT_FALSE(loaded.IsFailed());
    // The entries' data lies in the image being replaced; twice, so that the second build reads
    // from the first one's image.
    for (int build = 0; build < 2; ++build) {
        ASSERT_EQ(loaded.BuildImage(), 1) << build;
        // Rebuilding without changes has to give back the same bytes, so entry order, names and
        // padding all survive a load.
        EXPECT_EQ(ImageOf(loaded), good) << build;
        EXPECT_EQ(DataText(loaded, 0), "abc") << build;
        EXPECT_EQ(DataText(loaded, 2), kFileListLong) << build;
        const auto* begin = static_cast<const uint8_t*>(loaded.GetImage());
        for (int32_t i = 0; i < loaded.GetCount(); ++i) {
            const auto* data = static_cast<const uint8_t*>(loaded.GetEntry(i)->data);
            // After a build the entries must point into the new image; a pointer left on the
            // replaced one would dangle.
            EXPECT_TRUE(data == nullptr || (data >= begin && data < begin + loaded.GetImageSize())) << build << " " << i;
        }
    }
}

TEST_F(QmxFileListTest, MoveEntryReordersAndKeepsTheEnds) {
    struct Case {
        int32_t from, to;
        const char* order;
    };
    // The second number is the final index of the moved entry: 0 to 3 turns abcd into bcda. If
    // either index is outside 0 to 3, the order stays as it was.
    const Case cases[] = {
        {0, 3, "bcda"}, {3, 0, "dabc"}, {1, 2, "acbd"}, {2, 2, "abcd"},
        {-1, 0, "abcd"}, {0, 4, "abcd"}, {4, 0, "abcd"}, {0, -1, "abcd"},
    };
    for (const Case& c : cases) {
        QmxFileList list;
        for (const char* name : {"a", "b", "c", "d"}) list.AddData(nullptr, 0, 0, name, -1);
        list.MoveEntry(c.from, c.to);
        std::string order, backwards;
        for (int32_t i = 0; i < list.GetCount(); ++i) order += NameText(list, i);
        // The backward links and the tail agree with the forward order.
        QmxFileList::Entry* tail = list.GetEntry(list.GetCount() - 1);
        EXPECT_EQ(tail->next, nullptr);
        EXPECT_EQ(list.GetEntry(0)->previous, nullptr);
        // Each name is put in front while walking from the tail to the head, so intact backward
        // links spell the same text as the forward walk.
        for (QmxFileList::Entry* e = tail; e != nullptr; e = e->previous) backwards.insert(0, e->name);
        EXPECT_EQ(order, c.order) << c.from << "->" << c.to;
        EXPECT_EQ(backwards, c.order) << c.from << "->" << c.to;
    }
}

TEST_F(QmxFileListTest, DamagedImagesAreRefused) {
    QmxFileList list;
    FillThree(list);
    ASSERT_EQ(list.BuildImage(), 1);
    const Bytes good = ImageOf(list);
    struct Damage {
        const char* what;
        size_t offset;
        uint32_t value;
    };
    // The offsets follow the layout of FillThree: FILE chunks at 48, 96 and 144, names at 192, end
    // chunk at 240. The size 0x7FFFFFF0 also tests the arithmetic, because added to the data
    // offset 96 + 32 = 128 it passes the largest signed 32-bit number.
    const Damage damages[] = {
        {"tag", 0, 0x58585858},
        {"no extension", 8, 32},
        {"negative count", 32, 0x80000000u},
        {"count over the files", 32, 4},
        {"first file inside the header", 20, 8},
        {"file next offset inside its data", 48 + 24, 16},
        {"file next offset unaligned", 48 + 24, 50},
        {"file data past the end", 96 + 4, 0x7FFFFFF0u},
        {"names chunk past the end", 24, 0x10000},
        {"names body too short for the names", 192 + 4, 4},
        {"no end chunk", 240, 0x58585858},
    };
    for (const Damage& d : damages) {
        // Each case starts from the undamaged bytes, so a refusal can be put down to that one
        // word.
        Bytes bytes = good;
        WriteWord(bytes, d.offset, d.value);
        const ExactImage exact(bytes);
        LogCapture log;
        QmxFileList loaded(exact.Chunk(), exact.size);
        EXPECT_TRUE(loaded.IsFailed()) << d.what;
        EXPECT_EQ(loaded.GetCount(), 0) << d.what;
        EXPECT_EQ(loaded.GetImage(), nullptr) << d.what;
        EXPECT_NE(log.Text().find("QmxFileList"), std::string::npos) << d.what;
    }
    // The last name's terminator replaced: it would run into the end chunk.
    Bytes unterminated = good;
    // The third name starts 8 bytes into the names body, at 192 + 32 + 8 = 232, and its 8 bytes
    // reach to the end chunk at 240.
    std::fill(unterminated.begin() + 192 + 40, unterminated.begin() + 192 + 48, 'x');
    const ExactImage exact(unterminated);
    EXPECT_TRUE(QmxFileList(exact.Chunk(), exact.size).IsFailed());
    // The cuts leave nothing, one byte less than a 32-byte chunk header, an end inside the second
    // FILE chunk, and an image short of its last byte.
    for (size_t size : {size_t{0}, size_t{31}, size_t{100}, good.size() - 1}) {
        const ExactImage cut(Bytes(good.begin(), good.begin() + static_cast<ptrdiff_t>(size)));
        EXPECT_TRUE(QmxFileList(cut.Chunk(), cut.size).IsFailed()) << size;
    }
    // A file cut short is refused the same way.
    const std::string path = (m_Dir / "cut.fls").string();
    // The temporary stream is closed at the end of this statement, so the 150 bytes are on disk
    // before the list opens the file.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(good.data()), 150);
    EXPECT_TRUE(QmxFileList(path.c_str()).IsFailed());
}

TEST_F(QmxFileListTest, SeededMutationsNeverCrashOrReadPastTheImage) {
    QmxFileList list;
    FillThree(list);
    ASSERT_EQ(list.BuildImage(), 1);
    const Bytes good = ImageOf(list);
    const std::string valid(good.begin(), good.end());
    // The fixed seed repeats the same 800 rounds on each run, so a reported round number can be
    // reproduced.
    testsupport::SeededMutator mutator(1032026);
    int refused = 0;
    for (int round = 0; round < 800; ++round) {
        const std::string damaged = mutator.Damage(valid, 4, round % 2 == 0 ? 64 : 0, round % 5 == 0);
        const ExactImage exact(Bytes(damaged.begin(), damaged.end()));
        LogCapture log;
        QmxFileList loaded(exact.Chunk(), exact.size);
        if (loaded.IsFailed()) {
            ++refused;
            EXPECT_FALSE(log.Text().empty()) << round;
            continue;
        }
        // Whatever was accepted lies inside the list's own image and can be read whole.
        const auto* begin = static_cast<const uint8_t*>(loaded.GetImage());
        const uint8_t* end = begin + loaded.GetImageSize();
        // Runs one index past the last entry on purpose, to cover the out-of-range answer too.
        for (int32_t i = 0; i <= loaded.GetCount(); ++i) {
            const auto* data = static_cast<const uint8_t*>(loaded.GetData(i));
            if (data != nullptr) {
                // Compares the size with the space left, because adding a damaged size to the
                // pointer could itself leave the image.
                EXPECT_TRUE(data >= begin && loaded.GetSize(i) <= static_cast<size_t>(end - data)) << round;
                const Bytes copy(data, data + loaded.GetSize(i));  // read whole under the sanitizers
            }
            if (const char* name = loaded.GetName(i)) {
                const auto* text = reinterpret_cast<const uint8_t*>(name);
                // The comparison is strict so that the terminator, and not just the text, lies
                // inside the image.
                EXPECT_TRUE(text >= begin && std::strlen(name) < static_cast<size_t>(end - text)) << round;
            }
        }
        EXPECT_EQ(loaded.GetData(loaded.GetCount()), nullptr) << round;
    }
    // Guards the test itself: if the mutator hardly changed anything, nearly all rounds would load
    // and prove little.
    EXPECT_GT(refused, 100);
}

}  // namespace
