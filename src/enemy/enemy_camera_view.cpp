// The enemy's camera tests: the main model's bounding sphere against the view volume, and a ray
// from the game camera to body part 2 that must first meet this enemy's own collision.
#include "enemy/enemy.h"
#include "enemy/enemy_collision.h"
#include "enemy/enemy_form.h"
#include "physics/contact_filter.h"
#include "physics/physics_queries.h"
#include "physics/rigid_body.h"
#include "scene/camera/cam_screen_table_services.h"
#include "scene/entity/entity_obj.h"
#include "scenegfx/camera/ka_camera.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/math/ka_vector.h"

namespace {
constexpr int32_t kViewCameraSlot = 9;
constexpr uint32_t kVisibilityMask = 0x13808000u;
}  // namespace

bool Enemy::IsInCameraView() const {
    if (m_Form == nullptr) return false;
    const EntityObj* main = m_Form->GetEntity(-1);
    KaVector centre{};
    float radius = 0.0f;
    if (main == nullptr || !main->GetBoundingSphere(&centre, &radius)) return false;
    KaMatrix part, world, placed;
    m_Form->GetBodyPartWorldMatrix(0, &part);
    GetWorldMatrix(&world);
    KaMatrixMultiplyAffine(&placed, &part, &world);
    KaVector inWorld{};
    KaVecTransformCoord(&inWorld, &placed, &centre);
    return EntityView_IsSphereInView(inWorld, radius, 0.01f, 1000.0f);
}

bool Enemy::IsVisibleFromCamera() const {
    KaCamera* camera = CameraTable_GetCamera(kViewCameraSlot);
    if (camera == nullptr || m_Form == nullptr) return false;
    KaVector eye{};
    camera->GetPosition(&eye);
    KaMatrix part, world, placed;
    m_Form->GetBodyPartWorldMatrix(2, &part);
    GetWorldMatrix(&world);
    KaMatrixMultiplyAffine(&placed, &part, &world);
    const D3DXVECTOR3 start(eye.x, eye.y, eye.z);
    const D3DXVECTOR3 direction(placed.m[12] - eye.x, placed.m[13] - eye.y, placed.m[14] - eye.z);
    ContactFilterNotMe filter(kVisibilityMask, nullptr);
    Contact hit{};
    // A query reports the body it met as the second body.
    if (!PhysicsWorld_RayTest(start, direction, &filter, &hit) || hit.secondBody == nullptr) return false;
    const auto* collision = dynamic_cast<const EnemyCollision*>(GetGrabableOwner(hit.secondBody));
    return collision != nullptr && collision->GetEnemy() == this;
}
