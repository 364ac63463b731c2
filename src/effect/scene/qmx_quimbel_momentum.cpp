/*
 * Runs the behaviours attached to a node: a pre, a main and a post list, of which the main one is
 * chosen from the record's table. CreatePendingMomentums creates instances as their start time
 * comes, ApplyMomentums runs them and ExpireMomentums deletes them when their duration is over.
 * While QMX_ST_MOMENTUMS_RUNNING is set, list changes asked for by id go to the m_Messages queue,
 * because a swap would pull the list from under the running loop; ProcessMessages carries them out
 * afterwards. Replaced main lists wait in m_RetiredLists until FreeRetiredLists deletes them.
 */
#include <cmath>
#include <utility>

#include "effect/behaviour/qmx_momentum.h"
#include "effect/core/qmx_buffer_heap.h"
#include "effect/core/qmx_core.h"
#include "effect/core/qmx_kernel.h"
#include "effect/core/qmx_math.h"
#include "effect/core/qmx_random.h"
#include "effect/scene/qmx_quimbel.h"
#include "effect/scene/qmx_quimbel_internal.h"

// One postponed list change. A null target means the node that owns the queue; otherwise subtree
// chooses between the target's own subtree and the target together with its later siblings.
struct QmxQuimbel::Message {
    QmxQuimbel* target;
    int32_t dataId;
    int32_t index;
    int32_t listId;
    int32_t subtree;
    Message* next;
};

struct QmxQuimbel::RetiredList {
    QmxMomEntry* list;
    int32_t count;
    RetiredList* next;
};

namespace {

void ClearEntry(QmxMomEntry* entry) {
    *entry = QmxMomEntry{};
    // ExpireMomentums passes over negative durations, so -1 stands for no time limit.
    entry->duration = -1.0f;
}

float DrawBounded(float value, float bound) {
    // The bound itself can come up: value 2 and bound 5 draw between 2 and 6 and floor the result,
    // which lets 5 appear too. With a bound of zero or less the value is returned as it is,
    // without flooring.
    return bound > 0.0f ? QmxFloor(QmxRandFloatRange(value, bound + 1.0f)) : value;
}

}  // namespace

void QmxQuimbel::FreeMomList(QmxMomEntry* list, int32_t count) {
    if (list == nullptr) return;
    for (int32_t i = 0; i < count; ++i) delete list[i].instance;
    qmx::BufferFree(list);
}

void QmxQuimbel::CreateMomentum(QmxMomEntry* entry, const QmxMomReference* reference) {
    // Start and duration are drawn once, on the first call. The flag keeps later calls from
    // drawing them again while the entry waits for its start time.
    if (entry->flags == 0) {
        entry->instance = nullptr;
        entry->momentumId = reference->momentumId;
        entry->flags = QMX_MOM_ENTRY_FILLED;
        entry->start = DrawBounded(reference->start, reference->startBound);
        entry->duration = DrawBounded(reference->duration, reference->durationBound);
        entry->word5 = entry->word6 = 0;
    }
    // When the entry is not due yet it stays without an instance, and CreatePendingMomentums tries
    // again later.
    if (m_Core == nullptr || entry->start > m_Core->GetListTime()) return;
    QmxMomFactory factory = QmxFindMomentum(reference->typeId);
    if (factory != nullptr) entry->instance = factory(this, reference, m_Essences, m_EssenceCount);
}

void QmxQuimbel::BuildMomList(QmxMomEntry** list, int32_t* count, const QmxMomListRef* references) {
    FreeMomList(*list, *count);
    *list = nullptr;
    *count = 0;
    // Done before the empty check, so even an empty list makes such a node drawable.
    if (m_Record != nullptr && (m_Record->flags & QMX_NODE_FLAG_LIST_DRAWS) != 0) m_Status &= ~QMX_ST_NO_DRAW;
    if (references == nullptr || references->count <= 0) return;
    auto* entries = static_cast<QmxMomEntry*>(
        qmx::BufferAlloc(uint64_t{sizeof(QmxMomEntry)} * uint64_t(references->count)));
    if (entries == nullptr) return;
    int32_t made = 0;
    // The chain may be shorter than the declared count, so the stored count is the number of
    // entries really filled.
    for (auto r = references->first; r && made < references->count; r = r->next) {
        ClearEntry(&entries[made]);
        CreateMomentum(&entries[made], r.get());
        ++made;
    }
    *list = entries;
    *count = made;
}

void QmxQuimbel::RetireMainList() {
    if (m_MainList == nullptr) return;
    auto* retired = qmx::BufferNewRecord<RetiredList>();
    // Without memory for the record the list is deleted at once rather than leaked.
    if (retired == nullptr) {
        FreeMomList(m_MainList, m_MainCount);
    } else {
        retired->list = m_MainList;
        retired->count = m_MainCount;
        retired->next = m_RetiredLists;
        m_RetiredLists = retired;
    }
    m_MainList = nullptr;
    m_MainCount = 0;
}

