/*
 * Runs a shootable mark that hangs on an entity, takes damage, pays score when defeated and can
 * travel along link points. The mark owns an updater, which carries timing flags, radius and scene
 * position and is shared with the on-screen marker. Update counts the elapsed time, sets the
 * updater's flags and, depending on the move mode, sweeps or jumps between points. Shots arrive
 * through the mark's own collision or a direct HitByShot call, and defeat freezes everything
 * through SetDefeated. Link points have to be added before a moving mark can travel.
 */
#include "objects/attack_mark/attack_mark.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/frame_timer.h"
#include "enemy/enemy.h"
#include "enemy/enemy_form.h"
#include "enemy/enemy_mgr_services.h"
#include "game/achievement/achievement_system.h"
#include "game/game_statistics.h"
#include "game/script_globals.h"
#include "game/two_player_hp_factor.h"
#include "app/hit_signal.h"
#include "objects/common/hit_spark.h"
#include "physics/collision_shape.h"
#include "physics/rigid_body.h"
#include "scene/collision_obj.h"
#include "objects/attack_mark/attack_mark_companions.h"
#include "objects/attack_mark/attack_mark_updater.h"
#include "objects/common/object_math.h"
#include "objects/object_helpers.h"
#include "player/player_mgr_services.h"
#include "player/shot_hit_info.h"
#include "scene/entity/entity_obj.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/entity_node_binder.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "ui/attackmark/ui_attack_mark_base.h"
#include "ui2d/anim/a2d_slot_layer.h"
#include "ui/ui_mgr_entries.h"

namespace {

using K::UTILITY::Delegate0;

// Player commands the mark sends.
constexpr int32_t kCommandAddScore = 0;
constexpr int32_t kCommandCountHit = 2;
constexpr int32_t kCommandShowBonus = 9;
constexpr int32_t kCommandCooperationBonus = 14;
// The two score constants go in the same argument of kCommandAddScore and tell how the last one is
// read: a packed screen position for 11, the mark type for 2.
constexpr int32_t kScoreAtScreenPosition = 11;
constexpr int32_t kScoreWithMarkStatistics = 2;
// Used both as a playing side to compare against and as the player argument of PayDefeat.
constexpr int32_t kBothPlayers = 2;
constexpr int32_t kMinimumScore = 100;
constexpr int32_t kAchievementBonusMarkDown = 52;
constexpr uint32_t kOwnCollisionGroup = 0x8000000;

using HitListener3 = HitSignal::Listener;

// A zero maximum gives 0 instead of a division by zero, and overkill is clamped: -20 of 100 gives
// 0.
float HpRatio(float hp, float maxHp) {
    return std::clamp(maxHp != 0.0f ? hp / maxHp : 0.0f, 0.0f, 1.0f);
}

// The limits belong to the lower step: 100 gives 1, 300 gives 2, and more than 300 gives 3.
int32_t GaugeRings(float gaugeHp) {
    return gaugeHp <= 100.0f ? 1 : gaugeHp <= 300.0f ? 2 : 3;
}

// y goes into the high 16 bits and x into the low ones: (100, 50) packs to 50 * 65536 + 100 =
// 3276900. The mask stops the sign bits of a negative x from overwriting y.
int32_t PackedScreenPosition(const float* screen) {
    const auto x = static_cast<int32_t>(screen[0]);
    const auto y = static_cast<int32_t>(screen[1]);
    return static_cast<int32_t>((static_cast<uint32_t>(y) << 16) | (static_cast<uint32_t>(x) & 0xFFFFu));
}

// From the translation of `from` to that of `to`.
D3DXVECTOR3 WorldOffset(const KaMatrix& from, const KaMatrix& to) {
    return D3DXVECTOR3(to.m[12] - from.m[12], to.m[13] - from.m[13], to.m[14] - from.m[14]);
}

// The entity the enemy's form anchors a part's mark on; null for a missing enemy or form.
EntityObj* AnchorEntityOf(int32_t enemyId, int32_t partId, EnemyForm** formOut) {
    // The form is written out before the null test, so the caller gets a defined value on failure
    // too. The node and matrix the form reports are dropped, because the link points bring their
    // own.
    Enemy* enemy = EnemyMgr_FindEnemy(enemyId);
    EnemyForm* form = enemy != nullptr ? enemy->GetForm() : nullptr;
    if (formOut != nullptr) *formOut = form;
    if (form == nullptr) return nullptr;
    EntityObj* entity = nullptr;
    int32_t node = -1;
    KaMatrix local;
    KaMatrixIdentity(&local);
    form->GetAttackMarkAnchor(partId, &entity, &node, &local);
    return entity;
}

}  // namespace

