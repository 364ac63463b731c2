// The multi primitive node: the vertex essence's items drawn whatever the record's count, the
// texture offset and the material colour handed to the essence, batched versus pixel draws, and
// pixel mode 2 clamping z in the essence's copy while the loaded data stays as it was.
#include <vector>

#include "effect_node_fixture.h"
#include "effect/core/essence/esc_matrix.h"
#include "effect/scene/qdt_multi_primitive.h"

namespace {

struct Item {
    float u, v;
    uint32_t colour;
    float x, y, z;
};

const std::vector<Item> kItems = {
    {0.0f, 0.0f, 0xFF102030u, 1.0f, 2.0f, 0.5f},
    {0.5f, 0.0f, 0x80FFFFFFu, 3.0f, 4.0f, -2.0f},
    {0.0f, 1.0f, 0xFF000000u, 5.0f, 6.0f, -1.0f},
};

class MultiPrimitiveTest : public nodetest::EffectNodeTest {
protected:
    // A node data set with a material, a texture and a vertex essence of the given items.
    QdtMultiPrimitive* MakeMulti(uint8_t pixelMode, int32_t count, const std::vector<Item>& items = kItems,
                                 uint32_t colour = 0xFFFFFFFFu) {
        testsupport::SceneNode node;
        node.type = QMX_NODE_TYPE_MULTI_PRIMITIVE;
        node.essences = {{101, {}, "mat"}, {300, {}, "tex"}, {102, {}, "verts"}};
        node.typeData = {pixelMode, uint32_t(count)};
        m_Scenes.push_back(std::make_unique<testsupport::EssenceScene>(node, [&](testsupport::ChunkBody& b) {
            b.Label("mat");
            b.Word(colour);
            b.Label("tex");
            for (int i = 0; i < 13; ++i) b.Word(0);
            b.Label("verts");
            b.Word(uint32_t(items.size()));
            b.Pointer(items.empty() ? "" : "verts_v");
            b.Label("verts_v");
            for (const Item& i : items) b.Float(i.u), b.Float(i.v), b.Word(i.colour), b.Float(i.x), b.Float(i.y), b.Float(i.z);
        }));
        EXPECT_FALSE(m_Scenes.back()->Control()->IsFailed());
        m_Control = m_Scenes.back()->Control();
        return Make<QdtMultiPrimitive>(m_Control->GetNode(0));
    }
    static EscVertex* Vertices(QdtMultiPrimitive* node) {
        return static_cast<EscVertex*>(node->FindEssence(EscVertex::kTypeId, 0));
    }
};

TEST_F(MultiPrimitiveTest, DrawsTheEssenceItemsBatchedOrAsPixelVertices) {
    struct Case {
        uint8_t pixelMode;
        int32_t recordCount;
        float shift;
        float z1, z0;
    };
    const Case cases[] = {{0, 0, 0.0f, -2.0f, 0.5f}, {0, 7, 0.0f, -2.0f, 0.5f}, {1, 2, -0.5f, -2.0f, 0.5f},
                          {2, 0, -0.5f, -2.0f, -1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.pixelMode) << " count " << c.recordCount);
        QdtMultiPrimitive* node = MakeMulti(c.pixelMode, c.recordCount);
        ASSERT_FALSE(node->IsFailed());
        EXPECT_EQ(node->GetVertexCount(), c.recordCount != 0 ? c.recordCount : 3);
        m_Draws.clear();
        node->Update(nullptr);
        node->Draw(nullptr, nullptr, 1);
        ASSERT_EQ(m_Draws.size(), 1u);
        EXPECT_EQ(m_Draws[0].type, D3DPT_TRIANGLESTRIP);
        const auto v = drawtest::VerticesOf(m_Draws[0]);
        ASSERT_EQ(v.size(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_FLOAT_EQ(v[i].x, kItems[i].x + c.shift);
            EXPECT_FLOAT_EQ(v[i].y, kItems[i].y + c.shift);
        }
        EXPECT_FLOAT_EQ(v[0].z, c.z0);
        EXPECT_FLOAT_EQ(v[1].z, c.z1);
    }
}

TEST_F(MultiPrimitiveTest, PixelModeTwoClampsTheCopyNotTheLoadedData) {
    QdtMultiPrimitive* node = MakeMulti(2, 0);
    EscVertex* vertices = Vertices(node);
    EXPECT_FLOAT_EQ(vertices->GetVertex(0)->z, -1.0f);
    EXPECT_FLOAT_EQ(vertices->GetVertex(1)->z, -2.0f);
    EXPECT_FLOAT_EQ(vertices->GetVertex(2)->z, -1.0f);
    const auto* list = m_Scenes.back()->At<EscVertexList>("verts");
    EXPECT_FLOAT_EQ(list->first.get()[0].z, 0.5f);
}

TEST_F(MultiPrimitiveTest, TextureOffsetAndChangedColourReachTheEssence) {
    QdtMultiPrimitive* node = MakeMulti(0, 0);
    EscVertex* vertices = Vertices(node);
    auto* texture = static_cast<EscTexture*>(node->FindEssence(QMX_ESSENCE_TEXTURE, 0));
    auto* material = static_cast<EscMaterial*>(node->FindEssence(EscMaterial::kTypeId, 0));
    texture->m_Values[0] = 0.25f, texture->m_Values[1] = 0.125f;
    node->Update(nullptr);
    EXPECT_FLOAT_EQ(vertices->GetVertex(1)->u, 0.75f);
    EXPECT_FLOAT_EQ(vertices->GetVertex(2)->v, 1.125f);
    // The material starts white, the colour last given: the items keep their own colours.
    EXPECT_EQ(vertices->GetVertex(0)->color, 0xFF102030u);
    material->SetColor(0x40112233u);
    node->Update(nullptr);
    for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(vertices->GetVertex(i)->color, 0x40112233u);
    // Given once: a colour written into the copy afterwards stays while the material is unchanged.
    vertices->GetVertex(0)->color = 0x01020304u;
    node->Update(nullptr);
    EXPECT_EQ(vertices->GetVertex(0)->color, 0x01020304u);
    m_Draws.clear();
    node->Draw(nullptr, nullptr, 1);
    ASSERT_EQ(m_Draws.size(), 1u);
    EXPECT_EQ(drawtest::VertexOf(m_Draws[0], 0).colour, 0x01020304u);
    EXPECT_FLOAT_EQ(drawtest::VertexOf(m_Draws[0], 1).u, 0.75f);
}

TEST_F(MultiPrimitiveTest, MissingEssencesFailAndEmptyEssencesDrawNothing) {
    QdtMultiPrimitive* empty = MakeMulti(0, 0, {});
    EXPECT_TRUE(empty->IsFailed() || Vertices(empty)->GetCount() == 0);
    empty->Update(nullptr);
    empty->Draw(nullptr, nullptr, 1);
    EXPECT_TRUE(m_Draws.empty());
    nodetest::NodeOptions o;
    _qdtMultiPrimitiveInfo info{};
    // The builder's nodes have a material and a texture but no vertex essence.
    QdtMultiPrimitive* noVertices = Make<QdtMultiPrimitive>(NodeRecord(QMX_NODE_TYPE_MULTI_PRIMITIVE, info, o));
    EXPECT_TRUE(noVertices->IsFailed());
    noVertices->Draw(nullptr, nullptr, 1);
    EXPECT_TRUE(m_Draws.empty());
}

}  // namespace
