#include "xw/mesh/xw_mesh_draw.h"

#include "platform/d3d9/d3d9_object.h"
#include "xw/debug/xw_debug_draw.h"
#include "xw/device/xw_device.h"
#include "xw/instance/xw_object_instance.h"
#include "xw/mesh/xw_draw_state.h"
#include "xw/mesh/xw_vertex_declaration.h"
#include "xw/object/xw_object.h"
#include "xw/shader/xw_shader_uniforms.h"
#include "xw/shader/xw_shader_uniforms_internal.h"
#include "xw/transform/xw_transform.h"

namespace {

// How a walk finds its vertex arrays and which groups it draws.
struct Walk {
    const XwObject* object;
    const XwListEntry* vertexArrays;  // the object's list or an instance's
    bool instanceGroups;
    uint32_t mask;
};

bool Selected(const Walk& w, uint32_t groupFlags) {
    return w.instanceGroups ? xwInstanceGroupSelected(groupFlags, w.mask) : xwGroupSelected(groupFlags, w.mask);
}

bool Hidden(const XwObject* object, const uint32_t* nodeFlags, int32_t node) {
    return nodeFlags && node >= 0 && node < object->m_NodeCount && (nodeFlags[node] & 0x1u);
}

const XwListEntry* Entry(const XwListEntry* list, int32_t count, int32_t index) {
    return list && index >= 0 && index < count ? &list[index] : nullptr;
}

void StoreSubMesh(XwDrawState* draw, const Walk& w, int32_t group, int32_t index, const XwSubMesh& sub) {
    const XwObject* o = w.object;
    draw->m_Group = group;
    draw->m_SubMesh = index;
    draw->m_Node = sub.m_Node;
    draw->m_Material = sub.m_Material;
    draw->m_MaterialEntry = Entry(o->m_Materials.get(), o->m_MaterialCount, sub.m_Material);
    draw->m_VertexArray = sub.m_VertexArray;
    draw->m_VertexArrayEntry = Entry(w.vertexArrays, o->m_VertexArrayCount, sub.m_VertexArray);
    draw->m_Pass = 0;
    draw->m_Repeat = 0;
}

void BeginDraw(XwDrawState* draw, const XwObject* object, const XwMatrix* palette, const uint32_t* nodeFlags,
               uint32_t mask, uint32_t drawMode, uint32_t drawOptions) {
    draw->m_Object = object;
    draw->m_Palette = palette;
    draw->m_NodeFlags = nodeFlags;
    draw->m_GroupMask = mask;
    draw->m_DrawMode = drawMode;
    draw->m_DrawOptions = drawOptions;
    draw->m_PrevMaterial = -1;
    draw->m_PrevVertexArray = -1;
}

void EndPass(XwDrawState* draw) {
    draw->m_PrevMaterial = draw->m_Material;
    draw->m_PrevVertexArray = draw->m_VertexArray;
}

// A hook that asks for another pass sets the flag again for each further one.
bool RepeatAgain(XwDrawState* draw) {
    if (!draw->m_Repeat) return false;
    draw->m_Repeat = 0;
    return true;
}

// The draw of one sub-mesh once its matrices and material are applied.
void DrawNow(XwDrawState* draw, const XwSubMesh& sub, int32_t variant) {
    const XwListEntry* va = draw->m_VertexArrayEntry;
    if (!va || !(va->m_Kind & XW_VERTEX_ARRAY_PLAIN)) return;
    const XwObject* o = draw->m_Object;
    const XwListEntry* set = Entry(o->m_PrimitiveSets.get(), o->m_PrimitiveSetCount, sub.m_PrimitiveSet);
    const uint32_t mode = draw->m_DrawMode;
    if (mode & 0x300u) {
        xwDebugDrawVectors(&sub, set, draw);
    } else if (mode & 0x7000u) {
        xwDebugDrawColoured(mode & 0x7000u, &sub, set, draw);
    } else {
        xwSetDrawVertexDeclaration(va);
        xwBindMeshShader(draw, variant);
        xwDrawStrips(va, set);
    }
}

// Sub-mesh walk shared by the single-copy entry points; palette form (hooks, palette matrices)
// or world form (one world matrix, no begin or pass hooks).
void DrawSingle(const Walk& w, const XwMatrix* world, bool paletteForm, const uint32_t* nodeFlags) {
    XwDrawState* draw = xwGetDrawState();
    const XwObject* o = w.object;
    const XwMeshGroup* groups = o->m_MeshGroups.get();
    for (int32_t g = 0; groups && g < o->m_MeshGroupCount; ++g) {
        if (!Selected(w, groups[g].m_Flags)) continue;
        draw->m_Group = g;
        const XwSubMesh* subs = groups[g].m_SubMeshes.get();
        for (int32_t i = 0; subs && i < groups[g].m_SubMeshCount; ++i) {
            const XwSubMesh& sub = subs[i];
            if (Hidden(o, nodeFlags, sub.m_Node)) continue;
            StoreSubMesh(draw, w, g, i, sub);
            if (paletteForm && !xwCallBeginHook(o, &sub, draw)) xwCallPassHook(o, &sub, draw);
            do {
                xwSetViewMatrix(nullptr);
                if (paletteForm) {
                    xwSetSubMeshWorld(draw);
                    xwUploadBonePalette(draw);
                } else {
                    xwSetWorldMatrix(world);
                }
                if (!xwCallMaterialHook(draw)) {
                    xwCallAfterDrawHook(draw);
                    break;
                }
                DrawNow(draw, sub, paletteForm ? 0 : 1);
                xwCallAfterDrawHook(draw);
                if (paletteForm) xwCallPassHook(o, &sub, draw);
                EndPass(draw);
            } while (RepeatAgain(draw));
        }
    }
}

// The multi-copy walk: the material once per pass for all copies. copies[k] is a palette or a
// world matrix; instances, when given, supply each copy's vertex arrays.
void DrawCopies(const Walk& w, const XwMatrix* const* copies, const uint32_t* const* nodeFlags, bool paletteForm,
                const XwObjectInstance* const* instances, int32_t n) {
    XwDrawState* draw = xwGetDrawState();
    const XwObject* o = w.object;
    const XwMeshGroup* groups = o->m_MeshGroups.get();
    for (int32_t g = 0; groups && g < o->m_MeshGroupCount; ++g) {
        if (!Selected(w, groups[g].m_Flags)) continue;
        const XwSubMesh* subs = groups[g].m_SubMeshes.get();
        for (int32_t i = 0; subs && i < groups[g].m_SubMeshCount; ++i) {
            const XwSubMesh& sub = subs[i];
            StoreSubMesh(draw, w, g, i, sub);
            do {
                xwSetViewMatrix(nullptr);
                if (!xwCallMaterialHook(draw)) {
                    xwCallAfterDrawHook(draw);
                    continue;
                }
                for (int32_t k = 0; k < n; ++k) {
                    if (!copies[k]) continue;
                    const uint32_t* flags = nodeFlags ? nodeFlags[k] : nullptr;
                    if (Hidden(o, flags, sub.m_Node)) continue;
                    if (instances) {
                        if (!instances[k]) continue;
                        const XwListEntry* list = instances[k]->m_VertexArrays.get();
                        draw->m_VertexArrayEntry =
                            Entry(list ? list : o->m_VertexArrays.get(), o->m_VertexArrayCount, sub.m_VertexArray);
                    }
                    const XwListEntry* va = draw->m_VertexArrayEntry;
                    if (!va || !(va->m_Kind & XW_VERTEX_ARRAY_PLAIN)) continue;
                    draw->m_Palette = copies[k];
                    draw->m_NodeFlags = flags;
                    if (paletteForm) {
                        xwSetSubMeshWorld(draw);
                        xwSetPaletteMatrices(copies[k]);
                        xwUploadBonePalette(draw);
                    } else {
                        xwSetWorldMatrix(copies[k]);
                    }
                    DrawNow(draw, sub, paletteForm ? 0 : 1);
                }
                xwCallAfterDrawHook(draw);
                EndPass(draw);
            } while (RepeatAgain(draw));
        }
    }
}

bool Drawable(const XwObject* object, uint32_t drawMode) {
    return !(drawMode & 0x1u) && object && object->m_MeshGroupCount > 0 && object->m_MeshGroups.get();
}

}  // namespace

