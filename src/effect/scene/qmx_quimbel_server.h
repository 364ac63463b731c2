// The effect server: owns the sort manager the graphics layer draws through and a small keyed
// store, and is reachable as the current server.
#pragma once

#include <cstdint>

#include "effect/core/qmx_base.h"

class QmxQuimbelSortManager;

inline constexpr uint32_t QMX_TAG_QUIMBEL_SERVER = VoMakeTag("QSGS");
inline constexpr int32_t QMX_SERVER_BUCKETS = 5;

using QmxServerKeyFunction = uint32_t (*)();

class QmxQuimbelServer : public QmxBase {
public:
    // The sort manager is made when sortCapacity is nonzero.
    explicit QmxQuimbelServer(int32_t sortCapacity);
    ~QmxQuimbelServer() override;
    QmxQuimbelServer(const QmxQuimbelServer&) = delete;
    QmxQuimbelServer& operator=(const QmxQuimbelServer&) = delete;

    // 0 for a zero value, a null key function or a key already stored; else 1.
    int32_t Register(uintptr_t value, QmxServerKeyFunction key);
    // 0 when nothing is stored under the key.
    uintptr_t Lookup(uint32_t key) const;
    QmxQuimbelSortManager* GetSortManager() const { return m_SortManager; }

private:
    struct Entry {
        uintptr_t value;
        uint32_t key;
        Entry* next;
    };
    QmxQuimbelSortManager* m_SortManager = nullptr;
    Entry* m_Buckets[QMX_SERVER_BUCKETS] = {};
};

// 0 when a current server is set already (the first one stays), else 1.
int32_t QmxQuimbelServer_SetCurrent(QmxQuimbelServer* server);
void QmxQuimbelServer_ClearCurrent();
QmxQuimbelServer* QmxQuimbelServer_GetCurrent();
inline QmxQuimbelServer* QmxGetQuimbelServer() {
    return QmxQuimbelServer_GetCurrent();
}
