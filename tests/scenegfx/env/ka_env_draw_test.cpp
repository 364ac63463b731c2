/*
 * Drives an environment's draw with a sort manager and draw callbacks that write down what they
 * are asked to do. The fixture starts a layer session and installs the recording sorter. A test
 * then adds entries, draws, and reads the outcome from the sorter's events, from g_drawCalls, or
 * from the device's state and call log. A draw that goes through leaves one sort event, so
 * counting those tells a drawn frame from a skipped one. Entries keep the attribute block that was
 * current when they were added, so a block has to be changed before the entry it is meant for.
 */
#include "scenegfx/env/ka_env.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../../xw/device/xw_device_fixture.h"
#include "effect/core/qmx_env.h"
#include "effect/scene/qmx_quimbel_sort_manager.h"
#include "scenegfx/camera/ka_camera.h"
#include "scenegfx/container/ka_container.h"
#include "scenegfx/env/ka_layer_draw_state.h"
#include "scenegfx/fbo/ka_fbo_frame_buffer.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/screen/ka_screen.h"
#include "scenegfx/system/ka_system.h"
#include "scenegfx/texture/ka_texture.h"
#include "scenegfx/texture/ka_texture_unit.h"
#include "support/scenegfx/layer_fixture.h"
#include "support/scenegfx/report_recorder.h"
#include "xw/device/xw_projection.h"
#include "xw/math/xw_matrix.h"

namespace {

struct SorterEvent {
    char kind;  // 'A' first pass, 'B' second pass, 'P' layer post, 'S' sort, 'C' clear, 'D' add
    int32_t layer;
    float depth;
    int32_t direction;
    uint32_t groupMask;
    int32_t opaque;
    bool attrCached;
};

// The effect sort manager with every call the environment makes written down.
class RecordingSorter : public QmxQuimbelSortManager {
public:
    RecordingSorter() : QmxQuimbelSortManager(64) {}
    int32_t Add(QmxQuimbel* node, QmxQuimbel* parent, const QmxCameraRecord* camera) override {
        // An add has no layer or direction, so these two fields carry the group value and the
        // group override instead.
        Note('D', GetGroupValue(), 0.0f, GetGroupOverride());
        return QmxQuimbelSortManager::Add(node, parent, camera);
    }
    void Sort() override {
        // Sorts first, so depths holds the sorted order rather than the order of adding.
        QmxQuimbelSortManager::Sort();
        Note('S', 0, 0.0f, 0);
        depths.clear();
        for (int32_t i = 0; i < GetItemCount(); ++i) depths.push_back(GetItem(i)->depth);
    }
    void DrawPassA(float depth, int32_t direction, int32_t layer) override {
        Note('A', layer, depth, direction);
        QmxQuimbelSortManager::DrawPassA(depth, direction, layer);
    }
    void DrawPassB(float depth, int32_t direction, int32_t layer) override {
        Note('B', layer, depth, direction);
        QmxQuimbelSortManager::DrawPassB(depth, direction, layer);
    }
    // Only records the call; the base version is not run, unlike in the other overrides.
    void DrawEnvironmentPost(int32_t layer) override { Note('P', layer, 0.0f, 0); }
    void Clear() override {
        Note('C', 0, 0.0f, 0);
        QmxQuimbelSortManager::Clear();
    }
    int32_t Count(char kind) const {
        int32_t n = 0;
        for (const SorterEvent& e : events) n += e.kind == kind ? 1 : 0;
        return n;
    }

