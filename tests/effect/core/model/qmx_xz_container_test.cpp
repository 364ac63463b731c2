/*
 * Exercises the search for typed chunks in a container, either in place, which relocates the image
 * itself, or as a copy, which works in a caller's buffer and leaves the image alone. Containers
 * are built in memory and wrapped in an XwImage; then a kind selects which chunks come back
 * through two output pointers. The tests fix which of several matching chunks wins, that
 * relocation happens once for an image at its address, and that refused input changes nothing.
 * Object reads also clear device words in the vertex arrays. The last test feeds damaged images
 * through both forms and checks that results stay in bounds.
 */
#include "effect/core/model/qmx_xz_container.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "framework/memory/arena.h"
#include "support/framework/print_capture.h"
#include "datakit/xw_container_writer.h"
#include "xw/object/xw_object.h"

namespace {

using testsupport::XwContainerWriter;
using testsupport::XwImage;


// Reads the first word of a payload, with 0 standing for a null pointer. The chunks of
// MakeTaggedChunks carry their position counted from 1 there, so 0 can never be mistaken for a
// chunk.
uint32_t XzValue(const void* payload) {
    uint32_t v = 0;
    if (payload != nullptr) std::memcpy(&v, payload, 4);
    return v;
}

// One row of the rule table: the tags in container order and the payload numbers expected from
// both forms. The forms have separate columns because several kinds take the last match in place
// but the first match in a copy.
struct XzCase {
    const char* name;
    QmxXzKind kind;
    std::vector<std::string> tags;
    uint32_t inPlace[2];  // payload numbers; 0 = null
    uint32_t copy[2];
};

class QmxXzFindTable : public ::testing::TestWithParam<XzCase> {};

TEST_P(QmxXzFindTable, PicksTheChunkOfEachRuleInPlaceAndAsCopy) {
    const XzCase& c = GetParam();
    const std::vector<uint8_t> bytes = testsupport::MakeTaggedChunks(c.tags);
    {
        XwImage image(bytes);
        // The outputs start as a non-null dummy, so an expected null has to be written by the call
        // itself.
        void* first = reinterpret_cast<void*>(1);
        void* second = reinterpret_cast<void*>(1);
        ASSERT_EQ(QmxXzFind(c.kind, &first, &second, image.data(), image.size()), 1);
        EXPECT_EQ(XzValue(first), c.inPlace[0]) << "in place, first";
        EXPECT_EQ(XzValue(second), c.inPlace[1]) << "in place, second";
    }
    {
        // A fresh image is needed because the in-place search above has already relocated its own
        // one, and the final comparison needs the original bytes.
        XwImage image(bytes);
        const uint32_t dataSize = static_cast<uint32_t>(QmxXzDataSize(image.data()));
        // With this fill a word that was never copied reads 0xCDCDCDCD, which matches no payload
        // number.
        XwImage buffer(std::vector<uint8_t>(dataSize, 0xCD));
        void* first = reinterpret_cast<void*>(1);
        void* second = reinterpret_cast<void*>(1);
        ASSERT_EQ(QmxXzFindCopy(c.kind, &first, &second, image.data(), image.size(), buffer.data(), dataSize), 1);
        EXPECT_EQ(XzValue(first), c.copy[0]) << "copy, first";
        EXPECT_EQ(XzValue(second), c.copy[1]) << "copy, second";
        // A right number alone could also be read from the image; the bounds prove that the result
        // points into the buffer.
        for (void* p : {first, second})
            if (p != nullptr) {
                EXPECT_GE(static_cast<uint8_t*>(p), buffer.data());
                EXPECT_LT(static_cast<uint8_t*>(p), buffer.data() + dataSize);
            }
        EXPECT_EQ(std::memcmp(image.data(), bytes.data(), bytes.size()), 0) << "the copy form leaves the image";
    }
}

// Numbers count chunks from 1. CameraBeforeFirstMotion expects {2, 3}: chunk 3 is the first XZMC
// and chunk 2 the last XZCA before it, while chunks 4 and 5 are ignored. LightPairs gives the last
// pair {3, 4} in place and the first pair {1, 2} in the copy. MotionEitherTag accepts XZMO and
// XZMC, so it finds chunk 3 in place and chunk 1 in the copy. Kinds with a single result leave the
// second output null.
INSTANTIATE_TEST_SUITE_P(
    Rules, QmxXzFindTable,
    ::testing::Values(
        XzCase{"CameraBeforeFirstMotion", QmxXzKind::CameraMotion, {"XZCA", "XZCA", "XZMC", "XZCA", "XZMC"}, {2, 3}, {2, 3}},
        XzCase{"CameraFirst", QmxXzKind::Camera, {"XZMC", "XZCA", "XZCA"}, {2, 0}, {2, 0}},
        XzCase{"LightPairs", QmxXzKind::LightMotion, {"XZLI", "XZML", "XZLI", "XZML"}, {3, 4}, {1, 2}},
        XzCase{"LightFirst", QmxXzKind::Light, {"XZLI", "XZLI"}, {1, 0}, {1, 0}},
        XzCase{"MaterialMotion", QmxXzKind::MaterialMotion, {"XZMA", "XZOB", "XZMA"}, {3, 0}, {1, 0}},
        XzCase{"Xzme", QmxXzKind::Xzme, {"XZME", "XZME"}, {1, 0}, {1, 0}},
        XzCase{"MorphMotion", QmxXzKind::MorphMotion, {"XZMM", "XZMM"}, {2, 0}, {1, 0}},
        XzCase{"Xzmt", QmxXzKind::Xzmt, {"XZMT", "XZMT"}, {2, 0}, {1, 0}},
        XzCase{"MotionEitherTag", QmxXzKind::Motion, {"XZMO", "XZCA", "XZMC"}, {3, 0}, {1, 0}},
        XzCase{"Xzxw", QmxXzKind::Xzxw, {"XZXW", "XZXW"}, {1, 0}, {1, 0}},
        XzCase{"Xznt", QmxXzKind::Xznt, {"XZNT", "XZNT"}, {1, 0}, {1, 0}},
        XzCase{"MissingTag", QmxXzKind::Motion, {"XZCA", "XZLI"}, {0, 0}, {0, 0}},
        XzCase{"CameraWithoutMotion", QmxXzKind::CameraMotion, {"XZCA", "XZCA"}, {2, 0}, {2, 0}}),
    [](const ::testing::TestParamInfo<XzCase>& info) { return std::string(info.param.name); });

TEST(QmxXzContainer, OtherContainersAreLeftUntouchedWithNullOutputs) {
    const std::vector<uint8_t> bytes = testsupport::MakeTaggedChunks({"XZMO"}, "XLIF");
    XwImage image(bytes);
    XwImage buffer(std::vector<uint8_t>(256, 0));
    void* first = reinterpret_cast<void*>(1);
    void* second = reinterpret_cast<void*>(1);
    // Size 0 is how a container of another type answers, so a caller can tell before it sets up a
    // copy buffer.
    EXPECT_EQ(QmxXzDataSize(image.data()), 0);
    EXPECT_EQ(QmxXzFind(QmxXzKind::Motion, &first, &second, image.data(), image.size()), 0);
    EXPECT_EQ(first, nullptr);
    EXPECT_EQ(second, nullptr);
    // Set to the dummy again, since the nulls left by the first call would otherwise satisfy the
    // checks on the second.
    first = second = reinterpret_cast<void*>(1);
    EXPECT_EQ(QmxXzFindCopy(QmxXzKind::Motion, &first, &second, image.data(), image.size(), buffer.data(), 256), 0);
    EXPECT_EQ(first, nullptr);
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(std::memcmp(image.data(), bytes.data(), bytes.size()), 0);
    EXPECT_FALSE(QmxXzIsRelocated(image.data(), image.size()));
}

// A pointer chunk: its payload holds a pointer to a labelled word, so relocation is visible.
std::vector<uint8_t> XzPointerContainer() {
    XwContainerWriter w;
    w.BeginChunk("XZMO");
    // The payload is two words: a pointer field and, right behind it, the word it points to.
    w.Ptr("target");
    w.Label("target");
    w.U32(0xABCD1234);
    w.EndChunk();
    return w.Build();
}

// Valid only after relocation, when the 32-bit field holds an arena offset that get() can turn
// into an address.
uint32_t* XzFollow(void* payload) {
    return reinterpret_cast<Ptr32<uint32_t>*>(payload)->get();
}

TEST(QmxXzContainer, AnImageIsRelocatedOnceAndLaterReadsReuseIt) {
    const std::vector<uint8_t> bytes = XzPointerContainer();
    XwImage image(bytes);
    void* motion = nullptr;
    // Null is allowed for the second output, as this kind has only one result.
    ASSERT_EQ(QmxXzFind(QmxXzKind::Motion, &motion, nullptr, image.data(), image.size()), 1);
    ASSERT_NE(motion, nullptr);
    EXPECT_TRUE(QmxXzIsRelocated(image.data(), image.size()));
    ASSERT_EQ(*XzFollow(motion), 0xABCD1234u);
    // Kept to detect a second relocation: the base is added to the field, so relocating twice
    // would add it twice and change this word.
    const uint32_t relocatedWord = XzValue(motion);

    // A second in-place read finds the same address and leaves the field as it was.
    void* again = nullptr;
    ASSERT_EQ(QmxXzFind(QmxXzKind::Motion, &again, nullptr, image.data(), image.size()), 1);
    EXPECT_EQ(again, motion);
    EXPECT_EQ(XzValue(motion), relocatedWord);
    EXPECT_EQ(*XzFollow(again), 0xABCD1234u);

    // The copy form of the relocated image still points into its own buffer.
    const uint32_t dataSize = static_cast<uint32_t>(QmxXzDataSize(image.data()));
    XwImage buffer(std::vector<uint8_t>(dataSize, 0));
    void* copied = nullptr;
    ASSERT_EQ(QmxXzFindCopy(QmxXzKind::Motion, &copied, nullptr, image.data(), image.size(), buffer.data(), dataSize),
              1);
    // The image's field already points into the image. Copied as it stands it would still do so,
    // hence the copy has to be rebased to the buffer, which the bounds below check.
    uint32_t* target = XzFollow(copied);
    EXPECT_GE(reinterpret_cast<uint8_t*>(target), buffer.data());
    EXPECT_LT(reinterpret_cast<uint8_t*>(target), buffer.data() + dataSize);
    EXPECT_EQ(*target, 0xABCD1234u);
    // The rebasing must touch only the buffer; the image's own field keeps its value.
    EXPECT_EQ(XzValue(motion), relocatedWord);
}

TEST(QmxXzContainer, MovedBytesOfARelocatedImageDoNotCountAsRelocated) {
    XwImage first(XzPointerContainer());
    void* motion = nullptr;
    ASSERT_EQ(QmxXzFind(QmxXzKind::Motion, &motion, nullptr, first.data(), first.size()), 1);
    // The bytes are taken after relocation, so whatever the first read left in them comes along.
    // The first image is still alive, so the second must lie at another address, where the
    // pointers no longer fit.
    std::vector<uint8_t> moved(first.data(), first.data() + first.size());
    XwImage second(moved);
    EXPECT_FALSE(QmxXzIsRelocated(second.data(), second.size()));
}

TEST(QmxXzContainer, CopyBufferMustHoldTheDataPart) {
    XwImage image(XzPointerContainer());
    const uint32_t dataSize = static_cast<uint32_t>(QmxXzDataSize(image.data()));
    // One word too small for the data part, which must be refused before anything is handed out.
    XwImage small(std::vector<uint8_t>(dataSize - 4, 0));
    // Large enough, but an ordinary vector outside the arena, where the 32-bit arena offsets of
    // relocated fields cannot point.
    std::vector<uint8_t> outsideArena(dataSize);
    // Collects the messages of both refusals, and the last check looks for their text.
    testsupport::PrintCapture capture;
    void* motion = reinterpret_cast<void*>(1);
    EXPECT_EQ(QmxXzFindCopy(QmxXzKind::Motion, &motion, nullptr, image.data(), image.size(), small.data(), dataSize - 4),
              0);
    EXPECT_EQ(motion, nullptr);
    EXPECT_EQ(QmxXzFindCopy(QmxXzKind::Motion, &motion, nullptr, image.data(), image.size(), outsideArena.data(),
                            dataSize),
              0);
    EXPECT_NE(capture.Text().find("copy buffer"), std::string::npos);
}

TEST(QmxXzContainer, RelocateRefusesEntriesOutsideTheDataAndChangesNothing) {
    XwImage data(std::vector<uint8_t>(16, 0));
    const uint32_t words[4] = {4, 8, 0, 0};
    std::memcpy(data.data(), words, sizeof words);  // fields at 0 and 4 hold offsets 4 and 8
    // Builds a relocation table: a header of four words with the entry count in the third, then
    // one data offset for each field to relocate.
    const auto table = [](std::vector<uint32_t> entries) {
        std::vector<uint32_t> t = {0, 0, static_cast<uint32_t>(entries.size()), 0};
        t.insert(t.end(), entries.begin(), entries.end());
        return t;
    };
    // Entry 0 is good and comes first, so field 0 still holding 4 afterwards shows that the whole
    // table is checked before the first field is written.
    const std::vector<uint32_t> bad = table({0, 16});    // the second field lies past the data
    const std::vector<uint32_t> badValue = table({0, 8});
    EXPECT_EQ(QmxXzRelocate(data.data(), bad.data(), 16), 0);
    EXPECT_EQ(XzValue(data.data()), 4u);
    // This makes the field at 8 point to 4096 in data of 16 bytes. The entry itself is in range,
    // so only the check of the field's value can refuse it.
    uint32_t huge = 0x1000;
    std::memcpy(data.data() + 8, &huge, 4);
    EXPECT_EQ(QmxXzRelocate(data.data(), badValue.data(), 16), 0) << "a field pointing past the data";
    EXPECT_EQ(XzValue(data.data()), 4u);
    // Entry 5 stands for the field at 4. The field at 8 still holds its bad value, but this table
    // does not list it, so it does not matter.
    const std::vector<uint32_t> good = table({0, 5});  // low bits of an entry are ignored
    ASSERT_EQ(QmxXzRelocate(data.data(), good.data(), 16), 1);
    // Relocation adds the arena offset of the data to the stored offset: 4 becomes base + 4, and
    // the next field's 8 becomes base + 8.
    EXPECT_EQ(XzValue(data.data()), arena::OffsetOf(data.data()) + 4);
    EXPECT_EQ(XzValue(data.data() + 4), arena::OffsetOf(data.data()) + 8);
}

// The cube model with device words set in its vertex array, after a texture list and followed by a
// second texture list (the copy form stops at the object).
std::vector<uint8_t> XzCubeWithTrailingList() {
    XwContainerWriter w;
    testsupport::WriteCubeChunks(w);
    // An empty list with count 0, while the list among the cube's chunks has count 2, so the count
    // alone tells which one a search picked.
    w.BeginChunk("XZTL");
    w.I32(0);
    w.Null();
    w.EndChunk();
    return w.Build();
}

// Fills the words at bytes 28, 32 and 36 of the first vertex array's record. The object must be
// relocated already, as two of its pointers are followed.
void XzSetDeviceWords(XwObject* object, uint32_t value) {
    auto* record = reinterpret_cast<uint8_t*>(object->m_VertexArrays.get()[0].m_Item.get());
    for (uint32_t offset : {28u, 32u, 36u}) std::memcpy(record + offset, &value, 4);
}

uint32_t XzDeviceWord(XwObject* object, uint32_t offset) {
    return XzValue(reinterpret_cast<uint8_t*>(object->m_VertexArrays.get()[0].m_Item.get()) + offset);
}

TEST(QmxXzContainer, ObjectReadsClearFlaggedDeviceWordsAndPickTheirTextureList) {
    XwImage image(XzCubeWithTrailingList());
    void* object = nullptr;
    void* list = nullptr;
    ASSERT_EQ(QmxXzFind(QmxXzKind::ObjectTextures, &object, &list, image.data(), image.size()), 1);
    ASSERT_NE(object, nullptr);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(static_cast<XwTextureListChunk*>(list)->m_Count, 0) << "in place: the last list";
    auto* o = static_cast<XwObject*>(object);
    // Any nonzero value would do; it makes the clearing visible.
    XzSetDeviceWords(o, 77);
    // The return value is the number of vertex arrays in the object.
    EXPECT_EQ(QmxXzClearObjectTextures(o), o->m_VertexArrayCount);
    for (uint32_t offset : {28u, 32u, 36u}) EXPECT_EQ(XzDeviceWord(o, offset), 0u);

    // An entry without flag bit 0 keeps its words; a second read clears flagged ones again.
    XzSetDeviceWords(o, 77);
    // The kind is saved because the next read expects the flag bit to be set again.
    const uint32_t kind = o->m_VertexArrays.get()[0].m_Kind;
    o->m_VertexArrays.get()[0].m_Kind = kind & ~1u;
    QmxXzClearObjectTextures(o);
    EXPECT_EQ(XzDeviceWord(o, 32), 77u);
    o->m_VertexArrays.get()[0].m_Kind = kind;
    // The words still hold 77 from the unflagged call. The image is relocated by now, so this
    // shows that clearing happens on later reads too and not just along with relocation.
    ASSERT_EQ(QmxXzFind(QmxXzKind::ObjectTextures, &object, &list, image.data(), image.size()), 1);
    EXPECT_EQ(object, o);
    EXPECT_EQ(XzDeviceWord(o, 28), 0u);

    // The copy: the texture list before the object, the walk ending at the object.
    const uint32_t dataSize = static_cast<uint32_t>(QmxXzDataSize(image.data()));
    XwImage buffer(std::vector<uint8_t>(dataSize, 0));
    ASSERT_EQ(QmxXzFindCopy(QmxXzKind::ObjectTextures, &object, &list, image.data(), image.size(), buffer.data(),
                            dataSize),
              1);
    ASSERT_NE(list, nullptr);
    // Count 2 is the list before the object. In place the same container gave the trailing list
    // with count 0.
    EXPECT_EQ(static_cast<XwTextureListChunk*>(list)->m_Count, 2);
    EXPECT_GE(static_cast<uint8_t*>(object), buffer.data());
    EXPECT_EQ(static_cast<XwObject*>(object)->m_VertexArrayCount, o->m_VertexArrayCount);
}

// Damaged and truncated copies of valid images are refused or read inside their bytes, never read
// past them (each image ends at a guard page).
TEST(QmxXzContainer, DamagedImagesAreRefusedOrReadInBounds) {
    // Three shapes of container: an object between two texture lists, a payload with a pointer,
    // and plain tagged chunks in camera and light pairs.
    const std::vector<std::vector<uint8_t>> goods = {XzCubeWithTrailingList(), XzPointerContainer(),
                                                     testsupport::MakeTaggedChunks({"XZCA", "XZMC", "XZLI", "XZML"})};
    const QmxXzKind kinds[] = {QmxXzKind::ObjectTextures, QmxXzKind::Motion, QmxXzKind::CameraMotion,
                               QmxXzKind::LightMotion};
    std::mt19937 random(6301);
    testsupport::PrintCapture quiet;
    for (int round = 0; round < 600; ++round) {
        const std::vector<uint8_t>& good = goods[round % goods.size()];
        const std::vector<uint8_t> bad = testsupport::DamagedImage(good, random, round % 3 == 0);
        // The image changes each round and the kind every three rounds, so twelve rounds go
        // through each pairing of the three images and four kinds.
        const QmxXzKind kind = kinds[(round / 3) % 4];
        XwImage image(bad);
        // Sized from the undamaged image, since the sizes in a damaged header may say anything.
        // The call is given this true size as its limit.
        XwImage buffer(std::vector<uint8_t>(good.size(), 0));
        void* out[2] = {nullptr, nullptr};
        const bool copy = round % 2 == 1;
        const int32_t ok = copy ? QmxXzFindCopy(kind, &out[0], &out[1], image.data(), image.size(), buffer.data(),
                                                buffer.size())
                                : QmxXzFind(kind, &out[0], &out[1], image.data(), image.size());
        const uint8_t* from = copy ? buffer.data() : image.data();
        const size_t size = copy ? buffer.size() : image.size();
        // A pointer may only come back from a successful call, and the whole first word of its
        // payload must lie inside the searched bytes, not just its start.
        for (void* p : out) {
            if (p == nullptr) continue;
            EXPECT_EQ(ok, 1);
            EXPECT_GE(static_cast<uint8_t*>(p), from);
            EXPECT_LE(static_cast<uint8_t*>(p) + 4, from + size) << "round " << round;
        }
        // A second read of the same bytes must not relocate again.
        if (!copy && ok == 1) {
            // The image may have been relocated by the first call, so this read has to accept its
            // own changed fields as valid.
            EXPECT_EQ(QmxXzFind(kind, &out[0], &out[1], image.data(), image.size()), 1);
        }
    }
}

}  // namespace
