// The draw manager: billboarded quads and their normals in view space, immediate draws, the
// queues with their capacity, the grouped flush (one batch per node data record, first-item
// order, queue order within a group), and a failed manager.
#include <cmath>
#include <cstring>
#include <vector>

#include "effect_node_fixture.h"
#include "effect/scene/qmx_particle_records.h"

namespace {

using drawtest::VerticesOf;

// The flush groups items by the address of the node's record, so tests choose the grouping by the
// record they pass. The record goes in by pointer and should outlive the node.
class PlainNode : public QmxQuimbel {
public:
    explicit PlainNode(const QmxNodeRecord* record) : QmxQuimbel(nullptr, nullptr, record, nullptr) {}
    uint32_t GetType() override { return 99; }
};

QmxNodeRecord PlainRecord() {
    QmxNodeRecord r{};
    r.typeId = 99;
    r.priority = -1;
    return r;
}

// Width 4 and height 2 put the unturned corners 2 and 1 away from the centre. The texture runs
// from (0.1, 0.2) to (0.3, 0.4), four different numbers, so swapped coordinates show up.
QmxParticleQuad Quad(float x, float y, float z, uint32_t angle) {
    return QmxParticleQuad{x, y, z, 0xFF102030u, 4.0f, 2.0f, 0.1f, 0.2f, 0.3f, 0.4f, angle};
}

struct Normal {
    float nx, ny, nz;
};

// Normals of a position-normal-colour-texture draw.
std::vector<Normal> NormalsOf(const xwtest::CapturedDraw& draw) {
    std::vector<Normal> out;
    for (size_t i = 0; i < draw.vertexCount; ++i) {
        Normal n;
        // The normal starts 12 bytes into the vertex, behind the three position floats. memcpy
        // reads it whatever the alignment of the byte buffer.
        std::memcpy(&n, draw.vertices.data() + i * draw.stride + 12, sizeof n);
        out.push_back(n);
    }
    return out;
}

class DrawManagerTest : public nodetest::EffectNodeTest {
protected:
    // Asks for the published manager at each call instead of keeping a pointer, since a test may
    // replace or destroy it.
    QmxQuimbelDrawManager* Manager() { return QmxGetQuimbelDrawManager(); }
    // The two records are equal in content and differ just in address, which must be enough to
    // keep their items in separate batches.
    QmxNodeRecord m_RecordA = PlainRecord();
    QmxNodeRecord m_RecordB = PlainRecord();
};

// The centre goes through the item matrix and the view: (1, 2, 3) + (0, 5, 0) + (10, 0, 0) = (11,
// 7, 3). The corner offsets are added after that, in view space, which keeps the quad facing the
// camera.
TEST_F(DrawManagerTest, CameraFacingQuadHasSixVerticesTurnedInTheViewPlane) {
    struct Case {
        const char* what;
        uint32_t angle;
        float corner[6][2];  // offsets from the view-space centre
    };
    // Two triangles make the quad, so vertices 4 and 5 repeat 3 and 2. A quarter turn takes (x, y)
    // to (-y, x): the corner (-2, 1) becomes (-1, -2).
    const Case cases[] = {
        {"angle 0", 0, {{-2, 1}, {-2, -1}, {2, 1}, {2, 1}, {-2, -1}, {2, -1}}},
        {"quarter turn swaps width and height", 16384, {{-1, -2}, {1, -2}, {-1, 2}, {-1, 2}, {1, -2}, {1, 2}}},
    };
    // Texture coordinates belong to the corner and not to its place on screen, so one list serves
    // both angles.
    const float u[6] = {0.1f, 0.1f, 0.3f, 0.3f, 0.1f, 0.3f};
    const float v[6] = {0.2f, 0.4f, 0.2f, 0.2f, 0.4f, 0.4f};
    PlainNode node(&m_RecordA);
    // The view moves everything by (10, 0, 0); the item matrix by (0, 5, 0).
    QmxMatrix view = nodetest::Identity();
    view.m[3][0] = 10.0f;
    *m_Env->GetViewMatrix() = view;
    QmxMatrix item = nodetest::Identity();
    item.m[3][1] = 5.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_Draws.clear();
        const QmxParticleQuad quad = Quad(1, 2, 3, c.angle);
        Manager()->DrawQuads(&node, &quad, 1, &item);
        ASSERT_EQ(m_Draws.size(), 1u);
        EXPECT_EQ(m_Draws[0].type, D3DPT_TRIANGLELIST);
        const auto vertices = VerticesOf(m_Draws[0]);
        ASSERT_EQ(vertices.size(), 6u);
        for (int i = 0; i < 6; ++i) {
            SCOPED_TRACE(i);
            EXPECT_NEAR(vertices[i].x, 11.0f + c.corner[i][0], 1e-5);
            EXPECT_NEAR(vertices[i].y, 7.0f + c.corner[i][1], 1e-5);
            EXPECT_FLOAT_EQ(vertices[i].z, 3.0f);
            EXPECT_EQ(vertices[i].colour, 0xFF102030u);
            EXPECT_FLOAT_EQ(vertices[i].u, u[i]);
            EXPECT_FLOAT_EQ(vertices[i].v, v[i]);
        }
    }
}

