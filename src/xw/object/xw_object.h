// The model object of a ".zxo" container (the "XZOB" payload) and the texture-list chunk ("XZTL"),
// used in place after relocation. All records are layout-exact: pointer slots are Ptr32, device
// handles are 32-bit ids. Byte offsets are in the trailing comments.
#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/memory/ptr32.h"

// Object flags.
inline constexpr uint32_t XW_OBJECT_DEFORMED = 0x10;     // per-instance processor-deformed arrays
inline constexpr uint32_t XW_OBJECT_MORPH_WORK = 0x100;  // a morph working copy
inline constexpr uint32_t XW_OBJECT_NO_DEVICE_BUFFERS = 0x10000;

// List-entry kind words.
inline constexpr uint32_t XW_MATERIAL_STANDARD = 0x10000000;
inline constexpr uint32_t XW_MATERIAL_USER_PROFILE = 0x20000000;
inline constexpr uint32_t XW_VERTEX_ARRAY_PLAIN = 0x1;
inline constexpr uint32_t XW_VERTEX_ARRAY_MULTI_STREAM = 0x1F0000;
inline constexpr uint32_t XW_PRIMITIVE_STRIPS = 0x1;

// Material render flags.
inline constexpr uint32_t XW_RENDER_TWO_SIDED = 0x1;
inline constexpr uint32_t XW_RENDER_LIGHTING_TYPE = 0x2;
inline constexpr uint32_t XW_RENDER_NO_FOG = 0x4;
inline constexpr uint32_t XW_RENDER_TWO_SIDED_LIGHTING = 0x8;
inline constexpr uint32_t XW_RENDER_NO_DEPTH_WRITE = 0x100;

// Blend-block flags.
inline constexpr uint32_t XW_BLEND_ENABLE = 0x1;
inline constexpr uint32_t XW_BLEND_SEPARATE_ALPHA = 0x2;
inline constexpr uint32_t XW_BLEND_ALPHA_TEST = 0x8;
inline constexpr uint32_t XW_BLEND_DEPTH_TEST = 0x10;

// Texture-stage flags beside the kind bits (0..19).
inline constexpr uint32_t XW_STAGE_KIND_MASK = 0xFFFFF;
inline constexpr uint32_t XW_STAGE_NORMAL_AXLY = 0x10000000;
inline constexpr uint32_t XW_STAGE_UV_SCALE = 0x20000000;
inline constexpr uint32_t XW_STAGE_NO_UV_OFFSET = 0x40000000;

// Texture-list chunk entry flags.
inline constexpr uint32_t XW_TEXTURE_ENTRY_NO_FILTERS = 0x200;
inline constexpr uint32_t XW_TEXTURE_ENTRY_HAS_U1 = 0x400;
inline constexpr uint32_t XW_TEXTURE_ENTRY_HAS_U2 = 0x800;

// Largest palette table of a vertex array (the shader's bone slots per draw).
inline constexpr int32_t XW_PALETTE_TABLE_MAX = 16;

// The item of a list entry; its type follows from the kind word.
struct XwListItem;

struct XwListEntry {
    uint32_t m_Kind;           // 0
    Ptr32<XwListItem> m_Item;  // 4

    template <class T>
    T* As() const {
        return reinterpret_cast<T*>(m_Item.get());
    }
};
static_assert(sizeof(XwListEntry) == 8);

struct XwMaterialColors {
    uint8_t m_ColorFlags;   // 0: 0x2 the specular colour is scaled by the specular level
    uint8_t m_Pad[3];       // 1
    float m_Ambient[4];     // 4
    float m_Diffuse[4];     // 20 (alpha: the opacity)
    float m_Specular[4];    // 36
    float m_Emission[4];    // 52
    float m_Shininess;      // 68
    float m_SpecularLevel;  // 72
};
static_assert(sizeof(XwMaterialColors) == 76);
static_assert(offsetof(XwMaterialColors, m_Diffuse) == 20);
static_assert(offsetof(XwMaterialColors, m_SpecularLevel) == 72);

// Enumerated values are Direct3D values.
struct XwBlendState {
    uint32_t m_Flags;           // 0
    uint16_t m_SrcBlend;        // 4
    uint16_t m_DestBlend;       // 6
    uint16_t m_SrcBlendAlpha;   // 8
    uint16_t m_DestBlendAlpha;  // 10
    uint32_t m_BlendFactor;     // 12
    uint16_t m_BlendOp;         // 16
    uint16_t m_Unused18;        // 18
    uint16_t m_AlphaFunc;       // 20
    uint16_t m_DepthFunc;       // 22
    uint8_t m_AlphaRef;         // 24
    uint8_t m_Unused25[3];      // 25
};
static_assert(sizeof(XwBlendState) == 28);
static_assert(offsetof(XwBlendState, m_BlendOp) == 16);
static_assert(offsetof(XwBlendState, m_AlphaRef) == 24);