// The updater has to exist before CreateMarker and BindUpdater, which both pass it on. A negative
// nodeIndex leaves it without a scene node; a sweeping mark relies on that to recognise its first
// step.
AttackMark::AttackMark(const AttackMarkDesc& desc, EntityObj* owner, int32_t nodeIndex, const KaMatrix& local,
                       bool showScore, float protectTime)
    : SceneObj("AttackMark"),
      m_Desc(desc),
      m_Owner(owner),
      m_NodeIndex(nodeIndex),
      m_AnchorMatrix(local),
      m_ShowScore(showScore),
      m_ProtectTime(protectTime),
      m_Score(desc.score),
      m_Radius(desc.radius) {
    // With both players active the hit points are scaled up front, and the ratios, refills and
    // percent damage that use m_MaxHp follow from it.
    const float factor =
        PlayerMgr_GetPlayingSide(0, 0) == kBothPlayers ? TwoPlayerHpFactor() : 1.0f;
    m_MaxHp = desc.hp * factor;
    m_Hp = m_MaxHp;
    if (desc.cooperation != 0) m_CooperationBonus = GetTuningInt("HP_BONUS_COOPERATION_POINTS");
    if (m_Owner != nullptr) m_Owner->GetOnDestroySignal().Connect(Delegate0<void>(this, &AttackMark::OnOwnerDestroyed));

    m_Updater = new AttackMarkUpdater(desc.timeLimit, desc.radius, showScore ? 1 : 0);
    CreateMarker();
    if (nodeIndex >= 0 && m_Owner != nullptr) BindUpdater(m_Owner, nodeIndex, local);
    m_Updater->GetRelaySignal().insert(AttackMarkUpdater::RelayListener(this, &AttackMark::OnUpdaterRelay));
    m_Updater->GetTimeUpSignal().Connect(Delegate0<void>(this, &AttackMark::OnUpdaterTimeUp));
}

// Each signal that holds a delegate to this mark is disconnected first. The marker, the owner and
// the updater can outlive the mark, and would otherwise call into freed memory.
AttackMark::~AttackMark() {
    if (m_Marker != nullptr) {
        m_Marker->GetDestroyedSignal().Disconnect(Delegate0<void>(this, &AttackMark::OnMarkerDestroyed));
    }
    if (m_Owner != nullptr) {
        m_Owner->GetOnDestroySignal().Disconnect(Delegate0<void>(this, &AttackMark::OnOwnerDestroyed));
    }
    m_Updater->GetRelaySignal().erase(AttackMarkUpdater::RelayListener(this, &AttackMark::OnUpdaterRelay));
    m_Updater->GetTimeUpSignal().Disconnect(Delegate0<void>(this, &AttackMark::OnUpdaterTimeUp));
    m_Updater->RemoveFromScene();
    GrabablePtr_Reset(&m_Updater);
    ReleaseCollision();
    // The creation reference of a border was kept in CreateMarker, so it is released here after
    // the border leaves the scene.
    for (HighlightBorderMark* border : m_BorderMarks) {
        border->RemoveFromScene();
        border->Release();
    }
}

void AttackMark::CreateMarker() {
    const int32_t type = m_Desc.type;
    // A negative gaugeHp means the mark's own maximum. The value affects just the ring count of
    // types 4, 10 and 16, not the damage the mark can take.
    const float gaugeHp = m_Desc.gaugeHp >= 0.0f ? m_Desc.gaugeHp : m_MaxHp;
    UIAttackMarkBase* stored = nullptr;
    switch (type) {
        case 1:
        case 2:
        case 3: stored = UIMgr_CreateAttackMarkGauge(m_Updater, type); break;
        case 13:
        case 14:
        // Types 13 to 15 map to gauges 1 to 3, as types 1 to 3 do; the flash types 7 to 9 map to 1
        // to 3 as well.
        case 15: stored = UIMgr_CreateAttackMarkGauge(m_Updater, type - 12); break;
        case 5: stored = UIMgr_CreateAttackMarkGauge(m_Updater, 3); break;
        case 4:
        // The result is not stored, so m_Marker stays null for these types and CanBeDefeated skips
        // its protection test for them.
        case 16: UIMgr_CreateAttackMarkGauge(m_Updater, GaugeRings(gaugeHp)); break;
        case 7:
        case 8:
        case 9: UIMgr_CreateAttackMarkFlash(m_Updater, type - 6); break;
        case 10: UIMgr_CreateAttackMarkFlash(m_Updater, GaugeRings(gaugeHp)); break;
        case 6:
        case 12: {
            // There is no Release after Attach here: the list keeps the creation reference until
            // the destructor.
            auto* border = new HighlightBorderMark(m_Updater, m_Owner, type == 6);
            SceneNode* node = NewSceneNode(SceneMgr_GetRootNode());
            node->Attach(border);
            node->Release();
            m_BorderMarks.push_back(border);
            break;
        }
        case 11: {
            auto* invisible = new InvisibleMark(m_Updater);
            SceneNode* node = NewSceneNode(SceneMgr_GetRootNode());
            node->Attach(invisible);
            node->Release();
            invisible->Release();  // the node keeps it
            break;
        }
        default: break;
    }
    if (stored != nullptr) {
        // A weak reference: the UI manager deletes its widgets on its own schedule.
        m_Marker = stored;
        m_Marker->GetDestroyedSignal().Connect(Delegate0<void>(this, &AttackMark::OnMarkerDestroyed));
    }
}

