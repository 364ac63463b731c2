/*
 * Tests the lookups, in-place relocation and validation of chunked model containers, using byte
 * images built in memory. Most tests write chunks with a container writer, sometimes overwrite a
 * few bytes, wrap the result in an XwImage and call a lookup or check on it. Relocation changes
 * the image itself by adding the data base to stored offsets, so a test that needs another
 * relocating call makes a fresh image. The damage tests go in two layers, first the container's
 * own chunks and tables, then the object's records, and a final seeded run damages whole
 * containers at random.
 */
#include "scenegfx/container/ka_xw_container.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "framework/memory/ptr32.h"
#include "support/framework/print_capture.h"
#include "datakit/xw_container_writer.h"
#include "xw/object/xw_object.h"

namespace {

using testsupport::XwContainerWriter;
using testsupport::XwImage;

// Size of the info chunk, and the file offset that data offsets count from: a field at data offset
// 12 lies at byte 36 of the image.
constexpr uint32_t kDataBase = 24;

// Copies the word out, so any byte position works whatever its alignment. The caller keeps at + 4
// within the vector, as nothing here checks it.
uint32_t WordAt(const std::vector<uint8_t>& bytes, size_t at) {
    uint32_t w;
    std::memcpy(&w, &bytes[at], 4);
    return w;
}
void SetWord(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    std::memcpy(&bytes[at], &value, 4);
}


// Reads a missing payload as 0. The tagged chunks carry their position, counted from 1, as their
// value, so 0 means not found and 2 means the second chunk.
uint32_t PayloadValue(const void* payload) {
    return payload ? *static_cast<const uint32_t*>(payload) : 0;
}

TEST(KaXwContainer, SizeFollowsTheChunkWalkToXend) {
    // Info (24 bytes), one data chunk padded so "XEND" starts at 0x1230, an empty relocation
    // chunk (16 bytes): the data part is 0x1230 - 24 - 16 bytes.
    XwContainerWriter w;
    w.BeginChunk("XZOB");
    // The last 12 bytes taken off are this chunk's own header of tag, size and payload offset.
    // That leaves 4604 zeros, and 24 + 12 + 4604 + 16 gives 4656, which is 0x1230.
    w.Zeros(0x1230 - 24 - 16 - 12);
    w.EndChunk();
    const std::vector<uint8_t> bytes = w.Build();
    ASSERT_EQ(WordAt(bytes, 0x1230), VoMakeTag("XEND"));
    // The size takes in the 16-byte end chunk too, hence 0x1230 + 0x10.
    EXPECT_EQ(KaXwContainerSize(bytes.data()), 0x1240);

    const std::vector<uint8_t> cube = testsupport::MakeCubeModel();
    EXPECT_EQ(KaXwContainerSize(cube.data()), static_cast<int32_t>(cube.size()));
}

// Two of the three fields are in the relocation table, so one call shows a field moved through its
// label, one moved through an entry with low bits set, and one left alone. Data offsets begin at
// 12 because the chunk header comes first.
TEST(KaXwContainer, RelocationAddsTheDataBaseToListedFieldsOnce) {
    XwContainerWriter w;
    w.BeginChunk("XZOB");
    w.Ptr("target");  // data offset 12
    w.U32(0x40);      // data offset 16: listed through entry 17 (low bits ignored)
    w.U32(0x44);      // data offset 20: not listed, stays as stored
    w.Label("target");
    w.U32(0xBEEF);
    w.EndChunk();
    w.RawRelocation(17);
    XwImage image(w.Build());
    const uint8_t* base = image.data() + kDataBase;

    int32_t count = -1;
    void* dataBase = nullptr;
    KaXwRelocate(image.data(), &count, &dataBase);
    // This is the number of data chunks, not of relocation entries: the container has one chunk
    // but two entries.
    EXPECT_EQ(count, 1);
    EXPECT_EQ(dataBase, base);
    Ptr32<uint32_t> field, raw;
    std::memcpy(&field, base + 12, 4);
    std::memcpy(&raw, base + 16, 4);
    EXPECT_EQ(*field.get(), 0xBEEFu);
    // The second field is compared as an address only; nothing is read through it.
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(raw.get()), base + 0x40);
    uint32_t untouched;
    std::memcpy(&untouched, base + 20, 4);
    EXPECT_EQ(untouched, 0x44u);

