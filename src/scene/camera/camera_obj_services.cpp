#include "scene/camera/camera_obj_services.h"

CameraObj* CameraObj_Create() {
    return nullptr;
}

UICameraObj* UICameraObj_Create() {
    return nullptr;
}
