// Damaged and truncated copies of data sets holding line, locus belt, locus flag and thunder nodes
// (with the key arrays their records point to): the checked tree walk refuses records and key
// arrays outside the data, and nodes made from damaged records either fail or run a few frames
// without reading or writing outside their buffers.
#include <cstring>
#include <vector>

#include "strand_fixture.h"
#include "effect/scene/qdt_line.h"
#include "effect/scene/qdt_locus_belt.h"
#include "effect/scene/qdt_locus_flag.h"
#include "effect/scene/qdt_root.h"
#include "effect/scene/qdt_thunder.h"
#include "effect/scene/qmx_qdt_dispatcher.h"
#include "support/effect/essence_scene.h"

namespace {

// One node kind as raw words, so that the same code can build, cut and damage every case without
// knowing its record type.
struct StrandMutationCase {
    const char* what;
    uint32_t type;
    std::vector<uint32_t> words;
    std::vector<uint32_t> keys;  // the key array behind the type record's word 1; empty: none
};

// Builds one valid set for each node kind and variant. Word 1 of a record with keys is left zero
// here and is filled with the key array's place by Bytes.
std::vector<StrandMutationCase> StrandMutationCases() {
    _qdtLineInfo line{};
    // Has to agree with the key list given for the line below: two keys of two words each, a float
    // and a colour.
    line.colorKeyCount = 2;
    line.points = 4;
    line.emitterShape = 3;
    line.box[0] = line.box[1] = line.box[2] = 1.0f;
    line.width = 1.0f;
    line.emissionTime = -1.0f;
    line.interval = 0.0f;
    line.strandsPerEmission = 2;
    line.life = 2.0f;
    line.velocityMax[0] = 1.0f;
    line.colorLoop = 1;
    const float half = 0.5f;
    uint32_t halfBits;
    // Copies the bits, as the key array is stored as words and a cast would convert 0.5 to 0.
    std::memcpy(&halfBits, &half, 4);
    // Filled by position, so a change in the order of the struct's members would silently change
    // what these cases test.
    _qdtLocusBeltInfo belt{1, 1, 6, 4, 2.0f, 0.5f, 255, 0, 1.0f, 0.5f, 1, 1};
    _qdtLocusBeltInfo linear{0, 0, 5, 4, 2.0f, 0.5f, 255, 0, 1.0f, 0.0f, 0, 0};
    _qdtLocusFlagInfo flag{};
    flag.interpolation = 1;
    flag.historyLength = 5;
    flag.segments = 4;
    flag.headAlpha = 255;
    flag.textureLength = 1.0f;
    flag.edgeA = {2, 0, 0, -1, 2, 1.0f, {0.0f, 1.0f, 0.0f}, 0, 0xFFFF0000u};
    flag.edgeB = {0, 0, 0, -1, 1, 1.0f, {0.0f, -1.0f, 0.0f}, 0, 0xFF0000FFu};
    _qdtThunderInfo thunder{};
    // Must match the number of keys that the loop below appends.
    thunder.keyCount = 3;
    thunder.segments = 6;
    thunder.flickerInterval = 1.0f;
    thunder.width = 2.0f;
    thunder.jitter = 1.0f;
    thunder.textureRepeat = 1.0f;
    thunder.growTime = 2.0f;
    thunder.holdTime = 1.0f;
    thunder.shrinkTime = 1.0f;
    // Copied once the other fields are set, so the two thunder cases differ in interpolation
    // alone.
    _qdtThunderInfo spline = thunder;
    spline.interpolation = 1;
    std::vector<uint32_t> thunderKeys;
    for (int k = 0; k < 3; ++k) {
        _qdtThunderKey key{};
        key.boundA[0] = float(k) * 5.0f;
        key.boundB[1] = 1.0f;
        // The middle key refers to 0 and the outer ones hold -1, so both kinds of reference are
        // walked in one record.
        key.referenceId = k == 1 ? 0 : -1;
        key.partIndex = -1;
        key.colourA = 0xFFFFFFFFu;
        key.widthFactor = 1.0f;
        key.widthFactorMin = 0.5f;
        const auto w = strandtest::Words(key);
        thunderKeys.insert(thunderKeys.end(), w.begin(), w.end());
    }
    return {
        {"line", QMX_NODE_TYPE_LINE, strandtest::Words(line), {halfBits, 0xFF000000u, halfBits, 0xFFFFFFFFu}},
        {"locus belt, spline, space mode 1", QMX_NODE_TYPE_LOCUS_BELT, strandtest::Words(belt), {}},
        {"locus belt, linear", QMX_NODE_TYPE_LOCUS_BELT, strandtest::Words(linear), {}},
        {"locus flag", QMX_NODE_TYPE_LOCUS_FLAG, strandtest::Words(flag), {}},
        {"thunder, linear", QMX_NODE_TYPE_THUNDER, strandtest::Words(thunder), thunderKeys},
        {"thunder, spline", QMX_NODE_TYPE_THUNDER, strandtest::Words(spline), thunderKeys},
    };
}

class StrandMutationTest : public strandtest::StrandNodeTest {
protected:
    void SetUp() override {
        StrandNodeTest::SetUp();
        // The dispatcher has to exist before the types are registered, and RunTree later finds its
        // creation functions through it. A failure here ends SetUp, and the test body is then
        // skipped.
        ASSERT_NE(QmxQdtDispatcher_Create(), nullptr);
        ASSERT_EQ(QmxRegisterNodeTypes(), 1);
        Camera({0.0f, 3.0f, -10.0f}, {0.0f, 0.0f, 0.0f});
    }
    void TearDown() override {
        // Undone in the reverse order of SetUp, ahead of the base fixture.
        QmxQdtDispatcher_Destroy();
        StrandNodeTest::TearDown();
    }
    // Lays out a scene with one node, its material and texture data, and the key array if there is
    // one. The labels tie the essences to the data that the callback writes.
    static std::vector<uint8_t> Bytes(const StrandMutationCase& c) {
        testsupport::SceneNode node;
        node.type = c.type;
        node.essences = {{101, {}, "mat"}, {300, {}, "tex"}};
        node.typeData = c.words;
        return testsupport::NodeSceneBytes(node, [&c](testsupport::ChunkBody& b) {
            b.Label("mat");
            b.Word(0xFFFFFFFFu);
            b.Label("tex");
            for (int i = 0; i < 13; ++i) b.Word(0);
            // Without keys, word 1 is an ordinary field of the record and must not be overwritten.
            if (c.keys.empty()) return;
            // Four bytes into the type record is word 1, the place that the cut-off test and
            // DamageableWords later read the array's offset from.
            b.PointerAt(b.LabelOffset("tdata0") + 4, "keys");
            b.Label("keys");
            for (uint32_t w : c.keys) b.Word(w);
        });
    }
    // The checked walk first; what it accepts is made as a child node and run a few frames, its
    // belt state set to each value on the way. False when refused.
    bool RunTree(testsupport::EssenceScene& scene) {
        QdtRoot root;
        QmxQuimbel* checked =
            root.MakeTreeChecked(scene.Control(), 0, 0, scene.Image()->data(), scene.Image()->size());
        if (checked == nullptr) return false;
        // The checked tree only answers whether the data is acceptable. The node that runs is made
        // separately below, as a child of root.
        delete checked;
        const QmxNodeRecord* record = scene.Control()->GetNode(0);
        const QmxMakeParams child{-1, -1.0f, -1.0f, 1, 0, 0, 0, 0};
        QmxQuimbel* node = QmxQdtDispatcher_Lookup(record->typeId)(&root, scene.Control(), record, &child);
        if (node == nullptr) return false;
        // Each state is set after the frame's draw and so shows in the next frame. The list
        // repeats 1 and returns to 0, which covers staying in a state as well as changing it.
        const int32_t states[] = {0, 1, 1, 3, 2, 0};
        for (int frame = 0; frame < 6; ++frame) {
            // One longer step late in the run makes the node advance by an uneven amount.
            node->SetTimeScale(frame == 4 ? 2.5f : 1.0f);
            node->Update(nullptr);
            node->Draw(nullptr, nullptr, 1);
            node->SetTinyDataS32(0, states[frame]);
        }
        return true;
    }
    // The bound copy's type record and key array, as words that can be damaged in place.
    static std::vector<uint32_t*> DamageableWords(testsupport::EssenceScene& scene, const StrandMutationCase& c) {
        // The pointers lead into the scene's own image, so they are valid only while that scene
        // lives, and writing through them changes what the next walk reads.
        std::vector<uint32_t*> out;
        auto* words =
            const_cast<uint32_t*>(reinterpret_cast<const uint32_t*>(scene.Control()->GetNode(0)->typeData.get()));
        for (size_t i = 0; i < c.words.size(); ++i) out.push_back(words + i);
        if (!c.keys.empty()) {
            // The record holds an offset and not an address, so it is resolved before use. This
            // has to be done while word 1 is still undamaged.
            auto* keys = static_cast<uint32_t*>(arena::AtOffset(words[1]));
            for (size_t i = 0; i < c.keys.size(); ++i) out.push_back(keys + i);
        }
        return out;
    }
};

// Gives the damage tests their footing: each undamaged set must pass the walk and draw something.
TEST_F(StrandMutationTest, ValidSetsMakeWorkingNodesThatDraw) {
    for (const StrandMutationCase& c : StrandMutationCases()) {
        SCOPED_TRACE(c.what);
        testsupport::EssenceScene scene(Bytes(c));
        ASSERT_FALSE(scene.Control()->IsFailed());
        QdtRoot root;
        QmxQuimbel* checked =
            root.MakeTreeChecked(scene.Control(), 0, 0, scene.Image()->data(), scene.Image()->size());
        ASSERT_NE(checked, nullptr);
        delete checked;
        // Drops the draws of the case before, so that every case has to produce its own.
        m_Draws.clear();
        EXPECT_TRUE(RunTree(scene));
        EXPECT_FALSE(m_Draws.empty());
    }
}

// The bytes stay whole and only the size passed to the walk shrinks, so a refusal comes from the
// bounds check and not from changed content.
TEST_F(StrandMutationTest, RecordOrKeyArrayCutOffByTheDataEndIsRefused) {
    for (const StrandMutationCase& c : StrandMutationCases()) {
        SCOPED_TRACE(c.what);
        testsupport::EssenceScene whole(Bytes(c));
        const auto* record = whole.Control()->GetNode(0);
        ASSERT_NE(record, nullptr);
        const auto* base = static_cast<const uint8_t*>(whole.Image()->data());
        const uint64_t typeAt = uint64_t(reinterpret_cast<const uint8_t*>(record->typeData.get()) - base);
        QdtRoot root;
        // The stated end falls one word short of the record's end: a 12-word record at typeAt has
        // 44 of its 48 bytes inside.
        EXPECT_EQ(root.MakeTreeChecked(whole.Control(), 0, 0, whole.Image()->data(), typeAt + 4 * c.words.size() - 4),
                  nullptr);
        if (c.keys.empty()) continue;
        const uint32_t keysOffset = reinterpret_cast<const uint32_t*>(record->typeData.get())[1];
        const uint64_t keysAt = uint64_t(static_cast<const uint8_t*>(arena::AtOffset(keysOffset)) - base);
        // Here the type record fits and only the last word of the key array is outside, so the
        // array needs a check of its own.
        EXPECT_EQ(root.MakeTreeChecked(whole.Control(), 0, 0, whole.Image()->data(), keysAt + 4 * c.keys.size() - 4),
                  nullptr);
        // A key count past the data is refused too.
        auto* words = const_cast<uint32_t*>(reinterpret_cast<const uint32_t*>(record->typeData.get()));
        // Word 0 is the key count. It is changed last because it alters the image that the checks
        // above rely on, and the full size is then passed so that only the count can cause the
        // refusal.
        words[0] = 0x7FFFFFFFu;
        EXPECT_EQ(root.MakeTreeChecked(whole.Control(), 0, 0, whole.Image()->data(), whole.Image()->size()), nullptr);
    }
}

TEST_F(StrandMutationTest, DamagedAndTruncatedCopiesNeverCrash) {
    for (const StrandMutationCase& c : StrandMutationCases()) {
        SCOPED_TRACE(c.what);
        // The first callback names the words that may be damaged and the second plays the result,
        // returning true when a node was made and run.
        const int made = testsupport::PlayDamagedWords(
            Bytes(c), 20261216u, 120, [&c](testsupport::EssenceScene& scene) { return DamageableWords(scene, c); },
            [this](testsupport::EssenceScene& scene) { return RunTree(scene); });
        // If no damaged copy were ever accepted, the frames in RunTree would never run and the
        // test would show nothing about the nodes.
        EXPECT_GT(made, 0);
    }
}

}  // namespace
