// The effect player: data sets and their ids, trees made per top-level record and followed
// through weak slots, the bulk node operations and the four frame slots.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "effect/core/draw/esc_texture.h"
#include "effect/core/draw/qmx_std_callback.h"
#include "effect/core/essence/esc_material.h"
#include "effect/core/essence/qmx_essence_types.h"
#include "effect/core/qm_variant.h"
#include "effect/core/qmx_file.h"
#include "effect/core/qmx_message_buffer.h"
#include "effect/core/qmx_random.h"
#include "effect/core/qmx_resource_server.h"
#include "effect/scene/pxq_play_forester.h"
#include "effect/scene/qdt_2d_particle.h"
#include "effect/scene/qdt_2d_particle2.h"
#include "effect/scene/qdt_particle.h"
#include "effect/scene/qdt_particle2.h"
#include "effect/scene/qmx_draw_services.h"
#include "effect/scene/qmx_quimbel_draw_manager.h"
#include "effect/scene/qmx_cores.h"
#include "effect/core/draw/qmx_directx_device.h"
#include "effect/core/qmx_ext_texture.h"
#include "quimbel_fixture.h"
#include "support/xw/capture_device.h"
#include "xw/device/xw_device.h"
#include "xw/device/xw_dynamic_ring.h"
#include "xw/device/xw_state_cache.h"
#include "xw/prim/xw_prim.h"
#include "xw/transform/xw_transform.h"
#include "../../xw/device/xw_device_fixture.h"

namespace {

using scenetest::Logging;
using scenetest::Scheduled;
using scenetest::WithCore;
using testsupport::LoggingNode;
using testsupport::SceneCoreParams;
using testsupport::SceneNode;

// Opaque green, unlike the red, blue and white that the colour tests write, so a material that
// still reads this value was not reached by SetColor or ResetColor.
inline constexpr uint32_t kPlayMaterialColour = 0xFF00FF00u;

// Takes the node by value and returns the changed copy, so the caller's node stays as it was. The
// essence names its parameters by the label "mat", which PlaySet writes; a set built without that
// label would leave the reference unresolved.
SceneNode WithMaterial(SceneNode node) {
    node.essences.push_back({EscMaterial::kTypeId, {}, "mat"});
    return node;
}

// A data set whose records may carry a material essence (parameter block "mat").
std::vector<uint8_t> PlaySet(const std::vector<SceneNode>& nodes) {
    testsupport::ChunkFileWriter writer(16);
    testsupport::ChunkSpec& table = testsupport::AddNodeTable(writer, nodes);
    // Both labels are written whether or not a node refers to them, so one builder serves plain
    // nodes, nodes from WithMaterial and the emitters, which also name "tex".
    table.body.Label("mat");
    table.body.Word(kPlayMaterialColour);
    table.body.Label("tex");
    // The texture block is thirteen zero words; EmitterChild's texture essence refers to it.
    for (int i = 0; i < 13; ++i) table.body.Word(0);
    // The file holds the node table and a resource table with a single four-byte resource. That
    // resource has index 0, which the BindResources test depends on.
    return testsupport::MakeFils({{"nodes.pfn", writer.Bytes()},
                                  {"res.pfr", testsupport::ResourceTableFile({{"r", "r.dds", {1, 2, 3, 4}}})}});
}


// A tree root whose core makes one child in the first frame (tree roots get no essences; the
// nodes their cores make do). With a child life the root's core finishes the effect once that
// child has ended; without one (-1) the tree plays on.
SceneNode TreeWithChild(int32_t dataId, int32_t childId, float childLife) {
    // The end mode follows the sign of the life: 2.0 selects mode 2, in which the child's end
    // finishes the root, while -1 selects mode 0 and the tree plays on. The same life is then
    // given to the child's own parameters.
    SceneCoreParams rootParams;
    rootParams.SetEndMode(childLife > 0 ? 2 : 0);
    SceneNode root = WithCore(Logging(dataId), rootParams, 4);
    SceneCoreParams child;
    child.life = childLife;
    root.children = {WithMaterial(Scheduled(childId, child))};
    return root;
}
// The child's id is the root's plus 100, so FinishingRoot(1) makes child 101, the number the loop
// test searches for. The child's life is 2.
SceneNode FinishingRoot(int32_t dataId) { return TreeWithChild(dataId, dataId + 100, 2.0f); }

// Compares whole lines, so "delete 1" does not also count a line such as "delete 11".
int32_t CountLines(const testsupport::NodeLog& log, const std::string& line) {
    int32_t n = 0;
    for (const std::string& l : log.lines) n += l == line ? 1 : 0;
    return n;
}

// Fixture with one player made without a resource server. Tests add sets through Add, reach the
// set records through SetOf and step whole frames with FrameOf, or call the four frame slots
// themselves when something has to happen between two of them.
class PlayForesterTest : public scenetest::SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        // The essence types are registered before a test adds a set, since the nodes' essences are
        // named by type id. The fixed seed starts each test from the same random sequence.
        QmxRegisterEssenceTypes();
        QmxSetRandSeed(1);
        player = new PxqPlayForester(nullptr);
        ASSERT_NE(player->GetRoot(), nullptr);
    }
    // The player goes first: deleting it still writes delete lines to the log and gives memory
    // back to the heap, so both must outlive it.
    void TearDown() override {
        delete player;
        SceneTest::TearDown();
    }

    // One whole frame in the order the player expects: finished trees are erased (and replayed in
    // loop mode), the rest are updated and drawn, and EndFrame sweeps last. Because the sweep
    // comes last, a tree erased earlier in the frame is still there during Draw.
    void FrameOf(PxqPlayForester* p) {
        p->EraseFinished();
        p->Update();
        p->Draw(nullptr);
        p->EndFrame();
        if (g_QmxEnv != nullptr) g_QmxEnv->ReadRemoteInput(0);
    }
    // The bytes are a local vector that is gone on return, so the player has to work from its own
    // copy. The 64-bit length selects the checked form of AddData, which answers -1 for a refused
    // set. With play 0 the set is added but its tree slots stay null.
    int32_t Add(const std::vector<SceneNode>& nodes, int32_t play = 1) {
        const std::vector<uint8_t> bytes = PlaySet(nodes);
        return player->AddData(bytes.data(), uint64_t{bytes.size()}, play);
    }
    // Searches the list of current sets only. A set that RemoveData has moved to the pending list
    // gives nullptr although its memory still exists.
    const _pxqFstInfo* SetOf(int32_t id) const {
        for (const _pxqFstInfo* s = player->GetDataSets(); s != nullptr; s = s->next)
            if (s->id == id) return s;
        return nullptr;
    }
    // Counts the root's children of any data id, including erased trees that wait for the sweep. A
    // tree stopped in this frame therefore still counts until EndFrame.
    int32_t TreesUnderRoot() const { return player->GetRoot()->CountChildren(-1); }

    // Owned by the fixture: made in SetUp and deleted in TearDown.
    PxqPlayForester* player = nullptr;
};

