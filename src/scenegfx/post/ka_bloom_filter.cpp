/*
 * Draws bloom in two stages: Queue fills the filter's own record and hands it to an environment,
 * and KaDrawBloom later renders from the record it is given. Rendering binds three targets in
 * turn, with the tap passes reading the resolved result of the target before, and then lays the
 * last target over the frame buffer that was bound at the start. The records hold plain pointers
 * to the targets, so the filter that owns them has to outlive the drawing. Filters made by the
 * flag constructor also form a global doubly linked list whose links sit inside the parameter
 * record.
 */
#include "scenegfx/post/ka_bloom_filter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "scenegfx/env/ka_env.h"
#include "scenegfx/fbo/ka_fbo_frame_buffer.h"
#include "scenegfx/font/ka_debug_text.h"
#include "scenegfx/ka_report_error.h"
#include "scenegfx/post/ka_post_filter.h"
#include "scenegfx/post/ka_post_pass.h"
#include "scenegfx/post/ka_post_shader.h"
#include "scenegfx/post/ka_post_targets.h"
#include "scenegfx/system/ka_system.h"
#include "scenegfx/texture/ka_texture.h"
#include "xw/device/xw_state_cache.h"
#include "xw/prim/xw_prim.h"

namespace {

KaBloomFilterXWGL* g_BloomFilters = nullptr;

constexpr int32_t kBloomBrightShader = 5, kBloomDarkShader = 6, kBloomTapShader = 7;

// Constants for one draw of four taps; slots without a tap keep weight 0.
struct BloomTapBlock {
    float weight[4];
    float dx[4];
    float dy[4];
};

void BloomPointSampling() {
    xwSetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    xwSetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    xwSetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
}

// Reads the scene at screen resolution and fills the whole of the smaller target; a nonzero
// extraction mode selects the dark shader.
void BloomExtractionPass(KaFBOFrameBuffer* target, KaTextureSurface* source, const KaBloomParameters& p) {
    const KaPostShader* record =
        KaGetPostShader(p.extractionMode == 0 ? kBloomBrightShader : kBloomDarkShader);
    const kapost::PassState saved = kapost::BeginPass(record, source, 1, 0);
    {
        const float tw = float(kapost::SurfaceWidth(target->GetColourSurface()));
        const float th = float(kapost::SurfaceHeight(target->GetColourSurface()));
        // The inner block destroys the area before EndPass restores the saved state.
        kapost::TargetArea area(target, int32_t(tw), int32_t(th));
        BloomPointSampling();
        kapost::SetPixelFloat(record, 0, p.extractionThreshold);
        // Half a texel of the screen-sized source, because Direct3D 9 puts pixel centres on whole
        // coordinates and texel centres on halves. At a width of 1280, hu is 0.5 / 1280, about
        // 0.00039.
        const float hu = 0.5f / kapost::ScreenWidth(), hv = 0.5f / kapost::ScreenHeight();
        // Over the target, not the screen: the target is a quarter of it.
        kapost::DrawQuad(0, 0, tw, th, p.sourceRect[0] + hu, p.sourceRect[1] + hv, p.sourceRect[2] + hu,
                         p.sourceRect[3] + hv);
    }
    kapost::EndPass(saved);
}

void BloomTapPass(KaFBOFrameBuffer* target, KaTextureSurface* source, const BloomTapBlock& block) {
    const KaPostShader* record = KaGetPostShader(kBloomTapShader);
    const kapost::PassState saved = kapost::BeginPass(record, source, 1, 0);
    {
        const float tw = float(kapost::SurfaceWidth(target->GetColourSurface()));
        const float th = float(kapost::SurfaceHeight(target->GetColourSurface()));
        kapost::TargetArea area(target, int32_t(tw), int32_t(th));
        BloomPointSampling();
        float offsets[8];
        for (int32_t i = 0; i < 4; ++i) {
            // Shifts become texture coordinates by the screen size, not the source size: a shift
            // of 4 at screen width 1280 gives 0.003125, which spans two texels of a 640-wide
            // source.
            offsets[2 * i] = block.dx[i] / kapost::ScreenWidth();
            offsets[2 * i + 1] = block.dy[i] / kapost::ScreenHeight();
        }
        kapost::SetPixelFloats(record, 0, offsets, 8);
        kapost::SetPixelFloats(record, 1, block.weight, 4);
        // Here the half texel is taken from the source, since it is smaller than the screen.
        const float hu = 0.5f / float(kapost::SurfaceWidth(source)),
                    hv = 0.5f / float(kapost::SurfaceHeight(source));
        kapost::DrawQuad(0, 0, tw, th, hu, hv, 1 + hu, 1 + hv);
    }
    kapost::EndPass(saved);
}

// Every block of four taps is drawn with the same clearing pass, so only the last one remains.
void BloomTapPasses(KaFBOFrameBuffer* target, KaTextureSurface* source, int32_t count, const KaBloomTap* taps,
                    float scale, bool horizontal) {
    for (int32_t first = 0; first < count; first += 4) {
        // Zeroed for each block, so the axis not being blurred keeps offset 0. With 6 taps the
        // second block holds taps 4 and 5 and two empty slots. A count of 0 draws nothing at all.
        BloomTapBlock block{};
        for (int32_t i = 0; i < 4 && first + i < count; ++i) {
            const float shift = KaBloomTapShift(taps[first + i].offset, scale);
            block.weight[i] = taps[first + i].weight;
            (horizontal ? block.dx : block.dy)[i] = shift;
        }
        BloomTapPass(target, source, block);
    }
}

// Stretches the small blurred texture over a pixel rectangle of the bound frame buffer. The
// primitive blend state is read before the first change and put back after the pass.
void BloomCompose(KaTextureSurface* texture, const float* rect, uint32_t colour, int32_t blendMode) {
    const XwPrimBlendState blend = xwPrimGetBlendState();
    xwPrimSetAlphaBlend(blendMode == 4 ? 0 : 1);
    const kapost::PassState saved = kapost::BeginPass(nullptr, texture, 0, 1, 2);
    // Depth, stencil and alpha tests are off so that state left by scene drawing cannot reject
    // pixels of the quad.
    xwSetRenderState(D3DRS_ZENABLE, 0);
    xwSetRenderState(D3DRS_ZWRITEENABLE, 0);
    xwSetRenderState(D3DRS_STENCILENABLE, 0);
    xwSetRenderState(D3DRS_ALPHATESTENABLE, 0);
    xwSetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    xwSetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    xwSetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
    // The half-pixel correction is applied to the positions here, while the other passes apply it
    // to the texture coordinates.
    kapost::DrawQuad(rect[0] - 0.5f, rect[1] - 0.5f, rect[2] - 0.5f, rect[3] - 0.5f, 0, 0, 1, 1,
                     KaBloomComposeColour(colour));
    kapost::EndPass(saved);
    xwPrimSetBlendState(blend);
}

// Binds `target` in place of whatever is bound; false after (3, 94).
bool BloomBind(KaFBOFrameBuffer* target) {
    if (target != nullptr && target->Bind() != 0) return true;
    KaReportError(3, 94);
    return false;
}

// Expects targets[0] to be bound already and `remembered` to be unbound. The early returns leave
// another target bound, so the caller has to rebind the frame buffer afterwards.
void BloomPasses(const KaBloomParameters& p, KaFBOFrameBuffer* remembered) {
    // When resolving gives 0 the colour surface itself is sampled.
    KaTextureSurface* scene =
        remembered->Resolve() != 0 ? remembered->GetResolveSurface() : remembered->GetColourSurface();
    BloomExtractionPass(p.targets[0], scene, p);
    // Binding the next target first takes targets[0] out of use as a render target before it is
    // resolved and sampled; the step to targets[2] follows the same order.
    if (!BloomBind(p.targets[1])) return;
    p.targets[0]->Resolve();
    BloomTapPasses(p.targets[1], p.targets[0]->GetResolveSurface(), p.horizontalCount, p.horizontalTaps,
                   p.tapScales[0], true);
    if (!BloomBind(p.targets[2])) return;
    p.targets[1]->Resolve();
    BloomTapPasses(p.targets[2], p.targets[1]->GetResolveSurface(), p.verticalCount, p.verticalTaps,
                   p.tapScales[1], false);
    if (p.reservedSwitch != 0) {
        KaReportError(3, 119);
        return;
    }
    // The compose draws into whatever is bound, so the frame buffer must be back before it.
    remembered->Bind();
    const float w = kapost::ScreenWidth(), h = kapost::ScreenHeight();
    // Fractions become pixels: {0, 0, 0.5, 1} on a 1280 x 720 screen gives {0, 0, 640, 720}.
    const float rect[4] = {p.destRect[0] * w, p.destRect[1] * h, p.destRect[2] * w, p.destRect[3] * h};
    p.targets[2]->Resolve();
    BloomCompose(p.targets[2]->GetResolveSurface(), rect, p.composeColour, p.composeBlendMode);
}

// Returns null both when there is nothing to copy and when memory fails. The count tells them
// apart: it is set to 0 in the first case and stays positive in the second.
const KaBloomTap* CopyBloomTaps(const KaBloomTap* taps, int32_t* count) {
    if (*count < 1 || taps == nullptr) {
        *count = 0;
        return nullptr;
    }
    // The product needs 64 bits: 268435456 taps of 8 bytes make 2147483648, one more than
    // INT32_MAX, and are treated as a failed allocation.
    const int64_t bytes = int64_t(*count) * int64_t(sizeof(KaBloomTap));
    void* copy = bytes <= INT32_MAX ? KaEntryAlloc(static_cast<int32_t>(bytes)) : nullptr;
    if (copy != nullptr) std::memcpy(copy, taps, static_cast<size_t>(bytes));
    return static_cast<const KaBloomTap*>(copy);
}

}  // namespace