bool xwGroupSelected(uint32_t groupFlags, uint32_t mask) {
    if (mask == XW_GROUP_MASK_ALL) mask = 0x307u;
    return (groupFlags & mask & 0x7u) && (groupFlags & mask & 0x300u);
}

bool xwInstanceGroupSelected(uint32_t groupFlags, uint32_t mask) {
    if (mask == XW_GROUP_MASK_ALL) mask = 0x7u;
    return (groupFlags & mask & 0x7u) && (groupFlags & 0x200u);
}

int32_t xwCountDrawnGroups(const XwObject* object, uint32_t mask) {
    if (!object || !object->m_MeshGroups.get()) return 0;
    if (mask == XW_GROUP_MASK_ALL) return object->m_MeshGroupCount;
    int32_t n = 0;
    for (int32_t g = 0; g < object->m_MeshGroupCount; ++g) n += xwGroupSelected(object->m_MeshGroups.get()[g].m_Flags, mask);
    return n;
}

void xwDrawObjectMeshes(const XwObject* object, const XwMatrix* palette, const uint32_t* nodeFlags, uint32_t mask,
                        uint32_t drawMode, uint32_t drawOptions) {
    if (!Drawable(object, drawMode)) return;
    BeginDraw(xwGetDrawState(), object, palette, nodeFlags, mask, drawMode, drawOptions);
    xwSetPaletteMatrices(palette);
    DrawSingle({object, object->m_VertexArrays.get(), false, mask}, nullptr, true, nodeFlags);
}

