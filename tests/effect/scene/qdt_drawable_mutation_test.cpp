// Damaged and truncated copies of data sets holding each drawable node type: the checked tree
// walk refuses type records cut off by the end of the data, and nodes made from damaged records
// either fail or run a few frames without reading or writing outside their buffers.
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "effect_node_fixture.h"
#include "keyed_emitter_fixture.h"
#include "effect/core/qmx_log.h"
#include "effect/scene/qdt_2d_locus_belt.h"
#include "effect/scene/qdt_2d_particle.h"
#include "effect/scene/qdt_2d_primitive.h"
#include "effect/scene/qdt_counter.h"
#include "effect/scene/qdt_drawable.h"
#include "effect/scene/qdt_lens_flare.h"
#include "effect/scene/qdt_multi_primitive.h"
#include "effect/scene/qdt_particle.h"
#include "effect/scene/qdt_particle2_records.h"
#include "effect/scene/qdt_primitive.h"
#include "effect/scene/qdt_root.h"
#include "effect/scene/qdt_solid.h"
#include "effect/scene/qmx_qdt_dispatcher.h"
#include "support/effect/essence_scene.h"

namespace {

// One valid data set for a drawable node. Tests build it with Bytes and then damage the built
// copy, or change the words first. The members are filled by position in MutationCases, so their
// order matters.
struct MutationCase {
    const char* what;
    uint32_t type;
    // The type record as 32-bit words in the order of its info struct. Word indices elsewhere are
    // byte offsets divided by 4, such as 168 / 4 = 42.
    std::vector<uint32_t> words;
    // Words left as they are: a step count or pool size is honoured as given, so a damaged one
    // would only cost time (the emitter's prewarm runs that many steps).
    std::vector<size_t> kept;
    // Type-record words that point into the extra blocks, further essences, and those blocks.
    std::vector<std::pair<size_t, std::string>> pointers = {};
    // Added after the two essences that Bytes gives every set.
    std::vector<testsupport::SceneEssence> essences = {};
    // Writes the labelled blocks that pointers and essences refer to. Left empty, it is skipped.
    std::function<void(testsupport::ChunkBody&)> blocks = {};
};

// The key lists of a keyed emitter's record: two colour keys, a size key, two channels, two
// path keys, two speed keys and one part pair, each block labelled for the record's pointers.
void KeyedListBlocks(testsupport::ChunkBody& b) {
    b.Label("ck");
    // Two colour keys of 7 words each, differing in one float, 5 and then 10.
    for (const float t : {5.0f, 10.0f}) {
        b.Word(4), b.Word(0xFFFF0000u), b.Word(0xFF00FF00u), b.Word(1), b.Float(t), b.Float(20.0f), b.Float(0.0f);
    }
    b.Label("sk");
    // A single size key of 8 words, matching the count of 1 in the record.
    b.Word(4), b.Float(2), b.Float(2), b.Float(0), b.Float(0), b.Float(8), b.Float(16), b.Float(0);
    b.Label("ch");
    for (const uint32_t mode : {0u, 3u}) {
        // Writes two groups of four floats, both 1, 1, 1, 0. With the five words after them a
        // channel takes 13 words.
        for (int i = 0; i < 8; ++i) b.Float(i < 3 || (i >= 4 && i < 7) ? 1.0f : 0.0f);
        b.Word(mode), b.Float(0), b.Word(0), b.Word(2), b.Float(12);
    }
    b.Label("pk");
    for (const uint32_t pause : {0u, 1u}) {
        // Every fourth float is 0, giving 0.5, 0.5, 0.5, 0 twice. A path key is 10 words long.
        for (int i = 0; i < 8; ++i) b.Float(i % 4 == 3 ? 0.0f : 0.5f);
        b.Float(3), b.Word(pause);
    }
    b.Label("spk");
    // Two speed keys of two floats each: 1 and 0, then 0.5 and 10.
    b.Float(1), b.Float(0), b.Float(0.5f), b.Float(10);
    b.Label("pp");
    // The part pair is 11 words: an index word and four floats, the same again with -1 as the
    // index, and a last float.
    b.Word(0);
    for (int i = 0; i < 4; ++i) b.Float(i == 3 ? 0.0f : 1.0f);
    b.Word(uint32_t(-1));
    for (int i = 0; i < 4; ++i) b.Float(i == 3 ? 0.0f : 4.0f);
    b.Float(0.5f);
}

// Gives the word index of each list pointer. The record starts with count and pointer by turns, so
// the pointers sit at the odd words 1 to 9 with their counts just before them. The part pair count
// is word 10 and its pointer word 11. KeyListsRunningPastTheDataAreRefused relies on this layout.
std::vector<std::pair<size_t, std::string>> KeyedPointers(bool pairs) {
    std::vector<std::pair<size_t, std::string>> p = {{1, "ck"}, {3, "sk"}, {5, "ch"}, {7, "pk"}, {9, "spk"}};
    if (pairs) p.push_back({11, "pp"});
    return p;
}

// Two elements of 7 words each, the first float being 0 and then 0.5. The number must agree with
// elementCount in MutationCases.
void WriteFlareElements(testsupport::ChunkBody& b) {
    b.Label("flare_el");
    for (int e = 0; e < 2; ++e) {
        b.Float(0.5f * float(e)), b.Float(16.0f), b.Word(0xFF8040C0u);
        b.Float(0.0f), b.Float(0.0f), b.Float(1.0f), b.Float(1.0f);
    }
}

void WriteMultiVertices(testsupport::ChunkBody& b) {
    b.Label("verts");
    b.Word(4);
    // The pointer names a label that is placed just after it, so the vertices follow their own
    // count and pointer.
    b.Pointer("verts_v");
    b.Label("verts_v");
    // Four vertices of 6 words each, matching the count above; the fourth word steps through 0, 1,
    // 2 and 3.
    for (int i = 0; i < 4; ++i) b.Float(0.0f), b.Float(1.0f), b.Word(0xFFFFFFFFu), b.Float(float(i)), b.Float(2.0f), b.Float(0.0f);
}

// Copies an info struct bit for bit into words. The struct must be plain data with a size
// divisible by 4: the vector has size / 4 elements but the copy takes the full size, so a
// remainder would be written past its end.
template <class Info>
std::vector<uint32_t> WordsOf(const Info& info) {
    std::vector<uint32_t> words(sizeof(Info) / 4);
    std::memcpy(words.data(), &info, sizeof(Info));
    return words;
}

// Builds the whole list afresh on each call, so a test may change its cases freely. The lens flare
// has to stay first, because LensFlareElementsMustLieInsideTheData takes case 0.
std::vector<MutationCase> MutationCases() {
    _qdtPrimitiveInfo primitive{2, 5.0f, 1.0f, 4, 2.0f, 1.0f, 2.0f, -1.0f, 0, 100, 0, 0.0f, 1};
    // The same record with the draw manager switched off, so that both ways of drawing a primitive
    // are covered.
    _qdtPrimitiveInfo fixed = primitive;
    fixed.useDrawManager = 0;
    // Zeroed first, so the fields not set below are 0. The same holds for the other records begun
    // with empty braces.
    _qdtParticleInfo particle{};
    particle.maximumParticles = 16;
    particle.initialEmission = 1;
    particle.burstCount = 3;
    particle.burstCountStart = -1;
    particle.intervalStart = -1.0f;
    particle.width = 1.0f;
    particle.height = -1.0f;
    particle.deathMode = 1;
    particle.limit = 5.0f;
    particle.limitStart = -200000.0f;
    particle.companionCount = 1;
    particle.prewarmSteps = 2;
    _qdt2DParticleInfo flat{};
    flat.maximumParticles = 16;
    flat.burstCount = 3;
    flat.burstCountStart = -1;
    flat.intervalStart = -1.0f;
    flat.width = 4.0f;
    flat.height = -1.0f;
    flat.deathMode = 1;
    flat.limit = 5.0f;
    flat.limitStart = -200000.0f;
    flat.prewarmSteps = 2;
    _qdtParticle2Info keyed = keyedtest::OneParticleInfo<_qdtParticle2Info>(1.0f, -1.0f);
    // Counts and empty pointers by turns: 2 colour, 1 size, 2 channel, 2 path and 2 speed keys.
    // They must match what KeyedListBlocks writes; the pointers are filled in by label when the
    // set is built.
    keyed.keys = {2, {}, 1, {}, 2, {}, 2, {}, 2, {}};
    keyed.partPairCount = 1;
    keyed.emissionShape = 7;
    keyed.shape1 = 0.5f;
    keyed.drawMode = 5;
    keyed.localSpace = 1;
    keyed.depthSort = 1;
    keyed.cellMode = 10;
    _qdt2DParticle2Info keyedFlat = keyedtest::OneParticleInfo<_qdt2DParticle2Info>(4.0f, -1.0f);
    // Both keyed emitters use the same blocks, so they need the same counts.
    keyedFlat.keys = keyed.keys;
    keyedFlat.emissionShape = 3;
    keyedFlat.shape1 = 4.0f;
    // Both: 16 particles, prewarmed, bursts of 3 living 5 frames, cells 2 x 2, one companion.
    const auto common = [](auto& i) {
        i.maximumParticles = 16;
        i.prewarmUpdates = 2;
        i.burstCount = 3;
        i.deathLimit = 5.0f;
        i.cellColumns = 2, i.lastCell = -1, i.framesPerCell = -1.0f;
        i.companionCount = 1;
    };
    common(keyed);
    common(keyedFlat);
    _qdtSolidInfo cylinder{6, QDT_SOLID_CYLINDER, 1.0f, {2.0f}, {5.0f}, 0, 0, 128, 32, 0, 0, 1, 2};
    // The fourth and fifth values are unions. A bare float sets the first member and .i picks the
    // integer, which matters because 6 is stored as 0x00000006 but 6.0f as 0x40C00000.
    _qdtSolidInfo ring{0, QDT_SOLID_RING, 1.0f, {2.0f}, {.i = 6}, 3, 0, 0, 0, 1, 0, 0, 0};
    _qdtSolidInfo shard{6, QDT_SOLID_SHARD, 2.0f, {1.0f}, {2.0f}, 0, 0, 0, 0, 0, -1, 0, 0};
    _qdtSolidInfo sphere{0, QDT_SOLID_SPHERE, 1.0f, {.i = 4}, {.i = 5}, 0, 0, 0, 0, 0, 0, 0, 0};
    _qdt2DPrimitiveInfo quad{3, 10, 20, -5.0f, 40, 30, 0.0f, 0.0f, 1.0f, 1.0f, 50, 60, 70, 80, 0x10, 1, 1};
    _qdtLensFlareInfo flare{};
    flare.elementCount = 2;
    flare.highestAlpha = 255;
    flare.lowestAlpha = 100;
    flare.margin = 30.0f;
    flare.innerRadius = 100.0f;
    flare.innerAlpha = 255;
    flare.outerRadius = 200.0f;
    flare.outerAlpha = 10;
    // Given as words directly. Its vertices come through essence 102 and not through a pointer in
    // the type record, so the key list test passes this case over.
    const std::vector<uint32_t> multi = {2, 0};
    _qdtCounterInfo counter{};
    counter.source = 0;
    counter.initial = 12.5f, counter.maximum = 1000.0f, counter.minimum = -1000.0f, counter.speed = 37.25f;
    counter.decimals = 2;
    counter.glyphWidth = 8.0f, counter.glyphHeight = 12.0f, counter.decimalScale = 0.5f;
    counter.digitMode = 2;
    counter.grouping = 1;
    counter.over = {2, 3, 4, 1, {1, 2, 3}};
    counter.under = {1, -1, -1, 0, {0, 0, 0}};
    _qdt2DLocusBeltInfo belt{0, 6, 3, 8.0f, 2.0f, 255, 10, 2.0f, -0.5f};
    _qdt2DLocusBeltInfo spline{1, 6, 4, 8.0f, 2.0f, 255, 10, 1.0f, -0.5f};
    // The fourth member lists the words to keep intact. For the keyed emitters these are pool size
    // and prewarm count, words 21 and 23, or 17 and 19 in the 2D record. The older two emitters
    // keep the prewarm count alone, so their pool size can be damaged.
    return {
        {"lens flare", QMX_NODE_TYPE_LENS_FLARE, WordsOf(flare), {}, {{1, "flare_el"}}, {}, WriteFlareElements},
        {"multi primitive", QMX_NODE_TYPE_MULTI_PRIMITIVE, multi, {}, {}, {{102, {}, "verts"}}, WriteMultiVertices},
        {"keyed particle", QMX_NODE_TYPE_PARTICLE2, WordsOf(keyed), {84 / 4, 92 / 4}, KeyedPointers(true), {},
         KeyedListBlocks},
        {"keyed 2D particle", QMX_NODE_TYPE_2D_PARTICLE2, WordsOf(keyedFlat), {68 / 4, 76 / 4}, KeyedPointers(false), {},
         KeyedListBlocks},
        {"primitive, draw manager", QMX_NODE_TYPE_PRIMITIVE, WordsOf(primitive), {}},
        {"primitive, static", QMX_NODE_TYPE_PRIMITIVE, WordsOf(fixed), {}},
        {"particle", QMX_NODE_TYPE_PARTICLE, WordsOf(particle), {168 / 4}},
        {"2D particle", QMX_NODE_TYPE_2D_PARTICLE, WordsOf(flat), {60 / 4}},
        {"solid cylinder", QMX_NODE_TYPE_SOLID, WordsOf(cylinder), {}},
        {"solid ring", QMX_NODE_TYPE_SOLID, WordsOf(ring), {}},
        {"solid shard", QMX_NODE_TYPE_SOLID, WordsOf(shard), {}},
        {"solid sphere", QMX_NODE_TYPE_SOLID, WordsOf(sphere), {}},
        {"2D primitive", QMX_NODE_TYPE_2D_PRIMITIVE, WordsOf(quad), {}},
        {"counter", QMX_NODE_TYPE_COUNTER, WordsOf(counter), {}},
        {"2D locus belt", QMX_NODE_TYPE_2D_LOCUS_BELT, WordsOf(belt), {}},
        {"2D locus belt, spline", QMX_NODE_TYPE_2D_LOCUS_BELT, WordsOf(spline), {}},
    };
}

// Fixture whose helpers form a chain: Bytes writes a case as a scene file, the test binds it in an
// EssenceScene, MakeChecked turns it into a node, and RunTree plays that node.
class DrawableMutationTest : public nodetest::EffectNodeTest {
protected:
    void SetUp() override {
        EffectNodeTest::SetUp();
        ASSERT_NE(QmxQdtDispatcher_Create(), nullptr);
        ASSERT_EQ(QmxRegisterNodeTypes(), 1);
    }
    void TearDown() override {
        QmxQdtDispatcher_Destroy();
        EffectNodeTest::TearDown();
    }
    // Writes a scene with one node. Each set gets essence 101 with a one-word block and essence
    // 300 with a block of 13 zero words, and then what the case adds.
    static std::vector<uint8_t> Bytes(const MutationCase& c) {
        testsupport::SceneNode node;
        node.type = c.type;
        node.essences = {{101, {}, "mat"}, {300, {}, "tex"}};
        node.essences.insert(node.essences.end(), c.essences.begin(), c.essences.end());
        node.typeData = c.words;
        node.typePointers = c.pointers;
        return testsupport::NodeSceneBytes(node, [&c](testsupport::ChunkBody& b) {
            b.Label("mat");
            b.Word(0xFFFFFFFFu);
            b.Label("tex");
            for (int i = 0; i < 13; ++i) b.Word(0);
            if (c.blocks) c.blocks(b);
        });
    }
    // The checked walk first; what it accepts is made as a child node (top-level nodes get their
    // essences later, from their cores) and run a few frames. Null when refused.
    static QmxQuimbel* MakeChecked(testsupport::EssenceScene& scene, QdtRoot* root) {
        QmxQuimbel* checked =
            root->MakeTreeChecked(scene.Control(), 0, 0, scene.Image()->data(), scene.Image()->size());
        if (checked == nullptr) return nullptr;
        // The checked tree serves just to show that the data was accepted. It is deleted before
        // the node to be played is made.
        delete checked;
        const QmxNodeRecord* record = scene.Control()->GetNode(0);
        const QmxMakeParams child{-1, -1.0f, -1.0f, 1, 0, 0, 0, 0};
        // Calls the creator directly, without a second check, and with root as parent, so root
        // must stay alive as long as the node is used. A null from the creator looks like a
        // refusal to the callers.
        return QmxQdtDispatcher_Lookup(record->typeId)(root, scene.Control(), record, &child);
    }
    // Returns false when no node was made and true once three frames have run. It does not ask
    // IsFailed, so Update and Draw must also cope with a node whose creation failed.
    bool RunTree(testsupport::EssenceScene& scene) {
        QdtRoot root;
        QmxQuimbel* node = MakeChecked(scene, &root);
        if (node == nullptr) return false;
        for (int frame = 0; frame < 3; ++frame) {
            node->Update(nullptr);
            node->Draw(nullptr, nullptr, 1);
        }
        // Flushes what the frames queued in the global draw manager while root and the node still
        // exist.
        QmxQuimbelDrawManager_FlushGlobal();
        return true;
    }
};

// The baseline for the other tests: undamaged sets are accepted and give working nodes, so a
// refusal elsewhere comes from the damage.
TEST_F(DrawableMutationTest, ValidSetsMakeWorkingNodes) {
    for (const MutationCase& c : MutationCases()) {
        SCOPED_TRACE(c.what);
        testsupport::EssenceScene scene(Bytes(c));
        ASSERT_FALSE(scene.Control()->IsFailed());
        QdtRoot root;
        QmxQuimbel* node = MakeChecked(scene, &root);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->GetType(), c.type);
        EXPECT_FALSE(node->IsFailed());
    }
}