// An offset of 1.5 at scale 3 gives 4.5 and rounds to 5, and -1.5 gives -5. At scale exactly 1 the
// offset 1.5 keeps its fraction.
float KaBloomTapShift(float offset, float scale) {
    if (scale == 1.0f) return offset;
    const float s = offset * scale;
    return s < 0.0f ? std::trunc(s - 0.5f) : std::floor(s + 0.5f);
}

// 0xFFFFFFFF becomes 0xFFFFFF60, while 0x11223340 stays as it is because its alpha of 64 is below
// the limit.
uint32_t KaBloomComposeColour(uint32_t colour) {
    return (colour & ~0xFFu) | std::min<uint32_t>(colour & 0xFFu, 96u);
}

// The source record must not be null. The whole record is copied first, then the tap pointers are
// replaced by copies of the arrays. Target pointers are shared with the filter, and the copied
// list links do not make the copy a member of the list.
KaBloomParameters* KaCopyBloomParameters(const KaBloomParameters* parameters) {
    auto* copy = static_cast<KaBloomParameters*>(KaEntryAlloc(sizeof(KaBloomParameters)));
    if (copy == nullptr) return nullptr;
    *copy = *parameters;
    copy->horizontalTaps = CopyBloomTaps(parameters->horizontalTaps, &copy->horizontalCount);
    copy->verticalTaps = CopyBloomTaps(parameters->verticalTaps, &copy->verticalCount);
    // A positive count with null taps means an allocation failed; a record in that state would
    // make BloomTapPasses read through null.
    if ((copy->horizontalCount > 0 && copy->horizontalTaps == nullptr) ||
        (copy->verticalCount > 0 && copy->verticalTaps == nullptr))
        return nullptr;
    return copy;
}

