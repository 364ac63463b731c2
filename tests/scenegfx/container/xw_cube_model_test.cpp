// The fixture cube read in place through the object structures.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "framework/memory/vo_memory.h"
#include "scenegfx/container/ka_xw_container.h"
#include "datakit/xw_container_writer.h"
#include "xw/object/xw_object.h"
#include "xw/object/xw_vertex_components.h"
#include "xw/texture/xw_texture.h"

namespace {

using testsupport::XwImage;

// Gives each test its own freshly relocated cube. The object and texture list point into m_Image,
// which therefore has to live as long as they are used.
class CubeModel : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so the tests can follow both pointers
    // without checking them again.
    void SetUp() override {
        ASSERT_EQ(KaXwFindObjectChecked(&m_Object, &m_TextureList, m_Image.data(), m_Image.size()), 1);
        ASSERT_NE(m_Object, nullptr);
        ASSERT_NE(m_TextureList, nullptr);
    }
    XwImage m_Image{testsupport::MakeCubeModel()};
    XwObject* m_Object = nullptr;
    XwTextureListChunk* m_TextureList = nullptr;
};

TEST_F(CubeModel, CountsListsAndMaterial) {
    const XwObject& o = *m_Object;
    // The corners lie at +-1 on each axis, so the bounding radius is the square root of 3.
    EXPECT_FLOAT_EQ(o.m_Radius, 1.7320508f);
    EXPECT_EQ(o.m_MaterialCount, 1);
    EXPECT_EQ(o.m_VertexArrayCount, 1);
    EXPECT_EQ(o.m_PrimitiveSetCount, 1);
    EXPECT_EQ(o.m_NodeCount, 3);
    EXPECT_EQ(o.m_PaletteSize, 2);
    EXPECT_EQ(o.m_MeshGroupCount, 2);
    EXPECT_EQ(o.m_Revision, 3);

    const XwMaterial* m = xwObjectMaterial(&o, 0);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->m_RenderFlags, XW_RENDER_TWO_SIDED);
    EXPECT_FLOAT_EQ(m->m_Colors->m_Diffuse[1], 0.6f);
    EXPECT_FLOAT_EQ(m->m_Colors->m_SpecularLevel, 0.5f);
    EXPECT_EQ(m->m_Blend->m_SrcBlend, 5);
    EXPECT_EQ(m->m_Blend->m_DepthFunc, 4);
    EXPECT_EQ(m->m_Blend->m_AlphaRef, 0x80);
    ASSERT_EQ(m->m_StageCount, 1);
    EXPECT_EQ(m->m_Stages->m_Flags & XW_STAGE_KIND_MASK, 0x2u);
    ASSERT_TRUE(m->m_Stages->m_Filter);
    EXPECT_EQ(m->m_Stages->m_Filter->m_MaxAnisotropy, 1);
    EXPECT_FALSE(m->m_Stages->m_Lod);
    // Items outside the list or of another kind are not handed out.
    EXPECT_EQ(xwObjectMaterial(&o, 1), nullptr);
    // A negative index must give null as well, not just one past the end.
    EXPECT_EQ(xwObjectMaterial(&o, -1), nullptr);
    EXPECT_EQ(xwObjectVertexArray(&o, 1), nullptr);
}

TEST_F(CubeModel, NodesGroupsAndSubMeshes) {
    const XwNode* nodes = m_Object->m_Nodes.get();
    // Pins the record stride to the 144 bytes of the file layout, as two nodes make 288. Any
    // padding added to the structure would shift every node after the first.
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(&nodes[2]) - reinterpret_cast<const uint8_t*>(&nodes[0]), 288);
    EXPECT_EQ(nodes[0].m_Parent, -1);
    // The links form a small tree: the root's child is node 1, whose sibling is node 2, and -1
    // ends a link.
    EXPECT_EQ(nodes[0].m_Child, 1);
    EXPECT_EQ(nodes[1].m_Sibling, 2);
    EXPECT_EQ(nodes[2].m_PaletteIndex, 1);
    EXPECT_FLOAT_EQ(nodes[2].m_Translation[0], -2.0f);
    EXPECT_FLOAT_EQ(nodes[1].m_InverseBind[15], 1.0f);

    const XwMeshGroup* groups = m_Object->m_MeshGroups.get();
    EXPECT_EQ(groups[0].m_Flags, 0x101u);
    EXPECT_EQ(groups[1].m_Flags, 0x102u);
    EXPECT_EQ(groups[0].m_SubMeshes->m_Node, 1);
    EXPECT_EQ(groups[1].m_SubMeshes->m_Node, 2);
    EXPECT_EQ(groups[1].m_SubMeshes->m_Matrix, -1);
    // Group 0 has no word table, so its pointer stays null; relocation must not turn a stored null
    // into the data base.
    EXPECT_FALSE(groups[0].m_Words);
    ASSERT_EQ(groups[1].m_WordCount, 1);
    EXPECT_EQ(*groups[1].m_Words.get(), 0xABCDu);
}

