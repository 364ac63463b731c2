// Background collision: triangle sets built from bank data items or vertex strips, kept in one
// map ordered by int32 key, and tested by segment and swept-sphere queries whose result (nearest
// or first hit) stays readable until the next query.
//
// Data item (the payload of a "KBCL" bank item), little-endian 32-bit words:
//
//   field          content
//   marker         optional int32 -1: groups carry bounding spheres (without it they do not)
//   origin         3 x float
//   radius         float
//   block count    int32
//   per block      int32 group count, then the groups
//   per group      int32 attribute; with bounds 3 x float centre and float radius;
//                  int32 strip count, then the strips
//   per strip      int32 list count k, then k lists
//   per list       int32 c, then c + 1 vertices of 3 x float
//
// Every vertex read becomes the current vertex V after the previous two (P2 before P1); a vertex
// of list index j >= 2 within its strip adds (P2, P1, V) for even j - 2 and (P1, P2, V) for odd.
// The previous two vertices carry over across lists, strips, groups and sets.
#pragma once

#include <cstdint>
#include <vector>

#include "scenegfx/math/ka_math_types.h"

class ColliHitListener;

inline constexpr int32_t BG_COLLI_MOVABLE_KEY_BASE = 0x30000;
inline constexpr int32_t BG_COLLI_FRAME_KEY_BASE = 0x30100;
inline constexpr int32_t BG_COLLI_FRAME_KEY_LAST = 0x301FF;
inline constexpr int32_t BG_COLLI_UNIQUE_TRIES = 256;
inline constexpr int32_t BG_COLLI_FRAME_SETS_MAX = 256;
// Query type 11 also limits a query to the one-frame sets.
inline constexpr int32_t BG_COLLI_QUERY_FRAME_SETS = 11;

struct BgColliTriangle {
    KaVector corner[3];
    KaVector normal;
    int32_t bounds[6];  // minimum x, y, z, maximum x, y, z (coordinate x 0.5, truncated)
    int32_t attribute;
};

struct BgColliGroup {
    KaVector centre;
    float radius = 0.0f;
    std::vector<BgColliTriangle> triangles;
    int32_t alwaysTest = 0;
};

struct BgColliSet {
    std::vector<BgColliGroup*> groups;
    KaVector position;
    float radius = 0.0f;
    ColliHitListener* owner = nullptr;
    KaMatrix matrix;
    int32_t movable = 0;
    int32_t noBounds = 0;
};

// A start point and the vector to the end.
struct BgColliSegment {
    KaVector start;
    KaVector vector;
};

struct BgColliSphere {
    KaVector centre;
    float radius;
};

// Whether the query type accepts a triangle attribute.
bool BgColli_AttributeFilter(int32_t queryType, int32_t attribute);
// A coordinate's bound: x 0.5 truncated towards zero, held to the int32 range (NaN gives 0).
int32_t BgColli_Bound(float coordinate);

// Keys of static sets: (bank << 16) + item + k x 0x1000000 in wrapping 32-bit arithmetic.
int32_t BgColli_StaticKey(int32_t bank, int32_t item, int32_t k);
void BgColli_CreateSet(int32_t bank, int32_t item, const KaVector* position, int32_t angle, ColliHitListener* owner);
// The key made; the error trap when all 256 tries are taken.
int32_t BgColli_CreateSetUnique(int32_t bank, int32_t item, const KaVector* position, int32_t angle,
                                ColliHitListener* owner);
int32_t BgColli_CreateMovableSet(int32_t bank, int32_t item, const KaMatrix* matrix, ColliHitListener* owner);
// The key made; the error trap for the 257th set of a frame or fewer than 3 vertices.
int32_t BgColli_CreateFrameSet(const KaVector* vertices, int32_t count, int32_t attribute, ColliHitListener* owner);
void BgColli_BuildStrip(BgColliGroup* group, const KaVector* vertices, int32_t count, int32_t attribute);
void BgColli_SetMatrix(int32_t key, const KaMatrix* matrix);
void BgColli_DeleteSet(int32_t bank, int32_t item);
void BgColli_DeleteSetByKey(int32_t key);
void BgColli_DeleteMovableSet(int32_t key);
void BgColli_DeleteAll();
// Deletes every one-frame set and restarts their count.
void BgColli_DeleteFrameSets();

// Null for a missing key.
const BgColliSet* BgColli_FindSet(int32_t key);
ColliHitListener* BgColli_GetSetOwner(int32_t key);
int32_t BgColli_GetSetPosition(int32_t key, KaVector* out);
float BgColli_GetSetRadius(int32_t key);
int32_t BgColli_IsSetMovable(int32_t key);
int32_t BgColli_GetSetMatrix(int32_t key, KaMatrix* out);
int32_t BgColli_GetSetCount();

// 1 on a hit.
int32_t BgColli_RayTest(const BgColliSegment* segment, int32_t flip, int32_t queryType, int32_t cull);
// With out given the nearest hit is searched (its contact point goes to out), else the first
// hit ends the search.
int32_t BgColli_SphereTest(const BgColliSphere* sphere, const KaVector* end, int32_t flip, KaVector* out,
                           int32_t queryType, int32_t cull);
int32_t BgColli_GetGroundHeight(const KaVector* point, float* height, int32_t queryType);

void BgColli_GetHitPoint(KaVector* out);
void BgColli_GetHitNormal(KaVector* out);
void BgColli_GetContactPoint(KaVector* out);
float BgColli_GetHitFraction();
int32_t BgColli_GetHitAttribute();
ColliHitListener* BgColli_GetHitOwner();
