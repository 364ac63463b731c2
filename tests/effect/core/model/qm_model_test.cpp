// Model resources and their drawn copies: the cube loads into a model with its shader requests,
// the type-200 creator and essence, and a copy drawn on the recording device by pass mode.
#include "effect/core/model/qm_model.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "../../../xw/device/xw_device_fixture.h"
#include "../../../xw/shader/xw_shader_test_support.h"
#include "effect/core/draw/qm_texture_list.h"
#include "effect/core/essence/qmx_essence_types.h"
#include "effect/core/model/qm_motion.h"
#include "effect/core/model/qm_object_g20.h"
#include "effect/core/qmx_data_transfer.h"
#include "effect/core/qmx_esc_dispatcher.h"
#include "effect/core/qmx_camera.h"
#include "effect/core/qmx_env.h"
#include "effect/core/qmx_ext_texture.h"
#include "effect/core/qmx_qdt_data_control.h"
#include "effect/core/qmx_vector.h"
#include "support/effect/effect_heap.h"
#include "support/effect/essence_scene.h"
#include "support/effect/log_capture.h"
#include "datakit/morph_writer.h"
#include "datakit/xw_container_writer.h"
#include "platform/d3d9/d3d9_object.h"
#include "xw/instance/xw_node_matrices.h"
#include "xw/instance/xw_object_instance.h"
#include "xw/material/xw_texture_values.h"
#include "xw/math/xw_matrix.h"
#include "xw/mesh/xw_draw_state.h"
#include "xw/morph/xw_morph_data.h"
#include "xw/motion/xw_material_motion.h"
#include "xw/motion/xw_motion_data.h"
#include "xw/mesh/xw_vertex_declaration.h"
#include "xw/transform/xw_transform.h"
#include "xw/object/xw_object.h"
#include "xw/shader/xw_shader_table.h"
#include "xw/texture/xw_texture.h"
#include "xw/texture/xw_texture_record.h"

namespace {

using testsupport::XwContainerWriter;
using testsupport::XwImage;

// A model loaded from container bytes kept in arena pages of their own.
struct QmLoadedModel {
    // The load result is dropped here, so the tests check IsFailed() before they use the model.
    // Members are destroyed in reverse order, so the image outlives the model.
    explicit QmLoadedModel(const std::vector<uint8_t>& bytes) : image(bytes) { model.LoadFromData(image.data(), image.size()); }
    XwImage image;
    QmModelG20Base model;
};

// The drawing code keeps state outside any object: shaders, the vertex declaration, texture values
// and buffers registered by name. The fixture resets that state around each test and registers the
// matrix stack buffer, without which a copy is failed from its construction.
class QmModelTest : public xwtest::RecordingDeviceTest {
protected:
    void SetUp() override {
        RecordingDeviceTest::SetUp();
        // These resets keep a declaration, a shader or a texture value of an earlier test from
        // changing what this one draws or counts.
        xwForgetVertexDeclaration();
        xwReleaseShaders();
        xwResetTextureValues();
        QmxCreateDataTransfer();
        // The transfer table must exist before a name can go into it. The registered address is a
        // member of the fixture, so it stays valid while the test body runs.
        QmxRegisterTransferByName(&m_MatrixStackStandIn, "XWG20_MATRIX_STACK", 0, 0);
    }
    void TearDown() override {
        QmxDestroyDataTransfer();
        xwReleaseShaders();
        RecordingDeviceTest::TearDown();
    }
    // The logged strip draws since the last call.
    int Draws() {
        // Clearing the log at the end makes each result cover only the draws since the previous
        // count, so a loop can check its cases one by one.
        int n = 0;
        // rfind from position 0 matches only at the start of the line, and the trailing space
        // keeps out longer call names such as DrawIndexedPrimitiveUP.
        for (const std::string& line : m_Device->CallLog())
            if (line.rfind("DrawIndexedPrimitive ", 0) == 0) ++n;
        m_Device->ClearCallLog();
        return n;
    }
    void LogDraws() {
        // Calls logged before this point are dropped, so the first Draws() does not count them.
        m_Device->SetCallLogging(true);
        m_Device->ClearCallLog();
    }

