/*
 * Builds the bench options for a troop form out of generated cube models and motions, so no game
 * data is needed. The same banks are added for each type; only the type, the script and the motion
 * lengths vary.
 */
#include "support/enemy/troop/troop_bench.h"

#include "datakit/xw_container_writer.h"
#include "support/game/bank_fixture.h"
#include "support/scene/entity_fixture.h"

namespace testsupport {

namespace {

std::vector<std::vector<uint8_t>> Models(int32_t count, int32_t nodes) {
    std::vector<std::vector<uint8_t>> entries;
    for (int32_t i = 0; i < count; ++i) entries.push_back(BankEntry("KMDL", MakeManyNodeCubeModel(nodes)));
    return entries;
}

}  // namespace

FormBenchOptions TroopBenchOptions(int32_t type, const char* script, TroopBankLengths lengths) {
    FormBenchOptions options;
    options.type = type;
    options.script = script;
    options.floorAttributes[0] = kTroopGroundGroup;
    options.floorAttributes[1] = kTroopGroundGroup;
    options.extraEffects = {5, 66, 114, 121, 130, 154, 155, 202, 238, 239, 310};
    options.banks.push_back(FormBenchBank{41, Models(1, 30)});
    FormBenchBank robot{42, Models(1, 70)};
    // An entry's number is its place in the list, so the motion must follow the single model to
    // become entry 1.
    robot.entries.push_back(BankEntry("KMOT", MakeTranslationMotion(0, lengths.blownAwayLength, 1.0f)));
    options.banks.push_back(robot);
    options.banks.push_back(FormBenchBank{95, Models(28, 1)});
    FormBenchBank e09{23, Models(2, 20)};
    // Starts at 2 because the two models already take entries 0 and 1; twelve motions follow.
    for (int32_t i = 2; i <= 13; ++i)
        e09.entries.push_back(BankEntry("KMOT", MakeTranslationMotion(0, lengths.e09MotionLength, 1.0f)));
    options.banks.push_back(e09);
    return options;
}

}  // namespace testsupport
