// Creation of the player weapon manager task, with its answer while the manager is not built.
#pragma once

#include <cstdint>

class KV2WeaponMgr;
class MlTask;

// Creates the manager under parent once; null and nothing created without the manager.
KV2WeaponMgr* WeaponMgr_Create(MlTask* parent);

// The count of stocked energy items; 0 without the manager.
int32_t WeaponMgr_GetEnergyStock();