TEST_F(PlayForesterTest, IdsGrowAndAreNeverReusedAndBadSizesAreRefused) {
    // The counter is static and shared by all players, so its start depends on what ran before. It
    // is read here instead of being taken as 0.
    const int32_t first = PxqPlayForester::PeekNextDataSetId();
    const int32_t a = Add({Logging(1)}, 0);
    const int32_t b = Add({Logging(2)}, 0);
    EXPECT_EQ(a, first);
    EXPECT_EQ(b, first + 1);
    // If the first id was 5, the sets got 5 and 6; removing 5 and sweeping it must still give the
    // next set 7, not 5 again.
    ASSERT_EQ(player->RemoveData(a), 1);
    player->EndFrame();
    EXPECT_EQ(Add({Logging(3)}, 0), first + 2) << "ids keep growing over RemoveData";

    std::vector<uint8_t> bytes = PlaySet({Logging(1)});
    struct Case {
        const char* what;
        uint64_t length;
        uint32_t sizeWord;
    };
    // Each row spoils one thing: the size word at byte offset 4 or the length passed in. Rows that
    // test the length keep the valid size word, so a refusal can only come from the length.
    const Case cases[] = {
        {"zero size word", bytes.size(), 0},
        {"shorter than a chunk header", 31, testsupport::ReadWord(bytes, 4)},
        {"length below the set's extent", bytes.size() - 16, testsupport::ReadWord(bytes, 4)},
        {"size word past the length", bytes.size(), 0x7FFFFFF0u},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, so the size word written for one row does not carry over to
        // the next.
        std::vector<uint8_t> damaged = bytes;
        testsupport::WriteWord(damaged, 4, c.sizeWord);
        // A refused set must not use up an id, so the counter is compared from before to after the
        // call.
        const int32_t before = PxqPlayForester::PeekNextDataSetId();
        EXPECT_EQ(player->AddData(damaged.data(), c.length, 1), -1) << c.what;
        EXPECT_EQ(PxqPlayForester::PeekNextDataSetId(), before) << c.what;
    }
    // This spoils bytes itself, so it comes after the loop that copies it. The two-argument form
    // is given no length and has only the size word to go by.
    testsupport::WriteWord(bytes, 4, 0);
    EXPECT_EQ(player->AddData(bytes.data(), 1), -1) << "the trusting form refuses a zero size too";
    int32_t sets = 0;
    for (const _pxqFstInfo* s = player->GetDataSets(); s != nullptr; s = s->next) ++sets;
    // Three sets were accepted and one removed, 3 - 1 = 2; a refused set that had been linked into
    // the list anyway would raise the count.
    EXPECT_EQ(sets, 2);
}

TEST_F(PlayForesterTest, TheTrustingFormCopiesTheWholeSet) {
    const std::vector<uint8_t> bytes = PlaySet({Logging(1), Logging(2)});
    // With two arguments the 1 is the play flag, not a length. checkedLength stays 0 in a set
    // added this way, which tells it from one added with a length.
    const int32_t id = player->AddData(bytes.data(), 1);
    ASSERT_GE(id, 0);
    const _pxqFstInfo* set = SetOf(id);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->treeCount, 2u);
    EXPECT_EQ(set->checkedLength, 0u);
    EXPECT_EQ(TreesUnderRoot(), 2);
    EXPECT_EQ(player->IsPlaying(id), 1);
}

TEST_F(PlayForesterTest, PlayFillsOnlyNullSlotsAndStopClearsThemButTheTreesDrawUntilEndFrame) {
    const int32_t id = Add({Logging(1), Logging(2)});
    ASSERT_GE(id, 0);
    EXPECT_EQ(TreesUnderRoot(), 2);
    // Add has already played the set, so both slots are filled and neither this call nor the one
    // for -1, which means every set, may add trees. Play answers 1 even when the id matches
    // nothing, so the number of trees is the real check.
    EXPECT_EQ(player->Play(id), 1);
    EXPECT_EQ(player->Play(-1), 1);
    EXPECT_EQ(TreesUnderRoot(), 2) << "playing twice makes no duplicate trees";
    EXPECT_EQ(player->Play(-2), 1) << "another negative id matches no set";
    EXPECT_EQ(TreesUnderRoot(), 2);

    // The frame is taken apart so that Stop falls between Update and Draw. Stop nulls the slots at
    // once but only marks the trees erased, so they must still exist in Draw.
    player->EraseFinished();
    player->Update();
    player->Stop(id);
    EXPECT_EQ(player->IsPlaying(id), 0) << "stopped slots are null";
    log.Clear();
    player->Draw(nullptr);
    EXPECT_EQ(CountLines(log, "delete 1"), 0) << "erased trees stay until the sweep";
    EXPECT_NE(player->GetRoot()->GetFirstChild(), nullptr);
    player->EndFrame();
    EXPECT_EQ(player->GetRoot()->GetFirstChild(), nullptr) << "swept at the end of the frame";
    EXPECT_EQ(CountLines(log, "delete 1"), 1);
    EXPECT_EQ(CountLines(log, "delete 2"), 1);

    // Restart can make both trees again because Stop left the slots null.
    player->Restart(id);
    EXPECT_EQ(TreesUnderRoot(), 2);
    EXPECT_EQ(player->IsPlaying(id), 1);
}

TEST_F(PlayForesterTest, ErasedTreesCountAsPlayingUntilSwept) {
    const int32_t id = Add({Logging(1), Logging(2)});
    const _pxqFstInfo* set = SetOf(id);
    ASSERT_NE(set, nullptr);
    // The tree is fetched through TreeOf, which checks that the slot still refers to a living
    // node; the raw pointer in the slot gives no such promise.
    QmxQuimbel* tree = player->TreeOf(set->trees[1]);
    ASSERT_NE(tree, nullptr);
    tree->Erase();  // as a tree's own core does
    EXPECT_EQ(player->IsPlaying(id), 1);
    player->EndFrame();
    EXPECT_EQ(player->IsPlaying(id), 0);
    EXPECT_EQ(player->IsPlaying(-1), 0);
    // Only Stop nulls a slot. A tree that erases itself leaves its address behind, and after the
    // sweep that address is freed memory, so the slot must be read through TreeOf, which answers
    // nullptr, and not followed directly.
    EXPECT_NE(set->trees[1].node, nullptr) << "the weak slot is left as it was";
    EXPECT_EQ(player->TreeOf(set->trees[1]), nullptr);
    // Stopping a set whose slot 1 points at a freed node must pass over that slot and still erase
    // the tree in slot 0.
    player->Stop(id);
    player->EndFrame();
    EXPECT_EQ(player->GetRoot()->GetFirstChild(), nullptr);
}

TEST_F(PlayForesterTest, ASlotIsNotTakenByANewNodeAtTheFreedAddress) {
    const int32_t a = Add({Logging(1)}, 1);
    // Set b is added without playing, so its tree is not allocated until a's block has been freed
    // and can be handed out again.
    const int32_t b = Add({Logging(2)}, 0);
    const _pxqFstInfo* setA = SetOf(a);
    // After the sweep this pointer is used only as an address to compare with; the node it named
    // is gone.
    QmxQuimbel* old = setA->trees[0].node;
    old->Erase();
    player->EndFrame();
    player->Play(b);
    const _pxqFstInfo* setB = SetOf(b);
    // An ASSERT, because with a different address the rest of the test would pass without proving
    // anything about reused blocks.
    ASSERT_EQ(setB->trees[0].node, old) << "the runtime heap hands the freed block out again";
    EXPECT_EQ(player->IsPlaying(b), 1);
    EXPECT_EQ(player->IsPlaying(a), 0) << "same address, another node";
    // Slot a still holds the address where b's tree now lives. Only the generation stored beside
    // the address tells them apart, so Stop and SetColor on a must find no tree.
    player->Stop(a);
    EXPECT_TRUE(setB->trees[0].node->IsLive()) << "stopping a must not erase b's tree";
    player->SetColor(-1, 0xFFFF0000u, a);
    EXPECT_EQ(player->IsPlaying(b), 1);
}

TEST_F(PlayForesterTest, TimeUpNeedsEveryTreeAndItsRootCore) {
    const int32_t id = Add({FinishingRoot(1)});
    ASSERT_GE(id, 0);
    EXPECT_EQ(player->IsTimeUp(id), 0);
    // Six frames are enough: the root's core makes the child in the first, the child's life is 2,
    // and the core then finishes the effect.
    for (int f = 0; f < 6; ++f) FrameOf(player);
    EXPECT_EQ(player->IsTimeUp(id), 1);
    QmxQuimbel* tree = player->TreeOf(SetOf(id)->trees[0]);
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->GetStatus() & QMX_ST_TIME_UP, QMX_ST_TIME_UP) << "marked timed out";
    // With no matching set there is no tree that is still running, so the answer is 1, whereas a
    // matched set with a null slot answers 0.
    EXPECT_EQ(player->IsTimeUp(-3), 1) << "no set matches";
    player->Stop(id);
    EXPECT_EQ(player->IsTimeUp(id), 0) << "a null slot";
}

