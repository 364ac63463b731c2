// PxqPlayForester: the effect player's base. It owns the root node every played tree hangs under
// and draws that tree when the graphics layer's forester entry asks it to.
#pragma once

#include <cstdint>

#include "effect/core/qmx_base.h"

class QdtRoot;
class QmxQuimbelSortManager;
class QmxResourceServer;

class PxqPlayForester : public QmxBase {
public:
    explicit PxqPlayForester(QmxResourceServer* resources);
    ~PxqPlayForester() override;
    PxqPlayForester(const PxqPlayForester&) = delete;
    PxqPlayForester& operator=(const PxqPlayForester&) = delete;

    // Draws the root's tree through the sort manager (or without one for null).
    virtual void Draw(QmxQuimbelSortManager* sorter);

    QdtRoot* GetRoot() const { return m_Root; }
    QmxResourceServer* GetResourceServer() const { return m_Resources; }
    // The draw record the forester queued for this frame (see KaQueueForester), or null.
    void* GetQueueRecord() const { return m_QueueRecord; }
    void SetQueueRecord(void* record) { m_QueueRecord = record; }

private:
    QdtRoot* m_Root = nullptr;
    QmxResourceServer* m_Resources = nullptr;
    void* m_QueueRecord = nullptr;
};
