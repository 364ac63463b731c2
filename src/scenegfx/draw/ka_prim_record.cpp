// Queueing immediate primitives and converting their vertices.
#include "scenegfx/draw/ka_prim_record.h"

#include <cstring>

#include "scenegfx/env/ka_env.h"
#include "scenegfx/ka_report_error.h"
#include "scenegfx/system/ka_system.h"

namespace {

struct PrimCodeInfo {
    int32_t inSize;
    int32_t outSize;  // 0: not implemented
    bool line;
    bool screen;
    bool textured;
    bool lit;
    bool convertsToNull;  // not implemented, but the converter is still asked (and refuses)
};

PrimCodeInfo PrimInfo(int32_t type) {
    switch (type & ~1) {
        case 0: return {16, 16, false, false, false, false, false};
        case 2: return {24, 24, false, false, true, false, false};
        case 6: return {16, 12, false, true, false, false, false};
        case 8: return {24, 20, false, true, true, false, false};
        case 10: return {16, 12, true, false, false, false, false};
        case 12: return {16, 16, true, false, false, false, false};
        case 14: return {0, 0, true, false, true, false, false};
        case 16: return {16, 8, true, true, false, false, false};
        case 18: return {16, 12, true, true, false, false, false};
        case 20: return {0, 0, true, true, true, false, true};
        case 22: return {28, 24, false, false, false, true, false};
        case 24: return {36, 32, false, false, true, true, false};
        case 30:
        case 32: return {0, 0, true, false, false, false, false};
        case 34: return {0, 0, true, false, true, false, false};
        case 36: return {16, 8, true, true, false, false, false};
        case 38: return {16, 12, true, true, false, false, false};
        case 40: return {0, 0, true, true, true, false, true};
        default: return {0, 0, false, false, false, false, true};
    }
}

uint32_t PrimRotate(uint32_t argb) {
    return argb << 8 | argb >> 24;
}

// Copies the words of one vertex: `words` maps each output word to an input word; -1 stands
// for the rotated colour found in input word `colorWord`.
void PrimConvertVertex(const uint8_t* in, uint8_t* out, const int8_t* words, int32_t outWords, int32_t colorWord) {
    for (int32_t w = 0; w < outWords; ++w) {
        uint32_t word;
        if (words[w] < 0) {
            std::memcpy(&word, in + 4 * colorWord, 4);
            word = PrimRotate(word);
        } else {
            std::memcpy(&word, in + 4 * words[w], 4);
        }
        std::memcpy(out + 4 * w, &word, 4);
    }
}

}  // namespace

int32_t KaPrimConvertedSize(int32_t type) {
    return type >= 0 && type <= 41 ? PrimInfo(type).outSize : 0;
}

void* KaConvertPrimVertices(const void* vertices, int32_t count, int32_t type) {
    PrimCodeInfo info = type >= 0 && type <= 41 ? PrimInfo(type) : PrimCodeInfo{};
    if (info.outSize == 0) {
        KaReportError(3, 119);
        return nullptr;
    }
    if (vertices == nullptr || count <= 0) return nullptr;
    uint64_t bytes = static_cast<uint64_t>(count) * static_cast<uint64_t>(info.outSize);
    if (bytes > INT32_MAX) return nullptr;
    auto* out = static_cast<uint8_t*>(KaTempBegin(static_cast<int32_t>(bytes)));
    if (out == nullptr) return nullptr;
    // Output word sources per code pair (-1: the rotated colour).
    static const int8_t kColorXYZ[] = {0, 1, 2, -1};
    static const int8_t kTexXYZ[] = {0, 1, 2, -1, 3, 4};
    static const int8_t kColorXY[] = {0, 1, -1};
    static const int8_t kTexXY[] = {0, 1, -1, 3, 4};
    static const int8_t kCopy[] = {0, 1, 2, 3, 4, 5, 6, 7};
    const int8_t* words = kCopy;
    int32_t colorWord = 3;
    switch (type & ~1) {
        case 0:
        case 12: words = kColorXYZ; break;
        case 2: words = kTexXYZ; colorWord = 5; break;
        case 6:
        case 18:
        case 38: words = kColorXY; break;
        case 8: words = kTexXY; colorWord = 5; break;
        default: break;  // plain copies of the leading words
    }
    const auto* in = static_cast<const uint8_t*>(vertices);
    int32_t outWords = info.outSize / 4;
    for (int32_t i = 0; i < count; ++i) {
        PrimConvertVertex(in + static_cast<int64_t>(i) * info.inSize, out + static_cast<int64_t>(i) * info.outSize,
                          words, outWords, colorWord);
    }
    KaTempEnd(out + bytes);
    return out;
}