TEST_F(PlayForesterTest, LoopModeReplaysFinishedTreesWithThePendingColour) {
    const int32_t id = Add({FinishingRoot(1)});
    ASSERT_GE(id, 0);
    player->SetLoopMode(1);
    // No frame has run yet, so the tree has no child and no material to colour. The colour is only
    // remembered as pending, and the replayed tree has to pick it up from there.
    player->SetColor(-1, 0xFFFF0000u, -1);
    const _pxqFstInfo* set = SetOf(id);
    QmxQuimbel* first = set->trees[0].node;
    // The generation is kept as well as the pointer, because the replayed root may be allocated at
    // the old address and the pointer alone would then show no change.
    uint32_t firstGeneration = set->trees[0].generation;
    bool replayed = false;
    // Twelve frames is a bound, not the expected count: the loop ends on the replay, and a player
    // that does not replay fails the ASSERT below instead of looping for ever.
    for (int f = 0; f < 12 && !replayed; ++f) {
        FrameOf(player);
        replayed = set->trees[0].generation != firstGeneration;
        if (!replayed) {
            EXPECT_EQ(player->GetAllFinished(), 0);
        }
    }
    ASSERT_TRUE(replayed);
    EXPECT_EQ(player->GetAllFinished(), 1);
    QmxQuimbel* again = player->TreeOf(set->trees[0]);
    ASSERT_NE(again, nullptr);
    // The replayed root may share the address or the generation number with the old one, but not
    // both.
    EXPECT_FALSE(again == first && again->GetGeneration() == firstGeneration);
    FrameOf(player);  // the new root's core makes its child; EraseFinished colours it
    player->EraseFinished();
    // Child 101 is root 1's child from FinishingRoot. The check is made on it because tree roots
    // get no essences and so have no material.
    QmxQuimbel* child = again->FindByIdInTree(101);
    ASSERT_NE(child, nullptr);
    auto* material = static_cast<EscMaterial*>(child->FindEssence(EscMaterial::kTypeId, 0));
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->GetColor(), 0xFFFF0000u) << "replayed trees get the colour";
}

TEST_F(PlayForesterTest, SetColorReachesMatchingMaterialsAndResetMakesAllWhite) {
    // A child life of -1 keeps the trees playing, so no tree ends or is replaced while the colours
    // are compared.
    const int32_t a = Add({TreeWithChild(1, 4, -1.0f)});
    const int32_t b = Add({TreeWithChild(2, 5, -1.0f), TreeWithChild(3, 5, -1.0f)});
    // The materials belong to the children, which the root cores make in the first frame, so there
    // is nothing to colour before it.
    FrameOf(player);
    // Reads the material of the first node with the data id below one tree. It answers 0 if the
    // tree, the node or the material is missing; no expected colour is 0, so a missing piece fails
    // the comparison instead of crashing.
    auto colourOf = [&](int32_t set, uint32_t tree, int32_t dataId) -> uint32_t {
        QmxQuimbel* root = player->TreeOf(SetOf(set)->trees[tree]);
        QmxQuimbel* node = root != nullptr ? root->FindByIdInTree(dataId) : nullptr;
        auto* material = node != nullptr ? static_cast<EscMaterial*>(node->FindEssence(EscMaterial::kTypeId, 0))
                                         : nullptr;
        return material != nullptr ? material->GetColor() : 0u;
    };
    ASSERT_EQ(colourOf(a, 0, 4), kPlayMaterialColour);
    ASSERT_EQ(colourOf(b, 1, 5), kPlayMaterialColour);

    // The first argument filters by data id and the last by set id. Both trees of b hold a child 5
    // and both must change, while child 4 in set a fails both filters.
    player->SetColor(5, 0xFF0000FFu, b);
    EXPECT_EQ(colourOf(b, 0, 5), 0xFF0000FFu);
    EXPECT_EQ(colourOf(b, 1, 5), 0xFF0000FFu) << "every tree of the set";
    EXPECT_EQ(colourOf(a, 0, 4), kPlayMaterialColour) << "other data id, other set";
    EXPECT_EQ(player->GetColorPending(), 1);
    // The two filters must hold together: id 4 exists and set b exists, but no node has both, so
    // nothing may change.
    player->SetColor(4, 0xFF0000FFu, b);
    EXPECT_EQ(colourOf(a, 0, 4), kPlayMaterialColour) << "data id 4 lives only in set a";

    player->SetColor(-1, 0xFFFF0000u, -1);
    EXPECT_EQ(colourOf(a, 0, 4), 0xFFFF0000u);
    EXPECT_EQ(colourOf(b, 1, 5), 0xFFFF0000u);
    // Reset does not bring back the green from the data; it writes opaque white into the materials
    // and drops the pending colour, so trees made later are not coloured.
    player->ResetColor();
    EXPECT_EQ(player->GetColorPending(), 0);
    EXPECT_EQ(colourOf(a, 0, 4), 0xFFFFFFFFu);
    EXPECT_EQ(colourOf(b, 0, 5), 0xFFFFFFFFu);
}

TEST_F(PlayForesterTest, EmissionOnSetsWithoutEmittersChangesNothing) {
    const int32_t id = Add({WithMaterial(Logging(1))});
    // The return value is the set id passed in, not a count of switched emitters, so it says
    // nothing about whether an emitter was found.
    EXPECT_EQ(player->SetEmission(-1, 0, id), id);
    EXPECT_EQ(player->SetMakeEnable(-1, 0, id), id);
    EXPECT_EQ(player->IsPlaying(id), 1);
    FrameOf(player);
    EXPECT_EQ(player->IsPlaying(id), 1);
}

// An emitter child record of the type (material and texture essences) emitting one particle per
// frame for 100 frames.
template <class Info>
SceneNode EmitterChild(uint32_t type, int32_t dataId, Info info) {
    // These fields are shared by the four record types and are written over whatever the caller
    // set, so the emitters run alike. What differs between the types, such as limit or deathLimit,
    // is filled in by the caller.
    info.maximumParticles = 100;
    info.burstCount = 1;
    info.burstCountStart = -1;
    info.intervalStart = -1.0f;
    info.width = 1.0f;
    info.height = -1.0f;
    info.deathMode = 1;
    // Scheduled supplies the timing that makes the root's core create the child; the type is then
    // replaced by the emitter's.
    SceneNode node = Scheduled(dataId, {});
    node.type = type;
    node.essences = {{EscMaterial::kTypeId, {}, "mat"}, {300, {}, "tex"}};
    // typeData is counted in 32-bit words, so Info must be a whole number of words long: memcpy
    // copies sizeof(Info) bytes into sizeof(Info) / 4 words.
    node.typeData.resize(sizeof(Info) / 4);
    std::memcpy(node.typeData.data(), &info, sizeof(Info));
    return node;
}

