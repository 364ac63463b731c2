// Keyed emitters for tests: their records with key lists in arena memory, made from node records
// of node_builder.h, and a single-particle run that records what each frame drew.
#pragma once

#include <cstring>
#include <type_traits>
#include <vector>

#include "effect_node_fixture.h"
#include "effect/core/qm_variant.h"
#include "effect/scene/qdt_2d_particle2.h"
#include "effect/scene/qdt_particle2.h"
#include "effect/scene/qdt_root.h"

namespace keyedtest {

struct KeyLists {
    std::vector<_qdtParticle2ColorKey> colours;
    std::vector<_qdtParticle2SizeKey> sizes;
    std::vector<_qdtParticle2Channel> channels;
    std::vector<_qdtParticle2PathKey> paths;
    std::vector<_qdtParticle2SpeedKey> speeds;
    std::vector<_qdtParticle2PartPair> pairs;
};

inline QmxInfoVector Vec(float x, float y, float z) {
    return QmxInfoVector{x, y, z, 0};
}

inline _qdtParticle2Channel Channel(int32_t mode, QmxInfoVector value, float startTime = 0.0f, int32_t subMode = 0,
                                    float period = 0.0f) {
    return _qdtParticle2Channel{value, value, mode, startTime, 0, subMode, period};
}

// One particle per update at the origin (no shape), living 30 frames.
template <class Info>
Info OneParticleInfo(float width, float height) {
    Info i{};
    i.emissionShape = 99;
    i.maximumParticles = 10;
    i.initialEmission = 1;
    i.intervalStart = -1.0f;
    i.burstCount = 1;
    i.burstCountStart = -1;
    i.deathMode = 1;
    i.deathLimit = 30.0f;
    i.width = width;
    i.widthStart = -1.0f;
    i.height = height;
    i.heightStart = -1.0f;
    i.cellColumns = 1;
    return i;
}

// 2 x 2 quads of the world matrix.
inline _qdtParticle2Info Keyed3DInfo() {
    _qdtParticle2Info i = OneParticleInfo<_qdtParticle2Info>(2.0f, -1.0f);
    i.drawMode = 5;
    i.localSpace = 1;
    return i;
}

// 20 x 10 pixel rectangles.
inline _qdt2DParticle2Info Keyed2DInfo() {
    return OneParticleInfo<_qdt2DParticle2Info>(20.0f, 10.0f);
}

class KeyedEmitterTest : public nodetest::EffectNodeTest {
protected:
    template <class Array>
    auto Copy(const Array& items) {
        using Item = typename Array::value_type;
        Ptr32<const Item> slot;
        if (items.empty()) return slot;
        auto* block = static_cast<Item*>(Block(sizeof(Item) * items.size()));
        std::memcpy(block, items.data(), sizeof(Item) * items.size());
        slot.set(block);
        return slot;
    }
    template <class Info>
    void Attach(Info* info, const KeyLists& l) {
        // Lists left empty keep the record's own count (a test may damage it).
        _qdtParticle2KeyLists& k = info->keys;
        if (!l.colours.empty()) k.colourKeyCount = int32_t(l.colours.size()), k.colourKeys = Copy(l.colours);
        if (!l.sizes.empty()) k.sizeKeyCount = int32_t(l.sizes.size()), k.sizeKeys = Copy(l.sizes);
        if (!l.channels.empty()) k.channelCount = int32_t(l.channels.size()), k.channels = Copy(l.channels);
        if (!l.paths.empty()) k.pathKeyCount = int32_t(l.paths.size()), k.pathKeys = Copy(l.paths);
        if (!l.speeds.empty()) k.speedKeyCount = int32_t(l.speeds.size()), k.speedKeys = Copy(l.speeds);
        if constexpr (std::is_same_v<Info, _qdtParticle2Info>) {
            if (!l.pairs.empty()) info->partPairCount = int32_t(l.pairs.size()), info->partPairs = Copy(l.pairs);
        }
    }

    QdtParticle2* Make3D(_qdtParticle2Info info, const KeyLists& l = {}, const nodetest::NodeOptions& o = {},
                         const QmxMakeParams* params = nullptr, QmxQuimbel* parent = nullptr) {
        Attach(&info, l);
        m_LastRecord = NodeRecord(QMX_NODE_TYPE_PARTICLE2, info, o);
        return Adopt(new QdtParticle2(parent, m_Control, m_LastRecord, params), parent);
    }
    Qdt2DParticle2* Make2D(_qdt2DParticle2Info info, const KeyLists& l = {}, const nodetest::NodeOptions& o = {},
                           const QmxMakeParams* params = nullptr, QmxQuimbel* parent = nullptr) {
        Attach(&info, l);
        m_LastRecord = NodeRecord(QMX_NODE_TYPE_2D_PARTICLE2, info, o);
        return Adopt(new Qdt2DParticle2(parent, m_Control, m_LastRecord, params), parent);
    }
    // A parent whose world matrix the test sets; it owns its children.
    QdtRoot* MakeParent(float x = 0.0f, float y = 0.0f, float z = 0.0f) {
        auto* root = new QdtRoot();
        m_Nodes.emplace_back(root);
        QmxMatrix* w = root->GetWorldMatrix();
        *w = nodetest::Identity();
        w->m[3][0] = x, w->m[3][1] = y, w->m[3][2] = z;
        return root;
    }
    static void MoveTo(QdtRoot* parent, float x, float y, float z) {
        QmxMatrix* w = parent->GetWorldMatrix();
        w->m[3][0] = x, w->m[3][1] = y, w->m[3][2] = z;
    }
    static std::vector<const _qdtParticle2Item*> Live(const QdtKeyedEmitter* node) {
        std::vector<const _qdtParticle2Item*> out;
        for (const _qdtParticle2Item* p = node->GetLiveHead(); p != nullptr; p = p->next) out.push_back(p);
        return out;
    }
    // The pool entries in pool order (the live list is newest first).
    static const _qdtParticle2Item* PoolOf(const QdtKeyedEmitter* node) { return node->GetPool(); }
    static uint32_t Switch(QmxQuimbel* node) { return node->GetTinyData()[0].GetUnsigned(); }

    QmxNodeRecord* m_LastRecord = nullptr;

private:
    template <class Node>
    Node* Adopt(Node* node, QmxQuimbel* parent) {
        if (parent == nullptr) m_Nodes.emplace_back(node);
        return node;
    }
};

}  // namespace keyedtest
