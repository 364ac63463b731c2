// Draw-time translation of the device state to GL. Only the groups the device marked dirty
// since the last draw are applied.
#include <algorithm>
#include <cstring>
#include <string>

#include "platform/d3d9/d3d9_defaults.h"
#include "platform/d3d9/gl_backend.h"
#include "platform/d3d9/gl_backend_impl.h"

namespace d3d9::gl {
namespace {

// Pixels by which the vertical half-pixel shift falls short: above the rasteriser's 1/256 grid.
constexpr float kEdgeBias = 1.0f / 128.0f;

// Translates by case rather than by cast because the two numberings clash: D3DBLEND_ZERO is 1,
// which GL would read as GL_ONE. Values with no case, such as 0 or D3DBLEND_BOTHSRCALPHA, fall to
// GL_ONE so the draw still goes ahead with a factor GL accepts.
GLenum BlendFactor(DWORD factor) {
    switch (factor) {
        case D3DBLEND_ZERO: return GL_ZERO;
        case D3DBLEND_ONE: return GL_ONE;
        case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
        case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
        case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
        case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
        case D3DBLEND_DESTALPHA: return GL_DST_ALPHA;
        case D3DBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
        case D3DBLEND_DESTCOLOR: return GL_DST_COLOR;
        case D3DBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
        case D3DBLEND_SRCALPHASAT: return GL_SRC_ALPHA_SATURATE;
        case D3DBLEND_BLENDFACTOR: return GL_CONSTANT_COLOR;
        case D3DBLEND_INVBLENDFACTOR: return GL_ONE_MINUS_CONSTANT_COLOR;
        default: {
            // The value is part of the key, so a second unsupported factor gets its own message
            // instead of being hidden by the first.
            const std::string key = "blend-" + std::to_string(factor);
            LogOnce(key.c_str(), "blend factor %u is not supported; drawn as ONE", static_cast<unsigned>(factor));
            return GL_ONE;
        }
    }
}

// Both APIs agree on the operand order: SUBTRACT is source minus destination and REVSUBTRACT is
// destination minus source, so neither factor needs swapping. An unknown value is logged under its
// own key and blends as ADD.
GLenum BlendOp(DWORD op) {
    switch (op) {
        case D3DBLENDOP_ADD: return GL_FUNC_ADD;
        case D3DBLENDOP_SUBTRACT: return GL_FUNC_SUBTRACT;
        case D3DBLENDOP_REVSUBTRACT: return GL_FUNC_REVERSE_SUBTRACT;
        case D3DBLENDOP_MIN: return GL_MIN;
        case D3DBLENDOP_MAX: return GL_MAX;
        default: {
            const std::string key = "blendop-" + std::to_string(op);
            LogOnce(key.c_str(), "blend operation %u is not a Direct3D 9 operation; drawn as ADD",
                    static_cast<unsigned>(op));
            return GL_FUNC_ADD;
        }
    }
}

// Shared by the depth test and the stencil tests. The default covers D3DCMP_ALWAYS and also values
// outside the enumeration, so an unset state of 0 lets everything pass rather than raising a GL
// error.
GLenum CompareFunc(DWORD func) {
    switch (func) {
        case D3DCMP_NEVER: return GL_NEVER;
        case D3DCMP_LESS: return GL_LESS;
        case D3DCMP_EQUAL: return GL_EQUAL;
        case D3DCMP_LESSEQUAL: return GL_LEQUAL;
        case D3DCMP_GREATER: return GL_GREATER;
        case D3DCMP_NOTEQUAL: return GL_NOTEQUAL;
        case D3DCMP_GREATEREQUAL: return GL_GEQUAL;
        default: return GL_ALWAYS;
    }
}

// The names cross over between the APIs: GL_INCR and GL_DECR clamp, so they answer the SAT
// operations, while Direct3D's plain INCR and DECR wrap and need the _WRAP forms. On an 8-bit
// stencil holding 255, INCRSAT leaves 255 and INCR gives 0. D3DSTENCILOP_KEEP and unknown values
// take the default.
GLenum StencilOp(DWORD op) {
    switch (op) {
        case D3DSTENCILOP_ZERO: return GL_ZERO;
        case D3DSTENCILOP_REPLACE: return GL_REPLACE;
        case D3DSTENCILOP_INCRSAT: return GL_INCR;
        case D3DSTENCILOP_DECRSAT: return GL_DECR;
        case D3DSTENCILOP_INVERT: return GL_INVERT;
        case D3DSTENCILOP_INCR: return GL_INCR_WRAP;
        case D3DSTENCILOP_DECR: return GL_DECR_WRAP;
        default: return GL_KEEP;
    }
}

// D3DTADDRESS_WRAP and unknown values repeat. MIRRORONCE mirrors about zero once and then clamps:
// a coordinate of -0.25 reads the same texel as 0.25, and 1.5 reads the edge.
GLenum AddressMode(DWORD mode) {
    switch (mode) {
        case D3DTADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
        case D3DTADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
        case D3DTADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
        case D3DTADDRESS_MIRRORONCE: return GL_MIRROR_CLAMP_TO_EDGE;
        default: return GL_REPEAT;
    }
}

// D3DPT_TRIANGLELIST is served by the default, as is a type outside the enumeration.
GLenum Primitive(D3DPRIMITIVETYPE type) {
    switch (type) {
        case D3DPT_POINTLIST: return GL_POINTS;
        case D3DPT_LINELIST: return GL_LINES;
        case D3DPT_LINESTRIP: return GL_LINE_STRIP;
        case D3DPT_TRIANGLESTRIP: return GL_TRIANGLE_STRIP;
        case D3DPT_TRIANGLEFAN: return GL_TRIANGLE_FAN;
        default: return GL_TRIANGLES;
    }
}

// Arguments for VertexArrayAttribFormat. size is normally the component count, but may also hold
// the token GL_BGRA, so it must not be used to work out byte sizes.
struct AttribFormat {
    GLint size;
    GLenum type;
    GLboolean normalized;
};

// Returns false, leaving *f unwritten, for types that have no GL format here; the caller then
// skips the element. Types that are not normalised reach the shader as whole-number floats: a
// UBYTE4 byte of 200 arrives as 200.0, a UBYTE4N byte of 200 as about 0.784. GL accepts GL_BGRA as
// a size only together with normalised data, so D3DCOLOR must keep GL_TRUE.
bool DeclFormat(BYTE type, AttribFormat* f) {
    switch (type) {
        case D3DDECLTYPE_FLOAT1: *f = {1, GL_FLOAT, GL_FALSE}; return true;
        case D3DDECLTYPE_FLOAT2: *f = {2, GL_FLOAT, GL_FALSE}; return true;
        case D3DDECLTYPE_FLOAT3: *f = {3, GL_FLOAT, GL_FALSE}; return true;
        case D3DDECLTYPE_FLOAT4: *f = {4, GL_FLOAT, GL_FALSE}; return true;
        // Bytes in memory are B, G, R, A.
        case D3DDECLTYPE_D3DCOLOR: *f = {GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE}; return true;
        case D3DDECLTYPE_UBYTE4: *f = {4, GL_UNSIGNED_BYTE, GL_FALSE}; return true;
        case D3DDECLTYPE_UBYTE4N: *f = {4, GL_UNSIGNED_BYTE, GL_TRUE}; return true;
        case D3DDECLTYPE_SHORT2: *f = {2, GL_SHORT, GL_FALSE}; return true;
        case D3DDECLTYPE_SHORT4: *f = {4, GL_SHORT, GL_FALSE}; return true;
        case D3DDECLTYPE_SHORT2N: *f = {2, GL_SHORT, GL_TRUE}; return true;
        case D3DDECLTYPE_SHORT4N: *f = {4, GL_SHORT, GL_TRUE}; return true;
        case D3DDECLTYPE_USHORT2N: *f = {2, GL_UNSIGNED_SHORT, GL_TRUE}; return true;
        case D3DDECLTYPE_USHORT4N: *f = {4, GL_UNSIGNED_SHORT, GL_TRUE}; return true;
        case D3DDECLTYPE_UDEC3: *f = {4, GL_UNSIGNED_INT_2_10_10_10_REV, GL_FALSE}; return true;
        case D3DDECLTYPE_DEC3N: *f = {4, GL_INT_2_10_10_10_REV, GL_TRUE}; return true;
        case D3DDECLTYPE_FLOAT16_2: *f = {2, GL_HALF_FLOAT, GL_FALSE}; return true;
        case D3DDECLTYPE_FLOAT16_4: *f = {4, GL_HALF_FLOAT, GL_FALSE}; return true;
        default: return false;
    }
}

// The declaration a flexible vertex format describes.
std::vector<D3DVERTEXELEMENT9> FvfElements(DWORD fvf) {
    // The order of the add calls below is the memory order that the vertex format prescribes,
    // since each element's offset is the sum of the sizes before it. For XYZRHW | DIFFUSE | TEX1
    // (0x144) the position lands at 0, the colour at 16 and the first coordinate set at 20, 28
    // bytes in total.
    std::vector<D3DVERTEXELEMENT9> elements;
    WORD offset = 0;
    auto add = [&](BYTE type, BYTE usage, BYTE index, WORD bytes) {
        elements.push_back({0, offset, type, D3DDECLMETHOD_DEFAULT, usage, index});
        offset = static_cast<WORD>(offset + bytes);
    };
    // The position kind is a value within these bits, not a set of independent flags, so it is
    // compared after masking. XYZRHW is reported as POSITIONT, which is what later marks the
    // layout as pre-transformed.
    if ((fvf & 0x00E) == D3DFVF_XYZRHW) {
        add(D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_POSITIONT, 0, 16);
    } else if (fvf & 0x00E) {
        add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0, 12);
    }
    if (fvf & D3DFVF_NORMAL) add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL, 0, 12);
    if (fvf & D3DFVF_PSIZE) add(D3DDECLTYPE_FLOAT1, D3DDECLUSAGE_PSIZE, 0, 4);
    if (fvf & D3DFVF_DIFFUSE) add(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 0, 4);
    if (fvf & D3DFVF_SPECULAR) add(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 1, 4);
    // Bits 8 to 11 hold the number of coordinate sets. Four bits can say up to 15, so the loop
    // also stops at the eight sets the format can describe.
    const DWORD coords = (fvf >> 8) & 0xF;
    for (DWORD i = 0; i < coords && i < 8; ++i) {
        static const BYTE kTypes[4] = {D3DDECLTYPE_FLOAT2, D3DDECLTYPE_FLOAT3, D3DDECLTYPE_FLOAT4, D3DDECLTYPE_FLOAT1};
        static const WORD kBytes[4] = {8, 12, 16, 4};
        // Two bits per set, from bit 16 up, give its width, and code 0 means two floats, not one.
        // The tables are in code order: 0, 1, 2, 3 stand for 2, 3, 4 and 1 floats. Set 1 with code
        // 3 (bits 18 and 19 both on) is therefore a single float of 4 bytes.
        const DWORD code = (fvf >> (16 + 2 * i)) & 3;
        add(kTypes[code], D3DDECLUSAGE_TEXCOORD, static_cast<BYTE>(i), kBytes[code]);
    }
    // The list carries no D3DDECL_END entry; its readers go by the vector's size.
    return elements;
}

