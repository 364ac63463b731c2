/*
 * Allocates the scene's camera objects without throwing when memory runs out.
 */
#include "scene/camera/camera_obj_services.h"

#include <new>

#include "scene/mgr/scene_camera_obj.h"

CameraObj* CameraObj_Create() {
    return new (std::nothrow) CameraObj();
}

UICameraObj* UICameraObj_Create() {
    return new (std::nothrow) UICameraObj();
}
