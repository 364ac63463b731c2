// Models, motions and 3D objects over the fixture cube: readiness and texture lists, release
// countdowns, damaged images, node overrides, blending, pose caching and pose-block sizes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/memory/vo_memory.h"
#include "scenegfx/container/ka_object_manager.h"
#include "scenegfx/env/ka_env.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/model/ka_model.h"
#include "scenegfx/model/ka_model_draw_entry.h"
#include "scenegfx/model/ka_object3d.h"
#include "scenegfx/model/ka_pose.h"
#include "scenegfx/system/ka_system.h"
#include "support/scenegfx/layer_fixture.h"
#include "support/scenegfx/report_recorder.h"
#include "datakit/xw_container_writer.h"
#include "support/ui2d/seeded_mutator.h"
#include "xw/instance/xw_node_pose.h"
#include "xw/object/xw_object.h"
#include "xw/texture/xw_texture.h"
#include "xw/texture/xw_texture_record.h"

namespace {

using testsupport::XwImage;

// The env is built on top of the base fixture's layer, so the order is base set-up, env, test
// body, env deletion, base tear-down. Draws queue their records in this env, and the tests read
// them back through m_Env.
class KaModelTest : public testsupport::LayerTest {
protected:
    void SetUp() override {
        LayerTest::SetUp();
        // The env has to be made current as well as created, because Draw takes no env argument
        // and the tests look for its records in m_Env.
        m_Env = new KaEnv(8);
        KaSetCurrentEnv(m_Env);
    }
    void TearDown() override {
        delete m_Env;
        LayerTest::TearDown();
    }
    // Each call replaces m_Image and so destroys the image of an earlier Cube() in the same test.
    // A test that needs a second file keeps that image in a local. The caller owns the returned
    // model and must release it.
    KaModel* Cube(uint32_t flags = 0x3) {
        m_Image = std::make_unique<XwImage>(testsupport::MakeCubeModel(flags));
        return new KaModel(m_Image->data(), size_t(m_Image->size()), 0);
    }
    // A fixture member, so the cube's bytes stay valid until after TearDown has run.
    std::unique_ptr<XwImage> m_Image;
    KaEnv* m_Env = nullptr;
};

TEST_F(KaModelTest, CubeBecomesReadyWithItsRuntimeTextureList) {
    KaModel* model = Cube();
    ASSERT_EQ(model->GetReadiness(), KA_CONTAINER_USABLE);
    EXPECT_EQ(model->GetTag(), KA_TAG_MODEL);
    EXPECT_EQ(model->GetNodeCount(), 3);
    const XwTextureList* list = model->GetWrapper()->textureList;
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->m_Count, 2);
    // Taken as a raw pointer from the relocated list, so it is valid only while the model is. The
    // model is released after the last read.
    const XwTexture* r = list->m_Entries.get();
    // Entry 0 has 0x400 and 0x800: both user values and its own modes.
    EXPECT_EQ(r[0].m_User1, 0x11u);
    EXPECT_EQ(r[0].m_User2, 0x22u);
    EXPECT_EQ(r[0].m_MinMode, 5);
    // Entry 1 has only 0x200: modes (0, 0) whatever it stores, no user values.
    EXPECT_EQ(r[1].m_MinMode, 0);
    EXPECT_EQ(r[1].m_MagMode, 0);
    EXPECT_EQ(r[1].m_User1, 0u);
    EXPECT_EQ(r[1].m_User2, 0u);
    model->Release();
}

// A light-list container holding a model: the copy takes the whole container, so the object and
// the light-motion list behind it are found in it.
TEST_F(KaModelTest, LightListModelKeepsItsWholeContainer) {
    testsupport::XwContainerWriter w("XLIF");
    testsupport::WriteCubeChunks(w);
    // The chunk's payload is a single word. It acts as a marker that can be read back through the
    // wrapper's lightMotionList.
    w.BeginChunk("XLMT");
    w.U32(0x4C4D5431);
    w.EndChunk();
    const std::vector<uint8_t> bytes = w.Build();
    // The image is made from a copy of the bytes, so the const vector stays as built and can serve
    // as the reference for the model's block.
    XwImage image(bytes);
    auto* model = new KaModel(image.data(), size_t(image.size()), 0);
    ASSERT_NE(model->GetDataBlock(), nullptr);
    // Relocated in place, so compared by its end: the "XEND" chunk is the last 16 bytes.
    EXPECT_GE(VoMemGetSize(model->GetDataBlock()), bytes.size());
    EXPECT_EQ(std::memcmp(static_cast<const uint8_t*>(model->GetDataBlock()) + bytes.size() - 16,
                          bytes.data() + bytes.size() - 16, 16),
              0);
    ASSERT_EQ(model->GetReadiness(), KA_CONTAINER_USABLE);
    EXPECT_EQ(model->GetNodeCount(), 3);
    const auto* list = static_cast<const uint32_t*>(model->GetWrapper()->lightMotionList);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(*list, 0x4C4D5431u);
    const auto* block = static_cast<const uint8_t*>(model->GetDataBlock());
    // The reinterpreted pointers are compared as byte addresses. The list must lie strictly behind
    // the start of the block and before its end, so a pointer into the local image would fail
    // here.
    EXPECT_TRUE(reinterpret_cast<const uint8_t*>(list) > block &&
                reinterpret_cast<const uint8_t*>(list) < block + bytes.size())
        << "found in the model's own copy";
    model->Release();
}

