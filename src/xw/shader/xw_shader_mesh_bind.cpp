// Binding the standard shader variant of one sub-mesh draw and uploading its material values.
#include "xw/material/xw_material.h"
#include "xw/mesh/xw_draw_state.h"
#include "xw/object/xw_object.h"
#include "xw/shader/xw_shader_table.h"
#include "xw/shader/xw_shader_uniforms.h"
#include "xw/shader/xw_shader_uniforms_internal.h"
#include "xw/transform/xw_transform.h"

namespace {

// Texture kinds in the order the uniform upload walks them, each taking the next stage.
constexpr uint32_t kKindOrder[] = {0x1,   0x2,   0x4,    0x80,   0x100,  0x8,    0x200,  0x400,  0x800,   0x10,
                                   0x20,  0x40,  0x1000, 0x2000, 0x4000, 0x8000, 0x10000, 0x20000, 0x40000, 0x80000};

const XwMaterial* MaterialOf(const XwDrawState* draw) {
    const XwListEntry* entry = draw->m_MaterialEntry;
    return entry ? entry->As<const XwMaterial>() : nullptr;
}

void UploadTextureLevels(const XwShaderProgram* p, const XwMaterial& material) {
    ID3DXConstantTable* ps = p->m_PixelConstants;
    const XwUniformHandles& h = p->m_Pixel;
    const XwTextureStage* stages = material.m_Stages.get();
    int32_t stage = 0;
    for (uint32_t kind : kKindOrder) {
        if (!(material.m_TextureKinds & kind)) continue;
        if (!stages || stage >= material.m_StageCount) break;
        const float level = stages[stage++].m_Param;
        switch (kind) {
            case 0x2: xwshader::SetFloat(ps, h.m_TexBaseAlpha, level); break;
            case 0x4: xwshader::SetFloat(ps, h.m_TexDecalAlpha[0], level); break;
            case 0x80: xwshader::SetFloat(ps, h.m_TexDecalAlpha[1], level); break;
            case 0x100: xwshader::SetFloat(ps, h.m_TexDecalAlpha[2], level); break;
            case 0x200: xwshader::SetFloat(ps, h.m_TexShininessLevel, level); break;
            case 0x400: xwshader::SetFloat(ps, h.m_TexDualParaboloidLevel, level); break;
            case 0x20: xwshader::SetFloat(ps, h.m_TexAddLevel, level); break;
            default:
                for (int32_t i = 0; i < 8; ++i) {
                    if (kind != (0x1000u << i)) continue;
                    xwshader::SetFloat(p->m_VertexConstants, p->m_Vertex.m_TexUserParam[i], level);
                    xwshader::SetFloat(ps, h.m_TexUserParam[i], level);
                }
                break;
        }
    }
}

void UploadMaterial(const XwShaderProgram* p, const XwDrawState* draw) {
    const XwMaterialUniforms& m = *xwGetMaterialUniforms(0);
    xwshader::UploadMaterialColors(p, m.m_Ambient, m.m_Diffuse, m.m_Specular, m.m_Emission, m.m_Shininess);
    if (const XwMaterial* material = MaterialOf(draw)) UploadTextureLevels(p, *material);
    xwshader::UploadDualParaboloidMatrix(p, xwGetTextureProjection2());
    xwshader::UploadUserUniforms(p);
    xwshader::UploadTextureMatrices(p, xwGetTextureMatrices(), xwGetTextureMatrixCount(), true);
}

void UploadShadowColors(const XwShaderProgram* p, uint32_t drawMode) {
    const uint32_t shadows = (drawMode >> 29) & 3;
    if (shadows == 1 || shadows == 2)
        xwshader::SetFloats(p->m_PixelConstants, p->m_Pixel.m_TexShadowColor[0], xwGetShadowStageColor(0), 3);
    if (shadows == 2)
        xwshader::SetFloats(p->m_PixelConstants, p->m_Pixel.m_TexShadowColor[1], xwGetShadowStageColor(1), 3);
}

uint32_t GroupFlags(const XwDrawState* draw) {
    const XwObject* object = draw->m_Object;
    if (!object || draw->m_Group < 0 || draw->m_Group >= object->m_MeshGroupCount) return 0;
    return object->m_MeshGroups.get()[draw->m_Group].m_Flags;
}

uint32_t VertexFormat(const XwDrawState* draw) {
    const XwListEntry* entry = draw->m_VertexArrayEntry;
    if (!entry || !(entry->m_Kind & XW_VERTEX_ARRAY_PLAIN)) return 0;
    return entry->As<const XwVertexArray>()->m_Format;
}

}  // namespace

void xwBindMeshShader(const XwDrawState* draw, int32_t mode) {
    const xwshader::RegisterUpload upload;
    XwShaderFeatures features;
    xwBuildShaderFeatures(&features, draw->m_MaterialEntry, draw->m_DrawMode, draw->m_DrawOptions, GroupFlags(draw),
                          VertexFormat(draw));
    if (mode == 1) features[XW_SF_VTX_TFM_MODE] = 0;
    XwShaderKey key;
    xwPackShaderKey(&key, &features);
    const bool changed = key != *xwGetBoundShaderKey();
    if (changed) {
        XwShaderProgram* program = xwFindShader(&key);
        if (program && !program->m_Compiled) program = nullptr;
        xwSetBoundShader(&key, program);
        if (!program) {
            xwBindFallbackShader();
            return;
        }
        xwshader::SetShaders(program);
        xwshader::UploadLights(program);
        xwshader::UploadFog(program);
        UploadShadowColors(program, draw->m_DrawMode);
    }
    XwShaderProgram* program = xwGetCurrentShaderProgram();
    if (!program) {
        xwBindFallbackShader();
        return;
    }
    xwshader::UploadMatrices(program);
    if (changed || draw->m_Material != draw->m_PrevMaterial || draw->m_Pass != 0) UploadMaterial(program, draw);
}
