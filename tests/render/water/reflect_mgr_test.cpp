// The planar mirror slots: adding, removing, the target sizes, the mirrored cameras and the
// type-0 overlay queued into channel 11.
#include <gtest/gtest.h>

#include "render/water/reflect_mgr.h"
#include "scenegfx/camera/ka_camera.h"
#include "scenegfx/math/ka_math_types.h"
#include "scenegfx/prim/ka_prim_batch.h"
#include "scenegfx/env/ka_qmx_env_entry.h"
#include "scenegfx/screen/ka_screen.h"
#include "support/render/post_manager_fixture.h"

namespace {

// Drives the mirror slots over recorded render channels and checks what they leave behind: the
// target sizes, the slot cameras and the entries queued into channel 11. The fixture puts a known
// game camera into slot 9. The tests then add slots, run Main to move the slot cameras or Draw to
// queue the overlay, and read the results back. The shared plane is y = 0 with a normal of length
// 2, so a stored normal of length 1 proves the normalising.
constexpr ReflectPlane kFloor{{0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 2.0f, 0.0f, 0.0f}};

class ReflectMgrTest : public testsupport::PostManagerTest {
protected:
    // Channel 11 is tied to camera slot 9, the game camera, and the mirror channels 40 to 42 to
    // slots 10 to 12. The eye at (10, 5, 0) is the source of the expected positions in the camera
    // tests, so moving it changes their numbers.
    void SetUp() override {
        PostManagerTest::SetUp();
        Bind(11, 9);
        CameraTable_GetScreen(9)->SetRect(0.0f, 0.0f, 1280.0f, 720.0f);
        for (int32_t channel : {40, 41, 42}) Bind(channel, channel - 30);
        KaCamera* game = CameraTable_GetCamera(9);
        game->SetPositionXYZ(10.0f, 5.0f, 0.0f);
        game->SetTargetXYZ(0.0f, 1.0f, 0.0f);
        game->SetUpVectorXYZ(0.0f, 1.0f, 0.0f);
        game->SetNear(0.5f);
        game->SetFar(800.0f);
        ASSERT_NE(ReflectMgr_Create(m_Root), nullptr);
    }
    static KaVector Position(int32_t slot) {
        KaVector v{};
        CameraTable_GetCamera(slot)->GetPosition(&v);
        return v;
    }
};

TEST_F(ReflectMgrTest, SlotThreeIsRefusedAndChangesNothing) {
    EXPECT_EQ(ReflectMgr_Add(&kFloor, 3, 40, 10, 1, 7), 0);
    // A refused add has to stop before it touches a render target.
    EXPECT_TRUE(m_Channels->targetCalls.empty());
    EXPECT_EQ(ReflectMgr_Get(3, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(ReflectMgr_SetEnable(3, 1), 0);
    // Only the indices 0 to 2 are usable; the loop makes sure that index 3 activated none of them.
    for (int32_t slot = 0; slot < 3; ++slot) EXPECT_EQ(ReflectMgr_Get()->GetSlot(slot).active, 0);
}

TEST_F(ReflectMgrTest, TargetSizeByTypeAndTypeZeroFromChannel11sScreen) {
    struct Case {
        // Type 0 takes an eighth of channel 11's screen, 1280 / 8 = 160 by 720 / 8 = 90. The other
        // types have fixed square sizes.
        int32_t type, width, height;
    } cases[] = {{0, 160, 90}, {1, 128, 128}, {2, 512, 512}, {3, 1024, 1024}, {4, 1024, 1024}, {5, 1024, 1024}};
    for (const Case& c : cases) {
        EXPECT_EQ(ReflectMgr_Add(&kFloor, 0, 40, 10, c.type, 0), 1) << c.type;
        // From the second case on slot 0 is still taken, so the add releases the old target before
        // it creates the new one; the create is therefore the last call.
        const auto call = LastTarget(40);
        EXPECT_EQ(call.op, "create");
        EXPECT_EQ(call.width, c.width) << c.type;
        EXPECT_EQ(call.height, c.height) << c.type;
        float left = 0, top = 0, right = 0, bottom = 0;
        CameraTable_GetScreen(10)->GetRect(&left, &top, &right, &bottom);
        // The screen of the slot's camera has to follow the size of the target.
        EXPECT_EQ(right, float(c.width));
    }
    EXPECT_EQ(ReflectMgr_Add(&kFloor, 1, 50, 10, 6, 0), 0) << "no such type";
    EXPECT_EQ(ReflectMgr_Add(&kFloor, 1, 50, 10, 1, 0), 0) << "a channel without screen";
    EXPECT_EQ(ReflectMgr_Get()->GetSlot(1).active, 0);
}

TEST_F(ReflectMgrTest, ReAddingRemovesFirstAndRemoveReleasesTheTarget) {
    ASSERT_EQ(ReflectMgr_Add(&kFloor, 1, 40, 10, 1, 11), 1);
    ASSERT_EQ(ReflectMgr_Add(&kFloor, 1, 41, 11, 2, 12), 1);
    // The recorded order is create 40, release 40, create 41, so index 1 is the release made by
    // the second add.
    ASSERT_GE(m_Channels->targetCalls.size(), 3u);
    EXPECT_EQ(m_Channels->targetCalls[1].op, "release");
    EXPECT_EQ(m_Channels->targetCalls[1].channel, 40) << "the old channel's target goes first";
    int32_t channel = 0, user = 0;
    ReflectPlane plane{};
    EXPECT_EQ(ReflectMgr_Get(1, &channel, &user, &plane), 1);
    EXPECT_EQ(channel, 41);
    EXPECT_EQ(user, 12);
    EXPECT_EQ(plane.normal[1], 1.0f) << "the normal is stored normalised";
    EXPECT_EQ(ReflectMgr_Remove(1), 1);
    EXPECT_EQ(LastTarget(41).op, "release");
    EXPECT_EQ(ReflectMgr_Get(1, &channel, nullptr, nullptr), 0);
    EXPECT_EQ(ReflectMgr_SetPlane(&kFloor, 1), 0);
}

TEST_F(ReflectMgrTest, MirroredCameraFollowsTheGameCamera) {
    ASSERT_EQ(ReflectMgr_Add(&kFloor, 0, 40, 10, 1, 0), 1);
    ASSERT_EQ(ReflectMgr_Add(&kFloor, 2, 42, 12, 4, 0), 1);
    // The slot cameras take their mirrored or copied position when Main runs, so it has to come
    // before they are read.
    ReflectMgr_Get()->Main();
    const KaVector mirrored = Position(10);
    EXPECT_NEAR(mirrored.x, 10.0f, 1e-5f);
    EXPECT_NEAR(mirrored.y, -5.0f, 1e-5f);
    EXPECT_EQ(CameraTable_GetCamera(10)->GetFar(), 800.0f);
    EXPECT_EQ(CameraTable_GetCamera(10)->GetNear(), 0.5f);
    const KaVector copied = Position(12);
    EXPECT_NEAR(copied.y, 5.0f, 1e-5f) << "type 4 copies without mirroring";
}

TEST_F(ReflectMgrTest, TypeThreeFacesTheEyeOnACylinderOfRadiusThree) {
    ASSERT_EQ(ReflectMgr_Add(&kFloor, 0, 40, 10, 3, 0), 1);
    // Main replaces the floor's normal for type 3. The eye's horizontal offset (10, 0) normalises
    // to (1, 0), which gives the normal (1, 0, 0).
    ReflectMgr_Get()->Main();
    ReflectPlane plane{};
    ASSERT_EQ(ReflectMgr_Get(0, nullptr, nullptr, &plane), 1);
    EXPECT_NEAR(plane.normal[0], 1.0f, 1e-5f);
    EXPECT_NEAR(plane.normal[1], 0.0f, 1e-5f);
    EXPECT_NEAR(plane.normal[2], 0.0f, 1e-5f);
    // The plane x = 3 mirrors the eye at x = 10 to x = -4.
    const KaVector mirrored = Position(10);
    // With the plane at x = 3 the mirrored x is 2 * 3 - 10 = -4; the height stays 5 because the
    // normal has no y part.
    EXPECT_NEAR(mirrored.x, -4.0f, 1e-4f);
    EXPECT_NEAR(mirrored.y, 5.0f, 1e-4f);
}

TEST_F(ReflectMgrTest, DisabledSlotIsNeitherUpdatedNorReportedNorDrawn) {
    ASSERT_EQ(ReflectMgr_Add(&kFloor, 0, 40, 10, 0, 0), 1);
    ReflectMgr_Get()->Main();
    const KaVector before = Position(10);
    EXPECT_EQ(ReflectMgr_SetEnable(0, 0), 1);
    // Without this move an update of the disabled slot would write the same position again and go
    // unnoticed.
    CameraTable_GetCamera(9)->SetPositionXYZ(-20.0f, 9.0f, 3.0f);
    ReflectMgr_Get()->Main();
    const KaVector after = Position(10);
    EXPECT_EQ(after.x, before.x);
    EXPECT_EQ(after.y, before.y);
    EXPECT_EQ(ReflectMgr_Get(0, nullptr, nullptr, nullptr), 0);
    const int32_t entries = m_Channels->Env(11)->GetEntryCount();
    ReflectMgr_Get()->Draw();
    EXPECT_EQ(m_Channels->Env(11)->GetEntryCount(), entries);

    // Disabling keeps the slot's data, so enabling it again is enough and no new add is needed.
    EXPECT_EQ(ReflectMgr_SetEnable(0, 1), 1);
    ReflectMgr_Get()->Draw();
    ASSERT_EQ(m_Channels->Env(11)->GetEntryCount(), entries + 1) << "the overlay";
    const auto* header = static_cast<const KaPrimBatchHeader*>(m_Channels->Env(11)->GetEntry(entries)->GetData());
    const KaPrimRun* run = header->firstRun;
    EXPECT_EQ(run->state.program, 3);
    EXPECT_EQ(run->state.translucent, 0);
    const auto* v = static_cast<const KaPrimStoredPCT*>(run->vertices);
    EXPECT_EQ(v[0].u, 1.0f) << "flipped horizontally";
    EXPECT_EQ(v[1].u, 0.0f);
    // Vertex 1 lies on the right edge and samples u = 0, the left edge of the mirror image.
    EXPECT_EQ(v[1].x, 1280.0f);
    EXPECT_EQ(v[3].y, 720.0f);
}

}  // namespace
