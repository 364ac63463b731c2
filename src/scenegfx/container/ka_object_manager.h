// The one object manager: the live and release lists of every container and the object heap.
#pragma once

#include <cstdint>

#include "framework/base/vo_base.h"
#include "scenegfx/container/ka_container.h"

class KaObjectManager : public VoBase {
public:
    explicit KaObjectManager(VoHeap* heap);
    // Sweeps until the release list is empty; containers still live are reported and kept.
    ~KaObjectManager() override;

    void Register(KaContainer* container);
    void MoveToReleased(KaContainer* container);
    // Takes a container deleted outside a sweep off whichever list holds it.
    void Forget(KaContainer* container);
    // One frame-end sweep: deletes each released container whose countdown runs out.
    void Sweep();
    void Compact();

    VoHeap* GetHeap() const { return m_Heap; }
    KaContainer* GetLiveHead() const { return m_LiveHead; }
    KaContainer* GetReleaseHead() const { return m_ReleaseHead; }
    bool m_CompactionRequested = false;

private:
    static void Unlink(KaContainer*& head, KaContainer* container);
    static void PushFront(KaContainer*& head, KaContainer* container);
    KaContainer* FindByBlock(const void* block) const;
    static uint32_t OnCompactQuery(void* oldData, void* newData, void* user);
    static void OnCompactMoved(void* oldData, void* newData, void* user);

    VoHeap* m_Heap;
    KaContainer* m_LiveHead = nullptr;
    KaContainer* m_ReleaseHead = nullptr;
    uint64_t m_Count = 0;
};