    // 8u << 20 is 8388608 bytes. As a member, the heap is constructed before SetUp() runs and is
    // destroyed after TearDown().
    testsupport::EffectHeap m_Heap{8u << 20};
    uint32_t m_MatrixStackStandIn = 0;
};

TEST_F(QmModelTest, TheCubeLoadsWithItsInstanceNodeWordsAndThreeShaderRounds) {
    QmLoadedModel loaded(testsupport::MakeCubeModel());
    QmModelG20Base& model = loaded.model;
    ASSERT_FALSE(model.IsFailed());
    ASSERT_NE(model.GetObject(), nullptr);
    EXPECT_NE(static_cast<void*>(model.GetObject()), static_cast<void*>(loaded.image.data()));  // a copy of its own
    EXPECT_EQ(model.GetNodeCount(), 3);
    EXPECT_NE(model.GetInstance(), nullptr);
    EXPECT_NE(model.GetNodeWords(), nullptr);
    EXPECT_EQ(model.GetTextureCount(), 2);
    // 0x10000 is the base word: the pass-flag test below finds it in the flags of each of its
    // draws.
    EXPECT_EQ(model.GetDrawFlags(), 0x10000u);
    EXPECT_EQ(model.GetDrawFlags2(), 0u);
}

// Compares the number of shaders left by a load with the number left by the same three requests
// made by hand. Only the counts are compared, not the variants themselves.
TEST_F(QmModelTest, LoadingRequestsTheVariantsOfThreeFlagRounds) {
    XwImage image(testsupport::MakeCubeModel());
    QmModelG20Base model;
    int32_t afterLoad = 0;
    {
        // The table lives in its own scope, so the second one below starts its count afresh. That
        // is why the count is copied out before the scope ends.
        xwtest::ShaderTable table(256);
        ASSERT_EQ(model.LoadFromData(image.data(), image.size()), 1);
        afterLoad = xwGetShaderCount();
    }
    // The same requests made by hand: the plain round alone asks for fewer variants.
    xwtest::ShaderTable table(256);
    const XwObject* object = model.GetObject();
    xwRequestModelShaders(object, 0x10000, 0);
    const int32_t plainOnly = xwGetShaderCount();
    // These words match what draws ask for later: 0x880 with a second word of 4 is the shadow
    // pass, and 0x20000000 is the bit set by the shadow projection option. A flag added to a draw
    // but not to the load would need a variant that was not requested here.
    xwRequestModelShaders(object, 0x10000 | 0x880, 4);
    xwRequestModelShaders(object, 0x10000 | 0x20000000, 0);
    EXPECT_EQ(afterLoad, xwGetShaderCount());
    // Without this check the equality above would also hold if the two extra rounds added nothing.
    EXPECT_GT(afterLoad, plainOnly);
}

TEST_F(QmModelTest, ContainersWithoutAnObjectLeaveTheModelFailed) {
    testsupport::LogCapture log;
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    // The two cases fail for different reasons: the first has chunks but no "XZOB" among them,
    // while the second has that chunk under the container tag "XMDM".
    const std::vector<Case> cases = {
        {"no object chunk", testsupport::MakeTaggedChunks({"XZTL", "XZMO"})},
        {"not a model container", testsupport::MakeTaggedChunks({"XZOB"}, "XMDM")},
    };
    for (const Case& c : cases) {
        XwImage image(c.bytes);
        QmModelG20Base model;
        EXPECT_EQ(model.LoadFromData(image.data(), image.size()), 0) << c.name;
        EXPECT_TRUE(model.IsFailed()) << c.name;
        EXPECT_EQ(model.GetObject(), nullptr) << c.name;
    }
}

// Creating and releasing both look at the container bytes, so a caller must pass the bytes of a
// model container to both.
TEST_F(QmModelTest, CreatorAndReleaseAcceptOnlyModelContainers) {
    XwImage cube(testsupport::MakeCubeModel());
    std::vector<uint8_t> camera = testsupport::MakeCubeModel();
    // Only the first four bytes change. The size and the chunks stay those of the cube, so the
    // refusal below can only come from the tag.
    std::memcpy(camera.data(), "XMDM", 4);
    XwImage other(camera);
    EXPECT_EQ(EscModelCreateData(other.data(), other.size(), "m"), nullptr);
    EXPECT_EQ(EscModelCreateData(nullptr, cube.size(), "m"), nullptr);
    EXPECT_EQ(EscModelCreateData(cube.data(), 0, "m"), nullptr);
    void* model = EscModelCreateData(cube.data(), cube.size(), "m");
    ASSERT_NE(model, nullptr);
    // The refused release leaves the model alive, which is why the same pointer can still be
    // released with the right bytes on the next line.
    EXPECT_EQ(EscModelReleaseData(model, other.data(), other.size(), "m"), 0);  // not deleted
    EXPECT_EQ(EscModelReleaseData(model, cube.data(), cube.size(), "m"), 1);
}

// A damaged image may be refused or may still give a model, and either is accepted. What counts is
// that loading, drawing and releasing get through all rounds.
TEST_F(QmModelTest, DamagedCubesAreRefusedOrLoadButNeverCrash) {
    testsupport::LogCapture log;
    const std::vector<uint8_t> good = testsupport::MakeCubeModel();
    // The fixed seed gives the same sequence of random numbers on each run, so a failing round can
    // be reproduced.
    std::mt19937 random(6301);
    int refused = 0;
    int made = 0;
    for (int round = 0; round < 300; ++round) {
        XwImage image(testsupport::DamagedImage(good, random, round % 3 == 0));
        void* model = EscModelCreateData(image.data(), image.size(), "m");
        if (model == nullptr) {
            ++refused;
            continue;
        }
        ++made;
        QmObjectG20Base copy(static_cast<QmModelG20Base*>(model), nullptr, nullptr, nullptr, nullptr);
        // A model that loaded can still yield a failed copy, so the draw depends on the copy's own
        // state and not on the creator's result.
        if (!copy.IsFailed()) copy.Draw(nullptr, nullptr, 0);
        EXPECT_EQ(EscModelReleaseData(model, image.data(), image.size(), "m"), 1);
    }
    // Both outcomes have to occur. Otherwise the damage would be too heavy to reach the drawing
    // code or too light to test the refusals.
    EXPECT_GT(refused, 0);
    EXPECT_GT(made, 0);
}

TEST_F(QmModelTest, ModelEssenceGivesItemZeroForIndicesPastItsItems) {
    // The dispatcher has to exist before the types are registered with it. The inner scope ends
    // the essence and its scene before the dispatcher is destroyed.
    QmxCreateEscDispatcher();
    QmxRegisterEssenceTypes();
    {
        testsupport::EssenceScene s({{200, {{0, 1}, {1, 2}}}}, nullptr,
                                    {{"a", "a.zxo", testsupport::MakeCubeModel()},
                                     {"b", "b.zxo", testsupport::MakeCubeModel()}});
        ASSERT_FALSE(s.Control()->IsFailed());
        EscModel essence(s.Control(), s.Record(0));
        EXPECT_EQ(essence.GetTag(), ESC_TAG_MODEL);
        EXPECT_EQ(essence.GetModelCount(), 2u);
        EXPECT_EQ(essence.GetReserved(), 0);
        QmModelG20Base* first = essence.GetModel(0);
        QmModelG20Base* second = essence.GetModel(1);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        EXPECT_NE(first, second);
        // With two items the valid indices are 0 and 1, so 5 and -2 both fall back to item 0.
        EXPECT_EQ(essence.GetModel(5), first);
        EXPECT_EQ(essence.GetModel(-2), first);
        // -1 is not treated as out of range but stands for the current item: it gives the first
        // model here and the second one after SelectItem(1, 0).
        EXPECT_EQ(essence.GetModel(-1), first);
        essence.SelectItem(1, 0);
        EXPECT_EQ(essence.GetCurrent(), 1u);
        EXPECT_EQ(essence.GetModel(-1), second);
    }
    QmxDestroyEscDispatcher();
}

// The cube with a texture list of its own after the object (in-place reads take the last one):
// entries with the given 16-bit values, entry 0 naming "skin.dds".
std::vector<uint8_t> QmCubeWithTextures(const std::vector<std::pair<uint16_t, uint16_t>>& values) {
    XwContainerWriter w;
    testsupport::WriteCubeChunks(w);
    w.BeginChunk("XZTL");
    w.I32(int32_t(values.size()));
    // The count comes from the same vector as the loop below, so it cannot disagree with the
    // number of entries written.
    w.Ptr("entries");
    w.Label("entries");
    for (size_t i = 0; i < values.size(); ++i) {
        // Each field has its own base and each entry adds its index, so a swapped field or entry
        // shows up as a wrong number. Entry 2, for example, holds 0x102, 0x1002 and 0x2002.
        w.U32(0x100 + uint32_t(i));
        // Only entry 0 gets a real reference. The others hold the plain word 7, for which
        // GetTextureName() returns null.
        if (i == 0) w.Ptr("name");
        else w.U32(7);
        w.U16(values[i].first);
        w.U16(values[i].second);
        w.U32(0x1000 + uint32_t(i));
        w.U32(0x2000 + uint32_t(i));
    }
    w.Label("name");
    for (const char c : std::string("skin.dds")) w.U8(uint8_t(c));
    // The loop stops before the string's terminator, so it is written by hand. The name then takes
    // 9 bytes, and Align(4) brings the chunk back to a four-byte boundary.
    w.U8(0);
    w.Align(4);
    w.EndChunk();
    return w.Build();
}

TEST_F(QmModelTest, MaterialWorkTakesDeviceValuesFromTheTablesAndEntryZeroPastThem) {
    struct Case {
        uint16_t first, second;
        uint32_t minFilter, magFilter;
    };
    // The first value selects the min filter and the second the mag filter, each through its own
    // table. {5, 2} gives min 2 and mag 3. 17 and 2 are still inside the tables, while 18 and 3
    // are past them and give the same 1 and 1 as {0, 0}.
    const std::vector<Case> cases = {
        {0, 0, 1, 1}, {1, 1, 2, 2}, {5, 2, 2, 3}, {6, 0, 3, 1}, {17, 2, 3, 3},
        {18, 3, 1, 1},  // both past their tables: entry 0
        {0xFFFF, 0xFFFF, 1, 1},
    };
    std::vector<std::pair<uint16_t, uint16_t>> values;
    for (const Case& c : cases) values.push_back({c.first, c.second});
    QmLoadedModel loaded(QmCubeWithTextures(values));
    QmModelG20Base& model = loaded.model;
    ASSERT_FALSE(model.IsFailed());
    ASSERT_EQ(model.GetTextureCount(), int32_t(cases.size()));
    EXPECT_STREQ(model.GetTextureName(0), "skin.dds");
    EXPECT_EQ(model.GetTextureName(1), nullptr);  // a plain word, not a reference into the image

    IDirect3DTexture9* skin = nullptr;
    ASSERT_EQ(m_Device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &skin, nullptr), D3D_OK);
    QmTextureList textures;
    textures.Allocate(1);
    // The item is stored under a path, but only the bare file name finds it, which is the form the
    // model's own texture names have here. A lookup with the whole path finds nothing.
    textures.SetItem(0, skin, "data/chara/skin.dds");
    EXPECT_EQ(textures.FindByName("skin.dds"), skin);
    EXPECT_EQ(textures.FindByName("data/chara/skin.dds"), nullptr);

