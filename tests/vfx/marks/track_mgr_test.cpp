// The track-mark manager over recording channels and a recording device: strips built from point
// pairs, aging in unpaused frames, the capacity and removal rules, and the geometry one draw takes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/pause_mgr.h"
#include "game/script_globals.h"
#include "platform/d3d9/d3d9_device.h"
#include "scenegfx/env/ka_env.h"
#include "scenegfx/light/ka_attr.h"
#include "support/vfx/vfx_rig.h"
#include "vfx/marks/track_mgr.h"
#include "vfx/marks/track_renderer.h"
#include "vfx/vfx_mgr_services.h"

namespace {

// Feeds pairs of points to the track-mark manager, steps frames through the rig and reads back the
// strips in the manager's lists, the joined vertices and indices, the entry in render channel 11
// and the calls the device logged. Strips are kept apart by owner, part and kind. The fixture
// writes the data before it creates the manager and sets a life time of 100, far more than the
// frames a test runs, so marks expire by age just where a test lowers it. Two further suites do
// without the fixture: one breaks a data file, the other has no manager.
class TrackMgrTest : public ::testing::Test {
protected:
    void SetUp() override {
        rig.WriteTrackData();
        ASSERT_NE(TrackMgr_Create(rig.Root()), nullptr);
        SetScriptGlobalNumber("TRACK_LIFE_TIME", 100.0);
    }
    // A pair across the strip at distance z along it: left (0, 0, z), right (1, 0, z).
    static void AddPair(int32_t owner, int32_t part, int32_t kind, float z, float width = 1.0f) {
        const float left[3] = {0.0f, 0.0f, z}, right[3] = {1.0f, 0.0f, z};
        TrackMgr_AddTrackPoint(owner, part, kind, left, right, width);
    }
    const TrackList& List(size_t i) const { return *g_TrackMgr->GetLists().at(i); }