void QmxQuimbel::FreeRetiredLists() {
    while (m_RetiredLists != nullptr) {
        RetiredList* next = m_RetiredLists->next;
        FreeMomList(m_RetiredLists->list, m_RetiredLists->count);
        qmx::BufferFree(m_RetiredLists);
        m_RetiredLists = next;
    }
}

int32_t QmxQuimbel::FindMomList(int32_t listId) {
    if (m_Record == nullptr || !m_Record->listTable || m_Record->listCount <= 0) return -1;
    const QmxMomListEntry* table = m_Record->listTable.get();
    const int32_t count = m_Record->listCount;
    const QmxMomListEntry* current = m_ListIndex >= 0 && m_ListIndex < count ? &table[m_ListIndex] : nullptr;
    auto qualifies = [&](const QmxMomListEntry& e) {
        return e.requiredPrevious == -1 ||
               (m_ListIndex > 0 && current != nullptr && current->listId == e.requiredPrevious);
    };
    // An id equal to its own table position is found without a search.
    if (listId >= 0 && listId < count && table[listId].listId == listId && qualifies(table[listId]))
        return listId;
    // Ids may repeat. With ids 5, 7, 5, where the first entry requires 7 before it and the third
    // requires nothing, a request for 5 gives entry 0 while list 7 is current and entry 2
    // otherwise. If no match qualifies, the last entry with that id is used.
    int32_t last = -1;
    for (int32_t i = 0; i < count; ++i) {
        if (table[i].listId != listId) continue;
        if (qualifies(table[i])) return i;
        last = i;
    }
    return last;
}

// Turns a list id into a table index. -1 asks for the default list, -2 for the successor named by
// the current list, and an id that is not found falls back to the default. If the default cannot
// be found either, the result is -1 when fail is nonzero and 0 when it is zero.
int32_t QmxQuimbel::ResolveMomList(int32_t listId, int32_t fail) {
    if (m_Record == nullptr) return 0;
    const int32_t defaultId = m_Record->defaultListId;
    auto byDefault = [&]() -> int32_t {
        if (defaultId == -1) return 0;
        int32_t r = FindMomList(defaultId);
        if (r >= 0) return r;
        return fail != 0 ? -1 : 0;
    };
    if (listId == -1) return byDefault();
    if (listId == -2) {
        const int32_t count = m_Record->listCount;
        if (m_Record->listTable && m_ListIndex >= 0 && m_ListIndex < count) {
            const int32_t next = m_Record->listTable.get()[m_ListIndex].nextListId;
            if (next >= 0) {
                for (int32_t i = 0; i < count; ++i) {
                    if (m_Record->listTable.get()[i].listId == next) return i;
                }
            }
        }
        return byDefault();
    }
    int32_t r = FindMomList(listId);
    if (r >= 0) return r;
    if (defaultId != -1) {
        r = FindMomList(defaultId);
        if (r >= 0) return r;
    }
    return fail != 0 ? -1 : 0;
}

void QmxQuimbel::SelectMomList(int32_t index, int32_t initial) {
    if (m_Record == nullptr || !m_Record->listTable || index < 0 || index >= m_Record->listCount) return;
    const QmxMomListEntry* table = m_Record->listTable.get();
    // Taken before m_ListIndex changes, because the matrix step below depends on the outgoing
    // list's flags.
    const QmxMomListEntry* previous =
        m_ListIndex >= 0 && m_ListIndex < m_Record->listCount ? &table[m_ListIndex] : nullptr;
    m_ListIndex = index;
    const QmxMomListEntry& next = table[index];
    // The clock is reset before the new list is built, since CreateMomentum compares start times
    // with it.
    if ((next.flags & QMX_MOM_LIST_RESET_TIME) != 0 && m_Core != nullptr) m_Core->ResetListTime();
    if ((m_Record->flags & QMX_NODE_FLAG_LIST_DRAWS) != 0) m_Status &= ~QMX_ST_NO_DRAW;
    // This leaves m_MainList null, so BuildMomList finds no old instances to delete.
    RetireMainList();
    QmxMomListRef references{next.first, next.count};
    BuildMomList(&m_MainList, &m_MainCount, &references);

    if (m_WorldMatrix == nullptr || initial != 0) return;
    // m_ListMatrix carries movement from one list to the next; mode 0 discards it.
    if (next.matrixMode == 0) {
        qmx::BufferFree(m_ListMatrix);
        m_ListMatrix = nullptr;
        return;
    }
    if (m_ListMatrix == nullptr) {
        m_ListMatrix = static_cast<QmxMatrix*>(qmx::BufferAlloc(sizeof(QmxMatrix)));
        if (m_ListMatrix == nullptr) return;
        *m_ListMatrix = m_LocalMatrix;
    } else if (previous != nullptr && (previous->flags & QMX_MOM_LIST_REPLACE_MATRIX) != 0) {
        *m_ListMatrix = m_LocalMatrix;
    } else {
        // m_LocalMatrix still holds what the outgoing list last produced. If m_ListMatrix stands
        // at x 10 and the outgoing list moved by 5, the result is 15; with the replace flag on the
        // outgoing list it would be 5.
        QmxMatrix product = *m_ListMatrix;
        qmx::scene::PreMultiply(&product, &m_LocalMatrix);
        *m_ListMatrix = product;
    }
    if (next.matrixMode == 1) qmx::scene::KeepTranslationOnly(m_ListMatrix);
}