TEST_F(PlayForesterTest, EmissionSwitchesReachEveryEmitterType) {
    // The records start zeroed, and the limits of 100 are far above the few frames run here, so a
    // count that stops rising is due to the switch and not to an emitter reaching its end.
    _qdtParticleInfo particle{};
    particle.initialEmission = 1;
    particle.limit = 100.0f;
    particle.limitStart = -200000.0f;
    _qdt2DParticleInfo flat{};
    flat.limit = 100.0f;
    flat.limitStart = -200000.0f;
    _qdtParticle2Info keyed{};
    keyed.initialEmission = 1;
    keyed.drawMode = 5;
    keyed.deathLimit = 100.0f;
    _qdt2DParticle2Info keyedFlat{};
    keyedFlat.initialEmission = 1;
    keyedFlat.deathLimit = 100.0f;
    // The 3D emitter takes its draw buffer from the draw manager when it is made.
    const bool ownManager = QmxGetQuimbelDrawManager() == nullptr;
    // A manager is made only if none exists, and the same flag decides at the end whether to
    // destroy it, so one made elsewhere is left alone.
    if (ownManager) {
        ASSERT_TRUE(QmxQuimbelDrawManager_CreateGlobal(64));
    }
    // The ids 11 to 14 run without a gap because the loops below walk them and use dataId - 11 as
    // the index into before.
    SceneNode root = WithCore(Logging(1), {}, 4);
    root.children = {EmitterChild(QMX_NODE_TYPE_PARTICLE, 11, particle),
                     EmitterChild(QMX_NODE_TYPE_2D_PARTICLE, 12, flat),
                     EmitterChild(QMX_NODE_TYPE_PARTICLE2, 13, keyed),
                     EmitterChild(QMX_NODE_TYPE_2D_PARTICLE2, 14, keyedFlat)};
    const int32_t id = Add({root});
    FrameOf(player);
    FrameOf(player);
    QmxQuimbel* tree = player->TreeOf(SetOf(id)->trees[0]);
    ASSERT_NE(tree, nullptr);
    // The cast must fit the node's real type. The two keyed emitters share QdtKeyedEmitter and
    // fall to the default case, so only emitter ids may be passed. A missing node gives -1, which
    // fails the greater-than-zero check.
    const auto emitted = [tree](int32_t dataId) -> int32_t {
        QmxQuimbel* n = tree->FindByIdInTree(dataId);
        if (n == nullptr) return -1;
        switch (n->GetType()) {
            case QMX_NODE_TYPE_PARTICLE: return static_cast<QdtParticle*>(n)->GetEmittedCount();
            case QMX_NODE_TYPE_2D_PARTICLE: return static_cast<Qdt2DParticle*>(n)->GetEmittedCount();
            default: return static_cast<QdtKeyedEmitter*>(n)->GetEmittedCount();
        }
    };
    std::vector<int32_t> before;
    for (int32_t dataId = 11; dataId <= 14; ++dataId) {
        SCOPED_TRACE(dataId);
        before.push_back(emitted(dataId));
        EXPECT_GT(before.back(), 0) << "emitting before the switch";
    }
    EXPECT_EQ(player->SetEmission(-1, 0, id), id);
    FrameOf(player);
    FrameOf(player);
    // The counts are running totals of particles emitted, not particles alive, so an equal count
    // over two frames means nothing was emitted even if old particles have died.
    for (int32_t dataId = 11; dataId <= 14; ++dataId) EXPECT_EQ(emitted(dataId), before[size_t(dataId - 11)]) << dataId;
    player->SetEmission(13, 1, id);
    FrameOf(player);
    // before[2] belongs to emitter 13 and before[3] to 14. Switching on only 13 must leave 14 at
    // its old total.
    EXPECT_GT(emitted(13), before[2]) << "switched on again by its data id";
    EXPECT_EQ(emitted(14), before[3]);
    // The emitters are stopped and swept by a whole frame before the draw manager is destroyed,
    // because the 3D emitter still holds a draw buffer taken from it.
    player->StopAll();
    FrameOf(player);
    if (ownManager) QmxQuimbelDrawManager_DestroyGlobal();
}

TEST_F(PlayForesterTest, RenderFlagsVariantMatrixAndNearCullReachTheRootAndTreeRoots) {
    SceneNode parent = Logging(1);
    const int32_t id = Add({parent, Logging(2)});
    QmxQuimbel* root = player->GetRoot();
    QmxQuimbel* tree = player->TreeOf(SetOf(id)->trees[0]);
    ASSERT_NE(tree, nullptr);
    // The node is made with the tree as its parent and is not deleted by the test; it leaves with
    // the tree.
    auto* child = new LoggingNode(tree, 77);  // a node below a tree root
    child->SetRenderFlags(0x10);
    tree->SetRenderFlags(0x11);

    // The arguments are an AND mask, then an OR mask, then the recursive switch. For the tree 0x11
    // & ~0x1 = 0x10, and 0x10 | 0x4 = 0x14; the child keeps 0x10.
    player->SetRenderFlags(~0x1u, 0x4, 0);
    EXPECT_EQ(root->GetRenderFlags() & 0x5, 0x4u);
    EXPECT_EQ(tree->GetRenderFlags(), 0x14u);
    EXPECT_EQ(child->GetRenderFlags(), 0x10u) << "not recursive";
    // As an unsigned value -5 is ~0x4, so this clears bit 0x4 only: 0x14 becomes 0x10, and the
    // child's 0x10 stays as it is. The next call sets the bit on both levels.
    player->SetRenderFlags(static_cast<uint32_t>(-5), 0, 1);
    EXPECT_EQ(tree->GetRenderFlags(), 0x10u);
    player->SetRenderFlags(~0u, 0x4, 1);
    EXPECT_EQ(child->GetRenderFlags(), 0x14u) << "recursive";

    // The variant is kept in two places, in the nodes and as the active group of each set's data
    // control. Both must change together, and -1 stands for no variant in both.
    player->SetVariant(3);
    EXPECT_EQ(root->GetVariant(), 3);
    EXPECT_EQ(tree->GetVariant(), 3);
    EXPECT_EQ(SetOf(id)->dataControl->GetActiveGroup(), 3);
    player->ResetVariant();
    EXPECT_EQ(root->GetVariant(), -1);
    EXPECT_EQ(tree->GetVariant(), -1);
    EXPECT_EQ(SetOf(id)->dataControl->GetActiveGroup(), -1);

    EXPECT_EQ(root->GetOffsetMatrix(), nullptr);
    // Passing null while no matrix is set must not create one.
    player->SetRootMatrix(nullptr);
    EXPECT_EQ(root->GetOffsetMatrix(), nullptr);
    QmxMatrix m{};
    // Twos on the diagonal and a 7 in the translation row differ from an identity matrix, so a
    // player that only made a default matrix would fail the byte comparison.
    for (int i = 0; i < 4; ++i) m.m[i][i] = 2.0f;
    m.m[3][0] = 7.0f;
    player->SetRootMatrix(&m);
    ASSERT_NE(root->GetOffsetMatrix(), nullptr);
    EXPECT_EQ(std::memcmp(root->GetOffsetMatrix(), &m, sizeof m), 0);

    player->SetNearCullDistance(12.5f);
    EXPECT_EQ(root->GetNearCullDistance(), 12.5f);
}

TEST_F(PlayForesterTest, TextureListsGoToTheRootAndTreeRootsOnlyAndAreReplaced) {
    const int32_t id = Add({TreeWithChild(1, 4, -1.0f), Logging(2)});
    FrameOf(player);
    QmxQuimbel* tree = player->TreeOf(SetOf(id)->trees[0]);
    ASSERT_NE(tree, nullptr);
    QmxQuimbel* child = tree->FindByIdInTree(4);
    ASSERT_NE(child, nullptr);
    // A null argument still gives the root and each tree root a list of its own; it does not mean
    // removing the lists.
    player->SetTextureList(nullptr);
    // Measured after the first call, so the second call comes out even only if it frees as much as
    // it allocates.
    const int32_t inUse = heap->BytesInUse();
    EXPECT_NE(player->GetRoot()->GetTextureList(), nullptr);
    EXPECT_NE(tree->GetTextureList(), nullptr);
    EXPECT_NE(player->TreeOf(SetOf(id)->trees[1])->GetTextureList(), nullptr);
    EXPECT_NE(tree->GetTextureList(), player->GetRoot()->GetTextureList()) << "a list of its own";
    EXPECT_EQ(child->GetTextureList(), nullptr) << "not recursive";
    player->SetTextureList(nullptr);
    EXPECT_EQ(heap->BytesInUse(), inUse) << "the old lists are deleted";
    // Id -1 stops every set. The trees and the lists they own are freed by the sweep, not by Stop,
    // so the heap is read after EndFrame.
    player->Stop(-1);
    player->EndFrame();  // the tree roots go with their lists
    EXPECT_LT(heap->BytesInUse(), inUse);
}

