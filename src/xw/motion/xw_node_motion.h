// Node matrices: the local-matrix steps shared by every walk, the evaluation of a node motion for
// one node, visibility channels and the user-channel callback.
#pragma once

#include <cstdint>

#include "xw/math/xw_math_types.h"
#include "xw/motion/xw_motion_data.h"

struct XwNode;
struct XwObject;

// What a user channel (target 0xc0000) hands to the callback. value holds an integer (0x40000) or
// the bits of a float (0x80000); event keys report their own frame in place of the motion frame.
struct XwUserChannelEvent {
    int32_t node;
    float frame;
    uint32_t value;
    const XwMotion* motion;
    int32_t channel;
    uint32_t target;
    uint32_t keyWord;
    const XwObject* object;
};
using XwUserChannelCallback = void (*)(const XwUserChannelEvent* event);

void xwSetUserChannelCallback(XwUserChannelCallback callback);
XwUserChannelCallback xwGetUserChannelCallback();

// On entry m holds the parent's world matrix, on return the node's. Scans the motion's channels
// from the cursor and returns the cursor of the first channel of a later node (the cursor passed
// in when the list runs out). hidden (optional) receives the visibility channel's value.
int32_t xwEvalNodeMotion(XwMatrix* m, int32_t* hidden, const XwMatrix* base, const XwNode* node,
                         int32_t nodeIndex, const XwObject* object, const XwMotion* motion, int32_t cursor,
                         float frame);

// ORs 0x1 into the flags word of every node whose visibility channel is non-zero at the frame;
// channels of subjects outside the object's nodes are skipped.
void xwEvalVisibility(uint32_t* flags, const XwObject* object, const XwMotion* motion, float frame);

namespace xwnode {

// The values a node's channels produce, started from the node (or its rest values).
struct ChannelValues {
    XwVector3 translation;
    int32_t angles[3];
    XwQuaternion quat;
    XwVector3 scale;
    int32_t translationMark;
    int32_t rotationMark;  // 1 angles, 2 quaternion (OR-ed)
    int32_t scaleMark;
    int32_t hidden;
};

struct ScanOptions {
    bool clampAtEnd;  // the motion word's 0x20000 clamps channels at their last active frame
    bool visibility;  // visibility channels set the hidden value
};

// Starts the values from the node as a motion sees it: chain nodes start from zero angles; the
// marks are 1 unless the node's 0x1, 0x2, 0x4 flags say otherwise.
void StartValues(ChannelValues* v, const XwNode* node);
int32_t ScanChannels(ChannelValues* v, const XwObject* object, const XwMotion* motion, int32_t nodeIndex,
                     int32_t cursor, float frame, ScanOptions options);

// The local-matrix steps; m is the parent's world matrix on entry.
void ApplyTranslation(XwMatrix* m, uint32_t flags, const float t[3], const XwMatrix* base);
void ApplyOrientation(XwMatrix* m, uint32_t flags, const XwMatrix* base);
void ApplyRotation(XwMatrix* m, uint32_t flags, const int32_t angles[3]);
void ApplyScale(XwMatrix* m, const float s[3]);
// Translation unless 0x1, orientation, rotation by order unless 0x2, scale unless 0x4.
void LocalMatrix(XwMatrix* m, const XwNode* node, const XwMatrix* base);
// palette[index] = m (flag 0x8 unless alwaysBind) or m x inverse bind; nothing for index -1.
void WritePalette(XwMatrix* palette, const XwNode* node, const XwMatrix* m, bool alwaysBind);
// The quaternion of three angles in the node's rotation order.
void QuatFromAngles(XwQuaternion* q, uint32_t flags, const int32_t angles[3]);
// The bind matrix: the inverse of the node's inverse bind (by transposition with flag 0x80).
void BindMatrix(XwMatrix* out, const XwNode* node);
// The first child of node p with one of the flag bits, or -1.
int32_t ChildWith(const XwNode* nodes, int32_t p, uint32_t bits);
// m's 3x3 part replaced by src's.
void Copy3x3(XwMatrix* m, const XwMatrix* src);

}  // namespace xwnode
