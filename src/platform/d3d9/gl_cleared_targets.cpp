/*
 * Remembers, for each texture level and separately for colour, depth and stencil, the area and
 * value of the last clear, so that a clear which would change nothing can be left out. Repeats
 * both answers the question and records the clear when the answer is no. Its answers hold only
 * while other writes are reported through Drawn, which invalidates aspects, or Written, which
 * removes a texture's records. The attachment and record vectors are paired by index, so they must
 * grow, shrink and move together.
 */
#include "platform/d3d9/gl_cleared_targets.h"

#include <algorithm>
#include <cstring>

namespace d3d9::gl {

namespace {

// The area must match exactly: after a 64x64 clear, a 32x32 clear inside it does not count as
// held. The values are compared as bytes, so 0.0 and -0.0 differ, which only costs an extra clear.
bool Holds(const auto& aspect, const ClearValues& clear, const GLfloat* value, int count) {
    return aspect.valid && aspect.x == clear.x && aspect.y == clear.y && aspect.width == clear.width &&
           aspect.height == clear.height && std::memcmp(aspect.value, value, sizeof(GLfloat) * count) == 0;
}

void Remember(auto* aspect, const ClearValues& clear, const GLfloat* value, int count) {
    aspect->valid = true;
    aspect->x = clear.x;
    aspect->y = clear.y;
    aspect->width = clear.width;
    aspect->height = clear.height;
    std::memcpy(aspect->value, value, sizeof(GLfloat) * count);
}

}  // namespace

// The returned pointer goes into m_Records and is good only until a record is added or removed.
ClearedTargets::Record* ClearedTargets::Find(ClearedAttachment attachment) {
    for (size_t i = 0; i < m_Attachments.size(); ++i) {
        const ClearedAttachment& a = m_Attachments[i];
        if (a.texture == attachment.texture && a.level == attachment.level) return &m_Records[i];
    }
    return nullptr;
}

ClearedTargets::Record& ClearedTargets::Ensure(ClearedAttachment attachment) {
    if (Record* r = Find(attachment)) return *r;
    m_Attachments.push_back(attachment);
    m_Records.push_back({});
    return m_Records.back();
}

bool ClearedTargets::Repeats(const ClearedAttachment* colors, int count, ClearedAttachment depth,
                             bool depthHasStencil, const ClearValues& clear) {
    const GLfloat depthValue = static_cast<GLfloat>(clear.depth);
    const GLfloat stencilValue = static_cast<GLfloat>(clear.stencil);
    const bool color = (clear.mask & GL_COLOR_BUFFER_BIT) != 0;
    const bool depthBit = (clear.mask & GL_DEPTH_BUFFER_BIT) != 0 && depth.texture != 0;
    const bool stencilBit = (clear.mask & GL_STENCIL_BUFFER_BIT) != 0 && depth.texture != 0 && depthHasStencil;
    // Only draw buffer 0 has its colour mask opened for the clear: with more targets bound, what the
    // others hold afterwards is not known.
    const bool moreTargets = std::any_of(colors + std::min(count, 1), colors + count,
                                         [](ClearedAttachment a) { return a.texture != 0; });
    if (color && moreTargets) {
        // Forgets the depth attachment along with the colours, and nothing of this clear is
        // remembered.
        Drawn(colors, count, depth);
        return false;
    }
    // Stays true when the clear covers no attachment, for example a depth bit with no depth
    // texture bound.
    bool repeats = true;
    if (color) {
        for (int i = 0; i < count; ++i) {
            if (colors[i].texture == 0) continue;
            const Record* r = Find(colors[i]);
            repeats = repeats && r && Holds(r->color, clear, clear.color, 4);
        }
    }
    if (depthBit || stencilBit) {
        const Record* r = Find(depth);
        if (depthBit) repeats = repeats && r && Holds(r->depth, clear, &depthValue, 1);
        if (stencilBit) repeats = repeats && r && Holds(r->stencil, clear, &stencilValue, 1);
    }
    if (repeats) return true;
    // Has to be set whenever an aspect may become valid; otherwise Drawn could take its early
    // return and leave a clear remembered after a draw over it.
    m_RememberedSinceDrawn = true;
    if (color) {
        for (int i = 0; i < count; ++i)
            if (colors[i].texture != 0) Remember(&Ensure(colors[i]).color, clear, clear.color, 4);
    }
    if (depthBit) Remember(&Ensure(depth).depth, clear, &depthValue, 1);
    if (stencilBit) Remember(&Ensure(depth).stencil, clear, &stencilValue, 1);
    return false;
}

void ClearedTargets::Drawn(const ClearedAttachment* colors, int count, ClearedAttachment depth) {
    const auto same = [](ClearedAttachment a, ClearedAttachment b) { return a.texture == b.texture && a.level == b.level; };
    // Depth is stored right after the colours: two colours give a count of 3 with depth at index
    // 2. The count is compared first, which keeps that index within the array.
    if (!m_RememberedSinceDrawn && count + 1 == m_LastDrawnCount && same(m_LastDrawn[count], depth) &&
        std::equal(colors, colors + count, m_LastDrawn, same))
        return;
    if (count + 1 <= kMaxDrawn) {
        std::copy(colors, colors + count, m_LastDrawn);
        m_LastDrawn[count] = depth;
        m_LastDrawnCount = count + 1;
        m_RememberedSinceDrawn = false;
    } else {
        // No call can match -1, so the next Drawn searches the records again.
        m_LastDrawnCount = -1;
    }
    for (int i = 0; i < count; ++i) {
        if (Record* r = colors[i].texture != 0 ? Find(colors[i]) : nullptr) r->color.valid = false;
    }
    if (Record* r = depth.texture != 0 ? Find(depth) : nullptr) r->depth.valid = r->stencil.valid = false;
}

void ClearedTargets::Written(GLuint texture) {
    // Most writes go to textures with no remembered clear: the search reads the attachments alone,
    // and the records move only from the first one forgotten.
    size_t kept = 0;
    while (kept < m_Attachments.size() && m_Attachments[kept].texture != texture) ++kept;
    // Closes the gaps in place and keeps the order: for textures A, B, A, C, writing A moves B to
    // 0 and C to 1 and leaves a size of 2.
    for (size_t i = kept; i < m_Attachments.size(); ++i) {
        if (m_Attachments[i].texture == texture) continue;
        m_Attachments[kept] = m_Attachments[i];
        m_Records[kept] = m_Records[i];
        ++kept;
    }
    m_Attachments.resize(kept);
    m_Records.resize(kept);
}

}  // namespace d3d9::gl
