// Shared set-up of the arbiter tests: arbiter data sets built from a description (a root, its
// cuts with their entries, link behaviours, behaviour lists and scripts, routes, and the data the
// entries name: plain data inside the set, inner arbiter data inside the set, or a cut-data
// file outside it), bound by an arbiter data control with a resource server; the scene test
// fixture with the essence and behaviour types registered; assembled counting scripts; and the
// runtime's input devices over scripted DirectInput.
#pragma once

#include <climits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "effect/behaviour/mom_arbiter_link.h"
#include "effect/behaviour/qmx_momentum_types.h"
#include "effect/core/essence/qmx_essence_types.h"
#include "effect/core/input/qmx_input.h"
#include "effect/core/input/qmx_input_backend.h"
#include "effect/core/qmx_qdt_arbiter_data_ctrl.h"
#include "effect/core/qmx_resource_server.h"
#include "effect/scene/qdt_arbiter.h"
#include "effect/vm/vxl_builtins.h"
#include "platform/dinput/dinput.h"
#include "platform/dinput/input_hub.h"
#include "platform/win32/cursor.h"
#include "quimbel_fixture.h"
#include "support/effect/essence_scene.h"
#include "support/effect/vxl_assembler.h"

namespace arbitertest {

using testsupport::ChunkBody;
using testsupport::SceneCoreParams;
using testsupport::SceneMomList;
using testsupport::SceneMomRef;
using testsupport::SceneNode;
using testsupport::SceneResource;

struct Entry {
    int32_t item = 0;
    int32_t start = 0;
    float offset[3] = {0, 0, 0};
    uint32_t flags = QDT_CUT_ENTRY_ENDS_WITH_CUT;
};

struct Link {
    int32_t next = -1;
    std::vector<MomArbiterCondition> conditions;
    std::vector<MomArbiterAction> actions;
};

struct Cut {
    int32_t dataId = 10;
    int32_t number = 1;
    int32_t key = -1;
    int32_t finish = 0;
    uint32_t coreFlags = 0;  // nonzero: made when the root is made, and started
    std::vector<Entry> entries = {Entry{}};
    bool withCutList = true;
    bool withTypeRecord = true;
    bool withCore = true;
    int32_t storedCount = INT32_MIN;  // else the count word written instead of the entry count
    std::vector<Link> links;
    std::vector<SceneMomList> lists;
    std::vector<uint8_t> script;       // image of the script essence
    std::vector<uint8_t> chunkScript;  // image of the chunk essence's item 0 (a resource)
};

// What item 1 of every cut list names.
enum class Second {
    Plain,  // "other.pfd": plain data inside the set
    File,   // "cutfile.pfc": a cut-data file outside the set
    Inner,  // "inner.pfa": inner arbiter data (ArbiterDef::inner) inside the set
};

struct ArbiterDef {
    int32_t routeId = -1;
    int32_t depth = 1;
    std::vector<Cut> cuts;
    // Routes of the root: (route id, allowed cut numbers).
    std::vector<std::pair<int32_t, std::vector<int32_t>>> routes;
    Second second = Second::Plain;
    std::vector<uint8_t> inner;
    std::vector<uint8_t> rootScript;
    // Behaviour lists of the logging node (data id 50) of the plain data.
    std::vector<SceneMomList> plainLists;
    // The plain data's node 50 gets a forester core and an unscheduled child record (data id 51).
    bool plainChild = false;
};

// A plain data set holding one logging node (data id 50): what an entry's sub-tree is made from.
inline std::vector<uint8_t> PlainSet(const std::vector<SceneMomList>& lists = {}, bool withChild = false) {
    SceneNode node = scenetest::Logging(50);
    node.base.lists = lists;
    if (withChild) {
        node = scenetest::WithCore(node, SceneCoreParams{});
        node.children = {scenetest::WithCore(scenetest::Logging(51), SceneCoreParams{})};
    }
    return scenetest::SceneSet({node});
}

inline void WriteImage(ChunkBody& b, const std::string& label, const std::vector<uint8_t>& image) {
    b.Label(label);
    b.Pointer(label + "_i");
    b.Align(16);
    b.Label(label + "_i");
    b.Bytes(image.data(), image.size());
    b.Align(4);
}

inline void WriteCutBlocks(ChunkBody& b, const Cut& cut, size_t c) {
    const std::string label = "cuts" + std::to_string(c);
    b.Label(label);
    b.Word(static_cast<uint32_t>(cut.storedCount != INT32_MIN ? cut.storedCount : int32_t(cut.entries.size())));
    b.Pointer(label + "_e");
    b.Label(label + "_e");
    for (const Entry& e : cut.entries) {
        b.Word(static_cast<uint32_t>(e.item));
        b.Word(static_cast<uint32_t>(e.start));
        for (float f : e.offset) b.Float(f);
        b.Word(e.flags);
    }
    for (size_t l = 0; l < cut.links.size(); ++l) {
        const Link& link = cut.links[l];
        const std::string name = "link" + std::to_string(c) + "_" + std::to_string(l);
        b.Label(name);
        b.Word(0);
        b.Word(static_cast<uint32_t>(link.next));
        b.Word(static_cast<uint32_t>(link.conditions.size()));
        b.Pointer(link.conditions.empty() ? "" : name + "_c");
        b.Word(static_cast<uint32_t>(link.actions.size()));
        b.Pointer(link.actions.empty() ? "" : name + "_a");
        b.Label(name + "_c");
        for (const MomArbiterCondition& k : link.conditions)
            for (uint32_t w : {k.kind, uint32_t(k.a), uint32_t(k.b), 0u}) b.Word(w);
        b.Label(name + "_a");
        for (const MomArbiterAction& a : link.actions)
            for (uint32_t w : {a.kind, uint32_t(a.a), uint32_t(a.b), a.target}) b.Word(w);
    }
    if (!cut.script.empty()) WriteImage(b, "script" + std::to_string(c), cut.script);
}

inline std::vector<uint8_t> ArbiterBytes(const ArbiterDef& def) {
    SceneNode root;
    root.type = QMX_NODE_TYPE_ARBITER_ROOT;
    root.base.dataId = 1;
    root.base.coreType = 3;
    root.base.coreParams = SceneCoreParams{}.Words();
    root.typeData = {static_cast<uint32_t>(def.routeId), static_cast<uint32_t>(def.depth)};
    for (size_t r = 0; r < def.routes.size(); ++r) root.essences.push_back({QDT_ARBITER_ROUTE_ESSENCE, {}, "route" + std::to_string(r)});
    if (!def.rootScript.empty()) root.essences.push_back({900, {}, "rootscript"});
    // Resources: 0 and 1 are the entries' data, then one per chunk-essence script.
    std::vector<SceneResource> resources = {{"sub", "sub.pfd", PlainSet(def.plainLists, def.plainChild)}};
    switch (def.second) {
        case Second::Plain: resources.push_back({"other", "other.pfd", PlainSet(def.plainLists, def.plainChild)}); break;
        case Second::File: resources.push_back({"cutfile", "cutfile.pfc", {}}); break;
        case Second::Inner: resources.push_back({"inner", "inner.pfa", def.inner}); break;
    }
    for (size_t c = 0; c < def.cuts.size(); ++c) {
        const Cut& cut = def.cuts[c];
        SceneNode node;
        node.type = QMX_NODE_TYPE_ARBITER_CUT;
        node.base.dataId = cut.dataId;
        node.base.lists = cut.lists;
        if (cut.withCore) {
            SceneCoreParams params;
            params.flags = cut.coreFlags;
            node.base.coreType = 5;
            node.base.coreParams = params.Words();
        }
        if (cut.withTypeRecord)
            node.typeData = {static_cast<uint32_t>(cut.number), static_cast<uint32_t>(cut.key),
                             static_cast<uint32_t>(cut.finish)};
        if (cut.withCutList) node.essences.push_back({800, {{0, 100}, {1, 101}}, "cuts" + std::to_string(c)});
        if (!cut.script.empty()) node.essences.push_back({900, {}, "script" + std::to_string(c)});
        if (!cut.chunkScript.empty()) {
            node.essences.push_back({700, {{static_cast<uint32_t>(resources.size()), 7}}, ""});
            resources.push_back({"s" + std::to_string(c), "s" + std::to_string(c) + ".vsc", cut.chunkScript});
        }
        for (size_t l = 0; l < cut.links.size(); ++l) {
            SceneMomRef ref;
            ref.type = MomArbiterLink::kTypeId;
            ref.parameters = "link" + std::to_string(c) + "_" + std::to_string(l);
            node.base.post.push_back(ref);
        }
        root.children.push_back(node);
    }
    const auto blocks = [&def](ChunkBody& b) {
        for (size_t c = 0; c < def.cuts.size(); ++c) WriteCutBlocks(b, def.cuts[c], c);
        for (size_t r = 0; r < def.routes.size(); ++r) {
            const std::string label = "route" + std::to_string(r);
            b.Label(label);
            b.Word(static_cast<uint32_t>(def.routes[r].second.size()));
            b.Pointer(label + "_t");
            b.Word(static_cast<uint32_t>(def.routes[r].first));
            b.Label(label + "_t");
            for (int32_t n : def.routes[r].second) b.Word(static_cast<uint32_t>(n));
        }
        if (!def.rootScript.empty()) WriteImage(b, "rootscript", def.rootScript);
    };
    return testsupport::NodeSceneBytes(root, blocks, resources);
}

// An arbiter data set bound by an arbiter data control with a resource server.
struct ArbiterSet {
    explicit ArbiterSet(const std::vector<uint8_t>& bytes)
        : image(bytes),
          control(new QmxQdtArbiterDataCtrl(image.at<QmxChunkHeader>(0), image.size(), nullptr, 0, 32)) {
        control->SetResourceServer(&server);
    }
    explicit ArbiterSet(const ArbiterDef& def) : ArbiterSet(ArbiterBytes(def)) {}
    ~ArbiterSet() { control->DeleteThis(1); }

