/*
 * Grows, hurts and removes one tentacle of the vehicle boss. AddCollisions hangs capsule bodies on
 * the model's nodes and connects their hits to Enemy::OnShot of the owner's enemy, so damage is
 * handled there and not here. OnMarkHit and Fall both play overlay motions through the same node
 * filter, and m_Fallen decides between them: once Fall has set it, no flinch can start again. Fall
 * ends in Vanish, either through a timer or at once when there is no fall motion.
 */
#include "enemy/boss/echopulse_tentacle.h"

#include <limits>

#include "app/frame_timer.h"
#include "app/hit_signal.h"
#include "enemy/boss/echopulse_form.h"
#include "enemy/enemy.h"
#include "enemy/enemy_alloc.h"
#include "enemy/enemy_collision.h"
#include "enemy/enemy_form.h"
#include "game/data_mgr.h"
#include "game/game_mgr_entries.h"
#include "physics/collision_shape.h"
#include "physics/rigid_body.h"
#include "scene/entity/motion_slot.h"
#include "scene/node/entity_node_binder.h"
#include "scenegfx/math/ka_matrix.h"
#include "vfx/timer_obj.h"

namespace {

constexpr uint32_t kTentacleBodyGroup = 0x01000000u;
constexpr float kTentacleBodyMass = 1.0f;
constexpr float kTentacleRadius = 0.07f;
constexpr int32_t kTentacleFlinchMode = 2;
constexpr int32_t kTentacleFallMode = 0;
constexpr float kTentacleFlinchFadeOut = 20.0f;
constexpr float kTentacleFallFadeIn = 10.0f;
constexpr float kTentacleFallSpeed = 1.25f;

// A run of nodes, firstNode to lastNode inclusive, that share one capsule size, axis and offset.
struct TentacleSegment {
    int32_t firstNode, lastNode, axis;
    float height;
    KaVector offset;
};

// The first run gives 8 capsules (nodes 2 to 9) along axis 2 and the second 9 thinner-spaced ones
// (nodes 10 to 18) along axis 1, 17 bodies in all. The offset points along the same axis as the
// capsule.
constexpr TentacleSegment kTentacleSegments[] = {
    {2, 9, 2, 0.6f, {0.0f, 0.0f, 0.25f, 1.0f}},
    {10, 18, 1, 0.2f, {0.0f, 0.1f, 0.0f, 1.0f}},
};

}  // namespace

int32_t TentacleMotionFilter(int32_t node) {
    return node != 0 && node != 1 ? 1 : 0;
}

Tentacle::Tentacle(EnemyForm* owner, int32_t partId)
    : EntityObj(DataMgr_CreateObject3D(kEchoPulseBank, kTentacleModel), 1, ""), m_Owner(owner), m_PartId(partId) {}

Tentacle::~Tentacle() = default;

void Tentacle::PlayStartMotion() {
    PlayMotion(DataMgr_GetNodeMotion(kEchoPulseBank, kTentacleRiseMotion + GetIndex()));
}

void Tentacle::AddCollisions() {
    Enemy* enemy = m_Owner != nullptr ? m_Owner->GetEnemy() : nullptr;
    if (enemy == nullptr) return;
    D3DXMATRIX start;
    D3DXMatrixIdentity(&start);
    for (const TentacleSegment& segment : kTentacleSegments) {
        for (int32_t node = segment.firstNode; node <= segment.lastNode; ++node) {
            CapsuleShape* shape = NewCapsuleShape(segment.axis, kTentacleRadius, segment.height);
            if (shape == nullptr) continue;
            auto* body = new RigidBody(kTentacleBodyMass, shape, start);
            // Each Release in this loop gives up only the creation reference, after the object has
            // been handed to its next holder: shape to body, body to collision, collision to
            // binder.
            shape->Release();
            body->SetCollisionCategories(kTentacleBodyGroup, 0u);
            auto* collision = new EnemyCollision(enemy, m_PartId, body, 1);
            body->Release();
            HitSignal::Connect(collision->GetHitListeners(), HitListener(enemy, &Enemy::OnShot));
            auto* binder = new EntityNodeBinder(this, node, segment.offset, SceneNodeRotation{});
            binder->Attach(collision);
            collision->Release();
            binder->Release();
        }
    }
}

// Reads the time first and refuses a flinch until the last one has run out. With a motion of
// length 30 started at time 100, the next can start at 100 + 30 + 15 = 145. A missing motion
// leaves the limit unchanged.
void Tentacle::OnMarkHit() {
    const double now = GmMgr_GetGameTimeGS();
    if (now < m_NextHitReactionTime || m_Fallen != 0) return;
    KaMotion* motion = DataMgr_GetNodeMotion(kEchoPulseBank, kTentacleFlinchMotion);
    if (motion == nullptr) return;
    MotionSlot slot(motion, kTentacleFlinchMode);
    slot.fadeIn = 0.0f;
    slot.fadeOut = kTentacleFlinchFadeOut;
    slot.allChannelsFilter = &TentacleMotionFilter;
    PlayOverlayMotion(slot);
    m_NextHitReactionTime = now + static_cast<double>(GetMotionLength(motion)) + kTentacleFlinchPause;
}

void Tentacle::Fall() {
    if (m_Fallen != 0) return;
    // Set before anything can fail, so a second call does nothing even when the motion or the node
    // is missing.
    m_Fallen = 1;
    KaMotion* motion = DataMgr_GetNodeMotion(kEchoPulseBank, kTentacleFallMotion + GetIndex());
    if (motion == nullptr) {
        Vanish();
        return;
    }
    MotionSlot slot(motion, kTentacleFallMode);
    slot.fadeIn = kTentacleFallFadeIn;
    // The largest float as fade-out, against 20 for the flinch, keeps the overlay from blending
    // back to the upright pose before the tentacle vanishes.
    slot.fadeOut = std::numeric_limits<float>::max();
    slot.speed = kTentacleFallSpeed;
    slot.allChannelsFilter = &TentacleMotionFilter;
    PlayOverlayMotion(slot);
    SceneNode* node = GetNode();
    if (node == nullptr) return;
    KaMatrix identity;
    KaMatrixIdentity(&identity);
    // The timer hangs on a child of the tentacle's own node, because its delegate calls back into
    // this object.
    auto* timerNode = new SceneNode(node, identity);
    auto* timer = new TimerObj(K::UTILITY::Delegate0<void>(this, &Tentacle::Vanish), kTentacleVanishDelay, 1.0f,
                               SpeederGS::Instance());
    timerNode->Attach(timer);
    timer->Release();
    timerNode->Release();
}

void Tentacle::Vanish() {
    if (SceneNode* node = GetNode()) node->SetEnabled(false);
}
