// Factories of the scene's camera objects, with their answers while the classes are not built.
#pragma once

class CameraObj;
class UICameraObj;

// Null when the object cannot be made (always, until the camera objects exist).
CameraObj* CameraObj_Create();
UICameraObj* UICameraObj_Create();
