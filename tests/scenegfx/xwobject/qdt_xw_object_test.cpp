/*
 * Builds small effect scenes in memory, makes a drawable node from each and checks how it takes
 * its settings, textures, motions and copy records from the node data. NodeLayout describes a
 * scene, NodeOf, WriteBlocks and Resources turn it into data, and the fixture's Make joins them
 * and constructs the node. A test then changes the node's essences, calls Update to pass their
 * state to the drawable, and calls Draw, whose effect is read from draw logs. The scenes must
 * outlive the nodes, which use records in the scene data directly.
 */
#include "scenegfx/xwobject/qdt_xw_object.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "effect/core/draw/esc_texture.h"
#include "effect/core/input/qmx_input_backend.h"
#include "effect/core/draw/qm_texture_list.h"
#include "effect/core/essence/esc_material.h"
#include "effect/core/model/esc_motion.h"
#include "effect/core/model/qm_model.h"
#include "effect/core/model/qm_object_g20.h"
#include "effect/core/qmx_qdt_data_control.h"
#include "effect/core/qmx_vector.h"
#include "scenegfx/math/ka_matrix_pre.h"
#include "scenegfx/xwobject/xw_multi_draw_param.h"
#include "scenegfx/xwobject/xw_multi_object_data.h"
#include "support/effect/log_capture.h"
#include "platform/dinput/dinput_dik.h"
#include "platform/dinput/input_hub.h"
#include "platform/win32/window_metrics.h"
#include "xw/math/xw_matrix.h"
#include "xw_object_fixture.h"