void AttackMark::BindUpdater(EntityObj* entity, int32_t nodeIndex, const KaMatrix& local) {
    // A binder hangs under the entity's node: an entity outside the scene has nowhere to hold it.
    if (entity == nullptr || entity->GetNode() == nullptr) return;
    // Read before the updater moves, because afterwards its node is the new binder.
    SceneNode* previous = m_Updater->GetNode();
    auto* binder = new EntityNodeBinder(entity, nodeIndex, local);
    // The old node is emptied and taken out of the tree before the new one gets the updater, so no
    // empty binder stays behind. The mark's own reference keeps the updater alive in between.
    if (previous != nullptr) {
        previous->Detach();
        if (SceneNode* parent = previous->GetParent()) parent->RemoveChild(previous);
    }
    binder->Attach(m_Updater);
    // The collision hangs under the new binder, so it is rebuilt at each bind and follows the same
    // anchor.
    if (m_Desc.ownCollision != 0) CreateCollision(binder, m_Radius);
    binder->Release();  // the entity's node keeps it
}

// Does nothing without a collision, so it can be called twice. The listener goes first, so a body
// still held elsewhere cannot report hits to this mark.
void AttackMark::ReleaseCollision() {
    if (m_Collision == nullptr) return;
    m_Collision->GetHitListeners().erase(HitListener3(this, &AttackMark::OnOwnHit));
    m_Collision->RemoveFromScene();
    GrabablePtr_Reset(&m_Collision);
}

// Replaces an existing collision, so a mark has at most one. The shape is made at the given
// radius, which is the base for the scaling done by UpdateSweep.
void AttackMark::CreateCollision(SceneNode* node, float radius) {
    ReleaseCollision();
    SphereShape* shape = NewSphereShape(radius);
    D3DXMATRIX start;
    D3DXMatrixIdentity(&start);
    auto* body = new GhostObject(shape, start);
    shape->Release();  // the body keeps it
    body->SetCollisionCategories(kOwnCollisionGroup, 0);
    body->SetOwner(this);
    m_Collision = new CollisionObj(body, 1);
    body->Release();  // the collision keeps it
    SceneNode* collisionNode = NewSceneNode(node);
    collisionNode->Attach(m_Collision);
    collisionNode->Release();  // the parent keeps it
    HitSignal::Connect(m_Collision->GetHitListeners(), HitListener3(this, &AttackMark::OnOwnHit));
}

// Contacts stop, but the collision object stays in place until ReleaseCollision, so this can be
// called from within a hit.
void AttackMark::DisableCollision() {
    if (m_Collision != nullptr && m_Collision->GetBody() != nullptr) m_Collision->GetBody()->DisableContacts();
}

// Drops hits while the mark is not shootable or its time is up. The untyped pointer must hold a
// ShotHitInfo. The spark is limited to player shots, while the damage goes on to HitByShot, which
// does its own filtering by kind.
void AttackMark::OnOwnHit(E_RAYCAST_TYPE kind, const Contact& contact, void* shot) {
    if (m_Updater->m_Shootable == 0 || IsTimeUp() || shot == nullptr) return;
    if (kind == RAYCAST_TYPE_PLAYER && m_NoHitEffect == 0 && m_Collision != nullptr) {
        SpawnHitSpark(m_Collision->GetNode(), m_Collision->GetBody()->GetWorldMatrix(), contact);
    }
    HitByShot(kind, contact, *static_cast<const ShotHitInfo*>(shot));
}

float AttackMark::ScaledDelta() const {
    return FrameTimer_GetDeltaGS();
}

void AttackMark::OnUpdaterRelay(int32_t value) {
    // Iterates over a copy, since a listener may connect or disconnect during its call, which
    // could invalidate an iterator of the live set. A listener removed midway is still called in
    // this round.
    const std::set<RelayListener> listeners = m_RelayListeners;
    for (const RelayListener& listener : listeners) {
        if (!listener.IsEmpty()) listener(value);
    }
}

// Contacts are cut before the listeners hear of it, so code they run already finds the mark closed
// to hits.
void AttackMark::OnUpdaterTimeUp() {
    DisableCollision();
    m_TimeUpSignal.Emit();
}

