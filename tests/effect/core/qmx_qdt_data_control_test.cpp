/*
 * Drives the scene data control over node and resource tables held in arena images: loading,
 * binding, sharing, replacing, grouping, dumping and refusing damaged input. Creators and a
 * release function registered with the dispatcher record their calls in a Recorder, so a test can
 * match the objects made against those given back. Loading turns offsets into pointers inside the
 * image itself, which is why expected bytes are compared before a load or after a refused one.
 * Each test builds the fixture first, then images, then controls, so that controls are destroyed
 * while the image, dispatcher and heap still exist.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "effect/core/qm_variant.h"
#include "effect/core/qmx_chunk.h"
#include "effect/core/qmx_env.h"
#include "effect/core/qmx_esc_dispatcher.h"
#include "effect/core/qmx_message_buffer.h"
#include "effect/core/qmx_qdt_data_control.h"
#include "effect/core/qmx_qdt_layout.h"
#include "effect/core/qmx_resource_server.h"
#include "framework/memory/arena.h"
#include "datakit/chunk_writer.h"
#include "support/effect/effect_heap.h"
#include "support/effect/log_capture.h"
#include "datakit/scene_data_writer.h"
#include "support/ui2d/seeded_mutator.h"

using testsupport::ArenaImage;
using testsupport::SceneEssence;
using testsupport::SceneNode;
using testsupport::SceneResource;

namespace {

// The same number stands as a plain 300 in kHandPfnc and in the expected log line "create 300
// tex.dds", so the three have to change together.
constexpr uint32_t kTexture = 300;
constexpr uint32_t kModel = 200;

// Recording data creators: each object is a token naming the data it was made from; a release
// checks the token is alive and retires it.
struct Token {
    uint32_t type;
    void* data;
    uint32_t size;
};
struct Recorder {
    // A key is present from Create until Release, so the size of the map is the number of live
    // objects.
    std::map<const Token*, bool> alive;
    // Holds creations only, in call order; releases are counted in the two fields below.
    std::vector<std::string> log;
    int releases = 0;
    // Counts releases of an unknown token or with data or size other than those given at creation.
    // The fixture expects 0 at the end of each test.
    int badReleases = 0;
};
// The creators are plain functions with no context argument, so they reach the current test's
// recorder through this pointer. It is set only while a ControlFixture exists, and only one
// fixture may exist at a time.
Recorder* g_Recorder = nullptr;

// A creator is not told which type it was registered for, so the type is a template argument: each
// instance is a separate function that stamps its own number into the token.
template <uint32_t kType>
void* Create(void* data, uint32_t size, const char* name) {
    if (size == 0xDEADu) return nullptr;  // a creator that refuses some data
    auto* token = new Token{kType, data, size};
    g_Recorder->alive[token] = true;
    g_Recorder->log.push_back("create " + std::to_string(kType) + " " + (name != nullptr ? name : "-"));
    return token;
}
int32_t Release(void* object, void* data, uint32_t size, const char*) {
    auto* token = static_cast<Token*>(object);
    auto it = g_Recorder->alive.find(token);
    // The map lookup comes first, so a stale pointer is caught before the token is read. After a
    // replacement the control must still pass the data and size the object was made from: an own
    // object made from 4 bytes is released with 4, not with the new size 16.
    if (it == g_Recorder->alive.end() || token->data != data || token->size != size) {
        ++g_Recorder->badReleases;
        return 0;
    }
    g_Recorder->alive.erase(it);
    ++g_Recorder->releases;
    delete token;
    return 1;
}
// These tests look at resource objects only, so no essence object is made for a record.
QmxEssence* NoEssence(QmxQdtDataControl*, const QmxQdtEssenceRecord*) {
    return nullptr;
}
uint32_t TextureType() { return kTexture; }
uint32_t ModelType() { return kModel; }

struct ControlFixture {
    // Declared first, so it is built before the recorder and destroyed after it. The size is 4 *
    // 2^20 = 4194304 bytes.
    testsupport::EffectHeap heap{4u << 20};
    Recorder recorder;
    ControlFixture() {
        g_Recorder = &recorder;
        QmxEscDispatcher* d = QmxCreateEscDispatcher();
        d->Register(NoEssence, TextureType, Create<kTexture>, Release);
        d->Register(NoEssence, ModelType, Create<kModel>, Release);
    }
    // Controls are declared after the fixture in a test, so they have released their objects by
    // the time this runs, while the dispatcher still knows the release functions.
    ~ControlFixture() {
        QmxDestroyEscDispatcher();
        EXPECT_EQ(recorder.badReleases, 0);
        // Tokens left over, for instance after a failed assertion, are deleted directly without
        // counting as releases.
        for (auto& [token, live] : recorder.alive) delete token;
        g_Recorder = nullptr;
    }
    size_t Live() const { return recorder.alive.size(); }
};

const Token* AsToken(void* object) {
    return static_cast<const Token*>(object);
}

// Two trees: the first names resources 0 and 1, its child names 1 again; the second names 2
// (not in the file) and an index past the table.
std::vector<SceneNode> TwoTrees() {
    // Each inner pair is a resource index and a resource id. The pair {1, 11} appears here and
    // again in the parent, so binding both nodes gives resource 1 a use count of 2.
    SceneNode child{2, {{kTexture, {{1, 11}}}}, {}};
    SceneNode first{2, {{kTexture, {{0, 10}, {1, 11}}}}, {child}};
    // Index 9 lies beyond the table of three. The load still succeeds and that item simply gets no
    // resource state.
    SceneNode second{2, {{kModel, {{2, 12}, {9, 99}}}}, {}};
    return {first, second};
}
std::vector<SceneResource> ThreeResources() {
    // An entry is name, file name and data. The empty data makes the third resource the one that
    // FillFromChunk can fill and RequestMissing asks for, while the 4 and 8 bytes of the first two
    // let size checks tell them apart.
    return {{"tex0", "t0.dds", {1, 2, 3, 4}}, {"tex1", "t1.dds", {5, 6, 7, 8, 9, 10, 11, 12}}, {"mdl", "m.xzif", {}}};
}

std::vector<uint8_t> SceneFils(const std::vector<SceneNode>& nodes, const std::vector<SceneResource>& resources) {
    // The file order matters to the damage tests: FirstChunkOfFile finds the node table with 0 and
    // the resource table with 2. The zeroed file between them shows that the loader passes over
    // files it does not recognise.
    return testsupport::MakeFils({{"nodes.pfn", testsupport::NodeTableFile(nodes)},
                                  {"", std::vector<uint8_t>(32, 0)},  // a file of neither table
                                  {"res.pfr", testsupport::ResourceTableFile(resources)}});
}

QmxChunkHeader* Root(const ArenaImage& image) {
    return image.at<QmxChunkHeader>(0);
}

// The essence record of node `node` (top level first, then children), essence 0.
const QmxQdtEssenceRecord* Essence(const QmxQdtDataControl&, const QmxNodeRecord* node) {
    return node->essences.get();
}

// A node table and a resource table assembled by hand, so the layout is pinned independently of
// the fixture writer: one root node whose texture essence names resource 0 with id 77.
const uint32_t kHandPfnc[] = {
    0x434E4650, 144, 32, 0, 0, 0, 0, 0,      // "PFNC" header, body of 144 bytes
    0x77CE54B1, 48, 0, 1,                    // magic, -> node records, -, one top-level record
    2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,      // node record: type 2 ...
    0, 0, 0, 144, 0, 0, 0, 0, 0, 0, 0, 0,    // ... offset 60 -> essence record at 144
    300, 0, 168, 1, 0, 0,                    // essence record: type 300, -> items, one item
    0, 77,                                   // item: resource index 0, resource id 77
    0x30464F50, 16, 32, 0, 0, 0, 0, 0,       // "POF0" header, body of 16 bytes
    8, 0x004B5249, 0, 0,                     // length 8; entries 0x49 0x52 0x4B: slots 36, 108, 152
    0x43464F45, 0, 32, 0, 0, 0, 0, 0,        // "EOFC"
};
// Offsets count from the chunk's first byte, header included. The entry starts at 32 + 12 = 44,
// its data, name and file name at 60, 64 and 72, and the last text ends at 80 = 32 + 48, the end
// of the body. The size at 48 is no pointer, so the fix-up list skips from 44 to 52.
const uint32_t kHandPfrc[] = {
    0x43524650, 48, 32, 0, 0, 0, 0, 0,       // "PFRC" header, body of 48 bytes
    0x77CE54B1, 44, 1,                       // magic, -> entries, one resource
    60, 4, 64, 72,                           // entry: -> data, 4 bytes, -> name, -> file name
    0x41544144,                              // the data "DATA"
    0x2E786574, 0x00736464,                  // "tex.dds"
    0x64642E74, 0x00000073,                  // "t.dds", padding
    0x30464F50, 16, 32, 0, 0, 0, 0, 0,       // "POF0"
    8, 0x41424249, 0, 0,                     // length 8; entries 0x49 0x42 0x42 0x41: slots 36, 44, 52, 56
    0x43464F45, 0, 32, 0, 0, 0, 0, 0,        // "EOFC"
};

// The words are copied in host byte order, so on a little-endian machine 0x434E4650 lies in memory
// as the letters "PFNC".
std::vector<uint8_t> Bytes(const uint32_t* words, size_t count) {
    std::vector<uint8_t> bytes(count * 4);
    std::memcpy(bytes.data(), words, bytes.size());
    return bytes;
}

TEST(QmxQdtDataControl, HandAssembledTablesBind) {
    ControlFixture f;
    ArenaImage pfnc(Bytes(kHandPfnc, std::size(kHandPfnc)));
    ArenaImage pfrc(Bytes(kHandPfrc, std::size(kHandPfrc)));
    // The fixture writer lays out the same tables byte for byte.
    testsupport::ChunkFileWriter w;
    testsupport::AddNodeTable(w, {SceneNode{2, {{kTexture, {{0, 77}}}}, {}}});
    std::vector<uint8_t> written = w.Bytes();
    // Byte 88 is the word 40 bytes into the first node record, past the 32-byte chunk header and
    // the 16-byte table header. The hand-made table has 0 there, so the written one is brought
    // into line before the comparison.
    testsupport::WriteWord(written, 32 + 16 + 40, 0);  // the writer's priority word -1
    // This has to come before the control is built: a successful load changes the image and the
    // bytes would no longer match the written file.
    EXPECT_EQ(written, pfnc.bytes());
    EXPECT_EQ(testsupport::ResourceTableFile({{"tex.dds", "t.dds", {'D', 'A', 'T', 'A'}}}), pfrc.bytes());
    {
        QmxQdtDataControl control(Root(pfnc), pfnc.size(), Root(pfrc), pfrc.size());
        ASSERT_FALSE(control.IsFailed());
        EXPECT_EQ(control.GetFlags() & (QMX_FLAG_READY | QMX_FLAG_ACTIVE), QMX_FLAG_READY | QMX_FLAG_ACTIVE);
        EXPECT_EQ(control.GetTag(), VoMakeTag("QDDC"));
        // Mode 1 goes with a control loaded from tables; one built from a bare resource count
        // reports mode 2.
        EXPECT_EQ(control.GetMode(), 1u);
        ASSERT_EQ(control.GetNodeCount(), 1u);
        EXPECT_EQ(control.GetNode(1), nullptr);
        const QmxQdtEssenceRecord* record = Essence(control, control.GetNode(0));
        const Token* token = AsToken(control.GetItemObject(record, 0));
        ASSERT_NE(token, nullptr);
        EXPECT_EQ(token->type, kTexture);
        EXPECT_EQ(std::memcmp(control.GetItemData(record, 0), "DATA", 4), 0);
        EXPECT_EQ(control.GetItemSize(record, 0), 4u);
        EXPECT_STREQ(control.GetItemFileName(record, 0), "t.dds");
        EXPECT_STREQ(control.GetResourceName(0), "tex.dds");
        EXPECT_EQ(control.GetResourceId(0), 77);
        EXPECT_EQ(control.HasResourceId(0), 1);
        EXPECT_EQ(control.GetItemObject(record, 1), nullptr);  // past the item count
        // One resource named by one item gives exactly one creation, and the lookups above added
        // none.
        EXPECT_EQ(f.recorder.log, std::vector<std::string>{"create 300 tex.dds"});
    }
    EXPECT_EQ(f.Live(), 0u);
}

TEST(QmxQdtDataControl, SharedResourcesGetOneObjectAndAUseCount) {
    ControlFixture f;
    ArenaImage image(SceneFils(TwoTrees(), ThreeResources()));
    // Made with new because the test ends it through DeleteThis(1) instead of by leaving the
    // scope.
    auto* control = new QmxQdtDataControl(Root(image), image.size(), nullptr, 0);
    ASSERT_FALSE(control->IsFailed());
    EXPECT_EQ(control->GetNodeCount(), 2u);
    EXPECT_EQ(control->GetResourceCount(), 3u);
    // One use comes from the first root and one from its child.
    EXPECT_EQ(control->GetState(1)->useCount, 2u);
    EXPECT_EQ(control->GetState(0)->useCount, 1u);
    // Not in the file: its creator is asked with null data (this one makes an object anyway).
    ASSERT_NE(control->GetState(2)->object, nullptr);
    EXPECT_EQ(AsToken(control->GetState(2)->object)->data, nullptr);
    EXPECT_EQ(control->GetResourceId(2), 12);
    EXPECT_EQ(control->GetState(2)->type, kModel);
    EXPECT_EQ(f.Live(), 3u);
    const QmxNodeRecord* first = control->GetNode(0);
    const QmxNodeRecord* child = first->child.get();
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(control->GetItemObject(Essence(*control, child), 0),
              control->GetItemObject(Essence(*control, first), 1));

    // Unbinding the child keeps the object; unbinding the first tree releases it once.
    control->UnbindNode(child);
    // The count drops from 2 to 1, so the object has to survive for the parent that still uses it.
    EXPECT_EQ(control->GetState(1)->useCount, 1u);
    EXPECT_EQ(f.recorder.releases, 0);
    // The parent holds the last use of resources 0 and 1, so both counts reach 0, both objects are
    // released and the resource id goes back to -1.
    control->UnbindNode(first);
    EXPECT_EQ(control->GetState(1)->useCount, 0u);
    EXPECT_EQ(control->GetState(1)->resourceId, -1);
    EXPECT_EQ(f.recorder.releases, 2);
    control->DeleteThis(1);
    // The third release is resource 2, which the second tree kept in use until the control itself
    // went.
    EXPECT_EQ(f.recorder.releases, 3);
    EXPECT_EQ(f.Live(), 0u);
}

TEST(QmxQdtDataControl, GroupVariantsReplacementsAndRestore) {
    ControlFixture f;
    ArenaImage image(SceneFils(TwoTrees(), ThreeResources()));
    QmxQdtDataControl control(Root(image), image.size(), nullptr, 0);
    ASSERT_FALSE(control.IsFailed());
    const QmxQdtEssenceRecord* record = Essence(control, control.GetNode(0));
    void* own = control.GetItemObject(record, 0);
    uint8_t groupData[8] = {}, replacement[16] = {};

    // The arguments are group, resource id, data and size. A negative id, null data and a zero
    // size are each refused with 0 and leave no variant behind.
    EXPECT_EQ(control.AddGroupData(5, -1, groupData, 8), 0);
    EXPECT_EQ(control.AddGroupData(5, 10, nullptr, 8), 0);
    EXPECT_EQ(control.AddGroupData(5, 10, groupData, 0), 0);
    // The resource is found by its id 10, not by its table index, which is 0. Its variant object
    // is created at once, before the group is made active.
    ASSERT_EQ(control.AddGroupData(5, 10, groupData, 8), 1);
    ASSERT_NE(control.GetState(0)->variants, nullptr);
    void* variant = control.GetState(0)->variants->object;
    ASSERT_NE(variant, nullptr);
    void* ownData = control.GetState(0)->data;
    // What the three item accessors should answer while one group is active. Object, data and size
    // must switch together, or a caller would pair one source's object with another's size.
    struct Look {
        int32_t group;
        void* object;
        void* data;
        uint32_t size;
    };
    // Group 6 has no variant for this resource, so it falls back to the resource's own object just
    // as -1, no active group, does.
    const Look looks[] = {{-1, own, ownData, 4}, {5, variant, groupData, 8}, {6, own, ownData, 4}};
    for (const Look& l : looks) {
        SCOPED_TRACE(l.group);
        control.SetActiveGroup(l.group);
        EXPECT_EQ(control.GetItemObject(record, 0), l.object);
        EXPECT_EQ(control.GetItemData(record, 0), l.data);
        EXPECT_EQ(control.GetItemSize(record, 0), l.size);
    }

    // A replacement wins while no group variant does.
    control.SetActiveGroup(-1);
    EXPECT_EQ(control.ReplaceById(10, nullptr, 4), 0);
    ASSERT_EQ(control.ReplaceById(10, replacement, 16), 1);
    const int releasedOwn = f.recorder.releases;
    // Replacing releases the own object at once but keeps the file's data, which is what makes the
    // later restore possible.
    EXPECT_EQ(releasedOwn, 1);  // the own object went
    void* replaced = control.GetItemObject(record, 0);
    ASSERT_NE(replaced, nullptr);
    EXPECT_EQ(AsToken(replaced)->data, replacement);
    EXPECT_EQ(control.GetItemData(record, 0), replacement);
    EXPECT_EQ(control.GetItemSize(record, 0), 16u);
    // The group variant wins over the replacement too, so the order of choice is active group,
    // then replacement, then own data.
    control.SetActiveGroup(5);
    EXPECT_EQ(control.GetItemObject(record, 0), variant);

    // Restoring makes a new own object from the file's 4 bytes and releases the one made from the
    // 16-byte replacement, which brings the releases to 2.
    ASSERT_EQ(control.RestoreById(10), 1);
    control.SetActiveGroup(-1);
    const Token* restored = AsToken(control.GetItemObject(record, 0));
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->size, 4u);
    EXPECT_EQ(control.GetState(0)->useCount, 1u);
    EXPECT_EQ(f.recorder.releases, 2);  // the replacement went

    EXPECT_EQ(control.RemoveGroup(5), 1);
    EXPECT_EQ(control.GetState(0)->variants, nullptr);
    EXPECT_EQ(f.recorder.releases, 3);
    // Group 5 is made active again after its variants are gone; the lookup must then give the own
    // object and not the released variant.
    control.SetActiveGroup(5);
    EXPECT_EQ(control.GetItemObject(record, 0), restored);
}

TEST(QmxQdtDataControl, ServerLoadsAndRequests) {
    ControlFixture f;
    ArenaImage image(SceneFils(TwoTrees(), ThreeResources()));
    QmxQdtDataControl control(Root(image), image.size(), nullptr, 0);
    ASSERT_FALSE(control.IsFailed());
    QmxResourceServer server;
    uint8_t base[4] = {}, grouped[6] = {};
    // The last argument is the group: -1 marks plain data, which LoadFromServer takes, and 3 marks
    // data for LoadGroup(3). The ids 11 and 12 match resources 1 and 2 of the trees.
    ASSERT_EQ(server.RegisterData(base, 4, 11, "x", -1), 1);
    ASSERT_EQ(server.RegisterData(grouped, 6, 12, "y", 3), 1);
    ASSERT_EQ(control.LoadFromServer(&server), 1);
    const QmxQdtDataControl::ResourceState* state = control.GetState(1);
    EXPECT_EQ(state->object, nullptr);
    EXPECT_EQ(state->replacementData, base);
    // Binding had counted two uses of resource 1; after the replacement the count is 1, and the
    // own object is gone.
    EXPECT_EQ(state->useCount, 1u);
    EXPECT_EQ(AsToken(state->replacement)->data, base);
    EXPECT_EQ(control.GetState(0)->replacement, nullptr);  // id 10 is not in the server
    // Only id 12 is registered under group 3, so resource 2 gains a 6-byte variant and resource 1,
    // whose data is ungrouped, gains none.
    ASSERT_EQ(control.LoadGroup(3, &server), 1);
    ASSERT_NE(control.GetState(2)->variants, nullptr);
    EXPECT_EQ(control.GetState(2)->variants->size, 6u);
    EXPECT_EQ(control.GetState(2)->variants->groupId, 3);
    EXPECT_EQ(control.GetState(1)->variants, nullptr);

    // Resource 2 has no data of its own and no replacement: it is requested by file name.
    ASSERT_EQ(control.RequestMissing(&server, "fx/"), 1);
    // The request is queued under the control's address, so that address is the key to look for.
    EXPECT_EQ(server.IsQueued(reinterpret_cast<uintptr_t>(&control)), 1);
    server.Clear();
}

TEST(QmxQdtDataControl, FillFromChunkAndUnbindChunk) {
    ControlFixture f;
    ArenaImage image(SceneFils(TwoTrees(), ThreeResources()));
    QmxQdtDataControl control(Root(image), image.size(), nullptr, 0);
    ASSERT_FALSE(control.IsFailed());

    // A table of another resource count changes nothing, its own bytes included.
    const std::vector<uint8_t> otherBytes = testsupport::ResourceTableFile({{"a", "a", {1}}});
    ArenaImage other(otherBytes);
    {
        testsupport::LogCapture log;
        EXPECT_EQ(control.FillFromChunk(Root(other), other.size()), 0);
        EXPECT_NE(log.Text().find("does not match"), std::string::npos) << log.Text();
    }
    EXPECT_EQ(other.bytes(), otherBytes);
    // The three creations are those of the first binding; the refused table added none.
    EXPECT_EQ(f.recorder.log.size(), 3u);

    // The same count: resource 2 gets the second table's data, the others keep theirs.
    ArenaImage second(testsupport::ResourceTableFile(
        {{"n0", "f0", {}}, {"n1", "f1", {9, 9, 9, 9}}, {"mdl2", "m2.xzif", {1, 2, 3, 4, 5, 6, 7, 8}}}));
    // Resource 1 has data in both tables and resource 0 only in the first. Filling is for
    // resources without data of their own, so the object noted here must be the same afterwards.
    const void* before0 = control.GetState(0)->object;
    ASSERT_EQ(control.FillFromChunk(Root(second), second.size()), 1);
    EXPECT_EQ(control.GetState(0)->object, before0);
    const QmxQdtDataControl::ResourceState* filled = control.GetState(2);
    EXPECT_EQ(filled->size, 8u);
    EXPECT_STREQ(filled->name, "mdl2");
    EXPECT_STREQ(control.GetFileName(2), "m2.xzif");
    ASSERT_NE(filled->object, nullptr);
    // The second table carries no type, so the model type must come from what binding the trees
    // had stored for this resource.
    EXPECT_EQ(AsToken(filled->object)->type, kModel);

    // Taking the chunk out undoes only what it supplied: resource 2 loses its object, id and file
    // name, while resource 0 keeps its object.
    ASSERT_EQ(control.UnbindChunk(Root(second)), 1);
    EXPECT_EQ(control.GetState(2)->object, nullptr);
    EXPECT_EQ(control.GetState(2)->resourceId, -1);
    EXPECT_EQ(control.GetFileName(2), nullptr);
    EXPECT_NE(control.GetState(0)->object, nullptr);
}

TEST(QmxQdtDataControl, OwnTableSetResourceAndInstall) {
    ControlFixture f;
    {
        // A control needs at least one resource; a count of 0 leaves it failed.
        QmxQdtDataControl none(0u);
        EXPECT_TRUE(none.IsFailed());
    }
    QmxQdtDataControl control(2u);
    ASSERT_FALSE(control.IsFailed());
    EXPECT_EQ(control.GetMode(), 2u);
    EXPECT_EQ(control.GetResourceCount(), 2u);
    EXPECT_EQ(control.GetNodeCount(), 0u);
    // With no trees there are no items to supply ids, so each entry starts at -1 until SetResource
    // gives it one.
    EXPECT_EQ(control.GetResourceId(1), -1);
    uint8_t data[4] = {};
    // Index 2 is one past a table of two, and the next call fails for its negative id. Both return
    // 0.
    EXPECT_EQ(control.SetResource(2, kTexture, 1, data, 4), 0);
    EXPECT_EQ(control.SetResource(1, kTexture, -1, data, 4), 0);
    ASSERT_EQ(control.SetResource(1, kTexture, 4, data, 4), 1);
    EXPECT_EQ(control.GetResourceId(1), 4);
    EXPECT_EQ(AsToken(control.GetState(1)->replacement)->data, data);
    // Setting the same index again replaces id and object, and the earlier object is released with
    // the data it was made from.
    ASSERT_EQ(control.SetResource(1, kTexture, 5, data, 4), 1);  // the first object is released
    EXPECT_EQ(f.recorder.releases, 1);
    void* objects[2] = {};
    void* datas[2] = {};
    uint32_t sizes[2] = {};
    QmxEscRelease releases[2] = {};
    // The count passed must equal the table's: 3 against 2 is refused, and 2 is accepted even
    // though the arrays hold only null pointers and zero sizes.
    EXPECT_EQ(control.InstallObjects(objects, datas, sizes, releases, 3), 0);
    EXPECT_EQ(control.InstallObjects(objects, datas, sizes, releases, 2), 1);
    EXPECT_EQ(control.RemoveGroup(0), 1);
}

TEST(QmxQdtDataControl, InstallObjectsOverTheTrees) {
    ControlFixture f;
    std::vector<SceneNode> nodes = {SceneNode{2, {{kTexture, {{0, 10}, {1, 11}}}}, {}}};
    ArenaImage image(SceneFils(nodes, {{"a", "a", {1, 2, 3, 4}}, {"b", "b", {5, 6, 7, 8}}}));
    QmxQdtDataControl control(Root(image), image.size(), nullptr, 0);
    ASSERT_FALSE(control.IsFailed());
    // Release what binding made; the installed objects take their place.
    control.UnbindNode(control.GetNode(0));
    int objectA = 0, objectB = 0;
    uint8_t dataA[2], dataB[3];
    void* objects[2] = {&objectA, &objectB};
    void* datas[2] = {dataA, dataB};
    uint32_t sizes[2] = {2, 3};
    // The installed objects are ints on this stack, so no release function is given for them.
    QmxEscRelease releases[2] = {nullptr, nullptr};
    ASSERT_EQ(control.InstallObjects(objects, datas, sizes, releases, 2), 1);
    const QmxQdtEssenceRecord* record = Essence(control, control.GetNode(0));
    EXPECT_EQ(control.GetItemObject(record, 1), &objectB);
    EXPECT_EQ(control.GetItemSize(record, 1), 3u);
    // Unbinding had put the ids back to -1. Installing walks the trees again and takes id 11 and a
    // use count of 1 from the items, so the arrays need no ids.
    EXPECT_EQ(control.GetResourceId(1), 11);
    EXPECT_EQ(control.GetState(0)->useCount, 1u);
}

// A tree walk is bounded: nodes nested past the depth limit and records that loop back on
// themselves (a tree the program built, which no load check saw) stop the walk with a message.
TEST(QmxQdtDataControl, TreeWalksStopAtTheDepthLimitAndOnALoop) {
    ControlFixture f;
    struct Case {
        uint32_t depth;
        bool stops;
    } cases[] = {{1024, false}, {1025, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "a chain of " << c.depth << " nodes");
        SceneNode chain{2, {{kTexture, {{0, 10}}}}, {}};
        // Each pass wraps the chain in a new parent, so starting from one node, depth - 1 passes
        // give depth nodes.
        for (uint32_t level = 1; level < c.depth; ++level) chain = SceneNode{2, {{kTexture, {{0, 10}}}}, {chain}};
        ArenaImage image(SceneFils({chain}, {{"a", "a", {1, 2, 3, 4}}}));
        testsupport::LogCapture log;
        QmxQdtDataControl control(Root(image), image.size(), nullptr, 0);
        // Stopping at the limit is not a load failure: the control stays usable with the nodes it
        // reached.
        ASSERT_FALSE(control.IsFailed()) << log.Text();
        EXPECT_EQ(log.Text().find("deeper than 1024 levels") != std::string::npos, c.stops) << log.Text();
        // Every node names resource 0, so its use count equals the number of nodes bound. Both
        // chains give 1024: the shorter has that many nodes, and the longer loses its last one.
        EXPECT_EQ(control.GetState(0)->useCount, c.stops ? 1024u : c.depth);
    }

    ArenaImage image(SceneFils(TwoTrees(), ThreeResources()));
    // The constructor without sizes is used here, so the record can be edited after loading.
    QmxQdtDataControl control(Root(image), nullptr);
    auto* node = const_cast<QmxNodeRecord*>(control.GetNode(0));
    const Ptr32<QmxNodeRecord> sibling = node->sibling;
    // The record becomes its own next sibling, so a walk without a bound would visit it forever.
    node->sibling.set(node);
    {
        testsupport::LogCapture log;
        control.BindNode(node);
        EXPECT_NE(log.Text().find("the records form a loop"), std::string::npos) << log.Text();
    }
    // Put back before the scope ends, so the control is destroyed with its records in the shape
    // they were loaded in.
    node->sibling = sibling;
}

TEST(QmxQdtDataControl, MissingTablesFail) {
    ControlFixture f;
    testsupport::LogCapture log;
    struct Case {
        const char* name;
        std::vector<uint8_t> root;
        // Empty when the case passes no second table; the root then has to hold both tables
        // itself.
        std::vector<uint8_t> second;
    };
    const std::vector<uint8_t> nodes = testsupport::NodeTableFile(TwoTrees());
    const std::vector<uint8_t> resources = testsupport::ResourceTableFile(ThreeResources());
    std::vector<uint8_t> badMagic = resources;
    // Byte 32 is the first word after the chunk header, where the table's magic stands.
    testsupport::WriteWord(badMagic, 32, 0x12345678u);
    const Case cases[] = {
        {"FILS without PFRC", testsupport::MakeFils({{"n", nodes}}), {}},
        {"FILS without PFNC", testsupport::MakeFils({{"r", resources}}), {}},
        {"PFNC without second", nodes, {}},
        {"second not PFRC", nodes, nodes},
        {"root not a table", resources, nodes},
        {"wrong magic", nodes, badMagic},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ArenaImage root(c.root);
        std::unique_ptr<ArenaImage> second = c.second.empty() ? nullptr : std::make_unique<ArenaImage>(c.second);
        QmxQdtDataControl checked(Root(root), root.size(), second ? Root(*second) : nullptr,
                                  second ? second->size() : 0);
        EXPECT_TRUE(checked.IsFailed());
        EXPECT_EQ(checked.GetNodeCount(), 0u);
        EXPECT_EQ(checked.GetResourceCount(), 0u);
        // The constructor that takes no sizes has to refuse the same input as the one that does.
        QmxQdtDataControl trusted(Root(root), second ? Root(*second) : nullptr);
        EXPECT_TRUE(trusted.IsFailed());
    }
    EXPECT_EQ(f.Live(), 0u);
    EXPECT_NE(log.Text().find("no valid node and resource tables"), std::string::npos);
}

// Damage to a scene data set: each case edits the valid "FILS" image.
struct Damage {
    const char* name;
    // The two offsets are where the node and resource tables start inside the "FILS" image, so an
    // edit can address its table directly.
    void (*apply)(std::vector<uint8_t>& fils, uint32_t pfnc, uint32_t pfrc);
    // A piece of the log text expected for this damage, so a case passes only when the right check
    // refused it.
    const char* message;
};

// Walks the file headers by their own words: 20 in the outer header gives the first file, 24 in a
// file header the step to the next, and 8 the step to its contents. For n = 2 it takes two steps
// and lands on the resource table. It has no bounds checks, so call it only on undamaged bytes.
uint32_t FirstChunkOfFile(const std::vector<uint8_t>& fils, int n) {
    uint32_t at = testsupport::ReadWord(fils, 20);
    for (int i = 0; i < n; ++i) at += testsupport::ReadWord(fils, at + 24);
    return at + testsupport::ReadWord(fils, at + 8);
}

TEST(QmxQdtDataControl, DamagedSetsAreRefusedAndLeftAsTheyCame) {
    ControlFixture f;
    const std::vector<uint8_t> valid = SceneFils(TwoTrees(), ThreeResources());
    // Measured once on the valid set. The edits below overwrite words or bytes without changing
    // the length, so the offsets hold for every copy.
    const uint32_t pfnc = FirstChunkOfFile(valid, 0), pfrc = FirstChunkOfFile(valid, 2);
    using testsupport::WriteWord;
    // Offsets are built in layers: 32 for the chunk header, then 16 for the node table's own
    // header or 12 for the resource table's, then 96 for each node record. The item count is thus
    // at 32 + 16 + 3 * 96 + 12 = 348 from the node table's start, the fourth word of the first
    // essence record.
    const Damage cases[] = {
        {"PFRC header past the end", [](auto& b, uint32_t, uint32_t r) { WriteWord(b, r + 4, 0x00FFFFF0u); },
         "runs past the end"},
        {"FILE past the end", [](auto& b, uint32_t, uint32_t) { WriteWord(b, 48 + 4, 0x7FFFFFF0u); }, "runs past the end"},
        {"fix-up outside its block",
         [](auto& b, uint32_t, uint32_t r) {
             // The fix-up block starts where the body ends: chunk start plus header size plus body
             // size, 32 + 48 = 80 in kHandPfrc. Its first entry is 36 bytes further on, after a
             // 32-byte header and the length word.
             const uint32_t pof = r + testsupport::ReadWord(b, r + 8) + testsupport::ReadWord(b, r + 4);
             b[pof + 36] = 0x7F;
         },
         "outside its chunk"},
        {"fix-up on the node table's size word",
         [](auto& b, uint32_t n, uint32_t) { b[n + testsupport::ReadWord(b, n + 8) + testsupport::ReadWord(b, n + 4) + 36] = 0x41; },
         "inside the chunk header"},
        {"resource fix-up named twice",
         [](auto& b, uint32_t, uint32_t r) { b[r + testsupport::ReadWord(b, r + 8) + testsupport::ReadWord(b, r + 4) + 37] = 0x40; },
         "past the one before"},
        {"node count too large", [](auto& b, uint32_t n, uint32_t) { WriteWord(b, n + 32 + 12, 100000); },
         "node records run past"},
        {"resource count too large", [](auto& b, uint32_t, uint32_t r) { WriteWord(b, r + 32 + 8, 0x10000000u); },
         "resource entries run past"},
        {"item count too large",
         [](auto& b, uint32_t n, uint32_t) {
             // The first essence record follows the three node records.
             WriteWord(b, n + 32 + 16 + 3 * 96 + 12, 0x20000000u);
         },
         "items at"},
        {"resource size too large", [](auto& b, uint32_t, uint32_t r) { WriteWord(b, r + 32 + 12 + 4, 0x01000000u); },
         "runs past the block"},
        {"resource entries over their table's header",
         [](auto& b, uint32_t, uint32_t r) { WriteWord(b, r + 32 + 4, testsupport::ReadWord(b, r + 32 + 4) - 12); },
         "resource entries lie outside their table's chunk or over its header"},
        {"resource data read from the entries",
         [](auto& b, uint32_t, uint32_t r) { WriteWord(b, r + 32 + 12, testsupport::ReadWord(b, r + 32 + 4)); },
         "data or name of resource 0 overlaps the resource entries"},
        {"child loops to its parent",
         [](auto& b, uint32_t n, uint32_t) {
             // Record 0 becomes its own child.
             WriteWord(b, n + 32 + 16 + 80, testsupport::ReadWord(b, n + 32 + 4));
         },
         "loop"},
    };
    for (const Damage& d : cases) {
        SCOPED_TRACE(d.name);
        // Each case starts from a new copy, so damage does not pile up and the message can be
        // traced to a single edit.
        std::vector<uint8_t> bytes = valid;
        d.apply(bytes, pfnc, pfrc);
        ArenaImage image(bytes);
        testsupport::LogCapture log;
        QmxQdtDataControl control(Root(image), image.size(), nullptr, 0);
        EXPECT_TRUE(control.IsFailed());
        // Equality here means the checks all ran before the first offset was turned into a
        // pointer; a set refused halfway through would show changed words.
        EXPECT_EQ(image.bytes(), bytes);  // nothing relocated
        EXPECT_NE(log.Text().find(d.message), std::string::npos) << log.Text();
        EXPECT_EQ(f.Live(), 0u);
    }
    // Cut short inside the resource table's file.
    const std::vector<uint8_t> cut(valid.begin(), valid.begin() + pfrc + 40);
    ArenaImage image(cut);
    testsupport::LogCapture log;
    QmxQdtDataControl control(Root(image), image.size(), nullptr, 0);
    EXPECT_TRUE(control.IsFailed());
    EXPECT_EQ(image.bytes(), cut);
    EXPECT_NE(log.Text().find("past the end"), std::string::npos) << log.Text();
}

TEST(QmxQdtDataControl, SeededDamageNeverCrashes) {
    ControlFixture f;
    const std::vector<uint8_t> validBytes = SceneFils(TwoTrees(), ThreeResources());
    const std::string valid(validBytes.begin(), validBytes.end());
    // A fixed seed gives the same 300 inputs on every run, so a failing round can be repeated.
    testsupport::SeededMutator mutator(1231);
    testsupport::LogCapture log;
    int refused = 0;
    for (int round = 0; round < 300; ++round) {
        const std::string damaged = mutator.Damage(valid, 6, 0, round % 4 == 0);
        const std::vector<uint8_t> bytes(damaged.begin(), damaged.end());
        // The damage can shorten the data. Fewer than 32 bytes cannot hold the chunk header that
        // Root hands to the control.
        if (bytes.size() < 32) continue;
        ArenaImage image(bytes);
        QmxQdtDataControl control(Root(image), image.size(), nullptr, 0);
        // Some damage leaves a set that still loads, and that is accepted. Only a refusal carries
        // a promise: the bytes are as they came.
        if (control.IsFailed()) {
            ++refused;
            EXPECT_EQ(image.bytes(), bytes);
        }
    }
    // Without this the test would pass even if the mutator changed nothing.
    EXPECT_GT(refused, 0);
    EXPECT_EQ(f.Live(), 0u);
}

TEST(QmxQdtDataControl, TreeNamesComeFromTheNameTableOrTheDataId) {
    ControlFixture f;
    std::vector<SceneNode> trees = TwoTrees();
    // With no name table the name is the data id in decimal, so this tree is called "-42" and the
    // first one, whose id is left alone, "0".
    trees[1].base.dataId = -42;
    {
        ArenaImage image(SceneFils(trees, ThreeResources()));
        QmxQdtDataControl control(Root(image), image.size(), nullptr, 0);
        ASSERT_FALSE(control.IsFailed());
        EXPECT_STREQ(control.GetTreeName(0), "0");
        EXPECT_STREQ(control.GetTreeName(1), "-42");
        EXPECT_EQ(control.GetTreeName(2), nullptr);
        // The result is the record's index among the top-level records, or -1 for a child or a
        // null pointer.
        EXPECT_EQ(control.FindTopLevel(control.GetNode(1)), 1);
        EXPECT_EQ(control.FindTopLevel(control.GetNode(0)->child.get()), -1);  // not a top-level record
        EXPECT_EQ(control.FindTopLevel(nullptr), -1);
    }
    // A table naming the first tree only: the second keeps its data id.
    trees[0].treeName = "smoke";
    const std::vector<uint8_t> named = SceneFils(trees, ThreeResources());
    {
        ArenaImage image(named);
        QmxQdtDataControl control(Root(image), image.size(), nullptr, 0);
        ASSERT_FALSE(control.IsFailed());
        EXPECT_STREQ(control.GetTreeName(0), "smoke");
        EXPECT_STREQ(control.GetTreeName(1), "-42");
    }
    // A name table that starts in the block's last word but needs two is refused, the bytes left
    // as they came.
    {
        std::vector<uint8_t> bytes = named;
        const uint32_t pfnc = FirstChunkOfFile(bytes, 0);
        // The third word of the table holds the name table's offset, counted from the node table's
        // start, hence the subtraction of pfnc. Ending 4 bytes short of the image leaves room for
        // one word, while two trees need 8 bytes.
        testsupport::WriteWord(bytes, pfnc + 32 + 8, static_cast<uint32_t>(bytes.size() - pfnc - 4));
        ArenaImage image(bytes);
        testsupport::LogCapture log;
        QmxQdtDataControl control(Root(image), image.size(), nullptr, 0);
        EXPECT_TRUE(control.IsFailed());
        EXPECT_EQ(image.bytes(), bytes);
        EXPECT_NE(log.Text().find("names of 2 trees run past"), std::string::npos) << log.Text();
    }
    // Damaged copies of the named set are refused or bound with names inside the block.
    const std::string valid(named.begin(), named.end());
    testsupport::SeededMutator mutator(977);
    testsupport::LogCapture log;
    for (int round = 0; round < 200; ++round) {
        const std::string damaged = mutator.Damage(valid, 4, 0, round % 5 == 0);
        if (damaged.size() < 32) continue;
        const std::vector<uint8_t> bytes(damaged.begin(), damaged.end());
        ArenaImage image(bytes);
        QmxQdtDataControl control(Root(image), image.size(), nullptr, 0);
        if (control.IsFailed()) {
            EXPECT_EQ(image.bytes(), bytes) << round;
            continue;
        }
        for (uint32_t i = 0; i < control.GetNodeCount(); ++i) {
            const char* name = control.GetTreeName(i);
            ASSERT_NE(name, nullptr);
            const auto* at = reinterpret_cast<const uint8_t*>(name);
            // Tells the two sources of a name apart by address: text inside the image, or the id
            // text kept elsewhere.
            const bool own = at >= image.data() && at < image.data() + image.size();
            // The longest 32-bit id text is "-2147483648", 11 characters. The test on own comes
            // first, so strlen is not run on a name in the block, whose end is checked below.
            ASSERT_TRUE(own || std::strlen(name) < 12) << round;  // in the block, or the id text
            if (own) {
                // The terminator must lie before the image ends, or a reader of the name would run
                // out of the block.
                EXPECT_NE(std::memchr(at, 0, image.data() + image.size() - at), nullptr) << round;
            }
        }
    }
    EXPECT_EQ(f.Live(), 0u);
}

TEST(QmxQdtDataControl, IsDataChunk) {
    ControlFixture f;
    ArenaImage resources(testsupport::ResourceTableFile(ThreeResources()));
    ArenaImage other(testsupport::MakeFils({}));
    EXPECT_EQ(QmxQdtIsDataChunk(nullptr), 0);
    // A "FILS" wrapper does not count as a data chunk, even though such a file can carry the
    // tables.
    EXPECT_EQ(QmxQdtIsDataChunk(Root(other)), 0);
    EXPECT_EQ(QmxQdtIsDataChunk(Root(resources)), 1);
    EXPECT_EQ(Root(resources)->flags, 1u);
}

}  // namespace

namespace {

// Empties the send buffer and returns the text of its messages in order. Each message is released
// once read, and position carries the scan from one call of FindNext to the next.
std::vector<std::string> SentLines(QmxPontel& link) {
    std::vector<std::string> lines;
    int32_t position = 0;
    while (QmxMessageBlock* m = link.GetSendBuffer()->FindNext(3, &position)) {
        EXPECT_EQ(m->GetCode(), QMX_MSG_LOG_LINE);
        QmVariant text(m->GetValue(1));
        // The text is copied into a std::string here because the message is released on the next
        // line and the variant ends with the loop pass.
        lines.emplace_back(text.GetString());
        link.GetSendBuffer()->Release(m);
    }
    return lines;
}

TEST(QmxQdtDataControl, DumpGoesToTheToolLink) {
    ControlFixture f;
    std::vector<SceneNode> nodes = {SceneNode{2, {{kTexture, {{0, 10}}}}, {}}};
    ArenaImage image(SceneFils(nodes, {{"a", "a.dds", {1, 2, 3, 4}}}));
    QmxQdtDataControl control(Root(image), image.size(), nullptr, 0);
    ASSERT_FALSE(control.IsFailed());
    control.Dump();  // no environment: nothing is sent, nothing breaks
    g_QmxEnv = new QmxEnv();
    auto* link = new QmxPontel(64, 1);
    g_QmxEnv->SetLink(link);
    uint8_t grouped[6] = {};
    // Gives the resource a variant in group 2, so the dump has a group section to print as well as
    // the normal one.
    ASSERT_EQ(control.AddGroupData(2, 10, grouped, 6), 1);
    control.Dump();
    const std::vector<std::string> lines = SentLines(*link);
    char address[32];
    // The dump shows the data's arena offset as eight hex digits. That value is known only at run
    // time, so this expected line is formatted here with the same conversion.
    std::snprintf(address, sizeof address, "      Data Addr : 0x%08x", arena::OffsetOf(grouped));
    // The values lead back to the setup: size 4 from the four data bytes, id 10 from the item,
    // group 2 and size 6 from AddGroupData. A message holding just a line break closes the
    // resource.
    const std::vector<std::string> expected = {
        "Resource No : 0", "  Normal Resource Info.", "    File Name : a.dds", "    File Size : 4",
        "    Resource Id : 10", "  Virtual Resource Info.", "    - none.", "  Virtual Group Resource Info.",
        "    Group Id : 2", address, "      Data Size : 6", "\n",
    };
    EXPECT_EQ(lines, expected);
    // The link is detached before it is deleted, so the environment does not hold a dead pointer.
    // The global is cleared last, because the control is destroyed after this and later tests
    // start without an environment.
    g_QmxEnv->SetLink(nullptr);
    link->DeleteThis(1);
    g_QmxEnv->DeleteThis(1);
    g_QmxEnv = nullptr;
}

}  // namespace
