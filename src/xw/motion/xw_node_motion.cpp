#include "xw/motion/xw_node_motion.h"

#include <cstring>

#include "xw/cull/xw_cull.h"
#include "xw/math/xw_matrix.h"
#include "xw/math/xw_quat.h"
#include "xw/motion/xw_motion_channels.h"
#include "xw/motion/xw_motion_keys.h"
#include "xw/motion/xw_motion_wrap.h"
#include "xw/motion/xw_node_flags.h"
#include "xw/object/xw_object.h"

namespace {

XwUserChannelCallback g_userCallback = nullptr;

// Target bits that a channel's dispatch tests before visibility.
constexpr uint32_t kEarlierTargets =
    XW_TARGET_ROTATION_MASK | XW_TARGET_TRANSLATION_MASK | XW_TARGET_SCALE_MASK | XW_TARGET_USER_MASK;

uint32_t FloatBits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

void CallEventKeys(const XwUserChannelEvent& base, const XwKeyInt* keys, uint32_t count, float frame) {
    const float w = xwGetEventWindow();
    const uint32_t lo = xwFindKey(keys, sizeof(XwKeyInt), count, frame);
    XwUserChannelEvent e = base;
    if (w > 0.0f) {
        for (int64_t i = lo; i >= 0 && keys[i].frame <= frame && frame < keys[i].frame + w; --i) {
            e.value = static_cast<uint32_t>(keys[i].value);
            e.frame = keys[i].frame;
            g_userCallback(&e);
        }
    } else if (w < 0.0f) {
        uint32_t i = keys[lo].frame >= frame ? lo : lo + 1;
        for (; i < count && frame > keys[i].frame + w; ++i) {
            e.value = static_cast<uint32_t>(keys[i].value);
            e.frame = keys[i].frame;
            g_userCallback(&e);
        }
    }
}

void UserChannel(const XwMotionChannel& c, int32_t index, int32_t node, float motionFrame, float local,
                 const XwMotion* motion, const XwObject* object) {
    if (!g_userCallback) return;
    const void* keys = xwChannelKeys(&c);
    if (!keys) return;
    XwUserChannelEvent e{node, motionFrame, 0, motion, index, c.m_Target, c.m_KeyWord, object};
    const uint32_t kind = c.m_KeyWord & XW_KEY_KIND_MASK;
    if (c.m_Target & XW_TARGET_USER_INT) {
        if (kind == XW_KEY_EVENTS) {
            CallEventKeys(e, static_cast<const XwKeyInt*>(keys), c.m_KeyCount, local);
            return;
        }
        int32_t v = 0;
        if (kind == XW_KEY_LINEAR) {
            xwEvalUIntLinear(static_cast<const XwKeyUInt*>(keys), c.m_KeyCount, local, &e.value);
        } else if (kind == XW_KEY_CONSTANT) {
            xwEvalIntConstant(static_cast<const XwKeyInt*>(keys), c.m_KeyCount, local, &v);
            e.value = static_cast<uint32_t>(v);
        } else {
            return;
        }
    } else {
        float f;
        if (!xwEvalFloatChannel(&c, local, &f)) return;
        e.value = FloatBits(f);
    }
    g_userCallback(&e);
}

int32_t VisibilityValue(const XwMotionChannel& c, float local) {
    const auto* keys = static_cast<const XwKeyVisibility*>(xwChannelKeys(&c));
    int32_t v = 0;
    if ((c.m_KeyWord & XW_KEY_KIND_MASK) != XW_KEY_CONSTANT || !keys) return 0;
    xwEvalVisibilityConstant(keys, c.m_KeyCount, local, &v);
    return v;
}

// The channel's local frame, or false when it does not apply at the motion frame.
bool ChannelFrame(const XwMotionChannel& c, float frame, bool clampAtEnd, float* local) {
    if (c.m_Target == 0 || !(c.m_First <= frame && frame <= c.m_Last)) return false;
    const uint32_t wrap = (clampAtEnd && frame == c.m_Last) ? XW_WRAP_CLAMP : c.m_KeyWord;
    return xwWrapMotionFrame(local, wrap, c.m_WrapStart, c.m_WrapEnd, frame) != 0;
}

}  // namespace

void xwSetUserChannelCallback(XwUserChannelCallback callback) {
    g_userCallback = callback;
}
XwUserChannelCallback xwGetUserChannelCallback() {
    return g_userCallback;
}

