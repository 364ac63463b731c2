// The draw record a 3D object queues per draw (frame memory): a copy of the object's draw block,
// then what the model-entry draw reads. One chain per draw-list entry.
#pragma once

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

struct KaObjectDrawBlock {
    int32_t word1023;
    KaModel* model;
    KaTexture* texture;
    KaMotion* motion;
    float frame;
    int32_t textureIndex;  // -1 none
    KaMorph* morph;
    KaMorphMotion* morphMotion;
    float morphFrame;
    KaMotion* second;      // blended in for one queued draw
    float secondFrame;
    float blendWeight;     // 0..1
    float userU[KA_OBJECT_USER_SLOTS];
    float userV[KA_OBJECT_USER_SLOTS];
    KaPoseResult* poseWork;
    KaNodeBinding* bindings;
    XwObjectInstance* instance;
    int32_t sharedData;
};

struct KaModelDrawEntry {
    KaObjectDrawBlock block;
    KaModelDrawEntry* next;
    KaModelDrawEntry* parent;
    int32_t modeValue;
    KaPoseResult* poseResult;
    KaMotion* const* instanceMotions;
    const float* instanceFrames;
    const KaMatrix* instanceMatrices;
    int32_t instanceCount;
    const KaMatrix* prePosed;
    void* userData;
    int32_t userDataSize;
    // Written only for a mode value other than 0; last, so that a record without one leaves the
    // line it would start (one a draw, in frame memory) untouched.
    KaMatrix modeMatrix;
};
