/*
 * Measures how high a ragdoll lies and whether it has settled, and logs at most one line per
 * Start. Watch counts consecutive still frames and reports at the limit; TornDown reports if that
 * has not happened by then. m_Pending joins the two: Report clears it, so whichever comes first
 * wins. TornDown needs the bodies still in the map, so it has to run before they are released.
 */
#include "enemy/soldier/soldier_ragdoll_rest.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "framework/base/vo_debug.h"
#include "game/game_mgr_entries.h"
#include "physics/contact.h"
#include "physics/physics_queries.h"
#include "physics/rigid_body.h"

namespace {

// How far below the bodies the ground is looked for.
constexpr float kGroundSearchDepth = 1000.0f;

}  // namespace

bool SoldierRagdollHeightOverGround(const SoldierRagdollBodies& bodies, float* height) {
    float lowest = std::numeric_limits<float>::max();
    float highest = -std::numeric_limits<float>::max();
    btVector3 under(0.0f, 0.0f, 0.0f);
    bool any = false;
    for (const auto& [part, body] : bodies) {
        if (body == nullptr || body->GetLibraryBody() == nullptr) continue;
        btVector3 min, max;
        body->GetLibraryBody()->getAabb(min, max);
        if (min.y() < lowest) {
            lowest = min.y();
            under = (min + max) * 0.5f;
        }
        highest = std::max(highest, max.y());
        any = true;
    }
    if (!any) return false;
    // Starting 1 above the highest box finds the ground even when the lowest body has sunk into
    // it, which gives a negative height. With boxes from y 2 to 4 the ray starts at 5 and runs 3 +
    // 1000 down, to -998; ground at 1.5 gives a height of 0.5.
    const D3DXVECTOR3 start(under.x(), highest + 1.0f, under.z());
    const D3DXVECTOR3 down(0.0f, -(highest + 1.0f - lowest) - kGroundSearchDepth, 0.0f);
    ContactFilterNotMe stage(COLLISION_CATEGORY_STAGE_GROUND | COLLISION_CATEGORY_STAGE_POLYGON, nullptr);
    Contact ground{};
    if (!PhysicsWorld_RayTest(start, down, &stage, &ground)) return false;
    *height = lowest - ground.point.y;
    return true;
}

bool SoldierRagdollIsStill(const SoldierRagdollBodies& bodies) {
    bool any = false;
    for (const auto& [part, body] : bodies) {
        const btRigidBody* library = body != nullptr ? body->GetLibraryBody() : nullptr;
        if (library == nullptr) continue;
        any = true;
        // A sleeping body counts as still whatever velocity it has stored.
        if (library->getActivationState() == ISLAND_SLEEPING) continue;
        if (library->getLinearVelocity().length() >= library->getLinearSleepingThreshold() ||
            library->getAngularVelocity().length() >= library->getAngularSleepingThreshold())
            return false;
    }
    return any;
}

std::string SoldierRagdollRestLine(int32_t enemyId, bool atRest, bool hasGround, float height, bool blasted) {
    char line[112];
    const char* kind = blasted ? "blasted ragdoll" : "ragdoll";
    const char* how = atRest ? "at rest" : "removed before coming to rest";
    // Rounded to the printed hundredths first, so that a body a hair into the ground reads 0.00.
    const double shown = std::round(static_cast<double>(height) * 100.0) / 100.0 + 0.0;
    if (hasGround)
        std::snprintf(line, sizeof line, "enemy %d %s %s %.2f above the ground", enemyId, kind, how, shown);
    else
        std::snprintf(line, sizeof line, "enemy %d %s %s with no ground below", enemyId, kind, how);
    return line;
}

void SoldierRagdollRestLog::Watch(const SoldierRagdollBodies& bodies) {
    if (!m_Pending) return;
    m_StillFrames = SoldierRagdollIsStill(bodies) ? m_StillFrames + 1 : 0;
    if (m_StillFrames >= kSoldierRagdollRestFrames) Report(bodies, true);
}

void SoldierRagdollRestLog::TornDown(const SoldierRagdollBodies& bodies) {
    if (m_Pending && !bodies.empty()) Report(bodies, false);
    m_Pending = false;
}

void SoldierRagdollRestLog::Report(const SoldierRagdollBodies& bodies, bool atRest) {
    // Cleared before the mode check, so outside the automated tests Watch also stops measuring
    // once the ragdoll has settled.
    m_Pending = false;
    if (!GmMgr_IsAutomatedTestMode()) return;
    float height = 0.0f;
    const bool hasGround = SoldierRagdollHeightOverGround(bodies, &height);
    VoPrintf("%s\n", SoldierRagdollRestLine(m_EnemyId, atRest, hasGround, height, m_Blasted).c_str());
}
