// The fixed-function GL state the back end last set in its context: a call that would give a state
// the value it already holds is not made. Every change of these states goes through the shadow, so
// the device's coarse dirty groups can send their whole group and only the changes reach GL.
#pragma once

#include <cstddef>
#include <cstring>
#include <iterator>

#include "platform/d3d9/gl_api.h"

namespace d3d9::gl {

// A value as last sent to GL (a uniform of a program, a piece of fixed-function state), so that
// only values that changed are sent: at most 16 bytes.
struct UniformSent {
    bool valid = false;
    unsigned char bytes[16] = {};
    // True, remembering the value, when it differs from the last one sent (or none was).
    bool Changes(const void* value, size_t size) {
        if (valid && std::memcmp(bytes, value, size) == 0) return false;
        std::memcpy(bytes, value, size);
        valid = true;
        return true;
    }
    // Whether the last value sent was this one.
    bool Holds(const void* value, size_t size) const { return valid && std::memcmp(bytes, value, size) == 0; }
};

class GlStateShadow {
public:
    explicit GlStateShadow(const Api& gl) : m_Gl(&gl) {}

    // Nothing is known any more: the next call of each state is made.
    void Forget();

    // GL_SCISSOR_TEST, GL_BLEND, GL_DEPTH_TEST, GL_STENCIL_TEST, GL_CULL_FACE and
    // GL_POLYGON_OFFSET_FILL are remembered; other capabilities are always set.
    void Enable(GLenum capability, bool on);
    void DepthMask(GLboolean on);
    void DepthFunc(GLenum function);
    void StencilMask(GLuint mask);
    // Each face remembered apart: GL_FRONT, GL_BACK, or GL_FRONT_AND_BACK for both.
    void StencilFunc(GLenum face, GLenum function, GLint reference, GLuint mask);
    void StencilOp(GLenum face, GLenum stencilFail, GLenum depthFail, GLenum pass);
    void ColorMask(GLboolean red, GLboolean green, GLboolean blue, GLboolean alpha);  // draw buffer 0
    void PolygonMode(GLenum mode);                                                    // both faces
    void FrontFace(GLenum face);
    void CullFace(GLenum face);
    void PolygonOffset(GLfloat factor, GLfloat units);
    void DepthRange(GLdouble nearValue, GLdouble farValue);
    void Viewport(GLint x, GLint y, GLsizei width, GLsizei height);
    void Scissor(GLint x, GLint y, GLsizei width, GLsizei height);
    void ClearColor(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha);
    void ClearDepth(GLdouble depth);
    void ClearStencil(GLint stencil);
    void BindDrawFramebuffer(GLuint framebuffer);
    // A framebuffer deleted while bound leaves the draw binding at 0, and its name may come back.
    void FramebufferDeleted(GLuint framebuffer);

private:
    static constexpr GLenum kCapabilities[] = {GL_SCISSOR_TEST, GL_BLEND,     GL_DEPTH_TEST,
                                               GL_STENCIL_TEST, GL_CULL_FACE, GL_POLYGON_OFFSET_FILL};

    const Api* m_Gl;
    UniformSent m_Enabled[std::size(kCapabilities)];
    UniformSent m_DepthMask;
    UniformSent m_DepthFunc;
    UniformSent m_StencilMask;
    UniformSent m_StencilFunc[2];  // front, back
    UniformSent m_StencilOp[2];
    UniformSent m_ColorMask;
    UniformSent m_PolygonMode;
    UniformSent m_FrontFace;
    UniformSent m_CullFace;
    UniformSent m_PolygonOffset;
    UniformSent m_DepthRange;
    UniformSent m_Viewport;
    UniformSent m_Scissor;
    UniformSent m_ClearColor;
    UniformSent m_ClearDepth;
    UniformSent m_ClearStencil;
    UniformSent m_DrawFramebuffer;
};

}  // namespace d3d9::gl
