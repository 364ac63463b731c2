/*
 * Holds the matrices for the shader in one global state and works out their products at the moment
 * an input is set. A setter uses what is stored at that time and does not refresh products that
 * belong to a later step, so the order is projection, view, then world; likewise the matrix
 * palette comes before the bone upload. Beside this state stand four replaceable draw hooks, with
 * a fixed fallback for an empty one.
 */
#include "xw/transform/xw_transform.h"

#include <algorithm>
#include <cstring>

#include "xw/device/xw_device.h"
#include "xw/material/xw_material.h"
#include "xw/math/xw_matrix.h"
#include "xw/mesh/xw_draw_state.h"
#include "xw/object/xw_object.h"

namespace {

constexpr XwMatrix kIdentity{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};

struct TransformState {
    XwMatrix projection = kIdentity;
    XwMatrix view = kIdentity, viewProjection = kIdentity;
    XwMatrix world = kIdentity, worldView = kIdentity, normal = kIdentity, worldViewProjection = kIdentity;
    XwMatrix bones[kXwBoneSlots * 2];
    int32_t boneCount = 0;
    float boneCountFloat = 0.0f;
    XwMatrix textures[kXwTextureMatrixSlots];
    // Borrowed, not copied: the matrices must stay alive and in place until the last bone upload
    // that reads them.
    const XwMatrix* palette = nullptr;
    // viewProjection is the product of the view and projection held (false once either is set
    // anew): every sub-mesh draw sets the view again, nearly always to the one it holds.
    bool viewProjectionCurrent = false;

    TransformState() {
        std::fill(std::begin(bones), std::end(bones), kIdentity);
        std::fill(std::begin(textures), std::end(textures), kIdentity);
    }
};

TransformState g_Transform;

struct Hooks {
    XwMaterialHook material = nullptr;
    XwAfterDrawHook afterDraw = nullptr;
    XwSubMeshHook begin = nullptr;
    XwSubMeshHook pass = nullptr;
} g_Hooks;

// Elements are stored row by row, four to a row: (1, 2) is m[6].
float Element(const XwMatrix* m, int r, int c) { return m->m[r * 4 + c]; }

// Cofactor of element (r, c) of the upper 3 x 3.
float Cofactor(const XwMatrix* m, int r, int c) {
    // Taking the next two rows and columns cyclically puts the cofactor's sign into the order of
    // the factors. For (0, 1) the rows are 1, 2 and the columns 2, 0, giving m12 * m20 - m10 *
    // m22, with no separate minus.
    const int r0 = (r + 1) % 3, r1 = (r + 2) % 3, c0 = (c + 1) % 3, c1 = (c + 2) % 3;
    return Element(m, r0, c0) * Element(m, r1, c1) - Element(m, r0, c1) * Element(m, r1, c0);
}

// Null for a missing draw state or object, or when the group or sub-mesh index is out of range, so
// callers need one check.
const XwSubMesh* SubMeshOf(const XwDrawState* draw) {
    if (!draw || !draw->m_Object) return nullptr;
    const XwObject* object = draw->m_Object;
    if (draw->m_Group < 0 || draw->m_Group >= object->m_MeshGroupCount) return nullptr;
    const XwMeshGroup& group = object->m_MeshGroups.get()[draw->m_Group];
    if (draw->m_SubMesh < 0 || draw->m_SubMesh >= group.m_SubMeshCount) return nullptr;
    return group.m_SubMeshes.get() + draw->m_SubMesh;
}

}  // namespace

void xwTransformSetProjection(const XwMatrix* projection) {
    g_Transform.projection = *projection;
    // Makes the next xwSetViewMatrix rebuild the product even if it is handed the same view.
    g_Transform.viewProjectionCurrent = false;
}
const XwMatrix* xwTransformGetProjection() { return &g_Transform.projection; }

void xwSetViewMatrix(const XwMatrix* matrix) {
    TransformState& t = g_Transform;
    const XwMatrix& view = matrix ? *matrix : kIdentity;
    // A bytewise comparison is strict enough here: 0.0 and -0.0 count as different, which merely
    // costs one multiplication. The flag is needed as well, since an equal view says nothing about
    // a changed projection.
    if (t.viewProjectionCurrent && std::memcmp(&t.view, &view, sizeof view) == 0) return;
    t.view = view;
    xwMatrixMultiply(&t.viewProjection, &t.projection, &t.view);
    t.viewProjectionCurrent = true;
}