namespace xwnodetest {

using namespace xwobjtest;
using testsupport::ChunkBody;
using testsupport::FloatWord;
using testsupport::SceneNode;

// What a node data set holds; the defaults make a node that builds.
struct NodeLayout {
    // One essence is made per number, in this order. The set is complete for a node, and a test
    // removes a number to see whether the node can do without it.
    std::vector<uint32_t> essenceTypes = {200, 300, 101, 400, 401, 402};
    bool modelItem = true;
    // These names have to match the names in the model exactly, upper and lower case included.
    // Their order need not be the model's.
    std::vector<std::string> textureFiles = {"a.dds", "b.dds"};
    int32_t copyMode = 1;
    int32_t worldFlag = 0;
    int32_t thirdPass = 0;
    int32_t depthOverride = 0;
    float depthScale = 0.0f;
    float depthOffset = 0.0f;
    uint32_t nodeFlags = 0;
    uint32_t cullMode = 4;
    bool typeData = true;
    int32_t copyCount = 2;      // records in the node data
    // Kept apart from copyCount so that the node data can claim more records than are written.
    int32_t recordsWritten = 2;
    bool table = false;         // essence 1007 with the rows below
    int32_t tableCount = 3;
    bool nodeMotion = false;    // the animated node motion as the first 400 item
};

// NodeOf refers to these by position: 0 is the model, the textures follow from 1, then come the
// two motions. With two textures the motions are 3 and 4, so a new resource belongs at the end.
std::vector<testsupport::SceneResource> Resources(const NodeLayout& layout) {
    std::vector<testsupport::SceneResource> r = {{"cube", "cube.zxo", NamedTextureCube()}};
    for (const std::string& file : layout.textureFiles) r.push_back({file, file, SmallDds()});
    r.push_back({"rep", "rep.zxm", layout.nodeMotion ? testsupport::MakeNodeMotion() : BareMotion(kRepeatWord, 10.0f)});
    r.push_back({"once", "once.zxm", BareMotion(kOnceWord, 10.0f)});
    return r;
}

SceneNode NodeOf(const NodeLayout& layout) {
    SceneNode node;
    node.type = 2000;
    node.base.flags = layout.nodeFlags;
    const uint32_t textures = uint32_t(layout.textureFiles.size());
    for (const uint32_t type : layout.essenceTypes) {
        testsupport::SceneEssence e{type, {}, ""};
        if (type == 200 && layout.modelItem) e.items = {{0, 1}};
        if (type == 300) {
            // Item i points at resource 1 + i, since the model takes position 0.
            for (uint32_t i = 0; i < textures; ++i) e.items.push_back({1 + i, int32_t(2 + i)});
            e.parameters = "tex";
        }
        if (type == 101) e.parameters = "mat";
        // The motions come after the textures, so their positions move with the number of texture
        // files.
        if (type == 400) e.items = {{1 + textures, 10}, {2 + textures, 11}};
        node.essences.push_back(e);
    }
    // Appended on its own and not listed in essenceTypes, so the layout's switch alone decides
    // whether the table is present.
    if (layout.table) node.essences.push_back({1007, {}, "table"});
    if (layout.typeData) {
        // Ten parameter words: the copy count at 0, the world flag at 3, the copy mode at 4, the
        // third pass at 6, and the depth override with its scale and offset at 7 to 9. Word 1 is
        // filled below with the pointer to the copy records.
        node.typeData = {uint32_t(layout.copyCount), 0, 0, uint32_t(layout.worldFlag), uint32_t(layout.copyMode), 0,
                         uint32_t(layout.thirdPass), uint32_t(layout.depthOverride), FloatWord(layout.depthScale),
                         FloatWord(layout.depthOffset)};
        node.typePointers = {{1, "copies"}};
    }
    return node;
}

// Writes the blocks that the labels in NodeOf refer to. They are all written whether or not the
// layout uses them.
void WriteBlocks(const NodeLayout& layout, ChunkBody& b) {
    b.Label("mat");
    b.Word(0xFF808080u);
    b.Label("tex");
    for (int i = 0; i < 13; ++i) b.Word(0);
    b.Label("copies");
    for (int32_t i = 0; i < layout.recordsWritten; ++i) {
        xwMultiDrawParam p;
        p.position[0] = float(i);
        for (float& s : p.scale) s = 1.0f;
        // Alternates between the two motions, and copy i starts at frame i, so the copies can be
        // told apart.
        p.motionIndex = i % 2;
        p.speed = 1.0f;
        p.startFrame = float(i);
        b.Bytes(&p, sizeof(p));
    }
    b.Label("table");
    b.Word(uint32_t(layout.tableCount));
    b.Pointer("rows");
    b.Label("rows");
    // Three rows are written whatever tableCount says, so a larger or negative count is a false
    // claim the node has to notice.
    for (int32_t i = 0; i < 3; ++i) {
        // Thirteen floats make a row. The values 1.9 for the motion index and 0.5 for the order
        // flag of row 1 are fractions on purpose, because the two are turned into integers in
        // different ways.
        const float row[13] = {float(i), 0, 0, 0, 0, 0, 1, 1, 1, 1.9f, 2.0f, 4.0f, i == 1 ? 0.5f : 0.0f};
        for (const float v : row) b.Float(v);
    }
}

class XwObjectNodeTest : public XwObjectTest {
protected:
    // Builds a scene from the layout, keeps it for the length of the test, writes the cull mode
    // into the node record and constructs the node. The pointer returned belongs to the fixture.
    QdtXWObject* Make(const NodeLayout& layout) {
        m_Scenes.push_back(std::make_unique<testsupport::EssenceScene>(
            NodeOf(layout), [&](ChunkBody& b) { WriteBlocks(layout, b); }, Resources(layout)));
        EXPECT_FALSE(m_Scenes.back()->Control()->IsFailed());
        // The word after the flags is not written by the scene writer.
        const_cast<QmxNodeRecord*>(reinterpret_cast<const QmxNodeRecord*>(m_Scenes.back()->Control()->GetNode(0)))
            ->word0c = layout.cullMode;
        // Comes after the cull mode is written, because the node is constructed from that record
        // here.
        return Keep(m_Scenes.back()->Control());
    }
    // Also used for scenes the fixture does not own; the caller then has to clear the nodes before
    // such a scene goes away.
    QdtXWObject* Keep(QmxQdtDataControl* control) {
        const auto* record = reinterpret_cast<const QmxNodeRecord*>(control->GetNode(0));
        m_Nodes.emplace_back(new QdtXWObject(nullptr, control, record, nullptr));
        return m_Nodes.back().get();
    }
    void TearDown() override {
        // The nodes point into scene data, so they are destroyed before the base class takes down
        // what it holds.
        m_Nodes.clear();
        XwObjectTest::TearDown();
    }
    std::vector<std::unique_ptr<QdtXWObject>> m_Nodes;
};

TEST_F(XwObjectNodeTest, EachMissingBlockEssenceOrItemFailsTheNodeAndEssence402IsOptional) {
    struct Case {
        const char* name;
        std::function<void(NodeLayout&)> change;
        bool failed;
    };
    // Returns a change that removes one essence type from the layout.
    auto without = [](uint32_t type) {
        return [type](NodeLayout& s) { std::erase(s.essenceTypes, type); };
    };
    // "B.dds" fails because names are compared with case, while having no texture items at all is
    // accepted. The counts fail when negative or when they reach past the data: 0x10000 records
    // are claimed where two are written. With copy mode 0 the count is not looked at, so even -1
    // passes.
    const Case cases[] = {
        {"complete", [](NodeLayout&) {}, false},
        {"no 402", without(402), false},
        {"no parameter block", [](NodeLayout& s) { s.typeData = false; }, true},
        {"no 200", without(200), true},
        {"no 300", without(300), true},
        {"no 101", without(101), true},
        {"no 400", without(400), true},
        {"no 401", without(401), true},
        {"no model item", [](NodeLayout& s) { s.modelItem = false; }, true},
        {"a texture name without a match", [](NodeLayout& s) { s.textureFiles = {"a.dds", "B.dds"}; }, true},
        {"no texture items: no list to order", [](NodeLayout& s) { s.textureFiles = {}; }, false},
        {"negative copy count", [](NodeLayout& s) { s.copyCount = -1; }, true},
        {"records past the data", [](NodeLayout& s) { s.copyCount = 0x10000; }, true},
        {"negative table rows", [](NodeLayout& s) { s.table = true, s.tableCount = -2; }, true},
        {"table rows past the data", [](NodeLayout& s) { s.table = true, s.tableCount = 0x100000; }, true},
        {"copy mode 0 ignores the records", [](NodeLayout& s) { s.copyMode = 0, s.copyCount = -1; }, false},
    };
    testsupport::LogCapture log;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NodeLayout layout;
        c.change(layout);
        QdtXWObject* node = Make(layout);
        EXPECT_EQ(node->IsFailed(), c.failed);
        EXPECT_EQ(node->GetType(), 2000u);
        EXPECT_STREQ(node->GetName(), "XW Object");
        // Runs for the failed nodes as well: Update and Draw have to be harmless on them, and null
        // arguments have to be accepted.
        node->Update(nullptr);
        node->Draw(nullptr, nullptr, 1);
    }
}

