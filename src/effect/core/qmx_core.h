// QmxCore, the base of the controllers that drive a node's subtree, and the optional simple
// notice queue that cores, counters and scripts post small numeric notices to.
#pragma once

#include <cstdint>

#include "effect/core/qmx_base.h"

class QmxQuimbel;

inline constexpr uint32_t QMX_TAG_CORE = VoMakeTag("QMCB");
inline constexpr uint32_t QMX_TAG_SIMPLE_NOTICE = VoMakeTag("QMSN");

class QmxCore : public QmxBase {
public:
    // The owner node is kept by the subclasses; the data value here.
    QmxCore(QmxQuimbel* owner, int32_t dataValue, int32_t b, int32_t c);
    ~QmxCore() override = default;

    virtual uint32_t GetType() = 0;
    virtual void BeginFrame() = 0;
    virtual void Update() = 0;
    virtual void AdvanceTime() = 0;
    virtual void CheckEnd() = 0;
    virtual QmxQuimbel* MakeChildren(int32_t id, int32_t multiplier, int32_t immediate, int32_t selector,
                                     int32_t index) = 0;
    virtual void KillChildrenOfIndex(int32_t id, int32_t index) = 0;
    virtual void KillChildren(int32_t id) = 0;
    virtual int32_t IsTimeUp() { return 0; }
    virtual void Stop() {}
    virtual void SetInstancesPaused(int32_t, int32_t) {}

    int32_t GetDataValue() const { return m_DataValue; }
    float GetTotalTime() const { return m_TotalTime; }
    float GetListTime() const { return m_ListTime; }
    void ResetListTime() { m_ListTime = 0.0f; }

protected:
    int32_t m_DataValue;
    float m_TotalTime = 0.0f;
    float m_ListTime = 0.0f;
};

// (from, count, value 1, value 2, value 3).
using QmxSimpleNoticeHandler = void (*)(int32_t from, float count, int32_t v1, int32_t v2, int32_t v3);

class QmxSimpleNotice : public QmxBase {
public:
    QmxSimpleNotice();
    ~QmxSimpleNotice() override;
    QmxSimpleNotice(const QmxSimpleNotice&) = delete;
    QmxSimpleNotice& operator=(const QmxSimpleNotice&) = delete;

    // Selector 0 is queue 0, every other selector queue 1.
    void Post(int32_t selector, int32_t from, float count, int32_t v1, int32_t v2, int32_t v3);
    // Calls the queue's handler (when set) for each notice in posting order, then empties it.
    void Flush(int32_t queue);
    // Empties the queue without calling its handler.
    void Discard(int32_t queue);
    void SetHandler(int32_t queue, QmxSimpleNoticeHandler handler);
    int32_t CountQueued(int32_t queue) const;

private:
    struct Node {
        int32_t selector;
        int32_t from;
        float count;
        int32_t v1, v2, v3;
        Node* next;
    };
    struct Queue {
        Node* head;
        Node* tail;
    };
    Queue m_Queues[2] = {};
    QmxSimpleNoticeHandler m_Handlers[2] = {};
};

QmxSimpleNotice* QmxCreateSimpleNotice();
void QmxDestroySimpleNotice();
QmxSimpleNotice* QmxGetSimpleNotice();
// Always 0; the notice is dropped without a queue object or a handler for selector 0 or 1.
int32_t QmxPostSimpleNotice(int32_t selector, int32_t from, float count, int32_t v1, int32_t v2, int32_t v3);
void QmxFlushSimpleNotices0();
void QmxFlushSimpleNotices1();
void QmxSetSimpleNoticeHandler0(QmxSimpleNoticeHandler handler);
void QmxSetSimpleNoticeHandler1(QmxSimpleNoticeHandler handler);
// Ready-made handlers that print one log line.
void QmxPrintSimpleNotice0(int32_t from, float count, int32_t v1, int32_t v2, int32_t v3);
void QmxPrintSimpleNotice1(int32_t from, float count, int32_t v1, int32_t v2, int32_t v3);
