#include "xw/motion/xw_material_motion.h"

#include <algorithm>
#include <cstring>

#include "framework/base/vo_debug.h"
#include "xw/motion/xw_motion_channels.h"
#include "xw/motion/xw_motion_data.h"
#include "xw/motion/xw_motion_keys.h"
#include "xw/motion/xw_motion_wrap.h"
#include "xw/object/xw_object.h"

namespace {

constexpr uint32_t kMatSkip = 0x100;
constexpr uint32_t kMatDiffuse = 0xE00;
constexpr uint32_t kMatAlpha = 0x1000;
constexpr uint32_t kMatSpecular = 0xE000;
constexpr uint32_t kMatShininess = 0x20000;
constexpr uint32_t kMatAmbient = 0x1C0000;
constexpr uint32_t kMatTextureIndex = 0x200000;
constexpr uint32_t kMatTextureParam = 0x400000;
constexpr uint32_t kMatUVOffset = 0x1800000;
constexpr uint32_t kMatUVOffsetU = 0x800000;
constexpr uint32_t kMatStageTargets = 0x1E00000;
constexpr uint32_t kMatDataBytes =
    XW_MATERIAL_BASE_SIZE + sizeof(XwMaterialColors) + sizeof(XwBlendState);  // 132

uint32_t MatKind(const XwMotionChannel& c) {
    return c.m_KeyWord & XW_KEY_KIND_MASK;
}

// The material index a channel addresses: the low 16 bits for texture-stage targets.
uint32_t MatSubject(const XwMotionChannel& c) {
    const auto word = static_cast<uint32_t>(c.m_Subject);
    return (c.m_Target & kMatStageTargets) ? (word & 0xFFFF) : word;
}

uint32_t MatStage(const XwMotionChannel& c) {
    return static_cast<uint32_t>(c.m_Subject) >> 16;
}

uint32_t MatFloatStride(uint32_t kind) {
    switch (kind) {
        case XW_KEY_LINEAR:
        case XW_KEY_CONSTANT:
            return sizeof(XwKeyFloat);
        case XW_KEY_BEZIER:
            return sizeof(XwKeyFloatBezier);
        case XW_KEY_HERMITE:
            return sizeof(XwKeyFloatHermite);
        default:
            return 0;
    }
}

uint32_t MatColorStride(uint32_t bits, uint32_t all, uint32_t kind) {
    if (bits != all) return MatFloatStride(kind);
    return (kind == XW_KEY_LINEAR || kind == XW_KEY_CONSTANT) ? sizeof(XwKeyVector) : 0;
}

int32_t MatStageCount(const XwMaterial* m) {
    return m->m_StageCount > 0 ? m->m_StageCount : 0;
}

bool MatHasUserProfile(const XwListEntry& e) {
    return (e.m_Kind & XW_MATERIAL_USER_PROFILE) != 0;
}

// Whether the copy holds material i of its own (animated materials of a copy, every material of a
// full copy). A material that is still the base's is never written: the base is shared.
XwMaterial* OwnMaterial(const XwObject* copy, const XwObject* base, int32_t i) {
    XwMaterial* mine = xwObjectMaterial(copy, i);
    const XwMaterial* theirs = xwObjectMaterial(base, i);
    if (mine == nullptr || theirs == nullptr || mine == theirs) return nullptr;
    return mine;
}

void MatRestore(XwMaterial* mine, const XwMaterial* theirs) {
    XwMaterialColors* c = mine->m_Colors.get();
    const XwMaterialColors* bc = theirs->m_Colors.get();
    if (c != nullptr && bc != nullptr && c != bc) std::memcpy(c, bc, sizeof *c);
    XwBlendState* b = mine->m_Blend.get();
    const XwBlendState* bb = theirs->m_Blend.get();
    if (b != nullptr && bb != nullptr && b != bb) std::memcpy(b, bb, sizeof *b);
    XwTextureStage* s = mine->m_Stages.get();
    const XwTextureStage* bs = theirs->m_Stages.get();
    const int32_t n = std::min(MatStageCount(mine), MatStageCount(theirs));
    if (s != nullptr && bs != nullptr && s != bs && n > 0) std::memcpy(s, bs, size_t(n) * sizeof *s);
}

// One of r, g, b (x, y, z bits) from float keys, or all three from vector keys.
void MatWriteColor(const XwMotionChannel& c, float frame, float rgb[3], uint32_t all, uint32_t r,
                   uint32_t g) {
    const uint32_t bits = c.m_Target & all;
    if (bits == all) {
        const auto* keys = static_cast<const XwKeyVector*>(xwChannelKeys(&c));
        if (keys == nullptr) return;
        XwVector3 v{rgb[0], rgb[1], rgb[2]};
        int32_t got = 0;
        if (MatKind(c) == XW_KEY_LINEAR) got = xwEvalVectorLinear(keys, c.m_KeyCount, frame, &v);
        if (MatKind(c) == XW_KEY_CONSTANT) got = xwEvalVectorConstant(keys, c.m_KeyCount, frame, &v);
        if (got) {
            rgb[0] = v.x;
            rgb[1] = v.y;
            rgb[2] = v.z;
        }
        return;
    }
    const int axis = (bits & r) ? 0 : (bits & g) ? 1 : 2;
    xwEvalFloatChannel(&c, frame, &rgb[axis]);
}

void MatWriteUVOffset(const XwMotionChannel& c, float frame, XwTextureStage* stage) {
    const uint32_t bits = c.m_Target & kMatUVOffset;
    if (bits == kMatUVOffset) {
        const void* keys = xwChannelKeys(&c);
        if (keys == nullptr) return;
        if (MatKind(c) == XW_KEY_LINEAR) {
            xwEvalTwoFloatsLinear(static_cast<const XwKeyTwoFloats*>(keys), c.m_KeyCount, frame,
                                  stage->m_UVOffset);
        } else if (MatKind(c) == XW_KEY_CONSTANT) {
            uint32_t words[2];
            if (xwEvalTwoWordsConstant(static_cast<const XwKeyTwoWords*>(keys), c.m_KeyCount, frame, words))
                std::memcpy(stage->m_UVOffset, words, sizeof words);
        }
    } else {
        xwEvalFloatChannel(&c, frame, &stage->m_UVOffset[(bits & kMatUVOffsetU) ? 0 : 1]);
    }
    stage->m_Flags &= ~XW_STAGE_NO_UV_OFFSET;
}

void MatApplyChannel(const XwMotionChannel& c, float frame, XwMaterial* m) {
    const uint32_t t = c.m_Target;
    XwMaterialColors* colors = m->m_Colors.get();
    if (t & kMatSkip) return;
    if (t & (kMatDiffuse | kMatAlpha | kMatSpecular | kMatShininess | kMatAmbient)) {
        if (colors == nullptr) return;
        if (t & kMatDiffuse) {
            MatWriteColor(c, frame, colors->m_Diffuse, kMatDiffuse, 0x200, 0x400);
        } else if (t & kMatAlpha) {
            xwEvalFloatChannel(&c, frame, &colors->m_Diffuse[3]);
        } else if (t & kMatSpecular) {
            MatWriteColor(c, frame, colors->m_Specular, kMatSpecular, 0x2000, 0x4000);
        } else if (t & kMatShininess) {
            xwEvalFloatChannel(&c, frame, &colors->m_Shininess);
        } else {
            MatWriteColor(c, frame, colors->m_Ambient, kMatAmbient, 0x40000, 0x80000);
        }
        return;
    }
    if (!(t & kMatStageTargets)) return;
    const uint32_t stageIndex = MatStage(c);
    XwTextureStage* stages = m->m_Stages.get();
    if (stages == nullptr || stageIndex >= uint32_t(MatStageCount(m))) return;
    XwTextureStage* stage = &stages[stageIndex];
    if (t & kMatTextureIndex) {
        // Flip-books switch on constant keys only.
        if (MatKind(c) != XW_KEY_CONSTANT) return;
        const auto* keys = static_cast<const XwKeyInt*>(xwChannelKeys(&c));
        int32_t index;
        if (keys != nullptr && xwEvalIntConstant(keys, c.m_KeyCount, frame, &index))
            stage->m_TextureIndex = index;
    } else if (t & kMatTextureParam) {
        xwEvalFloatChannel(&c, frame, &stage->m_Param);
    } else {
        MatWriteUVOffset(c, frame, stage);
    }
}

}  // namespace

