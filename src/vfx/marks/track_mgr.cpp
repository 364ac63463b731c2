/*
 * Gathers track points into strips and joins the strips into one indexed triangle mesh. Main ages
 * the strips; Draw rebuilds the shared vertex and index arrays and then lets the renderer submit.
 * The arrays keep the last build until the next one, and the getters expose them. The free
 * functions that add, remove or reset pass the call to the single task and do nothing without one.
 */
#include "vfx/marks/track_mgr.h"

#include "app/pause_mgr.h"
#include "vfx/marks/track_renderer.h"
#include "vfx/vfx_mgr_services.h"

TrackMgr* g_TrackMgr = nullptr;

namespace {

// A quad is stored as previous left, previous right, next left, next right. The two triangles
// share the edge between corners 1 and 2 and wind the same way.
constexpr uint16_t kTrackQuadIndices[6] = {0, 1, 2, 2, 1, 3};

std::vector<TrackVertex> g_TrackVertices;
std::vector<uint16_t> g_TrackIndices;

}  // namespace

TrackMgr::TrackMgr(MlTask* parent) : MlTask(parent), m_Renderer(std::make_unique<TrackRenderer>()) {
    g_TrackMgr = this;
}

TrackMgr::~TrackMgr() {
    if (g_TrackMgr == this) g_TrackMgr = nullptr;
}

void TrackMgr::Main() {
    // While this test fails the strips keep their ages, yet Draw goes on showing them.
    if (!g_CPauseMgr.IsRunning(1)) return;
    for (const std::unique_ptr<TrackList>& list : m_Lists) list->Age();
}

void TrackMgr::Draw() {
    if (m_Renderer == nullptr) return;
    // The build comes first so that the shared arrays hold this frame's strips when the renderer
    // submits.
    BuildGeometry();
    m_Renderer->Submit();
}

void TrackMgr::AddTrackPoint(int32_t owner, int32_t part, int32_t kind, const float left[3], const float right[3],
                             float width) {
    for (const std::unique_ptr<TrackList>& list : m_Lists) {
        if (list->GetOwner() == owner && list->GetPart() == part && list->GetKind() == kind) {
            list->AddPoint(left, right, width);
            return;
        }
    }
    // The strip starts with the next point.
    m_Lists.push_back(std::make_unique<TrackList>(owner, part, kind));
}

void TrackMgr::RemoveTracks(int32_t owner, int32_t part) {
    // Takes out the first match, whatever its kind, and returns at once because the erase
    // invalidates the iterator.
    for (auto it = m_Lists.begin(); it != m_Lists.end(); ++it) {
        if ((*it)->GetOwner() == owner && (*it)->GetPart() == part) {
            m_Lists.erase(it);
            return;
        }
    }
}

void TrackMgr::Reset() {
    m_Lists.clear();
}

void TrackMgr::BuildGeometry() {
    g_TrackVertices.clear();
    g_TrackIndices.clear();
    // Whole quads only, and no more than one upload holds, so every index names an uploaded vertex.
    const size_t limit = size_t(TrackRenderer::kMaxQuads) * 4;
    for (const std::unique_ptr<TrackList>& list : m_Lists) {
        const std::vector<TrackVertex>& vertices = list->GetVertices();
        // Integer division drops an incomplete tail: 10 vertices count as 8.
        const size_t whole = vertices.size() / 4 * 4;
        for (size_t i = 0; i < whole && g_TrackVertices.size() < limit; i += 4) {
            // Indices count from the quad's first vertex in the joined array, so the third quad,
            // with base 8, gets 8, 9, 10, 10, 9, 11. They are 16 bits wide, so the vertex limit
            // must not exceed 65536.
            const uint16_t base = static_cast<uint16_t>(g_TrackVertices.size());
            g_TrackVertices.insert(g_TrackVertices.end(), vertices.begin() + std::ptrdiff_t(i),
                                   vertices.begin() + std::ptrdiff_t(i + 4));
            for (uint16_t index : kTrackQuadIndices) g_TrackIndices.push_back(uint16_t(base + index));
        }
    }
}

const std::vector<TrackVertex>& TrackMgr_GetVertices() {
    return g_TrackVertices;
}

const std::vector<uint16_t>& TrackMgr_GetIndices() {
    return g_TrackIndices;
}

MlTask* TrackMgr_Create(MlTask* parent) {
    // The constructor registers the new task in the global pointer, so the return below yields the
    // new or the existing one.
    if (g_TrackMgr == nullptr) new TrackMgr(parent);
    return g_TrackMgr;
}

void TrackMgr_AddTrackPoint(int32_t owner, int32_t part, int32_t kind, const float left[3], const float right[3],
                            float width) {
    if (g_TrackMgr != nullptr && left != nullptr && right != nullptr)
        g_TrackMgr->AddTrackPoint(owner, part, kind, left, right, width);
}

void TrackMgr_RemoveTracks(int32_t owner, int32_t part) {
    if (g_TrackMgr != nullptr) g_TrackMgr->RemoveTracks(owner, part);
}

void TrackMgr_Reset() {
    if (g_TrackMgr != nullptr) g_TrackMgr->Reset();
}

void TrackMgr_Clear() {
    TrackMgr_Reset();
}
