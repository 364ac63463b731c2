// What the post-processing technique tests share: the program-wide values put back to their
// start, a frame timer of one real frame per update with no pause, and a game camera the ripple
// projections can be checked against.
#pragma once

#include "app/frame_timer.h"
#include "app/pause_mgr.h"
#include "render/compositor/hdr_technique.h"
#include "render/compositor/material_glare_technique.h"
#include "render/compositor/scar_weapon_techniques.h"
#include "render/compositor/water_wave_technique.h"
#include "scenegfx/camera/ka_camera.h"

namespace compositortest {

inline void ResetPostTechniqueState() {
    HDR_ResetBloomGaussianForTest();
    MaterialGlare_ResetValuesForTest();
    ScarEmission_ResetFactorsForTest();
    WaterWave_ResetScreenForTest();
    g_CPauseMgr.Init();
    FrameTimer_Init({0, 1, 5, 20, 5});
    FrameTimer_Get()->m_DeltaFrames = 1.0f;
}

// Ten units in front of the origin looking at it, up +y, 90 degrees vertically, the 320 x 240
// display's aspect, near 1 and far 101 (a point at distance d has depth 101 (d - 1) / (100 d)).
inline void SetKnownCamera(KaCamera* camera) {
    camera->SetPositionXYZ(0.0f, 0.0f, 10.0f);
    camera->SetTargetXYZ(0.0f, 0.0f, 0.0f);
    camera->SetUpVectorXYZ(0.0f, 1.0f, 0.0f);
    camera->SetFovy(16384);
    camera->SetAspect(320.0f / 240.0f);
    camera->SetNear(1.0f);
    camera->SetFar(101.0f);
}

}  // namespace compositortest
