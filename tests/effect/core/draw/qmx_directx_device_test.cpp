// The runtime's drawing device over a capture device: creation, the frame arena, batches and
// counters, state presets, projections, saved levels, ambient colour and lights.
#include <algorithm>
#include <cstdio>

#include "draw_fixture.h"
#include "effect/core/qmx_heap.h"
#include "effect/core/qmx_material.h"
#include "platform/d3d9/d3d9_resources.h"
#include "platform/d3d9/d3dx_matrix_stack.h"

namespace {

using drawtest::DrawDeviceTest;
using drawtest::FloatOf;

// Builds the text the capture device logs for this call, so expected states can be compared with
// log lines as whole strings. The layout, with its closing 0, has to match the log exactly.
std::string StateLine(D3DRENDERSTATETYPE state, DWORD value) {
    char line[64];
    std::snprintf(line, sizeof line, "SetRenderState %u %u 0", unsigned(state), unsigned(value));
    return line;
}

// Direct3D 9 takes float render states as their bit pattern in a DWORD. Copying the bytes keeps
// that pattern, where a cast would turn 5.0 into the integer 5.
DWORD Bits(float f) {
    DWORD b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

// Stops the fixture from making the runtime device, so that these tests can watch the creation
// itself and its failure.
class DeviceCreationTest : public DrawDeviceTest {
protected:
    bool CreatesDevice() const override { return false; }
};

TEST_F(DeviceCreationTest, CreationSendsItsStatesInOrderAndKeepsTheDefaults) {
    ASSERT_EQ(QmxCreateDirectXDevice(m_Device, 640, 480), 1);
    QmxDirectXDevice* device = QmxGetDirectXDevice();
    ASSERT_NE(device, nullptr);
    // The states that differ from the cache's seeds reach the device, in the creation order.
    const std::vector<std::string> expectedOrder = {
        StateLine(D3DRS_ALPHABLENDENABLE, 1),  StateLine(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA),
        StateLine(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA), StateLine(D3DRS_ALPHATESTENABLE, 1),
        StateLine(D3DRS_ALPHAREF, 1),          StateLine(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL),
        StateLine(D3DRS_POINTSPRITEENABLE, 1), StateLine(D3DRS_POINTSIZE, Bits(5.0f)),
        StateLine(D3DRS_POINTSCALE_C, Bits(1.0f)), StateLine(D3DRS_MULTISAMPLEANTIALIAS, 0),
    };
    const std::vector<std::string> sent = drawtest::LogLines(m_Device, "SetRenderState");
    size_t at = 0;
    // The index moves on only when a sent line equals the next expected one. Other states may come
    // in between, but a missing or misplaced one leaves the index short of the end.
    for (const std::string& line : sent)
        if (at < expectedOrder.size() && line == expectedOrder[at]) ++at;
    EXPECT_EQ(at, expectedOrder.size()) << "first missing or out of order: " << expectedOrder[std::min(at, expectedOrder.size() - 1)];

    // From here the resulting values are read instead of the log, because a state that already
    // equals its cache seed need not be sent.
    EXPECT_EQ(RenderState(D3DRS_ZENABLE), 1u);
    EXPECT_EQ(RenderState(D3DRS_ZWRITEENABLE), 1u);
    EXPECT_EQ(RenderState(D3DRS_BLENDOP), DWORD(D3DBLENDOP_ADD));
    EXPECT_EQ(RenderState(D3DRS_SPECULARMATERIALSOURCE), D3DMCS_MATERIAL);
    EXPECT_EQ(RenderState(D3DRS_POINTSCALEENABLE), 1u);
    EXPECT_EQ(FloatOf(RenderState(D3DRS_POINTSIZE_MIN)), 0.0f);
    EXPECT_EQ(FloatOf(RenderState(D3DRS_POINTSCALE_A)), 0.0f);
    // The whole word is compared, so this also shows that the lighting bit starts clear.
    EXPECT_EQ(device->GetStateBits(), QMX_STATE_DEPTH_TEST | QMX_STATE_DEPTH_WRITE | QMX_STATE_ALPHA_TEST);
    EXPECT_EQ(device->GetBlendMode(), 3u);
    // No depth function counts as chosen until SetDepthFunc is called.
    EXPECT_EQ(device->GetDepthFunction(), QMX_NOT_SET);
    EXPECT_EQ(device->GetStageColorMode(1), 8u);

    D3DVIEWPORT9 viewport{};
    m_Device->GetViewport(&viewport);
    EXPECT_EQ(viewport.Width, 640u);
    EXPECT_EQ(viewport.Height, 480u);
    D3DMATERIAL9 material{};
    m_Device->GetMaterial(&material);
    EXPECT_EQ(material.Ambient.r, 0.5f);
    EXPECT_EQ(material.Specular.g, 0.3f);
    // Light 7 is the last of the eight records, so its defaults show that the filling reaches the
    // end of the table.
    EXPECT_EQ(device->GetLightRecord(7).Type, D3DLIGHT_DIRECTIONAL);
    EXPECT_EQ(device->GetLightRecord(7).Diffuse.r, 0.8f);
    // The eye looks from (0, 0, -200) at the origin: the view moves the origin 200 along -z.
    EXPECT_FLOAT_EQ(device->GetViewMatrix()->_43, -200.0f);
    // The screen matrix maps pixel (640, 480) to the lower-right corner.
    const D3DXMATRIX* screen = device->GetScreenMatrix();
    // Direct3D multiplies row vectors, so the clip x of a pixel is x * _11 + _41. In y the sign
    // turns over: pixel rows grow downwards while clip space grows upwards, hence -1 at row 480.
    EXPECT_FLOAT_EQ(640.0f * screen->_11 + screen->_41, 1.0f);
    EXPECT_FLOAT_EQ(480.0f * screen->_22 + screen->_42, -1.0f);

    // The refusal must leave the first device in place as the global one, or its owner could no
    // longer destroy it.
    EXPECT_EQ(QmxCreateDirectXDevice(m_Device, 640, 480), 0) << "a second device is refused";
    EXPECT_EQ(QmxGetDirectXDevice(), device);
    EXPECT_EQ(QmxDestroyDirectXDevice(), 1);
    EXPECT_EQ(QmxDestroyDirectXDevice(), 0);
}

// A heap too small for the arena and the draw callback leaves a failed device global; its
// operations then do nothing.
TEST_F(DeviceCreationTest, ConstructionFailureKeepsTheFailedDeviceAndItsOperationsReturnAtOnce) {
    // Runtime buffers go to the heap of the latest object built: nothing made on the main heap
    // may outlive the small heaps below.
    QmxDestroyExtTextureManager();
    delete m_Env;
    // Both the global pointer and the fixture's own are cleared, so neither is left pointing at
    // the deleted environment.
    g_QmxEnv = m_Env = nullptr;
    bool found = false;
    // The size at which the device object fits but its construction fails is not a fixed number,
    // so the loop tries heaps in steps of 16 bytes until one gives a failed device.
    for (uint32_t size = 2048; size < 8192 && !found; size += 16) {
        // The heap lives for one pass. The device built on it has to be destroyed before the pass
        // ends, while its memory still exists.
        testsupport::EffectHeap small(size);
        const int32_t result = QmxCreateDirectXDevice(m_Device, 640, 480);
        QmxDirectXDevice* device = QmxGetDirectXDevice();
        // Without a device object there is nothing to examine or destroy, so the next larger heap
        // is tried.
        if (device == nullptr) continue;
        if (device->IsFailed()) {
            found = true;
            EXPECT_EQ(result, 0);
            // Creation may already have logged calls. Clearing them makes the empty log below
            // speak for the operations on the failed device alone.
            m_Device->ClearCallLog();
            device->SetBlendMode(4);
            device->SetDepthTest(0);
            QmxVertexBatch batch{};
            EXPECT_EQ(device->AllocFrameBatch(&batch, 1, 0, 1, 0), 0);
            EXPECT_EQ(device->SaveRenderTarget(), 0);
            EXPECT_TRUE(m_Device->CallLog().empty());
        }
        // Reached for failed and working devices alike. A device left global would make the next
        // creation refuse.
        QmxDestroyDirectXDevice();
    }
    EXPECT_TRUE(found) << "no heap size gave a failed device";
}

TEST_F(DrawDeviceTest, ArenaAlignsToEachStrideBoundsItsRequestsAndEmptiesOnReset) {
    QmxVertexBatch a{}, b{};
    ASSERT_EQ(m_Qmx->AllocFrameBatch(&a, 0, 0, 1, 0), 1);  // 16 bytes
    ASSERT_EQ(m_Qmx->AllocFrameBatch(&b, 1, 0, 1, 0), 1);  // 24-byte stride
    // The first batch ends at byte 16. The second starts at the next multiple of its own stride,
    // 24, and 8 bytes are skipped. The distance is thus 24 rather than 16.
    EXPECT_EQ(static_cast<uint8_t*>(b.data) - static_cast<uint8_t*>(a.data), 24);
    EXPECT_EQ(b.capacity, 1u);
    EXPECT_EQ(b.end, 1u);
    // A stride of 24 bytes is 6 words of 4 bytes.
    EXPECT_EQ(b.wordsPerVertex, 6u);
    EXPECT_EQ(b.formatCode, 0x142u);

    m_Qmx->ResetFrameCounters();
    QmxVertexBatch fill{}, big{}, fits{};
    // Leave 16 bytes: (2 MiB - 16) / 16 vertices of format 0.
    ASSERT_EQ(m_Qmx->AllocFrameBatch(&fill, 0, 0, int32_t((QMX_ARENA_SIZE - 16) / 16), 0), 1);
    EXPECT_EQ(m_Qmx->AllocFrameBatch(&big, 0, 0, 2, 0), 0) << "32 bytes do not fit";
    // This also shows that the refused request before it took no space: the last 16 bytes are
    // still free and fill the arena exactly.
    EXPECT_EQ(m_Qmx->AllocFrameBatch(&fits, 0, 0, 1, 0), 1) << "16 bytes do";
    EXPECT_EQ(m_Qmx->GetArenaOffset(), QMX_ARENA_SIZE);
    m_Qmx->ResetFrameCounters();
    QmxVertexBatch whole{};
    // After a reset one batch may take the entire arena, so the bound itself is a permitted size.
    EXPECT_EQ(m_Qmx->AllocFrameBatch(&whole, 0, 0, int32_t(QMX_ARENA_SIZE / 16), 0), 1);

    m_Qmx->ResetFrameCounters();
    // For example, 0x10000000 vertices of 16 bytes make 2^32 bytes, which is 0 in 32 bits and
    // would seem to fit.
    struct Huge {
        int32_t capacity;
        uint32_t format;
    };
    // Counts whose byte size wraps 32 bits, and negative ones, are refused instead of wrapping.
    for (const Huge& h : {Huge{0x7FFFFFFF, 3}, Huge{0x10000000, 0}, Huge{-1, 0}, Huge{-0x7FFFFFFF, 4}}) {
        QmxVertexBatch batch{};
        EXPECT_EQ(m_Qmx->AllocFrameBatch(&batch, h.format, 0, h.capacity, 0), 0) << h.capacity;
        EXPECT_EQ(batch.data, nullptr);
    }
}

TEST_F(DrawDeviceTest, BatchesCountPrimitivesPerKindAndTheirCapacityBytes) {
    // Lists divide and drop the rest: 7 vertices give 7 / 3 = 2 triangles or 7 / 2 = 3 lines.
    // Strips and fans lose two, so 10 give 8, and line strips lose one. Kind 5 counts one
    // primitive per four vertices, 12 / 4 = 3, yet draws as a triangle list. Kind 0x106 acts like
    // 6.
    struct Case {
        uint32_t kind, vertices, primitives;
        D3DPRIMITIVETYPE type;  // 0: not drawn
    };
    const Case cases[] = {
        {0, 7, 2, D3DPT_TRIANGLELIST},  {1, 10, 8, D3DPT_TRIANGLESTRIP}, {2, 5, 3, D3DPT_TRIANGLEFAN},
        {3, 4, 3, D3DPT_LINESTRIP},     {4, 7, 3, D3DPT_LINELIST},      {5, 12, 3, D3DPT_TRIANGLELIST},
        {6, 5, 5, D3DPT_POINTLIST},     {9, 6, 0, D3DPRIMITIVETYPE(0)}, {0x106, 3, 3, D3DPT_POINTLIST},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        m_Qmx->ResetFrameCounters();
        m_Draws.clear();
        QmxVertexBatch batch{};
        ASSERT_EQ(m_Qmx->AllocBatch(&batch, 2, 0, 16, 0), 1);
        // The range is half open and starts past the front of the buffer. The longest case ends at
        // 2 + 12 = 14, inside the capacity of 16.
        batch.first = 2;
        batch.end = 2 + c.vertices;
        // A vertex of this format is 6 floats, so this writes the vertex number into its x. The
        // first captured x then tells where drawing began.
        for (uint32_t i = 0; i < 16; ++i) static_cast<float*>(batch.data)[i * 6] = float(i);
        EXPECT_EQ(m_Qmx->DrawBatchRange(&batch, c.kind), 1);
        const uint32_t* counters = m_Qmx->GetFrameCounters();
        // The batch and its vertices and bytes are counted even for kind 9, which has no
        // primitives and sends no draw.
        EXPECT_EQ(counters[0], 1u);
        EXPECT_EQ(counters[1], c.primitives);
        EXPECT_EQ(counters[2], c.vertices);
        EXPECT_EQ(counters[3], 16u * 24u) << "the batch's capacity bytes, not the drawn ones";
        if (c.type == 0) {
            EXPECT_TRUE(m_Draws.empty());
        } else {
            ASSERT_EQ(m_Draws.size(), 1u);
            EXPECT_EQ(m_Draws[0].type, c.type);
            float x;
            std::memcpy(&x, m_Draws[0].vertices.data(), 4);
            EXPECT_EQ(x, 2.0f) << "drawing starts at the batch's first vertex";
        }
        // Starts at 1 so that the 0 expected below must have come from the device.
        DWORD fvf = 1;
        m_Device->GetFVF(&fvf);
        EXPECT_EQ(fvf, 0u) << "the previous FVF is put back";
        m_Qmx->FreeBatch(&batch);
    }
    QmxVertexBatch empty{};
    ASSERT_EQ(m_Qmx->AllocBatch(&empty, 0, 0, 4, 0), 1);
    // An empty range inside a valid buffer: first equals end, so there is nothing to draw, and the
    // batch counter must stay at 0.
    empty.first = empty.end = 2;
    m_Qmx->ResetFrameCounters();
    m_Qmx->DrawBatch(&empty, 0);
    EXPECT_EQ(m_Qmx->DrawBatchRange(&empty, 0), 0);
    EXPECT_EQ(m_Qmx->GetFrameCounters()[0], 0u);
    m_Qmx->FreeBatch(&empty);
    m_Qmx->ResetFrameCounters();
    // The reset ended a frame without a counted batch, so the count kept for the last frame is 0.
    EXPECT_EQ(m_Qmx->GetLastFrameCounters()[0], 0u);
}

TEST_F(DrawDeviceTest, BlendPresetsAndDepthFunctions) {
    struct Blend {
        uint32_t mode;
        DWORD op, source, destination;
    };
    // Modes 0, 3 and the unlisted 42 share the ordinary alpha blend, but the mode read back is
    // still the number passed in.
    const Blend blends[] = {
        {4, D3DBLENDOP_ADD, D3DBLEND_SRCALPHA, D3DBLEND_ONE},
        {5, D3DBLENDOP_REVSUBTRACT, D3DBLEND_ZERO, D3DBLEND_INVSRCCOLOR},
        {6, D3DBLENDOP_ADD, D3DBLEND_ZERO, D3DBLEND_SRCCOLOR},
        {7, D3DBLENDOP_ADD, D3DBLEND_INVDESTCOLOR, D3DBLEND_ZERO},
        {0, D3DBLENDOP_ADD, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA},
        {3, D3DBLENDOP_ADD, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA},
        {42, D3DBLENDOP_ADD, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA},
    };
    for (const Blend& b : blends) {
        SCOPED_TRACE(b.mode);
        // These values appear in none of the presets, so a preset that left out the operation or a
        // factor would be noticed. Setting the functions directly also drops the preset number.
        m_Qmx->SetBlendFunc(0, D3DBLENDOP_MAX, D3DBLEND_DESTALPHA, D3DBLEND_DESTALPHA);
        EXPECT_EQ(m_Qmx->GetBlendMode(), QMX_BLEND_NO_PRESET);
        m_Qmx->SetBlendMode(b.mode);
        EXPECT_EQ(RenderState(D3DRS_ALPHABLENDENABLE), 1u);
        EXPECT_EQ(RenderState(D3DRS_BLENDOP), b.op);
        EXPECT_EQ(RenderState(D3DRS_SRCBLEND), b.source);
        EXPECT_EQ(RenderState(D3DRS_DESTBLEND), b.destination);
        EXPECT_EQ(m_Qmx->GetBlendMode(), b.mode);
    }
    const DWORD functions[] = {D3DCMP_NEVER, D3DCMP_LESS, D3DCMP_EQUAL, D3DCMP_LESSEQUAL,
                               D3DCMP_GREATER, D3DCMP_NOTEQUAL, D3DCMP_GREATEREQUAL, D3DCMP_ALWAYS};
    // The runtime index counts from 0 in the order of the table, while GetDepthFunction answers
    // the Direct3D value: index 3 reads back as D3DCMP_LESSEQUAL.
    for (uint32_t index = 0; index < 8; ++index) {
        m_Qmx->SetDepthFunc(index);
        EXPECT_EQ(RenderState(D3DRS_ZFUNC), functions[index]) << index;
        EXPECT_EQ(m_Qmx->GetDepthFunction(), functions[index]);
    }
    m_Qmx->SetDepthFunc(9);
    EXPECT_EQ(m_Qmx->GetDepthFunction(), 9u) << "unlisted values are sent unchanged";
}

TEST_F(DrawDeviceTest, LockBitsFreezeTheirSettersAndTheNodeResetRestoresTheStartState) {
    // A set lock bit makes the matching setter do nothing: neither the device state nor the
    // runtime's state bit changes. Depth write is not locked here, and its setter still works.
    m_Qmx->SetLockBits(QMX_STATE_DEPTH_TEST | QMX_STATE_LIGHTING);
    m_Qmx->SetDepthTest(0);
    m_Qmx->SetLighting(1);
    EXPECT_EQ(RenderState(D3DRS_ZENABLE), 1u);
    EXPECT_EQ(m_Device->CallCount(d3d9::Call::LightEnable), 0u);
    EXPECT_EQ(m_Qmx->GetStateBits() & QMX_STATE_LIGHTING, 0u);
    m_Qmx->SetDepthWrite(0);
    EXPECT_EQ(RenderState(D3DRS_ZWRITEENABLE), 0u);
    EXPECT_EQ(m_Qmx->GetStateBits() & QMX_STATE_DEPTH_WRITE, 0u);
    // The locks are lifted before the reset is tested, so they cannot hold back any of its
    // changes.
    m_Qmx->SetLockBits(0);

    m_Qmx->SetSeparateAlphaBlend(1, D3DBLEND_ONE, D3DBLEND_ZERO, D3DBLENDOP_ADD);
    EXPECT_EQ(RenderState(D3DRS_SEPARATEALPHABLENDENABLE), 1u);
    // Fifteen is all four colour write bits: red, green, blue and alpha.
    EXPECT_EQ(RenderState(D3DRS_COLORWRITEENABLE), 15u);
    // Mode 4 leaves D3DBLEND_ONE as the destination factor. Finding it after the resets shows that
    // they forget the preset number but keep the blend factors.
    m_Qmx->SetBlendMode(4);
    m_Qmx->ResetFixedFunction();
    m_Qmx->ResetDepthAndAlpha();
    EXPECT_EQ(m_Qmx->GetBlendMode(), QMX_BLEND_NO_PRESET);
    EXPECT_EQ(RenderState(D3DRS_DESTBLEND), DWORD(D3DBLEND_ONE)) << "no other blend change";
    // Depth write is off after the resets, where creation leaves it on. Code that needs it must
    // turn it on again.
    EXPECT_EQ(RenderState(D3DRS_ZWRITEENABLE), 0u);
    EXPECT_EQ(RenderState(D3DRS_ZENABLE), 1u);
    EXPECT_EQ(RenderState(D3DRS_ALPHATESTENABLE), 1u);
    EXPECT_EQ(RenderState(D3DRS_SEPARATEALPHABLENDENABLE), 0u);
    EXPECT_EQ(RenderState(D3DRS_CULLMODE), DWORD(D3DCULL_NONE));
    EXPECT_EQ(m_Qmx->GetStateBits(), QMX_STATE_DEPTH_TEST | QMX_STATE_ALPHA_TEST);
}

TEST_F(DrawDeviceTest, ProjectionSwitchesCallTheDeviceOnlyOnChange) {
    const uint32_t before = m_Device->CallCount(d3d9::Call::SetTransform);
    m_Qmx->UsePerspective();
    // The perspective matrix is already the current one after creation, so asking for it again
    // sends nothing.
    EXPECT_EQ(m_Device->CallCount(d3d9::Call::SetTransform), before);
    m_Qmx->UseScreenProjection();
    m_Qmx->UseScreenProjection();
    EXPECT_EQ(m_Device->CallCount(d3d9::Call::SetTransform), before + 1);
    EXPECT_EQ(m_Qmx->GetCurrentProjection(), m_Qmx->GetScreenMatrix());
    D3DMATRIX projection{};
    m_Device->GetTransform(D3DTS_PROJECTION, &projection);
    EXPECT_EQ(std::memcmp(&projection, m_Qmx->GetScreenMatrix(), sizeof projection), 0);
    m_Qmx->UsePerspective();
    EXPECT_EQ(m_Device->CallCount(d3d9::Call::SetTransform), before + 2);

    // An orthographic projection lands in the perspective slot without changing the current one.
    m_Qmx->UseScreenProjection();
    // The screen projection is current here, so only the stored matrix changes: _11 is 2 over the
    // width, 2 / 100.
    m_Qmx->SetOrtho(100.0f, 50.0f, 1.0f, 10.0f);
    EXPECT_EQ(m_Qmx->GetCurrentProjection(), m_Qmx->GetScreenMatrix());
    EXPECT_FLOAT_EQ(m_Qmx->GetPerspectiveMatrix()->_11, 2.0f / 100.0f);

    // Unlike SetOrtho, this also makes the perspective matrix current, although the screen
    // projection was in use just before.
    m_Qmx->SetPerspective(16380.0f, 1.0f, 1.0f, 100.0f);
    // 16380 / 182 = 90 degrees exactly: cot(45 degrees) = 1.
    EXPECT_NEAR(m_Qmx->GetPerspectiveMatrix()->_22, 1.0f, 1e-6f);
    EXPECT_EQ(m_Qmx->GetCurrentProjection(), m_Qmx->GetPerspectiveMatrix());

    // The identity goes to the device at once, and PopView sends the earlier view again,
    // recognised by its -200.
    m_Qmx->PushIdentityView();
    D3DMATRIX view{};
    m_Device->GetTransform(D3DTS_VIEW, &view);
    EXPECT_EQ(view._43, 0.0f);
    m_Qmx->PopView();
    m_Device->GetTransform(D3DTS_VIEW, &view);
    EXPECT_FLOAT_EQ(view._43, -200.0f);
}

TEST_F(DrawDeviceTest, SavedTargetViewportAndEffectHoldOneLevel) {
    IDirect3DSurface9* screen = nullptr;
    // GetRenderTarget adds a reference to the surface it hands out, so each surface fetched in
    // this test is released again.
    m_Device->GetRenderTarget(0, &screen);
    // Changing the target is refused until the old one is saved; otherwise there would be nothing
    // to go back to.
    EXPECT_EQ(m_Qmx->SetRenderTarget(nullptr, nullptr, 0), 0) << "not saved yet";
    EXPECT_EQ(m_Qmx->SaveRenderTarget(), 1);
    // A second save is refused rather than stored, so the first saved target cannot be
    // overwritten.
    EXPECT_EQ(m_Qmx->SaveRenderTarget(), 0);
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(m_Qmx->CreateRenderTexture(&texture, 32, 32), 1);
    EXPECT_EQ(m_Qmx->SetRenderTarget(texture, nullptr, 0xFF000000), 1);
    IDirect3DSurface9* current = nullptr;
    m_Device->GetRenderTarget(0, &current);
    EXPECT_NE(current, screen);
    current->Release();
    EXPECT_EQ(m_Qmx->RestoreRenderTarget(), 1);
    EXPECT_EQ(m_Qmx->RestoreRenderTarget(), 0);
    m_Device->GetRenderTarget(0, &current);
    EXPECT_EQ(current, screen) << "the first saved target comes back";
    current->Release();
    screen->Release();
    texture->Release();

    // The arguments are left, top, right and bottom edges, not sizes: the width is 110 - 10 = 100
    // and the height 70 - 20 = 50.
    m_Qmx->SetViewport(10, 20, 110, 70);
    EXPECT_EQ(m_Qmx->SaveViewport(), 1);
    EXPECT_EQ(m_Qmx->SaveViewport(), 0);
    m_Qmx->SetViewport(0, 0, 5, 5);
    EXPECT_EQ(m_Qmx->RestoreViewport(), 1);
    EXPECT_EQ(m_Qmx->RestoreViewport(), 0);
    D3DVIEWPORT9 viewport{};
    m_Device->GetViewport(&viewport);
    EXPECT_EQ(viewport.X, 10u);
    EXPECT_EQ(viewport.Width, 100u);
    EXPECT_EQ(viewport.Height, 50u);

    // Resuming works only after a suspend, and a second suspend in a row is refused, as with the
    // target and the viewport.
    EXPECT_EQ(m_Qmx->ResumeEffect(), 0);
    EXPECT_EQ(m_Qmx->SuspendEffect(), 1);
    EXPECT_EQ(m_Qmx->SuspendEffect(), 0);
    EXPECT_EQ(m_Qmx->ResumeEffect(), 1);
}

TEST_F(DrawDeviceTest, AmbientTruncatesEachProductAndCutsOnlyTheColourChannels) {
    struct Case {
        float r, g, b, a;
        DWORD expected;
    };
    // Products are cut, not rounded: 0.5 x 255 = 127.5 gives 0x7F, and 0.999 x 255 = 254.7 gives
    // 0xFE. The bytes are packed as alpha, red, green, blue.
    const Case cases[] = {
        {1.0f, 0.5f, 0.25f, 1.0f, 0xFFFF7F3F},
        {0.999f, 0.0f, 0.0f, 0.5f, 0x7FFE0000},
        // 1.5 x 255 = 382 keeps its low byte 0x7E; alpha 2 x 255 = 510 is shifted uncut.
        {1.5f, 0.0f, 0.0f, 2.0f, 0xFE7E0000},
    };
    for (const Case& c : cases) {
        m_Qmx->SetAmbient(c.r, c.g, c.b, c.a);
        EXPECT_EQ(RenderState(D3DRS_AMBIENT), c.expected) << std::hex << c.expected;
    }
    // Through the environment, which forwards to the device.
    m_Env->SetAmbient(0.0f, 1.0f, 0.0f, 1.0f);
    EXPECT_EQ(RenderState(D3DRS_AMBIENT), 0xFF00FF00u);
}

TEST_F(DrawDeviceTest, LightsByTypeAndIndexReachDirect3DOnlyWithLighting) {
    QmxLight light{};
    light.enabled = 1;
    light.intensity = 0.5f;
    light.rangeEnd = 250.0f;
    light.position = {1, 2, 3, 0};
    light.direction = {0, -1, 0, 0};
    light.target = {4, 5, 6, 0};
    for (int i = 0; i < 4; ++i) light.color[i] = 1.0f, light.secondColor[i] = 0.5f;

    light.index = 2;
    light.type = QMX_LIGHT_DIRECTIONAL;
    m_Qmx->SetLight(&light);
    // Colours are stored multiplied by the intensity: 1 x 0.5 for diffuse, and 0.5 x 0.5 = 0.25
    // for specular from the second colour. Diffuse alpha stays 0 although the light's fourth
    // component is 1.
    const D3DLIGHT9& directional = m_Qmx->GetLightRecord(2);
    EXPECT_EQ(directional.Type, D3DLIGHT_DIRECTIONAL);
    EXPECT_EQ(directional.Diffuse.r, 0.5f);
    EXPECT_EQ(directional.Diffuse.a, 0.0f);
    EXPECT_EQ(directional.Specular.g, 0.25f);
    EXPECT_EQ(directional.Direction.y, -1.0f);

    light.index = 3;
    light.type = QMX_LIGHT_POINT;
    m_Qmx->SetLight(&light);
    const D3DLIGHT9& point = m_Qmx->GetLightRecord(3);
    EXPECT_EQ(point.Type, D3DLIGHT_POINT);
    EXPECT_EQ(point.Position.z, 3.0f);
    EXPECT_EQ(point.Range, 250.0f);
    EXPECT_EQ(point.Attenuation0, 1.0f);

    // Kept as a copy, because the light-view record below rewrites the matrix in place.
    const D3DXMATRIX lightView = *m_Qmx->GetLightViewMatrix();
    // Valid indices are 0 to 7. Both 8 and -1 lie just outside and must be ignored, which the loop
    // checks by finding only lights 2 and 3 enabled.
    light.index = 8;
    m_Qmx->SetLight(&light);
    light.index = -1;
    m_Qmx->SetLight(&light);
    for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(m_Qmx->GetLightEnabled(i), i == 2 || i == 3 ? 1u : 0u) << i;

    light.index = 5;
    // This type sets the light-view matrix from the position and target instead of filling a
    // light, so record 5 keeps its type from creation.
    light.type = QMX_LIGHT_VIEW;
    m_Qmx->SetLight(&light);
    EXPECT_EQ(m_Qmx->GetLightEnabled(5), 0u) << "a light-view record touches no light";
    EXPECT_EQ(m_Qmx->GetLightRecord(5).Type, D3DLIGHT_DIRECTIONAL);
    EXPECT_NE(std::memcmp(&lightView, m_Qmx->GetLightViewMatrix(), sizeof lightView), 0);
    D3DXMATRIX expected;
    const D3DXVECTOR3 eye(1, 2, 3), at(4, 5, 6), up(0, 1, 0);
    D3DXMatrixLookAtRH(&expected, &eye, &at, &up);
    EXPECT_EQ(std::memcmp(&expected, m_Qmx->GetLightViewMatrix(), sizeof expected), 0);

    // Until now the lights exist only in the runtime's records. Turning lighting on sends the two
    // enabled ones and sets the enable flag of all eight, so unused slots are switched off as
    // well.
    EXPECT_EQ(m_Device->CallCount(d3d9::Call::SetLight), 0u);
    m_Qmx->SetLighting(1);
    EXPECT_EQ(m_Device->CallCount(d3d9::Call::SetLight), 2u);
    EXPECT_EQ(m_Device->CallCount(d3d9::Call::LightEnable), 8u);
    BOOL on = FALSE;
    m_Device->GetLightEnable(3, &on);
    EXPECT_TRUE(on);
    EXPECT_EQ(RenderState(D3DRS_LIGHTING), 1u);
    EXPECT_EQ(RenderState(D3DRS_SPECULARENABLE), 1u);
    EXPECT_NE(m_Qmx->GetStateBits() & QMX_STATE_LIGHTING, 0u);
    m_Qmx->SetLighting(0);
    EXPECT_EQ(RenderState(D3DRS_LIGHTING), 0u);

    QmxMaterial material;
    material.m_Diffuse = {0.1f, 0.2f, 0.3f, 0.4f};
    material.m_Power = 7.0f;
    m_Qmx->ApplyMaterial(&material);
    D3DMATERIAL9 applied{};
    m_Device->GetMaterial(&applied);
    EXPECT_EQ(applied.Diffuse.b, 0.3f);
    EXPECT_EQ(applied.Power, 7.0f);
}

TEST_F(DrawDeviceTest, StageSettersConvertTheRuntimeValues) {
    m_Qmx->SetStageMinFilter(1, 0);
    m_Qmx->SetStageMagFilter(1, 1);
    m_Qmx->SetStageAddressU(1, 1);
    m_Qmx->SetStageAddressV(1, 0);
    EXPECT_EQ(xwGetCachedSamplerState(1, D3DSAMP_MINFILTER), DWORD(D3DTEXF_POINT));
    EXPECT_EQ(xwGetCachedSamplerState(1, D3DSAMP_MAGFILTER), DWORD(D3DTEXF_LINEAR));
    EXPECT_EQ(xwGetCachedSamplerState(1, D3DSAMP_ADDRESSU), DWORD(D3DTADDRESS_CLAMP));
    EXPECT_EQ(xwGetCachedSamplerState(1, D3DSAMP_ADDRESSV), DWORD(D3DTADDRESS_WRAP));
    // A value other than the known address modes is not mapped to a default: the cached state
    // becomes QMX_NOT_SET.
    m_Qmx->SetStageAddressU(1, 5);
    EXPECT_EQ(xwGetCachedSamplerState(1, D3DSAMP_ADDRESSU), QMX_NOT_SET);

    m_Qmx->SetStageColorMode(2, 4);
    DWORD op = 0;
    m_Device->GetTextureStageState(2, D3DTSS_COLOROP, &op);
    EXPECT_EQ(op, DWORD(D3DTOP_ADD));
    m_Qmx->SetStageColorMode(2, 6);
    m_Device->GetTextureStageState(2, D3DTSS_COLOROP, &op);
    EXPECT_EQ(op, DWORD(D3DTOP_MODULATE));

    // The offset goes into the third row because a two-component coordinate is multiplied as (u,
    // v, 1). A zero offset turns the transform off instead of sending an identity.
    m_Qmx->SetStageUvOffset(2, 0.25f, -0.5f);
    DWORD flags = 0;
    m_Device->GetTextureStageState(2, D3DTSS_TEXTURETRANSFORMFLAGS, &flags);
    EXPECT_EQ(flags, D3DTTFF_COUNT2);
    D3DMATRIX transform{};
    m_Device->GetTransform(D3DTS_TEXTURE2, &transform);
    EXPECT_EQ(transform._31, 0.25f);
    EXPECT_EQ(transform._32, -0.5f);
    EXPECT_EQ(transform._33, 1.0f);
    m_Qmx->SetStageUvOffset(2, 0.0f, 0.0f);
    m_Device->GetTextureStageState(2, D3DTSS_TEXTURETRANSFORMFLAGS, &flags);
    EXPECT_EQ(flags, D3DTTFF_DISABLE);

    // Counter 4 counts texture binds, and unbinding with null adds to it as well.
    const uint32_t binds = m_Qmx->GetFrameCounters()[4];
    m_Qmx->SetStageTexture(0, nullptr);
    EXPECT_EQ(m_Qmx->GetFrameCounters()[4], binds + 1);
}

}  // namespace
