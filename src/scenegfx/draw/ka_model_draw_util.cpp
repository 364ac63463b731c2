#include "scenegfx/draw/ka_model_draw_util.h"

#include "scenegfx/ka_report_error.h"

namespace {

KaTexture* g_ModelDrawTexture = nullptr;
int32_t g_ModelDrawTextureIndex = -1;
int32_t g_ModelDrawShared = 0;

constexpr uint32_t kPassTranslucentOnly = 1u << 3;
constexpr uint32_t kPassOpaqueOnly = (1u << 25) | (1u << 27);

}  // namespace

int32_t KaModelPassMask(uint32_t attrFlags, int32_t pass, uint32_t kinds) {
    if (pass == 1) {
        if (attrFlags & kPassOpaqueOnly) return 7;
        if (attrFlags & kPassTranslucentOnly) return 0;
        return int32_t(5u & kinds);
    }
    if (pass == 2) {
        if (attrFlags & kPassTranslucentOnly) return 7;
        if (attrFlags & kPassOpaqueOnly) return 0;
        return int32_t(2u & kinds);
    }
    return int32_t(7u & kinds);
}

void KaSetModelDrawTexture(KaTexture* texture, int32_t index) {
    g_ModelDrawTexture = texture;
    g_ModelDrawTextureIndex = index;
}

KaTexture* KaGetModelDrawTexture() { return g_ModelDrawTexture; }
int32_t KaGetModelDrawTextureIndex() { return g_ModelDrawTextureIndex; }
void KaSetModelDrawSharedFlag(int32_t flag) { g_ModelDrawShared = flag != 0 ? 1 : 0; }
int32_t KaGetModelDrawSharedFlag() { return g_ModelDrawShared; }

void KaSetRecordWeights(float* weights, int32_t first, int32_t last, float value, int32_t one) {
    if (weights == nullptr) return;
    for (int32_t i = first; i <= last; ++i) weights[i] = value;
    if (one >= 0) weights[one] = 1.0f;
}

void KaClearRecordWeights(float* weights, int32_t count) {
    for (int32_t i = 0; weights != nullptr && i < count; ++i) weights[i] = 0.0f;
}

int32_t KaNormalizeFlag(int32_t value) { return value != 0 ? 1 : 0; }
int32_t KaFloatToInt(float value) { return static_cast<int32_t>(value); }
float KaIntToFloat(int32_t value) { return static_cast<float>(value); }

int32_t KaCallOptional(int32_t (*callback)(int32_t, void*), void* data) {
    return callback != nullptr ? callback(1, data) : 0;
}

void KaModelDrawUnimplemented(int32_t) { KaReportError(3, 119); }

int32_t KaModelDrawStart() { return 1; }
int32_t KaModelDrawStop() { return 1; }