    std::vector<SorterEvent> events;
    std::vector<float> depths;
    KaEnv* env = nullptr;

private:
    void Note(char kind, int32_t layer, float depth, int32_t direction) {
        // For the two passes this is read before the base class draws, so it shows whether an
        // earlier call left an applied block behind.
        const bool cached = env != nullptr && env->GetLastAppliedAttr() != nullptr;
        events.push_back({kind, layer, depth, direction, KaGetDrawGroupMask() & 0x307, KaGetOpaquePassFlag(), cached});
    }
};

// (entry id, pass) of every callback.
std::vector<std::pair<intptr_t, int32_t>> g_drawCalls;
// The entry's data pointer is not an address here but the small id given to AddRecorded, cast
// back.
int32_t RecordDraw(KaQmxEnvEntry* entry, KaEnv*, int32_t pass) {
    g_drawCalls.emplace_back(reinterpret_cast<intptr_t>(entry->GetData()), pass);
    return 1;
}

class KaEnvDraw : public xwtest::RecordingDeviceTest {
protected:
    void SetUp() override {
        xwtest::RecordingDeviceTest::SetUp();
        m_Session = std::make_unique<testsupport::LayerSession>();
        ASSERT_TRUE(m_Session->Started());
        m_Sorter = std::make_unique<RecordingSorter>();
        ASSERT_FALSE(m_Sorter->IsFailed());
        KaEnvSetSortManager(m_Sorter.get());
        g_drawCalls.clear();
    }
    void TearDown() override {
        // The environment code must let go of the sorter before it is destroyed, and the session
        // ends after both.
        KaEnvSetSortManager(nullptr);
        m_Sorter.reset();
        m_Session.reset();
        xwtest::RecordingDeviceTest::TearDown();
    }
    KaQmxEnvEntry* AddRecorded(KaEnv* env, intptr_t id) {
        KaQmxEnvEntry* e = env->AddCallbackEntry();
        if (e != nullptr) e->SetCallback(&RecordDraw, reinterpret_cast<void*>(id));
        return e;
    }
    std::vector<intptr_t> IdsOfPass(int32_t pass) const {
        std::vector<intptr_t> ids;
        for (const auto& [id, p] : g_drawCalls)
            if (p == pass) ids.push_back(id);
        return ids;
    }
    std::vector<std::string> Clears() {
        std::vector<std::string> lines;
        for (const std::string& line : m_Device->CallLog())
            if (line.rfind("Clear ", 0) == 0) lines.push_back(line);
        return lines;
    }

