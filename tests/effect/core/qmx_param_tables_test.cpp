#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "effect/core/qmx_chunk.h"
#include "effect/core/qmx_srpa.h"
#include "effect/core/qmx_stpa.h"
#include "datakit/chunk_writer.h"
#include "support/effect/effect_heap.h"
#include "support/effect/log_capture.h"
#include "support/ui2d/seeded_mutator.h"

using testsupport::ArenaImage;
using testsupport::ChunkBody;
using testsupport::ChunkFileWriter;

namespace {

struct StpaRecord {
    std::vector<uint32_t> values;
    std::string text1;
    uint32_t gap;  // zero bytes after text 1's terminator
    std::string text2;
};

std::string Shifted(const std::string& text, bool transform) {
    std::string out = text;
    if (transform) {
        for (char& c : out) c = static_cast<char>(c + QMX_STPA_TEXT_SHIFT);
    }
    return out;
}

std::vector<uint8_t> StpaFile(const std::vector<StpaRecord>& records, bool transform = false) {
    ChunkFileWriter w;
    testsupport::ChunkSpec& table = w.Add("STPA");
    table.fixups = testsupport::Fixups::Never;
    table.transform = transform ? 1 : 0;
    ChunkBody& b = table.body;
    b.Word(static_cast<uint32_t>(records.size()));
    std::vector<uint32_t> offsetSlots;
    for (size_t i = 0; i < records.size(); ++i) offsetSlots.push_back(b.Word(0));
    for (size_t i = 0; i < records.size(); ++i) {
        b.Align(4);
        b.SetWord(offsetSlots[i], b.Size());
        b.Word(static_cast<uint32_t>(records[i].values.size()));
        for (uint32_t v : records[i].values) b.Word(v);
        b.Text(Shifted(records[i].text1, transform));
        b.Zeros(records[i].gap);
        b.Text(Shifted(records[i].text2, transform));
    }
    return w.Bytes();
}

uint32_t FloatBits(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

const std::vector<StpaRecord> kRecords = {
    {{7, FloatBits(1.5f), static_cast<uint32_t>(-3)}, "first", 3, "second"},
    {{}, "", 1, "only two"},
};

TEST(QmxStpa, RecordsValuesAndTexts) {
    testsupport::EffectHeap heap;
    for (bool transform : {false, true}) {
        SCOPED_TRACE(transform);
        ArenaImage image(StpaFile(kRecords, transform));
        auto* chunk = image.at<QmxChunkHeader>(0);
        QmxStpa stpa(chunk, image.size());
        ASSERT_FALSE(stpa.IsFailed());
        EXPECT_TRUE(stpa.IsReady());
        EXPECT_EQ(stpa.GetTag(), VoMakeTag("BASE"));
        EXPECT_EQ(chunk->flags, 1u);
        EXPECT_EQ(stpa.GetRecordCount(), 2u);
        EXPECT_EQ(stpa.GetValueCount(0), 3u);
        EXPECT_EQ(stpa.GetValueCount(2), 0u);
        EXPECT_EQ(stpa.GetInt(0, 0, -1), 7);
        EXPECT_EQ(stpa.GetInt(0, 2, 0), -3);
        EXPECT_FLOAT_EQ(stpa.GetFloat(0, 1, 0.0f), 1.5f);
        EXPECT_FLOAT_EQ(stpa.GetFloat(0, 5, 2.5f), 2.5f);
        EXPECT_EQ(stpa.GetInt(1, 0, 9), 9);
        EXPECT_EQ(stpa.GetInt(2, 0, 9), 9);
        EXPECT_STREQ(stpa.GetText(0), "first");
        EXPECT_STREQ(stpa.GetText2(0), "second");  // after three zero bytes
        EXPECT_STREQ(stpa.GetText(1), "");
        EXPECT_STREQ(stpa.GetText2(1), "only two");
        EXPECT_STREQ(stpa.GetText(2), "");
        EXPECT_EQ(stpa.GetRecord(2), nullptr);
        EXPECT_EQ(stpa.SetInt(0, 0, 42), 1);
        EXPECT_EQ(stpa.SetFloat(0, 1, -0.25f), 1);
        EXPECT_EQ(stpa.SetInt(0, 3, 1), 0);
        EXPECT_EQ(stpa.SetFloat(5, 0, 1.0f), 0);

        // A second reader finds the chunk prepared: texts restored once, changes visible.
        const std::vector<uint8_t> prepared = image.bytes();
        QmxStpa again(chunk);
        EXPECT_EQ(image.bytes(), prepared);
        EXPECT_EQ(again.GetInt(0, 0, 0), 42);
        EXPECT_FLOAT_EQ(again.GetFloat(0, 1, 0.0f), -0.25f);
        EXPECT_STREQ(again.GetText2(0), "second");
    }
}

TEST(QmxStpa, RefusedChunks) {
    testsupport::EffectHeap heap;
    testsupport::LogCapture log;
    QmxStpa none(nullptr);
    EXPECT_TRUE(none.IsFailed());
    ChunkFileWriter w;
    w.Add("SRPA").body.Word(0);
    ArenaImage other(w.Bytes());
    QmxStpa wrongTag(other.at<QmxChunkHeader>(0));
    EXPECT_TRUE(wrongTag.IsFailed());
    EXPECT_EQ(wrongTag.GetRecordCount(), 0u);
    EXPECT_STREQ(wrongTag.GetText2(0), "");
    EXPECT_FLOAT_EQ(wrongTag.GetFloat(0, 0, 4.0f), 4.0f);

    const std::vector<uint8_t> valid = StpaFile(kRecords);
    struct Case {
        const char* name;
        uint32_t offset;
        uint32_t value;
        const char* message;
    };
    const Case cases[] = {
        {"record count too large", 32, 0x40000000u, "record count"},
        {"record offset past the body", 36, 0x1000u, "record 0 lies outside"},
        {"value count too large", 32 + 12, 0x10000000u, "record 0 lies outside"},
        {"body past the block", 4, 0x10000u, "runs past the end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = valid;
        testsupport::WriteWord(bytes, c.offset, c.value);
        ArenaImage image(bytes);
        log.Clear();
        QmxStpa stpa(image.at<QmxChunkHeader>(0), image.size());
        EXPECT_TRUE(stpa.IsFailed());
        EXPECT_EQ(stpa.GetRecordCount(), 0u);
        EXPECT_EQ(image.bytes(), bytes);
        EXPECT_NE(log.Text().find(c.message), std::string::npos) << log.Text();
    }
    // The last text without its terminator inside the body.
    std::vector<uint8_t> open = valid;
    const uint32_t bodyEnd = 32 + testsupport::ReadWord(valid, 4);
    for (uint32_t i = bodyEnd - 12; i < bodyEnd; ++i) open[i] = 'x';
    ArenaImage image(open);
    QmxStpa stpa(image.at<QmxChunkHeader>(0), image.size());
    EXPECT_TRUE(stpa.IsFailed());
}

TEST(QmxStpa, SeededDamage) {
    testsupport::EffectHeap heap;
    testsupport::LogCapture log;
    const std::vector<uint8_t> validBytes = StpaFile(kRecords, true);
    const std::string valid(validBytes.begin(), validBytes.end());
    testsupport::SeededMutator mutator(110);
    for (int round = 0; round < 300; ++round) {
        const std::string damaged = mutator.Damage(valid, 4, 0, round % 3 == 0);
        if (damaged.size() < 32) continue;
        ArenaImage image(std::vector<uint8_t>(damaged.begin(), damaged.end()));
        QmxStpa stpa(image.at<QmxChunkHeader>(0), image.size());
        for (uint32_t i = 0; i < stpa.GetRecordCount(); ++i) {
            (void)std::string(stpa.GetText(i));
            (void)std::string(stpa.GetText2(i));
            (void)stpa.GetInt(i, 0, 0);
        }
    }
}

std::vector<uint8_t> SrpaFile(const std::vector<uint32_t>& keys, const std::vector<std::vector<uint32_t>>& arrays) {
    ChunkFileWriter w;
    testsupport::ChunkSpec& table = w.Add("SRPA");
    table.fixups = testsupport::Fixups::Never;
    ChunkBody& b = table.body;
    b.Word(static_cast<uint32_t>(keys.size()));
    for (uint32_t k : keys) b.Word(k);
    b.Word(static_cast<uint32_t>(arrays.size()));
    std::vector<uint32_t> slots;
    for (size_t i = 0; i < arrays.size(); ++i) slots.push_back(b.Word(0));
    for (size_t i = 0; i < arrays.size(); ++i) {
        b.SetWord(slots[i], b.Size());
        b.Word(static_cast<uint32_t>(arrays[i].size()));
        for (uint32_t v : arrays[i]) b.Word(v);
    }
    return w.Bytes();
}

TEST(QmxSrpa, ArraysKeysAndRelocation) {
    testsupport::EffectHeap heap;
    const std::vector<uint8_t> file = SrpaFile({0x100, 0x200}, {{1, 2, 3}, {}, {4, FloatBits(0.5f), 6, 7, 8}});
    ArenaImage image(file);
    auto* chunk = image.at<QmxChunkHeader>(0);
    QmxSrpa srpa(chunk, image.size());
    ASSERT_FALSE(srpa.IsFailed());
    EXPECT_EQ(chunk->flags, 1u);
    EXPECT_EQ(srpa.GetKeyCount(), 2u);
    EXPECT_EQ(srpa.GetKey(1), 0x200u);
    EXPECT_EQ(srpa.GetKey(2), 0u);
    EXPECT_EQ(srpa.GetArrayCount(), 3u);
    EXPECT_EQ(srpa.GetLength(0), 3u);
    EXPECT_EQ(srpa.GetLength(1), 0u);
    EXPECT_EQ(srpa.GetArray(3), nullptr);
    EXPECT_EQ(srpa.GetInt(0, 2, -1), 3);
    EXPECT_EQ(srpa.GetInt(2, 5, 7), 7);  // five elements
    EXPECT_FLOAT_EQ(srpa.GetFloat(2, 1, 0.0f), 0.5f);
    EXPECT_EQ(srpa.GetInt(1, 0, 9), 9);
    EXPECT_EQ(srpa.SetInt(0, 0, 11), 1);
    EXPECT_EQ(srpa.SetFloat(2, 4, 2.0f), 1);
    EXPECT_EQ(srpa.SetInt(1, 0, 1), 0);

    // A second object on the chunk does not relocate it again.
    const std::vector<uint8_t> relocated = image.bytes();
    QmxSrpa second(chunk);
    EXPECT_EQ(image.bytes(), relocated);
    EXPECT_EQ(second.GetInt(0, 0, 0), 11);
    srpa.Unrelocate();
    EXPECT_EQ(chunk->flags, 0u);
    std::vector<uint8_t> restored = image.bytes();
    EXPECT_EQ(testsupport::ReadWord(restored, 32 + 16), testsupport::ReadWord(file, 32 + 16));
}

TEST(QmxSrpa, GlobalSetAndRefusals) {
    testsupport::EffectHeap heap;
    testsupport::LogCapture log;
    ArenaImage image(SrpaFile({}, {{5}}));
    EXPECT_EQ(QmxGetSrpa(), nullptr);
    EXPECT_EQ(QmxLoadSrpa(nullptr), 0);
    ASSERT_EQ(QmxLoadSrpa(image.at<QmxChunkHeader>(0), image.size()), 1);
    ASSERT_NE(QmxGetSrpa(), nullptr);
    EXPECT_EQ(QmxGetSrpa()->GetInt(0, 0, 0), 5);
    ArenaImage stpa(StpaFile(kRecords));
    EXPECT_EQ(QmxLoadSrpa(stpa.at<QmxChunkHeader>(0)), 0);  // wrong tag: no set afterwards
    EXPECT_EQ(QmxGetSrpa(), nullptr);
    QmxFreeSrpa();

    const std::vector<uint8_t> valid = SrpaFile({1}, {{1, 2}});
    struct Case {
        const char* name;
        uint32_t offset;
        uint32_t value;
    };
    const Case cases[] = {
        {"key count too large", 32, 0x40000000u},
        {"array count too large", 32 + 8, 0x40000000u},
        {"array offset past the body", 32 + 12, 0x400u},
        {"element count too large", 32 + 16, 0x10000000u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = valid;
        testsupport::WriteWord(bytes, c.offset, c.value);
        ArenaImage damaged(bytes);
        QmxSrpa srpa(damaged.at<QmxChunkHeader>(0), damaged.size());
        EXPECT_TRUE(srpa.IsFailed());
        EXPECT_EQ(srpa.GetInt(0, 0, 3), 3);
        EXPECT_EQ(damaged.bytes(), bytes);
    }
    EXPECT_NE(log.Text().find("QmxSrpa:"), std::string::npos);
}

// An "STPA" chunk laid out by hand: a 48-byte header (16 bytes of extension), records out of
// order, one at an odd offset, three zero bytes between two texts; texts raised by `shift`.
std::vector<uint8_t> StpaGoldenChunk(const char* tag, uint32_t transform, uint8_t shift) {
    std::vector<uint8_t> c(48 + 72 + 32, 0);
    auto put = [&](size_t at, uint32_t v) { testsupport::WriteWord(c, at, v); };
    auto text = [&](size_t at, const char* t) {
        for (; *t != 0; ++t, ++at) c[at] = static_cast<uint8_t>(*t + shift);
    };
    std::memcpy(&c[0], tag, 4);  // tag in reading order
    put(4, 72);                  // body size
    put(8, 48);                  // header size: the body starts at 48
    put(12, 0);                  // flags: not prepared
    put(16, transform);
    put(28, 0x5A5A5A5Au);           // transformParam, not read
    std::memset(&c[32], 0xEE, 16);  // header extension
    // Body at 48.
    put(48 + 0, 3);    // record count
    put(48 + 4, 40);   // record 0
    put(48 + 8, 16);   // record 1
    put(48 + 12, 26);  // record 2, at an odd offset
    put(48 + 16, 0);   // record 1: no values
    // 48 + 20: text 1 "" and one zero byte
    text(48 + 22, "Zz");
    put(48 + 26, 1);  // record 2: one value
    put(48 + 30, 0xFFFFFFFEu);
    text(48 + 34, "t");
    text(48 + 37, "u");
    put(48 + 40, 3);  // record 0: three values
    put(48 + 44, 7);
    put(48 + 48, 0x3FC00000u);  // 1.5f
    put(48 + 52, 0xFFFFFFFDu);
    text(48 + 56, "first");
    // 48 + 61: terminator and three zero bytes
    text(48 + 65, "second");
    // 48 + 71: terminator; the end chunk at 120
    std::memcpy(&c[120], "EOFC", 4);
    put(124, 0);
    put(128, 32);
    return c;
}

TEST(QmxStpaGolden, AHandLaidChunkReadsFieldByField) {
    testsupport::EffectHeap heap;
    for (uint32_t transform : {0u, 1u}) {
        SCOPED_TRACE(transform);
        ArenaImage image(StpaGoldenChunk("STPA", transform, transform != 0 ? QMX_STPA_TEXT_SHIFT : 0));
        auto* chunk = image.at<QmxChunkHeader>(0);
        QmxStpa stpa(chunk, image.size());
        ASSERT_FALSE(stpa.IsFailed());
        EXPECT_EQ(chunk->flags, 1u);
        EXPECT_EQ(stpa.GetRecordCount(), 3u);
        EXPECT_EQ(stpa.GetRecord(0), image.data() + 48 + 40);
        EXPECT_EQ(stpa.GetRecord(1), image.data() + 48 + 16);
        EXPECT_EQ(stpa.GetRecord(2), image.data() + 48 + 26);
        EXPECT_EQ(stpa.GetValueCount(0), 3u);
        EXPECT_EQ(stpa.GetValueCount(1), 0u);
        EXPECT_EQ(stpa.GetValueCount(2), 1u);
        EXPECT_EQ(stpa.GetInt(0, 0, 0), 7);
        EXPECT_FLOAT_EQ(stpa.GetFloat(0, 1, 0.0f), 1.5f);
        EXPECT_EQ(stpa.GetInt(0, 2, 0), -3);
        EXPECT_FLOAT_EQ(stpa.GetFloat(0, 5, 2.5f), 2.5f);
        EXPECT_EQ(stpa.GetInt(1, 0, 11), 11);
        EXPECT_EQ(stpa.GetInt(2, 0, 0), -2);
        EXPECT_STREQ(stpa.GetText(0), "first");
        EXPECT_STREQ(stpa.GetText2(0), "second");
        EXPECT_STREQ(stpa.GetText(1), "");
        EXPECT_STREQ(stpa.GetText2(1), "Zz");
        EXPECT_STREQ(stpa.GetText(2), "t");
        EXPECT_STREQ(stpa.GetText2(2), "u");
        EXPECT_EQ(stpa.SetInt(2, 0, 99), 1);
        EXPECT_EQ(testsupport::ReadWord(image.bytes(), 48 + 30), 99u) << "written in place, unaligned";
    }
}

TEST(QmxStpaGolden, ATagInAnotherLetterCaseIsAnotherChunk) {
    testsupport::EffectHeap heap;
    testsupport::LogCapture log;
    ArenaImage image(StpaGoldenChunk("stpa", 0, 0));
    QmxStpa stpa(image.at<QmxChunkHeader>(0), image.size());
    EXPECT_TRUE(stpa.IsFailed());
    EXPECT_EQ(stpa.GetRecordCount(), 0u);
    EXPECT_STREQ(stpa.GetText(0), "");
}

TEST(QmxStpaGolden, TheWriterLaysOutTheHandLaidBytes) {
    // kRecords as the fixture writer lays them out: 32-byte header, records aligned to 4, the body
    // padded to 16, the end chunk.
    std::vector<uint8_t> golden(32 + 64 + 32, 0);
    auto put = [&](size_t at, uint32_t v) { testsupport::WriteWord(golden, at, v); };
    auto text = [&](size_t at, const char* t) { std::memcpy(&golden[at], t, std::strlen(t)); };
    std::memcpy(&golden[0], "STPA", 4);
    put(4, 64);
    put(8, 32);
    put(16, 1);  // texts transformed
    put(32 + 0, 2);
    put(32 + 4, 12);
    put(32 + 8, 44);
    put(32 + 12, 3);
    put(32 + 16, 7);
    put(32 + 20, 0x3FC00000u);
    put(32 + 24, 0xFFFFFFFDu);
    text(32 + 28, "gjstu");   // "first" raised by one
    text(32 + 37, "tfdpoe");  // "second", after the terminator and three zero bytes
    put(32 + 44, 0);
    text(32 + 50, "pomz!uxp");  // "only two", after "" and one zero byte
    std::memcpy(&golden[96], "EOFC", 4);
    put(104, 32);
    ASSERT_EQ(QMX_STPA_TEXT_SHIFT, 1);
    EXPECT_EQ(StpaFile(kRecords, true), golden);
}

}  // namespace
