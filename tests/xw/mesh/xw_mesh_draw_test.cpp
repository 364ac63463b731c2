// Mesh drawing on the recording device: group selection, hidden nodes, strips, hooks, copies.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../device/xw_device_fixture.h"
#include "scenegfx/container/ka_xw_container.h"
#include "datakit/xw_container_writer.h"
#include "xw/instance/xw_object_instance.h"
#include "xw/material/xw_material.h"
#include "xw/mesh/xw_draw_state.h"
#include "xw/mesh/xw_mesh_draw.h"
#include "xw/mesh/xw_vertex_declaration.h"
#include "xw/mesh/xw_mesh_stats.h"
#include "xw/object/xw_object.h"
#include "xw/object/xw_object_copy.h"
#include "xw/transform/xw_transform.h"

namespace {

using testsupport::XwImage;

// The hooks are plain functions without a context argument, so they share their log and settings
// through these globals. SetUp resets them for each test.
std::vector<std::string> g_Hooks;
int32_t g_MaterialResult = 1;
int32_t g_BeginResult = 0;
int32_t g_Repeats = 0;

// Logs the group and pass, then applies the real material so the draw has its state. Returning 0
// makes the caller skip the draw.
int32_t MaterialHook(XwDrawState* d) {
    g_Hooks.push_back("material " + std::to_string(d->m_Group) + " " + std::to_string(d->m_Pass));
    return g_MaterialResult ? xwApplyMaterial(d) : 0;
}
int32_t AfterHook(XwDrawState*) {
    g_Hooks.push_back("after");
    return 1;
}
// A nonzero result suppresses the pass hook's call before the first pass; the call after the pass
// still comes.
int32_t BeginHook(const XwObject*, const XwSubMesh*, XwDrawState*) {
    g_Hooks.push_back("begin");
    return g_BeginResult;
}
// On the call before the first pass the log holds just "begin" and "pass", so with m_PrevMaterial
// at -1 nothing is requested. After a pass the log is longer, and while m_Pass is below g_Repeats
// the hook moves to the next pass and sets m_Repeat. With g_Repeats = 2 the passes are 0, 1 and 2.
int32_t PassHook(const XwObject*, const XwSubMesh*, XwDrawState* d) {
    g_Hooks.push_back("pass");
    // Called before the first pass (pass 0) and after each pass; asks for g_Repeats more.
    if (d->m_PrevMaterial != -1 || g_Hooks.size() > 2) {
        if (d->m_Pass < g_Repeats) {
            ++d->m_Pass;
            d->m_Repeat = 1;
        }
    }
    return 1;
}

class MeshDraw : public xwtest::RecordingDeviceTest {
protected:
    void SetUp() override {
        RecordingDeviceTest::SetUp();
        XwTextureListChunk* list = nullptr;
        ASSERT_EQ(KaXwFindObjectChecked(&m_Object, &list, m_Image.data(), m_Image.size()), 1);
        // The object is copied onto itself to give it device buffers, which the draws need.
        xwCopyObjectWithBuffers(m_Object, m_Object, 0);
        xwResetTransformState();
        g_Hooks.clear();
        g_MaterialResult = 1;
        g_BeginResult = 0;
        g_Repeats = 0;
        // Logging and counting start after the buffers are made, so the tests see only the calls
        // they cause themselves.
        m_Device->SetCallLogging(true);
        m_Device->ClearCallLog();
        m_Device->ResetCallCounts();
    }
    void TearDown() override {
        // The hooks are global and would otherwise stay installed for the next test. The buffers
        // are released before the base class takes down the device.
        xwSetMaterialHook(nullptr);
        xwSetAfterDrawHook(nullptr);
        xwSetBeginHook(nullptr);
        xwSetPassHook(nullptr);
        xwReleaseObjectBuffers(m_Object);
        RecordingDeviceTest::TearDown();
    }
    void InstallHooks() {
        xwSetMaterialHook(MaterialHook);
        xwSetAfterDrawHook(AfterHook);
        xwSetBeginHook(BeginHook);
        xwSetPassHook(PassHook);
    }
    // The logged strip draws, "type startIndex primitives".
    std::vector<std::string> Draws() {
        // The prefix with its space is 21 characters long, so what remains is the arguments. The
        // log is cleared afterwards, so a call reports only the draws since the previous one.
        std::vector<std::string> out;
        for (const std::string& line : m_Device->CallLog())
            if (line.rfind("DrawIndexedPrimitive ", 0) == 0) out.push_back(line.substr(21));
        m_Device->ClearCallLog();
        return out;
    }
    // This empties the log too, so ask once per draw call and keep the result if it is needed
    // again.
    int DrawCount() { return int(Draws().size()); }