TEST_F(KaModelTest, ReleasedModelsLastTwoFrameEndsAndMotionsOne) {
    KaModel* model = Cube();
    XwImage motionImage(testsupport::MakeNodeMotion());
    auto* motion = new KaMotion(motionImage.data(), size_t(motionImage.size()));
    ASSERT_EQ(motion->GetReadiness(), KA_CONTAINER_USABLE);
    EXPECT_FLOAT_EQ(motion->GetEndFrame(), 30.0f);
    // Counted before the releases, so both objects are in the number and the end of the test can
    // expect exactly live - 2.
    const int32_t live = KaObjectManagerCountLive();
    model->Release();
    motion->Release();
    // Release frees nothing by itself: both objects still wait for a frame end. The released count
    // then runs 2, 1, 0 over the two calls that follow.
    EXPECT_EQ(KaObjectManagerCountReleased(), 2);
    KaObjectManagerFrame();
    EXPECT_EQ(KaObjectManagerCountReleased(), 1) << "the motion goes at the first frame end";
    KaObjectManagerFrame();
    EXPECT_EQ(KaObjectManagerCountReleased(), 0) << "the model at the second";
    EXPECT_EQ(KaObjectManagerCountLive(), live - 2);
}

// The model-entry draw makes a model's list current; once the model is freed, a later model
// without a list of its own must not bind the freed entries.
TEST_F(KaModelTest, AFreedModelsTextureListIsNoLongerCurrent) {
    KaModel* model = Cube();
    ASSERT_EQ(model->GetReadiness(), KA_CONTAINER_USABLE);
    // Set by hand in place of a queued draw, which keeps the test independent of the draw path.
    xwSetCurrentTextureList(model->GetWrapper()->textureList);
    model->Release();
    // Two frame ends are needed, since a released model survives the first one. After a single
    // call the list would still exist and the check below would test nothing.
    KaObjectManagerFrame();
    KaObjectManagerFrame();
    XwTextureList* current = nullptr;
    // -1 is the answer when no list is current, so freeing the model must have withdrawn its list
    // and not merely released the memory.
    EXPECT_EQ(xwGetCurrentTextureList(&current), -1);
}

TEST_F(KaModelTest, DamagedModelImagesAreRefusedWithoutHarm) {
    const std::vector<uint8_t> valid = testsupport::MakeCubeModel(0x3);
    const std::string bytes(valid.begin(), valid.end());
    // The seed is a fixed number, so the 200 passes do not depend on the clock or on earlier
    // tests.
    testsupport::SeededMutator mutator(37);
    int refused = 0;
    for (int i = 0; i < 200; ++i) {
        const std::string damaged = mutator.Damage(bytes, 6, 0, i % 3 == 0);
        // Damage can also shorten the data. Images under 16 bytes are left out of the run and do
        // not count as refused.
        if (damaged.size() < 16) continue;
        XwImage image(std::vector<uint8_t>(damaged.begin(), damaged.end()));
        auto* model = new KaModel(image.data(), size_t(image.size()), 0);
        // Some damage leaves the model usable, so a pass only counts refusals. Accepted and
        // refused models both go on to the draw below, which has to cope with either.
        if (model->GetReadiness() != KA_CONTAINER_USABLE) ++refused;
        auto* object = new KaObject3D(model);
        object->Draw();
        object->Release();
        model->Release();
        // The two frame ends let the model's release countdown finish inside its own pass.
        // Otherwise released models would overlap from one pass to the next.
        KaObjectManagerFrame();
        KaObjectManagerFrame();
        m_Env->ResetFrame();
    }
    // Guards the loop itself: if every damaged image were accepted, the passes above would prove
    // little about refusal.
    EXPECT_GT(refused, 0);
}