struct XwFilterBlock {
    uint16_t m_MinFilter;      // 0
    uint16_t m_MagFilter;      // 2
    uint16_t m_MipFilter;      // 4
    uint16_t m_MaxAnisotropy;  // 6
};
static_assert(sizeof(XwFilterBlock) == 8);

struct XwLodBlock {
    uint32_t m_MaxMipLevel;  // 0
    float m_MipLodBias;      // 4
};
static_assert(sizeof(XwLodBlock) == 8);

struct XwTexture;

struct XwTextureStage {
    uint32_t m_Flags;               // 0: kind bit (0..19) and the XW_STAGE_* bits
    int32_t m_TextureIndex;         // 4
    int32_t m_MatrixMode;           // 8: -1 projection then v flip, -2 projection only
    float m_Param;                  // 12
    float m_UVOffset[2];            // 16
    float m_UVScale[2];             // 24
    uint16_t m_AddressU;            // 32
    uint16_t m_AddressV;            // 34
    uint32_t m_BorderColor;         // 36
    Ptr32<XwFilterBlock> m_Filter;  // 40
    Ptr32<XwLodBlock> m_Lod;        // 44
    Ptr32<XwTexture> m_Texture;     // 48
    uint8_t m_Unused52[12];         // 52
};
static_assert(sizeof(XwTextureStage) == 64);
static_assert(offsetof(XwTextureStage, m_AddressU) == 32);
static_assert(offsetof(XwTextureStage, m_Filter) == 40);
static_assert(offsetof(XwTextureStage, m_Texture) == 48);

// 28 bytes; 32 when the list entry has XW_MATERIAL_USER_PROFILE (m_UserProfile present).
struct XwMaterial {
    uint32_t m_RenderFlags;            // 0
    uint32_t m_Unused4;                // 4
    Ptr32<XwMaterialColors> m_Colors;  // 8
    Ptr32<XwBlendState> m_Blend;       // 12
    uint32_t m_TextureKinds;           // 16
    int32_t m_StageCount;              // 20
    Ptr32<XwTextureStage> m_Stages;    // 24
    uint32_t m_UserProfile;            // 28
};
static_assert(sizeof(XwMaterial) == 32);
static_assert(offsetof(XwMaterial, m_Stages) == 24);
inline constexpr uint32_t XW_MATERIAL_BASE_SIZE = 28;

struct XwVertexArray {
    uint32_t m_Format;          // 0: vertex format word (xw_vertex_components.h)
    uint32_t m_Usage;           // 4
    int32_t m_Stride;           // 8
    int32_t m_Count;            // 12
    Ptr32<uint8_t> m_Data;      // 16: count x stride bytes
    int32_t m_PaletteLength;    // 20
    Ptr32<uint32_t> m_Palette;  // 24
    uint32_t m_VertexBuffer;    // 28: runtime device id
    uint32_t m_Declaration;     // 32: runtime device id
    uint32_t m_Runtime36;       // 36
    uint32_t m_Ownership;       // 40
    uint32_t m_Unused44;        // 44
};
static_assert(sizeof(XwVertexArray) == 48);
static_assert(offsetof(XwVertexArray, m_Palette) == 24);
static_assert(offsetof(XwVertexArray, m_Ownership) == 40);

struct XwStreamSlot {
    uint32_t m_Format;      // 0
    int32_t m_Count;        // 4
    int32_t m_ElementSize;  // 8
    Ptr32<uint8_t> m_Data;  // 12: count x element size bytes
};
static_assert(sizeof(XwStreamSlot) == 16);

struct XwMultiStreamArray {
    XwStreamSlot m_Streams[4];  // 0
};
static_assert(sizeof(XwMultiStreamArray) == 64);

struct XwPrimitiveSet {
    uint32_t m_Flags;                // 0
    int32_t m_IndexCount;            // 4
    int32_t m_StripCount;            // 8
    Ptr32<uint16_t> m_StripLengths;  // 12
    Ptr32<uint16_t> m_Indices;       // 16
    uint32_t m_IndexBuffer;          // 20: runtime device id
    uint32_t m_Runtime;              // 24
    uint32_t m_Unused28;             // 28
};
static_assert(sizeof(XwPrimitiveSet) == 32);
static_assert(offsetof(XwPrimitiveSet, m_Indices) == 16);

