/*
 * Keeps lists of callbacks that stay registered for as long as they ask to. Add puts a record at
 * the front of a list and returns a ticket for Remove. Invoke calls each record, newest first, and
 * frees those whose function returns 0; Flush drops records of status 0 without calling them. The
 * free functions forward to one shared instance, which exists between QmxStdCallbackInit and
 * QmxStdCallbackTerm.
 */
#include "effect/core/draw/qmx_std_callback.h"

#include "effect/core/qmx_heap.h"

namespace {

QmxStdCallback* g_StdCallback = nullptr;

void StdCallbackFree(QmxStdCallback::Record* record) {
    QmxWorkFree(record, __FILE__, __LINE__);
}

}  // namespace

QmxStdCallback::~QmxStdCallback() {
    Clear();
}

// Returns 0 for an invalid list and -1 when there is no memory; otherwise the ticket, counted
// separately for each list.
int32_t QmxStdCallback::Add(QmxStdCallbackFunction function, int32_t list, int32_t status, void* data,
                            QmxQuimbel* node, int32_t value1, int32_t value2) {
    if (!IsList(list)) return 0;
    auto* record = static_cast<Record*>(QmxWorkAlloc(sizeof(Record), 0, __FILE__, __LINE__));
    if (record == nullptr) return -1;
    *record = {m_Heads[list], function, data, node, value1, value2, m_Tickets[list], status};
    m_Heads[list] = record;
    ++m_Tickets[list];
    return record->ticket;
}

void QmxStdCallback::Remove(int32_t list, int32_t ticket) {
    if (!IsList(list)) return;
    // Walking the links rather than the records lets the head be unlinked like any other record.
    for (Record** link = &m_Heads[list]; *link != nullptr; link = &(*link)->next) {
        if ((*link)->ticket != ticket) continue;
        Record* found = *link;
        *link = found->next;
        StdCallbackFree(found);
        return;
    }
}

void QmxStdCallback::Invoke(int32_t list, void* argument) {
    if (!IsList(list)) return;
    Record** link = &m_Heads[list];
    while (*link != nullptr) {
        Record* r = *link;
        // A record without a function counts as returning 0 and is dropped.
        const int32_t result = r->function != nullptr ? r->function(r->data, r->node, r->value1, r->value2, argument) : 0;
        if (result != 0) {
            // A record that asked to stay becomes status 1, so a later Flush keeps it even if it
            // was added with 0.
            r->status = 1;
            link = &r->next;
        } else {
            *link = r->next;
            StdCallbackFree(r);
        }
    }
    ResetIfEmpty(list);
}

// Does no range check of its own; Flush passes only valid indexes.
void QmxStdCallback::FlushList(int32_t list) {
    Record** link = &m_Heads[list];
    while (*link != nullptr) {
        Record* r = *link;
        if (r->status == 0) {
            *link = r->next;
            StdCallbackFree(r);
        } else {
            link = &r->next;
        }
    }
    ResetIfEmpty(list);
}

void QmxStdCallback::Flush(int32_t list) {
    // A negative list number means all lists.
    if (list < 0) {
        for (int32_t i = 0; i < QMX_STD_CALLBACK_LISTS; ++i) FlushList(i);
    } else if (IsList(list)) {
        FlushList(list);
    }
}

void QmxStdCallback::ResetIfEmpty(int32_t list) {
    // Tickets restart at 0 once Invoke or Flush leaves a list empty, so a ticket must not be used
    // after its record is gone. Remove does not restart them: after tickets 0 and 1 are both
    // removed, the next is 2.
    if (m_Heads[list] == nullptr) m_Tickets[list] = 0;
}

void QmxStdCallback::Clear() {
    for (int32_t i = 0; i < QMX_STD_CALLBACK_LISTS; ++i) {
        while (m_Heads[i] != nullptr) {
            Record* r = m_Heads[i];
            m_Heads[i] = r->next;
            StdCallbackFree(r);
        }
        m_Tickets[i] = 0;
    }
}

const QmxStdCallback::Record* QmxStdCallback::GetHead(int32_t list) const {
    return IsList(list) ? m_Heads[list] : nullptr;
}

int32_t QmxStdCallback::GetTicketCounter(int32_t list) const {
    return IsList(list) ? m_Tickets[list] : 0;
}

int32_t QmxStdCallbackInit() {
    // A repeated init discards the old instance with all its records.
    delete g_StdCallback;
    g_StdCallback = new QmxStdCallback();
    return g_StdCallback != nullptr ? 1 : 0;
}

void QmxStdCallbackTerm() {
    delete g_StdCallback;
    g_StdCallback = nullptr;
}

QmxStdCallback* QmxGetStdCallback() {
    return g_StdCallback;
}

int32_t QmxStdCallbackAdd(QmxStdCallbackFunction function, int32_t list, int32_t status, void* data,
                          QmxQuimbel* node, int32_t value1, int32_t value2) {
    return g_StdCallback != nullptr ? g_StdCallback->Add(function, list, status, data, node, value1, value2) : -1;
}

void QmxStdCallbackRemove(int32_t list, int32_t ticket) {
    if (g_StdCallback != nullptr) g_StdCallback->Remove(list, ticket);
}

void QmxStdCallbackInvoke(int32_t list, void* argument) {
    if (g_StdCallback != nullptr) g_StdCallback->Invoke(list, argument);
}

void QmxStdCallbackFlush(int32_t list) {
    if (g_StdCallback != nullptr) g_StdCallback->Flush(list);
}