TEST_F(KaModelTest, ModelNotReadyQueuesNothing) {
    // Only the four tag letters are set. The other 60 bytes are zero, so the image has a tag but
    // no usable content behind it.
    const uint8_t garbage[64] = {'X', 'Z', 'I', 'F'};
    XwImage image(std::vector<uint8_t>(garbage, garbage + sizeof garbage));
    auto* model = new KaModel(image.data(), size_t(image.size()), 0);
    EXPECT_NE(model->GetReadiness(), KA_CONTAINER_USABLE);
    auto* object = new KaObject3D(model);
    // Draw returns 0 and the entry count stays 0, so a model that is not ready is dropped before a
    // record is queued, not later when the queue is drawn.
    EXPECT_EQ(object->Draw(), 0);
    EXPECT_EQ(m_Env->GetEntryCount(), 0);
    object->Release();
    model->Release();
}

// Needs no fixture, because the override works on the two matrices it is given and on nothing else
// the test sets up.
TEST(KaNodeOverride, TypesChangeTheMatrixAsTabled) {
    KaMatrix m0;
    // m0 holds 1 to 16 and r holds 100 to 115. No value occurs in both, so a word taken from r
    // always shows up as a difference.
    for (int i = 0; i < 16; ++i) m0.m[i] = float(i + 1);
    KaMatrix r;
    for (int i = 0; i < 16; ++i) r.m[i] = float(100 + i);
    // Each row marks the words an override type may touch. Type 2 changes words 12 to 14 and keeps
    // 15, while type 4 changes 15 too. Types 6 to 11 take pairs and then single words of the
    // translation. -1 and 12 are outside the known types and must change nothing. Types 0, 1 and 5
    // are missing here because they are checked by value below.
    const struct {
        int type;
        int changed[16];  // 1 where the result differs from m0
    } cases[] = {
        {-1, {}},
        {12, {}},
        {2, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0}},
        {3, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0}},
        {4, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1}},
        {6, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0}},
        {7, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0}},
        {8, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0}},
        {9, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}},
        {10, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0}},
        {11, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0}},
    };
    for (const auto& c : cases) {
        // Every row starts from a fresh copy, so a change made by one type cannot hide in the
        // next.
        KaMatrix m = m0;
        KaApplyNodeOverride(c.type, &m, &r);
        // Compares whether a word changed, not what it became. Both directions count: an unmarked
        // word that moves fails just like a marked one that stays.
        for (int i = 0; i < 16; ++i) EXPECT_EQ(m.m[i] != m0.m[i], c.changed[i] != 0) << c.type << " word " << i;
    }
    KaMatrix m = m0;
    // Type 1 replaces the whole matrix, so the result must equal r byte for byte.
    KaApplyNodeOverride(1, &m, &r);
    EXPECT_EQ(std::memcmp(&m, &r, sizeof m), 0);
    m = m0;
    // Type 5 resets the rotation part instead of copying it: word 0 becomes 1 although r holds 100
    // there, and word 1 goes from 2 to 0.
    KaApplyNodeOverride(5, &m, &r);
    EXPECT_EQ(m.m[0], 1.0f);
    EXPECT_EQ(m.m[1], 0.0f);
    EXPECT_EQ(m.m[12], 13.0f) << "type 5 keeps the translation";
    // Multiplying by the identity must give m0 back. The values are small whole numbers, so the
    // products and sums are exact and memcmp is a fair comparison.
    KaMatrix identity;
    KaMatrixIdentity(&identity);
    m = m0;
    KaApplyNodeOverride(0, &m, &identity);
    EXPECT_EQ(std::memcmp(&m, &m0, sizeof m), 0) << "type 0 multiplies by R";
}

