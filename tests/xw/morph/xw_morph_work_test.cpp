// Morph working copies: which arrays a request morphs, the selective copy's layout, sizes and
// buffers, the full copy through the object copies, the release, and a copy made without a device.
#include "xw/morph/xw_morph_work.h"

#include <gtest/gtest.h>

#include "../device/xw_device_fixture.h"
#include "morph_build.h"
#include "platform/d3d9/d3d9_resources.h"
#include "scenegfx/container/ka_xw_container.h"
#include "datakit/xw_container_writer.h"
#include "support/xw/xw_model_fixture.h"
#include "xw/mesh/xw_vertex_declaration.h"
#include "xw/morph/xw_morph_blend.h"
#include "xw/object/xw_device_buffers.h"
#include "xw/object/xw_object_copy.h"

namespace {

using xwtest::MorphBuild;
using xwtest::Words;

using xwtest::F1;

using MorphWork = xwtest::RecordingDeviceTest;

TEST(MorphWorkRequests, RequestBitsSelectTheComponentsThatMorph) {
    const struct {
        uint32_t flags, request;
        bool morphed;
    } cases[] = {
        {0x1, 0x1, true},       {0x2, 0x1, true},       {0x100, 0x1, false},    {0x100, 0x10, true},
        {0x200, 0x10, false},   {0x200, 0x20, true},    {0x4, 0x2, true},       {0x100000, 0x4, true},
        {0x800000, 0x8, true},  {0x800000, 0x4, false}, {0x20000, 0x40, false}, {0x20000, 0x80, true},
        {0x80000, 0x200, true}, {0x3, 0x3FE, false},
    };
    for (const auto& c : cases) {
        MorphBuild b;
        XwVertexArray* a = b.Array(0x1, 2, {});
        XwObject* object = b.Object({a});
        XwMorphTargetSet* targets = b.Targets({{b.TargetArray(c.flags, 2, {})}});
        EXPECT_EQ(xwIsMorphedArray(object, targets, 0, c.request), c.morphed ? 1 : 0)
            << std::hex << c.flags << " " << c.request;
        EXPECT_EQ(xwGetMorphWorkSize(object, targets, c.request), 88 + 8 + (c.morphed ? 48 + 24 : 0))
            << std::hex << c.flags << " " << c.request;
    }
    // An entry without the data bit does not count, whatever its array says.
    MorphBuild b;
    XwObject* object = b.Object({b.Array(0x1, 2, {})});
    XwMorphTargetSet* targets = b.Targets({{b.TargetArray(0x3, 2, {})}});
    targets->m_Targets.get()[0].m_Arrays.get()[0].m_Kind = 0x1;
    EXPECT_EQ(xwIsMorphedArray(object, targets, 0, 1023), 0);
    EXPECT_EQ(xwGetMorphWorkSize(nullptr, targets, 1023), -1);
}

TEST_F(MorphWork, SelectiveCopySharesUntouchedArraysAndOwnsDynamicBuffers) {
    MorphBuild b;
    XwVertexArray* a0 = b.Array(0x1, 2, {}, 0x11);
    XwVertexArray* a1 =
        b.Array(0x9, 3, {F1, 0, 0, 0xFF000000, 0, F1, 0, 0xFF00FF00, 0, 0, F1, 0xFFFF0000}, 0x11);
    XwVertexArray* a2 = b.Array(0x1, 4, {}, 0x11);
    XwObject* object = b.Object({a0, a1, a2});
    object->m_Flags = 0x3;
    XwMorphTargetSet* targets = b.Targets({{nullptr, b.TargetArray(0x2, 3, {}), nullptr}});
    const int32_t size = xwGetMorphWorkSize(object, targets, 0x1);
    EXPECT_EQ(size, 88 + 24 + 48 + 3 * 16);
    uint8_t* buffer = b.Work(size_t(size));
    ASSERT_EQ(xwCreateMorphWork(buffer, object, targets, 0x1), size);
    EXPECT_TRUE(MorphBuild::GuardIntact(buffer, size_t(size)));

    auto* work = reinterpret_cast<XwObject*>(buffer);
    EXPECT_EQ(work->m_Flags, 0x103u);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(work->m_VertexArrays.get()), buffer + 88)
        << "the list follows the header";
    EXPECT_EQ(xwObjectVertexArray(work, 0), a0);
    EXPECT_EQ(xwObjectVertexArray(work, 2), a2);
    XwVertexArray* copy = xwObjectVertexArray(work, 1);
    ASSERT_EQ(reinterpret_cast<uint8_t*>(copy), buffer + 88 + 24);
    EXPECT_EQ(copy->m_Data.get(), buffer + 88 + 24 + 48);
    EXPECT_EQ(Words(copy->m_Data.get(), 48), Words(a1->m_Data.get(), 48));
    EXPECT_EQ(copy->m_Ownership & 0x91u, 0x91u);
    EXPECT_NE(copy->m_Declaration, 0u);
    auto* vb = dynamic_cast<d3d9::Buffer*>(d3d9::ObjectFromHandle(copy->m_VertexBuffer));
    ASSERT_NE(vb, nullptr);
    EXPECT_EQ(vb->Usage(), 0x208u) << "dynamic and write-only";
    EXPECT_EQ(vb->Size(), 48u);

