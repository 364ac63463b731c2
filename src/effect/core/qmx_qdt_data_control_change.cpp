// Run-time changes of a scene data control's resources and its resource listing.
#include <string>

#include "effect/core/qmx_buffer_heap.h"
#include "effect/core/qmx_chunk.h"
#include "effect/core/qmx_log.h"
#include "effect/core/qmx_pontel_print.h"
#include "effect/core/qmx_qdt_check.h"
#include "effect/core/qmx_qdt_data_control.h"
#include "effect/core/qmx_qdt_layout.h"
#include "effect/core/qmx_resource_server.h"
#include "framework/memory/arena.h"

// Exchanges the resource objects of a bound set at run time and prints what each slot holds. A
// slot uses its own object or a replacement, while group variants hang in a separate list.
// LoadFromServer, ReplaceById and SetResource call ReleaseCurrent first, which prefers the own
// object and turns to the replacement only when no own object can be released. It clears no
// fields, so the caller must overwrite them or a later call would release the same object again.
// The own data stays recorded under a replacement, and RestoreById rebuilds from it.
void QmxQdtDataControl::ReleaseCurrent(ResourceState& state) {
    if (state.object != nullptr && state.release != nullptr) {
        state.release(state.object, state.data, state.size, state.name);
    } else if (state.replacement != nullptr && state.replacementRelease != nullptr) {
        state.replacementRelease(state.replacement, state.replacementData, state.replacementSize, state.name);
    }
}

// Adds at the end of the list without looking for the group id, so adding group 3 twice leaves two
// variants of group 3, in the order they came. The slot's own object and replacement are not
// touched.
void QmxQdtDataControl::AppendVariant(ResourceState& state, int32_t groupId, void* data, uint32_t size) {
    auto* variant = qmx::BufferNewRecord<GroupVariant>();
    if (variant == nullptr) return;
    variant->groupId = groupId;
    variant->object = MakeObject(state.type, data, size, nullptr, &variant->release);
    variant->data = data;
    variant->size = size;
    // tail points at the link to fill rather than at a node, so an empty list needs no special
    // case: the loop does not run, previous stays null and the new variant becomes state.variants.
    GroupVariant** tail = &state.variants;
    GroupVariant* previous = nullptr;
    while (*tail != nullptr) {
        previous = *tail;
        tail = &(*tail)->next;
    }
    variant->previous = previous;
    *tail = variant;
}

// The result 1 means the table was walked, not that anything was found. A slot for which the
// server has no data keeps its present object.
int32_t QmxQdtDataControl::LoadFromServer(QmxResourceServer* server) {
    if (server == nullptr) return 0;
    for (uint32_t i = 0; m_States != nullptr && i < GetResourceCount(); ++i) {
        ResourceState& state = m_States[i];
        // Negative ids must be skipped before the cast below, which would turn -1 into 4294967295.
        if (state.resourceId < 0) continue;
        uint32_t size = 0;
        // The -1 stands where LoadGroup passes its group id, so this lookup is not tied to a group
        // given by the caller.
        void* data = server->Find(static_cast<uint32_t>(state.resourceId), &size, -1);
        if (data == nullptr) continue;
        ReleaseCurrent(state);
        // With the own object cleared, the next ReleaseCurrent takes the replacement branch
        // instead of releasing the old object a second time. state.data and state.size are kept
        // for RestoreById.
        state.object = nullptr;
        state.replacementData = data;
        state.replacementSize = size;
        state.replacement = MakeObject(state.type, data, size, nullptr, &state.replacementRelease);
        state.useCount = 1;
    }
    return 1;
}

// Data found for the group is only added as a variant; current objects stay in place, and
// m_ActiveGroup is not changed.
int32_t QmxQdtDataControl::LoadGroup(int32_t groupId, QmxResourceServer* server) {
    if (server == nullptr) return 0;
    for (uint32_t i = 0; m_States != nullptr && i < GetResourceCount(); ++i) {
        ResourceState& state = m_States[i];
        if (state.resourceId < 0) continue;
        uint32_t size = 0;
        void* data = server->Find(static_cast<uint32_t>(state.resourceId), &size, groupId);
        if (data != nullptr) AppendVariant(state, groupId, data, size);
    }
    return 1;
}

int32_t QmxQdtDataControl::AddGroupData(int32_t groupId, int32_t resourceId, void* data, uint32_t size) {
    if (resourceId < 0 || data == nullptr || size == 0) return 0;
    for (uint32_t i = 0; m_States != nullptr && i < GetResourceCount(); ++i) {
        // There is no break, because several slots may share an id: each gets its own variant and
        // object over the same data pointer.
        if (m_States[i].resourceId == resourceId) AppendVariant(m_States[i], groupId, data, size);
    }
    return 1;
}

