/*
 * Keeps a mark's position in the world and on screen and passes events between the mark, its
 * marker and its companions. Each PostMain with a node copies the node's translation, projects it
 * and then signals listeners, who can read the result through the getters. Freezing ends the
 * following but not the projection, so a frozen mark still moves on screen with the camera.
 */
#include "objects/attack_mark/attack_mark_updater.h"

#include <algorithm>

#include "scene/camera/cam_screen_table_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/camera/ka_camera.h"
#include "scenegfx/math/ka_math_types.h"

namespace {

constexpr int32_t kGameCameraSlot = 9;

}  // namespace

bool AttackMark_ProjectToGameScreen(float x, float y, float z, KaVector* out) {
    KaCamera* camera = CameraTable_GetCamera(kGameCameraSlot);
    KaScreen* screen = CameraTable_GetScreen(kGameCameraSlot);
    if (camera == nullptr || screen == nullptr) return false;
    const KaVector world{x, y, z, 1.0f};
    KaVector projected{0.0f, 0.0f, 0.0f, 1.0f};
    if (camera->WorldToScreen(&world, &projected, screen) == 0) return false;
    *out = projected;
    return true;
}

AttackMarkUpdater::AttackMarkUpdater(float timeLimit, float radius, int32_t showScore)
    : SceneObj("AttackMarkUpdater"), m_TimeLimit(timeLimit), m_Radius(radius), m_ShowScore(showScore) {}

AttackMarkUpdater::~AttackMarkUpdater() { m_OnDestroyed.Emit(); }

void AttackMarkUpdater::PostMain() {
    if (GetNode() != nullptr) Project();
}

void AttackMarkUpdater::SetNode(SceneNode* node) {
    if (node == GetNode()) return;
    SceneObj::SetNode(node);
    if (node != nullptr) Project();
}

void AttackMarkUpdater::Project() {
    const SceneNode* node = GetNode();
    if (node == nullptr) return;
    if (m_Frozen == 0) {
        // Elements 12 to 14 hold the matrix's translation.
        const KaMatrix& world = node->GetWorldMatrix();
        SetWorldPosition(world.m[12], world.m[13], world.m[14]);
    }
    // Off-screen position first: when the projection fails, listeners find (-1000, -1000) and not
    // last frame's place.
    m_ScreenPosition[0] = -1000.0f;
    m_ScreenPosition[1] = -1000.0f;
    m_ScreenPosition[2] = 0.0f;
    m_ScreenPosition[3] = 1.0f;
    KaVector projected{0.0f, 0.0f, 0.0f, 1.0f};
    if (AttackMark_ProjectToGameScreen(m_WorldPosition[0], m_WorldPosition[1], m_WorldPosition[2], &projected)) {
        m_ScreenPosition[0] = projected.x;
        m_ScreenPosition[1] = projected.y;
        m_ScreenPosition[2] = projected.z;
        m_ScreenPosition[3] = projected.w;
    }
    m_OnPositionUpdated.Emit();
}

void AttackMarkUpdater::SetRadius(float radius) {
    m_Radius = radius;
    m_OnRadiusChanged.Emit();
}

void AttackMarkUpdater::NotifyTimeUp() {
    // The flag is set before the event so that listeners already see it.
    m_TimeUp = 1;
    m_OnTimeUp.Emit();
}

void AttackMarkUpdater::Relay(int32_t value) {
    // A copy: a listener may disconnect itself.
    const std::set<RelayListener> listeners = m_OnRelay;
    for (const RelayListener& listener : listeners) {
        if (!listener.IsEmpty()) listener(value);
    }
}

void AttackMarkUpdater::SetScreenPosition(float x, float y, float z, float w) {
    if (m_Frozen != 0) return;
    m_ScreenPosition[0] = x;
    m_ScreenPosition[1] = y;
    m_ScreenPosition[2] = z;
    m_ScreenPosition[3] = w;
}

// Works on a frozen mark too; it is Project that holds back the node's position.
void AttackMarkUpdater::SetWorldPosition(float x, float y, float z) {
    m_WorldPosition[0] = x;
    m_WorldPosition[1] = y;
    m_WorldPosition[2] = z;
    m_WorldPosition[3] = 1.0f;
}

void AttackMarkUpdater::SendHpChange(float damage, float hpRatio, int32_t scripted) {
    // A killing blow can leave less than zero: a ratio of -0.2 goes out as 0.
    const float ratio = std::clamp(hpRatio, 0.0f, 1.0f);
    // Iterating a copy lets a listener disconnect during the call, as in Relay.
    const DamageSignal listeners = m_OnDamage;
    for (const DamageListener& listener : listeners) {
        if (!listener.IsEmpty()) listener(damage, ratio, scripted);
    }
}

void AttackMarkUpdater::Freeze() {
    if (m_Frozen != 0) return;
    // Setting the flag before the event keeps a listener that calls Freeze again from emitting
    // twice.
    m_Frozen = 1;
    m_OnDefeated.Emit();
}