    // An empty relocation table leaves the container as stored.
    std::vector<uint8_t> plain = testsupport::MakeTaggedChunks({"XZOB"});
    // The vector stays behind as the reference copy for the byte comparison after the call.
    XwImage plainImage(plain);
    EXPECT_EQ(PayloadValue(KaXwRelocateFirst(plainImage.data())), 1u);
    EXPECT_EQ(std::memcmp(plainImage.data(), plain.data(), plain.size()), 0);
}

TEST(KaXwContainer, LookupsByChunkKind) {
    struct Case {
        const char* name;
        std::vector<std::string> tags;
        std::function<uint32_t(void*)> lookup;  // the found payload's value
        uint32_t expected;
    };
    auto object = [](void* c) {
        XwObject* o = nullptr;
        KaXwFindObject(&o, nullptr, c);
        return PayloadValue(o);
    };
    // Asks for the object as well; the walk ends at the object chunk, so a texture list behind it
    // is not seen.
    auto textureList = [](void* c) {
        XwObject* o = nullptr;
        XwTextureListChunk* t = nullptr;
        KaXwFindObject(&o, &t, c);
        return PayloadValue(t);
    };
    auto camera = [](void* c) {
        void* cam = nullptr;
        KaXwFindCamera(&cam, nullptr, c);
        return PayloadValue(cam);
    };
    auto cameraMotion = [](void* c) {
        void* cam = nullptr;
        void* motion = nullptr;
        KaXwFindCamera(&cam, &motion, c);
        return PayloadValue(motion);
    };
    // Packs both results into one number, so 201 stands for the light in chunk 2 and the motion in
    // chunk 1.
    auto lightMotion = [](void* c) {
        void* light = nullptr;
        void* motion = nullptr;
        KaXwFindLight(&light, &motion, c);
        return PayloadValue(light) * 100 + PayloadValue(motion);
    };
    auto motion = [](void* c) {
        void* m = nullptr;
        KaXwFindMotion(&m, c);
        return PayloadValue(m);
    };
    // Repeated tags tell first from last: of two texture lists before the object the later one
    // wins, giving 2, while of two cameras the first wins, giving 1. The motion rows show that
    // "XZML" and "XZMA" both count as motions.
    const Case cases[] = {
        {"object after texture list", {"XZTL", "XZOB"}, object, 2},
        {"texture list before object", {"XZTL", "XZOB"}, textureList, 1},
        {"later texture list replaces", {"XZTL", "XZTL", "XZOB"}, textureList, 2},
        {"texture list after object not found", {"XZOB", "XZTL"}, textureList, 0},
        {"no object", {"XZTL", "XZCA"}, object, 0},
        {"first camera", {"XZCA", "XZCA", "XZMC"}, camera, 1},
        {"first camera motion", {"XZMC", "XZCA", "XZMC"}, cameraMotion, 1},
        {"light and light motion", {"XZML", "XZLI", "XZLI"}, lightMotion, 201},
        {"first motion is a light motion", {"XZCA", "XZML", "XZMO"}, motion, 2},
        {"motion of any kind", {"XZTL", "XZMA"}, motion, 2},
        {"no motion", {"XZOB", "XZCA"}, motion, 0},
    };
    for (const Case& c : cases) {
        // Each row gets its own image, because a lookup relocates the container it is given.
        XwImage image(testsupport::MakeTaggedChunks(c.tags));
        EXPECT_EQ(c.lookup(image.data()), c.expected) << c.name;
    }
}