bool AttackMark::IsTimeUp() const {
    return m_Active != 0 && m_Updater->m_TimeUp != 0;
}

void AttackMark::TimeUp() {
    if (m_Updater->m_TimeUp != 0) return;
    m_Updater->NotifyTimeUp();
}

void AttackMark::FadeOut() {
    m_Updater->NotifyFadeOut();
}

void AttackMark::HideBorder() {
    m_Updater->NotifyHideBorder();
}

// Sends a change with zero damage, which passes on the current ratio without touching the hit
// points.
void AttackMark::NotifyOwnerDamaged() {
    m_Updater->SendHpChange(0.0f, HpRatio(m_Hp, m_MaxHp), 0);
}

// Protection needs a positive protect time, the last mark and a stored marker; otherwise defeat is
// allowed at once. With a limit of 300, a protect time of 60 and a lead time of 20, defeat becomes
// possible from an elapsed time of 220.
bool AttackMark::CanBeDefeated() const {
    if (!(m_ProtectTime > 0.0f) || !m_LastMark || m_Marker == nullptr) return true;
    return m_ProtectTime >= m_Desc.timeLimit - m_Elapsed - m_Marker->GetLeadTime();
}

void AttackMark::HitByShot(E_RAYCAST_TYPE kind, const Contact& contact, const ShotHitInfo& shot) {
    if (kind != RAYCAST_TYPE_PLAYER && kind != RAYCAST_TYPE_ALLY_CANNON) return;
    // A mark at zero takes no more hits, so its defeat is not paid twice.
    if (m_Hp <= 0.0f) return;
    const int32_t shooter = shot.player;
    {
        // These listeners run before the damage is taken and therefore see the old hit points. The
        // copy lets them change the list while it is being walked.
        const HitListeners listeners = m_HitListeners;
        for (const HitListener& listener : listeners) {
            if (!listener.IsEmpty()) listener(m_PartId, kind, contact, shot);
        }
    }
    m_Hp -= shot.damage;
    // While protected, a deadly hit leaves 1 point: 10 points less 30 damage end at 1, and the
    // mark stays alive for a later shot.
    if (!CanBeDefeated() && m_Hp <= 0.0f) m_Hp = 1.0f;
    m_Updater->SendHpChange(shot.damage, HpRatio(m_Hp, m_MaxHp), 0);
    if (kind == RAYCAST_TYPE_PLAYER) {
        PlayerMgr_Command(shooter, kCommandCountHit, 0, 0, 0);
        GameStatistics_Record(1, shooter, 0, 0);
    }
    if (m_Hp <= 0.0f) {
        // Done before the defeat listeners are called, so they find the mark frozen and its
        // remaining time recorded.
        SetDefeated();
        const HitListeners listeners = m_DefeatedListeners;
        for (const HitListener& listener : listeners) {
            if (!listener.IsEmpty()) listener(m_PartId, kind, contact, shot);
        }
        // An ally cannon can defeat the mark, but pays no score and raises no achievement.
        if (kind == RAYCAST_TYPE_PLAYER) {
            if (m_Desc.type == 3 && m_Updater->GetShowScoreFlag() != 0) RaiseAchievementEvent(kAchievementBonusMarkDown, 0);
            PayDefeat(shooter, shooter == 0 ? 1 : shooter == 1 ? 2 : 0);
        }
    }
    // Stored last, so listeners called above still read the player and point of the previous hit.
    m_LastHitPlayer = shooter;
    m_LastHitPoint = KaVector{contact.point.x, contact.point.y, contact.point.z, 1.0f};
}

// Raises the score to at least 100 and keeps the result in m_Score, so a score of 40 is paid and
// later read as 100. Bit 0 of the mask records the defeat for player 0 and bit 1 for player 1.
void AttackMark::PayDefeat(int32_t player, int32_t statisticsPlayerMask) {
    m_Score = std::max(m_Score, kMinimumScore);
    if (m_Updater->GetShowScoreFlag() != 0) {
        PlayerMgr_Command(player, kCommandAddScore, m_Score, kScoreAtScreenPosition,
                          PackedScreenPosition(m_Updater->GetScreenPosition()));
        PlayerMgr_Command(player, kCommandShowBonus, m_Score, 0, 0);
    } else {
        PlayerMgr_Command(player, kCommandAddScore, m_Score, kScoreWithMarkStatistics, m_Desc.type);
    }
    if ((statisticsPlayerMask & 1) != 0) GameStatistics_Record(3, 0, 0, 0);
    if ((statisticsPlayerMask & 2) != 0) GameStatistics_Record(3, 1, 0, 0);
    if (m_Desc.cooperation != 0) {
        // The bonus shrinks with the time used: at 150 of 600 frames and 1000 points, 0.75 * 1000
        // + 1 gives 751. The time limit is a divisor, so a cooperation mark needs one above zero.
        const float left = (m_Desc.timeLimit - m_Elapsed) / m_Desc.timeLimit;
        const auto bonus = static_cast<int32_t>(left * static_cast<float>(m_CooperationBonus) + 1.0f);
        PlayerMgr_Command(player, kCommandCooperationBonus, bonus, 0, 0);
    }
}

