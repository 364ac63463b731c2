// The smoke manager over recording channels and a recording device: the frame's particles, their
// order and vertex layout, the batch on channel 11 and what its callback hands the device.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "framework/base/vo_debug.h"
#include "framework/task/ml_task.h"
#include "platform/d3d9/d3d9_device.h"
#include "platform/win32/debug_output.h"
#include "scenegfx/camera/ka_camera.h"
#include "scenegfx/env/ka_env.h"
#include "scenegfx/light/ka_attr.h"
#include "support/vfx/vfx_rig.h"
#include "vfx/smoke/smoke_mgr.h"
#include "vfx/smoke/smoke_renderer.h"
#include "vfx/smoke/smoke_weapon.h"
#include "vfx/vfx_mgr_services.h"

namespace {

// A puff that emits a set particle and finishes after a set number of updates.
class CountedPuff : public Smoke {
public:
    // The counter belongs to the test, because the manager deletes a finished puff and the count
    // has to be read after that.
    CountedPuff(float x, int updatesToLive, int* emits) : m_X(x), m_Left(updatesToLive), m_Emits(emits) {}
    // The count drops before it is compared, so a puff made with 1 finishes in its first update
    // and one made with 3 survives two.
    void Update() override {
        if (--m_Left <= 0) m_Finished = 1;
    }
    // The particle carries the puff's x, which lets a test tell from the vertices which puff
    // emitted it.
    void Emit() override {
        ++*m_Emits;
        SmokeMgr_AddParticle({m_X, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f});
    }

private:
    float m_X;
    int m_Left;
    int* m_Emits;
};

// Each test gets its own rig and manager, with the game camera at the origin looking along +z.
// Distances from the camera are then simply distances from the origin unless a test moves the eye.
class SmokeMgrTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The files must exist before the manager is created, because its renderer loads the
        // effect during creation.
        rig.WriteSmokeData();
        ASSERT_NE(SmokeMgr_Create(rig.Root()), nullptr);
        ASSERT_NE(g_SmokeMgr, nullptr);
        KaVector eye{0.0f, 0.0f, 0.0f, 1.0f}, at{0.0f, 0.0f, 10.0f, 1.0f};
        rig.GameCamera()->SetPositionTarget(&eye, &at);
    }
    SmokeRenderer* Renderer() const { return g_SmokeMgr->GetRenderer(); }

    testsupport::VfxRig rig;
};

TEST_F(SmokeMgrTest, WithoutPuffsNoBatchIsQueued) {
    ASSERT_NE(Renderer()->GetEffect(), nullptr) << "the data folder's SmokeRender.fx loads";
    // Kept to show that a frame without smoke leaves the channel's attribute as it was.
    const uint16_t layerBefore = rig.Channel(11)->GetAttr()->layer;
    rig.Frame();
    EXPECT_EQ(rig.Channel(11)->GetEntryCount(), 0);
    EXPECT_TRUE(SmokeMgr_GetVertices().empty());
    EXPECT_EQ(rig.Channel(11)->GetAttr()->layer, layerBefore) << "the sort group is set only with a batch";
    EXPECT_EQ(SmokeMgr_Create(rig.Root()), g_SmokeMgr) << "a second create makes nothing";
}

// Main runs the updates and drops finished puffs before Draw lets the rest emit. A puff that ends
// in a frame therefore adds nothing to that frame's picture.
TEST_F(SmokeMgrTest, APuffFinishedInMainEmitsNothingInThatFramesDraw) {
    int shortEmits = 0, longEmits = 0;
    // The manager takes the puffs over, so the test does not delete them. The null one below is
    // ignored, which leaves the count at 2.
    g_SmokeMgr->AddSmoke(new CountedPuff(1.0f, 1, &shortEmits));
    g_SmokeMgr->AddSmoke(new CountedPuff(2.0f, 3, &longEmits));
    g_SmokeMgr->AddSmoke(nullptr);
    EXPECT_EQ(g_SmokeMgr->GetPuffCount(), 2u);
    rig.Frame();
    EXPECT_EQ(shortEmits, 0);
    EXPECT_EQ(longEmits, 1);
    EXPECT_EQ(g_SmokeMgr->GetPuffCount(), 1u);
    // Four vertices make one quad, and its x of 2 shows that it came from the longer-lived puff.
    ASSERT_EQ(SmokeMgr_GetVertices().size(), 4u);
    EXPECT_FLOAT_EQ(SmokeMgr_GetVertices()[0].x, 2.0f);
    EXPECT_TRUE(g_SmokeMgr->GetPool().empty()) << "emptied after every build";
}