TEST_F(KaModelTest, OverridesPoseOnceAndClearTheBindingFlagAfterwards) {
    KaModel* model = Cube();
    auto* object = new KaObject3D(model);
    // The returned matrix belongs to the object and is filled in by the caller. It has to be
    // written before Draw, which is where the override is used.
    KaMatrix* r = object->GetNodeOverrideMatrix(1, 1, 1);
    ASSERT_NE(r, nullptr);
    KaMatrixIdentity(r);
    // Node 1 rests at x 2, so a 7 read back later can only come from this override.
    r->m[12] = 7.0f;
    EXPECT_TRUE(object->IsPoseDirty());
    object->Draw();
    EXPECT_FALSE(object->IsPoseDirty());
    KaMatrix node;
    ASSERT_EQ(object->GetNodeMatrix(&node, 1), 1);
    EXPECT_FLOAT_EQ(node.m[12], 7.0f) << "type 1 replaced the node's matrix";
    // The flag is dropped once the pose is built, so an override serves one pose. A caller that
    // wants it to last has to ask for the matrix again.
    EXPECT_EQ(object->GetDrawBlock().bindings[1].flags & KA_BINDING_OVERRIDE, 0u);
    // Nothing changed: the next draw keeps the cached pose; the same frame keeps it clean.
    object->SetFrame(0.0f);
    EXPECT_FALSE(object->IsPoseDirty());
    // A frame different from the stored one makes the cached pose stale, so the next draw must
    // pose again.
    object->SetFrame(2.0f);
    EXPECT_TRUE(object->IsPoseDirty());
    object->Release();
    model->Release();
}

TEST_F(KaModelTest, BlendLastsForOneQueuedDraw) {
    KaModel* model = Cube();
    XwImage motionImage(testsupport::MakeNodeMotion());
    auto* motion = new KaMotion(motionImage.data(), size_t(motionImage.size()));
    auto* object = new KaObject3D(model, motion);
    // The third value is the blend weight. 1.5 lies above the range and is stored as 1.
    object->SetBlend(motion, 10.0f, 1.5f);
    EXPECT_FLOAT_EQ(object->GetDrawBlock().blendWeight, 1.0f) << "clamped";
    object->Draw();
    // The first draw takes the second motion with it: the object drops its pointer and sets the
    // consumed mark. The draw after that finds no second motion and puts the mark back to 0, which
    // is checked at the end.
    EXPECT_EQ(object->GetSecondConsumed(), 1);
    EXPECT_EQ(object->GetSecondMotion(), nullptr);
    object->Draw();
    ASSERT_EQ(m_Env->GetEntryCount(), 2);
    // Both records are read after the second draw. The first one still names the motion the object
    // has dropped, which shows that a record holds its own copy of the draw block.
    const auto* first = static_cast<const KaModelDrawEntry*>(m_Env->GetEntry(0)->GetData());
    const auto* second = static_cast<const KaModelDrawEntry*>(m_Env->GetEntry(1)->GetData());
    EXPECT_EQ(first->block.second, motion);
    EXPECT_EQ(second->block.second, nullptr);
    EXPECT_EQ(object->GetSecondConsumed(), 0);
    object->Release();
    motion->Release();
    model->Release();
}

TEST_F(KaModelTest, ARecordQueuedOverUsedFrameMemoryHasEveryFieldItsDrawReads) {
    // The frame memory still holds the last frame's bytes: the record must not pick any of them up.
    void* used = KaEntryAlloc(4096);
    ASSERT_NE(used, nullptr);
    // A non-zero pattern is needed: over zeroed memory, a pointer the queueing code forgot to set
    // would read as null and pass. Over 0xAB bytes it reads as garbage and fails.
    std::memset(used, 0xAB, 4096);
    // Ends the frame so that its memory is handed out again and the next record can land on the
    // patterned bytes.
    KaEndFrame();
    KaModel* model = Cube();
    auto* object = new KaObject3D(model);
    object->Draw();
    ASSERT_EQ(m_Env->GetEntryCount(), 1);
    const auto* r = static_cast<const KaModelDrawEntry*>(m_Env->GetEntry(0)->GetData());
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->next, nullptr);
    EXPECT_EQ(r->parent, nullptr);
    EXPECT_EQ(r->modeValue, 0);
    EXPECT_EQ(r->instanceMotions, nullptr);
    EXPECT_EQ(r->instanceFrames, nullptr);
    EXPECT_EQ(r->instanceMatrices, nullptr);
    EXPECT_EQ(r->instanceCount, 0);
    EXPECT_EQ(r->prePosed, nullptr);
    EXPECT_EQ(r->userData, nullptr);
    EXPECT_EQ(r->userDataSize, 0);
    // The remaining fields are compared with the object's own block, because their right value is
    // whatever the object holds and not a fixed null.
    const KaObjectDrawBlock& block = object->GetDrawBlock();
    EXPECT_EQ(r->block.model, model);
    EXPECT_EQ(r->block.motion, block.motion);
    EXPECT_EQ(r->block.second, nullptr);
    EXPECT_EQ(r->block.morph, nullptr);
    EXPECT_EQ(r->block.morphMotion, nullptr);
    EXPECT_EQ(r->block.instance, block.instance);
    EXPECT_EQ(r->block.textureIndex, block.textureIndex);
    EXPECT_EQ(r->userValues, nullptr) << "no user value was set";
    object->Release();
    model->Release();
}

