// The scene layer's data classes that resource banks build (models, motions, 3D objects) and the
// lights the mode controller sets up, as far as the banks and the mode controller reach them. Until their own builders exist each keeps a checked copy of its data
// and nothing more; the texture system's deferral and ready switches live here too.
#pragma once

#include <cstdint>

#include "scenegfx/container/ka_container.h"

class KaTexture;

inline constexpr uint32_t KA_TAG_MODEL = VoMakeTag("KMDL");
inline constexpr uint32_t KA_TAG_MOTION = VoMakeTag("KMOT");
inline constexpr uint32_t KA_TAG_OBJECT3D = VoMakeTag("KOBJ");

// One of the three fixed shader-option sets (0..2); null for any other number.
const void* KaGetModelShaderOptions(int32_t set);
// The set the next models are built with.
void KaSetCurrentModelShaderOptions(const void* options);
const void* KaGetCurrentModelShaderOptions();

// A container whose data block is a copy of `size` bytes of graphics-library data, checked
// against the size; data that does not fit marks the object failed.
class KaDataCopy : public KaContainer {
public:
    KaDataCopy(const void* data, uint32_t size);
    void OnRelocateQuery(void*, void*) override {}
    void OnRelocated(void*, void*) override {}
};

class KaModel : public KaDataCopy {
public:
    // flag asks for the graphics library's node preparation.
    KaModel(const void* data, uint32_t size, int32_t flag);
    int32_t GetLoadFlag() const { return m_LoadFlag; }
    const void* GetShaderOptions() const { return m_ShaderOptions; }

private:
    int32_t m_LoadFlag;
    const void* m_ShaderOptions;
};

class KaMotion : public KaDataCopy {
public:
    KaMotion(const void* data, uint32_t size);
};

// A drawable object over a model and an optional texture table.
class KaObject3D : public KaContainer {
public:
    KaObject3D(KaModel* model, KaTexture* textureTable);
    // A copy of another object: the same model and texture table.
    explicit KaObject3D(const KaObject3D& source);
    void OnRelocateQuery(void*, void*) override {}
    void OnRelocated(void*, void*) override {}
    KaModel* GetModel() const { return m_Model; }
    KaTexture* GetTextureTable() const { return m_TextureTable; }

private:
    KaModel* m_Model;
    KaTexture* m_TextureTable;
};

// An ambient or parallel light as the mode controller sets its channels up: plain values until
// the render channels take the layer's light containers.
class KaLightSetting {
public:
    void SetAmbient(float r, float g, float b, float a);
    // direction is normalised here.
    void SetParallel(float r, float g, float b, float a, float dx, float dy, float dz);
    bool IsParallel() const { return m_Parallel; }
    const float* GetColor() const { return m_Color; }
    const float* GetDirection() const { return m_Direction; }

private:
    bool m_Parallel = false;
    float m_Color[4] = {0, 0, 0, 0};
    float m_Direction[3] = {0, 0, 0};
};

// Deferred texture creation while banks load, and whether the deferred textures are ready.
void KaTextureSystem_SetDeferral(int32_t on);
int32_t KaTextureSystem_IsDeferring();
void KaTextureSystem_SetReady(int32_t ready);
// Set, or no deferred texture is left to create.
int32_t KaTextureSystem_IsReady();

// Runs the object manager's frame-end sweep once; nothing without a manager.
void KaObjectMgr_Flush();

// The payload of a container over a bank entry (the entry's third word is the payload offset);
// null without data.
void* KaContainer_GetPayload(KaContainer* container);