TEST_F(DrawManagerTest, ShadedNormalsFromTheLightDirection) {
    PlainNode node(&m_RecordA);
    const float k = 1.0f / std::sqrt(3.0f);
    const float light[3] = {3.0f, 0.0f, 4.0f};
    struct Case {
        const char* what;
        bool queued;
        const float* light;
        uint32_t angle;
        Normal first, second, last;  // vertices 1, 2 and 6
    };
    // A normal is the light with x and y multiplied by the corner's signs: at the first corner (-,
    // +) the light (3, 0, 4) gives (-3, 0, 4), and divided by its length 5, (-0.6, 0, 0.8). For a
    // turned quad the light is turned first, (0.6, 0) to (0, 0.6), and the unturned signs come
    // after, giving +0.6 at the first corner and -0.6 at the second. Turning the finished normals
    // instead would make those two equal.
    const Case cases[] = {
        {"default light, normalised", false, nullptr, 0, {k, k, k}, {k, -k, k}, {-k, -k, k}},
        {"given light, normalised", false, light, 0, {-0.6f, 0, 0.8f}, {-0.6f, 0, 0.8f}, {0.6f, 0, 0.8f}},
        {"given light turned with the quad", false, light, 16384, {0, 0.6f, 0.8f}, {0, -0.6f, 0.8f}, {0, -0.6f, 0.8f}},
        {"queued light used as stored", true, light, 0, {-3, 0, 4}, {-3, 0, 4}, {3, 0, 4}},
        {"queued default (-1, 1, 1)", true, nullptr, 0, {1, 1, 1}, {1, -1, 1}, {-1, -1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_Draws.clear();
        QmxParticleQuad quad = Quad(0, 0, 0, c.angle);
        // The queued path draws nothing until the flush, and it keeps the light's length where the
        // immediate path normalises it.
        if (c.queued) {
            Manager()->QueueShadedQuads(&node, &quad, 1, nullptr, c.light);
            Manager()->Flush();
        } else {
            Manager()->DrawShadedQuads(&node, &quad, 1, nullptr, c.light);
        }
        ASSERT_EQ(m_Draws.size(), 1u);
        const auto normals = NormalsOf(m_Draws[0]);
        ASSERT_EQ(normals.size(), 6u);
        const Normal* expected[3] = {&c.first, &c.second, &c.last};
        const int index[3] = {0, 1, 5};
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(index[i]);
            EXPECT_NEAR(normals[index[i]].nx, expected[i]->nx, 1e-5);
            EXPECT_NEAR(normals[index[i]].ny, expected[i]->ny, 1e-5);
            EXPECT_NEAR(normals[index[i]].nz, expected[i]->nz, 1e-5);
        }
    }
}

TEST_F(DrawManagerTest, QueueHoldsCapacityItemsAndDropsTheRest) {
    QmxQuimbelDrawManager manager(2);
    ASSERT_FALSE(manager.IsFailed());
    PlainNode node(&m_RecordA);
    QmxParticleQuad quads[3] = {Quad(1, 0, 0, 0), Quad(2, 0, 0, 0), Quad(3, 0, 0, 0)};
    // Each call queues one item of one quad. The third finds the queue full and is left out
    // without forcing a flush, so the count stays at 2.
    for (QmxParticleQuad& q : quads) manager.QueueQuads(&node, &q, 1, nullptr);
    EXPECT_EQ(manager.GetQuadCount(), 2);
    EXPECT_EQ(manager.GetQuadItems()[1].vertexCount, 6);
    EXPECT_EQ(manager.GetQuadItems()[1].state, QMX_DRAW_ITEM_QUEUED);
    EXPECT_FLOAT_EQ(manager.GetQuadItems()[0].matrix.m[2][2], 1.0f) << "no matrix is the identity";
    manager.Flush();
    ASSERT_EQ(m_Draws.size(), 1u);
    const auto vertices = VerticesOf(m_Draws[0]);
    ASSERT_EQ(vertices.size(), 12u) << "the item beyond the capacity is dropped";
    // The first vertex of a quad is 2 left of its centre: 1 - 2 = -1, and six vertices on, 2 - 2 =
    // 0.
    EXPECT_NEAR(vertices[0].x, -1.0f, 1e-5);
    EXPECT_NEAR(vertices[6].x, 0.0f, 1e-5);
    EXPECT_EQ(manager.GetQuadCount(), 0);
    EXPECT_TRUE(manager.IsQuadQueueEmpty());
}

TEST_F(DrawManagerTest, FlushGroupsByNodeDataRecordInFirstItemOrder) {
    // Items of the two records are queued alternately, so the flush has to gather items that are
    // not neighbours.
    PlainNode a1(&m_RecordA), b1(&m_RecordB), a2(&m_RecordA), b2(&m_RecordB);
    QmxParticleQuad quads[4] = {Quad(10, 0, 0, 0), Quad(20, 0, 0, 0), Quad(30, 0, 0, 0), Quad(40, 0, 0, 0)};
    Manager()->QueueQuads(&a1, &quads[0], 1, nullptr);
    Manager()->QueueQuads(&b1, &quads[1], 1, nullptr);
    Manager()->QueueQuads(&a2, &quads[2], 1, nullptr);
    Manager()->QueueQuads(&b2, &quads[3], 1, nullptr);
    Manager()->Flush();
    ASSERT_EQ(m_Draws.size(), 2u) << "one batch per distinct record";
    auto centres = [](const xwtest::CapturedDraw& draw) {
        std::vector<int> out;
        const auto v = VerticesOf(draw);
        for (size_t i = 0; i < v.size(); i += 6) out.push_back(int(std::lround(v[i].x + 2.0f)));
        return out;
    };
    EXPECT_EQ(centres(m_Draws[0]), (std::vector<int>{10, 30}));
    EXPECT_EQ(centres(m_Draws[1]), (std::vector<int>{20, 40}));

    // Every item of its own record: one batch each, in queue order.
    QmxNodeRecord records[3] = {PlainRecord(), PlainRecord(), PlainRecord()};
    PlainNode n0(&records[0]), n1(&records[1]), n2(&records[2]);
    m_Draws.clear();
    // Queued as 2, 0, 1, against the order of the records in memory: sorting by address would give
    // 10, 20, 30 instead.
    Manager()->QueueQuads(&n2, &quads[2], 1, nullptr);
    Manager()->QueueQuads(&n0, &quads[0], 1, nullptr);
    Manager()->QueueQuads(&n1, &quads[1], 1, nullptr);
    Manager()->Flush();
    ASSERT_EQ(m_Draws.size(), 3u);
    EXPECT_EQ(centres(m_Draws[0]), (std::vector<int>{30}));
    EXPECT_EQ(centres(m_Draws[1]), (std::vector<int>{10}));
    EXPECT_EQ(centres(m_Draws[2]), (std::vector<int>{20}));
}

TEST_F(DrawManagerTest, PointsDrawAsStoredOrTransformedWhenFlushed) {
    PlainNode node(&m_RecordA);
    QmxParticlePoint points[2] = {{1, 2, 3, 0xFF00FF00u, 9.0f}, {4, 5, 6, 0xFFFF0000u, 9.0f}};
    QmxMatrix moved = nodetest::Identity();
    moved.m[3][0] = 100.0f;
    Manager()->DrawPoints(&node, points, 2, &moved, 7.0f);
    ASSERT_EQ(m_Draws.size(), 1u);
    EXPECT_EQ(m_Draws[0].type, D3DPT_POINTLIST);
    auto v = VerticesOf(m_Draws[0]);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_FLOAT_EQ(v[0].x, 1.0f) << "the matrix is the batch's world matrix";
    EXPECT_EQ(v[1].colour, 0xFFFF0000u);
    EXPECT_FLOAT_EQ(v[1].u, 0.0f);

    m_Draws.clear();
    // The two items share a record but not a matrix, and they end in one draw. A single world
    // matrix could not serve both, so the points are moved beforehand: 1 + 100 = 101, 4 + 100 =
    // 104, and plain 1 for the item without a matrix.
    Manager()->QueuePoints(&node, points, 2, &moved, 7.0f);
    Manager()->QueuePoints(&node, points, 1, nullptr, 7.0f);
    // The item's size is the call's 7, not the 9 stored in the points.
    EXPECT_FLOAT_EQ(Manager()->GetPointItems()[0].pointSize, 7.0f);
    Manager()->Flush();
    ASSERT_EQ(m_Draws.size(), 1u);
    v = VerticesOf(m_Draws[0]);
    ASSERT_EQ(v.size(), 3u);
    EXPECT_FLOAT_EQ(v[0].x, 101.0f) << "queued points go to world space on the processor";
    EXPECT_FLOAT_EQ(v[1].x, 104.0f);
    EXPECT_FLOAT_EQ(v[2].x, 1.0f);
}

TEST_F(DrawManagerTest, EmptyCallsAndBuffers) {
    PlainNode node(&m_RecordA);
    // Freeing null is allowed and returns 0, against 1 for a buffer that was really freed.
    EXPECT_EQ(Manager()->FreeQuads(nullptr), 0);
    EXPECT_EQ(Manager()->FreePoints(nullptr), 0);
    QmxParticleQuad* quads = Manager()->AllocQuads(4);
    ASSERT_NE(quads, nullptr);
    EXPECT_EQ(Manager()->FreeQuads(quads), 1);
    Manager()->DrawQuads(&node, nullptr, 3, nullptr);
    Manager()->DrawPoints(&node, nullptr, 3, nullptr, 1.0f);
    Manager()->Flush();
    EXPECT_TRUE(m_Draws.empty()) << "nothing drawn for null buffers or empty queues";
    EXPECT_EQ(Manager()->GetQuadCount() + Manager()->GetPointCount() + Manager()->GetShadedQuadCount(), 0);
}

TEST_F(DrawManagerTest, CountsFromDataThatCannotBeSizedAreRefused) {
    EXPECT_EQ(Manager()->AllocQuads(-1), nullptr);
    EXPECT_EQ(Manager()->AllocPoints(-5), nullptr);
    // A quad is 11 fields of 4 bytes. The size of 4,400,000,000 cut to 32 bits would be
    // 105,032,704, far too small for the quads asked for, so the count is refused with null.
    EXPECT_EQ(Manager()->AllocQuads(100000000), nullptr) << "44 x 10^8 bytes pass 32 bits";
    EXPECT_EQ(Manager()->AllocPoints(0x7FFFFFFF), nullptr);
}

TEST_F(DrawManagerTest, FailedManagerWritesAndDrawsNothing) {
    // A negative capacity makes the manager fail. Callers may still queue and flush, and the
    // counts stay 0.
    QmxQuimbelDrawManager manager(-1);
    EXPECT_TRUE(manager.IsFailed());
    PlainNode node(&m_RecordA);
    QmxParticleQuad quad = Quad(0, 0, 0, 0);
    QmxParticlePoint point{0, 0, 0, 0xFFFFFFFFu, 1.0f};
    manager.QueueQuads(&node, &quad, 1, nullptr);
    manager.QueueShadedQuads(&node, &quad, 1, nullptr, nullptr);
    manager.QueuePoints(&node, &point, 1, nullptr, 1.0f);
    EXPECT_EQ(manager.GetQuadCount() + manager.GetShadedQuadCount() + manager.GetPointCount(), 0);
    manager.Flush();
    EXPECT_TRUE(m_Draws.empty());
}

TEST_F(DrawManagerTest, StartUpPublishesOneManagerAndShutdownDeletesIt) {
    QmxQuimbelDrawManager* first = Manager();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetCapacity(), 512);
    // A failed attempt also removes the manager published before, so first is not to be used past
    // this point.
    EXPECT_FALSE(QmxQuimbelDrawManager_CreateGlobal(-1)) << "a manager that cannot be made is not published";
    EXPECT_EQ(Manager(), nullptr);
    EXPECT_TRUE(QmxQuimbelDrawManager_CreateGlobal(8));
    PlainNode node(&m_RecordA);
    QmxParticleQuad quad = Quad(0, 0, 0, 0);
    Manager()->QueueQuads(&node, &quad, 1, nullptr);
    QmxQuimbelDrawManager_FlushGlobal();
    EXPECT_EQ(m_Draws.size(), 1u);
    EXPECT_EQ(Manager()->GetQuadCount(), 0);
    QmxQuimbelDrawManager_DestroyGlobal();
    EXPECT_EQ(Manager(), nullptr);
    // With no manager published the flush has to return quietly. Getting through the call is the
    // whole check, so no expectation follows.
    QmxQuimbelDrawManager_FlushGlobal();
}

}  // namespace