// The percentage refers to the full hit points, not the remaining ones: 25 percent of 200 takes
// 50. This path neither asks CanBeDefeated nor calls the hit listeners, and it pays both players.
void AttackMark::ApplyDamagePercent(float percent) {
    if (m_Updater->m_Shootable == 0 || m_Hp <= 0.0f) return;
    const float damage = m_MaxHp * percent / 100.0f;
    m_Hp -= damage;
    m_Updater->SendHpChange(damage, HpRatio(m_Hp, m_MaxHp), 1);
    if (m_Hp > 0.0f) return;
    SetDefeated();
    const int32_t side = PlayerMgr_GetPlayingSide(0, 0);
    // Side 0 gives mask 1, side 1 gives 2 and side 2 gives 3, so the statistics count just the
    // players taking part.
    const int32_t mask = (side == 0 || side == 2 ? 1 : 0) | (side == 1 || side == 2 ? 2 : 0);
    PayDefeat(kBothPlayers, mask);
}

// The guard makes a second call harmless and preserves the first recorded time. Update returns
// early once m_Defeated is set, so m_Elapsed stands still from here on.
void AttackMark::SetDefeated() {
    if (m_Defeated != 0) return;
    m_Defeated = 1;
    DisableCollision();
    m_Updater->Freeze();
    m_RemainingAtDefeat = m_Desc.timeLimit - m_Elapsed;
}

// Takes the updater's position once it is placed, else works it out from the owner's anchor, else
// uses the mark's own node. With none of these the result is the origin.
void AttackMark::GetWorldPosition(KaVector* out) const {
    if (m_Updater->GetNode() != nullptr) {
        const float* world = m_Updater->GetWorldPosition();
        *out = KaVector{world[0], world[1], world[2], 1.0f};
        return;
    }
    KaMatrix world;
    if (m_Owner != nullptr) {
        AttackMarkAnchorWorldMatrix(m_Owner, m_NodeIndex, m_AnchorMatrix, &world);
    } else if (const SceneNode* own = GetNode()) {
        world = own->GetWorldMatrix();
    } else {
        KaMatrixIdentity(&world);
    }
    KaMatrixGetTranslation(out, &world);
}

// Points are visited in the order they are added. Nothing moves here; UpdateSweep and UpdateJump
// read the list later.
void AttackMark::AddLinkPoint(int32_t enemyId, int32_t partId, float appearDelay, float duration, float radius,
                              int32_t refillHp, int32_t nodeIndex, const KaMatrix& local) {
    AttackMarkLinkPoint point;
    point.enemyId = enemyId;
    point.bodyPart = partId;
    point.appearDelay = appearDelay;
    point.duration = duration;
    point.radius = radius;
    point.refillHp = refillHp;
    point.anchorNode = nodeIndex;
    point.anchorMatrix = local;
    m_LinkPoints.push_back(point);
}

// Sets the position on the updater's node, so it is relative to that node's parent. An updater
// without a node ignores the call.
void AttackMark::SetMarkPosition(float x, float y, float z, float w) {
    if (SceneNode* node = m_Updater->GetNode()) node->SetPosition(KaVector{x, y, z, w});
}

void AttackMark::ReduceBorderTime(float frames) {
    if (m_Desc.type != 12 || m_BorderMarks.empty()) return;
    m_BorderMarks.front()->ReduceRemaining(frames);
}

void AttackMark::SetBorderTimeOverFlag(int32_t value) {
    m_BorderFlag = value;
    for (HighlightBorderMark* border : m_BorderMarks) border->SetBorderFlag(value);
}

int32_t AttackMark::GetUpdaterTimeOverFlag() const {
    return m_Updater->m_TimeOver;
}

void AttackMark::Update() {
    if (m_Defeated != 0) return;
    m_Elapsed += FrameTimer_GetDeltaNOGS();
    if (m_Desc.appearDelay > 0.0f) {
        m_Updater->m_Hidden = m_Elapsed < m_Desc.appearDelay ? 1 : 0;
        // While hidden the mark skips the rest, so it does not start moving before its appear
        // delay has passed.
        if (m_Updater->m_Hidden != 0) return;
    }
    // Set anew on each pass and then lowered by the cases below. The move functions run last
    // because they may overrule it for their current point.
    m_Updater->m_Shootable = 1;
    if (m_Desc.move == 0 && m_Desc.invulnerableTime > 0.0f && m_Elapsed < m_Desc.invulnerableTime) {
        m_Updater->m_Shootable = 0;
    }
    if (m_Desc.move == 2 || m_Desc.move == 3) UpdateSweep();
    if (m_Desc.move == 1) UpdateJump();
}