    // The object is looked up in these bytes, so the image has to live as long as the test uses
    // m_Object.
    XwImage m_Image{testsupport::MakeCubeModel()};
    XwObject* m_Object = nullptr;
    XwMatrix m_Palette[2] = {{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
                             {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}};
};

// A group is drawn when the mask shares a bit with its flags both in the low byte and in the 0x300
// part. For the group flagged 0x101, mask 0x1 lacks the upper bit, 0x207 has the wrong upper bit
// and 0x104 has the wrong low bit. The mask 0x80000000 selects both groups.
TEST_F(MeshDraw, GroupMasksSelectWhatTheObjectEntryPointsDraw) {
    // The cube's groups have flags 0x101 and 0x102.
    struct Case {
        uint32_t mask;
        int draws;
    } cases[] = {{0x80000000u, 2}, {0x1, 0}, {0x101, 1}, {0x102, 1}, {0x103, 2}, {0x307, 2}, {0x207, 0}, {0x104, 0}};
    for (const Case& c : cases) {
        xwDrawObjectMeshes(m_Object, m_Palette, nullptr, c.mask, 0, 0);
        EXPECT_EQ(DrawCount(), c.draws) << std::hex << c.mask;
        xwDrawObjectWorld(m_Object, nullptr, nullptr, c.mask, 0, 0);
        EXPECT_EQ(DrawCount(), c.draws) << "world form " << std::hex << c.mask;
        // The counting function has to follow the same mask rule as the drawing functions.
        EXPECT_EQ(xwCountDrawnGroups(m_Object, c.mask), c.draws);
    }
}

// Group 1 gets flags 0x202, where 0x200 marks it as per instance. The instance functions draw only
// such groups and compare just the low byte of the mask: 0x107 still draws group 1 through bit
// 0x2, although the object functions draw group 0 for it, while 0x301 has no bit in common with
// it.
TEST_F(MeshDraw, InstanceEntryPointsDrawOnlyPerInstanceGroups) {
    m_Object->m_MeshGroups.get()[1].m_Flags = 0x202;
    XwObjectInstance instance{};
    ASSERT_EQ(xwInitObjectInstance(&instance, m_Object, 0), 20);
    struct Case {
        uint32_t mask;
        int objectDraws, instanceDraws;
    } cases[] = {{0x80000000u, 2, 1}, {0x307, 2, 1}, {0x107, 1, 1}, {0x207, 1, 1}, {0x301, 1, 0}, {0x302, 1, 1}};
    for (const Case& c : cases) {
        xwDrawObjectMeshes(m_Object, m_Palette, nullptr, c.mask, 0, 0);
        EXPECT_EQ(DrawCount(), c.objectDraws) << std::hex << c.mask;
        xwDrawObjectInstanceMeshes(&instance, nullptr, nullptr, c.mask, 0, 0);
        EXPECT_EQ(DrawCount(), c.instanceDraws) << std::hex << c.mask;
        const XwObjectInstance* list[1] = {&instance};
        const XwMatrix* worlds[1] = {&m_Palette[0]};
        // The form for many instances must choose the same groups as the form for one.
        xwDrawObjectInstancesWorlds(list, worlds, nullptr, c.mask, 0, 0, 1);
        EXPECT_EQ(DrawCount(), c.instanceDraws) << "many " << std::hex << c.mask;
    }
}

TEST_F(MeshDraw, HiddenNodesAreSkippedEverywhere) {
    const uint32_t flags[3] = {0, 0x1, 0};  // sub-mesh of group 0 is on node 1
    xwDrawObjectMeshes(m_Object, m_Palette, flags, 0x80000000u, 0, 0);
    EXPECT_EQ(DrawCount(), 1);
    xwDrawObjectWorld(m_Object, nullptr, flags, 0x80000000u, 0, 0);
    EXPECT_EQ(DrawCount(), 1);
    const XwMatrix* palettes[2] = {m_Palette, m_Palette};
    const uint32_t* perCopy[2] = {flags, nullptr};
    // Mask 0x101 leaves only group 0, which sits on node 1. The first copy's flags hide that node,
    // and the second copy's null flags hide nothing, so one draw remains.
    xwDrawObjectPalettes(m_Object, palettes, perCopy, 0x101, 0, 0, 2);
    EXPECT_EQ(DrawCount(), 1) << "only the copy whose flags do not hide node 1";
    xwDrawObjectWorlds(m_Object, palettes, perCopy, 0x101, 0, 0, 2);
    EXPECT_EQ(DrawCount(), 1);
}

// A strip's start is the sum of the lengths before it, and n indices make n - 2 triangles: lengths
// 4 and 5 give "0 2" and then "4 3". The leading 5 is the Direct3D type for triangle strips.
TEST_F(MeshDraw, StripsStartWhereThePreviousOnesEnd) {
    XwPrimitiveSet* set = xwObjectPrimitiveSet(m_Object, 0);
    uint16_t* lengths = set->m_StripLengths.get();
    set->m_StripCount = 2;
    lengths[0] = 4;
    lengths[1] = 5;
    xwDrawObjectMeshes(m_Object, m_Palette, nullptr, 0x101, 0, 0);
    EXPECT_EQ(Draws(), (std::vector<std::string>{"5 0 2", "5 4 3"}));
    set->m_StripCount = 1;
    lengths[0] = 3;
    xwDrawObjectMeshes(m_Object, m_Palette, nullptr, 0x101, 0, 0);
    EXPECT_EQ(Draws(), (std::vector<std::string>{"5 0 1"})) << "a strip of three is one triangle";
    // The count covers both draws above: one sub-mesh each, with one set and one unset. The two
    // strips of the first draw shared a single set.
    EXPECT_EQ(m_Device->CallCount(d3d9::Call::SetIndices), 4u) << "indices set and unset per sub-mesh";
}

// The cases are the plain order, a nonzero begin result that drops the first pass call, a refused
// material, and two extra passes. A refused material skips the draw and the closing pass call, yet
// the after hook still runs.
TEST_F(MeshDraw, HookOrderAndRepeats) {
    InstallHooks();
    struct Case {
        int32_t begin, material, repeats;
        std::vector<std::string> hooks;
        int draws;
    } cases[] = {
        {0, 1, 0, {"begin", "pass", "material 0 0", "after", "pass"}, 1},
        {1, 1, 0, {"begin", "material 0 0", "after", "pass"}, 1},
        {0, 0, 0, {"begin", "pass", "material 0 0", "after"}, 0},
        {0, 1, 2, {"begin", "pass", "material 0 0", "after", "pass", "material 0 1", "after", "pass", "material 0 2",
                   "after", "pass"},
         3},
    };
    for (const Case& c : cases) {
        // PassHook decides by the length of the log, so leftovers from the previous case would
        // change what it requests.
        g_Hooks.clear();
        g_BeginResult = c.begin;
        g_MaterialResult = c.material;
        g_Repeats = c.repeats;
        xwDrawObjectMeshes(m_Object, m_Palette, nullptr, 0x101, 0, 0);
        EXPECT_EQ(g_Hooks, c.hooks);
        EXPECT_EQ(DrawCount(), c.draws);
    }
}

TEST_F(MeshDraw, CopiesShareOneMaterialApplicationAndSkipNullCopies) {
    InstallHooks();
    const XwMatrix* palettes[3] = {m_Palette, nullptr, m_Palette};
    // Two groups times the two palettes that are not null make four draws, but the material is
    // applied only once per group.
    xwDrawObjectPalettes(m_Object, palettes, nullptr, 0x80000000u, 0, 0, 3);
    EXPECT_EQ(g_Hooks, (std::vector<std::string>{"material 0 0", "after", "material 1 0", "after"}))
        << "no begin or pass hooks; one material call per sub-mesh for all copies";
    EXPECT_EQ(DrawCount(), 4);
    g_Hooks.clear();
    // Here the null comes first, so skipping it must not also skip the material setup for the
    // copies behind it.
    const XwMatrix* worlds[3] = {nullptr, &m_Palette[0], &m_Palette[1]};
    xwDrawObjectWorlds(m_Object, worlds, nullptr, 0x101, 0, 0, 3);
    EXPECT_EQ(g_Hooks, (std::vector<std::string>{"material 0 0", "after"}));
    EXPECT_EQ(DrawCount(), 2);
    xwDrawObjectWorlds(m_Object, worlds, nullptr, 0x101, 0, 0, 0);
    EXPECT_EQ(DrawCount(), 0);
}

// Bit 0x1 in the draw mode makes all six entry points return before any hook or device call.
// Creating the instance comes after the counters were reset, so it must not call the device
// either.
TEST_F(MeshDraw, DrawModeOneTouchesNothing) {
    InstallHooks();
    const XwMatrix* palettes[1] = {m_Palette};
    XwObjectInstance instance{};
    xwInitObjectInstance(&instance, m_Object, 0);
    const XwObjectInstance* instances[1] = {&instance};
    xwDrawObjectMeshes(m_Object, m_Palette, nullptr, 0x80000000u, 0x1, 0);
    xwDrawObjectWorld(m_Object, nullptr, nullptr, 0x80000000u, 0x1, 0);
    xwDrawObjectPalettes(m_Object, palettes, nullptr, 0x80000000u, 0x1, 0, 1);
    // The palette list also serves as a world list, since both are arrays of matrix pointers.
    xwDrawObjectWorlds(m_Object, palettes, nullptr, 0x80000000u, 0x1, 0, 1);
    xwDrawObjectInstanceMeshes(&instance, nullptr, nullptr, 0x80000000u, 0x1, 0);
    xwDrawObjectInstancesWorlds(instances, palettes, nullptr, 0x80000000u, 0x1, 0, 1);
    EXPECT_EQ(m_Device->TotalCallCount(), 0u);
    EXPECT_TRUE(g_Hooks.empty());
}

TEST_F(MeshDraw, SecondSubMeshOfTheSameMaterialAppliesNothing) {
    // Both groups use material 0: the second sub-mesh sets no material state.
    xwDrawObjectMeshes(m_Object, m_Palette, nullptr, 0x101, 0, 0);
    m_Device->ResetCallCounts();
    XwDrawState* d = xwGetDrawState();
    // Equal previous and current materials at pass 0 reproduce by hand what the draw loop leaves
    // for a second sub-mesh.
    d->m_PrevMaterial = 0;
    d->m_Material = 0;
    d->m_Pass = 0;
    xwApplyMaterial(d);
    EXPECT_EQ(m_Device->CallCount(d3d9::Call::SetRenderState), 0u);
    EXPECT_EQ(m_Device->CallCount(d3d9::Call::SetSamplerState), 0u);
}

TEST_F(MeshDraw, StatisticsOfTheCube) {
    XwDrawStats totals{}, drawn{};
    const uint32_t flags[3] = {0, 0x1, 0};
    // One call fills both sets: totals counts the whole object, while drawn leaves out what the
    // node flags hide.
    xwGatherObjectStats(&totals, &drawn, m_Object, 0x80000000u, flags);
    EXPECT_EQ(totals.m_Counters[XW_STAT_OBJECTS], 1);
    EXPECT_EQ(totals.m_Counters[XW_STAT_GROUPS], 2);
    EXPECT_EQ(totals.m_Counters[XW_STAT_NODES], 3);
    EXPECT_EQ(totals.m_Counters[XW_STAT_MATRICES], 2);
    EXPECT_EQ(totals.m_Counters[XW_STAT_INDICES], 14);
    EXPECT_EQ(totals.m_Counters[XW_STAT_STRIPS], 1);
    EXPECT_EQ(totals.m_Counters[XW_STAT_SUBMESHES], 2);
    // Group 0 still counts as drawn although its only sub-mesh is hidden: groups go by the mask
    // and sub-meshes also by their node.
    EXPECT_EQ(drawn.m_Counters[XW_STAT_GROUPS], 2);
    EXPECT_EQ(drawn.m_Counters[XW_STAT_SUBMESHES], 1) << "node 1 is hidden";
    EXPECT_EQ(drawn.m_Counters[XW_STAT_NODES], 2);
    EXPECT_EQ(drawn.m_Counters[XW_STAT_MATERIALS], 1);
    EXPECT_EQ(drawn.m_Counters[XW_STAT_TEXTURE_STAGES], 1);
    EXPECT_EQ(drawn.m_Counters[XW_STAT_OBJECTS], 1);
}

}  // namespace
