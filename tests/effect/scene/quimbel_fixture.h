// Shared set-up of the scene-graph tests: a runtime heap, the started runtime with the root and
// the logging node type registered, and scene data sets bound by a data control.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "effect/core/qmx_chunk.h"
#include "effect/core/qmx_env.h"
#include "effect/core/qmx_qdt_data_control.h"
#include "effect/scene/qdt_mask.h"
#include "effect/scene/qdt_root.h"
#include "effect/scene/qmx_effect_system.h"
#include "effect/scene/qmx_qdt_dispatcher.h"
#include "framework/memory/arena.h"
#include "datakit/chunk_writer.h"
#include "support/effect/effect_heap.h"
#include "support/effect/logging_node.h"
#include "datakit/scene_data_writer.h"
#include "support/ui2d/seeded_mutator.h"

namespace scenetest {

using testsupport::LoggingNode;
using testsupport::SceneNode;

// Reports of the environment (missing types), collected while a fixture runs.
inline std::vector<std::string> g_Reports;
inline void CollectReport(int32_t, const char* message) {
    g_Reports.emplace_back(message);
}

inline std::vector<uint8_t> SceneSet(const std::vector<SceneNode>& nodes) {
    return testsupport::MakeFils(
        {{"nodes.pfn", testsupport::NodeTableFile(nodes)},
         {"res.pfr", testsupport::ResourceTableFile({{"r", "r.dds", {1, 2, 3, 4}}})}});
}

// A scene data set in arena memory, bound with the checked constructor.
struct BoundSet {
    explicit BoundSet(const std::vector<uint8_t>& bytes)
        : image(bytes),
          control(new QmxQdtDataControl(image.at<QmxChunkHeader>(0), image.size(), nullptr, 0)) {}
    explicit BoundSet(const std::vector<SceneNode>& nodes) : BoundSet(SceneSet(nodes)) {}
    ~BoundSet() { delete control; }
    BoundSet(const BoundSet&) = delete;
    BoundSet& operator=(const BoundSet&) = delete;

    // The record of top-level item i, writable for tests that damage it in place.
    QmxNodeRecord* Record(uint32_t i) const {
        return const_cast<QmxNodeRecord*>(reinterpret_cast<const QmxNodeRecord*>(control->GetNode(i)));
    }

    testsupport::ArenaImage image;
    QmxQdtDataControl* control;
};

class SceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(arena::Init());
        heap = std::make_unique<testsupport::EffectHeap>(heapBytes);
        QmxEffectSystem_Start();
        ASSERT_NE(g_QmxEnv, nullptr);
        g_Reports.clear();
        g_QmxEnv->SetMessageCallback(CollectReport);
        ASSERT_EQ(QmxRegisterNodeTypes(), 1);
        ASSERT_EQ(QmxQdtDispatcher::Register(&LoggingNode::Create, &LoggingNode::TypeId), 1);
        LoggingNode::s_Log = &log;
        LoggingNode::s_LogVariant = false;
    }
    void TearDown() override {
        LoggingNode::s_Log = nullptr;
        QmxEffectSystem_End();
        heap.reset();
    }

    // One frame of the passes over a tree, drawing directly.
    static void Frame(QmxQuimbel* top) {
        QmxQuimbel::StartPass(top, nullptr);
        QmxQuimbel::UpdatePass(top, nullptr);
        top->DrawTree(nullptr, nullptr, 1);
        QmxQuimbel::FinishPass(top, nullptr);
        QmxQuimbel::SweepPass(top, nullptr);
        if (g_QmxEnv != nullptr) g_QmxEnv->ReadRemoteInput(0);  // the frame's parity flip
    }

    // Binds `rounds` damaged copies of a valid set (every fifth cut short), makes each top-level
    // tree with the checked make and plays `frames` frames. Counts refused sets/trees and made trees.
    struct DamageCounts {
        int refused = 0;
        int made = 0;
    };
    static DamageCounts PlayDamagedSets(const std::vector<uint8_t>& validBytes, uint32_t seed, int rounds,
                                        int frames) {
        const std::string valid(validBytes.begin(), validBytes.end());
        testsupport::SeededMutator mutator(seed);
        DamageCounts counts;
        for (int round = 0; round < rounds; ++round) {
            const std::string damaged = mutator.Damage(valid, 6, 0, round % 5 == 0);
            const std::vector<uint8_t> bytes(damaged.begin(), damaged.end());
            if (bytes.size() < 32) continue;
            BoundSet set(bytes);
            if (set.control->IsFailed()) {
                ++counts.refused;
                continue;
            }
            QdtRoot top;
            for (uint32_t i = 0; i < set.control->GetNodeCount(); ++i) {
                QmxQuimbel* tree =
                    top.MakeTreeChecked(set.control, static_cast<int32_t>(i), -1, set.image.data(), set.image.size());
                tree == nullptr ? ++counts.refused : ++counts.made;
            }
            for (int f = 0; f < frames; ++f) Frame(&top);
        }
        return counts;
    }

    // The runtime heap's size; a fixture may raise it before SetUp.
    uint32_t heapBytes = 16u << 20;
    std::unique_ptr<testsupport::EffectHeap> heap;
    testsupport::NodeLog log;
};

inline SceneNode Logging(int32_t dataId) {
    SceneNode node;
    node.type = testsupport::kLoggingNodeType;
    node.base.dataId = dataId;
    return node;
}

// The node with a core of the type and a core parameter record.
inline SceneNode WithCore(SceneNode node, const testsupport::SceneCoreParams& params, int32_t coreType = 2) {
    node.base.coreType = coreType;
    node.base.coreParams = params.Words();
    return node;
}

// A logging child record with a forester core that its parent's core schedules by itself.
inline SceneNode Scheduled(int32_t dataId, const testsupport::SceneCoreParams& params) {
    SceneNode node = WithCore(Logging(dataId), params);
    node.base.flags |= QMX_NODE_FLAG_SCHEDULED;
    return node;
}

// A mask record (data id 8) with corners (10, 20), (10, 60), (50, 20), (40, 30).
inline SceneNode MaskRecord(uint32_t flags) {
    using testsupport::FloatWord;
    SceneNode node;
    node.type = QMX_NODE_TYPE_MASK;
    node.base.dataId = 8;
    node.base.flags = flags;
    node.typeData = {0, FloatWord(10), FloatWord(20), FloatWord(10), FloatWord(60), FloatWord(50), FloatWord(20),
                     FloatWord(40), FloatWord(30)};
    return node;
}

}  // namespace scenetest
