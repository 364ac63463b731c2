/*
 * Searches, counts and messages nodes of an effect tree linked by parent, first child and next
 * sibling. Lookups built on FindLive and VisitLiveRecords start at the given node and also cover
 * its later siblings, going depth first and passing over a node that is not live together with
 * everything below it. The counting methods and the senders of values by id do not test for live
 * nodes. Nodes, essences and momentums are returned as plain pointers with no transfer of
 * ownership, and a failed search gives null.
 */
#include <utility>

#include "effect/behaviour/qmx_momentum.h"
#include "effect/core/qmx_buffer_heap.h"
#include "effect/core/qmx_core.h"
#include "effect/core/essence/esc_matrix.h"
#include "effect/core/qmx_essence.h"
#include "effect/core/qmx_qdt_data_control.h"
#include "effect/core/qmx_qdt_layout.h"
#include "effect/scene/qmx_quimbel.h"
#include "effect/scene/qmx_quimbel_internal.h"

namespace {

// First live node over a sibling chain and the live nodes' subtrees, depth first.
template <class Match>
QmxQuimbel* FindLive(QmxQuimbel* node, Match match) {
    for (QmxQuimbel* n = node; n != nullptr; n = n->GetNextSibling()) {
        // A node that is not live hides its whole subtree, even live nodes in it; the search goes
        // on with the next sibling.
        if (!n->IsLive()) continue;
        if (match(n)) return n;
        if (QmxQuimbel* found = FindLive(n->GetFirstChild(), match)) return found;
    }
    return nullptr;
}

template <class Visit>
void VisitLiveRecords(QmxQuimbel* node, int32_t key, Visit visit) {
    for (QmxQuimbel* n = node; n != nullptr; n = n->GetNextSibling()) {
        if (!n->IsLive()) continue;
        // A key of -1 takes every live node that has a record. A node without a record is not
        // visited itself, but its children still are.
        if (n->GetRecord() != nullptr && (key == -1 || n->GetRecord()->dataId == key)) visit(n);
        VisitLiveRecords(n->GetFirstChild(), key, visit);
    }
}

QmxMomentum* FindTypeInList(const QmxMomEntry* list, int32_t count, uint32_t type) {
    for (int32_t i = 0; i < count && list != nullptr; ++i) {
        if (list[i].instance != nullptr && list[i].instance->GetType() == type) return list[i].instance;
    }
    return nullptr;
}

}  // namespace

QmxEssence* QmxQuimbel::FindEssence(uint32_t type, int32_t n) {
    if (n < 0) n = 0;
    for (int32_t i = 0; i < m_EssenceCount; ++i) {
        QmxEssence* e = m_Essences[i];
        // The decrement comes last in the condition, so only entries of the right type use up n.
        // With types A, B, A and n = 1, the first A lowers n to 0, B leaves it alone and the
        // second A is returned. A negative n acts as 0.
        if (e != nullptr && e->GetType() == type && n-- == 0) return e;
    }
    return nullptr;
}

QmxEssence* QmxQuimbel::FindEssenceByKind(uint32_t kind, int32_t n) {
    if (n < 0) n = 0;
    for (int32_t i = 0; i < m_EssenceCount; ++i) {
        QmxEssence* e = m_Essences[i];
        if (e != nullptr && static_cast<uint32_t>(e->Reserved()) == kind && n-- == 0) return e;
    }
    return nullptr;
}

QmxMatrix* QmxQuimbel::GetPartOrWorldMatrix(int32_t n) {
    // Any negative n means the world matrix. From 0 up it picks the n-th matrix essence, and a
    // missing one gives null rather than falling back to the world matrix.
    if (n < 0) return m_WorldMatrix;
    QmxEssence* e = FindEssence(EscMatrix::kTypeId, n);
    return e != nullptr ? reinterpret_cast<QmxMatrix*>(static_cast<EscMatrix*>(e)->GetMatrix()) : nullptr;
}

QmxQuimbel* QmxQuimbel::FindByIdInTree(int32_t key) {
    return FindLive(
        this, [key](QmxQuimbel* n) { return n->GetRecord() != nullptr && n->GetRecord()->dataId == key; });
}

