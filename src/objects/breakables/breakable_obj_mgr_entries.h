// The operations behind the script's Breakable functions (the script's defaults are the
// defaults here) and the explosion waves' pass. Each does nothing without the manager; while
// the stage-script checker runs, the script operations only report the id to it.
#pragma once

#include <cstdint>

void BreakableObjMgr_AddBarricade(int32_t id, float x, float y, float z, float rx = 0.0f, float ry = 0.0f,
                                  float rz = 0.0f);
void BreakableObjMgr_AddCone(int32_t id, float x, float y, float z, float rx = 0.0f, float ry = 0.0f, float rz = 0.0f);
void BreakableObjMgr_AddCrate(int32_t id, float x, float y, float z, float rx = 0.0f, float ry = 0.0f,
                              float rz = 0.0f);
void BreakableObjMgr_AddOildrum(int32_t id, float x, float y, float z, float rx = 0.0f, float ry = 0.0f,
                                float rz = 0.0f, int32_t variant = 0);
void BreakableObjMgr_AddSignBoard(int32_t id, float x, float y, float z, float rx = 0.0f, float ry = 0.0f,
                                  float rz = 0.0f);
void BreakableObjMgr_AddOfficeChair(int32_t id, float x, float y, float z, float rx = 0.0f, float ry = 0.0f,
                                    float rz = 0.0f);
void BreakableObjMgr_AddOfficePlant(int32_t id, float x, float y, float z, float rx = 0.0f, float ry = 0.0f,
                                    float rz = 0.0f);
// All eleven arguments are required.
void BreakableObjMgr_AddChainPiece(int32_t id, float x, float y, float z, float rx, float ry, float rz, float ix,
                                   float iy, float iz, bool withEffect);
void BreakableObjMgr_AddBigIceStone(int32_t id, float x, float y, float z, float rx = 0.0f, float ry = 0.0f,
                                    float rz = 0.0f);
void BreakableObjMgr_AddNormalIceStone(int32_t id, float x, float y, float z, float rx = 0.0f, float ry = 0.0f,
                                       float rz = 0.0f);
void BreakableObjMgr_AddSmallIceStone(int32_t id, float x, float y, float z, float rx = 0.0f, float ry = 0.0f,
                                      float rz = 0.0f);
void BreakableObjMgr_AddBigSoilStone(int32_t id, float x, float y, float z, float rx = 0.0f, float ry = 0.0f,
                                     float rz = 0.0f);
void BreakableObjMgr_AddNormalSoilStone(int32_t id, float x, float y, float z, float rx = 0.0f, float ry = 0.0f,
                                        float rz = 0.0f);
void BreakableObjMgr_AddSmallSoilStone(int32_t id, float x, float y, float z, float rx = 0.0f, float ry = 0.0f,
                                       float rz = 0.0f);
// Variants 1 to 9 (any other: 1).
void BreakableObjMgr_AddGlass(int32_t id, float x, float y, float z, float rx = 0.0f, float ry = 0.0f,
                              float rz = 0.0f, int32_t variant = 1);
void BreakableObjMgr_AddWood(int32_t id, float x, float y, float z, float rx = 0.0f, float ry = 0.0f, float rz = 0.0f);
// Adds nothing.
void BreakableObjMgr_AddDoor(int32_t id);

void BreakableObjMgr_Break(int32_t id, int32_t stage);
void BreakableObjMgr_Remove(int32_t id);
void BreakableObjMgr_SetEnableDamageByEnergyWave(int32_t id, bool enable);
void BreakableObjMgr_SetSpecialWeaponTag(int32_t id, int32_t kind, float carryTime, float value = 0.0f);
// One frame of a growing wave; the budget (the wave's count of full reactions) carries over
// from frame to frame.
void BreakableObjMgr_ApplyExplosionWave(int32_t player, float x, float y, float z, float radius, int32_t kind,
                                        float damage, float push, float extra, int32_t* budget);