TEST(KaXwContainer, WalksStopAtTheCountAndRelocateOnlyWhenAsked) {
    XwContainerWriter w;
    w.BeginChunk("XZCA");
    w.U32(1);
    w.EndChunk();
    w.BeginChunk("XZOB");
    w.U32(2);
    w.EndChunk();
    // Lowers the stored count from 2 to 1, so the object chunk is still in the bytes but lies
    // beyond what the walk may visit.
    w.SetChunkCount(1);
    XwImage counted(w.Build());
    // Starts as a non-null dummy, so a null afterwards proves that the lookup wrote its output
    // even though it found nothing.
    XwObject* o = reinterpret_cast<XwObject*>(1);
    KaXwFindObject(&o, nullptr, counted.data());
    EXPECT_EQ(o, nullptr);

    // A camera lookup asking only for the camera stops at the first "XZCA", and a lookup with
    // no outputs does not relocate (a second relocation would corrupt the container).
    XwContainerWriter p;
    p.BeginChunk("XZCA");
    // The payload's first word is a relocated pointer to the 7 behind it. This makes a repeated
    // relocation visible: the base would be added twice and the slot would no longer lead to the
    // 7.
    p.Ptr("value");
    p.Label("value");
    p.U32(7);
    p.EndChunk();
    XwImage image(p.Build());
    // Neither this call nor the next has an output, so both must leave the stored offsets alone
    // for the third call to relocate them for the first time.
    KaXwFindMotion(nullptr, image.data());
    KaXwFindCamera(nullptr, nullptr, image.data());
    void* cam = nullptr;
    KaXwFindCamera(&cam, nullptr, image.data());
    ASSERT_NE(cam, nullptr);
    const auto* slot = static_cast<const Ptr32<uint32_t>*>(cam);
    EXPECT_EQ(*slot->get(), 7u);
}

TEST(KaXwContainer, LightMotionListOfLightListContainersOnly) {
    // The second argument sets the info tag, and the lookup depends on it: the same "XLMT" chunk
    // under "XZIF" below yields null.
    XwImage list(testsupport::MakeTaggedChunks({"XLMT", "XZOB", "XLMT"}, "XLIF"));
    void* found = nullptr;
    KaXwFindLightMotionList(&found, list.data());
    EXPECT_EQ(PayloadValue(found), 3u);  // the last one wins

    XwImage model(testsupport::MakeTaggedChunks({"XLMT"}, "XZIF"));
    found = reinterpret_cast<void*>(1);
    KaXwFindLightMotionList(&found, model.data());
    EXPECT_EQ(found, nullptr);
}