// Whether xw_ApplyAlphaTest can discard: the test is on with a compare function other than
// D3DCMP_ALWAYS (the shader lets every other value pass).
bool AlphaTestDiscards(const std::array<DWORD, D3D9_RENDER_STATE_COUNT>& rs) {
    const DWORD function = rs[D3DRS_ALPHAFUNC];
    // The range is 1 (NEVER) to 7 (GREATEREQUAL), so ALWAYS (8) and an unset 0 count as unable to
    // discard. ApplyPrograms picks the pixel program by this answer, so it has to agree with what
    // the shader does for those values.
    return rs[D3DRS_ALPHATESTENABLE] != 0 && function >= D3DCMP_NEVER && function <= D3DCMP_GREATEREQUAL;
}

}  // namespace

// Binds the framebuffer object for the current targets and remembers its key. Storage is ensured
// before FramebufferFor is asked, so that the attachments have their storage by the time the
// framebuffer is bound for drawing.
void GlBackend::ApplyFramebuffer(DeviceState& state) {
    // The shortcut also needs a colour name in the remembered key. With none recorded, as before
    // the first bind or in a depth-only pass, the key is worked out again on each draw even though
    // nothing is dirty.
    if (!(state.dirty & kDirtyFramebuffer) && m_BoundKey.color[0]) {
        return;
    }
    const FramebufferKey key = KeyOf(state);
    for (const GLuint color : key.color) EnsureStorage(color);
    EnsureStorage(key.depth);
    m_GlState.BindDrawFramebuffer(FramebufferFor(key));
    m_BoundKey = key;
}

// Y goes through unflipped: with the upper-left clip origin, row 0 of a target is its top row, as
// in Direct3D.
void GlBackend::ApplyViewport(const DeviceState& state) {
    const D3DVIEWPORT9& vp = state.viewport;
    m_GlState.Viewport(static_cast<GLint>(vp.X), static_cast<GLint>(vp.Y), static_cast<GLsizei>(vp.Width),
                       static_cast<GLsizei>(vp.Height));
    m_GlState.DepthRange(vp.MinZ, vp.MaxZ);
}

