// The entity's material motion: a model instance of its own whose animated materials the motion
// rewrites each frame, so other entities showing the same model are not affected.
#include "app/frame_timer.h"
#include "framework/base/vo_debug.h"
#include "scene/entity/entity_obj.h"
#include "scenegfx/model/ka_model.h"
#include "scenegfx/model/ka_object3d.h"

void EntityObj::SetMaterialMotion(KaMotion* motion) {
    m_MaterialMotion = motion;
    if (m_Object == nullptr) return;
    KaModel* base = m_MaterialModel != nullptr && m_Object->GetModel() == m_MaterialModel ? m_MaterialBaseModel
                                                                                          : m_Object->GetModel();
    // The previous instance goes first: the object must never hold a released model.
    ReleaseMaterialModel();
    if (motion == nullptr || base == nullptr) return;
    auto* instance = new KaModel(base, motion);
    if (!instance->IsUsable()) {
        VoPrintf("EntityObj: no material instance for the motion; the model stays as it was\n");
        instance->Release();
        m_MaterialMotion = nullptr;
        return;
    }
    m_MaterialBaseModel = base;
    m_MaterialModel = instance;
    m_Object->SetModel(instance);
    m_MaterialFrame = motion->GetStartFrame();
}

void EntityObj::SetMaterialMotionFrame(float frame) {
    m_MaterialFrame = frame;
    if (m_MaterialMotion != nullptr && m_MaterialModel != nullptr) m_MaterialModel->ApplyMotion(m_MaterialMotion, frame);
}

void EntityObj::AdvanceMaterialMotion() {
    if (m_MaterialMotion == nullptr || m_MaterialModel == nullptr) return;
    const float start = m_MaterialMotion->GetStartFrame();
    const float end = m_MaterialMotion->GetEndFrame();
    m_MaterialFrame += SpeederGS::Instance()->Scale(m_MaterialSpeed);
    if (m_MaterialFrame >= end) m_MaterialFrame = m_MaterialLoop != 0 ? m_MaterialFrame - (end - start) : end;
    m_MaterialModel->ApplyMotion(m_MaterialMotion, m_MaterialFrame);
}

void EntityObj::ReleaseMaterialModel() {
    if (m_MaterialModel == nullptr) return;
    if (m_Object != nullptr && m_Object->GetModel() == m_MaterialModel) m_Object->SetModel(m_MaterialBaseModel);
    m_MaterialModel->Release();
    m_MaterialModel = nullptr;
    m_MaterialBaseModel = nullptr;
}
