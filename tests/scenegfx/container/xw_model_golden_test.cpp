// Model containers laid out by hand, row by row, with absolute file offsets: the container's
// chunks and relocation table, the object, node, mesh-group, sub-mesh, material, colour, blend,
// texture-stage, vertex-array and primitive-set records and the texture list. The records come in
// an order our writer never uses, with the words the library does not read filled, so a reader
// that takes a field from the wrong place or relies on the writer's order fails.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "datakit/xw_container_writer.h"
#include "scenegfx/container/ka_xw_container.h"
#include "support/framework/print_capture.h"
#include "support/golden/golden_arena_copy.h"
#include "support/golden/byte_layout.h"
#include "support/golden/xw_container_rows.h"
#include "xw/object/xw_object.h"
#include "xw/texture/xw_texture.h"
#include "xw/texture/xw_texture_record.h"

namespace xw_model_golden {

using testsupport::GoldenArenaCopy;
using testsupport::ByteLayout;
using testsupport::ContainerRows;
using testsupport::kXwDataBase;

void Node(ContainerRows& r, uint64_t at, uint32_t flags, int16_t palette, int16_t parent, int16_t child,
          int16_t sibling, float base) {
    r.b.U32(at + 0, flags);
    r.b.I16(at + 4, palette);
    r.b.I16(at + 6, parent);
    r.b.I16(at + 8, child);
    r.b.I16(at + 10, sibling);
    r.F32s(at + 12, {base + 0.5f, base - 2.0f, base + 8.0f});  // translation
    r.b.I32(at + 24, 16384);                                   // rotation x, y, z
    r.b.I32(at + 28, -8192);
    r.b.I32(at + 32, 65536 + static_cast<int32_t>(base));
    r.F32s(at + 36, {2.0f, 3.0f, 4.0f + base});  // scale
    for (int i = 0; i < 16; ++i) r.b.F32(at + 48 + 4 * i, base + 0.25f * static_cast<float>(i));  // inverse bind
    r.F32s(at + 112, {0.25f, 0.5f, 0.75f + base});  // culling centre
    r.b.F32(at + 124, 3.0f + base);                 // culling radius
    r.b.U32(at + 128, 0xCCCCCCCC);                  // not read
    r.F32s(at + 132, {1.5f, 2.5f, 3.5f + base});    // culling half extents
}

void Stage(ContainerRows& r, uint64_t at, uint32_t flags, int32_t texture, int32_t matrixMode, float param,
           uint64_t filter, uint64_t lod) {
    r.b.U32(at + 0, flags);
    r.b.I32(at + 4, texture);
    r.b.I32(at + 8, matrixMode);
    r.b.F32(at + 12, param);
    r.F32s(at + 16, {0.125f * static_cast<float>(texture), -0.25f});  // UV offset
    r.F32s(at + 24, {2.0f, 4.0f + static_cast<float>(texture)});       // UV scale
    r.b.U16(at + 32, static_cast<uint16_t>(1 + texture));              // address U, V
    r.b.U16(at + 34, 3);
    r.b.U32(at + 36, 0xFF00FF00u + static_cast<uint32_t>(texture));  // border colour
    if (filter != 0) r.Ptr(at + 40, filter); else r.b.U32(at + 40, 0);
    if (lod != 0) r.Ptr(at + 44, lod); else r.b.U32(at + 44, 0);
    r.b.U32(at + 48, 0);  // no texture record of its own
    r.b.Fill(at + 52, 12, 0x99);  // not read
}

// Info chunk, an "XZTL" texture list, a chunk of a kind this layer does not read, the "XZOB"
// object. Inside the object the node array comes first and the lists last, each pointer slot
// to its record wherever that lies; the relocation chunk is not tagged "RELO", its third word
// and the info chunk's fourth are filled, and two relocation entries carry low bits.
std::vector<uint8_t> GoldenModel() {
    ContainerRows r;
    ByteLayout& b = r.b;
    b.Text(0, "XZIF");
    b.U32(4, 16);
    b.U32(8, 3);  // data chunks
    b.U32(12, kXwDataBase);
    b.U32(16, 0x5EEDF00D);  // not read
    b.U32(20, 1112);        // relocation chunk

    // Texture list.
    b.Text(24, "XZTL");
    b.U32(28, 52);
    b.U32(32, 36 - kXwDataBase);  // payload
    b.I32(36, 2);               // entry count
    r.Ptr(40, 44, 0x1);
    b.U32(44, 0xC00);  // entry 0: modes, U1 and U2
    b.U32(48, 0x10);   // texture reference
    b.I16(52, 5);      // min, mag modes
    b.I16(54, 1);
    b.U32(56, 0x11111111);
    b.U32(60, 0x22222222);
    b.U32(64, 0x600);  // entry 1: no modes, U1 only
    b.U32(68, 0x20);
    b.I16(72, 3);
    b.I16(74, -4);
    b.U32(76, 0x33333333);
    b.U32(80, 0x44444444);

    // A chunk the lookups walk past.
    b.Text(84, "XZNT");
    b.U32(88, 20);
    b.U32(92, 96 - kXwDataBase);
    b.Fill(96, 16, 0x42);

    b.Text(112, "XZOB");
    b.U32(116, 992);
    b.U32(120, 124 - kXwDataBase);
    // Object header.
    r.F32s(124, {1.0f, 2.0f, 3.0f});  // bounding-sphere centre
    b.F32(136, 7.5f);                 // radius
    b.I32(140, 2);                    // materials
    r.Ptr(144, 584);
    b.I32(148, 1);  // vertex arrays
    r.Ptr(152, 576);
    b.I32(156, 1);  // primitive sets
    r.Ptr(160, 568);
    b.I32(164, 2);           // nodes
    b.U32(168, 0xAAAAAAAA);  // not read
    r.Ptr(172, 212);
    b.I32(176, 1);  // palette size
    b.I32(180, 1);  // mesh groups
    r.Ptr(184, 500);
    b.I32(188, 9);        // statistics count
    b.U32(192, 0x10000);  // no device buffers
    b.I32(196, 3);        // data revision
    b.Fill(200, 12, 0xEE);

    Node(r, 212, 0x0000000F, -1, -1, 1, -1, 0.0f);
    Node(r, 356, 0x00200100, 0, 0, -1, -1, 10.0f);

    // Mesh group, its sub-mesh and word table.
    b.U32(500, 0x105);
    b.I32(504, 1);
    r.Ptr(508, 520);
    b.I32(512, 2);
    r.Ptr(516, 560, 0x2);
    r.F32s(520, {0.0f, 1.0f, 0.0f, 2.0f});  // sphere
    b.I32(536, 1);                          // node
    b.I32(540, -1);                         // matrix: identity
    b.I32(544, 1);                          // material
    b.I32(548, 0);                          // vertex array
    b.I32(552, 0);                          // primitive set
    b.U32(556, 0xDDDDDDDD);                 // not read
    b.U32(560, 0xABCD0001);
    b.U32(564, 0xABCD0002);

    // Lists: a strip set, a vertex array, a material entry the library skips, then a standard
    // one with the user profile.
    b.U32(568, 0x1);
    r.Ptr(572, 1040);
    b.U32(576, 0x1);
    r.Ptr(580, 880);
    b.U32(584, 0x0);
    b.U32(588, 0);
    b.U32(592, 0x30000000);
    r.Ptr(596, 600);

    // Material with the user-profile word.
    b.U32(600, 0x109);  // two-sided, two-sided lighting, no depth writes
    b.U32(604, 0x77777777);
    r.Ptr(608, 632);
    r.Ptr(612, 708);
    b.U32(616, 0x1002);  // base and user 1 maps
    b.I32(620, 2);
    r.Ptr(624, 736);
    b.U32(628, 17);  // user profile
    // Colour block.
    b.U8(632, 0x2);
    b.Fill(633, 3, 0x55);
    r.F32s(636, {0.1f, 0.2f, 0.3f, 1.0f});    // ambient
    r.F32s(652, {0.4f, 0.5f, 0.6f, 0.7f});    // diffuse
    r.F32s(668, {1.0f, 0.9f, 0.8f, 1.0f});    // specular
    r.F32s(684, {0.0f, 0.0f, 0.25f, 1.0f});   // emission
    b.F32(700, 12.0f);                        // shininess
    b.F32(704, 0.5f);                         // specular level
    // Blend block.
    b.U32(708, 0x1B);
    b.U16(712, 5);
    b.U16(714, 6);
    b.U16(716, 2);
    b.U16(718, 1);
    b.U32(720, 0x80402010);
    b.U16(724, 1);
    b.U16(726, 0x6666);  // not read
    b.U16(728, 7);
    b.U16(730, 4);
    b.U8(732, 0x40);
    b.Fill(733, 3, 0x66);
    Stage(r, 736, 0x20000002, 1, -1, 0.75f, 864, 872);
    Stage(r, 800, 0x40001000, 0, 2, -1.5f, 0, 0);
    b.U16(864, 2);  // filter block
    b.U16(866, 3);
    b.U16(868, 1);
    b.U16(870, 8);
    b.U32(872, 3);  // level-of-detail block
    b.F32(876, -0.5f);

    // Vertex array: position, normal, colour 0, one coordinate set: 36 bytes a vertex.
    b.U32(880, 0x1000B);
    b.U32(884, 0);
    b.I32(888, 36);
    b.I32(892, 3);
    r.Ptr(896, 932);
    b.I32(900, 1);
    r.Ptr(904, 928);
    b.Zeros(908, 16);  // runtime words
    b.U32(924, 0xBBBBBBBB);
    b.U32(928, 0);  // palette table
    for (int v = 0; v < 3; ++v) {
        const uint64_t at = 932 + 36 * v;
        const float f = static_cast<float>(v);
        r.F32s(at, {f, 2 * f, -f});
        r.F32s(at + 12, {0.0f, 1.0f, 0.0f});
        b.U32(at + 24, 0xFF102030u + static_cast<uint32_t>(v));
        r.F32s(at + 28, {0.5f * f, 1.0f - 0.5f * f});
    }

    // Strip set.
    b.U32(1040, 0x10);
    b.I32(1044, 4);
    b.I32(1048, 1);
    r.Ptr(1052, 1072);
    r.Ptr(1056, 1076);
    b.Zeros(1060, 8);
    b.U32(1068, 0x12121212);
    b.U16(1072, 4);
    b.U16(1074, 0);
    b.U16(1076, 0);
    b.U16(1078, 1);
    b.U16(1080, 2);
    b.U16(1082, 0);
    b.Zeros(1084, 28);  // the rest of the object chunk

    r.Relocation(1112, "FIX!", 0xFFFFFFFF);
    EXPECT_EQ(b.size(), 1112u + 16 + 4 * 20 + 16);
    return b.bytes();
}

uint32_t WordAt(const uint8_t* p) {
    uint32_t w;
    std::memcpy(&w, p, 4);
    return w;
}

template <class T>
const T* At(const GoldenArenaCopy& image, uint64_t at) {
    return reinterpret_cast<const T*>(image.data() + at);
}

TEST(XwModelGolden, HandLaidContainerReadsFieldByField) {
    testsupport::PrintCapture print;
    GoldenArenaCopy image(GoldenModel());
    ASSERT_EQ(KaXwContainerSize(image.data()), static_cast<int32_t>(image.size()));
    XwObject* object = nullptr;
    XwTextureListChunk* list = nullptr;
    ASSERT_EQ(KaXwFindObjectChecked(&object, &list, image.data(), image.size()), 1) << print.Text();
    ASSERT_EQ(reinterpret_cast<uint8_t*>(object), image.data() + 124);
    ASSERT_EQ(reinterpret_cast<uint8_t*>(list), image.data() + 36);

    // Texture list.
    ASSERT_EQ(list->m_Count, 2);
    ASSERT_EQ(list->m_Entries.offset, image.OffsetAt(44));
    const XwTextureListEntry* e = list->m_Entries.get();
    EXPECT_EQ(e[0].m_Flags, 0xC00u);
    EXPECT_EQ(e[0].m_Reference, 0x10u);
    EXPECT_EQ(e[0].m_MinMode, 5);
    EXPECT_EQ(e[0].m_MagMode, 1);
    EXPECT_EQ(e[0].m_User1, 0x11111111u);
    EXPECT_EQ(e[0].m_User2, 0x22222222u);
    EXPECT_EQ(e[1].m_Flags, 0x600u);
    EXPECT_EQ(e[1].m_Reference, 0x20u);
    EXPECT_EQ(e[1].m_MagMode, -4);
    EXPECT_EQ(e[1].m_User1, 0x33333333u);
    // Resolved into runtime records: the modes only without 0x200, each user value only with its flag.
    GoldenArenaCopy records(std::vector<uint8_t>(xwGetTextureListSize(2), 0));
    XwTextureList* runtime = nullptr;
    xwInitTextureList(&runtime, 2, records.data());
    xwResolveTextureListChunk(runtime, list);
    const XwTexture* t = runtime->m_Entries.get();
    EXPECT_EQ(t[0].m_MinMode, 5);
    EXPECT_EQ(t[0].m_MagMode, 1);
    EXPECT_EQ(t[0].m_User1, 0x11111111u);
    EXPECT_EQ(t[0].m_User2, 0x22222222u);
    EXPECT_EQ(t[1].m_MinMode, 0);
    EXPECT_EQ(t[1].m_MagMode, 0);
    EXPECT_EQ(t[1].m_User1, 0x33333333u);
    EXPECT_EQ(t[1].m_User2, 0u);

    // Object header.
    const XwObject& o = *object;
    EXPECT_EQ(o.m_Centre[0], 1.0f);
    EXPECT_EQ(o.m_Centre[2], 3.0f);
    EXPECT_EQ(o.m_Radius, 7.5f);
    EXPECT_EQ(o.m_MaterialCount, 2);
    EXPECT_EQ(o.m_Materials.offset, image.OffsetAt(584));
    EXPECT_EQ(o.m_VertexArrayCount, 1);
    EXPECT_EQ(o.m_VertexArrays.offset, image.OffsetAt(576));
    EXPECT_EQ(o.m_PrimitiveSetCount, 1);
    EXPECT_EQ(o.m_PrimitiveSets.offset, image.OffsetAt(568));
    EXPECT_EQ(o.m_NodeCount, 2);
    EXPECT_EQ(o.m_Nodes.offset, image.OffsetAt(212));
    EXPECT_EQ(o.m_PaletteSize, 1);
    EXPECT_EQ(o.m_MeshGroupCount, 1);
    EXPECT_EQ(o.m_MeshGroups.offset, image.OffsetAt(500));
    EXPECT_EQ(o.m_StatCount, 9);
    EXPECT_EQ(o.m_Flags, XW_OBJECT_NO_DEVICE_BUFFERS);
    EXPECT_EQ(o.m_Revision, 3);

    // Nodes.
    const XwNode& root = o.m_Nodes.get()[0];
    const XwNode& leaf = o.m_Nodes.get()[1];
    EXPECT_EQ(root.m_Flags, 0xFu);
    EXPECT_EQ(root.m_PaletteIndex, -1);
    EXPECT_EQ(root.m_Parent, -1);
    EXPECT_EQ(root.m_Child, 1);
    EXPECT_EQ(root.m_Sibling, -1);
    EXPECT_EQ(leaf.m_Flags, 0x00200100u);
    EXPECT_EQ(leaf.m_PaletteIndex, 0);
    EXPECT_EQ(leaf.m_Parent, 0);
    EXPECT_EQ(leaf.m_Child, -1);
    EXPECT_EQ(leaf.m_Translation[0], 10.5f);
    EXPECT_EQ(leaf.m_Translation[1], 8.0f);
    EXPECT_EQ(leaf.m_Translation[2], 18.0f);
    EXPECT_EQ(leaf.m_Rotation[0], 16384);
    EXPECT_EQ(leaf.m_Rotation[1], -8192);
    EXPECT_EQ(leaf.m_Rotation[2], 65546);
    EXPECT_EQ(leaf.m_Scale[0], 2.0f);
    EXPECT_EQ(leaf.m_Scale[2], 14.0f);
    EXPECT_EQ(leaf.m_InverseBind[0], 10.0f);
    EXPECT_EQ(leaf.m_InverseBind[12], 13.0f);
    EXPECT_EQ(leaf.m_InverseBind[15], 13.75f);
    EXPECT_EQ(leaf.m_CullCentre[2], 10.75f);
    EXPECT_EQ(leaf.m_CullRadius, 13.0f);
    EXPECT_EQ(leaf.m_CullHalfExtents[0], 1.5f);
    EXPECT_EQ(leaf.m_CullHalfExtents[2], 13.5f);

    // Mesh group and sub-mesh.
    const XwMeshGroup& group = o.m_MeshGroups.get()[0];
    EXPECT_EQ(group.m_Flags, 0x105u);
    ASSERT_EQ(group.m_SubMeshCount, 1);
    EXPECT_EQ(group.m_WordCount, 2);
    EXPECT_EQ(group.m_Words.get()[1], 0xABCD0002u);  // entry 516 + 2: the low bits are ignored
    const XwSubMesh& sub = group.m_SubMeshes.get()[0];
    EXPECT_EQ(sub.m_Sphere[1], 1.0f);
    EXPECT_EQ(sub.m_Sphere[3], 2.0f);
    EXPECT_EQ(sub.m_Node, 1);
    EXPECT_EQ(sub.m_Matrix, -1);
    EXPECT_EQ(sub.m_Material, 1);
    EXPECT_EQ(sub.m_VertexArray, 0);
    EXPECT_EQ(sub.m_PrimitiveSet, 0);

    // Materials: entry 0 lacks both kind bits and is skipped.
    EXPECT_EQ(xwObjectMaterial(object, 0), nullptr);
    const XwMaterial* m = xwObjectMaterial(object, 1);
    ASSERT_EQ(reinterpret_cast<const uint8_t*>(m), image.data() + 600);
    EXPECT_EQ(m->m_RenderFlags, 0x109u);
    EXPECT_EQ(m->m_TextureKinds, 0x1002u);
    EXPECT_EQ(m->m_StageCount, 2);
    EXPECT_EQ(m->m_UserProfile, 17u);
    const XwMaterialColors& c = *m->m_Colors.get();
    EXPECT_EQ(c.m_ColorFlags, 0x2);
    EXPECT_EQ(c.m_Ambient[1], 0.2f);
    EXPECT_EQ(c.m_Diffuse[3], 0.7f);
    EXPECT_EQ(c.m_Specular[0], 1.0f);
    EXPECT_EQ(c.m_Emission[2], 0.25f);
    EXPECT_EQ(c.m_Shininess, 12.0f);
    EXPECT_EQ(c.m_SpecularLevel, 0.5f);
    const XwBlendState& blend = *m->m_Blend.get();
    EXPECT_EQ(blend.m_Flags, 0x1Bu);
    EXPECT_EQ(blend.m_SrcBlend, 5);
    EXPECT_EQ(blend.m_DestBlend, 6);
    EXPECT_EQ(blend.m_SrcBlendAlpha, 2);
    EXPECT_EQ(blend.m_DestBlendAlpha, 1);
    EXPECT_EQ(blend.m_BlendFactor, 0x80402010u);
    EXPECT_EQ(blend.m_BlendOp, 1);
    EXPECT_EQ(blend.m_AlphaFunc, 7);
    EXPECT_EQ(blend.m_DepthFunc, 4);
    EXPECT_EQ(blend.m_AlphaRef, 0x40);

    const XwTextureStage* stages = m->m_Stages.get();
    EXPECT_EQ(stages[0].m_Flags, 0x20000002u);
    EXPECT_EQ(stages[0].m_TextureIndex, 1);
    EXPECT_EQ(stages[0].m_MatrixMode, -1);
    EXPECT_EQ(stages[0].m_Param, 0.75f);
    EXPECT_EQ(stages[0].m_UVOffset[0], 0.125f);
    EXPECT_EQ(stages[0].m_UVOffset[1], -0.25f);
    EXPECT_EQ(stages[0].m_UVScale[1], 5.0f);
    EXPECT_EQ(stages[0].m_AddressU, 2);
    EXPECT_EQ(stages[0].m_AddressV, 3);
    EXPECT_EQ(stages[0].m_BorderColor, 0xFF00FF01u);
    ASSERT_NE(stages[0].m_Filter.get(), nullptr);
    EXPECT_EQ(stages[0].m_Filter.get()->m_MinFilter, 2);
    EXPECT_EQ(stages[0].m_Filter.get()->m_MagFilter, 3);
    EXPECT_EQ(stages[0].m_Filter.get()->m_MipFilter, 1);
    EXPECT_EQ(stages[0].m_Filter.get()->m_MaxAnisotropy, 8);
    ASSERT_NE(stages[0].m_Lod.get(), nullptr);
    EXPECT_EQ(stages[0].m_Lod.get()->m_MaxMipLevel, 3u);
    EXPECT_EQ(stages[0].m_Lod.get()->m_MipLodBias, -0.5f);
    EXPECT_EQ(stages[0].m_Texture.get(), nullptr);
    EXPECT_EQ(stages[1].m_Flags, 0x40001000u);
    EXPECT_EQ(stages[1].m_MatrixMode, 2);
    EXPECT_EQ(stages[1].m_Param, -1.5f);
    EXPECT_EQ(stages[1].m_Filter.get(), nullptr);
    EXPECT_EQ(stages[1].m_Lod.get(), nullptr);

    // Vertex array, its palette table and data.
    const XwVertexArray* array = xwObjectVertexArray(object, 0);
    ASSERT_EQ(reinterpret_cast<const uint8_t*>(array), image.data() + 880);
    EXPECT_EQ(array->m_Format, 0x1000Bu);
    EXPECT_EQ(array->m_Stride, 36);
    EXPECT_EQ(array->m_Count, 3);
    EXPECT_EQ(array->m_PaletteLength, 1);
    EXPECT_EQ(array->m_Palette.get()[0], 0u);
    const uint8_t* vertex2 = array->m_Data.get() + 2 * 36;
    float y;
    std::memcpy(&y, vertex2 + 4, 4);
    EXPECT_EQ(y, 4.0f);
    EXPECT_EQ(WordAt(vertex2 + 24), 0xFF102032u);

    // Strip set.
    const XwPrimitiveSet* set = xwObjectPrimitiveSet(object, 0);
    ASSERT_EQ(reinterpret_cast<const uint8_t*>(set), image.data() + 1040);
    EXPECT_EQ(set->m_Flags, 0x10u);
    EXPECT_EQ(set->m_IndexCount, 4);
    EXPECT_EQ(set->m_StripCount, 1);
    EXPECT_EQ(set->m_StripLengths.get()[0], 4);
    EXPECT_EQ(set->m_Indices.get()[2], 2);
    EXPECT_EQ(print.Text().find("xw object"), std::string::npos) << print.Text();
}

// The object's payload lies in an earlier chunk of another kind; of the texture lists before
// the object the later one is taken, and the one after it is not found.
TEST(XwModelGolden, LookupsFollowTheChunkWalkNotTheWriterOrder) {
    testsupport::PrintCapture print;
    ContainerRows r;
    ByteLayout& b = r.b;
    r.Info("XZIF", 5, 216);
    r.Chunk(24, "XZTL", 12, 36);  // replaced by the next list
    b.I32(36, 0);
    b.U32(40, 0);
    r.Chunk(44, "XZXW", 92, 56);  // holds the object's bytes: a header with nothing counted
    b.Zeros(56, 88);
    r.Chunk(144, "XZTL", 32, 156);
    b.I32(156, 1);
    r.Ptr(160, 164);
    b.U32(164, 0x400);
    b.U32(168, 0x7);
    b.Zeros(172, 12);
    r.Chunk(184, "XZOB", 4, 56);
    r.Chunk(196, "XZTL", 12, 208);  // after the object: not found
    b.I32(208, 0);
    b.U32(212, 0);
    r.Relocation(216, "RELO", 0);

    GoldenArenaCopy image(b.bytes());
    XwObject* object = nullptr;
    XwTextureListChunk* list = nullptr;
    ASSERT_EQ(KaXwFindObjectChecked(&object, &list, image.data(), image.size()), 1) << print.Text();
    EXPECT_EQ(reinterpret_cast<uint8_t*>(object), image.data() + 56);
    EXPECT_EQ(object->m_NodeCount, 0);
    ASSERT_EQ(reinterpret_cast<uint8_t*>(list), image.data() + 156);
    ASSERT_EQ(list->m_Count, 1);
    EXPECT_EQ(list->m_Entries.get()[0].m_Reference, 0x7u);
}

// A container without a texture list; a vertex array with the largest palette table a draw can
// bind (16 entries, naming palette entries 15 down to 0) and a node writing the last entry; a
// multi-stream array, which is carried but never drawn.
ContainerRows LargestPaletteModel() {
    ContainerRows r;
    ByteLayout& b = r.b;
    r.Info("XZIF", 1, 496);
    r.Chunk(24, "XZOB", 464, 36);
    r.F32s(36, {0.0f, 0.0f, 0.0f, 1.0f});
    b.I32(52, 0);  // no materials
    b.U32(56, 0);
    b.I32(60, 2);
    r.Ptr(64, 124);
    b.I32(68, 0);  // no primitive sets
    b.U32(72, 0);
    b.I32(76, 1);
    b.U32(80, 0);
    r.Ptr(84, 140);
    b.I32(88, 16);  // palette size
    b.I32(92, 0);   // no mesh groups
    b.U32(96, 0);
    b.I32(100, 0);
    b.U32(104, 0);
    b.I32(108, 0);
    b.Zeros(112, 12);
    b.U32(124, 0x1);
    r.Ptr(128, 284);
    b.U32(132, 0x20000);
    r.Ptr(136, 408);
    Node(r, 140, 0x7, 15, -1, -1, -1, 0.0f);
    b.U32(284, 0x1);  // position only
    b.U32(288, 0);
    b.I32(292, 12);
    b.I32(296, 1);
    r.Ptr(300, 396);
    b.I32(304, 16);
    r.Ptr(308, 332);
    b.Zeros(312, 20);
    for (uint32_t i = 0; i < 16; ++i) b.U32(332 + 4 * i, 15 - i);
    r.F32s(396, {1.0f, 2.0f, 3.0f});
    // Multi-stream array: four slots of format, element count, element size, data.
    b.U32(408, 0x1);
    b.I32(412, 2);
    b.I32(416, 12);
    r.Ptr(420, 472);
    b.Zeros(424, 48);
    r.F32s(472, {4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f});
    r.Relocation(496, "RELO", 0);
    return r;
}

TEST(XwModelGolden, LargestPaletteTableWithoutTextureList) {
    testsupport::PrintCapture print;
    GoldenArenaCopy image(LargestPaletteModel().b.bytes());
    XwObject* object = nullptr;
    XwTextureListChunk unset{};
    XwTextureListChunk* list = &unset;  // the lookup clears it
    ASSERT_EQ(KaXwFindObjectChecked(&object, &list, image.data(), image.size()), 1) << print.Text();
    EXPECT_EQ(list, nullptr);
    const XwVertexArray* array = xwObjectVertexArray(object, 0);
    ASSERT_NE(array, nullptr);
    ASSERT_EQ(array->m_PaletteLength, 16);
    for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(array->m_Palette.get()[i], 15 - i) << i;
    EXPECT_EQ(object->m_Nodes.get()[0].m_PaletteIndex, 15);
    EXPECT_EQ(xwObjectVertexArray(object, 1), nullptr);  // not a plain array
    const auto* streams = object->m_VertexArrays.get()[1].As<const XwMultiStreamArray>();
    ASSERT_EQ(reinterpret_cast<const uint8_t*>(streams), image.data() + 408);
    EXPECT_EQ(streams->m_Streams[0].m_Count, 2);
    EXPECT_EQ(streams->m_Streams[0].m_ElementSize, 12);
    float last;
    std::memcpy(&last, streams->m_Streams[0].m_Data.get() + 20, 4);
    EXPECT_EQ(last, 9.0f);

    // One more entry than a draw's bone slots is refused.
    ContainerRows longer = LargestPaletteModel();
    longer.b.PatchU32(304, 17);
    GoldenArenaCopy refused(longer.b.bytes());
    EXPECT_EQ(KaXwFindObjectChecked(&object, &list, refused.data(), refused.size()), 0);
    EXPECT_NE(print.Text().find("more than 16 entries"), std::string::npos) << print.Text();
}

// The one-cube model of the sample set's writer, laid out from the tables: the texture list, then
// the object with its lists, material, colour and blend blocks, stage, filter block, vertex array,
// palette table, vertices, strip set, nodes, mesh groups, sub-meshes and word table in that order.
void CubeNode(ContainerRows& r, uint64_t at, int16_t palette, int16_t parent, int16_t child, int16_t sibling,
              float x) {
    r.b.U32(at + 0, palette < 0 ? 0x7 : 0x6);  // no translation (the root), no rotation, no scale
    r.b.I16(at + 4, palette);
    r.b.I16(at + 6, parent);
    r.b.I16(at + 8, child);
    r.b.I16(at + 10, sibling);
    r.F32s(at + 12, {x, 0.0f, 0.0f});
    r.b.I32(at + 24, 0);
    r.b.I32(at + 28, 0);
    r.b.I32(at + 32, 0);
    r.F32s(at + 36, {1.0f, 1.0f, 1.0f});
    r.F32s(at + 48, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    r.F32s(at + 112, {0.0f, 0.0f, 0.0f, 1.7320508f});
    r.b.U32(at + 128, 0);
    r.F32s(at + 132, {1.0f, 1.0f, 1.0f});
}

void CubeSubMesh(ContainerRows& r, uint64_t at, int32_t node, int32_t matrix) {
    r.F32s(at, {0.0f, 0.0f, 0.0f, 1.7320508f});
    r.b.I32(at + 16, node);
    r.b.I32(at + 20, matrix);
    r.b.I32(at + 24, 0);
    r.b.I32(at + 28, 0);
    r.b.I32(at + 32, 0);
    r.b.U32(at + 36, 0);
}

std::vector<uint8_t> GoldenWriterCube() {
    ContainerRows r;
    ByteLayout& b = r.b;
    r.Info("XZIF", 2, 1312);
    r.Chunk(24, "XZTL", 52, 36);
    b.I32(36, 2);
    r.Ptr(40, 44);
    b.U32(44, 0xC00);
    b.U32(48, 0);
    b.I16(52, 5);
    b.I16(54, 1);
    b.U32(56, 0x11);
    b.U32(60, 0x22);
    b.U32(64, 0x200);
    b.U32(68, 1);
    b.I16(72, 7);
    b.I16(74, 7);
    b.U32(76, 0x33);
    b.U32(80, 0x44);

    r.Chunk(84, "XZOB", 1220, 96);
    r.F32s(96, {0.0f, 0.0f, 0.0f, 1.7320508f});
    b.I32(112, 1);
    r.Ptr(116, 184);
    b.I32(120, 1);
    r.Ptr(124, 192);
    b.I32(128, 1);
    r.Ptr(132, 200);
    b.I32(136, 3);
    b.U32(140, 0);
    r.Ptr(144, 756);
    b.I32(148, 2);
    b.I32(152, 2);
    r.Ptr(156, 1188);
    b.I32(160, 1);
    b.U32(164, 0);
    b.I32(168, 3);
    b.Zeros(172, 12);
    b.U32(184, 0x10000000);
    r.Ptr(188, 208);
    b.U32(192, 0x1);
    r.Ptr(196, 412);
    b.U32(200, 0x1);
    r.Ptr(204, 692);
    // Material.
    b.U32(208, 0x1);
    b.U32(212, 0);
    r.Ptr(216, 236);
    r.Ptr(220, 312);
    b.U32(224, 0x2);
    b.I32(228, 1);
    r.Ptr(232, 340);
    b.U8(236, 0x2);
    b.Zeros(237, 3);
    r.F32s(240, {0.2f, 0.2f, 0.2f, 1.0f, 0.8f, 0.6f, 0.4f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f});
    b.F32(304, 20.0f);
    b.F32(308, 0.5f);
    b.U32(312, 0x11);
    b.U16(316, 5);
    b.U16(318, 6);
    b.U16(320, 2);
    b.U16(322, 1);
    b.U32(324, 0xFFFFFFFF);
    b.U16(328, 1);
    b.U16(330, 0);
    b.U16(332, 7);
    b.U16(334, 4);
    b.U8(336, 0x80);
    b.Zeros(337, 3);
    b.U32(340, 0x2);
    b.I32(344, 0);
    b.I32(348, 0);
    r.F32s(352, {1.0f, 0.0f, 0.0f, 1.0f, 1.0f});
    b.U16(372, 1);
    b.U16(374, 1);
    b.U32(376, 0);
    r.Ptr(380, 404);
    b.U32(384, 0);
    b.U32(388, 0);
    b.Zeros(392, 12);
    b.U16(404, 2);
    b.U16(406, 2);
    b.U16(408, 2);
    b.U16(410, 1);
    // Vertex array: position, packed normal, colour 0, one coordinate set.
    b.U32(412, 0x1000D);
    b.U32(416, 0);
    b.I32(420, 28);
    b.I32(424, 8);
    r.Ptr(428, 468);
    b.I32(432, 2);
    r.Ptr(436, 460);
    b.Zeros(440, 20);
    b.U32(460, 0);
    b.U32(464, 1);
    for (uint32_t v = 0; v < 8; ++v) {
        const uint64_t at = 468 + 28 * v;
        const float x = (v & 1) ? 1.0f : -1.0f, y = (v & 2) ? 1.0f : -1.0f, z = (v & 4) ? 1.0f : -1.0f;
        r.F32s(at, {x, y, z});
        b.U32(at + 12, x > 0 ? 0x1FFu : 0x201u);  // normal x = +-511/511
        b.U32(at + 16, 0xFF000000u | v * 0x10);
        r.F32s(at + 20, {x > 0 ? 1.0f : 0.0f, y > 0 ? 1.0f : 0.0f});
    }
    // Strip set.
    b.U32(692, 0);
    b.I32(696, 14);
    b.I32(700, 1);
    r.Ptr(704, 724);
    r.Ptr(708, 728);
    b.Zeros(712, 12);
    b.U16(724, 14);
    b.U16(726, 0);
    const uint16_t strip[14] = {3, 2, 0, 4, 1, 5, 7, 4, 6, 2, 7, 3, 1, 0};
    for (int i = 0; i < 14; ++i) b.U16(728 + 2 * i, strip[i]);
    CubeNode(r, 756, -1, -1, 1, -1, 0.0f);
    CubeNode(r, 900, 0, 0, -1, 2, 2.0f);
    CubeNode(r, 1044, 1, 0, -1, -1, -2.0f);
    // Mesh groups: the opaque pass, then the translucent one with a word table.
    b.U32(1188, 0x101);
    b.I32(1192, 1);
    r.Ptr(1196, 1228);
    b.I32(1200, 0);
    b.U32(1204, 0);
    b.U32(1208, 0x102);
    b.I32(1212, 1);
    r.Ptr(1216, 1268);
    b.I32(1220, 1);
    r.Ptr(1224, 1308);
    CubeSubMesh(r, 1228, 1, 0);
    CubeSubMesh(r, 1268, 2, -1);
    b.U32(1308, 0xABCD);
    r.Relocation(1312, "RELO", 0);
    EXPECT_EQ(b.size(), 1424u);
    return b.bytes();
}

TEST(XwModelGolden, WriterCubeModelMatchesTheTable) {
    EXPECT_TRUE(testsupport::SameBytes(testsupport::MakeCubeModel(), GoldenWriterCube()));
}

}  // namespace xw_model_golden
