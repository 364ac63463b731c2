#include "effect/core/qmx_core.h"

#include "effect/core/qmx_buffer_heap.h"
#include "effect/core/qmx_log.h"

namespace {
QmxSimpleNotice* g_SimpleNotice = nullptr;
}

QmxCore::QmxCore(QmxQuimbel*, int32_t dataValue, int32_t, int32_t) : m_DataValue(dataValue) {
    SetTag(QMX_TAG_CORE);
}

QmxSimpleNotice::QmxSimpleNotice() {
    SetTag(QMX_TAG_SIMPLE_NOTICE);
}

QmxSimpleNotice::~QmxSimpleNotice() {
    Discard(0);
    Discard(1);
}

void QmxSimpleNotice::Post(int32_t selector, int32_t from, float count, int32_t v1, int32_t v2, int32_t v3) {
    if (selector == 0 && m_Handlers[0] == nullptr) return;
    if (selector == 1 && m_Handlers[1] == nullptr) return;
    Node* node = qmx::BufferNewRecord<Node>();
    if (node == nullptr) return;
    *node = {selector, from, count, v1, v2, v3, nullptr};
    Queue& queue = m_Queues[selector == 0 ? 0 : 1];
    if (queue.tail != nullptr)
        queue.tail->next = node;
    else
        queue.head = node;
    queue.tail = node;
}

void QmxSimpleNotice::Flush(int32_t queue) {
    if (queue < 0 || queue > 1) return;
    if (m_Handlers[queue] != nullptr) {
        for (Node* node = m_Queues[queue].head; node != nullptr; node = node->next)
            m_Handlers[queue](node->from, node->count, node->v1, node->v2, node->v3);
    }
    Discard(queue);
}

void QmxSimpleNotice::Discard(int32_t queue) {
    if (queue < 0 || queue > 1) return;
    Node* node = m_Queues[queue].head;
    while (node != nullptr) {
        Node* next = node->next;
        qmx::BufferFree(node);
        node = next;
    }
    m_Queues[queue] = {};
}

void QmxSimpleNotice::SetHandler(int32_t queue, QmxSimpleNoticeHandler handler) {
    if (queue >= 0 && queue <= 1) m_Handlers[queue] = handler;
}

int32_t QmxSimpleNotice::CountQueued(int32_t queue) const {
    if (queue < 0 || queue > 1) return 0;
    int32_t count = 0;
    for (Node* node = m_Queues[queue].head; node != nullptr; node = node->next) count++;
    return count;
}

QmxSimpleNotice* QmxCreateSimpleNotice() {
    if (g_SimpleNotice == nullptr) g_SimpleNotice = new QmxSimpleNotice();
    return g_SimpleNotice;
}

void QmxDestroySimpleNotice() {
    if (g_SimpleNotice != nullptr) g_SimpleNotice->DeleteThis(1);
    g_SimpleNotice = nullptr;
}

QmxSimpleNotice* QmxGetSimpleNotice() {
    return g_SimpleNotice;
}

int32_t QmxPostSimpleNotice(int32_t selector, int32_t from, float count, int32_t v1, int32_t v2, int32_t v3) {
    if (g_SimpleNotice != nullptr) g_SimpleNotice->Post(selector, from, count, v1, v2, v3);
    return 0;
}

void QmxFlushSimpleNotices0() {
    if (g_SimpleNotice != nullptr) g_SimpleNotice->Flush(0);
}

void QmxFlushSimpleNotices1() {
    if (g_SimpleNotice != nullptr) g_SimpleNotice->Flush(1);
}

void QmxSetSimpleNoticeHandler0(QmxSimpleNoticeHandler handler) {
    if (g_SimpleNotice != nullptr) g_SimpleNotice->SetHandler(0, handler);
}

void QmxSetSimpleNoticeHandler1(QmxSimpleNoticeHandler handler) {
    if (g_SimpleNotice != nullptr) g_SimpleNotice->SetHandler(1, handler);
}

void QmxPrintSimpleNotice0(int32_t from, float count, int32_t v1, int32_t v2, int32_t v3) {
    QmxLogPrintf("[SNS]From:%1d, Cnt:%.2f, P1:%d, P2:%d, P3:%d\n", from, static_cast<double>(count), v1, v2, v3);
}

void QmxPrintSimpleNotice1(int32_t from, float count, int32_t v1, int32_t v2, int32_t v3) {
    QmxLogPrintf("[SNU]From:%1d, Cnt:%.2f, P1:%d, P2:%d, P3:%d\n", from, static_cast<double>(count), v1, v2, v3);
}
