// External textures: texture lists that the game makes at run time (render targets and the
// like), found by the texture states of effect data by kind and key. Kind 2 lists are registered
// by key; kinds 4 and 5 are two fixed slots the game sets (kind 5 is the shadow map).
#pragma once

#include <cstdint>

#include "effect/core/qmx_base.h"

class QmTextureList;

inline constexpr int32_t QMX_EXT_TEXTURE_KEYED = 2;
inline constexpr int32_t QMX_EXT_TEXTURE_SLOT4 = 4;
inline constexpr int32_t QMX_EXT_TEXTURE_SLOT5 = 5;

// The interface; every operation of the base answers 0 (sizes 0 by 0).
class QmxExtTextureManagerBase : public QmxBase {
public:
    ~QmxExtTextureManagerBase() override = default;
    virtual int32_t Register(int32_t kind, uintptr_t key, QmTextureList* list, uint32_t width, uint32_t height);
    virtual int32_t Unregister(int32_t kind, uintptr_t key);
    virtual QmTextureList* Find(int32_t kind, uintptr_t key);
    virtual int32_t GetSize(int32_t kind, uintptr_t key, uint32_t* width, uint32_t* height);
    virtual int32_t Reserved();
};

// The keyed lists of a manager.
class _ExtTextureListManager : public QmxBase {
public:
    struct Entry {
        uintptr_t key;
        uint32_t width;
        uint32_t height;
        QmTextureList* list;
        Entry* previous;
        Entry* next;
    };
    ~_ExtTextureListManager() override;
    Entry* Find(uintptr_t key) const;
    // 0 when the key is registered already or no memory.
    int32_t Append(uintptr_t key, QmTextureList* list, uint32_t width, uint32_t height);
    int32_t Remove(uintptr_t key);

private:
    Entry* m_First = nullptr;
    Entry* m_Last = nullptr;
};

class QmxExtTextureManager : public QmxExtTextureManagerBase {
public:
    // Failed without a runtime environment. Becomes the manager the fixed-slot setters address.
    QmxExtTextureManager();
    ~QmxExtTextureManager() override;
    QmxExtTextureManager(const QmxExtTextureManager&) = delete;
    QmxExtTextureManager& operator=(const QmxExtTextureManager&) = delete;

    int32_t Register(int32_t kind, uintptr_t key, QmTextureList* list, uint32_t width, uint32_t height) override;
    int32_t Unregister(int32_t kind, uintptr_t key) override;
    QmTextureList* Find(int32_t kind, uintptr_t key) override;
    int32_t GetSize(int32_t kind, uintptr_t key, uint32_t* width, uint32_t* height) override;

    void SetSlot(int32_t kind, QmTextureList* list, uint32_t width, uint32_t height);

private:
    struct Slot {
        QmTextureList* list;
        uint32_t width;
        uint32_t height;
    };
    Slot* FixedSlot(int32_t kind);

    _ExtTextureListManager* m_Lists = nullptr;
    Slot m_Slot4 = {};
    Slot m_Slot5 = {};
};

// The global manager: made anew (1), or none when it fails (0).
int32_t QmxCreateExtTextureManager();
void QmxDestroyExtTextureManager();
// Wrappers on the global manager; 0 or null when there is none.
int32_t QmxRegisterExtTexture(int32_t kind, uintptr_t key, QmTextureList* list, uint32_t width, uint32_t height);
int32_t QmxUnregisterExtTexture(int32_t kind, uintptr_t key);
QmTextureList* QmxFindExtTexture(int32_t kind, uintptr_t key);
int32_t QmxGetExtTextureSize(int32_t kind, uintptr_t key, uint32_t* width, uint32_t* height);
int32_t QmxExtTextureReserved();
// Set the fixed slots of the latest manager constructed, when there is one.
void QmxSetExtTexture4(QmTextureList* list, uint32_t width, uint32_t height);
void QmxSetExtTexture5(QmTextureList* list, uint32_t width, uint32_t height);
