/*
 * A decal entity that counts down a real-time delay before it shows, and a pool unit that holds
 * one decal model until it is destroyed.
 */
#include "vfx/marks/bullet_mark.h"

#include "app/frame_timer.h"
#include "game/data_mgr.h"
#include "scenegfx/model/ka_object3d.h"

BulletMark::BulletMark(KaObject3D* object, int32_t ownsObject, float showDelay)
    : EntityObj(object, ownsObject, ""), m_ShowDelay(showDelay) {
    if (m_ShowDelay > 0.0f) SetVisible(0);
    SetLayerOverride(1, kBulletMarkSortGroup);
}

void BulletMark::Main() {
    // A delay of 2 with frame steps of 1 shows the mark in the second call.
    if (m_ShowDelay > 0.0f) {
        // Real time: the decal shows when the bullet would arrive, whatever the game speed.
        m_ShowDelay -= FrameTimer_GetDeltaNOGS();
        if (m_ShowDelay <= 0.0f) SetVisible(1);
    }
    EntityObj::Main();
}

BulletMarkUnit::BulletMarkUnit(int32_t modelIndex) : m_ModelIndex(modelIndex) {
    if (modelIndex >= 0) m_Object = DataMgr_CreateObject3D(kBulletMarkBank, modelIndex);
}

BulletMarkUnit::~BulletMarkUnit() {
    if (m_Object != nullptr) m_Object->Release();
}
