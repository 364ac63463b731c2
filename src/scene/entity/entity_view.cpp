// The optional view test: the model's bounding sphere in the game camera's view space against the
// near and far distances and the projected edges of channel 11's screen.
#include "render/render_channel_services.h"
#include "scene/camera/cam_screen_table_services.h"
#include "scene/entity/entity_obj.h"
#include "scene/node/scene_node.h"
#include "scenegfx/camera/ka_camera.h"
#include "scenegfx/env/ka_env.h"
#include "scenegfx/math/ka_math_scalar.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/math/ka_vector.h"
#include "scenegfx/model/ka_model.h"
#include "scenegfx/screen/ka_screen.h"
#include "xw/object/xw_object.h"

namespace {
constexpr int32_t kEntityViewCameraSlot = 9;
constexpr int32_t kEntityViewChannel = 11;
}  // namespace

bool EntityObj::IsInView() const {
    const KaModel* model = CurrentModel();
    const XwObject* object = model != nullptr ? model->GetObject() : nullptr;
    if (object == nullptr) return false;
    KaMatrix world;
    if (SceneNode* node = SceneObj::GetNode()) {
        world = node->GetWorldMatrix();
    } else {
        KaMatrixIdentity(&world);
    }
    // The w of 1 makes the node's translation move the centre too.
    const KaVector centre{object->m_Centre[0], object->m_Centre[1], object->m_Centre[2], 1.0f};
    KaVector inWorld{};
    KaVecTransformCoord(&inWorld, &world, &centre);
    return EntityView_IsSphereInView(inWorld, object->m_Radius, m_NearDistance, m_FarDistance);
}

bool EntityObj::GetBoundingSphere(KaVector* centre, float* radius) const {
    const KaModel* model = CurrentModel();
    const XwObject* object = model != nullptr ? model->GetObject() : nullptr;
    // Both outputs stay unwritten here, so callers may use them only after true.
    if (object == nullptr) return false;
    *centre = KaVector{object->m_Centre[0], object->m_Centre[1], object->m_Centre[2], 1.0f};
    *radius = object->m_Radius;
    return true;
}

bool EntityView_IsSphereInView(const KaVector& inWorld, float r, float nearDistance, float farDistance) {
    KaCamera* camera = CameraTable_GetCamera(kEntityViewCameraSlot);
    if (camera == nullptr) return false;
    KaMatrix view;
    camera->GetViewMatrix(&view);
    KaVector c{};
    KaVecTransformCoord(&c, &view, &inWorld);
    // Points ahead of the camera have negative z. The sphere fails only when wholly nearer than
    // the near distance or wholly beyond the far one: with near 0.1 and r 2, a c.z of 3 fails (1 >
    // -0.1) while 1 passes (-1).
    if (c.z - r > -nearDistance || -farDistance > c.z + r) return false;
    const KaEnv* env = RenderChannel_GetEnv(kEntityViewChannel);
    const KaScreen* screen = env != nullptr ? env->GetScreen() : nullptr;
    if (screen == nullptr) return false;
    float ox = 0.0f;
    float oy = 0.0f;
    screen->GetOffset(&ox, &oy);
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
    screen->GetRect(&left, &top, &right, &bottom);
    const float a = camera->GetAspect();
    const float h = KaMathTanAng(camera->GetFovy() / 2);
    // One over the depth of the sphere's far side: c.z of -10 and r 2 give 1/12. The near test
    // above left c.z - r at or below -nearDistance, so a positive near distance rules out a zero
    // divisor here.
    const float k = -1.0f / (c.z - r);
    const float u = (bottom - top) / (2.0f * h);
    const float d = ((right - left) / (bottom - top)) / a * u * k;
    // The minus flips y, as screen y grows downwards, so c.y - r gives the sphere's lower edge on
    // screen. With u 360, k 1/12, oy 360, c.y 20 and r 2 that edge lands at 18 * -30 + 360 = -180,
    // above a top of 0, so the sphere is out.
    if (top > (c.y - r) * (-k * u) + oy || bottom < (c.y + r) * (-k * u) + oy) return false;
    if (left > (c.x + r) * d + ox || right < (c.x - r) * d + ox) return false;
    return true;
}
