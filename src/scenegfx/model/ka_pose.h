// Pose blocks of posed objects and the routines that fill them: a pose result (node matrices,
// palette, node flags and the object's 16-bit node flags) and a pose array (one 48-byte node
// pose per node), computed from the rest pose, a motion or a blend of two motions.
#pragma once

#include <cstdint>

#include "framework/memory/ptr32.h"
#include "xw/math/xw_math_types.h"

class KaModel;
class KaMotion;
struct XwNodePose;
struct XwObject;

// One block in the arena: this 24-byte header, then N node matrices, P palette matrices, N flag
// words and N 16-bit flags.
struct KaPoseResult {
    int32_t nodeCount;
    int32_t paletteCount;
    Ptr32<XwMatrix> nodeMatrices;
    Ptr32<XwMatrix> palette;
    Ptr32<uint32_t> nodeFlags;
    Ptr32<uint16_t> nodeFlagCopies;
};
static_assert(sizeof(KaPoseResult) == 24);

// One block in the arena: the count, the poses from byte 16, then N 16-bit node flags.
struct KaPoseArray {
    int32_t nodeCount;
    Ptr32<XwNodePose> poses;
    Ptr32<uint16_t> nodeFlags;
};
static_assert(sizeof(KaPoseArray) == 12);

// Per node of a posed object: flag 0x40000 (or 0x80000) asks for the override callback.
struct KaNodeBinding {
    uint32_t flags;
    void* record;
};
inline constexpr uint32_t KA_BINDING_OVERRIDE = 0x40000;
inline constexpr uint32_t KA_BINDING_CALLBACK_BITS = 0xC0000;

using KaNodeOverrideCallback = void (*)(int32_t node, XwMatrix* matrix, void* record);

// (64P + 70N + 39) AND NOT 15 and (50N + 31) AND NOT 15, computed in 64 bits; 0 for a model
// without object or counts that do not fit a block.
int32_t KaPoseResultGetSize(const KaModel* model);
int32_t KaPoseArrayGetSize(const KaModel* model);
void KaPoseResultInit(void* block, const KaModel* model);
void KaPoseArrayInit(void* block, const KaModel* model);
int32_t KaPoseResultSetMatrices(KaPoseResult* result, int32_t first, const XwMatrix* matrices, int32_t n);

// Node matrix index, or null outside [0, N). Reports (3, 119) on every call, like the two
// blends from given poses.
XwMatrix* KaPoseResultGetMatrix(KaPoseResult* result, int32_t index);
// Reports (3, 119); the motion's poses at the frame blended from `other` by (1 - weight), then
// the node matrices without bindings or callback. 1.
int32_t KaPoseResultBlendPoses(KaPoseResult* result, const KaModel* model, const KaPoseArray* other,
                               const KaMotion* motion, float frame, float weight);

int32_t KaPoseResultFromRest(KaPoseResult* result, const KaModel* model, const KaNodeBinding* bindings);
int32_t KaPoseResultFromMotion(KaPoseResult* result, const KaModel* model, const KaMotion* motion, float frame,
                               const KaNodeBinding* bindings);
// Poses of motion 1 blended towards those of motion 2 by (1 - weight).
int32_t KaPoseResultFromBlend(KaPoseResult* result, const KaModel* model, const KaMotion* motion1, float frame1,
                              const KaMotion* motion2, float frame2, float weight, const KaNodeBinding* bindings);
int32_t KaPoseResultFromPoses(KaPoseResult* result, const KaModel* model, const KaPoseArray* poses,
                              const KaNodeBinding* bindings);

int32_t KaPoseArrayFromRest(KaPoseArray* out, const KaModel* model);
int32_t KaPoseArrayFromMotion(KaPoseArray* out, const KaModel* model, const KaMotion* motion, float frame);
// Mode 0 replace, 1 replace with translations relative to the rest, 2 additive.
int32_t KaPoseArrayApplyMotion(KaPoseArray* out, const KaPoseArray* source, const KaModel* model,
                               const KaMotion* motion, float frame, int32_t mode);
int32_t KaPoseArrayFromBlend(KaPoseArray* out, const KaModel* model, const KaMotion* motion1, float frame1,
                             const KaMotion* motion2, float frame2, float weight);

// Reports (3, 119); out = other's poses blended towards the motion's at the frame by (1 - weight).
int32_t KaPoseArrayBlendMotion(KaPoseArray* out, const KaPoseArray* other, const KaModel* model,
                               const KaMotion* motion, float frame, float weight);

// Every node's world matrix from poses (base null = identity); bound nodes get the callback.
void KaPoseBuildNodeMatrices(XwMatrix* nodeMatrices, const XwObject* object, const XwNodePose* poses,
                             const XwMatrix* base, const KaNodeBinding* bindings);
// Null keeps the current callback; 1.
int32_t KaSetNodeOverrideCallback(KaNodeOverrideCallback callback);
KaNodeOverrideCallback KaGetNodeOverrideCallback();
