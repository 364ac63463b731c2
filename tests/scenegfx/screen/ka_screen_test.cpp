/*
 * Checks that a KaScreen keeps two rectangles apart and hands each to its own consumer. The first
 * gives the width, height and culling rectangle; the second gives the device viewport and scissor.
 * Setters change only the screen object, and Apply then writes the device and the xw screen
 * record, which the tests read back. Every test needs a running layer session on top of the
 * recording device.
 */
#include "scenegfx/screen/ka_screen.h"

#include <gtest/gtest.h>

#include <memory>

#include "../../xw/device/xw_device_fixture.h"
#include "support/scenegfx/layer_fixture.h"
#include "xw/device/xw_screen.h"

namespace {

class KaScreenTest : public xwtest::RecordingDeviceTest {
protected:
    void SetUp() override {
        xwtest::RecordingDeviceTest::SetUp();
        m_Session = std::make_unique<testsupport::LayerSession>();
        // A failed assertion here makes GoogleTest skip the test body, but TearDown still runs.
        ASSERT_TRUE(m_Session->Started());
    }
    void TearDown() override {
        // The session was started on top of the device, so it ends before the base class tears
        // that down.
        m_Session.reset();
        xwtest::RecordingDeviceTest::TearDown();
    }
    std::unique_ptr<testsupport::LayerSession> m_Session;
};

TEST_F(KaScreenTest, NewScreenCoversTheLayerScreenCentred) {
    KaScreen* s = new KaScreen();
    EXPECT_EQ(s->GetTag(), KA_TAG_SCREEN);
    EXPECT_TRUE(s->IsReady());
    float l, t, r, b, x, y;
    s->GetRect(&l, &t, &r, &b);
    EXPECT_FLOAT_EQ(r, 1280.0f);
    EXPECT_FLOAT_EQ(b, 720.0f);
    EXPECT_FLOAT_EQ(l + t, 0.0f);
    s->GetOffset(&x, &y);
    // The default offset is the centre of the screen, 1280 / 2 by 720 / 2.
    EXPECT_FLOAT_EQ(x, 640.0f);
    EXPECT_FLOAT_EQ(y, 360.0f);
    s->GetScale(&x, &y);
    EXPECT_FLOAT_EQ(x * y, 1.0f);
    const float* v = s->GetViewportRect();
    EXPECT_FLOAT_EQ(v[2], 1280.0f);
    EXPECT_FLOAT_EQ(v[3], 720.0f);
    s->Release();
}

TEST_F(KaScreenTest, SettersKeepTheSizeOfTheFirstRectangle) {
    KaScreen* s = new KaScreen();
    s->SetRectOnly(10.0f, 20.0f, 110.0f, 70.0f);
    EXPECT_FLOAT_EQ(s->GetWidth(), 100.0f);
    EXPECT_FLOAT_EQ(s->GetHeight(), 50.0f);
    EXPECT_FLOAT_EQ(s->GetViewportRect()[2], 1280.0f);  // viewport unchanged
    // Each argument is added to its own edge: 10, 20, 110, 70 becomes 0, 20, 115, 100, so the size
    // is 115 by 80.
    s->AdjustRect(-10.0f, 0.0f, 5.0f, 30.0f);
    EXPECT_FLOAT_EQ(s->GetWidth(), 115.0f);
    EXPECT_FLOAT_EQ(s->GetHeight(), 80.0f);
    const KaVector2 a = {1.0f, 2.0f}, b = {3.0f, 6.0f};
    // SetRect2 changes the second rectangle alone, so the width stays 115 until SetRect below
    // replaces the first.
    s->SetRect2(&a, &b);
    EXPECT_FLOAT_EQ(s->GetWidth(), 115.0f);
    s->SetRect(&a, &b);
    EXPECT_FLOAT_EQ(s->GetWidth(), 2.0f);
    EXPECT_FLOAT_EQ(s->GetHeight(), 4.0f);
    KaVector2 lt, rb;
    s->GetRectCorners(&lt, &rb);
    EXPECT_FLOAT_EQ(lt.y, 2.0f);
    EXPECT_FLOAT_EQ(rb.x, 3.0f);
    s->Release();
}

TEST_F(KaScreenTest, ApplyTruncatesViewportAndScissorAndSetsTheRecord) {
    KaScreen* s = new KaScreen();
    struct Case {
        float rect[4];
        D3DVIEWPORT9 viewport;
        RECT scissor;
    };
    // The viewport size is the truncated difference of the edges, while the scissor truncates each
    // edge by itself, so the two can differ by a pixel. In the first case the height is 50.2 - 0.5
    // = 49.7, cut to 49, but the scissor runs from 0 to 50. In the third the width is 4.5 - 2.9 =
    // 1.6, cut to 1, but the scissor spans 2 to 4.
    const Case cases[] = {
        {{0.5f, 0.5f, 100.9f, 50.2f}, {0, 0, 100, 49, 0.0f, 1.0f}, {0, 0, 100, 50}},
        {{10.0f, 20.0f, 330.0f, 260.0f}, {10, 20, 320, 240, 0.0f, 1.0f}, {10, 20, 330, 260}},
        {{2.9f, 3.9f, 4.5f, 9.99f}, {2, 3, 1, 6, 0.0f, 1.0f}, {2, 3, 4, 9}},
    };
    for (const Case& c : cases) {
        s->SetRect2(c.rect[0], c.rect[1], c.rect[2], c.rect[3]);
        s->Apply();
        D3DVIEWPORT9 v{};
        RECT r{};
        m_Device->GetViewport(&v);
        m_Device->GetScissorRect(&r);
        EXPECT_EQ(v.X, c.viewport.X);
        EXPECT_EQ(v.Y, c.viewport.Y);
        EXPECT_EQ(v.Width, c.viewport.Width);
        EXPECT_EQ(v.Height, c.viewport.Height);
        EXPECT_FLOAT_EQ(v.MaxZ, 1.0f);
        EXPECT_EQ(r.left, c.scissor.left);
        EXPECT_EQ(r.top, c.scissor.top);
        EXPECT_EQ(r.right, c.scissor.right);
        EXPECT_EQ(r.bottom, c.scissor.bottom);
    }
    // The culling rectangle follows the first rectangle; the viewport keeps the second.
    s->SetRectOnly(100.0f, 50.0f, 300.0f, 250.0f);
    s->SetOffset(200.0f, 150.0f);
    s->Apply();
    const XwScreen* record = xwGetScreen();
    EXPECT_FLOAT_EQ(record->m_RectLeft, 100.0f);
    EXPECT_FLOAT_EQ(record->m_RectBottom, 250.0f);
    EXPECT_FLOAT_EQ(record->m_Width, 200.0f);
    EXPECT_FLOAT_EQ(record->m_Height, 200.0f);
    // The half sizes come from the offset, not from the rectangle, whose half width would be 100.
    EXPECT_FLOAT_EQ(record->m_HalfWidth, 200.0f);
    EXPECT_FLOAT_EQ(record->m_HalfHeight, 150.0f);
    D3DVIEWPORT9 v{};
    m_Device->GetViewport(&v);
    // These are still the values of the last table case, as SetRectOnly left the second rectangle
    // alone.
    EXPECT_EQ(v.X, 2u);
    EXPECT_EQ(v.Width, 1u);
    s->Release();
}

}  // namespace