void QmxQuimbel::SelectMomListById(int32_t listId) {
    // Resolved here only to reject ids that lead nowhere. The queue keeps the id, not the index,
    // and it is resolved again against whichever list is current by then.
    int32_t r = ResolveMomList(listId, -1);
    if (r < 0) return;
    if ((m_Status & QMX_ST_MOMENTUMS_RUNNING) != 0) {
        QueueMessage(nullptr, 0, listId, 0, -1);
        return;
    }
    SelectMomList(r, 0);
}

void QmxQuimbel::QueueMessage(QmxQuimbel* target, int32_t dataId, int32_t listId, int32_t subtree,
                              int32_t index) {
    auto* message = qmx::BufferNewRecord<Message>();
    if (message == nullptr) return;
    *message = Message{target, dataId, index, listId, subtree, nullptr};
    // Appending at the tail keeps requests in the order they were made.
    Message** tail = &m_Messages;
    while (*tail != nullptr) tail = &(*tail)->next;
    *tail = message;
}

void QmxQuimbel::FreeMessages() {
    while (m_Messages != nullptr) {
        Message* next = m_Messages->next;
        qmx::BufferFree(m_Messages);
        m_Messages = next;
    }
}

void QmxQuimbel::ProcessMessages() {
    // Handling a message can queue new ones (while behaviours run); take the queue first.
    Message* message = m_Messages;
    m_Messages = nullptr;
    while (message != nullptr) {
        if (message->target != nullptr) {
            if (message->subtree != 0) {
                ChangeMomListSubtree(message->target, message->dataId, message->listId, message->index);
            } else {
                ChangeMomListSiblings(message->target, message->dataId, message->listId, message->index);
            }
        } else {
            SelectMomListById(message->listId);
        }
        Message* next = message->next;
        qmx::BufferFree(message);
        message = next;
    }
}

void QmxQuimbel::ChangeMomListSiblings(QmxQuimbel* target, int32_t dataId, int32_t listId, int32_t index) {
    if (target == nullptr) target = this;
    if ((m_Status & QMX_ST_MOMENTUMS_RUNNING) != 0) {
        QueueMessage(target, dataId, listId, 0, index);
        return;
    }
    ChangeMomListInTree(target, dataId, listId, index);
}

void QmxQuimbel::ChangeMomListInTree(QmxQuimbel* start, int32_t dataId, int32_t listId, int32_t index) {
    for (QmxQuimbel* n = start; n != nullptr; n = n->m_NextSibling) {
        if (n->m_Record != nullptr && n->IsLive()) {
            const int32_t id = n->m_Record->dataId;
            const bool matches = index == -1 ? (dataId == -1 || id == dataId)
                                             : ((id == dataId || dataId == -1) && n->m_Index == index);
            if (matches) {
                int32_t r = n->ResolveMomList(listId, -1);
                if (r >= 0) {
                    // This node may be idle while n is in the middle of its behaviours. The
                    // request then waits in this node's queue, not in that of n.
                    if ((n->m_Status & QMX_ST_MOMENTUMS_RUNNING) != 0) {
                        QueueMessage(n, dataId, listId, 0, -1);
                    } else {
                        n->SelectMomList(r, 0);
                    }
                }
            }
        }
        // The first child's state decides for the whole chain of children.
        if (n->m_FirstChild != nullptr && n->m_FirstChild->IsLive())
            ChangeMomListInTree(n->m_FirstChild, dataId, listId, index);
    }
}

void QmxQuimbel::ChangeMomListSubtree(QmxQuimbel* target, int32_t dataId, int32_t listId, int32_t index) {
    if (target == nullptr) target = this;
    if ((m_Status & QMX_ST_MOMENTUMS_RUNNING) != 0) {
        QueueMessage(target, dataId, listId, 1, index);
        return;
    }
    // Unlike ChangeMomListSiblings, this leaves the target's siblings alone.
    target->ChangeMomListInSubtree(dataId, listId);
}

