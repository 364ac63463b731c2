#include "platform/d3d9/gl_state_shadow.h"

namespace d3d9::gl {

namespace {

// Whether `values` differ from what `last` holds, remembering them.
template <typename T, size_t N>
bool Changes(UniformSent& last, const T (&values)[N]) {
    static_assert(sizeof values <= sizeof last.bytes, "a state of at most 16 bytes");
    return last.Changes(values, sizeof values);
}

}  // namespace

void GlStateShadow::Forget() {
    *this = GlStateShadow(*m_Gl);
}

void GlStateShadow::Enable(GLenum capability, bool on) {
    for (size_t i = 0; i < std::size(kCapabilities); ++i) {
        if (kCapabilities[i] != capability) continue;
        const bool value[1] = {on};
        if (!Changes(m_Enabled[i], value)) return;
        break;
    }
    if (on) {
        m_Gl->Enable(capability);
    } else {
        m_Gl->Disable(capability);
    }
}

void GlStateShadow::DepthMask(GLboolean on) {
    const GLboolean value[1] = {on};
    if (Changes(m_DepthMask, value)) m_Gl->DepthMask(on);
}

void GlStateShadow::DepthFunc(GLenum function) {
    const GLenum value[1] = {function};
    if (Changes(m_DepthFunc, value)) m_Gl->DepthFunc(function);
}

void GlStateShadow::StencilMask(GLuint mask) {
    const GLuint value[1] = {mask};
    if (Changes(m_StencilMask, value)) m_Gl->StencilMask(mask);
}

void GlStateShadow::ColorMask(GLboolean red, GLboolean green, GLboolean blue, GLboolean alpha) {
    const GLboolean value[4] = {red, green, blue, alpha};
    if (Changes(m_ColorMask, value)) m_Gl->ColorMaski(0, red, green, blue, alpha);
}

void GlStateShadow::PolygonMode(GLenum mode) {
    const GLenum value[1] = {mode};
    if (Changes(m_PolygonMode, value)) m_Gl->PolygonMode(GL_FRONT_AND_BACK, mode);
}

void GlStateShadow::FrontFace(GLenum face) {
    const GLenum value[1] = {face};
    if (Changes(m_FrontFace, value)) m_Gl->FrontFace(face);
}

void GlStateShadow::CullFace(GLenum face) {
    const GLenum value[1] = {face};
    if (Changes(m_CullFace, value)) m_Gl->CullFace(face);
}

void GlStateShadow::PolygonOffset(GLfloat factor, GLfloat units) {
    const GLfloat value[2] = {factor, units};
    if (Changes(m_PolygonOffset, value)) m_Gl->PolygonOffset(factor, units);
}

void GlStateShadow::DepthRange(GLdouble nearValue, GLdouble farValue) {
    const GLdouble value[2] = {nearValue, farValue};
    if (Changes(m_DepthRange, value)) m_Gl->DepthRange(nearValue, farValue);
}

void GlStateShadow::Viewport(GLint x, GLint y, GLsizei width, GLsizei height) {
    const GLint value[4] = {x, y, width, height};
    if (Changes(m_Viewport, value)) m_Gl->Viewport(x, y, width, height);
}

void GlStateShadow::Scissor(GLint x, GLint y, GLsizei width, GLsizei height) {
    const GLint value[4] = {x, y, width, height};
    if (Changes(m_Scissor, value)) m_Gl->Scissor(x, y, width, height);
}

void GlStateShadow::ClearColor(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha) {
    const GLfloat value[4] = {red, green, blue, alpha};
    if (Changes(m_ClearColor, value)) m_Gl->ClearColor(red, green, blue, alpha);
}

void GlStateShadow::ClearDepth(GLdouble depth) {
    const GLdouble value[1] = {depth};
    if (Changes(m_ClearDepth, value)) m_Gl->ClearDepth(depth);
}

void GlStateShadow::ClearStencil(GLint stencil) {
    const GLint value[1] = {stencil};
    if (Changes(m_ClearStencil, value)) m_Gl->ClearStencil(stencil);
}

void GlStateShadow::BindDrawFramebuffer(GLuint framebuffer) {
    const GLuint value[1] = {framebuffer};
    if (Changes(m_DrawFramebuffer, value)) m_Gl->BindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
}

void GlStateShadow::FramebufferDeleted(GLuint framebuffer) {
    if (m_DrawFramebuffer.Holds(&framebuffer, sizeof framebuffer)) m_DrawFramebuffer = {};
}

}  // namespace d3d9::gl
