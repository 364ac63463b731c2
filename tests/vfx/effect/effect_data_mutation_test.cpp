// Damaged and truncated effect data sets in bank entries: refused with a message or played, never
// read past their copy.
#include "game/data_container.h"
#include "game/data_mgr.h"
#include "plix_effect_fixture.h"
#include "datakit/chunk_writer.h"
#include "support/framework/print_capture.h"
#include "support/game/bank_fixture.h"
#include "support/ui2d/seeded_mutator.h"
#include "vfx/effect/plixomen_forester.h"

namespace vfxtest {
namespace {

class EffectDataMutationTest : public EffectTest {
protected:
    // Entry 3 gets a payload that is no effect set. Googletest runs the constructor before SetUp,
    // so the entry is in place when the fixture sets up.
    EffectDataMutationTest() { sets[3] = testsupport::BankEntry("KMOT", testsupport::PlainPayload(64)); }
};

TEST_F(EffectDataMutationTest, DamagedSetsAreRefusedOrPlayedWithoutCrashing) {
    // As the bank hands it over: the file list's size word raised.
    std::vector<uint8_t> bytes = testsupport::FinishingEffectSet(1, 2.0f);
    testsupport::WriteWord(bytes, 4, testsupport::ReadWord(bytes, 4) + DATA_MGR_FILE_LIST_EXTRA);
    const std::string valid(bytes.begin(), bytes.end());
    testsupport::SeededMutator mutator(80);
    testsupport::PrintCapture print;
    int32_t refused = 0, played = 0;
    for (int32_t round = 0; round < 150; ++round) {
        const std::string damaged = mutator.Damage(valid, 6, 0, round % 4 == 0);
        // Each copy is checked against its own size.
        auto* container = new CDataContainer(damaged.data(), static_cast<uint32_t>(damaged.size()));
        SceneNode* node = NewNode();
        PlixEffect* effect = nullptr;
        // Cleared each round, so that a message from an earlier round cannot satisfy the check
        // below.
        print.Clear();
        PlixEffect_Create(&effect, 0, container, node, 11, kUnitScale, 0.0f);
        node->Release();
        // The effect object exists either way; only missing data sets tell a refusal from a set
        // that was accepted.
        if (effect->GetForester()->GetDataSets() == nullptr) {
            ++refused;
            EXPECT_NE(print.Text().find("refused"), std::string::npos) << round;
        } else {
            ++played;
        }
        // Accepted sets are also played for some frames, because damage may matter only then.
        rig->Frames(4);
        effect->RemoveFromScene();
        effect->Release();
        rig->Frame();
        container->Release();
    }
    // Both counts must be above zero, or the damage was too heavy or too light and one of the
    // branches went untested.
    EXPECT_GT(refused, 0);
    EXPECT_GT(played, 0);
}

TEST_F(EffectDataMutationTest, ResourcesThatAreNoDataSetAreRefused) {
    testsupport::PrintCapture print;
    ASSERT_NE(rig->Data(3), nullptr);
    for (KaContainer* data : {rig->Data(3), rig->Data(4)}) {
        auto* effect = new PlixEffect(0, data);
        EXPECT_EQ(effect->GetForester()->GetDataSets(), nullptr);
        // A refused effect counts as finished from the start, so code that waits for its end does
        // not wait forever.
        EXPECT_TRUE(effect->IsFinished());
        effect->Release();
    }
    EXPECT_NE(print.Text().find("not an effect data set"), std::string::npos);
}

}  // namespace
}  // namespace vfxtest
