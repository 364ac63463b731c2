// The feature record of a model material and draw flags, and the variants a model requests.
#include <algorithm>

#include "xw/device/xw_device.h"
#include "xw/material/xw_material.h"
#include "xw/object/xw_object.h"
#include "xw/shader/xw_shader_table.h"

namespace {

int32_t MaxTextures() {
    const D3DCAPS9* caps = xwGetDevice() ? xwGetDeviceCaps() : nullptr;
    return caps ? static_cast<int32_t>(caps->MaxSimultaneousTextures) : 0;
}

// The feature field a texture kind switches on and the value it takes; false for a kind that
// is not exactly one known bit.
bool KindField(uint32_t kind, uint32_t stageFlags, int32_t* field, int32_t* value) {
    *value = 1;
    switch (kind) {
        case 0x1:
            *field = XW_SF_NORMAL_MAP;
            *value = (stageFlags & XW_STAGE_NORMAL_AXLY) ? 2 : 1;
            return true;
        case 0x2: *field = XW_SF_BASE_MAP; return true;
        case 0x4: *field = XW_SF_DECAL_COUNT; return true;
        case 0x80: *field = XW_SF_DECAL_COUNT; *value = 2; return true;
        case 0x100: *field = XW_SF_DECAL_COUNT; *value = 3; return true;
        case 0x8: *field = XW_SF_SPECULAR_MAP; return true;
        case 0x200: *field = XW_SF_SHININESS_MAP; return true;
        case 0x400: *field = XW_SF_DUALPARABOLOID_MAP; return true;
        case 0x800: *field = XW_SF_ENVMASK_MAP; return true;
        case 0x10: *field = XW_SF_MODULATE_MAP; return true;
        case 0x20: *field = XW_SF_ADD_MAP; return true;
        case 0x40: *field = XW_SF_OPACITY_MAP; return true;
        default:
            for (int32_t i = 0; i < 8; ++i) {
                if (kind == (0x1000u << i)) {
                    *field = XW_SF_USER_MAP1 + i;
                    return true;
                }
            }
            return false;
    }
}

bool HasSpecular(const XwMaterialColors* colors) {
    return colors && colors->m_SpecularLevel != 0.0f &&
           (colors->m_Specular[0] != 0.0f || colors->m_Specular[1] != 0.0f || colors->m_Specular[2] != 0.0f);
}

// Returns the number of texture stages walked.
int32_t AddTextureMaps(XwShaderFeatures& f, const XwMaterial& material, uint32_t drawMode, uint32_t drawOptions,
                       int32_t maxTextures) {
    const uint32_t mask = xwGetTextureKindMask(drawMode, drawOptions);
    const int32_t count = std::min(material.m_StageCount, maxTextures);
    const XwTextureStage* stages = material.m_Stages.get();
    int32_t coordinates = 0;
    int32_t walked = 0;
    for (; walked < count && coordinates < kXwShaderTexCoordSlots && stages; ++walked) {
        const XwTextureStage& stage = stages[walked];
        int32_t field, value;
        if (!KindField(stage.m_Flags & mask, stage.m_Flags, &field, &value)) continue;
        f[field] = value;
        if (field != XW_SF_DUALPARABOLOID_MAP) f[XW_SF_TEXCOORD0 + coordinates++] = stage.m_MatrixMode;
    }
    return walked;
}

}  // namespace

