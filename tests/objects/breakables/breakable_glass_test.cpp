// The window glass: the crack after five player hits, player hits that never damage or pay, the
// sound on every hit, partner-cannon damage and pay, the pane's letter and models by variant, and
// collision files that are missing, malformed or damaged.
#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/data_mgr.h"
#include "objects/breakables/breakable_glass.h"
#include "objects/breakables/breakable_obj_mgr_entries.h"
#include "physics/collision_shape.h"
#include "physics/rigid_body.h"
#include "scene/entity/entity_obj.h"
#include "scene/node/scene_node.h"
#include "scenegfx/model/ka_object3d.h"
#include "support/framework/print_capture.h"
#include "support/objects/breakable_rig.h"
#include "datakit/col_writer.h"
#include "support/platform/win32/temp_dir.h"
#include "support/ui2d/seeded_mutator.h"

namespace {

using breakables::SoundCue;
using testsupport::BreakableRig;
using testsupport::ColFileDesc;

// A unit pane facing +z from (0, 0) to (1, 1) in a group with the glass's attribute, and a second
// pane at x 2 to 3 in a group the glass's mask drops.
ColFileDesc PaneFile() {
    // Each nine numbers are the three corners of a triangle. The two triangles of a pane meet on a
    // diagonal, so the tests' shots at (0.5, 0.5) land exactly on the shared edge of the first
    // pane, and the cast at (2.5, 0.5) on that of the second.
    return ColFileDesc({{48, {{0, 0, 0, 1, 0, 0, 0, 1, 0}, {1, 0, 0, 1, 1, 0, 0, 1, 0}}},
                        {0x100, {{2, 0, 0, 3, 0, 0, 2, 1, 0}, {3, 0, 0, 3, 1, 0, 2, 1, 0}}}});
}

// Members are built in the order they are declared and destroyed in reverse: the directory, then
// the scope that uses its path, then the rig. The rig therefore goes first, while the directory
// still exists.
class BreakableGlassTest : public testing::Test {
protected:
    BreakableGlassTest() : m_Cwd(m_Dir.Path()) {}

    // Writes to the relative path the glass opens for that letter. Call it before AddGlass,
    // because the file is looked up while the pane is being added.
    void WritePane(char letter, const std::string& content) {
        m_Dir.Write(std::string("fs/collision/ZEZ2_O_O_St1_YM_WindowGlass_") + letter + ".col", content);
    }
    // Adds an unrotated pane at the origin and runs one frame, so that the caller can shoot at it.
    // The cast gives null both when there is no prop and when it is of another type, so callers
    // assert on the result. The pointer is borrowed and must not be used after
    // BreakableObjMgr_Remove and the frame that follows.
    BreakableGlass* AddGlass(int32_t id, int32_t variant) {
        BreakableObjMgr_AddGlass(id, 0, 0, 0, 0, 0, 0, variant);
        auto* glass = dynamic_cast<BreakableGlass*>(m_Rig.Only(id));
        m_Rig.Frame();
        return glass;
    }
    // A running total since the rig was built, taken over a span of cues. The tests compare it
    // with the number of hits so far rather than resetting it between shots.
    int32_t GlassCues() const { return m_Rig.CountSoundsIn(SoundCue(8, 20), 4); }