// A record carries a copy of the user values when any of them is other than +0.0, and none when
// all are: the draw then applies zeros. The copy is the queued state, not the object's.
TEST_F(KaModelTest, ARecordCopiesTheUserValuesUnlessAllAreZero) {
    KaModel* model = Cube();
    auto* object = new KaObject3D(model);
    // The rows run in order on one object and build on each other. The second undoes the first and
    // the fourth undoes the third. The last row sets only v, so looking at the u values alone
    // would miss it.
    const struct {
        int32_t index;
        float u, v;
        bool copied;
    } cases[] = {
        {5, 0.25f, -0.5f, true},
        {5, 0.0f, 0.0f, false},   // set back to zero: nothing left to copy
        {-1, -0.0f, 0.0f, true},  // -0.0 differs from the +0.0 a record without a copy draws
        {-1, 0.0f, 0.0f, false},
        {19, 0.0f, 1.0f, true},
    };
    // The env is not reset between rows, so each draw must add one entry and the counter is also
    // the index of the newest record. It is raised before the checks, so their messages call the
    // first row case 1.
    int32_t entry = 0;
    for (const auto& c : cases) {
        object->SetUserValues(c.index, c.u, c.v);
        object->Draw();
        ASSERT_EQ(m_Env->GetEntryCount(), entry + 1);
        const auto* r = static_cast<const KaModelDrawEntry*>(m_Env->GetEntry(entry)->GetData());
        ++entry;
        ASSERT_NE(r, nullptr);
        ASSERT_EQ(r->userValues != nullptr, c.copied) << "case " << entry;
        if (!c.copied) continue;
        const KaObjectUserValues& live = object->GetUserValueTable();
        // Compared as bytes, because a float comparison would treat -0.0 and +0.0 as equal and
        // miss a lost sign.
        EXPECT_EQ(std::memcmp(r->userValues, &live, sizeof live), 0) << "case " << entry;
        EXPECT_NE(static_cast<const void*>(r->userValues), static_cast<const void*>(&live));
        // The record's values are saved before the object is changed, so the later comparison does
        // not depend on the live table.
        const KaObjectUserValues queued = *r->userValues;
        object->AddUserValues(1, 2.0f, 2.0f);
        EXPECT_EQ(std::memcmp(r->userValues, &queued, sizeof queued), 0) << "a later change leaves the record";
        // Takes the 2.0 back out again. If it stayed in the table, a later row that expects all
        // zeros would still find something to copy.
        object->AddUserValues(1, -2.0f, -2.0f);
    }
    object->Release();
    model->Release();
}

TEST_F(KaModelTest, NodeMatricesUserValuesAndFlags) {
    KaModel* model = Cube();
    auto* object = new KaObject3D(model);
    KaMatrix m;
    // A marker value. The failing call must overwrite it with 1, so a caller that ignores the
    // return value does not go on with its old matrix.
    m.m[0] = 5.0f;
    EXPECT_EQ(object->GetNodeMatrix(&m, -1), 0);
    EXPECT_EQ(m.m[0], 1.0f);
    // The cube has nodes 0 to 2, so -1 and 3 are the nearest indices outside on either side.
    EXPECT_EQ(object->GetNodeMatrix(&m, 3), 0);
    ASSERT_EQ(object->GetNodeMatrix(&m, 2), 1);
    EXPECT_FLOAT_EQ(m.m[12], -2.0f) << "node 2 rests at x -2";

    // Reading index 0 and index 1 gives the same pair, so the values set through index 0 come back
    // from both.
    object->SetUserValues(0, 0.25f, 0.5f);
    float a0, b0, a1, b1;
    object->GetUserValues(0, &a0, &b0);
    object->GetUserValues(1, &a1, &b1);
    EXPECT_EQ(a0, a1);
    EXPECT_EQ(b0, b1);
    // Adding through index 0 reaches further than setting. The pair read at index 2 goes from 0 to
    // 1.0. Had the earlier set reached it too, it would now be 1.25.
    object->AddUserValues(0, 1.0f, 1.0f);
    object->GetUserValues(2, &a1, &b1);
    EXPECT_FLOAT_EQ(a1, 1.0f) << "index 0 adds to pairs 0 and 1";

    testsupport::ReportRecorder reports;
    // Node 3 is one past the last. The call returns 0 and reports (3, 108), whereas the node
    // matrix query above fails through its return value.
    EXPECT_EQ(object->SetNodeFlag4(3, 1), 0);
    EXPECT_TRUE(reports.Has(3, 108));
    EXPECT_EQ(object->SetNodeFlag4(1, 1), 1);
    EXPECT_EQ(object->GetNodeFlags()[1], 0x4);

    // An object without a model has no nodes, so even index 0 is out of range.
    auto* without = new KaObject3D();
    EXPECT_EQ(without->GetNodeCount(), 0);
    EXPECT_EQ(without->GetNodeMatrix(&m, 0), 0);
    without->Release();
    object->Release();
    model->Release();
}

