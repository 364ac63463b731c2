/*
 * Selects one of six plain shader variants by colour source and skinning kind, and feeds it
 * matrices and a colour. The early request and the later bind both build their features through
 * xwDebugShaderFeatures, so they ask for the same variants. A variant that is not found or not
 * compiled ends in unbound shaders and a null program, which callers must check before uploading a
 * colour.
 */
#include "xw/debug/xw_debug_shaders.h"

#include "xw/device/xw_device.h"
#include "xw/math/xw_math_types.h"
#include "xw/object/xw_vertex_components.h"
#include "xw/shader/xw_shader_table.h"
#include "xw/shader/xw_shader_uniforms_internal.h"

void xwDebugShaderFeatures(XwShaderFeatures* features, int32_t debugKind, int32_t skinningKind) {
    xwClearShaderFeatures(features);
    (*features)[XW_SF_VTX_COLOR] = debugKind == kXwDebugVertexColour ? 1 : 0;
    (*features)[XW_SF_VTX_TFM_MODE] = skinningKind;
}

int32_t xwRequestDebugShaders() {
    int32_t last = -1;
    for (int32_t kind = 0; kind < 2; ++kind) {
        for (int32_t skinning = 0; skinning < 3; ++skinning) {
            XwShaderFeatures f;
            xwDebugShaderFeatures(&f, kind, skinning);
            last = xwRequestShaderFeatures(&f);
            // The first failure ends the loop, so the variants after it are not requested.
            if (last < 0) return -1;
        }
    }
    return last;
}

int32_t xwDebugSkinningKind(uint32_t groupFlags, uint32_t vertexFormat) {
    // The rigid flag wins over the format: a skinned format in a group with 0x100 still gives 0.
    if ((groupFlags & 0x100u) || !xwFormatIsSkinned(vertexFormat)) return 0;
    return (vertexFormat & XW_FORMAT_BLEND_INDICES) ? 2 : 1;
}

XwShaderProgram* xwBindDebugShader(int32_t debugKind, int32_t skinningKind) {
    const xwshader::RegisterUpload upload;
    XwShaderFeatures f;
    xwDebugShaderFeatures(&f, debugKind, skinningKind);
    XwShaderKey key;
    xwPackShaderKey(&key, &f);
    XwShaderProgram* program = xwFindShader(&key);
    // A program that is filed but not compiled is treated like a missing one.
    if (program && !program->m_Compiled) program = nullptr;
    if (!program) {
        xwshader::SetDeviceShaders(nullptr, nullptr);
        xwshader::NoteDeviceProgram(nullptr);
        // The next mesh bind must not take the unbound device for its remembered variant.
        xwResetBoundShaderKey();
        return nullptr;
    }
    // Filing may have moved records, so the program is bound through its key.
    xwSetBoundShader(&key, program);
    xwshader::SetShaders(program);
    xwshader::UploadMatrices(program);
    return program;
}

void xwDebugUploadColour(const XwShaderProgram* program, const XwDebugColour& colour) {
    const xwshader::RegisterUpload upload;
    const float rgba[4] = {colour.r, colour.g, colour.b, colour.a};
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    xwshader::UploadMaterialColors(program, rgba, rgba, black, black, 0.0f);
}