TEST_F(CubeModel, VerticesDecodeThroughTheComponentOffsets) {
    const XwVertexArray* a = xwObjectVertexArray(m_Object, 0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->m_Format, testsupport::kCubeFormat);
    // Vertices are stepped by the stride but their fields are found from the format, so the two
    // must agree.
    EXPECT_EQ(static_cast<uint32_t>(a->m_Stride), xwGetVertexSize(a->m_Format));
    ASSERT_EQ(a->m_PaletteLength, 2);
    EXPECT_EQ(a->m_Palette.get()[1], 1u);

    // Vertex 5 is (+1, -1, +1): normal +x, colour 0xFF000050, uv (1, 0).
    const uint8_t* v = a->m_Data.get() + 5 * a->m_Stride;
    float position[3], normal[3], colour[4], uv[2];
    uint32_t packed, argb;
    std::memcpy(position, v + xwGetPositionOffset(a->m_Format), 12);
    std::memcpy(&packed, v + xwGetNormalOffset(a->m_Format), 4);
    std::memcpy(&argb, v + xwGetColor0Offset(a->m_Format), 4);
    std::memcpy(uv, v + xwGetTexCoordOffset(a->m_Format), 8);
    // The stored normal is 0x1FF, whose x part of 511 is divided by 511 and gives exactly 1.
    xwUnpackVector(normal, packed);
    xwUnpackColor(colour, argb);
    EXPECT_FLOAT_EQ(position[0], 1.0f);
    EXPECT_FLOAT_EQ(position[1], -1.0f);
    EXPECT_FLOAT_EQ(normal[0], 1.0f);
    EXPECT_FLOAT_EQ(normal[1], 0.0f);
    // The unpacked order is red, green, blue, alpha: the low byte 0x50 of the packed colour lands
    // in element 2 and the top byte 0xFF in element 3.
    EXPECT_FLOAT_EQ(colour[2], 0x50 / 255.0f);
    EXPECT_FLOAT_EQ(colour[3], 1.0f);
    EXPECT_FLOAT_EQ(uv[0], 1.0f);
    EXPECT_FLOAT_EQ(uv[1], 0.0f);

    const XwPrimitiveSet* p = xwObjectPrimitiveSet(m_Object, 0);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->m_StripCount, 1);
    EXPECT_EQ(p->m_StripLengths.get()[0], testsupport::kCubeIndices);
    EXPECT_EQ(std::memcmp(p->m_Indices.get(), testsupport::kCubeStrip, sizeof testsupport::kCubeStrip), 0);
}

// The cube's strip (vertex v at the signs of its bits 0, 1, 2) draws each of the twelve face
// triangles once, all wound the same way seen from outside: a triangle across the inside or one
// wound the other way shows as a notch once back faces are culled.
TEST(CubeStrip, CoversEveryFaceOnceWoundAlike) {
    const auto corner = [](uint16_t v, int axis) { return (v >> axis) & 1 ? 1 : -1; };
    // The inner set drops the order of the corners, so a triangle drawn again from another
    // starting corner or with the other winding still counts as a repeat.
    std::set<std::set<uint16_t>> triangles;
    // Triangles per cube face, by axis and then by side, 0 for the negative and 1 for the positive
    // one.
    int32_t faceTriangles[3][2] = {};
    std::set<bool> outwardWindings;
    // Each index from the third on completes a triangle, so 14 indices make 12.
    for (int32_t i = 0; i + 2 < testsupport::kCubeIndices; ++i) {
        uint16_t a = testsupport::kCubeStrip[i], b = testsupport::kCubeStrip[i + 1];
        const uint16_t c = testsupport::kCubeStrip[i + 2];
        if (i % 2 != 0) std::swap(a, b);  // a strip's odd triangles run the other way
        ASSERT_TRUE(a != b && b != c && a != c) << "degenerate triangle " << i;
        // Three corners with the same sign on an axis lie on one face. Distinct corners can share
        // at most one axis, so the loop finds a single answer, or leaves -1 for a triangle through
        // the inside.
        int32_t axis = -1;
        for (int k = 0; k < 3; ++k)
            if (corner(a, k) == corner(b, k) && corner(b, k) == corner(c, k)) axis = k;
        ASSERT_GE(axis, 0) << "triangle " << i << " cuts through the cube";
        int32_t u[3], w[3];
        for (int k = 0; k < 3; ++k) u[k] = corner(b, k) - corner(a, k), w[k] = corner(c, k) - corner(a, k);
        // The cross product of the two edges has only this component, because neither edge runs
        // along the shared axis. For corners 3, 2, 0 the axis is z, the edges are (-2, 0, 0) and
        // (-2, -2, 0), and the result is 4.
        const int32_t normal = u[(axis + 1) % 3] * w[(axis + 2) % 3] - u[(axis + 2) % 3] * w[(axis + 1) % 3];
        const int32_t side = corner(a, axis);
        // Records whether the normal points away from the cube. In the example above the normal is
        // positive but the face is at z = -1, so it inserts false. Either answer will do, as long
        // as all triangles give the same one.
        outwardWindings.insert((normal > 0) == (side > 0));
        ++faceTriangles[axis][side > 0 ? 1 : 0];
        EXPECT_TRUE(triangles.insert({a, b, c}).second) << "triangle " << i << " drawn twice";
    }
    EXPECT_EQ(outwardWindings.size(), 1u) << "the triangles are wound both ways";
    for (const auto& axis : faceTriangles)
        for (int32_t count : axis) EXPECT_EQ(count, 2);
}