// The rectangle is sent only while the test is on. Changes made to it while the test is off are
// not lost, because turning the test on comes through here again and sends the current one.
void GlBackend::ApplyScissor(const DeviceState& state) {
    if (state.renderStates[D3DRS_SCISSORTESTENABLE]) {
        const RECT& r = state.scissor;
        m_GlState.Enable(GL_SCISSOR_TEST, true);
        // Direct3D gives edges, GL wants a size: left 10 and right 110 become a width of 100. An
        // inverted rectangle is clamped to zero size, which rejects all fragments, because GL
        // refuses a negative size with an error and would keep the old rectangle.
        m_GlState.Scissor(r.left, r.top, std::max<LONG>(0, r.right - r.left), std::max<LONG>(0, r.bottom - r.top));
    } else {
        m_GlState.Enable(GL_SCISSOR_TEST, false);
    }
}

// Returns early when blending is off, leaving factors, equation and colour as GL last had them.
// The three comparisons below work on what was sent, not on what the state was, so re-enabling
// blending catches up on whatever changed in between.
void GlBackend::ApplyBlend(const DeviceState& state) {
    const auto& rs = state.renderStates;
    if (!rs[D3DRS_ALPHABLENDENABLE]) {
        m_GlState.Enable(GL_BLEND, false);
        return;
    }
    m_GlState.Enable(GL_BLEND, true);
    const bool separate = rs[D3DRS_SEPARATEALPHABLENDENABLE] != 0;
    const GLenum src = BlendFactor(rs[D3DRS_SRCBLEND]);
    const GLenum dst = BlendFactor(rs[D3DRS_DESTBLEND]);
    const GLenum op = BlendOp(rs[D3DRS_BLENDOP]);
    // Without separate alpha blending the alpha channel takes the colour factors. The alpha states
    // are then not even translated, so a stale unsupported value in them logs nothing.
    const GLenum func[4] = {src, dst, separate ? BlendFactor(rs[D3DRS_SRCBLENDALPHA]) : src,
                            separate ? BlendFactor(rs[D3DRS_DESTBLENDALPHA]) : dst};
    if (m_BlendFuncSent.Changes(func, sizeof func)) m_Gl.BlendFuncSeparate(func[0], func[1], func[2], func[3]);
    const GLenum equation[2] = {op, separate ? BlendOp(rs[D3DRS_BLENDOPALPHA]) : op};
    if (m_BlendEquationSent.Changes(equation, sizeof equation)) m_Gl.BlendEquationSeparate(equation[0], equation[1]);
    // The packed colour is compared as one DWORD, and is unpacked to floats only when it has to be
    // sent.
    const DWORD f = rs[D3DRS_BLENDFACTOR];
    if (m_BlendColorSent.Changes(&f, sizeof f)) {
        const std::array<GLfloat, 4> color = ColorFloats(f);
        m_Gl.BlendColor(color[0], color[1], color[2], color[3]);
    }
}

