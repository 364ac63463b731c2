// The named robots', props' and actors' banks of the sample set, loaded as the game loads them:
// each model a form makes (its bank's model of that number) has a node for every node the form's
// body-part table, muzzles and motion filters name, and each motion the forms and the waves play
// is a node motion.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "enemy/named/evil_cragwheel_chain_form.h"
#include "enemy/named/evil_cragwheel_form.h"
#include "enemy/named/evil_valorin_form.h"
#include "enemy/named/evil_zephyrkin_form.h"
#include "enemy/named/prop_forms.h"
#include "enemy/named/pteranodon_form.h"
#include "enemy/named/robot_actor_forms.h"
#include "enemy/named/tuskfang_form.h"
#include "game/bank_names.h"
#include "game/data_mgr.h"
#include "game/job_mgr.h"
#include "program_run.h"
#include "scenegfx/model/ka_object3d.h"
#include "stage_run.h"
#include "support/game/bank_fixture.h"

namespace {

using namespace entrytest;

using TableGetter = const EnemyForm_Humanoid_BodyPart& (*)();

struct NamedModelCase {
    const char* what;
    int32_t bank;
    int32_t model;
    TableGetter table;  // null for a model no hit volume hangs from
    int32_t otherNode;  // the highest node the form names outside its table (muzzle, filter); 0 for none
};

// The props' and the chain link's models are numbered by their forms' code only.
const NamedModelCase kNamedModelCases[] = {
    {"evil Zephyrkin", kEvilZephyrkinBank, kEvilZephyrkinModel, &EnemyForm_EVILZEPHYRKIN_BodyPart::Get, 54},
    {"evil Zephyrkin decoy", kEvilZephyrkinBank, kEvilZephyrkinDecoyModel,
     &EnemyForm_EVILZEPHYRKIN_BodyPart::Get, 54},
    {"evil Zephyrkin launcher", kEvilZephyrkinBank, kEvilZephyrkinLauncherModel, nullptr, 0},
    {"evil Valorin", kEvilValorinBank, kEvilValorinModel, &EnemyForm_EVILVALORIN_BodyPart::Get, 0},
    {"evil Cragwheel A", kEvilCragwheelBank, kEvilCragwheelModelA, &EnemyForm_EVILCRAGWHEEL_BodyPart::Get,
     46},
    {"evil Cragwheel B", kEvilCragwheelBank, kEvilCragwheelModelB, &EnemyForm_EVILCRAGWHEEL_BodyPart::Get,
     46},
    {"evil Cragwheel chain", kEvilCragwheelBank, 1, &EnemyForm_EVILCRAGWHEEL_CHAIN_BodyPart::Get, 0},
    {"chain link", kEvilCragwheelBank, 2, nullptr, 0},
    {"Tuskfang", kTuskfangBank, kTuskfangModelEntry, &EnemyForm_TUSKFANG_BodyPart::Get, 0},
    {"Pteranodon", kPteranodonBank, 0, &EnemyForm_PTERANODON_BodyPart::Get, 0},
    {"container", 77, 19, &EnemyForm_CONTAINER_BodyPart::Get, 0},
    {"elevator door", 69, 2, nullptr, 1},
    {"office door", 69, 9, &EnemyForm_OFFICEDOOR_BodyPart::Get, 0},
    {"Zephyrkin actor", kZephyrkinActorBank, kZephyrkinActorModel, &EnemyForm_ZEPHYRKIN_BodyPart::Get, 35},
    {"Zephyrkin actor with its cannon", kZephyrkinActorBank, kZephyrkinActorCannonModel,
     &EnemyForm_ZEPHYRKIN_BodyPart::Get, 35},
    {"Cragwheel actor", kCragwheelActorBank, kCragwheelActorModel, &EnemyForm_CRAGWHEEL_BodyPart::Get, 0},
    {"Valorin actor", kValorinActorBank, kValorinActorModel, &EnemyForm_VALORIN_BodyPart::Get, 0},
    {"Valorin actor's event model", kValorinActorBank, kValorinActorEventModel,
     &EnemyForm_VALORIN_BodyPart::Get, 0},
};

struct NamedMotionCase {
    int32_t bank;
    std::vector<int32_t> motions;
};

const NamedMotionCase kNamedMotionCases[] = {
    {kEvilZephyrkinBank, {10, 11, 12}},
    {kEvilCragwheelBank,
     {kEvilCragwheelHandWoundedL, kEvilCragwheelHandWoundedR, kEvilCragwheelLegWoundedL,
      kEvilCragwheelLegWoundedR}},
    {kTuskfangBank,
     {kTuskfangFaceWoundedL, kTuskfangFaceWoundedR, kTuskfangHeadWounded, kTuskfangTailWoundedD,
      kTuskfangTailWoundedU}},
    {kPteranodonBank, {1, 2}},
};

int32_t HighestNode(const NamedModelCase& c) {
    int32_t highest = c.otherNode;
    if (c.table != nullptr)
        for (const auto& [part, record] : c.table().GetRecords()) highest = std::max(highest, record.node);
    return highest;
}

class SampleNamedBanks : public testing::Test {
protected:
    // Loads the sample set's file of the bank as the game does.
    testing::AssertionResult Load(const std::filesystem::path& program, int32_t bank) {
        if (DataMgr_IsBankLoaded(bank)) return testing::AssertionSuccess();
        const std::string bytes = ReadFile(program / "fs/bank" / (std::string(Bank_GetName(bank)) + ".bnk"));
        m_Folder.WriteRaw(bank, testsupport::Bytes(bytes.begin(), bytes.end()));
        JobMgr_RequestLoadBank(bank, 0, 1);
        m_Folder.RunUntilIdle();
        if (DataMgr_IsBankLoaded(bank)) return testing::AssertionSuccess();
        return testing::AssertionFailure() << Bank_GetName(bank) << " did not load: " << m_Folder.Text();
    }

    testsupport::BankFolder m_Folder;
};

TEST_F(SampleNamedBanks, EachFormsModelHasTheNodesItsTablesNameAndEachMotionIsThere) {
    StageRunFolder run("named_banks");
    ASSERT_TRUE(run.Prepare());
    for (const NamedModelCase& c : kNamedModelCases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Load(run.Program(), c.bank));
        KaObject3D* model = DataMgr_GetModel(c.bank, c.model);
        ASSERT_NE(model, nullptr) << Bank_GetName(c.bank) << " holds no model " << c.model;
        EXPECT_GT(model->GetNodeCount(), HighestNode(c));
    }
    for (const NamedMotionCase& c : kNamedMotionCases) {
        ASSERT_TRUE(Load(run.Program(), c.bank));
        for (int32_t motion : c.motions)
            EXPECT_NE(DataMgr_GetNodeMotion(c.bank, motion), nullptr)
                << Bank_GetName(c.bank) << " motion " << motion;
    }
}

}  // namespace