TEST_F(XwObjectNodeTest, AFailedDrawableFailsTheNode) {
    QmxDestroyDataTransfer();  // no matrix stack for the drawable
    QmxCreateDataTransfer();
    EXPECT_TRUE(Make({})->IsFailed());
}

// The model names b.dds first and a.dds second, while the items come as a.dds and b.dds. The
// ordered list has to follow the model, so its entry 0 is the texture of item 1.
TEST_F(XwObjectNodeTest, TheOrderedTextureListFollowsTheModelsNames) {
    QdtXWObject* node = Make({});
    ASSERT_FALSE(node->IsFailed());
    QmTextureList* ordered = node->GetOrderedTextures();
    ASSERT_NE(ordered, nullptr);
    ASSERT_EQ(ordered->GetCount(), 2u);
    auto* texture = static_cast<EscTexture*>(node->FindEssence(QMX_ESSENCE_TEXTURE, 0));
    auto itemTexture = [&](int32_t item) { return static_cast<QmTextureList*>(texture->GetItemData(item))->GetItem(0); };
    EXPECT_STREQ(ordered->GetItemName(0), "b.dds");
    EXPECT_EQ(ordered->GetItem(0), itemTexture(1));
    EXPECT_STREQ(ordered->GetItemName(1), "a.dds");
    EXPECT_EQ(ordered->GetItem(1), itemTexture(0));
    EXPECT_NE(itemTexture(0), itemTexture(1));
    EXPECT_EQ(texture->GetOffsetCount(), 2u) << "one zeroed pair per model texture";
}

