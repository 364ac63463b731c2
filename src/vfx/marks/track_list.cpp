/*
 * Builds a strip of quads from successive left and right points and ages it away. Vertices and
 * ages are parallel arrays that must change together, so that one index names the same vertex in
 * both. Each point pair appends four vertices of its own, which lets the texture coordinate
 * restart at every quad.
 */
#include "vfx/marks/track_list.h"

#include <cmath>

#include "app/frame_timer.h"
#include "game/script_globals.h"

namespace {

constexpr float kTrackSelectors[3] = {0.0f, 1.0f, 0.5f};
constexpr float kTrackRepeats[3] = {4.0f, 16.0f, 1.0f};

int32_t TrackKindIndex(int32_t kind) {
    return kind >= 0 && kind < 3 ? kind : 0;
}

}  // namespace

TrackList::TrackList(int32_t owner, int32_t part, int32_t kind) : m_Owner(owner), m_Part(part), m_Kind(kind) {}

float TrackList::Selector(int32_t kind) {
    return kTrackSelectors[TrackKindIndex(kind)];
}

float TrackList::Repeat(int32_t kind) {
    return kTrackRepeats[TrackKindIndex(kind)];
}

void TrackList::AddPoint(const float a[3], const float b[3], float width) {
    const float w = Selector(m_Kind);
    const TrackVertex left{a[0], a[1], a[2], 0.0f, 0.0f, w};
    const TrackVertex right{b[0], b[1], b[2], 1.0f, 0.0f, w};
    if (m_Vertices.empty()) {
        // A degenerate quad that only stores the first pair.
        m_Vertices.insert(m_Vertices.end(), {left, right, left, right});
    } else {
        // The last two vertices are the previous pair, left then right. They are copied because
        // their v changes for the new quad only.
        TrackVertex p = m_Vertices[m_Vertices.size() - 2];
        TrackVertex q = m_Vertices[m_Vertices.size() - 1];
        // Only the fraction is carried on, so the texture runs on without a seam.
        const float fraction = p.v - std::trunc(p.v);
        p.v = q.v = fraction;
        const float dx = (a[0] + b[0]) * 0.5f - (p.x + q.x) * 0.5f;
        const float dy = (a[1] + b[1]) * 0.5f - (p.y + q.y) * 0.5f;
        const float dz = (a[2] + b[2]) * 0.5f - (p.z + q.z) * 0.5f;
        const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
        // The length runs between the midpoints of the two pairs. With fraction 0.25, kind 0
        // (repeat 4), width 2 and length 4, v is 0.25 + 4 / 8 = 0.75. The width must not be 0.
        const float v = fraction + length / (Repeat(m_Kind) * width);
        TrackVertex nextLeft = left, nextRight = right;
        nextLeft.v = nextRight.v = v;
        m_Vertices.insert(m_Vertices.end(), {p, q, nextLeft, nextRight});
    }
    m_Ages.insert(m_Ages.end(), 4, 0.0f);
    if (m_Vertices.size() > size_t(m_Capacity)) {
        m_Vertices.erase(m_Vertices.begin(), m_Vertices.begin() + 4);
        m_Ages.erase(m_Ages.begin(), m_Ages.begin() + 4);
    }
}

void TrackList::Age() {
    const float delta = FrameTimer_GetDeltaGS();
    size_t i = 0;
    while (i < m_Ages.size() && i < m_Vertices.size()) {
        m_Ages[i] += delta;
        if (m_Ages[i] >= GetTuningNumber("TRACK_LIFE_TIME")) {
            // The next vertex slides into this index, so it does not advance. A quad's four
            // vertices start at age 0 and gain the same steps, so they expire in the same call and
            // whole quads remain.
            m_Ages.erase(m_Ages.begin() + std::ptrdiff_t(i));
            m_Vertices.erase(m_Vertices.begin() + std::ptrdiff_t(i));
        } else {
            ++i;
        }
    }
}
