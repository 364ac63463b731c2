#include "scenegfx/util/ka_draw_util.h"

#include <cmath>
#include <cstring>

#include "scenegfx/math/ka_math_scalar.h"
#include "scenegfx/math/ka_math_types.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/math/ka_vector.h"

KaAngles KaDirectionAngles(float x, float y, float z) {
    return KaAngles{KaMathAtan2Ang(x, z), -KaMathAtan2Ang(y, std::sqrt(x * x + z * z)), 0};
}

KaAngles KaDirectionAnglesOf(const KaVector* d) { return KaDirectionAngles(d->x, d->y, d->z); }

KaAngles KaDirectionAnglesBetween(const KaVector* first, const KaVector* second) {
    return KaDirectionAngles(second->x - first->x, second->y - first->y, second->z - first->z);
}

void KaPointAlong(KaVector* out, const KaVector* first, const KaVector* second, float distance) {
    KaVector d = {second->x - first->x, second->y - first->y, second->z - first->z, 0.0f};
    const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    const float s = len > 0.0f ? distance / len : 0.0f;
    *out = KaVector{first->x + d.x * s, first->y + d.y * s, first->z + d.z * s, 1.0f};
}

float KaLength3(float x, float y, float z) { return std::sqrt(x * x + y * y + z * z); }

float KaDistance(const KaVector* a, const KaVector* b) {
    return KaLength3(b->x - a->x, b->y - a->y, b->z - a->z);
}

float KaVectorLength(const KaVector* v) { return KaLength3(v->x, v->y, v->z); }

void KaRotateMatrixX(KaMatrix* dst, int32_t angle, const KaMatrix* src) { KaMatrixRotateXAng(dst, src, angle); }
void KaRotateMatrixY(KaMatrix* dst, int32_t angle, const KaMatrix* src) { KaMatrixRotateYAng(dst, src, angle); }
void KaRotateMatrixZ(KaMatrix* dst, int32_t angle, const KaMatrix* src) { KaMatrixRotateZAng(dst, src, angle); }

void KaZeroBytes(void* dst, size_t n) { std::memset(dst, 0, n); }
void KaZero16(void* dst, size_t units) { std::memset(dst, 0, units * 16); }
void KaZeroWords(void* dst, size_t words) { std::memset(dst, 0, words * 4); }
void KaCopyBytes(void* dst, const void* src, size_t n) { std::memmove(dst, src, n); }
void KaCopy16(void* dst, const void* src, size_t units) { std::memmove(dst, src, units * 16); }
void KaCopyWords(void* dst, const void* src, size_t words) { std::memmove(dst, src, words * 4); }

uint16_t KaReadBE16(const void* p) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    return static_cast<uint16_t>(b[0] << 8 | b[1]);
}

uint32_t KaReadBE32(const void* p) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    return uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | b[3];
}
