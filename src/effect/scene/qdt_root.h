// QdtRoot (node type 2): the top of every played tree and of each data-set tree. It carries the
// world matrix its tree follows, never draws itself, keeps the near-cull distance the tree's
// cores compare with, and a keyed store of small values (tiny entries) shared by the tree.
#pragma once

#include <cstdint>

#include "effect/scene/qmx_quimbel.h"

inline constexpr uint32_t QMX_NODE_TYPE_ROOT = 2;

class QdtRoot : public QmxQuimbel {
public:
    struct TinyEntry {
        int32_t key;
        uint32_t value;
        uint32_t word2;
        uint32_t word3;
        TinyEntry* next;
    };

    QdtRoot(QmxQuimbel* parent = nullptr, QmxQdtDataControl* control = nullptr,
            const QmxNodeRecord* record = nullptr, const QmxMakeParams* parameters = nullptr);
    ~QdtRoot() override;

    static uint32_t TypeId() { return QMX_NODE_TYPE_ROOT; }
    static QmxQuimbel* Create(QmxQuimbel* parent, QmxQdtDataControl* control, const void* record,
                              const void* parameters);

    uint32_t GetType() override { return QMX_NODE_TYPE_ROOT; }
    void Update(QmxQuimbel*) override { ComputeWorldMatrix(); }
    float GetCameraDistanceSq(const QmxCameraRecord*) override { return -1.0f; }
    float GetCameraDepthSq(const QmxCameraRecord*) override { return -1.0f; }
    const char* GetName() override { return "Root"; }
    void SetNearCullDistance(float distance) override { m_NearCullDistance = distance; }
    float GetNearCullDistance() override { return m_NearCullDistance; }

    // Null when the entry cannot be allocated.
    TinyEntry* AddTinyEntry(int32_t key, uint32_t value, uint32_t word2, uint32_t word3);
    TinyEntry* AddTinyEntryF32(int32_t key, uint32_t value, float word2, uint32_t word3);
    // At the head; an older entry with the same key is dropped.
    void InsertTinyEntry(TinyEntry* entry);
    // 1 and the outputs given, or 0 when no entry has the key.
    int32_t FindTinyEntryS32(int32_t key, int32_t* value, uint32_t* word2, uint32_t* word3) const;
    int32_t FindTinyEntryF32(int32_t key, float* value, uint32_t* word2, uint32_t* word3) const;
    void FreeTinyEntries();
    const TinyEntry* GetTinyEntries() const { return m_TinyEntries; }

private:
    TinyEntry* m_TinyEntries = nullptr;
    float m_NearCullDistance = 0.0f;
};

// Registers the node types built so far with the global node dispatcher; 1 when all went in.
int32_t QmxRegisterNodeTypes();
