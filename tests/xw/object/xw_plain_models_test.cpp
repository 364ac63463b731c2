// The fixture writers' box and figure models as the graphics library reads them: they pass its
// checks, a box's vertices reach its half extents and its bounding sphere encloses them, its top
// vertices face up, it draws without blending, its colour (and a plain cube's) is the material's
// ambient and diffuse colour, and a figure's nodes stand, turn and hide where they are listed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "datakit/xw_container_writer.h"
#include "scenegfx/container/ka_xw_container.h"
#include "xw/object/xw_object.h"

namespace {

using testsupport::XwImage;

XwObject* CheckedObject(const XwImage& image) {
    XwObject* object = nullptr;
    if (KaXwFindObjectChecked(&object, nullptr, image.data(), image.size()) != 1) return nullptr;
    if (xwValidateObject(object, image.data(), image.size()) != 1) return nullptr;
    return object;
}

struct Vertex {
    float position[3];
    uint32_t normal;
};

std::vector<Vertex> Vertices(const XwObject* object) {
    std::vector<Vertex> vertices;
    const XwVertexArray* array = xwObjectVertexArray(object, 0);
    if (array == nullptr) return vertices;
    for (int32_t i = 0; i < array->m_Count; ++i) {
        Vertex v;
        const uint8_t* at = array->m_Data.get() + static_cast<size_t>(i) * array->m_Stride;
        std::memcpy(v.position, at, sizeof v.position);
        std::memcpy(&v.normal, at + 12, sizeof v.normal);
        vertices.push_back(v);
    }
    return vertices;
}

void ExpectMaterialOfColour(const XwObject* object, uint32_t colour) {
    const XwMaterial* material = xwObjectMaterial(object, 0);
    ASSERT_NE(material, nullptr);
    const XwMaterialColors* colours = material->m_Colors.get();
    const float rgb[3] = {float((colour >> 16) & 0xFF) / 255.0f, float((colour >> 8) & 0xFF) / 255.0f,
                          float(colour & 0xFF) / 255.0f};
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(colours->m_Ambient[i], rgb[i]);
        EXPECT_FLOAT_EQ(colours->m_Diffuse[i], rgb[i]);
    }
}

TEST(PlainBoxModel, ReachesItsHalfExtentsInsideItsSphereFacingUpInItsColour) {
    const struct {
        float half[3];
        uint32_t colour;
    } cases[] = {{{40.0f, 0.5f, 50.0f}, 0xFF607040u}, {{150.0f, 150.0f, 150.0f}, 0xFF4080D0u}, {{1, 1, 1}, 0xFFFFFFFFu}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.half[0]);
        testsupport::PlainBoxOptions options;
        options.colour = c.colour;
        for (int axis = 0; axis < 3; ++axis) options.halfExtents[axis] = c.half[axis];
        XwImage image(testsupport::MakePlainBoxModel(options));
        const XwObject* object = CheckedObject(image);
        ASSERT_NE(object, nullptr) << "the graphics library refuses the box";
        // One sub-mesh in one pass: a sky covering the screen is shaded once a frame.
        ASSERT_EQ(object->m_MeshGroupCount, 1);
        EXPECT_EQ(object->m_MeshGroups.get()[0].m_SubMeshCount, 1);
        EXPECT_EQ(object->m_MeshGroups.get()[0].m_Flags & 7u, testsupport::kPlainBoxMaterialKinds);
        EXPECT_EQ(object->m_Flags & 7u, testsupport::kPlainBoxMaterialKinds) << "the box draws in a pass it has no mesh for";
        const float reach = std::sqrt(c.half[0] * c.half[0] + c.half[1] * c.half[1] + c.half[2] * c.half[2]);
        EXPECT_GE(object->m_Radius, reach * 0.999f) << "the bounding sphere cuts the box";
        const std::vector<Vertex> vertices = Vertices(object);
        ASSERT_EQ(vertices.size(), 8u);
        for (const Vertex& v : vertices) {
            for (int axis = 0; axis < 3; ++axis) EXPECT_FLOAT_EQ(std::fabs(v.position[axis]), c.half[axis]);
            // Packed y (bits 10..19): +511 on the top face, -511 below.
            EXPECT_EQ(v.normal, v.position[1] > 0 ? 0x1FFu << 10 : 0x201u << 10);
        }
        ExpectMaterialOfColour(object, c.colour);
        // Opaque: nothing under the box shows through, and the target under it is never read.
        const XwMaterial* material = xwObjectMaterial(object, 0);
        ASSERT_NE(material, nullptr);
        ASSERT_NE(material->m_Blend.get(), nullptr);
        EXPECT_EQ(material->m_Blend.get()->m_Flags & XW_BLEND_ENABLE, 0u) << "an opaque box blends";
    }
}

// The scene's ambient light falls on the material's ambient colour, not on the vertex colour: a
// plain cube left with a grey ambient shows near black on every face its lights miss.
TEST(PlainCubeModel, ItsColourIsItsMaterialsAmbientAndDiffuse) {
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        uint32_t colour;
    } cases[] = {{"plain cube", testsupport::MakePlainCubeModel(0xFFD04030u), 0xFFD04030u},
                 {"plain cube of four nodes", testsupport::MakePlainCubeModel(0xFF8060A0u, 4, 0.5f), 0xFF8060A0u},
                 {"sized plain cube", testsupport::MakeSizedPlainCubeModel(0xFF505860u, 0.25f), 0xFF505860u}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        XwImage image(c.bytes);
        const XwObject* object = CheckedObject(image);
        ASSERT_NE(object, nullptr) << "the graphics library refuses the cube";
        ExpectMaterialOfColour(object, c.colour);
    }
}

TEST(FigureModel, NodesStandTurnAndHideWhereListed) {
    testsupport::FigureModelOptions options;
    options.nodeCount = 6;
    options.nodes = {{1, {0.0f, 2.0f, 0.0f}}, {2, {0.0f, 2.0f, 0.0f}, false, true}, {4, {-0.5f, 1.5f, 0.25f}, true}};
    XwImage image(testsupport::MakeFigureModel(options));
    const XwObject* object = CheckedObject(image);
    ASSERT_NE(object, nullptr) << "the graphics library refuses the figure";
    ASSERT_EQ(object->m_NodeCount, 6);
    const XwNode* nodes = object->m_Nodes.get();
    const struct {
        int node;
        float at[3];
        int32_t turnX;
        float scale;
    } expected[] = {{1, {0, 2, 0}, 0, 1}, {2, {0, 2, 0}, 0, 0}, {3, {0, 0, 0}, 0, 1}, {4, {-0.5f, 1.5f, 0.25f}, 32768, 1},
                    {5, {0, 0, 0}, 0, 1}};
    for (const auto& e : expected) {
        SCOPED_TRACE(e.node);
        const XwNode& n = nodes[e.node];
        for (int axis = 0; axis < 3; ++axis) EXPECT_FLOAT_EQ(n.m_Translation[axis], e.at[axis]);
        EXPECT_EQ(n.m_Rotation[0], e.turnX);
        EXPECT_EQ(n.m_Rotation[2], 0);
        EXPECT_FLOAT_EQ(n.m_Scale[0], e.scale);
        // A turned node must not be flagged as rotation-free, a hidden one as scale-free.
        EXPECT_EQ((n.m_Flags & 0x2u) == 0, e.turnX != 0);
        EXPECT_EQ((n.m_Flags & 0x4u) == 0, e.scale != 1.0f);
    }
}

}  // namespace