void xwSetWorldMatrix(const XwMatrix* matrix) {
    TransformState& t = g_Transform;
    if (matrix) {
        t.world = *matrix;
        xwMatrixMultiply(&t.worldView, &t.view, &t.world);
        xwMatrixMultiply(&t.worldViewProjection, &t.projection, &t.worldView);
    } else {
        t.world = kIdentity;
        // With an identity world the products equal those of the view, so copies replace two
        // multiplications. This relies on viewProjection being up to date, hence on the view
        // having been set after the projection.
        t.worldView = t.view;
        t.worldViewProjection = t.viewProjection;
    }
    // Must follow both branches, as it reads the new worldView.
    xwNormalMatrix(&t.normal, &t.worldView);
}

void xwSetSubMeshWorld(const XwDrawState* draw) {
    const XwSubMesh* sub = SubMeshOf(draw);
    const int32_t index = sub ? sub->m_Matrix : -1;
    // A valid index also proves that draw is not null, because SubMeshOf returned a sub-mesh for
    // it.
    if (index < 0 || !draw->m_Palette)
        xwSetWorldMatrix(nullptr);
    else
        xwSetWorldMatrix(draw->m_Palette + index);
}

// Fills the shader's bone slots through the vertex array's table, which maps a slot to a palette
// matrix: a table of 5, 2 puts palette matrix 5 in slot 0 and matrix 2 in slot 1. The table's
// values must be valid palette indices. Without a plain vertex array entry the earlier bones and
// count stay in force.
void xwUploadBonePalette(const XwDrawState* draw) {
    TransformState& t = g_Transform;
    const XwListEntry* entry = draw ? draw->m_VertexArrayEntry : nullptr;
    if (!entry || !(entry->m_Kind & XW_VERTEX_ARRAY_PLAIN)) return;
    const auto* array = entry->As<const XwVertexArray>();
    // The shader has kXwBoneSlots bone slots; a longer table would write past them.
    const int32_t count = std::clamp(array->m_PaletteLength, 0, kXwBoneSlots);
    t.boneCount = count;
    t.boneCountFloat = static_cast<float>(count);
    const uint32_t* table = array->m_Palette.get();
    if (t.palette && table) {
        for (int32_t i = 0; i < count; ++i) {
            t.bones[i] = t.palette[table[i]];
            // The normal matrix sits kXwBoneSlots further on: bone 3 has its own in element 19.
            xwNormalMatrix(&t.bones[kXwBoneSlots + i], &t.bones[i]);
        }
    }
    const bool skinned = (array->m_Format & 0xF000) == 0x7000;
    // For these formats the first four slots are always defined. With a count of 2, slots 2 and 3
    // and their normal matrices 18 and 19 become the identity, so nothing from an earlier draw
    // remains there; boneCount stays 2.
    if (skinned && !(array->m_Format & 0x400)) {
        for (int32_t i = count; i < 4; ++i) {
            t.bones[i] = kIdentity;
            t.bones[kXwBoneSlots + i] = kIdentity;
        }
    }
}

void xwSetPaletteMatrices(const XwMatrix* palette) { g_Transform.palette = palette; }
const XwMatrix* xwGetPaletteMatrices() { return g_Transform.palette; }

void xwSetTextureMatrix(int32_t slot, const XwMatrix* matrix) {
    // A slot out of range or a null matrix leaves the stored matrices unchanged.
    if (slot >= 0 && slot < kXwTextureMatrixSlots && matrix) g_Transform.textures[slot] = *matrix;
}

void xwAdjugate3x3(XwMatrix* out, const XwMatrix* m) {
    // The nine results are gathered here before anything is written, so out and m may be the same
    // matrix.
    float c[9];
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k) c[r * 3 + k] = Cofactor(m, r, k);
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k) out->m[r * 4 + k] = c[r * 3 + k];
}