namespace xwnode {

void StartValues(ChannelValues* v, const XwNode* node) {
    const uint32_t f = node->m_Flags;
    v->translation = {node->m_Translation[0], node->m_Translation[1], node->m_Translation[2]};
    v->scale = {node->m_Scale[0], node->m_Scale[1], node->m_Scale[2]};
    const bool zero = f & XW_NODE_CHAIN_ANGLES;
    for (int i = 0; i < 3; ++i) v->angles[i] = zero ? 0 : node->m_Rotation[i];
    xwQuatIdentity(&v->quat);
    v->translationMark = (f & XW_NODE_NO_TRANSLATION) ? 0 : 1;
    v->rotationMark = (f & XW_NODE_NO_ROTATION) ? 0 : 1;
    v->scaleMark = (f & XW_NODE_NO_SCALE) ? 0 : 1;
    v->hidden = 0;
}

int32_t ScanChannels(ChannelValues* v, const XwObject* object, const XwMotion* motion, int32_t nodeIndex,
                     int32_t cursor, float frame, ScanOptions options) {
    const XwMotionChannel* channels = motion->m_Channels.get();
    const uint32_t order = object->m_Nodes.get()[nodeIndex].m_Flags & XW_NODE_ORDER_MASK;
    for (int32_t i = cursor < 0 ? 0 : cursor; i < motion->m_ChannelCount; ++i) {
        const XwMotionChannel& c = channels[i];
        if (c.m_Subject > nodeIndex) return i;
        float local;
        if (c.m_Subject < nodeIndex || !ChannelFrame(c, frame, options.clampAtEnd, &local)) continue;
        const uint32_t t = c.m_Target;
        if (t & XW_TARGET_ROTATION_MASK) {
            v->rotationMark |= xwEvalRotationChannel(&c, local, v->angles, &v->quat, order);
        } else if (t & XW_TARGET_TRANSLATION_MASK) {
            v->translationMark |= xwEvalTranslationChannel(&c, local, &v->translation);
        } else if (t & XW_TARGET_SCALE_MASK) {
            v->scaleMark |= xwEvalScaleChannel(&c, local, &v->scale);
        } else if (t & XW_TARGET_USER_MASK) {
            UserChannel(c, i, nodeIndex, frame, local, motion, object);
        } else if ((t & XW_TARGET_VISIBILITY) && options.visibility) {
            v->hidden = VisibilityValue(c, local);
        }
    }
    return cursor;
}

void ApplyTranslation(XwMatrix* m, uint32_t flags, const float t[3], const XwMatrix* base) {
    if (flags & XW_NODE_BASE_TRANSLATION) {
        const float* b = base->m;
        for (int r = 0; r < 4; ++r)
            m->m[12 + r] = b[r] * t[0] + b[4 + r] * t[1] + b[8 + r] * t[2] + b[12 + r];
    } else {
        xwMatrixTranslate(m, m, t[0], t[1], t[2]);
    }
}

void Copy3x3(XwMatrix* m, const XwMatrix* src) {
    for (int axis = 0; axis < 3; ++axis) {
        for (int i = 0; i < 3; ++i) m->m[4 * axis + i] = src->m[4 * axis + i];
    }
}

void ApplyOrientation(XwMatrix* m, uint32_t flags, const XwMatrix* base) {
    if (flags & XW_NODE_BASE_ORIENTATION) {
        Copy3x3(m, base);
        return;
    }
    const uint32_t renorm[3] = {XW_NODE_RENORM_X, XW_NODE_RENORM_Y, XW_NODE_RENORM_Z};
    for (int axis = 0; axis < 3; ++axis) {
        if (!(flags & renorm[axis])) continue;
        float* a = &m->m[4 * axis];
        const float k = xwRsqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
        a[0] *= k, a[1] *= k, a[2] *= k;
    }
}

void ApplyRotation(XwMatrix* m, uint32_t flags, const int32_t angles[3]) {
    switch (flags & XW_NODE_ORDER_MASK) {
        case XW_NODE_ORDER_YZX:
            xwMatrixApplyYZX(m, m, angles[0], angles[1], angles[2]);
            break;
        case XW_NODE_ORDER_YXZ:
            xwMatrixApplyYXZ(m, m, angles[0], angles[1], angles[2]);
            break;
        default:
            xwMatrixApplyZYX(m, m, angles[0], angles[1], angles[2]);
            break;
    }
}

void ApplyScale(XwMatrix* m, const float s[3]) {
    xwMatrixScale(m, m, s[0], s[1], s[2]);
}

void LocalMatrix(XwMatrix* m, const XwNode* node, const XwMatrix* base) {
    const uint32_t f = node->m_Flags;
    if (!(f & XW_NODE_NO_TRANSLATION)) ApplyTranslation(m, f, node->m_Translation, base);
    ApplyOrientation(m, f, base);
    if (!(f & XW_NODE_NO_ROTATION)) ApplyRotation(m, f, node->m_Rotation);
    if (!(f & XW_NODE_NO_SCALE)) ApplyScale(m, node->m_Scale);
}

void WritePalette(XwMatrix* palette, const XwNode* node, const XwMatrix* m, bool alwaysBind) {
    if (!palette || node->m_PaletteIndex < 0) return;
    XwMatrix* entry = &palette[node->m_PaletteIndex];
    if (!alwaysBind && (node->m_Flags & XW_NODE_BIND_IDENTITY)) {
        *entry = *m;
    } else {
        XwMatrix bind;
        std::memcpy(bind.m, node->m_InverseBind, sizeof bind.m);
        xwMatrixMultiply(entry, m, &bind);
    }
}

int32_t ChildWith(const XwNode* nodes, int32_t p, uint32_t bits) {
    for (int32_t c = nodes[p].m_Child; c >= 0; c = nodes[c].m_Sibling) {
        if (nodes[c].m_Flags & bits) return c;
    }
    return -1;
}

void BindMatrix(XwMatrix* out, const XwNode* node) {
    XwMatrix inverseBind;
    std::memcpy(inverseBind.m, node->m_InverseBind, sizeof inverseBind.m);
    xwMatrixIdentity(out);
    if (node->m_Flags & XW_NODE_BIND_RIGID) {
        xwMatrixInverseRigid(out, &inverseBind);
    } else {
        xwMatrixInverse(out, &inverseBind);
    }
}

void QuatFromAngles(XwQuaternion* q, uint32_t flags, const int32_t angles[3]) {
    switch (flags & XW_NODE_ORDER_MASK) {
        case XW_NODE_ORDER_YZX:
            xwQuatFromEulerYZX(q, angles[0], angles[1], angles[2]);
            break;
        case XW_NODE_ORDER_YXZ:
            xwQuatFromEulerYXZ(q, angles[0], angles[1], angles[2]);
            break;
        default:
            xwQuatFromEuler(q, angles[0], angles[1], angles[2]);
            break;
    }
}

}  // namespace xwnode