    std::unique_ptr<testsupport::LayerSession> m_Session;
    std::unique_ptr<RecordingSorter> m_Sorter;
};

TEST_F(KaEnvDraw, PassesRunOverAllLayersInTheDocumentedOrder) {
    KaEnv env(8);
    m_Sorter->env = &env;
    KaCamera* camera = new KaCamera();
    env.SetCamera(camera);
    AddRecorded(&env, 1);
    AddRecorded(&env, 2);
    ASSERT_EQ(env.Draw(1), 1);

    const auto& ev = m_Sorter->events;
    // Two adds, one sort, three rounds of 32 layers and one clear make 100 events. The first pass
    // fills 3 to 34, the second 35 to 66, the layer post calls 67 to 98.
    ASSERT_EQ(ev.size(), 2u + 1u + 32u * 3u + 1u);
    EXPECT_EQ(ev[0].kind, 'D');
    EXPECT_EQ(ev[1].kind, 'D');
    EXPECT_EQ(ev[2].kind, 'S');
    for (int32_t i = 0; i < 32; ++i) {
        const SorterEvent& a = ev[3 + i];
        EXPECT_EQ(a.kind, 'A');
        EXPECT_EQ(a.layer, i);
        // With a camera, the first pass is given the far distance with direction 1 and the second
        // the near one with direction 0.
        EXPECT_FLOAT_EQ(a.depth, 60000.0f);
        EXPECT_EQ(a.direction, 1);
        EXPECT_EQ(a.groupMask, 0x305u);
        EXPECT_EQ(a.opaque, 1);
        const SorterEvent& b = ev[35 + i];
        EXPECT_EQ(b.kind, 'B');
        EXPECT_EQ(b.layer, i);
        EXPECT_FLOAT_EQ(b.depth, 1.0f);
        EXPECT_EQ(b.direction, 0);
        EXPECT_EQ(b.groupMask, 0x302u);
        EXPECT_EQ(b.opaque, 0);
        EXPECT_EQ(ev[67 + i].kind, 'P');
        EXPECT_EQ(ev[67 + i].layer, i);
    }
    // The first pass applied the entries' block; the caches were reset before the second.
    EXPECT_TRUE(ev[34].attrCached);
    EXPECT_FALSE(ev[35].attrCached);
    EXPECT_EQ(ev.back().kind, 'C');
    camera->Release();
}

TEST_F(KaEnvDraw, EveryEntryIsCalledInBothPassesAndGroupsOrderThem) {
    KaEnv env(8);
    AddRecorded(&env, 1);  // group 127
    // Copy on write leaves entry 1 with its old block, so its group stays 127 while entry 2 gets
    // 3.
    env.CopyAttrOnWrite()->layer = 3;
    AddRecorded(&env, 2);
    env.CopyAttrOnWrite()->layer = 0xFFFF;  // -1, below every other group
    AddRecorded(&env, 3);
    env.CopyAttrOnWrite()->layer = 200;
    AddRecorded(&env, 4);
    KaQmxEnvEntry* silent = env.AddCallbackEntry();
    ASSERT_NE(silent, nullptr);
    ASSERT_EQ(env.Draw(1), 1);
    // The first pass goes from the highest group to the lowest, 200, 127, 3, -1, and the second
    // pass the other way round. The entry without a callback adds no call: four ids in two passes
    // make 8.
    EXPECT_EQ(IdsOfPass(1), (std::vector<intptr_t>{4, 1, 2, 3}));
    EXPECT_EQ(IdsOfPass(2), (std::vector<intptr_t>{3, 2, 1, 4}));
    EXPECT_EQ(g_drawCalls.size(), 8u);
    EXPECT_EQ(silent->DrawEntry(1), 0);
}

TEST_F(KaEnvDraw, ItemsSharingABlockApplyItOncePerPass) {
    KaEnv env(8);
    AddRecorded(&env, 1);
    AddRecorded(&env, 2);
    AddRecorded(&env, 3);
    env.CopyAttrOnWrite()->layer = 5;
    AddRecorded(&env, 4);
    ASSERT_EQ(env.Draw(1), 1);
    // Entries 1 to 3 share a block and entry 4 has its own. Applying a block per entry would give
    // 8.
    EXPECT_EQ(env.GetAttrApplyCount(), 4);   // two blocks, two passes
    EXPECT_EQ(env.GetLightSetLoadCount(), 2);  // one light set, reloaded after the reset
}

TEST_F(KaEnvDraw, ItemDepthIsTheCameraDistance) {
    KaEnv env(4);
    KaCamera* camera = new KaCamera();
    env.SetCamera(camera);
    env.PushMatrix();
    KaMatrix m;
    KaMatrixIdentity(&m);
    m.m[12] = 3.0f;
    m.m[13] = 4.0f;
    // The matrix has to be loaded before the entry is added, because the entry takes it at that
    // moment. Its offset (3, 4, 0) gives the distance sqrt(9 + 16) = 5.
    env.LoadMatrix(&m);
    AddRecorded(&env, 1);
    ASSERT_NE(env.GetRuntimeEnv(), nullptr);
    ASSERT_EQ(env.PushCameraToEffect(), 1);
    ASSERT_EQ(env.Draw(1), 1);
    ASSERT_EQ(m_Sorter->depths.size(), 1u);
    EXPECT_FLOAT_EQ(m_Sorter->depths[0], 5.0f);
    camera->Release();
}

TEST_F(KaEnvDraw, EmptyEnvironmentDrawsOnceUnlessForced) {
    KaEnv env(4);
    EXPECT_EQ(env.Draw(1), 1);
    EXPECT_EQ(m_Sorter->Count('S'), 1);
    EXPECT_EQ(env.Draw(1), 1);
    // Skipped, since the environment is still empty, yet the answer is 1 as for a drawn frame.
    EXPECT_EQ(m_Sorter->Count('S'), 1);
    // The last argument forces the pass even though nothing has changed.
    EXPECT_EQ(env.DrawTo(nullptr, 1, 1, 1), 1);
    EXPECT_EQ(m_Sorter->Count('S'), 2);
    AddRecorded(&env, 1);
    EXPECT_EQ(env.Draw(1), 1);
    EXPECT_EQ(m_Sorter->Count('S'), 3);
    env.ResetFrame();
    EXPECT_EQ(env.Draw(1), 1);  // empty again after a drawn frame: drawn once more
    EXPECT_EQ(m_Sorter->Count('S'), 4);
    EXPECT_EQ(env.Draw(1), 1);
    EXPECT_EQ(m_Sorter->Count('S'), 4);
}

// An empty DrawTo is skipped only while its target holds the last empty pass's clear; the skipped
// frame still reports that clear.
TEST_F(KaEnvDraw, EmptyDrawToRedrawsWhenItsTargetMayHoldSomethingElse) {
    KaEnv env(4);
    KaTextureSurface* colours[2];
    for (KaTextureSurface*& colour : colours)
        colour = new KaTextureSurface(16, 16, KaTextureKind(KA_KIND_RENDER_TARGET), nullptr, 0);
    auto* first = new KaFBOFrameBuffer(colours[0], nullptr, 0, nullptr);
    auto* second = new KaFBOFrameBuffer(colours[1], nullptr, 0, nullptr);
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    const float blue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    KaSetClearColorRGBA(black);
    struct Step {
        const char* what;
        KaFBOFrameBuffer* target;  // null: Draw into the bound target
        int32_t clearDepth, clearTarget;
        const float* clearColour;
        bool drawn;
    };
    // The rows build on each other: a row is drawn when its target, clear colour or clear flags
    // differ from the last empty pass, and skipped when they all match. Six of the nine rows draw.
    const Step steps[] = {
        {"an empty Draw into the bound target", nullptr, 1, 1, black, true},
        {"then the first empty frame into a target", first, 1, 1, black, true},
        {"the same again", first, 1, 1, black, false},
        {"another target", second, 1, 1, black, true},
        {"another clear colour", second, 1, 1, blue, true},
        {"the colour kept", second, 1, 1, blue, false},
        {"without the colour clear", second, 1, 0, blue, true},
        {"without the depth clear", second, 0, 0, blue, true},
        {"unchanged", second, 0, 0, blue, false},
    };
    int32_t passes = 0;
    for (const Step& step : steps) {
        KaSetClearColorRGBA(step.clearColour);
        env.ResetFrame();
        if (step.target == nullptr) {
            env.Draw(step.clearDepth);
            env.ResetFrame();
            env.Draw(step.clearDepth);  // skipped: nothing new in the bound target
        } else {
            EXPECT_EQ(env.DrawTo(step.target, step.clearDepth, step.clearTarget, 0), 1) << step.what;
        }
        if (step.drawn) ++passes;
        EXPECT_EQ(m_Sorter->Count('S'), passes) << step.what;
        if (step.target != nullptr && step.clearTarget != 0) {
            // Asked after skipped rows as well. Component 2 is the blue one, the only one in which
            // the two colours differ.
            const float* shown = env.GetShownClearColour();
            ASSERT_NE(shown, nullptr) << step.what;
            EXPECT_EQ(shown[2], step.clearColour[2]) << step.what;
        }
    }
    // Entries between two empty frames: the target holds them, so the next empty frame clears it.
    AddRecorded(&env, 1);
    env.DrawTo(second, 0, 0, 0);
    env.ResetFrame();
    env.DrawTo(second, 0, 0, 0);
    // One pass for the frame with the entry and one for the empty frame after it, though target
    // and flags are the same in both.
    EXPECT_EQ(m_Sorter->Count('S'), passes + 2);
    delete second;
    delete first;
    for (KaTextureSurface* colour : colours) colour->Release();
    KaObjectManagerFrame();  // released objects go at the object manager's frame
}

TEST_F(KaEnvDraw, TheRuntimeEnvironmentIsOnlyLentForThePass) {
    QmxEnv* const before = g_QmxEnv;
    {
        // The inner scope destroys the environment before the last check.
        KaEnv env(4);
        ASSERT_NE(env.GetRuntimeEnv(), nullptr);
        EXPECT_EQ(env.Draw(1), 1);
        EXPECT_EQ(g_QmxEnv, before);
    }
    EXPECT_EQ(g_QmxEnv, before);  // never left pointing at a destroyed environment's runtime
}

TEST_F(KaEnvDraw, ClearFlagsAndColourFollowTheArguments) {
    KaEnv env(4);
    const float layerColour[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    KaSetClearColorRGBA(layerColour);
    m_Device->SetCallLogging(true);
    struct Case {
        int mode;  // 0 Draw, 1 DrawTo with target, 2 DrawTo without
        int32_t clearDepth;
        const char* want;
    };
    // The second number holds the Direct3D clear flags, target 1, depth 2 and stencil 4, so 6 is
    // depth with stencil and 7 is all three. Stencil is cleared in every row. The last number is
    // 0xFF0000FF, opaque blue, and is passed even when the target bit is off.
    const Case cases[] = {
        {0, 1, "Clear 0 6 4278190335"},
        {0, 0, "Clear 0 4 4278190335"},
        {1, 1, "Clear 0 7 4278190335"},
        {1, 0, "Clear 0 5 4278190335"},
        {2, 1, "Clear 0 6 4278190335"},
    };
    for (const Case& c : cases) {
        m_Device->ClearCallLog();
        // An entry in each frame keeps the empty-frame skip from swallowing the clear.
        AddRecorded(&env, 1);
        if (c.mode == 0) env.Draw(c.clearDepth);
        else env.DrawTo(nullptr, c.clearDepth, c.mode == 1 ? 1 : 0, 0);
        env.ResetFrame();
        ASSERT_EQ(Clears().size(), 1u);
        EXPECT_EQ(Clears()[0], c.want) << c.mode << " " << c.clearDepth;
    }
    const float over[4] = {0.5f, 0.25f, 1.0f, 1.0f};
    env.SetClearColorOverride(1, over);
    m_Device->ClearCallLog();
    AddRecorded(&env, 1);
    env.Draw(1);
    ASSERT_EQ(Clears().size(), 1u);
    // Components are cut, not rounded: 0.5 * 255 = 127.5 gives 0x7F and 0.25 * 255 = 63.75 gives
    // 0x3F.
    EXPECT_EQ(Clears()[0], "Clear 0 6 " + std::to_string(0xFF7F3FFFu));
}

TEST_F(KaEnvDraw, PerspectiveAndOrthographicProjections) {
    KaEnv env(4);
    KaCamera* camera = new KaCamera();
    env.SetCamera(camera);
    XwMatrix want;
    AddRecorded(&env, 1);
    env.Draw(1);
    xwMatrixPerspectiveFov(&want, 8524, 4.0f / 3.0f, 1.0f, 60000.0f);
    EXPECT_EQ(std::memcmp(xwGetProjection(), &want, sizeof want), 0);
    EXPECT_EQ(xwGetProjectionKind(), 0);

    // A zero field of view switches the camera to the orthographic projection.
    camera->SetFovy(0);
    KaScreen* screen = new KaScreen();
    screen->SetScale(2.0f, 0.5f);
    screen->SetOffset(600.0f, 300.0f);
    env.SetScreen(screen);
    env.ResetFrame();
    env.SetCamera(camera);
    env.SetScreen(screen);
    AddRecorded(&env, 1);
    env.Draw(1);
    // The box is offset and then scaled: left (0 - 600) * 2 = -1200, right (1280 - 600) * 2 =
    // 1360, bottom (0 - 300) * 0.5 = -150, top (720 - 300) * 0.5 = 210.
    xwMatrixOrthoOffCenter(&want, -1200.0f, 1360.0f, -150.0f, 210.0f, 1.0f, 60000.0f);
    EXPECT_EQ(std::memcmp(xwGetProjection(), &want, sizeof want), 0);
    EXPECT_EQ(xwGetProjectionKind(), 1);

    // Without a screen the saved scissor rectangle's integer halves make the box.
    const RECT scissor{0, 0, 101, 51};
    m_Device->SetScissorRect(&scissor);
    env.SetScreen(nullptr);
    AddRecorded(&env, 1);
    env.Draw(1);
    // 101 / 2 and 51 / 2 in integers give 50 and 25; float halves would give 50.5 and 25.5.
    xwMatrixOrthoOffCenter(&want, -50.0f, 50.0f, -25.0f, 25.0f, 1.0f, 60000.0f);
    EXPECT_EQ(std::memcmp(xwGetProjection(), &want, sizeof want), 0);

    KaMatrix forced;
    KaMatrixIdentity(&forced);
    forced.m[5] = 7.0f;
    env.SetProjectionOverride(&forced);
    AddRecorded(&env, 1);
    env.Draw(1);
    EXPECT_EQ(std::memcmp(xwGetProjection(), &forced, sizeof forced), 0);
    EXPECT_EQ(xwGetProjectionKind(), 1);  // the override keeps the zero field of view's flag
    camera->Release();
    screen->Release();
}

TEST_F(KaEnvDraw, WithoutCameraTheProjectionStaysAndTheDistancesAreFixed) {
    KaEnv env(4);
    XwMatrix before = *xwGetProjection();
    m_Sorter->env = &env;
    AddRecorded(&env, 1);
    env.Draw(1);
    EXPECT_EQ(std::memcmp(xwGetProjection(), &before, sizeof before), 0);
    // One add and the sort take events 0 and 1, so the first pass starts at 2 and the second at
    // 34; both lines look at layer 1.
    EXPECT_FLOAT_EQ(m_Sorter->events[2 + 1].depth, 1000000.0f);  // first pass: far
    EXPECT_FLOAT_EQ(m_Sorter->events[2 + 33].depth, 0.0f);       // second pass: near
}

TEST_F(KaEnvDraw, FailedBindKeepsTheRememberedFrameBufferBound) {
    KaEnv env(4);
    testsupport::ReportRecorder reports;
    auto* remembered = new KaFBOFrameBuffer(nullptr, nullptr, 0, nullptr);
    auto* failing = new KaFBOFrameBuffer(nullptr, nullptr, 0, nullptr);
    KaSetFrameBuffer(remembered);
    remembered->Bind();
    AddRecorded(&env, 1);
    // A failed bind ends the draw before the sort, and the remembered buffer is the current one
    // afterwards.
    EXPECT_EQ(env.DrawTo(failing, 1, 1, 0), 0);
    EXPECT_TRUE(reports.Has(3, 94));
    EXPECT_EQ(KaFBOGetCurrent(), remembered);
    EXPECT_EQ(m_Sorter->Count('S'), 0);
    // Forgets the buffer before it is deleted.
    KaSetFrameBuffer(nullptr);
    delete failing;
    delete remembered;
}

TEST_F(KaEnvDraw, ScreenViewportIsAppliedAndRestored) {
    KaEnv env(4);
    KaScreen* screen = new KaScreen();
    screen->SetRect2(0.5f, 0.5f, 100.9f, 50.2f);
    env.SetScreen(screen);
    D3DVIEWPORT9 before{};
    m_Device->GetViewport(&before);
    // The viewport is back to its old size once Draw returns, so it has to be read from inside a
    // callback. The callback runs in both passes, and the later reading is the one kept.
    struct Capture {
        static int32_t Draw(KaQmxEnvEntry* entry, KaEnv*, int32_t) {
            auto* out = static_cast<D3DVIEWPORT9*>(entry->GetData());
            xwGetDevice()->GetViewport(out);
            return 1;
        }
    };
    D3DVIEWPORT9 during{};
    env.AddCallbackEntry()->SetCallback(&Capture::Draw, &during);
    env.Draw(1);
    // The size is taken from the float corners and then cut: 100.9 - 0.5 = 100.4 gives 100, and
    // 50.2 - 0.5 = 49.7 gives 49. Cutting the corners first would give a height of 50.
    EXPECT_EQ(during.X, 0u);
    EXPECT_EQ(during.Y, 0u);
    EXPECT_EQ(during.Width, 100u);
    EXPECT_EQ(during.Height, 49u);
    D3DVIEWPORT9 after{};
    m_Device->GetViewport(&after);
    EXPECT_EQ(after.Width, before.Width);
    EXPECT_EQ(after.Height, before.Height);
    screen->Release();
}

TEST_F(KaEnvDraw, LayerDrawStateRestoresBlocksAndForesterItemsReapply) {
    KaEnv env(4);
    KaQmxEnvEntry* e = AddRecorded(&env, 1);
    KaLayerDrawState plain{&env, e->GetAttr(), e->GetLightSet(), e->GetUserParams(), 0};
    KaPublishLayerDrawState(&plain);
    KaLayerDrawState captured{};
    KaGetLayerDrawState(&captured);
    EXPECT_EQ(captured.attributes, e->GetAttr());
    EXPECT_EQ(captured.environment, &env);
    KaPublishLayerDrawState(nullptr);
    KaGetLayerDrawState(&captured);
    EXPECT_EQ(captured.environment, nullptr);

    KaSetLayerDrawState(&plain);
    KaSetLayerDrawState(&plain);
    // The second call finds the block already applied and leaves it.
    EXPECT_EQ(env.GetAttrApplyCount(), 1);
    EXPECT_EQ(env.GetLastAppliedAttr(), e->GetAttr());
    // An item a forester added flushes and forgets the applied block, so its block goes in again.
    KaLayerDrawState forester = plain;
    forester.forester = 1;
    KaSetLayerDrawState(&forester);
    KaSetLayerDrawState(&forester);
    // One apply from before plus one for each of the two forester calls.
    EXPECT_EQ(env.GetAttrApplyCount(), 3);
    // Bits 1, 2 and 4 are red, green and blue; alpha is not written.
    EXPECT_EQ(DeviceState(D3DRS_COLORWRITEENABLE), 7u);
    env.ClearLastAppliedAttr();
    EXPECT_EQ(env.GetLastAppliedAttr(), nullptr);
    KaSetLayerDrawState(nullptr);  // nothing to restore
    EXPECT_EQ(env.GetAttrApplyCount(), 3);
}

}  // namespace