uint32_t xwMaterialChannelKeyStride(const XwMotionChannel* c) {
    const uint32_t t = c->m_Target;
    const uint32_t kind = c->m_KeyWord & XW_KEY_KIND_MASK;
    if (t & kMatSkip) return 0;
    if (t & kMatDiffuse) return MatColorStride(t & kMatDiffuse, kMatDiffuse, kind);
    if (t & kMatAlpha) return MatFloatStride(kind);
    if (t & kMatSpecular) return MatColorStride(t & kMatSpecular, kMatSpecular, kind);
    if (t & kMatShininess) return MatFloatStride(kind);
    if (t & kMatAmbient) return MatColorStride(t & kMatAmbient, kMatAmbient, kind);
    if (t & kMatTextureIndex) return kind == XW_KEY_CONSTANT ? sizeof(XwKeyInt) : 0;
    if (t & kMatTextureParam) return MatFloatStride(kind);
    if (t & kMatUVOffset) {
        if ((t & kMatUVOffset) != kMatUVOffset) return MatFloatStride(kind);
        if (kind == XW_KEY_LINEAR) return sizeof(XwKeyTwoFloats);
        return kind == XW_KEY_CONSTANT ? sizeof(XwKeyTwoWords) : 0;
    }
    return 0;
}

int32_t xwIsMaterialAnimated(int32_t material, const XwMotion* motion) {
    if (motion == nullptr) return 0;
    const XwMotionChannel* channels = motion->m_Channels.get();
    for (int32_t i = 0; i < motion->m_ChannelCount; ++i)
        if (MatSubject(channels[i]) == static_cast<uint32_t>(material)) return 1;
    return 0;
}

