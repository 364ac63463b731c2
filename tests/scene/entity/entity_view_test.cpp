// The entity view test against a hand-computed setup: the game camera at the origin looking down
// -z with a 90 degree lens and aspect 4/3, channel 11's screen 640 x 480 centred at (320, 240),
// the cube's bounding sphere (radius sqrt 3) moved by the entity's node. With the sphere at
// z = -10 the edges fall at |y| = 13.464 and |x| = 17.375; near 0.1 puts the front edge at
// z = 1.632, far 10000 the back edge at z = -10001.732.
#include <gtest/gtest.h>

#include <memory>

#include "scene/camera/cam_screen_table_services.h"
#include "scene/entity/entity_obj.h"
#include "scene/node/scene_node.h"
#include "scenegfx/camera/ka_camera.h"
#include "scenegfx/env/ka_env.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/model/ka_object3d.h"
#include "scenegfx/screen/ka_screen.h"
#include "support/render/recording_render.h"
#include "support/scene/entity_fixture.h"

namespace {

// Moves one entity through space and asks after each move whether it is in view. The helper here
// builds the pure translations that MoveTo sets on the entity's node, after which the world
// matrices are refreshed from the root down. The fixture sets up camera slot 9 and the screen of
// channel 11, and the tests vary position, near and far distances and missing parts one at a time.
// The last test goes through PreDraw, Draw and PostDraw, where the answer found in PreDraw decides
// whether anything is queued.
KaMatrix EntityViewAt(float x, float y, float z) {
    KaMatrix m;
    KaMatrixIdentity(&m);
    m.m[12] = x;
    m.m[13] = y;
    m.m[14] = z;
    return m;
}

class EntityViewTest : public testsupport::EntityTest {
protected:
    void SetUp() override {
        EntityTest::SetUp();
        CameraTable_Create();
        m_Channels = std::make_unique<testsupport::RecordingRenderChannels>();
        m_Screen = new KaScreen();
        m_Screen->SetRect(0.0f, 0.0f, 640.0f, 480.0f);
        m_Screen->SetOffset(320.0f, 240.0f);
        m_Channels->Env(11)->SetScreen(m_Screen);
        KaCamera* camera = CameraTable_GetCamera(9);
        camera->SetPositionXYZ(0.0f, 0.0f, 0.0f);
        camera->SetTargetXYZ(0.0f, 0.0f, -1.0f);
        camera->SetUpVectorXYZ(0.0f, 1.0f, 0.0f);
        // A full turn is 65536 units, so 16384 is 90 degrees. The half angle is then 45 degrees
        // with a tangent of 1, which makes the half height of the view equal to the depth.
        camera->SetFovy(16384);
        camera->SetAspect(4.0f / 3.0f);
        m_Root = new SceneNode(nullptr, EntityViewAt(0, 0, 0));
        m_Node = new SceneNode(m_Root, EntityViewAt(0, 0, -10));
        m_Entity = new EntityObj(new KaObject3D(m_Model), 1, "");
        m_Node->Attach(m_Entity);
    }
    void TearDown() override {
        // The fixture kept its own reference to the entity besides the node's, so m_Entity is
        // valid throughout a test and is released here.
        m_Entity->Release();
        m_Node->Release();
        m_Root->Release();
        // The channel lets go of the screen before the fixture drops its reference to it.
        m_Channels->Env(11)->SetScreen(nullptr);
        m_Screen->Release();
        m_Channels.reset();
        CameraTable_Destroy();
        EntityTest::TearDown();
    }
    void MoveTo(float x, float y, float z) {
        m_Node->SetLocalMatrix(EntityViewAt(x, y, z));
        // The root comes first because the node's world matrix is formed from its parent's.
        m_Root->UpdateWorldMatrix();
        m_Node->UpdateWorldMatrix();
    }

