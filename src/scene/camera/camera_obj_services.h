// Factories of the scene's camera objects.
#pragma once

class CameraObj;
class UICameraObj;

// A new object holding the caller's reference; null when the allocation fails.
CameraObj* CameraObj_Create();
UICameraObj* UICameraObj_Create();
