/*
 * Keeps a linked list of AFS managers, newest first, and updates them all on request; it owns the
 * records but not the managers.
 */
#include "framework/cri/vo_adx_system_server.h"

#include <new>

#include "framework/cri/vo_afs_manager.h"

VoAdxSystemServer::~VoAdxSystemServer() {
    while (m_Records != nullptr) {
        Record* next = m_Records->next;
        delete m_Records;
        m_Records = next;
    }
}

uint32_t VoAdxSystemServer::Register(VoAfsManager* manager) {
    auto* record = new (std::nothrow) Record{manager, m_Records, m_NextId};
    if (record == nullptr) return 0;
    m_Records = record;
    // Wraps to 1, since 0 stands for a failed registration.
    m_NextId = m_NextId == 0xFFFFFFFFu ? 1 : m_NextId + 1;
    return record->id;
}

void VoAdxSystemServer::Unregister(uint32_t id) {
    if (id == 0) return;
    // Walking the links themselves lets the head be removed like any other record.
    for (Record** link = &m_Records; *link != nullptr; link = &(*link)->next) {
        if ((*link)->id == id) {
            Record* gone = *link;
            *link = gone->next;
            delete gone;
            return;
        }
    }
}

void VoAdxSystemServer::UpdateAll() {
    // The next link is read after UpdateState, so a manager must not unregister itself there.
    for (Record* record = m_Records; record != nullptr; record = record->next) record->manager->UpdateState();
}

int32_t VoAdxSystemServer::GetCount() const {
    int32_t count = 0;
    for (Record* record = m_Records; record != nullptr; record = record->next) ++count;
    return count;
}
