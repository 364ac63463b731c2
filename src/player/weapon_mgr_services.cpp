#include "player/weapon_mgr_services.h"

KV2WeaponMgr* WeaponMgr_Create(MlTask*) {
    return nullptr;
}

int32_t WeaponMgr_GetEnergyStock() {
    return 0;
}
