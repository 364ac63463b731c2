// Strand, trail and bolt nodes over the capture device: records bound from a chunk-written data
// set (with a key array behind the type record when the type has one), parents with a given world
// matrix, the camera, and the captured strips.
#pragma once

#include <cmath>
#include <memory>
#include <vector>

#include "effect_node_fixture.h"
#include "effect/core/qmx_camera.h"
#include "effect/scene/qdt_root.h"

namespace strandtest {

using nodetest::RandomScript;

struct Vec {
    float x, y, z;
};

inline Vec Normalised(Vec v) {
    const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return l > 0.0f ? Vec{v.x / l, v.y / l, v.z / l} : v;
}

// The emitter shapes' random direction from the test-side generator.
inline Vec Direction(RandomScript& r) {
    Vec d{};
    d.x = r.Float(2.0f) - 1.0f;
    d.y = r.Float(2.0f) - 1.0f;
    d.z = r.Float(2.0f) - 1.0f;
    return Normalised(d);
}

class StrandNodeTest : public nodetest::EffectNodeTest {
protected:
    // The node record of a bound data set: the type record, then (when keyWords is not empty) the
    // key array it points to through its word at 4.
    template <class Info>
    const QmxNodeRecord* BoundRecord(uint32_t type, const Info& info, const std::vector<uint32_t>& keyWords = {},
                                     uint32_t materialColour = 0xFFFFFFFFu, const nodetest::NodeOptions& o = {}) {
        auto scene = std::make_unique<testsupport::EssenceScene>(
            SceneNodeOf(type, info, o), [&](testsupport::ChunkBody& b) {
                b.Label("mat");
                b.Word(materialColour);
                b.Label("tex");
                for (int i = 0; i < 13; ++i) b.Word(0);
                if (keyWords.empty()) return;
                b.PointerAt(b.LabelOffset("tdata0") + 4, "keys");
                b.Label("keys");
                for (uint32_t w : keyWords) b.Word(w);
            });
        EXPECT_FALSE(scene->Control()->IsFailed());
        m_Control = scene->Control();
        const QmxNodeRecord* record = scene->Control()->GetNode(0);
        m_Scenes.push_back(std::move(scene));
        return record;
    }

    template <class Node>
    Node* MakeUnder(QmxQuimbel* parent, const QmxNodeRecord* record) {
        if (parent == nullptr) return Make<Node>(record);
        return new Node(parent, m_Control, record, nullptr);
    }

    // A root whose world matrix is m (it owns the nodes made under it).
    QdtRoot* Parent(const QmxMatrix& m) {
        auto* root = new QdtRoot();
        m_Nodes.emplace_back(root);
        *root->GetWorldMatrix() = m;
        return root;
    }

    void Camera(Vec position, Vec target) {
        m_Env->GetCamera()->SetPosition(position.x, position.y, position.z);
        m_Env->GetCamera()->SetTarget(target.x, target.y, target.z);
    }

    std::vector<drawtest::CapturedVertex> LastStrip() {
        EXPECT_FALSE(m_Draws.empty());
        if (m_Draws.empty()) return {};
        EXPECT_EQ(m_Draws.back().type, D3DPT_TRIANGLESTRIP);
        return drawtest::VerticesOf(m_Draws.back());
    }
};

template <class Info>
std::vector<uint32_t> Words(const Info& info) {
    std::vector<uint32_t> words(sizeof(Info) / 4);
    std::memcpy(words.data(), &info, sizeof(Info));
    return words;
}

inline uint32_t FloatBits(float f) {
    uint32_t w;
    std::memcpy(&w, &f, 4);
    return w;
}

}  // namespace strandtest