int32_t KaQueuePrim(int32_t type, const void* vertices, int32_t count, int32_t perStrip, int32_t blend) {
    PrimCodeInfo info = PrimInfo(type);
    int32_t minimum = info.line ? 2 : 3;
    if (vertices == nullptr || count < minimum || perStrip < minimum) return 0;
    KaEnv* env = KaGetCurrentEnv();
    if (env == nullptr) return 0;
    auto* record = static_cast<KaPrimRecord*>(KaEntryAlloc(static_cast<int32_t>(sizeof(KaPrimRecord))));
    if (record == nullptr) return 0;
    *record = KaPrimRecord{};
    if (info.outSize == 0 && !info.convertsToNull) {
        KaReportError(3, 119);
    } else {
        record->vertices = KaConvertPrimVertices(vertices, count, type);
    }
    KaAttr* attr = env->GetAttr();
    int32_t pair = type & ~1;
    if (pair == 18) {
        std::memcpy(&record->color, static_cast<const uint8_t*>(vertices) + 12, 4);
    } else if (pair == 10 || pair == 16 || pair == 20 || pair >= 36) {
        record->color = attr->currentColour;
    }
    if (info.screen) std::memcpy(&record->depth, static_cast<const uint8_t*>(vertices) + 8, 4);
    record->blendMode = static_cast<int8_t>(attr->blendMode);
    record->texture = nullptr;  // environments keep no texture unit of their own
    if (info.lit) {
        record->lightSet = env->GetLightSet();
        record->userParams = env->GetUserParams();
    }
    record->type = type;
    record->perStrip = perStrip;
    record->count = count;
    record->blend = blend;
    KaQmxEnvEntry* entry = env->AddCallbackEntry();
    if (entry == nullptr) return 0;
    record->attr = entry->GetAttr();
    entry->SetCallback(KaDrawPrimRecord, record);
    if (info.screen) entry->SetFlags(KA_ENTRY_SCREEN_SPACE);
    return 1;
}

#define KA_PRIM_PAIR(even, odd, code)                                                       \
    int32_t even(const void* v, int32_t count, int32_t perStrip, int32_t blend) {          \
        return KaQueuePrim(code, v, count, perStrip, blend);                               \
    }                                                                                      \
    int32_t odd(const void* v, int32_t count, int32_t blend) {                             \
        return KaQueuePrim(code + 1, v, count, count, blend);                              \
    }

KA_PRIM_PAIR(KaDrawPolyStrips3D, KaDrawPolyStrip3D, 0)
KA_PRIM_PAIR(KaDrawTexPolyStrips3D, KaDrawTexPolyStrip3D, 2)
KA_PRIM_PAIR(KaDrawPolyStrips2D, KaDrawPolyStrip2D, 6)
KA_PRIM_PAIR(KaDrawTexPolyStrips2D, KaDrawTexPolyStrip2D, 8)
KA_PRIM_PAIR(KaDrawPolylines3D, KaDrawPolyline3D, 10)
KA_PRIM_PAIR(KaDrawColorPolylines3D, KaDrawColorPolyline3D, 12)
KA_PRIM_PAIR(KaDrawTexPolylines3D, KaDrawTexPolyline3D, 14)
KA_PRIM_PAIR(KaDrawPolylines2D, KaDrawPolyline2D, 16)
KA_PRIM_PAIR(KaDrawColorPolylines2D, KaDrawColorPolyline2D, 18)
KA_PRIM_PAIR(KaDrawTexPolylines2D, KaDrawTexPolyline2D, 20)
KA_PRIM_PAIR(KaDrawLitPolyStrips3D, KaDrawLitPolyStrip3D, 22)
KA_PRIM_PAIR(KaDrawLitTexPolyStrips3D, KaDrawLitTexPolyStrip3D, 24)
KA_PRIM_PAIR(KaDrawWidePolylines3D, KaDrawWidePolyline3D, 30)
KA_PRIM_PAIR(KaDrawWideColorPolylines3D, KaDrawWideColorPolyline3D, 32)
KA_PRIM_PAIR(KaDrawWideTexPolylines3D, KaDrawWideTexPolyline3D, 34)
KA_PRIM_PAIR(KaDrawWidePolylines2D, KaDrawWidePolyline2D, 36)
KA_PRIM_PAIR(KaDrawWideColorPolylines2D, KaDrawWideColorPolyline2D, 38)
KA_PRIM_PAIR(KaDrawWideTexPolylines2D, KaDrawWideTexPolyline2D, 40)

#undef KA_PRIM_PAIR
