/*
 * Exercises chunk headers, the walk along a chain of chunks, and the relocation that turns the
 * offsets stored in pointer slots into arena offsets and back. The slots to relocate are named by
 * a table in the "POF0" chunk that follows the data chunk. Test images are built by a writer and
 * copied into the arena, which must be initialised first. Bit 0 of the header's flags records the
 * state, so repeating a conversion changes nothing. The checked form is given damaged images and
 * must refuse them without altering a byte. The last test pins the layout of a "FILS" container.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "effect/core/qmx_chunk.h"
#include "framework/memory/arena.h"
#include "framework/memory/ptr32.h"
#include "datakit/chunk_writer.h"
#include "support/effect/log_capture.h"
#include "support/ui2d/seeded_mutator.h"

using testsupport::ArenaImage;
using testsupport::ChunkBody;
using testsupport::ChunkFileWriter;
using testsupport::ReadWord;

namespace {

// Slots 0, 252, 508, 66040 and 131576 bytes from the chunk header: distances of 0, 252, 256,
// 65532 and 65536 bytes, written by hand.
const std::vector<uint8_t> kPofTable = {
    0x10, 0x00, 0x00, 0x00,  // length 16
    0x40,                    // 0 words
    0x7F,                    // 63 words
    0x80, 0x40,              // 64 words
    0xBF, 0xFF,              // 16383 words
    0xC0, 0x00, 0x40, 0x00,  // 16384 words
    0x00, 0x00,              // padding
};
// The running sums of the table's distances. An entry holds a distance in 4-byte words, its top
// two bits giving its length: 0x80 0x40 is a two-byte entry of value 64, so 256 bytes, taking 252
// to 508. The values sit on both sides of each change of entry length.
const std::vector<uint32_t> kPofSlots = {0, 252, 508, 66040, 131576};

// The result points into the image, so writes through it show in image.data(), and it must not be
// used once the image is gone.
QmxChunkHeader* HeaderAt(const ArenaImage& image, uint32_t offset) {
    return image.at<QmxChunkHeader>(offset);
}

// Copies the bytes out instead of casting, so any offset can be read whatever its alignment.
uint32_t SlotWord(const ArenaImage& image, uint32_t offset) {
    uint32_t word;
    std::memcpy(&word, image.data() + offset, 4);
    return word;
}

// A data chunk "TEST" with three pointer slots (one forward, one backward, one null) and a
// trailing text, followed by its "POF0" and the end chunk.
ChunkFileWriter ThreeSlotFile(uint32_t alignment = 16) {
    // The body begins with the word 7 at 0, then the slots at 4, 8 and 12 and the text at 16. With
    // a 32-byte header the two slots that hold a target lie at 36 and 40, which the damage cases
    // below rely on.
    ChunkFileWriter w(alignment);
    ChunkBody& b = w.Add("TEST").body;
    b.Label("head");
    b.Word(7);
    b.Pointer("text");
    b.Pointer("head");
    b.Pointer("");
    b.Label("text");
    b.Text("hello");
    w.Add("DATA").body.Word(0xABCD);
    return w;
}

TEST(QmxChunk, HeaderOperations) {
    ASSERT_TRUE(arena::Init());
    // The 0xEE filling makes a header field that Init forgets to write show up as a wrong value.
    ArenaImage image(std::vector<uint8_t>(96, 0xEE));
    QmxChunkHeader* h = HeaderAt(image, 0);
    h->Init();
    EXPECT_EQ(h->GetTag(), 0u);
    EXPECT_EQ(h->GetHeaderSize(), 32u);
    EXPECT_EQ(h->GetData(), nullptr);  // size 0
    EXPECT_EQ(h->GetExtension(), nullptr);
    EXPECT_EQ(h->GetChildChunk(), nullptr);
    h->SetTag(QmxChunkTag("PFNC"));
    EXPECT_EQ(std::memcmp(image.data(), "PFNC", 4), 0);  // stored in reading order
    EXPECT_EQ(h->GetTag(), 0x50464E43u);
    h->SetSize(16);
    // A header size above 32 leaves room for an extension: here bytes 32 to 47, with the data
    // starting at 48.
    h->SetHeaderSize(48);
    h->SetChildOffset(48);
    h->SetSiblingOffset(64);
    EXPECT_EQ(h->GetData(), image.data() + 48);
    EXPECT_EQ(h->GetExtension(), image.data() + 32);
    EXPECT_EQ(h->GetChildChunk(), HeaderAt(image, 48));
    EXPECT_EQ(h->GetSiblingChunk(), HeaderAt(image, 64));
    EXPECT_EQ(QmxChunkHeader::InitEnd(nullptr), 0);
    EXPECT_EQ(QmxChunkHeader::InitEnd(image.data() + 64), 1);
    // Read as little-endian bytes, the first word spells "EOFC". The rest is an empty header of
    // size 32.
    const uint32_t end[8] = {0x43464F45u, 0, 32, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(image.data() + 64, end, 32), 0);
    EXPECT_EQ(QmxByteSwap16(0x1234), 0x3412);
    EXPECT_EQ(QmxByteSwap32(0x12345678u), 0x78563412u);
}

TEST(QmxChunk, PofEncodingsByHand) {
    // The offsets are given out of order because the encoder has to sort them: the table stores
    // distances from one slot to the next, which cannot be negative.
    EXPECT_EQ(testsupport::EncodePofTable({131576, 0, 66040, 252, 508}), kPofTable);

    // The hand-made table relocates exactly those slots, each by the chunk's arena offset.
    ASSERT_TRUE(arena::Init());
    ArenaImage image(std::vector<uint8_t>(131576 + 4, 0));
    QmxChunkHeader* chunk = HeaderAt(image, 0);
    chunk->SetHeaderSize(32);
    // The extra 4 bytes let the last slot at 131576 lie wholly inside the chunk.
    chunk->SetSize(131576 + 4 - 32);
    // Each slot holds its own offset, so after relocation it must point at itself. That exposes a
    // slot that was skipped, moved twice or moved by the wrong base. Slot 0 is left out because it
    // is the header's tag word.
    for (size_t i = 1; i < kPofSlots.size(); ++i) std::memcpy(image.data() + kPofSlots[i], &kPofSlots[i], 4);
    const std::vector<uint8_t> before = image.bytes();
    // Passing the table directly means the chunk needs no "POF0" after it, unlike the calls with
    // null.
    ASSERT_EQ(QmxPofToPointers(chunk, kPofTable.data()), 1);
    const uint32_t base = arena::OffsetOf(chunk);
    for (size_t i = 1; i < kPofSlots.size(); ++i) {
        Ptr32<uint8_t> slot;
        std::memcpy(&slot, image.data() + kPofSlots[i], 4);
        EXPECT_EQ(slot.get(), image.data() + kPofSlots[i]) << "slot " << i;
    }
    // Slot 0 is the tag word: it moved by the base too, and only it among the other words.
    EXPECT_EQ(SlotWord(image, 0), 0u + base);
    // The size word lies directly after slot 0 and must be untouched.
    EXPECT_EQ(SlotWord(image, 4), ReadWord(before, 4));
    ASSERT_EQ(QmxPofToOffsets(chunk, kPofTable.data()), 1);
    EXPECT_EQ(SlotWord(image, 0), 0u);
}

TEST(QmxChunk, WriterReaderRoundTrip) {
    ASSERT_TRUE(arena::Init());
    for (uint32_t alignment : {4u, 16u, 32u}) {
        SCOPED_TRACE(alignment);
        ChunkFileWriter w = ThreeSlotFile(alignment);
        const std::vector<uint8_t> file = w.Bytes();
        ArenaImage image(file);
        QmxChunkHeader* test = HeaderAt(image, 0);
        const uint32_t headerSize = test->GetHeaderSize();
        const ChunkBody& body = w.Chunk(0).body;
        EXPECT_EQ(headerSize % alignment, 0u);
        EXPECT_EQ(test->GetSize() % alignment, 0u);
        // In the file a slot holds its target's offset from the chunk header.
        EXPECT_EQ(SlotWord(image, headerSize + 4), headerSize + body.LabelOffset("text"));

        ASSERT_EQ(QmxPofApplyChecked(test, image.size(), 1, "test"), 1);
        EXPECT_EQ(test->flags, 1u);
        // Reads a slot of the body as a relocated pointer; only meaningful while the chunk is in
        // pointer form.
        auto slot = [&](uint32_t at) {
            Ptr32<char> p;
            std::memcpy(&p, image.data() + headerSize + at, 4);
            return p.get();
        };
        EXPECT_STREQ(slot(4), "hello");
        EXPECT_EQ(slot(8), reinterpret_cast<char*>(image.data() + headerSize));
        EXPECT_EQ(slot(12), nullptr);  // null pointers have no entry and stay null

        const std::vector<uint8_t> relocated = image.bytes();
        // Bit 0 of the flags is already set, so the call reports success without adding the base a
        // second time.
        EXPECT_EQ(QmxPofToPointers(test, nullptr), 1);
        EXPECT_EQ(image.bytes(), relocated);  // idempotent

        ASSERT_EQ(QmxPofApplyChecked(test, image.size(), 0, "test"), 1);
        EXPECT_EQ(QmxPofToOffsets(test, nullptr), 1);
        EXPECT_EQ(image.bytes(), file);  // flags back to 0 as in the file

        // The reverse clears bit 0 only.
        test->flags = 0x10;
        ASSERT_EQ(QmxPofToPointers(test, nullptr), 1);
        // The forward direction stores 1 over the whole word, losing the 0x10 set before. The
        // reverse keeps the other bits, so 0x11 becomes 0x10.
        EXPECT_EQ(test->flags, 1u);
        test->flags = 0x11;
        ASSERT_EQ(QmxPofToOffsets(test, nullptr), 1);
        EXPECT_EQ(test->flags, 0x10u);

        // The data chunk after "POF0" begins at a multiple of the alignment.
        EXPECT_EQ(w.ChunkOffset(1) % alignment, 0u);
        EXPECT_EQ(ReadWord(file, w.ChunkOffset(1)), ReadWord({'D', 'A', 'T', 'A'}, 0));
        // The end chunk is a bare 32-byte header and closes the file.
        EXPECT_EQ(w.EndOffset() + 32, file.size());
    }
}

TEST(QmxChunk, Walk) {
    ASSERT_TRUE(arena::Init());
    ChunkFileWriter w = ThreeSlotFile();
    ArenaImage image(w.Bytes());
    QmxChunkHeader* test = HeaderAt(image, 0);
    // The next chunk starts right after header and body, so its position is the sum of the two
    // sizes.
    QmxChunkHeader* pof = HeaderAt(image, test->GetHeaderSize() + test->GetSize());
    QmxChunkHeader* data = HeaderAt(image, w.ChunkOffset(1));
    QmxChunkHeader* end = HeaderAt(image, w.EndOffset());
    EXPECT_EQ(pof->GetTag(), QMX_CHUNK_POF0);
    EXPECT_EQ(test->Next(0), pof);
    // An argument of 1 steps over "POF0" chunks, 0 stops at them. In both cases the end chunk
    // yields null, although Find can still return it.
    EXPECT_EQ(test->Next(1), data);
    EXPECT_EQ(data->Next(1), nullptr);
    EXPECT_EQ(data->Next(0), nullptr);
    // Counts the starting chunk itself and leaves out "POF0" and the end chunk.
    EXPECT_EQ(test->CountChunks(), 2);
    EXPECT_EQ(data->CountChunks(), 1);
    EXPECT_EQ(test->Find(QMX_CHUNK_EOFC), end);
    EXPECT_EQ(test->Find(QmxChunkTag("DATA")), data);
    EXPECT_EQ(test->Find(QmxChunkTag("TEST")), nullptr);  // only chunks after it
    EXPECT_EQ(test->FindNth(QMX_CHUNK_POF0, 0), pof);
    EXPECT_EQ(test->FindNth(QMX_CHUNK_POF0, 1), nullptr);  // the data chunk has no slots
    EXPECT_EQ(QmxChunkCheckChain(image.data(), image.size(), "test"), 1);
}

TEST(QmxChunk, ApplyRefusals) {
    ASSERT_TRUE(arena::Init());
    testsupport::LogCapture log;
    EXPECT_EQ(QmxPofToPointers(nullptr, nullptr), 0);
    // A chunk not followed by "POF0" keeps its flags.
    ChunkFileWriter w;
    w.Add("BARE").body.Word(5);
    ArenaImage image(w.Bytes());
    EXPECT_EQ(QmxPofToPointers(HeaderAt(image, 0), nullptr), 0);
    EXPECT_EQ(HeaderAt(image, 0)->flags, 0u);
    // Already in the asked state: nothing to do.
    EXPECT_EQ(QmxPofToOffsets(HeaderAt(image, 0), nullptr), 1);
    // Memory outside the arena cannot take arena offsets.
    alignas(4) uint8_t stack[64] = {};
    reinterpret_cast<QmxChunkHeader*>(stack)->Init();
    // The table names slots far beyond these 64 bytes, so the refusal has to come before any slot
    // is touched.
    EXPECT_EQ(QmxPofToPointers(reinterpret_cast<QmxChunkHeader*>(stack), kPofTable.data()), 0);
    EXPECT_NE(log.Text().find("outside the arena"), std::string::npos);
}

// Damaged copies of ThreeSlotFile for the checked form: each names what it damages.
struct Damage {
    const char* name;
    // Edits the file in place; pofAt is the offset of the "POF0" header. Its table starts 32 bytes
    // later with the length word, and the entries begin at pofAt + 36. The lambdas capture
    // nothing, which is what lets them convert to this pointer type.
    void (*apply)(std::vector<uint8_t>& file, uint32_t pofAt);
    uint32_t keep;  // bytes of the damaged file given as the block (0: all)
    // A piece of the log text expected, so a case cannot pass by being refused for some other
    // reason.
    const char* message;
};

TEST(QmxChunk, CheckedApplyRejectsDamage) {
    ASSERT_TRUE(arena::Init());
    const std::vector<uint8_t> valid = ThreeSlotFile().Bytes();
    // Header size (word at 8) plus body size (word at 4) gives the start of "POF0".
    const uint32_t pofAt = ReadWord(valid, 8) + ReadWord(valid, 4);
    // Some values aim at the arithmetic: a header size of 0xFFFFFFFC plus the body size wraps in
    // 32 bits to a small number that would seem to fit. Others aim at single entries: 0x7F is 63
    // words, a slot at 252 past the body, and 0x40 is distance 0, which as second entry names slot
    // 36 again.
    const Damage cases[] = {
        {"header cut short", [](std::vector<uint8_t>&, uint32_t) {}, 20, "chunk header past the end"},
        {"body past the end", [](std::vector<uint8_t>& f, uint32_t) { testsupport::WriteWord(f, 4, 0x7FFFFFF0u); }, 0,
         "runs past the end"},
        {"huge header size", [](std::vector<uint8_t>& f, uint32_t) { testsupport::WriteWord(f, 8, 0xFFFFFFFCu); }, 0,
         "runs past the end"},
        {"header size below 32", [](std::vector<uint8_t>& f, uint32_t) { testsupport::WriteWord(f, 8, 16); }, 0,
         "header size"},
        {"no POF0 after", [](std::vector<uint8_t>& f, uint32_t at) { f[at] = 'X'; }, 0, "no \"POF0\""},
        {"POF0 past the end", [](std::vector<uint8_t>& f, uint32_t at) { testsupport::WriteWord(f, at + 4, 0x10000u); },
         0, "runs past the end"},
        {"table longer than chunk", [](std::vector<uint8_t>& f, uint32_t at) { testsupport::WriteWord(f, at + 32, 0x400u); },
         0, "does not fit"},
        {"fix-up outside its chunk",
         [](std::vector<uint8_t>& f, uint32_t at) { f[at + 36] = 0x7F; }, 0, "outside its chunk"},
        {"target outside the block",
         [](std::vector<uint8_t>& f, uint32_t) { testsupport::WriteWord(f, 32 + 4, 0x00100000u); }, 0,
         "outside the block"},
        {"entry of no form", [](std::vector<uint8_t>& f, uint32_t at) { f[at + 37] = 0x05; }, 0, "no known form"},
        // The table's slots are 36 and 40 (entries 0x49 0x41); hostile tables name header words
        // or one slot twice.
        {"fix-up on the tag word", [](std::vector<uint8_t>& f, uint32_t at) { f[at + 36] = 0x40; }, 0,
         "inside the chunk header"},
        {"fix-up on the size word", [](std::vector<uint8_t>& f, uint32_t at) { f[at + 36] = 0x41; }, 0,
         "inside the chunk header"},
        {"fix-up on the flags word", [](std::vector<uint8_t>& f, uint32_t at) { f[at + 36] = 0x43; }, 0,
         "inside the chunk header"},
        {"fix-up named twice", [](std::vector<uint8_t>& f, uint32_t at) { f[at + 37] = 0x40; }, 0, "past the one before"},
        {"entry cut by the length",
         [](std::vector<uint8_t>& f, uint32_t at) {
             // The length counts its own 4 bytes, so 8 leaves four entry bytes. Three are one-byte
             // entries for slots 36, 40 and 44; the last, 0xC0, opens a four-byte entry with only
             // one byte left.
             testsupport::WriteWord(f, at + 32, 8);
             f[at + 36] = 0x49;
             f[at + 37] = 0x41;
             f[at + 38] = 0x41;
             f[at + 39] = 0xC0;
         },
         0, "cut short"},
    };
    for (const Damage& d : cases) {
        SCOPED_TRACE(d.name);
        std::vector<uint8_t> file = valid;
        d.apply(file, pofAt);
        if (d.keep != 0) file.resize(d.keep);
        ArenaImage image(file);
        // A fresh capture per case keeps the message of an earlier one from satisfying the search.
        testsupport::LogCapture log;
        EXPECT_EQ(QmxPofApplyChecked(HeaderAt(image, 0), image.size(), 1, "test"), 0);
        // The image must equal the damaged input, which holds only if the bad entry is found
        // before earlier good ones are applied, or if their effect is undone.
        EXPECT_EQ(image.bytes(), file);  // nothing relocated
        EXPECT_NE(log.Text().find(d.message), std::string::npos) << log.Text();
    }
}

// The slot offsets a table names, decoded here independently of the reader.
std::vector<uint64_t> DecodeSlots(const uint8_t* table) {
    std::vector<uint64_t> slots;
    const uint32_t length = ReadWord(std::vector<uint8_t>(table, table + 4), 0);
    uint64_t offset = 0;
    // A zero byte is padding and ends the table early. Nothing here checks that an entry's bytes
    // fit within the length, so this may only be given a table the checked form has accepted.
    for (uint32_t at = 4; at < length && table[at] != 0;) {
        const uint32_t width = table[at] >> 6 == 1 ? 1 : table[at] >> 6 == 2 ? 2 : 4;
        // The low six bits of the first byte are the top of the value and later bytes follow in
        // big-endian order: 0xBF 0xFF gives 0x3F, then 0x3FFF, which is 16383 words. The offset is
        // kept in 64 bits so that large distances cannot wrap.
        uint32_t value = table[at] & 0x3Fu;
        for (uint32_t i = 1; i < width; ++i) value = value << 8 | table[at + i];
        at += width;
        offset += uint64_t{value} * 4;
        slots.push_back(offset);
    }
    return slots;
}

TEST(QmxChunk, SeededDamageNeverReadsPastTheBlock) {
    ASSERT_TRUE(arena::Init());
    const std::vector<uint8_t> validBytes = ThreeSlotFile().Bytes();
    const std::string valid(validBytes.begin(), validBytes.end());
    const uint32_t pofAt = ReadWord(validBytes, 8) + ReadWord(validBytes, 4);
    // A fixed seed makes the rounds repeat, so a round number in a failure message can be
    // reproduced.
    testsupport::SeededMutator mutator(31);
    testsupport::LogCapture log;
    int refused = 0, accepted = 0;
    for (int round = 0; round < 600; ++round) {
        // Every other round damages only the header and the fix-up table, where relocation goes wrong.
        std::string damaged = round % 2 == 0 ? mutator.Damage(valid, 4, 0, round % 3 == 0) : valid;
        if (round % 2 == 1) {
            const std::string head = mutator.Damage(valid.substr(0, 32), 2, 0, false);
            const std::string table = mutator.Damage(valid.substr(pofAt + 32, 8), 3, 0, false);
            damaged.replace(0, 32, head);
            damaged.replace(pofAt + 32, 8, table);
        }
        ArenaImage image(std::vector<uint8_t>(damaged.begin(), damaged.end()));
        // Damage can shorten the file; with less than a full header there are no fields to read
        // below.
        if (image.size() < 32) continue;
        // A failed chain check does not end the round: relocation is still tried, because it must
        // stand on its own checks. One round can therefore add two to refused.
        if (QmxChunkCheckChain(image.data(), image.size(), "mutant") == 0) ++refused;
        const std::vector<uint8_t> before = image.bytes();
        QmxChunkHeader* chunk = HeaderAt(image, 0);
        QmxPofUndo undo;
        if (QmxPofApplyChecked(chunk, image.size(), 1, "mutant", &undo) == 0) {
            ++refused;
            EXPECT_EQ(image.bytes(), before) << "round " << round;
            continue;
        }
        // Damage to the flags can set bit 0, which makes the call succeed without doing anything.
        // The undo record then stays empty, and the slots hold no relocated values to test.
        if (undo.chunk == nullptr) continue;  // already relocated: nothing was changed
        ++accepted;
        // Every slot relocated lies in the chunk's body, once, and points into the block.
        const uint64_t extent = uint64_t{chunk->headerSize} + chunk->size;
        const std::vector<uint64_t> slots = DecodeSlots(image.data() + extent + 32);
        uint64_t previous = 0;
        for (uint64_t slot : slots) {
            ASSERT_GE(slot, chunk->headerSize) << "round " << round;
            // Strictly rising offsets prove that no slot is named twice, which would add the base
            // twice.
            ASSERT_GT(slot, previous) << "round " << round;
            ASSERT_LE(slot + 4, extent) << "round " << round;
            previous = slot;
            const auto* target = static_cast<const uint8_t*>(arena::AtOffset(SlotWord(image, static_cast<uint32_t>(slot))));
            EXPECT_GE(target, image.data()) << "round " << round;
            EXPECT_LT(target, image.data() + image.size()) << "round " << round;
        }
        // A later refusal puts back every byte.
        undo.Restore();
        EXPECT_EQ(image.bytes(), before) << "round " << round;
    }
    // Without both counts above 0 the loop could pass while testing only one of the two outcomes.
    EXPECT_GT(refused, 0);
    EXPECT_GT(accepted, 0);
}

TEST(QmxChunk, FilsLayout) {
    // Three files of 5, 16 and 0 bytes with alignment 16.
    const std::vector<uint8_t> fils =
        testsupport::MakeFils({{"a.pfx", std::vector<uint8_t>(5, 1)}, {"", std::vector<uint8_t>(16, 2)}, {"c", {}}}, 16);
    EXPECT_EQ(ReadWord(fils, 0), ReadWord({'F', 'I', 'L', 'S'}, 0));
    // The size covers the three file chunks with their padding: 48 + 48 + 32 = 128. Added to the
    // 48-byte header this gives 176, where "FLNM" starts.
    EXPECT_EQ(ReadWord(fils, 4), 128u);   // size
    EXPECT_EQ(ReadWord(fils, 8), 48u);    // header size
    EXPECT_EQ(ReadWord(fils, 20), 48u);   // child
    EXPECT_EQ(ReadWord(fils, 24), 176u);  // "FLNM"
    EXPECT_EQ(ReadWord(fils, 32), 3u);
    EXPECT_EQ(ReadWord(fils, 36), 0xFFFFFFFFu);
    EXPECT_EQ(ReadWord(fils, 40), 16u);
    const uint32_t fileAt[3] = {48, 96, 144};
    const uint32_t length[3] = {5, 16, 0};
    // Distance from one file chunk to the next: 32 + 5 is padded to 48, 32 + 16 is 48 already, and
    // the empty file takes its header alone. The length field keeps the unpadded 5. The last
    // distance leads from 144 to 176, the "FLNM" chunk.
    const uint32_t sibling[3] = {48, 48, 32};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(ReadWord(fils, fileAt[i]), ReadWord({'F', 'I', 'L', 'E'}, 0));
        EXPECT_EQ(ReadWord(fils, fileAt[i] + 4), length[i]);
        EXPECT_EQ(ReadWord(fils, fileAt[i] + 8), 32u);
        EXPECT_EQ(ReadWord(fils, fileAt[i] + 24), sibling[i]);
    }
    // Names: "a.pfx\0" padded to 8, an empty name as 4 zero bytes, "c\0" padded to 4.
    const uint32_t flnm = 176;
    // The names take 8 + 4 + 4 = 16 bytes, so they start at 32, 40 and 44 within the chunk. With
    // its 32-byte header the chunk spans 48 bytes, which puts the end chunk at 224 and the end of
    // the file at 256.
    EXPECT_EQ(ReadWord(fils, flnm + 4), 16u);
    EXPECT_EQ(ReadWord(fils, flnm + 24), 48u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(fils.data()) + flnm + 32), "a.pfx");
    EXPECT_EQ(ReadWord(fils, flnm + 40), 0u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(fils.data()) + flnm + 44), "c");
    EXPECT_EQ(ReadWord(fils, 224), ReadWord({'E', 'O', 'F', 'C'}, 0));
    EXPECT_EQ(fils.size(), 256u);
}

}  // namespace