TEST_F(DrawableMutationTest, TypeRecordCutOffByTheDataEndIsRefused) {
    for (const MutationCase& c : MutationCases()) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> bytes = Bytes(c);
        testsupport::EssenceScene whole(bytes);
        const auto* record = whole.Control()->GetNode(0);
        ASSERT_NE(record, nullptr);
        // Binding has turned typeData into an address, so subtracting the start of the image gives
        // back the record's offset in the data.
        const uint64_t typeAt = uint64_t(reinterpret_cast<const uint8_t*>(record->typeData.get()) -
                                         static_cast<const uint8_t*>(whole.Image()->data()));
        // The node table as bound, with the check told the data ends inside the type record.
        QdtRoot root;
        // One word short of the record's end. The multi primitive has 2 words, or 8 bytes, so its
        // data is said to end 4 bytes into the record.
        const uint64_t cut = typeAt + 4 * c.words.size() - 4;
        EXPECT_EQ(root.MakeTreeChecked(whole.Control(), 0, 0, whole.Image()->data(), cut), nullptr);
    }
}

TEST_F(DrawableMutationTest, KeyListsRunningPastTheDataAreRefused) {
    for (const MutationCase& c : MutationCases()) {
        if (c.pointers.empty()) continue;
        SCOPED_TRACE(c.what);
        for (const auto& [word, label] : c.pointers) {
            SCOPED_TRACE(label);
            testsupport::EssenceScene scene(Bytes(c));
            // Points into the bound image, so a changed word is seen by the next walk without
            // building the scene again.
            auto* words = const_cast<uint32_t*>(
                reinterpret_cast<const uint32_t*>(scene.Control()->GetNode(0)->typeData.get()));
            QdtRoot root;
            const uint32_t count = words[word - 1];
            // Far more than the set holds: at 40 bytes a path key, 100000 keys would need
            // 4,000,000 bytes.
            words[word - 1] = 100000;  // the count before the pointer
            EXPECT_EQ(root.MakeTreeChecked(scene.Control(), 0, 0, scene.Image()->data(), scene.Image()->size()), nullptr);
            // All bits set, which is -1 when read as signed and the largest count when read as
            // unsigned. It must be refused either way.
            words[word - 1] = uint32_t(-1);
            EXPECT_EQ(root.MakeTreeChecked(scene.Control(), 0, 0, scene.Image()->data(), scene.Image()->size()), nullptr);
            // With the count put back the same scene is accepted, which shows that the count alone
            // caused both refusals.
            words[word - 1] = count;
            QmxQuimbel* made = root.MakeTreeChecked(scene.Control(), 0, 0, scene.Image()->data(), scene.Image()->size());
            EXPECT_NE(made, nullptr);
            delete made;
        }
    }
}