int32_t xwGetAnimatedMaterialsSize(const XwObject* object, const XwMotion* motion) {
    if (object == nullptr) return 0;
    const int32_t n = object->m_MaterialCount > 0 ? object->m_MaterialCount : 0;
    uint64_t size = sizeof(XwObject) + uint64_t(n) * sizeof(XwListEntry);
    const XwListEntry* list = object->m_Materials.get();
    for (int32_t i = 0; i < n; ++i) {
        const XwMaterial* m = xwObjectMaterial(object, i);
        if (m == nullptr || (motion != nullptr && !xwIsMaterialAnimated(i, motion))) continue;
        size += kMatDataBytes + (MatHasUserProfile(list[i]) ? 4 : 0) +
                uint64_t(MatStageCount(m)) * sizeof(XwTextureStage);
    }
    return size <= INT32_MAX ? int32_t(size) : 0;
}

void xwCopyAnimatedMaterials(void* destination, const XwObject* object, const XwMotion* motion) {
    if (destination == nullptr || object == nullptr) return;
    auto* copy = static_cast<XwObject*>(destination);
    std::memcpy(copy, object, sizeof(XwObject));
    const int32_t n = object->m_MaterialCount > 0 ? object->m_MaterialCount : 0;
    auto* list = reinterpret_cast<XwListEntry*>(copy + 1);
    if (!copy->m_Materials.trySet(list)) {
        VoPrintf("xwCopyAnimatedMaterials: the destination lies outside the arena\n");
        copy->m_Materials = object->m_Materials;
        return;
    }
    const XwListEntry* source = object->m_Materials.get();
    uint8_t* cursor = reinterpret_cast<uint8_t*>(list + n);
    for (int32_t i = 0; i < n; ++i) {
        list[i] = source[i];
        const XwMaterial* m = xwObjectMaterial(object, i);
        if (m == nullptr || (motion != nullptr && !xwIsMaterialAnimated(i, motion))) continue;
        auto* material = reinterpret_cast<XwMaterial*>(cursor);
        const uint32_t dataBytes = XW_MATERIAL_BASE_SIZE + (MatHasUserProfile(source[i]) ? 4 : 0);
        std::memcpy(material, m, dataBytes);
        cursor += dataBytes;
        auto* colors = reinterpret_cast<XwMaterialColors*>(cursor);
        if (m->m_Colors.get() != nullptr) std::memcpy(colors, m->m_Colors.get(), sizeof *colors);
        material->m_Colors.set(m->m_Colors.get() != nullptr ? colors : nullptr);
        cursor += sizeof(XwMaterialColors);
        auto* blend = reinterpret_cast<XwBlendState*>(cursor);
        if (m->m_Blend.get() != nullptr) std::memcpy(blend, m->m_Blend.get(), sizeof *blend);
        material->m_Blend.set(m->m_Blend.get() != nullptr ? blend : nullptr);
        cursor += sizeof(XwBlendState);
        const int32_t stages = MatStageCount(m);
        auto* stage = reinterpret_cast<XwTextureStage*>(cursor);
        if (stages > 0 && m->m_Stages.get() != nullptr) {
            std::memcpy(stage, m->m_Stages.get(), size_t(stages) * sizeof *stage);
            material->m_Stages.set(stage);
        }
        cursor += size_t(stages) * sizeof(XwTextureStage);
        list[i].m_Item.set(reinterpret_cast<XwListItem*>(material));
    }
}