    testsupport::TempDir m_Dir;
    testsupport::CurrentDirScope m_Cwd;
    BreakableRig m_Rig;
};

TEST_F(BreakableGlassTest, FifthPlayerHitCracksThePaneAndLaterHitsChangeNothingMore) {
    // HP is the table's base plus the difficulty level, which is 3 here: 10 + 3 = 13. One shot of
    // 50 would empty that if player hits counted as damage.
    m_Rig.DifficultyTable("BreakableGlass", 10.0f, 10.0f, 500);
    WritePane('A', testsupport::BuildColFile(PaneFile()));
    BreakableGlass* glass = AddGlass(1, 1);
    ASSERT_NE(glass, nullptr);
    EXPECT_FALSE(glass->IsWaveDamageEnabled());
    EXPECT_EQ(glass->GetBody()->GetGroup(), 0x20000000u);
    EXPECT_EQ(glass->GetBody()->GetMask(), 0x15808000u);
    EXPECT_TRUE(glass->GetBody()->GetLibraryBody()->isStaticObject());
    EXPECT_EQ(glass->GetCollision()->GetObstacleKind(), 13);
    EXPECT_FALSE(glass->GetCollision()->IsKinematic());
    EXPECT_EQ(glass->GetCompound()->GetChildCount(), 1);
    EntityObj* intact = glass->GetEntity();
    ASSERT_NE(intact, nullptr);
    // The extra reference keeps the first entity alive after the glass swaps it out, so that its
    // visibility and node can still be read at the fifth hit.
    intact->Grab();
    EntityObj* cracked = nullptr;
    // Two hits more than the crack needs. The counter is not held at zero: it reads 0 at the fifth
    // hit, -1 at the sixth and -2 at the seventh, and the crack belongs to the step that reaches
    // 0.
    for (int32_t hit = 1; hit <= 7; ++hit) {
        SCOPED_TRACE(hit);
        ASSERT_TRUE(m_Rig.ShootProp(0.5f, 0.5f, 1, 50.0f));
        EXPECT_EQ(glass->GetHitsLeft(), 5 - hit);
        EXPECT_EQ(GlassCues(), hit);
        EXPECT_FLOAT_EQ(m_Rig.sounds.plays.back().second, 1.4f);
        // Comparing pointers shows that the first four hits keep the very same entity, not an
        // equal copy.
        if (hit < 5) {
            EXPECT_TRUE(glass->IsIntact());
            EXPECT_EQ(glass->GetEntity(), intact);
        } else if (hit == 5) {
            EXPECT_FALSE(glass->IsIntact());
            // Kept so that hits six and seven can prove that the cracked entity is not replaced
            // again.
            cracked = glass->GetEntity();
            ASSERT_NE(cracked, nullptr);
            EXPECT_NE(cracked, intact);
            // The crack swaps entities instead of changing the model in place. The old one is
            // hidden and detached, and the new one takes over the same model node, which stays
            // under the glass's own node and so keeps its placement.
            EXPECT_FALSE(intact->IsVisible());
            EXPECT_EQ(intact->GetNode(), nullptr);
            EXPECT_EQ(cracked->GetNode(), glass->GetModelNode());
            EXPECT_EQ(glass->GetModelNode()->GetParent(), glass->GetNode());
        } else {
            EXPECT_EQ(glass->GetEntity(), cracked);
        }
    }
    // Player hits never damage or pay, and the static pane does not move.
    EXPECT_FLOAT_EQ(glass->GetHp(), 13.0f);
    // Score and kill payments arrive as player commands, so an empty list rules out both.
    EXPECT_TRUE(m_Rig.players.commands.empty());
    EXPECT_FLOAT_EQ(glass->GetBody()->GetLibraryBody()->getLinearVelocity().length(), 0.0f);
    // The effect is looked for after two frames. The partner-cannon test waits equally long before
    // it checks that the effect is absent.
    m_Rig.Frames(2);
    EXPECT_TRUE(m_Rig.EffectStarted(28));
    // The mask drops the second pane: a cast through it passes.
    EXPECT_FALSE(m_Rig.ShootProp(2.5f, 0.5f, 1, 50.0f));
    // Gives back the reference taken before the first shot.
    intact->Release();
}

TEST_F(BreakableGlassTest, PartnerCannonShotsDamageAndPayWithTheSoundButNoCrackOrEffect) {
    // The shots below are fired with player 0, yet the payments are expected at player 1: a
    // partner-cannon shot pays the player named here, not the one passed with the shot.
    m_Rig.players.allyCannonPlayer = 1;
    m_Rig.DifficultyTable("BreakableGlass", 2.0f, 2.0f, 500);  // HP 5
    WritePane('A', testsupport::BuildColFile(PaneFile()));
    BreakableGlass* glass = AddGlass(1, 1);
    ASSERT_NE(glass, nullptr);
    // The wave covers the pane with 100 damage against 5 HP, so unchanged HP shows that the pane
    // ignored it and was not merely out of reach or too strong.
    int32_t budget = 5;
    BreakableObjMgr_ApplyExplosionWave(0, 0.5f, 0.5f, 0.0f, 10.0f, 0, 100.0f, 1.0f, 0.0f, &budget);
    EXPECT_FLOAT_EQ(glass->GetHp(), 5.0f);  // waves pass it by
    // 5 - 3 leaves 2 HP, so nothing is paid yet.
    ASSERT_TRUE(m_Rig.ShootProp(0.5f, 0.5f, 0, 3.0f, RAYCAST_TYPE_ALLY_CANNON));
    EXPECT_FLOAT_EQ(glass->GetHp(), 2.0f);
    EXPECT_TRUE(m_Rig.players.commands.empty());
    // 2 - 3 falls below zero, and this shot pays one score and one kill.
    ASSERT_TRUE(m_Rig.ShootProp(0.5f, 0.5f, 0, 3.0f, RAYCAST_TYPE_ALLY_CANNON));
    EXPECT_EQ(m_Rig.CountCommand(1, breakables::kCmdAddScore), 1);
    EXPECT_EQ(m_Rig.CountCommand(1, breakables::kCmdCountKill), 1);
    // The pane still stands and is still hit, but its payment has been made and the count stays at
    // 1.
    ASSERT_TRUE(m_Rig.ShootProp(0.5f, 0.5f, 0, 3.0f, RAYCAST_TYPE_ALLY_CANNON));
    EXPECT_EQ(m_Rig.CountCommand(1, breakables::kCmdAddScore), 1);
    EXPECT_EQ(GlassCues(), 3);
    // Partner-cannon shots leave the hit counter at its start value, since it counts player hits
    // towards the crack.
    EXPECT_EQ(glass->GetHitsLeft(), 5);
    EXPECT_TRUE(glass->IsIntact());
    EXPECT_FALSE(glass->IsDead());  // a pane out of HP stays
    m_Rig.Frames(2);
    EXPECT_FALSE(m_Rig.EffectStarted(28));
}

// The variant picks the collision file by letter and the models; others fall back to variant 1.
TEST_F(BreakableGlassTest, VariantsPickTheirLetterAndModels) {
    // For variants 1 to 9 the letter is the variant's place in the alphabet, the intact model
    // index is variant + 8 and the cracked one variant - 1. Variant 5, for example, gives E, 13
    // and 4.
    struct Case {
        int32_t variant;
        char letter;
        int32_t intact, cracked;
    };
    // Besides both ends of the range, the table holds 0 and 10, the nearest values outside it, and
    // a negative number. All three must give variant 1's file and models.
    const Case cases[] = {{1, 'A', 9, 0}, {2, 'B', 10, 1}, {5, 'E', 13, 4}, {9, 'I', 17, 8},
                          {0, 'A', 9, 0}, {10, 'A', 9, 0}, {-4, 'A', 9, 0}};
    // Creates a throwaway object to learn the model pointer for an index and releases it at once.
    // The pointer is used for comparison and is not dereferenced.
    const auto modelOf = [](int32_t index) {
        KaObject3D* object = DataMgr_CreateObject3D(45, index);
        KaModel* model = object != nullptr ? object->GetModel() : nullptr;
        if (object != nullptr) object->Release();
        return model;
    };
    int32_t id = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variant);
        // Only the expected letter's file exists: the pane is shootable only when it was used.
        testsupport::TempDir dir;
        // Nested inside the fixture's own directory scope. It is declared after the directory, so
        // it ends before the directory does in each round.
        testsupport::CurrentDirScope cwd(dir.Path());
        dir.Write(std::string("fs/collision/ZEZ2_O_O_St1_YM_WindowGlass_") + c.letter + ".col",
                  testsupport::BuildColFile(PaneFile()));
        EXPECT_EQ(BreakableGlass::CollisionFileOf(c.variant),
                  std::string("fs/collision/ZEZ2_O_O_St1_YM_WindowGlass_") + c.letter + ".col");
        BreakableGlass* glass = AddGlass(id, c.variant);
        ASSERT_NE(glass, nullptr);
        // The fallback affects the file and the models but not the stored number: a pane added
        // with 10 still reports 10.
        EXPECT_EQ(glass->GetVariant(), c.variant);
        EXPECT_EQ(glass->GetCompound()->GetChildCount(), 1);
        ASSERT_NE(glass->GetEntity(), nullptr);
        EXPECT_EQ(glass->GetEntity()->GetObject3D()->GetModel(), modelOf(c.intact));
        // These five hits are handed straight to the glass without a ray cast, which is enough to
        // bring on the crack.
        for (int32_t hit = 0; hit < 5; ++hit) BreakableRig::ShotAt(glass, D3DXVECTOR3(0.5f, 0.5f, 0.0f), 0, 1.0f);
        ASSERT_NE(glass->GetEntity(), nullptr);
        EXPECT_EQ(glass->GetEntity()->GetObject3D()->GetModel(), modelOf(c.cracked));
        // All the panes stand at the origin, so the old one has to go before the next is added.
        // The id moves on as well, giving each case its own list.
        BreakableObjMgr_Remove(id);
        m_Rig.Frame();
        ++id;
    }
    // The models of one bank are distinct, so the comparisons above tell them apart.
    EXPECT_NE(modelOf(9), modelOf(0));
}

