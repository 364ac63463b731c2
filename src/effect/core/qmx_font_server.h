// The font server maps a font id or name to the loader that makes the font; the search server
// keeps search handlers with match functions and searchers polled once per frame.
#pragma once

#include <cstdint>

#include "effect/core/qmx_base.h"
#include "effect/core/qmx_id_list.h"

using QmxFontLoader = void* (*)();

class QmxFontServer : public QmxBase {
public:
    QmxFontServer() = default;
    ~QmxFontServer() override;
    QmxFontServer(const QmxFontServer&) = delete;
    QmxFontServer& operator=(const QmxFontServer&) = delete;

    // New entries go to the front; the name (or null) is copied.
    int32_t AddFont(QmxFontLoader loader, int32_t fontId, const char* name);
    // The newest entry whose id equals a font id >= 0, or whose name equals the name.
    QmxFontLoader Find(int32_t fontId, const char* name) const;
    // -1 for a null name or no match.
    int32_t FindId(const char* name) const;
    void Remove(int32_t fontId, const char* name);

private:
    struct Entry {
        QmxFontLoader loader;
        int32_t fontId;
        char* name;
        Entry* next;
    };
    static bool Matches(const Entry* entry, int32_t fontId, const char* name);
    Entry* m_Head = nullptr;
};

inline constexpr uint32_t QMX_TAG_SEARCH_SERVER = VoMakeTag("QXSS");

using QmxSearchMatch = int32_t (*)(const void* key);

// A searcher registered with the search server is polled through its slot 1.
class QmxSearcher : public QmxBase {
public:
    virtual void Poll() = 0;
};

class QmxSearchServer : public QmxBase {
public:
    QmxSearchServer();
    ~QmxSearchServer() override;
    QmxSearchServer(const QmxSearchServer&) = delete;
    QmxSearchServer& operator=(const QmxSearchServer&) = delete;

    int32_t AddHandler(void* handlerValue, QmxSearchMatch match);
    void* Find(const void* key) const;
    // The new id, 0 when no entry can be had.
    int32_t Register(QmxSearcher* searcher);
    void Unregister(int32_t id);
    void Poll();

private:
    struct Handler {
        void* value;
        QmxSearchMatch match;
        Handler* next;
    };
    Handler* m_Handlers = nullptr;
    QmxIdList<QmxSearcher> m_Searchers;
    int32_t m_PollWord = 0;
};
