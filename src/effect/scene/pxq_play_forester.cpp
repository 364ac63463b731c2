/*
 * Loads effect data sets into a player and looks after their lifetime. A set is measured by its
 * chunks and held in a block the player owns; AddCopiedSet then builds a data control over that
 * block and an array of empty tree slots. MakeTrees fills the slots with trees under the root, and
 * TreeOf tells whether a slot still names a live one. Removal takes two steps: the live trees are
 * erased and the set moves from m_DataSets to m_Pending, keeping its memory until a sweep has
 * dealt with the trees.
 */
#include "effect/scene/pxq_play_forester.h"

#include <cstring>

#include "effect/core/qmx_chunk.h"
#include "effect/core/qmx_file.h"
#include "effect/core/qmx_heap.h"
#include "effect/core/qmx_log.h"
#include "effect/core/qmx_pontel_print.h"
#include "effect/core/qmx_qdt_data_control.h"
#include "effect/scene/qdt_root.h"

namespace {

inline constexpr uint16_t kFstControlFailed = 2;

int32_t g_PxqNextDataSetId = 0;

// Bytes from the set's first chunk to the end of its end chunk, by the plain walk; 0 when the
// first chunk claims no size.
uint64_t FstTrustedExtent(const void* data) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    // A first chunk of size 0 is answered before the walk starts, and the callers take 0 as a
    // refusal.
    if (reinterpret_cast<const QmxChunkHeader*>(bytes)->GetSize() == 0) return 0;
    uint64_t at = 0;
    for (;;) {
        const auto* chunk = reinterpret_cast<const QmxChunkHeader*>(bytes + at);
        if (chunk->GetTag() == QMX_CHUNK_EOFC) return at + QMX_CHUNK_HEADER_SIZE;
        // The sum is kept in 64 bits so that large chunk sizes cannot wrap it. A chunk at 0 with a
        // 16-byte header and 48 bytes of data puts the next one at 64; if that is the end chunk,
        // the extent is 64 plus QMX_CHUNK_HEADER_SIZE. The walk stops only at an end chunk, so the
        // data must have one.
        at += uint64_t{chunk->GetHeaderSize()} + chunk->GetSize();
    }
}

// The same inside `length` bytes; 0 with a message when the set does not fit.
uint64_t FstCheckedExtent(const void* data, uint64_t length) {
    if (data == nullptr || length < QMX_CHUNK_HEADER_SIZE) {
        QmxLogPrintf("PxqPlayForester: data set shorter than a chunk header (%llu bytes)\n",
                        static_cast<unsigned long long>(length));
        return 0;
    }
    if (static_cast<const QmxChunkHeader*>(data)->GetSize() == 0) {
        QmxLogPrintf("PxqPlayForester: data set of size 0\n");
        return 0;
    }
    // The chain check has to come first, because the plain walk below knows nothing of the length.
    if (QmxChunkCheckChain(data, length, "PxqPlayForester") == 0) return 0;
    return FstTrustedExtent(data);
}

void* FstCopy(const void* data, uint64_t length) {
    // The allocator takes a 32-bit size, so a longer set would be cut by the cast; null makes
    // AddCopiedSet report that there is no room.
    if (length > UINT32_MAX) return nullptr;
    void* copy = QmxStringAlloc(static_cast<uint32_t>(length), 16, __FILE__, __LINE__);
    if (copy != nullptr) std::memcpy(copy, data, length);
    return copy;
}

}  // namespace

_pxqFstInfo::_pxqFstInfo() { SetTag(QMX_TAG_BASE); }

// Frees nothing and only drops the pointers, so Release must run before a set is deleted.
_pxqFstInfo::~_pxqFstInfo() {
    name.Clear();
    dataCopy = nullptr;
    dataControl = nullptr;
    trees = nullptr;
    treeCount = 0;
    next = nullptr;
}

// The control is deleted before the copy it was built over. Only the slot array is freed here, not
// the trees it names, so those have to be erased beforehand. Clearing each field lets a second
// call find nothing to free.
void _pxqFstInfo::Release() {
    delete dataControl;
    dataControl = nullptr;
    if (trees != nullptr) QmxWorkFree(trees, __FILE__, __LINE__);
    trees = nullptr;
    treeCount = 0;
    if (dataCopy != nullptr) QmxStringFree(dataCopy, __FILE__, __LINE__);
    dataCopy = nullptr;
    name.Clear();
}

int32_t PxqPlayForester::PeekNextDataSetId() { return g_PxqNextDataSetId; }

PxqPlayForester::PxqPlayForester(QmxResourceServer* resources) : m_Resources(resources) {
    SetTag(QMX_TAG_BASE);
    // The runtime allocator answers null when its heap is full.
    m_Root = new QdtRoot();
}

PxqPlayForester::~PxqPlayForester() {
    if (m_Root != nullptr) {
        m_Root->Erase();
        // The trees go before the sets, since they were made from the sets' data controls.
        QmxQuimbel::SweepPass(m_Root, nullptr);
        m_Root = nullptr;
    }
    for (_pxqFstInfo** list : {&m_DataSets, &m_Pending}) {
        while (*list != nullptr) {
            _pxqFstInfo* set = *list;
            *list = set->next;
            set->Release();
            delete set;
        }
    }
}

