// Deep copies of model objects and their device buffers, and object instances, on the recording
// device.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../device/xw_device_fixture.h"
#include "datakit/xw_container_writer.h"
#include "framework/memory/arena.h"
#include "scenegfx/container/ka_xw_container.h"
#include "support/framework/print_capture.h"
#include "support/xw/xw_model_fixture.h"
#include "xw/instance/xw_object_instance.h"
#include "xw/mesh/xw_vertex_declaration.h"
#include "xw/object/xw_device_buffers.h"
#include "xw/object/xw_object.h"
#include "xw/object/xw_object_copy.h"
#include "platform/d3d9/d3d9_object.h"
#include "../shader/xw_shader_test_support.h"

namespace {

using testsupport::XwImage;

constexpr uint32_t kSkinnedBytes() { return uint32_t(xwtest::kSkinnedStride * xwtest::kModelVertices); }
constexpr size_t kRigidBytes() { return size_t(xwtest::kRigidStride * xwtest::kModelVertices); }

// An arena block for copies, 16-byte aligned, with room to spare.
class ArenaBlock {
public:
    explicit ArenaBlock(size_t size) : m_Size(size), m_Data(static_cast<uint8_t*>(arena::AllocatePages(size))) {}
    ~ArenaBlock() { arena::FreePages(m_Data); }
    uint8_t* data() const { return m_Data; }
    bool Holds(const void* p) const {
        auto* b = static_cast<const uint8_t*>(p);
        return b >= m_Data && b < m_Data + m_Size;
    }

private:
    size_t m_Size;
    uint8_t* m_Data;
};

class ObjectCopy : public xwtest::RecordingDeviceTest {
protected:
    void SetUp() override {
        RecordingDeviceTest::SetUp();
        XwTextureListChunk* list = nullptr;
        ASSERT_EQ(KaXwFindObjectChecked(&m_Object, &list, m_Image.data(), m_Image.size()), 1);
    }
    const XwVertexArray* Array(const XwObject* o, int i) { return xwObjectVertexArray(o, i); }

    XwImage m_Image{xwtest::MakeSharedBlockModel()};
    XwObject* m_Object = nullptr;
};

// The user profile becomes a 6-bit shader-key field: a material's word above 63 is refused.
TEST(ObjectValidation, UserProfilesBeyondTheirKeyFieldAreRefused) {
    for (const uint32_t profile : {64u, 0x77u, 0xFFFFFFFFu}) {
        XwImage image(xwtest::MakeSharedBlockModel(profile));
        XwObject* object = nullptr;
        testsupport::PrintCapture capture;
        EXPECT_EQ(KaXwFindObjectChecked(&object, nullptr, image.data(), image.size()), 0) << profile;
        EXPECT_NE(capture.Text().find("user profile above 63"), std::string::npos) << profile;
    }
    XwImage highest(xwtest::MakeSharedBlockModel(63));
    XwObject* object = nullptr;
    EXPECT_EQ(KaXwFindObjectChecked(&object, nullptr, highest.data(), highest.size()), 1);
}

TEST_F(ObjectCopy, PlainCopyIsOneBlockWithSharedBlocksKeptShared) {
    const int32_t size = xwGetObjectCopySize(m_Object);
    ASSERT_GT(size, int32_t(sizeof(XwObject)));
    ArenaBlock block(size + 256);
    std::memset(block.data(), 0xCD, size + 256);
    ASSERT_EQ(xwCopyObject(block.data(), m_Object, 0), size) << "the size alone equals the bytes written";
    EXPECT_EQ(block.data()[size], 0xCD) << "nothing written past the size";

    auto* copy = reinterpret_cast<XwObject*>(block.data());
    ASSERT_TRUE(block.Holds(copy->m_Materials.get()));
    const XwMaterial* m0 = xwObjectMaterial(copy, 0);
    const XwMaterial* m1 = xwObjectMaterial(copy, 1);
    ASSERT_NE(m0, nullptr);
    ASSERT_NE(m1, nullptr);
    EXPECT_TRUE(block.Holds(m0->m_Colors.get()));
    EXPECT_EQ(m0->m_Colors.get(), m1->m_Colors.get()) << "one copied colour block for both";
    EXPECT_EQ(m0->m_Blend.get(), m1->m_Blend.get());
    EXPECT_NE(m0->m_Colors.get(), xwObjectMaterial(m_Object, 0)->m_Colors.get());
    EXPECT_EQ(copy->m_Materials.get()[1].m_Kind, 0x30000000u);
    EXPECT_EQ(m1->m_UserProfile, 0x37u);
    // The material that is not standard is written as an empty entry.
    EXPECT_EQ(copy->m_Materials.get()[2].m_Kind, 0u);
    EXPECT_EQ(copy->m_Materials.get()[2].m_Item.get(), nullptr);
    ASSERT_TRUE(block.Holds(m0->m_Stages.get()));
    EXPECT_TRUE(block.Holds(m0->m_Stages->m_Filter.get()));
    ASSERT_TRUE(block.Holds(m0->m_Stages->m_Lod.get()));
    EXPECT_FLOAT_EQ(m0->m_Stages->m_Lod->m_MipLodBias, -0.5f);

    for (int i = 0; i < 2; ++i) {
        const XwVertexArray* a = Array(copy, i);
        ASSERT_TRUE(block.Holds(a));
        ASSERT_TRUE(block.Holds(a->m_Data.get()));
        EXPECT_EQ(std::memcmp(a->m_Data.get(), Array(m_Object, i)->m_Data.get(), size_t(a->m_Count * a->m_Stride)), 0);
        EXPECT_EQ(a->m_VertexBuffer | a->m_Declaration | a->m_Ownership, 0u);
    }
    EXPECT_TRUE(block.Holds(Array(copy, 1)->m_Palette.get()));
    const XwPrimitiveSet* set = xwObjectPrimitiveSet(copy, 0);
    ASSERT_TRUE(block.Holds(set->m_Indices.get()));
    EXPECT_EQ(set->m_Indices.get()[2], 2);
    EXPECT_TRUE(block.Holds(copy->m_Nodes.get()));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(copy->m_Nodes.get()) % 16, 0u);
    const XwMeshGroup& g = copy->m_MeshGroups.get()[0];
    EXPECT_TRUE(block.Holds(g.m_SubMeshes.get()));
    EXPECT_EQ(g.m_SubMeshes.get()[1].m_Material, 1);
    EXPECT_EQ(g.m_Words.get()[0], 0x1234u);
    // The copy is a valid object in its own right.
    EXPECT_EQ(xwValidateObject(copy, block.data(), size_t(size)), 1);
}

