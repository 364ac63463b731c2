#include "effect/core/qmx_ext_texture.h"

#include "effect/core/qmx_buffer_heap.h"
#include "effect/core/qmx_env.h"

namespace {
QmxExtTextureManager* g_ExtTextureManager = nullptr;
// The manager the fixed-slot setters address: the latest one constructed.
QmxExtTextureManager* g_SlotManager = nullptr;
}  // namespace

int32_t QmxExtTextureManagerBase::Register(int32_t, uintptr_t, QmTextureList*, uint32_t, uint32_t) {
    return 0;
}

int32_t QmxExtTextureManagerBase::Unregister(int32_t, uintptr_t) {
    return 0;
}

QmTextureList* QmxExtTextureManagerBase::Find(int32_t, uintptr_t) {
    return nullptr;
}

int32_t QmxExtTextureManagerBase::GetSize(int32_t, uintptr_t, uint32_t* width, uint32_t* height) {
    if (width != nullptr) *width = 0;
    if (height != nullptr) *height = 0;
    return 0;
}

int32_t QmxExtTextureManagerBase::Reserved() {
    return 0;
}

_ExtTextureListManager::~_ExtTextureListManager() {
    for (Entry* e = m_First; e != nullptr;) {
        Entry* next = e->next;
        qmx::BufferFree(e);
        e = next;
    }
}

_ExtTextureListManager::Entry* _ExtTextureListManager::Find(uintptr_t key) const {
    for (Entry* e = m_First; e != nullptr; e = e->next) {
        if (e->key == key) return e;
    }
    return nullptr;
}

int32_t _ExtTextureListManager::Append(uintptr_t key, QmTextureList* list, uint32_t width, uint32_t height) {
    if (Find(key) != nullptr) return 0;
    Entry* entry = qmx::BufferNewRecord<Entry>();
    if (entry == nullptr) return 0;
    *entry = Entry{key, width, height, list, m_Last, nullptr};
    (m_Last != nullptr ? m_Last->next : m_First) = entry;
    m_Last = entry;
    return 1;
}

int32_t _ExtTextureListManager::Remove(uintptr_t key) {
    Entry* entry = Find(key);
    if (entry == nullptr) return 0;
    (entry->previous != nullptr ? entry->previous->next : m_First) = entry->next;
    (entry->next != nullptr ? entry->next->previous : m_Last) = entry->previous;
    qmx::BufferFree(entry);
    return 1;
}

QmxExtTextureManager::QmxExtTextureManager() {
    if (g_QmxEnv == nullptr) {
        AddFlags(QMX_FLAG_FAILED);
        return;
    }
    m_Lists = new _ExtTextureListManager();
    if (m_Lists == nullptr) {
        AddFlags(QMX_FLAG_FAILED);
        return;
    }
    g_SlotManager = this;
    AddFlags(QMX_FLAG_READY);
}

QmxExtTextureManager::~QmxExtTextureManager() {
    if (m_Lists != nullptr) m_Lists->DeleteThis(1);
    if (g_SlotManager == this) g_SlotManager = nullptr;
}

QmxExtTextureManager::Slot* QmxExtTextureManager::FixedSlot(int32_t kind) {
    if (kind == QMX_EXT_TEXTURE_SLOT4) return &m_Slot4;
    if (kind == QMX_EXT_TEXTURE_SLOT5) return &m_Slot5;
    return nullptr;
}

int32_t QmxExtTextureManager::Register(int32_t kind, uintptr_t key, QmTextureList* list, uint32_t width,
                                       uint32_t height) {
    if (IsFailed() || kind != QMX_EXT_TEXTURE_KEYED) return 0;
    return m_Lists->Append(key, list, width, height);
}

int32_t QmxExtTextureManager::Unregister(int32_t kind, uintptr_t key) {
    if (IsFailed() || kind != QMX_EXT_TEXTURE_KEYED) return 0;
    return m_Lists->Remove(key);
}

QmTextureList* QmxExtTextureManager::Find(int32_t kind, uintptr_t key) {
    if (IsFailed()) return nullptr;
    if (kind == QMX_EXT_TEXTURE_KEYED) {
        const _ExtTextureListManager::Entry* entry = m_Lists->Find(key);
        return entry == nullptr ? nullptr : entry->list;
    }
    const Slot* slot = FixedSlot(kind);
    return slot == nullptr ? nullptr : slot->list;
}

int32_t QmxExtTextureManager::GetSize(int32_t kind, uintptr_t key, uint32_t* width, uint32_t* height) {
    if (width == nullptr || height == nullptr || IsFailed()) return 0;
    *width = 0;
    *height = 0;
    if (kind == QMX_EXT_TEXTURE_KEYED) {
        const _ExtTextureListManager::Entry* entry = m_Lists->Find(key);
        if (entry == nullptr) return 0;
        *width = entry->width;
        *height = entry->height;
        return 1;
    }
    if (const Slot* slot = FixedSlot(kind)) {
        *width = slot->width;
        *height = slot->height;
    }
    return 1;
}

void QmxExtTextureManager::SetSlot(int32_t kind, QmTextureList* list, uint32_t width, uint32_t height) {
    if (Slot* slot = FixedSlot(kind)) *slot = Slot{list, width, height};
}

int32_t QmxCreateExtTextureManager() {
    QmxDestroyExtTextureManager();
    auto* manager = new QmxExtTextureManager();
    if (manager == nullptr) return 0;
    if (manager->IsFailed()) {
        manager->DeleteThis(1);
        return 0;
    }
    g_ExtTextureManager = manager;
    return 1;
}

void QmxDestroyExtTextureManager() {
    if (g_ExtTextureManager != nullptr) g_ExtTextureManager->DeleteThis(1);
    g_ExtTextureManager = nullptr;
}

int32_t QmxRegisterExtTexture(int32_t kind, uintptr_t key, QmTextureList* list, uint32_t width, uint32_t height) {
    return g_ExtTextureManager == nullptr ? 0 : g_ExtTextureManager->Register(kind, key, list, width, height);
}

int32_t QmxUnregisterExtTexture(int32_t kind, uintptr_t key) {
    return g_ExtTextureManager == nullptr ? 0 : g_ExtTextureManager->Unregister(kind, key);
}

QmTextureList* QmxFindExtTexture(int32_t kind, uintptr_t key) {
    return g_ExtTextureManager == nullptr ? nullptr : g_ExtTextureManager->Find(kind, key);
}

int32_t QmxGetExtTextureSize(int32_t kind, uintptr_t key, uint32_t* width, uint32_t* height) {
    return g_ExtTextureManager == nullptr ? 0 : g_ExtTextureManager->GetSize(kind, key, width, height);
}

int32_t QmxExtTextureReserved() {
    return g_ExtTextureManager == nullptr ? 0 : g_ExtTextureManager->Reserved();
}

void QmxSetExtTexture4(QmTextureList* list, uint32_t width, uint32_t height) {
    if (g_SlotManager != nullptr) g_SlotManager->SetSlot(QMX_EXT_TEXTURE_SLOT4, list, width, height);
}

void QmxSetExtTexture5(QmTextureList* list, uint32_t width, uint32_t height) {
    if (g_SlotManager != nullptr) g_SlotManager->SetSlot(QMX_EXT_TEXTURE_SLOT5, list, width, height);
}