    QmObjectG20Base copy(&model, nullptr, &textures, nullptr, nullptr);
    ASSERT_FALSE(copy.IsFailed());
    XwTextureList* work = copy.GetMaterialWork();
    ASSERT_NE(work, nullptr);
    ASSERT_EQ(work->m_Count, int32_t(cases.size()));
    EXPECT_EQ(copy.GetValueCount(), int32_t(cases.size()));
    for (size_t i = 0; i < cases.size(); ++i) {
        const XwTexture& r = work->m_Entries.get()[i];
        // The handle comes from the texture list by name. Entries 1 and up have no name to look up
        // and keep 0, yet their filters and user words are still filled in.
        EXPECT_EQ(r.m_TextureId, i == 0 ? skin->Handle() : 0u) << i;
        EXPECT_EQ(r.m_User1, 0x1000u + i) << i;
        EXPECT_EQ(r.m_User2, 0x2000u + i) << i;
        EXPECT_EQ(r.m_User3, 0x100u + i) << i;
        EXPECT_EQ(r.m_MinMode, cases[i].first) << i;
        EXPECT_EQ(r.m_MagMode, cases[i].second) << i;
        EXPECT_EQ(r.m_MinFilter, cases[i].minFilter) << i;
        EXPECT_EQ(r.m_MagFilter, cases[i].magFilter) << i;
        EXPECT_EQ(r.m_MaxAnisotropy, 1u) << i;
    }
    skin->Release();
}

