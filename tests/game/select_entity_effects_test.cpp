// The select robots' two effects: made from the robot effect data on the kind's body node at
// (+x, y, z) and (-x, y, z), drawn only while the robot is highlighted, released with the robot.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "game/data_mgr.h"
#include "game/select_entity.h"
#include "render/render_channel_services.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/entity_node_binder.h"
#include "scene/node/scene_node.h"
#include "scenegfx/env/ka_env.h"
#include "scenegfx/env/ka_qmx_env_entry.h"
#include "support/game/textured_model_bank.h"
#include "support/vfx/effect_rig.h"
#include "vfx/effect/plix_effect.h"

namespace {

// Written into the test effect set and looked for again in the log, where the running effect's
// lines start with "update 7".
constexpr int32_t kRobotEffectId = 7;

// Builds one bank list with a texture first, then a model and its table for every index. A robot
// that uses model index 5 needs count 6, which makes 1 + 6 * 2 = 13 entries.
testsupport::BankLists CubeModels(int32_t count) {
    std::vector<testsupport::Bytes> list = {testsupport::BankTextureEntry(0x80)};
    for (int32_t i = 0; i < count; ++i) {
        list.push_back(testsupport::BankEntry("KMDL", testsupport::TextureListModel(1)));
        list.push_back(testsupport::BankEntry("KTTB", testsupport::TablePayload({0})));
    }
    return {list};
}

// Counts the lines that begin with the prefix. A line shorter than the prefix compares unequal and
// isn't counted.
int32_t CountLines(const testsupport::NodeLog& log, const std::string& prefix) {
    return static_cast<int32_t>(std::count_if(log.lines.begin(), log.lines.end(), [&](const std::string& line) {
        return line.compare(0, prefix.size(), prefix) == 0;
    }));
}

// One frame; the effect draws it queued on the effects' channel.
int32_t FrameDraws(testsupport::EffectRig& rig) {
    // Emptied first, so that a CountLines after this call sees the lines of this frame and not of
    // earlier ones.
    rig.Log().Clear();
    rig.RunTaskPhases();
    // The queue is read between the task phases, which fill it, and EndLayerFrame. A layer without
    // an environment counts as zero draws, and entries of other kinds are passed over.
    KaEnv* env = RenderChannel_GetEnv(kPlixDefaultLayer);
    int32_t draws = 0;
    for (int32_t i = 0; env != nullptr && i < env->GetEntryCount(); ++i) {
        draws += env->GetEntry(i)->GetKind() == KA_ENTRY_FORESTER ? 1 : 0;
    }
    rig.EndLayerFrame();
    return draws;
}

// The expected placement of one robot kind. x is the offset of side 0; side 1 uses -x with the
// same y and z.
struct RobotCase {
    SelectEntityKind kind;
    int32_t modelBank, modelIndex;
    int32_t node;
    float x, y, z;
};
// With the robot at (1, 2, -3), the first row puts its effects at (1.1, 2.09, -2.78) and (0.9,
// 2.09, -2.78).
const RobotCase kRobotCases[] = {
    {SELECT_ENTITY_ZEPHYRKIN, 5, 1, 22, 0.1f, 0.09f, 0.22f},
    {SELECT_ENTITY_VALORIN, 7, 5, 20, 0.135f, 0.194f, 0.39f},
    {SELECT_ENTITY_CRAGWHEEL, 6, 3, 19, 0.062f, 0.116f, 0.15f},
};

// Takes every robot kind through one life with a fresh rig: created and hidden, highlighted,
// hidden again, removed.
TEST(SelectEntityEffects, BothEffectsHangOnTheRowsNodeAndShowWhileHighlighted) {
    for (const RobotCase& c : kRobotCases) {
        SCOPED_TRACE(c.kind);
        testsupport::EffectRig rig;
        ASSERT_TRUE(rig.LoadCommonBank({{kSelectEntityEffectData.data, testsupport::EndlessEffectSet(kRobotEffectId)}}));
        // The effect set was put into the rig's common bank, so the setup only fits while the
        // robots' data names this bank number.
        ASSERT_EQ(kSelectEntityEffectData.bank, 2);
        // The bank is filled up to and including the model index the robot asks for, hence the +
        // 1.
        testsupport::LoadBankNow(rig.Folder(), c.modelBank, CubeModels(c.modelIndex + 1));
        // A fatal assertion inside a helper returns only from that helper, so the test has to stop
        // itself here.
        if (HasFatalFailure()) return;

        const KaVector at{1.0f, 2.0f, -3.0f, 1.0f};
        SelectEntityBase* robot = SelectEntity_Create(c.kind, SceneMgr_GetRootNode(), at, SceneNodeRotation{});
        ASSERT_NE(robot, nullptr);
        // Hidden explicitly, then one frame is run, so the matrices and m_Visible are read after
        // the tasks have had a turn with this state.
        robot->SetHighlighted(0);
        rig.Frame();

        for (int32_t side = 0; side < 2; ++side) {
            SCOPED_TRACE(side);
            PlixEffect* effect = robot->GetEffect(side);
            ASSERT_NE(effect, nullptr);
            auto* binder = dynamic_cast<EntityNodeBinder*>(effect->GetNode());
            ASSERT_NE(binder, nullptr);
            EXPECT_EQ(binder->GetEntity(), robot);
            EXPECT_EQ(binder->GetParent(), robot->GetNode());
            EXPECT_EQ(binder->GetNodeIndex(), c.node);
            // The cube has no such node: the bone is the identity, so the effect stands at the
            // robot's place plus the offset.
            const float x = side == 0 ? c.x : -c.x;
            // Elements 12 to 14 hold the translation.
            const KaMatrix& world = binder->GetWorldMatrix();
            EXPECT_NEAR(world.m[12], at.x + x, 1e-5f);
            EXPECT_NEAR(world.m[13], at.y + c.y, 1e-5f);
            EXPECT_NEAR(world.m[14], at.z + c.z, 1e-5f);
            EXPECT_EQ(effect->m_Visible, 0);
        }

        // Hidden: the effects play on and draw nothing.
        EXPECT_EQ(FrameDraws(rig), 0);
        // Zero draws alone could also mean that the effects had stopped. The update lines from the
        // same frame show that they still run while hidden.
        EXPECT_GT(CountLines(rig.Log(), "update " + std::to_string(kRobotEffectId)), 0);

        robot->SetHighlighted(1);
        EXPECT_EQ(FrameDraws(rig), 2) << "both effects draw";
        EXPECT_EQ(robot->GetEffect(0)->m_Visible, 1);
        EXPECT_EQ(robot->GetEffect(1)->m_Visible, 1);

        robot->SetHighlighted(0);
        EXPECT_EQ(FrameDraws(rig), 0);

        // The robot's release takes both effects out of the scene.
        PlixEffect* effects[2] = {robot->GetEffect(0), robot->GetEffect(1)};
        // The extra references keep both effects alive past the robot's removal, so they can still
        // be examined. A count of 1 afterwards proves that the robot and the scene gave theirs up,
        // and Release then returns the test's own.
        effects[0]->Grab();
        effects[1]->Grab();
        EntityObj* entity = robot;
        SelectEntity_Remove(entity);
        // The checks come after a full frame, so removal work done by the tasks is finished too.
        // The robot pointer must not be used from here on.
        rig.Frame();
        for (PlixEffect* effect : effects) {
            EXPECT_EQ(effect->GetNode(), nullptr);
            EXPECT_EQ(effect->GetRefCount(), 1) << "only the test's reference is left";
            effect->Release();
        }
    }
}

// Missing effect data must not prevent a robot: creation succeeds, both effects are null, and
// highlighting, a frame and the removal have to cope with that.
TEST(SelectEntityEffects, ARobotStandsWithoutItsEffectData) {
    testsupport::EffectRig rig;
    // The common bank does load, but with its effect set under index 3, where the robots don't
    // find theirs.
    ASSERT_TRUE(rig.LoadCommonBank({{3, testsupport::EndlessEffectSet(kRobotEffectId)}}));
    // Two models are enough, because this kind uses model index 1.
    testsupport::LoadBankNow(rig.Folder(), 5, CubeModels(2));
    if (HasFatalFailure()) return;
    SelectEntityBase* robot =
        SelectEntity_Create(SELECT_ENTITY_ZEPHYRKIN, SceneMgr_GetRootNode(), KaVector{0, 0, 0, 1}, SceneNodeRotation{});
    ASSERT_NE(robot, nullptr);
    EXPECT_EQ(robot->GetEffect(0), nullptr);
    EXPECT_EQ(robot->GetEffect(1), nullptr);
    robot->SetHighlighted(1);
    EXPECT_EQ(robot->IsHighlighted(), 1);
    rig.Frame();
    EntityObj* entity = robot;
    SelectEntity_Remove(entity);
    rig.Frame();
}

}  // namespace