// Removes all variants of the group from all slots. In a list of groups 3, 5, 3, removing 3 first
// makes the 5 the head with a null previous, then clears its next link, leaving 5 alone.
int32_t QmxQdtDataControl::RemoveGroup(int32_t groupId) {
    for (uint32_t i = 0; m_States != nullptr && i < GetResourceCount(); ++i) {
        ResourceState& state = m_States[i];
        for (GroupVariant* v = state.variants; v != nullptr;) {
            // Read before the variant may be freed, since the loop still needs the link
            // afterwards.
            GroupVariant* next = v->next;
            if (v->groupId == groupId) {
                (v->previous != nullptr ? v->previous->next : state.variants) = next;
                if (next != nullptr) next->previous = v->previous;
                // Must run before BufferFree, because the release function and its arguments are
                // read from the variant itself.
                if (v->release != nullptr && v->object != nullptr) v->release(v->object, v->data, v->size, nullptr);
                qmx::BufferFree(v);
            }
            v = next;
        }
    }
    return 1;
}

// Replaces the object in each slot with this id; an id that matches no slot still gives 1. The
// data pointer is stored as passed, not copied here.
int32_t QmxQdtDataControl::ReplaceById(int32_t resourceId, void* data, uint32_t size) {
    if (resourceId < 0 || data == nullptr || size == 0) return 0;
    for (uint32_t i = 0; m_States != nullptr && i < GetResourceCount(); ++i) {
        ResourceState& state = m_States[i];
        if (state.resourceId != resourceId) continue;
        // Has to come before the assignments below, as it reads the old object, data, size and
        // release function from the state.
        ReleaseCurrent(state);
        state.object = nullptr;
        state.replacement = MakeObject(state.type, data, size, nullptr, &state.replacementRelease);
        state.replacementData = data;
        state.replacementSize = size;
        state.useCount = 1;
    }
    return 1;
}

int32_t QmxQdtDataControl::RestoreById(int32_t resourceId) {
    if (resourceId < 0) return 0;
    for (uint32_t i = 0; m_States != nullptr && i < GetResourceCount(); ++i) {
        ResourceState& state = m_States[i];
        // A slot without a replacement object is left alone, so a repeated call does not build its
        // own object twice.
        if (state.resourceId != resourceId || state.replacement == nullptr) continue;
        if (state.replacementRelease != nullptr)
            state.replacementRelease(state.replacement, state.replacementData, state.replacementSize, state.name);
        // The own object was released when the replacement came in, so it is made anew from the
        // data pointer and size still held in the state.
        state.object = MakeObject(state.type, state.data, state.size, nullptr, &state.release);
        state.replacement = nullptr;
        state.replacementData = nullptr;
        state.replacementSize = 0;
        state.replacementRelease = nullptr;
        state.useCount = 1;
    }
    return 1;
}

// Works on one slot by index and gives it a new id and type, whereas ReplaceById finds slots by id
// and keeps their type. Later calls by id find the slot under the new id.
int32_t QmxQdtDataControl::SetResource(uint32_t index, uint32_t type, int32_t resourceId, void* data,
                                       uint32_t size) {
    if (index >= GetResourceCount() || resourceId < 0 || data == nullptr || size == 0) return 0;
    // Without states there is nothing to change, and valid arguments still give 1, as in the
    // methods that loop over the slots.
    if (m_States == nullptr) return 1;
    ResourceState& state = m_States[index];
    ReleaseCurrent(state);
    state.resourceId = resourceId;
    state.object = nullptr;
    state.type = type;
    state.replacement = MakeObject(type, data, size, nullptr, &state.replacementRelease);
    state.replacementData = data;
    state.replacementSize = size;
    state.useCount = 1;
    return 1;
}

// Fills only slots whose table entry has no data yet, pairing the two tables by index, which is
// why their counts must be equal. Entries are copied with their pointers, so the chunk must stay
// in memory while the slots use it.
int32_t QmxQdtDataControl::FillFromChunk(QmxChunkHeader* chunk) {
    // The tag is tested before relocation, so a chunk of another kind is left as it was.
    // Relocation must come before the table's entries pointer is followed below.
    if (chunk == nullptr || chunk->GetTag() != QmxChunkTag("PFRC") || QmxPofToPointers(chunk, nullptr) == 0) return 0;
    const auto* table = static_cast<const QmxQdtResourceTable*>(chunk->GetData());
    if (table == nullptr || table->magic != QMX_QDT_MAGIC || table->count != GetResourceCount()) return 0;
    for (uint32_t i = 0; m_States != nullptr && i < table->count; ++i) {
        auto* own = const_cast<QmxQdtResourceEntry*>(Entry(i));
        const QmxQdtResourceEntry& other = table->entries.get()[i];
        // An entry that already has data wins over the chunk's, so filling from two chunks keeps
        // the first one's data where both have some.
        if (own == nullptr || own->data || !other.data) continue;
        *own = other;
        ResourceState& state = m_States[i];
        ReleaseCurrent(state);
        state.object = MakeObject(state.type, own->data.get(), own->size, nullptr, &state.release);
        state.data = own->data.get();
        state.size = own->size;
        state.name = own->name.get();
        state.fileName = own->fileName.get();
        state.useCount = 1;
    }
    return 1;
}