void xwApplyMaterialMotion(XwObject* copy, const XwObject* base, const XwMotion* motion, float frame) {
    if (copy == nullptr || base == nullptr || motion == nullptr || !(motion->m_Word & XW_MOTION_MATERIAL))
        return;
    float local;
    if (!xwWrapMotionFrame(&local, motion->m_Word, motion->m_Start, motion->m_End, frame)) return;
    const int32_t n = std::min(copy->m_MaterialCount, base->m_MaterialCount);
    for (int32_t j = 0; j < n; ++j) {
        if (!xwIsMaterialAnimated(j, motion)) continue;
        if (XwMaterial* mine = OwnMaterial(copy, base, j)) MatRestore(mine, xwObjectMaterial(base, j));
    }
    const bool clampAtEnd = (motion->m_Word & XW_MOTION_CLAMP_AT_END) != 0;
    const XwMotionChannel* channels = motion->m_Channels.get();
    int32_t cursor = 0;
    for (int32_t j = 0; j < n && cursor < motion->m_ChannelCount; ++j) {
        XwMaterial* material = OwnMaterial(copy, base, j);
        for (; cursor < motion->m_ChannelCount; ++cursor) {
            const XwMotionChannel& c = channels[cursor];
            const uint32_t subject = MatSubject(c);
            if (subject > static_cast<uint32_t>(j)) break;
            if (subject < static_cast<uint32_t>(j) || material == nullptr) continue;
            if (!(c.m_First <= local && local <= c.m_Last)) continue;
            const uint32_t wrap = (clampAtEnd && local == c.m_Last) ? XW_WRAP_CLAMP : c.m_KeyWord;
            float channelFrame;
            if (!xwWrapMotionFrame(&channelFrame, wrap, c.m_WrapStart, c.m_WrapEnd, local)) continue;
            MatApplyChannel(c, channelFrame, material);
        }
    }
}
