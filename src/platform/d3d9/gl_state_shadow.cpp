#include "platform/d3d9/gl_state_shadow.h"

namespace d3d9::gl {

void GlStateShadow::Forget() {
    *this = GlStateShadow(*m_Gl);
}

void GlStateShadow::Enable(GLenum capability, bool on) {
    for (size_t i = 0; i < std::size(kCapabilities); ++i) {
        if (kCapabilities[i] != capability) continue;
        if (!m_Enabled[i].Changes(on)) return;
        break;
    }
    if (on) {
        m_Gl->Enable(capability);
    } else {
        m_Gl->Disable(capability);
    }
}

void GlStateShadow::DepthMask(GLboolean on) {
    if (m_DepthMask.Changes(on)) m_Gl->DepthMask(on);
}

void GlStateShadow::DepthFunc(GLenum function) {
    if (m_DepthFunc.Changes(function)) m_Gl->DepthFunc(function);
}

void GlStateShadow::StencilMask(GLuint mask) {
    if (m_StencilMask.Changes(mask)) m_Gl->StencilMask(mask);
}

void GlStateShadow::ColorMask(GLboolean red, GLboolean green, GLboolean blue, GLboolean alpha) {
    if (m_ColorMask.Changes(red, green, blue, alpha)) m_Gl->ColorMaski(0, red, green, blue, alpha);
}

void GlStateShadow::PolygonMode(GLenum mode) {
    if (m_PolygonMode.Changes(mode)) m_Gl->PolygonMode(GL_FRONT_AND_BACK, mode);
}

void GlStateShadow::FrontFace(GLenum face) {
    if (m_FrontFace.Changes(face)) m_Gl->FrontFace(face);
}

void GlStateShadow::CullFace(GLenum face) {
    if (m_CullFace.Changes(face)) m_Gl->CullFace(face);
}

void GlStateShadow::PolygonOffset(GLfloat factor, GLfloat units) {
    if (m_PolygonOffset.Changes(factor, units)) m_Gl->PolygonOffset(factor, units);
}

void GlStateShadow::DepthRange(GLdouble nearValue, GLdouble farValue) {
    if (m_DepthRange.Changes(nearValue, farValue)) m_Gl->DepthRange(nearValue, farValue);
}

void GlStateShadow::Viewport(GLint x, GLint y, GLsizei width, GLsizei height) {
    if (m_Viewport.Changes(x, y, width, height)) m_Gl->Viewport(x, y, width, height);
}

void GlStateShadow::Scissor(GLint x, GLint y, GLsizei width, GLsizei height) {
    if (m_Scissor.Changes(x, y, width, height)) m_Gl->Scissor(x, y, width, height);
}

void GlStateShadow::ClearColor(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha) {
    if (m_ClearColor.Changes(red, green, blue, alpha)) m_Gl->ClearColor(red, green, blue, alpha);
}

void GlStateShadow::ClearDepth(GLdouble depth) {
    if (m_ClearDepth.Changes(depth)) m_Gl->ClearDepth(depth);
}

void GlStateShadow::ClearStencil(GLint stencil) {
    if (m_ClearStencil.Changes(stencil)) m_Gl->ClearStencil(stencil);
}

void GlStateShadow::BindDrawFramebuffer(GLuint framebuffer) {
    if (m_DrawFramebuffer.Changes(framebuffer)) m_Gl->BindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
}

void GlStateShadow::FramebufferDeleted(GLuint framebuffer) {
    if (m_DrawFramebuffer.known && std::get<0>(m_DrawFramebuffer.value) == framebuffer)
        m_DrawFramebuffer = {};
}

}  // namespace d3d9::gl
