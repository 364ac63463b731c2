// A game camera the ripple projections can be checked against: ten units in front of the
// origin looking at it, up +y, 90 degrees vertically, the 320 x 240 display's aspect, near 1 and
// far 101 (a point at distance d has depth 101 (d - 1) / (100 d)).
#pragma once

#include "scenegfx/camera/ka_camera.h"

namespace compositortest {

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