// A pooled player is lent to one effect after another: what the last one left must not stay in
// the heap nor reach the next one's trees.
TEST_F(PlayForesterTest, ResetForReuseLeavesANewPlayerThatKeepsItsDataSets) {
    const int32_t id = Add({TreeWithChild(1, 4, -1.0f), Logging(2)}, 0);
    // The flags of a root nobody has changed are the reference that a reset has to restore.
    const uint32_t newFlags = player->GetRoot()->GetRenderFlags();
    QmxMatrix place{};
    for (int i = 0; i < 4; ++i) place.m[i][i] = 1.0f;
    // The matrix is set before the heap is measured, so any memory it holds is part of asNew and
    // does not look like a leak later.
    player->SetRootMatrix(&place);
    const int32_t asNew = heap->BytesInUse();
    // The second round starts from what the first reset left, so something that survives a single
    // reset shows up here.
    for (int32_t round = 0; round < 2; ++round) {
        ASSERT_EQ(player->Play(id), 1);
        FrameOf(player);
        QmxQuimbel* ending = player->TreeOf(SetOf(id)->trees[1]);
        ASSERT_NE(ending, nullptr) << round;
        // The tree ends by itself, so its slot keeps the old address instead of null. Play fills
        // only null slots, so unless the reset clears this one, the later Play would make one tree
        // instead of two.
        ending->Erase();  // as a tree's own core ends it
        FrameOf(player);
        player->SetTextureList(nullptr);
        player->SetRenderFlags(~0u, 0x4, 0);
        ASSERT_NE(player->GetRoot()->GetFirstChild(), nullptr);

        player->ResetForReuse();
        EXPECT_EQ(player->GetRoot()->GetFirstChild(), nullptr) << round << ": trees freed at once";
        EXPECT_EQ(player->GetRoot()->GetTextureList(), nullptr) << round;
        EXPECT_EQ(player->GetRoot()->GetRenderFlags(), newFlags) << round;
        EXPECT_EQ(heap->BytesInUse(), asNew) << round;
        ASSERT_EQ(SetOf(id), player->GetDataSets()) << "the set stays";

        ASSERT_EQ(player->Play(id), 1);
        EXPECT_EQ(TreesUnderRoot(), 2) << round << ": the tree that ended by itself is made again";
        EXPECT_EQ(player->IsPlaying(id), 1) << round;
        for (QmxQuimbel* tree = player->GetRoot()->GetFirstChild(); tree != nullptr; tree = tree->GetNextSibling())
            EXPECT_EQ(tree->GetRenderFlags() & 0x4u, 0u) << round << ": not the last user's flags";
        // Without this reset the second round would begin with trees already playing and the heap
        // above asNew.
        player->ResetForReuse();
    }
}

TEST_F(PlayForesterTest, ChildOperationsReachEveryTree) {
    SceneNode coding = WithCore(Logging(1), {}, 5);
    coding.children = {Scheduled(3, {})};
    const int32_t a = Add({coding});
    const int32_t b = Add({coding});
    FrameOf(player);
    QmxQuimbel* treeA = player->TreeOf(SetOf(a)->trees[0]);
    QmxQuimbel* treeB = player->TreeOf(SetOf(b)->trees[0]);
    ASSERT_NE(treeA, nullptr);
    ASSERT_NE(treeB, nullptr);
    // Counted between frames: the operations act at once.
    const int32_t beforeA = treeA->CountChildren(3);
    const int32_t beforeB = treeB->CountChildren(3);
    // The new child exists when the call returns, with no frame in between, so exactly one more is
    // expected in each tree.
    EXPECT_EQ(player->MakeChildrenNow(3, -1), 1);
    EXPECT_EQ(treeA->CountChildren(3), beforeA + 1);
    EXPECT_EQ(treeB->CountChildren(3), beforeB + 1);
    const int32_t keptA = treeA->CountChildren(3);
    const int32_t keptB = treeB->CountChildren(3);
    // Stop erases treeB but does not free it before EndFrame. No frame runs from here on, so the
    // pointer can still be used to count its children.
    player->Stop(b);
    EXPECT_EQ(player->MakeChildrenNow(3, -1), 1);
    EXPECT_EQ(treeA->CountChildren(3), keptA + 1);
    EXPECT_EQ(treeB->CountChildren(3), keptB) << "a stopped tree is not reached";
}

TEST_F(PlayForesterTest, RemovedSetsWaitOnThePendingListUntilEndFrame) {
    const int32_t a = Add({Logging(1)});
    const int32_t b = Add({Logging(2)});
    const int32_t c = Add({Logging(3)});
    // Taken with all three sets playing; removal must leave it unchanged until EndFrame, because
    // the erased trees still use the set's data while the frame is drawn.
    const int32_t heapBefore = heap->BytesInUse();
    EXPECT_EQ(player->RemoveData(-7), 0);
    EXPECT_EQ(player->RemoveData(b), 1);
    ASSERT_NE(player->GetPending(), nullptr);
    EXPECT_EQ(player->GetPending()->id, b);
    EXPECT_EQ(SetOf(b), nullptr);
    EXPECT_EQ(player->IsPlaying(a), 1);
    EXPECT_EQ(heap->BytesInUse(), heapBefore) << "nothing freed before the end of the frame";
    log.Clear();
    player->Draw(nullptr);
    EXPECT_EQ(CountLines(log, "delete 2"), 0) << "erased, deleted by the sweep only";
    player->EndFrame();
    EXPECT_EQ(CountLines(log, "delete 2"), 1);
    EXPECT_EQ(player->GetPending(), nullptr);
    EXPECT_LT(heap->BytesInUse(), heapBefore);
    EXPECT_EQ(TreesUnderRoot(), 2);

    // Sets a and c are left, and both move to the pending list in the order they had, so the head
    // is a and its next is c.
    EXPECT_EQ(player->RemoveData(-1), 1);
    EXPECT_EQ(player->GetDataSets(), nullptr);
    EXPECT_EQ(player->GetPending()->id, a) << "appended in list order";
    EXPECT_EQ(player->GetPending()->next->id, c);
    EXPECT_EQ(player->RemoveData(-1), 0) << "no set left";
    player->EndFrame();
    EXPECT_EQ(TreesUnderRoot(), 0);
}

TEST_F(PlayForesterTest, DataFilesAreNamedByTheirPathAndRemovedByName) {
    // The runtime's own environment reads disk paths (a scratch environment would replace it).
    g_QmxEnv->GetFileServer()->SetDefaultProtocol(QmxOpenFileAccessor, QmxMatchAnyPath);
    const std::filesystem::path dir = std::filesystem::absolute("pxq_play_files");
    // Clears files left by a run that ended before its own clean-up at the bottom of the test.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    auto write = [&dir](const char* name, const std::string& contents) {
        const std::string path = (dir / name).string();
        // The temporary stream closes at the end of the statement, so the file is complete before
        // its path is returned. Binary mode keeps the set's bytes from being changed as line ends.
        std::ofstream(path, std::ios::binary) << contents;
        return path;
    };
    const std::vector<uint8_t> bytes = PlaySet({Logging(1), Logging(2)});
    // The string is built from a range, not from a C string, so zero bytes inside the set do not
    // cut it short.
    const std::string path = write("set.pfx", std::string(bytes.begin(), bytes.end()));
    const std::string other = write("other.pfx", std::string(bytes.begin(), bytes.end()));
    const int32_t next = PxqPlayForester::PeekNextDataSetId();
    // AddDataFile answers 1 or 0, not an id. Its sets are known by the path exactly as it was
    // passed, so removing one needs the same string.
    ASSERT_EQ(player->AddDataFile(path.c_str()), 1);
    ASSERT_EQ(player->AddDataFile(other.c_str()), 1);
    EXPECT_EQ(PxqPlayForester::PeekNextDataSetId(), next) << "file sets take no id";
    EXPECT_EQ(TreesUnderRoot(), 4) << "trees made at once";
    EXPECT_STREQ(player->GetDataSets()->name.CStr(), path.c_str());
    EXPECT_EQ(player->AddDataFile((dir / "missing.pfx").string().c_str()), 0);
    const std::string empty = write("empty.pfx", "");
    EXPECT_EQ(player->AddDataFile(empty.c_str()), 0);
    // The first 100 bytes hold the start of a valid set but not its whole extent, so the file
    // opens and is then refused, unlike the missing and the empty one.
    const std::string cut = write("cut.pfx", std::string(bytes.begin(), bytes.begin() + 100));
    EXPECT_EQ(player->AddDataFile(cut.c_str()), 0);

    EXPECT_EQ(player->RemoveDataByName("nothing", 0), 0);
    EXPECT_EQ(player->RemoveDataByName(other.c_str(), 0), 1);
    player->EndFrame();
    EXPECT_EQ(TreesUnderRoot(), 2);
    // The name is null here and the second argument 1 makes the call take what is left; with 0
    // above, only the set of that name went.
    EXPECT_EQ(player->RemoveDataByName(nullptr, 1), 1);
    player->EndFrame();
    EXPECT_EQ(TreesUnderRoot(), 0);
    EXPECT_EQ(player->GetDataSets(), nullptr);
    std::filesystem::remove_all(dir);
}