    testsupport::ArenaImage image;
    QmxResourceServer server;
    QmxQdtArbiterDataCtrl* control;
};

inline QdtArbiterCut* CutOf(QmxQuimbel* node) {
    return node != nullptr && node->GetType() == QMX_NODE_TYPE_ARBITER_CUT ? static_cast<QdtArbiterCut*>(node) : nullptr;
}

inline QdtArbiterCut* ChildCut(QmxQuimbel* root, int32_t dataId) {
    for (QmxQuimbel* c = root->GetFirstChild(); c != nullptr; c = c->GetNextSibling())
        if (c->GetDataId() == dataId && c->IsLive()) return CutOf(c);
    return nullptr;
}

inline MomArbiterLink* LinkOf(QdtArbiterCut* cut) {
    return cut != nullptr ? static_cast<MomArbiterLink*>(cut->FindMomentumOfType(MomArbiterLink::kTypeId)) : nullptr;
}

// A script that sets kernel parameter `param` to 1, 2, ... `runs`, one value a run, then ends.
// With `marker`, every run also sets parameter `marker` to `mark` (to tell which script ran last).
inline std::vector<uint8_t> CountingScript(int32_t param, int32_t runs, int32_t marker = -1, int32_t mark = 0) {
    std::string code;
    for (int32_t k = 1; k <= runs; ++k) {
        code += testsupport::VxlNativeCallCode(VXL_FN_PARAM_SET, {"PUSH_IMM " + std::to_string(param),
                                                                  "PUSH_IMM " + std::to_string(k)}) + "; CLEAR; ";
        if (marker >= 0)
            code += testsupport::VxlNativeCallCode(VXL_FN_PARAM_SET, {"PUSH_IMM " + std::to_string(marker),
                                                                      "PUSH_IMM " + std::to_string(mark)}) + "; CLEAR; ";
        code += "PUSH_IMM 1; WAIT; ";
    }
    code += "RETURN";
    testsupport::VxlAssembler a;
    a.Module("main", 0);
    a.Code(code);
    return a.Build();
}

// Two cuts besides the first: the first (data id 10, cut 1, key 7) is made and started with the
// root; the second (11, cut 2) has an entry that ends with it and one that stays; the third is 12.
inline ArbiterDef TwoCuts() {
    ArbiterDef def;
    def.depth = 2;
    Cut first;
    first.coreFlags = 1;
    first.key = 7;
    Cut second;
    second.dataId = 11;
    second.number = 2;
    second.entries = {Entry{1, 0, {1, 2, 3}, QDT_CUT_ENTRY_ENDS_WITH_CUT}, Entry{0, 3, {0, 0, 0}, 0}};
    Cut third;
    third.dataId = 12;
    third.number = 3;
    def.cuts = {first, second, third};
    return def;
}

class ArbiterTest : public scenetest::SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        ASSERT_GT(QmxRegisterEssenceTypes(), 0);
        ASSERT_GT(QmxRegisterMomentumTypes(), 0);
        testsupport::LoggingNode::s_Log = nullptr;
        topNode = std::make_unique<testsupport::LoggingNode>(nullptr, 0);
    }
    void TearDown() override {
        topNode.reset();
        sets.clear();
        if (devicesOpen) {
            QmxInputDevicesTerm();
            dinput::Hub().Reset();
            win32::NoteForegroundWindow(nullptr);
        }
        SceneTest::TearDown();
    }
    // A set that outlives every node made from it (nodes go first, in TearDown).
    ArbiterSet& Set(const ArbiterDef& def) {
        sets.push_back(std::make_unique<ArbiterSet>(def));
        return *sets.back();
    }
    // The arbiter root made under `top` from the set's first record.
    QdtArbiterRoot* MakeRoot(ArbiterSet& set) {
        QmxQuimbel* made = topNode->MakeTree(set.control, 0, -1);
        EXPECT_NE(made, nullptr);
        return made != nullptr && made->GetType() == QMX_NODE_TYPE_ARBITER_ROOT ? static_cast<QdtArbiterRoot*>(made)
                                                                                : nullptr;
    }
    // The root of the set and its first cut (data id 10), played until that cut is playing.
    QdtArbiterCut* PlayFirstCut(ArbiterSet& set, QdtArbiterRoot** root) {
        *root = MakeRoot(set);
        QdtArbiterCut* cut = *root != nullptr ? ChildCut(*root, 10) : nullptr;
        EXPECT_NE(cut, nullptr);
        if (cut == nullptr) return nullptr;
        Frame(topNode.get());
        EXPECT_EQ(cut->GetState(), 5);
        return cut;
    }

