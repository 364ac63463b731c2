// Depth of field and aura: post effects of a render environment's translucent pass that read
// the bound off-screen frame buffer's colour and depth, work through half-size Gaussian targets
// and compose the result back. Their targets are module state, remade when the frame buffer's
// size or format changes.
#pragma once

#include <cstdint>

class KaEnv;
class KaFBOFrameBuffer;
class KaQmxEnvEntry;
class KaTextureSurface;

struct KaDofParameters {
    uint32_t unused;
    float nearBlurStart;  // view distances
    float focusStart;
    float focusEnd;
    float farBlurEnd;
    float gaussFactors[8];
};

struct KaAuraParameters {
    float depthBorder;  // view distance
    float blurSpread;
    float rateCurrent;
    float rateOld;
    float colour[3];
    float gaussFactors[8];
};

// Queue an effect with a frame-memory copy of its parameters: 1, or 0 when an allocation fails.
int32_t KaAddDofEntry(KaEnv* env, const KaDofParameters* parameters);
int32_t KaAddAuraEntry(KaEnv* env, const KaAuraParameters* parameters);
// Draw-list callbacks: 0 in pass 1; otherwise the effect runs, the bound target's depth is
// cleared and the result is 1.
int32_t KaDrawDofEntry(KaQmxEnvEntry* entry, KaEnv* env, int32_t pass);
int32_t KaDrawAuraEntry(KaQmxEnvEntry* entry, KaEnv* env, int32_t pass);

void KaDrawDof(const KaDofParameters* parameters);
void KaDrawAura(const KaAuraParameters* parameters);

// Target management: made for a source surface (1, or 0 with everything released), released,
// and (depth of field) forgotten without release; the aura's fixed-size builder makes full
// 640 x 480 and half 320 x 240 A8R8G8B8 targets.
int32_t KaMakeDofTargets(KaTextureSurface* source);
void KaReleaseDofTargets();
void KaResetDofState();
int32_t KaMakeAuraTargets(KaTextureSurface* source);
int32_t KaMakeAuraTargetsFixed();
void KaReleaseAuraTargets();

// Target slots for inspection: depth of field 0 horizontal, 1 vertical, 2 copy; aura 1 to 5.
KaFBOFrameBuffer* KaGetDofTarget(int32_t slot);
KaTextureSurface* KaGetDofDepthTexture();
KaFBOFrameBuffer* KaGetAuraTarget(int32_t slot);
// The slot (4 or 5) the next aura draws its frame into.
int32_t KaGetAuraNextSlot();

// The depth-buffer value of view distance s from the current projection: with p22 its element
// (2, 2) and p32 its element (3, 2), c = p32 / (p22 + 1), a = p32 / p22 and
// D = c / (c - a) - secondTermScale x c a / ((c - a) s). Scale 1 gives the depth buffer's value
// exactly (the depth of field); the aura scales the second term by 5.
float KaPostDepthOfDistance(float s, float secondTermScale);

// Passes shared by both effects (each binds its target alone and puts the bound frame buffer
// back): a Gaussian pass with post shader 12 or 13 (spread k scales the texel steps) and a plain
// linear copy. 0 after a failed bind, with `message` printed.
int32_t KaPostGaussianPass(KaFBOFrameBuffer* target, KaTextureSurface* source, const float* factors,
                           int32_t shader, float spread, const char* message);
int32_t KaPostCopyPass(KaFBOFrameBuffer* target, KaTextureSurface* source);
// The blur pass with post shader 0: four diagonal taps at factor / source size.
int32_t KaPostBlurPass(KaFBOFrameBuffer* target, KaTextureSurface* source, float factor);
// The focus-range encoder: out = the low depth's high and low channels, g / 16 and g / 255.
void KaPostEncodeFocusRange(float a, float b, float* out);