// Depends on the bound depth surface as well as on render states, which is why Draw also calls it
// when the framebuffer is dirty: attaching or removing the surface can switch both tests without a
// render state changing.
void GlBackend::ApplyDepthStencil(const DeviceState& state) {
    const auto& rs = state.renderStates;
    const bool depth = state.depthStencil != nullptr;
    if (depth && rs[D3DRS_ZENABLE]) {
        m_GlState.Enable(GL_DEPTH_TEST, true);
        m_GlState.DepthFunc(CompareFunc(rs[D3DRS_ZFUNC]));
    } else {
        m_GlState.Enable(GL_DEPTH_TEST, false);
    }
    // Sent whether or not the test is on. With GL_DEPTH_TEST disabled GL writes no depth whatever
    // the mask says, which matches Direct3D with D3DRS_ZENABLE off.
    m_GlState.DepthMask(rs[D3DRS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
    if (depth && rs[D3DRS_STENCILENABLE]) {
        m_GlState.Enable(GL_STENCIL_TEST, true);
        // The reference is cut to the eight bits a stencil value has: 0x1FF is used as 0xFF.
        const GLint ref = static_cast<GLint>(rs[D3DRS_STENCILREF] & 0xFF);
        const GLuint mask = rs[D3DRS_STENCILMASK];
        // Direct3D's clockwise front faces are GL's counter-clockwise ones (see ApplyRaster).
        m_GlState.StencilFunc(GL_FRONT, CompareFunc(rs[D3DRS_STENCILFUNC]), ref, mask);
        m_GlState.StencilOp(GL_FRONT, StencilOp(rs[D3DRS_STENCILFAIL]), StencilOp(rs[D3DRS_STENCILZFAIL]),
                            StencilOp(rs[D3DRS_STENCILPASS]));
        // With two-sided mode off both faces get the same function and operations, so the CCW
        // states have no effect. Reference, read mask and write mask are shared by the faces in
        // either mode.
        const bool twoSided = rs[D3DRS_TWOSIDEDSTENCILMODE] != 0;
        m_GlState.StencilFunc(GL_BACK, CompareFunc(rs[twoSided ? D3DRS_CCW_STENCILFUNC : D3DRS_STENCILFUNC]), ref,
                              mask);
        m_GlState.StencilOp(GL_BACK, StencilOp(rs[twoSided ? D3DRS_CCW_STENCILFAIL : D3DRS_STENCILFAIL]),
                            StencilOp(rs[twoSided ? D3DRS_CCW_STENCILZFAIL : D3DRS_STENCILZFAIL]),
                            StencilOp(rs[twoSided ? D3DRS_CCW_STENCILPASS : D3DRS_STENCILPASS]));
        m_GlState.StencilMask(rs[D3DRS_STENCILWRITEMASK]);
    } else {
        m_GlState.Enable(GL_STENCIL_TEST, false);
    }
}

void GlBackend::ApplyRaster(const DeviceState& state) {
    const auto& rs = state.renderStates;
    // The upper-left clip origin also negates GL's facing, so a triangle clockwise on screen is
    // clockwise to GL as well.
    switch (rs[D3DRS_CULLMODE]) {
        case D3DCULL_CW:
            m_GlState.Enable(GL_CULL_FACE, true);
            // Both cull modes keep GL_CCW as the front and change only which side is dropped, so
            // the meaning of GL_FRONT and GL_BACK stays fixed for the stencil calls, which also
            // name faces.
            m_GlState.FrontFace(GL_CCW);
            m_GlState.CullFace(GL_BACK);
            break;
        case D3DCULL_CCW:
            m_GlState.Enable(GL_CULL_FACE, true);
            m_GlState.FrontFace(GL_CCW);
            m_GlState.CullFace(GL_FRONT);
            break;
        default: m_GlState.Enable(GL_CULL_FACE, false); break;
    }
    const DWORD fill = rs[D3DRS_FILLMODE];
    m_GlState.PolygonMode(fill == D3DFILL_POINT ? GL_POINT : fill == D3DFILL_WIREFRAME ? GL_LINE : GL_FILL);
    const DWORD mask = rs[D3DRS_COLORWRITEENABLE];
    // Bits 0 to 3 stand for red, green, blue and alpha. A mask of 7 writes the colour and leaves
    // the target's alpha untouched.
    m_GlState.ColorMask((mask & 1) != 0, (mask & 2) != 0, (mask & 4) != 0, (mask & 8) != 0);
    // Render states are DWORDs; these two carry the bit pattern of a float, so they must be
    // reinterpreted and not converted. 0x3F800000 means 1.0, not 1065353216.
    const float bias = BitsFloat(rs[D3DRS_DEPTHBIAS]);
    const float slope = BitsFloat(rs[D3DRS_SLOPESCALEDEPTHBIAS]);
    if (bias != 0.0f || slope != 0.0f) {
        m_GlState.Enable(GL_POLYGON_OFFSET_FILL, true);
        // Direct3D's bias is in depth units; GL's in steps of the 24-bit depth buffer.
        m_GlState.PolygonOffset(slope, bias * 16777216.0f);
    } else {
        m_GlState.Enable(GL_POLYGON_OFFSET_FILL, false);
    }
}

// Compares GL names rather than texture pointers, so two slots of state are equal here when they
// lead to the same GL object. An empty slot binds name 0, which unbinds the unit.
void GlBackend::ApplyTextures(const DeviceState& state) {
    for (UINT slot = 0; slot < kSamplerSlots; ++slot) {
        IDirect3DBaseTexture9* texture = state.textures[slot];
        const GLuint name = texture ? texture->m_BackendName : 0;
        if (name == m_BoundTextureNames[slot]) continue;
        // Storage comes before the bind: a target that has so far only been cleared may have none
        // yet, and sampling it is a use that needs it.
        EnsureStorage(name);
        m_BoundTextureNames[slot] = name;
        m_Gl.BindTextureUnit(slot, name);
    }
}

// Works in two stages: a slot whose Direct3D states are unchanged is skipped whole, and for the
// others the translated parameters are compared one by one in SendSamplerParameters. States that
// differ but translate to the same GL value thus cost no GL call.
void GlBackend::ApplySamplers(const DeviceState& state) {
    for (UINT slot = 0; slot < kSamplerSlots; ++slot) {
        const auto& s = state.samplerStates[slot];
        // A slot's first states are also its sampler object's first parameters.
        const bool known = m_SamplerStatesApplied[slot];
        if (known && m_AppliedSamplerStates[slot] == s) continue;
        m_SamplerStatesApplied[slot] = true;
        m_AppliedSamplerStates[slot] = s;
        SamplerParameters next;
        next.wrap = {static_cast<GLint>(AddressMode(s[D3DSAMP_ADDRESSU])),
                     static_cast<GLint>(AddressMode(s[D3DSAMP_ADDRESSV])),
                     static_cast<GLint>(AddressMode(s[D3DSAMP_ADDRESSW]))};
        // The filter values are ordered NONE, POINT, LINEAR, ANISOTROPIC, so the comparison counts
        // anisotropic, and anything above it, as linear.
        const bool magLinear = s[D3DSAMP_MAGFILTER] >= D3DTEXF_LINEAR;
        const bool minLinear = s[D3DSAMP_MINFILTER] >= D3DTEXF_LINEAR;
        const DWORD mip = s[D3DSAMP_MIPFILTER];
        // GL folds the minification and mip filters into one enumerant. With D3DTEXF_NONE as the
        // mip filter the plain form stays, which reads the base level only; LINEAR for both gives
        // GL_LINEAR_MIPMAP_LINEAR.
        GLenum minFilter = minLinear ? GL_LINEAR : GL_NEAREST;
        if (mip == D3DTEXF_POINT) {
            minFilter = minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
        } else if (mip >= D3DTEXF_LINEAR) {
            minFilter = minLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
        }
        next.magFilter = magLinear ? GL_LINEAR : GL_NEAREST;
        next.minFilter = static_cast<GLint>(minFilter);
        const bool anisotropic = s[D3DSAMP_MINFILTER] == D3DTEXF_ANISOTROPIC || s[D3DSAMP_MAGFILTER] == D3DTEXF_ANISOTROPIC;
        // GL rejects values below 1, hence the floor for a state of 0. The explicit 1.0 in the
        // other case matters too: it turns anisotropy off again on a sampler object that had it
        // before.
        next.anisotropy = anisotropic ? static_cast<float>(std::max<DWORD>(1, s[D3DSAMP_MAXANISOTROPY])) : 1.0f;
        next.lodBias = BitsFloat(s[D3DSAMP_MIPMAPLODBIAS]);
        // D3DSAMP_MAXMIPLEVEL names the most detailed level that may be used, which is GL's
        // minimum level of detail: with 2, levels 0 and 1 are not sampled.
        next.minLod = static_cast<float>(s[D3DSAMP_MAXMIPLEVEL]);
        next.border = ColorFloats(s[D3DSAMP_BORDERCOLOR]);
        SendSamplerParameters(slot, next, known);
    }
}

// Sends the parameters that differ from those the slot's sampler object was last given (all of
// them when it was given none).
void GlBackend::SendSamplerParameters(UINT slot, const SamplerParameters& next, bool known) {
    // sent is a reference into the cache, so the assignment at the end updates the record for this
    // slot. A parameter added to SamplerParameters needs its own comparison and call here, or the
    // cache would claim a value the sampler object was not given.
    const GLuint sampler = m_Samplers[slot];
    SamplerParameters& sent = m_SamplerParametersSent[slot];
    static constexpr GLenum kWraps[3] = {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T, GL_TEXTURE_WRAP_R};
    for (size_t i = 0; i < 3; ++i)
        if (!known || next.wrap[i] != sent.wrap[i]) m_Gl.SamplerParameteri(sampler, kWraps[i], next.wrap[i]);
    if (!known || next.magFilter != sent.magFilter) m_Gl.SamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, next.magFilter);
    if (!known || next.minFilter != sent.minFilter) m_Gl.SamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, next.minFilter);
    if (!known || next.anisotropy != sent.anisotropy)
        m_Gl.SamplerParameterf(sampler, GL_TEXTURE_MAX_ANISOTROPY, next.anisotropy);
    if (!known || next.lodBias != sent.lodBias) m_Gl.SamplerParameterf(sampler, GL_TEXTURE_LOD_BIAS, next.lodBias);
    if (!known || next.minLod != sent.minLod) m_Gl.SamplerParameterf(sampler, GL_TEXTURE_MIN_LOD, next.minLod);
    if (!known || next.border != sent.border) m_Gl.SamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, next.border.data());
    sent = next;
}