TEST_F(XwObjectNodeTest, TheDrawableIsSetUpFromTheParameterWordsAndNodeFlags) {
    struct Case {
        const char* name;
        uint32_t nodeFlags;
        int32_t worldFlag, thirdPass, depthOverride;
        uint32_t options;
        uint8_t passMask;
        int32_t world;
    };
    // The options are bits: 1 and 2 are on by default, node flag 0x20 takes away 1, 0x10 takes
    // away 2, and the third pass adds 4. With both node flags and the third pass only 0x4 is left.
    // The world flag is reduced to 0 or 1, and just a positive value gives 1: 2 becomes 1 and -1
    // becomes 0.
    const Case cases[] = {
        {"defaults", 0, 0, 0, 0, 0x3, 2, 0},
        {"depth override", 0, 1, 1, 1, 0x7, 18, 1},
        {"flag 0x10 keeps option 2 off", 0x10, 2, 0, 0, 0x1, 2, 1},
        {"flag 0x20 keeps option 1 off", 0x20, -1, 0, 0, 0x2, 2, 0},
        {"both", 0x30, 0, 1, 1, 0x4, 18, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NodeLayout layout;
        layout.nodeFlags = c.nodeFlags;
        layout.worldFlag = c.worldFlag;
        layout.thirdPass = c.thirdPass;
        layout.depthOverride = c.depthOverride;
        // Set in each case, also where the override is off, to show that the values are then
        // ignored in favour of 1.0006 and -0.0006.
        layout.depthScale = 1.25f;
        layout.depthOffset = -0.5f;
        QdtXWObject* node = Make(layout);
        ASSERT_FALSE(node->IsFailed());
        QmObjectG20Base* object = node->GetObject();
        EXPECT_EQ(object->GetOptions(), c.options);
        EXPECT_EQ(node->GetPassMask(), c.passMask);
        EXPECT_EQ(object->GetWorldFlag(), c.world);
        EXPECT_EQ(object->GetNodeFlags(), c.nodeFlags);
        EXPECT_EQ(object->GetCullMode(), 4);
        EXPECT_EQ(object->GetShadowScale(), c.depthOverride ? 1.25f : 1.0006f);
        EXPECT_EQ(object->GetShadowBias(), c.depthOverride ? -0.5f : -0.0006f);
    }
}

TEST_F(XwObjectNodeTest, CopyRecordsComeFromTheTableOrTheParameterWords) {
    NodeLayout fromWords;
    QdtXWObject* words = Make(fromWords);
    ASSERT_FALSE(words->IsFailed());
    // Two records and no table, so the count comes from the parameter words.
    EXPECT_EQ(words->GetMultiObject().GetCount(), 2u);
    EXPECT_EQ(words->GetMultiObject().GetParams(), reinterpret_cast<const xwMultiDrawParam*>(
                                                       words->GetParams()->copies.get()))
        << "node-data records are used in place";
    // The second record was written with start frame 1, and the copy set begins there.
    EXPECT_EQ(words->GetMultiObject().GetFrame(1), 1.0f);

    NodeLayout fromTable;
    // The node data still holds its two records, so a count of three below shows that the table
    // takes precedence.
    fromTable.table = true;
    QdtXWObject* table = Make(fromTable);
    ASSERT_FALSE(table->IsFailed());
    const xwMultiObjectData* data = table->GetMultiObjectData();
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->GetCount(), 3u);
    EXPECT_EQ(table->GetMultiObject().GetParams(), data->GetParams());
    const xwMultiDrawParam& row1 = data->GetParams()[1];
    EXPECT_EQ(row1.position[0], 1.0f);
    EXPECT_EQ(row1.scale[2], 1.0f);
    EXPECT_EQ(row1.motionIndex, 1) << "1.9 truncated";
    EXPECT_EQ(row1.speed, 2.0f);
    EXPECT_EQ(row1.startFrame, 4.0f);
    // Row 1 holds 0.5, which truncation would turn into 0; the flag is set for a value other than
    // zero.
    EXPECT_EQ(row1.orderFlag, 1);
    EXPECT_EQ(data->GetParams()[0].orderFlag, 0);
}