// Damages of a valid cube container, each refused by the validation with a message.
TEST(KaXwContainer, MalformedContainersAreRefusedWithAMessage) {
    XwContainerWriter w;
    testsupport::WriteCubeChunks(w);
    const std::vector<uint8_t> good = w.Build();
    // The info chunk's word at byte 20 locates the relocation chunk, whose entry count is at + 8
    // and whose entries start at + 16. The data fills the space between the info chunk and that
    // table, so dataLength is the first data offset out of range.
    const uint32_t table = WordAt(good, 20);
    const uint32_t entries = WordAt(good, table + 8);
    const uint32_t dataLength = table - kDataBase;
    const uint32_t xend = static_cast<uint32_t>(good.size()) - 16;
    const uint32_t obChunk = kDataBase + w.OffsetOf("#payload1") - 12;  // the "XZOB" chunk

    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> damage;
        const char* message;
    };
    // Each row breaks one rule and names a piece of the message it must cause. "field listed
    // twice" writes the first entry plus 1 into the second: low bits are ignored, so both name the
    // same field. "entry on a chunk header" points at the payload-offset word, 8 bytes into the
    // header, which relocation must not change. "target outside the data" follows the first entry
    // to its field and damages the offset stored there. 0x80000000 is negative once read as a
    // signed count.
    const Case cases[] = {
        {"entry beyond the data", [&](auto& b) { SetWord(b, table + 16, dataLength); }, "beyond the data"},
        {"target outside the data",
         [&](auto& b) { SetWord(b, kDataBase + WordAt(b, table + 16), dataLength + 4); }, "points outside"},
        {"chunk past the end", [&](auto& b) { SetWord(b, obChunk + 4, 0x7FFFFFF0); }, "XEND"},
        {"missing XEND", [&](auto& b) { SetWord(b, xend, VoMakeTag("XENX")); }, "XEND"},
        {"relocation table past the end", [&](auto& b) { SetWord(b, table + 8, entries + 1000); },
         "past the image"},
        {"payload outside the data", [&](auto& b) { SetWord(b, obChunk + 8, dataLength); }, "payload"},
        {"field listed twice", [&](auto& b) { SetWord(b, table + 20, WordAt(b, table + 16) + 1); }, "twice"},
        {"entry on a chunk header", [&](auto& b) { SetWord(b, table + 16, obChunk - kDataBase + 8); },
         "header"},
        {"data base outside", [&](auto& b) { SetWord(b, 12, xend + 4); }, "data base"},
        {"negative count", [&](auto& b) { SetWord(b, 8, 0x80000000u); }, "count"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = good;
        c.damage(bytes);
        XwImage image(bytes);
        testsupport::PrintCapture capture;
        EXPECT_EQ(KaXwValidate(image.data(), image.size()), 0) << c.name;
        EXPECT_NE(capture.Text().find(c.message), std::string::npos) << c.name << ": " << capture.Text();
        // Dummy values again, as a refusal has to clear both outputs rather than leave them as
        // they were.
        XwObject* o = reinterpret_cast<XwObject*>(1);
        XwTextureListChunk* t = reinterpret_cast<XwTextureListChunk*>(1);
        EXPECT_EQ(KaXwFindObjectChecked(&o, &t, image.data(), image.size()), 0) << c.name;
        EXPECT_EQ(o, nullptr);
        EXPECT_EQ(t, nullptr);
        // Equal bytes show that the refusal came before relocation had written anything.
        EXPECT_EQ(std::memcmp(image.data(), bytes.data(), bytes.size()), 0) << c.name << ": relocated";
    }

    // Any info tag is accepted.
    std::vector<uint8_t> otherTag = good;
    SetWord(otherTag, 0, VoMakeTag("XLIF"));
    XwImage accepted(otherTag);
    EXPECT_EQ(KaXwValidate(accepted.data(), accepted.size()), 1);
    testsupport::PrintCapture capture;
    // One byte less than the full length already cuts into the end chunk, so the container is
    // refused.
    EXPECT_EQ(KaXwValidate(accepted.data(), accepted.size() - 1), 0);
}