// Node matrices built from poses where the object keeps them: the same words as building them
// in a block of one's own and handing them over, and the next draw uses them as they are.
TEST_F(KaModelTest, NodeMatricesBuiltInPlaceMatchTheHandedOverCopy) {
    KaModel* model = Cube();
    XwImage motionImage(testsupport::MakeNodeMotion());
    auto* motion = new KaMotion(motionImage.data(), size_t(motionImage.size()));
    auto* poses = static_cast<KaPoseArray*>(KaAlloc(KaPoseArrayGetSize(model)));
    auto* own = static_cast<KaPoseResult*>(KaAlloc(KaPoseResultGetSize(model)));
    ASSERT_TRUE(poses && own);
    KaPoseArrayInit(poses, model);
    KaPoseResultInit(own, model);
    // The motion ends at frame 30, so frame 15 lies well inside it.
    KaPoseArrayFromMotion(poses, model, motion, 15.0f);
    KaPoseResultFromPoses(own, model, poses, nullptr);

    auto* handed = new KaObject3D(model);
    auto* built = new KaObject3D(model);
    // The cast hands one matrix type over as the other, which works only while both keep the same
    // layout. The 3 is the node count of the cube.
    handed->SetNodeMatrices(reinterpret_cast<const KaMatrix*>(own->nodeMatrices.get()), 3);
    // Generation 0 stands for an object that has no matrices yet, so a built result must carry
    // another number.
    EXPECT_EQ(built->GetNodeMatrixGeneration(), 0u) << "no pose result yet";
    ASSERT_TRUE(built->BuildNodeMatrices(poses));
    const uint64_t generation = built->GetNodeMatrixGeneration();
    EXPECT_NE(generation, 0u);
    // The two objects hold equal matrices but different generations. The number identifies one
    // build, not its contents, and must not be used to tell whether two poses are equal.
    EXPECT_NE(generation, handed->GetNodeMatrixGeneration());
    // Building leaves the pose clean. If it stayed dirty, the draw below would pose the object
    // again, without this motion, and overwrite the matrices.
    EXPECT_FALSE(built->IsPoseDirty());
    built->Draw();
    EXPECT_EQ(built->GetNodeMatrixGeneration(), generation) << "the draw posed nothing";
    for (int32_t node = 0; node < 3; ++node) {
        KaMatrix a, b;
        handed->GetNodeMatrix(&a, node);
        built->GetNodeMatrix(&b, node);
        EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << node;
    }
    auto* restObject = new KaObject3D(model);
    // Guards the comparison above: if the motion left the nodes at rest, the objects would agree
    // even when nothing had been built from the poses.
    bool moved = false;
    for (int32_t node = 0; node < 3; ++node) {
        KaMatrix rest, posed;
        restObject->GetNodeMatrix(&rest, node);
        built->GetNodeMatrix(&posed, node);
        // One differing node is enough, as a motion need not move all three.
        moved = moved || std::memcmp(&rest, &posed, sizeof rest) != 0;
    }
    EXPECT_TRUE(moved) << "the motion moves a node away from the rest pose";
    restObject->Release();

    auto* without = new KaObject3D();
    EXPECT_FALSE(without->BuildNodeMatrices(poses));
    without->Release();
    // The objects go before the blocks and the model they were filled from.
    built->Release();
    handed->Release();
    KaFree(own);
    KaFree(poses);
    motion->Release();
    model->Release();
}