// A group is drawn when its pass bit is in the mask of the pass mode.
TEST_F(QmModelTest, EachPassModeDrawsTheGroupsOfItsMask) {
    QmLoadedModel loaded(testsupport::MakeCubeModel());
    QmModelG20Base& model = loaded.model;
    ASSERT_FALSE(model.IsFailed());
    QmObjectG20Base copy(&model, nullptr, nullptr, nullptr, nullptr);
    ASSERT_FALSE(copy.IsFailed());
    // The cube's two groups draw in passes 0x1 and 0x2.
    struct Case {
        int32_t passMode;
        uint32_t mask;
        int draws;
    };
    // 0x305 contains bit 0x1 but not 0x2, so mode 1 draws the first group alone. 0x302 contains
    // 0x2 but not 0x1, so mode 2 draws the second alone. 0x307 contains both, so modes 0, 3 and 4
    // draw two groups.
    const std::vector<Case> cases = {{1, 0x305, 1}, {2, 0x302, 1}, {0, 0x307, 2}, {3, 0x307, 2}, {4, 0x307, 2}};
    LogDraws();
    for (const Case& c : cases) {
        EXPECT_EQ(QmObjectGroupMask(c.passMode), c.mask) << c.passMode;
        EXPECT_EQ(copy.Draw(nullptr, nullptr, c.passMode), 1) << c.passMode;
        EXPECT_EQ(Draws(), c.draws) << c.passMode;
    }
    // Mode 0 drew two groups above, so a count of 0 can only come from the skip setting.
    copy.SetSkipMeshes(1);
    copy.Draw(nullptr, nullptr, 0);
    EXPECT_EQ(Draws(), 0);
}

struct QmDrawnGroup {
    int32_t group;
    const XwListEntry* vertexArrays;
};
// The hook is a plain function with no argument for a test's own data, so it has to record into a
// global. The test clears it before the draw it checks.
std::vector<QmDrawnGroup> g_QmDrawnGroups;

int32_t QmRecordDrawnGroup(XwDrawState* draw) {
    g_QmDrawnGroups.push_back({draw->m_Group, draw->m_VertexArrayEntry});
    // The hook has to apply the material itself and return that result, so that recording does not
    // change the draw.
    return xwApplyMaterial(draw);
}

// A per-instance group (0x201) is drawn once, from the instance's own skinned arrays, posed by the
// copy's world; the object's arrays never draw it.
TEST_F(QmModelTest, PerInstanceGroupsDrawFromTheInstanceArraysPosedByTheCopy) {
    testsupport::SkinnedModelOptions options;
    options.vertices = {
        {{1, 0, 0}, {1, 0, 0}, {0, 1, 0, 0}, {0, 0, 1}},
        {{0, 1, 0}, {1, 0, 0}, {0, 1, 0, 0}, {0, 0, 1}},
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0, 0}, {0, 0, 1}},
    };
    QmLoadedModel loaded(testsupport::MakeSkinnedModel(options));
    QmModelG20Base& model = loaded.model;
    ASSERT_FALSE(model.IsFailed());
    XwObjectInstance* instance = model.GetInstance();
    ASSERT_NE(instance, nullptr);
    // The instance must have arrays of its own, because the checks below compare against them and
    // read their buffer.
    ASSERT_NE(instance->m_VertexArrays.get(), nullptr);
    QmObjectG20Base copy(&model, nullptr, nullptr, nullptr, nullptr);
    ASSERT_FALSE(copy.IsFailed());
    xwSetMaterialHook(QmRecordDrawnGroup);
    LogDraws();
    // The translation sits in the last row, so this world moves a point by 100 along x and leaves
    // y and z alone.
    const QmxMatrix world{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {100, 0, 0, 1}}};
    g_QmDrawnGroups.clear();
    EXPECT_EQ(copy.Draw(nullptr, &world, 0), 1);
    // The hook is process-wide. It is taken off before any assertion that could end the test
    // early, and before the later draws.
    xwSetMaterialHook(nullptr);
    EXPECT_EQ(Draws(), 1);
    ASSERT_EQ(g_QmDrawnGroups.size(), 1u);
    EXPECT_EQ(g_QmDrawnGroups[0].group, 0);
    EXPECT_EQ(g_QmDrawnGroups[0].vertexArrays, instance->m_VertexArrays.get()) << "the instance's arrays";

    // The instance's buffer follows the copy's world: vertex 0 moves with it, draw by draw.
    const auto* skinned = instance->m_VertexArrays.get()[0].As<XwVertexArray>();
    // The array stores a handle instead of a pointer. The cast gives null if the handle belongs to
    // another kind of object, and the assertion below catches that.
    auto* buffer = dynamic_cast<IDirect3DVertexBuffer9*>(d3d9::ObjectFromHandle(skinned->m_VertexBuffer));
    ASSERT_NE(buffer, nullptr);
    auto vertexZero = [&] {
        std::array<float, 3> position{};
        void* bytes = nullptr;
        EXPECT_EQ(buffer->Lock(0, 0, &bytes, D3DLOCK_READONLY), D3D_OK);
        // The position is the first three floats of the vertex. It is copied out while the buffer
        // is locked, because the pointer is not valid after Unlock().
        if (bytes != nullptr) std::memcpy(position.data(), bytes, sizeof position);
        buffer->Unlock();
        return position;
    };
    // The position has to be read before the next draw, which writes the same buffer again with a
    // different pose.
    const std::array<float, 3> moved = vertexZero();
    EXPECT_EQ(copy.Draw(nullptr, nullptr, 0), 1);
    const std::array<float, 3> unmoved = vertexZero();
    // Subtracting the two draws removes whatever the model's own pose adds, so what is left is the
    // world's 100 along x. The tolerance allows for rounding in the skinning sums.
    EXPECT_NEAR(moved[0] - unmoved[0], 100.0f, 1e-3f);
    EXPECT_NEAR(moved[1] - unmoved[1], 0.0f, 1e-3f);
}

