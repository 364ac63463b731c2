#include "enemy/boss/sand_tyrannus_services.h"

void SandTyrannus_UpdateCameraTarget() {}