TEST_F(KaModelTest, PoseBlocksFollowTheirSizeRules) {
    KaModel* model = Cube();
    // Three nodes, two palette entries.
    EXPECT_EQ(KaPoseResultGetSize(model), (64 * 2 + 70 * 3 + 39) & ~15);
    // 150 bytes of poses and 16 more make 166. Adding 15 and clearing the low four bits gives 176.
    EXPECT_EQ(KaPoseArrayGetSize(model), (50 * 3 + 31) & ~15);
    std::vector<uint8_t> block(size_t(KaPoseResultGetSize(model)) + 64);
    auto* result = static_cast<KaPoseResult*>(KaAlloc(KaPoseResultGetSize(model)));
    ASSERT_NE(result, nullptr);
    KaPoseResultInit(result, model);
    const auto* base = reinterpret_cast<const uint8_t*>(result);
    // The node matrices start right behind the 24 bytes counted in the size rule.
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(result->nodeMatrices.get()) - base, 24);
    // The flag copies come last, so one past the third is the end of the used part: 24 + 192 + 128
    // + 12 + 6 = 362 bytes. The 368-byte block leaves 6 spare, and a new field has to be added to
    // the size rule as well.
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(result->nodeFlagCopies.get() + 3) - base,
              24 + 64 * 3 + 64 * 2 + 4 * 3 + 2 * 3);
    EXPECT_LE(24 + 64 * 3 + 64 * 2 + 4 * 3 + 2 * 3, KaPoseResultGetSize(model));
    KaFree(result);
    model->Release();
}

// The blend entries kept for other callers: each reports (3, 119) and blends from given poses
// towards a motion's, matching the two-motion blends with the rest pose as the first.
TEST_F(KaModelTest, BlendEntriesFromGivenPoses) {
    KaModel* model = Cube();
    XwImage motionImage(testsupport::MakeNodeMotion());
    auto* motion = new KaMotion(motionImage.data(), size_t(motionImage.size()));
    ASSERT_EQ(motion->GetReadiness(), KA_CONTAINER_USABLE);
    // Pose blocks live in the arena (the layer's general heap), as the objects' do.
    auto* rest = static_cast<KaPoseArray*>(KaAlloc(KaPoseArrayGetSize(model)));
    auto* out = static_cast<KaPoseArray*>(KaAlloc(KaPoseArrayGetSize(model)));
    auto* want = static_cast<KaPoseArray*>(KaAlloc(KaPoseArrayGetSize(model)));
    auto* result = static_cast<KaPoseResult*>(KaAlloc(KaPoseResultGetSize(model)));
    auto* expected = static_cast<KaPoseResult*>(KaAlloc(KaPoseResultGetSize(model)));
    ASSERT_TRUE(rest && out && want && result && expected);
    // The poses' pad words are written by nothing: zeroed, so whole poses compare.
    for (void* b : {static_cast<void*>(rest), static_cast<void*>(out), static_cast<void*>(want)})
        std::memset(b, 0, size_t(KaPoseArrayGetSize(model)));
    // Must follow the zeroing, which would wipe out what the init writes.
    for (KaPoseArray* a : {rest, out, want}) KaPoseArrayInit(a, model);
    KaPoseResultInit(result, model);
    KaPoseResultInit(expected, model);
    KaPoseArrayFromRest(rest, model);
    // The comparisons cover just the pose and matrix data of the three nodes, not the start of
    // each block.
    const size_t poseBytes = 3 * sizeof(XwNodePose), matrixBytes = 3 * sizeof(XwMatrix);

    // Both ends of the range and one value between them, so a blend with its two sides swapped
    // would show.
    for (const float weight : {0.0f, 0.25f, 1.0f}) {
        SCOPED_TRACE(weight);
        // A new recorder in each pass, so the report found below belongs to this pass and is not
        // left over from an earlier one.
        testsupport::ReportRecorder reports;
        EXPECT_EQ(KaPoseArrayBlendMotion(out, rest, model, motion, 15.0f, weight), 1);
        EXPECT_TRUE(reports.Has(3, 119));
        // A null first motion stands for the rest pose, which makes this the same blend as the one
        // from the given rest poses.
        KaPoseArrayFromBlend(want, model, nullptr, 0.0f, motion, 15.0f, weight);
        EXPECT_EQ(std::memcmp(out->poses.get(), want->poses.get(), poseBytes), 0);

        // Goes from poses to matrices in one call. The expected result takes the two steps
        // separately, from the blended poses in want.
        EXPECT_EQ(KaPoseResultBlendPoses(result, model, rest, motion, 15.0f, weight), 1);
        KaPoseResultFromPoses(expected, model, want, nullptr);
        EXPECT_EQ(std::memcmp(result->nodeMatrices.get(), expected->nodeMatrices.get(), matrixBytes), 0);
    }
    // Weight 1 keeps the given poses; 0 takes the motion's.
    KaPoseArrayBlendMotion(out, rest, model, motion, 15.0f, 1.0f);
    EXPECT_EQ(std::memcmp(out->poses.get(), rest->poses.get(), poseBytes), 0);
    KaPoseArrayFromMotion(want, model, motion, 15.0f);
    KaPoseArrayBlendMotion(out, rest, model, motion, 15.0f, 0.0f);
    EXPECT_EQ(std::memcmp(out->poses.get(), want->poses.get(), poseBytes), 0);
    // Without this check, a motion that leaves the cube at rest would make the comparisons at
    // weight 0 and weight 1 indistinguishable.
    EXPECT_NE(std::memcmp(want->poses.get(), rest->poses.get(), poseBytes), 0) << "the motion moves a node";

    testsupport::ReportRecorder reports;
    // The result points into the block itself, so it lives as long as the block. Valid indices are
    // 0 to 2, and both neighbours outside give null.
    EXPECT_EQ(KaPoseResultGetMatrix(result, 2), result->nodeMatrices.get() + 2);
    EXPECT_TRUE(reports.Has(3, 119));
    EXPECT_EQ(KaPoseResultGetMatrix(result, 3), nullptr);
    EXPECT_EQ(KaPoseResultGetMatrix(result, -1), nullptr);
    for (void* b : {static_cast<void*>(rest), static_cast<void*>(out), static_cast<void*>(want),
                    static_cast<void*>(result), static_cast<void*>(expected)})
        KaFree(b);
    motion->Release();
    model->Release();
}

}  // namespace

