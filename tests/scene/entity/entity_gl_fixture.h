// Channel 11 bound to the layer's current environment (unlit) with the game camera (slot 9) three
// units in front of the origin looking at it, over a 64 x 64 screen: entities drawn there render
// through the environment's pass.
#pragma once

#include "../../scenegfx/env/ka_env_gl_fixture.h"
#include "render/render_channel_services.h"
#include "scene/camera/cam_screen_table_services.h"
#include "scenegfx/camera/ka_camera.h"
#include "scenegfx/screen/ka_screen.h"

namespace entitytest {

class EntityGlTest : public kaenvtest::EnvGlTest {
protected:
    void SetUp() override {
        EnvGlTest::SetUp();
        if (IsSkipped() || !m_Device) return;
        m_Env->CopyAttrOnWrite()->flags0 |= KA_ATTR_UNLIT;
        RenderChannel_RegisterEnv(11, m_Env);
        CameraTable_Create();
        KaCamera* camera = CameraTable_GetCamera(9);
        camera->SetPositionXYZ(0.0f, 0.0f, 3.0f);
        camera->SetTargetXYZ(0.0f, 0.0f, 0.0f);
        camera->SetUpVectorXYZ(0.0f, 1.0f, 0.0f);
        camera->SetFovy(16384);
        camera->SetAspect(1.0f);
        camera->SetNear(0.1f);
        camera->SetFar(100.0f);
        KaScreen* screen = CameraTable_GetScreen(9);
        screen->SetRect(0.0f, 0.0f, float(kSize), float(kSize));
        screen->SetOffset(float(kSize) * 0.5f, float(kSize) * 0.5f);
        CameraTable_FillEnv(m_Env, 9);
    }
    void TearDown() override {
        if (m_Session) {
            m_Env->SetCamera(nullptr);
            m_Env->SetScreen(nullptr);
            RenderChannel_RegisterEnv(11, nullptr);
            RenderChannel_Select(0);
            CameraTable_Destroy();
        }
        EnvGlTest::TearDown();
    }
};

}  // namespace entitytest