void xwDrawObject(const XwObject* object, const XwMatrix* palette, const uint32_t* nodeFlags, uint32_t mask,
                  uint32_t drawMode, uint32_t drawOptions) {
    xwDrawObjectMeshes(object, palette, nodeFlags, mask, drawMode, drawOptions);
}

void xwRenderObject(const XwObject* object, const XwMatrix* palette, const uint32_t* nodeFlags, uint32_t mask,
                    uint32_t drawMode, uint32_t drawOptions) {
    xwDrawObjectMeshes(object, palette, nodeFlags, mask, drawMode, drawOptions);
}

void xwDrawObjectWorld(const XwObject* object, const XwMatrix* world, const uint32_t* nodeFlags, uint32_t mask,
                       uint32_t drawMode, uint32_t drawOptions) {
    if (!Drawable(object, drawMode)) return;
    BeginDraw(xwGetDrawState(), object, nullptr, nodeFlags, mask, drawMode, drawOptions);
    DrawSingle({object, object->m_VertexArrays.get(), false, mask}, world, false, nodeFlags);
}

void xwDrawObjectPalettes(const XwObject* object, const XwMatrix* const* palettes, const uint32_t* const* nodeFlags,
                          uint32_t mask, uint32_t drawMode, uint32_t drawOptions, int32_t n) {
    if (!Drawable(object, drawMode) || n <= 0 || !palettes) return;
    BeginDraw(xwGetDrawState(), object, nullptr, nullptr, mask, drawMode, drawOptions);
    DrawCopies({object, object->m_VertexArrays.get(), false, mask}, palettes, nodeFlags, true, nullptr, n);
}

void xwDrawObjectWorlds(const XwObject* object, const XwMatrix* const* worlds, const uint32_t* const* nodeFlags,
                        uint32_t mask, uint32_t drawMode, uint32_t drawOptions, int32_t n) {
    if (!Drawable(object, drawMode) || n <= 0 || !worlds) return;
    BeginDraw(xwGetDrawState(), object, nullptr, nullptr, mask, drawMode, drawOptions);
    DrawCopies({object, object->m_VertexArrays.get(), false, mask}, worlds, nodeFlags, false, nullptr, n);
}

void xwDrawObjectInstanceMeshes(const XwObjectInstance* instance, const XwMatrix* world, const uint32_t* nodeFlags,
                                uint32_t mask, uint32_t drawMode, uint32_t drawOptions) {
    const XwObject* object = instance ? instance->m_Object.get() : nullptr;
    if (!Drawable(object, drawMode)) return;
    const XwListEntry* list = instance->m_VertexArrays.get();
    BeginDraw(xwGetDrawState(), object, nullptr, nodeFlags, mask, drawMode, drawOptions);
    DrawSingle({object, list ? list : object->m_VertexArrays.get(), true, mask}, world, false, nodeFlags);
}

void xwDrawObjectInstancesWorlds(const XwObjectInstance* const* instances, const XwMatrix* const* worlds,
                                 const uint32_t* const* nodeFlags, uint32_t mask, uint32_t drawMode,
                                 uint32_t drawOptions, int32_t n) {
    if (n <= 0 || !instances || !instances[0] || !worlds) return;
    const XwObject* object = instances[0]->m_Object.get();
    if (!Drawable(object, drawMode)) return;
    BeginDraw(xwGetDrawState(), object, nullptr, nullptr, mask, drawMode, drawOptions);
    DrawCopies({object, object->m_VertexArrays.get(), true, mask}, worlds, nodeFlags, false, instances, n);
}

void xwDrawStrips(const XwListEntry* vertexArray, const XwListEntry* primitiveSet) {
    IDirect3DDevice9* device = xwGetDevice();
    if (!device || !vertexArray || !primitiveSet || !(vertexArray->m_Kind & XW_VERTEX_ARRAY_PLAIN) ||
        !(primitiveSet->m_Kind & XW_PRIMITIVE_STRIPS))
        return;
    const XwVertexArray* va = vertexArray->As<const XwVertexArray>();
    const XwPrimitiveSet* set = primitiveSet->As<const XwPrimitiveSet>();
    if (!va || !set) return;
    auto* vb = d3d9::ObjectAs<IDirect3DVertexBuffer9>(va->m_VertexBuffer);
    auto* ib = d3d9::ObjectAs<IDirect3DIndexBuffer9>(set->m_IndexBuffer);
    xwshader::FinishPendingUnbind();
    device->SetStreamSource(0, vb, 0, static_cast<UINT>(va->m_Stride));
    device->SetIndices(ib);
    const uint16_t* lengths = set->m_StripLengths.get();
    UINT start = 0;
    for (int32_t i = 0; lengths && i < set->m_StripCount; ++i) {
        const UINT length = lengths[i];
        // A strip shorter than a triangle draws nothing (its primitive count would wrap).
        if (length >= 3)
            device->DrawIndexedPrimitive(D3DPT_TRIANGLESTRIP, 0, 0, static_cast<UINT>(va->m_Count), start, length - 2);
        start += length;
    }
    device->SetIndices(nullptr);
    device->SetStreamSource(0, nullptr, 0, 0);
}