// Blended particles have to be drawn from back to front. The particles here share the eye's z, so
// their depth along the view is equal, and only a sort by true distance gives the expected order.
TEST_F(SmokeMgrTest, ParticlesAreBuiltFarthestFirstAsQuadsWithTheirCornerOrder) {
    KaVector eye{10.0f, 0.0f, 0.0f, 1.0f}, at{10.0f, 0.0f, 10.0f, 1.0f};
    rig.GameCamera()->SetPositionTarget(&eye, &at);
    // x, alpha, size, rotation; distances from the camera 3, 0 (at the camera), 7 and 5.
    const float particles[4][4] = {{13.0f, 0.1f, 1.0f, 10.0f}, {10.0f, 0.2f, 2.0f, 20.0f},
                                   {3.0f, 0.3f, 3.0f, 30.0f}, {15.0f, 0.4f, 4.0f, 40.0f}};
    for (const auto& p : particles) SmokeMgr_AddParticle({p[0], 0.0f, 0.0f, p[1], p[2], p[3], 0.0f});
    g_SmokeMgr->BuildVertices();
    const std::vector<SmokeVertex>& vertices = SmokeMgr_GetVertices();
    const std::vector<uint16_t>& indices = SmokeMgr_GetIndices();
    ASSERT_EQ(vertices.size(), 16u);
    ASSERT_EQ(indices.size(), 24u);
    // The x values by falling distance from the eye at x = 10: 7, 5, 3 and 0.
    const float order[4] = {3.0f, 15.0f, 13.0f, 10.0f};
    const float corners[4][2] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
    // Two triangles sharing the diagonal from corner 0 to corner 2. Quad 2 starts at vertex 8 and
    // so gets 8, 9, 10, 8, 10, 11.
    const uint16_t quad[6] = {0, 1, 2, 0, 2, 3};
    for (int q = 0; q < 4; ++q) {
        for (int c = 0; c < 4; ++c) {
            const SmokeVertex& v = vertices[size_t(q * 4 + c)];
            EXPECT_FLOAT_EQ(v.x, order[q]) << q;
            EXPECT_FLOAT_EQ(v.u, corners[c][0]) << q << " " << c;
            EXPECT_FLOAT_EQ(v.v, corners[c][1]) << q << " " << c;
        }
        for (int i = 0; i < 6; ++i) EXPECT_EQ(indices[size_t(q * 6 + i)], q * 4 + quad[i]) << q;
    }
    // The particle's alpha, size and rotation ride on every vertex of its quad.
    EXPECT_FLOAT_EQ(vertices[4].alpha, 0.4f);
    // Vertices 4 to 7 are the second quad, the particle at x = 15. Vertex 15 is the last one of
    // the particle at the camera.
    EXPECT_FLOAT_EQ(vertices[7].size, 4.0f);
    EXPECT_FLOAT_EQ(vertices[15].rotation, 20.0f);
}

// Two limits work one after the other. The pool refuses what comes after 65,536 particles,
// whatever their distance, and the build then keeps the nearest 16,384. Four vertices each make
// 65,536, the most that a 16-bit index can reach.
TEST_F(SmokeMgrTest, ThePoolKeepsTheFirst65536AndADrawCarriesTheNearest16384) {
    // Farther particles first, so the pool order is also the distance order.
    for (int i = 0; i < 65537; ++i) SmokeMgr_AddParticle({0.0f, 0.0f, float(70000 - i), 1.0f, 1.0f, 0.0f, 0.0f});
    ASSERT_EQ(g_SmokeMgr->GetPool().size(), SmokeMgr::kPoolLimit);
    EXPECT_FLOAT_EQ(g_SmokeMgr->GetPool().back().z, float(70000 - 65535)) << "the 65,537th is dropped";
    g_SmokeMgr->BuildVertices();
    const std::vector<SmokeVertex>& vertices = SmokeMgr_GetVertices();
    const std::vector<uint16_t>& indices = SmokeMgr_GetIndices();
    ASSERT_EQ(vertices.size(), 65536u);
    // Six indices for each of the 16,384 quads.
    ASSERT_EQ(indices.size(), 98304u);
    // The farthest were dropped; the nearest comes last; no index wraps onto an earlier quad.
    EXPECT_FLOAT_EQ(vertices.front().z, float(70000 - 65535 + 16383));
    // The nearest particle kept by the pool, at z = 70000 - 65535 = 4465. The first vertex belongs
    // to the quad 16,383 places farther, at z = 20848.
    EXPECT_FLOAT_EQ(vertices.back().z, float(70000 - 65535));
    // The last quad starts at vertex 16383 * 4 = 65532, and its final corner is 65535, the largest
    // 16-bit value.
    EXPECT_EQ(indices[indices.size() - 1], 65535);
    EXPECT_EQ(indices[indices.size() - 6], 65532);
}

