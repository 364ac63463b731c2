/*
 * Flattens a tree of scene nodes into an array of 96-byte records and writes it as a chunk body,
 * followed by the tables the records point to; a list of resources goes into a chunk of its own.
 * Slots refer to blocks by label, so a record can name a table that is written after it.
 * AddNodeTable fixes the record order first, and the later passes over the nodes keep to it,
 * because the record index is part of the labels that join them. The chunk is returned by
 * reference so that a caller can append blocks for labels it chose itself.
 */
#include "datakit/scene_data_writer.h"

#include <cstring>
#include <string>
#include <utility>

namespace testsupport {

namespace {

constexpr uint32_t kMagic = 0x77CE54B1u;

// Points into the caller's tree, which has to outlive it. The links are indices because the array
// still grows, and may move, while they are set.
struct Placed {
    const SceneNode* node;
    int32_t child = -1;    // index of the first child record
    int32_t sibling = -1;  // index of the next sibling record
};

// Children follow their parent's whole sibling group, so every group is contiguous.
void Place(const std::vector<SceneNode>& group, std::vector<Placed>& out, bool linkSiblings) {
    // Roots A and B, where A has children C and D and B has child E, become A0 B1 C2 D3 E4, with
    // A.child = 2, C.sibling = 3 and B.child = 4. A child of C would go in at 4, before B's
    // children, and push E to 5.
    const size_t first = out.size();
    for (const SceneNode& node : group) out.push_back(Placed{&node});
    // Without linking, the group keeps sibling -1, as the top level does; the table's header gives
    // the number of those records instead.
    for (size_t i = 0; linkSiblings && i + 1 < group.size(); ++i)
        out[first + i].sibling = static_cast<int32_t>(first + i + 1);
    for (size_t i = 0; i < group.size(); ++i) {
        if (group[i].children.empty()) continue;
        // Taken before the recursion, while the size is still the index the first child is about
        // to get.
        out[first + i].child = static_cast<int32_t>(out.size());
        Place(group[i].children, out, true);
    }
}

// The largest size_t stands for no second index: ("esc", 3) gives esc3 and ("esc", 3, 0) gives
// esc3_0. The underscore keeps the pair 1, 11 apart from 11, 1.
std::string Name(const char* prefix, size_t a, size_t b = ~size_t{0}) {
    std::string name = prefix + std::to_string(a);
    if (b != ~size_t{0}) name += "_" + std::to_string(b);
    return name;
}

// Behaviour references chained through their word at 0x20; labels "<prefix>_<k>".
void AddReferences(ChunkBody& b, const std::vector<SceneMomRef>& refs, const std::string& prefix) {
    for (size_t k = 0; k < refs.size(); ++k) {
        const SceneMomRef& r = refs[k];
        b.Label(prefix + "_" + std::to_string(k));
        b.Word(r.type);
        b.Word(static_cast<uint32_t>(r.id));
        b.Float(r.start);
        b.Float(r.startBound);
        b.Float(r.duration);
        b.Float(r.durationBound);
        b.Word(0);
        b.Word(static_cast<uint32_t>(r.essenceHint));
        // Eight words come before this one, which puts the link at 8 * 4 = 0x20. The last record
        // gets the empty label, which ends the chain.
        b.Pointer(k + 1 < refs.size() ? prefix + "_" + std::to_string(k + 1) : "");
        b.Pointer(r.parameters);
    }
}

constexpr uint32_t kCoreParamWords = 25;

// Writes the tables of record i that lie outside it. The conditions here and in AddNodeTable have
// to agree: a slot filled there for a table skipped here would name a label that does not exist.
void AddNodeBaseTables(ChunkBody& b, const SceneNode& node, size_t i) {
    const SceneNodeBase& base = node.base;
    if (base.coreType >= 0) {
        b.Label(Name("core", i));
        b.Word(static_cast<uint32_t>(base.coreType));
        b.Pointer(base.coreParams.empty() ? "" : Name("cpar", i));
    }
    if (!base.coreParams.empty()) {
        b.Label(Name("cpar", i));
        // A short list is filled up with zeros and a longer one is cut: after 3 given words, 22
        // zeros follow.
        for (uint32_t k = 0; k < kCoreParamWords; ++k) b.Word(k < base.coreParams.size() ? base.coreParams[k] : 0);
    }
    if (!node.typeData.empty()) {
        b.Label(Name("tdata", i));
        // A word listed in typePointers becomes a pointer slot and its number in typeData is
        // ignored. If an index is listed twice, the last label wins. An index past the end of
        // typeData has no effect, so typeData has to be long enough to cover the slots.
        for (size_t w = 0; w < node.typeData.size(); ++w) {
            const std::string* label = nullptr;
            for (const auto& [index, name] : node.typePointers)
                if (index == w) label = &name;
            if (label != nullptr) b.Pointer(*label);
            else b.Word(node.typeData[w]);
        }
    }
    if (!base.lists.empty()) {
        b.Label(Name("lists", i));
        for (size_t j = 0; j < base.lists.size(); ++j) {
            const SceneMomList& list = base.lists[j];
            b.Word(static_cast<uint32_t>(list.listId));
            b.Word(list.flags);
            b.Word(static_cast<uint32_t>(list.matrixMode));
            b.Word(static_cast<uint32_t>(list.requiredPrevious));
            b.Word(static_cast<uint32_t>(list.nextListId));
            // Has to match the labels AddReferences makes from its prefix: the first reference of
            // list 1 of node 2 is lref2_1_0.
            b.Pointer(list.refs.empty() ? "" : Name("lref", i, j) + "_0");
            b.Word(static_cast<uint32_t>(list.refs.size()));
            b.Word(0);
        }
        // The references wait until the whole table is out, since its entries form an array of
        // 32-byte records that nothing may interrupt.
        for (size_t j = 0; j < base.lists.size(); ++j)
            AddReferences(b, base.lists[j].refs, Name("lref", i, j));
    }
    const std::pair<const char*, const std::vector<SceneMomRef>*> sides[] = {{"pre", &base.pre},
                                                                             {"post", &base.post}};
    for (const auto& [prefix, refs] : sides) {
        if (refs->empty()) continue;
        b.Label(Name(prefix, i));
        // The label without the r is this two-word head, the one with it the first reference: pre3
        // points to pre3r_0.
        b.Pointer(Name(prefix, i) + "r_0");
        b.Word(static_cast<uint32_t>(refs->size()));
        AddReferences(b, *refs, Name(prefix, i) + "r");
    }
}

}  // namespace

// Copies the bits instead of converting the value: 1.0f gives 0x3F800000, not 1.
uint32_t FloatWord(float value) {
    uint32_t word;
    std::memcpy(&word, &value, sizeof word);
    return word;
}

std::vector<uint32_t> SceneCoreParams::Words() const {
    const auto i = [](int32_t v) { return static_cast<uint32_t>(v); };
    // The order is the record's layout, and the count has to stay equal to kCoreParamWords. The
    // third word has two uses: with useEndMode set it holds the integer endMode, and startDelay is
    // not written.
    return {0,
            flags,
            useEndMode ? i(endMode) : FloatWord(startDelay),
            FloatWord(startDelayBound),
            FloatWord(life),
            FloatWord(lifeBound),
            FloatWord(makerEnd),
            FloatWord(makerEndBound),
            i(perEmission),
            i(perEmissionBound),
            FloatWord(interval),
            FloatWord(intervalBound),
            probability,
            i(emissions),
            i(emissionsBound),
            FloatWord(stopTime),
            FloatWord(stopTimeBound),
            FloatWord(cullRadius[0]),
            FloatWord(cullRadius[1]),
            FloatWord(farDistance[0]),
            FloatWord(farDistance[1]),
            i(notice),
            i(noticeValues[0]),
            i(noticeValues[1]),
            i(noticeValues[2])};
}

ChunkSpec& AddNodeTable(ChunkFileWriter& writer, const std::vector<SceneNode>& topLevel) {
    ChunkSpec& table = writer.Add("PFNC");
    table.fixups = Fixups::Always;
    ChunkBody& b = table.body;
    std::vector<Placed> placed;
    Place(topLevel, placed, false);
    b.Word(kMagic);
    b.Pointer(placed.empty() ? "" : "node0");
    bool named = false;
    // One named root is enough for a name table, which then has a slot for each root.
    for (const SceneNode& top : topLevel) named = named || !top.treeName.empty();
    b.Pointer(named ? "treenames" : "");
    b.Word(static_cast<uint32_t>(topLevel.size()));
    for (size_t i = 0; i < placed.size(); ++i) {
        b.Label(Name("node", i));
        // Reserved as zeros and filled by offset, so slots without a target stay zero, as do the
        // words at 12 and 88, which are not set here.
        const uint32_t at = b.Zeros(96);
        const SceneNodeBase& base = placed[i].node->base;
        b.SetWord(at, placed[i].node->type);
        b.SetWord(at + 4, static_cast<uint32_t>(base.dataId));
        b.SetWord(at + 8, base.flags);
        b.SetWord(at + 16, static_cast<uint32_t>(base.blendMode));
        b.SetWord(at + 20, static_cast<uint32_t>(base.linkMode));
        b.SetWord(at + 24, static_cast<uint32_t>(base.translationOnly));
        b.SetWord(at + 28, static_cast<uint32_t>(base.linkPartIndex));
        b.SetWord(at + 32, static_cast<uint32_t>(base.linkPartId));
        b.SetWord(at + 36, static_cast<uint32_t>(base.anchorArgument));
        b.SetWord(at + 40, static_cast<uint32_t>(base.priority));
        b.SetWord(at + 44, static_cast<uint32_t>(base.subPriority));
        b.SetWord(at + 48, static_cast<uint32_t>(base.fogMode));
        b.SetWord(at + 52, static_cast<uint32_t>(base.defaultList));
        if (base.coreType >= 0) b.PointerAt(at + 56, Name("core", i));
        if (!base.lists.empty()) b.PointerAt(at + 64, Name("lists", i));
        b.SetWord(at + 68, static_cast<uint32_t>(base.lists.size()));
        if (!base.pre.empty()) b.PointerAt(at + 72, Name("pre", i));
        if (!base.post.empty()) b.PointerAt(at + 76, Name("post", i));
        // Only the first essence is linked from the record; the others follow through the next
        // pointer in each essence.
        if (!placed[i].node->essences.empty()) b.PointerAt(at + 60, Name("esc", i, 0));
        if (placed[i].child >= 0) b.PointerAt(at + 80, Name("node", static_cast<size_t>(placed[i].child)));
        if (placed[i].sibling >= 0)
            b.PointerAt(at + 84, Name("node", static_cast<size_t>(placed[i].sibling)));
        if (!placed[i].node->typeData.empty()) b.PointerAt(at + 92, Name("tdata", i));
    }
    // Starts once all records are out. This keeps them an array behind the four header words, with
    // record i at 16 + 96 * i, so node2 begins at byte 208.
    for (size_t i = 0; i < placed.size(); ++i) AddNodeBaseTables(b, *placed[i].node, i);
    for (size_t i = 0; i < placed.size(); ++i) {
        const std::vector<SceneEssence>& essences = placed[i].node->essences;
        for (size_t j = 0; j < essences.size(); ++j) {
            b.Label(Name("esc", i, j));
            b.Word(essences[j].type);
            b.Word(0);
            b.Pointer(essences[j].items.empty() ? "" : Name("items", i, j));
            b.Word(static_cast<uint32_t>(essences[j].items.size()));
            b.Pointer(j + 1 < essences.size() ? Name("esc", i, j + 1) : "");
            b.Pointer(essences[j].parameters);
        }
    }
    for (size_t i = 0; i < placed.size(); ++i) {
        const std::vector<SceneEssence>& essences = placed[i].node->essences;
        for (size_t j = 0; j < essences.size(); ++j) {
            // Such an essence got no pointer to an item table above, so no label is made for it
            // either.
            if (essences[j].items.empty()) continue;
            b.Label(Name("items", i, j));
            for (const SceneItem& item : essences[j].items) {
                b.Word(item.resourceIndex);
                b.Word(static_cast<uint32_t>(item.resourceId));
            }
        }
    }
    if (named) {
        b.Align(4);
        b.Label("treenames");
        // All slots come before the strings, so that they stay an array indexed like topLevel.
        for (size_t i = 0; i < topLevel.size(); ++i) b.Pointer(topLevel[i].treeName.empty() ? "" : Name("treename", i));
        for (size_t i = 0; i < topLevel.size(); ++i) {
            if (topLevel[i].treeName.empty()) continue;
            b.Label(Name("treename", i));
            b.Text(topLevel[i].treeName);
        }
    }
    return table;
}

ChunkSpec& AddResourceTable(ChunkFileWriter& writer, const std::vector<SceneResource>& resources) {
    ChunkSpec& table = writer.Add("PFRC");
    table.fixups = Fixups::Always;
    ChunkBody& b = table.body;
    b.Word(kMagic);
    b.Pointer(resources.empty() ? "" : "entries");
    b.Word(static_cast<uint32_t>(resources.size()));
    b.Label("entries");
    // The four-word entries come first as an array; data and strings, whose lengths vary, follow
    // in a second pass.
    for (size_t i = 0; i < resources.size(); ++i) {
        b.Pointer(resources[i].data.empty() ? "" : Name("data", i));
        b.Word(static_cast<uint32_t>(resources[i].data.size()));
        b.Pointer(Name("name", i));
        b.Pointer(Name("file", i));
    }
    for (size_t i = 0; i < resources.size(); ++i) {
        if (!resources[i].data.empty()) {
            // The strings of the entry before can end at an odd offset.
            b.Align(4);
            b.Label(Name("data", i));
            b.Bytes(resources[i].data.data(), resources[i].data.size());
        }
        b.Label(Name("name", i));
        b.Text(resources[i].name);
        b.Label(Name("file", i));
        b.Text(resources[i].fileName);
    }
    return table;
}

// The chunk is not handed out, so no block can be appended to it: this suits only trees that name
// no parameter or type blocks of their own.
std::vector<uint8_t> NodeTableFile(const std::vector<SceneNode>& topLevel, uint32_t alignment) {
    ChunkFileWriter writer(alignment);
    AddNodeTable(writer, topLevel);
    return writer.Bytes();
}

std::vector<uint8_t> ResourceTableFile(const std::vector<SceneResource>& resources, uint32_t alignment) {
    ChunkFileWriter writer(alignment);
    AddResourceTable(writer, resources);
    return writer.Bytes();
}

}  // namespace testsupport