// Damages that only show once the object is relocated: the structure checks.
TEST(KaXwContainer, MalformedObjectsAreRefusedAfterRelocation) {
    XwContainerWriter w;
    testsupport::WriteCubeChunks(w);
    const std::vector<uint8_t> good = w.Build();
    // Turns a writer label into a file offset, so a row names a record and a byte within it. For
    // example, "ob.nodes" with 144 + 8 is the child link of node 1, since a node record takes 144
    // bytes.
    auto at = [&](const char* label, uint32_t plus) { return kDataBase + w.OffsetOf(label) + plus; };
    // Node links, strip lengths and indices are 16 bits wide; writing a whole word would damage
    // the neighbouring field too.
    auto set16 = [](std::vector<uint8_t>& b, size_t pos, uint16_t v) { std::memcpy(&b[pos], &v, 2); };
    const uint32_t object = at("#payload1", 0);

    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> damage;
    };
    // Many rows use the first value out of range: the cube has 3 nodes, 2 palette entries, 8
    // vertices, 14 indices and 1 material, so 3, 2, 8, 15 and 1 must fail. The material count
    // 0x20000000 times 8 bytes an entry is 2^32, which wraps to 0 in 32-bit arithmetic and would
    // look harmless there. The sibling loop works because node 1 already links to node 2, and node
    // 2 is now linked back to 1.
    const Case cases[] = {
        {"node count beyond the image", [&](auto& b) { SetWord(b, object + 40, 0x10000); }},
        {"material count x stride beyond the image", [&](auto& b) { SetWord(b, object + 16, 0x20000000); }},
        {"negative vertex-array count", [&](auto& b) { SetWord(b, object + 24, 0xFFFFFFFF); }},
        {"vertex data beyond the image", [&](auto& b) { SetWord(b, at("ob.array0", 12), 100000); }},
        {"child link back to the root", [&](auto& b) { set16(b, at("ob.nodes", 144 + 8), 0); }},
        {"sibling loop", [&](auto& b) { set16(b, at("ob.nodes", 2 * 144 + 10), 1); }},
        {"parent after the node", [&](auto& b) { set16(b, at("ob.nodes", 144 + 6), 2); }},
        {"parent of -2", [&](auto& b) { set16(b, at("ob.nodes", 2 * 144 + 6), 0xFFFE); }},
        {"palette index beyond the palette", [&](auto& b) { set16(b, at("ob.nodes", 2 * 144 + 4), 2); }},
        {"strip shorter than three", [&](auto& b) { set16(b, at("ob.lengths", 0), 2); }},
        {"strips longer than the indices", [&](auto& b) { set16(b, at("ob.lengths", 0), 15); }},
        {"index beyond the vertices", [&](auto& b) { set16(b, at("ob.indices", 6), 8); }},
        {"palette table of 17 entries", [&](auto& b) { SetWord(b, at("ob.array0", 20), 17); }},
        {"palette entry beyond the palette", [&](auto& b) { SetWord(b, at("ob.palette", 4), 2); }},
        {"sub-mesh node out of range", [&](auto& b) { SetWord(b, at("ob.sub0", 16), 3); }},
        {"sub-mesh material out of range", [&](auto& b) { SetWord(b, at("ob.sub1", 24), 1); }},
        {"texture-list entries beyond the image",
         [&](auto& b) { SetWord(b, at("#payload0", 0), 0x1000000); }},
        {"stage matrix mode 5", [&](auto& b) { SetWord(b, at("ob.stages", 8), 5); }},
        {"stage matrix mode -4", [&](auto& b) { SetWord(b, at("ob.stages", 8), 0xFFFFFFFCu); }},
        {"stage matrix mode INT_MAX", [&](auto& b) { SetWord(b, at("ob.stages", 8), 0x7FFFFFFF); }},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = good;
        c.damage(bytes);
        XwImage image(bytes);
        testsupport::PrintCapture capture;
        XwObject* o = reinterpret_cast<XwObject*>(1);
        XwTextureListChunk* t = nullptr;
        EXPECT_EQ(KaXwFindObjectChecked(&o, &t, image.data(), image.size()), 0) << c.name;
        EXPECT_EQ(o, nullptr) << c.name;
        EXPECT_NE(capture.Text().find("xw object"), std::string::npos) << c.name;
    }
    XwImage image(good);
    XwObject* o = nullptr;
    // The undamaged bytes pass, so the refusals above come from the damage. The null argument
    // shows that the texture list output is optional.
    EXPECT_EQ(KaXwFindObjectChecked(&o, nullptr, image.data(), image.size()), 1);
    EXPECT_NE(o, nullptr);
}