std::vector<uint32_t> g_QmMeshOptions;

// Runs once the options of a mesh are settled, and returns 1 so that the draw goes on.
int32_t QmRecordMeshOptions(const XwObject*, const XwSubMesh*, XwDrawState* draw) {
    g_QmMeshOptions.push_back(draw->m_DrawOptions);
    return 1;
}

TEST_F(QmModelTest, TheMeshCallbackMarksEachMeshUnlessTheOptionsKeepItsBits) {
    QmLoadedModel loaded(testsupport::MakeCubeModel());
    QmModelG20Base& model = loaded.model;
    ASSERT_FALSE(model.IsFailed());
    QmObjectG20Base copy(&model, nullptr, nullptr, nullptr, nullptr);
    ASSERT_FALSE(copy.IsFailed());
    xwSetPassHook(QmRecordMeshOptions);  // runs after the mesh callback
    struct Case {
        uint32_t options;
        uint32_t marks;
    };
    // Each option bit holds back one mark: 1 keeps 0x100 off and 2 keeps 0x10 off. Options 0
    // therefore give 0x110, and options 3 give neither.
    for (const Case& c : std::vector<Case>{{0, 0x110}, {1, 0x10}, {2, 0x100}, {3, 0}}) {
        g_QmMeshOptions.clear();
        copy.SetOptions(c.options);
        copy.Draw(nullptr, nullptr, QM_PASS_OPAQUE);
        // Without this the loop below would pass on an empty list, that is, if the hook never ran.
        ASSERT_FALSE(g_QmMeshOptions.empty()) << c.options;
        for (const uint32_t o : g_QmMeshOptions) EXPECT_EQ(o & 0x110, c.marks) << c.options;
    }
    xwSetPassHook(nullptr);
    EXPECT_EQ(xwGetBeginHook(), nullptr);  // the callback is removed after the draw
}

TEST_F(QmModelTest, PassFlagsCarryTheOverrideCullShadowAndValueBits) {
    // Two texture entries are needed because the test writes index 1 of the per-texture values.
    QmLoadedModel loaded(QmCubeWithTextures({{0, 0}, {1, 1}}));
    QmModelG20Base& model = loaded.model;
    ASSERT_FALSE(model.IsFailed());
    QmObjectG20Base copy(&model, nullptr, nullptr, nullptr, nullptr);
    ASSERT_FALSE(copy.IsFailed());
    struct Case {
        const char* name;
        int32_t cullMode;
        int32_t override;
        int32_t values;
        int32_t passMode;
        uint32_t flags;
        uint32_t flags2;
    };
    // Cull modes 4 and 6 give the same bits, and 7 adds none. The last three rows use 7 so that
    // the only extra bits are those of the setting under test. The shadow row is also the only one
    // with a second word.
    const std::vector<Case> cases = {
        {"plain, both sides", 3, 0, 0, 0, 0x10000 | 0x20, 0},
        {"cull clockwise", 4, 0, 0, 0, 0x10000 | 0x60, 0},
        {"cull counter-clockwise", 5, 0, 0, 0, 0x10000 | 0x40, 0},
        {"cull clockwise again", 6, 0, 0, 0, 0x10000 | 0x60, 0},
        {"no cull choice", 7, 0, 0, 0, 0x10000, 0},
        {"colour override", 7, 1, 0, 0, 0x10000 | 0x300000 | 0x800000, 0},
        {"texture values", 7, 0, 1, 0, 0x10000 | 0x10000000, 0},
        {"shadow pass", 7, 0, 0, 3, 0x10000 | 0x880, 4},
    };
    for (const Case& c : cases) {
        // One copy serves all rows and keeps its settings between draws, so each row sets all
        // three. Otherwise the colour override of one row would still be on in the next.
        copy.SetCullMode(c.cullMode);
        copy.SetColourOverride(c.override, 0x80FF4000);
        copy.SetPerTextureValues(c.values);
        // The value is written for each row, but only the "texture values" row passes it on when
        // drawing.
        copy.GetValuesA()[1] = 0.25f;
        copy.Draw(nullptr, nullptr, c.passMode);
        EXPECT_EQ(copy.GetPassFlags(), c.flags) << c.name;
        EXPECT_EQ(copy.GetPassFlags2(), c.flags2) << c.name;
    }
    // The last value-handing draw gave entry 1 its value.
    ASSERT_NE(xwGetTextureValue(1), nullptr);
    EXPECT_EQ(xwGetTextureValue(1)->m_Flag, 1);
    EXPECT_FLOAT_EQ(xwGetTextureValue(1)->m_Value, 0.25f);
}

