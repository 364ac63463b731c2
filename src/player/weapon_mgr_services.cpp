#include "player/weapon_mgr_services.h"

KV2WeaponMgr* WeaponMgr_Create(MlTask*) {
    return nullptr;
}
