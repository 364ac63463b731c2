/*
 * Queues post filters on an environment and later runs them over the bound frame buffer.
 * KaAddPostFilterEntry copies the caller's parameters into frame memory and registers
 * KaDrawPostFilterEntry, which hands type 4 to KaDrawBloom and the single-pass types to
 * KaDrawSinglePassFilter. That function picks a post-shader record from the type, samples the
 * resolve surface and draws one quad over the bound target between kapost::BeginPass and EndPass.
 * The type decides how much is copied, which record draws and which constants are set, so these
 * three choices have to agree.
 */
#include "scenegfx/post/ka_post_filter.h"

#include <cstring>

#include "scenegfx/env/ka_env.h"
#include "scenegfx/env/ka_qmx_env_entry.h"
#include "scenegfx/fbo/ka_fbo_frame_buffer.h"
#include "scenegfx/ka_report_error.h"
#include "scenegfx/post/ka_bloom_filter.h"
#include "scenegfx/post/ka_post_pass.h"
#include "scenegfx/post/ka_post_shader.h"
#include "scenegfx/system/ka_system.h"
#include "xw/texture/xw_texture.h"

namespace {

// Effects queued through kapost::AddEffectEntry share group 8 but use subgroup 1.
constexpr int32_t kPostFilterGroup = 8, kPostFilterSubgroup = 13;

// These types copy a whole KaFilterParameters, so the caller must supply all twelve words (48
// bytes), although drawing reads at most the first three.
bool IsTwelveWordFilter(int32_t type) {
    return (type >= 5 && type <= 8) || (type >= 18 && type <= 27) || type == 29;
}

// The post-shader record a single-pass filter draws with; -1 for other types.
int32_t PostFilterRecord(int32_t type) {
    // Types 18 to 26 map to records 21 to 29, so 18 draws with record 21. Types 2, 3 and 4 give
    // -1, which makes KaDrawSinglePassFilter return without drawing.
    switch (type) {
        case 0:
            return 2;
        case 1:
            return 3;
        case 5:
            return 8;
        case 6:
            return 9;
        case 7:
            return 10;
        case 8:
            return 11;
        case 27:
            return 30;
        case 29:
            return 32;
        default:
            return type >= 18 && type <= 26 ? type + 3 : -1;
    }
}

// Types 18 to 27 take their constants from the screen size and ignore p; the others pass on its
// leading words. At a width of 1280, type 27 gets 640 and 409600, half the width and its square.
void SetSinglePassConstants(const KaPostShader* record, int32_t type, const float* p) {
    const float w = kapost::ScreenWidth(), h = kapost::ScreenHeight();
    if (type >= 18 && type <= 26) {
        kapost::SetPixelFloat(record, 0, 1.0f / w);
        kapost::SetPixelFloat(record, 1, 1.0f / h);
    } else if (type == 27) {
        kapost::SetPixelFloat(record, 0, w * 0.5f);
        kapost::SetPixelFloat(record, 1, w * w * 0.25f);
    } else {
        const int32_t count = type == 7 ? 3 : type == 29 ? 2 : 1;
        for (int32_t i = 0; i < count; ++i) kapost::SetPixelFloat(record, i, p[i]);
    }
}

// Copies the parameters a queued filter of this type keeps; false when frame memory runs out.
bool CopyPostFilterParameters(KaPostFilterRecord* record, const void* parameters) {
    const int32_t type = record->type;
    record->parameters = nullptr;
    if (parameters == nullptr) return true;
    if (type == 4) {
        record->parameters = KaCopyBloomParameters(static_cast<const KaBloomParameters*>(parameters));
        return record->parameters != nullptr;
    }
    size_t size = sizeof(uint32_t);
    if (type == 0) {
        float ratio;
        std::memcpy(&ratio, parameters, sizeof ratio);
        // A ratio of 1.0 needs no copy, because drawing falls back to 1.0 when the pointer is
        // null.
        if (ratio == 1.0f) return true;
    } else if (type >= 1 && type <= 3) {
        size = sizeof(KaDistortionParameters);
    } else if (IsTwelveWordFilter(type)) {
        size = sizeof(KaFilterParameters);
    }
    // The copy is shallow: a distortion's surface pointer is carried over as it is, so the surface
    // must still exist when the entry is drawn.
    void* copy = KaEntryAlloc(static_cast<int32_t>(size));
    if (copy == nullptr) return false;
    std::memcpy(copy, parameters, size);
    if (type == 1) {
        auto* d = static_cast<KaDistortionParameters*>(copy);
        const float one = 1.0f;
        std::memcpy(&d->words[0], &one, sizeof one);
        d->words[1] &= ~0xFFu;
    }
    record->parameters = copy;
    return true;
}

// The scene is on stage 0 and the distortion surface on stage 1. Slots 1, 2 and 3 are ScaleU,
// ScaleV and TransUV in the loader's table, and all six map floats go through slot 3.
void DrawDistortion(const KaPostShader* record, const KaDistortionParameters* p,
                    KaFBOFrameBuffer* frameBuffer, KaTextureSurface* scene) {
    const kapost::PassState saved = kapost::BeginPass(record, scene, 1, 0);
    kapost::SetPixelFloat(record, 1, p->scaleU);
    kapost::SetPixelFloat(record, 2, p->scaleV);
    float map[6];
    KaDistortionAffineMap(p->corners, map);
    kapost::SetPixelFloats(record, 3, map, 6);
    kapost::BindStage(1, p->surface, D3DTEXF_LINEAR, true);
    KaTextureSurface* target = frameBuffer->GetColourSurface();
    kapost::DrawQuad(0, 0, float(kapost::SurfaceWidth(target)), float(kapost::SurfaceHeight(target)), 0, 0, 1,
                     1);
    kapost::EndPass(saved);
}

}  // namespace