QmxQuimbel* QmxQuimbel::FindByIdAndIndex(int32_t key, int32_t index) {
    return FindLive(this, [key, index](QmxQuimbel* n) {
        return n->GetRecord() != nullptr && n->GetRecord()->dataId == key && n->GetIndex() == index;
    });
}

QmxQuimbel* QmxQuimbel::FindByValue(int32_t value) {
    return FindLive(this, [value](QmxQuimbel* n) { return n->GetReserved() == value; });
}

int32_t QmxQuimbel::ContainsDataId(int32_t key) {
    return FindByIdInTree(key) != nullptr ? 1 : 0;
}

int32_t QmxQuimbel::IsInTree(const QmxQuimbel* pointer) {
    for (QmxQuimbel* n = this; n != nullptr; n = n->m_NextSibling) {
        // The pointer is only compared, never dereferenced, so it may refer to a node that no
        // longer exists. Nodes that are not live count too, but a match without a record does not.
        if (n == pointer && n->m_Record != nullptr) return 1;
        if (n->m_FirstChild != nullptr && n->m_FirstChild->IsInTree(pointer)) return 1;
    }
    return 0;
}

int32_t QmxQuimbel::CollectById(int32_t key) {
    // Drops the previous result and sets the count to 0, which the second pass relies on as its
    // write index.
    FreeFoundList();
    uint32_t count = 0;
    VisitLiveRecords(this, key, [&count](QmxQuimbel*) { ++count; });
    if (count == 0) return 0;
    m_FoundList = static_cast<QmxQuimbel**>(qmx::BufferAlloc(uint64_t{sizeof(QmxQuimbel*)} * count));
    if (m_FoundList == nullptr) return 0;
    // Must use the same key and filter as the counting pass, because the array holds exactly that
    // many entries.
    VisitLiveRecords(this, key, [this](QmxQuimbel* n) { m_FoundList[m_FoundCount++] = n; });
    return 1;
}

void QmxQuimbel::FreeFoundList() {
    qmx::BufferFree(m_FoundList);
    m_FoundList = nullptr;
    m_FoundCount = 0;
}

int32_t QmxQuimbel::CountChildren(int32_t key) {
    int32_t count = 0;
    for (QmxQuimbel* c = m_FirstChild; c != nullptr; c = c->m_NextSibling) {
        // Any negative key counts every child, not just -1.
        if (key < 0 || c->GetDataId() == key) ++count;
    }
    return count;
}

int32_t QmxQuimbel::CountDescendants(int32_t key, int32_t depth) {
    int32_t count = CountChildren(key);
    if (depth == 0 || depth == 1) return count;
    // A depth of 0 or 1 counts children only, and 2 adds the grandchildren, since they are called
    // with 1. A negative depth is passed down unchanged and so has no limit.
    int32_t next = depth > 1 ? depth - 1 : depth;
    for (QmxQuimbel* c = m_FirstChild; c != nullptr; c = c->m_NextSibling)
        count += c->CountDescendants(key, next);
    return count;
}

QmxQuimbel* QmxQuimbel::GetRoot() {
    QmxQuimbel* n = this;
    while (n->m_Parent != nullptr) n = n->m_Parent;
    return n;
}

// Modes 0 and 1 look through direct children and siblings whether or not they are live. Modes 3
// and 4 ignore dataId, and mode 4 gives null for a root.
QmxQuimbel* QmxQuimbel::FindRelative(QmxQuimbel* node, int32_t mode, int32_t dataId) {
    if (node == nullptr) return nullptr;
    switch (mode) {
        case 0:
            for (QmxQuimbel* c = node->m_FirstChild; c != nullptr; c = c->m_NextSibling)
                if (c->GetDataId() == dataId) return c;
            return nullptr;
        case 1:
            if (node->m_Parent == nullptr) return nullptr;
            for (QmxQuimbel* c = node->m_Parent->m_FirstChild; c != nullptr; c = c->m_NextSibling)
                if (c != node && c->GetDataId() == dataId) return c;
            return nullptr;
        case 2:
            // Searches from the root, so the match can lie anywhere in the tree, including node
            // itself, but each node on the way down to it must be live.
            return node->GetRoot()->FindByIdInTree(dataId);
        case 3:
            return node;
        case 4:
            return node->m_Parent;
        default:
            return nullptr;
    }
}

