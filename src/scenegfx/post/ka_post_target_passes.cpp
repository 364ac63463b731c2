// The target passes the depth of field and the aura share, the depth conversion and the
// focus-range encoder.
#include <algorithm>
#include <cmath>

#include "framework/base/vo_debug.h"
#include "scenegfx/fbo/ka_fbo_frame_buffer.h"
#include "scenegfx/post/ka_post_effects.h"
#include "scenegfx/post/ka_post_pass.h"
#include "scenegfx/post/ka_post_shader.h"
#include "xw/device/xw_projection.h"
#include "xw/device/xw_state_cache.h"

namespace {

// Passed to KaGetPostShader by KaPostBlurPass; KaPostGaussianPass takes its shader number from the
// caller instead.
constexpr int32_t kTargetPassBlurShader = 0;

// The integer size is returned as float so that the callers' divisions, such as spread / tw, keep
// their fraction.
float TargetWidth(KaFBOFrameBuffer* target) {
    return float(kapost::SurfaceWidth(target->GetColourSurface()));
}

float TargetHeight(KaFBOFrameBuffer* target) {
    return float(kapost::SurfaceHeight(target->GetColourSurface()));
}

// One pass into `target` from `source` with `record` (null: the library's own 2D drawing),
// its constants set by `constants`, the quad over the whole target.
template <typename SetConstants>
int32_t TargetPass(KaFBOFrameBuffer* target, KaTextureSurface* source, const KaPostShader* record,
                   const char* message, uint32_t filter, SetConstants constants) {
    // The binding comes first because everything below assumes the target is bound. On failure the
    // function leaves before BeginPass, so no pass state has been saved and there is nothing for
    // EndPass to put back.
    kapost::TargetBinding binding(target);
    if (!binding.Bound()) {
        VoPrintWarning("%s", message);
        return 0;
    }
    const float tw = TargetWidth(target), th = TargetHeight(target);
    // The saved state must reach EndPass after drawing. The inner block ends the life of `area`
    // before that call, so the area is undone first and the pass state second.
    const kapost::PassState saved = kapost::BeginPass(record, source, 1, 0);
    {
        kapost::TargetArea area(target, int32_t(tw), int32_t(th));
        xwSetSamplerState(0, D3DSAMP_MAGFILTER, filter);
        xwSetSamplerState(0, D3DSAMP_MINFILTER, filter);
        // Only linear filtering blends between mip levels; with another filter the mip filter is
        // switched off.
        xwSetSamplerState(0, D3DSAMP_MIPFILTER, filter == D3DTEXF_LINEAR ? D3DTEXF_LINEAR : D3DTEXF_NONE);
        constants(tw, th);
        // Over the target, not the source: a half-size target would otherwise get a quarter.
        kapost::DrawQuad(0, 0, tw, th, 0, 0, 1, 1);
    }
    kapost::EndPass(saved);
    return 1;
}

void EncodeDepthChannels(int32_t q, float* high, float* low) {
    *high = float(q >> 8) / 255.0f;
    *low = float(q & 255) / 255.0f;
}

}  // namespace

// Turns a distance s into a depth value using the current projection. With p[10] = far/(near-far)
// and p[14] = near*far/(near-far), a works out as near and c as far. For near 1, far 100 and a
// scale of 1, s = 1 gives 100/99 - 100/99 = 0 and s = 100 gives 100/99 - 1/99 = 1. s is a divisor,
// so it must not be zero.
float KaPostDepthOfDistance(float s, float secondTermScale) {
    const float* p = xwGetProjection()->m;
    const float p22 = p[10], m = p[14];
    float c = m / (p22 + 1.0f);
    const float a = m / p22;
    if (std::fabs(c - a) < 1e-7f) c += 1e-7f;
    return c / (c - a) - secondTermScale * (c * a) / ((c - a) * s);
}

// `factors` must hold eight floats. The steps are fractions of the target's size, not the
// source's: with spread 1 and a target 256 wide, constant 0 is 1/256 and constant 2 is 8/256.
// Constants 0 and 1 go to both the vertex and the pixel shader, the others to the pixel shader
// alone.
int32_t KaPostGaussianPass(KaFBOFrameBuffer* target, KaTextureSurface* source, const float* factors,
                           int32_t shader, float spread, const char* message) {
    const KaPostShader* record = KaGetPostShader(shader);
    return TargetPass(target, source, record, message, D3DTEXF_LINEAR, [&](float tw, float th) {
        kapost::SetPixelFloats(record, 4, factors, 8);
        kapost::SetPixelFloat(record, 0, spread / tw);
        kapost::SetVertexFloat(record, 0, spread / tw);
        kapost::SetPixelFloat(record, 1, spread / th);
        kapost::SetVertexFloat(record, 1, spread / th);
        kapost::SetPixelFloat(record, 2, 8.0f * spread / tw);
        kapost::SetPixelFloat(record, 3, 8.0f * spread / th);
    });
}

// Needs no shader record and no constants, so the lambda is empty; linear filtering does any
// scaling between the two sizes.
int32_t KaPostCopyPass(KaFBOFrameBuffer* target, KaTextureSurface* source) {
    return TargetPass(target, source, nullptr, "Aura copy failed!!", D3DTEXF_LINEAR, [](float, float) {});
}

// Here the offsets are fractions of the source's size, one x, y pair for each diagonal neighbour.
// A factor of 0.5 on a 512 by 256 source gives steps of 1/1024 and 1/512.
int32_t KaPostBlurPass(KaFBOFrameBuffer* target, KaTextureSurface* source, float factor) {
    const KaPostShader* record = KaGetPostShader(kTargetPassBlurShader);
    const float sw = float(kapost::SurfaceWidth(source)), sh = float(kapost::SurfaceHeight(source));
    return TargetPass(target, source, record, "Blur create failed!!", D3DTEXF_LINEAR, [&](float, float) {
        const float offsets[8] = {-factor / sw, -factor / sh, factor / sw, -factor / sh,
                                  -factor / sw, factor / sh,  factor / sw, factor / sh};
        kapost::SetPixelFloats(record, 0, offsets, 8);
    });
}

// Packs a range into four floats: its start as a high and a low byte, then its gain (one over the
// width) at two scales. For 0.25 to 0.75, qa is 16384 and g is 2, so out is 64/255, 0, 2/16,
// 2/255. The limits may come in either order.
void KaPostEncodeFocusRange(float a, float b, float* out) {
    a = std::clamp(a, 0.0f, 1.0f);
    b = std::clamp(b, 0.0f, 1.0f);
    if (b < a) std::swap(a, b);
    int32_t qa = int32_t(a * 65536.0f), qb = int32_t(b * 65536.0f);
    // An empty range counts as the narrowest one.
    float g = qb > qa ? 65536.0f / float(qb - qa) : 17.0f;
    // A gain over 16 means a range narrower than 1/16, which would push out[2] above 1. It is
    // widened to 1/16 about its middle: 0.5 to 0.5 becomes 30720 to 34816, with a gain of 16.
    if (g > 16.0f) {
        // Kept inside 0..1 so that the channels stay bytes near either end.
        const float mid = std::clamp((a + b) * 0.5f, 1.0f / 32.0f, 1.0f - 1.0f / 32.0f);
        qa = int32_t((mid - 1.0f / 32.0f) * 65536.0f);
        qb = int32_t((mid + 1.0f / 32.0f) * 65536.0f);
        g = 65536.0f / float(qb - qa);
    }
    EncodeDepthChannels(qa, &out[0], &out[1]);
    out[2] = g / 16.0f;
    out[3] = g / 255.0f;
}