public:
    // The runtime's keyboard 0 and mouse 0 over scripted DirectInput.
    void StartDevices() {
        dinput::UseScriptedInput(true);
        dinput::Hub().Reset();
        keyboard = dinput::Hub().AddDevice(dinput::DeviceKind::Keyboard, "keyboard");
        dinput::Hub().AddDevice(dinput::DeviceKind::Mouse, "mouse");
        win32::NoteForegroundWindow(kWindow);
        ASSERT_EQ(QmxInputDevicesInit(kWindow), 1);
        devicesOpen = true;
    }
    // The mouse's state for this frame (the previous one becomes record 1).
    static void MouseAt(float x, float y, int32_t buttons) {
        QmxMouseState state{};
        state.x = x;
        state.y = y;
        state.buttons = buttons;
        QmxGetMouse(0)->SetState(&state);
    }
    // One device update with the key of the runtime code held (down) or not.
    void Key(int32_t code, bool down) {
        dinput::Hub().SetKey(keyboard, QmxInputScanCodeOfKey(code), down);
        QmxInputDevicesUpdate();
    }

protected:
    // Never dereferenced: the window only has to be the foreground one.
    static inline HWND const kWindow = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x9402));
    std::unique_ptr<testsupport::LoggingNode> topNode;
    std::vector<std::unique_ptr<ArbiterSet>> sets;
    uint32_t keyboard = 0;
    bool devicesOpen = false;
};

}  // namespace arbitertest