struct XwNode {
    uint32_t m_Flags;            // 0
    int16_t m_PaletteIndex;      // 4: -1 none
    int16_t m_Parent;            // 6: -1 for the root
    int16_t m_Child;             // 8: -1 none
    int16_t m_Sibling;           // 10: -1 none
    float m_Translation[3];      // 12
    int32_t m_Rotation[3];       // 24: 16-bit angle units
    float m_Scale[3];            // 36
    float m_InverseBind[16];     // 48
    float m_CullCentre[3];       // 112
    float m_CullRadius;          // 124
    uint32_t m_Unused128;        // 128
    float m_CullHalfExtents[3];  // 132
};
static_assert(sizeof(XwNode) == 144);
static_assert(offsetof(XwNode, m_Translation) == 12);
static_assert(offsetof(XwNode, m_InverseBind) == 48);
static_assert(offsetof(XwNode, m_CullCentre) == 112);
static_assert(offsetof(XwNode, m_CullHalfExtents) == 132);

struct XwSubMesh {
    float m_Sphere[4];       // 0: centre and radius
    int32_t m_Node;          // 16
    int32_t m_Matrix;        // 20: palette entry, -1 identity
    int32_t m_Material;      // 24
    int32_t m_VertexArray;   // 28
    int32_t m_PrimitiveSet;  // 32
    uint32_t m_Unused36;     // 36
};
static_assert(sizeof(XwSubMesh) == 40);

struct XwMeshGroup {
    uint32_t m_Flags;              // 0: passes 0x1/0x2/0x4, 0x100 shared, 0x200 deformed
    int32_t m_SubMeshCount;        // 4
    Ptr32<XwSubMesh> m_SubMeshes;  // 8
    int32_t m_WordCount;           // 12
    Ptr32<uint32_t> m_Words;       // 16
};
static_assert(sizeof(XwMeshGroup) == 20);

struct XwObject {
    float m_Centre[3];                   // 0
    float m_Radius;                      // 12
    int32_t m_MaterialCount;             // 16
    Ptr32<XwListEntry> m_Materials;      // 20
    int32_t m_VertexArrayCount;          // 24
    Ptr32<XwListEntry> m_VertexArrays;   // 28
    int32_t m_PrimitiveSetCount;         // 32
    Ptr32<XwListEntry> m_PrimitiveSets;  // 36
    int32_t m_NodeCount;                 // 40
    uint32_t m_Unused44;                 // 44
    Ptr32<XwNode> m_Nodes;               // 48
    int32_t m_PaletteSize;               // 52
    int32_t m_MeshGroupCount;            // 56
    Ptr32<XwMeshGroup> m_MeshGroups;     // 60
    int32_t m_StatCount;                 // 64
    uint32_t m_Flags;                    // 68
    int32_t m_Revision;                  // 72
    uint8_t m_Unused76[12];              // 76
};
static_assert(sizeof(XwObject) == 88);
static_assert(offsetof(XwObject, m_Nodes) == 48);
static_assert(offsetof(XwObject, m_MeshGroups) == 60);
static_assert(offsetof(XwObject, m_Flags) == 68);

struct XwTextureListEntry {
    uint32_t m_Flags;      // 0
    uint32_t m_Reference;  // 4: resolved by the scene layer
    int16_t m_MinMode;     // 8
    int16_t m_MagMode;     // 10
    uint32_t m_User1;      // 12
    uint32_t m_User2;      // 16
};
static_assert(sizeof(XwTextureListEntry) == 20);

struct XwTextureListChunk {
    int32_t m_Count;                      // 0
    Ptr32<XwTextureListEntry> m_Entries;  // 4
};
static_assert(sizeof(XwTextureListChunk) == 8);

// Typed access to list items (null when the item's kind bit is absent).
XwMaterial* xwObjectMaterial(const XwObject* object, int32_t index);
XwVertexArray* xwObjectVertexArray(const XwObject* object, int32_t index);
XwPrimitiveSet* xwObjectPrimitiveSet(const XwObject* object, int32_t index);

struct XwTextureList;
// Fills records 0..count-1 of an initialised runtime list from the chunk's entries: filter modes
// (0, 0 without modes), U1 and U2 when their flags say so, then the record's filter mapping.
void xwResolveTextureListChunk(XwTextureList* list, const XwTextureListChunk* chunk);

// Checks a relocated object against the image [image, image + imageSize) it was relocated in:
// every list and array (count x stride) inside the image and aligned, node links in range and in
// pre-order, strip lengths of at least 3 summing to at most the index count, sub-mesh indices in
// range with strip indices below their vertex array's count, palette tables of at most 16 entries,
// texture-stage matrix modes in -3..4 and user profiles up to 63 (their shader-key fields), and no
// two records sharing a byte (a read-only block may be named twice; vertex arrays and primitive
// sets, written at load, never). Prints what is wrong and returns 0; 1 when the object can be walked.
int32_t xwValidateObject(const XwObject* object, const void* image, size_t imageSize);
int32_t xwValidateTextureListChunk(const XwTextureListChunk* chunk, const void* image, size_t imageSize);