// Indexed by the callback list. Lists 1 to 3 are used, so entry 0 stays zero. The counters are
// global because the callback is a plain function with no fixture to write to.
int32_t g_PlayCallbackCalls[4] = {};
int32_t PlayCountingCallback(void*, QmxQuimbel*, int32_t list, int32_t, void*) {
    ++g_PlayCallbackCalls[list];
    return 1;  // stays registered
}

TEST_F(PlayForesterTest, PrewarmRestartsEveryTreeAndRunsFramesWithCallbackPhasesOneAndThree) {
    ASSERT_EQ(QmxStdCallbackInit(), 1);
    for (int32_t list : {1, 2, 3}) QmxAddStdCallback(PlayCountingCallback, list, 0, nullptr, nullptr, list, 0);
    // Zeroed after the registration and before Prewarm, so only calls made from here on are
    // counted.
    std::memset(g_PlayCallbackCalls, 0, sizeof g_PlayCallbackCalls);
    const int32_t id = Add({Logging(1)});
    QmxQuimbel* before = SetOf(id)->trees[0].node;
    log.Clear();
    // Three frames are run without drawing: three updates, three calls each for lists 1 and 3, and
    // none for list 2. The trees are restarted first, which is where the single delete line comes
    // from.
    player->Prewarm(3);
    EXPECT_EQ(CountLines(log, "update 1"), 3);
    EXPECT_EQ(CountLines(log, "draw 1 p0"), 0) << "prewarm draws nothing";
    EXPECT_EQ(CountLines(log, "delete 1"), 1) << "the old tree is stopped and swept";
    EXPECT_EQ(g_PlayCallbackCalls[1], 3);
    EXPECT_EQ(g_PlayCallbackCalls[2], 0);
    EXPECT_EQ(g_PlayCallbackCalls[3], 3);
    EXPECT_EQ(player->IsPlaying(id), 1);
    (void)before;
    // The callback answers 1 and so stays registered; ending the callback lists here keeps it from
    // running after this test.
    QmxStdCallbackTerm();
}

TEST_F(PlayForesterTest, PauseModeSkipsStartFinishAndSweep) {
    // Added without playing so that pause mode is already on when the tree is made.
    const int32_t id = Add({Logging(1)}, 0);
    player->SetPauseMode(1);
    player->Play(id);  // Play's own start pass still runs
    log.Clear();
    player->EraseFinished();
    player->Update();
    // Pause mode holds back repeated updates but not a tree's first one, so one line appears after
    // the first Update and no second after the next.
    EXPECT_EQ(CountLines(log, "update 1"), 1) << "a tree never updated gets its first update";
    player->Update();
    EXPECT_EQ(CountLines(log, "update 1"), 1) << "then no more in pause mode";
    player->Stop(id);
    player->EndFrame();
    EXPECT_EQ(TreesUnderRoot(), 1) << "no sweep in pause mode";
    EXPECT_EQ(CountLines(log, "finish 1"), 0);
    player->SetPauseMode(0);
    // The tree erased during the pause is still waiting, and the first EndFrame after the pause
    // sweeps it.
    player->EndFrame();
    EXPECT_EQ(TreesUnderRoot(), 0);
}

TEST_F(PlayForesterTest, DumpResourcesPrintsTheBannerPerSet) {
    Add({Logging(1)}, 0);
    Add({Logging(2)}, 0);
    // The link collects what the environment sends in its send buffer, where the test can read it
    // back.
    auto* link = new QmxPontel(64, 1);
    g_QmxEnv->SetLink(link);
    player->DumpResources();
    std::vector<std::string> banners;
    // FindNext keeps its place in position and answers null at the end. Each block it hands out is
    // released inside the loop, and the text is copied into banners before that.
    int32_t position = 0;
    while (QmxMessageBlock* m = link->GetSendBuffer()->FindNext(3, &position)) {
        QmVariant text(m->GetValue(1));
        // rfind with start 0 matches only at the beginning, so this is a prefix test that drops
        // the other lines of the dump.
        if (std::string(text.GetString()).rfind("- Resource", 0) == 0) banners.emplace_back(text.GetString());
        link->GetSendBuffer()->Release(m);
    }
    // The environment must let go of the link before it is deleted, or it would keep a pointer to
    // freed memory.
    g_QmxEnv->SetLink(nullptr);
    link->DeleteThis(1);
    ASSERT_EQ(banners.size(), 2u);
    EXPECT_EQ(banners[0], "- Resource Data Informations. ---------------------");
}

TEST_F(PlayForesterTest, DestructionSweepsTheTreesThenFreesEverySet) {
    const int32_t heapBefore = heap->BytesInUse();
    // A player of its own, so its whole life lies between the two heap readings.
    auto* other = new PxqPlayForester(nullptr);
    const std::vector<uint8_t> bytes = PlaySet({Logging(1), Logging(2)});
    ASSERT_GE(other->AddData(bytes.data(), uint64_t{bytes.size()}, 1), 0);
    ASSERT_GE(other->AddData(bytes.data(), uint64_t{bytes.size()}, 1), 0);
    // Two sets now wait on the pending list and a third is added after them, so the destructor has
    // to free both lists. No EndFrame runs, so the erased trees are left to it as well.
    other->RemoveData(-1);
    ASSERT_GE(other->AddData(bytes.data(), uint64_t{bytes.size()}, 1), 0);
    log.Clear();
    delete other;
    // Three copies of the set with trees 1 and 2 make three delete lines for each. The log was
    // cleared just before, and nothing had been swept until then.
    EXPECT_EQ(CountLines(log, "delete 1"), 3);
    EXPECT_EQ(CountLines(log, "delete 2"), 3);
    EXPECT_EQ(heap->BytesInUse(), heapBefore) << "sets, copies, controls and the root all freed";
}

