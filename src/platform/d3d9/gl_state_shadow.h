// The fixed-function GL state the back end last set in its context: a call that would give a state
// the value it already holds is not made. Every change of these states goes through the shadow, so
// the device's coarse dirty groups can send their whole group and only the changes reach GL.
#pragma once

#include <cstddef>
#include <iterator>
#include <tuple>

#include "platform/d3d9/gl_api.h"

namespace d3d9::gl {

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
    // One state's last value; `Changes` is true (and remembers) when a call must be made. A NaN
    // never equals itself, so such a value is always sent.
    template <typename... Values>
    struct Last {
        bool known = false;
        std::tuple<Values...> value{};
        bool Changes(Values... values) {
            const std::tuple<Values...> next(values...);
            if (known && next == value) return false;
            value = next;
            known = true;
            return true;
        }
    };

    static constexpr GLenum kCapabilities[] = {GL_SCISSOR_TEST, GL_BLEND,     GL_DEPTH_TEST,
                                               GL_STENCIL_TEST, GL_CULL_FACE, GL_POLYGON_OFFSET_FILL};

    const Api* m_Gl;
    Last<bool> m_Enabled[std::size(kCapabilities)];
    Last<GLboolean> m_DepthMask;
    Last<GLenum> m_DepthFunc;
    Last<GLuint> m_StencilMask;
    Last<GLboolean, GLboolean, GLboolean, GLboolean> m_ColorMask;
    Last<GLenum> m_PolygonMode;
    Last<GLenum> m_FrontFace;
    Last<GLenum> m_CullFace;
    Last<GLfloat, GLfloat> m_PolygonOffset;
    Last<GLdouble, GLdouble> m_DepthRange;
    Last<GLint, GLint, GLsizei, GLsizei> m_Viewport;
    Last<GLint, GLint, GLsizei, GLsizei> m_Scissor;
    Last<GLfloat, GLfloat, GLfloat, GLfloat> m_ClearColor;
    Last<GLdouble> m_ClearDepth;
    Last<GLint> m_ClearStencil;
    Last<GLuint> m_DrawFramebuffer;
};

}  // namespace d3d9::gl
