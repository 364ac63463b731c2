// Containers: the base of the layer's data objects. The game never deletes one; Release moves it to
// the object manager's release list and a frame-end sweep deletes it after its class's countdown, so
// draw entries queued in the current frame can still use it.
#pragma once

#include <cstdint>

#include "framework/base/vo_base.h"

class VoHeap;
class KaObjectManager;
struct VoHeapStats;

inline constexpr uint32_t KA_TAG_CONTAINER = VoMakeTag("BASE");
inline constexpr uint32_t KA_TAG_OBJECT_MANAGER = VoMakeTag("KOMN");

inline constexpr int32_t KA_LIST_NONE = 0;
inline constexpr int32_t KA_LIST_LIVE = 1;
inline constexpr int32_t KA_LIST_RELEASED = 2;

// Readiness value the derived classes set when their data is usable.
inline constexpr int32_t KA_CONTAINER_USABLE = 3;

class KaContainer : public VoBase {
public:
    // data may be null; otherwise the container keeps its own copy in the object heap.
    explicit KaContainer(const void* data);
    ~KaContainer() override;

    // Asked before the object heap moves the data block, and told after the move.
    virtual void OnRelocateQuery(void* oldBlock, void* newBlock) = 0;
    virtual void OnRelocated(void* oldBlock, void* newBlock) = 0;
    // Hands the container to the manager's release list (once; a second call does nothing).
    virtual void Release();
    // Low four bits of the 16-bit word at byte 12 of the data block; 0 without data.
    virtual int32_t GetDataKind();
    virtual int32_t QueryState();

    // Bytes of the container's copy of data: "XZIF" (model) and "XLIF" (light-list) data up to its
    // "XEND" chunk plus 16, any other data its second plus third 32-bit word.
    static uint32_t DataBlockSize(const void* data);
    // The same for an image of imageSize bytes; 0 when the size words or chunks leave the image.
    static uint32_t DataBlockSizeChecked(const void* data, uint32_t imageSize);

    void* GetDataBlock() const { return m_DataBlock; }
    int32_t GetListState() const { return m_ListState; }
    int32_t GetReleaseCountdown() const { return m_ReleaseCountdown; }
    int32_t GetReadiness() const { return m_Readiness; }
    KaContainer* GetNextInList() const { return m_Next; }

protected:
    // For data that was checked against its image: the container copies blockSize bytes.
    KaContainer(const void* data, uint32_t blockSize);
    void SetReleaseCountdown(int32_t frames) { m_ReleaseCountdown = frames; }
    void SetReadiness(int32_t value) { m_Readiness = value; }

private:
    friend class KaObjectManager;

    KaContainer* m_Prev = nullptr;
    KaContainer* m_Next = nullptr;
    int32_t m_ReleaseCountdown = 0;
    void* m_DataBlock = nullptr;
    KaObjectManager* m_Manager = nullptr;
    int32_t m_ListState = KA_LIST_NONE;
    int32_t m_DerivedWord = 0;
    int32_t m_DerivedCleared[2] = {0, 0};
    int32_t m_Readiness = 0;
};

// Module operations of the one object manager.
// 1, or 0 after reporting (3, 18) when a manager exists or (4, 16) when it cannot be created.
int32_t KaObjectManagerCreate(VoHeap* heap);
// 1, or 0 after reporting (3, 19) when there is none.
int32_t KaObjectManagerDestroy();
// 1 when no manager exists, else reports (3, 17) and returns 0.
int32_t KaObjectManagerCheckGone();
// Sweeps the release list and compacts the heap when requested; 0 without a manager.
int32_t KaObjectManagerFrame();
void KaObjectManagerRequestCompaction();
void* KaObjAlloc(int32_t size);
void KaObjFree(void* block);
int32_t KaObjectManagerCountLive();
int32_t KaObjectManagerCountReleased();
int32_t KaObjectManagerHeapInfo(VoHeapStats* out);
KaObjectManager* KaGetObjectManager();
