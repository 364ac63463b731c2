/*
 * Writes one small model as a binary chunk, field by field, and returns its bytes. A header with
 * counts and pointers comes first, then the blocks these name. Ptr refers to a block by its label,
 * often before Label places it, which also lets two owners share a block. The order of fields
 * inside a block is the format itself, and a count has to match the entries written under its
 * label.
 */
#include "support/xw/xw_model_fixture.h"

#include "datakit/xw_container_writer.h"

namespace xwtest {

std::vector<uint8_t> MakeSharedBlockModel(uint32_t userProfile) {
    testsupport::XwContainerWriter w;
    w.BeginChunk("XZOB");
    for (int i = 0; i < 3; ++i) w.F32(0);
    w.F32(1);
    w.I32(3);
    w.Ptr("materials");
    w.I32(2);
    w.Ptr("arrays");
    w.I32(1);
    w.Ptr("sets");
    w.I32(1);
    w.U32(0);
    w.Ptr("nodes");
    w.I32(2);  // palette size
    w.I32(1);
    w.Ptr("groups");
    w.I32(1);
    w.U32(0x10);  // deformed per instance
    w.I32(3);
    w.Zeros(12);

    // Three pairs of flags and pointer, as counted in the header. The third points at m0 again, so
    // only two material bodies are written.
    w.Label("materials");
    w.U32(0x10000000);
    w.Ptr("m0");
    w.U32(0x30000000);
    w.Ptr("m1");
    w.U32(0x1);
    w.Ptr("m0");
    w.Label("arrays");
    w.U32(0x1);
    w.Ptr("va0");
    w.U32(0x1);
    w.Ptr("va1");
    w.Label("sets");
    w.U32(0x1);
    w.Ptr("set0");

    w.Label("m0");
    w.U32(0);
    w.U32(0);
    w.Ptr("colors");
    w.Ptr("blend");
    w.U32(0x2);
    w.I32(1);
    w.Ptr("stages");
    w.Label("m1");
    w.U32(0x1);
    w.U32(0);
    w.Ptr("colors");
    w.Ptr("blend");
    w.U32(0);
    w.I32(0);
    w.Null();
    w.U32(userProfile);

    w.Label("colors");
    w.U8(0);
    w.Zeros(3);
    // Four groups of four floats: the first three are 0.25, 0.5, 0.75 or 1.0 by group, the fourth
    // is 1.
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < 4; ++i) w.F32(i == 3 ? 1.0f : 0.25f * float(c + 1));
    w.F32(8);
    w.F32(1);
    w.Label("blend");
    w.U32(0x10);
    w.U16(2);
    w.U16(1);
    w.U16(2);
    w.U16(1);
    w.U32(0);
    w.U16(1);
    w.U16(0);
    w.U16(8);
    w.U16(4);
    w.U8(0);
    w.Zeros(3);
    w.Label("stages");
    w.U32(0x2);
    w.I32(0);
    w.I32(0);
    w.F32(1);
    for (int i = 0; i < 4; ++i) w.F32(i < 2 ? 0.0f : 1.0f);
    w.U16(1);
    w.U16(1);
    w.U32(0);
    w.Ptr("filter");
    w.Ptr("lod");
    w.Null();
    w.Zeros(12);
    w.Label("filter");
    w.U16(2);
    w.U16(2);
    w.U16(2);
    w.U16(1);
    w.Label("lod");
    w.U32(3);
    w.F32(-0.5f);

    w.Label("va0");
    w.U32(kRigidFormat);
    w.U32(0);
    w.I32(kRigidStride);
    w.I32(kModelVertices);
    w.Ptr("v0");
    w.I32(0);
    w.Null();
    w.Zeros(20);
    w.Label("va1");
    w.U32(kSkinnedFormat);
    w.U32(0xC);
    w.I32(kSkinnedStride);
    w.I32(kModelVertices);
    w.Ptr("v1");
    w.I32(2);
    w.Ptr("palette");
    w.Zeros(20);
    w.Label("palette");
    w.U32(0);
    w.U32(1);
    // The long edge runs through (1, 1), so the triangle covers the whole square from -1 to 1 on
    // both axes.
    const float corners[3][3] = {{-1, -1, 0.5f}, {-1, 3, 0.5f}, {3, -1, 0.5f}};
    w.Label("v0");
    // 12 bytes of position, 4 of normal, 4 of colour and 8 of UV add up to kRigidStride, 28.
    for (const auto& p : corners) {
        for (float f : p) w.F32(f);
        w.U32(0x1FF);
        w.U32(0xFF204060);
        w.F32(0.5f);
        w.F32(0.5f);
    }
    w.Label("v1");
    // 12 + 12 + 4 + 4 + 8 bytes make kSkinnedStride, 40. Colour and UV differ by vertex: v = 2
    // gives 0xFF030303 and (2, 4).
    for (int v = 0; v < kModelVertices; ++v) {
        for (float f : corners[v]) w.F32(f);
        w.F32(1);
        w.F32(0);
        w.F32(0);
        w.U32(0x00000100);
        w.U32(0xFF000000u | uint32_t(v + 1) * 0x10101u);
        w.F32(float(v));
        w.F32(float(v) * 2);
    }
    w.Label("set0");
    w.U32(0);
    w.I32(3);
    w.I32(1);
    w.Ptr("lengths");
    w.Ptr("indices");
    w.Zeros(12);
    w.Label("lengths");
    w.U16(3);
    // The single U16 takes two bytes; the padding brings the next block back to a four-byte
    // boundary.
    w.Align(4);
    w.Label("indices");
    w.U16(0);
    w.U16(1);
    w.U16(2);
    w.Align(4);

    w.Label("nodes");
    w.U32(0x7);
    w.I16(-1);
    w.I16(-1);
    w.I16(-1);
    w.I16(-1);
    for (int i = 0; i < 3; ++i) w.F32(0);
    for (int i = 0; i < 3; ++i) w.I32(0);
    for (int i = 0; i < 3; ++i) w.F32(1);
    // Elements 0, 5, 10 and 15 are 1: an identity matrix.
    for (int i = 0; i < 16; ++i) w.F32(i % 5 == 0 ? 1.0f : 0.0f);
    for (int i = 0; i < 3; ++i) w.F32(0);
    w.F32(2);
    w.U32(0);
    for (int i = 0; i < 3; ++i) w.F32(1);

    w.Label("groups");
    w.U32(0x207);
    w.I32(2);
    w.Ptr("subs");
    w.I32(1);
    w.Ptr("words");
    w.Label("subs");
    // The first sub-mesh pairs the rigid array with material 0, the second the skinned array with
    // material 1; both use set 0.
    const int32_t subs[2][4] = {{-1, 0, 0, 0}, {0, 1, 1, 0}};  // matrix, material, array, set
    for (const auto& s : subs) {
        for (int i = 0; i < 3; ++i) w.F32(0);
        w.F32(2);
        w.I32(0);
        for (int32_t v : s) w.I32(v);
        w.U32(0);
    }
    w.Label("words");
    w.U32(0x1234);
    w.EndChunk();
    return w.Build();
}

}  // namespace xwtest
