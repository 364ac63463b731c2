/*
 * Counts the consecutive frames in which a node moves down faster than a threshold, and spawns a
 * self-removing dust effect when that fall ends. Main keeps the count and calls SpawnPuff. The
 * entity is held by a plain pointer, which its destroy signal clears; the destructor disconnects
 * that listener, so neither object calls into the other after its end.
 */
#include "enemy/common/soldier_moving_dust.h"

#include <new>

#include "enemy/common/unrotatable_effect.h"
#include "game/data_mgr.h"
#include "scene/entity/entity_obj.h"
#include "scene/node/entity_node_binder.h"
#include "vfx/effect/effect_unit_pool.h"

SoldierMovingDust::SoldierMovingDust(EntityObj* entity, int32_t node, const KaVector& offset)
    : SceneObj("SoldierMovingDust"), m_Entity(entity), m_Node(node), m_Offset(offset) {
    if (m_Entity != nullptr) m_Entity->GetOnDestroySignal().Connect(EntityDestroyedListener());
}

SoldierMovingDust::~SoldierMovingDust() {
    if (m_Entity != nullptr) m_Entity->GetOnDestroySignal().Disconnect(EntityDestroyedListener());
}

K::UTILITY::Delegate0<void> SoldierMovingDust::EntityDestroyedListener() {
    return K::UTILITY::Delegate0<void>(this, &SoldierMovingDust::OnEntityDestroyed);
}

void SoldierMovingDust::Main() {
    if (m_Entity == nullptr || m_Entity->GetMotion() == nullptr) return;
    KaVector v;
    m_Entity->GetMotionNodeVelocity(&v, m_Node);
    if (v.y < kWalkDustFallSpeed) {
        ++m_FallCounter;
        return;
    }
    // Five frames at -0.8 followed by one at -0.1 raise one puff; four such frames raise none, and
    // the count restarts either way.
    if (m_FallCounter >= kWalkDustFallFrames) SpawnPuff();
    m_FallCounter = 0;
}

void SoldierMovingDust::SpawnPuff() {
    if (m_Entity->GetNode() == nullptr) return;
    auto* binder = new EntityNodeBinder(m_Entity, m_Node, m_Offset, SceneNodeRotation{});
    auto* puff = new (std::nothrow) UnrotatableEffect(
        0, DataMgr_GetCameraMotion(kCommonEffectBank, kWalkDustEffect), kWalkDustEmitterTime);
    if (puff != nullptr) {
        binder->Attach(puff);
        puff->SetDrawLayer(kWalkDustLayer);
        puff->Start();
        puff->SetLifeTime(kWalkDustLifeFrames);
        puff->m_AutoRemove = 1;
        puff->Release();
    }
    binder->Release();
}
