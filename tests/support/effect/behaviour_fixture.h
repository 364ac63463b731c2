// Shared set-up of the behaviour tests: one-node data sets whose node carries behaviour lists and
// parameter blocks (written with the chunk writer), played on the real node base with a core;
// the started runtime with the built-in types registered; the environment camera at a known place.
//
// The data set: a tree root (data id 1, root core) whose core makes the behaviour node (data
// id 2, a logging node with a forester core) in the first frame. The behaviour node's list 0
// holds `behaviours`; its pre and post lists the others. Blocks follow the node records, in
// the node table chunk, under their labels.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "effect/behaviour/qmx_momentum.h"
#include "effect/core/qmx_qdt_data_control.h"
#include "effect/scene/qdt_root.h"
#include "datakit/chunk_writer.h"
#include "support/effect/effect_heap.h"
#include "support/effect/logging_node.h"
#include "datakit/scene_data_writer.h"

namespace testsupport {

// A parameter block or record array: 32-bit words, some of them pointers to other labels.
class MomBlock {
public:
    explicit MomBlock(std::string label) : m_Label(std::move(label)) {}
    MomBlock& Int(int32_t value);
    MomBlock& Float(float value);
    MomBlock& Vec(float x, float y, float z, float w = 0.0f);
    // A pointer word; "" is null.
    MomBlock& Ptr(const std::string& label);
    // Raw text with its terminating zero, padded to a word.
    MomBlock& Text(const std::string& text);
    // Raw bytes, padded to a word.
    MomBlock& Bytes(const std::vector<uint8_t>& bytes);
    const std::string& Label() const { return m_Label; }
    void WriteTo(ChunkBody& body) const;
    uint32_t Size() const { return static_cast<uint32_t>(m_Bytes.size()); }

private:
    std::string m_Label;
    std::vector<uint8_t> m_Bytes;
    std::vector<std::pair<uint32_t, std::string>> m_Pointers;
};

struct MomSetDesc {
    std::vector<SceneMomRef> behaviours;
    std::vector<SceneMomRef> pre;
    std::vector<SceneMomRef> post;
    std::vector<MomBlock> blocks;
    std::vector<SceneEssence> essences;
    int32_t anchorArgument = 0;
    // No core on the behaviour node (it then makes no behaviour instances).
    bool withoutCore = false;
    // Copies of the behaviour node made together (sibling count and numbers).
    int32_t copies = 1;
    // The behaviour node's record flag word besides the scheduled flag.
    uint32_t nodeFlags = 0;
    // The resource table; empty: one small texture-named resource.
    std::vector<SceneResource> resources;
};

// The data set as a "FILS" file with the node and resource tables.
std::vector<uint8_t> MomSetBytes(const MomSetDesc& desc);

// A behaviour header of the type with parameters under `label` (starting at once, never ending).
SceneMomRef MomRef(uint32_t type, const std::string& label, int32_t id = 1, int32_t hint = -1);

inline QmxMatrix MomIdentity() {
    QmxMatrix m{};
    for (int i = 0; i < 4; ++i) m.m[i][i] = 1.0f;
    return m;
}

struct MomDeleter {
    void operator()(QmxMomentum* behaviour) const { delete behaviour; }
};
using MomPtr = std::unique_ptr<QmxMomentum, MomDeleter>;

// What one Apply left: the output matrix and flag, and the node's world matrix after it.
struct MomApplied {
    QmxMatrix output;
    int32_t flag;
    QmxMatrix world;
};

class BehaviourTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Binds the set (checked) and makes its tree; plays the first frame, in which the root's core
    // makes the behaviour node. False when the set or its tree is refused.
    bool Play(const MomSetDesc& desc);
    bool PlayBytes(const std::vector<uint8_t>& bytes);
    // Plays 300 seeded damaged copies of a valid set (bytes overwritten, every fifth also cut),
    // four frames each; answers how many were accepted.
    int PlayDamagedCopies(const std::vector<uint8_t>& validBytes, uint32_t seed);
    // One frame of the passes.
    void Frame();
    void Frames(int count) {
        for (int i = 0; i < count; ++i) Frame();
    }
    // The behaviour node (null before it is made).
    LoggingNode* Node() const;
    // Copy n of the behaviour node in the tree's child order (null when there are fewer).
    LoggingNode* Copy(int32_t n) const;
    // The live instance of main-list entry i; null when there is none.
    QmxMomentum* Main(int32_t i) const;
    // A fresh instance made by the registered factory from main-list record i of the behaviour
    // node (null when the type has no factory); the caller owns it.
    MomPtr Make(int32_t i) const;
    // Plays a set whose node holds one record of the type (parameters under `label`, never
    // started by the list itself) with the blocks and essences, and makes a fresh instance of it.
    MomPtr MakeAlone(uint32_t type, const std::string& label, const std::vector<MomBlock>& blocks,
                     const std::vector<SceneEssence>& essences = {}, int32_t hint = -1,
                     int32_t anchorArgument = 0);
    // One ApplyIfValid on the behaviour node, its world matrix first set to `world`.
    MomApplied Step(QmxMomentum* behaviour, const QmxMatrix& world = MomIdentity()) const;
    // The camera of the environment at eye looking at target (up +Y), view matrix copied.
    static void PlaceCamera(const QmxVector& eye, const QmxVector& target, int32_t roll = 0);
    // Lines the runtime logged (QmxLogPrintf) and reports of missing types since set-up.
    std::string Logged() const;

    std::unique_ptr<EffectHeap> heap;
    NodeLog log;
    std::vector<std::string> reports;
    std::unique_ptr<ArenaImage> image;
    QmxQdtDataControl* control = nullptr;
    std::unique_ptr<QdtRoot> top;
    // Runs in the node's Update after its behaviours (sees the world matrix of the frame).
    std::vector<QmxMatrix> worldAfterUpdate;
};

}  // namespace testsupport