TEST_F(XwObjectNodeTest, CopyModesChooseWhatIsDrawn) {
    struct Case {
        int32_t mode;
        uint32_t copies;
        size_t copyDraws;
        int32_t skipMeshes;
    };
    // Mode 0 draws the model alone, mode 1 the model and its copies, and mode 2 the copies alone,
    // with the drawable told to skip its meshes. The two copies go out in a single copy draw.
    for (const Case& c : {Case{0, 0, 0, 0}, Case{1, 2, 1, 0}, Case{2, 2, 1, 1}}) {
        SCOPED_TRACE(c.mode);
        NodeLayout layout;
        layout.copyMode = c.mode;
        QdtXWObject* node = Make(layout);
        ASSERT_FALSE(node->IsFailed());
        EXPECT_EQ(node->GetMultiObject().GetCount(), c.copies);
        // The log is shared by the rounds, so it is emptied before each draw that gets counted.
        g_Draws.clear();
        node->Update(nullptr);
        LogDrawsOnDevice();
        node->Draw(nullptr, nullptr, 2);
        EXPECT_EQ(g_Draws.size(), c.copyDraws);
        EXPECT_EQ(DeviceDraws() > 0, c.mode != 2) << "the model at the node";
        EXPECT_EQ(node->GetObject()->GetSkipMeshes(), c.skipMeshes);
        if (c.copyDraws == 1) {
            EXPECT_EQ(g_Draws[0].mask, 0x302u);
            EXPECT_EQ(g_Draws[0].drawMode, node->GetObject()->GetPassFlags());
            EXPECT_EQ(g_Draws[0].drawOptions, node->GetObject()->GetPassFlags2());
            // The copies use the morphed work object when there is one and the plain model
            // otherwise.
            EXPECT_EQ(g_Draws[0].object, node->GetObject()->GetMorphWork() != nullptr
                                             ? node->GetObject()->GetMorphWork()
                                             : node->GetMultiObject().GetModel());
        }
    }
}

TEST_F(XwObjectNodeTest, CopiesTakeTheViewMatrixUnlessWordThreeIsSet) {
    QmxMatrix* view = g_QmxEnv->GetViewMatrix();
    MatrixSetIdentity(&view->m[0][0]);
    // Moves the view 100 along z, so a matrix that includes the view differs from one that does
    // not by exactly that amount.
    view->m[3][2] = 100.0f;
    float z[2] = {};
    for (int32_t world = 0; world < 2; ++world) {
        NodeLayout layout;
        layout.worldFlag = world;
        QdtXWObject* node = Make(layout);
        ASSERT_FALSE(node->IsFailed());
        g_Draws.clear();
        node->Update(nullptr);
        node->Draw(nullptr, nullptr, 1);
        ASSERT_EQ(g_Draws.size(), 1u);
        // Element 14 of the flat matrix is row 3, column 2, the z translation.
        z[world] = g_Draws[0].firstEntries[0].m[14];
    }
    EXPECT_NEAR(z[0] - z[1], 100.0f, 1e-3f);
}

TEST_F(XwObjectNodeTest, AFailedCopySetStillDrawsTheModel) {
    // More copies than the runtime heap has room for: the copy set's buffers run out.
    NodeLayout layout;
    // Both numbers are raised together, so the records really are in the data and the node itself
    // builds. What fails is the copy set's memory, and that must not fail the node.
    layout.copyCount = 100000;
    layout.recordsWritten = 100000;
    QdtXWObject* node = Make(layout);
    ASSERT_FALSE(node->IsFailed());
    ASSERT_TRUE(node->GetMultiObject().IsFailed());
    LogDrawsOnDevice();
    node->Update(nullptr);
    node->Draw(nullptr, nullptr, 1);
    EXPECT_GT(DeviceDraws(), 0) << "the model at the node";
    EXPECT_TRUE(g_Draws.empty()) << "no copies";
}