QmxQuimbel* PxqPlayForester::TreeOf(const PxqTreeSlot& slot) const {
    // The tree search works on the address alone and must precede GetGeneration, because the
    // slot's node may already be deleted. A slot filled with generation 5 whose address now holds
    // a node of generation 8 gives null.
    if (slot.node == nullptr || m_Root == nullptr || m_Root->IsInTree(slot.node) == 0) return nullptr;
    return slot.node->GetGeneration() == slot.generation ? slot.node : nullptr;
}

void PxqPlayForester::FillSlot(_pxqFstInfo* set, uint32_t index) {
    // Needs a root and a data control; the callers see to both. A set with a checked length goes
    // through the checked walk each time a tree is made, not just when it is loaded.
    QmxQuimbel* tree = set->checkedLength != 0
                           ? m_Root->MakeTreeChecked(set->dataControl, static_cast<int32_t>(index), -1,
                                                     set->dataCopy, set->checkedLength)
                           : m_Root->MakeTree(set->dataControl, static_cast<int32_t>(index), -1);
    set->trees[index] = {tree, tree != nullptr ? tree->GetGeneration() : 0};
}

void PxqPlayForester::MakeTrees(_pxqFstInfo* set) {
    if (set->trees == nullptr) return;
    for (uint32_t i = 0; i < set->treeCount; ++i) {
        // Tests the stored pointer, not TreeOf, so a slot whose tree ended by itself still counts
        // as filled. A slot left null by a failed make is tried again on the next call.
        if (set->trees[i].node == nullptr) FillSlot(set, i);
    }
}

void PxqPlayForester::EraseTrees(_pxqFstInfo* set) {
    for (uint32_t i = 0; set->trees != nullptr && i < set->treeCount; ++i) {
        if (set->trees[i].node == nullptr) continue;
        if (QmxQuimbel* tree = TreeOf(set->trees[i])) {
            tree->Erase();
            // Emptying the slot is what lets the next MakeTrees fill it again.
            set->trees[i] = {nullptr, 0};
        }
    }
}

// Adds at the tail, which AddDataFile relies on to find its new set. The set must be out of its
// old list first, as its next link is overwritten.
void PxqPlayForester::AppendSet(_pxqFstInfo** list, _pxqFstInfo* set) {
    set->next = nullptr;
    while (*list != nullptr) list = &(*list)->next;
    *list = set;
}

void PxqPlayForester::Unlink(_pxqFstInfo* set) {
    for (_pxqFstInfo** link = &m_DataSets; *link != nullptr; link = &(*link)->next) {
        if (*link == set) {
            *link = set->next;
            set->next = nullptr;
            return;
        }
    }
}

// Takes ownership of the copy. The new set's id (or 1 for a set without one), or -1.
int32_t PxqPlayForester::AddCopiedSet(void* copy, uint64_t length, bool checked, const char* name,
                                      int32_t takesId) {
    if (copy == nullptr) {
        QmxLogPrintf("PxqPlayForester: no room to copy a data set of %llu bytes\n",
                        static_cast<unsigned long long>(length));
        return -1;
    }
    auto* set = new _pxqFstInfo();
    if (set == nullptr) {
        // Ownership of the copy passed in with the call, so it is freed on failure too and callers
        // must not free it again.
        QmxStringFree(copy, __FILE__, __LINE__);
        return -1;
    }
    // The id is taken before the data is accepted, so a refused set leaves a gap in the numbering.
    // Sets without an id keep -1.
    if (takesId != 0) set->id = g_PxqNextDataSetId++;
    if (name != nullptr) set->name.Assign(name);
    set->dataCopy = copy;
    auto* chunk = static_cast<QmxChunkHeader*>(copy);
    set->dataControl = checked ? new QmxQdtDataControl(chunk, length, nullptr, 0)
                               : new QmxQdtDataControl(chunk, nullptr);
    bool ok = set->dataControl != nullptr && (set->dataControl->GetFlags() & kFstControlFailed) == 0;
    if (ok) {
        set->checkedLength = checked ? length : 0;
        set->dataControl->LoadFromServer(m_Resources);
        set->treeCount = set->dataControl->GetNodeCount();
        // Computed in 64 bits to catch overflow: with 16-byte slots, 0x10000000 records need
        // 0x100000000 bytes, one more than UINT32_MAX, and the set is refused. A set with no
        // records is accepted and keeps a null array.
        const uint64_t bytes = uint64_t{sizeof(PxqTreeSlot)} * set->treeCount;
        if (set->treeCount != 0) {
            set->trees = bytes <= UINT32_MAX ? static_cast<PxqTreeSlot*>(QmxWorkAlloc(
                                                   static_cast<uint32_t>(bytes), 16, __FILE__, __LINE__))
                                             : nullptr;
            ok = set->trees != nullptr;
            // A zeroed slot is an empty one, which MakeTrees looks for.
            if (ok) std::memset(set->trees, 0, bytes);
        }
    }
    if (!ok) {
        QmxLogPrintf("PxqPlayForester: data set refused\n");
        set->Release();
        delete set;
        return -1;
    }
    AppendSet(&m_DataSets, set);
    return takesId != 0 ? set->id : 1;
}

