/*
 * Runs the huge missile and the smaller ones it splits into. A split creates the sub-missiles on
 * the same path at the current frame and leaves a flag, and the next Pre turns that flag into the
 * explosion. Each sub-missile then follows the path through the base update and afterwards sets
 * its own place on a widening circle.
 */
#include "objects/articles/missile_huge.h"

#include <algorithm>
#include <cmath>

#include "app/frame_timer.h"
#include "game/script_globals.h"
#include "objects/articles/article_object_mgr_entries.h"
#include "player/player_mgr_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_math_scalar.h"

namespace {

// A full turn is 65536 angle units, so one degree is 65536 / 360.
constexpr float kSubOrbitDegreesToAngle = 182.04445f;

}  // namespace

MissileHuge::MissileHuge(int32_t scriptId, KaMotion* path, int32_t type)
    : Article_Missile(scriptId, type, path), m_PathMotion(path) {}

void MissileHuge::Pre() {
    if (m_SplitPending == 0) return;
    // Cleared before exploding, so one split leads to one deferred explosion.
    m_SplitPending = 0;
    Explode();
}

void MissileHuge::CallProc(int32_t proc) {
    if (proc == objects::ARTICLE_PROC_SPLIT) Split();
}

void MissileHuge::Split() {
    const int32_t count = std::clamp(GetTuningInt("ARTICLE_MISSILE_HUGE_SUB_NUM"), 0, kMaxSubMissiles);
    const float frame = GetPathFrame();
    // The sub-missiles take the script ids right after the parent's: parent 100 with a count of 3
    // gives 101 to 103.
    for (int32_t i = 1; i <= count; ++i)
        ArticleObjectMgr_CreateHugeSubMissile(GetScriptId() + i, m_PathMotion, frame, i);
    m_SplitPending = 1;
}

void MissileHuge::Explode() {
    if (IsDestroyed()) return;
    StandardBlast();
    // With hit points left nothing is split here, so the explosion that follows a requested split
    // does not make a second set.
    if (GetArticleType() == objects::ARTICLE_TYPE_MISSILE_HUGE_SPLIT && GetHp() <= 0.0f) Split();
    Vanish();
}

int32_t MissileHuge::DamageTargetPlayer() {
    const KaVector screen = ProjectToScreen(CurrentWorldPosition());
    const float position[4] = {screen.x, screen.y, screen.z, screen.w};
    // A negative override means none is set; 0 is a valid override.
    const int32_t damage =
        GetDamageOverride() >= 0 ? GetDamageOverride() : GetTuningInt("ARTICLE_MISSILE_DAMAGE");
    return PlayerMgr_DamagePlayer(PlayerForScreenX(screen.x), -1, kMissileDamageSource, damage, 0, position,
                                  0, 1.0f);
}

// Index 1 of 3 is 120 degrees, or 21845 units.
int32_t MissileHugeSub::StartOrbitAngle(int32_t index, int32_t count) {
    if (count <= 0) count = 1;
    const int64_t degrees = static_cast<int64_t>(index) * 360 / count;
    return static_cast<int32_t>(degrees * 65536 / 360);
}

MissileHugeSub::MissileHugeSub(int32_t scriptId, KaMotion* path, float startFrame, int32_t index)
    : Article_Missile(scriptId, objects::ARTICLE_TYPE_MISSILE_HUGE_SUB, path) {
    SetAttackEnabled(1);
    SetDamageEnabled(1);
    SetPathFrame(startFrame);
    m_OrbitAngle = StartOrbitAngle(index, GetTuningInt("ARTICLE_MISSILE_HUGE_SUB_NUM"));
    PlaceOnOrbit();
    SetPathMotion(path, startFrame);
}

void MissileHugeSub::PlaceOnOrbit() {
    // Angle 0 lies on +y, since sine drives x and cosine drives y.
    if (GetNode() == nullptr) return;
    GetNode()->SetPosition(KaVector{KaMathSinAng(m_OrbitAngle) * m_OrbitRadius,
                                    KaMathCosAng(m_OrbitAngle) * m_OrbitRadius, kOrbitZ, 1.0f});
}

void MissileHugeSub::Update() {
    Article_Missile::Update();
    // The base update may have destroyed the missile.
    if (IsDestroyed()) return;
    const float dt = FrameTimer_GetDeltaGS();
    // Growth stops once the limit is reached, so the radius can end up to one step beyond it.
    if (m_OrbitRadius < GetTuningNumber("ARTICLE_MISSILE_HUGE_SUB_DISTANCE_MAX")) {
        const float radius = m_OrbitRadius + dt * GetTuningNumber("ARTICLE_MISSILE_HUGE_SUB_DISPERSE_SPEED");
        // An unreadable speed leaves the orbit where it is.
        if (std::isfinite(radius)) m_OrbitRadius = radius;
    }
    // A speed of 3 degrees at a delta of 1 gives 546 units. Negative speeds wrap as well: 100 -
    // 546 becomes 65090.
    const int64_t step = ArticleTruncateToInt(dt * GetTuningNumber("ARTICLE_MISSILE_HUGE_SUB_ROTATE_SPEED") *
                                              kSubOrbitDegreesToAngle);
    // Whole turns drop out: the angle stays in 16 bits whatever the speed.
    m_OrbitAngle = static_cast<int32_t>((static_cast<int64_t>(m_OrbitAngle) + step) & 0xFFFF);
    PlaceOnOrbit();
    // It can be damaged only while it has a mark with time left.
    SetDamageEnabled(HasAttackMarks() && !AreAllAttackMarksTimeUp() ? 1 : 0);
}