void AttackMark::SetScreenSprite(int32_t slot, float delay, float lifetime) {
    m_SpriteSlot = slot;
    m_SpriteDelay = delay;
    m_SpriteLifetime = lifetime;
}

// Delay and lifetime run down together, so a delay of 30 with a lifetime of 60 leaves about 30
// frames of running sprite. A lifetime of 0 or less at the start means the slot is not released
// here.
void AttackMark::UpdateScreenSprite() {
    if (m_SpriteSlot <= 0) return;
    A2dSlotLayer* slots = A2dSlotLayer_Get();
    if (m_SpriteDelay > 0.0f) {
        m_SpriteDelay -= FrameTimer_GetDeltaGS();
    } else {
        slots->SetPause(m_SpriteSlot, false);
    }
    if (const SceneNode* node = m_Updater->GetNode()) {
        const KaMatrix& world = node->GetWorldMatrix();
        KaVector projected{0.0f, 0.0f, 0.0f, 1.0f};
        // When the projection fails the sprite keeps its last position.
        if (AttackMark_ProjectToGameScreen(world.m[12], world.m[13], world.m[14], &projected)) {
            slots->SetPosition(m_SpriteSlot, projected.x, projected.y, 0.0f);
        }
    }
    if (m_SpriteLifetime > 0.0f) {
        m_SpriteLifetime -= FrameTimer_GetDeltaGS();
        if (m_SpriteLifetime <= 0.0f) {
            slots->ReleaseSlot(m_SpriteSlot);
            // Marks the slot as given back, so the next call returns at once and does not touch a
            // slot someone else may hold.
            m_SpriteSlot = -1;
        }
    }
}

// Returns early for the enemy already followed, which leaves m_PartId alone; callers that change
// parts on one enemy set it themselves. The destroy signal is moved from the old owner to the new
// one, so the mark listens to the entity it currently aims at.
void AttackMark::SwitchEnemy(const AttackMarkLinkPoint& point, bool connect) {
    if (point.enemyId == m_CurrentEnemyId) return;
    EnemyForm* form = nullptr;
    EntityObj* entity = AnchorEntityOf(point.enemyId, point.bodyPart, &form);
    if (entity == nullptr) return;  // a missing enemy keeps the previous anchor
    m_CurrentEnemyId = point.enemyId;
    if (m_Owner != nullptr) {
        m_Owner->GetOnDestroySignal().Disconnect(Delegate0<void>(this, &AttackMark::OnOwnerDestroyed));
    }
    m_Owner = entity;
    m_Owner->GetOnDestroySignal().Connect(Delegate0<void>(this, &AttackMark::OnOwnerDestroyed));
    if (connect && form != nullptr) form->ConnectAttackMark(this);
    m_PartId = point.bodyPart;
}

void AttackMark::StartSweepSegment(const AttackMarkLinkPoint& target) {
    AttackMarkLinkPoint& point = m_LinkPoints[static_cast<size_t>(m_LinkIndex)];
    // The duration is a divisor below, and the corrected value is written back because UpdateSweep
    // derives the segment's start from it.
    if (point.duration < 1.0f) point.duration = 10.0f;
    const float duration = point.duration;
    float distance = 0.0f;
    if (m_Owner != nullptr && m_Updater->GetNode() != nullptr) {
        // A temporary binder gives the world position of the target anchor; it is taken out of the
        // tree again once the distance is known.
        auto* probe = new EntityNodeBinder(m_Owner, target.anchorNode, target.anchorMatrix);
        distance = VectorLength(WorldOffset(m_Updater->GetNode()->GetWorldMatrix(), probe->GetWorldMatrix()));
        if (SceneNode* parent = probe->GetParent()) parent->RemoveChild(probe);
        probe->Release();
    }
    // Added to the planned end, not to the elapsed time, so a late frame does not push back later
    // segments.
    m_SegmentEnd += duration;
    m_SweepStep = distance / duration;
    // The radius grows by an absolute amount, the collision shape by a relative one. From 2 to 3
    // over 10 frames the radius step is 0.1 and the scale step 0.5 / 10 = 0.05.
    m_RadiusStep = (target.radius - m_Radius) / duration;
    // From radius 0 the scale has no base to grow from: the step stays 0.
    m_ScaleStep = m_Radius != 0.0f ? (target.radius - m_Radius) / m_Radius / duration : 0.0f;
}

