// The standard callback registry: 32 numbered lists of callbacks that behaviours register and the
// effect player runs once per frame (list 1 in its update step, list 3 in its draw step). A
// callback returning 0 is dropped after its call. One registry is global; until
// QmxStdCallbackInit makes it, registering answers -1 and running does nothing.
#pragma once

#include <cstdint>

#include "effect/core/qmx_base.h"

class QmxQuimbel;

inline constexpr int32_t QMX_STD_CALLBACK_LISTS = 32;

using QmxStdCallbackFunction = int32_t (*)(void* data, QmxQuimbel* node, int32_t value1, int32_t value2,
                                           void* argument);

class QmxStdCallback : public QmxBase {
public:
    struct Record {
        Record* next;
        QmxStdCallbackFunction function;
        void* data;
        QmxQuimbel* node;
        int32_t value1;
        int32_t value2;
        int32_t ticket;
        int32_t status;
    };

    QmxStdCallback() = default;
    ~QmxStdCallback() override;
    QmxStdCallback(const QmxStdCallback&) = delete;
    QmxStdCallback& operator=(const QmxStdCallback&) = delete;

    // The ticket; 0 for a list outside 0-31, -1 when no record can be had.
    int32_t Add(QmxStdCallbackFunction function, int32_t list, int32_t status, void* data, QmxQuimbel* node,
                int32_t value1, int32_t value2);
    void Remove(int32_t list, int32_t ticket);
    void Invoke(int32_t list, void* argument);
    // Frees the records of status 0; a negative list flushes every list.
    void Flush(int32_t list);
    void Clear();

    const Record* GetHead(int32_t list) const;
    int32_t GetTicketCounter(int32_t list) const;

private:
    static bool IsList(int32_t list) { return list >= 0 && list < QMX_STD_CALLBACK_LISTS; }
    void FlushList(int32_t list);
    void ResetIfEmpty(int32_t list);

    Record* m_Heads[QMX_STD_CALLBACK_LISTS] = {};
    int32_t m_Tickets[QMX_STD_CALLBACK_LISTS] = {};
};

int32_t QmxStdCallbackInit();
void QmxStdCallbackTerm();
QmxStdCallback* QmxGetStdCallback();
// -1 without a registry.
int32_t QmxStdCallbackAdd(QmxStdCallbackFunction function, int32_t list, int32_t status, void* data,
                          QmxQuimbel* node, int32_t value1, int32_t value2);
void QmxStdCallbackRemove(int32_t list, int32_t ticket);
void QmxStdCallbackInvoke(int32_t list, void* argument);
void QmxStdCallbackFlush(int32_t list);

// The names the scene graph's nodes and behaviours call the registry by.
inline int32_t QmxAddStdCallback(QmxStdCallbackFunction function, int32_t list, int32_t status, void* data,
                                 QmxQuimbel* node, int32_t value1, int32_t value2) {
    return QmxStdCallbackAdd(function, list, status, data, node, value1, value2);
}
inline void QmxRemoveStdCallback(int32_t list, int32_t ticket) { QmxStdCallbackRemove(list, ticket); }
inline void QmxRunStdCallbacks(int32_t list, void* argument) { QmxStdCallbackInvoke(list, argument); }