TEST_F(XwObjectNodeTest, UpdateHandsTheEffectStateToTheDrawable) {
    QdtXWObject* node = Make({});
    ASSERT_FALSE(node->IsFailed());
    auto* motion = static_cast<EscMotion*>(node->FindEssence(EscMotion::kTypeId, 0));
    auto* morph = static_cast<EscMotion*>(node->FindEssence(EscMorphMotion::kTypeId, 0));
    auto* material = static_cast<EscMotion*>(node->FindEssence(EscMaterialMotion::kTypeId, 0));
    auto* colour = static_cast<EscMaterial*>(node->FindEssence(EscMaterial::kTypeId, 0));
    auto* texture = static_cast<EscTexture*>(node->FindEssence(QMX_ESSENCE_TEXTURE, 0));
    QmObjectG20Base* object = node->GetObject();

    // A first update without changes gives the baseline: the colour override stays off until the
    // material's colour is set.
    node->Update(nullptr);
    EXPECT_EQ(object->GetColourOverride(), 0) << "an unchanged material";

    motion->Select(1, -1);
    // The three motions get different frames, so a mix-up between them would show in the checks
    // below.
    motion->SetFrame(3.5f);
    morph->SetFrame(1.5f);
    material->SetFrame(2.5f);
    colour->SetColor(0x80112233u);
    // The last argument is the texture index. The pair has to arrive at index 1 of the two value
    // arrays, 0.25 in A and 0.75 in B.
    texture->SetUvOffset(0.25f, 0.75f, 1);
    // The essences hold the new state until this call; only then does the drawable see it.
    node->Update(nullptr);
    EXPECT_EQ(static_cast<void*>(object->GetMotion()), motion->GetMotion());
    EXPECT_EQ(object->GetMotionFrame(), 3.5f);
    EXPECT_EQ(object->GetMorphFrame(), 1.5f);
    EXPECT_EQ(object->GetMaterialFrame(), 2.5f);
    EXPECT_EQ(object->GetColourOverride(), 1);
    EXPECT_EQ(object->GetColour(), 0x80112233u);
    EXPECT_EQ(object->GetPerTextureValues(), 1);
    EXPECT_EQ(object->GetValuesA()[1], 0.25f);
    EXPECT_EQ(object->GetValuesB()[1], 0.75f);
}

TEST_F(XwObjectNodeTest, PartsFollowTheAnimatedModelAndAFailedNodeAnswersIdentity) {
    NodeLayout layout;
    // Swaps the first motion for one that moves the model's nodes; with the bare one the part
    // would have nothing to follow.
    layout.nodeMotion = true;
    QdtXWObject* node = Make(layout);
    ASSERT_FALSE(node->IsFailed());
    auto* motion = static_cast<EscMotion*>(node->FindEssence(EscMotion::kTypeId, 0));
    QmxMatrix parent{};
    MatrixSetIdentity(&parent.m[0][0]);
    parent.m[3][0] = 5.0f;

    QmxMatrix at0{}, at15{};
    motion->SetFrame(0.0f);
    // The part's matrix depends on the pose, so the new frame has to pass through Update before it
    // is asked for.
    node->Update(nullptr);
    ASSERT_EQ(node->GetPartWorldMatrix(&at0, &parent, 1), 1);
    motion->SetFrame(15.0f);
    node->Update(nullptr);
    ASSERT_EQ(node->GetPartWorldMatrix(&at15, &parent, 1), 1);
    EXPECT_NE(std::memcmp(&at0, &at15, sizeof(QmxMatrix)), 0) << "the part moves with the motion";
    QmxMatrix direct{};
    ASSERT_EQ(node->GetObject()->GetNodeWorldMatrix(&direct, &parent, 1), 1);
    // The node's answer is the one its drawable gives for the same part and parent.
    EXPECT_EQ(std::memcmp(&direct, &at15, sizeof(QmxMatrix)), 0);
    QmxMatrix plain{};
    EXPECT_EQ(node->GetPartWorldMatrix(&plain, nullptr, 1), 1);

    QmxMatrix out{};
    // GetPartMatrix answers 0 even on a node that works, with or without a parent; a caller who
    // needs the part's place uses GetPartWorldMatrix.
    EXPECT_EQ(node->GetPartMatrix(&out, &parent, 1), 0);
    EXPECT_EQ(node->GetPartMatrix(&out, nullptr, 1), 0);

    NodeLayout broken;
    broken.typeData = false;
    QdtXWObject* failed = Make(broken);
    ASSERT_TRUE(failed->IsFailed());
    for (int which = 0; which < 2; ++which) {
        QmxMatrix m{};
        // Fills the matrix with a pattern first, so the identity found afterwards must have been
        // written by the failed call and was not there before.
        std::memset(&m, 0x7F, sizeof(m));
        const int32_t answer = which == 0 ? failed->GetPartMatrix(&m, &parent, 1) : failed->GetPartWorldMatrix(&m, &parent, 1);
        EXPECT_EQ(answer, 0);
        QmxMatrix identity{};
        MatrixSetIdentity(&identity.m[0][0]);
        EXPECT_EQ(std::memcmp(&m, &identity, sizeof(m)), 0);
    }
}