// Round k = 0 fits u and k = 1 fits v. The x and y factors are the means of the two opposite edge
// differences, and the offset makes the map pass through the mean of the four points. For u values
// 0, 1, 0, 2 the result is 1.5, 0.5 and -0.25, which gives -0.25, 1.25, 0.25 and 1.75 at the
// corners, each off by 0.25.
void KaDistortionAffineMap(const float* c, float* map) {
    for (int32_t k = 0; k < 2; ++k) {
        const float p0 = c[k], p1 = c[2 + k], p2 = c[4 + k], p3 = c[6 + k];
        map[3 * k + 0] = (p1 + p3 - p0 - p2) * 0.5f;
        map[3 * k + 1] = (p2 + p3 - p0 - p1) * 0.5f;
        map[3 * k + 2] = (3.0f * p0 + p1 + p2 - p3) * 0.25f;
    }
}

void KaDrawSinglePassFilter(int32_t type, const void* parameters) {
    const int32_t index = PostFilterRecord(type);
    if (index < 0) return;
    KaFBOFrameBuffer* frameBuffer = KaFBOGetCurrent();
    // Resolve() has to succeed before the resolve surface is fetched and sampled; on failure
    // nothing has been changed yet, so a plain return is enough.
    if (frameBuffer == nullptr || frameBuffer->Resolve() == 0) return;
    KaTextureSurface* scene = frameBuffer->GetResolveSurface();
    if (scene == nullptr) return;
    const KaPostShader* record = KaGetPostShader(index);
    if (type == 1) {
        const auto* p = static_cast<const KaDistortionParameters*>(parameters);
        if (p != nullptr && p->surface != nullptr) DrawDistortion(record, p, frameBuffer, scene);
        return;
    }
    const kapost::PassState saved = kapost::BeginPass(record, scene, 1, type == 0 ? 0 : 1);
    if (type == 0) {
        xwSetTextureWrap(0, D3DTADDRESS_CLAMP, D3DTADDRESS_CLAMP);
        float ratio = 1.0f;
        if (parameters != nullptr) std::memcpy(&ratio, parameters, sizeof ratio);
        kapost::SetPixelFloat(record, 0, ratio);
    } else if (parameters != nullptr) {
        // Types 18 to 27 do not read the values, yet they need a non-null pointer too, since their
        // constants are set only in this branch.
        SetSinglePassConstants(record, type, static_cast<const KaFilterParameters*>(parameters)->values);
    }
    // The quad covers the bound target, which need not be the screen's size.
    KaTextureSurface* target = frameBuffer->GetColourSurface();
    kapost::DrawQuad(0, 0, float(kapost::SurfaceWidth(target)), float(kapost::SurfaceHeight(target)), 0, 0, 1,
                     1);
    kapost::EndPass(saved);
}

int32_t KaAddPostFilterEntry(KaEnv* env, int32_t type, const void* parameters) {
    if (env == nullptr) return 0;
    auto* record = static_cast<KaPostFilterRecord*>(KaEntryAlloc(sizeof(KaPostFilterRecord)));
    if (record == nullptr) return 0;
    KaQmxEnvEntry* entry = env->AddEntry(kPostFilterGroup, kPostFilterSubgroup, KA_ENTRY_CALLBACK);
    if (entry == nullptr) return 0;
    // A set switch is only reported; the bloom is still queued.
    if (type == 4 && parameters != nullptr &&
        static_cast<const KaBloomParameters*>(parameters)->reservedSwitch != 0)
        KaReportError(3, 119);
    record->type = type;
    if (!CopyPostFilterParameters(record, parameters)) return 0;
    entry->SetCallback(KaDrawPostFilterEntry, record);
    return 1;
}

int32_t KaDrawPostFilterEntry(KaQmxEnvEntry* entry, KaEnv*, int32_t pass) {
    if (pass == 1) return 0;
    const auto* record = static_cast<const KaPostFilterRecord*>(entry->GetData());
    if (record == nullptr) return 1;
    if (record->type == 2 || record->type == 3)
        KaReportError(3, 119);
    else if (record->type == 4)
        KaDrawBloom(static_cast<const KaBloomParameters*>(record->parameters));
    else
        KaDrawSinglePassFilter(record->type, record->parameters);
    return 1;
}