    std::unique_ptr<testsupport::RecordingRenderChannels> m_Channels;
    KaScreen* m_Screen = nullptr;
    SceneNode* m_Root = nullptr;
    SceneNode* m_Node = nullptr;
    EntityObj* m_Entity = nullptr;
};

TEST_F(EntityViewTest, CameraLooksDownMinusZ) {
    KaMatrix view;
    CameraTable_GetCamera(9)->GetViewMatrix(&view);
    KaMatrix identity;
    KaMatrixIdentity(&identity);
    // An identity view matrix means that world and view coordinates agree, so the positions in the
    // tables below can be read directly as view positions.
    for (int i = 0; i < 16; ++i) ASSERT_NEAR(view.m[i], identity.m[i], 1e-5f) << i;
}

TEST_F(EntityViewTest, BothSidesOfEveryPlaneAndEdge) {
    struct Case {
        float x, y, z;
        bool in;
    };
    // The side edges match the view's extent at the sphere's far side, plus the radius. At z = -10
    // that depth is 10 + 1.732 = 11.732, giving 11.732 + 1.732 = 13.464 in y and 11.732 * 4/3 +
    // 1.732 = 17.375 in x. Each pair of cases lies closely on either side of its edge.
    const Case cases[] = {
        {0, 0, -10, true},
        {0, 13.4f, -10, true},      {0, 13.5f, -10, false},     // top edge
        {0, -13.4f, -10, true},     {0, -13.5f, -10, false},    // bottom edge
        {17.3f, 0, -10, true},      {17.45f, 0, -10, false},    // right edge
        {-17.3f, 0, -10, true},     {-17.45f, 0, -10, false},   // left edge
        {0, 0, 1.55f, true},        {0, 0, 1.7f, false},        // near plane
        {0, 0, -10001.5f, true},    {0, 0, -10002.0f, false},   // far plane
        {0, 0, 10, false},                                      // behind
    };
    for (const Case& c : cases) {
        MoveTo(c.x, c.y, c.z);
        EXPECT_EQ(m_Entity->IsInView(), c.in) << c.x << " " << c.y << " " << c.z;
    }
    // The near and far distances are the entity's own.
    m_Entity->SetViewTest(0, 5.0f, 20.0f);
    // With near 5 the front edge lies at z = -5 + 1.732 = -3.268, between -3.5 and -3.0. With far
    // 20 the back edge lies at -20 - 1.732 = -21.732, between -21 and -22.
    MoveTo(0, 0, -3.5f);
    EXPECT_TRUE(m_Entity->IsInView());
    MoveTo(0, 0, -3.0f);
    EXPECT_FALSE(m_Entity->IsInView());
    MoveTo(0, 0, -21);
    EXPECT_TRUE(m_Entity->IsInView());
    MoveTo(0, 0, -22);
    EXPECT_FALSE(m_Entity->IsInView());
}

TEST_F(EntityViewTest, MissingCameraScreenOrModelIsNotInView) {
    MoveTo(0, 0, -10);
    // A baseline: each false below is then due to the one part taken away, which is put back
    // before the next goes.
    ASSERT_TRUE(m_Entity->IsInView());
    m_Channels->Env(11)->SetScreen(nullptr);
    EXPECT_FALSE(m_Entity->IsInView());
    m_Channels->Env(11)->SetScreen(m_Screen);
    m_Entity->SetModel(nullptr, 0);
    EXPECT_FALSE(m_Entity->IsInView());
    m_Entity->SetModel(new KaObject3D(m_Model), 1);
    CameraTable_Destroy();
    EXPECT_FALSE(m_Entity->IsInView());
    // The table is made again because TearDown destroys it.
    CameraTable_Create();
}

TEST_F(EntityViewTest, EnabledTestGatesAllThreePasses) {
    m_Entity->SetDrawFlags(0);
    m_Entity->Main();
    m_Entity->SetViewTest(1, 0.1f, 10000.0f);
    struct Case {
        float x;
        bool drawn;
    };
    // At x = 40 the sphere is well outside the right edge at 17.375.
    for (const Case c : {Case{0.0f, true}, Case{40.0f, false}}) {
        MoveTo(c.x, 0, -10);
        // Each round starts from known flags with bit 0x2 clear, so the bit seen after PreDraw was
        // set by that call.
        KaAttr* attr = m_Channels->Env(11)->CopyAttrOnWrite();
        attr->flags0 = 0x4000;
        // Entries pile up in the channel across rounds, so the check compares with the count
        // before this round and not with zero.
        const int32_t before = m_Channels->Env(11)->GetEntryCount();
        m_Entity->PreDraw();
        EXPECT_EQ(m_Entity->GetViewTestResult(), c.drawn ? 1 : 0);
        EXPECT_EQ(m_Channels->Env(11)->GetAttr()->flags0 & 0x2u, c.drawn ? 0x2u : 0u) << "prepared only in view";
        m_Entity->Draw();
        m_Entity->PostDraw();
        EXPECT_EQ(m_Channels->Env(11)->GetEntryCount() > before, c.drawn);
        // The attribute flags are back at their starting value whether or not the entity was
        // drawn.
        EXPECT_EQ(m_Channels->Env(11)->GetAttr()->flags0, 0x4000u);
    }
}

}  // namespace