// Kept apart from ApplySamplers because the compare mode follows from the format of the bound
// texture, not from a sampler state. A texture change alone can flip it, so Draw calls this when
// either group is dirty. An empty slot counts as not comparing.
void GlBackend::ApplyDepthCompare(const DeviceState& state) {
    for (UINT slot = 0; slot < kSamplerSlots; ++slot) {
        const IDirect3DBaseTexture9* texture = state.textures[slot];
        const bool compare = texture != nullptr && SamplesWithComparison(texture->Format());
        if (compare == m_SamplerCompares[slot]) continue;
        m_SamplerCompares[slot] = compare;
        const GLuint sampler = m_Samplers[slot];
        m_Gl.SamplerParameteri(sampler, GL_TEXTURE_COMPARE_MODE, compare ? GL_COMPARE_REF_TO_TEXTURE : GL_NONE);
        // Direct3D's shadow lookups pass where the reference lies at or in front of the map.
        m_Gl.SamplerParameteri(sampler, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    }
}

// Brings one program's uniforms up to date, and runs for both stages on each draw that gets this
// far. The generation gate covers only the registers; the uniforms after it depend on the
// viewport, render states and primitive type, and are compared by value instead. A negative
// location means the program has no such uniform.
void GlBackend::UploadConstants(const DeviceState& state, ProgramInfo& program) {
    // Register values are uniforms of the program: they are sent again only when registers
    // changed since this program last received them.
    const uint64_t generation = program.pixel ? m_PixelConstants : m_VertexConstants;
    if (program.constantsUploaded != generation) {
        program.constantsUploaded = generation;
        UploadRegisters(state, program);
    }
    const D3DVIEWPORT9& vp = state.viewport;
    // An empty viewport is left out because the offsets divide by its size. Clip space is two
    // units wide, so 1/width is half a pixel: an 800 by 600 viewport gives x = 0.00125 and y =
    // -0.984375/600, about -0.00164, which is 1/128 pixel less than half a pixel.
    if (program.pixelOffset >= 0 && vp.Width && vp.Height) {
        // Direct3D 9 puts pixel centres half a pixel away from GL's. The vertical shift stays a
        // little short so that centres on a horizontal edge follow Direct3D's top-left rule
        // (GL, with the origin flipped, would take the bottom edge instead).
        const float offset[2] = {1.0f / static_cast<float>(vp.Width),
                                 -(1.0f - kEdgeBias * 2.0f) / static_cast<float>(vp.Height)};
        if (program.pixelOffsetSent.Changes(offset, sizeof offset))
            m_Gl.ProgramUniform2fv(program.program, program.pixelOffset, 1, offset);
    }
    if (program.alphaTest >= 0) {
        const auto& rs = state.renderStates;
        // A disabled test is sent as function 0, which the shader lets pass, so one uniform
        // carries both the switch and the function. The reference keeps its low eight bits.
        const GLint test[2] = {rs[D3DRS_ALPHATESTENABLE] ? static_cast<GLint>(rs[D3DRS_ALPHAFUNC]) : 0,
                               static_cast<GLint>(rs[D3DRS_ALPHAREF] & 0xFF)};
        if (program.alphaTestSent.Changes(test, sizeof test))
            m_Gl.ProgramUniform2iv(program.program, program.alphaTest, 1, test);
    }
    if (program.pointSprite >= 0) {
        // m_DrawingPoints is set by Draw before the programs are applied. The same shader may draw
        // points and then triangles, so the value can change without a render state changing.
        const GLint sprite = m_DrawingPoints && state.renderStates[D3DRS_POINTSPRITEENABLE] != 0 ? 1 : 0;
        if (program.pointSpriteSent.Changes(&sprite, sizeof sprite))
            m_Gl.ProgramUniform1i(program.program, program.pointSprite, sprite);
    }
}

// Narrows the work in three steps: blocks of registers with a newer write stamp, then uniforms
// that touch such a block, then uniforms whose register contents differ from the copy last sent.
// Only those left at the end reach GL.
void GlBackend::UploadRegisters(const DeviceState& state, ProgramInfo& program) {
    const auto& regs = program.pixel ? state.psConstF.data() : state.vsConstF.data();
    const uint64_t* written = program.pixel ? state.psConstWritten.data() : state.vsConstWritten.data();
    const uint64_t checked = program.registersChecked;
    // The old mark is kept in checked for the comparison while the program's mark moves up to the
    // present. Stamps at or below checked have been seen by this program; each program has its own
    // mark, so one catching up hides nothing from another.
    program.registersChecked = state.floatWrites;
    // The program's blocks written since the last check, one look at each block's stamp for all
    // the uploads.
    uint64_t newer = 0;
    // Visits the set bits from the lowest up: ctz gives the block number and left & (left - 1)
    // clears that bit. For 0b1010 it looks at block 1, then at block 3.
    for (uint64_t left = program.uploadBlocks; left != 0; left &= left - 1) {
        const int b = __builtin_ctzll(left);
        newer |= uint64_t{written[b] > checked} << b;
    }
    // The first pass goes on even with no newer block, since registers the application never wrote
    // must still be sent once.
    if (program.uploadsSent && newer == 0) return;
    program.uploadsSent = true;
    float gathered[4 * kVertexConstants];
    for (UniformUpload& u : program.uploads) {
        // A uniform spanning several blocks has several bits in blocks, and one newer block among
        // them is enough to look at it.
        if (u.sent && !(u.blocks & newer)) continue;
        const float* base = regs[u.registerIndex].data();
        float* last = program.sent.data() + u.sentAt;
        const size_t bytes = size_t{u.floats} * sizeof(float);
        // A uniform whose registers hold what it was last sent from keeps its value.
        if (u.sent && std::memcmp(last, base, bytes) == 0) continue;
        // The copy is recorded before the switch, so each shape has to send its value there; a
        // shape without a call would be taken as sent from then on.
        std::memcpy(last, base, bytes);
        u.sent = true;
        const UINT count = u.count;
        switch (u.shape) {
            case UniformUpload::Shape::Int: {
                // Ints ride in the first column of float registers, as Direct3D 9 keeps them.
                GLint values[kVertexConstants];
                // The cast truncates towards zero, so a register holding 2.9 gives 2.
                for (UINT i = 0; i < count; ++i) values[i] = static_cast<GLint>(base[i * 4]);
                m_Gl.ProgramUniform1iv(program.program, u.location, static_cast<GLsizei>(count), values);
                break;
            }
            case UniformUpload::Shape::Matrix4:
                // With GL_FALSE for transpose the four floats of a register become one column of
                // the GL matrix, so the registers can be passed on without copying.
                m_Gl.ProgramUniformMatrix4fv(program.program, u.location, u.elements, GL_FALSE, base);
                break;
            case UniformUpload::Shape::Matrix3:
                // A float3x3 takes three registers with one float of padding each.
                for (UINT i = 0; i < count; ++i) std::memcpy(&gathered[i * 3], base + i * 4, 3 * sizeof(float));
                m_Gl.ProgramUniformMatrix3fv(program.program, u.location, u.elements, GL_FALSE, gathered);
                break;
            case UniformUpload::Shape::Vector4:
                m_Gl.ProgramUniform4fv(program.program, u.location, static_cast<GLsizei>(count), base);
                break;
            case UniformUpload::Shape::Columns: {
                // Scalars and short vectors use the first columns of each register.
                const UINT columns = u.columns;
                // Packs the used columns tightly, as GL expects arrays of short vectors. For two
                // columns, registers (a b . .) and (c d . .) become a b c d. Four columns need no
                // packing and have the Vector4 shape.
                for (UINT i = 0; i < count; ++i)
                    std::memcpy(&gathered[i * columns], base + i * 4, columns * sizeof(float));
                const auto n = static_cast<GLsizei>(count);
                if (columns == 1) m_Gl.ProgramUniform1fv(program.program, u.location, n, gathered);
                if (columns == 2) m_Gl.ProgramUniform2fv(program.program, u.location, n, gathered);
                if (columns == 3) m_Gl.ProgramUniform3fv(program.program, u.location, n, gathered);
                break;
            }
        }
    }
}

// Feeds the built-in vertex and pixel programs together, even when only one of them is in use.
// That is allowed because the ProgramUniform calls name their program and do not need it bound.
void GlBackend::ApplyFixedFunctionUniforms(const DeviceState& state) {
    const D3DVIEWPORT9& vp = state.viewport;
    const float viewport[4] = {static_cast<float>(vp.X), static_cast<float>(vp.Y), static_cast<float>(vp.Width),
                               static_cast<float>(vp.Height)};
    if (m_FixedViewportSent.Changes(viewport, sizeof viewport))
        m_Gl.ProgramUniform4fv(m_FixedVertex.program, m_FixedViewport, 1, viewport);
    const float range[2] = {vp.MinZ, vp.MaxZ};
    if (m_FixedDepthRangeSent.Changes(range, sizeof range))
        m_Gl.ProgramUniform2fv(m_FixedVertex.program, m_FixedDepthRange, 1, range);
    // Only stage 0 is translated. Operations and arguments go to the shader as Direct3D's own
    // numbers, so the shader source has to interpret those.
    const auto& stage = state.stageStates[0];
    const GLint color[3] = {static_cast<GLint>(stage[D3DTSS_COLOROP]), static_cast<GLint>(stage[D3DTSS_COLORARG1]),
                            static_cast<GLint>(stage[D3DTSS_COLORARG2])};
    const GLint alpha[3] = {static_cast<GLint>(stage[D3DTSS_ALPHAOP]), static_cast<GLint>(stage[D3DTSS_ALPHAARG1]),
                            static_cast<GLint>(stage[D3DTSS_ALPHAARG2])};
    if (m_FixedStageSent.Changes(color, sizeof color))
        m_Gl.ProgramUniform3iv(m_FixedPixel.program, m_FixedStage, 1, color);
    if (m_FixedStageAlphaSent.Changes(alpha, sizeof alpha))
        m_Gl.ProgramUniform3iv(m_FixedPixel.program, m_FixedStageAlpha, 1, alpha);
    const GLint hasTexture = state.textures[0] != nullptr;
    if (m_FixedHasTextureSent.Changes(&hasTexture, sizeof hasTexture))
        m_Gl.ProgramUniform1i(m_FixedPixel.program, m_FixedHasTexture, hasTexture);
    const DWORD f = state.renderStates[D3DRS_TEXTUREFACTOR];
    if (m_FixedTextureFactorSent.Changes(&f, sizeof f)) {
        m_Gl.ProgramUniform4fv(m_FixedPixel.program, m_FixedTextureFactor, 1, ColorFloats(f).data());
    }
}

// For shaders m_BackendName is a slot in m_Programs counted from 1, not a GL name: 3 means
// m_Programs[2], and 0 means no program. A slot beyond the end, or an emptied one, also gives
// null, which callers must check.
ProgramInfo* GlBackend::FindProgram(const Object* shader) {
    const uint32_t slot = shader->m_BackendName;
    return slot != 0 && slot <= m_Programs.size() ? m_Programs[slot - 1].get() : nullptr;
}

// A bound user vertex shader runs for pre-transformed vertices too (post-shader passes draw
// POSITIONT quads through their own shaders): it receives the POSITIONT float4 (pixel x, y,
// projected depth, rhw) unchanged at the POSITION input (location 0), COLOR0 at location 4 and
// TEXCOORDn at 8 + n, and writes clip space itself. Only without a vertex shader does the fixed
// program map pixels to clip space.
bool GlBackend::ApplyPrograms(const DeviceState& state, bool pretransformed) {
    ProgramInfo* vertex = nullptr;
    ProgramInfo* pixel = nullptr;
    if (state.vertexShader) {
        vertex = FindProgram(state.vertexShader);
        if (vertex != nullptr) vertex = Built(vertex, state.vertexShader);
    } else if (pretransformed) {
        vertex = &m_FixedVertex;
    }
    // Also reached when a bound vertex shader yields no program. The fixed program does not step
    // in for it, even for pre-transformed vertices, whereas a pixel shader without a program does
    // fall back to the fixed one below.
    if (!vertex) {
        LogOnce("draw-no-vertex-shader", "a draw without a vertex shader that is not pre-transformed draws nothing");
        return false;
    }
    if (state.pixelShader) {
        pixel = FindProgram(state.pixelShader);
        if (pixel != nullptr) {
            // Chosen anew on each draw, because the alpha test can be switched between two draws
            // with the same shader. With the test on and D3DCMP_GREATER the full program is used;
            // with the test off, or on with ALWAYS, the other one.
            pixel = AlphaTestDiscards(state.renderStates) ? Built(pixel, state.pixelShader)
                                                          : WithoutAlphaTestOf(pixel, state.pixelShader);
        }
    }
    if (!pixel) {
        pixel = &m_FixedPixel;
    }
    // Compares ProgramInfo addresses, so switching between the two forms of one pixel shader
    // counts as a change and is attached to the pipeline.
    if (vertex != m_BoundVertex) {
        m_Gl.UseProgramStages(m_Pipeline, GL_VERTEX_SHADER_BIT, vertex->program);
        m_BoundVertex = vertex;
    }
    if (pixel != m_BoundPixel) {
        m_Gl.UseProgramStages(m_Pipeline, GL_FRAGMENT_SHADER_BIT, pixel->program);
        m_BoundPixel = pixel;
    }
    if (vertex == &m_FixedVertex || pixel == &m_FixedPixel) {
        ApplyFixedFunctionUniforms(state);
    }
    UploadConstants(state, *vertex);
    UploadConstants(state, *pixel);
    return true;
}

// Uses the buffer as a ring: successive draws write behind one another, so data that earlier draws
// may still be reading is not overwritten. Returns the buffer's name and, in *offset, where the
// data begins.
GLuint GlBackend::UploadUserVertices(const void* data, UINT bytes, UINT* offset) {
    if (bytes > m_UserBufferSize) {
        // Grow to hold the largest user-pointer draw seen so far.
        m_UserBufferSize = bytes;
        // Gives the same buffer name new storage, so the stream binding recorded for it stays
        // valid, and the write position starts again at 0.
        m_Gl.NamedBufferData(m_UserBuffer, m_UserBufferSize, nullptr, GL_STREAM_DRAW);
        m_UserCursor = 0;
    }
    // Invalidating before the wrap lets the driver hand out fresh memory while pending draws keep
    // the old, so the restart at 0 need not wait for them.
    if (m_UserCursor + bytes > m_UserBufferSize) {
        m_Gl.InvalidateBufferData(m_UserBuffer);
        m_UserCursor = 0;
    }
    *offset = m_UserCursor;
    m_Gl.NamedBufferSubData(m_UserBuffer, m_UserCursor, bytes, data);
    // Rounds the next start up to a multiple of 256: after 100 bytes at 0 the cursor is 256, after
    // 300 bytes at 256 it is 768. It may pass the end of the buffer, which the wrap check above
    // catches on the next call.
    m_UserCursor = (m_UserCursor + bytes + 255u) & ~255u;
    return m_UserBuffer;
}

// An explicit declaration wins over the vertex format. The list built from a format is kept until
// a different format is asked for, so the returned reference should be used within the draw and
// not stored.
const std::vector<D3DVERTEXELEMENT9>& GlBackend::VertexElements(const DeviceState& state) {
    if (state.declaration) return state.declaration->Elements();
    if (!m_FvfValid || m_FvfCached != state.fvf) {
        m_FvfElements = FvfElements(state.fvf);
        m_FvfCached = state.fvf;
        m_FvfValid = true;
    }
    return m_FvfElements;
}

// Skips the call when buffer, offset and stride all match the record. The record is only as good
// as its upkeep: code that changes a VAO binding elsewhere must update it or call
// ForgetBufferBindings.
void GlBackend::BindStream(UINT stream, GLuint buffer, GLintptr offset, GLsizei stride) {
    StreamSent& sent = m_StreamsSent[stream];
    if (sent.buffer == buffer && sent.offset == offset && sent.stride == stride) return;
    m_Gl.VertexArrayVertexBuffer(m_Vao, stream, buffer, offset, stride);
    sent = {buffer, offset, stride};
}

// GL drops a deleted buffer from the bound VAO, so the bindings recorded for it are void.
void GlBackend::ForgetBufferBindings() {
    for (StreamSent& sent : m_StreamsSent) sent = StreamSent{};
    m_IndexBufferValid = false;
}

// Sets up the attribute layout, vertex buffers and index buffer of the one VAO. *pretransformed is
// set as soon as the layout is known; false means a stream it reads has no buffer, and the caller
// must not draw.
bool GlBackend::ApplyVertexInput(const DeviceState& state, const DrawCall& call, bool* pretransformed) {
    const std::vector<D3DVERTEXELEMENT9>& elements = VertexElements(state);
    // The VAO keeps its attribute layout between draws; it is set again only when the elements
    // differ from the ones it holds (compared by value: a declaration may be re-created at the
    // address of a released one).
    const bool sameLayout = m_LayoutValid && m_LayoutSent.size() == elements.size() &&
                            std::memcmp(m_LayoutSent.data(), elements.data(),
                                        elements.size() * sizeof(D3DVERTEXELEMENT9)) == 0;
    if (!sameLayout) {
        uint32_t enabled = 0;
        uint32_t streams = 0;
        bool positionT = false;
        for (const D3DVERTEXELEMENT9& e : elements) {
            const int location = AttributeLocation(e.Usage, e.UsageIndex);
            AttribFormat f;
            // Noted before the skip below, so the layout counts as pre-transformed even if this
            // element's type has no GL format.
            if (e.Usage == D3DDECLUSAGE_POSITIONT) {
                positionT = true;
            }
            // Elements without a location or a GL format are left out, and so is their stream
            // unless another element uses it; a stream that feeds only such elements may stay
            // unbound.
            if (location < 0 || !DeclFormat(e.Type, &f)) {
                continue;
            }
            const auto loc = static_cast<GLuint>(location);
            // Layouts that share locations (the same position and colour with or without a
            // normal) leave the shared attributes as they are.
            const GLuint format[4] = {static_cast<GLuint>(f.size), f.type, f.normalized, e.Offset};
            if (m_AttribFormatSent[loc].Changes(format, sizeof format))
                m_Gl.VertexArrayAttribFormat(m_Vao, loc, f.size, f.type, f.normalized, e.Offset);
            const GLuint binding = e.Stream;
            if (m_AttribBindingSent[loc].Changes(&binding, sizeof binding))
                m_Gl.VertexArrayAttribBinding(m_Vao, loc, binding);
            enabled |= 1u << loc;
            streams |= 1u << e.Stream;
        }
        // Only the difference from the previous layout is switched. Going from locations 0, 4 and
        // 8 to 0 and 8 makes a single call, disabling 4; left enabled, it would go on fetching
        // from a buffer the new layout does not describe.
        for (GLuint loc = 0; loc < kAttributeLocations; ++loc) {
            const uint32_t bit = 1u << loc;
            if ((enabled & bit) && !(m_Enabled & bit)) {
                m_Gl.EnableVertexArrayAttrib(m_Vao, loc);
            } else if (!(enabled & bit) && (m_Enabled & bit)) {
                m_Gl.DisableVertexArrayAttrib(m_Vao, loc);
            }
        }
        m_Enabled = enabled;
        // A copy, not a reference, so the comparison on later draws still holds after the
        // declaration is released. The flags and stream mask beside it are reused on draws that
        // keep the layout, and have to be updated together with it.
        m_LayoutSent = elements;
        m_LayoutValid = true;
        m_LayoutPretransformed = positionT;
        m_LayoutStreams = streams;
    }
    *pretransformed = m_LayoutPretransformed;
    for (UINT s = 0; s < kStreams; ++s) {
        if (!(m_LayoutStreams & (1u << s))) {
            continue;
        }
        // Vertices passed by pointer replace stream 0 for this draw; other streams the layout
        // reads still come from the bound buffers. The upload comes first because it decides the
        // offset to bind.
        if (s == 0 && call.userVertices) {
            UINT offset = 0;
            const GLuint buffer = UploadUserVertices(call.userVertices, call.userBytes, &offset);
            BindStream(0, buffer, offset, static_cast<GLsizei>(call.userStride));
            continue;
        }
        const StreamBinding& binding = state.streams[s];
        if (!binding.buffer) {
            LogOnce("draw-unbound-stream", "a draw reads a vertex stream with no buffer; it is skipped");
            return false;
        }
        BindStream(s, binding.buffer->m_BackendName, binding.offset, static_cast<GLsizei>(binding.stride));
    }
    // The index buffer is part of the VAO, so it is tracked with the streams. The valid flag is
    // needed beside the name because 0 is itself a legitimate value, meaning no index buffer.
    const GLuint indices = state.indices ? state.indices->m_BackendName : 0;
    if (!m_IndexBufferValid || m_IndexBufferSent != indices) {
        m_Gl.VertexArrayElementBuffer(m_Vao, indices);
        m_IndexBufferSent = indices;
        m_IndexBufferValid = true;
    }
    return true;
}

// Applies the dirty groups, then vertex input, then programs, and issues the draw. The order of
// the last two is fixed: the vertex layout tells whether the vertices are pre-transformed, and
// ApplyPrograms needs that to choose the vertex program.
void GlBackend::Draw(DeviceState& state, const DrawCall& call) {
    // Groups the back end itself asked to have applied again are added to the device's own, and
    // the request is used up here. The merge has to precede the copy into dirty, which the tests
    // below read.
    state.dirty |= m_Forced;
    m_Forced = 0;
    const uint32_t dirty = state.dirty;
    // Counters and not flags, because the dirty bits are cleared in this draw while programs not
    // in use still hold old values. A program last fed at count 4 finds 6 when it is next drawn
    // with, and looks at its registers again.
    if (dirty & kDirtyVertexConstants) ++m_VertexConstants;
    if (dirty & kDirtyPixelConstants) ++m_PixelConstants;
    ApplyFramebuffer(state);
    NoteBoundDrawn();
    if (dirty & kDirtyViewport) ApplyViewport(state);
    if (dirty & (kDirtyScissor | kDirtyRaster)) ApplyScissor(state);
    if (dirty & kDirtyBlend) ApplyBlend(state);
    if (dirty & (kDirtyDepthStencil | kDirtyFramebuffer)) ApplyDepthStencil(state);
    if (dirty & kDirtyRaster) ApplyRaster(state);
    if (dirty & kDirtyTextures) ApplyTextures(state);
    if (dirty & kDirtySamplers) ApplySamplers(state);
    if (dirty & (kDirtyTextures | kDirtySamplers)) ApplyDepthCompare(state);
    // Cleared before the steps that can give up. A skipped draw loses nothing: the groups above
    // have already reached GL, and changed constants are remembered by the counters.
    state.dirty = 0;
    m_DrawingPoints = call.type == D3DPT_POINTLIST;
    // Points are D3DRS_POINTSIZE pixels wide (GL takes the size from here while shaders leave
    // gl_PointSize alone).
    if (m_DrawingPoints) m_Gl.PointSize(std::max(1.0f, BitsFloat(state.renderStates[D3DRS_POINTSIZE])));
    bool pretransformed = false;
    if (!ApplyVertexInput(state, call, &pretransformed) || !ApplyPrograms(state, pretransformed)) {
        return;
    }
    const GLenum mode = Primitive(call.type);
    DriverAllocations driver;
    // Counting begins after the last early return, so each BeginDraw is matched by the EndDraw
    // below.
    if (m_Fragments.On()) m_Fragments.BeginDraw(m_CounterGl, DrawnTargetOf(state));
    if (call.indexed) {
        // An indexed call relies on an index buffer being set, since its format decides the index
        // size. vertexCount is then the number of indices to read.
        const bool wide = state.indices->Format() == D3DFMT_INDEX32;
        // GL takes the start as a byte offset into the index buffer, dressed as a pointer:
        // startIndex 30 is byte 60 with 16-bit indices and byte 120 with 32-bit ones.
        const uintptr_t offset = static_cast<uintptr_t>(call.startIndex) * (wide ? 4 : 2);
        m_Gl.DrawElementsBaseVertex(mode, static_cast<GLsizei>(call.vertexCount),
                                    wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT, reinterpret_cast<const void*>(offset),
                                    call.baseVertex);
    } else {
        m_Gl.DrawArrays(mode, static_cast<GLint>(call.startVertex), static_cast<GLsizei>(call.vertexCount));
    }
    if (m_Fragments.On()) m_Fragments.EndDraw(m_CounterGl);
}

// Describes the surface the fragment counter should credit the draw to: the first render target,
// or the depth surface in a depth-only pass. With neither, a default DrawnTarget is returned.
DrawnTarget GlBackend::DrawnTargetOf(const DeviceState& state) const {
    DrawnTarget target;
    IDirect3DSurface9* surface = state.renderTargets[0] != nullptr ? state.renderTargets[0] : state.depthStencil;
    if (surface == nullptr) return target;
    SurfaceName(surface, &target.texture, &target.level);
    target.width = surface->Desc().Width;
    target.height = surface->Desc().Height;
    // Widened to 64 bits so that the unsigned surface sizes and the signed scissor edges compare
    // by value; a negative edge turned unsigned would look huge.
    const int64_t w = target.width, h = target.height;
    const D3DVIEWPORT9& vp = state.viewport;
    // The viewport has to start exactly at the corner, while the scissor may reach past the edges.
    // For a 256 by 256 target, a viewport at 0,0 of 256 by 256 covers it; one at 1,0 does not,
    // however wide.
    const bool viewport = vp.X == 0 && vp.Y == 0 && int64_t{vp.Width} >= w && int64_t{vp.Height} >= h;
    const RECT& r = state.scissor;
    const bool scissor =
        !state.renderStates[D3DRS_SCISSORTESTENABLE] || (r.left <= 0 && r.top <= 0 && r.right >= w && r.bottom >= h);
    // Says that viewport and scissor leave the whole target reachable, not that the draw's
    // geometry fills it.
    target.covered = viewport && scissor;
    return target;
}

}  // namespace d3d9::gl
