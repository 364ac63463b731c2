// The draw record a 3D object queues per draw (frame memory): a copy of the object's draw block,
// then what the model-entry draw reads. One chain per draw-list entry.
#pragma once

#include <cstddef>
#include <cstdint>

#include "scenegfx/math/ka_math_types.h"

class KaModel;
class KaMotion;
class KaTexture;
class KaMorph;
class KaMorphMotion;
struct KaNodeBinding;
struct KaPoseResult;
struct XwObjectInstance;

inline constexpr int32_t KA_OBJECT_USER_SLOTS = 20;

// The object's fields every draw record copies. Pointers first and the 32-bit fields packed
// after them, so that a record's copy and the rest of the record fill three lines.
struct KaObjectDrawBlock {
    KaModel* model;
    KaTexture* texture;
    KaMotion* motion;
    KaMorph* morph;
    KaMorphMotion* morphMotion;
    KaMotion* second;      // blended in for one queued draw
    KaPoseResult* poseWork;
    KaNodeBinding* bindings;
    XwObjectInstance* instance;
    float frame;
    int32_t textureIndex;  // -1 none
    float morphFrame;
    float secondFrame;
    float blendWeight;     // 0..1
    int32_t sharedData;
    int32_t word1023;
};

// The u and v offsets of the twenty texture slots.
struct KaObjectUserValues {
    float u[KA_OBJECT_USER_SLOTS];
    float v[KA_OBJECT_USER_SLOTS];
};

struct KaModelDrawEntry {
    KaObjectDrawBlock block;
    KaModelDrawEntry* next;
    KaModelDrawEntry* parent;
    KaPoseResult* poseResult;
    KaMotion* const* instanceMotions;
    const float* instanceFrames;
    const KaMatrix* instanceMatrices;
    const KaMatrix* prePosed;
    void* userData;
    // A frame-memory copy of the object's user values; null while all of them are zero (most
    // objects never set one), so that the record does not carry their 160 bytes.
    const KaObjectUserValues* userValues;
    int32_t modeValue;
    int32_t instanceCount;
    int32_t userDataSize;
    // Written only for a mode value other than 0; last and on a line of its own, so that a record
    // without one writes three lines of frame memory.
    alignas(64) KaMatrix modeMatrix;
};
static_assert(offsetof(KaModelDrawEntry, modeMatrix) == 192 && sizeof(KaModelDrawEntry) == 256);