// Debug mode (node-data flag bit 31) with a depth override of the given scale and offset.
NodeLayout DebugLayout(float scale, float offset) {
    NodeLayout layout;
    layout.nodeFlags = 0x80000000u;
    layout.depthOverride = 1;
    layout.depthScale = scale;
    layout.depthOffset = offset;
    return layout;
}

TEST_F(XwObjectNodeTest, DebugModeWithoutAKeyboardKeepsTheDepthValues) {
    // The scale and offset differ from the defaults 1.0006 and -0.0006, so keeping them can be
    // told from a reset.
    QdtXWObject* node = Make(DebugLayout(2.0f, 0.5f));
    ASSERT_FALSE(node->IsFailed());
    EXPECT_EQ(node->IsDebugEnabled(), 1u);
    node->Update(nullptr);
    node->Draw(nullptr, nullptr, 1);
    EXPECT_EQ(node->GetObject()->GetShadowScale(), 2.0f);
    EXPECT_EQ(node->GetObject()->GetShadowBias(), 0.5f);
    EXPECT_EQ(Make({})->IsDebugEnabled(), 0u);
}

TEST_F(XwObjectNodeTest, DebugKeysStepTheDepthOffsetAndScale) {
    // A made-up handle, not a real window. It has to be the same one for the foreground note and
    // for the input setup.
    HWND window = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x6420));
    // Scripted input and the keyboard are in place before the input devices are initialised, so
    // that the setup finds them.
    dinput::UseScriptedInput(true);
    dinput::InputHub& hub = dinput::Hub();
    hub.Reset();
    const uint32_t keyboard = hub.AddDevice(dinput::DeviceKind::Keyboard, "keyboard");
    win32::NoteForegroundWindow(window);
    ASSERT_EQ(QmxInputDevicesInit(window), 1);
    QdtXWObject* node = Make(DebugLayout(1.0f, 0.0f));
    ASSERT_FALSE(node->IsFailed());
    struct Step {
        uint8_t key;
        float offset, scale;
    };
    // The steps add up from row to row. Up and down change the offset by 1e-4, right and left the
    // scale by the same amount, so up, up, down leaves 1e-4. The last row presses nothing and must
    // change nothing.
    const Step steps[] = {{DIK_UP, 1e-4f, 1.0f}, {DIK_UP, 2e-4f, 1.0f}, {DIK_DOWN, 1e-4f, 1.0f},
                          {DIK_RIGHT, 1e-4f, 1.0001f}, {DIK_LEFT, 1e-4f, 1.0f}, {0, 1e-4f, 1.0f}};
    for (const Step& step : steps) {
        SCOPED_TRACE(int(step.key));
        if (step.key != 0) hub.SetKey(keyboard, step.key, true);
        QmxInputDevicesUpdate();
        node->Draw(nullptr, nullptr, 1);
        // Released and updated before the next row, so that pressing up a second time counts as a
        // new press.
        if (step.key != 0) hub.SetKey(keyboard, step.key, false);
        QmxInputDevicesUpdate();
        node->Draw(nullptr, nullptr, 1);  // a held or released key is not a press
        EXPECT_NEAR(node->GetObject()->GetShadowBias(), step.offset, 1e-7f);
        EXPECT_NEAR(node->GetObject()->GetShadowScale(), step.scale, 1e-6f);
    }
    QmxInputDevicesTerm();
    hub.Reset();
    win32::NoteForegroundWindow(nullptr);
}