// Checks two limits on the work done while an emitter is made: one on the steps, and one on steps
// multiplied by pool size.
TEST_F(DrawableMutationTest, PrewarmBeyondItsLimitsIsRefused) {
    // Word indices of the prewarm count and the pool size in each emitter's type record.
    struct Emitter {
        uint32_t type;
        size_t steps, pool;
    };
    const Emitter emitters[] = {{QMX_NODE_TYPE_PARTICLE, 168 / 4, 120 / 4},
                                {QMX_NODE_TYPE_2D_PARTICLE, 60 / 4, 16 / 4},
                                {QMX_NODE_TYPE_PARTICLE2, 92 / 4, 84 / 4},
                                {QMX_NODE_TYPE_2D_PARTICLE2, 76 / 4, 68 / 4}};
    struct Prewarm {
        int32_t steps, pool;
        bool made;
    };
    const int32_t most = static_cast<int32_t>(QDT_MAX_PREWARM_STEPS);
    // The first row is the largest step count allowed. The second is one step over with a pool of
    // 1, so the product is not to blame. The third times 16 is 34359738352, which does not fit in
    // 32 bits. In the last, dividing by 4096, rounding down and adding 1 gives a product just over
    // the update limit.
    const Prewarm prewarms[] = {
        {most, 16, true},
        {most + 1, 1, false},
        {INT32_MAX, 16, false},
        {static_cast<int32_t>(QDT_MAX_PREWARM_UPDATES / 4096) + 1, 4096, false},
    };
    for (const MutationCase& base : MutationCases()) {
        for (const Emitter& e : emitters) {
            if (base.type != e.type) continue;
            for (const Prewarm& p : prewarms) {
                SCOPED_TRACE(std::string(base.what) + " steps " + std::to_string(p.steps) + " pool " +
                             std::to_string(p.pool));
                // A fresh copy for each row, so that changed words do not carry over to the next.
                MutationCase c = base;
                c.words[e.steps] = static_cast<uint32_t>(p.steps);
                c.words[e.pool] = static_cast<uint32_t>(p.pool);
                testsupport::EssenceScene scene(Bytes(c));
                QdtRoot root;
                QmxQuimbel* made =
                    root.MakeTreeChecked(scene.Control(), 0, 0, scene.Image()->data(), scene.Image()->size());
                EXPECT_EQ(made != nullptr, p.made);
                delete made;
            }
        }
    }
}

