// Node-bound primitives: render state from the node data and node flags, texture stages from the
// texture essences and the node's own list, and the batching decisions (direct, batch group,
// sibling batch) seen through the capture device.
#include <memory>
#include <string>
#include <vector>

#include "draw_fixture.h"
#include "effect/core/draw/qm_texture_list.h"
#include "effect/core/draw/qmx_font.h"
#include "effect/core/draw/qmx_primitive.h"
#include "effect/core/draw/qmx_qdt_primitive.h"
#include "effect/core/essence/qmx_essence_types.h"
#include "effect/core/qmx_esc_dispatcher.h"
#include "effect/core/qmx_essence.h"
#include "effect/core/qmx_qdt_data_control.h"
#include "effect/scene/qmx_quimbel.h"
#include "effect/scene/qmx_quimbel_sort_manager.h"
#include "framework/memory/arena.h"
#include "support/effect/essence_scene.h"

namespace {

using drawtest::VerticesOf;

// A batchable node whose appended vertices carry its id in x and their index in y.
class BatchNode : public QmxQuimbel {
public:
    BatchNode(QmxQuimbel* parent, const QmxNodeRecord* record, int32_t id, int32_t vertices, bool batchable = true,
              QmxQdtDataControl* control = nullptr)
        : QmxQuimbel(parent, control, record, nullptr), m_Id(id), m_Vertices(vertices), m_Batchable(batchable) {}
    uint32_t GetType() override { return 99; }
    int32_t IsBatchable() override { return m_Batchable ? 1 : 0; }
    // This count has to match what AppendToBatch adds, because a batch sizes its vertex buffer
    // from the sum of these counts.
    int32_t GetBatchVertexCount() override { return m_Vertices; }
    // The untyped pointer must be a QmxDynamicPrimitive. Only positions are added, which is enough
    // to tell afterwards which node a vertex came from.
    void AppendToBatch(void* primitive) override {
        auto* p = static_cast<QmxDynamicPrimitive*>(primitive);
        for (int32_t i = 0; i < m_Vertices; ++i) p->AddP(float(m_Id), float(i), 0);
    }

private:
    int32_t m_Id, m_Vertices;
    bool m_Batchable;
};

// The sort manager's batch as the draw hands it over: the drawing node first, then the others.
class FakeGroup : public QmxQuimbelSortManager {
public:
    explicit FakeGroup(std::vector<QmxQuimbel*> others) : QmxQuimbelSortManager(1), m_Others(std::move(others)) {}
    // The drawing node is not in m_Others, so it is added to the count; an empty list is thus a
    // group of one.
    int32_t CountBatchItems() override { return int32_t(m_Others.size()) + 1; }
    // The cursor starts at -1 and moves before each item. With two others the calls give them the
    // indices 100 and 101, then null, and the cursor stays on the last one until ResetBatchCursor.
    QmxQuimbel* NextBatchItem(int32_t* outIndex) override {
        if (m_Cursor + 1 >= int32_t(m_Others.size())) return nullptr;
        ++m_Cursor;
        // The offset of 100 keeps item indices apart from positions in the list, so marking by
        // position would show in marked.
        if (outIndex != nullptr) *outIndex = 100 + m_Cursor;
        return m_Others[size_t(m_Cursor)];
    }
    void ResetBatchCursor() override { m_Cursor = -1; }
    void MarkDrawn(int32_t itemIndex) override { marked.push_back(itemIndex); }
    std::vector<int32_t> marked;

private:
    std::vector<QmxQuimbel*> m_Others;
    int32_t m_Cursor = -1;
};

// Fields not set here are zero. Nodes keep to the record they are given, so it has to outlive them
// in a test.
QmxNodeRecord Record(uint32_t flags, int32_t blendMode) {
    QmxNodeRecord r{};
    r.typeId = 99;
    r.flags = flags;
    r.blendMode = blendMode;
    r.priority = -1;
    return r;
}

std::vector<uint8_t> SmallDds() {
    // Behind the header come 4 x 4 pixels of 4 bytes, 64 bytes in all, every one 0xFF.
    std::vector<uint8_t> image(QMX_FONT_DDS_HEADER_SIZE + 4 * 4 * 4, 0xFF);
    qmxfont::WriteDdsHeader(image.data(), 4, 4);
    return image;
}

class NodePrimitiveTest : public drawtest::DrawDeviceTest {
protected:
    void SetUp() override {
        // The arena has to be there before the device fixture sets up. When this assertion fails,
        // the rest of the setup is left out.
        ASSERT_TRUE(arena::Init());
        DrawDeviceTest::SetUp();
        QmxCreateEscDispatcher();
        QmxRegisterEssenceTypes();
        // Draws captured during setup are dropped, so a test counts its own from zero.
        m_Draws.clear();
    }
    void TearDown() override {
        // The nodes go first, while the dispatcher and the device still exist.
        m_Nodes.clear();
        QmxDestroyEscDispatcher();
        DrawDeviceTest::TearDown();
    }
    BatchNode* Node(QmxQuimbel* parent, const QmxNodeRecord* record, int32_t id, int32_t vertices,
                    bool batchable = true) {
        auto* node = new BatchNode(parent, record, id, vertices, batchable);
        // A parent deletes its children; only top-level nodes are the fixture's to delete.
        if (parent == nullptr) m_Nodes.emplace_back(node);
        return node;
    }
    // The ids of the nodes whose vertices the draw holds, in order.
    static std::vector<int32_t> IdsOf(const xwtest::CapturedDraw& draw) {
        // Runs of one id collapse into a single entry: x values 1, 1, 1, 2, 2 give {1, 2}. An id
        // that comes back later is listed again, so a batch that mixed its nodes would show.
        std::vector<int32_t> ids;
        for (const auto& v : VerticesOf(draw))
            if (ids.empty() || ids.back() != int32_t(v.x)) ids.push_back(int32_t(v.x));
        return ids;
    }
    std::vector<std::unique_ptr<BatchNode>> m_Nodes;
};

TEST_F(NodePrimitiveTest, RenderStateFromTheNodeDataAndTheNodeFlags) {
    struct Case {
        const char* what;
        uint32_t dataFlags, nodeFlags;
        int32_t blend;
        uint32_t depthTest, depthWrite, depthFunc, separate, source, destination, operation;
    };
    // Data flag 0x20 turns the depth test off and 0x10 the depth writes. Node flag 1 brings both
    // back, 2 changes the depth function to 7, and 4 turns on separate alpha, whose values depend
    // on whether the blend mode is 4.
    const Case cases[] = {
        {"defaults", 0, 0, 3, 1, 1, 3, 0, 0, 0, 0},
        {"no depth test", 0x20, 0, 3, 0, 1, 3, 0, 0, 0, 0},
        {"no depth writes", 0x10, 0, 3, 1, 0, 3, 0, 0, 0, 0},
        {"node flag 1 overrides both", 0x30, 1, 3, 1, 1, 3, 0, 0, 0, 0},
        {"depth always", 0, 2, 3, 1, 1, 7, 0, 0, 0, 0},
        {"separate alpha, additive", 0, 4, 4, 1, 1, 3, 1, 1, 2, 1},
        {"separate alpha, other blend", 0, 4, 3, 1, 1, 3, 1, 7, 2, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QmxNodeRecord record = Record(c.dataFlags, c.blend);
        BatchNode node(nullptr, &record, 1, 4);
        // The flags are set before the primitives are built, since the states are read right after
        // construction without any Begin or Draw.
        node.SetRenderFlags(c.nodeFlags);
        QmxQdtDynamicPrimitive dynamic(&node);
        QmxQdtPrimitive fixed(&node, 2, 4, QMX_KIND_TRIANGLE_STRIP, 0);
        ASSERT_FALSE(dynamic.IsFailed());
        ASSERT_FALSE(fixed.IsFailed());
        // Both wrappers have to derive the same state from the node, so one set of expectations
        // serves the two.
        for (const QmxPrimitiveRenderState* s :
             {&dynamic.GetPrimitive()->GetRenderState(), &fixed.GetPrimitive()->GetRenderState()}) {
            EXPECT_EQ(s->blendMode, uint32_t(c.blend));
            EXPECT_EQ(s->depthTest, c.depthTest);
            EXPECT_EQ(s->depthWrite, c.depthWrite);
            EXPECT_EQ(s->depthFunc, c.depthFunc);
            EXPECT_EQ(s->spare, 32u);
            EXPECT_EQ(s->separateEnable, c.separate);
            EXPECT_EQ(s->separateSource, c.source);
            EXPECT_EQ(s->separateDestination, c.destination);
            EXPECT_EQ(s->separateOperation, c.operation);
        }
    }
    // Without a node the state falls back to blend mode 3 with depth test and depth writes on.
    QmxQdtDynamicPrimitive unbound;
    const QmxPrimitiveRenderState& s = unbound.GetPrimitive()->GetRenderState();
    EXPECT_EQ(s.blendMode, 3u);
    EXPECT_EQ(s.depthTest, 1u);
    EXPECT_EQ(s.depthWrite, 1u);
    EXPECT_EQ(s.spare, 32u);
}

TEST_F(NodePrimitiveTest, TextureCountFromEssencesAndTheOwnListOnTheNextStage) {
    const std::vector<uint8_t> dds = SmallDds();
    testsupport::EssenceScene scene(
        {{300, {{0, 10}}, "state"}, {300, {{1, 11}}, "state"}},
        [](testsupport::ChunkBody& b) {
            b.Label("state");
            for (int i = 0; i < 13; ++i) b.Word(0);
        },
        {{"a.dds", "a.dds", dds}, {"b.dds", "b.dds", dds}});
    ASSERT_FALSE(scene.Control()->IsFailed());
    BatchNode node(nullptr, scene.Control()->GetNode(0), 1, 4, true, scene.Control());
    QmTextureList own;
    ASSERT_EQ(own.LoadFromData(dds.data(), uint32_t(dds.size()), nullptr), 1);
    // The own list is already set when the primitive is built, yet the count below stays at the
    // two textures of the essences.
    node.SetTextureList(&own);
    QmxQdtDynamicPrimitive dynamic(&node);
    ASSERT_EQ(dynamic.GetTextureCount(), 2u);
    // This is a reference to the live state, so the checks after Begin see what Begin changed.
    const QmxPrimitiveRenderState& s = dynamic.GetPrimitive()->GetRenderState();
    ASSERT_NE(s.stageLists[0], nullptr);
    ASSERT_NE(s.stageLists[1], nullptr);
    EXPECT_NE(s.stageLists[0], s.stageLists[1]) << "one list per essence item";
    EXPECT_EQ(s.stageLists[2], nullptr) << "the own list comes with the first draw";
    EXPECT_EQ(dynamic.Begin(nullptr, 2, 4, 0, QMX_KIND_TRIANGLE_STRIP, nullptr, 0), 1);
    // The two essence textures take stages 0 and 1, so the node's own list lands on stage 2, with
    // the node's own texture state beside it.
    EXPECT_EQ(s.stageLists[2], &own);
    EXPECT_EQ(s.stageStates[2], node.GetTextureState());
    QmxQdtPrimitive fixed(&node, 2, 4, QMX_KIND_TRIANGLE_STRIP, 0);
    EXPECT_EQ(fixed.GetTextureCount(), 2u);
}

TEST_F(NodePrimitiveTest, BeginContractOfDirectDraws) {
    const QmxNodeRecord record = Record(0, 3);
    BatchNode* node = Node(nullptr, &record, 1, 3);
    BatchNode* other = Node(nullptr, &record, 2, 3);
    struct Case {
        const char* what;
        bool group;
        uint32_t drawFlags;
    };
    const Case cases[] = {
        {"no group, no sibling batch", false, 0},
        {"screen space never batches", true, QMX_DRAW_SCREEN},
        {"flag 0x10 never batches", true, 0x10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeGroup group({other});
        QmxQdtDynamicPrimitive p(node);
        m_Draws.clear();
        // A result of 1 means that the caller adds the vertices and End draws them. A result of 0
        // means there is nothing left for the caller to do, because the batch was drawn or because
        // the begin was refused.
        ASSERT_EQ(p.Begin(c.group ? &group : nullptr, 2, 3, c.drawFlags, QMX_KIND_TRIANGLE_STRIP, nullptr, 0), 1);
        // The x of 7 is neither node's id, so finding it in the draw proves that these vertices
        // were drawn and not those of AppendToBatch.
        for (int i = 0; i < 3; ++i) p.GetPrimitive()->AddPCT(7, float(i), 0, 0xFFFFFFFFu, 0, 0);
        EXPECT_TRUE(m_Draws.empty()) << "the caller draws";
        p.End();
        ASSERT_EQ(m_Draws.size(), 1u);
        EXPECT_EQ(IdsOf(m_Draws[0]), std::vector<int32_t>{7});
        // Marking belongs to batches; a direct draw leaves the group's items for their own turn.
        EXPECT_TRUE(group.marked.empty());
    }
    // A group of one node draws the node directly.
    FakeGroup single({});
    QmxQdtDynamicPrimitive p(node);
    EXPECT_EQ(p.Begin(&single, 2, 3, 0, QMX_KIND_TRIANGLE_STRIP, nullptr, 0), 1);
    // Draw before any begin does nothing; so does everything of a wrapper without a node.
    QmxQdtDynamicPrimitive fresh(node);
    m_Draws.clear();
    fresh.Draw();
    EXPECT_TRUE(m_Draws.empty());
    QmxQdtDynamicPrimitive failed(nullptr);
    // A wrapper built on a null node reports failure, and its Begin answers 0 without drawing.
    EXPECT_TRUE(failed.IsFailed());
    EXPECT_EQ(failed.Begin(nullptr, 2, 3, 0, 1, nullptr, 0), 0);
}

TEST_F(NodePrimitiveTest, GroupBatchAppendsInGroupOrderAndReleasesTheCursors) {
    const QmxNodeRecord record = Record(0, 3);
    BatchNode* first = Node(nullptr, &record, 1, 3);
    BatchNode* second = Node(nullptr, &record, 2, 4);
    BatchNode* third = Node(nullptr, &record, 3, 5);
    FakeGroup group({second, third});
    QmxQdtDynamicPrimitive p(first);
    EXPECT_EQ(p.Begin(&group, 2, 3, 0, QMX_KIND_TRIANGLE_STRIP, nullptr, 0), 0) << "drawn already";
    ASSERT_EQ(m_Draws.size(), 1u);
    // The batch holds 3 + 4 + 5 = 12 vertices. The count of 3 passed to Begin is only for a direct
    // draw.
    EXPECT_EQ(m_Draws[0].vertexCount, 12u);
    EXPECT_EQ(IdsOf(m_Draws[0]), (std::vector<int32_t>{1, 2, 3}));
    // Only the two others are marked as drawn; the drawing node itself is not reported to the
    // group.
    EXPECT_EQ(group.marked, (std::vector<int32_t>{100, 101}));
    m_Draws.clear();
    // The batch was drawn inside Begin, so a later Draw must not send it again.
    p.Draw();
    EXPECT_TRUE(m_Draws.empty()) << "no direct begin happened";

    // A node that is not batchable draws alone whatever its group.
    BatchNode* loner = Node(nullptr, &record, 4, 3, false);
    FakeGroup group2({second});
    QmxQdtDynamicPrimitive q(loner);
    // The group has two nodes and the flags allow a batch, so only the answer of IsBatchable leads
    // to the direct draw.
    EXPECT_EQ(q.Begin(&group2, 2, 3, 0, QMX_KIND_TRIANGLE_STRIP, nullptr, 0), 1);

    // The static twin batches its group the same way.
    QmxQdtPrimitive fixed(first, 2, 3, QMX_KIND_TRIANGLE_STRIP, 0);
    FakeGroup group3({second, third});
    m_Draws.clear();
    // No vertices were written to the static primitive, so the ids in the draw come from
    // AppendToBatch of the three nodes.
    fixed.Draw(&group3, nullptr, 0);
    ASSERT_EQ(m_Draws.size(), 1u);
    EXPECT_EQ(IdsOf(m_Draws[0]), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(group3.marked, (std::vector<int32_t>{100, 101}));
}

TEST_F(NodePrimitiveTest, SiblingBatchDrawsTheMatchingChildrenInOneCallAndMarksOnlyThem) {
    const QmxNodeRecord key = Record(QMX_NODE_FLAG_BATCH, 3);
    // This record has the same contents as key but is another object. Node c uses it and stays out
    // of the batch, so records are matched by identity and not by value.
    const QmxNodeRecord other = Record(QMX_NODE_FLAG_BATCH, 3);
    const QmxNodeRecord plain = Record(0, 3);
    // The tree is parent over head and sibling, with a, b and c under head and d under sibling.
    BatchNode* parent = Node(nullptr, &plain, 0, 0);
    BatchNode* head = Node(parent, &plain, 10, 0);
    BatchNode* sibling = Node(parent, &plain, 20, 0);
    BatchNode* a = Node(head, &key, 1, 3);
    BatchNode* b = Node(head, &key, 2, 3);
    BatchNode* c = Node(head, &other, 3, 3);
    BatchNode* d = Node(sibling, &key, 4, 3);
    // With the head set, the search covers the children of head and those of its sibling, which is
    // how d joins.
    a->SetGroupHead(head);
    QmxQdtDynamicPrimitive p(a);
    EXPECT_EQ(p.Begin(nullptr, 2, 3, 0, QMX_KIND_TRIANGLE_STRIP, nullptr, 0), 0);
    ASSERT_EQ(m_Draws.size(), 1u);
    // The order follows the tree: a and b under head, then d under sibling; c with id 3 is left
    // out.
    EXPECT_EQ(IdsOf(m_Draws[0]), (std::vector<int32_t>{1, 2, 4}));
    // The flag tells that these nodes went out with the batch. It is set on the drawing node too,
    // unlike the marks of a group.
    for (BatchNode* n : {a, b, d}) EXPECT_NE(n->GetRenderFlags() & QMX_RF_DRAWN_IN_BATCH, 0u) << "marked";
    for (BatchNode* n : {c, head, sibling}) EXPECT_EQ(n->GetRenderFlags() & QMX_RF_DRAWN_IN_BATCH, 0u) << "unmarked";

    // Without a group head the node's own children with its data are the batch.
    const QmxNodeRecord own = Record(QMX_NODE_FLAG_BATCH, 3);
    // This node has no vertices of its own, so only the id of its child can appear in the draw.
    BatchNode* lone = Node(nullptr, &own, 5, 0);
    Node(lone, &own, 6, 4);
    QmxQdtPrimitive fixed(lone, 2, 3, QMX_KIND_TRIANGLE_STRIP, 0);
    m_Draws.clear();
    fixed.Draw(nullptr, nullptr, 0);
    ASSERT_EQ(m_Draws.size(), 1u);
    EXPECT_EQ(IdsOf(m_Draws[0]), std::vector<int32_t>{6});
}

TEST_F(NodePrimitiveTest, StaticPrimitiveDrawsItsOwnVerticesDirectlyOrOnTheScreen) {
    const QmxNodeRecord record = Record(0, 3);
    BatchNode* node = Node(nullptr, &record, 1, 3);
    for (uint32_t flags : {0u, QMX_DRAW_SCREEN}) {
        SCOPED_TRACE(flags);
        QmxQdtPrimitive fixed(node, 2, 4, QMX_KIND_TRIANGLE_STRIP, flags);
        QmxVertexAccessorPCT* a = fixed.GetPrimitive()->GetAccessorPCT();
        ASSERT_NE(a, nullptr);
        // The x of 9 differs from the node's id 1, so the draw shows whether the primitive's own
        // vertices were used.
        for (uint32_t i = 0; i < 4; ++i) a->SetVertex(i, 9, float(i), 0, 0xFFFFFFFFu, 0, 0);
        // This group would make a batch of two, the node counted twice. It is passed only in the
        // screen case, where the flag has to keep the batch from happening.
        FakeGroup group({node});
        m_Draws.clear();
        fixed.Draw(flags != 0 ? &group : nullptr, nullptr, 0);
        ASSERT_EQ(m_Draws.size(), 1u);
        EXPECT_EQ(IdsOf(m_Draws[0]), std::vector<int32_t>{9});
    }
    // Zero vertices are refused at construction, just as a missing node is.
    QmxQdtPrimitive empty(node, 2, 0, QMX_KIND_TRIANGLE_STRIP, 0);
    EXPECT_TRUE(empty.IsFailed());
    QmxQdtPrimitive noNode(nullptr, 2, 4, QMX_KIND_TRIANGLE_STRIP, 0);
    EXPECT_TRUE(noNode.IsFailed());
    m_Draws.clear();
    noNode.Draw(nullptr, nullptr, 0);
    EXPECT_TRUE(m_Draws.empty());
}

TEST_F(NodePrimitiveTest, ABatchWithoutArenaRoomDrawsNothing) {
    const QmxNodeRecord record = Record(0, 3);
    // Two times 0x40000000 is 0x80000000, one more than the largest int32_t. At 24 bytes a vertex
    // the low 32 bits of the size would be zero, so a size cut to 32 bits would seem to fit. The
    // refusal has to come before AppendToBatch, which would loop over the full count.
    BatchNode* first = Node(nullptr, &record, 1, 0x40000000);
    BatchNode* second = Node(nullptr, &record, 2, 0x40000000);
    FakeGroup group({second});
    QmxQdtDynamicPrimitive p(first);
    EXPECT_EQ(p.Begin(&group, 2, 3, 0, QMX_KIND_TRIANGLE_STRIP, nullptr, 0), 0);
    EXPECT_TRUE(m_Draws.empty()) << "the sum overflows 32 bits and is refused";
}

}  // namespace