TEST_F(ObjectCopy, BufferOptions) {
    struct Case {
        uint32_t options;
        bool rigidData, skinnedBuffer;
        uint32_t skinnedBytes;
    };
    const Case cases[] = {
        {0, true, true, kSkinnedBytes()},
        {XW_COPY_NO_SKINNED_BUFFERS, true, false, 0},
        {XW_COPY_NO_PROCESSOR_DATA, false, true, kSkinnedBytes()},
        {XW_COPY_UNFILLED_SKINNED, true, true, uint32_t((xwtest::kSkinnedStride - 12) * xwtest::kModelVertices)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        const int32_t size = xwGetObjectBufferCopySize(m_Object, c.options);
        ArenaBlock block(size + 64);
        ASSERT_EQ(xwCopyObjectWithBuffers(block.data(), m_Object, c.options), size);
        auto* copy = reinterpret_cast<XwObject*>(block.data());
        const XwVertexArray* rigid = Array(copy, 0);
        const XwVertexArray* skinned = Array(copy, 1);
        EXPECT_EQ(rigid->m_Data.get() != nullptr, c.rigidData);
        EXPECT_EQ(rigid->m_Ownership, 0x11u);
        auto* vb = dynamic_cast<IDirect3DVertexBuffer9*>(d3d9::ObjectFromHandle(rigid->m_VertexBuffer));
        ASSERT_NE(vb, nullptr);
        void* bytes = nullptr;
        ASSERT_EQ(vb->Lock(0, 0, &bytes, D3DLOCK_READONLY), D3D_OK);
        EXPECT_EQ(std::memcmp(bytes, Array(m_Object, 0)->m_Data.get(), kRigidBytes()), 0) << "filled from the source";
        vb->Unlock();
        EXPECT_NE(skinned->m_Data.get(), nullptr) << "skinned arrays keep their data";
        EXPECT_EQ(skinned->m_VertexBuffer != 0, c.skinnedBuffer);
        EXPECT_EQ(skinned->m_Ownership, c.skinnedBuffer ? 0x11u : 0u);
        if (c.skinnedBuffer) {
            auto* svb = dynamic_cast<IDirect3DVertexBuffer9*>(d3d9::ObjectFromHandle(skinned->m_VertexBuffer));
            D3DVERTEXBUFFER_DESC desc{};
            svb->GetDesc(&desc);
            EXPECT_EQ(desc.Size, c.skinnedBytes);
        }
        const XwPrimitiveSet* set = xwObjectPrimitiveSet(copy, 0);
        EXPECT_EQ(set->m_Runtime, 0x11u);
        EXPECT_NE(set->m_IndexBuffer, 0u);

        const uint32_t live = d3d9::LiveObjectCount();
        xwReleaseObjectBuffers(copy);
        EXPECT_LT(d3d9::LiveObjectCount(), live);
        EXPECT_EQ(rigid->m_VertexBuffer | rigid->m_Declaration | (rigid->m_Ownership & 0x10), 0u);
        EXPECT_EQ(set->m_IndexBuffer | (set->m_Runtime & 0x10), 0u);
        const uint32_t after = d3d9::LiveObjectCount();
        xwReleaseObjectBuffers(copy);
        EXPECT_EQ(d3d9::LiveObjectCount(), after) << "a second release finds nothing to release";
    }
    EXPECT_EQ(xwGetVertexDeclarationCacheSize(), 0) << "every declaration went with its buffers";
}

TEST_F(ObjectCopy, InPlaceCreationAndRefusedCreationOwnsNothing) {
    EXPECT_EQ(xwCopyObjectWithBuffers(m_Object, m_Object, XW_COPY_NO_SKINNED_BUFFERS), 0);
    EXPECT_EQ(Array(m_Object, 0)->m_Ownership, 0x11u);
    EXPECT_NE(Array(m_Object, 0)->m_Declaration, 0u);
    EXPECT_EQ(Array(m_Object, 1)->m_Ownership, 0u) << "option 0x1: skinned arrays get nothing";
    EXPECT_EQ(Array(m_Object, 1)->m_VertexBuffer, 0u);
    xwReleaseObjectBuffers(m_Object);

    // A buffer that is not made (here: nothing to hold) leaves no ownership bit claiming one.
    xwObjectVertexArray(m_Object, 0)->m_Count = 0;
    xwObjectPrimitiveSet(m_Object, 0)->m_IndexCount = 0;
    EXPECT_EQ(xwCopyObjectWithBuffers(m_Object, m_Object, 0), 0);
    EXPECT_EQ(Array(m_Object, 0)->m_VertexBuffer, 0u);
    EXPECT_EQ(Array(m_Object, 0)->m_Ownership & 0x10, 0u);
    EXPECT_EQ(xwObjectPrimitiveSet(m_Object, 0)->m_Runtime & 0x10, 0u);
    EXPECT_EQ(Array(m_Object, 1)->m_Ownership, 0x11u) << "the skinned array still gets its buffer";
    xwReleaseObjectBuffers(m_Object);
}

TEST_F(ObjectCopy, CopyRefusesADestinationOutsideTheArena) {
    std::vector<uint8_t> outside(size_t(xwGetObjectCopySize(m_Object)) + 16);
    EXPECT_EQ(xwCopyObject(outside.data(), m_Object, 0), 0);
}

TEST_F(ObjectCopy, InstanceLayoutBuffersAndRelease) {
    const int32_t expected = 20 + 2 * 12 + 2 * 48;
    EXPECT_EQ(xwGetObjectInstanceSize(m_Object, 0), expected);
    EXPECT_EQ(xwGetObjectInstanceSize(m_Object, 1), 0);
    EXPECT_EQ(xwGetObjectInstanceArraySize(m_Object, 0, 3), 3 * expected);

    ArenaBlock block(4096);
    XwObjectInstance* instances[2] = {};
    ASSERT_EQ(xwInitObjectInstances(instances, m_Object, 0, block.data(), 2), 2 * expected);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(instances[1]) - reinterpret_cast<uint8_t*>(instances[0]), expected);
    const XwObjectInstance& in = *instances[0];
    EXPECT_EQ(in.m_Object.get(), m_Object);
    EXPECT_EQ(in.m_Size, expected);
    const XwListEntry* list = in.m_VertexArrays.get();
    ASSERT_EQ(reinterpret_cast<const uint8_t*>(list), reinterpret_cast<const uint8_t*>(&in) + 20);
    const int32_t* table = xwGetObjectInstanceNodeTable(&in);
    EXPECT_EQ(table[0], 0);
    EXPECT_EQ(table[1], 0);

    const XwVertexArray* rigid = list[0].As<const XwVertexArray>();
    EXPECT_EQ(rigid->m_Format, xwtest::kRigidFormat);
    EXPECT_EQ(rigid->m_VertexBuffer, 0u) << "rigid copies are the object's descriptor without device words";
    const XwVertexArray* deformed = list[1].As<const XwVertexArray>();
    EXPECT_EQ(deformed->m_Format, 0x10009u) << "skinning bits gone";
    EXPECT_EQ(deformed->m_Stride, xwtest::kSkinnedStride - 16);
    EXPECT_EQ(deformed->m_Data.get(), nullptr);
    EXPECT_EQ(deformed->m_PaletteLength, 0);
    EXPECT_EQ(deformed->m_Usage, 0x2u);
    EXPECT_EQ(deformed->m_Ownership, 0x31u);
    auto* vb = dynamic_cast<IDirect3DVertexBuffer9*>(d3d9::ObjectFromHandle(deformed->m_VertexBuffer));
    ASSERT_NE(vb, nullptr);
    void* bytes = nullptr;
    ASSERT_EQ(vb->Lock(0, 0, &bytes, D3DLOCK_READONLY), D3D_OK);
    // Colour and UV of each vertex sit right after the position in the new layout.
    for (int v = 0; v < xwtest::kModelVertices; ++v) {
        const uint8_t* to = static_cast<const uint8_t*>(bytes) + v * deformed->m_Stride;
        const uint8_t* from = Array(m_Object, 1)->m_Data.get() + v * xwtest::kSkinnedStride;
        EXPECT_EQ(std::memcmp(to + 12, from + 28, 12), 0) << v;
    }
    vb->Unlock();

    const uint32_t live = d3d9::LiveObjectCount();
    xwReleaseObjectInstances(instances, 2);
    EXPECT_EQ(d3d9::LiveObjectCount(), live - 3) << "a buffer per instance and their shared declaration";
    EXPECT_EQ(deformed->m_VertexBuffer | deformed->m_Declaration | (deformed->m_Ownership & 0x10), 0u);
    EXPECT_EQ(xwReleaseObjectInstance(instances[0]), m_Object);
    EXPECT_EQ(xwReleaseObjectInstance(nullptr), nullptr);
}

