// Material motions on hand-built objects: the animated-material copy, each channel target, the
// scan over materials and stages, the restore, and the wrap rules.
#include "xw/motion/xw_material_motion.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "arena_buffer.h"
#include "xw/motion/xw_motion_check.h"
#include "xw/object/xw_object.h"

namespace {

using xwtest::ArenaBuffer;

// Three standard materials: 0 with two stages (the second flagged "no UV offset"), 1 and 2 with
// one stage each; 2 carries the user-profile word. Colours start at 0.25, shininess 2.
struct MatObject {
    explicit MatObject(ArenaBuffer& a) {
        object = a.Reserve<XwObject>(1);
        *object = XwObject{};
        auto* list = a.Reserve<XwListEntry>(3);
        auto* filter = a.Reserve<XwFilterBlock>(1);
        const int32_t stages[3] = {2, 1, 1};
        for (int i = 0; i < 3; ++i) {
            auto* m = a.Reserve<XwMaterial>(1);
            *m = XwMaterial{};
            auto* c = a.Reserve<XwMaterialColors>(1);
            *c = XwMaterialColors{};
            for (int k = 0; k < 4; ++k) c->m_Ambient[k] = c->m_Diffuse[k] = c->m_Specular[k] = 0.25f;
            c->m_Shininess = 2.0f;
            auto* b = a.Reserve<XwBlendState>(1);
            *b = XwBlendState{};
            auto* s = a.Reserve<XwTextureStage>(size_t(stages[i]));
            for (int k = 0; k < stages[i]; ++k) {
                s[k] = XwTextureStage{};
                s[k].m_TextureIndex = 1;
                s[k].m_Filter.set(filter);
            }
            if (i == 0) s[1].m_Flags = XW_STAGE_NO_UV_OFFSET;
            m->m_Colors.set(c);
            m->m_Blend.set(b);
            m->m_StageCount = stages[i];
            m->m_Stages.set(s);
            m->m_UserProfile = 0x55;
            list[i].m_Kind = XW_MATERIAL_STANDARD | (i == 2 ? XW_MATERIAL_USER_PROFILE : 0);
            list[i].m_Item.set(reinterpret_cast<XwListItem*>(m));
        }
        object->m_MaterialCount = 3;
        object->m_Materials.set(list);
    }
    XwObject* object;
};

struct ChannelSpec {
    uint32_t target;
    uint32_t kind;
    uint32_t subject;
    const void* keys;
    uint32_t count;
    float first = 0.0f;
    float last = 100.0f;
};

XwMotion* MatMotion(ArenaBuffer& a, const std::vector<ChannelSpec>& specs,
                    uint32_t word = XW_MOTION_MATERIAL | 0x40) {
    auto* m = a.Reserve<XwMotion>(1);
    auto* channels = a.Reserve<XwMotionChannel>(specs.size());
    for (size_t i = 0; i < specs.size(); ++i) {
        XwMotionChannel c{};
        c.m_Target = specs[i].target;
        c.m_KeyWord = specs[i].kind | XW_WRAP_CLAMP;
        c.m_Subject = int32_t(specs[i].subject);
        c.m_First = specs[i].first;
        c.m_Last = specs[i].last;
        c.m_WrapEnd = 100.0f;
        c.m_KeyCount = specs[i].count;
        c.m_Keys.set(static_cast<uint8_t*>(const_cast<void*>(specs[i].keys)));
        channels[i] = c;
    }
    *m = XwMotion{word, 0.0f, 10.0f, int32_t(specs.size()), Ptr32<XwMotionChannel>(channels)};
    return m;
}

// A copy of every material of the object (the form with no motion).
XwObject* CopyAll(ArenaBuffer& a, const XwObject* object) {
    auto* copy = a.Reserve<uint8_t>(size_t(xwGetAnimatedMaterialsSize(object, nullptr)));
    xwCopyAnimatedMaterials(copy, object, nullptr);
    return reinterpret_cast<XwObject*>(copy);
}

TEST(MaterialMotion, CopyOwnsOnlyTheAnimatedMaterials) {
    ArenaBuffer a;
    MatObject base(a);
    const auto* keys = a.Add<XwKeyFloat>({{0.0f, 0.0f}});
    XwMotion* motion = MatMotion(a, {{0x200, XW_KEY_LINEAR, 2, keys, 1}});
    EXPECT_EQ(xwGetAnimatedMaterialsSize(base.object, motion), 88 + 24 + 132 + 4 + 64);
    EXPECT_EQ(xwGetAnimatedMaterialsSize(base.object, nullptr), 88 + 24 + 3 * 132 + 4 + 4 * 64);
    const int32_t size = xwGetAnimatedMaterialsSize(base.object, motion);
    auto* bytes = a.Reserve<uint8_t>(size_t(size) + 16);
    std::memset(bytes, 0xCD, size_t(size) + 16);
    xwCopyAnimatedMaterials(bytes, base.object, motion);
    EXPECT_EQ(bytes[size], 0xCD) << "nothing written past the size";
    auto* copy = reinterpret_cast<XwObject*>(bytes);
    EXPECT_EQ(xwObjectMaterial(copy, 0), xwObjectMaterial(base.object, 0));
    EXPECT_EQ(xwObjectMaterial(copy, 1), xwObjectMaterial(base.object, 1));
    const XwMaterial* own = xwObjectMaterial(copy, 2);
    const XwMaterial* theirs = xwObjectMaterial(base.object, 2);
    ASSERT_NE(own, theirs);
    EXPECT_NE(own->m_Colors.get(), theirs->m_Colors.get());
    EXPECT_NE(own->m_Blend.get(), theirs->m_Blend.get());
    EXPECT_NE(own->m_Stages.get(), theirs->m_Stages.get());
    EXPECT_EQ(own->m_Stages.get()[0].m_Filter.get(), theirs->m_Stages.get()[0].m_Filter.get())
        << "filters stay shared";
    EXPECT_EQ(own->m_UserProfile, 0x55u);
    EXPECT_EQ(xwIsMaterialAnimated(2, motion), 1);
    EXPECT_EQ(xwIsMaterialAnimated(1, motion), 0);
}

enum class MatField {
    DiffuseR,
    DiffuseG,
    DiffuseB,
    Alpha,
    SpecularG,
    Shininess,
    AmbientB,
    Param,
    U,
    V,
    TextureIndex
};

float MatRead(const XwMaterial* m, MatField f) {
    const XwMaterialColors* c = m->m_Colors.get();
    const XwTextureStage* s = m->m_Stages.get();
    switch (f) {
        case MatField::DiffuseR:
            return c->m_Diffuse[0];
        case MatField::DiffuseG:
            return c->m_Diffuse[1];
        case MatField::DiffuseB:
            return c->m_Diffuse[2];
        case MatField::Alpha:
            return c->m_Diffuse[3];
        case MatField::SpecularG:
            return c->m_Specular[1];
        case MatField::Shininess:
            return c->m_Shininess;
        case MatField::AmbientB:
            return c->m_Ambient[2];
        case MatField::Param:
            return s->m_Param;
        case MatField::U:
            return s->m_UVOffset[0];
        case MatField::V:
            return s->m_UVOffset[1];
        case MatField::TextureIndex:
            return float(s->m_TextureIndex);
    }
    return 0.0f;
}

TEST(MaterialMotion, EachTargetWritesItsField) {
    ArenaBuffer a;
    const auto* floats = a.Add<XwKeyFloat>({{0.0f, 0.0f}, {10.0f, 10.0f}});
    const auto* vectors = a.Add<XwKeyVector>({{0.0f, 0, 0, 0}, {10.0f, 10, 20, 30}});
    const auto* pairs = a.Add<XwKeyTwoFloats>({{0.0f, 0, 0}, {10.0f, 10, 20}});
    const float quarter = 0.25f, half = 0.5f;
    uint32_t qw, hw;
    std::memcpy(&qw, &quarter, 4);
    std::memcpy(&hw, &half, 4);
    const auto* words = a.Add<XwKeyTwoWords>({{0.0f, qw, hw}, {10.0f, 0, 0}});
    const auto* ints = a.Add<XwKeyInt>({{0.0f, 3}, {4.0f, 7}, {9.0f, 2}});
    const struct {
        uint32_t target, kind;
        const void* keys;
        std::vector<std::pair<MatField, float>> expect;
    } cases[] = {
        {0x200, XW_KEY_LINEAR, floats, {{MatField::DiffuseR, 5}, {MatField::DiffuseG, 0.25f}}},
        {0x400, XW_KEY_LINEAR, floats, {{MatField::DiffuseG, 5}, {MatField::DiffuseR, 0.25f}}},
        {0xE00,
         XW_KEY_LINEAR,
         vectors,
         {{MatField::DiffuseR, 5}, {MatField::DiffuseG, 10}, {MatField::DiffuseB, 15}}},
        {0xE00, XW_KEY_HERMITE, vectors, {{MatField::DiffuseR, 0.25f}}},
        {0x1000, XW_KEY_CONSTANT, floats, {{MatField::Alpha, 0}}},
        {0x4000, XW_KEY_LINEAR, floats, {{MatField::SpecularG, 5}}},
        {0x20000, XW_KEY_LINEAR, floats, {{MatField::Shininess, 5}}},
        {0x1C0000, XW_KEY_CONSTANT, vectors, {{MatField::AmbientB, 0}}},
        {0x400000, XW_KEY_LINEAR, floats, {{MatField::Param, 5}}},
        {0x800000, XW_KEY_LINEAR, floats, {{MatField::U, 5}, {MatField::V, 0}}},
        {0x1000000, XW_KEY_LINEAR, floats, {{MatField::V, 5}, {MatField::U, 0}}},
        {0x1800000, XW_KEY_LINEAR, pairs, {{MatField::U, 5}, {MatField::V, 10}}},
        {0x1800000, XW_KEY_CONSTANT, words, {{MatField::U, 0.25f}, {MatField::V, 0.5f}}},
        {0x200000, XW_KEY_CONSTANT, ints, {{MatField::TextureIndex, 7}}},
        {0x200000, XW_KEY_LINEAR, ints, {{MatField::TextureIndex, 1}}},
        {0x100 | 0x200, XW_KEY_LINEAR, floats, {{MatField::DiffuseR, 0.25f}}},
    };
    for (const auto& c : cases) {
        MatObject base(a);
        XwObject* copy = CopyAll(a, base.object);
        XwMotion* motion = MatMotion(a, {{c.target, c.kind, 1, c.keys, 2}});
        xwApplyMaterialMotion(copy, base.object, motion, 5.0f);
        for (const auto& [field, value] : c.expect)
            EXPECT_FLOAT_EQ(MatRead(xwObjectMaterial(copy, 1), field), value)
                << std::hex << c.target << " kind " << std::dec << c.kind << " field " << int(field);
        EXPECT_FLOAT_EQ(MatRead(xwObjectMaterial(base.object, 1), MatField::DiffuseR), 0.25f)
            << "the base is kept";
    }
}

TEST(MaterialMotion, TheScanComparesTheMaterialPartOfStageSubjects) {
    ArenaBuffer a;
    MatObject base(a);
    XwObject* copy = CopyAll(a, base.object);
    const auto* floats = a.Add<XwKeyFloat>({{0.0f, 0.0f}, {10.0f, 10.0f}});
    // Sorted by material: material 0 stage 1, a stage material 1 lacks, then material 1 colour.
    XwMotion* motion = MatMotion(a, {{0x800000, XW_KEY_LINEAR, 0x10000u, floats, 2},
                                     {0x400000, XW_KEY_LINEAR, 0x50001u, floats, 2},
                                     {0x200, XW_KEY_LINEAR, 1, floats, 2}});
    xwApplyMaterialMotion(copy, base.object, motion, 5.0f);
    const XwTextureStage* stages0 = xwObjectMaterial(copy, 0)->m_Stages.get();
    EXPECT_FLOAT_EQ(stages0[1].m_UVOffset[0], 5.0f);
    EXPECT_FLOAT_EQ(stages0[0].m_UVOffset[0], 0.0f);
    EXPECT_EQ(stages0[1].m_Flags & XW_STAGE_NO_UV_OFFSET, 0u) << "a UV-offset channel turns the offset on";
    EXPECT_FLOAT_EQ(xwObjectMaterial(copy, 1)->m_Stages.get()[0].m_Param, 0.0f)
        << "stage 5 is beyond the stages";
    EXPECT_FLOAT_EQ(xwObjectMaterial(copy, 1)->m_Colors.get()->m_Diffuse[0], 5.0f)
        << "the stage-1 channel of material 0 must not end the scan";
    EXPECT_EQ(xwIsMaterialAnimated(0, motion), 1);
}

TEST(MaterialMotion, RestoreComesFirstAndOutOfRangeFramesLeaveTheCopy) {
    ArenaBuffer a;
    MatObject base(a);
    XwObject* copy = CopyAll(a, base.object);
    const auto* floats = a.Add<XwKeyFloat>({{0.0f, 0.0f}, {10.0f, 10.0f}});
    // Once over frames 0..10; the channel is active on frames 0..3 only.
    XwMotion* motion =
        MatMotion(a, {{0x200, XW_KEY_LINEAR, 0, floats, 2, 0.0f, 3.0f}}, XW_MOTION_MATERIAL | XW_WRAP_ONCE);
    float& red = xwObjectMaterial(copy, 0)->m_Colors.get()->m_Diffuse[0];
    xwApplyMaterialMotion(copy, base.object, motion, 2.0f);
    EXPECT_FLOAT_EQ(red, 2.0f);
    red = 99.0f;
    xwApplyMaterialMotion(copy, base.object, motion, 20.0f);
    EXPECT_FLOAT_EQ(red, 99.0f) << "outside the once range: no restore, no apply";
    xwApplyMaterialMotion(copy, base.object, motion, 10.0f);
    EXPECT_FLOAT_EQ(red, 99.0f) << "the end frame is outside a once range";
    xwApplyMaterialMotion(copy, base.object, motion, 6.0f);
    EXPECT_FLOAT_EQ(red, 0.25f) << "restored from the base; the channel is not active";
    motion->m_Word = XW_WRAP_ONCE;
    red = 99.0f;
    xwApplyMaterialMotion(copy, base.object, motion, 2.0f);
    EXPECT_FLOAT_EQ(red, 99.0f) << "not a material motion";
}

TEST(MaterialMotion, TheMotionCheckKnowsMaterialKeyLayouts) {
    const struct {
        uint32_t target, kind, stride;
    } cases[] = {
        {0x200, XW_KEY_HERMITE, 16},    {0xE00, XW_KEY_LINEAR, 16},       {0xE00, XW_KEY_HERMITE, 0},
        {0x1800000, XW_KEY_LINEAR, 12}, {0x1800000, XW_KEY_CONSTANT, 12}, {0x800000, XW_KEY_BEZIER, 24},
        {0x200000, XW_KEY_CONSTANT, 8}, {0x200000, XW_KEY_LINEAR, 0},     {0x100, XW_KEY_LINEAR, 0},
    };
    for (const auto& c : cases) {
        XwMotionChannel ch{};
        ch.m_Target = c.target;
        ch.m_KeyWord = c.kind;
        EXPECT_EQ(xwChannelKeyStride(&ch, XW_MOTION_MATERIAL), c.stride)
            << std::hex << c.target << " " << c.kind;
    }
    ArenaBuffer a;
    // The motion, its channel, then its two pair keys: an image that ends inside the keys is refused.
    XwMotion* motion = MatMotion(a, {{0x1800000, XW_KEY_LINEAR, 0, nullptr, 2}});
    auto* pairs = a.Add<XwKeyTwoFloats>({{0.0f, 0, 0}, {10.0f, 1, 1}});
    motion->m_Channels.get()[0].m_Keys.set(reinterpret_cast<uint8_t*>(pairs));
    const auto* image = reinterpret_cast<const uint8_t*>(motion);
    const size_t whole = size_t(reinterpret_cast<const uint8_t*>(pairs + 2) - image);
    EXPECT_EQ(xwValidateMotion(motion, image, whole), 1);
    EXPECT_EQ(xwValidateMotion(motion, image, whole - 1), 0) << "a pair key cut short";
}

}  // namespace
