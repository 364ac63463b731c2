// The solid node: layout choice by lighting, vertex counts per shape, the box's
// faces and texture modes, the cone's pairs, the cylinder's colours and normals, colour and
// texture refresh, batching, and the records refused.
#include <cmath>
#include <vector>

#include "effect_node_fixture.h"
#include "effect/core/draw/qmx_directx_device.h"
#include "effect/core/draw/qmx_primitive.h"
#include "effect/core/draw/qmx_qdt_primitive.h"
#include "effect/core/qmx_math.h"
#include "effect/scene/qdt_solid.h"
#include "effect/scene/qdt_solid_accessor.h"

namespace {

using nodetest::RandomScript;

// Builds a small valid record for each known shape, which tests then alter one field at a time.
// size2 and size3 are read as an integer or as a float depending on the shape, so each case must
// write the member that its shape reads. A shape outside the switch keeps zero sizes and gets only
// the shape, lighting and alphas.
_qdtSolidInfo SolidInfo(int32_t shape, int32_t lighting = 0) {
    // Zeroing first matters: uvMode, options and normalOptions are never set here, so a test that
    // does not touch them gets value 0 for each.
    _qdtSolidInfo i{};
    i.lighting = lighting;
    i.shape = shape;
    switch (shape) {
    case QDT_SOLID_SPHERE: i.size1 = 2.0f, i.size2.i = 3, i.size3.i = 4; break;
    case QDT_SOLID_BOX: i.size1 = 2.0f, i.size2.f = 4.0f, i.size3.f = 6.0f; break;
    case QDT_SOLID_SHARD: i.size1 = 3.0f, i.size2.f = 1.0f, i.size3.f = 2.0f, i.sides = 1; break;
    // The fractional segment count is deliberate input: 5.7 must be cut to 5, which the vertex
    // count test sees as 5 * 6 = 30 vertices.
    case QDT_SOLID_CYLINDER: i.size1 = 1.0f, i.size2.f = 2.0f, i.size3.f = 5.7f; break;
    case QDT_SOLID_RING: i.size1 = 1.0f, i.size2.f = 2.0f, i.size3.i = 6, i.ringUvRepeat = 3; break;
    // 8.9 must likewise be cut to 8 segments and not rounded to 9; the cone then has 2 * (8 + 1) =
    // 18 vertices.
    case QDT_SOLID_CONE: i.size1 = 3.0f, i.size2.f = 1.5f, i.size3.f = 8.9f; break;
    default: break;
    }
    // The two alphas differ so that the cylinder tests can tell the upper rim (0x80) from the
    // lower one (0x20).
    i.topAlpha = 0x80;
    i.bottomAlpha = 0x20;
    return i;
}

// The accessors below read vertices straight from the node's batch on each call, so a value read
// after Update reflects any refresh that Update made.
class SolidNodeTest : public nodetest::EffectNodeTest {
protected:
    QdtSolid* MakeSolid(const _qdtSolidInfo& info, const nodetest::NodeOptions& o = {}) {
        return Make<QdtSolid>(NodeRecord(QMX_NODE_TYPE_SOLID, info, o));
    }
    // Follows the chain without a null check, so it may be used only on a node that has a mesh.
    // Refused records and shapes outside the table return null from GetSolidPrimitive.
    static const QmxPrimitive* Inner(QdtSolid* node) {
        return node->GetSolidPrimitive()->GetPrimitive()->GetPrimitive();
    }
    // Word w of vertex i of the solid's static primitive.
    static float Word(QdtSolid* node, uint32_t i, uint32_t w) {
        // The batch is one flat array of 32-bit words, with vertex i starting at i *
        // wordsPerVertex. With 9 words per vertex, word 4 of vertex 2 is element 22.
        const QmxVertexBatch& b = Inner(node)->GetBatch();
        return static_cast<const float*>(b.data)[size_t(i) * b.wordsPerVertex + w];
    }
    // The colour follows the position, and the normal where there is one. A 9-word vertex is
    // position 3, normal 3, colour 1 and coordinates 2, so the colour is word 6; without the
    // normal it is word 3. It is read as an integer because the word holds packed bytes, not a
    // float.
    static uint32_t ColourWord(QdtSolid* node, uint32_t i) {
        const QmxVertexBatch& b = Inner(node)->GetBatch();
        const uint32_t w = b.wordsPerVertex == 9 ? 6 : 3;
        return static_cast<const uint32_t*>(b.data)[size_t(i) * b.wordsPerVertex + w];
    }
    // Returns how many words the normal inserts ahead of the colour and coordinates, not a yes or
    // no. U is thus word 4 or 7, and V word 5 or 8.
    static uint32_t Normals(QdtSolid* node) { return Inner(node)->GetBatch().wordsPerVertex == 9 ? 3 : 0; }
    static float U(QdtSolid* node, uint32_t i) { return Word(node, i, 4 + Normals(node)); }
    static float V(QdtSolid* node, uint32_t i) { return Word(node, i, 5 + Normals(node)); }
    static EscMaterial* Material(QdtSolid* node) {
        return static_cast<EscMaterial*>(node->FindEssence(EscMaterial::kTypeId, 0));
    }
    static EscTexture* Texture(QdtSolid* node) {
        return static_cast<EscTexture*>(node->FindEssence(QMX_ESSENCE_TEXTURE, 0));
    }
};

// Lighting is compared for equality with 6: the neighbours 5 and 7 and the negative -6 must all
// give a layout without normals. The cylinder and ring expect the layouts with a C in their names,
// whatever the lighting.
TEST_F(SolidNodeTest, LightingSixSelectsTheLayoutsWithNormals) {
    struct Case {
        int32_t shape, lighting;
        uint32_t layout;
    };
    const Case cases[] = {
        {QDT_SOLID_BOX, 6, QDT_SOLID_LAYOUT_PNT},        {QDT_SOLID_BOX, 5, QDT_SOLID_LAYOUT_PT},
        {QDT_SOLID_BOX, 7, QDT_SOLID_LAYOUT_PT},         {QDT_SOLID_SPHERE, 6, QDT_SOLID_LAYOUT_PNT},
        {QDT_SOLID_CYLINDER, 6, QDT_SOLID_LAYOUT_PNCT},  {QDT_SOLID_CYLINDER, 0, QDT_SOLID_LAYOUT_PCT},
        {QDT_SOLID_RING, 6, QDT_SOLID_LAYOUT_PNCT},      {QDT_SOLID_RING, 1, QDT_SOLID_LAYOUT_PCT},
        {QDT_SOLID_CONE, 6, QDT_SOLID_LAYOUT_PNT},       {QDT_SOLID_SHARD, -6, QDT_SOLID_LAYOUT_PT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.shape << "/" << c.lighting);
        QdtSolid* node = MakeSolid(SolidInfo(c.shape, c.lighting));
        ASSERT_FALSE(node->IsFailed());
        EXPECT_EQ(node->GetSolidPrimitive()->GetLayout(), c.layout);
        // The batch format is compared with the layout number itself, so the two sets of numbers
        // have to stay in step.
        EXPECT_EQ(Inner(node)->GetBatch().format, c.layout);
    }
}

// Pins the size of each mesh. The expected totals follow from the shape: the sphere has 4 gores of
// 6 vertices, the box 6 faces of 6, and the cone one pair for each of its 9 rim positions, the
// closing one included.
TEST_F(SolidNodeTest, EveryShapeFillsItsVertexCount) {
    struct Case {
        const char* what;
        _qdtSolidInfo info;
        uint32_t vertices;
        bool batchable;
    };
    // With option 1 every segment gets 6 more vertices for the caps, which doubles 5 * 6 = 30 to
    // 60.
    _qdtSolidInfo caps = SolidInfo(QDT_SOLID_CYLINDER);
    caps.options = 1;
    // UV mode 1 costs vertices: 6 per segment in place of 4, so 36 in place of 24 for six
    // segments.
    _qdtSolidInfo ringRepeat = SolidInfo(QDT_SOLID_RING);
    ringRepeat.uvMode = 1;
    // Sides 0 still makes a mesh, with three sides, while sides 1 makes four; the field is a
    // selector and not a count at these values.
    _qdtSolidInfo shard0 = SolidInfo(QDT_SOLID_SHARD);
    shard0.sides = 0;
    const Case cases[] = {
        {"sphere 3 bands 4 gores", SolidInfo(QDT_SOLID_SPHERE), 24, false},
        {"box", SolidInfo(QDT_SOLID_BOX), 36, true},
        {"shard sides 1 (4 sides)", SolidInfo(QDT_SOLID_SHARD), 18, true},
        {"shard sides 0 (3 sides)", shard0, 12, true},
        {"cylinder 5 segments", SolidInfo(QDT_SOLID_CYLINDER), 30, false},
        {"cylinder with caps", caps, 60, false},
        {"ring 6 segments", SolidInfo(QDT_SOLID_RING), 24, false},
        {"ring UV mode 1", ringRepeat, 36, false},
        {"cone 8 segments", SolidInfo(QDT_SOLID_CONE), 18, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QdtSolid* node = MakeSolid(c.info);
        ASSERT_FALSE(node->IsFailed());
        EXPECT_EQ(node->GetVertexCount(), c.vertices);
        // The batch count must match even for shapes that report themselves as not batchable. It
        // is signed, hence the cast.
        EXPECT_EQ(node->GetBatchVertexCount(), int32_t(c.vertices));
        EXPECT_EQ(Inner(node)->GetBatch().capacity, c.vertices);
        EXPECT_EQ(node->IsBatchable(), c.batchable ? 1 : 0);
    }
}

// A negative side count asks for a random one. RandomScript predicts it from the same seed, so the
// side count has to be the first value drawn after seeding; an extra draw ahead of it in node
// creation would break the match.
TEST_F(SolidNodeTest, ShardWithNegativeSidesDrawsThreeToFive) {
    _qdtSolidInfo info = SolidInfo(QDT_SOLID_SHARD);
    info.sides = -1;
    for (uint32_t seed : {1u, 2u, 77u, 1234u, 99999u}) {
        SCOPED_TRACE(seed);
        // Must come before MakeSolid, because the mesh and its random draws are made along with
        // the node.
        QmxSetRandSeed(seed);
        RandomScript r(seed);
        const int32_t sides = r.IntRange(3, 5);
        QdtSolid* node = MakeSolid(info);
        ASSERT_FALSE(node->IsFailed());
        // Each side has one triangle up to the apex (3 * sides), and the remaining 3 * (sides - 2)
        // vertices are enough to fill the base. Three sides give 12, four give 18 and five give
        // 24.
        EXPECT_EQ(node->GetVertexCount(), uint32_t(6 * sides - 6));
    }
}

// Checks positions and normals on a lit box first, then coordinates on unlit boxes in the three UV
// modes. Vertices are addressed as face * 6 + k, so both the order of the faces and the order
// inside a face are fixed by this test.
TEST_F(SolidNodeTest, BoxFacesComeInOrderWithTheirNormalsAndUvModes) {
    const float normals[6][3] = {{0, 1, 0}, {0, 0, 1}, {0, -1, 0}, {-1, 0, 0}, {0, 0, -1}, {1, 0, 0}};
    // Half of the 2, 4 and 6 that SolidInfo gives the box, since it is centred on the origin.
    const float half[3] = {1.0f, 2.0f, 3.0f};
    QdtSolid* lit = MakeSolid(SolidInfo(QDT_SOLID_BOX, 6));
    for (uint32_t f = 0; f < 6; ++f) {
        for (uint32_t k = 0; k < 6; ++k) {
            SCOPED_TRACE(testing::Message() << "face " << f << " vertex " << k);
            const uint32_t i = f * 6 + k;
            for (uint32_t a = 0; a < 3; ++a) {
                // On the normal's own axis the coordinate must carry the normal's sign. On the
                // other two axes only the size is checked, which still forces every vertex to be a
                // corner of the box.
                EXPECT_EQ(Word(lit, i, 3 + a), normals[f][a]);
                // Every vertex lies on the face the normal names.
                if (normals[f][a] != 0.0f) EXPECT_EQ(Word(lit, i, a), normals[f][a] * half[a]);
                else EXPECT_EQ(std::fabs(Word(lit, i, a)), half[a]);
            }
        }
    }
    // The corners of the two triangles of a face in drawing order. Vertices 2 and 3 share one
    // corner and vertices 1 and 4 the other, which is the diagonal where the triangles meet.
    const float unitU[6] = {0, 0, 1, 1, 0, 1}, unitV[6] = {0, 1, 0, 0, 1, 1};
    for (int32_t mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        _qdtSolidInfo info = SolidInfo(QDT_SOLID_BOX);
        info.uvMode = mode;
        QdtSolid* node = MakeSolid(info);
        // Mode 1 cuts the texture into 3 by 3 cells and mode 2 into 4 by 4, with the faces filling
        // them row by row. Face 5 in mode 1 is column 2, row 1, so u runs from 2/3 to 1 and v from
        // 1/3 to 2/3; in mode 2 it is column 1, row 1.
        const uint32_t cells = mode == 1 ? 3 : mode == 2 ? 4 : 1;
        const float cell = 1.0f / float(cells);
        for (uint32_t f = 0; f < 6; ++f)
            for (uint32_t k = 0; k < 6; ++k) {
                const float cu = mode == 0 ? 0.0f : float(f % cells) * cell;
                const float cv = mode == 0 ? 0.0f : float(f / cells) * cell;
                EXPECT_FLOAT_EQ(U(node, f * 6 + k), cu + unitU[k] * cell);
                EXPECT_FLOAT_EQ(V(node, f * 6 + k), cv + unitV[k] * cell);
            }
        // A texture change reaches the box only in mode 0.
        EscTexture* texture = Texture(node);
        // The values are left, top, right and bottom of the texture rectangle, all different from
        // the 0 and 1 used before, so a stale coordinate cannot pass.
        texture->m_Values[0] = 0.25f, texture->m_Values[1] = 0.5f, texture->m_Values[2] = 0.75f,
        texture->m_Values[3] = 1.0f;
        texture->MarkChanged();
        // Proves that the flag was really set, so that finding it cleared after Update means
        // something.
        ASSERT_NE(texture->IsChanged(), 0);
        node->Update(nullptr);
        if (mode == 0) {
            // Vertices 6 and 7 are the first two of face 1 and vertex 35 is the last of face 5.
            // Their unit coordinates are u 0, v 1 and u 1, which must land on the left, bottom and
            // right edges.
            EXPECT_FLOAT_EQ(U(node, 6), 0.25f);
            EXPECT_FLOAT_EQ(V(node, 7), 1.0f);
            EXPECT_FLOAT_EQ(U(node, 35), 0.75f);
            EXPECT_EQ(texture->IsChanged(), 0);
        } else {
            // The old cell edge has to survive the Update: 1 in mode 1, from (2 + 1) / 3, and 0.5
            // in mode 2, from (1 + 1) / 4.
            EXPECT_FLOAT_EQ(U(node, 35), float((5 % cells) + 1) * cell);
        }
    }
}

// The cone is stored as pairs of a base vertex and an apex vertex. The apex is repeated in every
// pair because each copy carries the normal of its own direction.
TEST_F(SolidNodeTest, ConePairsRunFromTheBaseToTheApexInTheMaterialColour) {
    nodetest::NodeOptions o;
    o.colour = 0x80402010u;
    QdtSolid* node = MakeSolid(SolidInfo(QDT_SOLID_CONE, 6), o);
    ASSERT_FALSE(node->IsFailed());
    const int32_t s = 8;
    // Runs to i equal to s, one more than the segment count, because the pair at the full turn
    // closes the seam.
    for (int32_t i = 0; i <= s; ++i) {
        SCOPED_TRACE(i);
        // The angle is cut to an integer after the multiplication, as the exact float comparisons
        // below depend on using the same integer angle as the mesh.
        const int32_t a = int32_t(float(i) * (2.0f * QMX_PI / float(s)) * QMX_RADIANS_TO_ANGLE);
        const float sa = QmxSinAngle(a), ca = QmxCosAngle(a);
        // Pairs are stored against the direction of the angle: i = 0 is found at vertex 16 and i =
        // 8 at vertex 0.
        const uint32_t base = uint32_t(2 * (s - i));
        EXPECT_FLOAT_EQ(Word(node, base, 0), sa * 1.5f);
        EXPECT_FLOAT_EQ(Word(node, base, 1), 0.0f);
        EXPECT_FLOAT_EQ(Word(node, base, 2), ca * 1.5f);
        EXPECT_FLOAT_EQ(Word(node, base + 1, 1), 3.0f);
        for (uint32_t v : {base, base + 1}) {
            EXPECT_FLOAT_EQ(Word(node, v, 3), sa);
            EXPECT_FLOAT_EQ(Word(node, v, 5), ca);
        }
        // The base takes its coordinates from its own direction seen from above, so a sine of -1
        // gives u 0 and a sine of 1 gives u 1. The apex sits at the middle.
        EXPECT_FLOAT_EQ(U(node, base), (sa + 1.0f) * 0.5f);
        EXPECT_FLOAT_EQ(U(node, base + 1), 0.5f);
        EXPECT_EQ(ColourWord(node, base), 0x80402010u);
    }
}

// With caps on, each segment is a block of 12 vertices: 6 for the wall, then 6 for the caps. Walls
// must have level normals and caps straight up or down ones, while the alpha depends only on the
// height of the vertex.
TEST_F(SolidNodeTest, CylinderRingsTakeTheirAlphasAndHorizontalNormals) {
    for (int32_t normalOptions : {0, 2}) {
        SCOPED_TRACE(normalOptions);
        _qdtSolidInfo info = SolidInfo(QDT_SOLID_CYLINDER, 6);
        info.options = 1;
        info.normalOptions = normalOptions;
        QdtSolid* node = MakeSolid(info);
        ASSERT_FALSE(node->IsFailed());
        for (uint32_t i = 0; i < node->GetVertexCount(); ++i) {
            SCOPED_TRACE(i);
            const float y = Word(node, i, 1);
            EXPECT_EQ(ColourWord(node, i), y > 0.0f ? 0x80FFFFFFu : 0x20FFFFFFu);
            const float nx = Word(node, i, 3), ny = Word(node, i, 4), nz = Word(node, i, 5);
            // The position inside the block of 12 tells wall from cap; a change in the order of
            // the vertices would need this test changed too.
            if (i % 12 < 6) {
                EXPECT_EQ(ny, 0.0f);
                EXPECT_NEAR(nx * nx + nz * nz, 1.0f, 1e-4f);
                // Flat normals are the rim direction of the vertex itself.
                if (normalOptions != 0) {
                    // Position and normal can be compared directly only because the rim radius in
                    // this record is 1.
                    EXPECT_NEAR(nx, Word(node, i, 0), 1e-6f);
                    EXPECT_NEAR(nz, Word(node, i, 2), 1e-6f);
                }
            } else {
                EXPECT_EQ(ny, y > 0.0f ? 1.0f : -1.0f);
            }
        }
        // The last segment closes exactly on the first rim point.
        const uint32_t last = (node->GetVertexCount() / 12 - 1) * 12;
        EXPECT_EQ(Word(node, last + 2, 0), 0.0f);
        EXPECT_EQ(Word(node, last + 2, 2), 1.0f);
    }
}

// The shapes are given as bare numbers so that the loop covers the whole table, 0 to 5; -1 and 6
// are checked elsewhere as lying outside it.
TEST_F(SolidNodeTest, ColourRefreshFollowsTheMaterialPerShape) {
    for (int32_t shape : {0, 1, 2, 3, 4, 5}) {
        SCOPED_TRACE(shape);
        QdtSolid* node = MakeSolid(SolidInfo(shape));
        ASSERT_FALSE(node->IsFailed());
        EscMaterial* material = Material(node);
        // A first Update before the colour is set lets any refresh due from creation happen, so
        // the second one is driven by the new colour.
        node->Update(nullptr);
        material->SetColor(0xC0336699u);
        node->Update(nullptr);
        EXPECT_EQ(material->IsColorDirty(), 0);
        for (uint32_t i = 0; i < node->GetVertexCount(); ++i) {
            // The material's full colour is expected for all shapes but the cylinder. There the
            // alphas are multiplied and divided by 255 with the fraction dropped: 0xC0 * 0x80 /
            // 255 is 96 (0x60) for the upper rim and 0xC0 * 0x20 / 255 is 24 (0x18) for the lower.
            uint32_t want = 0xC0336699u;
            // The cylinder keeps its ring alpha as a share of the material's.
            if (shape == QDT_SOLID_CYLINDER) want = 0x00336699u | ((0xC0u * (Word(node, i, 1) > 0 ? 0x80u : 0x20u) / 255u) << 24);
            // A fatal check, so that a wrong refresh reports one vertex and not the whole mesh.
            ASSERT_EQ(ColourWord(node, i), want) << i;
        }
    }
}

TEST_F(SolidNodeTest, RingAndCylinderLayTheirCoordinatesIntoTheTextureRectangle) {
    for (int32_t shape : {QDT_SOLID_RING, QDT_SOLID_CYLINDER}) {
        SCOPED_TRACE(shape);
        QdtSolid* node = MakeSolid(SolidInfo(shape));
        // Holds u and v in turn, read before the texture changes, so vertex i is at 2 * i and 2 *
        // i + 1. These serve as the unit coordinates that the rectangle is then applied to.
        std::vector<float> unit;
        for (uint32_t i = 0; i < node->GetVertexCount(); ++i) unit.push_back(U(node, i)), unit.push_back(V(node, i));
        EscTexture* texture = Texture(node);
        // The rectangle is 0.5 wide and 0.5 high, which is the factor in the checks below. A unit
        // u of 1 must end at 0.5 + 0.5 = 1 and a unit v of 1 at 0.25 + 0.5 = 0.75.
        texture->m_Values[0] = 0.5f, texture->m_Values[1] = 0.25f, texture->m_Values[2] = 1.0f,
        texture->m_Values[3] = 0.75f;
        texture->MarkChanged();
        node->Update(nullptr);
        for (uint32_t i = 0; i < node->GetVertexCount(); ++i) {
            EXPECT_FLOAT_EQ(U(node, i), 0.5f + unit[2 * i] * 0.5f);
            EXPECT_FLOAT_EQ(V(node, i), 0.25f + unit[2 * i + 1] * 0.5f);
        }
    }
    // UV mode 1 restarts u in every segment and spans trunc(repeat) / s of it.
    _qdtSolidInfo info = SolidInfo(QDT_SOLID_RING);
    info.uvMode = 1;
    QdtSolid* ring = MakeSolid(info);
    // With ringUvRepeat 3 and six segments every segment runs from 0 to 3 / 6 = 0.5. Its first
    // vertex holds the start and its sixth the end.
    for (uint32_t k = 0; k < 6; ++k) {
        EXPECT_FLOAT_EQ(U(ring, k * 6), 0.0f);
        EXPECT_FLOAT_EQ(U(ring, k * 6 + 5), 3.0f / 6.0f);
    }
}

// A refused record must leave a node that is marked failed, has no primitive, and still accepts
// Update and Draw.
TEST_F(SolidNodeTest, RecordsThatCannotMakeAMeshAreRefused) {
    struct Case {
        const char* what;
        _qdtSolidInfo info;
    };
    std::vector<Case> cases;
    // Starts from a record that is valid and alters only what the case names, so a refusal can be
    // put down to that change. The parameter is auto because every lambda passed in has a type of
    // its own.
    auto add = [&](const char* what, int32_t shape, auto change) {
        _qdtSolidInfo i = SolidInfo(shape);
        change(i);
        cases.push_back({what, i});
    };
    add("ring outer equal to inner", QDT_SOLID_RING, [](_qdtSolidInfo& i) { i.size2.f = i.size1; });
    add("ring outer below inner", QDT_SOLID_RING, [](_qdtSolidInfo& i) { i.size2.f = 0.5f; });
    // The outer size is larger than the inner one here, so the order check lets it through and
    // only the lower bound on the outer size can refuse it.
    add("ring outer below 1e-7", QDT_SOLID_RING, [](_qdtSolidInfo& i) { i.size1 = -1.0f, i.size2.f = 0.0f; });
    add("ring 0 segments", QDT_SOLID_RING, [](_qdtSolidInfo& i) { i.size3.i = 0; });
    add("sphere 0 bands", QDT_SOLID_SPHERE, [](_qdtSolidInfo& i) { i.size2.i = 0; });
    add("sphere negative gores", QDT_SOLID_SPHERE, [](_qdtSolidInfo& i) { i.size3.i = -4; });
    // 0.9 becomes 0 when cut to an integer, although the float itself is above zero.
    add("cylinder 0.9 segments", QDT_SOLID_CYLINDER, [](_qdtSolidInfo& i) { i.size3.f = 0.9f; });
    // Every ordered comparison with NaN is false, so a plain test for a count that is too small
    // would let it pass, and converting NaN to an integer is undefined in C++.
    add("cylinder NaN segments", QDT_SOLID_CYLINDER, [](_qdtSolidInfo& i) { i.size3.f = std::nanf(""); });
    add("cone 0 segments", QDT_SOLID_CONE, [](_qdtSolidInfo& i) { i.size3.f = 0.0f; });
    // 3e9 is above the largest int32_t, 2147483647, so it has to be refused before it is
    // converted.
    add("cone huge segments", QDT_SOLID_CONE, [](_qdtSolidInfo& i) { i.size3.f = 3e9f; });
    // 0x10000 * 0x10000 is exactly 2 to the power 32, which wraps to 0 in 32 bits and would look
    // like an empty mesh.
    add("sphere bands times gores past 32 bits", QDT_SOLID_SPHERE,
        [](_qdtSolidInfo& i) { i.size2.i = 0x10000, i.size3.i = 0x10000; });
    // Six vertices for each of 0x7FFFFFFF sides is far past what a 32-bit count can hold.
    add("shard huge sides", QDT_SOLID_SHARD, [](_qdtSolidInfo& i) { i.sides = 0x7FFFFFFF; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QdtSolid* node = MakeSolid(c.info);
        EXPECT_TRUE(node->IsFailed());
        EXPECT_EQ(node->GetSolidPrimitive(), nullptr);
        node->Update(nullptr);
        node->Draw(nullptr, nullptr, 1);
    }
}

// An unknown shape differs from a refused record: the node is not failed, but it has no primitive,
// counts 0 vertices and draws nothing.
TEST_F(SolidNodeTest, ShapesOutsideTheTableLiveWithoutAMesh) {
    for (int32_t shape : {-1, 6, 100}) {
        QdtSolid* node = MakeSolid(SolidInfo(shape));
        EXPECT_FALSE(node->IsFailed());
        EXPECT_EQ(node->GetSolidPrimitive(), nullptr);
        EXPECT_EQ(node->GetVertexCount(), 0u);
        node->Update(nullptr);
        node->Draw(nullptr, nullptr, 1);
        EXPECT_TRUE(m_Draws.empty());
    }
    // A missing texture, on the other hand, fails the node even when its shape and sizes are good.
    nodetest::NodeOptions noTexture;
    noTexture.withTexture = false;
    EXPECT_TRUE(MakeSolid(SolidInfo(QDT_SOLID_BOX), noTexture)->IsFailed());
}

TEST_F(SolidNodeTest, SphereGoresAlternateAndNormalsArePositionsOverRadius) {
    QdtSolid* node = MakeSolid(SolidInfo(QDT_SOLID_SPHERE, 6));
    ASSERT_FALSE(node->IsFailed());
    const uint32_t per = node->GetVerticesPerUnit();
    // Two poles plus two vertices for each of the 2 inner rings of a 3-band sphere.
    ASSERT_EQ(per, 6u);
    for (uint32_t g = 0; g < 4; ++g) {
        SCOPED_TRACE(g);
        // Alternate gores are stored in opposite directions, so one gore ends at the pole where
        // the next begins: vertex 5 and vertex 6 are both at the south pole.
        const uint32_t first = g * per, last = first + per - 1;
        // Even gores start at the north pole, odd ones at the south pole.
        EXPECT_FLOAT_EQ(Word(node, first, 1), g % 2 == 0 ? 2.0f : -2.0f);
        EXPECT_FLOAT_EQ(Word(node, last, 1), g % 2 == 0 ? -2.0f : 2.0f);
        for (uint32_t i = first; i <= last; ++i)
            for (uint32_t a = 0; a < 3; ++a) EXPECT_NEAR(Word(node, i, 3 + a), Word(node, i, a) / 2.0f, 1e-5f);
    }
}

TEST_F(SolidNodeTest, SphereRingVerticesTakeTheirGoreEdgesAndLatitude) {
    // Three bands, four gores: each gore holds its two inner rings, u at the gore's two edges and
    // v the ring's latitude over half a turn; the poles sit at the gore's middle.
    QdtSolid* node = MakeSolid(SolidInfo(QDT_SOLID_SPHERE, 6));
    ASSERT_FALSE(node->IsFailed());
    const uint32_t per = node->GetVerticesPerUnit();
    ASSERT_EQ(per, 6u);
    // 180 degrees over 3 bands is 60, and 60 * 182.04445 is about 10922.67, cut to 10922. The cut
    // comes before the multiplication by the ring number, so ring 2 is at 21844 and not 21845; the
    // expected v and height rely on that.
    const int32_t latStep = int32_t(60.0f * 182.04445f);
    for (uint32_t g = 0; g < 4; ++g) {
        SCOPED_TRACE(g);
        // Position k along the gore from the north pole (odd gores are stored backwards).
        const auto at = [&](uint32_t k) { return g * per + (g % 2 == 0 ? k : per - 1 - k); };
        // The pole belongs to a whole gore and so takes the u halfway between its edges: (1 + 0.5)
        // / 4 = 0.375 for gore 1.
        EXPECT_FLOAT_EQ(U(node, at(0)), (float(g) + 0.5f) / 4.0f);
        EXPECT_FLOAT_EQ(V(node, at(0)), 0.0f);
        EXPECT_FLOAT_EQ(U(node, at(5)), (float(g) + 0.5f) / 4.0f);
        EXPECT_FLOAT_EQ(V(node, at(5)), 1.0f);
        for (uint32_t ring = 1; ring <= 2; ++ring) {
            for (uint32_t side = 0; side < 2; ++side) {
                // Position 0 is the north pole, so ring 1 takes positions 1 and 2 and ring 2 takes
                // 3 and 4. In gore 1, ring 2 side 1 is position 4, stored at 6 + 5 - 4 = 7.
                const uint32_t i = at(1 + 2 * (ring - 1) + side);
                EXPECT_FLOAT_EQ(U(node, i), float(g + side) / 4.0f) << "ring " << ring << " side " << side;
                EXPECT_FLOAT_EQ(V(node, i), float(int32_t(ring) * latStep) / 32768.0f);
                EXPECT_NEAR(Word(node, i, 1), 2.0f * QmxCosAngle(int32_t(ring) * latStep), 1e-5f) << "the ring's height";
            }
        }
    }
}

TEST_F(SolidNodeTest, ShardRimPointsFollowTheGeneratorsAnglesAndRadii) {
    // Four sides: per side an angle offset within 0.6 of a step, then a radius in [1, 2].
    const _qdtSolidInfo info = SolidInfo(QDT_SOLID_SHARD);
    for (uint32_t seed : {3u, 4242u}) {
        SCOPED_TRACE(seed);
        QmxSetRandSeed(seed);
        QdtSolid* node = MakeSolid(info);
        ASSERT_FALSE(node->IsFailed());
        // Seeding again with the same value rewinds the generator, so the loop below replays the
        // draws that the node made. Nothing that draws a number may come between here and the
        // loop.
        QmxSetRandSeed(seed);
        // A quarter turn: 90 * 182.04445 cut to 16384.
        const float step = float(int32_t(90.0f * 182.04445f));
        float rim[4][2];
        float reach = 0.0f;
        for (int k = 0; k < 4; ++k) {
            // Angle and radius are drawn in separate statements to fix their order. Swapping them,
            // or drawing all the angles first, would pair the wrong random values with each side.
            const int32_t a = int32_t(float(k) * step + QmxRandFloat(step * 0.6f));
            const float r = QmxRandFloatRange(1.0f, 2.0f);
            rim[k][0] = QmxSinAngle(a) * r, rim[k][1] = QmxCosAngle(a) * r;
            // The largest radius scales the coordinates, so the farthest rim point lies 0.5 from
            // the texture's middle and the others stay inside that circle.
            reach = std::fmax(reach, r);
        }
        for (uint32_t k = 0; k < 4; ++k) {
            SCOPED_TRACE(k);
            // Side triangle k: rim k, the apex, rim k + 1.
            const uint32_t first = 3 * k;
            EXPECT_FLOAT_EQ(Word(node, first, 0), rim[k][0]);
            EXPECT_FLOAT_EQ(Word(node, first, 2), rim[k][1]);
            EXPECT_FLOAT_EQ(Word(node, first, 1), 0.0f);
            EXPECT_FLOAT_EQ(Word(node, first + 1, 1), 3.0f) << "the apex";
            // The modulo makes the last side end on the first rim point, which closes the shard.
            EXPECT_FLOAT_EQ(Word(node, first + 2, 0), rim[(k + 1) % 4][0]);
            EXPECT_NEAR(U(node, first), 0.5f + rim[k][0] * 0.5f / reach, 1e-6f);
            EXPECT_NEAR(V(node, first), 0.5f + rim[k][1] * 0.5f / reach, 1e-6f);
            const float radius = std::hypot(rim[k][0], rim[k][1]);
            EXPECT_GE(radius, 1.0f - 1e-5f);
            EXPECT_LE(radius, 2.0f + 1e-5f);
        }
    }
}

TEST_F(SolidNodeTest, BatchCopiesTheBoxTransformedByTheWorldMatrix) {
    QdtSolid* node = MakeSolid(SolidInfo(QDT_SOLID_BOX));
    node->Update(nullptr);
    // Written after Update so that this is the matrix AppendToBatch works with. Element [3][0]
    // moves points along x, so each copied x must be 10 higher while the node's own vertices stay
    // as they were.
    node->GetWorldMatrix()->m[3][0] = 10.0f;
    QmxDynamicPrimitive batch;
    ASSERT_EQ(batch.Begin(2, 64, 0, 0, 0, nullptr, 0), 1);
    node->AppendToBatch(&batch);
    ASSERT_EQ(batch.GetVertexCount(), 36u);
    const auto* words = static_cast<const float*>(batch.GetBatch().data);
    // The stride comes from the batch, since its vertex layout need not be the same as the node's.
    const uint32_t stride = batch.GetBatch().wordsPerVertex;
    for (uint32_t i = 0; i < 36; ++i) EXPECT_FLOAT_EQ(words[i * stride], Word(node, i, 0) + 10.0f);
}

}  // namespace
