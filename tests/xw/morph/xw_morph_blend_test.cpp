// Blending morph targets into selective working copies on the recording device: each component
// by its flags and encoding, weights, accumulation, renormalisation, the upload, and the bounds
// that keep a target inside the working array.
#include "xw/morph/xw_morph_blend.h"

#include <gtest/gtest.h>

#include <cmath>

#include "../device/xw_device_fixture.h"
#include "morph_build.h"
#include "platform/d3d9/d3d9_resources.h"
#include "xw/mesh/xw_vertex_declaration.h"
#include "xw/morph/xw_morph_work.h"

namespace {

using xwtest::FloatWord;
using xwtest::MorphBuild;
using xwtest::Words;

// Shared steps for the blend tests: Work makes the working copy, Data reads an array's vertices in
// memory and Uploaded reads what reached its vertex buffer. The copy lives in the MorphBuild's
// arena, so xwReleaseMorphWork has to run before that MorphBuild goes away.
class MorphBlend : public xwtest::RecordingDeviceTest {
protected:
    // Builds the selective working copy of object for the targets (every component).
    XwObject* Work(MorphBuild& b, const XwObject* object, const XwMorphTargetSet* targets,
                   size_t* size = nullptr) {
        // The size query and the creation get the same object, targets and request, because the
        // block is allocated from the first and filled by the second. The block arrives filled
        // with 0xCD, so creation cannot count on zeroed memory.
        const int32_t bytes = xwGetMorphWorkSize(object, targets, XW_MORPH_REQUEST_ALL);
        EXPECT_GT(bytes, 0);
        uint8_t* work = b.Work(size_t(bytes));
        EXPECT_EQ(xwCreateMorphWork(work, object, targets, XW_MORPH_REQUEST_ALL), bytes);
        if (size != nullptr) *size = size_t(bytes);
        // The object header sits at the start of the block, which is what makes this cast valid.
        return reinterpret_cast<XwObject*>(work);
    }
    static std::vector<uint32_t> Data(const XwVertexArray* a) {
        return Words(a->m_Data.get(), size_t(a->m_Count) * size_t(a->m_Stride));
    }
    // Gives the vertex buffer's contents as words, or an empty list when the array has no buffer,
    // so a missing upload shows as a failed comparison.
    static std::vector<uint32_t> Uploaded(const XwVertexArray* a) {
        auto* vb = dynamic_cast<d3d9::Buffer*>(d3d9::ObjectFromHandle(a->m_VertexBuffer));
        if (vb == nullptr) return {};
        return Words(vb->Data(), vb->Size());
    }
};

using xwtest::F1;

// An absolute target moves the base by weight x (target - base), a delta target by weight x
// target. At weight 0.5 the absolute position (2, 4, 6) over a zero base gives (1, 2, 3); at
// weight 1 the delta (0.5, 0, -1) over (1, 2, 3) gives (1.5, 2, 2).
TEST_F(MorphBlend, ComponentsFollowTheirFlagsWeightsAndEncodings) {
    // Format and targetFlags number their bits differently: 0x2 is a float normal in a format but
    // a delta position in a target. Texture sets are a count in the format (0x20001 has two) and
    // one bit per set in the target (0x20000 is the second alone). Parts 1023 enables all ten
    // component bits; 0x3FE clears the position bit and 0x37F the second set's. Colours work per
    // channel in 0..255: 128 + 2 x (255 - 128) = 382 clamps to 255, 128 + 2 x (0 - 128) = -128
    // clamps to 0, and 0.5 x 255 = 127.5 truncates to 0x7F.
    const struct {
        const char* what;
        uint32_t format;
        std::vector<uint32_t> base;
        uint32_t targetFlags;
        std::vector<uint32_t> target;
        float weight;
        uint32_t parts;
        std::vector<uint32_t> expected;
    } cases[] = {
        {"zero weight keeps the base",
         0x1,
         {F1, FloatWord(2), FloatWord(3)},
         0x1,
         {FloatWord(5), FloatWord(5), FloatWord(5)},
         0.0f,
         1023,
         {F1, FloatWord(2), FloatWord(3)}},
        {"delta positions add",
         0x1,
         {F1, FloatWord(2), FloatWord(3)},
         0x2,
         {FloatWord(0.5f), 0, FloatWord(-1)},
         1.0f,
         1023,
         {FloatWord(1.5f), FloatWord(2), FloatWord(2)}},
        {"absolute positions replace",
         0x1,
         {F1, FloatWord(2), FloatWord(3)},
         0x1,
         {FloatWord(7), FloatWord(8), FloatWord(9)},
         1.0f,
         1023,
         {FloatWord(7), FloatWord(8), FloatWord(9)}},
        {"absolute at half weight goes half way",
         0x1,
         {0, 0, 0},
         0x1,
         {FloatWord(2), FloatWord(4), FloatWord(6)},
         0.5f,
         1023,
         {F1, FloatWord(2), FloatWord(3)}},
        {"the parts mask leaves positions alone",
         0x1,
         {F1, 0, 0},
         0x2,
         {F1, F1, F1},
         1.0f,
         0x3FE,
         {F1, 0, 0}},
        {"float normal delta",
         0x3,
         {0, 0, 0, 0, 0, F1},
         0x8,
         {FloatWord(0.5f), 0, 0},
         1.0f,
         1023,
         {0, 0, 0, FloatWord(0.5f), 0, F1}},
        // (0, 0, 1) towards (1, 0, 0) at weight 1 packs back into x = 511 in bits 0..9.
        {"packed normal keeps its packing",
         0x5,
         {0, 0, 0, 511u << 20},
         0x4,
         {F1, 0, 0},
         1.0f,
         1023,
         {0, 0, 0, 0x1FF}},
        {"colours clamp at 255",
         0x9,
         {0, 0, 0, 0xFF808080},
         0x100,
         {0xFFFFFFFF},
         2.0f,
         1023,
         {0, 0, 0, 0xFFFFFFFF}},
        {"colours clamp at 0",
         0x9,
         {0, 0, 0, 0xFF808080},
         0x100,
         {0xFF000000},
         2.0f,
         1023,
         {0, 0, 0, 0xFF000000}},
        {"colour channels truncate",
         0x9,
         {0, 0, 0, 0xFF000000},
         0x100,
         {0xFF0000FF},
         0.5f,
         1023,
         {0, 0, 0, 0xFF00007F}},
        {"colour 1 follows its own flag",
         0x19,
         {0, 0, 0, 0xFF000000, 0xFF000000},
         0x200,
         {0xFFFF0000},
         1.0f,
         1023,
         {0, 0, 0, 0xFF000000, 0xFFFF0000}},
        {"float texture coordinates",
         0x10001,
         {0, 0, 0, 0, 0},
         0x10000,
         {F1, FloatWord(0.5f)},
         1.0f,
         1023,
         {0, 0, 0, F1, FloatWord(0.5f)}},
        {"second set by its own bits",
         0x20001,
         {0, 0, 0, 0, 0, 0, 0},
         0x20000,
         {F1, F1},
         1.0f,
         0x37F,
         {0, 0, 0, 0, 0, 0, 0}},
        {"second set",
         0x20001,
         {0, 0, 0, 0, 0, 0, 0},
         0x20000,
         {F1, F1},
         1.0f,
         1023,
         {0, 0, 0, 0, 0, F1, F1}},
        {"half-float coordinates stay",
         0x310001,
         {0, 0, 0, 0x3C003C00},
         0x10000,
         {0, 0},
         1.0f,
         1023,
         {0, 0, 0, 0x3C003C00}},
        {"float tangent delta",
         0x41,
         {0, 0, 0, F1, 0, 0},
         0x200000,
         {0, F1, 0},
         1.0f,
         1023,
         {0, 0, 0, F1, F1, 0}},
        {"packed binormal absolute",
         0x201,
         {0, 0, 0, 0x1FF},
         0x400000,
         {0, F1, 0},
         1.0f,
         1023,
         {0, 0, 0, 0x1FFu << 10}},
    };
    for (const auto& c : cases) {
        MorphBuild b;
        XwVertexArray* base = b.Array(c.format, 1, c.base, 0x11);
        XwObject* object = b.Object({base});
        XwMorphTargetSet* targets = b.Targets({{b.TargetArray(c.targetFlags, 1, c.target)}});
        XwObject* work = Work(b, object, targets);
        const XwVertexArray* w = xwObjectVertexArray(work, 0);
        // The array has target data, so the working copy must own a separate one. If it were the
        // base array, the blend would overwrite its own starting values.
        ASSERT_NE(w, base) << c.what << ": a targeted array is the work's own";
        const float weights[] = {c.weight};
        EXPECT_EQ(xwBlendMorphTargets(work, object, targets, weights, c.parts), 1);
        EXPECT_EQ(Data(w), c.expected) << c.what;
        // The same words are expected in the vertex buffer, since drawing reads that and not the
        // memory copy.
        EXPECT_EQ(Uploaded(w), c.expected) << c.what << ": uploaded";
        EXPECT_EQ(Data(base), c.base) << c.what << ": the base object is never written";
        // Released inside the loop because b, and the work's memory with it, ends with each case.
        xwReleaseMorphWork(work);
    }
}

TEST_F(MorphBlend, TargetsAccumulateFromTheBaseEveryFrameAndCanRenormalise) {
    MorphBuild b;
    // Position (0, 0, 0) followed by a float normal (1, 0, 0).
    XwVertexArray* base = b.Array(0x3, 1, {0, 0, 0, F1, 0, 0}, 0x11);
    XwObject* object = b.Object({base});
    // Flags 0xA combine a delta position (0x2) with a delta normal (0x8), six floats per vertex.
    // The second target has only a position, so the normal is moved by the first alone.
    XwMorphTargetSet* targets = b.Targets({{b.TargetArray(0xA, 1, {F1, 0, 0, 0, FloatWord(3), 0})},
                                           {b.TargetArray(0x2, 1, {0, FloatWord(2), 0})}});
    XwObject* work = Work(b, object, targets);
    const XwVertexArray* w = xwObjectVertexArray(work, 0);
    // One weight per target, in row order. The position becomes 1 x (1, 0, 0) + 0.5 x (0, 2, 0) =
    // (1, 1, 0) and the normal (1, 0, 0) + (0, 3, 0) = (1, 3, 0).
    const float both[] = {1.0f, 0.5f};
    // The second pass must give the same values. Blending onto the previous result instead of the
    // base would move the position on to (2, 2, 0).
    for (int frame = 0; frame < 2; ++frame) {
        xwBlendMorphTargets(work, object, targets, both, 1023);
        EXPECT_EQ(Data(w), (std::vector<uint32_t>{F1, F1, 0, F1, FloatWord(3), 0})) << "frame " << frame;
    }
    // The renormalise flag travels in the same argument as the component bits. The normal (1, 3,
    // 0) has length sqrt(10) and is divided by it; without the flag it keeps that length.
    xwBlendMorphTargets(work, object, targets, both, 1023 | XW_BLEND_RENORMALIZE_NORMALS);
    const float n[3] = {xwtest::WordFloat(Data(w)[3]), xwtest::WordFloat(Data(w)[4]),
                        xwtest::WordFloat(Data(w)[5])};
    EXPECT_NEAR(n[0], 1.0f / std::sqrt(10.0f), 1e-6);
    EXPECT_NEAR(n[1], 3.0f / std::sqrt(10.0f), 1e-6);
    const float none[] = {0.0f, 0.0f};
    // The blend has to run even when no target contributes. Skipping it would leave the last
    // frame's shape in both the array and the vertex buffer.
    xwBlendMorphTargets(work, object, targets, none, 1023);
    EXPECT_EQ(Data(w), Data(base)) << "all weights 0 give the base back";
    EXPECT_EQ(Uploaded(w), Data(base));
    xwReleaseMorphWork(work);
}

TEST_F(MorphBlend, RenormalisingKeepsZeroVectorsAndPackedForms) {
    MorphBuild b;
    // Two vertices: a packed normal of (0.5, 0, 0) and a zero one.
    XwVertexArray* base = b.Array(0x5, 2, {0, 0, 0, 255, 0, 0, 0, 0}, 0x11);
    XwObject* object = b.Object({base});
    // Targets carry normals as three floats even where the base packs them into one word, hence
    // six values for two vertices. The zero deltas change nothing themselves but make the array a
    // morphing one, so its normals reach the renormalising step.
    XwMorphTargetSet* targets = b.Targets({{b.TargetArray(0x8, 2, {0, 0, 0, 0, 0, 0})}});
    XwObject* work = Work(b, object, targets);
    const float weights[] = {1.0f};
    xwBlendMorphTargets(work, object, targets, weights, 1023 | XW_BLEND_RENORMALIZE_NORMALS);
    // The first normal's x goes from 255 / 511, about 0.5, to 1 and is packed again as 511
    // (0x1FF). The second has length 0 and cannot be divided by it, so it stays 0.
    EXPECT_EQ(Data(xwObjectVertexArray(work, 0)), (std::vector<uint32_t>{0, 0, 0, 0x1FF, 0, 0, 0, 0}));
    xwReleaseMorphWork(work);
}

TEST_F(MorphBlend, SharedArraysAreNeitherRewrittenNorUploaded) {
    MorphBuild b;
    XwVertexArray* touched = b.Array(0x1, 1, {0, 0, 0}, 0x11);
    XwVertexArray* shared = b.Array(0x1, 1, {F1, F1, F1}, 0x11);
    XwObject* object = b.Object({touched, shared});
    // The null entry means the target has no data for the second array.
    XwMorphTargetSet* targets = b.Targets({{b.TargetArray(0x2, 1, {F1, 0, 0}), nullptr}});
    XwObject* work = Work(b, object, targets);
    // An array that no target touches is not copied: the working object points at the original.
    // Writing to it during the blend would therefore change the base object.
    ASSERT_EQ(xwObjectVertexArray(work, 1), shared);
    m_Device->ResetCallCounts();
    const float weights[] = {1.0f};
    xwBlendMorphTargets(work, object, targets, weights, 1023);
    EXPECT_EQ(Data(shared), (std::vector<uint32_t>{F1, F1, F1}));
    EXPECT_EQ(Data(xwObjectVertexArray(work, 0)), (std::vector<uint32_t>{F1, 0, 0}));
    auto* vb =
        dynamic_cast<d3d9::Buffer*>(d3d9::ObjectFromHandle(xwObjectVertexArray(work, 0)->m_VertexBuffer));
    ASSERT_NE(vb, nullptr);
    // A discard lock does not keep the buffer's old contents, so the upload must write every
    // vertex, not only those that moved.
    EXPECT_EQ(vb->LastLockFlags(), D3DLOCK_DISCARD);
    xwReleaseMorphWork(work);
}

TEST_F(MorphBlend, TargetsStayInsideTheWorkingArrayAndItsEntryList) {
    MorphBuild b;
    // The target claims five vertices; the array has two.
    XwVertexArray* base = b.Array(0x1, 2, {0, 0, 0, 0, 0, 0}, 0x11);
    XwVertexArray* second = b.Array(0x1, 1, {0, 0, 0}, 0x11);
    XwObject* object = b.Object({base, second});
    // Five vertices of three floats each.
    std::vector<uint32_t> five(15, F1);
    XwMorphTargetSet* targets =
        b.Targets({{b.TargetArray(0x2, 5, five), b.TargetArray(0x2, 1, {F1, F1, F1})}});
    // The target's entry count says one array: its second entry is not the target's to use.
    targets->m_Targets.get()[0].m_ArrayCount = 1;
    // Kept for the guard check, which looks at the 64 bytes right after the block.
    size_t size = 0;
    XwObject* work = Work(b, object, targets, &size);
    EXPECT_EQ(xwObjectVertexArray(work, 1), second) << "an entry past the target's count does not morph";
    const float weights[] = {1.0f};
    xwBlendMorphTargets(work, object, targets, weights, 1023);
    // Only the two vertices the array has are blended, six words in all. Following the target's
    // count would write the other three, 36 bytes, past the end of the array's data.
    EXPECT_EQ(Data(xwObjectVertexArray(work, 0)), std::vector<uint32_t>(6, F1));
    EXPECT_TRUE(MorphBuild::GuardIntact(reinterpret_cast<uint8_t*>(work), size))
        << "nothing written past the work";
    // The second target array holds real deltas, so zeros here show that the entry count is obeyed
    // and not merely the presence of data.
    EXPECT_EQ(Data(second), (std::vector<uint32_t>{0, 0, 0}));
    xwReleaseMorphWork(work);
}

}  // namespace
