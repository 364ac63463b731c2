#include "support/effect/essence_scene.h"

#include <random>
#include <stdexcept>

#include <gtest/gtest.h>

#include "effect/core/qmx_chunk.h"
#include "effect/core/qmx_qdt_data_control.h"
#include "effect/core/qmx_qdt_layout.h"

namespace testsupport {

namespace {

struct Written {
    std::vector<uint8_t> bytes;
    ChunkBody body;
    uint32_t bodyAt = 0;  // file offset of the node table's body
    uint32_t blocksAt = 0;
    uint32_t blocksEnd = 0;
};

Written WriteNodeScene(const SceneNode& node, const BlockWriter& blocks,
                       const std::vector<SceneResource>& resources) {
    ChunkFileWriter nodes(16);
    ChunkSpec& table = AddNodeTable(nodes, {node});
    const uint32_t before = table.body.Size();
    if (blocks) blocks(table.body);
    const uint32_t after = table.body.Size();
    const std::vector<uint8_t> nodeFile = nodes.Bytes();
    Written w;
    w.bytes = MakeFils({{"nodes.pfn", nodeFile}, {"res.pfr", ResourceTableFile(resources)}});
    w.body = table.body;
    // "FILS" names its first "FILE" chunk by its child offset; the node table file is its data.
    const uint32_t file = ReadWord(w.bytes, 20);
    w.bodyAt = file + ReadWord(w.bytes, file + 8) + ReadWord(nodeFile, 8);
    w.blocksAt = w.bodyAt + before;
    w.blocksEnd = w.bodyAt + after;
    return w;
}

Written WriteScene(const std::vector<SceneEssence>& essences, const BlockWriter& blocks,
                   const std::vector<SceneResource>& resources) {
    SceneNode node;
    node.essences = essences;
    return WriteNodeScene(node, blocks, resources);
}

}  // namespace

std::vector<uint8_t> NodeSceneBytes(const SceneNode& node, const BlockWriter& blocks,
                                    const std::vector<SceneResource>& resources) {
    return WriteNodeScene(node, blocks, resources).bytes;
}

std::vector<uint8_t> EssenceSceneBytes(const std::vector<SceneEssence>& essences, const BlockWriter& blocks,
                                       const std::vector<SceneResource>& resources, uint32_t* blocksAt,
                                       uint32_t* blocksEnd) {
    Written w = WriteScene(essences, blocks, resources);
    if (blocksAt != nullptr) *blocksAt = w.blocksAt;
    if (blocksEnd != nullptr) *blocksEnd = w.blocksEnd;
    return w.bytes;
}

EssenceScene::EssenceScene(const std::vector<SceneEssence>& essences, const BlockWriter& blocks,
                           const std::vector<SceneResource>& resources) {
    Written w = WriteScene(essences, blocks, resources);
    m_Body = std::make_unique<ChunkBody>(w.body);
    m_BodyAt = w.bodyAt;
    Bind(w.bytes);
}

EssenceScene::EssenceScene(const SceneNode& node, const BlockWriter& blocks,
                           const std::vector<SceneResource>& resources) {
    Written w = WriteNodeScene(node, blocks, resources);
    m_Body = std::make_unique<ChunkBody>(w.body);
    m_BodyAt = w.bodyAt;
    Bind(w.bytes);
}

EssenceScene::EssenceScene(const std::vector<uint8_t>& bytes) {
    Bind(bytes);
}

void EssenceScene::Bind(const std::vector<uint8_t>& bytes) {
    m_Image = std::make_unique<ArenaImage>(bytes);
    m_Control = new QmxQdtDataControl(m_Image->at<QmxChunkHeader>(0), m_Image->size(), nullptr, 0);
}

EssenceScene::~EssenceScene() {
    if (m_Control != nullptr) m_Control->DeleteThis(1);
}

const QmxQdtEssenceRecord* EssenceScene::Record(size_t i) const {
    const QmxNodeRecord* node = m_Control->GetNode(0);
    if (node == nullptr) return nullptr;
    const QmxQdtEssenceRecord* record = node->essences.get();
    for (; record != nullptr && i > 0; --i) record = record->next.get();
    return record;
}

uint8_t* EssenceScene::BodyAt(const std::string& label) const {
    if (m_Body == nullptr) throw std::logic_error("no labels for bytes given as they are");
    return m_Image->data() + m_BodyAt + m_Body->LabelOffset(label);
}

int PlayDamagedWords(const std::vector<uint8_t>& bytes, uint32_t seed, int rounds,
                     const std::function<std::vector<uint32_t*>(EssenceScene&)>& words,
                     const std::function<bool(EssenceScene&)>& run) {
    std::mt19937 random(seed);
    int made = 0;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(round);
        if (round % 3 == 2) {
            const size_t length = random() % bytes.size();
            EssenceScene scene(std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(length)));
            if (!scene.Control()->IsFailed()) made += run(scene) ? 1 : 0;
            continue;
        }
        EssenceScene scene(bytes);
        EXPECT_FALSE(scene.Control()->IsFailed());
        if (scene.Control()->IsFailed()) return made;
        const std::vector<uint32_t*> targets = words(scene);
        if (targets.empty()) return made;
        for (int k = 0; k < 3; ++k) {
            uint32_t* w = targets[random() % targets.size()];
            *w = round % 3 == 0 ? uint32_t(random()) : *w ^ (1u << (random() % 32));
        }
        made += run(scene) ? 1 : 0;
    }
    return made;
}

}  // namespace testsupport