int32_t PxqPlayForester::AddData(const void* data, int32_t play) {
    if (m_Root == nullptr || data == nullptr) return -1;
    const uint64_t length = FstTrustedExtent(data);
    if (length == 0) return -1;
    const int32_t id = AddCopiedSet(FstCopy(data, length), length, false, nullptr, 1);
    if (id < 0) return -1;
    if (play != 0) Play(id);
    m_Reserved0 = 0;
    return id;
}

int32_t PxqPlayForester::AddData(const void* data, uint64_t length, int32_t play) {
    if (m_Root == nullptr) return -1;
    // Only the extent is copied, so bytes after the end chunk are dropped: 3000 used bytes in a
    // 4096-byte buffer give a 3000-byte copy.
    const uint64_t extent = FstCheckedExtent(data, length);
    if (extent == 0) return -1;
    const int32_t id = AddCopiedSet(FstCopy(data, extent), extent, true, nullptr, 1);
    if (id < 0) return -1;
    if (play != 0) Play(id);
    m_Reserved0 = 0;
    return id;
}

int32_t PxqPlayForester::AddDataFile(const char* path) {
    if (m_Root == nullptr || path == nullptr) return 0;
    QmxFile file(path);
    const uint32_t size = file.IsFailed() ? 0 : file.GetSize();
    if (size == 0) {
        QmxLogPrintf("PxqPlayForester: cannot read \"%s\"\n", path);
        return 0;
    }
    void* block = QmxStringAlloc(size, 16, __FILE__, __LINE__);
    if (block == nullptr) return 0;
    if (file.Read(block, 0, size) != 1) {
        QmxLogPrintf("PxqPlayForester: cannot read \"%s\"\n", path);
        QmxStringFree(block, __FILE__, __LINE__);
        return 0;
    }
    if (FstCheckedExtent(block, size) == 0) {
        QmxStringFree(block, __FILE__, __LINE__);
        return 0;
    }
    // The block read from the file becomes the set's copy without being copied again, and a
    // failure here has already freed it. The set takes no id, so it can be reached by its path or
    // by -1, but by no single id.
    if (AddCopiedSet(block, size, true, path, 0) < 0) return 0;
    _pxqFstInfo* set = m_DataSets;
    while (set->next != nullptr) set = set->next;
    // No start pass runs here; it comes with the next Play or unpaused EraseFinished.
    MakeTrees(set);
    return 1;
}

// Moves the sets the predicate picks to the pending list, their live trees erased; with
// firstOnly the first one ends the walk. 1 when anything moved.
template <class Pick>
int32_t PxqPlayForester::RemoveWhere(Pick pick, bool firstOnly) {
    if (m_Root == nullptr || m_DataSets == nullptr) return 0;
    int32_t removed = 0;
    for (_pxqFstInfo* set = m_DataSets; set != nullptr;) {
        // Fetched before the set moves, since Unlink and AppendSet both overwrite its next link.
        _pxqFstInfo* following = set->next;
        if (pick(set)) {
            EraseTrees(set);
            Unlink(set);
            // The set cannot be freed yet: its erased trees stay under the root until the sweep.
            AppendSet(&m_Pending, set);
            removed = 1;
            if (firstOnly) return 1;
        }
        set = following;
    }
    return removed;
}

int32_t PxqPlayForester::RemoveData(int32_t dataSetId) {
    // Ids are unique, so a single id can stop at its first match, while -1 has to walk the whole
    // list.
    return RemoveWhere([dataSetId](const _pxqFstInfo* set) { return Matches(set, dataSetId); }, dataSetId != -1);
}

int32_t PxqPlayForester::RemoveDataByName(const char* name, int32_t all) {
    return RemoveWhere(
        [name, all](const _pxqFstInfo* set) {
            // A nonzero all ignores the name. Otherwise only the first set of that name goes, and
            // a null name matches none.
            return all != 0 || (name != nullptr && std::strcmp(set->name.CStr(), name) == 0);
        },
        all == 0);
}

int32_t PxqPlayForester::BindResources() {
    if (m_Root == nullptr) return 0;
    for (_pxqFstInfo* set = m_DataSets; set != nullptr; set = set->next) {
        if (set->trees == nullptr) continue;
        for (uint32_t i = 0; i < set->treeCount; ++i) {
            const int32_t variant = set->dataControl->GetActiveGroup();
            // A positive active group, as set through SetVariant, loads that group; zero or a
            // negative one loads from the server without a group.
            if (variant <= 0) {
                set->dataControl->LoadFromServer(m_Resources);
            } else {
                set->dataControl->LoadGroup(variant, m_Resources);
            }
        }
    }
    return 1;
}

void PxqPlayForester::DumpResources() {
    for (_pxqFstInfo* set = m_DataSets; set != nullptr; set = set->next) {
        QmxPontelPrintf("- Resource Data Informations. ---------------------");
        if (set->dataControl != nullptr) set->dataControl->Dump();
    }
}