void QmxQuimbel::ChangeMomListInSubtree(int32_t dataId, int32_t listId) {
    if (m_Record != nullptr && IsLive() && (dataId == -1 || m_Record->dataId == dataId)) {
        int32_t r = ResolveMomList(listId, -1);
        if (r >= 0) SelectMomList(r, 0);
    }
    if (m_FirstChild == nullptr || !m_FirstChild->IsLive()) return;
    for (QmxQuimbel* c = m_FirstChild; c != nullptr; c = c->m_NextSibling)
        c->ChangeMomListInSubtree(dataId, listId);
}

void QmxQuimbel::ApplyMomentums() {
    auto applyList = [this](QmxMomEntry* list, int32_t count, bool main) {
        for (int32_t i = 0; i < count && list != nullptr; ++i) {
            if (list[i].instance == nullptr) continue;
            QmxMatrix scratch;
            qmx::scene::SetIdentity(&scratch);
            int32_t flag = 0;
            list[i].instance->ApplyIfValid(this, &scratch, &flag);
            // Matrices from the pre and post lists are dropped, and one from the main list counts
            // only if the behaviour raised its flag.
            if (main && m_WorldMatrix != nullptr && flag != 0)
                qmx::scene::PreMultiply(&m_LocalMatrix, &scratch);
        }
    };
    m_Status |= QMX_ST_MOMENTUMS_RUNNING;
    applyList(m_PreList, m_PreCount, false);
    m_Status &= ~QMX_ST_MOMENTUMS_RUNNING;
    // Handled before the main list runs, so a change asked for by the pre list takes effect within
    // this same call.
    ProcessMessages();

    m_Status |= QMX_ST_MOMENTUMS_RUNNING;
    // Must come after ProcessMessages: a list change there folds the previous run's m_LocalMatrix
    // into m_ListMatrix, and an earlier reset would lose that movement.
    qmx::scene::SetIdentity(&m_LocalMatrix);
    applyList(m_MainList, m_MainCount, true);
    applyList(m_PostList, m_PostCount, false);
    m_Status &= ~QMX_ST_MOMENTUMS_RUNNING;
    ProcessMessages();
}

void QmxQuimbel::CreatePendingMomentums() {
    if (m_Record == nullptr) return;
    auto fill = [this](QmxMomEntry* list, int32_t count, const QmxMomReference* first) {
        int32_t i = 0;
        // Entry i belongs to reference i, so both advance together even past entries that need
        // nothing. The expired flag keeps a finished behaviour from being created again.
        for (const QmxMomReference* r = first; r != nullptr && i < count; r = r->next.get(), ++i) {
            if (list != nullptr && list[i].instance == nullptr &&
                (list[i].flags & QMX_MOM_ENTRY_EXPIRED) == 0) {
                CreateMomentum(&list[i], r);
            }
        }
    };
    if (m_Record->preList) fill(m_PreList, m_PreCount, m_Record->preList->first.get());
    if (m_Record->listTable && m_ListIndex >= 0 && m_ListIndex < m_Record->listCount) {
        fill(m_MainList, m_MainCount, m_Record->listTable.get()[m_ListIndex].first.get());
    }
    if (m_Record->postList) fill(m_PostList, m_PostCount, m_Record->postList->first.get());
}

void QmxQuimbel::ExpireMomentums() {
    if (m_Core == nullptr) return;
    const float listTime = m_Core->GetListTime();
    for (auto [list, count] : {std::pair{m_PreList, m_PreCount}, std::pair{m_MainList, m_MainCount},
                               std::pair{m_PostList, m_PostCount}}) {
        for (int32_t i = 0; i < count && list != nullptr; ++i) {
            QmxMomEntry& e = list[i];
            if (e.instance == nullptr || e.duration < 0.0f) continue;
            // FinishPass calls this before it advances the clock. With start 10, duration 5 and
            // steps of 1, the behaviour is present for times 10 to 14 and is deleted at 10 + 5 - 1
            // = 14.
            if (listTime >= e.start + e.duration - 1.0f) {
                delete e.instance;
                e.instance = nullptr;
                e.flags |= QMX_MOM_ENTRY_EXPIRED;
            }
        }
    }
}

int32_t QmxQuimbel::GetCurrentMomListId() const {
    if (m_Record == nullptr || !m_Record->listTable || m_ListIndex < 0 || m_ListIndex >= m_Record->listCount)
        return -1;
    return m_Record->listTable.get()[m_ListIndex].listId;
}

int32_t QmxQuimbel::GetMomListCount() const {
    return m_Record != nullptr ? m_Record->listCount : 0;
}