TEST_F(DrawableMutationTest, LensFlareElementsMustLieInsideTheData) {
    const MutationCase c = MutationCases()[0];
    ASSERT_EQ(c.type, QMX_NODE_TYPE_LENS_FLARE);
    testsupport::EssenceScene whole(Bytes(c));
    ASSERT_FALSE(whole.Control()->IsFailed());
    auto* flare = const_cast<_qdtLensFlareInfo*>(
        reinterpret_cast<const _qdtLensFlareInfo*>(whole.Control()->GetNode(0)->typeData.get()));
    const auto* base = static_cast<const uint8_t*>(whole.Image()->data());
    const uint64_t elementsAt = uint64_t(reinterpret_cast<const uint8_t*>(flare->elements.get()) - base);
    // The first byte after the two elements, counted from the start of the image.
    const uint64_t end = elementsAt + 2 * sizeof(_qdtLensFlareElement);
    ASSERT_LE(end, whole.Image()->size());
    QdtRoot root;
    // The data size is an exclusive limit: ending exactly after the last element is accepted, and
    // 4 bytes less is refused.
    QmxQuimbel* fits = root.MakeTreeChecked(whole.Control(), 0, 0, whole.Image()->data(), end);
    EXPECT_NE(fits, nullptr);
    delete fits;
    EXPECT_EQ(root.MakeTreeChecked(whole.Control(), 0, 0, whole.Image()->data(), end - 4), nullptr);
    // A count whose bytes pass 32 bits, and a negative one.
    for (int32_t count : {0x7FFFFFFF, -1}) {
        // Written into the bound record in place and not put back, since the scene is not used
        // after this loop.
        flare->elementCount = count;
        EXPECT_EQ(root.MakeTreeChecked(whole.Control(), 0, 0, whole.Image()->data(), whole.Image()->size()), nullptr);
    }
}