QmxQuimbel* QmxQuimbel::FindRootRecordNode() {
    for (QmxQuimbel* n = this; n != nullptr; n = n->m_Parent) {
        if (n->m_Record != nullptr && n->m_Record->typeId == 2) return n;
    }
    return nullptr;
}

const char* QmxQuimbel::GetTreeName() {
    if (m_DataControl == nullptr) return "";
    const QmxQuimbel* root = FindRootRecordNode();
    // With no matching ancestor, or a record that is not found, the index is negative and the name
    // of tree 0 is used.
    const int32_t index = root != nullptr ? m_DataControl->FindTopLevel(root->m_Record) : -1;
    const char* name = m_DataControl->GetTreeName(index >= 0 ? static_cast<uint32_t>(index) : 0);
    return name != nullptr ? name : "";
}

int32_t QmxQuimbel::IsTranslucent() const {
    if (m_Record != nullptr) {
        if (m_Record->blendMode == 1) return 1;
        // Any mode other than 0 and 1 settles the answer as no. Only mode 0 goes on to the
        // record's flag and then to the node's own setting, which also decides when there is no
        // record.
        if (m_Record->blendMode != 0) return 0;
        if ((m_Record->flags & QMX_NODE_FLAG_TRANSLUCENT) != 0) return 1;
    }
    return m_Translucent;
}

void QmxQuimbel::EraseAncestor(int32_t key, int32_t index) {
    for (QmxQuimbel* n = m_Parent; n != nullptr; n = n->m_Parent) {
        if (n->GetDataId() == key && (index == -1 || n->m_Index == index)) {
            // Only the nearest match is erased, and the walk ends there without reading the erased
            // node's parent link.
            n->Erase();
            return;
        }
    }
}

QmxMomentum* QmxQuimbel::FindMomentumOfType(uint32_t type) {
    if (QmxMomentum* m = FindTypeInList(m_PreList, m_PreCount, type)) return m;
    if (QmxMomentum* m = FindTypeInList(m_MainList, m_MainCount, type)) return m;
    return FindTypeInList(m_PostList, m_PostCount, type);
}

QmxMomentum* QmxQuimbel::FindMomentumById(int32_t id) {
    for (auto [list, count] : {std::pair{m_PreList, m_PreCount}, std::pair{m_MainList, m_MainCount},
                               std::pair{m_PostList, m_PostCount}}) {
        for (int32_t i = 0; i < count && list != nullptr; ++i) {
            // The first entry with the id ends the search even if its instance is null; later
            // lists are not tried.
            if (list[i].momentumId == id) return list[i].instance;
        }
    }
    return nullptr;
}

void QmxQuimbel::SetTinyDataS32ById(int32_t key, int32_t index, int32_t value) {
    qmx::scene::ForEachInChain(this, [=](QmxQuimbel* n) {
        // Reaches this node, its later siblings and all their subtrees; -1 addresses every one of
        // them.
        if (key == -1 || n->GetDataId() == key) n->SetTinyDataS32(index, value);
    });
}

void QmxQuimbel::SetTinyDataF32ById(int32_t key, int32_t index, float value) {
    qmx::scene::ForEachInChain(this, [=](QmxQuimbel* n) {
        if (key == -1 || n->GetDataId() == key) n->SetTinyDataF32(index, value);
    });
}

void QmxQuimbel::SendParamById(int32_t key, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    qmx::scene::ForEachInChain(this, [=](QmxQuimbel* n) {
        // There is no wildcard here: -1 is compared like any other id.
        if (n->GetDataId() == key) n->ReceiveParam(a, b, c, d);
    });
}

void QmxQuimbel::FlushMakersTree() {
    for (QmxQuimbel* n = this; n != nullptr; n = n->m_NextSibling) {
        if (!n->IsLive()) return;
        // A node's core is stopped before those of its children.
        if (n->m_Core != nullptr) n->m_Core->Stop();
        if (n->m_FirstChild != nullptr) n->m_FirstChild->FlushMakersTree();
    }
}
