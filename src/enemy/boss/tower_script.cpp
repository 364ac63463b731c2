/*
 * Passes plain function calls from the script on to the live tower form, looking up g_TowerForm
 * anew on each call, so a request made while no form exists is dropped and not kept for a later
 * one.
 */
#include "enemy/boss/tower_script.h"

#include "enemy/boss/tower_form.h"
#include "enemy/boss/tower_services.h"

void TowerForm_CreateHpGauge() {
    if (g_TowerForm != nullptr) g_TowerForm->CreateHpGauge();
}

void TowerForm_DestroyHpGauge() {
    if (g_TowerForm != nullptr) g_TowerForm->DestroyHpGauge();
}

void TowerForm_SetMontion0() {
    if (g_TowerForm != nullptr) g_TowerForm->SetPartMotion(kTowerMotionNone);
}

void TowerForm_SetMontion0End() {
    if (g_TowerForm != nullptr) g_TowerForm->SetPartMotion(kTowerMotionFirstEnd);
}

void TowerForm_SetMontion1() {
    if (g_TowerForm != nullptr) g_TowerForm->SetPartMotion(kTowerMotionSecondPiece);
}

void TowerForm_SetMontion2() {
    if (g_TowerForm != nullptr) g_TowerForm->SetPartMotion(kTowerMotionThirdPiece);
}

// The coordinates and flight time go on unchecked; Tower_FireThunderBullet rejects unusable ones.
void TowerForm_ThunderAttack(float x, float y, float z, float flightFrames, float damage) {
    Tower_FireThunderBullet(x, y, z, flightFrames, damage);
}