// Damaged and truncated copies of a valid set are refused or played, never crash.
TEST_F(PlayForesterTest, DamagedSetsAreRefusedWithoutHarm) {
    SceneNode parent = WithMaterial(FinishingRoot(1));
    const std::vector<uint8_t> valid = PlaySet({parent, WithMaterial(Logging(2))});
    // The fixed seed gives the same damage in each run, so a failing round can be repeated.
    std::mt19937 random(0x5e7u);
    int32_t refused = 0;
    for (int round = 0; round < 300; ++round) {
        std::vector<uint8_t> bytes = valid;
        uint64_t length = bytes.size();
        // Every third round cuts the set to between 0 and size - 1 bytes. The others change one to
        // six bytes: even rounds such as 4 replace the byte, odd rounds such as 5 flip a single
        // bit in it.
        if (round % 3 == 0) {
            length = random() % bytes.size();
        } else {
            const int flips = 1 + static_cast<int>(random() % 6);
            for (int i = 0; i < flips; ++i) {
                const size_t at = random() % bytes.size();
                bytes[at] = static_cast<uint8_t>(round % 2 == 0 ? random() : bytes[at] ^ (1u << (random() % 8)));
            }
        }
        // A buffer of exactly the given length, so a read past the end leaves the allocation,
        // where a memory checker can see it, instead of landing in the rest of the set.
        std::vector<uint8_t> exact(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
        const int32_t id = player->AddData(exact.data(), length, 1);
        if (id < 0) {
            ++refused;
        } else {
            // A damaged set that is accepted is put through a frame, a colour change and removal,
            // since bad contents may only matter when the trees are made, drawn or freed.
            FrameOf(player);
            player->SetColor(-1, 0xFF00FF00u, id);
            player->RemoveData(id);
        }
        // Runs after refused rounds too; its EndFrame frees the set removed above, so sets do not
        // pile up over the rounds.
        FrameOf(player);
    }
    // Only 100 of the 300 rounds are cut short, so passing needs at least one set with altered
    // bytes to be refused as well.
    EXPECT_GT(refused, 100);
    EXPECT_EQ(player->GetDataSets(), nullptr);
}

// Live children of a node with the data id (erased ones wait for the sweep).
int32_t LiveChildren(QmxQuimbel* node, int32_t dataId) {
    int32_t n = 0;
    for (QmxQuimbel* c = node->GetFirstChild(); c != nullptr; c = c->GetNextSibling())
        n += c->IsLive() && c->GetDataId() == dataId ? 1 : 0;
    return n;
}

// Skips erased children that still hang on the node until the sweep; answers nullptr when no live
// one has the id.
QmxQuimbel* FirstLiveChild(QmxQuimbel* node, int32_t dataId) {
    for (QmxQuimbel* c = node->GetFirstChild(); c != nullptr; c = c->GetNextSibling())
        if (c->IsLive() && c->GetDataId() == dataId) return c;
    return nullptr;
}

// A tree root whose core makes child 3 every other frame for ever and child 4 once.
SceneNode MakerTree() {
    SceneCoreParams everyFrame;
    everyFrame.interval = 1.0f;
    // Zero emissions means no limit, which makes child 3 come for ever; child 4 keeps the default
    // parameters and is made once.
    everyFrame.emissions = 0;
    SceneNode root = WithCore(Logging(1), {}, 4);
    root.children = {Scheduled(3, everyFrame), Scheduled(4, {})};
    return root;
}

TEST_F(PlayForesterTest, SetMakeEnablePausesAndResumesTheMakersOfTheMatchingSets) {
    const int32_t a = Add({MakerTree()});
    const int32_t b = Add({MakerTree()});
    // Child 3 comes every other frame, so four frames give at least the two children that the
    // check below asks for.
    for (int f = 0; f < 4; ++f) FrameOf(player);
    QmxQuimbel* treeA = player->TreeOf(SetOf(a)->trees[0]);
    QmxQuimbel* treeB = player->TreeOf(SetOf(b)->trees[0]);
    ASSERT_NE(treeA, nullptr);
    ASSERT_NE(treeB, nullptr);
    const int32_t madeA = LiveChildren(treeA, 3), madeB = LiveChildren(treeB, 3);
    ASSERT_GE(madeB, 2) << "the maker makes";

    EXPECT_EQ(player->SetMakeEnable(-1, 0, b), b);
    for (int f = 0; f < 4; ++f) FrameOf(player);
    EXPECT_EQ(LiveChildren(treeB, 3), madeB) << "paused";
    // Set a shows that the frames really ran its makers; without it, an unchanged count in b could
    // also mean that nothing ran at all.
    EXPECT_GT(LiveChildren(treeA, 3), madeA) << "another set's makers run on";

    // Set id -1 reaches every set. Set a was not paused, so enabling it again changes nothing
    // there.
    EXPECT_EQ(player->SetMakeEnable(-1, 1, -1), -1);
    for (int f = 0; f < 4; ++f) FrameOf(player);
    EXPECT_GT(LiveChildren(treeB, 3), madeB) << "resumed";
}

// Making from the records (not at once) starts the child's schedule afresh: a child made once is
// made again on the next frame. Erasing kills the children at once; a spent maker makes no more.
TEST_F(PlayForesterTest, MakeAndEraseChildrenAllActOnEveryTreeOverTheFollowingFrames) {
    const int32_t a = Add({MakerTree()});
    const int32_t b = Add({MakerTree()});
    for (int f = 0; f < 3; ++f) FrameOf(player);
    QmxQuimbel* trees[2] = {player->TreeOf(SetOf(a)->trees[0]), player->TreeOf(SetOf(b)->trees[0])};
    for (QmxQuimbel* tree : trees) {
        ASSERT_NE(tree, nullptr);
        EXPECT_EQ(LiveChildren(tree, 4), 1) << "made once";
    }

    // The call only restarts the schedule, so the count stays at 1 until a frame runs, then
    // becomes 2 and stays there because the fresh schedule is also for one child.
    EXPECT_EQ(player->MakeChildrenAll(4), 1);
    for (QmxQuimbel* tree : trees) EXPECT_EQ(LiveChildren(tree, 4), 1) << "nothing is made at once";
    FrameOf(player);
    for (QmxQuimbel* tree : trees) EXPECT_EQ(LiveChildren(tree, 4), 2) << "made again by the fresh schedule";
    for (int f = 0; f < 3; ++f) FrameOf(player);
    for (QmxQuimbel* tree : trees) EXPECT_EQ(LiveChildren(tree, 4), 2) << "and only once";

    // Read just before the erase with no frame in between, since child 3 keeps being made and the
    // count would move.
    const int32_t others = LiveChildren(trees[0], 3);
    EXPECT_EQ(player->EraseChildrenAll(4), 1);
    for (QmxQuimbel* tree : trees) EXPECT_EQ(LiveChildren(tree, 4), 0) << "killed at once";
    EXPECT_EQ(LiveChildren(trees[0], 3), others) << "other ids are left";
    for (int f = 0; f < 3; ++f) FrameOf(player);
    for (QmxQuimbel* tree : trees) EXPECT_EQ(LiveChildren(tree, 4), 0) << "the spent maker makes no more";
}

TEST_F(PlayForesterTest, ChangeMomListAllSelectsTheListInEveryMatchingNode) {
    // Three lists with the ids 0, 5 and 6 and no behaviours; only which one is current matters
    // here.
    const std::vector<testsupport::SceneMomList> lists = {{0, 0, 0, -1, -1, {}}, {5, 0, 0, -1, -1, {}},
                                                          {6, 0, 0, -1, -1, {}}};
    SceneNode root = WithCore(Logging(1), {}, 4);
    SceneNode three = Scheduled(3, {});
    three.base.lists = lists;
    SceneNode four = Scheduled(4, {});
    four.base.lists = lists;
    root.children = {three, four};
    const int32_t a = Add({root});
    const int32_t b = Add({root});
    FrameOf(player);
    // The pointers are kept across all the cases, so these children must outlive the frames run
    // between them.
    std::vector<QmxQuimbel*> threes, fours;
    for (int32_t set : {a, b}) {
        QmxQuimbel* tree = player->TreeOf(SetOf(set)->trees[0]);
        ASSERT_NE(tree, nullptr);
        threes.push_back(FirstLiveChild(tree, 3));
        fours.push_back(FirstLiveChild(tree, 4));
        ASSERT_NE(threes.back(), nullptr);
        ASSERT_NE(fours.back(), nullptr);
    }
    // The last two fields are the list ids expected afterwards in the nodes 3 and 4. The state
    // carries over from row to row, so the order of the rows matters.
    struct Case {
        int32_t dataId, listId;
        int32_t three, four;
    };
    // Traced for nodes 3 and 4 from 0 and 0: {3, 5} gives 5 and 0; data id 9 matches nothing; {4,
    // 6} gives 5 and 6; -1 puts both back to 0; list 77 does not exist, so 0 stays. The call
    // answers 1 in each case.
    const Case cases[] = {{3, 5, 5, 0}, {9, 6, 5, 0}, {4, 6, 5, 6}, {-1, 0, 0, 0}, {3, 77, 0, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(player->ChangeMomListAll(c.dataId, c.listId), 1);
        for (QmxQuimbel* n : threes) EXPECT_EQ(n->GetCurrentMomListId(), c.three) << c.dataId << " " << c.listId;
        for (QmxQuimbel* n : fours) EXPECT_EQ(n->GetCurrentMomListId(), c.four) << c.dataId << " " << c.listId;
        FrameOf(player);
    }
}

TEST_F(PlayForesterTest, BindResourcesLoadsThePlainSetOrTheCurrentVariantFromTheServer) {
    QmxResourceServer server;
    // The fixture's player was made without a server, so this test needs one of its own.
    auto* served = new PxqPlayForester(&server);
    SceneNode textured = Logging(1);
    textured.essences.push_back({QMX_ESSENCE_TEXTURE, {{0, 10}}});  // resource 0 under id 10
    const std::vector<uint8_t> bytes = PlaySet({textured});
    const int32_t id = served->AddData(bytes.data(), uint64_t{bytes.size()}, 1);
    ASSERT_GE(id, 0);
    const _pxqFstInfo* set = served->GetDataSets();
    ASSERT_NE(set, nullptr);
    ASSERT_GE(set->dataControl->GetResourceCount(), 1u);
    // Points into the data control and is read again after each BindResources, which updates the
    // state in place.
    const QmxQdtDataControl::ResourceState* state = set->dataControl->GetState(0);
    ASSERT_EQ(state->resourceId, 10);
    // The server hands out these very addresses, as the comparison with plain shows, so the arrays
    // must live as long as the bindings. Their different sizes tell the two apart.
    uint8_t plain[4] = {}, variant[6] = {};
    // Both are registered under the same resource id; the last argument separates them, -1 for the
    // plain set and 3 for the variant.
    ASSERT_EQ(server.RegisterData(plain, sizeof plain, uint32_t(state->resourceId), "plain", -1), 1);
    ASSERT_EQ(server.RegisterData(variant, sizeof variant, uint32_t(state->resourceId), "variant", 3), 1);

    EXPECT_EQ(served->BindResources(), 1);
    EXPECT_EQ(state->replacementData, plain) << "no variant: the plain set";
    EXPECT_EQ(state->variants, nullptr);
    served->SetVariant(3);
    EXPECT_EQ(served->BindResources(), 1);
    ASSERT_NE(state->variants, nullptr) << "variant 3's set";
    EXPECT_EQ(state->variants->groupId, 3);
    EXPECT_EQ(state->variants->size, sizeof variant);
    // The player goes before the server is cleared, since its data controls still point at what
    // the server gave them.
    delete served;
    server.Clear();
}

// A logging node that answers for part 0 with its world matrix moved by (1, 2, 3).
inline constexpr uint32_t kPartNodeType = 1502;
class PartNode : public LoggingNode {
public:
    using LoggingNode::LoggingNode;
    // Matches the dispatcher's untyped creator signature, so the record and the parameters arrive
    // as void pointers and are cast back. The new node belongs to the caller.
    static QmxQuimbel* Create(QmxQuimbel* parent, QmxQdtDataControl* control, const void* record,
                              const void* parameters) {
        return new PartNode(parent, control, static_cast<const QmxNodeRecord*>(record),
                            static_cast<const QmxMakeParams*>(parameters));
    }
    // The static form is what registration asks for, the virtual one what a made node answers;
    // both must give the same number.
    static uint32_t TypeId() { return kPartNodeType; }
    uint32_t GetType() override { return kPartNodeType; }
    int32_t GetPartWorldMatrix(QmxMatrix* dst, const QmxMatrix* src, int32_t index) override {
        // Any other part leaves dst untouched and answers 0, which is what makes the part 1 case
        // below draw nothing.
        if (index != 0 || dst == nullptr || src == nullptr) return 0;
        *dst = *src;
        dst->m[3][0] += 1.0f, dst->m[3][1] += 2.0f, dst->m[3][2] += 3.0f;
        return 1;
    }
};

// The runtime's drawing device over a capture device, for the draws a player makes itself.
struct CaptureDrawing {
    CaptureDrawing() {
        const D3DPRESENT_PARAMETERS pp = xwtest::PresentParameters();
        // On failure the constructor stops with ready false and the pointers as they are, so a
        // test has to check ready before drawing.
        ready = xwtest::CreateCaptureDevice(pp, &draws, &device) == D3D_OK;
        if (!ready) return;
        xwResetSaveSet();
        XwDeviceInit(device, &pp, 4, 4);
        xwPrimResetState();
        // The ring is 1 << 20 = 1048576 bytes, and the same size is passed on in the next line;
        // the two must agree or the runtime would misjudge the room in the buffer.
        device->CreateVertexBuffer(1 << 20, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT, &ring, nullptr);
        xwSetDynamicVertexBuffer(ring, 1 << 20);
        QmxCreateExtTextureManager();
        ready = QmxCreateDirectXDevice(device, 640, 480) == 1;
    }
    // Undoes the constructor in reverse. The runtime lets go of the ring and the device before
    // they are released, and the null checks cover a constructor that stopped early.
    ~CaptureDrawing() {
        QmxDestroyDirectXDevice();
        QmxDestroyExtTextureManager();
        xwResetDynamicVertexBuffer();
        if (ring != nullptr) ring->Release();
        xwResetSaveSet();
        xwDeviceRelease();
        if (device != nullptr) device->Release();
    }
    // A copy would release the same device and ring twice, and the device holds the address of
    // this object's draws.
    CaptureDrawing(const CaptureDrawing&) = delete;
    CaptureDrawing& operator=(const CaptureDrawing&) = delete;

    bool ready = false;
    std::vector<xwtest::CapturedDraw> draws;
    IDirect3DDevice9* device = nullptr;
    IDirect3DVertexBuffer9* ring = nullptr;
};

// Part axes: six shapes (three shafts, three tips) for each node of the wanted id whose part
// answers, drawn under the part's matrix.
TEST_F(PlayForesterTest, PartAxesDrawForTheNodesWhosePartAnswers) {
    // The type is registered before the set is added, so the root's core can make nodes of type
    // 1502 from their records.
    ASSERT_EQ(QmxQdtDispatcher::Register(&PartNode::Create, &PartNode::TypeId), 1);
    CaptureDrawing capture;
    ASSERT_TRUE(capture.ready);
    SceneNode root = WithCore(Logging(1), {}, 4);
    SceneNode seven = Scheduled(7, {});
    seven.type = kPartNodeType;
    SceneNode eight = Scheduled(8, {});
    eight.type = kPartNodeType;
    root.children = {seven, eight};
    Add({root});
    FrameOf(player);
    struct Case {
        int32_t enable, dataId, part;
        size_t draws;
    };
    // One matching node gives 6 draws and -1 reaches both for 12. Part 1 is not answered, data id
    // 1 is the root, which is no PartNode, and enable 0 draws nothing whatever the filter.
    const Case cases[] = {{1, 7, 0, 6}, {1, -1, 0, 12}, {1, 7, 1, 0}, {1, 1, 0, 0}, {0, -1, 0, 0}};
    for (const Case& c : cases) {
        player->SetAxes(c.enable, c.dataId, c.part);
        // Cleared for each row, so draws from the previous row or from the frame above are not
        // counted.
        capture.draws.clear();
        player->Draw(nullptr);
        EXPECT_EQ(capture.draws.size(), c.draws) << c.enable << " " << c.dataId << " " << c.part;
        if (c.draws == 6) {
            // The last shape is the blue tip, half the 10-unit length along z from the part's origin.
            const XwMatrix* model = xwGetWorldMatrix();
            // The part's origin is (1, 2, 3), and half of the length 10 along z adds 5, so the
            // translation is (1, 2, 3 + 5) = (1, 2, 8).
            EXPECT_NEAR(model->m[12], 1.0f, 1e-4f);
            EXPECT_NEAR(model->m[13], 2.0f, 1e-4f);
            EXPECT_NEAR(model->m[14], 8.0f, 1e-4f);
        }
    }
    // The axes are switched off while the capture device still exists; it goes at the end of this
    // function, before TearDown deletes the player.
    player->SetAxes(0, -1, 0);
}

}  // namespace
