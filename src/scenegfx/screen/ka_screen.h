// A screen: the projection rectangle of its cameras with a centre offset and a scale, and the
// rectangle that becomes the device viewport and scissor rectangle when an environment draws.
#pragma once

#include <cstdint>

#include "scenegfx/container/ka_container.h"
#include "scenegfx/math/ka_math_types.h"

inline constexpr uint32_t KA_TAG_SCREEN = VoMakeTag("KSCR");

class KaScreen : public KaContainer {
public:
    // The layer's whole screen, centred.
    KaScreen();

    void OnRelocateQuery(void*, void*) override {}
    void OnRelocated(void*, void*) override {}

    // Both rectangles.
    void SetRect(float left, float top, float right, float bottom);
    void SetRect(const KaVector2* leftTop, const KaVector2* rightBottom);
    // The projection rectangle only.
    void SetRectOnly(float left, float top, float right, float bottom);
    void SetRectOnly(const KaVector2* leftTop, const KaVector2* rightBottom);
    // The viewport rectangle only.
    void SetRect2(float left, float top, float right, float bottom);
    void SetRect2(const KaVector2* leftTop, const KaVector2* rightBottom);
    void AdjustRect(float dl, float dt, float dr, float db);
    void AdjustRect(const KaVector2* leftTop, const KaVector2* rightBottom);
    void SetOffset(float x, float y);
    void GetOffset(float* x, float* y) const;
    void SetScale(float x, float y);
    void GetScale(float* x, float* y) const;
    void GetRect(float* left, float* top, float* right, float* bottom) const;
    void GetRectCorners(KaVector2* leftTop, KaVector2* rightBottom) const;
    // The viewport rectangle as left, top, right, bottom.
    const float* GetViewportRect() const { return m_Viewport; }
    void GetSize(float* w, float* h) const;
    float GetWidth() const { return m_Width; }
    float GetHeight() const { return m_Height; }

    // Screen record, culling rectangle, device viewport and scissor rectangle.
    void Apply() const;

private:
    void UpdateSize();

    float m_Rect[4];
    float m_Viewport[4];
    float m_Offset[2];
    float m_Width;
    float m_Height;
    float m_Scale[2];
};