    xwReleaseMorphWork(work);
    EXPECT_EQ(copy->m_VertexBuffer | copy->m_Declaration, 0u);
    EXPECT_EQ(copy->m_Ownership & 0x90u, 0u);
    EXPECT_EQ(a0->m_Ownership, 0x11u) << "the shared arrays stay the source's";
    const uint32_t ownership = copy->m_Ownership;
    xwReleaseMorphWork(work);
    EXPECT_EQ(copy->m_Ownership, ownership) << "a second release finds nothing";
}

TEST_F(MorphWork, FullCopyOwnsEveryArrayAndSetAndReleasesThem) {
    testsupport::XwImage image(xwtest::MakeSharedBlockModel());
    XwObject* object = nullptr;
    XwTextureListChunk* list = nullptr;
    ASSERT_EQ(KaXwFindObjectChecked(&object, &list, image.data(), image.size()), 1);
    MorphBuild b;
    const uint32_t request = XW_MORPH_REQUEST_FULL_COPY | XW_MORPH_REQUEST_ALL;
    const int32_t size = xwGetMorphWorkSize(object, nullptr, request);
    EXPECT_EQ(size, xwGetObjectBufferCopySize(object, 0));
    uint8_t* buffer = b.Work(size_t(size));
    ASSERT_EQ(xwCreateMorphWork(buffer, object, nullptr, request), size);
    auto* work = reinterpret_cast<XwObject*>(buffer);
    EXPECT_TRUE(work->m_Flags & 0x100u);
    for (int32_t i = 0; i < work->m_VertexArrayCount; ++i) {
        const XwVertexArray* a = xwObjectVertexArray(work, i);
        ASSERT_NE(a, nullptr);
        EXPECT_NE(a, xwObjectVertexArray(object, i));
        EXPECT_EQ(a->m_Ownership & 0x110u, 0x110u) << "array " << i;
    }
    const XwPrimitiveSet* set = xwObjectPrimitiveSet(work, 0);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->m_Runtime & 0x30u, 0x30u);

    // Without targets the blend rebuilds every copied array from the base.
    XwVertexArray* rigid = xwObjectVertexArray(work, 0);
    std::memset(rigid->m_Data.get(), 0, size_t(rigid->m_Count) * size_t(rigid->m_Stride));
    xwBlendMorphTargets(work, object, nullptr, nullptr, 1023);
    const XwVertexArray* source = xwObjectVertexArray(object, 0);
    EXPECT_EQ(Words(rigid->m_Data.get(), size_t(rigid->m_Count * rigid->m_Stride)),
              Words(source->m_Data.get(), size_t(source->m_Count * source->m_Stride)));

    xwReleaseMorphWork(work);
    for (int32_t i = 0; i < work->m_VertexArrayCount; ++i) {
        const XwVertexArray* a = xwObjectVertexArray(work, i);
        EXPECT_EQ(a->m_VertexBuffer, 0u);
        EXPECT_EQ(a->m_Ownership & 0x110u, 0u);
    }
    EXPECT_EQ(set->m_IndexBuffer, 0u);
    EXPECT_EQ(set->m_Runtime & 0x30u, 0u);
}

TEST(MorphWorkNoDevice, AnArrayWithoutABufferStaysSharedAndUnmorphed) {
    MorphBuild b;
    XwVertexArray* a = b.Array(0x1, 1, {0, 0, 0}, 0x11);
    XwObject* object = b.Object({a});
    XwMorphTargetSet* targets = b.Targets({{b.TargetArray(0x2, 1, {F1, F1, F1})}});
    const int32_t size = xwGetMorphWorkSize(object, targets, 1023);
    uint8_t* buffer = b.Work(size_t(size));
    ASSERT_GT(xwCreateMorphWork(buffer, object, targets, 1023), 0);
    auto* work = reinterpret_cast<XwObject*>(buffer);
    EXPECT_EQ(xwObjectVertexArray(work, 0), a) << "no device: the source's own entry";
    const float weights[] = {1.0f};
    xwBlendMorphTargets(work, object, targets, weights, 1023);
    EXPECT_EQ(Words(a->m_Data.get(), 12), (std::vector<uint32_t>{0, 0, 0}))
        << "the base is never blended into";
    xwReleaseMorphWork(work);
    EXPECT_EQ(a->m_Ownership, 0x11u);
}

}  // namespace
