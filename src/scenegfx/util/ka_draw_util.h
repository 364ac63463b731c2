// Direction, distance, memory and byte-order routines shared by the debug shapes and cameras.
// Angles are 16-bit units (65536 per turn).
#pragma once

#include <cstddef>
#include <cstdint>

struct KaVector;
struct KaMatrix;

struct KaAngles {
    int32_t yaw, pitch, roll;
};

// yaw = atan2(x, z), pitch = -atan2(y, sqrt(x x + z z)), roll 0.
KaAngles KaDirectionAngles(float x, float y, float z);
KaAngles KaDirectionAnglesOf(const KaVector* direction);
// The direction from first to second.
KaAngles KaDirectionAnglesBetween(const KaVector* first, const KaVector* second);
// first + normalize(second - first) x distance (w 1.0).
void KaPointAlong(KaVector* out, const KaVector* first, const KaVector* second, float distance);
float KaLength3(float x, float y, float z);
float KaDistance(const KaVector* a, const KaVector* b);
float KaVectorLength(const KaVector* v);
void KaRotateMatrixX(KaMatrix* dst, int32_t angle, const KaMatrix* src);
void KaRotateMatrixY(KaMatrix* dst, int32_t angle, const KaMatrix* src);
void KaRotateMatrixZ(KaMatrix* dst, int32_t angle, const KaMatrix* src);

void KaZeroBytes(void* dst, size_t n);
void KaZero16(void* dst, size_t units);
void KaZeroWords(void* dst, size_t words);
// Overlap-safe.
void KaCopyBytes(void* dst, const void* src, size_t n);
void KaCopy16(void* dst, const void* src, size_t units);
void KaCopyWords(void* dst, const void* src, size_t words);
uint16_t KaReadBE16(const void* p);
uint32_t KaReadBE32(const void* p);
