// The pieces every post pass is made of: selecting a post-shader record over textured 2D
// primitives, setting its constants, drawing the full-target quad, and working inside a
// render target that is bound for the pass alone.
#pragma once

#include <cstdint>

#include "platform/d3d9/d3d9_types.h"

struct KaPostShader;
class KaEnv;
class KaFBOFrameBuffer;
class KaQmxEnvEntry;
class KaTextureSurface;
struct XwTexture;

namespace kapost {

// What a pass saves and restores around its drawing: render state 9 (shade mode) and the fog
// switch.
struct PassState {
    uint32_t shadeMode = 0;
    int32_t fog = 0;
};

// Texture mode (choice, 0, clamp, clamp), textured 2D primitives with or without blending, the
// record's shaders on the device (a never-loaded record sets null shaders; a null record keeps
// the library's own 2D shaders), flat shading and fog off. `source` becomes the primitive texture on stage 0.
PassState BeginPass(const KaPostShader* record, const KaTextureSurface* source, int32_t textureChoice,
                    int32_t blend, uint32_t shadeMode = 1);
void EndPass(const PassState& saved);

// Constant slots, each set only when the record has the table and the slot's handle.
void SetPixelFloat(const KaPostShader* record, int32_t slot, float value);
void SetPixelFloats(const KaPostShader* record, int32_t slot, const float* values, uint32_t count);
void SetVertexFloat(const KaPostShader* record, int32_t slot, float value);

// The view-space z the current projection puts on its near plane (projected depth 0, never
// below); -1 when the projection gives no such z.
float NearPlaneViewDepth();
// A strip of four white (or `colour`, 0xRRGGBBAA) vertices over (x0, y0)-(x1, y1) in pixels with
// texture coordinates (u0, v0)-(u1, v1) on the near plane of the current projection, so that no
// near distance clips it (view depth -1 without a perspective projection).
void DrawQuad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
              uint32_t colour = 0xFFFFFFFFu);

// Binds a surface's texture to a stage (nothing for a null surface) and sets its filters and,
// when `clamp`, clamp addressing.
void BindStage(int32_t stage, const KaTextureSurface* surface, uint32_t filter, bool clamp);

int32_t SurfaceWidth(const KaTextureSurface* surface);
int32_t SurfaceHeight(const KaTextureSurface* surface);
// The kind the surface was made with (its texture format word).
uint32_t SurfaceKind(const KaTextureSurface* surface);
KaTextureSurface* ResolveSurface(KaFBOFrameBuffer* frameBuffer);

// A target bound for one pass: the bound frame buffer is remembered and unbound, the target
// bound; the destructor unbinds it and binds the remembered one again. Bound() is false after
// a failed bind (reported (3, 94)).
class TargetBinding {
public:
    explicit TargetBinding(KaFBOFrameBuffer* target);
    ~TargetBinding();
    TargetBinding(const TargetBinding&) = delete;
    TargetBinding& operator=(const TargetBinding&) = delete;
    bool Bound() const { return m_Bound; }

private:
    KaFBOFrameBuffer* m_Target;
    KaFBOFrameBuffer* m_Remembered;
    bool m_Bound = false;
};

// Inside a bound target: clears it, sets the viewport and scissor to its size (restored by the
// destructor) and turns depth, depth writes, stencil and alpha test off.
class TargetArea {
public:
    TargetArea(KaFBOFrameBuffer* target, int32_t width, int32_t height);
    ~TargetArea();
    TargetArea(const TargetArea&) = delete;
    TargetArea& operator=(const TargetArea&) = delete;

private:
    D3DVIEWPORT9 m_Viewport{};
    RECT m_Scissor{};
};

// Queues a post-effect entry (group 8, subgroup 1) whose data is a frame-memory copy of the
// parameters: 1, or 0 when an allocation fails or either pointer is null.
int32_t AddEffectEntry(KaEnv* env, const void* parameters, int32_t size,
                       int32_t (*callback)(KaQmxEnvEntry*, KaEnv*, int32_t));
// After a post effect: the bound target's depth cleared to 1.
void ClearBoundDepth();

// Screen width and height of the graphics library, as floats.
float ScreenWidth();
float ScreenHeight();

}  // namespace kapost
