// Object validation against records that overlap: loading writes device words into vertex arrays
// and primitive sets, so a record sharing bytes with another would let those writes corrupt
// pointers the validation has already accepted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "datakit/xw_container_writer.h"
#include "framework/memory/arena.h"
#include "scenegfx/container/ka_xw_container.h"
#include "support/framework/print_capture.h"
#include "support/xw/xw_model_fixture.h"
#include "xw/object/xw_object.h"

namespace {

using testsupport::XwImage;

struct ByteChange {
    size_t at;
    uint8_t from, to;
};

// The many-node cube with bytes changed (their old values checked, so a change in the writer's
// layout shows here rather than as a passing test).
std::vector<uint8_t> ManyNodeCubeWith(const std::vector<ByteChange>& changes) {
    std::vector<uint8_t> bytes = testsupport::MakeManyNodeCubeModel(6, 1.5f);
    for (const ByteChange& c : changes) {
        EXPECT_EQ(bytes.at(c.at), c.from) << "byte " << c.at;
        bytes.at(c.at) = c.to;
    }
    return bytes;
}

// Inputs found by fuzzing: a changed pointer byte lays one record over another, and the load's
// device words then landed on an accepted index pointer or a stage's filter pointer.
TEST(ObjectOverlap, FuzzedContainersWithOverlappingRecordsAreRefused) {
    struct Case {
        const char* what;
        std::vector<ByteChange> changes;
        const char* message;
    };
    const Case cases[] = {
        {"one byte: a primitive set over the vertex array", {{205, 0x02, 0x01}}, "primitive set overlaps vertex array"},
        {"five bytes: the filter block inside the stages",
         {{27, 0x4c, 0x40}, {228, 0x01, 0x02}, {412, 0x0d, 0x00}, {414, 0x01, 0x00}, {1644, 0x01, 0x00}},
         "filter block overlaps texture stages"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        XwImage image(ManyNodeCubeWith(c.changes));
        testsupport::PrintCapture capture;
        XwObject* object = nullptr;
        EXPECT_EQ(KaXwFindObjectChecked(&object, nullptr, image.data(), image.size()), 0);
        EXPECT_NE(capture.Text().find(c.message), std::string::npos) << capture.Text();
    }
    XwImage intact(ManyNodeCubeWith({}));
    XwObject* object = nullptr;
    EXPECT_EQ(KaXwFindObjectChecked(&object, nullptr, intact.data(), intact.size()), 1);
}

// Records of the loaded cube moved onto others, one slot at a time; every other check still
// passes, so only the overlap refuses them.
TEST(ObjectOverlap, ARecordLaidOverAnotherIsRefusedNamingBoth) {
    struct Case {
        const char* what;
        void (*move)(XwObject* object);
        const char* message;
    };
    const Case cases[] = {
        {"filter block on the vertex array's device words",
         [](XwObject* o) {
             xwObjectMaterial(o, 0)->m_Stages.get()[0].m_Filter.offset =
                 arena::OffsetOf(xwObjectVertexArray(o, 0)) + offsetof(XwVertexArray, m_VertexBuffer);
         },
         "overlaps vertex array"},
        {"level-of-detail block on the primitive set's buffer word",
         [](XwObject* o) {
             xwObjectMaterial(o, 0)->m_Stages.get()[0].m_Lod.offset =
                 arena::OffsetOf(xwObjectPrimitiveSet(o, 0)) + offsetof(XwPrimitiveSet, m_IndexBuffer);
         },
         "overlaps primitive set"},
        {"colour block running over its material",
         [](XwObject* o) { xwObjectMaterial(o, 0)->m_Colors.offset = arena::OffsetOf(xwObjectMaterial(o, 0)); },
         "overlaps"},
        {"mesh-group words inside the node array",
         [](XwObject* o) { o->m_MeshGroups.get()[1].m_Words.offset = o->m_Nodes.offset + 8; },
         "mesh-group word table overlaps node array"},
        {"blend block at the colour block's start",
         [](XwObject* o) {
             XwMaterial* m = xwObjectMaterial(o, 0);
             m->m_Blend.offset = m->m_Colors.offset;
         },
         "overlaps"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        XwImage image(testsupport::MakeCubeModel());
        XwObject* object = nullptr;
        ASSERT_EQ(KaXwFindObjectChecked(&object, nullptr, image.data(), image.size()), 1);
        ASSERT_EQ(xwValidateObject(object, image.data(), image.size()), 1) << "the cube as written";
        c.move(object);
        testsupport::PrintCapture capture;
        EXPECT_EQ(xwValidateObject(object, image.data(), image.size()), 0);
        EXPECT_NE(capture.Text().find(c.message), std::string::npos) << capture.Text();
    }
}

// A read-only block may be named twice (materials share colour and blend blocks); a record that
// loading writes may not: two list entries naming one vertex array would get two device buffers
// written into one record.
TEST(ObjectOverlap, SharedReadOnlyBlocksPassAndASharedWrittenRecordIsRefused) {
    XwImage shared(xwtest::MakeSharedBlockModel());
    XwObject* object = nullptr;
    ASSERT_EQ(KaXwFindObjectChecked(&object, nullptr, shared.data(), shared.size()), 1);
    ASSERT_GE(object->m_VertexArrayCount, 2);
    ASSERT_EQ(xwObjectMaterial(object, 0)->m_Colors.offset, xwObjectMaterial(object, 1)->m_Colors.offset)
        << "the fixture shares its colour block";

    XwListEntry* arrays = object->m_VertexArrays.get();
    arrays[1] = arrays[0];
    testsupport::PrintCapture capture;
    EXPECT_EQ(xwValidateObject(object, shared.data(), shared.size()), 0);
    EXPECT_NE(capture.Text().find("vertex array overlaps vertex array"), std::string::npos) << capture.Text();
}

}  // namespace