void xwNormalMatrix(XwMatrix* out, const XwMatrix* m) {
    // The inverse-transpose is the cofactor matrix over the determinant.
    XwMatrix cof = *out;
    xwAdjugate3x3(&cof, m);
    // Expands the determinant along the first row, reusing the cofactors. For a diagonal of 2, 1,
    // 1 they are 1, 2, 2 and the determinant is 2, so the result's diagonal is 0.5, 1, 1.
    const float det = Element(m, 0, 0) * cof.m[0] + Element(m, 0, 1) * cof.m[1] + Element(m, 0, 2) * cof.m[2];
    // A singular matrix gets a scale of 0, which avoids the division and yields zeros.
    const float scale = det == 0.0f ? 0.0f : 1.0f / det;
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k) out->m[r * 4 + k] = cof.m[r * 4 + k] * scale;
}

const XwMatrix* xwGetViewMatrix() { return &g_Transform.view; }
const XwMatrix* xwGetViewProjectionMatrix() { return &g_Transform.viewProjection; }
const XwMatrix* xwGetWorldMatrix() { return &g_Transform.world; }
const XwMatrix* xwGetWorldViewMatrix() { return &g_Transform.worldView; }
const XwMatrix* xwGetNormalMatrix() { return &g_Transform.normal; }
const XwMatrix* xwGetWorldViewProjectionMatrix() { return &g_Transform.worldViewProjection; }
const XwMatrix* xwGetBoneMatrices() { return g_Transform.bones; }
const XwMatrix* xwGetBoneNormalMatrices() { return g_Transform.bones + kXwBoneSlots; }
int32_t xwGetBoneCount() { return g_Transform.boneCount; }
float xwGetBoneCountFloat() { return g_Transform.boneCountFloat; }
const XwMatrix* xwGetTextureMatrices() { return g_Transform.textures; }

int32_t xwGetTextureMatrixCount() {
    // The capabilities are asked for only once a device exists.
    const D3DCAPS9* caps = xwGetDevice() ? xwGetDeviceCaps() : nullptr;
    return caps ? std::min<int32_t>(static_cast<int32_t>(caps->MaxSimultaneousTextures), kXwTextureMatrixSlots) : 0;
}

// The projection survives the reset. View and world are the identity again, so both products with
// the projection equal the projection itself. The hooks lie outside this state and stay installed.
void xwResetTransformState() {
    const XwMatrix projection = g_Transform.projection;
    g_Transform = TransformState{};
    g_Transform.projection = projection;
    g_Transform.viewProjection = projection;
    g_Transform.worldViewProjection = projection;
}

// Passing null to a hook setter brings back the fallback behaviour.
void xwSetMaterialHook(XwMaterialHook hook) { g_Hooks.material = hook; }
XwMaterialHook xwGetMaterialHook() { return g_Hooks.material; }
void xwSetAfterDrawHook(XwAfterDrawHook hook) { g_Hooks.afterDraw = hook; }
XwAfterDrawHook xwGetAfterDrawHook() { return g_Hooks.afterDraw; }
void xwSetBeginHook(XwSubMeshHook hook) { g_Hooks.begin = hook; }
XwSubMeshHook xwGetBeginHook() { return g_Hooks.begin; }
void xwSetPassHook(XwSubMeshHook hook) { g_Hooks.pass = hook; }
XwSubMeshHook xwGetPassHook() { return g_Hooks.pass; }

// An installed hook runs in place of xwApplyMaterial, not in addition to it; a hook that wants the
// standard material has to call that itself.
int32_t xwCallMaterialHook(XwDrawState* draw) {
    return g_Hooks.material ? g_Hooks.material(draw) : xwApplyMaterial(draw);
}
int32_t xwCallAfterDrawHook(XwDrawState* draw) { return g_Hooks.afterDraw ? g_Hooks.afterDraw(draw) : 1; }
int32_t xwCallBeginHook(const XwObject* object, const XwSubMesh* subMesh, XwDrawState* draw) {
    return g_Hooks.begin ? g_Hooks.begin(object, subMesh, draw) : 0;
}
int32_t xwCallPassHook(const XwObject* object, const XwSubMesh* subMesh, XwDrawState* draw) {
    return g_Hooks.pass ? g_Hooks.pass(object, subMesh, draw) : 1;
}
