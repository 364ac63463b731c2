// Drawable effect nodes for tests: a node record with a material (101) and a texture (300)
// essence read from a bound data set and the node-type record in arena memory behind it; a fake
// particle assist; the runtime generator's formula.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "effect/behaviour/qmx_momentum.h"
#include "effect/core/draw/esc_texture.h"
#include "effect/core/essence/esc_material.h"
#include "effect/core/essence/qmx_essence_types.h"
#include "effect/core/qmx_buffer_heap.h"
#include "effect/core/qmx_esc_dispatcher.h"
#include "effect/core/qmx_qdt_data_control.h"
#include "effect/core/qmx_random.h"
#include "effect/scene/qmx_draw_services.h"
#include "effect/scene/qmx_quimbel.h"
#include "effect/scene/qmx_quimbel_draw_manager.h"
#include "framework/memory/arena.h"
#include "support/effect/essence_scene.h"
#include "support/effect/random_script.h"

namespace nodetest {

inline constexpr uint32_t kSeed = 0x1234567u;

// A particle-assist behaviour that tints and halves each particle, and picks the right half of
// the texture: the emitters' hook seen through the behaviour base.
class FakeAssist : public QmxMomentum {
public:
    FakeAssist() : QmxMomentum(nullptr, nullptr, nullptr, 0) {}
    uint32_t GetType() override { return QMX_MOMENTUM_PARTICLE_ASSIST; }
    void ApplyToParticle(_qdtParticleItem* p, float* size, float* rect) override {
        ++calls;
        p->colour = 0x80FF0000u;
        size[0] *= 0.5f;
        size[1] *= 0.25f;
        rect[0] = 0.5f;
        rect[2] = 1.0f;
    }
    static inline int calls = 0;
};

struct NodeOptions {
    uint32_t flags = 0;
    uint32_t colour = 0xFFFFFFFFu;
    bool withList = false;  // one behaviour list with one (not yet made) behaviour
    bool withMaterial = true;
    bool withTexture = true;
    int32_t blendMode = 3;  // alpha blending
};

// Node records, their bound data sets and the nodes made from them, for the fixtures below.
class NodeBuilder {
protected:
    void ClearNodes() {
        m_Nodes.clear();
        for (void* block : m_Blocks) qmx::BufferFree(block);
        m_Blocks.clear();
        m_Scenes.clear();
    }

    // A node record of the given type whose node-type record is a copy of info.
    template <class Info>
    QmxNodeRecord* NodeRecord(uint32_t type, const Info& info, const NodeOptions& o = {}) {
        const uint32_t colour = o.colour;
        auto scene = std::make_unique<testsupport::EssenceScene>(SceneNodeOf(type, info, o), [colour](testsupport::ChunkBody& b) {
            b.Label("mat");
            b.Word(colour);
            b.Label("tex");
            for (int i = 0; i < 13; ++i) b.Word(0);
        });
        EXPECT_FALSE(scene->Control()->IsFailed());
        auto* record = static_cast<QmxNodeRecord*>(Block(sizeof(QmxNodeRecord)));
        std::memcpy(record, scene->Control()->GetNode(0), sizeof(QmxNodeRecord));
        record->typeId = type;
        record->flags = o.flags;
        record->blendMode = o.blendMode;
        auto* copy = static_cast<uint8_t*>(Block(sizeof(Info)));
        std::memcpy(copy, &info, sizeof(Info));
        record->typeData.set(copy);
        m_Control = scene->Control();
        m_Scenes.push_back(std::move(scene));
        return record;
    }

    // The node as the data set holds it: the essences, the behaviour list and the type record.
    template <class Info>
    static testsupport::SceneNode SceneNodeOf(uint32_t type, const Info& info, const NodeOptions& o) {
        testsupport::SceneNode node;
        node.type = type;
        node.base.flags = o.flags;
        node.base.blendMode = o.blendMode;
        if (o.withMaterial) node.essences.push_back({101, {}, "mat"});
        if (o.withTexture) node.essences.push_back({300, {}, "tex"});
        if (o.withList) node.base.lists.push_back({0, 0, 0, -1, -1, {{QMX_MOMENTUM_PARTICLE_ASSIST, 1}}});
        node.typeData.resize(sizeof(Info) / 4);
        std::memcpy(node.typeData.data(), &info, sizeof(Info));
        return node;
    }

    template <class Node>
    Node* Make(const QmxNodeRecord* record) {
        auto* node = new Node(nullptr, m_Control, record, nullptr);
        m_Nodes.emplace_back(node);
        return node;
    }

    // Gives the node's first behaviour entry a fake particle assist (the node frees it).
    static FakeAssist* AttachAssist(QmxQuimbel* node) {
        if (node->GetMainCount() < 1) return nullptr;
        auto* assist = new FakeAssist();
        node->GetMainList()[0].instance = assist;
        return assist;
    }

    void* Block(size_t size) {
        void* block = qmx::BufferAllocZero(size);
        m_Blocks.push_back(block);
        return block;
    }

    QmxQdtDataControl* m_Control = nullptr;
    std::vector<std::unique_ptr<testsupport::EssenceScene>> m_Scenes;
    std::vector<std::unique_ptr<QmxQuimbel>> m_Nodes;
    std::vector<void*> m_Blocks;
};

inline QmxMatrix Identity() {
    QmxMatrix m{};
    for (int i = 0; i < 4; ++i) m.m[i][i] = 1.0f;
    return m;
}

// The runtime generator's formula on a state of its own.
using RandomScript = testsupport::RandomScript;

}  // namespace nodetest