// Checks targets[0] alone, as BloomBind tests the other two when their turn comes.
void KaDrawBloom(const KaBloomParameters* p) {
    if (p == nullptr || p->targets[0] == nullptr) return;
    KaFBOFrameBuffer* remembered = KaFBOGetCurrent();
    if (remembered == nullptr) return;
    // The frame buffer is the source of the extraction, so it is unbound before being read.
    remembered->Unbind();
    if (p->targets[0]->Bind() == 0) {
        KaReportError(3, 94);
        remembered->Bind();
        return;
    }
    BloomPasses(*p, remembered);
    // Repeats the bind made before the compose, because BloomPasses can return earlier with one of
    // its own targets bound.
    remembered->Bind();
}

void KaDestroyBloomTargets(KaFBOFrameBuffer** targets) {
    for (int32_t i = 0; i < 3; ++i) {
        kapost::DestroyTarget(targets[i]);
        // Nulling the slots lets CreateTargets and the destructor run over the same array again.
        targets[i] = nullptr;
    }
}

// Overwrites the three slots without looking at them, so anything they hold must be destroyed
// first, as CreateTargets does.
int32_t bxoCreateBloomTexture(KaFBOFrameBuffer** targets, int32_t width, int32_t height, uint32_t format) {
    const auto w = static_cast<uint32_t>(width), h = static_cast<uint32_t>(height);
    // Sizes round down; a 1280 x 720 frame gives 640 x 360, 320 x 360 and 320 x 180.
    const int32_t sizes[3][2] = {
        {int32_t(w / 2), int32_t(h / 2)}, {int32_t(w / 4), int32_t(h / 2)}, {int32_t(w / 4), int32_t(h / 4)}};
    bool complete = true;
    // The loop goes on after a failure so that all three slots hold a target or null before the
    // cleanup reads them.
    for (int32_t i = 0; i < 3; ++i) {
        targets[i] = kapost::CreateTarget(sizes[i][0], sizes[i][1], format);
        complete = complete && targets[i] != nullptr;
    }
    if (complete) return 1;
    KaDebugOutputf("bxoCreateBloomTexture: Cannot CreateTexture().\n");
    KaDestroyBloomTargets(targets);
    return 0;
}