    testsupport::VfxRig rig;
};

// Vertices come four to a quad: 0 and 1 repeat the previous pair, 2 and 3 are the new one, left
// before right. The second call repeats z 0, so its quad has no length. The third adds vertices 4
// to 7, with 6 and 7 at z 2.8.
TEST_F(TrackMgrTest, TheFirstPointMakesTheListTheSecondADegenerateQuadTheThirdTheFirstQuad) {
    AddPair(5, 20, 0, 0.0f, 1.4f);
    ASSERT_EQ(g_TrackMgr->GetLists().size(), 1u);
    EXPECT_TRUE(List(0).GetVertices().empty());
    AddPair(5, 20, 0, 0.0f, 1.4f);
    ASSERT_EQ(List(0).GetVertices().size(), 4u);
    const float u[4] = {0, 1, 0, 1};
    for (int i = 0; i < 4; ++i) {
        const TrackVertex& v = List(0).GetVertices()[size_t(i)];
        EXPECT_FLOAT_EQ(v.x, u[i]);
        EXPECT_FLOAT_EQ(v.u, u[i]);
        EXPECT_FLOAT_EQ(v.v, 0.0f);
        EXPECT_FLOAT_EQ(v.w, 0.0f) << "kind 0 selects texture 0";
    }
    AddPair(5, 20, 0, 2.8f, 1.4f);
    ASSERT_EQ(List(0).GetVertices().size(), 8u);
    EXPECT_EQ(List(0).GetAges().size(), 8u);
    // v' = 2.8 / (repeat 4 x width 1.4) = 0.5 on the new pair.
    EXPECT_FLOAT_EQ(List(0).GetVertices()[6].v, 0.5f);
    EXPECT_FLOAT_EQ(List(0).GetVertices()[7].z, 2.8f);
    EXPECT_FLOAT_EQ(List(0).GetVertices()[4].z, 0.0f) << "the quad starts at the last pair";
}

// A new quad starts at the fraction of the previous end v and adds distance / (repeat x width).
// However long the strip grows, v stays below one plus a single step's share, which keeps the
// values small.
TEST_F(TrackMgrTest, VKeepsOnlyItsFractionAtEachNewQuad) {
    struct Case {
        int32_t kind;
        float selector;
        float step;                // distance between pairs (width 1)
        float v[3];                // v of the new pair after each step
    };
    const Case cases[] = {
        {2, 0.5f, 1.5f, {1.5f, 2.0f, 1.5f}},   // repeat 1: 0 + 1.5; 0.5 + 1.5; 0 + 1.5
        {1, 1.0f, 8.0f, {0.5f, 1.0f, 0.5f}},   // repeat 16: 0.5; 1.0; fraction 0 + 0.5
        {0, 0.0f, 6.0f, {1.5f, 2.0f, 1.5f}},   // repeat 4
    };
    int32_t owner = 0;
    for (const Case& c : cases) {
        // A fresh owner starts a new strip at v 0, and its list is appended last, which is why
        // back() finds it below.
        ++owner;
        AddPair(owner, 1, c.kind, 0.0f);
        AddPair(owner, 1, c.kind, 0.0f);
        for (int i = 0; i < 3; ++i) {
            AddPair(owner, 1, c.kind, c.step * float(i + 1));
            const std::vector<TrackVertex>& v = g_TrackMgr->GetLists().back()->GetVertices();
            EXPECT_FLOAT_EQ(v.back().v, c.v[i]) << "kind " << c.kind << " step " << i;
            EXPECT_FLOAT_EQ(v.back().w, c.selector);
            // The copied pair carries the fraction of the last pair's v.
            EXPECT_FLOAT_EQ(v[v.size() - 4].v, i == 0 ? 0.0f : c.v[i - 1] - std::trunc(c.v[i - 1]));
        }
    }
}

// The second pass adds its pairs while the life time is still 0 from the first. They survive until
// an unpaused frame runs, since adding a point does not expire anything.
TEST_F(TrackMgrTest, ALifeTimeOfZeroOrUnsetExpiresEverythingInTheNextUnpausedFrame) {
    for (bool unset : {false, true}) {
        TrackMgr_Reset();
        for (float z : {0.0f, 0.0f, 1.0f, 2.0f}) AddPair(1, 1, 0, z);
        ASSERT_EQ(List(0).GetVertices().size(), 12u);
        if (unset) {
            SetScriptGlobalNil("TRACK_LIFE_TIME");
        } else {
            SetScriptGlobalNumber("TRACK_LIFE_TIME", 0.0);
        }
        g_CPauseMgr.SetLevel(1);
        rig.Frame();
        EXPECT_EQ(List(0).GetVertices().size(), 12u) << "paused: kept";
        EXPECT_EQ(TrackMgr_GetVertices().size(), 12u) << "paused: still drawn";
        EXPECT_EQ(rig.Channel(11)->GetEntryCount(), 1);
        g_CPauseMgr.SetLevel(0);
        rig.Frame();
        EXPECT_TRUE(List(0).GetVertices().empty()) << unset;
        EXPECT_TRUE(List(0).GetAges().empty());
        EXPECT_EQ(rig.Channel(11)->GetEntryCount(), 0) << "nothing left to draw";
        ASSERT_EQ(g_TrackMgr->GetLists().size(), 1u) << "the empty list stays";
        // An emptied list differs from a new one: a single pair yields four vertices here, while
        // the first pair of a new list yields none.
        AddPair(1, 1, 0, 5.0f);
        EXPECT_EQ(List(0).GetVertices().size(), 4u) << "and starts again with a degenerate quad";
    }
}

// Quad 2 is one frame younger than quad 1. In the third frame their ages are 2 and 3, so against
// 2.5 the older goes and the younger stays, running from z 0 to z 1.
TEST_F(TrackMgrTest, QuadsExpireWholeFromTheOldEnd) {
    SetScriptGlobalNumber("TRACK_LIFE_TIME", 2.5);
    AddPair(1, 1, 0, 0.0f);
    AddPair(1, 1, 0, 0.0f);  // quad 1, born at frame 0
    rig.Frame();             // ages 1
    AddPair(1, 1, 0, 1.0f);  // quad 2
    rig.Frame();             // ages 2 and 1
    EXPECT_EQ(List(0).GetVertices().size(), 8u);
    rig.Frame();  // 3 >= 2.5: the first quad goes
    ASSERT_EQ(List(0).GetVertices().size(), 4u);
    EXPECT_FLOAT_EQ(List(0).GetVertices()[2].z, 1.0f);
}

TEST_F(TrackMgrTest, AFullListDropsItsOldestQuadWithEveryNewOne) {
    AddPair(1, 1, 2, 0.0f);
    // The call above only opened the list, so these 2048 calls make 2048 quads, or 8192 vertices,
    // exactly the capacity.
    for (int i = 0; i < 2048; ++i) AddPair(1, 1, 2, float(i));
    ASSERT_EQ(List(0).GetVertices().size(), 8192u);
    EXPECT_FLOAT_EQ(List(0).GetVertices()[0].z, 0.0f);
    AddPair(1, 1, 2, 2048.0f);
    ASSERT_EQ(List(0).GetVertices().size(), 8192u);
    EXPECT_EQ(List(0).GetAges().size(), 8192u);
    // The degenerate first quad went; the oldest now runs from 0 to 1.
    EXPECT_FLOAT_EQ(List(0).GetVertices()[2].z, 1.0f);
    EXPECT_FLOAT_EQ(List(0).GetVertices().back().z, 2048.0f);
}

// Owner 3 and part 4 have two lists that differ in kind. One call takes the older, so removing
// both needs a second call. A pair of numbers without a list changes nothing.
TEST_F(TrackMgrTest, RemoveTracksDeletesOnlyTheFirstCreatedListOfTheOwnerAndPart) {
    AddPair(3, 4, 1, 0.0f);
    AddPair(3, 4, 2, 0.0f);
    AddPair(3, 5, 1, 0.0f);
    ASSERT_EQ(g_TrackMgr->GetLists().size(), 3u);
    TrackMgr_RemoveTracks(3, 4);
    ASSERT_EQ(g_TrackMgr->GetLists().size(), 2u);
    EXPECT_EQ(List(0).GetKind(), 2);
    EXPECT_EQ(List(1).GetPart(), 5);
    TrackMgr_RemoveTracks(9, 9);
    EXPECT_EQ(g_TrackMgr->GetLists().size(), 2u);
    TrackMgr_Clear();
    EXPECT_TRUE(g_TrackMgr->GetLists().empty());
}

TEST_F(TrackMgrTest, TheGeometryIndexesEachQuadAsTwoTrianglesAndOneDrawTakesWholeQuadsThatFit) {
    // Two lists of 8192 vertices each: 4096 quads, twice what one upload holds.
    for (int32_t owner : {1, 2}) {
        AddPair(owner, 1, 0, 0.0f);
        for (int i = 0; i < 2048; ++i) AddPair(owner, 1, 0, float(i));
    }
    rig.Frame();
    const std::vector<TrackVertex>& vertices = TrackMgr_GetVertices();
    const std::vector<uint16_t>& indices = TrackMgr_GetIndices();
    ASSERT_EQ(vertices.size(), 8192u);
    ASSERT_EQ(indices.size(), 2048u * 6);
    // Both triangles share the edge from 1 to 2 and wind the same way. Quad 2047 uses vertices
    // 8188 to 8191, which fit 16-bit indices.
    const uint16_t quad[6] = {0, 1, 2, 2, 1, 3};
    for (size_t q : {size_t(0), size_t(1), size_t(2047)})
        for (size_t i = 0; i < 6; ++i) EXPECT_EQ(indices[q * 6 + i], q * 4 + quad[i]) << q;
    EXPECT_EQ(int16_t(rig.Channel(11)->GetAttr()->layer), 0);

    rig.Device()->ResetCallCounts();
    rig.Device()->SetCallLogging(true);
    TrackRenderer_DrawCallback();
    ASSERT_NE(g_TrackMgr->GetRenderer()->GetEffect(), nullptr);
    int draws = 0;
    for (const std::string& line : rig.Device()->CallLog())
        if (line.rfind("DrawIndexedPrimitive", 0) == 0) {
            // 4 is Direct3D's triangle list and 4096 counts triangles: 2048 quads x 2. The
            // remaining 2048 quads of the two lists are left out.
            EXPECT_EQ(line, "DrawIndexedPrimitive 4 0 4096");
            ++draws;
        }
    EXPECT_EQ(draws, 1);
    DWORD depthWrite = 0;
    rig.Device()->GetRenderState(D3DRS_ZWRITEENABLE, &depthWrite);
    EXPECT_EQ(depthWrite, DWORD(TRUE));
}

// Creation still succeeds with a broken file; it is the draw that is given up. One broken texture
// is enough, even though these points are all of kind 0. Three pairs give two quads, so the zero
// count does not come from an empty strip.
TEST(TrackMgrData, WithoutTheEffectOrATextureTheDrawIsSkipped) {
    for (const char* missing : {"fs/shader/TrackRender.fx", "fs/texture/track_of_car_on_grass.png",
                                "fs/texture/ZEZ2_M_E_LS_M8C_Tracked.dds"}) {
        testsupport::VfxRig rig;
        rig.WriteTrackData();
        rig.WriteFile(missing, "broken");
        ASSERT_NE(TrackMgr_Create(rig.Root()), nullptr);
        SetScriptGlobalNumber("TRACK_LIFE_TIME", 100.0);
        const float a[3] = {0, 0, 0}, b[3] = {1, 0, 0};
        for (int i = 0; i < 3; ++i) TrackMgr_AddTrackPoint(1, 1, 0, a, b, 1.0f);
        rig.Frame();
        rig.Device()->ResetCallCounts();
        TrackRenderer_DrawCallback();
        EXPECT_EQ(rig.Device()->CallCount(d3d9::Call::DrawIndexedPrimitive), 0u) << missing;
    }
}

TEST(TrackMgrAbsent, TheFreeFunctionsDoNothingWithoutTheManager) {
    ASSERT_EQ(g_TrackMgr, nullptr);
    const float a[3] = {0, 0, 0};
    TrackMgr_AddTrackPoint(1, 1, 0, a, a, 1.0f);
    TrackMgr_RemoveTracks(1, 1);
    TrackMgr_Reset();
    TrackMgr_Clear();
    TrackRenderer_DrawCallback();
    EXPECT_EQ(g_TrackMgr, nullptr);
}

}  // namespace