// Two puffs become one batch, not two. The frame only queues it; the test then calls the callback
// itself to see what reaches the effect and the device.
TEST_F(SmokeMgrTest, TheBatchSetsTheSortGroupAndItsCallbackDrawsWithTheLastViewMatrix) {
    int emits = 0;
    g_SmokeMgr->AddSmoke(new CountedPuff(0.0f, 10, &emits));
    g_SmokeMgr->AddSmoke(new CountedPuff(1.0f, 10, &emits));
    KaMatrix first{}, last{};
    for (int i = 0; i < 16; ++i) {
        first.m[i] = float(i);
        // Every fifth element is the diagonal, so this is an identity matrix. The 3 put in element
        // 12 afterwards makes it a translation, clearly different from the first matrix.
        last.m[i] = i % 5 == 0 ? 1.0f : 0.0f;
    }
    last.m[12] = 3.0f;
    SmokeMgr_SetViewMatrix(&first);
    SmokeMgr_SetViewMatrix(&last);
    rig.Frame();
    KaEnv* env = rig.Channel(11);
    EXPECT_EQ(env->GetEntryCount(), 1);
    // The layer is stored unsigned, so -2 reads as 65534 until it is cast back to a signed value.
    EXPECT_EQ(int16_t(env->GetAttr()->layer), -2) << "left set for the rest of channel 11's frame";
    EXPECT_EQ(std::memcmp(&Renderer()->GetViewMatrix(), &last, sizeof last), 0);

    // Cleared after the frame, so that the counts and the log below hold only what the callback
    // does.
    rig.Device()->ResetCallCounts();
    rig.Device()->SetCallLogging(true);
    SmokeRenderer_DrawCallback();
    ID3DXEffect* effect = Renderer()->GetEffect();
    D3DXMATRIX view;
    ASSERT_EQ(effect->GetMatrix("gView", &view), D3D_OK);
    EXPECT_EQ(std::memcmp(&view, &last, sizeof view), 0);
    float viewport[2] = {};
    ASSERT_EQ(effect->GetFloatArray("gViewport", viewport, 2), D3D_OK);
    EXPECT_FLOAT_EQ(viewport[0], 1920.0f);
    EXPECT_FLOAT_EQ(viewport[1], 1080.0f);
    EXPECT_EQ(rig.Device()->CallCount(d3d9::Call::DrawIndexedPrimitive), 1u);
    bool sawDraw = false;
    // A match at position 0 means the line begins with the call's name. The flag set inside the
    // loop makes sure that such a line was there at all.
    for (const std::string& line : rig.Device()->CallLog())
        if (line.rfind("DrawIndexedPrimitive", 0) == 0) {
            EXPECT_EQ(line, "DrawIndexedPrimitive 4 0 4") << "a triangle list of two quads";
            sawDraw = true;
        }
    EXPECT_TRUE(sawDraw);
    DWORD depthWrite = 0, cull = 0;
    // The smoke pass changes device states, and what is drawn after it relies on finding depth
    // writes and culling as they were.
    rig.Device()->GetRenderState(D3DRS_ZWRITEENABLE, &depthWrite);
    rig.Device()->GetRenderState(D3DRS_CULLMODE, &cull);
    EXPECT_EQ(depthWrite, DWORD(TRUE)) << "restored after the draw";
    EXPECT_EQ(cull, DWORD(D3DCULL_CCW));
}

