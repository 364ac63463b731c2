/*
 * Prepares form-bench options for the E07 and E09 and offers small helpers for tests that run on
 * that bench. The options carry in-memory banks whose motions sit at fixed entry numbers, and both
 * banks are included whichever type is asked for. The other helpers work on the enemy or bench
 * once it exists.
 */
#include "support/enemy/soldier/flying_soldier_bench.h"

#include <string>

#include "datakit/xw_container_writer.h"
#include "enemy/enemy.h"
#include "enemy/enemy_mgr.h"
#include "scene/camera/cam_ctrl_services.h"
#include "scenegfx/math/ka_matrix.h"
#include "game/script_globals.h"
#include "player/player_mgr_services.h"
#include "support/game/bank_fixture.h"
#include "support/game/textured_model_bank.h"
#include "support/scene/entity_fixture.h"

namespace testsupport {

namespace {

std::vector<std::vector<uint8_t>> Bank(int32_t models, int32_t nodes, int32_t firstMotion, int32_t lastMotion) {
    std::vector<std::vector<uint8_t>> entries;
    for (int32_t i = 0; i < models; ++i) entries.push_back(BankEntry("KMDL", MakeManyNodeCubeModel(nodes)));
    // Pads with more models up to firstMotion, so that motion i lands at entry i. Bank(1, 30, 9,
    // 26) makes 9 models and then motions 9 to 26, 27 entries in all. The count of models must not
    // exceed firstMotion, or this would cut entries off.
    entries.resize(static_cast<size_t>(firstMotion), BankEntry("KMDL", MakeManyNodeCubeModel(nodes)));
    for (int32_t i = firstMotion; i <= lastMotion; ++i)
        entries.push_back(BankEntry("KMOT", MakeTranslationMotion(nodes - 1, FlyingSoldierMotionLength(i), 0.5f)));
    return entries;
}

}  // namespace

FormBenchOptions FlyingSoldierOptions(int32_t type, const char* script) {
    FormBenchOptions options;
    options.type = type;
    options.script = script;
    options.extraEffects = {97, 135, 233, 242, 243, 309, 310};
    options.banks.push_back(FormBenchBank{21, Bank(1, kFlyingSoldierNodes, 9, 26)});
    options.banks.push_back(FormBenchBank{23, Bank(2, kE09BenchNodes, 9, 20)});
    return options;
}


void RegisterWithEnemyMgr(Enemy* enemy) {
    if (g_EnemyMgr != nullptr && enemy != nullptr) g_EnemyMgr->Register(enemy);
}

// Takes the translation from the world matrix (elements 12 to 14) and transforms it as a point.
// The cast relies on KaMatrix having the same layout of 16 floats as D3DXMATRIX.
D3DXVECTOR3 ViewSpacePosition(Enemy* enemy) {
    KaMatrix world, view;
    enemy->GetWorldMatrix(&world);
    KaMatrixIdentity(&view);
    CamCtrlMgr_GetViewMatrix(&view);
    D3DXVECTOR3 at(world.m[12], world.m[13], world.m[14]), out;
    D3DXVec3TransformCoord(&out, &at, reinterpret_cast<const D3DXMATRIX*>(&view));
    return out;
}

// Hands over a pointer into the bench, so the bench must outlive its use by the player manager.
void RecordDamage(FormBench& bench) {
    PlayerMgr_SetQueries(&bench.rig.damage);
}

EnemyForm* NewE07Probe(Enemy* enemy) {
    return new E07Probe(enemy);
}

EnemyForm* NewE09Probe(Enemy* enemy) {
    return new E09Probe(enemy);
}

}  // namespace testsupport
