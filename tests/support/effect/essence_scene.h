// A scene data set for essence tests: one node whose essences carry parameter blocks, written
// with the chunk-file writer and bound by a checked data control, so the essences read their
// blocks in place from relocated data.
//
// Usage:
//   EssenceScene s({{102, {}, "vertices"}}, [](ChunkBody& b) {
//       b.Label("vertices"); b.Word(1); b.Pointer("v0"); b.Label("v0"); ...
//   });
//   EscVertex vertex(s.Control(), s.Record(0));
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "datakit/chunk_writer.h"
#include "datakit/scene_data_writer.h"

class QmxQdtDataControl;
struct QmxQdtEssenceRecord;

namespace testsupport {

using BlockWriter = std::function<void(ChunkBody&)>;

// The "FILS" bytes of a node holding the essences (parameter blocks appended by `blocks` to the
// node table's body) and a resource table of the resources.
// blocksAt and blocksEnd, when given, receive the file offsets of what `blocks` wrote.
std::vector<uint8_t> EssenceSceneBytes(const std::vector<SceneEssence>& essences, const BlockWriter& blocks,
                                       const std::vector<SceneResource>& resources = {}, uint32_t* blocksAt = nullptr,
                                       uint32_t* blocksEnd = nullptr);

// The same for a whole node (its essences, node-base words and type record).
std::vector<uint8_t> NodeSceneBytes(const SceneNode& node, const BlockWriter& blocks,
                                    const std::vector<SceneResource>& resources = {});

class EssenceScene {
public:
    EssenceScene(const std::vector<SceneEssence>& essences, const BlockWriter& blocks,
                 const std::vector<SceneResource>& resources = {});
    // A whole node: its essences, node-base words (behaviour lists among them) and type record.
    EssenceScene(const SceneNode& node, const BlockWriter& blocks, const std::vector<SceneResource>& resources = {});
    // Binds given bytes (damaged copies, for instance).
    explicit EssenceScene(const std::vector<uint8_t>& bytes);
    ~EssenceScene();
    EssenceScene(const EssenceScene&) = delete;
    EssenceScene& operator=(const EssenceScene&) = delete;

    QmxQdtDataControl* Control() const { return m_Control; }
    const ArenaImage* Image() const { return m_Image.get(); }
    // Essence record i of the node (null past the chain or when the set was refused).
    const QmxQdtEssenceRecord* Record(size_t i) const;
    // Address of a label of the node table's body in the bound image.
    template <class T>
    T* At(const std::string& label) const {
        return reinterpret_cast<T*>(BodyAt(label));
    }

private:
    void Bind(const std::vector<uint8_t>& bytes);
    uint8_t* BodyAt(const std::string& label) const;

    std::unique_ptr<ArenaImage> m_Image;
    QmxQdtDataControl* m_Control = nullptr;
    std::unique_ptr<ChunkBody> m_Body;  // the node table's body as written, for its labels
    uint32_t m_BodyAt = 0;
};

// Plays damaged copies of one valid set: every third round a truncated copy (refused by the data
// control or handed to `run`), the other rounds the whole set with three of the words `words`
// picks out overwritten (a random word, or one bit flipped). Asserts that the valid set binds;
// answers how many copies `run` accepted.
int PlayDamagedWords(const std::vector<uint8_t>& bytes, uint32_t seed, int rounds,
                     const std::function<std::vector<uint32_t*>(EssenceScene&)>& words,
                     const std::function<bool(EssenceScene&)>& run);

}  // namespace testsupport