TEST_F(BreakableGlassTest, DefaultVariantIsOne) {
    WritePane('A', testsupport::BuildColFile(PaneFile()));
    // Leaves out the rotation and the variant, so the adder's own defaults are what is tested.
    BreakableObjMgr_AddGlass(1, 0, 0, 0);
    auto* glass = dynamic_cast<BreakableGlass*>(m_Rig.Only(1));
    ASSERT_NE(glass, nullptr);
    EXPECT_EQ(glass->GetVariant(), 1);
}

// A missing or malformed file leaves a pane that stands, shows and is listed, but cannot be hit.
TEST_F(BreakableGlassTest, UnusableCollisionFilesLeaveAPaneThatCannotBeHit) {
    ColFileDesc wrongMagic = PaneFile();
    wrongMagic.wrongMagic = true;
    ColFileDesc cut = PaneFile();
    cut.truncateTo = 20;
    // A well-formed file whose one group is dropped by the glass's mask. It reads without error
    // and still yields no pane.
    const ColFileDesc droppedOnly({{0x100, {{0, 0, 0, 1, 0, 0, 0, 1, 0}}}});
    struct Case {
        const char* name;
        // When false, no file is written and the file member goes unused.
        bool write;
        ColFileDesc file;
    };
    const Case cases[] = {{"missing", false, PaneFile()},
                          {"wrong magic", true, wrongMagic},
                          {"cut in the header", true, cut},
                          {"no kept group", true, droppedOnly}};
    int32_t id = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        testsupport::CurrentDirScope cwd(dir.Path());
        if (c.write) dir.Write("fs/collision/ZEZ2_O_O_St1_YM_WindowGlass_C.col", testsupport::BuildColFile(c.file));
        // Must exist before the glass is added, because the message is printed during that call.
        testsupport::PrintCapture print;
        BreakableGlass* glass = AddGlass(id, 3);
        ASSERT_NE(glass, nullptr);
        EXPECT_NE(print.Text().find("glass collision \"fs/collision/ZEZ2_O_O_St1_YM_WindowGlass_C.col\" has no pane"),
                  std::string::npos)
            << print.Text();
        // With no child in the compound there is nothing for a ray to meet, yet the body, the
        // entity and the list entry are all still made.
        EXPECT_EQ(glass->GetCompound()->GetChildCount(), 0);
        EXPECT_NE(glass->GetEntity(), nullptr);
        EXPECT_NE(glass->GetBody(), nullptr);
        EXPECT_FALSE(m_Rig.ShootProp(0.5f, 0.5f, 0, 1.0f));
        EXPECT_EQ(m_Rig.List(id).size(), 1u);
        BreakableObjMgr_Remove(id);
        m_Rig.Frame();
        ++id;
    }
}

