// The operations behind the script's Breakable functions (the script's defaults are the
// defaults here) and the explosion waves' pass. Each does nothing without the manager; while
// the stage-script checker runs, the script operations only report the id to it. The add
// operations take the id as the script gives it: one that is not finite or whose truncation no
// int32 holds is refused with a message, as is a placement that is not finite.
#pragma once

#include <cstdint>

void BreakableObjMgr_AddBarricade(double id, float x, float y, float z, float rx = 0.0f, float ry = 0.0f,
                                  float rz = 0.0f);
void BreakableObjMgr_AddCone(double id, float x, float y, float z, float rx = 0.0f, float ry = 0.0f,
                             float rz = 0.0f);
void BreakableObjMgr_AddCrate(double id, float x, float y, float z, float rx = 0.0f, float ry = 0.0f,
                              float rz = 0.0f);
void BreakableObjMgr_AddOildrum(double id, float x, float y, float z, float rx = 0.0f, float ry = 0.0f,
                                float rz = 0.0f, int32_t variant = 0);
void BreakableObjMgr_AddSignBoard(double id, float x, float y, float z, float rx = 0.0f, float ry = 0.0f,
                                  float rz = 0.0f);
void BreakableObjMgr_AddOfficeChair(double id, float x, float y, float z, float rx = 0.0f, float ry = 0.0f,
                                    float rz = 0.0f);
void BreakableObjMgr_AddOfficePlant(double id, float x, float y, float z, float rx = 0.0f, float ry = 0.0f,
                                    float rz = 0.0f);
// All eleven arguments are required.
void BreakableObjMgr_AddChainPiece(double id, float x, float y, float z, float rx, float ry, float rz,
                                   float ix, float iy, float iz, bool withEffect);
void BreakableObjMgr_AddBigIceStone(double id, float x, float y, float z, float rx = 0.0f, float ry = 0.0f,
                                    float rz = 0.0f);
void BreakableObjMgr_AddNormalIceStone(double id, float x, float y, float z, float rx = 0.0f, float ry = 0.0f,
                                       float rz = 0.0f);
void BreakableObjMgr_AddSmallIceStone(double id, float x, float y, float z, float rx = 0.0f, float ry = 0.0f,
                                      float rz = 0.0f);
void BreakableObjMgr_AddBigSoilStone(double id, float x, float y, float z, float rx = 0.0f, float ry = 0.0f,
                                     float rz = 0.0f);
void BreakableObjMgr_AddNormalSoilStone(double id, float x, float y, float z, float rx = 0.0f,
                                        float ry = 0.0f, float rz = 0.0f);
void BreakableObjMgr_AddSmallSoilStone(double id, float x, float y, float z, float rx = 0.0f, float ry = 0.0f,
                                       float rz = 0.0f);
// Variants 1 to 9 (any other: 1).
void BreakableObjMgr_AddGlass(double id, float x, float y, float z, float rx = 0.0f, float ry = 0.0f,
                              float rz = 0.0f, int32_t variant = 1);
void BreakableObjMgr_AddWood(double id, float x, float y, float z, float rx = 0.0f, float ry = 0.0f,
                             float rz = 0.0f);
// Adds nothing.
void BreakableObjMgr_AddDoor(double id);

void BreakableObjMgr_Break(int32_t id, int32_t stage);
void BreakableObjMgr_Remove(int32_t id);
void BreakableObjMgr_SetEnableDamageByEnergyWave(int32_t id, bool enable);
void BreakableObjMgr_SetSpecialWeaponTag(int32_t id, int32_t kind, float carryTime, float value = 0.0f);
// One frame of a growing wave; the budget (the wave's count of full reactions) carries over
// from frame to frame.
void BreakableObjMgr_ApplyExplosionWave(int32_t player, float x, float y, float z, float radius, int32_t kind,
                                        float damage, float push, float extra, int32_t* budget);