int32_t xwBuildShaderFeatures(XwShaderFeatures* features, const XwListEntry* materialEntry, uint32_t drawMode,
                              uint32_t drawOptions, uint32_t groupFlags, uint32_t v) {
    XwShaderFeatures& f = *features;
    xwClearShaderFeatures(features);
    if (!materialEntry || !(materialEntry->m_Kind & XW_MATERIAL_STANDARD)) return -1;
    const auto* material = materialEntry->As<const XwMaterial>();
    if (!material) return -1;
    f[XW_SF_VTX_COLOR] = (v & 0x18) != 0;
    f[XW_SF_VTX_COLOR_SPECULAR] = (v >> 4) & 1;
    f[XW_SF_VTX_NORMAL] = (v & 0x6) != 0;
    f[XW_SF_VTX_OBJECT_SPACE_NORMAL] = (v >> 30) & 1;
    f[XW_SF_VTX_REVERSE_TANGENT] = (v >> 28) & 1;
    f[XW_SF_VTX_TFM_MODE] = (groupFlags & 0x100) || (v & 0xF000) != 0x7000 ? 0 : (v & 0x400) ? 2 : 1;

    if (material->m_RenderFlags & XW_RENDER_LIGHTING_TYPE) {
        if (const int32_t type = xwGetMaterialLightingType()) {
            f[XW_SF_ENABLE_LIGHTING_TYPE] = type;
            f[XW_SF_LIGHTING] = 1;
        }
    } else {
        f[XW_SF_LIGHTING] = (drawMode & 0x80) ? 0 : 1;
        if (drawMode & 0x400)
            f[XW_SF_SPECULAR] = 0;
        else if (drawMode & 0x400000)
            f[XW_SF_SPECULAR] = 1;
        else
            f[XW_SF_SPECULAR] = HasSpecular(material->m_Colors.get()) ? 1 : 0;
        f[XW_SF_TWOSIDED_LIGHTING] = (material->m_RenderFlags & XW_RENDER_TWO_SIDED_LIGHTING) ? 1 : 0;
    }
    f[XW_SF_NUM_FRAG_PARALLEL_LIGHT] = (drawMode >> 16) & 3;
    f[XW_SF_NUM_FRAG_POINT_LIGHT] = (drawMode >> 18) & 3;

    const bool textures = !(drawMode & 0x800);
    const int32_t maxTextures = MaxTextures();
    int32_t used = textures ? AddTextureMaps(f, *material, drawMode, drawOptions, maxTextures) : 0;
    if (materialEntry->m_Kind & XW_MATERIAL_USER_PROFILE) f[XW_SF_USER_PROFILE] = static_cast<int32_t>(material->m_UserProfile);
    if (textures) {
        const uint32_t shadows = (drawMode >> 29) & 3;
        if (shadows == 1 && used < maxTextures) {
            f[XW_SF_SHADOW_COUNT] = 1;
            ++used;
        } else if (shadows == 2) {
            if (used + 1 < maxTextures) {
                f[XW_SF_SHADOW_COUNT] = 2;
                used += 2;
            } else if (used < maxTextures) {
                f[XW_SF_SHADOW_COUNT] = 1;
                ++used;
            }
        }
        for (int32_t i = 0; i < 6; ++i) {
            if ((drawOptions & (1u << (26 + i))) && used < maxTextures) {
                f[XW_SF_SAMPLER2D1 + i] = 1;
                ++used;
            }
        }
    }
    f[XW_SF_USER_PROFILE_DRAW] = static_cast<int32_t>((drawOptions >> 2) & 0xFF);
    return 0;
}

int32_t xwRequestObjectShaders(const XwObject* object, const XwListEntry* vertexArrayList, uint32_t drawMode,
                               uint32_t drawOptions) {
    if (!object) return -1;
    const XwMeshGroup* groups = object->m_MeshGroups.get();
    const XwListEntry* materials = object->m_Materials.get();
    for (int32_t g = 0; g < object->m_MeshGroupCount && groups; ++g) {
        const XwMeshGroup& group = groups[g];
        if (!(group.m_Flags & 0x7) || !(group.m_Flags & 0x300) || group.m_SubMeshCount <= 0) continue;
        const XwSubMesh* subMeshes = group.m_SubMeshes.get();
        for (int32_t s = 0; s < group.m_SubMeshCount; ++s) {
            const XwSubMesh& sub = subMeshes[s];
            const XwListEntry* materialEntry =
                materials && sub.m_Material >= 0 && sub.m_Material < object->m_MaterialCount ? &materials[sub.m_Material]
                                                                                             : nullptr;
            uint32_t format = 0;
            if (vertexArrayList && sub.m_VertexArray >= 0 && sub.m_VertexArray < object->m_VertexArrayCount) {
                const XwListEntry& entry = vertexArrayList[sub.m_VertexArray];
                if (entry.m_Kind & XW_VERTEX_ARRAY_PLAIN)
                    format = entry.As<const XwVertexArray>()->m_Format;
            }
            XwShaderFeatures features;
            xwBuildShaderFeatures(&features, materialEntry, drawMode, drawOptions, group.m_Flags, format);
            if (xwRequestShaderFeatures(&features) < 0) return -1;
            if (features[XW_SF_VTX_TFM_MODE] != 0) {
                features[XW_SF_VTX_TFM_MODE] = 0;
                if (xwRequestShaderFeatures(&features) < 0) return -1;
            }
        }
    }
    return xwGetShaderCount();
}

int32_t xwRequestModelShaders(const XwObject* object, uint32_t drawMode, uint32_t drawOptions) {
    return object ? xwRequestObjectShaders(object, object->m_VertexArrays.get(), drawMode, drawOptions) : -1;
}