TEST_F(XwObjectNodeTest, ANodeInLinkModeTwoFollowsTheAnimatedPart) {
    NodeLayout layout;
    layout.nodeMotion = true;
    QdtXWObject* model = Make(layout);
    QdtXWObject* follower = Make({});
    ASSERT_FALSE(model->IsFailed());
    ASSERT_FALSE(follower->IsFailed());
    follower->SetMatrixParent(model);
    follower->SetLinkMode(2, 0, 1);
    auto* motion = static_cast<EscMotion*>(model->FindEssence(EscMotion::kTypeId, 0));
    std::vector<QmxMatrix> seen;
    for (const float frame : {0.0f, 15.0f}) {
        motion->SetFrame(frame);
        // The model is updated first, because the follower takes its place from the part's pose in
        // this frame.
        model->Update(nullptr);
        follower->Update(nullptr);
        QmxMatrix expected{};
        ASSERT_EQ(model->GetObject()->GetNodeWorldMatrix(&expected, model->GetWorldMatrix(), 1), 1);
        EXPECT_EQ(std::memcmp(follower->GetWorldMatrix(), &expected, sizeof(QmxMatrix)), 0);
        // Stores a copy, since the matrix behind the pointer changes with the next update.
        seen.push_back(*follower->GetWorldMatrix());
    }
    EXPECT_NE(std::memcmp(&seen[0], &seen[1], sizeof(QmxMatrix)), 0);
}

TEST_F(XwObjectNodeTest, DamagedNodeDataIsRefusedOrPlayedWithoutCrashing) {
    testsupport::LogCapture log;
    NodeLayout layout;
    layout.table = true;
    const std::vector<uint8_t> bytes = testsupport::NodeSceneBytes(
        NodeOf(layout), [&](ChunkBody& b) { WriteBlocks(layout, b); }, Resources(layout));
    // Damaged copies carry no labels: the blocks' places come from a labelled copy of the set.
    testsupport::EssenceScene labelled(NodeOf(layout), [&](ChunkBody& b) { WriteBlocks(layout, b); }, Resources(layout));
    // Turns a label into a byte offset from the start of the image. The offset can be used in the
    // damaged copies because they are built from the same layout.
    const auto offsetOf = [&](const char* label) { return size_t(labelled.At<uint8_t>(label) - labelled.Image()->data()); };
    const size_t copiesAt = offsetOf("copies");
    const size_t tableAt = offsetOf("table");
    int failed = 0;
    const int made = testsupport::PlayDamagedWords(
        bytes, 6464, 240,
        [&](testsupport::EssenceScene& s) {
            // Collects the words that may be damaged: the ten parameter words, 38 words of copy
            // records, and the table with its count, its row pointer and 3 x 13 floats.
            std::vector<uint32_t*> words;
            const auto* record = reinterpret_cast<const QmxNodeRecord*>(s.Control()->GetNode(0));
            auto* typeData = reinterpret_cast<uint32_t*>(record->typeData.get());
            for (int i = 0; i < 10; ++i) words.push_back(typeData + i);
            auto* copies = reinterpret_cast<uint32_t*>(s.Image()->data() + copiesAt);
            for (int i = 0; i < 38; ++i) words.push_back(copies + i);
            auto* table = reinterpret_cast<uint32_t*>(s.Image()->data() + tableAt);
            for (int i = 0; i < 2 + 39; ++i) words.push_back(table + i);
            return words;
        },
        [&](testsupport::EssenceScene& s) {
            // Damage can leave a set without nodes; such a round has nothing to play.
            if (s.Control()->GetNodeCount() == 0) return false;
            QdtXWObject* node = Keep(s.Control());
            failed += node->IsFailed() ? 1 : 0;
            for (int frame = 0; frame < 2; ++frame) {
                node->Update(nullptr);
                node->Draw(nullptr, nullptr, frame + 1);
            }
            // The scene belongs to the caller and not to the fixture, so the node is destroyed
            // before this function returns.
            m_Nodes.clear();
            return true;
        });
    // The two checks guard against an empty run: some sets have to be played, and some damage has
    // to be refused by the node.
    EXPECT_GT(made, 0);
    EXPECT_GT(failed, 0);
}

}  // namespace xwnodetest