// Checks the header before reading the tag, relocates with an undo record, then checks the table
// and its pointers. Only after that does the plain form do the filling.
int32_t QmxQdtDataControl::FillFromChunk(QmxChunkHeader* chunk, uint64_t available) {
    if (chunk == nullptr || !QmxChunkCheckOne(chunk, available, "QmxQdtDataControl")) return 0;
    if (chunk->GetTag() != QmxChunkTag("PFRC")) return 0;
    QmxPofUndo undo;
    if (QmxPofApplyChecked(chunk, available, 1, "QmxQdtDataControl", &undo) == 0) return 0;
    const auto* table = static_cast<const QmxQdtResourceTable*>(chunk->GetData());
    if (!qmx::CheckResourceTable(table, chunk->size, qmx::BlockFrom(chunk, available))) {
        // Both refusals after relocation go through the undo record, so the caller gets the chunk
        // back as it came.
        undo.Restore();
        return 0;
    }
    if (table->magic != QMX_QDT_MAGIC || table->count != GetResourceCount()) {
        // For example, a table of 40 entries offered to a set of 38 is refused whole; no part of
        // it is used.
        QmxLogPrintf("QmxQdtDataControl: resource table of %u entries does not match the set's %u\n", table->count,
                     GetResourceCount());
        undo.Restore();
        return 0;
    }
    return FillFromChunk(chunk);
}

// Expects a chunk that is still relocated, as it follows the entries pointer without relocating.
// It must run while the chunk's memory is still there, since the table and the data handed to the
// release functions are read from it.
int32_t QmxQdtDataControl::UnbindChunk(QmxChunkHeader* chunk) {
    if (chunk == nullptr || chunk->GetTag() != QmxChunkTag("PFRC")) return 0;
    const auto* table = static_cast<const QmxQdtResourceTable*>(chunk->GetData());
    if (table == nullptr || table->magic != QMX_QDT_MAGIC || table->count != GetResourceCount()) return 0;
    for (uint32_t i = 0; m_States != nullptr && i < table->count; ++i) {
        auto* own = const_cast<QmxQdtResourceEntry*>(Entry(i));
        if (own == nullptr || !own->data || !table->entries.get()[i].data) continue;
        *own = QmxQdtResourceEntry{};
        // Works from the state's own copies of the pointers, so emptying the table entry first
        // does no harm. It must precede ClearState, which would take away what the release needs.
        ReleaseCurrent(m_States[i]);
        ClearState(m_States[i]);
    }
    return 1;
}

// Queues loads for slots that have an id but neither own nor replacement data; group variants do
// not count as data here. Nothing is installed by this call.
int32_t QmxQdtDataControl::RequestMissing(QmxResourceServer* server, const char* folder) {
    if (server == nullptr) return 0;
    for (uint32_t i = 0; m_States != nullptr && i < GetResourceCount(); ++i) {
        const ResourceState& state = m_States[i];
        if (state.resourceId < 0 || state.data != nullptr || state.replacementData != nullptr) continue;
        const char* name = folder != nullptr ? GetFileName(i) : GetResourceName(i);
        if (name == nullptr) continue;
        // The parts are joined without a separator, so the folder must bring its own: "tex/" and
        // "a.bin" give "tex/a.bin", while "tex" gives "texa.bin".
        const std::string path = folder != nullptr ? std::string(folder) + name : std::string(name);
        server->QueueLoad(static_cast<uint32_t>(state.resourceId), path.c_str(), reinterpret_cast<uintptr_t>(this), -1);
    }
    return 1;
}

void QmxQdtDataControl::Dump() const {
    for (uint32_t i = 0; i < GetResourceCount(); ++i) {
        const QmxQdtResourceEntry* entry = Entry(i);
        const ResourceState* state = GetState(i);
        QmxPontelPrintf("Resource No : %d", static_cast<int32_t>(i));
        QmxPontelPrintf("  Normal Resource Info.");
        if (entry != nullptr) {
            QmxPontelPrintf("    File Name : %s", entry->fileName ? entry->fileName.get() : "");
            QmxPontelPrintf("    File Size : %u", entry->size);
            QmxPontelPrintf("    Resource Id : %d", GetResourceId(i));
        } else {
            QmxPontelPrintf("    - none.");
        }
        QmxPontelPrintf("  Virtual Resource Info.");
        // Tests the replacement object, not its data, so a slot whose replacement data produced no
        // object is listed as none.
        if (state != nullptr && state->replacement != nullptr) {
            // Prints the position inside the arena instead of the raw pointer.
            QmxPontelPrintf("    Data Addr : 0x%08x", arena::OffsetOf(state->replacementData));
            QmxPontelPrintf("    Data Size : %u", state->replacementSize);
        } else {
            QmxPontelPrintf("    - none.");
        }
        QmxPontelPrintf("  Virtual Group Resource Info.");
        const GroupVariant* v = state == nullptr ? nullptr : state->variants;
        if (v == nullptr) QmxPontelPrintf("    - none.");
        for (; v != nullptr; v = v->next) {
            QmxPontelPrintf("    Group Id : %d", v->groupId);
            QmxPontelPrintf("      Data Addr : 0x%08x", arena::OffsetOf(v->data));
            QmxPontelPrintf("      Data Size : %u", v->size);
        }
        QmxPontelPrintf("\n");
    }
}
