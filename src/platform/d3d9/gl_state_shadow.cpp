/*
 * Drops GL calls that would set a state to the value it already has. A setter packs its arguments
 * into an array, compares the bytes with the UniformSent kept for that state, and calls through
 * m_Gl only on a difference, which is recorded in the same step. The records know nothing of a
 * state changed by another route, so Forget has to follow such a change, while FramebufferDeleted
 * corrects the draw binding alone.
 */
#include "platform/d3d9/gl_state_shadow.h"

namespace d3d9::gl {

namespace {

// Whether the values differ from what `last` holds, remembering them.
template <typename T, typename... More>
bool Changes(UniformSent& last, T first, More... more) {
    // Casting to the first argument's type gives an array without padding, so comparing bytes is
    // sound. Four GLint or two GLdouble values fill the 16 bytes exactly.
    const T values[] = {first, static_cast<T>(more)...};
    static_assert(sizeof values <= sizeof last.bytes, "a state of at most 16 bytes");
    return last.Changes(values, sizeof values);
}

// Remembers the values for the faces `face` names (GL_FRONT, GL_BACK or both); true when some
// face held other values.
template <typename... Values>
bool FacesChange(UniformSent (&faces)[2], GLenum face, Values... values) {
    // Both faces are compared even when the first already differs. With a short circuit, the back
    // record would keep its old value after a GL_FRONT_AND_BACK call.
    bool changed = false;
    if (face == GL_FRONT || face == GL_FRONT_AND_BACK) changed |= Changes(faces[0], values...);
    if (face == GL_BACK || face == GL_FRONT_AND_BACK) changed |= Changes(faces[1], values...);
    return changed;
}

}  // namespace

// The fresh shadow keeps the same Api pointer, and its records all start with valid false.
void GlStateShadow::Forget() {
    *this = GlStateShadow(*m_Gl);
}

void GlStateShadow::Enable(GLenum capability, bool on) {
    for (size_t i = 0; i < std::size(kCapabilities); ++i) {
        if (kCapabilities[i] != capability) continue;
        // The index in kCapabilities is also the slot in m_Enabled. A capability outside the table
        // runs the loop to its end and reaches GL unfiltered.
        if (!Changes(m_Enabled[i], on)) return;
        break;
    }
    if (on) {
        m_Gl->Enable(capability);
    } else {
        m_Gl->Disable(capability);
    }
}

void GlStateShadow::DepthMask(GLboolean on) {
    if (Changes(m_DepthMask, on)) m_Gl->DepthMask(on);
}

void GlStateShadow::DepthFunc(GLenum function) {
    if (Changes(m_DepthFunc, function)) m_Gl->DepthFunc(function);
}

void GlStateShadow::StencilMask(GLuint mask) {
    if (Changes(m_StencilMask, mask)) m_Gl->StencilMask(mask);
}

void GlStateShadow::StencilFunc(GLenum face, GLenum function, GLint reference, GLuint mask) {
    if (FacesChange(m_StencilFunc, face, function, static_cast<GLenum>(reference), mask))
        m_Gl->StencilFuncSeparate(face, function, reference, mask);
}

void GlStateShadow::StencilOp(GLenum face, GLenum stencilFail, GLenum depthFail, GLenum pass) {
    if (FacesChange(m_StencilOp, face, stencilFail, depthFail, pass))
        m_Gl->StencilOpSeparate(face, stencilFail, depthFail, pass);
}

void GlStateShadow::ColorMask(GLboolean red, GLboolean green, GLboolean blue, GLboolean alpha) {
    if (Changes(m_ColorMask, red, green, blue, alpha)) m_Gl->ColorMaski(0, red, green, blue, alpha);
}

void GlStateShadow::PolygonMode(GLenum mode) {
    if (Changes(m_PolygonMode, mode)) m_Gl->PolygonMode(GL_FRONT_AND_BACK, mode);
}

void GlStateShadow::FrontFace(GLenum face) {
    if (Changes(m_FrontFace, face)) m_Gl->FrontFace(face);
}

void GlStateShadow::CullFace(GLenum face) {
    if (Changes(m_CullFace, face)) m_Gl->CullFace(face);
}

void GlStateShadow::PolygonOffset(GLfloat factor, GLfloat units) {
    if (Changes(m_PolygonOffset, factor, units)) m_Gl->PolygonOffset(factor, units);
}

void GlStateShadow::DepthRange(GLdouble nearValue, GLdouble farValue) {
    if (Changes(m_DepthRange, nearValue, farValue)) m_Gl->DepthRange(nearValue, farValue);
}

void GlStateShadow::Viewport(GLint x, GLint y, GLsizei width, GLsizei height) {
    if (Changes(m_Viewport, x, y, width, height)) m_Gl->Viewport(x, y, width, height);
}

void GlStateShadow::Scissor(GLint x, GLint y, GLsizei width, GLsizei height) {
    if (Changes(m_Scissor, x, y, width, height)) m_Gl->Scissor(x, y, width, height);
}

void GlStateShadow::ClearColor(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha) {
    if (Changes(m_ClearColor, red, green, blue, alpha)) m_Gl->ClearColor(red, green, blue, alpha);
}

void GlStateShadow::ClearDepth(GLdouble depth) {
    if (Changes(m_ClearDepth, depth)) m_Gl->ClearDepth(depth);
}

void GlStateShadow::ClearStencil(GLint stencil) {
    if (Changes(m_ClearStencil, stencil)) m_Gl->ClearStencil(stencil);
}

void GlStateShadow::BindDrawFramebuffer(GLuint framebuffer) {
    if (Changes(m_DrawFramebuffer, framebuffer)) m_Gl->BindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
}

void GlStateShadow::FramebufferDeleted(GLuint framebuffer) {
    // With framebuffer 5 bound, deleted and its name given out again, a kept record would skip the
    // new bind of 5 and leave draws going to framebuffer 0.
    if (m_DrawFramebuffer.Holds(&framebuffer, sizeof framebuffer)) m_DrawFramebuffer = {};
}

}  // namespace d3d9::gl