void AttackMark::UpdateSweep() {
    const auto count = static_cast<int32_t>(m_LinkPoints.size());
    // A sweep needs a start and a target. An index at the end of the list means that a path
    // without a loop is finished.
    if (count < 2 || std::max(m_LinkIndex, 0) >= count) return;
    // No scene node yet means the first step: the mark is placed on point 0 and then aimed at
    // point 1. The radius is set before BindUpdater, because the collision is built from it.
    if (m_Updater->GetNode() == nullptr) {
        m_LinkIndex = 0;
        const AttackMarkLinkPoint& first = m_LinkPoints[0];
        SwitchEnemy(first, false);
        m_Updater->m_Shootable = first.appearDelay <= 0.0f ? 1 : 0;
        m_Radius = first.radius;
        m_Updater->SetRadius(m_Radius);
        BindUpdater(m_Owner, first.anchorNode, first.anchorMatrix);
        m_PartId = first.bodyPart;
        m_LinkIndex = 1;
        SwitchEnemy(m_LinkPoints[1], false);
        StartSweepSegment(m_LinkPoints[1]);
        return;
    }
    AttackMarkLinkPoint& point = m_LinkPoints[static_cast<size_t>(m_LinkIndex)];
    m_Updater->m_Shootable = 1;
    if (point.appearDelay > 0.0f) {
        // The segment began at its end minus its duration: with an end of 120, a duration of 60
        // and a delay of 15, the mark can be shot from 75. The started flag limits the notice to
        // one per point.
        if (m_Elapsed < m_SegmentEnd - point.duration + point.appearDelay) {
            m_Updater->m_Shootable = 0;
        } else if (point.started == 0) {
            point.started = 1;
            m_Updater->NotifySegmentStarted();
        }
    }
    m_Radius += m_RadiusStep;
    m_Updater->SetRadius(m_Radius);
    if (m_Collision != nullptr && m_Collision->GetBody() != nullptr) {
        if (CollisionShape* shape = m_Collision->GetBody()->GetShape()) {
            D3DXVECTOR3 scaling = shape->GetLocalScaling();
            scaling.x += m_ScaleStep;
            scaling.y += m_ScaleStep;
            shape->SetLocalScaling(scaling);
        }
    }
    SceneNode* node = m_Updater->GetNode();
    if (m_Owner == nullptr) return;
    // Built anew at each step, because the target entity may have moved since the last one;
    // direction and distance come from its present pose.
    auto* target = new EntityNodeBinder(m_Owner, point.anchorNode, point.anchorMatrix);
    const D3DXVECTOR3 offset = WorldOffset(node->GetWorldMatrix(), target->GetWorldMatrix());
    const float length = VectorLength(offset);
    if (length > m_SweepStep) {
        // Step toward the target in the parent node's frame.
        KaMatrix parentWorld;
        node->GetParentWorldMatrix(&parentWorld);
        D3DXMATRIX parent, inverse;
        std::memcpy(parent.m, parentWorld.m, sizeof parent.m);
        // The step is a direction in world space, while SetPosition works in the parent's frame.
        // TransformNormal leaves out the translation, which would otherwise shift the step.
        MatrixInverse(&inverse, parent);
        const float k = m_SweepStep / length;
        const D3DXVECTOR3 worldStep(offset.x * k, offset.y * k, offset.z * k);
        D3DXVECTOR3 step;
        D3DXVec3TransformNormal(&step, &worldStep, &inverse);
        const KaVector local = node->GetPosition();
        node->SetPosition(KaVector{local.x + step.x, local.y + step.y, local.z + step.z, 1.0f});
    } else if (m_Elapsed >= m_SegmentEnd) {
        node->Detach();
        if (SceneNode* parent = node->GetParent()) parent->RemoveChild(node);
        target->Attach(m_Updater);
        // The new shape starts at the reached radius, the base that the next segment's scale step
        // is computed from.
        if (m_Desc.ownCollision != 0) CreateCollision(target, m_Radius);
        ++m_LinkIndex;
        const auto count2 = static_cast<int32_t>(m_LinkPoints.size());
        // Mode 3 starts over at point 0. In mode 2 the index stays at the count and the test at
        // the top ends further sweeping.
        if (m_Desc.move == 3 && m_LinkIndex >= count2) m_LinkIndex = 0;
        if (m_LinkIndex < count2) {
            const AttackMarkLinkPoint& next = m_LinkPoints[static_cast<size_t>(m_LinkIndex)];
            SwitchEnemy(next, true);
            // Needed when the next point lies on the same enemy, since SwitchEnemy then returns
            // before setting the part.
            m_PartId = next.bodyPart;
            StartSweepSegment(next);
        }
    }
    // A binder that did not receive the updater is taken out again, or one would pile up under the
    // entity with each step.
    if (SceneNode* parent = target->GetParent(); parent != nullptr && target->GetObject() == nullptr) {
        parent->RemoveChild(target);
    }
    target->Release();
}