int32_t xwEvalNodeMotion(XwMatrix* m, int32_t* hidden, const XwMatrix* base, const XwNode* node,
                         int32_t nodeIndex, const XwObject* object, const XwMotion* motion, int32_t cursor,
                         float frame) {
    xwnode::ChannelValues v;
    xwnode::StartValues(&v, node);
    const bool clamp = motion->m_Word & XW_MOTION_CLAMP_AT_END;
    const int32_t next = xwnode::ScanChannels(&v, object, motion, nodeIndex, cursor, frame, {clamp, true});
    const uint32_t f = node->m_Flags;
    const float t[3] = {v.translation.x, v.translation.y, v.translation.z};
    const float s[3] = {v.scale.x, v.scale.y, v.scale.z};
    if (v.translationMark == 1) xwnode::ApplyTranslation(m, f, t, base);
    xwnode::ApplyOrientation(m, f, base);
    if (v.rotationMark == 1) {
        xwnode::ApplyRotation(m, f, v.angles);
    } else if (v.rotationMark & 2) {
        xwMatrixMultiplyQuaternion(m, m, &v.quat);
    }
    if (v.scaleMark == 1) xwnode::ApplyScale(m, s);
    if (hidden) *hidden = v.hidden;
    return next;
}

void xwEvalVisibility(uint32_t* flags, const XwObject* object, const XwMotion* motion, float frame) {
    if (!(motion->m_Word & XW_MOTION_NODE)) return;
    float sampled;
    if (!xwWrapMotionFrame(&sampled, motion->m_Word, motion->m_Start, motion->m_End, frame)) return;
    const bool clamp = motion->m_Word & XW_MOTION_CLAMP_AT_END;
    const XwMotionChannel* channels = motion->m_Channels.get();
    for (int32_t i = 0; i < motion->m_ChannelCount; ++i) {
        const XwMotionChannel& c = channels[i];
        float local;
        if (!(c.m_Target & XW_TARGET_VISIBILITY) || (c.m_Target & kEarlierTargets)) continue;
        // A subject outside the node array has no flags word.
        if (c.m_Subject < 0 || c.m_Subject >= object->m_NodeCount) continue;
        if (!ChannelFrame(c, sampled, clamp, &local)) continue;
        if (VisibilityValue(c, local)) flags[c.m_Subject] |= XW_NODE_HIDDEN;
    }
}