TEST_F(CubeModel, TextureListEntriesResolveIntoRecords) {
    ASSERT_EQ(m_TextureList->m_Count, 2);
    std::vector<uint8_t> storage;
    // One block holds the list and its records. The records are read through it, so it is freed
    // only after the last check.
    void* memory = VoMemAlloc(xwGetTextureListSize(2));
    XwTextureList* list = nullptr;
    xwInitTextureList(&list, 2, memory);
    xwResolveTextureListChunk(list, m_TextureList);
    const XwTexture* records = list->m_Entries.get();
    EXPECT_EQ(records[0].m_User1, 0x11u);
    EXPECT_EQ(records[0].m_User2, 0x22u);
    EXPECT_EQ(records[0].m_MinMode, 5);
    EXPECT_EQ(records[0].m_MagMode, 1);
    // Entry 1: no modes (read as 0) and neither user value.
    EXPECT_EQ(records[1].m_User1, 0u);
    // The chunk does store 0x33 and 0x44 for this entry, but its flags do not enable them, so the
    // resolved record must hold zero.
    EXPECT_EQ(records[1].m_User2, 0u);
    EXPECT_EQ(records[1].m_MinMode, 0);
    EXPECT_EQ(records[1].m_MagMode, 0);
    VoMemFree(memory);
}

// The plain cube (the sample set's models) is not skinned: matrix index -1 would leave a sub-mesh in
// view space, around the eye. Each of its sub-meshes is placed by its node's palette entry.
TEST(PlainCubeModel, EverySubMeshSitsOnItsNodesPaletteEntry) {
    // Two node counts show that the placement holds for a larger tree as well as the small one.
    for (const int32_t nodes : {3, 30}) {
        XwImage image(testsupport::MakePlainCubeModel(0xFFB08040u, nodes, 0.05f));
        XwObject* o = nullptr;
        XwTextureListChunk* textures = nullptr;
        ASSERT_EQ(KaXwFindObjectChecked(&o, &textures, image.data(), image.size()), 1) << nodes;
        ASSERT_EQ(o->m_MeshGroupCount, 2);
        EXPECT_FALSE(xwFormatIsSkinned(xwObjectVertexArray(o, 0)->m_Format));
        for (int32_t g = 0; g < o->m_MeshGroupCount; ++g) {
            const XwMeshGroup& group = o->m_MeshGroups.get()[g];
            ASSERT_EQ(group.m_SubMeshCount, 1);
            const XwSubMesh& sub = group.m_SubMeshes.get()[0];
            // These bounds are fatal checks because the node index is used to read the node array
            // just below.
            ASSERT_GE(sub.m_Node, 0);
            ASSERT_LT(sub.m_Node, o->m_NodeCount);
            const int32_t palette = o->m_Nodes.get()[sub.m_Node].m_PaletteIndex;
            EXPECT_EQ(sub.m_Matrix, palette) << nodes << " nodes, group " << g;
            // Equality alone would also accept -1 on both sides, so the range is checked
            // separately.
            EXPECT_GE(sub.m_Matrix, 0) << nodes << " nodes, group " << g;
            EXPECT_LT(sub.m_Matrix, o->m_PaletteSize) << nodes << " nodes, group " << g;
        }
    }
}

}  // namespace