TEST_F(QmModelTest, WithoutTheMatrixStackBufferTheCopyIsFailed) {
    QmLoadedModel loaded(testsupport::MakeCubeModel());
    QmModelG20Base& model = loaded.model;
    ASSERT_FALSE(model.IsFailed());
    // The buffer is removed before the copy is made, since the copy is already failed right after
    // its constructor.
    QmxUnregisterTransferByName("XWG20_MATRIX_STACK");
    QmObjectG20Base copy(&model, nullptr, nullptr, nullptr, nullptr);
    EXPECT_TRUE(copy.IsFailed());
    EXPECT_EQ(copy.Draw(nullptr, nullptr, 0), 0);
    QmModelG20Base empty;
    // The name is registered again so that the second failure can only come from the model, which
    // has loaded no object.
    QmxRegisterTransferByName(&m_MatrixStackStandIn, "XWG20_MATRIX_STACK", 0, 0);
    QmObjectG20Base noObject(&empty, nullptr, nullptr, nullptr, nullptr);
    EXPECT_TRUE(noObject.IsFailed());
}

TEST_F(QmModelTest, NodeMatricesAndPartQueries) {
    QmLoadedModel loaded(testsupport::MakeCubeModel());
    QmModelG20Base& model = loaded.model;
    ASSERT_FALSE(model.IsFailed());
    QmObjectG20Base copy(&model, nullptr, nullptr, nullptr, nullptr);
    ASSERT_FALSE(copy.IsFailed());
    QmxMatrix out{};
    // The cube has nodes 0 to 2, so 3 is the first index past the end and -1 the last one before
    // the start.
    for (const int32_t node : {-1, 3, 100}) EXPECT_EQ(copy.CalcNodeMatrix(&out, node), 0) << node;
    for (int32_t node = 0; node < 3; ++node) {
        ASSERT_EQ(copy.CalcNodeMatrix(&out, node), 1);
        XwMatrix expected;
        xwCalcNodeMatrix(&expected, model.GetObject(), node, nullptr);
        // The comparison is bit for bit, which holds because both sides come from the same
        // calculation on the same object.
        EXPECT_EQ(std::memcmp(&out, &expected, sizeof expected), 0) << node;

        // With a parent translation the world matrix moves by it.
        XwMatrix parent;
        // The parent only translates, so the node's rotation stays as it is and elements 12 to 14
        // grow by exactly 10, 20 and 30.
        xwMatrixTranslation(&parent, 10.0f, 20.0f, 30.0f);
        QmxMatrix world{};
        ASSERT_EQ(copy.GetNodeWorldMatrix(&world, reinterpret_cast<const QmxMatrix*>(&parent), node), 1);
        const auto* w = reinterpret_cast<const float*>(&world);
        EXPECT_FLOAT_EQ(w[12], expected.m[12] + 10.0f) << node;
        EXPECT_FLOAT_EQ(w[13], expected.m[13] + 20.0f) << node;
        EXPECT_FLOAT_EQ(w[14], expected.m[14] + 30.0f) << node;
        // For the same node and no parent matrix, GetNodeMatrixA() returns 0, although the node is
        // in range and GetNodeWorldMatrix() has just accepted it.
        EXPECT_EQ(copy.GetNodeMatrixA(&world, nullptr, node), 0);
    }
    EXPECT_EQ(copy.GetNodeWorldMatrix(&out, nullptr, 3), 0);
}

TEST_F(QmModelTest, NodeMotionMovesTheNodesAndSetMotionFrameClearsTheNodeWords) {
    QmLoadedModel loaded(testsupport::MakeCubeModel());
    QmModelG20Base& model = loaded.model;
    ASSERT_FALSE(model.IsFailed());
    XwImage motionImage(testsupport::MakeNodeMotion());
    QmMotion motion;
    ASSERT_EQ(motion.LoadFromData(motionImage.data(), motionImage.size()), 1);
    QmObjectG20Base moved(&model, &motion, nullptr, nullptr, nullptr);
    QmObjectG20Base still(&model, nullptr, nullptr, nullptr, nullptr);
    // The node words belong to the model, not to the copy, so setting the frame on one copy clears
    // them for all copies of that model. The filled word makes the clearing visible.
    model.GetNodeWords()[1] = 0xFFFFFFFF;
    moved.SetMotionFrame(15.0f);
    EXPECT_EQ(model.GetNodeWords()[1], 0u);
    EXPECT_FLOAT_EQ(moved.GetMotionFrame(), 15.0f);
    QmxMatrix a{}, b{};
    // The motion's channels drive node 1.
    ASSERT_EQ(moved.CalcNodeMatrix(&a, 1), 1);
    ASSERT_EQ(still.CalcNodeMatrix(&b, 1), 1);
    XwMatrix expected;
    xwCalcNodeWorldMatrix(&expected, model.GetObject(), 1, motion.GetMotion(), 15.0f, nullptr);
    EXPECT_EQ(std::memcmp(&a, &expected, sizeof expected), 0);
    // The copy without a motion shows the node at rest. This check fails if the motion does not
    // move node 1, in which case the equality above would prove little.
    EXPECT_NE(std::memcmp(&a, &b, sizeof a), 0);
}

}  // namespace