// Stays on a point until its time is over, then moves straight to the next one without travelling
// between them. An index below 0 means that no point has been reached yet.
void AttackMark::UpdateJump() {
    const auto count = static_cast<int32_t>(m_LinkPoints.size());
    if (count == 0) return;
    if (m_LinkIndex >= 0 && m_LinkIndex < count) {
        const AttackMarkLinkPoint& point = m_LinkPoints[static_cast<size_t>(m_LinkIndex)];
        m_Updater->m_Shootable = 1;
        if (point.appearDelay > 0.0f && m_Elapsed < m_SegmentEnd - point.duration + point.appearDelay) {
            m_Updater->m_Shootable = 0;
        }
    }
    if (m_SegmentEnd > m_Elapsed) return;
    ++m_LinkIndex;
    if (m_LinkIndex >= count) return;
    const AttackMarkLinkPoint& point = m_LinkPoints[static_cast<size_t>(m_LinkIndex)];
    // Refilling brings back the full hit points, so damage from the previous point does not carry
    // over; without the flag it does.
    if (point.refillHp != 0) m_Hp = m_MaxHp;
    m_PartId = point.bodyPart;
    m_CurrentEnemyId = point.enemyId;
    EnemyForm* form = nullptr;
    EntityObj* entity = AnchorEntityOf(point.enemyId, point.bodyPart, &form);
    if (entity == nullptr) return;  // a missing enemy is skipped at the next frame
    BindUpdater(entity, point.anchorNode, point.anchorMatrix);
    m_Radius = point.radius;
    m_Updater->SetRadius(m_Radius);
    if (form != nullptr) form->ConnectAttackMark(this);
    m_PartId = point.bodyPart;
    // Reached just when an anchor was found. Ends add up from the planned times: a segment ending
    // at 60 followed by a duration of 30 ends at 90.
    m_SegmentEnd += point.duration;
}

AttackMarkControllable::AttackMarkControllable(const AttackMarkDesc& desc, EntityObj* owner, int32_t nodeIndex,
                                               const KaMatrix& local, float threshold)
    : AttackMark(desc, owner, nodeIndex, local, false, 0.0f), m_Threshold(threshold) {
    // The timer starts at the limit less the script value: 600 and 120 give 480. Without extra
    // parameters it keeps its initial value.
    if (GetScriptExParamNum() > 0) m_ControlTimer = desc.timeLimit - GetExParamNumber(1);
}

// The timer runs before the base update and also after defeat, since the early return there does
// not cover it.
void AttackMarkControllable::Update() {
    m_ControlTimer -= FrameTimer_GetDeltaGS();
    AttackMark::Update();
}

// Replaces the base rule altogether. Until the timer has fallen to the threshold, or while
// disabled, HitByShot holds the mark at 1 point instead of defeating it.
bool AttackMarkControllable::CanBeDefeated() const {
    return m_Enabled != 0 && m_Threshold >= m_ControlTimer;
}

AttackMarkControllable* NewAttackMarkControllable(const AttackMarkDesc& desc, EntityObj* owner, int32_t nodeIndex,
                                                  const KaMatrix& local, float threshold) {
    return new AttackMarkControllable(desc, owner, nodeIndex, local, threshold);
}

// Applies the local matrix first, then the node's pose, then the entity's place in the scene;
// another order would put the offset in the wrong frame. A negative node uses the entity's own
// matrix, an entity without a scene node counts as standing at the origin, and a null entity gives
// identity.
void AttackMarkAnchorWorldMatrix(const EntityObj* entity, int32_t node, const KaMatrix& local, KaMatrix* out) {
    KaMatrixIdentity(out);
    if (entity == nullptr) return;
    KaMatrix pose;
    if (node >= 0) {
        entity->GetNodeMatrix(&pose, node, 1);
    } else {
        pose = entity->GetEntityMatrix();
    }
    KaMatrix entityWorld;
    KaMatrixIdentity(&entityWorld);
    if (const SceneNode* entityNode = entity->GetNode()) entityWorld = entityNode->GetWorldMatrix();
    KaMatrix placed;
    KaMatrixMultiplyAffine(&placed, &local, &pose);
    KaMatrixMultiplyAffine(out, &placed, &entityWorld);
}

// Accepts null. It takes the object out of the scene but drops no reference, so the holder still
// has to release its own.
void RemoveSceneObj(SceneObj* object) {
    if (object != nullptr) object->RemoveFromScene();
}
