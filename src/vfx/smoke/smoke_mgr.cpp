/*
 * Runs the smoke of a frame in two walks over the owned puffs: Main advances them, and Draw lets
 * each push a particle into the pool. Draw then sorts the pool by distance, expands it into
 * file-level vertex and index arrays and asks the renderer to submit. The pool is emptied by each
 * build, but the arrays stay filled until the next one, because the draw callback reads them
 * later.
 */
#include "vfx/smoke/smoke_mgr.h"

#include <algorithm>
#include <cstring>

#include "scene/camera/cam_screen_table_services.h"
#include "scenegfx/camera/ka_camera.h"
#include "vfx/smoke/smoke_renderer.h"
#include "vfx/smoke/smoke_weapon.h"
#include "vfx/vfx_mgr_services.h"

SmokeMgr* g_SmokeMgr = nullptr;

namespace {

constexpr int32_t kSmokeCameraSlot = 9;
constexpr float kSmokeCorners[4][2] = {{0.0f, 1.0f}, {0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}};
// Both triangles share the diagonal from corner 0 to corner 2. The third particle of a draw has
// base 8, which gives 8, 9, 10 and 8, 10, 11.
constexpr uint16_t kSmokeQuadIndices[6] = {0, 1, 2, 0, 2, 3};

std::vector<SmokeVertex> g_SmokeVertices;
std::vector<uint16_t> g_SmokeIndices;

}  // namespace

SmokeMgr::SmokeMgr(MlTask* parent) : MlTask(parent), m_Renderer(std::make_unique<SmokeRenderer>()) {
    g_SmokeMgr = this;
    SmokeMgr_SetPuffCalls(this);
}

SmokeMgr::~SmokeMgr() {
    if (g_SmokeMgr == this) g_SmokeMgr = nullptr;
    // The comparison keeps a receiver that was installed after this manager in place.
    if (SmokeMgr_GetPuffCalls() == this) SmokeMgr_SetPuffCalls(nullptr);
    m_Renderer.reset();
    m_Puffs.clear();
}

void SmokeMgr::WalkPuffs(bool emit) {
    // The size is read anew on each turn, so puffs appended during the walk are visited too;
    // growth moves only the owning pointers, not the puff in use.
    for (size_t i = 0; i < m_Puffs.size();) {
        Smoke* puff = m_Puffs[i].get();
        if (puff == nullptr) {
            ++i;
            continue;
        }
        if (puff->IsFinished()) {
            // The index stays put, since the next puff has moved into this place. A puff that
            // finishes in Main's Update is removed by Draw's walk before it could emit.
            m_Puffs.erase(m_Puffs.begin() + std::ptrdiff_t(i));
            continue;
        }
        if (emit) {
            puff->Emit();
        } else {
            puff->Update();
        }
        ++i;
    }
}

void SmokeMgr::Main() {
    WalkPuffs(false);
}

void SmokeMgr::Draw() {
    WalkPuffs(true);
    if (m_Renderer == nullptr) return;
    BuildVertices();
    m_Renderer->SubmitBatch();
}

void SmokeMgr::AddParticle(const SmokeParticle& particle) {
    if (m_Pool.size() < kPoolLimit) m_Pool.push_back(particle);
}

void SmokeMgr::AddSmoke(Smoke* smoke) {
    if (smoke != nullptr) m_Puffs.emplace_back(smoke);
}

void SmokeMgr::AddSmokePuff(const SmokePuffRequest& request) {
    D3DXVECTOR3 position{request.position.x, request.position.y, request.position.z};
    D3DXVECTOR3 direction{request.direction.x, request.direction.y, request.direction.z};
    if (KaCamera* camera = CameraTable_GetCamera(kSmokeCameraSlot)) {
        D3DXMATRIX view;
        std::memcpy(&view, camera->GetViewMatrixPtr(), sizeof view);
        // The point takes the view's translation as well as its rotation, the direction only the
        // rotation. Without a camera both stay as given.
        D3DXVec3TransformCoord(&position, &position, &view);
        D3DXVec3TransformNormal(&direction, &direction, &view);
    }
    AddSmoke(new SmokeWeaponUnderWater(position, request.life, 0.0f, request.width, request.widthSpeed,
                                       request.widthMax, {request.rayOffsetX, request.rayOffsetY, 0.0f},
                                       request.rayOffsetSpeed, request.alpha, direction));
}

void SmokeMgr::SetViewMatrix(const KaMatrix* view) {
    if (m_Renderer != nullptr && view != nullptr) m_Renderer->SetViewMatrix(view);
}

void SmokeMgr::BuildVertices() {
    // Cleared even when the pool is empty; otherwise SubmitBatch would find the last frame's
    // vertices and draw them again.
    g_SmokeVertices.clear();
    g_SmokeIndices.clear();
    if (!m_Pool.empty()) {
        KaVector eye{0.0f, 0.0f, 0.0f, 1.0f};
        if (KaCamera* camera = CameraTable_GetCamera(kSmokeCameraSlot)) eye = *camera->GetPositionPtr();
        for (SmokeParticle& p : m_Pool) {
            const float dx = eye.x - p.x, dy = eye.y - p.y, dz = eye.z - p.z;
            // The squared distance sorts the same way as the distance, so no root is needed.
            p.depthKey = dx * dx + dy * dy + dz * dz;
        }
        std::sort(m_Pool.begin(), m_Pool.end(),
                  [](const SmokeParticle& a, const SmokeParticle& b) { return a.depthKey > b.depthKey; });
        // More than one draw carries: the farthest are dropped, so the 16-bit indices never wrap.
        const size_t first = m_Pool.size() > kDrawLimit ? m_Pool.size() - kDrawLimit : 0;
        for (size_t i = first; i < m_Pool.size(); ++i) {
            const SmokeParticle& p = m_Pool[i];
            // A full draw ends at base 16383 * 4 = 65532, whose last index, 65535, still fits in
            // 16 bits. With 20000 particles, the loop starts at 3616.
            const uint16_t base = static_cast<uint16_t>(g_SmokeVertices.size());
            for (uint16_t index : kSmokeQuadIndices) g_SmokeIndices.push_back(uint16_t(base + index));
            for (const auto& corner : kSmokeCorners)
                g_SmokeVertices.push_back({p.x, p.y, p.z, corner[0], corner[1], p.alpha, p.size, p.rotation});
        }
    }
    m_Pool.clear();
}

const std::vector<SmokeVertex>& SmokeMgr_GetVertices() {
    return g_SmokeVertices;
}

const std::vector<uint16_t>& SmokeMgr_GetIndices() {
    return g_SmokeIndices;
}

MlTask* SmokeMgr_Create(MlTask* parent) {
    // The constructor stores the new object in g_SmokeMgr; a later call returns that manager and
    // ignores its parent argument.
    if (g_SmokeMgr == nullptr) new SmokeMgr(parent);
    return g_SmokeMgr;
}

void SmokeMgr_AddParticle(const SmokeParticle& particle) {
    if (g_SmokeMgr != nullptr) g_SmokeMgr->AddParticle(particle);
}

void SmokeMgr_SetViewMatrix(const KaMatrix* view) {
    if (g_SmokeMgr != nullptr) g_SmokeMgr->SetViewMatrix(view);
}