namespace {

// The bytes with the first occurrence of one four-byte tag replaced by another.
std::vector<uint8_t> QmRetagged(std::vector<uint8_t> bytes, const char* from, const char* to) {
    // Adding 4 to the index instead of subtracting it from the size keeps the unsigned bound from
    // wrapping on buffers shorter than a tag. If the tag is not found, the bytes come back
    // unchanged.
    for (size_t i = 0; i + 4 <= bytes.size(); ++i) {
        if (std::memcmp(&bytes[i], from, 4) == 0) {
            std::memcpy(&bytes[i], to, 4);
            break;
        }
    }
    return bytes;
}

float QmFirstX(const XwObject* object) {
    float x;
    std::memcpy(&x, xwObjectVertexArray(object, 0)->m_Data.get(), 4);
    return x;
}

TEST_F(QmModelTest, MorphFramesBlendTheTargetsByTheMotionsWeights) {
    QmLoadedModel loaded(testsupport::MakeCubeModel());
    QmModelG20Base& model = loaded.model;
    ASSERT_FALSE(model.IsFailed());
    XwImage targets(QmRetagged(testsupport::MakeCubeMorphTargets("XZIF"), "XMRT", "XZMT"));
    // The second set has the same content at another address, so comparing pointers shows whether
    // the first set was kept.
    XwImage otherTargets(QmRetagged(testsupport::MakeCubeMorphTargets("XZIF"), "XMRT", "XZMT"));
    ASSERT_EQ(model.SetMorphTargets(targets.data(), targets.size()), 1);
    const XwMorphTargetSet* kept = model.GetMorphTargets();
    ASSERT_NE(kept, nullptr);
    // A model keeps its first set of targets: a later call returns 0 and changes nothing.
    EXPECT_EQ(model.SetMorphTargets(otherTargets.data(), otherTargets.size()), 0);
    EXPECT_EQ(model.GetMorphTargets(), kept);

    // The weight runs from 0 at frame 0 to 1 at frame 10, so frame 5 gives 0.5 and frame 7.5 gives
    // 0.75.
    XwImage motionImage(testsupport::MakeMorphMotion({{0, {{0.0f, 0.0f}, {10.0f, 1.0f}}}}, 0x10000, 10.0f, "XZIF"));
    QmMorphMotion morph;
    ASSERT_EQ(morph.LoadFromData(motionImage.data(), motionImage.size()), 1);
    QmObjectG20Base copy(&model, nullptr, nullptr, &morph, nullptr);
    ASSERT_FALSE(copy.IsFailed());
    ASSERT_NE(copy.GetMorphWork(), nullptr);
    ASSERT_NE(copy.GetMorphWeights(), nullptr);
    const float baseX = QmFirstX(model.GetObject());
    // Frame 0 comes last on purpose. The x value must return to baseX, which it would not do if
    // each blend were added to the previous result instead of starting from the base.
    for (const float frame : {5.0f, 7.5f, 0.0f}) {
        copy.SetMorphFrame(frame);
        EXPECT_FLOAT_EQ(copy.GetMorphWeights()[0], frame / 10.0f) << frame;
        EXPECT_FLOAT_EQ(QmFirstX(copy.GetMorphWork()), baseX + frame / 10.0f) << frame;
    }
    EXPECT_FLOAT_EQ(QmFirstX(model.GetObject()), baseX);  // the model's own arrays stay
    LogDraws();
    copy.Draw(nullptr, nullptr, 0);
    EXPECT_EQ(Draws(), 2);
}

// A material motion of one channel: material 0's diffuse red from 0 to 1 over frames 0 to 10.
std::vector<uint8_t> QmMaterialMotionBytes() {
    XwContainerWriter w;
    w.BeginChunk("XZMA");
    // The header is the kind word, the start and end frames, the channel count and a reference to
    // the channels.
    w.U32(XW_MOTION_MATERIAL | 0x40);
    w.F32(0.0f);
    w.F32(10.0f);
    w.I32(1);
    w.Ptr("channels");
    w.Label("channels");
    w.U32(0x200);
    w.U32(XW_KEY_LINEAR | XW_WRAP_CLAMP);
    w.I32(0);
    w.F32(0.0f);
    w.F32(10.0f);
    w.F32(0.0f);
    w.F32(10.0f);
    w.U32(2);
    w.U32(0);
    w.Ptr("keys");
    w.Label("keys");
    // The two keys lie on a straight line from 0 at frame 0 to 1 at frame 10, so the value at any
    // frame between them is the frame divided by 10.
    w.Key(testsupport::kKeyFloat, {0, 0});
    w.Key(testsupport::kKeyFloat, {10, 1});
    w.EndChunk();
    return w.Build();
}

TEST_F(QmModelTest, MaterialFramesAnimateTheCopysOwnMaterials) {
    QmLoadedModel loaded(testsupport::MakeCubeModel());
    QmModelG20Base& model = loaded.model;
    ASSERT_FALSE(model.IsFailed());
    XwImage motionImage(QmMaterialMotionBytes());
    QmMaterialMotion material;
    ASSERT_EQ(material.LoadFromData(motionImage.data(), motionImage.size()), 1);
    QmObjectG20Base copy(&model, nullptr, nullptr, nullptr, &material);
    ASSERT_FALSE(copy.IsFailed());
    XwObject* work = copy.GetMaterialMotionWork();
    ASSERT_NE(work, nullptr);
    // Red is read before any frame is set, so the check after the loop can show that the animation
    // wrote to the copy's work object and not to the model, which other copies share.
    const float baseRed = xwObjectMaterial(model.GetObject(), 0)->m_Colors.get()->m_Diffuse[0];
    for (const float frame : {2.5f, 7.5f}) {
        copy.SetMaterialFrame(frame);
        EXPECT_FLOAT_EQ(xwObjectMaterial(work, 0)->m_Colors.get()->m_Diffuse[0], frame / 10.0f) << frame;
    }
    EXPECT_FLOAT_EQ(xwObjectMaterial(model.GetObject(), 0)->m_Colors.get()->m_Diffuse[0], baseRed);
    LogDraws();
    copy.Draw(nullptr, nullptr, 0);
    EXPECT_EQ(Draws(), 2);
}

TEST_F(QmModelTest, TheShadowOptionProjectsTextureZeroOfTheKindFiveList) {
    QmLoadedModel loaded(testsupport::MakeCubeModel());
    QmModelG20Base& model = loaded.model;
    ASSERT_FALSE(model.IsFailed());
    QmObjectG20Base copy(&model, nullptr, nullptr, nullptr, nullptr);
    ASSERT_FALSE(copy.IsFailed());
    copy.SetOptions(QM_OBJECT_SHADOW_PROJECTION);
    g_QmxEnv = new QmxEnv();
    // A camera at the origin looking down -z: its view matrix is the identity.
    if (QmxCameraRecord* camera = g_QmxEnv->GetCamera()) {
        camera->SetPosition(0.0f, 0.0f, 0.0f);
        camera->SetTarget(0.0f, 0.0f, -1.0f);
        camera->SetUp(0.0f, 1.0f, 0.0f);
    }
    // The manager has to exist before the shadow list can be handed over below.
    ASSERT_EQ(QmxCreateExtTextureManager(), 1);

    // Without a kind-5 list nothing is bound, but the pass still asks for the projection.
    copy.Draw(nullptr, nullptr, 0);
    EXPECT_EQ(copy.GetPassFlags() & 0x20000000u, 0x20000000u);
    EXPECT_EQ(xwGetProjectedTexture(0)->m_Texture, nullptr);

    IDirect3DTexture9* shadowMap = nullptr;
    ASSERT_EQ(m_Device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &shadowMap, nullptr), D3D_OK);
    QmTextureList shadow;
    shadow.Allocate(1);
    shadow.SetItem(0, shadowMap, nullptr);
    QmxSetExtTexture5(&shadow, 4, 4);
    copy.Draw(nullptr, nullptr, 0);
    const XwProjectedTexture* slot = xwGetProjectedTexture(0);
    EXPECT_EQ(slot->m_Texture, shadowMap);
    for (const float c : slot->m_Colour) EXPECT_FLOAT_EQ(c, 0.3f);
    for (const uint32_t s : slot->m_Sampler) EXPECT_EQ(s, 3u);
    // No device and an identity view: every matrix is the identity, leaving the scale and the bias.
    const float* m = slot->m_Matrix.m;
    // Scale and bias turn the range -1 to 1 into texture coordinates 0 to 1. For x, -1 * 0.5 + 0.5
    // is 0 and 1 * 0.5 + 0.5 is 1. The negative y scale flips the image, so y = 1 lands on 0.
    // Depth 1 stays 1, as 1.0006 - 0.0006.
    EXPECT_FLOAT_EQ(m[0], 0.5f);
    EXPECT_FLOAT_EQ(m[5], -0.5f);
    EXPECT_FLOAT_EQ(m[10], 1.0006f);
    EXPECT_FLOAT_EQ(m[12], 0.5f);
    EXPECT_FLOAT_EQ(m[13], 0.5f);
    EXPECT_FLOAT_EQ(m[14], -0.0006f);
    QmxDestroyExtTextureManager();
    delete g_QmxEnv;
    // The environment is a global, so the pointer is cleared to keep later code from following it
    // to the deleted object.
    g_QmxEnv = nullptr;
    shadowMap->Release();
}

}  // namespace

