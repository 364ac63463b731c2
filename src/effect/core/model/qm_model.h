// The model resource: a graphics-library model object built once from a loaded "XZIF"
// container, with its instance record, one word per node and the shader variants it needs.
// The container (and the morph-target container handed over later) must outlive the model.
#pragma once

#include <cstdint>

#include "effect/core/qmx_base.h"
#include "effect/core/qmx_essence.h"

struct XwMorphTargetSet;
struct XwObject;
struct XwObjectInstance;
struct XwTextureListChunk;

inline constexpr uint32_t ESC_TAG_MODEL = VoMakeTag("EMDL");
inline constexpr uint32_t QM_MODEL_DRAW_FLAGS = 0x10000;

class QmModelBase : public QmxBase {
public:
    virtual int32_t LoadFromData(void*, uint32_t) { return 0; }
};

class QmModelG20Base : public QmModelBase {
public:
    ~QmModelG20Base() override;
    // 1 with the object built; 0 (and failed) when the container holds no usable object or a block
    // cannot be allocated.
    int32_t LoadFromData(void* data, uint32_t size) override;
    // Keeps the "XZMT" list of the container the first time; 1, or 0 when a list is set already
    // or the container holds none.
    int32_t SetMorphTargets(void* data, uint32_t size);

    uint32_t GetDrawFlags() const { return m_DrawFlags; }
    uint32_t GetDrawFlags2() const { return m_DrawFlags2; }
    XwObject* GetObject() const { return m_Object; }
    XwObjectInstance* GetInstance() const { return m_Instance; }
    const XwTextureListChunk* GetTextureList() const { return m_TextureList; }
    uint32_t* GetNodeWords() const { return m_NodeWords; }
    int32_t GetNodeCount() const;
    const XwMorphTargetSet* GetMorphTargets() const { return m_MorphTargets; }
    int32_t GetTextureCount() const;
    // The name the texture entry's word 4 refers to: a reference to a zero-terminated text inside
    // the container; null for any other value.
    const char* GetTextureName(int32_t index) const;

private:
    int32_t Fail(const char* why);
    void RequestShaderVariants() const;

    const uint8_t* m_Data = nullptr;
    uint32_t m_Size = 0;
    uint32_t m_DrawFlags = QM_MODEL_DRAW_FLAGS;
    uint32_t m_DrawFlags2 = 0;
    XwObject* m_Object = nullptr;
    XwObjectInstance* m_Instance = nullptr;
    XwTextureListChunk* m_TextureList = nullptr;
    uint32_t* m_NodeWords = nullptr;
    XwMorphTargetSet* m_MorphTargets = nullptr;
};

class EscModel : public QmxEssence {
public:
    static constexpr uint32_t kTypeId = 200;
    EscModel(QmxQdtDataControl* control, const QmxQdtEssenceRecord* record);
    uint32_t GetType() const override { return kTypeId; }

    // -1: the current item's model; an index past the items: item 0's.
    virtual QmModelG20Base* GetModel(int32_t index);
    virtual uint32_t GetModelCount() const { return GetItemCount(); }
    virtual int32_t GetReserved() const { return 0; }
    virtual uint32_t GetCurrent() const { return GetCurrentItem(); }
};

void* EscModelCreateData(void* data, uint32_t size, const char* name);
int32_t EscModelReleaseData(void* object, void* data, uint32_t size, const char* name);