// Plays many damaged copies of every case. The outcome of a single copy does not matter; reaching
// the end without a crash is the test.
TEST_F(DrawableMutationTest, DamagedAndTruncatedCopiesNeverCrash) {
    for (const MutationCase& c : MutationCases()) {
        SCOPED_TRACE(c.what);
        // The type record's words, but those the case keeps intact.
        const auto damageable = [&c](testsupport::EssenceScene& scene) {
            auto* words = const_cast<uint32_t*>(
                reinterpret_cast<const uint32_t*>(scene.Control()->GetNode(0)->typeData.get()));
            std::vector<uint32_t*> out;
            for (size_t w = 0; w < c.words.size(); ++w) {
                bool kept = false;
                // Compares first and then combines: for the 2D particle, kept holds 60 / 4 = 15,
                // so word 15 is left out and the others are offered for damage.
                for (size_t keep : c.kept) kept |= keep == w;
                if (!kept) out.push_back(words + w);
            }
            return out;
        };
        const int made = testsupport::PlayDamagedWords(Bytes(c), 20261215u, 120, damageable,
                                                       [this](testsupport::EssenceScene& scene) { return RunTree(scene); });
        // At least one copy has to get through, or the update and draw code would not have been
        // exercised at all.
        EXPECT_GT(made, 0);
    }
}

}  // namespace
