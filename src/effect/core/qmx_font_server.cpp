#include "effect/core/qmx_font_server.h"

#include <cstring>

#include "effect/core/qmx_buffer_heap.h"

QmxFontServer::~QmxFontServer() {
    while (m_Head != nullptr) {
        Entry* next = m_Head->next;
        qmx::BufferFree(m_Head->name);
        qmx::BufferFree(m_Head);
        m_Head = next;
    }
}

int32_t QmxFontServer::AddFont(QmxFontLoader loader, int32_t fontId, const char* name) {
    Entry* entry = qmx::BufferNewRecord<Entry>();
    if (entry == nullptr) return 0;
    if (name != nullptr) {
        entry->name = qmx::BufferCopyText(name);
        if (entry->name == nullptr) {
            qmx::BufferFree(entry);
            return 0;
        }
    }
    entry->loader = loader;
    entry->fontId = fontId;
    entry->next = m_Head;
    m_Head = entry;
    return 1;
}

bool QmxFontServer::Matches(const Entry* entry, int32_t fontId, const char* name) {
    if (fontId >= 0 && entry->fontId == fontId) return true;
    return name != nullptr && entry->name != nullptr && std::strcmp(entry->name, name) == 0;
}

QmxFontLoader QmxFontServer::Find(int32_t fontId, const char* name) const {
    for (const Entry* entry = m_Head; entry != nullptr; entry = entry->next) {
        if (Matches(entry, fontId, name)) return entry->loader;
    }
    return nullptr;
}

int32_t QmxFontServer::FindId(const char* name) const {
    if (name == nullptr) return -1;
    for (const Entry* entry = m_Head; entry != nullptr; entry = entry->next) {
        if (entry->name != nullptr && std::strcmp(entry->name, name) == 0) return entry->fontId;
    }
    return -1;
}

void QmxFontServer::Remove(int32_t fontId, const char* name) {
    for (Entry** link = &m_Head; *link != nullptr; link = &(*link)->next) {
        if (Matches(*link, fontId, name)) {
            Entry* gone = *link;
            *link = gone->next;
            qmx::BufferFree(gone->name);
            qmx::BufferFree(gone);
            return;
        }
    }
}

QmxSearchServer::QmxSearchServer() {
    SetTag(QMX_TAG_SEARCH_SERVER);
    SetFlags(QMX_FLAG_READY | QMX_FLAG_ACTIVE);
}

QmxSearchServer::~QmxSearchServer() {
    while (m_Handlers != nullptr) {
        Handler* next = m_Handlers->next;
        qmx::BufferFree(m_Handlers);
        m_Handlers = next;
    }
}

int32_t QmxSearchServer::AddHandler(void* handlerValue, QmxSearchMatch match) {
    Handler* handler = qmx::BufferNewRecord<Handler>();
    if (handler == nullptr) return 0;
    handler->value = handlerValue;
    handler->match = match;
    Handler** link = &m_Handlers;
    while (*link != nullptr) link = &(*link)->next;
    *link = handler;
    return 1;
}

void* QmxSearchServer::Find(const void* key) const {
    for (const Handler* handler = m_Handlers; handler != nullptr; handler = handler->next) {
        if (handler->match != nullptr && handler->match(key) != 0) return handler->value;
    }
    return nullptr;
}

int32_t QmxSearchServer::Register(QmxSearcher* searcher) {
    return m_Searchers.Register(searcher);
}

void QmxSearchServer::Unregister(int32_t id) {
    m_Searchers.Unregister(id);
}

void QmxSearchServer::Poll() {
    m_PollWord = 0;
    m_Searchers.ForEach([](QmxSearcher* searcher) { searcher->Poll(); });
}