namespace {

TEST_F(QmModelTest, ADeletedCopyLeavesNoCurrentMaterialWorkBehind) {
    QmLoadedModel loaded(QmCubeWithTextures({{0, 0}}));
    QmModelG20Base& model = loaded.model;
    ASSERT_FALSE(model.IsFailed());
    // Allocated with new so that the test can end the copy's life at a chosen point, between two
    // queries of the current list.
    auto* first = new QmObjectG20Base(&model, nullptr, nullptr, nullptr, nullptr);
    ASSERT_FALSE(first->IsFailed());
    ASSERT_NE(first->GetMaterialWork(), nullptr);
    ASSERT_EQ(first->Draw(nullptr, nullptr, 0), 1);
    XwTextureList* current = nullptr;
    ASSERT_EQ(xwGetCurrentTextureList(&current), 1);
    EXPECT_EQ(current, first->GetMaterialWork());
    delete first;
    // Drawing made the copy's work the current list, and the list is known by its address. If the
    // destructor left it set, the next draw would read freed memory.
    EXPECT_EQ(xwGetCurrentTextureList(&current), -1);

    // The next copy's shadow pass sets no list of its own and draws over none.
    QmObjectG20Base second(&model, nullptr, nullptr, nullptr, nullptr);
    ASSERT_FALSE(second.IsFailed());
    LogDraws();
    EXPECT_EQ(second.Draw(nullptr, nullptr, 3), 1);
    EXPECT_GT(Draws(), 0);

    // Deleting a copy whose work is not current leaves the current list alone.
    ASSERT_EQ(second.Draw(nullptr, nullptr, 0), 1);
    // This copy has never drawn, so its work was never current. Its destructor may clear the
    // current list only when that list is its own.
    delete new QmObjectG20Base(&model, nullptr, nullptr, nullptr, nullptr);
    ASSERT_EQ(xwGetCurrentTextureList(&current), 1);
    EXPECT_EQ(current, second.GetMaterialWork());
}

}  // namespace