// Walks everything a relocated object addresses, failing for any range outside the image (the
// guard page after the image catches reads past its end, this check reads elsewhere in the arena).
void TouchObject(const XwObject* o, const uint8_t* image, size_t size) {
    uint64_t sum = 0;
    // Returns true only when there is something to read. Zero bytes is accepted without looking at
    // the pointer but still returns false, so the loop behind it is skipped; a negative size is
    // reported as a failure.
    auto inside = [&](const void* p, int64_t bytes) {
        const auto* q = static_cast<const uint8_t*>(p);
        const bool ok = bytes == 0 || (q >= image && bytes > 0 && q + bytes <= image + size);
        if (!ok) ADD_FAILURE() << "an accepted object addresses " << bytes << " bytes outside its image";
        return ok && bytes > 0;
    };
    // Products are formed in 64 bits, so a damaged count times a record size cannot wrap into a
    // small, passing value.
    if (inside(o->m_Nodes.get(), int64_t{o->m_NodeCount} * 144))
        for (int32_t i = 0; i < o->m_NodeCount; ++i) sum += o->m_Nodes.get()[i].m_Flags;
    // Items the accessor does not hand out come back as null and are skipped.
    for (int32_t i = 0; i < o->m_VertexArrayCount; ++i)
        if (const XwVertexArray* a = xwObjectVertexArray(o, i))
            if (inside(a->m_Data.get(), int64_t{a->m_Count} * a->m_Stride))
                for (int64_t b = 0; b < int64_t{a->m_Count} * a->m_Stride; ++b) sum += a->m_Data.get()[b];
    for (int32_t i = 0; i < o->m_PrimitiveSetCount; ++i)
        if (const XwPrimitiveSet* p = xwObjectPrimitiveSet(o, i))
            if (inside(p->m_Indices.get(), int64_t{p->m_IndexCount} * 2))
                for (int32_t k = 0; k < p->m_IndexCount; ++k) sum += p->m_Indices.get()[k];
    for (int32_t g = 0; g < o->m_MeshGroupCount; ++g) {
        const XwMeshGroup& group = o->m_MeshGroups.get()[g];
        if (inside(group.m_SubMeshes.get(), int64_t{group.m_SubMeshCount} * 40))
            for (int32_t s = 0; s < group.m_SubMeshCount; ++s) sum += group.m_SubMeshes.get()[s].m_Material;
    }
    for (int32_t i = 0; i < o->m_MaterialCount; ++i)
        if (const XwMaterial* m = xwObjectMaterial(o, i))
            if (inside(m->m_Stages.get(), int64_t{m->m_StageCount} * 64))
                for (int32_t s = 0; s < m->m_StageCount; ++s) sum += m->m_Stages.get()[s].m_Flags;
    // The volatile store keeps the sum in use, so the compiler cannot drop the reads that are the
    // point of the walk.
    volatile uint64_t keep = sum;
    (void)keep;
}

TEST(KaXwContainer, SeededDamageAndTruncationNeverEscapeTheImage) {
    const std::vector<std::vector<uint8_t>> fixtures = {testsupport::MakeCubeModel(),
                                                        testsupport::MakeNodeMotion()};
    // The fixed seed repeats the same damage on every run, so a failing round can be reproduced.
    std::mt19937 random(20240523);
    for (const std::vector<uint8_t>& good : fixtures) {
        for (int round = 0; round < 400; ++round) {
            std::vector<uint8_t> bytes = good;
            const int damages = 1 + static_cast<int>(random() % 4);
            for (int d = 0; d < damages; ++d) {
                const size_t pos = random() % bytes.size();
                // About one byte in three becomes 0xFF, which favours negative links and huge
                // counts; the others take any value.
                bytes[pos] = static_cast<uint8_t>(random() % 3 == 0 ? 0xFF : random());
            }
            size_t size = bytes.size();
            // Every third round also cuts the container to a random shorter length, which may be
            // zero.
            if (round % 3 == 0) size = random() % bytes.size();
            bytes.resize(size);
            XwImage image(bytes);
            testsupport::PrintCapture quiet;
            XwObject* o = nullptr;
            // Refusal is a fine outcome here. Only an accepted object is walked, and the pointer
            // is tested as well as the result before it is followed.
            if (KaXwFindObjectChecked(&o, nullptr, image.data(), size) && o != nullptr)
                TouchObject(o, image.data(), size);
            // The object lookup may have relocated the first image, so the motion lookup starts
            // again from the stored bytes. Its result is not examined: the call only has to return
            // without reading outside the image.
            XwImage again(bytes);
            void* motion = nullptr;
            KaXwFindMotionChecked(&motion, again.data(), size);
        }
    }
}

}  // namespace