KaBloomFilterXWGL* KaBloomFilterListHead() {
    return g_BloomFilters;
}

// Scale 1 leaves tap offsets unrounded, and the unit rectangles cover the whole source and screen.
void KaBloomFilterXWGL::SetDefaults() {
    m_Parameters = KaBloomParameters{};
    m_Parameters.tapScales[0] = m_Parameters.tapScales[1] = 1.0f;
    const float unit[4] = {0, 0, 1, 1};
    std::memcpy(m_Parameters.sourceRect, unit, sizeof unit);
    std::memcpy(m_Parameters.destRect, unit, sizeof unit);
}

KaBloomFilterXWGL::KaBloomFilterXWGL(int32_t flag) {
    SetDefaults();
    if (flag != 0) KaReportError(3, 119);
    // Stays 0 without an installed frame buffer, which marks the filter as failed just like a
    // failed target.
    int32_t made = 0;
    if (KaFBOFrameBuffer* frame = KaGetFrameBuffer()) {
        const KaTextureSurface* colour = frame->GetColourSurface();
        made = CreateTargets(kapost::SurfaceWidth(colour), kapost::SurfaceHeight(colour),
                             kapost::SurfaceKind(colour));
    }
    // A failed filter is linked too; the destructor unlinks it in the same way.
    m_Parameters.next = g_BloomFilters;
    if (g_BloomFilters != nullptr) g_BloomFilters->m_Parameters.prev = this;
    g_BloomFilters = this;
    if (made == 0) AddFlags(VO_FLAG_FAILED);
}

// Stays out of the list and does not set the failed flag. Until CreateTargets succeeds,
// KaDrawBloom skips its records because targets[0] is null.
KaBloomFilterXWGL::KaBloomFilterXWGL() {
    SetDefaults();
    KaReportError(3, 119);
}

// An unlinked filter has null links and is not the head, so for it just the target cleanup has an
// effect.
KaBloomFilterXWGL::~KaBloomFilterXWGL() {
    KaBloomFilterXWGL* next = m_Parameters.next;
    KaBloomFilterXWGL* prev = m_Parameters.prev;
    if (g_BloomFilters == this) g_BloomFilters = next;
    if (prev != nullptr) prev->m_Parameters.next = next;
    if (next != nullptr) next->m_Parameters.prev = prev;
    DestroyTargets();
}

void KaBloomFilterXWGL::DestroyTargets() {
    KaDestroyBloomTargets(m_Parameters.targets);
}

int32_t KaBloomFilterXWGL::CreateTargets(int32_t width, int32_t height, uint32_t format) {
    DestroyTargets();
    // Stored before creation, so these fields describe the request even when it fails and the
    // targets are null.
    m_Parameters.targetWidth = width;
    m_Parameters.targetHeight = height;
    m_Parameters.targetFormat = format;
    return bxoCreateBloomTexture(m_Parameters.targets, width, height, format);
}

// Overwrites the settings of the previous call in the filter's record, leaving its links and
// targets alone. The tap arrays are taken by pointer.
int32_t KaBloomFilterXWGL::Queue(const KaBloomSettings* settings, int32_t blendMode, KaEnv* env,
                                 const float* sourceRect, const float* tapScales, int32_t reservedSwitch,
                                 const float* destRect) {
    if (env == nullptr) env = KaGetCurrentEnv();
    if ((GetFlags() & VO_FLAG_FAILED) != 0 || settings == nullptr || env == nullptr) return 0;
    KaBloomParameters& p = m_Parameters;
    p.extractionMode = settings->extractionMode;
    p.extractionThreshold = settings->extractionThreshold;
    p.composeColour = settings->composeColour;
    p.horizontalCount = settings->horizontalCount;
    p.horizontalTaps = settings->horizontalTaps;
    p.verticalCount = settings->verticalCount;
    p.verticalTaps = settings->verticalTaps;
    p.composeBlendMode = blendMode;
    p.reservedSwitch = reservedSwitch;
    p.tapScales[0] = tapScales != nullptr ? tapScales[0] : 1.0f;
    p.tapScales[1] = tapScales != nullptr ? tapScales[1] : 1.0f;
    const float unit[4] = {0, 0, 1, 1};
    std::memcpy(p.sourceRect, sourceRect != nullptr ? sourceRect : unit, sizeof unit);
    std::memcpy(p.destRect, destRect != nullptr ? destRect : unit, sizeof unit);
    return KaAddPostFilterEntry(env, 4, &p);
}
