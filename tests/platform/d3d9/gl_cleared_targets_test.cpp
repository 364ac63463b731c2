/*
 * Drives the tracker that decides whether a clear can be skipped because its attachments still
 * hold the same values. Repeats answers for one clear and also remembers it, Drawn and Written
 * drop what was known about the attachments they touch, and Forget drops everything. The main test
 * runs a table of steps through one tracker, so a step's expected answer depends on the steps
 * before it. A second tracker covers a depth format without stencil.
 */
#include <gtest/gtest.h>

#include "platform/d3d9/gl_cleared_targets.h"

namespace {

using d3d9::gl::ClearedAttachment;
using d3d9::gl::ClearedTargets;
using d3d9::gl::ClearValues;

constexpr GLbitfield kColour = GL_COLOR_BUFFER_BIT;
constexpr GLbitfield kDepth = GL_DEPTH_BUFFER_BIT;
constexpr GLbitfield kStencil = GL_STENCIL_BUFFER_BIT;

// Only red, width and the mask vary between cases; height and depth are fixed. A value counts only
// if its bit is in the mask, so a depth-only clear repeats whatever red is given.
ClearValues Values(GLbitfield mask, float red, GLsizei width = 64) {
    ClearValues v;
    v.mask = mask;
    v.width = width;
    v.height = 64;
    v.color[0] = red;
    v.color[3] = 1.0f;
    v.depth = 1.0;
    return v;
}

// A clear is left out only when every attachment it writes holds its values over its area from an
// earlier clear, with nothing written into them since. Targets A and B share one depth attachment.
TEST(ClearedTargets, LeavesOutAClearOnlyOverWhatAnEarlierClearLeft) {
    enum class Op { Clear, DrawA, WriteColourOfA, WriteOther };
    enum class Target { A, B, Both };
    // leftOut is read for Clear steps only; draws and uploads just change the state for later
    // rows.
    struct Case {
        const char* what;
        Op op;
        Target target;
        ClearValues values;
        bool leftOut;
    };
    // Order matters: inserting or moving a row changes the answers after it. For example, the
    // clear of width 16 replaces what was known at width 64, and the draw through A drops the
    // depth that B shares until B clears it again. A clear of two colour targets is expected to go
    // ahead even when repeated.
    const Case cases[] = {
        {"a first clear", Op::Clear, Target::A, Values(kColour, 1.0f), false},
        {"the same again", Op::Clear, Target::A, Values(kColour, 1.0f), true},
        {"depth not cleared yet", Op::Clear, Target::A, Values(kColour | kDepth, 1.0f), false},
        {"colour and depth again", Op::Clear, Target::A, Values(kColour | kDepth, 1.0f), true},
        {"depth alone, already held", Op::Clear, Target::A, Values(kDepth, 0.0f), true},
        {"stencil not cleared yet", Op::Clear, Target::A, Values(kStencil, 0.0f), false},
        {"stencil again", Op::Clear, Target::A, Values(kStencil, 0.0f), true},
        {"another area", Op::Clear, Target::A, Values(kColour, 1.0f, 16), false},
        {"that area again", Op::Clear, Target::A, Values(kColour, 1.0f, 16), true},
        {"another colour", Op::Clear, Target::A, Values(kColour, 0.5f, 16), false},
        {"a draw in between", Op::DrawA, Target::A, {}, false},
        {"after the draw", Op::Clear, Target::A, Values(kColour, 0.5f, 16), false},
        {"the same targets drawn again", Op::DrawA, Target::A, {}, false},
        {"after the second draw", Op::Clear, Target::A, Values(kColour, 0.5f, 16), false},
        {"the depth the draw wrote, cleared through B", Op::Clear, Target::B, Values(kColour | kDepth, 1.0f),
         false},
        {"the shared depth B cleared", Op::Clear, Target::A, Values(kDepth, 0.0f), true},
        {"stencil after the draw", Op::Clear, Target::A, Values(kStencil, 0.0f), false},
        {"an upload in between", Op::WriteColourOfA, Target::A, {}, false},
        {"after the upload", Op::Clear, Target::A, Values(kColour, 0.5f, 16), false},
        {"B's colour kept through A's draw and upload", Op::Clear, Target::B, Values(kColour, 1.0f), true},
        {"an upload to a texture with no clear", Op::WriteOther, Target::A, {}, false},
        {"B's colour kept through it", Op::Clear, Target::B, Values(kColour, 1.0f), true},
        {"and the shared depth", Op::Clear, Target::B, Values(kDepth, 1.0f), true},
        {"two colour targets", Op::Clear, Target::Both, Values(kColour, 1.0f), false},
        {"two colour targets again", Op::Clear, Target::Both, Values(kColour, 1.0f), false},
    };
    // The first number is the texture. A and B have different colour textures, 1 and 2, but both
    // use depth 5; an empty entry means no attachment in that slot.
    const ClearedAttachment depth{5, 0};
    const ClearedAttachment a[2] = {{1, 0}, {}};
    const ClearedAttachment b[2] = {{2, 0}, {}};
    const ClearedAttachment both[2] = {{1, 0}, {3, 0}};
    ClearedTargets targets;
    for (const Case& c : cases) {
        const ClearedAttachment* colours = c.target == Target::A ? a : c.target == Target::B ? b : both;
        switch (c.op) {
            case Op::Clear:
                // Call this once per clear: after a false answer the clear counts as made, and the
                // same question then gives true.
                EXPECT_EQ(targets.Repeats(colours, 2, depth, true, c.values), c.leftOut) << c.what;
                break;
            case Op::DrawA: targets.Drawn(a, 2, depth); break;
            case Op::WriteColourOfA: targets.Written(a[0].texture); break;
            // Texture 9 is none of the attachments, so nothing known may be lost.
            case Op::WriteOther: targets.Written(9); break;
        }
    }
    // A depth format without stencil: a stencil bit writes nothing there.
    ClearedTargets noStencil;
    EXPECT_FALSE(noStencil.Repeats(a, 2, depth, false, Values(kColour | kStencil, 1.0f)));
    EXPECT_TRUE(noStencil.Repeats(a, 2, depth, false, Values(kColour | kStencil, 1.0f)));
    // The colour was still held at this point, so without this call the next clear would count as
    // a repeat.
    noStencil.Forget();
    EXPECT_FALSE(noStencil.Repeats(a, 2, depth, false, Values(kColour, 1.0f))) << "nothing is known any more";
}

}  // namespace
