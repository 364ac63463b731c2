// What render targets hold when the last write to them was a clear: a clear that would write the
// same values over the same area of every attachment it covers again is left out. On a software
// rasteriser a clear costs a write of the whole target, and render channels clear their targets
// every frame whether or not anything was drawn into them since.
#pragma once

#include <vector>

#include "platform/d3d9/gl_api.h"

namespace d3d9::gl {

// One attachment of a framebuffer: a texture level.
struct ClearedAttachment {
    GLuint texture = 0;
    GLint level = 0;
};

// The values a clear writes; which of them it writes goes by the mask.
struct ClearValues {
    GLbitfield mask = 0;  // GL_COLOR_BUFFER_BIT, GL_DEPTH_BUFFER_BIT, GL_STENCIL_BUFFER_BIT
    GLint x = 0, y = 0;
    GLsizei width = 0, height = 0;
    GLfloat color[4] = {};
    GLdouble depth = 0.0;
    GLint stencil = 0;
};

class ClearedTargets {
public:
    // True when each attachment the clear writes (the colour attachment for the colour bit, the
    // depth attachment for depth and, when it has stencil, for stencil) holds these values over
    // this area from a clear of its own; otherwise the clear is remembered for them and false
    // returned. A colour clear with more than one colour target bound is never left out.
    bool Repeats(const ClearedAttachment* colors, int count, ClearedAttachment depth, bool depthHasStencil,
                 const ClearValues& clear);
    // Something else was written into the attachments (a draw), or into any level of a texture
    // (an upload, a copy, a fill, a release: its name may come back).
    void Drawn(const ClearedAttachment* colors, int count, ClearedAttachment depth);
    void Written(GLuint texture);
    void Forget() {
        m_Records.clear();
        m_Attachments.clear();
    }

    // The most attachments one Drawn call names (colour targets and depth).
    static constexpr int kMaxDrawn = 8;

private:
    // Per attachment and per aspect (colour, depth, stencil): the area and value of its last clear.
    struct Aspect {
        bool valid = false;
        GLint x = 0, y = 0;
        GLsizei width = 0, height = 0;
        GLfloat value[4] = {};
    };
    struct Record {
        Aspect color, depth, stencil;
    };
    Record* Find(ClearedAttachment attachment);
    Record& Ensure(ClearedAttachment attachment);

    // Each record's attachment, in the same order: a search reads these alone.
    std::vector<ClearedAttachment> m_Attachments;
    std::vector<Record> m_Records;
    // The attachments the last Drawn call named, and whether a clear was remembered since: only a
    // remembered clear makes an aspect valid, so until then the same attachments drawn into again
    // have nothing to forget (every draw of a pass names the pass's targets).
    ClearedAttachment m_LastDrawn[kMaxDrawn] = {};
    int m_LastDrawnCount = -1;
    bool m_RememberedSinceDrawn = false;
};

}  // namespace d3d9::gl