namespace {

// Each row but the first breaks one limit of the skinning data. The refusal has to come when the
// model is built, so that a draw does not have to check these indices.
TEST_F(KaModelTest, SkinnedTablesBeyondTheWorkBuffersRefuseTheModel) {
    testsupport::SkinnedModelOptions o;
    o.vertices = {{{1, 0, 0}, {1, 0, 0}, {0, 1, 0, 0}, {0, 0, 1}}};
    // The palette has two entries, so table value 2 is too large. The table {0, 1} allows index
    // bytes 0 and 1, so byte 2 is too large, while the sound row uses 1, the last valid one. The
    // last row has no index bytes at all and is refused for its five table entries.
    const struct {
        const char* name;
        std::vector<uint32_t> table;
        bool indices;
        uint8_t indexByte;
        bool ready;
    } cases[] = {
        {"sound", {0, 1}, true, 1, true},
        {"entry beyond the palette", {0, 2}, true, 0, false},
        {"index byte beyond the table", {0, 1}, true, 2, false},
        {"five entries without indices", {0, 1, 0, 1, 0}, false, 0, false},
    };
    for (const auto& c : cases) {
        // The options are shared by the rows, so all three fields are set anew in each pass and
        // nothing carries over.
        o.table = c.table;
        o.blendIndices = c.indices;
        o.vertices[0].indices[1] = c.indexByte;
        XwImage image(testsupport::MakeSkinnedModel(o));
        auto* model = new KaModel(image.data(), size_t(image.size()), 0);
        EXPECT_EQ(model->GetReadiness() == KA_CONTAINER_USABLE, c.ready) << c.name;
        auto* object = new KaObject3D(model);
        // Holds for the sound model as well as for the refused ones.
        EXPECT_EQ(object->GetDrawBlock().instance, nullptr) << "a 3D object never makes an instance";
        object->Release();
        model->Release();
        KaObjectManagerFrame();
        KaObjectManagerFrame();
    }
}

TEST_F(KaModelTest, PrivateCopyDrawsItsOwnObject) {
    KaModel* model = Cube();
    auto* copy = new KaModel(model);
    ASSERT_EQ(copy->GetReadiness(), KA_CONTAINER_USABLE);
    EXPECT_NE(copy->GetObject(), model->GetObject());
    EXPECT_EQ(copy->GetObject()->m_NodeCount, 3);
    // The copy needs a list of its own, since the source's list goes away with the source.
    EXPECT_NE(copy->GetWrapper()->textureList, model->GetWrapper()->textureList);
    EXPECT_EQ(copy->GetWrapper()->textureList->m_Entries.get()[0].m_User1, 0x11u);
    // Changing the copy leaves the source alone.
    copy->GetObject()->m_Nodes.get()[1].m_Translation[0] = 9.0f;
    EXPECT_FLOAT_EQ(model->GetObject()->m_Nodes.get()[1].m_Translation[0], 2.0f);
    // The cast picks the constructor that copies a model. A null source gives a model that is not
    // usable, and it still has to be released.
    auto* empty = new KaModel(static_cast<KaModel*>(nullptr));
    EXPECT_NE(empty->GetReadiness(), KA_CONTAINER_USABLE);
    empty->Release();
    copy->Release();
    model->Release();
}

}  // namespace
