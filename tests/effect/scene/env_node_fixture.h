// Environment nodes (camera, light, fog) for tests: each node comes from a data set of its own
// holding its record, its essences (colour blocks for the materials) and resources, made under a
// root the test owns, over the capture device and the environment of the draw fixture.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "effect/core/essence/qmx_essence_types.h"
#include "effect/core/qmx_esc_dispatcher.h"
#include "effect/core/qmx_qdt_data_control.h"
#include "effect/scene/qdt_root.h"
#include "effect/scene/qmx_quimbel_internal.h"
#include "framework/memory/arena.h"
#include "support/effect/essence_scene.h"
#include "../core/draw/draw_fixture.h"

namespace envtest {

using testsupport::SceneEssence;
using testsupport::SceneNode;
using testsupport::SceneResource;

// A node record of the type with the node-type record's words and the essences; material
// essences take their colours, in order, from `colours` (each labelled "colourN").
template <class Info>
SceneNode EnvNodeRecord(uint32_t type, const Info& info, std::vector<SceneEssence> essences, uint32_t flags = 0,
                        int32_t dataId = 0) {
    SceneNode node;
    node.type = type;
    node.base.flags = flags;
    node.base.dataId = dataId;
    node.essences = std::move(essences);
    node.typeData.resize(sizeof(Info) / 4);
    std::memcpy(node.typeData.data(), &info, sizeof(Info));
    return node;
}

inline SceneEssence Colour(int n) {
    return {101, {}, "colour" + std::to_string(n)};
}

inline QmxMatrix Translation(float x, float y, float z) {
    QmxMatrix m;
    qmx::scene::SetIdentity(&m);
    m.m[3][0] = x, m.m[3][1] = y, m.m[3][2] = z;
    return m;
}

// A placed node the camera can follow: a world matrix the test sets, and part matrices whose
// translation is the world translation plus (100 * part, 0, 0).
class FollowedNode : public QmxQuimbel {
public:
    FollowedNode(QmxQuimbel* parent, QmxQdtDataControl* control, const QmxNodeRecord* record)
        : QmxQuimbel(parent, control, record, nullptr) {
        qmx::scene::SetIdentity(&m_World);
        SetWorldMatrixStorage(&m_World);
    }
    ~FollowedNode() override { SetWorldMatrixStorage(nullptr); }
    uint32_t GetType() override { return 3; }
    int32_t GetPartWorldMatrix(QmxMatrix* out, const QmxMatrix* world, int32_t part) override {
        *out = *world;
        out->m[3][0] += 100.0f * static_cast<float>(part);
        return 1;
    }

private:
    QmxMatrix m_World;
};

class EnvNodeTest : public drawtest::DrawDeviceTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(arena::Init());
        DrawDeviceTest::SetUp();
        QmxCreateEscDispatcher();
        QmxRegisterEssenceTypes();
        m_Draws.clear();
    }
    void TearDown() override {
        m_Top.reset();
        m_Scenes.clear();
        QmxDestroyEscDispatcher();
        DrawDeviceTest::TearDown();
    }

    // The data set of one node; colours fill the "colourN" blocks.
    QmxQdtDataControl* Bind(const SceneNode& node, const std::vector<uint32_t>& colours = {},
                            const std::vector<SceneResource>& resources = {}) {
        auto scene = std::make_unique<testsupport::EssenceScene>(
            node,
            [colours](testsupport::ChunkBody& b) {
                for (size_t i = 0; i < colours.size(); ++i) {
                    b.Label("colour" + std::to_string(i + 1));
                    b.Word(colours[i]);
                }
            },
            resources);
        EXPECT_FALSE(scene->Control()->IsFailed());
        m_Scenes.push_back(std::move(scene));
        return m_Scenes.back()->Control();
    }

    // The node made from the data set's record under the test's root.
    template <class Node>
    Node* Make(const SceneNode& node, const std::vector<uint32_t>& colours = {},
               const std::vector<SceneResource>& resources = {}) {
        QmxQdtDataControl* control = Bind(node, colours, resources);
        return new Node(Top(), control, control->GetNode(0), nullptr);
    }

    FollowedNode* MakeFollowed(int32_t dataId, const QmxMatrix& world) {
        SceneNode node;
        node.type = 3;
        node.base.dataId = dataId;
        QmxQdtDataControl* control = Bind(node);
        auto* followed = new FollowedNode(Top(), control, control->GetNode(0));
        followed->SetWorldMatrix(&world);
        return followed;
    }

    QmxQuimbel* Top() {
        if (!m_Top) m_Top = std::make_unique<QdtRoot>();
        return m_Top.get();
    }

    // Deletes the node now (its destructor's effects are what the test looks at).
    static void Destroy(QmxQuimbel* node) { delete node; }

    std::vector<std::unique_ptr<testsupport::EssenceScene>> m_Scenes;
    std::unique_ptr<QdtRoot> m_Top;
};

}  // namespace envtest
