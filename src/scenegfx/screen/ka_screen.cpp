/*
 * Keeps two rectangles that can be set apart: one gives the size and the culling area, the other
 * the device viewport and scissor. Setters only store values, and Apply pushes them to the library
 * and the device, so a change has no effect on drawing until Apply runs again. The width and
 * height are derived from the first rectangle whenever it changes.
 */
#include "scenegfx/screen/ka_screen.h"

#include "scenegfx/system/ka_system.h"
#include "xw/cull/xw_cull.h"
#include "xw/device/xw_device.h"
#include "xw/device/xw_screen.h"

// On a 1280 by 720 layer both rectangles become 0, 0, 1280, 720 and the offset 640, 360.
KaScreen::KaScreen() : KaContainer(nullptr) {
    SetTag(KA_TAG_SCREEN);
    const float w = KaGetScreenWidth(), h = KaGetScreenHeight();
    SetRect(0.0f, 0.0f, w, h);
    m_Offset[0] = w / 2.0f;
    m_Offset[1] = h / 2.0f;
    m_Scale[0] = m_Scale[1] = 1.0f;
    // The ready flag is withheld from an object already marked as failed.
    if (!IsFailed()) AddFlags(VO_FLAG_READY);
}

// Edges are not put in order: a right edge left of the left one gives a negative width.
void KaScreen::UpdateSize() {
    m_Width = m_Rect[2] - m_Rect[0];
    m_Height = m_Rect[3] - m_Rect[1];
}

void KaScreen::SetRect(float left, float top, float right, float bottom) {
    SetRectOnly(left, top, right, bottom);
    SetRect2(left, top, right, bottom);
}

void KaScreen::SetRect(const KaVector2* leftTop, const KaVector2* rightBottom) {
    SetRect(leftTop->x, leftTop->y, rightBottom->x, rightBottom->y);
}

// The one place that writes m_Rect, which keeps the size in step with it. The offset is not
// recentred; callers that move or resize the rectangle set it themselves with SetOffset.
void KaScreen::SetRectOnly(float left, float top, float right, float bottom) {
    m_Rect[0] = left;
    m_Rect[1] = top;
    m_Rect[2] = right;
    m_Rect[3] = bottom;
    UpdateSize();
}

void KaScreen::SetRectOnly(const KaVector2* leftTop, const KaVector2* rightBottom) {
    SetRectOnly(leftTop->x, leftTop->y, rightBottom->x, rightBottom->y);
}

void KaScreen::SetRect2(float left, float top, float right, float bottom) {
    m_Viewport[0] = left;
    m_Viewport[1] = top;
    m_Viewport[2] = right;
    m_Viewport[3] = bottom;
}

void KaScreen::SetRect2(const KaVector2* leftTop, const KaVector2* rightBottom) {
    SetRect2(leftTop->x, leftTop->y, rightBottom->x, rightBottom->y);
}

// Adds a delta to each edge, so 10, 10, -10, -10 shrinks the rectangle by 10 on every side. The
// viewport rectangle stays as it was.
void KaScreen::AdjustRect(float dl, float dt, float dr, float db) {
    SetRectOnly(m_Rect[0] + dl, m_Rect[1] + dt, m_Rect[2] + dr, m_Rect[3] + db);
}

void KaScreen::AdjustRect(const KaVector2* leftTop, const KaVector2* rightBottom) {
    AdjustRect(leftTop->x, leftTop->y, rightBottom->x, rightBottom->y);
}

void KaScreen::SetOffset(float x, float y) {
    m_Offset[0] = x;
    m_Offset[1] = y;
}

void KaScreen::GetOffset(float* x, float* y) const {
    *x = m_Offset[0];
    *y = m_Offset[1];
}

void KaScreen::SetScale(float x, float y) {
    m_Scale[0] = x;
    m_Scale[1] = y;
}

void KaScreen::GetScale(float* x, float* y) const {
    *x = m_Scale[0];
    *y = m_Scale[1];
}

void KaScreen::GetRect(float* left, float* top, float* right, float* bottom) const {
    *left = m_Rect[0];
    *top = m_Rect[1];
    *right = m_Rect[2];
    *bottom = m_Rect[3];
}

void KaScreen::GetRectCorners(KaVector2* leftTop, KaVector2* rightBottom) const {
    *leftTop = {m_Rect[0], m_Rect[1]};
    *rightBottom = {m_Rect[2], m_Rect[3]};
}

void KaScreen::GetSize(float* w, float* h) const {
    *w = m_Width;
    *h = m_Height;
}

// The library's screen record and culling rectangle are updated even when there is no device; only
// the viewport and scissor need one.
void KaScreen::Apply() const {
    XwScreen* screen = xwGetScreen();
    screen->m_Width = m_Width;
    screen->m_Height = m_Height;
    // The half sizes come from the offset, not from half the width, so an offset other than the
    // centre shifts the projection centre.
    screen->m_HalfWidth = m_Offset[0];
    screen->m_HalfHeight = m_Offset[1];
    xwSetCullRect(m_Rect);
    IDirect3DDevice9* device = xwGetDevice();
    if (device == nullptr) return;
    D3DVIEWPORT9 viewport;
    viewport.X = static_cast<DWORD>(static_cast<int32_t>(m_Viewport[0]));
    viewport.Y = static_cast<DWORD>(static_cast<int32_t>(m_Viewport[1]));
    // The viewport takes a size while the scissor below takes edges: left 100 and right 740 give X
    // 100 and Width 640, but a scissor right of 740. Fractions are cut off towards zero.
    viewport.Width = static_cast<DWORD>(static_cast<int32_t>(m_Viewport[2] - m_Viewport[0]));
    viewport.Height = static_cast<DWORD>(static_cast<int32_t>(m_Viewport[3] - m_Viewport[1]));
    viewport.MinZ = 0.0f;
    viewport.MaxZ = 1.0f;
    device->SetViewport(&viewport);
    RECT scissor;
    scissor.left = static_cast<LONG>(m_Viewport[0]);
    scissor.top = static_cast<LONG>(m_Viewport[1]);
    scissor.right = static_cast<LONG>(m_Viewport[2]);
    scissor.bottom = static_cast<LONG>(m_Viewport[3]);
    device->SetScissorRect(&scissor);
}