TEST_F(BreakableGlassTest, DamagedCollisionFilesNeverFault) {
    const std::string valid = testsupport::BuildColFile(PaneFile());
    // The fixed seed makes each run damage the file in the same way, so a failing round can be
    // repeated.
    testsupport::SeededMutator mutator(151);
    testsupport::PrintCapture print;
    for (int32_t round = 0; round < 24; ++round) {
        SCOPED_TRACE(round);
        // Each round starts again from the valid bytes, so damage does not build up from one round
        // to the next. The last argument is true in rounds 0, 3, 6 and so on, 8 of the 24.
        WritePane('A', mutator.Damage(valid, 8, 0, round % 3 == 0));
        BreakableGlass* glass = AddGlass(round + 1, 1);
        ASSERT_NE(glass, nullptr);
        // The damage may spare the kept group or spoil it, so either one child or none is
        // accepted, but never more.
        EXPECT_LE(glass->GetCompound()->GetChildCount(), 1);
        // A hit, when the pane survived, still only plays, marks and counts.
        m_Rig.ShootProp(0.5f, 0.5f, 0, 1.0f);
        // Holds whether or not the shot landed, since one hit is short of the five a crack needs.
        EXPECT_TRUE(glass->IsIntact());
        BreakableObjMgr_Remove(round + 1);
        m_Rig.Frame();
    }
}

}  // namespace
