// Damaged scene sets holding camera, light, fog and render-texture records: each copy is refused,
// made failed or played, and never read outside its data.
#include <vector>

#include "effect/core/essence/qmx_essence_types.h"
#include "effect/scene/qdt_camera.h"
#include "effect/scene/qdt_fog.h"
#include "effect/scene/qdt_light.h"
#include "effect/scene/qdt_render_texture.h"
#include "scenegfx/xwobject/qdt_xw_object.h"
#include "env_node_fixture.h"
#include "quimbel_fixture.h"
#include "support/effect/essence_scene.h"
#include "support/effect/log_capture.h"

namespace {

using envtest::EnvNodeRecord;
using testsupport::SceneEssence;
using testsupport::SceneNode;

// Every environment node type with the essences it needs, a node the camera follows, and the
// colour blocks of the materials.
std::vector<uint8_t> EnvironmentSet() {
    // Zeroed first, so what is not set below stays 0. Eye and target both name node 7, the id
    // given to the first child in the list.
    _qdtCameraInfo camera{};
    camera.roll = 10.0f, camera.pushCamera = 1, camera.viewAngle = 400.0f, camera.nearZ = 1.0f, camera.farZ = 900.0f;
    camera.aspect = 1.0f, camera.viewportMode = 1, camera.viewport[2] = 64.0f, camera.viewport[3] = 32.0f;
    camera.aspectFromViewport = 1, camera.eyeNodeId = 7, camera.eyePart = 1, camera.targetNodeId = 7;
    camera.targetTranslationOnly = 1, camera.targetPart = -1;
    const std::vector<SceneEssence> cameraEssences = {{100, {}}, {100, {}}, {100, {}}, {600, {}}, {400, {}},
                                                      {101, {}, "colour1"}};
    const std::vector<SceneEssence> colours = {{101, {}, "colour1"}, {101, {}, "colour2"}, {100, {}}, {100, {}}, {100, {}}};
    // The order here is the order in which TheValidSetMakesEveryNode expects the types, so a
    // change needs the same change there. Cameras and lights appear with and without the debug
    // flag, and the lights differ in their settings.
    std::vector<SceneNode> children = {
        EnvNodeRecord(3, uint32_t{0}, {}, 0, 7),
        EnvNodeRecord(QMX_NODE_TYPE_CAMERA, camera, cameraEssences, QMX_NODE_FLAG_DEBUG),
        EnvNodeRecord(QMX_NODE_TYPE_CAMERA, camera, cameraEssences),
        EnvNodeRecord(QMX_NODE_TYPE_LIGHT, _qdtLightInfo{-1, 1, 1, 1.0f, 5.0f, 9.0f}, colours, QMX_NODE_FLAG_DEBUG),
        EnvNodeRecord(QMX_NODE_TYPE_LIGHT, _qdtLightInfo{1, 0, 2, 1.0f, 5.0f, 9.0f}, colours),
        EnvNodeRecord(QMX_NODE_TYPE_LIGHT, _qdtLightInfo{-1, 0, 3, 1.0f, 5.0f, 9.0f}, colours, QMX_NODE_FLAG_DEBUG),
        EnvNodeRecord(QMX_NODE_TYPE_LIGHT, _qdtLightInfo{0, 0, 0, 1.0f, 5.0f, 9.0f}, colours),
        EnvNodeRecord(QMX_NODE_TYPE_FOG, _qdtFogInfo{1, {1, 2, 3, 4}, 1, 0, 1}, {{101, {}, "colour1"}}),
        EnvNodeRecord(QMX_NODE_TYPE_RENDER_TEXTURE, _qdtRenderTextureInfo{3, 16, 16}, {}),
    };
    // Children made by their parent's core when the tree starts (top-level nodes hold no essences).
    for (SceneNode& child : children) {
        // WithCore returns a new record, so it is assigned back. The scheduled flag is then added
        // with an or, which keeps the debug flag that some children have.
        child = scenetest::WithCore(child, {});
        child.base.flags |= QMX_NODE_FLAG_SCHEDULED;
    }
    SceneNode parent = scenetest::WithCore(EnvNodeRecord(3, uint32_t{0}, {}), {});
    parent.children = children;
    const std::vector<SceneNode> nodes = {parent};
    testsupport::ChunkFileWriter writer(16);
    // A reference into the writer. The colour blocks must be added through it before
    // writer.Bytes() is called below, because the materials find them by label.
    testsupport::ChunkSpec& table = testsupport::AddNodeTable(writer, nodes);
    table.body.Label("colour1");
    table.body.Word(0xFF808080u);
    table.body.Label("colour2");
    table.body.Word(0x80102030u);
    return testsupport::MakeFils({{"nodes.pfn", writer.Bytes()},
                                  {"res.pfr", testsupport::ResourceTableFile({{"r", "r.dds", {1, 2, 3, 4}}})}});
}

// Adds to the plain scene fixture the essence types and the render texture creator, which is not
// among the built-in node types.
class EnvNodesMutationTest : public scenetest::SceneTest {
protected:
    void SetUp() override {
        scenetest::SceneTest::SetUp();
        QmxRegisterEssenceTypes();
        ASSERT_EQ(QmxQdtDispatcher::Register(&QdtRenderTexture::Create, &QdtRenderTexture::TypeId), 1);
    }
};

TEST_F(EnvNodesMutationTest, TheValidSetMakesEveryNode) {
    scenetest::BoundSet set(EnvironmentSet());
    ASSERT_FALSE(set.control->IsFailed());
    QdtRoot top;
    // The made tree hangs under top and is reached through it afterwards, so the result is just
    // tested for null.
    ASSERT_NE(top.MakeTreeChecked(set.control, 0, -1, set.image.data(), set.image.size()), nullptr);
    // The frames must run before the walk: the children are made when the tree starts and would
    // otherwise not be there to count.
    for (int f = 0; f < 3; ++f) Frame(&top);
    std::vector<uint32_t> types;
    qmx::scene::ForEachInTree(&top, [&](QmxQuimbel* node) {
        const uint32_t type = node->GetType();
        // Leaves out the nodes that merely hold the set together: the parent and the node the
        // cameras follow.
        if (type != QMX_NODE_TYPE_CAMERA && type != QMX_NODE_TYPE_LIGHT && type != QMX_NODE_TYPE_FOG &&
            type != QMX_NODE_TYPE_RENDER_TEXTURE)
            return;
        types.push_back(type);
        // Only the render texture fails here: there is no drawing device to make its target on.
        EXPECT_EQ(node->IsFailed(), type == QMX_NODE_TYPE_RENDER_TEXTURE) << node->GetName();
    });
    // Two cameras (300), four lights (400), one fog (450) and one render texture (1007), in the
    // order of the records. A missing, doubled or reordered node makes the lists differ.
    EXPECT_EQ(types, (std::vector<uint32_t>{300, 300, 400, 400, 400, 400, 450, 1007}));
}

TEST_F(EnvNodesMutationTest, DamagedSetsAreRefusedOrPlayedWithoutCrashing) {
    testsupport::LogCapture capture;
    const DamageCounts counts = PlayDamagedSets(EnvironmentSet(), 6505, 400, 3);
    // Both outcomes must occur. Without refusals the checks would not have been tried, and without
    // made sets no damaged node would have been played.
    EXPECT_GT(counts.refused, 0);
    EXPECT_GT(counts.made, 0);
}

// Uses the plain scene fixture because EnvNodesMutationTest registers the render texture itself,
// which would break the first check below.
class GameNodeCreatorsTest : public scenetest::SceneTest {};

TEST_F(GameNodeCreatorsTest, TheGameStartUpRegistersTheRenderTextureAndModelNodes) {
    // Both lookups must be empty beforehand, or finding the creators later would not prove that
    // the start-up call registered them.
    ASSERT_EQ(QmxQdtDispatcher_Lookup(QMX_NODE_TYPE_RENDER_TEXTURE), nullptr) << "not a built-in type";
    ASSERT_EQ(QmxQdtDispatcher_Lookup(QMX_NODE_TYPE_XW_OBJECT), nullptr) << "not a built-in type";
    testsupport::LogCapture capture;
    EXPECT_TRUE(QmxRegisterGameNodeCreators());
    // Compares the creator functions themselves, so another creator registered under the same type
    // number would fail here.
    EXPECT_EQ(QmxQdtDispatcher_Lookup(QMX_NODE_TYPE_RENDER_TEXTURE), &QdtRenderTexture::Create);
    EXPECT_EQ(QmxQdtDispatcher_Lookup(QMX_NODE_TYPE_XW_OBJECT), &QdtXWObject::Create);
}

}  // namespace
