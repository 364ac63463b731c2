/*
 * Works out world positions to aim at, from the game camera or from a node of an entity. The
 * entity kind listens to the entity's destroy signal from construction to destruction. Once that
 * signal has cleared its pointer, it gives the origin.
 */
#include "enemy/aim_target.h"

#include "scene/camera/cam_ctrl_services.h"
#include "scene/entity/entity_obj.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/math/ka_random.h"

AimTargetCamera* AimTargetCamera::GetInstance() {
    static AimTargetCamera* instance = new AimTargetCamera();
    return instance;
}

float* AimTargetCamera::GetPosition(float out[3]) {
    KaVector eye{0.0f, 0.0f, 0.0f, 1.0f};
    CamCtrlMgr_GetCameraPos(&eye);
    out[0] = eye.x;
    out[1] = eye.y;
    out[2] = eye.z;
    return out;
}

AimTargetEntity::AimTargetEntity(EntityObj* entity, int32_t nodeIndex) : m_Entity(entity), m_NodeIndex(nodeIndex) {
    if (m_Entity != nullptr) {
        m_Entity->GetOnDestroySignal().Connect(
            K::UTILITY::Delegate0<void>(this, &AimTargetEntity::OnEntityDestroyed));
    }
}

AimTargetEntity::~AimTargetEntity() {
    if (m_Entity != nullptr) {
        // The signal holds a delegate to this object, so it must be removed before the object
        // goes.
        m_Entity->GetOnDestroySignal().Disconnect(
            K::UTILITY::Delegate0<void>(this, &AimTargetEntity::OnEntityDestroyed));
    }
}

float* AimTargetEntity::GetPosition(float out[3]) {
    out[0] = out[1] = out[2] = 0.0f;
    if (m_Entity == nullptr) return out;
    KaMatrix pose;
    m_Entity->GetNodeMatrix(&pose, m_NodeIndex, 1);
    KaMatrix world;
    KaMatrixIdentity(&world);
    if (const SceneNode* node = m_Entity->GetNode()) world = node->GetWorldMatrix();
    KaMatrix placed;
    KaMatrixMultiplyAffine(&placed, &pose, &world);
    // Elements 12 to 14 are the translation. Each axis draws its own offset: with a jitter of 0.5,
    // a draw of 0.25 shifts it by -0.25.
    for (int i = 0; i < 3; ++i) out[i] = placed.m[12 + i] + (KaMathRandFloat(2.0f * m_Jitter) - m_Jitter);
    return out;
}