TEST_F(ObjectCopy, InstanceOfAnObjectWithoutDeformedArraysIsAHeader) {
    m_Object->m_Flags &= ~XW_OBJECT_DEFORMED;
    ArenaBlock block(4096);
    auto* instance = reinterpret_cast<XwObjectInstance*>(block.data());
    EXPECT_EQ(xwInitObjectInstance(instance, m_Object, 0), 20);
    EXPECT_EQ(instance->m_VertexArrays.get(), nullptr);
    std::memset(block.data(), 0xEE, 64);
    EXPECT_EQ(xwInitObjectInstance(instance, m_Object, 1), 0);
    EXPECT_EQ(block.data()[0], 0xEE) << "skip writes nothing";
}

TEST_F(ObjectCopy, InstanceShadersComeFromTheInstanceArrays) {
    xwtest::ShaderTable table(64);
    ArenaBlock block(4096);
    auto* instance = reinterpret_cast<XwObjectInstance*>(block.data());
    xwInitObjectInstance(instance, m_Object, 0);
    // The deformed copy is no longer skinned: the instance asks for no skinned variant, which the
    // object's own list then adds.
    const int32_t instanceKeys = xwRequestInstanceShaders(instance, 0, 0);
    ASSERT_GT(instanceKeys, 0);
    EXPECT_EQ(xwRequestInstanceShaders(instance, 0, 0), instanceKeys) << "listed keys are not added twice";
    EXPECT_GT(xwRequestModelShaders(m_Object, 0, 0), instanceKeys);
    xwReleaseObjectInstance(instance);
    m_Object->m_Flags &= ~XW_OBJECT_DEFORMED;
    xwInitObjectInstance(instance, m_Object, 0);
    EXPECT_EQ(xwRequestInstanceShaders(instance, 0, 0), 0) << "no per-instance list";
    EXPECT_EQ(xwRequestInstanceShaders(nullptr, 0, 0), 0);
}

}  // namespace
