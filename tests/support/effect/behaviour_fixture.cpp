/*
 * Builds small effect files in memory and plays them through the real effect system, so that
 * behaviours can be tested alone or in a running tree. MomBlock collects parameter bytes and
 * pointer labels, MomSetBytes wraps them with a two-level node tree into a file image, and
 * PlayBytes loads that image and runs one frame. Tests then look at the running node through Node,
 * Copy and Main, or create a separate behaviour with Make and drive it by Step. The image, data
 * control and tree depend on each other and are released in the reverse order of their creation.
 */
#include "support/effect/behaviour_fixture.h"

#include <cstring>

#include "effect/behaviour/qmx_momentum_types.h"
#include "effect/core/essence/qmx_essence_types.h"
#include "effect/core/qmx_camera.h"
#include "effect/core/qmx_chunk.h"
#include "effect/core/qmx_env.h"
#include "effect/core/qmx_kernel.h"
#include "effect/core/qmx_node_record.h"
#include "effect/scene/qmx_effect_system.h"
#include "effect/scene/qmx_qdt_dispatcher.h"
#include "framework/memory/arena.h"
#include "support/effect/log_capture.h"
#include "support/ui2d/seeded_mutator.h"

namespace testsupport {

namespace {

// The message callback is a plain function without a context argument, so it reaches the running
// test's list through this pointer, which is null outside a test.
std::vector<std::string>* g_MomReports = nullptr;
std::unique_ptr<LogCapture> g_MomLog;

void CollectMomReport(int32_t, const char* message) {
    if (g_MomReports != nullptr) g_MomReports->emplace_back(message);
}

}  // namespace

MomBlock& MomBlock::Int(int32_t value) {
    const auto word = static_cast<uint32_t>(value);
    // Words are stored low byte first whatever the host's order: 0x01020304 becomes 04 03 02 01.
    for (int k = 0; k < 4; ++k) m_Bytes.push_back(static_cast<uint8_t>(word >> (8 * k)));
    return *this;
}

MomBlock& MomBlock::Float(float value) {
    int32_t word;
    // The float's bit pattern is copied unchanged, so special values such as NaN or negative zero
    // can be written too.
    std::memcpy(&word, &value, sizeof word);
    return Int(word);
}

MomBlock& MomBlock::Vec(float x, float y, float z, float w) {
    return Float(x).Float(y).Float(z).Float(w);
}

MomBlock& MomBlock::Ptr(const std::string& label) {
    // Size() is taken before the placeholder word is added, so the recorded offset is that of the
    // pointer field itself.
    m_Pointers.emplace_back(Size(), label);
    return Int(0);
}

MomBlock& MomBlock::Bytes(const std::vector<uint8_t>& bytes) {
    m_Bytes.insert(m_Bytes.end(), bytes.begin(), bytes.end());
    while (m_Bytes.size() % 4 != 0) m_Bytes.push_back(0);
    return *this;
}

MomBlock& MomBlock::Text(const std::string& text) {
    m_Bytes.insert(m_Bytes.end(), text.begin(), text.end());
    // The terminator comes before the padding: "abc" fills one word, while "abcd" needs two.
    m_Bytes.push_back(0);
    while (m_Bytes.size() % 4 != 0) m_Bytes.push_back(0);
    return *this;
}

void MomBlock::WriteTo(ChunkBody& body) const {
    body.Align(4);
    body.Label(m_Label);
    const uint32_t at = body.Bytes(m_Bytes.data(), m_Bytes.size());
    for (const auto& [offset, label] : m_Pointers) {
        // The recorded offsets count from the start of the block and are shifted by where it
        // landed in the body. An empty label leaves the zero word, which makes a null pointer.
        if (!label.empty()) body.PointerAt(at + offset, label);
    }
}

SceneMomRef MomRef(uint32_t type, const std::string& label, int32_t id, int32_t hint) {
    SceneMomRef ref;
    ref.type = type;
    ref.id = id;
    ref.essenceHint = hint;
    ref.parameters = label;
    return ref;
}

// Describes a root with a single child. The child carries the essences and behaviours under test,
// and its core parameters ask for desc.copies nodes per emission.
std::vector<uint8_t> MomSetBytes(const MomSetDesc& desc) {
    SceneNode node;
    node.type = kLoggingNodeType;
    node.essences = desc.essences;
    node.base.dataId = 2;
    node.base.flags = QMX_NODE_FLAG_SCHEDULED | desc.nodeFlags;
    node.base.anchorArgument = desc.anchorArgument;
    // A core type nobody registered leaves the node without a core; its parameter record still
    // lets the root's core schedule it.
    node.base.coreType = desc.withoutCore ? 99 : 2;
    SceneCoreParams making;
    making.perEmission = desc.copies;
    node.base.coreParams = making.Words();
    node.base.lists = {SceneMomList{}};
    node.base.lists[0].refs = desc.behaviours;
    node.base.pre = desc.pre;
    node.base.post = desc.post;

    SceneNode root;
    root.type = kLoggingNodeType;
    root.base.dataId = 1;
    root.base.coreType = 4;
    root.base.coreParams = SceneCoreParams{}.SetEndMode(0).Words();
    root.children = {node};

    ChunkFileWriter writer(16);
    ChunkSpec& table = AddNodeTable(writer, {root});
    for (const MomBlock& block : desc.blocks) block.WriteTo(table.body);
    // A description without resources still gets one small entry, so the resource table is not
    // empty.
    const std::vector<SceneResource> resources =
        desc.resources.empty() ? std::vector<SceneResource>{{"r", "r.dds", {1, 2, 3, 4}}} : desc.resources;
    return MakeFils({{"nodes.pfn", writer.Bytes()}, {"res.pfr", ResourceTableFile(resources)}});
}

void BehaviourTest::SetUp() {
    ASSERT_TRUE(arena::Init());
    heap = std::make_unique<EffectHeap>(16u << 20);
    QmxEffectSystem_Start();
    ASSERT_NE(g_QmxEnv, nullptr);
    g_MomReports = &reports;
    // The report list and the log capture are connected before the types are registered, so
    // messages from registration are kept as well.
    g_QmxEnv->SetMessageCallback(CollectMomReport);
    g_MomLog = std::make_unique<LogCapture>();
    QmxRegisterEssenceTypes();
    QmxRegisterMomentumTypes();
    ASSERT_EQ(QmxRegisterNodeTypes(), 1);
    ASSERT_EQ(QmxQdtDispatcher::Register(&LoggingNode::Create, &LoggingNode::TypeId), 1);
    LoggingNode::s_Log = &log;
}

void BehaviourTest::TearDown() {
    // The tree goes first, then the control it was made from, then the image that the control
    // reads.
    top.reset();
    delete control;
    control = nullptr;
    image.reset();
    g_MomLog.reset();
    // Clearing the pointer before the system ends makes CollectMomReport drop late messages; the
    // heap is released last, after the system that was started on it.
    g_MomReports = nullptr;
    LoggingNode::s_Log = nullptr;
    QmxEffectSystem_End();
    heap.reset();
}

bool BehaviourTest::Play(const MomSetDesc& desc) {
    return PlayBytes(MomSetBytes(desc));
}

// Loads up to 300 damaged variants of a valid image and returns how many still produced a node. A
// refused load is a normal outcome here; a test can check the count to be sure that some variants
// got past loading.
int BehaviourTest::PlayDamagedCopies(const std::vector<uint8_t>& validBytes, uint32_t seed) {
    const std::string valid(validBytes.begin(), validBytes.end());
    testsupport::SeededMutator mutator(seed);
    int played = 0;
    for (int round = 0; round < 300; ++round) {
        const std::string damaged = mutator.Damage(valid, 8, 0, round % 5 == 0);
        if (damaged.size() < 32) continue;
        if (!PlayBytes(std::vector<uint8_t>(damaged.begin(), damaged.end()))) continue;
        ++played;
        Frames(4);
    }
    return played;
}

bool BehaviourTest::PlayBytes(const std::vector<uint8_t>& bytes) {
    // The previous tree and control are dropped before image is replaced, since they were built
    // over its memory. If the new control fails, top stays null and Frame does nothing.
    top.reset();
    delete control;
    image = std::make_unique<ArenaImage>(bytes);
    control = new QmxQdtDataControl(image->at<QmxChunkHeader>(0), image->size(), nullptr, 0);
    if (control->IsFailed()) return false;
    top = std::make_unique<QdtRoot>();
    if (top->MakeTreeChecked(control, 0, -1, image->data(), image->size()) == nullptr) return false;
    Frame();
    // A tree that loads but has no node after its first frame also counts as not played.
    return Node() != nullptr;
}

void BehaviourTest::Frame() {
    if (top == nullptr) return;
    QmxQuimbel::StartPass(top.get(), nullptr);
    if (LoggingNode* node = Node()) {
        // The callback is set after the start pass, on whichever node is first by then, and
        // records that node's world matrix during the update pass. Only the first copy is
        // recorded.
        node->SetOnUpdate([this](LoggingNode* n) {
            if (n->GetWorldMatrix() != nullptr) worldAfterUpdate.push_back(*n->GetWorldMatrix());
        });
    }
    QmxQuimbel::UpdatePass(top.get(), nullptr);
    QmxQuimbel::FinishPass(top.get(), nullptr);
    QmxQuimbel::SweepPass(top.get(), nullptr);
}

// The child of top is the scene's root and that root's first child is the first copy. The cast
// relies on the played scene using the logging node type, as MomSetBytes does.
LoggingNode* BehaviourTest::Node() const {
    if (top == nullptr || top->GetFirstChild() == nullptr) return nullptr;
    QmxQuimbel* tree = top->GetFirstChild();
    return static_cast<LoggingNode*>(tree->GetFirstChild());
}

LoggingNode* BehaviourTest::Copy(int32_t n) const {
    QmxQuimbel* copy = Node();
    // Copies are siblings in list order, so 0 gives the same node as Node() and a number past the
    // last gives null.
    for (int32_t k = 0; k < n && copy != nullptr; ++k) copy = copy->GetNextSibling();
    return static_cast<LoggingNode*>(copy);
}

QmxMomentum* BehaviourTest::Main(int32_t i) const {
    LoggingNode* node = Node();
    if (node == nullptr || i < 0 || i >= node->GetMainCount()) return nullptr;
    return node->GetMainList()[i].instance;
}

// Finds the i-th reference of the record's first list and calls its factory directly. The result
// is a fresh instance owned by the caller, separate from the one Main(i) returns; a missing node,
// reference or factory gives null.
MomPtr BehaviourTest::Make(int32_t i) const {
    LoggingNode* node = Node();
    if (node == nullptr || node->GetRecord() == nullptr || !node->GetRecord()->listTable) return nullptr;
    const QmxMomReference* reference = node->GetRecord()->listTable.get()[0].first.get();
    for (int32_t k = 0; k < i && reference != nullptr; ++k) reference = reference->next.get();
    if (reference == nullptr) return nullptr;
    QmxMomFactory factory = QmxFindMomentum(reference->typeId);
    if (factory == nullptr) return nullptr;
    return MomPtr(factory(node, reference, node->GetEssences(), node->GetEssenceCount()));
}

MomPtr BehaviourTest::MakeAlone(uint32_t type, const std::string& label, const std::vector<MomBlock>& blocks,
                                const std::vector<SceneEssence>& essences, int32_t hint, int32_t anchorArgument) {
    MomSetDesc desc;
    desc.anchorArgument = anchorArgument;
    desc.essences = essences;
    desc.behaviours = {MomRef(type, label, 1, hint)};
    // The huge start time keeps the scene's own copy of the behaviour out of the way, so that only
    // the instance from Make acts on the node.
    desc.behaviours[0].start = 1e9f;
    desc.blocks = blocks;
    if (!Play(desc)) return nullptr;
    return Make(0);
}

// Applies the behaviour once, outside the passes. The given world matrix is written into the node,
// and the node's matrix is read back afterwards, which shows changes made there as well as those
// in output and flag. Without a node or behaviour, the result is the identity, flag 0 and the
// world as given.
MomApplied BehaviourTest::Step(QmxMomentum* behaviour, const QmxMatrix& world) const {
    LoggingNode* node = Node();
    MomApplied applied{MomIdentity(), 0, world};
    if (node == nullptr || behaviour == nullptr) return applied;
    if (node->GetWorldMatrix() != nullptr) *node->GetWorldMatrix() = world;
    behaviour->ApplyIfValid(node, &applied.output, &applied.flag);
    if (node->GetWorldMatrix() != nullptr) applied.world = *node->GetWorldMatrix();
    return applied;
}

void BehaviourTest::PlaceCamera(const QmxVector& eye, const QmxVector& target, int32_t roll) {
    QmxCamera camera;
    camera.SetPosition(eye.x, eye.y, eye.z);
    camera.SetTarget(target.x, target.y, target.z);
    camera.SetUp(0.0f, 1.0f, 0.0f);
    camera.SetRoll(roll);
    g_QmxEnv->CopyCameraMatrices(&camera);
}

std::string BehaviourTest::Logged() const {
    std::string text = g_MomLog != nullptr ? g_MomLog->Text() : std::string();
    // Reports follow the whole log text, each with its prefix, so the order between a log line and
    // a report is not kept.
    for (const std::string& r : reports) text += "[report]" + r + "\n";
    return text;
}

}  // namespace testsupport