// Global because CapturePrint is a plain function and cannot capture a local. It is cleared before
// each case.
std::string g_Printed;

int32_t CapturePrint(const char* text) {
    g_Printed += text;
    return 0;
}

// A missing or broken file must not stop the manager from being created. Its puffs still live and
// build vertices, but the callback returns without drawing.
TEST(SmokeMgrData, WithoutTheEffectOrTheTextureTheDrawIsSkipped) {
    struct Case {
        const char* name;
        // True keeps the file the rig wrote. False replaces it, for the effect with the case's own
        // text.
        bool effect;
        bool texture;
        std::string effectText;
        const char* message;  // the one line printed, from its file name on
    };
    const Case cases[] = {
        {"no effect file", false, true, "", nullptr},
        {"no texture", true, false, "", nullptr},
        {"broken effect", false, true, "technique SmokeTech { pass P0 { ZEnable = FALSE; } }\n",
         "SmokeRender.fx(1): error: pass 'P0' needs a VertexShader and a PixelShader"},
        {"shader that does not compile", false, true,
         "float4x4 gWVP;\nfloat4 SmokeVS() : POSITION { return undefinedThing; }\n"
         "float4 SmokePS() : COLOR0 { return 1.0; }\n"
         "technique SmokeTech { pass P0 { VertexShader = compile vs_3_0 SmokeVS();\n"
         "    PixelShader = compile ps_3_0 SmokePS(); } }\n",
         "SmokeRender.fx(2): error: "},
    };
    for (const Case& c : cases) {
        testsupport::VfxRig rig;
        rig.WriteSmokeData();
        if (!c.effect) rig.WriteFile("fs/shader/SmokeRender.fx", c.effectText);
        if (!c.texture) rig.WriteFile("fs/texture/smoke.dds", "");
        g_Printed.clear();
        std::string debugger;
        // The output flags are global, so they are saved here and put back once the manager has
        // been created.
        const uint32_t flags = VoGetOutputFlags();
        VoSetOutputFlags(VO_OUTPUT_HOOK);
        VoSetPrintHook(CapturePrint);
        // The sink refers to a local string of this pass, so it is replaced by an empty one before
        // the string goes away.
        win32::SetDebuggerOutputSink([&debugger](std::string_view text) { debugger += text; });
        ASSERT_NE(SmokeMgr_Create(rig.Root()), nullptr) << c.name;
        VoSetPrintHook(nullptr);
        VoSetOutputFlags(flags);
        win32::SetDebuggerOutputSink({});
        EXPECT_EQ(g_SmokeMgr->GetRenderer()->GetEffect() != nullptr, c.effect) << c.name;
        if (c.message != nullptr) {
            // A message may come through the print hook or the debugger output, so both are
            // joined. Counting the line breaks over the two also catches a message that was
            // printed twice.
            const std::string printed = g_Printed + debugger;
            EXPECT_NE(printed.find(c.message), std::string::npos) << c.name << ": " << printed;
            EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1) << c.name << ": one line: " << printed;
        }
        // Gives the frame a live puff, so that the missing draw is due to the missing effect or
        // texture and not to an empty smoke list.
        SmokeMgr_AddWeaponSmoke(0, 0, 5, 0, 0, 0, 10, 0, 1, 0, 1, 1, 1, 0);
        rig.Frame();
        rig.Device()->ResetCallCounts();
        SmokeRenderer_DrawCallback();
        EXPECT_EQ(rig.Device()->CallCount(d3d9::Call::DrawIndexedPrimitive), 0u) << c.name;
    }
}

TEST(SmokeMgrAbsent, TheFreeFunctionsDoNothingWithoutTheManager) {
    // The calls below are meaningful only while no manager exists, so one left over from an
    // earlier test stops this one here.
    ASSERT_EQ(g_SmokeMgr, nullptr);
    SmokeMgr_AddParticle({0, 0, 0, 1, 1, 0, 0});
    KaMatrix view{};
    SmokeMgr_SetViewMatrix(&view);
    // The puff functions have no manager to hand a puff to and must return quietly.
    SmokeMgr_AddWeaponSmoke(0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 1, 1, 1, 0);
    SmokeMgr_AddUnderWaterSmoke(0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0);
    SmokeRenderer_DrawCallback();
    EXPECT_EQ(g_SmokeMgr, nullptr);
}

}  // namespace
