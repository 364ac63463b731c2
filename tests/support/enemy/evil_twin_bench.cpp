/*
 * Turns an evil-twin request into form bench options, lets the form bench create the enemy, and
 * then exposes that bench's enemy and form through its own pointers. The form bench keeps
 * ownership, so the pointers end with it. The shock wave is switched on after the form bench has
 * already run its first frame.
 */
#include "support/enemy/evil_twin_bench.h"

#include <string>

#include "datakit/xw_container_writer.h"
#include "enemy/enemy.h"
#include "support/game/bank_fixture.h"
#include "support/scene/entity_fixture.h"

namespace testsupport {

namespace {

// Eyes, explosions, impact, muzzle flash and the bullets.
const std::vector<int32_t> kEvilTwinEffects = {44, 45, 51, 90, 155, 336, 345, 397, 406, 413, 418};

std::vector<uint8_t> EvilTwinEntry(const char* tag, const std::vector<uint8_t>& payload) {
    return BankEntry(tag, payload);
}

}  // namespace

FormBenchOptions EvilTwinBench::Options(const EvilTwinBenchOptions& options) {
    FormBenchOptions out;
    out.type = options.type;
    out.hitPoints = options.hitPoints;
    out.extraEffects = kEvilTwinEffects;
    // Both players play on the bench: marks keep their described HP.
    static std::string script;
    // The options hold a raw pointer, so the text needs static storage to outlive this call; the
    // next call rewrites it. The caller's text comes last and can override the factor.
    script = std::string("ENEMY_HP_FACTOR_TWO_PLAYER = 1 ") + (options.script != nullptr ? options.script : "");
    out.script = script.c_str();
    FormBenchBank zephyrkin{145, {}};
    for (int32_t i = 0; i < 10; ++i) {
        const int32_t nodes = i == 0 || i == 7 ? kEvilTwinRobotNodes : 3;
        zephyrkin.entries.push_back(EvilTwinEntry("KMDL", MakeManyNodeCubeModel(nodes)));
    }
    // Entry numbers follow push order, so the ten models must come first for these motions to land
    // at 10 to 12.
    for (int32_t m = 10; m <= 12; ++m)
        zephyrkin.entries.push_back(EvilTwinEntry("KMOT", MakeTranslationMotion(10, EvilTwinHurtMotionLength(m), 1.0f)));
    FormBenchBank valorin{146, {EvilTwinEntry("KMDL", MakeManyNodeCubeModel(kEvilValorinNodes))}};
    out.banks = {zephyrkin, valorin};
    return out;
}

EvilTwinBench::EvilTwinBench(const EvilTwinBenchOptions& options) : bench(Options(options)) {
    enemy = bench.enemy;
    form = bench.form;
    shockWave.Set(true);
}

EvilTwinBench::~EvilTwinBench() = default;

}  // namespace testsupport
